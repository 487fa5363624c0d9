/*
 * Pins down the texts and images derived from a preset, including those for a capture type that
 * the utility does not handle. Each test builds presets in memory, adds tasks or changes flags,
 * and compares the exact result; no archiver or file is involved. Expected texts are the English
 * keys, so the tests count on the string table returning them unchanged. NamedEffect stands in for
 * a library effect, so effect titles can be checked without the library.
 */
#include "Common/CapturePresets/CaptureProfileViewModelUtility.h"

#include <gtest/gtest.h>

namespace {

using U = CaptureProfileViewModelUtility;

// Any number is accepted, so the tests can also ask for type 5, which has no case in the utility.
CaptureProfileRef preset(qint32 type) {
    return CaptureProfile::profileWithCaptureType(type);
}

// An effect with the name the effects library gives it.
class NamedEffect : public Platform::Object {
public:
    explicit NamedEffect(QString name) : m_name(std::move(name)) {}
    QString humanReadableName() const { return m_name; }

protected:
    // Gives the name to code that reads it by key and knows only Platform::Object; other keys keep
    // the base class's handling.
    QVariant valueForUndefinedKey(const QString& key, Platform::Error* error) const override {
        if (key == QLatin1String("humanReadableName"))
            return m_name;
        return Object::valueForUndefinedKey(key, error);
    }

private:
    QString m_name;
};

TEST(CaptureProfileDescriptions, TitlesNameTheTypeAndOnlyAFinalShareDestination) {
    auto image = preset(1);
    EXPECT_EQ(U::titleForCaptureProfile(*image), QStringLiteral("Image"));
    image->addShareDestinationTask(ShareDestinationTask::taskWithShareService("Mail"));
    image->addShareDestinationTask(ShareDestinationTask::taskWithShareGUID("g", "Dropbox"));
    EXPECT_EQ(U::titleForCaptureProfile(*image), QStringLiteral("Image to Dropbox"));
    // This task goes into the same list but is not a share. As the last entry it removes the
    // suffix, although Dropbox is still in the list.
    image->addShareDestinationTask(
        GenericCaptureTask::taskWithOperation(GenericCaptureTask::GrabText));
    EXPECT_EQ(U::titleForCaptureProfile(*image), QStringLiteral("Image"));
    EXPECT_EQ(U::titleForCaptureProfile(*preset(0)), QStringLiteral("All-in-One"));
    EXPECT_EQ(U::titleForCaptureProfile(*preset(2)), QStringLiteral("Video"));
}

TEST(CaptureProfileDescriptions, SharesAndEffectsAreListedInOrderOrNone) {
    auto profile = preset(1);
    EXPECT_EQ(U::shareDestinationsStringForProfile(*profile), QStringLiteral("None"));
    EXPECT_EQ(U::effectsStringForProfile(*profile), QStringLiteral("None"));
    for (const char* title : {"Mail", "Dropbox", "Slack"})
        profile->addShareDestinationTask(ShareDestinationTask::taskWithShareService(title));
    // A task that is not a share adds no title and no empty entry between commas.
    profile->addShareDestinationTask(
        GenericCaptureTask::taskWithOperation(GenericCaptureTask::CopyToClipboard));
    EXPECT_EQ(U::shareDestinationsStringForProfile(*profile),
              QStringLiteral("Mail, Dropbox, Slack"));
    profile->addCaptureEffectTask(
        CaptureEffectsTask::taskWithEffect(std::make_shared<NamedEffect>("Border")));
    profile->addCaptureEffectTask(
        CaptureEffectsTask::taskWithEffect(std::make_shared<NamedEffect>("Shadow")));
    EXPECT_EQ(U::effectsStringForProfile(*profile), QStringLiteral("Border, Shadow"));
    EXPECT_EQ(U::stringFromArray({}), QStringLiteral("None"));
    EXPECT_EQ(U::stringFromArray({"a"}), QStringLiteral("a"));
}

TEST(CaptureProfileDescriptions, OptionsFollowTheTypeInTheirOrder) {
    // Each case sets only what differs from a new preset. The expected texts therefore also rely
    // on its defaults: preview and cursor on, copying to the clipboard off, and the microphone on
    // for video.
    const struct {
        const char* name;
        std::function<void(CaptureProfile&)> set;
        qint32 type;
        const char* options;
    } cases[] = {
        {"image with a fractional delay",
         [](CaptureProfile& p) {
             p.copyToClipboard = false;
             p.previewInEditor = false;
             // Cut toward zero, 2.9 shows as 2; rounding would give 3.
             p.captureDelay = 2.9;
         },
         1, "Capture Cursor, 2 Second Delay"},
        {"all-in-one, 3 seconds", [](CaptureProfile& p) { p.captureDelay = 3; }, 0,
         "Preview in Editor, Capture Cursor"},
        {"all-in-one, 5 seconds",
         [](CaptureProfile& p) {
             // 5 is the one delay that All-in-One lists; the case before it has 3 and expects no
             // delay text.
             p.captureDelay = 5;
             p.captureCursor = false;
         },
         0, "Preview in Editor, 5 Second Delay"},
        {"video with everything",
         [](CaptureProfile& p) {
             p.previewInEditor = false;
             p.systemAudioRecording = true;
             p.startWithWebcam = true;
         },
         2, "Record Microphone, Record System Audio, Webcam on"},
        {"nothing on",
         [](CaptureProfile& p) {
             p.previewInEditor = false;
             p.micAudioRecording = false;
         },
         2, "None"},
        {"capture window's current mode",
         [](CaptureProfile& p) {
             p.copyToClipboard = true;
             // For type 5 only the common options appear, so this delay must not show up in the
             // text.
             p.captureDelay = 5;
         },
         5, "Copy to Clipboard, Preview in Editor"},
    };
    for (const auto& c : cases) {
        auto profile = preset(c.type);
        c.set(*profile);
        EXPECT_EQ(U::optionsStringForProfile(*profile), QString::fromUtf8(c.options)) << c.name;
    }
}

TEST(CaptureProfileDescriptions, SelectionsAndImagesByType) {
    auto profile = preset(1);
    // With no selection set the text is empty, while the share and effect texts say "None".
    EXPECT_EQ(U::selectionStringForProfile(*profile), QString(""));
    profile->setSelectionTask(SelectionTypeTask::taskWithSelectionType(SelectionTypeTask::Webpage));
    EXPECT_EQ(U::selectionStringForProfile(*profile), QStringLiteral("Webpage"));

    EXPECT_EQ(U::imageNameForCaptureType(0), QStringLiteral("captureWindow-allInOne"));
    EXPECT_EQ(U::imageNameForCaptureType(2), QStringLiteral("captureWindow-video"));
    EXPECT_EQ(U::captureImageNameForProfile(*preset(1)), QStringLiteral("preset-captureImage"));
    // Type 5: no icon, no picture, no type name.
    const auto current = preset(5);
    EXPECT_TRUE(U::imageNameForCaptureType(5).isEmpty());
    // The tinting overload has to pass the null image on instead of tinting it.
    EXPECT_TRUE(U::imageForProfile(*current, Qt::red).isNull());
    EXPECT_TRUE(U::captureImageForProfile(*current).isNull());
    EXPECT_EQ(U::titleForCaptureProfile(*current), QString(""));
}

} // namespace
