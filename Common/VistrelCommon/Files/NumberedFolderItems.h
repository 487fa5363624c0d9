#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// Folder listings by name prefix and the pick of an older numbered item, used by the
// upgrades from older versions, whose files and folders carry their version after a prefix.
class QuilletHelpers {
public:
    QuilletHelpers() = delete;

    // The names (not paths) of the folder's entries, hidden ones included, that begin with
    // the prefix (case-sensitive), in the order the file system lists them; empty when the
    // folder cannot be read.
    static QStringList getFilesInDirectory(const QString& folder, const QString& prefix);
    // The last name of the list (in list order, not the highest number) whose number, the
    // text after the prefix without the extension, is below the limit. An empty remainder
    // counts as 0; a name whose remainder is no integer is skipped.
    static std::optional<QString> newestItemInList(const QStringList& names, const QString& prefix,
                                                   qint64 lessThan);
    // (x, y), (x + w, y), (x, y + h), (x + w, y + h).
    static QVector<QPointF> controlPointsFromRect(const QRectF& rect);
};
