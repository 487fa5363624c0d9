#pragma once

#include "Platform/Core/Error.h"

#include <QString>

#include <optional>

// File operations the editor shares: unpacking archives from outside, the trash test and
// private temporary paths.
class FileManagerAdditions {
public:
    FileManagerAdditions() = delete;

    // Unpacks a zip archive in process with the platform's safe extraction (no absolute
    // paths, "..", links or devices; bounded); nothing is left of a refused archive.
    static bool unzipPath(const QString& archivePath, const QString& destinationPath,
                          Platform::Error* error = nullptr);
    // The path's folder is the user's trash folder itself; items inside folders of the trash
    // do not count.
    static bool isFileInTrashWithPath(const QString& path);
    static bool fileExistsAtURL(const QString& path, bool* isDirectory = nullptr);
    // Creates the folder with its parents; the error is dropped.
    static bool createDirectoryAtURL(const QString& path);

    // <new private folder>/<name>.<extension> (no dot without an extension); the file itself
    // is not created. A name with a slash keeps to the folder ("a/b" becomes "a-b"). When
    // the folder cannot be made, createTempFilePathWithExtension.
    static std::optional<QString> createTempFilePathWithFileName(const QString& name,
                                                                 const QString& extension);
    // Creates an empty file <private temporary folder>/VistrelShareXXXXXX.<extension>, the
    // six X unique, and answers its path; none when it cannot be created.
    static std::optional<QString> createTempFilePathWithExtension(const QString& extension);
};
