#pragma once

#include <QString>
#include <QStringList>

// Stand-in for what the capture files and the library keep on a file until they exist: the
// capture metadata (string attributes "com.Vistrel.metaData…") and the file's tags (the
// freedesktop "xdg.tags" attribute, comma-separated).
class CaptureFileInfoStandIn {
public:
    static constexpr const char* kMetadataPrefix = "com.Vistrel.metaData";
    static constexpr const char* kTagsAttribute = "xdg.tags";

    // Writes each non-empty metadata field of `from` onto `to`.
    static void copyCaptureMetadata(const QString& from, const QString& to);
    static QStringList tags(const QString& path);
    // The union of the file's tags and `tags`; nothing happens for an empty list.
    static void addTags(const QString& path, const QStringList& tags);
};
