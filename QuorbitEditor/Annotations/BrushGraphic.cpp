#include "QuorbitEditor/Annotations/BrushGraphic.h"

#include "Common/VistrelCommon/Geometry/BezierPathAdditions.h"
#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/StyleToolTips/ToolTipHelper.h"

#include <QPainterPathStroker>

#include <algorithm>

namespace {
const QString kIsEraserKey = QStringLiteral("_isEraser");
const QString kIsEraser = QStringLiteral("isEraser");
const QString kCreateAsVectorKey = QStringLiteral("BrushCreateAsVectorKey");

void setUp(BrushGraphic& g) {
    g.setToolType(ShapeGraphic::ToolPen);
    // The archive keeps what the preference said when the stroke was made.
    g.setRasterfarian(
        !Platform::UserDefaults::standardUserDefaults().boolForKey(kCreateAsVectorKey));
}
} // namespace

BrushGraphic::BrushGraphic() {
    setUp(*this);
}

BrushGraphic::BrushGraphic(const QPointF& point) : ShapeGraphic(QList<QPointF>{point, point}) {
    setUp(*this);
}

QString BrushGraphic::className() const {
    return QStringLiteral("BrushGraphic");
}

bool BrushGraphic::isKindOfClass(const QString& name) const {
    return name == QStringLiteral("BrushGraphic") || ShapeGraphic::isKindOfClass(name);
}

Platform::BezierPath BrushGraphic::bezierPath() const {
    QList<QPointF> pts = points();
    // The mouse-down point comes twice.
    if (pts.size() > 2)
        pts.removeFirst();
    Platform::BezierPath path;
    if (pts.size() == 1)
        path.moveTo(pts.first());
    else if (pts.size() >= 2)
        path = BezierPathAdditions::bezierPathWithSmoothedLineFromPoints(
            QVector<QPointF>(pts.begin(), pts.end()), 0.1f);
    // Two equal points give no segment the path keeps; a hair's length draws the dot.
    if (!pts.isEmpty() && path.path().elementCount() < 2) {
        path.removeAllPoints();
        path.moveTo(pts.first());
        path.lineTo(pts.first() + QPointF(0.001, 0));
    }
    path.setLineWidth(strokeWidth());
    path.setLineJoinStyle(Platform::BezierPath::LineJoin::Round);
    path.setLineCapStyle(Platform::BezierPath::LineCap::Round);
    path.setWindingRule(Platform::BezierPath::WindingRule::NonZero);
    return path;
}

bool BrushGraphic::rasterfarian() const {
    return !Platform::UserDefaults::standardUserDefaults().boolForKey(kCreateAsVectorKey);
}

QString BrushGraphic::tooltipForObject() const {
    using Tip = ToolTipHelper;
    return Platform::format(
        Platform::tr(QStringLiteral("Localizable"), QStringLiteral("%@\n%@\n%@\n%@")),
        Tip::colorStringForColor(strokeColor()), Tip::stringForOpacity(opacity()),
        Tip::stringForSize(strokeWidth()), Tip::directionStringForShadow(shadow()));
}

QList<QPointF> BrushGraphic::knobs() const {
    const QList<QPointF> pts = points();
    if (pts.isEmpty())
        return {};
    return {pts.first(), pts.last()};
}

ResizableKnobControl::KnobMover BrushGraphic::grabKnobModifierUnderPoint(const QPointF&,
                                                                         float) const {
    return m_isBeingDrawn ? static_cast<KnobMover>(&BrushGraphic::appendCurrentPoint) : nullptr;
}

void BrushGraphic::appendCurrentPoint(const QPointF& point, quint32) {
    addPoint(point);
}

bool BrushGraphic::hitTest(const QPointF& point, float) const {
    const Platform::BezierPath path = bezierPath();
    if (path.isEmpty())
        return false;
    QPainterPathStroker stroker;
    stroker.setWidth(std::max(6.0f, strokeWidth()));
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // A lone dot has no length to stroke: its round cap is the disc around it.
    QPainterPath p = path.path();
    if (p.elementCount() == 1 || p.length() == 0) {
        const QPointF c = p.elementAt(0);
        const double r = std::max(6.0f, strokeWidth()) / 2.0;
        return std::hypot(point.x() - c.x(), point.y() - c.y()) <= r;
    }
    return stroker.createStroke(p).contains(point);
}

QSet<QString> BrushGraphic::setOfToolModifyableKeys() const {
    QSet<QString> keys = ShapeGraphic::setOfToolModifyableKeys();
    keys << kIsEraser;
    return keys;
}

QSet<QString> BrushGraphic::setOfFloatyPropertyKeys() const {
    QSet<QString> keys = setOfToolModifyableKeys();
    for (const char* key : {"visibleOpacity", "shadow", "lineStyle", "fillColor"})
        keys.remove(QString::fromLatin1(key));
    return keys;
}

void BrushGraphic::encodeWithCoder(Platform::KeyedArchiver& coder) const {
    ShapeGraphic::encodeWithCoder(coder);
    coder.encodeBool(m_isEraser, kIsEraserKey);
}

bool BrushGraphic::initWithCoder(Platform::KeyedUnarchiver& coder) {
    if (!ShapeGraphic::initWithCoder(coder))
        return false;
    m_isEraser = coder.decodeBool(kIsEraserKey);
    return !coder.hasFailed();
}

void BrushGraphic::registerArchiveClass() {
    Platform::ArchiveClassRegistry::registerClass(makeArchiveClass<BrushGraphic>(
        QStringLiteral("BrushGraphic"),
        {QStringLiteral("BrushGraphic"), QStringLiteral("ShapeGraphic"),
         QStringLiteral("ResizableKnobControl"), QStringLiteral("NSObject")}));
}

std::shared_ptr<ShapeGraphic> BrushGraphic::makeInstance() const {
    return std::make_shared<BrushGraphic>();
}

void BrushGraphic::copyValuesInto(ShapeGraphic& copy) const {
    ShapeGraphic::copyValuesInto(copy);
    auto& brush = static_cast<BrushGraphic&>(copy);
    brush.m_isEraser = m_isEraser;
    brush.m_isBeingDrawn = false;
}
