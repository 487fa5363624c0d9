#include "QuorbitEditor/EditorCanvas/Tools/PaintTools.h"

#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Annotations/BrushGraphic.h"
#include "QuorbitEditor/Annotations/EraserGraphic.h"
#include "QuorbitEditor/Annotations/FillGraphic.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolCursors.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

std::shared_ptr<BrushGraphic> brushOf(const Platform::ObjectRef& object) {
    return std::dynamic_pointer_cast<BrushGraphic>(object);
}

} // namespace

BrushTool::BrushTool()
    : BrushTool({ShapeGraphic::ToolPen, QStringLiteral("Pen"), QStringLiteral("Pen"),
                 QStringLiteral("Pen Tool"), QStringLiteral("BrushToolSettingKey"),
                 QStringLiteral("BrushGraphic"), QStringLiteral("editor-freehandTool"),
                 QStringLiteral("HELP_PEN"), QStringLiteral("Draw freehand lines on an image."),
                 QStringLiteral("PenCursor"), QPointF(9, 9), 2,
                 [](const QPointF& p) { return std::make_shared<BrushGraphic>(p); }}) {
    setClassName(QStringLiteral("BrushTool"));
}

BrushTool::BrushTool(Description description)
    : StyleObjectTool((registerDefaults(), std::move(description))) {
    m_isThemeable = true;
    m_canAddGalleryItem = true;
}

void BrushTool::registerDefaults() {
    static const bool registered = [] {
        Platform::UserDefaults::standardUserDefaults().registerDefaults(
            {{QStringLiteral("BrushCreateAsVectorKey"), true}});
        return true;
    }();
    (void)registered;
}

std::shared_ptr<ShapeGraphic> BrushTool::createShapeGraphicAtPoint(const QPointF& point) {
    auto object = StyleObjectTool::createShapeGraphicAtPoint(point);
    if (auto brush = brushOf(object))
        brush->setIsBeingDrawn(true);
    return object;
}

bool BrushTool::finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) {
    (void)mustDrag;
    if (!object)
        return false;
    endEditingGraphic(object);
    countUseOnce();
    return true;
}

void BrushTool::endEditingGraphic(const Platform::ObjectRef& object) {
    if (auto brush = brushOf(object))
        brush->setIsBeingDrawn(false);
}

EraserTool::EraserTool()
    : BrushTool({ShapeGraphic::ToolEraser, QStringLiteral("Eraser"), QStringLiteral("Eraser"),
                 QStringLiteral("Eraser Tool"), QStringLiteral("EraserToolSettingKey"),
                 QStringLiteral("EraserGraphic"), QStringLiteral("editor-eraserTool"),
                 QStringLiteral("HELP_ERASER"),
                 QStringLiteral("Erase any flattened area in an image to expose the canvas."),
                 QStringLiteral("PrecisionSelectCursor"), QPointF(8, 8), 2,
                 [](const QPointF& p) { return std::make_shared<EraserGraphic>(p); }}) {
    setClassName(QStringLiteral("EraserTool"));
    m_isThemeable = false;
    // The width keys need a style to change, also before the user has chosen one.
    if (!storedObject())
        setStoredObjectWithoutSaving(std::make_shared<EraserGraphic>(QPointF()));
}

float EraserTool::strokeWidth() const {
    if (const auto style = storedObject())
        return style->strokeWidth();
    // Without a stored style new strokes take the class default.
    return EraserGraphic(QPointF()).strokeWidth();
}

double EraserTool::zoomScale() const {
    const auto doc = document();
    return VistrelHelpers::zoomForInternalZoomAmount(doc ? doc->zoomValue() : 0.0);
}

void EraserTool::incrementBy(int amount) {
    const float width =
        std::clamp(strokeWidth() + float(amount), float(kMinimumWidth), float(kMaximumWidth));
    setSetting(double(width), QStringLiteral("strokeWidth"));
}

CanvasCursor EraserTool::cursor() const {
    return cursorForWidth(strokeWidth(), zoomScale());
}

CanvasCursor EraserTool::cursorForWidth(float width, double zoomScale) {
    float size = std::floor(width * float(zoomScale));
    if (size < 0.1f)
        size = 0.1f;
    if (size >= kSmallestCircle)
        return ToolCursors::cursorFromImage(
            QStringLiteral("EraserCursor"),
            eraserCursorImageWithSize(QSizeF(size, size), zoomScale), QPointF(size / 2, size / 2));
    return ToolCursors::namedCursor(QStringLiteral("PrecisionSelectCursor"), QPointF(8, 8));
}

QImage EraserTool::eraserCursorImageWithSize(const QSizeF& size, double zoomScale) {
    const QSize pixels(int(std::ceil(size.width() + zoomScale)),
                       int(std::ceil(size.height() + zoomScale)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF oval(QPointF(zoomScale / 2, zoomScale / 2), size);
    p.setPen(QPen(Qt::white, 1));
    p.drawEllipse(oval);
    QPen dashed(Qt::black, 1);
    dashed.setDashPattern({2, 2});
    dashed.setDashOffset(zoomScale);
    p.setPen(dashed);
    p.drawEllipse(oval);
    return image;
}

FillTool::FillTool()
    : StyleObjectTool({ShapeGraphic::ToolFill, QStringLiteral("Fill"), QStringLiteral("Fill"),
                       QStringLiteral("Fill Tool"), QStringLiteral("FillToolSettingKey"),
                       QStringLiteral("FillGraphic"), QStringLiteral("editor-paintTool"),
                       QStringLiteral("HELP_FILL"),
                       QStringLiteral("Flood-fill a flattened area in an image with a color."),
                       QStringLiteral("FillCursor"), QPointF(2, 20), 0,
                       [](const QPointF& p) { return std::make_shared<FillGraphic>(p); }}) {
    setClassName(QStringLiteral("FillTool"));
    m_isThemeable = true;
    m_allowsNoneColor = true;
    m_canAddGalleryItem = true;
}

bool FillTool::finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) {
    (void)mustDrag;
    if (!object)
        return false;
    countUseOnce();
    return true;
}
