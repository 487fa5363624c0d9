// The desktop's shared thumbnail cache: what is written where, that a changed file is drawn
// again, that another program's thumbnail serves, and that an undecodable file is tried once.
#include "Platform/Desktop/ThumbnailCache.h"

#include "Platform/Core/Limits.h"
#include "TestSupport/OddFiles.h"
#include "TestSupport/QtPrinters.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

namespace {

using Platform::ThumbnailCache;

// Each test gets two temporary folders of its own: one stands in for the user's cache, the other
// holds the pictures. Nothing a test stores can therefore meet a real cache entry or one left by
// another test.
class ThumbnailCacheTest : public ::testing::Test {
protected:
    // The variable has to be set before a test's first ThumbnailCache call, since the expected
    // paths below all lie under this temporary folder.
    void SetUp() override { qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path())); }
    void TearDown() override { qunsetenv("XDG_CACHE_HOME"); }

    // EXPECT is used because a function that returns a value cannot contain ASSERT. Writing the
    // same name twice replaces the file under the same path, which the redraw test relies on.
    QString picture(const QString& name, const QColor& colour,
                    const QSize& size = QSize(600, 300)) {
        const QString path = QDir(files.path()).filePath(name);
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    // A fixed time makes the stored Thumb::MTime text predictable. A failed ASSERT leaves only
    // this helper; the calling test goes on.
    static void setModified(const QString& path, qint64 seconds) {
        const struct utimbuf times { seconds, seconds };
        ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
    }

    QTemporaryDir cache;
    QTemporaryDir files;
};

TEST_F(ThumbnailCacheTest, StoresAFittedPrivatePngNamedByTheUriAndRedrawsAChangedFile) {
    // The space in the name matters: it becomes %20 in the URI, so a hash taken over the plain
    // path would give a different file name.
    const QString path = picture(QStringLiteral("shot one.png"), Qt::red);
    setModified(path, 1'700'000'000);
    const auto made = ThumbnailCache::thumbnail(path, ThumbnailCache::Size::Large,
                                                QStringLiteral("vistrel-2019"));
    ASSERT_TRUE(made);
    // The 600 by 300 picture is scaled by 256/600 to fit the large size: the width becomes 256 and
    // the height 128.
    EXPECT_EQ(made->size(), QSize(256, 128));
    const QString stored = ThumbnailCache::thumbnailPath(path, ThumbnailCache::Size::Large);
    EXPECT_EQ(QFileInfo(stored).path(),
              QDir(cache.path()).filePath(QStringLiteral("thumbnails/large")));
    // The MD5 of "file:///…/shot%20one.png".
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    EXPECT_EQ(QFileInfo(stored).fileName(),
              QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() +
                  QStringLiteral(".png"));
    const QImage onDisk(stored);
    EXPECT_EQ(onDisk.text(QStringLiteral("Thumb::URI")), QString::fromUtf8(uri));
    EXPECT_EQ(onDisk.text(QStringLiteral("Thumb::MTime")), QStringLiteral("1700000000"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(stored).constData(), &info), 0);
    // The mask 0777 drops the file type bits that st_mode also carries, leaving the permissions
    // alone to compare.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(stored).path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Changed (a new modification time): the stored one no longer counts and is made again.
    picture(QStringLiteral("shot one.png"), Qt::blue);
    setModified(path, 1'700'000'100);
    // This must come before the next thumbnail() call, which stores a current entry again. The URI
    // and so the stored name are unchanged; just the time differs, by 100 seconds.
    EXPECT_FALSE(ThumbnailCache::cachedThumbnail(path, ThumbnailCache::Size::Large));
    const auto again = ThumbnailCache::thumbnail(path, ThumbnailCache::Size::Large,
                                                 QStringLiteral("vistrel-2019"));
    ASSERT_TRUE(again);
    // PNG is lossless and the picture has one flat colour, so scaling cannot shift it: blue proves
    // the new content was drawn.
    EXPECT_EQ(again->pixelColor(10, 10), QColor(Qt::blue));
    EXPECT_EQ(QImage(stored).text(QStringLiteral("Thumb::MTime")), QStringLiteral("1700000100"));
    // A small picture is kept at its own size.
    const QString small = picture(QStringLiteral("small.png"), Qt::green, QSize(40, 30));
    EXPECT_EQ(ThumbnailCache::thumbnail(small, ThumbnailCache::Size::Large,
                                        QStringLiteral("vistrel-2019"))
                  ->size(),
              QSize(40, 30));
}

TEST_F(ThumbnailCacheTest, WhatIsNoRegularFileOrTooLargeGetsNoThumbnailUnread) {
    // The size given is one byte over the limit, the smallest that must be refused.
    TestSupport::OddFiles odd(files.path(), QStringLiteral("shot.png"),
                              Platform::Limits::kMaxImageFileBytes + 1);
    for (const auto& file : odd.files())
        EXPECT_FALSE(ThumbnailCache::thumbnail(file.path, ThumbnailCache::Size::Large,
                                               QStringLiteral("vistrel-2019")))
            << file.kind;
    // Asked after the loop, once every odd file has been tried. Opening a FIFO for reading
    // normally blocks until a writer comes, so a careless read would hang.
    EXPECT_FALSE(odd.fifoWasReleased()) << "the thumbnail's read waited in the FIFO";
}

TEST_F(ThumbnailCacheTest, AnotherProgramsThumbnailServesAndAFailureIsNotTriedAgain) {
    const QString path = picture(QStringLiteral("theirs.png"), Qt::red);
    // Another program's thumbnail for the same version of the file: read, not made again.
    QImage theirs(128, 64, QImage::Format_RGB32);
    // The picture itself is red, so yellow in the result can only come from this stored image.
    theirs.fill(Qt::yellow);
    theirs.setText(QStringLiteral("Thumb::URI"),
                   QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded()));
    // Whole seconds, the same form as the 1700000000 checked above; with a different time the
    // entry would count as stale and be drawn again in red.
    theirs.setText(QStringLiteral("Thumb::MTime"),
                   QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch()));
    // QImage::save creates no folders, and the temporary cache starts out empty.
    QDir().mkpath(ThumbnailCache::folderFor(ThumbnailCache::Size::Large));
    ASSERT_TRUE(theirs.save(ThumbnailCache::thumbnailPath(path, ThumbnailCache::Size::Large)));
    const auto read = ThumbnailCache::thumbnail(path, ThumbnailCache::Size::Large,
                                                QStringLiteral("vistrel-2019"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->pixelColor(5, 5), QColor(Qt::yellow));

    // Not a picture: a failure entry under the program's own folder, and none is made next time.
    const QString broken = QDir(files.path()).filePath(QStringLiteral("broken.png"));
    {
        // The inner scope closes the file, so its bytes are on disk before the thumbnail is asked
        // for.
        QFile out(broken);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("not a png at all");
    }
    EXPECT_FALSE(ThumbnailCache::thumbnail(broken, ThumbnailCache::Size::Large,
                                           QStringLiteral("vistrel-2019")));
    const QString failure = ThumbnailCache::failurePath(broken, QStringLiteral("vistrel-2019"));
    EXPECT_TRUE(failure.contains(QStringLiteral("/thumbnails/fail/vistrel-2019/")));
    EXPECT_TRUE(QFileInfo::exists(failure));
    EXPECT_TRUE(ThumbnailCache::hasFailed(broken, QStringLiteral("vistrel-2019")));
    EXPECT_FALSE(
        QFileInfo::exists(ThumbnailCache::thumbnailPath(broken, ThumbnailCache::Size::Large)));
}

} // namespace
