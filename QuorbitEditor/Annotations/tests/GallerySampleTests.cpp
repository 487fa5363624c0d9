#include "QuorbitEditor/Annotations/BrushGraphic.h"
#include "QuorbitEditor/Annotations/BrushGraphicDrawer.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/EraserGraphic.h"
#include "QuorbitEditor/Annotations/EraserGraphicDrawer.h"
#include "QuorbitEditor/Annotations/HighlightGraphic.h"
#include "QuorbitEditor/Annotations/HighlightGraphicDrawer.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Annotations/LineGraphicDrawer.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphicDrawer.h"
#include "TestSupport/GoldenImage.h"

#include <gtest/gtest.h>

#include <algorithm>

using Platform::Color;

namespace {

constexpr int kCell = 48;

class GallerySamples : public ::testing::Test {
protected:
    // The samples of the objects side by side, one cell each, on white.
    static QImage draw(const QList<std::shared_ptr<ShapeGraphic>>& objects) {
        QImage image(kCell * int(objects.size()), kCell, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        DrawingContext context(image);
        DrawingContext::Scope scope(context);
        for (int i = 0; i < objects.size(); ++i) {
            context.saveGState();
            context.translate(i * kCell, 0);
            objects.at(i)->drawForGalleryInRect(QRectF(0, 0, kCell, kCell));
            context.restoreGState();
        }
        return image;
    }
    // Device pixel of the model point (x, y) in cell `cell`.
    static QRgb at(const QImage& image, int cell, int x, int y) {
        return image.pixel(cell * kCell + x, kCell - 1 - y);
    }
    static bool isWhite(QRgb pixel) { return pixel == qRgb(255, 255, 255); }
};

std::shared_ptr<EraserGraphic> eraser(float width) {
    auto e = std::make_shared<EraserGraphic>(QPointF(10, 10));
    e->addPoint({30, 20});
    e->setStrokeWidth(width);
    return e;
}

} // namespace

TEST_F(GallerySamples, TheEraserShowsItsSizeAsACheckeredDisc) {
    EXPECT_DOUBLE_EQ(EraserGraphicDrawer::calculateViewableWidth(1), 5);
    EXPECT_DOUBLE_EQ(EraserGraphicDrawer::calculateViewableWidth(100), 40);

    const QImage image = draw({eraser(100), eraser(1)});
    // 40 across in the first cell: checkered inside, a dark ring at the edge, white beyond.
    EXPECT_FALSE(isWhite(at(image, 0, 24, 24)));
    EXPECT_FALSE(isWhite(at(image, 0, 24, 38)));
    // The 1-point ring straddles two pixel columns.
    EXPECT_LT(std::min(qRed(at(image, 0, 43, 24)), qRed(at(image, 0, 44, 24))), 160);
    EXPECT_TRUE(isWhite(at(image, 0, 24, 46)));
    EXPECT_TRUE(isWhite(at(image, 0, 2, 2)));
    // Five squares of 5 points: light and dark alternate across the disc.
    EXPECT_NE(at(image, 0, 22, 22), at(image, 0, 27, 22));
    // 5 across in the second.
    EXPECT_FALSE(isWhite(at(image, 1, 24, 24)));
    EXPECT_TRUE(isWhite(at(image, 1, 24, 29)));

    // A pen stroke handed to the eraser's drawer gives no sample.
    auto pen = std::make_shared<BrushGraphic>(QPointF(10, 10));
    EraserGraphicDrawer drawer;
    drawer.setGraphic(pen);
    QImage blank(kCell, kCell, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::white);
    {
        DrawingContext context(blank);
        DrawingContext::Scope scope(context);
        drawer.drawForGalleryInRect(QRectF(0, 0, kCell, kCell));
    }
    EXPECT_TRUE(isWhite(blank.pixel(24, 24)));
}

TEST_F(GallerySamples, TheHighlighterMultipliesOverACheckerboard) {
    auto highlight = std::make_shared<HighlightGraphic>();
    highlight->updatePointsForRect(QRectF(0, 0, 20, 10));
    highlight->setFillColor(Color::rgb(1, 0, 0));
    const QImage image = draw({highlight});
    // Four fifths of the cell, centred: 38 wide from 5.5.
    EXPECT_TRUE(isWhite(at(image, 0, 4, 24)));
    EXPECT_TRUE(isWhite(at(image, 0, 44, 24)));
    const QRgb one = at(image, 0, 12, 12), other = at(image, 0, 17, 12);
    EXPECT_EQ(qGreen(one), 0);
    EXPECT_EQ(qGreen(other), 0);
    EXPECT_GT(qRed(one), 150);
    // The light and dark squares show through the red.
    EXPECT_NE(qRed(one), qRed(other));
}

TEST_F(GallerySamples, StrokesAndShapesFitTheirCell) {
    auto line = std::make_shared<LineGraphic>();
    line->setPoints({{0, 0}, {40, 30}});
    line->setFirstHeadStyle(1);
    line->setStrokeWidth(3);
    line->setStrokeColor(Color::rgb(0.8, 0.1, 0.1));
    auto shape = std::make_shared<RegularPolygonGraphic>();
    shape->updatePointsForRect(QRectF(0, 0, 30, 20));
    shape->setStyle(RegularPolygonGraphic::RoundedRectangle);
    shape->setStrokeWidth(3);
    shape->setStrokeColor(Color::rgb(0.1, 0.2, 0.8));
    shape->setFillColor(Color::rgb(1, 0.9, 0.2));
    auto highlight = std::make_shared<HighlightGraphic>();
    highlight->updatePointsForRect(QRectF(0, 0, 20, 10));
    auto pen = std::make_shared<BrushGraphic>(QPointF(3, 3));
    pen->addPoint({20, 9});
    pen->setStrokeWidth(40); // limited to 15 in the sample
    pen->setStrokeColor(Color::rgb(0.1, 0.6, 0.2));
    const QImage image = draw({line, shape, highlight, pen, eraser(60)});

    // The pen runs from the top-right to the bottom-left corner and stays in its cell.
    EXPECT_FALSE(isWhite(at(image, 3, 40, 40)));
    EXPECT_FALSE(isWhite(at(image, 3, 8, 8)));
    EXPECT_TRUE(isWhite(at(image, 3, 4, 44)));
    for (int y = 0; y < kCell; ++y) {
        EXPECT_TRUE(isWhite(at(image, 3, 0, y)) || qGreen(at(image, 3, 0, y)) > 200) << y;
        EXPECT_TRUE(isWhite(at(image, 2, kCell - 1, y))) << y; // nothing from its neighbour
    }
    EXPECT_TRUE(TestSupport::matchesGolden(
        image, QStringLiteral(ANNOTATION_GOLDEN_DIR "/gallery-samples.png"), false));
}
