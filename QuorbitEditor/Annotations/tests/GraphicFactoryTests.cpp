#include "AnnotationTestSupport.h"

#include "Platform/Graphics/FontDescriptor.h"
#include "QuorbitEditor/Annotations/CropGraphic.h"
#include "QuorbitEditor/Annotations/GraphicFactory.h"
#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphicBase.h"

#include <QFontMetricsF>

#include "Common/VistrelCommon/Text/FontAdditions.h"

TEST(GraphicFactory, MakesTheKindOfEachToolType) {
    const qint64 selectionTool = ShapeGraphic::ToolSelection;
    const struct {
        qint64 toolType;
        const char* className;
        // What the object answers: selections and crops are of the Selection tool's type.
        qint64 objectToolType;
    } cases[] = {
        {ShapeGraphic::ToolSelection, "SelectionGraphic", selectionTool},
        {ShapeGraphic::ToolCallout, "CalloutGraphic", ShapeGraphic::ToolCallout},
        {ShapeGraphic::ToolArrow, "LineGraphic", ShapeGraphic::ToolArrow},
        {ShapeGraphic::ToolStamp, "StampImageGraphic", ShapeGraphic::ToolStamp},
        {ShapeGraphic::ToolPen, "BrushGraphic", ShapeGraphic::ToolPen},
        {ShapeGraphic::ToolHighlight, "HighlightGraphic", ShapeGraphic::ToolHighlight},
        {ShapeGraphic::ToolBlur, "FilterGraphic", ShapeGraphic::ToolBlur},
        {ShapeGraphic::ToolStep, "StepGraphic", ShapeGraphic::ToolStep},
        {ShapeGraphic::ToolShape, "RegularPolygonGraphic", ShapeGraphic::ToolShape},
        {ShapeGraphic::ToolFill, "FillGraphic", ShapeGraphic::ToolFill},
        {ShapeGraphic::ToolEraser, "EraserGraphic", ShapeGraphic::ToolEraser},
        {ShapeGraphic::ToolCrop, "CropGraphic", selectionTool},
        {ShapeGraphic::ToolText, "TextGraphic", ShapeGraphic::ToolText},
        {ShapeGraphic::ToolMagnify, "Vistrel.MagnifyGraphic", ShapeGraphic::ToolMagnify},
        {ShapeGraphic::ToolMagicWand, "SelectionGraphic", selectionTool},
    };
    for (const auto& c : cases) {
        Platform::Error error;
        const auto g = GraphicFactory::graphicForToolType(c.toolType, QPointF(3, 4), &error);
        ASSERT_TRUE(g) << c.className;
        EXPECT_EQ(g->className(), QString::fromLatin1(c.className));
        EXPECT_EQ(g->toolType(), c.objectToolType) << c.className;
        EXPECT_TRUE(error.isNull());
    }
    // Cut Out changes the picture itself and Simplify objects are made by their own tools.
    for (qint64 refused : {qint64(ShapeGraphic::ToolMove), qint64(ShapeGraphic::ToolCutOut),
                           qint64(ShapeGraphic::ToolSimplify), qint64(ShapeGraphic::ToolFavorites),
                           qint64(ShapeGraphic::ToolPreferences), qint64(42), qint64(-7)}) {
        Platform::Error error;
        EXPECT_FALSE(GraphicFactory::graphicForToolType(refused, QPointF(), &error)) << refused;
        EXPECT_EQ(error.domain, QStringLiteral("GraphicFactory"));
    }
}

TEST(GraphicFactory, WandSelectionsGrowFromTheClickAndCropsClearNothingYet) {
    const auto wand = std::dynamic_pointer_cast<SelectionGraphic>(
        GraphicFactory::graphicForToolType(ShapeGraphic::ToolMagicWand, QPointF(3, 4)));
    ASSERT_TRUE(wand);
    EXPECT_EQ(wand->selectionShape(), quint32(SelectionGraphic::MagicWandShape));
    EXPECT_EQ(wand->currentPoint(), QPointF(3, 4));
    // A wand selection gives way when the plain Selection tool is chosen.
    EXPECT_TRUE(wand->shouldClearSelectionForToolType(ShapeGraphic::ToolSelection));

    const auto crop = std::dynamic_pointer_cast<CropGraphic>(
        GraphicFactory::graphicForToolType(ShapeGraphic::ToolCrop, QPointF(3, 4)));
    ASSERT_TRUE(crop);
    EXPECT_FALSE(crop->cropPath());
    EXPECT_EQ(crop->points(), (QList<QPointF>{{3, 4}, {3, 4}}));
}

TEST(GraphicFactory, ContentFromOutside) {
    const auto image = AnnotationImage::fromBitmap(QImage(3, 3, QImage::Format_ARGB32));
    const auto g = GraphicFactory::imageGraphicForImage(*image, QPointF(10.5, 10.5));
    EXPECT_EQ(g->points(), (QList<QPointF>{{9, 12}, {12, 9}}));
    EXPECT_EQ(g->toolType(), ShapeGraphic::ToolSelection);

    EXPECT_FALSE(GraphicFactory::textGraphicForString(Platform::AttributedString()));
    const Platform::AttributedString text(
        QStringLiteral("Hello"),
        {{TextGraphicBase::kFontAttribute,
          QVariant::fromValue(Platform::FontDescriptor(QStringLiteral("Helvetica"), 12))}});
    const auto t = GraphicFactory::textGraphicForString(text);
    ASSERT_TRUE(t);
    const QFontMetricsF metrics(FontAdditions::fontWithName(QStringLiteral("Helvetica"), 12));
    EXPECT_NEAR(t->boundingBox().width(), metrics.size(0, QStringLiteral("Hello")).width() + 12,
                1e-6);
    EXPECT_EQ(t->currentText().string(), QStringLiteral("Hello"));
}
