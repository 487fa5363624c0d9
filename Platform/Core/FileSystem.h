#pragma once

#include "Platform/Core/Error.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace Platform {

// The file writes whose failure must never cost the user a good file. Every call goes
// through FileFaults, so tests can make it fail like a full or read-only disk.
class FileSystem {
public:
    // Reads a file from outside whole, refusing what is not a regular file (a FIFO, a device,
    // a folder: reading those could block or never end) and what is larger than `maxBytes`,
    // before reading a byte of it. The kind and size are those of the opened file, so a link
    // swapped between a check and the open cannot slip past. Links are followed unless
    // `followLinks` is false, which refuses them with ELOOP.
    static std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes,
                                                     Error* error = nullptr,
                                                     bool followLinks = true);
    // Opens a file from outside for reading with the same refusals as readRegularFile (what
    // is not a regular file; what is larger than `maxBytes`, unless that is negative), for
    // readers that go through a file piece by piece or hand it to a library. Answers the
    // descriptor, set for blocking reads and closed on exec, which the caller closes; -1 with
    // `error` set when refused. Every reader of a file a person or a peer names opens it here
    // or through readRegularFile: a FIFO or a device opened otherwise can block the reader or
    // never end.
    static int openRegularFile(const QString& path, qint64 maxBytes, Error* error = nullptr,
                               bool followLinks = true);
    // The same, as `file` opened read-only on that descriptor (which it closes), for readers
    // that take a device (image readers).
    static bool openRegularFile(QFile& file, const QString& path, qint64 maxBytes,
                                Error* error = nullptr);

    // Replaces `path` with `data` as one step: the data goes to a new file beside it, is
    // flushed, and is renamed over the old one. On failure the old file is untouched and no
    // partial file is left. A new file gets `mode` less the umask, as files every program
    // creates do; a replaced one keeps its own mode.
    static bool writeFileAtomically(const QString& path, const QByteArray& data,
                                    Error* error = nullptr, int mode = 0666);
    // The same, with the contents written by `write` into the device it is given (the new
    // file, unbuffered: write large pieces) as they are made, so they need not be in memory
    // whole. `write` answers false to give up, with `error` set or left for the device's own.
    using ContentWriter = std::function<bool(QIODevice& out, Error* error)>;
    static bool writeFileAtomically(const QString& path, const ContentWriter& write,
                                    Error* error = nullptr, int mode = 0666);

    // Removes the temporary files interrupted atomic writes left in `folder` (".<name>.XXXXXX"):
    // only those no writer holds (a writer keeps its temporary file locked) and that have not
    // changed for kAbandonedTemporaryAge. Answers how many were removed.
    static int removeAbandonedTemporaryFiles(const QString& folder);
    static constexpr std::chrono::seconds kAbandonedTemporaryAge{30};

    // Bytes free for this user on the volume that holds `path` (or its nearest existing
    // parent folder).
    static std::optional<qint64> availableSpace(const QString& path, Error* error = nullptr);

    // Whether the file carries the immutable flag (FS_IMMUTABLE_FL); none when its flags
    // cannot be read (no such file, or a file system without them).
    static std::optional<bool> isImmutable(const QString& path);

    // Removes the file and whatever the attribute fallback store held for it.
    static bool removeFile(const QString& path, Error* error = nullptr);

    // Renames `from` to `to` only while nothing is at `to`: an existing file there stays as
    // it is and the call fails with EEXIST. The test and the rename are one step.
    static bool renameNoReplace(const QString& from, const QString& to, Error* error = nullptr);
    // Copies a regular file, with its extended attributes, to a new file at `to`; never
    // replaces one. On failure nothing is left at `to`.
    static bool copyFile(const QString& from, const QString& to, Error* error = nullptr);
    // Moves a file or folder to `to`, never replacing anything there. Attributes go along;
    // across volumes a file is copied and then removed.
    static bool moveFile(const QString& from, const QString& to, Error* error = nullptr);

    // Renames a damaged file out of the way as "<path>.corrupt-<UTC time>" (then "-2", "-3",
    // …), never replacing anything, so no later write can destroy what may still be recovered
    // from it. `when` names it (a store's own clock; now when invalid). Answers where it went;
    // none when it stays in place.
    static std::optional<QString> moveAsideDamaged(const QString& path, Error* error = nullptr,
                                                   const QDateTime& when = QDateTime());

    // Moves the item to the user's trash (the freedesktop.org trash of its volume), from
    // where the file manager can put it back. `trashedPath` learns where it went.
    static bool moveToTrash(const QString& path, QString* trashedPath = nullptr,
                            Error* error = nullptr);
    // The folder of the home trash that holds the trashed items: $XDG_DATA_HOME/Trash/files.
    static QString trashFilesFolder();
};

} // namespace Platform
