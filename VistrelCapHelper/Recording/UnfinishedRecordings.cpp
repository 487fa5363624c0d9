/*
 * Keeps a small JSON marker beside a movie while it is being recorded, so a recording that was cut
 * short can be found later. begin() writes the marker, end() removes it, and leftBehind() lists
 * the movies whose markers remain; the files on disk are the only state they share. holdsMovie()
 * checks a file's structure separately, and leftBehind() does not call it.
 */
#include "VistrelCapHelper/Recording/UnfinishedRecordings.h"

#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// The suffix is appended to the whole movie path, so leftBehind() gets the movie back by cutting
// it off.
QString markerOf(const QString& moviePath) {
    return moviePath + QLatin1String(UnfinishedRecordings::kMarkerSuffix);
}

} // namespace

bool UnfinishedRecordings::begin(const QString& moviePath, const QRectF& frame) {
    if (moviePath.isEmpty())
        return false;
    const QJsonObject marker{
        {QStringLiteral("x"), frame.x()},
        {QStringLiteral("y"), frame.y()},
        {QStringLiteral("width"), frame.width()},
        {QStringLiteral("height"), frame.height()},
        {QStringLiteral("started"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
    Platform::Error error;
    // Written atomically, so a crash at this point leaves no half-written marker.
    if (!Platform::FileSystem::writeFileAtomically(
            markerOf(moviePath), QJsonDocument(marker).toJson(QJsonDocument::Compact), &error)) {
        Platform::log(QStringLiteral("The recording %@ could not be marked as under way: %@"),
                      moviePath, error.description());
        return false;
    }
    return true;
}

void UnfinishedRecordings::end(const QString& moviePath) {
    // An empty path would otherwise name a file made of the suffix alone.
    if (!moviePath.isEmpty())
        QFile::remove(markerOf(moviePath));
}

bool UnfinishedRecordings::holdsMovie(const QString& path) {
    const QFileInfo info(path);
    // isFile() follows links, so a link to a movie has to be turned away separately.
    if (!info.isFile() || info.isSymLink())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    bool typed = false, header = false, media = false;
    qint64 at = 0;
    // A damaged size ends the walk; so does a box cut off by the end of the file, which is
    // where a killed recorder's last fragment stops.
    for (int boxes = 0; boxes < 100000 && at + 8 <= size; ++boxes) {
        if (!file.seek(at))
            return false;
        // Eight bytes hold a box's length and type; the other eight are needed only for a 64-bit
        // length.
        const QByteArray head = file.read(16);
        if (head.size() < 8)
            break;
        // Going through quint8 keeps bytes above 127 from turning negative, and quint64 leaves
        // room for the shifts.
        const auto byte = [&head](int i) { return quint64(quint8(head.at(i))); };
        quint64 length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        const QByteArray type = head.mid(4, 4);
        // A length of 1 says the real one is in bytes 8 to 15. If those are cut off, it stays 1
        // and fails the check below.
        if (length == 1 && head.size() == 16) {
            length = 0;
            for (int i = 8; i < 16; ++i)
                length = length << 8 | byte(i);
        } else if (length == 0) {
            length = quint64(size - at); // to the end of the file
        }
        // At offset 900 of 1000 bytes, a length of 200 exceeds the 100 left and ends the walk;
        // boxes already seen still count. The minimum of 8 keeps the walk moving forward.
        if (length < 8 || length > quint64(size - at))
            break;
        if (boxes == 0 && type != "ftyp")
            return false;
        typed = typed || type == "ftyp";
        header = header || type == "moov";
        // Media counts only beyond the longest header, 16 bytes, so an empty box does not pass.
        media = media || (type == "mdat" && length > 16);
        at += qint64(length);
    }
    return typed && header && media;
}

QList<UnfinishedRecordings::Recording> UnfinishedRecordings::leftBehind(const QString& folder) {
    QList<Recording> found;
    const QDir dir(folder);
    const QString suffix = QLatin1String(kMarkerSuffix);
    for (const QString& name : dir.entryList({QLatin1Char('*') + suffix}, QDir::Files)) {
        const QString marker = dir.filePath(name);
        const QString movie = marker.left(marker.size() - suffix.size());
        const QFileInfo info(movie);
        if (!info.isFile() || info.isSymLink() || info.size() == 0) {
            // Nothing was recorded, or the movie went another way: the marker is stale.
            QFile::remove(marker);
            continue;
        }
        QJsonObject object;
        // A marker is a few dozen bytes; a large one, or one that is not a file, is not read.
        if (const auto data = Platform::FileSystem::readRegularFile(marker, 4096, nullptr, false))
            object = QJsonDocument::fromJson(*data).object();
        Recording recording;
        recording.moviePath = movie;
        recording.frame = QRectF(object.value(QStringLiteral("x")).toDouble(),
                                 object.value(QStringLiteral("y")).toDouble(),
                                 object.value(QStringLiteral("width")).toDouble(),
                                 object.value(QStringLiteral("height")).toDouble());
        recording.started = QDateTime::fromString(
            object.value(QStringLiteral("started")).toString(), Qt::ISODateWithMs);
        // Without a valid start time, the file's creation time stands in, or its last change where
        // no creation time is known.
        if (!recording.started.isValid())
            recording.started = info.birthTime().isValid() ? info.birthTime() : info.lastModified();
        found.append(recording);
    }
    // Oldest first.
    std::sort(found.begin(), found.end(),
              [](const Recording& a, const Recording& b) { return a.started < b.started; });
    return found;
}
