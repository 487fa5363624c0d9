#pragma once

#include "Platform/Core/Error.h"

#include <QString>
#include <QStringList>

namespace Platform {

// Unpacks zip archives that come from outside (stamp packs, downloads) in process. Before
// anything is written every entry is checked: an absolute path, a ".." component, a symbolic
// or hard link, a device, pipe or socket entry, more than Limits::kMaxZipEntries entries or
// more than Limits::kMaxZipUnpackedBytes in all refuse the whole archive. Entries are created
// below the target only, never through a link already there and never over an existing file;
// when unpacking fails half-way, what it created is removed again.
class ZipExtractor {
public:
    // Unpacks `zipPath` into the folder `targetFolder` (created when missing). `extracted`
    // learns the relative paths written, folders included.
    static bool extract(const QString& zipPath, const QString& targetFolder, Error* error = nullptr,
                        QStringList* extracted = nullptr);

    static constexpr const char* kErrorDomain = "com.korvane.platform.zip";
    enum ErrorCode {
        Unreadable = 1,  // not a zip archive, damaged, encrypted
        UnsafeEntry = 2, // absolute path, "..", link, device
        TooLarge = 3,    // too many entries or bytes
        WriteFailed = 4, // the target could not take an entry
    };
};

} // namespace Platform
