#include "AnnotationTestSupport.h"

#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphicDrawer.h"

#include <QImage>

#include <algorithm>

using Platform::Color;
using Platform::KeyedArchiver;
using Platform::KeyedUnarchiver;

namespace {

std::shared_ptr<RegularPolygonGraphic> shape(const QRectF& rect, qint64 style = 0) {
    auto s = std::make_shared<RegularPolygonGraphic>();
    s->updatePointsForRect(rect);
    s->setStrokeWidth(4);
    s->setStrokeColor(Color::rgb(0.1, 0.2, 0.8));
    s->setStyle(style);
    return s;
}

} // namespace

TEST(RegularPolygonGraphic, HitBandsAndFill) {
    auto s = shape(QRectF(0, 0, 100, 60));
    s->setFillColor(Color::white(1, 0));
    const struct {
        QPointF point;
        float tolerance;
        bool hit;
    } cases[] = {
        {{0.9, 30}, 2, true},  {{1.5, 30}, 2, false}, {{1.5, 30}, 4, true},
        {{2.5, 30}, 4, false}, {{50, 30}, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.point.x());
        EXPECT_EQ(s->hitTest(c.point, c.tolerance), c.hit);
    }
    s->setFillColor(Color::rgb(1, 1, 0));
    EXPECT_TRUE(s->hitTest({50, 30}, 2));
    EXPECT_FALSE(s->hitTest({150, 30}, 2));
}

TEST(RegularPolygonGraphic, SwitchingToThePolygonAndBack) {
    auto s = shape(QRectF(10, 20, 100, 60));
    s->setRotation(30);
    EXPECT_TRUE(s->rotatable());
    s->setStyle(RegularPolygonGraphic::Polygon);
    EXPECT_EQ(s->points(),
              (QList<QPointF>{{10, 20}, {85, 20}, {85, 50}, {110, 50}, {110, 80}, {60, 80}}));
    EXPECT_TRUE(s->didSwitchToFreeform());
    EXPECT_FALSE(s->shouldAppendPointsWhenDrawing());
    EXPECT_FALSE(s->rotatable());
    EXPECT_EQ(s->rotation(), 0);
    EXPECT_EQ(s->knobs().size(), 6);
    EXPECT_EQ(s->hotKnobs().size(), 6);
    const auto mover = s->grabKnobModifierUnderPoint({85, 50}, 4);
    EXPECT_TRUE(mover);
    EXPECT_EQ(s->selectedPointIndex(), 2);

    // The copy keeps its vertices and the polygon style.
    const auto copy = s->copyAs<RegularPolygonGraphic>();
    EXPECT_EQ(copy->style(), RegularPolygonGraphic::Polygon);
    EXPECT_EQ(copy->points(), s->points());

    s->moveBy({5, 5});
    s->setStyle(RegularPolygonGraphic::Ellipse);
    EXPECT_TRUE(rectNear(s->boundingBox(), QRectF(15, 25, 100, 60)));
    EXPECT_EQ(s->rotation(), 30);
    // The kept polygon followed the move and comes back.
    s->moveBy({1, 0});
    s->setStyle(RegularPolygonGraphic::Polygon);
    EXPECT_EQ(s->points().first(), QPointF(16, 25));
    EXPECT_EQ(s->points().size(), 6);
}

TEST(RegularPolygonGraphic, RoundedRectangleControlPoint) {
    auto s = shape(QRectF(0, 0, 100, 60), RegularPolygonGraphic::RoundedRectangle);
    EXPECT_EQ(s->controlPoint(), QPointF(0.75, 1.0));
    ASSERT_EQ(s->hotKnobs().size(), 1);
    EXPECT_TRUE(s->setOfToolModifyableKeys().contains(QStringLiteral("style")));
    EXPECT_TRUE(s->setOfToolModifyableKeys().contains(QStringLiteral("controlPoint")));
    auto rect = shape(QRectF(0, 0, 100, 60));
    EXPECT_TRUE(rect->hotKnobs().isEmpty());
}

