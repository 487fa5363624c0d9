/*
 * Runs ffprobe and ffmpeg as child processes so that a test can judge a movie by its contents. The
 * JSON object from probe is handed on to streamOfType, which picks out streams by codec type,
 * while decodedFrames takes the path itself and returns bare pixels. The functions share no state.
 */
#pragma once

#include "TestSupport/TestDesktop.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <chrono>

// What ffprobe and ffmpeg make of a recorded movie.
namespace RecorderMovies {

inline QJsonObject probe(const QString& path) {
    bool ok = false;
    const QByteArray json = TestSupport::runTool(
        QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"),
         QStringLiteral("json"), QStringLiteral("-show_streams"), QStringLiteral("-show_format"),
         QStringLiteral("-count_frames"), path},
        &ok, std::chrono::seconds(60));
    // A failed run gives an empty object, in which streamOfType then counts 0 streams.
    return ok ? QJsonDocument::fromJson(json).object() : QJsonObject();
}

// The last stream of the type, and how many there are.
inline QJsonObject streamOfType(const QJsonObject& info, const QString& type, int* count) {
    QJsonObject found;
    *count = 0;
    for (const QJsonValue& stream : info.value(QStringLiteral("streams")).toArray()) {
        if (stream.toObject().value(QStringLiteral("codec_type")).toString() == type) {
            found = stream.toObject();
            ++*count;
        }
    }
    return found;
}

// Every decoded frame as RGB24.
inline QByteArray decodedFrames(const QString& path) {
    QProcess ffmpeg;
    // The closing "-" sends the frames to standard output, packed without headers: at 320 x 240
    // each takes 230400 bytes.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                  QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                  QStringLiteral("rgb24"), QStringLiteral("-")});
    ffmpeg.waitForFinished(120000);
    return ffmpeg.readAllStandardOutput();
}

} // namespace RecorderMovies
