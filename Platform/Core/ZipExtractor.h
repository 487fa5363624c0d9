#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Core/Limits.h"

#include <QString>
#include <QStringList>

namespace Platform {

// Unpacks zip archives that come from outside (stamp packs, downloads) in process. Before
// anything is written every entry is checked: an absolute path, a ".." component, a symbolic
// or hard link, a device, pipe or socket entry, two file entries of one path, an archive
// that is not a regular file (a FIFO, a device), more than Limits::kMaxZipEntries entries or
// more than Limits::kMaxZipUnpackedBytes in all refuse the whole archive; so does an entry
// that holds more bytes than it declares, as soon as it does. Entries are created below the
// target only, never through a link already there. A file already there is replaced (a
// second import of the same package works): every file is written under a temporary name in
// its folder and put in place once the whole archive has unpacked, by a rename that replaces
// a link rather than following it. When unpacking fails, nothing already there has changed
// and what it created is removed again.
class ZipExtractor {
public:
    struct Bounds {
        int maxEntries = Limits::kMaxZipEntries;
        qint64 maxUnpackedBytes = Limits::kMaxZipUnpackedBytes;
    };

    // Unpacks `zipPath` into the folder `targetFolder` (created when missing). `extracted`
    // learns the relative paths written, folders included.
    static bool extract(const QString& zipPath, const QString& targetFolder, Error* error = nullptr,
                        QStringList* extracted = nullptr);
    // The same within other bounds (tests use small ones).
    static bool extract(const QString& zipPath, const QString& targetFolder, Error* error,
                        QStringList* extracted, const Bounds& bounds);

    static constexpr const char* kErrorDomain = "com.korvane.platform.zip";
    enum ErrorCode {
        Unreadable = 1,  // not a zip archive, damaged, encrypted
        UnsafeEntry = 2, // absolute path, "..", link, device, a path twice
        TooLarge = 3,    // too many entries or bytes
        WriteFailed = 4, // the target could not take an entry
    };
};

} // namespace Platform
