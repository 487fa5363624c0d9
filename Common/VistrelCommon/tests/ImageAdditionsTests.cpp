#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "Common/VistrelCommon/Imaging/ImageAdditions.h"
#include "Common/VistrelCommon/Imaging/MovieFrameReader.h"
#include "MovieFixture.h"
#include "TestSupport/TestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

using Platform::Bitmap;
using Platform::Image;

namespace {

QImage filled(const QSize& size, QImage::Format format, const QColor& color) {
    QImage image(size, format);
    image.fill(color);
    return image;
}

} // namespace

TEST(ImageAdditions, TransparencyReadsRealRowsAndAlpha) {
    // Colour bytes with zero alpha are still transparent.
    QImage clear = filled(QSize(3, 3), QImage::Format_ARGB32, QColor(0, 0, 0, 0));
    clear.setPixel(1, 1, qRgba(255, 10, 10, 0));
    EXPECT_TRUE(ImageAdditions::isTransparent(clear));
    QImage one = clear;
    one.setPixel(2, 2, qRgba(0, 0, 0, 255));
    EXPECT_FALSE(ImageAdditions::isTransparent(one));

    // Rows padded beyond width x 4 bytes: the opaque pixel sits on the last row, which a
    // read of width x height words without padding would take from the wrong place.
    for (const QImage::Format format :
         {QImage::Format_RGBA8888, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGBA64}) {
        QImage padded = filled(QSize(5, 7), format, Qt::transparent);
        EXPECT_TRUE(ImageAdditions::isTransparent(padded)) << format;
        padded.setPixelColor(4, 6, QColor(1, 2, 3, 1));
        EXPECT_FALSE(ImageAdditions::isTransparent(padded)) << format;
    }
    // No alpha channel: opaque, whatever the bytes (three bytes per pixel, padded rows).
    EXPECT_FALSE(
        ImageAdditions::isTransparent(filled(QSize(5, 3), QImage::Format_RGB888, Qt::black)));
    EXPECT_FALSE(
        ImageAdditions::isTransparent(filled(QSize(2, 2), QImage::Format_Grayscale8, Qt::black)));
    // Nothing to look at counts as transparent.
    EXPECT_TRUE(ImageAdditions::isTransparent(QImage()));
    EXPECT_TRUE(ImageAdditions::isTransparent(Image()));
}

TEST(ImageAdditions, PixelCopiesTintsAndFits) {
    const Image red(Bitmap(filled(QSize(4, 2), QImage::Format_ARGB32, Qt::red), QSizeF(2, 1)));
    const auto copy = ImageAdditions::newImageWithPixelDimensions(red, QSize(8, 6));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->size(), QSizeF(8, 6));
    ASSERT_EQ(copy->representations().size(), 1);
    EXPECT_EQ(copy->representations().first().image().size(), QSize(8, 6));
    EXPECT_EQ(copy->representations().first().image().pixelColor(7, 5), QColor(Qt::red));
    EXPECT_FALSE(ImageAdditions::newImageWithPixelDimensions(Image(), QSize(8, 6)));
    EXPECT_FALSE(ImageAdditions::newImageWithPixelDimensions(red, QSize(0, 6)));

    // Tint: only opaque parts take the colour.
    QImage half = filled(QSize(2, 1), QImage::Format_ARGB32, Qt::transparent);
    half.setPixelColor(0, 0, Qt::black);
    const Image tinted = ImageAdditions::imageWithTintColor(Image(Bitmap(half)), QColor(Qt::blue));
    const QImage tintedPixels = tinted.representations().first().image();
    EXPECT_EQ(tintedPixels.pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(tintedPixels.pixelColor(1, 0).alpha(), 0);
    EXPECT_EQ(ImageAdditions::imageWithTintColor(Image(Bitmap(half)), std::nullopt),
              Image(Bitmap(half)));

    // Fitting scales up as well as down and keeps the aspect.
    const Image wide(Bitmap(filled(QSize(100, 50), QImage::Format_ARGB32, Qt::green)));
    EXPECT_EQ(ImageAdditions::resizeImageWithMaxSize(wide, QSizeF(400, 400)).size(),
              QSizeF(400, 200));
    EXPECT_EQ(ImageAdditions::resizeImageWithMaxSize(wide, QSizeF(40, 40)).size(), QSizeF(40, 20));
    EXPECT_EQ(ImageAdditions::resizeImageWithMaxSize(Image(), QSizeF(40, 40)), Image());

    EXPECT_EQ(ImageAdditions::imageWithBitmap(std::nullopt).size(), QSizeF());
    EXPECT_EQ(ImageAdditions::imageWithBitmap(Bitmap(half)).size(), QSizeF(2, 1));
}

TEST(ImageAdditions, StatusImageCopiesTheSecondInsideTheClip) {
    const Image first(Bitmap(filled(QSize(10, 10), QImage::Format_ARGB32, Qt::white)));
    const Image second(Bitmap(filled(QSize(10, 10), QImage::Format_ARGB32, Qt::black)));
    // The lower half in y-up points: the bottom rows of the pixels.
    const Image status = ImageAdditions::newStatusImage(
        first, second, Platform::BezierPath::withRect(QRectF(0, 0, 10, 5)));
    const QImage pixels = status.representations().first().image();
    EXPECT_EQ(pixels.pixelColor(5, 8), QColor(Qt::black));
    EXPECT_EQ(pixels.pixelColor(5, 1), QColor(Qt::white));
}

