#pragma once

#include "Platform/Core/Error.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace Platform {

// The file writes whose failure must never cost the user a good file. Every call goes
// through FileFaults, so tests can make it fail like a full or read-only disk.
class FileSystem {
public:
    // Replaces `path` with `data` as one step: the data goes to a new file beside it, is
    // flushed, and is renamed over the old one. On failure the old file is untouched and no
    // partial file is left. A new file gets `mode`; a replaced one keeps its own mode.
    static bool writeFileAtomically(const QString& path, const QByteArray& data,
                                    Error* error = nullptr, int mode = 0644);

    // Bytes free for this user on the volume that holds `path` (or its nearest existing
    // parent folder).
    static std::optional<qint64> availableSpace(const QString& path, Error* error = nullptr);

    static bool removeFile(const QString& path, Error* error = nullptr);
};

} // namespace Platform
