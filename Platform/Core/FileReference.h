#pragma once

#include "Platform/Core/Error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace Platform {

// A reference to a file that survives its renames and moves within the folders where it is
// looked for. The file carries a UUID of its own in the attribute "vistrel.fileReference"
// (given on the first reference, kept by moves and copies); the reference holds that UUID,
// the file's device and inode and the path it had last. It resolves to the last path while
// the file there carries the UUID, else to a file carrying it in one of the folders given,
// the last parent folder or the trash, else to a file with the same device and inode there.
class FileReference {
public:
    static constexpr const char* kAttributeName = "vistrel.fileReference";

    // The reference of an existing file; empty when the file is not there or no UUID could
    // be given to it.
    static QByteArray make(const QString& path, Error* error = nullptr);
    // Where the file is now; none when it is found nowhere or the reference is damaged.
    static std::optional<QString> resolve(const QByteArray& reference,
                                          const QStringList& searchFolders = {},
                                          Error* error = nullptr);
    // The path the file had when the reference was made; empty for a damaged reference.
    static QString lastPath(const QByteArray& reference);
    // Whether the file lies directly in the home trash or in a volume's ".Trash-<uid>/files".
    static bool isInTrash(const QString& path);
};

} // namespace Platform
