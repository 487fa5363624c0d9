#pragma once

#include <QImage>
#include <QProcess>
#include <QSize>
#include <QString>

// One decoded frame of a recorded movie (0 is the first), as RGB32; null when the movie has
// no such frame or it is not of `size`.
inline QImage movieFrame(const QString& movie, int index, QSize size) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), movie,
                  QStringLiteral("-vf"), QStringLiteral("select=eq(n\\,%1)").arg(index),
                  QStringLiteral("-vframes"), QStringLiteral("1"), QStringLiteral("-f"),
                  QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"),
                  QStringLiteral("-")});
    ffmpeg.waitForFinished(60000);
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    if (bytes.size() != qsizetype(size.width()) * size.height() * 3)
        return {};
    return QImage(reinterpret_cast<const uchar*>(bytes.constData()), size.width(), size.height(),
                  size.width() * 3, QImage::Format_RGB888)
        .convertToFormat(QImage::Format_RGB32);
}
