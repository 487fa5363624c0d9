#include "Platform/Image/ImageFilters.h"

#include "Platform/Core/Limits.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

using namespace Platform;
using namespace Platform::ImageFilters;

namespace {

constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

QImage transparentImage(int width, int height) {
    QImage image(width, height, kFormat);
    image.fill(Qt::transparent);
    return image;
}

QRgb pixel(const QImage& image, int x, int y) {
    return image.pixel(x, y);
}

int alphaSum(const QImage& image) {
    int sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qAlpha(image.pixel(x, y));
    return sum;
}

// Distinct opaque colours, so every pixel tells where it came from.
QImage numbered(int width, int height) {
    QImage image(width, height, kFormat);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 10, y * 10, 100));
    return image;
}

} // namespace

TEST(GaussianBlur, SpreadsOnePixelSymmetricallyKeepingItsAlpha) {
    for (double sigma : {0.5, 1.0, 2.0, 3.7}) {
        SCOPED_TRACE(sigma);
        QImage image = transparentImage(41, 41);
        image.setPixel(20, 20, qRgba(255, 255, 255, 255));
        const QImage blurred = gaussianBlur(image, sigma);
        ASSERT_EQ(blurred.size(), image.size());
        EXPECT_EQ(blurred.format(), kFormat);
        // Each of the pixels the kernel reaches rounds by at most half a level.
        const int reach = blurMargin(sigma);
        EXPECT_NEAR(alphaSum(blurred), 255, (2 * reach + 1) * (2 * reach + 1) / 2);
        EXPECT_GE(qAlpha(pixel(blurred, 20, 20)), qAlpha(pixel(blurred, 21, 20)));
        EXPECT_GT(qAlpha(pixel(blurred, 20, 20)), qAlpha(pixel(blurred, 20 + reach, 20)));
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                const QRgb p = pixel(blurred, 20 + dx, 20 + dy);
                EXPECT_EQ(p, pixel(blurred, 20 - dx, 20 + dy));
                EXPECT_EQ(p, pixel(blurred, 20 + dx, 20 - dy));
                EXPECT_EQ(p, pixel(blurred, 20 + dy, 20 + dx));
            }
        EXPECT_EQ(pixel(blurred, 20 + reach + 1, 20), 0u) << "nothing beyond the margin";
    }
}

TEST(GaussianBlur, EdgesFadeUnlessClampedAndUniformAreasStay) {
    QImage opaque(30, 20, kFormat);
    opaque.fill(qRgb(40, 80, 160));
    const QImage faded = gaussianBlur(opaque, 3.0);
    EXPECT_LT(qAlpha(pixel(faded, 0, 0)), 255);
    EXPECT_EQ(pixel(faded, 15, 10), qRgb(40, 80, 160)) << "well inside, the blur is invisible";

    const int margin = blurMargin(3.0);
    const QImage clamped = gaussianBlur(affineClamp(opaque, margin), 3.0);
    const QImage kept = clamped.copy(margin, margin, 30, 20);
    for (int y = 0; y < kept.height(); ++y)
        for (int x = 0; x < kept.width(); ++x)
            ASSERT_EQ(pixel(kept, x, y), qRgb(40, 80, 160)) << x << "," << y;
}

// The blur of an opaque square, worked out: the Gaussian's integral over the square at each
// pixel centre. Wide blurs are computed on a reduced image; they must stay as close to the
// true blur as the narrow ones, at the size the redaction tool uses them too.
TEST(GaussianBlur, MatchesTheWorkedOutBlurOfASquareWithinThreeLevels) {
    for (double sigma : {2.0, 5.9, 6.0, 12.5, 25.0, 40.0}) {
        SCOPED_TRACE(sigma);
        const int margin = blurMargin(sigma);
        const int side = 37, size = side + 2 * margin + 3; // odd sizes, off any cell grid
        QImage image = transparentImage(size, size + 5);
        const int x0 = margin + 1, y0 = margin + 4;
        for (int y = y0; y < y0 + side; ++y)
            for (int x = x0; x < x0 + side; ++x)
                image.setPixel(x, y, qRgb(255, 255, 255));
        const QImage blurred = gaussianBlur(image, sigma);
        ASSERT_EQ(blurred.size(), image.size());
        auto share = [sigma](double from, double to, double at) {
            const double s = sigma * std::sqrt(2.0);
            return 0.5 * (std::erf((to - at) / s) - std::erf((from - at) / s));
        };
        int worst = 0;
        double total = 0;
        for (int y = 0; y < blurred.height(); ++y)
            for (int x = 0; x < blurred.width(); ++x) {
                const double expected =
                    255.0 * share(x0, x0 + side, x + 0.5) * share(y0, y0 + side, y + 0.5);
                const int alpha = qAlpha(pixel(blurred, x, y));
                worst = std::max(worst, int(std::lround(std::abs(alpha - expected))));
                total += std::abs(alpha - expected);
                ASSERT_EQ(qRed(pixel(blurred, x, y)), alpha) << "white stays white";
            }
        EXPECT_LE(worst, 3);
        EXPECT_LT(total / (blurred.width() * blurred.height()), 0.5);
    }
}

