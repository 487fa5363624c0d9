#pragma once

#include <QString>
#include <QStringList>

// The tags of a file, kept in its "user.xdg.tags" attribute as comma-separated names, the
// convention desktop file managers read. A tag name therefore never holds a comma.
class URLTagging {
public:
    static constexpr const char* kTagsAttribute = "xdg.tags";
    // The file's tag names, trimmed and without repeats; none when unreadable.
    static QStringList tags(const QString& path);
    // Replaces the file's tags; commas inside a name split it into two tags.
    static bool setTags(const QString& path, const QStringList& tags);
    static bool addTags(const QString& path, const QStringList& tags);
    static bool removeTags(const QString& path, const QStringList& tags);
    // The names `text` holds once split at commas, trimmed, empty ones dropped.
    static QStringList cleanTags(const QStringList& tags);
};
