#pragma once

#include <QString>
#include <QStringList>

// Where stamps live: the read-only library in the program's resources and the user's own
// stamps in the shared group folder, both under a folder named "Stamps.localized"; imported
// stamps go to "Custom.localized" inside the user's. Tests point the two bases at folders of
// their own.
struct StampFolders {
    QString builtInBase; // holds "Stamps.localized"
    QString customBase;  // holds "Stamps.localized/Custom.localized"

    static StampFolders standard();
    static constexpr const char* kStampsSubpath = "/Stamps.localized";
    static constexpr const char* kCustomSubpath = "/Custom.localized";

    QString builtInRoot() const { return builtInBase + QLatin1String(kStampsSubpath); }
    QString customRoot() const { return customBase + QLatin1String(kStampsSubpath); }
    QString customStampsPath() const { return customRoot() + QLatin1String(kCustomSubpath); }
    // The base a category's sub-path resolves against: the group folder for the custom side.
    QString basePathWithSubpath(const QString& subpath) const;
    QString folderForSubpath(const QString& subpath) const {
        return basePathWithSubpath(subpath) + subpath;
    }

    // Whether `path` lies inside `root` by canonical paths (links resolved), never by the
    // text of the path; `strictly` leaves the root itself out.
    static bool isInside(const QString& path, const QString& root, bool strictly);
    // A folder's or file's name as shown: without ".localized" or its extension.
    static QString displayName(const QString& path);
};