TEST(RegularPolygonGraphicArchive, RoundTripAndMissingControlPoint) {
    ShapeGraphic::registerArchiveClass();
    RegularPolygonGraphic::registerArchiveClass();
    auto s = shape(QRectF(0, 0, 100, 60), RegularPolygonGraphic::RoundedRectangle);
    s->setControlPoint({0.5, 1});
    KeyedUnarchiver::Options options;
    options.allowedClasses = KeyedUnarchiver::platformValueClasses();
    options.allowedClasses << QStringLiteral("RegularPolygonGraphic");
    Platform::Error error;
    const QByteArray data =
        KeyedArchiver::archivedData(Platform::toVariant(Platform::ObjectRef(s)), &error);
    const auto read =
        KeyedUnarchiver::unarchivedObjectAs<RegularPolygonGraphic>(data, options, &error);
    ASSERT_TRUE(read) << error.message.toStdString();
    EXPECT_EQ(read->style(), RegularPolygonGraphic::RoundedRectangle);
    EXPECT_EQ(read->controlPoint(), QPointF(0.5, 1));
    EXPECT_EQ(read->points(), s->points());
    EXPECT_EQ(read->toolType(), ShapeGraphic::ToolShape);
}

TEST(RegularPolygonGraphicDrawing, ForcedOutlineAndNoOutline) {
    auto draw = [](const std::shared_ptr<RegularPolygonGraphic>& s) {
        QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        DrawingContext context(image);
        DrawingContext::Scope scope(context);
        s->drawWithContextInfo({});
        return image;
    };
    // Three points, no outline: a thin line in the fill colour.
    auto poly = std::make_shared<RegularPolygonGraphic>();
    poly->setStyle(RegularPolygonGraphic::Polygon);
    poly->setPoints({{10, 10}, {50, 10}, {50, 50}});
    poly->setStrokeWidth(0);
    poly->setFillColor(Color::rgb(1, 0, 0));
    QImage image = draw(poly);
    int red = 0;
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 60; ++y)
            red += qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 80;
    EXPECT_GT(red, 0);

    // Line style -1: filled only, no outline colour anywhere.
    auto rect = shape(QRectF(10, 10, 40, 40));
    rect->setFillColor(Color::rgb(1, 1, 0));
    rect->setLineStyle(-1);
    image = draw(rect);
    int blue = 0;
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 60; ++y)
            blue += qBlue(image.pixel(x, y)) > 150 && qRed(image.pixel(x, y)) < 100;
    EXPECT_EQ(blue, 0);
}

TEST(RegularPolygonGraphic, SnapsByItsVerticesOrItsTurnedOutline) {
    // The snapping rectangle of a turned figure is turned already: its corners are not
    // turned a second time.
    auto turned = shape(QRectF(0, 0, 100, 60));
    turned->setRotation(90);
    const SnapPoints box = turned->snapReferencePoints();
    EXPECT_FALSE(box.hasFixedPoints(true));
    EXPECT_NEAR(box.leadingX(), 18, 1e-3);
    EXPECT_NEAR(box.trailingX(), 82, 1e-3);
    EXPECT_NEAR(box.leadingY(), -22, 1e-3);
    EXPECT_NEAR(box.centerY(), 30, 1e-3);
    EXPECT_EQ(turned->cursorForHotKnobs(), QStringLiteral("ObjectSelectCursor"));

    auto polygon = shape(QRectF(0, 0, 100, 60), RegularPolygonGraphic::Polygon);
    const SnapPoints vertices = polygon->snapReferencePoints();
    QList<double> xs = vertices.points(true);
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    EXPECT_EQ(xs, (QList<double>{0, 50, 75, 100}));
    EXPECT_TRUE(vertices.hasFixedPoints(false));
    EXPECT_EQ(polygon->cursorForHotKnobs(), QStringLiteral("ShapeCursorAnchorPoint"));
}
