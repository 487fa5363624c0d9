#include "QuorbitEditor/Annotations/EraserGraphic.h"

#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Core/Format.h"
#include "QuorbitEditor/StyleToolTips/ToolTipHelper.h"

namespace {
void setUp(EraserGraphic& g) {
    g.setToolType(ShapeGraphic::ToolEraser);
    g.setRasterfarian(true);
    g.setStrokeColor(Platform::Color::white(1));
}
} // namespace

EraserGraphic::EraserGraphic() {
    setUp(*this);
}

EraserGraphic::EraserGraphic(const QPointF& point) : BrushGraphic(point) {
    setUp(*this);
}

QString EraserGraphic::className() const {
    return QStringLiteral("EraserGraphic");
}

bool EraserGraphic::isKindOfClass(const QString& name) const {
    return name == QStringLiteral("EraserGraphic") || BrushGraphic::isKindOfClass(name);
}

QString EraserGraphic::tooltipForObject() const {
    return Platform::format(QStringLiteral("%@"), ToolTipHelper::stringForSize(strokeWidth()));
}

Platform::BezierPath EraserGraphic::bezierPath() const {
    const QList<QPointF> pts = points();
    Platform::BezierPath path;
    // Every segment a subpath of its own: the round caps make the joints round.
    if (!pts.isEmpty())
        path.moveTo(pts.first());
    for (const QPointF& p : pts) {
        // The path drops a segment of no length; a hair's length keeps its round dot.
        path.lineTo(p == path.currentPoint() ? p + QPointF(0.001, 0) : p);
        path.moveTo(p);
    }
    path.setLineWidth(strokeWidth());
    path.setLineCapStyle(Platform::BezierPath::LineCap::Round);
    return path;
}

void EraserGraphic::registerArchiveClass() {
    Platform::ArchiveClassRegistry::registerClass(makeArchiveClass<EraserGraphic>(
        QStringLiteral("EraserGraphic"),
        {QStringLiteral("EraserGraphic"), QStringLiteral("BrushGraphic"),
         QStringLiteral("ShapeGraphic"), QStringLiteral("ResizableKnobControl"),
         QStringLiteral("NSObject")}));
}

std::shared_ptr<ShapeGraphic> EraserGraphic::makeInstance() const {
    return std::make_shared<EraserGraphic>();
}
