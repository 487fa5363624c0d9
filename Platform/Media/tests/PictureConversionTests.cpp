#include "Platform/Media/AssetReader.h"
#include "Platform/Media/Composition.h"
#include "Platform/Media/MovieEncoder.h"
#include "Platform/Media/PictureConversion.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Platform::Media;

namespace {

struct Planes {
    Planes(int width, int height)
        : y(std::size_t(width) * height), u(std::size_t(width / 2) * (height / 2)),
          v(u.size()), strides{width, width / 2, width / 2} {}
    std::vector<std::uint8_t> y, u, v;
    int strides[3];
    std::uint8_t* const* pointers() {
        m_pointers[0] = y.data();
        m_pointers[1] = u.data();
        m_pointers[2] = v.data();
        return m_pointers;
    }

private:
    std::uint8_t* m_pointers[3] = {};
};

// BT.601 limited range, as players decode a movie's yuv420p: the values of the standard.
TEST(PictureConversion, ColoursComeOutAsTheStandardHasThemWhateverTheRowPadding) {
    struct Case {
        QRgb colour;
        int y, u, v;
    };
    const Case cases[] = {
        {qRgb(0, 0, 0), 16, 128, 128},       {qRgb(255, 255, 255), 235, 128, 128},
        {qRgb(255, 0, 0), 82, 90, 240},      {qRgb(0, 255, 0), 145, 54, 34},
        {qRgb(0, 0, 255), 41, 240, 110},     {qRgb(90, 90, 90), 93, 128, 128},
        {qRgb(58, 110, 165), 102, 160, 101}, // the test desktop's root
    };
    for (const int padding : {0, 64}) {
        for (const Case& c : cases) {
            constexpr int kWidth = 6, kRows = 4;
            const int stride = kWidth * 4 + padding;
            std::vector<std::uint8_t> bgra(std::size_t(stride) * kRows, 0xee);
            for (int row = 0; row < kRows; ++row)
                for (int x = 0; x < kWidth; ++x)
                    std::memcpy(&bgra[std::size_t(row) * stride + 4 * x], &c.colour, 4);
            Planes out(kWidth, kRows);
            convertBGRAToYUV420(bgra.data(), stride, kWidth, kRows, out.pointers(), out.strides);
            const QString what = QStringLiteral("#%1 padding %2")
                                     .arg(c.colour, 6, 16, QLatin1Char('0'))
                                     .arg(padding);
            for (std::uint8_t luma : out.y)
                EXPECT_LE(std::abs(int(luma) - c.y), 1) << what.toStdString();
            for (std::size_t i = 0; i < out.u.size(); ++i) {
                EXPECT_LE(std::abs(int(out.u[i]) - c.u), 1) << what.toStdString();
                EXPECT_LE(std::abs(int(out.v[i]) - c.v), 1) << what.toStdString();
            }
        }
    }
}

TEST(PictureConversion, EachChromaSampleIsTheMeanOfItsFourPixels) {
    // Red and blue in a checkerboard of single pixels: the chroma is that of their mean, and
    // the luma keeps each pixel's own value.
    constexpr int kWidth = 8, kRows = 2;
    std::vector<std::uint8_t> bgra(kWidth * kRows * 4);
    for (int row = 0; row < kRows; ++row)
        for (int x = 0; x < kWidth; ++x) {
            const QRgb colour = (x + row) % 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255);
            std::memcpy(&bgra[std::size_t(row * kWidth + x) * 4], &colour, 4);
        }
    Planes out(kWidth, kRows);
    convertBGRAToYUV420(bgra.data(), kWidth * 4, kWidth, kRows, out.pointers(), out.strides);
    for (int x = 0; x < kWidth; ++x)
        EXPECT_EQ(out.y[x], x % 2 ? 82 : 41) << x;
    // The mean of red and blue: (127.5, 0, 127.5).
    for (std::size_t i = 0; i < out.u.size(); ++i) {
        EXPECT_NEAR(out.u[i], 165, 1);
        EXPECT_NEAR(out.v[i], 175, 1);
    }
}

// A screen-sized picture is converted in bands side by side: bands meet on rows the stripes
// do not, so a band placed wrong shows as a stripe's colour at another's rows.
TEST(PictureConversion, AScreenSizedFrameOfStripesComesBackFromTheMovieRowForRow) {
    constexpr int kWidth = 2880, kHeight = 1800, kStripe = 75;
    const QRgb colours[] = {qRgb(220, 30, 30),   qRgb(30, 200, 40), qRgb(40, 40, 230),
                            qRgb(240, 240, 240), qRgb(20, 20, 20),  qRgb(230, 200, 40)};
    const auto colourOfRow = [&](int row) { return colours[(row / kStripe) % 6]; };
    QImage frame(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (int row = 0; row < kHeight; ++row) {
        auto* line = reinterpret_cast<QRgb*>(frame.scanLine(row));
        std::fill(line, line + kWidth, colourOfRow(row));
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("stripes.mp4"));
    MovieSettings settings;
    settings.videoSize = frame.size();
    settings.preset = QStringLiteral("ultrafast");
    settings.crf = 12;
    settings.fragmented = false;
    MovieEncoder encoder;
    Platform::Error error;
    ASSERT_TRUE(encoder.open(path, settings, &error)) << error.message.toStdString();
    ASSERT_TRUE(encoder.writeVideoFrame(frame.constBits(), frame.bytesPerLine(), 0, &error))
        << error.message.toStdString();
    ASSERT_TRUE(encoder.finish(&error)) << error.message.toStdString();

    const auto asset = Asset::open(path, &error);
    ASSERT_TRUE(asset) << error.message.toStdString();
    const Composition composition = Composition::fromAsset(asset);
    VideoTrackReader reader(*composition.tracksWithMediaType(MediaType::Video).front());
    const auto sample = reader.next();
    ASSERT_TRUE(sample) << reader.error().message.toStdString();
    ASSERT_EQ(sample->image.size(), frame.size());
    // Rows well inside each stripe (chroma is shared by row pairs, and the codec blurs an edge
    // by a row or two), at the left, the middle and the right edge.
    int wrong = 0;
    for (int row = 0; row < kHeight; ++row) {
        if (row % kStripe < 3 || row % kStripe > kStripe - 4)
            continue;
        for (const int x : {0, kWidth / 2, kWidth - 1}) {
            const QRgb got = sample->image.pixel(x, row), want = colourOfRow(row);
            if (std::abs(qRed(got) - qRed(want)) > 12 ||
                std::abs(qGreen(got) - qGreen(want)) > 12 ||
                std::abs(qBlue(got) - qBlue(want)) > 12) {
                if (++wrong <= 5)
                    ADD_FAILURE() << "row " << row << " x " << x << ": " << std::hex << got
                                  << " for " << want;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace
