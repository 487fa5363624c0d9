/*
 * Draws blur and pixelate regions over pictures and checks that the pixels below are really
 * averaged away, at each strength and scale tried. Most tests build a region, draw it through a
 * context with an info map, and compare the canvas with the picture before; some call the drawer's
 * filter step directly to compare exact cells. The info map carries the layer to filter, the scale
 * and the target rectangle, and tests remove entries to reach the fallbacks. The last tests cover
 * changing the shape and reading archives that lack the region's own keys.
 */
#include "AnnotationTestSupport.h"
#include "ImageObjectsTestSupport.h"

#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Platform/Image/ImageFilters.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/FilterGraphic.h"
#include "QuorbitEditor/Annotations/FilterGraphicDrawer.h"
#include "TestSupport/TestSupport.h"

#include <cmath>

namespace {

const QString kScaleKey = QString::fromLatin1(Constants::kContextInfoScaleFactor);

std::shared_ptr<FilterGraphic> region(const QRectF& rect, qint64 type, float radius) {
    auto g = std::make_shared<FilterGraphic>();
    g->updatePointsForRect(rect);
    g->setBlurType(type);
    g->setBlurRadius(radius);
    return g;
}

// Draws the region over the picture at `scale`; `scaleInInfo` false leaves the scale
// factor out of the context information.
QImage drawOver(const QImage& picture, const std::shared_ptr<FilterGraphic>& g, double scale,
                bool scaleInInfo = true, bool withLayer = true) {
    QImage canvas = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Regions are given in points and the canvas in pixels; the context's scale links the two.
    DrawingContext context(canvas, scale);
    DrawingContext::Scope scope(context);
    QVariantMap info = context.contextInfo(QRectF(canvas.rect()), QRectF(canvas.rect()));
    info.insert(QString::fromLatin1(Constants::kEffectCurrentTargetRect), QRectF(canvas.rect()));
    // The context keeps its scale, so only the drawer's reading of the info map is affected. The
    // caller that uses this draws at scale 1.
    if (!scaleInInfo)
        info.remove(kScaleKey);
    if (!withLayer)
        info.remove(QString::fromLatin1(Constants::kContextInfoMainLayer));
    g->drawWithContextInfo(info);
    return canvas;
}

struct Stats {
    // From 0 to 1; a pixel counts once, however many of its channels differ.
    double changedShare;
    // 1 means as much contrast as before, 0 a single flat level.
    double varianceRatio;
};

// Over the device rectangle: the share of pixels that changed, and the variance of the grey
// levels after against before.
Stats compare(const QImage& before, const QImage& after, const QRect& rect) {
    // The rectangle must lie inside both images and must not be empty, and the picture before
    // needs some contrast, because its variance is the divisor.
    double n = 0, changed = 0;
    double sumB = 0, sumB2 = 0, sumA = 0, sumA2 = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb b = before.pixel(x, y), a = after.pixel(x, y);
            if (b != a)
                ++changed;
            for (int v : {qRed(b), qGreen(b), qBlue(b)}) {
                sumB += v;
                sumB2 += double(v) * v;
            }
            for (int v : {qRed(a), qGreen(a), qBlue(a)}) {
                sumA += v;
                sumA2 += double(v) * v;
            }
            ++n;
        }
    const double m = 3 * n;
    // The mean of the squares less the square of the mean, over all three channels of each pixel.
    // For the two values 0 and 200 that is 20000 - 10000 = 10000.
    const double varB = sumB2 / m - (sumB / m) * (sumB / m);
    const double varA = sumA2 / m - (sumA / m) * (sumA / m);
    return {changed / n, varA / varB};
}

} // namespace

