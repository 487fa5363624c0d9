/*
 * Lists a folder's entries by name prefix and picks one from such a list by its trailing number.
 * The listing is unsorted, so a pick made straight from it depends on the file system's order.
 */
#include "Common/VistrelCommon/Files/NumberedFolderItems.h"

#include "Common/VistrelCommon/Files/FileNumbering.h"

#include <QDir>

QStringList QuilletHelpers::getFilesInDirectory(const QString& folder, const QString& prefix) {
    const QDir dir(folder);
    if (!dir.exists())
        return {};
    QStringList names;
    // QDir::System also lets through broken links and special files, which a plain listing leaves
    // out.
    const QStringList entries = dir.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : entries) {
        if (name.startsWith(prefix))
            names.append(name);
    }
    return names;
}

std::optional<QString> QuilletHelpers::newestItemInList(const QStringList& names,
                                                        const QString& prefix, qint64 lessThan) {
    std::optional<QString> answer;
    for (const QString& name : names) {
        const QString rest = FileNumbering::stringByRemovingPrefix(
            FileNumbering::stringByDeletingPathExtension(name), prefix);
        std::optional<qint64> number =
            rest.isEmpty() ? std::optional<qint64>(0) : FileNumbering::parseInteger(rest);
        // Earlier matches are overwritten without comparison: numbers 7, 5, 9 with limit 8 give 7,
        // then 5, and 5 stays.
        if (number && *number < lessThan)
            answer = name;
    }
    return answer;
}

QVector<QPointF> QuilletHelpers::controlPointsFromRect(const QRectF& r) {
    return {QPointF(r.x(), r.y()), QPointF(r.x() + r.width(), r.y()),
            QPointF(r.x(), r.y() + r.height()), QPointF(r.x() + r.width(), r.y() + r.height())};
}