TEST(GaussianBlur, ClampedIsTheBlurOfTheClampedImage) {
    QImage image = numbered(23, 17);
    for (int y = 0; y < image.height(); ++y)
        image.setPixel(0, y, qRgb(0, 0, 0)); // a thin dark edge line that must not fade
    for (double sigma : {1.5, 4.0, 8.0, 25.0}) {
        SCOPED_TRACE(sigma);
        const int margin = blurMargin(sigma) + 20;
        const QImage expected = gaussianBlur(affineClamp(image, margin), sigma)
                                    .copy(margin, margin, image.width(), image.height());
        const QImage clamped = gaussianBlurClamped(image, sigma);
        ASSERT_EQ(clamped.size(), image.size());
        int worst = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb a = pixel(clamped, x, y), b = pixel(expected, x, y);
                worst =
                    std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                ASSERT_EQ(qAlpha(a), 255);
            }
        EXPECT_LE(worst, sigma < 6 ? 0 : 3);
    }
    // Images narrower than a reduced cell still blur, as one part cell.
    for (QSize size : {QSize(1, 1), QSize(3, 50), QSize(50, 2)}) {
        QImage tiny(size, kFormat);
        tiny.fill(qRgb(200, 10, 90));
        EXPECT_EQ(gaussianBlurClamped(tiny, 25.0), tiny) << size.width() << "x" << size.height();
        const QImage faded = gaussianBlur(tiny, 25.0);
        ASSERT_EQ(faded.size(), size);
        EXPECT_LT(qAlpha(pixel(faded, 0, 0)), 128);
    }
    QImage uniform(50, 40, kFormat);
    uniform.fill(qRgb(40, 80, 160));
    EXPECT_EQ(gaussianBlurClamped(uniform, 25.0), uniform);
    EXPECT_TRUE(gaussianBlurClamped(uniform, kNaN).isNull());
    EXPECT_TRUE(gaussianBlurClamped(QImage(), 2).isNull());
}

TEST(GaussianBlur, SameInputSameOutputInAnyFormat) {
    QImage image = numbered(64, 48);
    image.setPixel(3, 3, qRgba(10, 20, 30, 40));
    const QImage first = gaussianBlur(image, 7.5);
    EXPECT_EQ(first, gaussianBlur(image, 7.5));
    EXPECT_EQ(first, gaussianBlur(image.convertToFormat(QImage::Format_ARGB32), 7.5));
    EXPECT_EQ(gaussianBlur(image, 0.0), image);
}

TEST(GaussianBlur, RespectsPaddedRows) {
    // A 3-pixel-wide RGB888 image has padded rows; the conversion and the view must agree.
    QImage odd(3, 5, QImage::Format_RGB888);
    odd.fill(QColor(255, 0, 0));
    const QImage blurred = gaussianBlur(odd, 0.8);
    ASSERT_EQ(blurred.size(), odd.size());
    EXPECT_EQ(qGreen(pixel(blurred, 1, 2)), 0);
    EXPECT_EQ(pixel(blurred, 0, 2), pixel(blurred, 2, 2));
}

TEST(AffineClamp, RepeatsEdgePixelsOutwards) {
    const QImage image = numbered(3, 2);
    const QImage clamped = affineClamp(image, 4);
    ASSERT_EQ(clamped.size(), QSize(11, 10));
    EXPECT_EQ(clamped.format(), kFormat);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 11; ++x) {
            const int sx = std::clamp(x - 4, 0, 2), sy = std::clamp(y - 4, 0, 1);
            ASSERT_EQ(pixel(clamped, x, y), pixel(image, sx, sy)) << x << "," << y;
        }
    EXPECT_EQ(affineClamp(image, 0), image);
}

TEST(Pixellate, AveragesCellsLaidOutFromTheCentre) {
    // Cells of 2 from a centre at (1, 1): columns {0}, {1, 2}, {3, 4}, {5}.
    QImage image(6, 2, kFormat);
    const int levels[6] = {0, 10, 30, 100, 200, 7};
    for (int x = 0; x < 6; ++x) {
        image.setPixel(x, 0, qRgb(levels[x], 0, 0));
        image.setPixel(x, 1, qRgb(levels[x], 0, 0));
    }
    const QImage cells = pixellate(image, 2.0, QPointF(1, 1));
    const int expected[6] = {0, 20, 20, 150, 150, 7};
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(qRed(pixel(cells, x, 0)), expected[x]) << x;
        EXPECT_EQ(pixel(cells, x, 0), pixel(cells, x, 1)) << "rows 0 and 1 share a cell";
    }
    // Centred on a cell edge at 0, the same image falls into {0, 1}, {2, 3}, {4, 5}.
    const QImage aligned = pixellate(image, 2.0, QPointF(0, 0));
    EXPECT_EQ(qRed(pixel(aligned, 1, 0)), 5);
    EXPECT_EQ(qRed(pixel(aligned, 2, 0)), 65);
    EXPECT_EQ(qRed(pixel(aligned, 5, 0)), 104);
}

