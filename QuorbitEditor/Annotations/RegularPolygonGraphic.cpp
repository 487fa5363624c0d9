#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"

#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "Common/VistrelCommon/Geometry/BezierPathAdditions.h"
#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/PropertyTable.h"
#include "Platform/Core/StringTables.h"
#include "QuorbitEditor/StyleToolTips/ToolTipHelper.h"

#include <QPainterPathStroker>

#include <algorithm>

namespace {
const QString kControlPointKey = QStringLiteral("_controlPoint");
const QString kPolygonStyleKey = QStringLiteral("_polygonStyle");
const QString kStyle = QStringLiteral("style");
const QString kControlPoint = QStringLiteral("controlPoint");
} // namespace

RegularPolygonGraphic::RegularPolygonGraphic() {
    setToolType(ToolShape);
    setControlPoint(QPointF(0.75, 1.0));
}

RegularPolygonGraphic::RegularPolygonGraphic(const QPointF& point) : ShapeGraphic(point) {
    setToolType(ToolShape);
    setControlPoint(QPointF(0.75, 1.0));
}

QString RegularPolygonGraphic::className() const {
    return QStringLiteral("RegularPolygonGraphic");
}

bool RegularPolygonGraphic::isKindOfClass(const QString& name) const {
    return name == QStringLiteral("RegularPolygonGraphic") || ShapeGraphic::isKindOfClass(name);
}

const Platform::PropertyTable& RegularPolygonGraphic::propertyTable() const {
    static const Platform::PropertyTable table =
        Platform::PropertyTable(ShapeGraphic::propertyTable())
            .add(kStyle, &RegularPolygonGraphic::style, &RegularPolygonGraphic::setStyle);
    return table;
}

void RegularPolygonGraphic::setPointsToDefaultFreeformShape() {
    const QRectF box = boundingBox();
    if (!(box.width() > 0 && box.height() > 0))
        return;
    const QVector<QPointF> pts = VistrelHelpers::polygonPointsInRect(box);
    setPoints(QList<QPointF>(pts.begin(), pts.end()));
    m_didSwitchToFreeform = true;
}

void RegularPolygonGraphic::setStyle(qint64 style) {
    const qint64 current = m_style;
    if (current == Polygon && style == Polygon)
        return;
    if (current == Polygon) {
        m_freeformPoints = points();
        const QRectF box = boundingBox();
        setPoints({box.topLeft(), box.bottomRight()});
        setRotation(m_previousRotationAngle);
    } else if (style == Polygon) {
        if (m_freeformPoints.size() >= 3)
            setPoints(m_freeformPoints);
        else
            setPointsToDefaultFreeformShape();
        m_previousRotationAngle = rotation();
        setRotation(0);
    }
    m_style = style;
}

Platform::BezierPath RegularPolygonGraphic::bodyPath() const {
    if (m_style == Polygon)
        return generatePolygonPath();
    const float radius = cornerRadius();
    return BezierPathAdditions::pathForPolygonStyle(int(m_style), boundingBox(), radius, radius);
}

QVariantMap RegularPolygonGraphic::drawStyle() const {
    Platform::BezierPath path = bodyPath();
    path.setLineWidth(strokeWidth());
    BezierPathAdditions::setLineStyle(path, int(lineStyle()));
    return {{QStringLiteral("bodyPath"), QVariant::fromValue(path)}};
}

bool RegularPolygonGraphic::hitTest(const QPointF& point, float tolerance) const {
    const QPointF p = rotation() != 0 ? unrotatePoint(point) : point;
    const float t = std::max(tolerance, strokeWidth() / 2);
    const Platform::BezierPath path = bodyPath();
    QPainterPathStroker stroker;
    stroker.setWidth(t);
    if (stroker.createStroke(path.path()).contains(p))
        return true;
    const auto fill = fillColor();
    if (!fill || fill->resolved().alpha() == 0)
        return false;
    return path.containsPoint(p);
}

QList<QPointF> RegularPolygonGraphic::knobs() const {
    return m_style == Polygon ? rotatedPolygonKnobs() : ShapeGraphic::knobs();
}

QList<QPointF> RegularPolygonGraphic::hotKnobs() const {
    if (m_style == Polygon)
        return knobs();
    if (m_style == RoundedRectangle)
        return controlPointHotKnobs();
    return {};
}

QList<QRectF> RegularPolygonGraphic::hotKnobRectsWithTolerance(float tolerance) const {
    return rectsForKnobs(hotKnobs(), tolerance);
}

