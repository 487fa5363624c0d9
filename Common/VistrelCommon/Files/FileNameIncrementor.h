#pragma once

#include <QString>

#include <functional>

// Free file names by a numbered suffix: "Report.png" taken gives "Report (1).png", then
// "Report (2).png"; a name that carries a number already counts on from it. The number goes
// before the last extension ("a.tar.gz" numbers as "a.tar (1).gz"). Paths are local file
// paths. The shorter forms end in the virtual core, so a subclass that overrides it changes
// every form. Stateless: FileNameIncrementor().increment(path).
class FileNameIncrementor {
public:
    // Whether something is at a path; the default counts a dangling symbolic link as there,
    // so a free name never leads through one.
    using FileExists = std::function<bool(const QString& path)>;

    virtual ~FileNameIncrementor();

    static bool defaultFileExists(const QString& path);

    // A path where nothing is; the path itself when nothing is there.
    QString increment(const QString& path) const;
    // With `always` the result always carries a number.
    QString increment(const QString& path, bool always) const;
    QString increment(const QString& path, const FileExists& fileExists) const;
    // The core. Empty only when every number up to the largest 64-bit one is taken.
    virtual QString increment(const QString& path, const FileExists& fileExists, bool always) const;
};