TEST(Pixellate, AveragesPremultipliedAndLeavesSmallScalesAlone) {
    QImage image = transparentImage(2, 1);
    image.setPixel(0, 0, qRgba(200, 100, 50, 255));
    const QImage cell = pixellate(image, 4.0, QPointF(0, 0));
    EXPECT_EQ(pixel(cell, 0, 0), qRgba(100, 50, 25, 128));
    EXPECT_EQ(pixel(cell, 1, 0), pixel(cell, 0, 0));
    EXPECT_EQ(pixellate(image, 0.5, QPointF(0, 0)), image);
    const QImage whole = pixellate(numbered(5, 5), 1e9, QPointF(-1e12, 1e12));
    EXPECT_EQ(pixel(whole, 0, 0), pixel(whole, 4, 4)) << "one cell covers everything";
    const QImage split = pixellate(numbered(5, 5), 1e9, QPointF(-1e12, 3));
    EXPECT_EQ(pixel(split, 0, 0), pixel(split, 4, 2));
    EXPECT_NE(pixel(split, 0, 2), pixel(split, 0, 3)) << "a cell edge runs through the centre";
}

TEST(CompositeSourceAtop, PaintsOnlyOverPaintedPixelsKeepingAlpha) {
    QImage destination = transparentImage(4, 1);
    destination.setPixel(1, 0, qRgba(0, 0, 100, 100)); // half-transparent blue
    destination.setPixel(2, 0, qRgb(0, 255, 0));
    destination.setPixel(3, 0, qRgb(0, 255, 0));
    QImage source(3, 1, kFormat);
    source.fill(qRgb(255, 0, 0));
    source.setPixel(2, 0, qRgba(0, 0, 0, 0));
    compositeSourceAtop(destination, source, QPoint(0, 0));
    EXPECT_EQ(pixel(destination, 0, 0), 0u) << "nothing over transparent pixels";
    EXPECT_EQ(pixel(destination, 1, 0), qRgba(100, 0, 0, 100));
    EXPECT_EQ(pixel(destination, 2, 0), qRgb(0, 255, 0)) << "a clear source leaves it";
    EXPECT_EQ(pixel(destination, 3, 0), qRgb(0, 255, 0)) << "outside the source";

    QImage half(1, 1, kFormat);
    half.setPixel(0, 0, qRgba(128, 0, 0, 128));
    compositeSourceAtop(destination, half, QPoint(3, 0));
    EXPECT_EQ(pixel(destination, 3, 0), qRgba(128, 127, 0, 255));
}

// Random premultiplied pixels, with clear and opaque ones frequent as in drawn layers.
QImage randomPremultiplied(int width, int height, std::uint32_t seed) {
    QImage image(width, height, kFormat);
    std::uint32_t state = seed;
    auto next = [&state](int below) {
        state = state * 1103515245u + 12345u;
        return int((state >> 16) % std::uint32_t(below));
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int pick = next(4);
            const int a = pick == 0 ? 0 : pick == 1 ? 255 : next(256);
            image.setPixel(x, y, qRgba(next(a + 1), next(a + 1), next(a + 1), a));
        }
    return image;
}

