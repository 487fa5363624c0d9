#include "QuorbitEditor/Document/PromisedFileWriter.h"

#include "Common/VistrelCommon/Files/FileNameIncrementor.h"
#include "Platform/Core/Format.h"

#include <QDir>
#include <QFile>

#include <cerrno>

namespace {

// Enough for every drop that can land at once; past it something else is wrong.
constexpr int kMaxNameAttempts = 1000;

} // namespace

QString PromisedFileWriter::plainFileName(const QString& name, const QString& fallback) {
    QString plain;
    plain.reserve(name.size());
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            plain += QLatin1Char('-');
        else if (!Platform::isHiddenControl(c))
            plain += c;
    }
    plain = plain.trimmed();
    while (plain.startsWith(QLatin1Char('.')))
        plain.remove(0, 1);
    return plain.isEmpty() ? fallback : plain;
}

QString PromisedFileWriter::writeNewFile(const QString& folder, const QString& fileName,
                                         const QByteArray& contents, Platform::Error* error) {
    const QString wanted = QDir(folder).filePath(fileName);
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        const QString path = FileNameIncrementor().increment(wanted);
        if (path.isEmpty())
            break;
        QFile file(path);
        // NewOnly is O_EXCL: a file that appeared since the name was chosen is never
        // opened, so the next free name is tried instead.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
                continue;
            Platform::fail(error, Platform::posixError(errno ? errno : EIO, path));
            return {};
        }
        if (file.write(contents) != contents.size() || !file.flush()) {
            const Platform::Error failure = Platform::posixError(errno ? errno : EIO, path);
            file.close();
            QFile::remove(path);
            Platform::fail(error, failure);
            return {};
        }
        file.close();
        return path;
    }
    Platform::fail(error, Platform::posixError(EEXIST, wanted));
    return {};
}