TEST(FilterGraphic, StrengthInDevicePixelsNeverShowsThePixels) {
    const struct {
        qint64 type;
        float radius;
        double scale;
        // Radius times scale with the fraction dropped, then raised to a minimum of 1 for a blur
        // and 2 for pixelation. So 12.5 at scale 1 gives 12, and 0.1 at scale 2 gives 0.2 and then
        // 1. Scale 0 counts as 1, and type 5 takes the blur's rules.
        int pixels;
        const char* filter;
        const char* parameter;
    } cases[] = {
        {FilterGraphic::GaussianBlur, 12.5f, 2, 25, "CIGaussianBlur", "inputRadius"},
        {FilterGraphic::Pixelate, 12.5f, 1, 12, "CIPixellate", "inputScale"},
        {FilterGraphic::GaussianBlur, 12.5f, 0, 12, "CIGaussianBlur", "inputRadius"},
        {FilterGraphic::GaussianBlur, 0.1f, 2, 1, "CIGaussianBlur", "inputRadius"},
        {FilterGraphic::GaussianBlur, 0, 1, 1, "CIGaussianBlur", "inputRadius"},
        {FilterGraphic::Pixelate, 0.1f, 1, 2, "CIPixellate", "inputScale"},
        {FilterGraphic::Pixelate, 1, 1, 2, "CIPixellate", "inputScale"},
        {FilterGraphic::Pixelate, 200, 2, 400, "CIPixellate", "inputScale"},
        {5, 12.5f, 1, 12, "CIGaussianBlur", "inputRadius"},
    };
    // Must exist before the loop, since the message about type 5 is logged while the cases run.
    TestSupport::LogCapture log;
    for (const auto& c : cases) {
        const auto g = region(QRectF(0, 0, 10, 10), c.type, c.radius);
        EXPECT_EQ(g->effectiveBlurRadiusInPixels(c.scale), c.pixels) << c.radius << " " << c.scale;
        EXPECT_EQ(g->drawStyle().value(QStringLiteral("filterName")).toString(),
                  QString::fromLatin1(c.filter));
        EXPECT_EQ(g->drawStyle().value(QStringLiteral("filterRadiusName")).toString(),
                  QString::fromLatin1(c.parameter));
    }
    EXPECT_TRUE(
        log.contains(QStringLiteral("Blur region of unknown type 5 drawn as a Gaussian blur")));
    // This value keeps its fraction, unlike the whole number of pixels the filter is given.
    EXPECT_DOUBLE_EQ(FilterGraphic().blurRadiusInPixels(), 33.75);
    // The gallery strength depends on the type: the same 12.5 gives 1 for type 0 and 12 for type
    // 1.
    EXPECT_EQ(region(QRectF(), 0, 12.5f)->galleryBlurRadius(), 1);
    EXPECT_EQ(region(QRectF(), 1, 12.5f)->galleryBlurRadius(), 12);
}

TEST(FilterGraphic, RedactsRandomNoiseAtEveryStrengthAndScale) {
    const float radii[] = {0, 0.1f, 1, 12.5f, 200};
    const struct {
        double scale;
        // False leaves the scale out of the info map, where the drawer must manage without it.
        bool inInfo;
    } scales[] = {{1, false}, {1, true}, {2, true}};
    for (qint64 type : {qint64(FilterGraphic::GaussianBlur), qint64(FilterGraphic::Pixelate)}) {
        for (const auto& s : scales) {
            const QImage picture = noiseImage(int(64 * s.scale), int(64 * s.scale));
            for (float radius : radii) {
                const auto g = region(QRectF(8, 8, 40, 40), type, radius);
                const QImage after = drawOver(picture, g, s.scale, s.inInfo);
                // Points count upwards and image rows downwards: the region's top is at 8 + 40 =
                // 48 of 64 points, so its first row is 64 - 48 = 16. At scale 2 the rectangle is
                // (16, 32, 80, 80).
                const QRect device(int(8 * s.scale), int(16 * s.scale), int(40 * s.scale),
                                   int(40 * s.scale));
                const Stats stats = compare(picture, after, device);
                // Not all pixels, as some can equal their average by chance.
                EXPECT_GE(stats.changedShare, 0.9)
                    << "type " << type << " radius " << radius << " scale " << s.scale;
                // Averaging independent noise divides its variance by the number of pixels
                // averaged. The smallest cell, 2 × 2, leaves about a quarter, which is still under
                // a third.
                EXPECT_LT(stats.varianceRatio, 1.0 / 3)
                    << "type " << type << " radius " << radius << " scale " << s.scale;
                // Outside the region nothing changes.
                EXPECT_EQ(after.pixel(1, 1), picture.pixel(1, 1));
            }
        }
    }
}

