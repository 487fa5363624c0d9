#include "AnnotationTestSupport.h"

#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Annotations/BrushGraphic.h"
#include "QuorbitEditor/Annotations/BrushGraphicDrawer.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/EraserGraphic.h"
#include "QuorbitEditor/Annotations/GraphicDrawerLookup.h"
#include "QuorbitEditor/Annotations/PathGeometry.h"

#include <QImage>

using Platform::Color;

TEST(BrushGraphic, DropsTheDuplicatePointAndHitsNearThinStrokes) {
    auto pen = std::make_shared<BrushGraphic>(QPointF(10, 10));
    EXPECT_EQ(pen->points().size(), 2);
    EXPECT_EQ(pen->toolType(), ShapeGraphic::ToolPen);
    EXPECT_FALSE(pen->grabKnobModifierUnderPoint({0, 0}, 4));
    pen->setIsBeingDrawn(true);
    const auto mover = pen->grabKnobModifierUnderPoint({500, 500}, 4);
    ASSERT_TRUE(mover);
    (pen.get()->*mover)({60, 10}, 0);
    (pen.get()->*mover)({110, 10}, 0);
    EXPECT_EQ(pen->points().size(), 4);
    EXPECT_EQ(PathGeometry::segmentCount(pen->bezierPath()), 2);
    EXPECT_EQ(pen->knobs(), (QList<QPointF>{{10, 10}, {110, 10}}));
    pen->setStrokeWidth(1);
    EXPECT_TRUE(pen->hitTest({60, 12.9}, 0));
    EXPECT_FALSE(pen->hitTest({60, 14}, 0));
    const auto copy = pen->copyAs<BrushGraphic>();
    EXPECT_FALSE(copy->isBeingDrawn());

    auto eraser = std::make_shared<EraserGraphic>(QPointF(5, 5));
    eraser->setIsEraser(false);
    EXPECT_TRUE(eraser->isEraser());
    EXPECT_TRUE(eraser->rasterfarian());
    EXPECT_EQ(eraser->toolType(), ShapeGraphic::ToolEraser);
    eraser->addPoint({30, 5});
    // A-A and A-B, each its own subpath.
    EXPECT_EQ(PathGeometry::segmentCount(eraser->bezierPath()), 3);
}

TEST(BrushGraphic, EraserClearsPixelsAndPenDrawsADot) {
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        DrawingContext context(image);
        DrawingContext::Scope scope(context);
        auto dot = std::make_shared<BrushGraphic>(QPointF(10, 10));
        dot->setStrokeWidth(6);
        dot->setStrokeColor(Color::rgb(1, 0, 0));
        dot->drawWithContextInfo({});
        auto eraser = std::make_shared<EraserGraphic>(QPointF(25, 20));
        eraser->setStrokeWidth(6);
        eraser->addPoint({35, 20});
        eraser->drawWithContextInfo({});
    }
    EXPECT_EQ(qAlpha(image.pixel(30, 19)), 0);
    EXPECT_EQ(image.pixel(30, 5), qRgb(255, 255, 255));
    // The dot: y is up in the model.
    const QRgb dot = image.pixel(10, 29);
    EXPECT_GT(qRed(dot), 200);
    EXPECT_LT(qGreen(dot), 80);
}

TEST(BrushGraphic, ArchiveKeepsTheStoredEraserFlag) {
    ShapeGraphic::registerArchiveClass();
    BrushGraphic::registerArchiveClass();
    EraserGraphic::registerArchiveClass();
    Platform::KeyedUnarchiver::Options options;
    options.allowedClasses = Platform::KeyedUnarchiver::platformValueClasses();
    options.allowedClasses << QStringLiteral("BrushGraphic") << QStringLiteral("EraserGraphic");
    auto roundTrip = [&](const std::shared_ptr<BrushGraphic>& g) {
        Platform::Error error;
        const QByteArray data = Platform::KeyedArchiver::archivedData(
            Platform::toVariant(Platform::ObjectRef(g)), &error);
        return Platform::KeyedUnarchiver::unarchivedObjectAs<BrushGraphic>(data, options, &error);
    };
    auto pen = std::make_shared<BrushGraphic>(QPointF(1, 2));
    pen->setIsEraser(true);
    auto read = roundTrip(pen);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->isEraser());
    EXPECT_EQ(read->points(), pen->points());
    auto eraser = std::make_shared<EraserGraphic>(QPointF(1, 2));
    read = roundTrip(eraser);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->className(), QStringLiteral("EraserGraphic"));
    EXPECT_FALSE(read->storedIsEraser());
    EXPECT_TRUE(read->isEraser());
}

TEST(BrushGraphic, TheVectorStrokePreferenceIsReadOnEveryAsk) {
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    const QString key = QStringLiteral("BrushCreateAsVectorKey");
    auto pen = std::make_shared<BrushGraphic>(QPointF(1, 1));
    auto eraser = std::make_shared<EraserGraphic>(QPointF(1, 1));
    EXPECT_TRUE(pen->rasterfarian());
    // A change of the preference applies to a stroke made before it.
    defaults.setBool(true, key);
    EXPECT_FALSE(pen->rasterfarian());
    ASSERT_TRUE(pen->drawer());
    EXPECT_FALSE(pen->drawer()->isRasterfarian());
    EXPECT_TRUE(eraser->rasterfarian());
    EXPECT_EQ(pen->valueForKey(QStringLiteral("rasterfarian")), QVariant(false));
    defaults.removeObjectForKey(key);
    EXPECT_TRUE(pen->rasterfarian());
}
