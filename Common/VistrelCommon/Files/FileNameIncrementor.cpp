#include "Common/VistrelCommon/Files/FileNameIncrementor.h"

#include "Common/VistrelCommon/Files/FileNumbering.h"

#include <QFileInfo>

#include <limits>

FileNameIncrementor::~FileNameIncrementor() = default;

bool FileNameIncrementor::defaultFileExists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString FileNameIncrementor::increment(const QString& path) const {
    return increment(path, FileExists(&FileNameIncrementor::defaultFileExists));
}

QString FileNameIncrementor::increment(const QString& path, bool always) const {
    return increment(path, FileExists(&FileNameIncrementor::defaultFileExists), always);
}

QString FileNameIncrementor::increment(const QString& path, const FileExists& fileExists) const {
    return increment(path, fileExists, false);
}

QString FileNameIncrementor::increment(const QString& path, const FileExists& fileExists,
                                       bool always) const {
    if (!always && !fileExists(path))
        return path;

    const QString extension = FileNumbering::pathExtension(path);
    const QString base = FileNumbering::stringByDeletingPathExtension(path);
    const qsizetype slash = base.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : base.left(slash + 1);
    QString bareName = base.mid(slash + 1);

    qint64 start = 1;
    const QString component = FileNumbering::numberingComponent(bareName);
    if (FileNumbering::isInParenthesis(component)) {
        if (const auto number = FileNumbering::componentNumberValue(component)) {
            start = *number;
            // A name that is nothing but the number, "(3).png", keeps an empty name; the
            // space in front of the number belongs to longer names only, and removing a
            // character in front of "(3)" would leave the folder.
            bareName = bareName.size() == component.size()
                           ? QString()
                           : FileNumbering::removeSuffix(bareName, component);
        }
    }

    const auto candidate = [&](std::optional<qint64> number) {
        QString name = bareName;
        if (number)
            name = bareName.isEmpty() ? QStringLiteral("(%1)").arg(*number)
                                      : FileNumbering::appendIndex(bareName, *number);
        if (!extension.isEmpty())
            name += QLatin1Char('.') + extension;
        return folder + name;
    };

    // An empty name is no name, so its first candidate carries the number too.
    QString result =
        candidate(always || bareName.isEmpty() ? std::optional<qint64>(start) : std::nullopt);
    qint64 k = start;
    bool wrapped = false;
    while (fileExists(result)) {
        if (wrapped && k >= start)
            return QString(); // every number is taken
        result = candidate(k);
        if (k == std::numeric_limits<qint64>::max()) {
            if (!fileExists(result))
                return result;
            // The numbers above the name's own are used up; the lower ones may be free.
            k = 1;
            wrapped = true;
            continue;
        }
        ++k;
    }
    return result;
}
