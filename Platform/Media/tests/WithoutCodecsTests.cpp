// The movie layer in a program whose plug-ins folder lacks the FFmpeg plug-in: each movie is
// refused with a reason, nothing is written in place of a file and nothing crashes. Its own
// program: the codecs are looked for once per process.
#include "Platform/Core/tests/BundleTestAccess.h"
#include "Platform/Media/Asset.h"
#include "Platform/Media/MovieEncoder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(MoviesWithoutTheCodecs, AreRefusedWithAReasonAndLeaveNoFile) {
    QTemporaryDir work;
    // A movie FFmpeg reads well (the capture helper's own).
    const QString movie = work.filePath(QStringLiteral("shipped.mp4"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(SHIPPED_MOVIE), movie));
    const QByteArray before = [&] {
        QFile file(movie);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_FALSE(before.isEmpty());
    Platform::BundleTestAccess::setMainRoot(
        work.filePath(QStringLiteral("bundle-without-plug-ins")));

    Platform::Error error;
    EXPECT_FALSE(Platform::Media::Asset::open(movie, &error));
    EXPECT_TRUE(error.message.contains(QStringLiteral("is not a movie")))
        << error.message.toStdString();

    Platform::Media::MovieEncoder encoder;
    Platform::Media::MovieSettings settings;
    settings.videoSize = QSize(64, 64);
    settings.audio = true;
    const QString written = work.filePath(QStringLiteral("written.mp4"));
    error = {};
    EXPECT_FALSE(encoder.open(written, settings, &error));
    EXPECT_FALSE(error.message.isEmpty());
    EXPECT_EQ(QDir(work.path()).entryList({QStringLiteral("written*")}, QDir::Files),
              QStringList());

    error = {};
    EXPECT_FALSE(Platform::Media::remuxWithIndexFirst(movie, written, &error));
    EXPECT_FALSE(error.message.isEmpty());
    QFile file(movie);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before) << "the movie read was changed";
}
