#pragma once

#include "Platform/Core/Error.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// What the editor asks of a file path: its type, dates and size, and bookmarks that find
// the file again.
class URLAdditions {
public:
    URLAdditions() = delete;

    // The preferred type identifier of the path's extension; empty when it names none.
    static QString utiType(const QString& path);
    static bool isVideo(const QString& path);
    // An image type that is not an animated GIF.
    static bool isImage(const QString& path);

    static std::optional<QDateTime> createdDate(const QString& path);
    static std::optional<QDateTime> modifiedDate(const QString& path);
    static std::optional<qint64> fileSize(const QString& path);
    // Linux file systems keep a file's birth time to themselves, so another file's creation
    // date cannot be carried over; false, and the file keeps its own.
    static bool applyCreatedDateFrom(const QString& path, const QString& other);

    // A bookmark: a binary property list of the file's absolute path and identity (device and
    // inode). Fails for a file that does not exist.
    static QByteArray bookmarkData(const QString& path, Platform::Error* error = nullptr);
    // The bookmarked file's path while it is still there; an error for damaged data or a
    // file that is gone.
    static std::optional<QString> URLByResolvingBookmarkData(const QByteArray& data,
                                                             Platform::Error* error = nullptr);

    static constexpr const char* kErrorDomain = "com.korvane.vistrel.bookmark";
};
