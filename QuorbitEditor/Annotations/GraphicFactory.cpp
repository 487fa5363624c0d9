#include "QuorbitEditor/Annotations/GraphicFactory.h"

#include "Common/VistrelCommon/Text/FontAdditions.h"
#include "Platform/Graphics/FontDescriptor.h"
#include "QuorbitEditor/Annotations/BrushGraphic.h"
#include "QuorbitEditor/Annotations/CalloutGraphic.h"
#include "QuorbitEditor/Annotations/CropGraphic.h"
#include "QuorbitEditor/Annotations/EraserGraphic.h"
#include "QuorbitEditor/Annotations/FillGraphic.h"
#include "QuorbitEditor/Annotations/FilterGraphic.h"
#include "QuorbitEditor/Annotations/HighlightGraphic.h"
#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Annotations/MagnifyGraphic.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Annotations/StampImageGraphic.h"
#include "QuorbitEditor/Annotations/StepGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphicBase.h"

#include <QFontMetricsF>
#include <QMap>

#include <mutex>

namespace {

template <typename T> GraphicFactory::Maker makerOf() {
    return [](const QPointF& point) -> std::shared_ptr<ShapeGraphic> {
        return std::make_shared<T>(point);
    };
}

// A selection of the Magic Wand: its click point is where the wand's colour mask grows from.
std::shared_ptr<ShapeGraphic> wandSelectionAt(const QPointF& point) {
    auto selection = std::make_shared<SelectionGraphic>(point);
    selection->setSelectionShape(SelectionGraphic::MagicWandShape);
    selection->setCurrentPoint(point);
    return selection;
}

// A crop record at the point; it clears nothing until the canvas gives it the area to keep.
std::shared_ptr<ShapeGraphic> cropAt(const QPointF& point) {
    auto crop = std::make_shared<CropGraphic>();
    crop->setPoints({point, point});
    return crop;
}

// Cut Out (15) removes a band from the picture itself and Simplify (19) belongs to the
// simplify tools, so neither has a line here.
struct Kinds {
    std::mutex mutex;
    // One line a kind.
    QMap<qint64, GraphicFactory::Maker> byToolType{
        {ShapeGraphic::ToolSelection, makerOf<SelectionGraphic>()},
        {ShapeGraphic::ToolCallout, makerOf<CalloutGraphic>()},
        {ShapeGraphic::ToolArrow, makerOf<LineGraphic>()},
        {ShapeGraphic::ToolStamp, makerOf<StampImageGraphic>()},
        {ShapeGraphic::ToolPen, makerOf<BrushGraphic>()},
        {ShapeGraphic::ToolHighlight, makerOf<HighlightGraphic>()},
        {ShapeGraphic::ToolBlur, makerOf<FilterGraphic>()},
        {ShapeGraphic::ToolStep, makerOf<StepGraphic>()},
        {ShapeGraphic::ToolShape, makerOf<RegularPolygonGraphic>()},
        {ShapeGraphic::ToolFill, makerOf<FillGraphic>()},
        {ShapeGraphic::ToolEraser, makerOf<EraserGraphic>()},
        {ShapeGraphic::ToolCrop, cropAt},
        {ShapeGraphic::ToolText, makerOf<TextGraphic>()},
        {ShapeGraphic::ToolMagnify, makerOf<MagnifyGraphic>()},
        {ShapeGraphic::ToolMagicWand, wandSelectionAt},
    };
};

Kinds& kinds() {
    static Kinds k;
    return k;
}

} // namespace

std::shared_ptr<ImageGraphic> GraphicFactory::imageGraphicForImage(const AnnotationImage& image,
                                                                   const QPointF& center) {
    auto g = ImageGraphic::graphicWithImage(image, center);
    g->setToolType(ShapeGraphic::ToolSelection);
    return g;
}

std::shared_ptr<TextGraphic>
GraphicFactory::textGraphicForString(const Platform::AttributedString& text) {
    if (text.string().isEmpty())
        return nullptr;
    const QVariant fontValue = text.attributesAt(0).value(TextGraphicBase::kFontAttribute);
    Platform::FontDescriptor font(QStringLiteral("Helvetica"), 12);
    if (fontValue.metaType() == QMetaType::fromType<Platform::FontDescriptor>())
        font = fontValue.value<Platform::FontDescriptor>();
    const QFontMetricsF metrics(FontAdditions::fontWithName(font.name(), font.pointSize()));
    const QSizeF size = metrics.size(0, text.string());
    auto g = std::make_shared<TextGraphic>();
    g->setPoints({QPointF(0, 0), QPointF(size.width() + font.pointSize(), size.height())});
    g->setCurrentText(text);
    return g;
}

std::shared_ptr<ShapeGraphic>
GraphicFactory::graphicForToolType(qint64 toolType, const QPointF& point, Platform::Error* error) {
    Maker maker;
    {
        std::lock_guard lock(kinds().mutex);
        maker = kinds().byToolType.value(toolType);
    }
    if (!maker) {
        Platform::fail(error, QStringLiteral("GraphicFactory"), 1,
                       QStringLiteral("No object is made for tool type %1.").arg(toolType));
        return nullptr;
    }
    return maker(point);
}

QList<qint64> GraphicFactory::supportedToolTypes() {
    std::lock_guard lock(kinds().mutex);
    return kinds().byToolType.keys();
}

void GraphicFactory::registerKind(qint64 toolType, Maker maker) {
    std::lock_guard lock(kinds().mutex);
    kinds().byToolType.insert(toolType, std::move(maker));
}
