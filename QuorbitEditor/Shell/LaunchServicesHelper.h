#pragma once

#include <QString>
#include <QStringList>

// Makes the editor the default application of its own document types and URL schemes, so
// that opening such a file or address from the desktop reaches it: the entries of
// $XDG_CONFIG_HOME/mimeapps.list that name the editor's desktop entry, written directly (no
// tool is run), other entries of the file kept as they are.
class LaunchServicesHelper {
public:
    LaunchServicesHelper() = delete;

    // The editor's desktop entry, as mimeapps.list names it.
    static constexpr const char* kDesktopEntry = "com.Korvane.Vistrel2019.desktop";
    // The editor's own URL scheme.
    static constexpr const char* kURLScheme = "com.korvane.vistrel2019";

    // The MIME type of one of the system's own document types (TypeIdentifiers), by
    // extension; empty for other extensions.
    static QString mimeTypeForExtension(const QString& extension);
    // The extensions registered at every launch, in order.
    static QStringList registeredExtensions();

    // 0 on success; -1 without a desktop entry name or for an extension of no known type;
    // otherwise the errno of the failed write. The file is replaced in one step.
    static int registerDefaultOpenWithAppWithFileExt(
        const QString& extension, const QString& desktopEntry = QLatin1String(kDesktopEntry));
    // The same for a URL scheme ("x-scheme-handler/<scheme>").
    static int
    registerDefaultHandlerForURLScheme(const QString& scheme,
                                       const QString& desktopEntry = QLatin1String(kDesktopEntry));
    // What launch does: the four extensions and the editor's scheme; the results are logged.
    static void registerAll();

    // $XDG_CONFIG_HOME/mimeapps.list.
    static QString mimeAppsListPath();
    // `text` with `mimeType` set to `desktopEntry` in [Default Applications] and added in
    // front of [Added Associations]; everything else unchanged.
    static QString withDefault(const QString& text, const QString& mimeType,
                               const QString& desktopEntry);
    // `text` with the desktop entry `former` named `current` in every list of entries, each
    // entry once in its list; everything else unchanged.
    static QString withDesktopEntryRenamed(const QString& text, const QString& former,
                                           const QString& current);
    // The same for the file at `path`, replaced in one step when it changes; true when there
    // was nothing to rename or the file was written.
    static bool renameDesktopEntry(const QString& path, const QString& former,
                                   const QString& current);
};
