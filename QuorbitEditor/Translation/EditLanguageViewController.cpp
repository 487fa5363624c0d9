/*
 * Presets the chooser with the language its project files share and writes a picked language back
 * into their metadata. The constructor filters the files and shows the common code without marking
 * it as picked. Hiding the view or destroying it calls writeLanguage, and m_writtenCode keeps the
 * second of these from repeating the first.
 */
#include "QuorbitEditor/Translation/EditLanguageViewController.h"

#include "Common/CaptureInfo/CaptureMetadata.h"

#include <QFileInfo>
#include <QHideEvent>

namespace {

// The suffix is compared without regard to case, so "Guide.VISTPROJ" counts; a path that does not
// exist is left out.
bool isProjectFile(const QString& path) {
    const QFileInfo info(path);
    return info.exists() &&
           info.suffix().compare(QStringLiteral("vistproj"), Qt::CaseInsensitive) == 0;
}

} // namespace

EditLanguageViewController::EditLanguageViewController(const QStringList& fileURLs, QWidget* parent)
    : LanguageChooserViewController(parent) {
    setObjectName(QStringLiteral("EditLanguageViewController"));
    for (const QString& file : fileURLs)
        if (isProjectFile(file))
            m_files.append(file);
    // The host (Get Info, the pop-over) colours this view.
    setSupportTheme(false);
    if (m_files.isEmpty())
        return;
    const QString common = commonLanguageCode(m_files);
    languagePicker()->setCurrentLanguageCode(common);
    // Goes through setCurrentLanguage and not languageChanged, so the preset does not count as a
    // pick. The placeholder shows when the common code has no name, as with an empty one.
    setCurrentLanguage(common,
                       m_files.size() == 1 ? tr("Unknown Language") : tr("Multiple Languages"));
}

// Covers a view destroyed without having been hidden by the program. The write has to happen here,
// while m_files still exists; languageWritten can therefore arrive during destruction.
EditLanguageViewController::~EditLanguageViewController() {
    writeLanguage();
}

QString EditLanguageViewController::commonLanguageCode(const QStringList& files) {
    if (files.isEmpty())
        return {};
    const QString first =
        CaptureMetadata::fromFile(files.first())->languageCode().value_or(QString());
    // The first file is checked again on purpose: a missing code became an empty string above, and
    // only this loop tells the two apart.
    for (const QString& file : files) {
        const auto code = CaptureMetadata::fromFile(file)->languageCode();
        if (!code || *code != first)
            return {};
    }
    return first;
}

QStringList EditLanguageViewController::writeLanguage() {
    QStringList written;
    // Only a language the person picked is written: closing the chooser over files of
    // several languages must not blank them.
    if (!userPickedLanguage() || currentLanguage().isEmpty() || currentLanguage() == m_writtenCode)
        return written;
    m_writtenCode = currentLanguage();
    for (const QString& file : m_files) {
        auto metadata = CaptureMetadata::fromFile(file);
        // A file without a code compares unequal to any code, so it is written too.
        if (metadata->languageCode() == currentLanguage())
            continue;
        metadata->setLanguageCode(currentLanguage());
        if (metadata->writeMetadataToURL(file))
            written.append(file);
    }
    if (!written.isEmpty())
        emit languageWritten(written);
    return written;
}

void EditLanguageViewController::hideEvent(QHideEvent* event) {
    LanguageChooserViewController::hideEvent(event);
    // Spontaneous hides come from the window system, for example on minimising; the view is not
    // going away then.
    if (!event->spontaneous())
        writeLanguage();
}
