#pragma once

#include "Platform/Core/Error.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace Platform {
class Clock;
}

// The autosave folder: the one folder where every capture and new image lives as a project
// file until the user saves it elsewhere, and which the library shows. Knows where the folder
// is (the preference "autosaveFolderLocation" of the editor's defaults), creates and repairs
// it, and hands out free names in it. Paths are local file paths; nothing here has state
// apart from the preference.
class AutoSaveDirectoryHelper {
public:
    AutoSaveDirectoryHelper() = delete;

    static QString keyForAutoSaveDirectoryPref();
    static QString autoSaveDirectoryFolderName();
    // The folder's name before it carried ".localized"; such a folder is renamed on sight.
    static QString DEPRECATED_autoSaveDirectoryFolderName();
    // <Documents>/Vistrel/<name>.
    static QString autoSavePathForName(const QString& name);
    static QString defaultAutoSaveDirectory();
    static QString DEPRECATED_defaultAutoSaveDirectory();

    // The folder in use: the preference's bookmark or path, else the default folder. A
    // bookmark that no longer resolves is logged and gives the default folder; the
    // preference itself is left alone. Nothing is created here.
    static QString autoSaveDirectory();
    // Stores a bookmark of the folder; a folder that cannot be bookmarked (it is not there)
    // removes the preference, so the default folder is in use again.
    static bool setAutoSaveDirectory(const QString& folder, Platform::Error* error = nullptr);

    // Creates the default folder with its parents and its ".localized" files.
    static bool createAutoSaveDirectory(Platform::Error* error = nullptr);
    // Writes ".localized/en.strings" and "de.strings" into the default folder, which makes
    // file managers that follow the convention show a translated name. Errors are ignored.
    static void writeLocalizationFilesToFolder();
    // Makes sure a usable folder is in use: a folder in the trash or gone is replaced by the
    // default folder (created when needed), the older default folder gets its current name.
    // Fails only when the default folder cannot be created; the editor cannot start then.
    static bool validateAutoSaveDirectory(Platform::Error* error = nullptr);

    // A project file directly inside the folder in use (symbolic links resolved); files in
    // its sub-folders do not count.
    static bool isAutosavedVistProj(const QString& path);

    // A free name in the folder in use after the current local time, "2019-05-01_12-00-00"
    // unless the localised pattern says otherwise; " (1)" and up when taken. The name is
    // free, not reserved: the caller writes the file before asking for the next one.
    static QString uniqueURLWithExtension(const QString& extension);
    static QString uniqueURLWithExtension(const QString& extension, const Platform::Clock& clock);
    // The same, counting also the paths `taken` answers true for (names handed out whose file
    // is still being written).
    static QString uniqueURLWithExtension(const QString& extension,
                                          const std::function<bool(const QString&)>& taken);
    // The same after `date` (a capture's own time) in place of now; now when it is invalid.
    static QString uniqueURLWithExtension(const QString& extension,
                                          const std::function<bool(const QString&)>& taken,
                                          const QDateTime& date);
    // Names held by documents that have no file yet (a new document nobody has touched):
    // every name handed out above and below passes them by, so a later write never lands on
    // another document's file. Released when the holder goes. Any thread.
    static void holdName(const QString& path);
    static void releaseName(const QString& path);
    static bool isNameHeld(const QString& path);
    // <folder in use>/<name>.<extension>, made free; the folder is validated first. A name
    // cannot leave the folder: a slash in it becomes "-".
    static QString autosaveURLWithFilename(const QString& name, const QString& extension);
    static QString autosaveURLWithFilename(const QString& name, const QString& extension,
                                           const std::function<bool(const QString&)>& taken);
    // <folder>/<current time to the millisecond>.<extension> for downloads, made free. The
    // folder's path is taken as it is: a "%20" in a folder name stays "%20".
    static QString urlWithDateTimeAppended(const QString& folder, const QString& extension);
    static QString urlWithDateTimeAppended(const QString& folder, const QString& extension,
                                           const Platform::Clock& clock);
    // A free name for a copy beside the file: "Shot.vistproj" gives "Shot copy.vistproj", a
    // name that holds " copy" already is only numbered ("Shot copy (1).vistproj").
    static QString urlForCopiedFile(const QString& path);
};
