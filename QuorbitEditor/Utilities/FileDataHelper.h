#pragma once

#include <QSet>
#include <QString>
#include <QVariant>

#include <optional>

namespace Platform {
class UserDefaults;
}

// Data kept for individual files in the editor's preferences: under a key, a dictionary from
// the file's canonical path to the keyed-archive bytes of one value. Keyed by the whole path,
// so two files of the same name in different folders keep their own entries; a file that is
// renamed or moved takes its entry along with moveFileData.
class FileDataHelper {
public:
    FileDataHelper() = delete;

    // The key of a capture's pending share tasks.
    static constexpr const char* kCaptureTasksKey = "captureTasksKey";

    // The path that names a file: symbolic links and "." / ".." resolved; a file that does
    // not exist yet is named through its folder's canonical path.
    static QString canonicalPath(const QString& path);

    // Archives the value (false, and nothing stored, when it cannot be archived).
    static bool storeFileData(const QVariant& value, const QString& path, const QString& key);
    static bool storeFileData(const QVariant& value, const QString& path, const QString& key,
                              Platform::UserDefaults& defaults);
    // The value stored for the file, read with the platform value classes and `allowedClasses`;
    // none when there is none or it cannot be read.
    static std::optional<QVariant> getFileDataForFileURL(const QString& path, const QString& key,
                                                         const QSet<QString>& allowedClasses = {});
    static std::optional<QVariant> getFileDataForFileURL(const QString& path, const QString& key,
                                                         const QSet<QString>& allowedClasses,
                                                         Platform::UserDefaults& defaults);
    static void removeFileDataForFileURL(const QString& path, const QString& key);
    static void removeFileDataForFileURL(const QString& path, const QString& key,
                                         Platform::UserDefaults& defaults);
    // Moves the entry of `from` to `to` (replacing one there); nothing when `from` has none.
    static void moveFileData(const QString& from, const QString& to, const QString& key);
    static void moveFileData(const QString& from, const QString& to, const QString& key,
                             Platform::UserDefaults& defaults);
};