TEST(FilterGraphic, CellsAreTheMeansOfThePlatformFilter) {
    const QImage layer = noiseImage(61, 47);
    const struct {
        // The limit is the part of the layer that may be used. The cell grid starts at the
        // region's corner, even where that lies outside the limit.
        QRect region, limit;
        int cell;
    } cases[] = {
        {{0, 0, 61, 47}, {0, 0, 61, 47}, 12},
        {{5, 3, 40, 30}, {0, 0, 61, 47}, 7},
        {{-6, -3, 40, 30}, {0, 0, 61, 47}, 5}, // the corner cut off: cells still from it
        {{10, 10, 20, 20}, {0, 0, 61, 47}, 2},
    };
    for (const auto& c : cases) {
        const QImage got =
            FilterGraphicDrawer::filteredRegion(layer, c.region, c.limit, true, c.cell);
        // Only this part is returned. In the third case it is (0, 0, 34, 27), while the grid still
        // starts at (-6, -3), so the first column of cells shows nothing and the second shows
        // columns 0 to 3.
        const QRect part = c.region.intersected(c.limit);
        const QImage reference =
            Platform::ImageFilters::pixellate(layer, c.cell, QPointF(c.region.topLeft()));
        ASSERT_EQ(got.size(), part.size());
        // A sliver of under two pixels at the layer's edge joins the cell before it.
        const auto wholeCells = [&](int side) {
            // For a side of 61 and cells of 12 the rest is 1, so the fifth cell is widened and
            // only four, or 48 pixels, can be compared. For 47 the rest is 11, which stays a cell
            // of its own and leaves three whole ones.
            const int rest = side % c.cell;
            return side / c.cell - (rest > 0 && rest < FilterGraphic::kMinimumPixelCell ? 1 : 0);
        };
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x) {
                // The result is indexed from the corner of the visible part, the reference from
                // the corner of the layer.
                const int lx = part.x() + x, ly = part.y() + y;
                // Cells reaching past the region's far edge average what lies there too; the
                // reference sees the whole layer, so only cells inside both agree exactly.
                if (lx >= c.region.x() + wholeCells(c.region.width()) * c.cell ||
                    ly >= c.region.y() + wholeCells(c.region.height()) * c.cell)
                    continue;
                ASSERT_EQ(got.pixel(x, y), reference.pixel(lx, ly)) << lx << "," << ly;
            }
    }
}

// Cells cut by the picture's edge: a 1 × 1 cell in the corner would show its pixel as it is.
TEST(FilterGraphic, NoCellNarrowerThanTwoPixelsAtThePicturesEdge) {
    const QImage layer = noiseImage(25, 13); // cells of 12 leave one column and one row
    // With the leftovers joined on, two cells remain: columns 0 to 11 and columns 12 to 24, both
    // over all 13 rows.
    const QImage got =
        FilterGraphicDrawer::filteredRegion(layer, layer.rect(), layer.rect(), true, 12);
    ASSERT_EQ(got.size(), layer.size());
    EXPECT_EQ(got.pixel(24, 12), got.pixel(12, 0)); // the corner is part of the cell beside it
    EXPECT_EQ(got.pixel(24, 0), got.pixel(23, 0));
    EXPECT_EQ(got.pixel(0, 12), got.pixel(0, 11));
}

TEST(FilterGraphic, WithoutALayerTheRegionIsFilledOpaque) {
    const QImage picture = noiseImage(32, 32);
    const auto g = region(QRectF(4, 4, 20, 20), FilterGraphic::GaussianBlur, 12.5f);
    // The scale stays in the info map; only the layer is left out, so there is nothing to filter.
    const QImage after = drawOver(picture, g, 1, true, false);
    const QColor fill = FilterGraphicDrawer::opaqueFallbackColor();
    // QColor::rgb() has full alpha, so this comparison also fails if the fill is see-through.
    EXPECT_EQ(after.pixel(14, 14), fill.rgb());
    EXPECT_EQ(after.pixel(1, 1), picture.pixel(1, 1));
}

TEST(FilterGraphic, PartialRedrawsShowTheSameCells) {
    const QImage picture = noiseImage(64, 64);
    const auto g = region(QRectF(5, 5, 50, 50), FilterGraphic::Pixelate, 8);
    const QImage whole = drawOver(picture, g, 1);
    QImage canvas = picture;
    DrawingContext context(canvas, 1);
    DrawingContext::Scope scope(context);
    // From x = 5, cells of 8 cover columns 13 to 20 and 29 to 36, and this rectangle cuts both. A
    // grid started at the redrawn rectangle instead of the region would average other pixels and
    // show seams.
    QVariantMap info = context.contextInfo(QRectF(20, 20, 13, 9), QRectF(canvas.rect()));
    info.insert(QString::fromLatin1(Constants::kEffectCurrentTargetRect), QRectF(canvas.rect()));
    g->drawWithContextInfo(info);
    for (int y = 20; y < 29; ++y)
        for (int x = 20; x < 33; ++x)
            ASSERT_EQ(canvas.pixel(x, y), whole.pixel(x, y)) << x << "," << y;
}