TEST(ImageAdditions, ThumbnailsOfFiles) {
    TestSupport::TemporaryFolder folder;
    const QString png = folder.file("shot.png");
    ASSERT_TRUE(filled(QSize(6, 4), QImage::Format_ARGB32, Qt::red).save(png));
    const auto thumbnail = ImageAdditions::thumbnailForURL(png);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->size(), QSizeF(6, 4));

    // A non-image file, also one named like an image or a movie: no thumbnail, no crash.
    TestSupport::writeFile(folder.file("notes.txt"), "hello");
    TestSupport::writeFile(folder.file("fake.png"), "not a png at all");
    TestSupport::writeFile(folder.file("fake.mp4"), QByteArray(10000, '\x01'));
    TestSupport::writeFile(folder.file("noextension"), "x");
    for (const char* name : {"notes.txt", "fake.png", "fake.mp4", "noextension", "missing.png"})
        EXPECT_FALSE(ImageAdditions::thumbnailForURL(folder.file(name))) << name;
}

TEST(ImageAdditions, LayerImageIsPremultipliedAtTheOrigin) {
    QImage layer = filled(QSize(3, 2), QImage::Format_ARGB32, QColor(255, 0, 0, 128));
    const QImage image = ImageAdditions::imageFromLayer(layer);
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(image.size(), QSize(3, 2));
    EXPECT_EQ(image.pixelColor(2, 1).alpha(), 128);
}

TEST(ImageAdditions, MovieThumbnailIsTheFirstFrameAtItsNaturalSize) {
    TestSupport::TemporaryFolder folder;
    const QString movie = folder.file("clip.mp4");
    ASSERT_TRUE(writeTestMovie(movie, QSize(64, 48), 25, QColor(200, 30, 30)));
    const auto thumbnail = ImageAdditions::thumbnailForURL(movie);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->size(), QSizeF(64, 48));
    const QColor centre = thumbnail->representations().first().image().pixelColor(32, 24);
    EXPECT_NEAR(centre.red(), 200, 12);
    EXPECT_NEAR(centre.green(), 30, 12);
    EXPECT_NEAR(centre.blue(), 30, 12);

    // 25 frames at 10 a second.
    const auto seconds = VistrelHelpers::videoDurationInSeconds(movie);
    ASSERT_TRUE(seconds);
    EXPECT_NEAR(*seconds, 2.5, 0.11);
    EXPECT_EQ(VistrelHelpers::stringDurationForVideoURL(movie), "00:02");

    // The same bytes cut short keep every answer safe.
    const QByteArray bytes = TestSupport::readFile(movie);
    for (const qsizetype length :
         {qsizetype(0), qsizetype(16), bytes.size() / 3, bytes.size() - 9}) {
        TestSupport::writeFile(folder.file("cut.mp4"), bytes.left(length));
        ImageAdditions::thumbnailForURL(folder.file("cut.mp4"));
        VistrelHelpers::videoDurationInSeconds(folder.file("cut.mp4"));
    }
}

TEST(ImageAdditions, EveryFrameOfAMovieIsReadWithItsTimeAndTheByteLimitHolds) {
    TestSupport::TemporaryFolder folder;
    const QString movie = folder.file("loop.mp4");
    ASSERT_TRUE(writeTestMovie(movie, QSize(64, 48), 25, QColor(30, 200, 30)));
    const auto frames = MovieFrameReader::allFrames(movie, 64 * 1024 * 1024);
    ASSERT_TRUE(frames);
    // The fixture's muxer leaves its last frame out of the track's edit, as FFmpeg's own
    // tools read it too.
    const qsizetype count = frames->images.size();
    ASSERT_GE(count, 24);
    ASSERT_LE(count, 25);
    ASSERT_EQ(frames->milliseconds.size(), count);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames->images[i].size(), QSize(64, 48));
        EXPECT_EQ(frames->milliseconds[i], 100);
    }
    const QColor centre = frames->images.last().pixelColor(32, 24);
    EXPECT_NEAR(centre.green(), 200, 12);
    EXPECT_NEAR(centre.red(), 30, 12);

    // Frames that would take more than allowed give nothing, not a part of the movie.
    EXPECT_FALSE(MovieFrameReader::allFrames(movie, 64 * 48 * 3 * (count - 1)));
    EXPECT_TRUE(MovieFrameReader::allFrames(movie, 64 * 48 * 3 * count));
    // Damaged files are read safely; what they give is whole frames or nothing.
    const QByteArray bytes = TestSupport::readFile(movie);
    for (const qsizetype length :
         {qsizetype(0), qsizetype(16), bytes.size() / 3, bytes.size() - 9}) {
        TestSupport::writeFile(folder.file("cut.mp4"), bytes.left(length));
        const auto cut = MovieFrameReader::allFrames(folder.file("cut.mp4"), 64 * 1024 * 1024);
        if (cut) {
            EXPECT_EQ(cut->images.size(), cut->milliseconds.size());
        }
    }
    EXPECT_FALSE(MovieFrameReader::allFrames(folder.file("missing.mp4"), 64 * 1024 * 1024));
}
