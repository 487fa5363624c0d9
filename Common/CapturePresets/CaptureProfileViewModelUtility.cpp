/*
 * Derives the display strings and images of a preset from its capture type, task lists and option
 * flags, without changing the preset. No state is kept here, so the functions can be called in any
 * order. Images take two steps: the type gives a resource name, and a name that is not empty is
 * loaded through KRKImage. List texts are gathered in a QStringList and joined by stringFromArray,
 * which is also where an empty list becomes "None". A capture type outside the three handled ones
 * is not an error; it gives empty names and null images.
 */
#include "Common/CapturePresets/CaptureProfileViewModelUtility.h"

#include "Libraries/KorvaneKit/KRKImage.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/StringTables.h"

namespace {

QString localized(const char* key) {
    return Platform::tr(QString(), QString::fromUtf8(key));
}

// An unset captureTasks reads as an empty list, so callers can loop over it or test isEmpty()
// without first checking for a value.
CaptureTaskList shareTasksOf(const CaptureProfile& profile) {
    return profile.captureTasks.value_or(CaptureTaskList());
}

} // namespace

// Only the last task decides the suffix. With Mail and then Dropbox the title is "Image to
// Dropbox"; add a task that is not a share after them and it is "Image" again.
QString CaptureProfileViewModelUtility::titleForCaptureProfile(const CaptureProfile& profile) {
    QString type;
    switch (profile.captureType) {
    case CaptureProfile::AllInOne:
        type = localized("All-in-One");
        break;
    case CaptureProfile::Image:
        type = localized("Image");
        break;
    case CaptureProfile::Video:
        type = localized("Video");
        break;
    default:
        break;
    }
    QString suffix;
    const CaptureTaskList tasks = shareTasksOf(profile);
    // last() needs a list with at least one entry, so this test has to come first.
    if (!tasks.isEmpty())
        if (const auto share = tasks.last()->shareTask())
            suffix = Platform::format(localized(" to %@"), share->shareServiceTitle());
    // The space before "to" belongs to the suffix, so a title without a destination has no
    // trailing space.
    return Platform::format(localized("%@%@"), type, suffix);
}

QString CaptureProfileViewModelUtility::imageNameForCaptureType(qint32 type) {
    switch (type) {
    case CaptureProfile::AllInOne:
        return QStringLiteral("captureWindow-allInOne");
    case CaptureProfile::Image:
        return QStringLiteral("captureWindow-image");
    case CaptureProfile::Video:
        return QStringLiteral("captureWindow-video");
    default:
        return {};
    }
}

QString CaptureProfileViewModelUtility::captureImageNameForProfile(const CaptureProfile& profile) {
    switch (profile.captureType) {
    case CaptureProfile::AllInOne:
        return QStringLiteral("preset-captureAllInOne");
    case CaptureProfile::Image:
        return QStringLiteral("preset-captureImage");
    case CaptureProfile::Video:
        return QStringLiteral("preset-captureVideo");
    default:
        return {};
    }
}

QImage CaptureProfileViewModelUtility::imageForCaptureType(qint32 type) {
    const QString name = imageNameForCaptureType(type);
    // An empty name ends here as a null image and is not passed to KRKImage.
    return name.isEmpty() ? QImage() : KRKImage::themedImageWithName(name);
}

QImage CaptureProfileViewModelUtility::imageForProfile(const CaptureProfile& profile) {
    return imageForCaptureType(profile.captureType);
}

QImage CaptureProfileViewModelUtility::imageForCaptureType(qint32 type, const QColor& tintColor) {
    const QImage image = imageForCaptureType(type);
    return image.isNull() ? QImage() : KRKImage::imageTintedWithColor(image, tintColor);
}

QImage CaptureProfileViewModelUtility::imageForProfile(const CaptureProfile& profile,
                                                       const QColor& tintColor) {
    return imageForCaptureType(profile.captureType, tintColor);
}

QImage CaptureProfileViewModelUtility::captureImageForProfile(const CaptureProfile& profile) {
    const QString name = captureImageNameForProfile(profile);
    return name.isEmpty() ? QImage() : KRKImage::themedImageWithName(name);
}

QString CaptureProfileViewModelUtility::selectionStringForProfile(const CaptureProfile& profile) {
    const auto task = profile.selectionTask();
    // A preset without a selection task gives an empty text, not the "None" of the list texts.
    if (!task)
        return QStringLiteral("");
    return Platform::tr(QString(),
                        SelectionTypeTask::stringForSelectionType(task->selectionType()));
}

// Follows the order of the tasks and keeps duplicates; tasks that are not shares are skipped.
QString
CaptureProfileViewModelUtility::shareDestinationsStringForProfile(const CaptureProfile& profile) {
    QStringList titles;
    for (const auto& task : shareTasksOf(profile))
        if (const auto share = task->shareTask())
            titles << share->shareServiceTitle();
    return stringFromArray(titles);
}

QString CaptureProfileViewModelUtility::effectsStringForProfile(const CaptureProfile& profile) {
    QStringList titles;
    for (const auto& task : profile.captureEffectTasks.value_or(CaptureTaskList()))
        if (const auto effect = std::dynamic_pointer_cast<CaptureEffectsTask>(task))
            titles << effect->effectTitle();
    return stringFromArray(titles);
}

// The order of the appends is the order shown: the two options common to all types, then those of
// the type. An unhandled type lists just the common ones.
QString CaptureProfileViewModelUtility::optionsStringForProfile(const CaptureProfile& profile) {
    QStringList options;
    if (profile.copyToClipboard)
        options << localized("Copy to Clipboard");
    if (profile.previewInEditor)
        options << localized("Preview in Editor");
    switch (profile.captureType) {
    case CaptureProfile::Video:
        if (profile.micAudioRecording)
            options << localized("Record Microphone");
        if (profile.systemAudioRecording)
            options << localized("Record System Audio");
        if (profile.startWithWebcam)
            options << localized("Webcam on");
        break;
    case CaptureProfile::Image:
        if (profile.captureCursor)
            options << localized("Capture Cursor");
        if (profile.captureDelay != 0) {
            // Through single precision and cut toward zero, as the delay pane shows it.
            const float delay = float(profile.captureDelay);
            options << Platform::format(localized("%d Second Delay"), int(delay));
        }
        break;
    case CaptureProfile::AllInOne:
        if (profile.captureCursor)
            options << localized("Capture Cursor");
        // Unlike for images, only a delay of exactly 5 is listed here; 3 adds nothing.
        if (profile.captureDelay == 5)
            options << localized("5 Second Delay");
        break;
    default:
        break;
    }
    return stringFromArray(options);
}

QString CaptureProfileViewModelUtility::stringFromArray(const QStringList& strings) {
    if (strings.isEmpty())
        return localized("None");
    // Starting from the first entry means a single one gets no separator. For a, b, c the list
    // grows from "a" to "a, b" to "a, b, c".
    QString list = strings.first();
    for (qsizetype i = 1; i < strings.size(); ++i)
        list = Platform::format(localized("%@, %@"), list, strings[i]);
    return list;
}