// The shadow and the layer put down in one walk must give, bit for bit, what the painter
// gives drawing them in turn: partly outside the destination, on rows of one alone, side by
// side, and large enough to be split across threads.
TEST(CompositeOverShadow, GivesWhatThePainterGivesDrawingBothInTurn) {
    const QImage destination = randomPremultiplied(1100, 520, 7u);
    const QImage shadow = randomPremultiplied(900, 480, 11u);
    const QImage layer = randomPremultiplied(880, 470, 13u);
    struct Case {
        const char* name;
        QPoint shadowOrigin;
        QRect source;
        QPoint layerOrigin;
    };
    const Case cases[] = {
        {"over each other", {12, 9}, layer.rect(), {20, 30}},
        {"beyond the edges", {-40, -25}, layer.rect(), {300, 120}},
        {"a part of the layer", {100, 50}, QRect(33, 41, 500, 300), {90, 61}},
        {"side by side", {0, 0}, QRect(0, 0, 150, 470), {905, 30}},
        {"the layer above", {150, 200}, QRect(0, 0, 880, 100), {10, 5}},
        {"far outside", {5000, 5000}, layer.rect(), {-5000, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage expected = destination.copy();
        {
            QPainter painter(&expected);
            painter.drawImage(c.shadowOrigin, shadow);
            painter.drawImage(c.layerOrigin, layer, c.source);
        }
        QImage composed = destination.copy();
        compositeOverShadow(composed, shadow, c.shadowOrigin, layer, c.source, c.layerOrigin);
        int differing = 0;
        for (int y = 0; y < composed.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(composed.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
            for (int x = 0; x < composed.width(); ++x)
                differing += a[x] != b[x];
        }
        EXPECT_EQ(differing, 0);
    }
}

// Casting the shadow and putting it down under its layer in one must give, bit for bit, what
// the shadow pass and the composite give in turn, though the shadow under the layer's opaque
// pixels is never worked out: for an opaque picture, filled and ringed shapes with soft edges,
// rows of several opaque stretches long and short, a translucent fill that hides nothing,
// shadows falling beyond the blur's reach on every side, no blur and a wide one, a part of the
// layer, a layer partly off the destination, and a picture large enough to be cast in bands,
// also one with holes reaching beyond the destination on every side.
TEST(CompositeOverOwnShadow, GivesTheShadowPassPutDownUnderTheLayer) {
    const auto picture = [](int width, int height, int margin) {
        QImage layer = transparentImage(width, height);
        QPainter(&layer).drawImage(margin, margin,
                                   randomPremultiplied(width - 2 * margin, height - 2 * margin, 5u)
                                       .convertToFormat(QImage::Format_RGB32)
                                       .convertToFormat(kFormat));
        return layer;
    };
    const auto painted = [](int width, int height, QColor fill, QColor ring) {
        QImage layer = transparentImage(width, height);
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(fill);
        painter.setPen(QPen(ring, 9.5));
        painter.drawEllipse(QRectF(14.3, 11.6, width - 31.1, height - 25.4));
        painter.drawLine(QPointF(3, height - 4), QPointF(width - 5, 6.5));
        return layer;
    };
    // Rows of opaque stretches of 1 to 40 pixels apart, some at the row's very ends.
    QImage stretches = transparentImage(120, 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x) {
            const int run = 1 + (y * 7) % 40, phase = (x + y * 3) % (run + 6);
            if (phase < run || x == 0 || x == 119)
                stretches.setPixel(x, y, qRgba(200, (x * 5) % 256, y * 4, 255));
            else if (phase == run)
                stretches.setPixel(x, y, qRgba(30, 20, 10, 128));
        }
    const QImage opaquePicture = picture(260, 180, 20);
    const QImage shape = painted(200, 150, QColor(40, 120, 220), QColor(200, 30, 30));
    const QImage translucent = painted(200, 150, QColor(40, 120, 220, 128), QColor(0, 0, 0, 0));
    const QImage large = picture(1000, 700, 16);
    // Larger than the destination on every side, with clear holes, hard and soft edged, in
    // its opaque body: the bands start and end within the shadow's rows, and rows split into
    // stretches where the hidden columns stop.
    QImage holed = picture(1300, 1000, 10);
    {
        QPainter painter(&holed);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillRect(QRect(300, 0, 40, 1000), Qt::black);
        painter.fillRect(QRect(0, 480, 1300, 3), Qt::black);
        painter.drawEllipse(QRectF(700.4, 200.7, 180.2, 260.9));
        painter.fillRect(QRectF(1000.5, 700.25, 90.5, 120.75), Qt::black);
    }
    const QImage destination = randomPremultiplied(1100, 800, 3u);
    struct Case {
        const char* name;
        const QImage& layer;
        QRect source;
        QPoint layerOrigin;
        Shadow shadow;
        double scale;
    };
    const Color grey = Color::white(0, 0.75);
    const Case cases[] = {
        {"opaque picture", opaquePicture, opaquePicture.rect(), {30, 40}, Shadow({5, -5}, 5), 1},
        {"opaque picture at scale 2",
         opaquePicture,
         opaquePicture.rect(),
         {30, 40},
         Shadow({5, -5}, 5),
         2},
        {"shadow above and left beyond the blur",
         opaquePicture,
         opaquePicture.rect(),
         {200, 300},
         Shadow({-17, 13}, 3, grey),
         1},
        {"shadow below and right beyond the blur",
         opaquePicture,
         opaquePicture.rect(),
         {200, 300},
         Shadow({21, -19}, 2, grey),
         1},
        {"no offset", shape, shape.rect(), {10, 10}, Shadow({0, 0}, 4), 1},
        {"filled and ringed shape", shape, shape.rect(), {400, 100}, Shadow({4, -6}, 6, grey), 1.5},
        {"part of a shape", shape, QRect(23, 17, 131, 90), {400, 500}, Shadow({3, -3}, 5), 1},
        {"stretches long and short", stretches, stretches.rect(), {50, 600}, Shadow({2, -3}, 3), 1},
        {"translucent fill", translucent, translucent.rect(), {700, 200}, Shadow({5, -5}, 5), 1},
        {"no blur", shape, shape.rect(), {100, 400}, Shadow({6, -2}, 0), 1},
        {"wide blur", opaquePicture, opaquePicture.rect(), {600, 400}, Shadow({5, -5}, 25), 1},
        {"partly off the destination",
         opaquePicture,
         opaquePicture.rect(),
         {-90, 700},
         Shadow({-8, -8}, 5),
         1},
        {"large, in bands", large, large.rect(), {50, 50}, Shadow({5, -5}, 5), 1},
        {"opaque with holes, beyond every edge, in bands",
         holed,
         holed.rect(),
         {-90, -110},
         Shadow({6, -7}, 5, grey),
         1},
        {"part of the holed picture, cut at the top",
         holed,
         QRect(250, 60, 900, 700),
         {80, -40},
         Shadow({-4, 9}, 4),
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage expected = destination.copy();
        QPoint origin;
        const QImage cast = shadowPass(c.layer, c.source, c.shadow, c.scale, &origin);
        ASSERT_FALSE(cast.isNull());
        compositeOverShadow(expected, cast, c.layerOrigin + origin, c.layer, c.source,
                            c.layerOrigin);
        QImage composed = destination.copy();
        ASSERT_TRUE(
            compositeOverOwnShadow(composed, c.layer, c.source, c.layerOrigin, c.shadow, c.scale));
        int differing = 0;
        for (int y = 0; y < composed.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(composed.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
            for (int x = 0; x < composed.width(); ++x)
                differing += a[x] != b[x];
        }
        EXPECT_EQ(differing, 0);
    }
    // A shadow that cannot be cast, or a part beyond the layer, draws nothing.
    QImage untouched = destination.copy();
    EXPECT_FALSE(
        compositeOverOwnShadow(untouched, shape, shape.rect(), {0, 0}, Shadow({kNaN, 0}, 5), 1));
    EXPECT_FALSE(compositeOverOwnShadow(untouched, shape, QRect(190, 0, 20, 20), {0, 0},
                                        Shadow({5, -5}, 5), 1));
    EXPECT_EQ(untouched, destination);
}

// Pieces put down one after another must give, bit for bit, what the painter gives drawing
// each in turn under a clip rectangle: overlapping, beyond the edges and the clip, with rows
// of which only a stretch is painted, and enough of them to be split across threads.
TEST(CompositeOverInOrder, GivesWhatThePainterGivesDrawingEachInTurn) {
    const QImage destination = randomPremultiplied(1200, 700, 3u);
    struct Piece {
        QImage image;
        QPoint at;
        std::vector<std::pair<int, int>> spans;
    };
    std::vector<Piece> pieces;
    std::uint32_t state = 5u;
    auto next = [&state](int below) {
        state = state * 1103515245u + 12345u;
        return int((state >> 16) % std::uint32_t(below));
    };
    for (int i = 0; i < 160; ++i) {
        const int w = 20 + next(300), h = 10 + next(260);
        Piece piece{randomPremultiplied(w, h, 100u + unsigned(i)),
                    QPoint(next(1400) - 150, next(900) - 150),
                    {}};
        // Every other piece with its painted stretch per row, clear beyond it; some rows
        // clear, some painted from edge to edge.
        if (i % 2 == 0) {
            for (int y = 0; y < h; ++y) {
                const int kind = next(6);
                int first = kind == 0 ? 0 : next(w), last = kind == 0 ? w - 1 : next(w);
                if (kind == 1)
                    std::tie(first, last) = std::pair(0, -1);
                else if (first > last)
                    std::swap(first, last);
                auto* line = reinterpret_cast<QRgb*>(piece.image.scanLine(y));
                for (int x = 0; x < w; ++x)
                    if (x < first || x > last)
                        line[x] = 0;
                piece.spans.push_back({first, last});
            }
        }
        pieces.push_back(std::move(piece));
    }
    std::vector<OverPiece> over;
    for (const Piece& piece : pieces)
        over.push_back({&piece.image, piece.at, &piece.spans});
    // Pieces that change nothing: of another format, and one far beyond every edge.
    const QImage other = randomPremultiplied(40, 40, 9u).convertToFormat(QImage::Format_RGB32);
    over.insert(over.begin() + 7, {&other, QPoint(10, 10), nullptr});
    const int far = std::numeric_limits<int>::max() - 1;
    over.push_back({&pieces.front().image, QPoint(far, far), nullptr});
    struct Case {
        const char* name;
        QRect clip;
        size_t count;
    };
    const Case cases[] = {
        {"the whole destination, split across threads", destination.rect(), over.size()},
        {"a clip cutting through pieces", QRect(217, 95, 603, 411), over.size()},
        {"a thin strip", QRect(0, 301, 1200, 3), over.size()},
        {"beyond the destination", QRect(-50, -50, 400, 5000), over.size()},
        {"a few pieces, on one thread", QRect(100, 100, 300, 200), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<OverPiece> some(over.begin(), over.begin() + qsizetype(c.count));
        QImage expected = destination.copy();
        {
            QPainter painter(&expected);
            painter.setClipRect(c.clip);
            for (const OverPiece& piece : some)
                if (piece.image->format() == kFormat && piece.at.x() < destination.width())
                    painter.drawImage(piece.at, *piece.image);
        }
        QImage composed = destination.copy();
        compositeOverInOrder(composed, some, c.clip);
        int differing = 0;
        for (int y = 0; y < composed.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(composed.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
            for (int x = 0; x < composed.width(); ++x)
                differing += a[x] != b[x];
        }
        EXPECT_EQ(differing, 0);
    }
}

TEST(CompositeSourceAtop, ClipsToTheDestination) {
    QImage destination(3, 3, kFormat);
    destination.fill(qRgb(0, 0, 0));
    QImage source(3, 3, kFormat);
    source.fill(qRgb(255, 255, 255));
    compositeSourceAtop(destination, source, QPoint(2, -2));
    EXPECT_EQ(pixel(destination, 2, 0), qRgb(255, 255, 255));
    EXPECT_EQ(pixel(destination, 1, 0), qRgb(0, 0, 0));
    EXPECT_EQ(pixel(destination, 2, 1), qRgb(0, 0, 0));
    compositeSourceAtop(destination, source, QPoint(100, 100));
    const int far = std::numeric_limits<int>::max() - 1;
    compositeSourceAtop(destination, source, QPoint(far, far));
    compositeSourceAtop(destination, source, QPoint(-far, 0));
    compositeSourceAtop(destination, QImage(), QPoint(0, 0));
    EXPECT_EQ(pixel(destination, 0, 2), qRgb(0, 0, 0));
}

TEST(ShadowPass, OriginAndSizeFollowOffsetBlurAndScale) {
    const QImage object = [] {
        QImage image(10, 6, kFormat);
        image.fill(qRgb(255, 255, 255));
        return image;
    }();
    struct Case {
        QPointF offset;
        double blur, scale;
        int margin;
        QPoint origin;
    };
    const Case cases[] = {
        {{0, 0}, 0, 1, 0, {0, 0}},
        {{3, -3}, 0, 1, 0, {3, 3}},   // negative y falls below: down on the y-down canvas
        {{3, -3}, 0, 2, 0, {6, 6}},   // offsets in points
        {{-2, 5}, 0, 1, 0, {-2, -5}}, // positive y rises
        {{3, -3}, 2, 1, blurMargin(1.0), {3 - blurMargin(1.0), 3 - blurMargin(1.0)}},
        {{3, -3}, 2, 2, blurMargin(2.0), {6 - blurMargin(2.0), 6 - blurMargin(2.0)}},
        {{0.4, -0.6}, 0, 1, 0, {0, 1}}, // rounded to whole pixels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset.x() << "," << c.offset.y() << " blur " << c.blur
                                        << " scale " << c.scale);
        QPoint origin(99, 99);
        const QImage shadow = shadowPass(object, Shadow(c.offset, c.blur), c.scale, &origin);
        ASSERT_FALSE(shadow.isNull());
        EXPECT_EQ(shadow.format(), kFormat);
        EXPECT_EQ(shadow.size(), QSize(10 + 2 * c.margin, 6 + 2 * c.margin));
        EXPECT_EQ(origin, c.origin);
    }
}

TEST(ShadowPass, FillsTheBlurredMaskWithTheShadowColour) {
    QImage object = transparentImage(3, 1);
    object.setPixel(0, 0, qRgb(10, 200, 30));
    object.setPixel(1, 0, qRgba(0, 0, 0, 102));
    QPoint origin;
    const QImage sharp = shadowPass(object, Shadow(QPointF(), 0), 1.0, &origin);
    // The default colour is black at a third opacity: alpha 85 where the object is opaque.
    EXPECT_EQ(pixel(sharp, 0, 0), qRgba(0, 0, 0, 85));
    EXPECT_EQ(pixel(sharp, 1, 0), qRgba(0, 0, 0, 34));
    EXPECT_EQ(pixel(sharp, 2, 0), 0u);

    const Shadow red(QPointF(1, 1), 4, Color::rgb(1, 0, 0, 0.5));
    QImage dot = transparentImage(1, 1);
    dot.setPixel(0, 0, qRgb(0, 0, 0));
    const QImage soft = shadowPass(dot, red, 1.0, &origin);
    const int m = blurMargin(2.0);
    ASSERT_EQ(soft.size(), QSize(2 * m + 1, 2 * m + 1));
    EXPECT_NEAR(alphaSum(soft), 128, soft.width() * soft.height() / 2);
    const QRgb centre = pixel(soft, m, m);
    EXPECT_EQ(qRed(centre), qAlpha(centre)) << "premultiplied red";
    EXPECT_EQ(qGreen(centre), 0);
    EXPECT_EQ(pixel(soft, m - 2, m), pixel(soft, m + 2, m));
    EXPECT_EQ(soft, shadowPass(dot, red, 1.0, &origin)) << "the same every time";
}

// The shadow blurs only the alpha, on raw rows and over only what the object reaches; it must
// still give exactly what the general blur gives the same alpha on the grown canvas, for
// sparse and dense objects, objects narrower than the kernel, and narrow and wide blurs.
TEST(ShadowPass, BlursTheAlphaAsTheGaussianBlurDoes) {
    QImage speckled(29, 17, kFormat); // every level, with empty rows and columns between
    speckled.fill(Qt::transparent);
    std::uint32_t state = 12345u;
    for (int y = 0; y < speckled.height(); ++y)
        for (int x = 0; x < speckled.width(); ++x) {
            state = state * 1103515245u + 12345u;
            if (y % 5 != 2 && x % 7 != 3)
                speckled.setPixel(x, y, qRgba(0, 0, 0, int(state >> 24)));
        }
    QImage stroke = transparentImage(40, 30); // a thin antialiased diagonal, as an arrow's
    {
        QPainter painter(&stroke);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(200, 30, 30), 2.5));
        painter.drawLine(QPointF(2, 3), QPointF(37, 26));
    }
    QImage scattered = transparentImage(45, 12); // a lone pixel per row, edges included
    for (int y = 0; y < scattered.height(); ++y)
        scattered.setPixel(y == 0 ? 44 : (y * 11) % 45, y, qRgba(0, 0, 0, 40 + 15 * y));
    QImage opaque(23, 11, kFormat);
    opaque.fill(qRgb(10, 20, 30));
    QImage dot = transparentImage(1, 1);
    dot.setPixel(0, 0, qRgba(0, 0, 0, 201));
    // Large enough to be cast in bands side by side: a band's first rows must gather the
    // rows before it as one pass over the whole image does.
    QImage large = transparentImage(900, 900);
    {
        QPainter painter(&large);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0, 0, 0, 180));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(100.5, 40.25, 700, 820));
        painter.setPen(QPen(Qt::black, 1.5));
        for (int i = 0; i < 30; ++i)
            painter.drawLine(QPointF(0, 7.3 + 31 * i), QPointF(899, 899 - 29.9 * i));
        for (int y = 0; y < 900; y += 3)
            for (int x = (y * 13) % 7; x < 900; x += 41) {
                state = state * 1103515245u + 12345u;
                large.setPixel(x, y, qRgba(0, 0, 0, int(state >> 24)));
            }
    }
    const std::pair<const char*, QImage> objects[] = {
        {"speckled", speckled}, {"stroke", stroke}, {"scattered", scattered},
        {"opaque", opaque},     {"dot", dot},       {"large", large}};
    const Shadow white(QPointF(3, -3), 0, Color::rgb(1, 1, 1)); // the mask itself
    for (const auto& [name, object] : objects)
        for (double sigma : {0.0, 0.3, 1.0, 2.0, 2.75, 5.9, 6.0, 12.5}) {
            SCOPED_TRACE(testing::Message() << name << " sigma " << sigma);
            Shadow shadow = white;
            shadow.setBlurRadius(sigma); // at scale 2: sigma = blur radius
            QPoint origin;
            const QImage cast = shadowPass(object, shadow, 2.0, &origin);
            const int m = blurMargin(sigma);
            QImage grown = transparentImage(object.width() + 2 * m, object.height() + 2 * m);
            {
                QPainter painter(&grown);
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.drawImage(m, m, object);
            }
            const QImage expected = sigma > 0 ? gaussianBlur(grown, sigma) : grown;
            ASSERT_EQ(cast.size(), expected.size());
            int differing = 0;
            for (int y = 0; y < cast.height(); ++y)
                for (int x = 0; x < cast.width(); ++x) {
                    const int a = qAlpha(pixel(expected, x, y));
                    differing += pixel(cast, x, y) != qRgba(a, a, a, a);
                }
            EXPECT_EQ(differing, 0);
        }
}

// The blurred mask is tinted level by level as the sharp shadow tints its mask: a blur so
// narrow that its kernel keeps each level as it is gives the sharp shadow's pixels, one margin
// further in, for every level and every channel of a translucent colour.
TEST(ShadowPass, TintsEveryLevelAsTheSharpShadowDoes) {
    QImage levels = transparentImage(16, 16);
    for (int level = 0; level < 256; ++level)
        levels.setPixel(level % 16, level / 16, qRgba(0, 0, 0, level));
    for (const Color& colour :
         {Color::rgb(0.9, 0.4, 0.1, 0.7), Color::rgb(0.2, 1, 0.55, 1), Color::rgb(1, 1, 1, 0.01)}) {
        SCOPED_TRACE(testing::Message()
                     << qRed(colour.toQColor().rgba()) << " " << qAlpha(colour.toQColor().rgba()));
        QPoint origin;
        const QImage sharp = shadowPass(levels, Shadow(QPointF(), 0, colour), 2.0, &origin);
        const QImage narrow = shadowPass(levels, Shadow(QPointF(), 0.01, colour), 2.0, &origin);
        const int m = blurMargin(0.01);
        ASSERT_EQ(m, 1);
        ASSERT_EQ(narrow.size(), sharp.size() + QSize(2 * m, 2 * m));
        int differing = 0;
        for (int y = 0; y < sharp.height(); ++y)
            for (int x = 0; x < sharp.width(); ++x)
                differing += pixel(narrow, x + m, y + m) != pixel(sharp, x, y);
        EXPECT_EQ(differing, 0);
    }
}

// The part of a larger image casts what a copy of that part casts: the rows are read in
// place with the image's stride, and what lies outside the image stays transparent.
TEST(ShadowPass, PartOfAnImageCastsWhatItsCopyCasts) {
    QImage image = transparentImage(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            if ((x * 7 + y * 3) % 5 < 2)
                image.setPixel(x, y, qRgba(0, 0, 0, (x * 13 + y * 29) % 256));
    const QRect areas[] = {
        QRect(0, 0, 40, 30),   // the whole image
        QRect(5, 7, 11, 9),    // inside, off the origin
        QRect(39, 29, 1, 1),   // the last pixel
        QRect(30, -4, 20, 12), // reaching past the right and the top
    };
    const Shadow shadows[] = {Shadow(QPointF(3, -3), 2), Shadow(QPointF(-1, 2), 0),
                              Shadow(QPointF(2, 2), 14)};
    for (const QRect& area : areas)
        for (const Shadow& shadow : shadows) {
            SCOPED_TRACE(testing::Message()
                         << area.x() << "," << area.y() << " " << area.width() << "x"
                         << area.height() << " blur " << shadow.blurRadius());
            QPoint expectedOrigin, origin(7, 7);
            const QImage expected = shadowPass(image.copy(area), shadow, 1.5, &expectedOrigin);
            EXPECT_EQ(shadowPass(image, area, shadow, 1.5, &origin), expected);
            EXPECT_EQ(origin, expectedOrigin);
        }
    QImage opaque(12, 8, QImage::Format_RGB32); // converted first, as the whole-image pass does
    opaque.fill(qRgb(9, 9, 9));
    EXPECT_EQ(shadowPass(opaque, QRect(2, 2, 5, 4), shadows[0], 1, nullptr),
              shadowPass(opaque.copy(2, 2, 5, 4), shadows[0], 1, nullptr));
    QPoint origin(5, 5);
    EXPECT_TRUE(shadowPass(image, QRect(), shadows[0], 1, &origin).isNull());
    EXPECT_EQ(origin, QPoint());
    EXPECT_TRUE(shadowPass(QImage(), QRect(0, 0, 2, 2), shadows[0], 1, &origin).isNull());
}

TEST(ImageFilters, RefuseBadInputWithoutCrashing) {
    const QImage image = numbered(4, 4);
    for (double sigma : {-1.0, kNaN, kInf, 1e9}) {
        SCOPED_TRACE(sigma);
        EXPECT_TRUE(gaussianBlur(image, sigma).isNull());
        EXPECT_EQ(blurMargin(sigma), 0);
    }
    EXPECT_TRUE(gaussianBlur(QImage(), 2.0).isNull());

    EXPECT_TRUE(affineClamp(QImage(), 2).isNull());
    EXPECT_TRUE(affineClamp(image, -1).isNull());
    EXPECT_TRUE(affineClamp(image, Limits::kMaxImageSide).isNull());
    EXPECT_TRUE(affineClamp(image, std::numeric_limits<int>::max()).isNull());
    EXPECT_TRUE(affineClamp(numbered(1, 1), 15000).isNull()) << "over the pixel budget";

    EXPECT_TRUE(pixellate(QImage(), 4, QPointF()).isNull());
    EXPECT_TRUE(pixellate(image, kNaN, QPointF()).isNull());
    EXPECT_TRUE(pixellate(image, kInf, QPointF()).isNull());
    EXPECT_TRUE(pixellate(image, 4, QPointF(kNaN, 0)).isNull());

    QPoint origin(5, 5);
    const Shadow plain(QPointF(1, 1), 2);
    EXPECT_TRUE(shadowPass(QImage(), plain, 1, &origin).isNull());
    EXPECT_EQ(origin, QPoint());
    for (double scale : {0.0, -1.0, kNaN, kInf})
        EXPECT_TRUE(shadowPass(image, plain, scale, &origin).isNull()) << scale;
    EXPECT_TRUE(shadowPass(image, Shadow(QPointF(kNaN, 0), 2), 1, &origin).isNull());
    EXPECT_TRUE(shadowPass(image, Shadow(QPointF(1e300, 0), 2), 1, &origin).isNull());
    EXPECT_TRUE(shadowPass(image, Shadow(QPointF(), kInf), 1, &origin).isNull());
    EXPECT_TRUE(shadowPass(image, Shadow(QPointF(), 1e7), 1, &origin).isNull());
    EXPECT_FALSE(shadowPass(image, Shadow(QPointF(), -3), 1, nullptr).isNull())
        << "a negative blur counts as none";
}