TEST(FilterGraphic, CreationShowsADashedHairline) {
    // At 4 pixels a point the 0.5-point line covers whole pixel rows.
    QImage picture(160, 160, QImage::Format_ARGB32_Premultiplied);
    // Its grey level is 120, between the two limits below, so bare picture counts as neither dark
    // nor light.
    picture.fill(qRgb(40, 200, 40));
    const auto g = region(QRectF(5, 5, 30, 30), FilterGraphic::GaussianBlur, 2);
    g->setIsBeingCreated(true);
    const QImage after = drawOver(picture, g, 4);
    int dark = 0, light = 0;
    for (int x = 30; x < 130; ++x) {
        // The region's top is at 35 of 40 points, which is row (40 - 35) × 4 = 20. The line is 2
        // pixels thick and centred on that edge, so it covers rows 19 and 20. Row 19 lies outside
        // the region and returns to the plain picture once creation ends.
        const int grey = qGray(after.pixel(x, 19));
        dark += grey < 60;
        light += grey > 220;
    }
    EXPECT_GT(dark, 20);
    EXPECT_GT(light, 20);
    g->setIsBeingCreated(false);
    EXPECT_EQ(qGray(drawOver(picture, g, 4).pixel(80, 19)), qGray(qRgb(40, 200, 40)));
}

TEST(FilterGraphic, ShapesAndTheKeptPolygon) {
    auto g = region(QRectF(0, 0, 60, 40), FilterGraphic::GaussianBlur, 12.5f);
    g->setRotation(30);
    g->setBlurStyle(FilterGraphic::Polygon);
    // Entering without a kept polygon keeps the points; the rotation is put aside.
    EXPECT_EQ(g->points().size(), 2);
    EXPECT_EQ(g->rotation(), 0);
    EXPECT_EQ(g->previousRotationAngle(), 30);
    EXPECT_FALSE(g->rotatable());
    g->setPointsToDefaultFreeformShape();
    EXPECT_EQ(g->points().size(), 6);
    // Taken before both moves. The second happens while the shape is an ellipse, yet the polygon
    // put aside must follow it too, which gives the offset (10, 5) at the end.
    const QList<QPointF> polygon = g->points();
    g->moveBy(QPointF(10, 0));
    g->setBlurStyle(FilterGraphic::Ellipse);
    EXPECT_EQ(g->points().size(), 2);
    // Leaving the polygon brings back the angle that was put aside on entering.
    EXPECT_EQ(g->rotation(), 30);
    g->moveBy(QPointF(0, 5));
    g->setBlurStyle(FilterGraphic::Polygon);
    ASSERT_EQ(g->points().size(), 6);
    EXPECT_EQ(g->points().first(), polygon.first() + QPointF(10, 5));
}

TEST(FilterGraphic, ArchiveTakesTheDefaultForAMissingStrength) {
    ShapeGraphic::registerArchiveClass();
    FilterGraphic::registerArchiveClass();
    auto g = region(QRectF(0, 0, 30, 20), FilterGraphic::Pixelate, 7);
    g->setBlurStyle(FilterGraphic::RoundedRectangle);
    auto read = archiveRoundTrip(g, {QStringLiteral("FilterGraphic")});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->blurRadius(), 7);
    EXPECT_EQ(read->blurType(), FilterGraphic::Pixelate);
    EXPECT_EQ(read->blurStyle(), FilterGraphic::RoundedRectangle);
    // Not set by this test, so this is the starting value; the bare archive below must give the
    // same.
    EXPECT_EQ(read->controlPoint(), QPointF(0.75, 1.0));
    EXPECT_EQ(read->strokeWidth(), 0);

    // An archive with none of the region's own keys.
    struct BareFilter : FilterGraphic {
        // Skips FilterGraphic's own encoding, so the reader finds the shape's keys but no
        // strength, type or style.
        void encodeWithCoder(Platform::KeyedArchiver& coder) const override {
            ShapeGraphic::encodeWithCoder(coder);
        }
    };
    auto plain = std::make_shared<BareFilter>();
    plain->updatePointsForRect(QRectF(0, 0, 30, 20));
    Platform::Error error;
    const auto bare = archiveRoundTrip(std::static_pointer_cast<FilterGraphic>(plain),
                                       {QStringLiteral("FilterGraphic")});
    ASSERT_TRUE(bare) << error.description().toStdString();
    // A missing strength must become the default rather than 0, which would leave the region at
    // the weakest effect.
    EXPECT_EQ(bare->blurRadius(), FilterGraphic::kDefaultBlurRadius);
    EXPECT_EQ(bare->controlPoint(), QPointF(0.75, 1.0));
}
