/*
 * Lets the user pick a destination in a save panel and writes the theme there as JSON through
 * ToolThemeFiles::writeThemeFile. The panel's title, prompt and message come from small functions
 * that look their words up in the string table. A missing panel, a dismissal and a failed write
 * all come back as an empty path, and the failed write is also logged.
 */
#include "QuorbitEditor/Themes/ToolThemeExporter.h"

#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/StringTables.h"
#include "QuorbitEditor/Document/FileSavePanel.h"
#include "QuorbitEditor/Document/MediaDocument.h"
#include "QuorbitEditor/Themes/ToolTheme.h"
#include "QuorbitEditor/Themes/ToolThemeFiles.h"

namespace {

// The text is read as UTF-8 because the panel's message holds a sign outside Latin-1.
QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(text));
}

} // namespace

QString ToolThemeExporter::exportPanelTitle() {
    return localized("Export Theme");
}

QString ToolThemeExporter::exportPanelPrompt() {
    return localized("Export");
}

QString ToolThemeExporter::exportPanelMessage() {
    return localized("⚠️ Some styles may appear differently if imported on Windows.");
}

QString ToolThemeExporter::exportTheme(const ToolTheme& theme) {
    std::unique_ptr<SavePanel> panel = MediaDocument::makeSavePanel();
    if (!panel)
        return {};
    // Opened where people keep their files, not where the editor happened to start.
    panel->setDirectoryURL(Platform::Paths::documents());
    panel->setAllowedFileTypes({QString::fromLatin1(kVistThemeExtention)});
    panel->setMessage(exportPanelMessage());
    // The name as the file will have it, the extension shown.
    panel->setNameFieldStringValue(ToolThemeFiles::fileSafeThemeName(theme.name()) +
                                   QLatin1Char('.') + QLatin1String(kVistThemeExtention));
    // Title and button label belong to the Qt dialog, so another kind of save panel goes without
    // them.
    if (auto* dialog = dynamic_cast<FileSavePanel*>(panel.get())) {
        dialog->dialog()->setWindowTitle(exportPanelTitle());
        dialog->dialog()->setLabelText(QFileDialog::Accept, exportPanelPrompt());
    }
    if (!panel->runModal() || panel->url().isEmpty())
        return {};
    QString path = panel->url();
    // The panel appends the only extension offered when the name lacks it.
    const QString suffix = QLatin1Char('.') + QLatin1String(kVistThemeExtention);
    // The comparison is exact, as the importer's is: "Mine" becomes "Mine.visttheme", and
    // "Mine.VISTTHEME" also gets the suffix, since importStyles() would not recognise it
    // otherwise.
    if (!path.endsWith(suffix))
        path += suffix;
    // Counted once a destination is chosen, so a dismissed panel does not count.
    DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Exported a tool theme"),
                                                      QStringLiteral("Editor"));
    QString why;
    if (!ToolThemeFiles::writeThemeFile(theme, path, &why)) {
        Platform::log(QStringLiteral("The theme %@ was not exported to %@: %@"), theme.name(), path,
                      why);
        return {};
    }
    return path;
}
