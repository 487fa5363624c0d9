#pragma once

#include <QString>
#include <QStringList>

// Stand-in for what the library keeps on a file until it exists: the file's tags (the
// freedesktop "xdg.tags" attribute, comma-separated). Capture metadata is CaptureMetadata's.
class CaptureFileInfoStandIn {
public:
    static constexpr const char* kTagsAttribute = "xdg.tags";
    static QStringList tags(const QString& path);
    // The union of the file's tags and `tags`; nothing happens for an empty list.
    static void addTags(const QString& path, const QStringList& tags);
};