ResizableKnobControl::KnobMover
RegularPolygonGraphic::grabKnobModifierUnderPoint(const QPointF& point, float tolerance) const {
    return grabStyledShapeKnob(point, tolerance, m_style == Polygon, m_style == RoundedRectangle);
}

QRectF RegularPolygonGraphic::boundingRectForSnapping() const {
    const Platform::BezierPath path = bodyPath();
    if (path.isEmpty())
        return QRectF();
    QRectF r = path.bounds();
    const double h = strokeWidth() / 2.0;
    r.adjust(-h, -h, h, h);
    if (rotation() == 0)
        return r;
    QTransform t;
    t.translate(r.center().x(), r.center().y());
    t.rotate(rotation());
    t.translate(-r.center().x(), -r.center().y());
    Platform::BezierPath grown = path;
    const QRectF b = path.bounds();
    QTransform grow;
    grow.translate(b.center().x(), b.center().y());
    grow.scale(b.width() > 0 ? (b.width() + 2 * h) / b.width() : 1,
               b.height() > 0 ? (b.height() + 2 * h) / b.height() : 1);
    grow.translate(-b.center().x(), -b.center().y());
    grown.transform(grow * t);
    return grown.bounds();
}

void RegularPolygonGraphic::moveBy(const QPointF& delta) {
    ShapeGraphic::moveBy(delta);
    for (QPointF& p : m_freeformPoints)
        p += delta;
}

QSet<QString> RegularPolygonGraphic::setOfToolModifyableKeys() const {
    QSet<QString> keys = ShapeGraphic::setOfToolModifyableKeys();
    keys << kStyle << kControlPoint;
    return keys;
}

void RegularPolygonGraphic::encodeWithCoder(Platform::KeyedArchiver& coder) const {
    ShapeGraphic::encodeWithCoder(coder);
    coder.encodePoint(controlPoint(), kControlPointKey);
    coder.encodeInt(qint32(m_style), kPolygonStyleKey);
}

bool RegularPolygonGraphic::initWithCoder(Platform::KeyedUnarchiver& coder) {
    if (!ShapeGraphic::initWithCoder(coder))
        return false;
    const QPointF control = coder.decodePoint(kControlPointKey);
    // Stored as it is: the points already are those of the stored style.
    const qint64 style = qint64(quint32(coder.decodeInt(kPolygonStyleKey)));
    if (coder.hasFailed())
        return false;
    setControlPoint(control);
    m_style = style;
    return true;
}

void RegularPolygonGraphic::registerArchiveClass() {
    Platform::ArchiveClassRegistry::registerClass(makeArchiveClass<RegularPolygonGraphic>(
        QStringLiteral("RegularPolygonGraphic"),
        {QStringLiteral("RegularPolygonGraphic"), QStringLiteral("ShapeGraphic"),
         QStringLiteral("ResizableKnobControl"), QStringLiteral("NSObject")}));
}

std::shared_ptr<ShapeGraphic> RegularPolygonGraphic::makeInstance() const {
    return std::make_shared<RegularPolygonGraphic>();
}

void RegularPolygonGraphic::copyValuesInto(ShapeGraphic& copy) const {
    ShapeGraphic::copyValuesInto(copy);
    auto& shape = static_cast<RegularPolygonGraphic&>(copy);
    shape.setControlPoint(controlPoint());
    if (m_style == Polygon)
        shape.copyFreeformPoints();
    shape.setStyle(m_style);
}

SnapPoints RegularPolygonGraphic::snapReferencePoints() const {
    SnapPoints snap;
    if (m_style == Polygon) {
        for (const QPointF& vertex : points())
            snap.addFixedPoint(vertex);
        return snap;
    }
    const QRectF r = boundingRectForSnapping();
    for (const QPointF& corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
        snap.addPoint(corner);
    return snap;
}

QString RegularPolygonGraphic::cursorForHotKnobs() const {
    return m_style == Polygon ? QStringLiteral("ShapeCursorAnchorPoint")
                              : ShapeGraphic::cursorForHotKnobs();
}

QString RegularPolygonGraphic::tooltipForObject() const {
    using Tip = ToolTipHelper;
    return Platform::format(
        Platform::tr(QStringLiteral("Localizable"), QStringLiteral("%@\n%@\n%@\n%@\n%@")),
        Tip::outlineStringForColor(strokeColor()), Tip::fillStringForColor(fillColor()),
        Tip::stringForOpacity(opacity()), Tip::stringForStrokeWidth(strokeWidth()),
        Tip::directionStringForShadow(shadow()));
}
