#include "QuorbitEditor/Annotations/LineGraphic.h"

#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "Common/VistrelCommon/Geometry/BezierPathAdditions.h"
#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/PropertyTable.h"
#include "Platform/Core/StringTables.h"
#include "QuorbitEditor/Annotations/LineHeadStyle.h"
#include "QuorbitEditor/Annotations/PathGeometry.h"
#include "QuorbitEditor/StyleToolTips/ToolTipHelper.h"

#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace {
const QString kFirstHeadStyleKey = QStringLiteral("_firstHeadStyle");
const QString kSecondHeadStyleKey = QStringLiteral("_secondHeadStyle");
const QString kLineStyleKey = QStringLiteral("_lineStyle");
const QString kDisableDirectMouseEditingKey = QStringLiteral("_disableDirectMouseEditing");
const QString kUserModifiedLineKey = QStringLiteral("_userModifiedLine");

const QString kFirstHeadStyle = QStringLiteral("firstHeadStyle");
const QString kSecondHeadStyle = QStringLiteral("secondHeadStyle");
const QString kLineStyle = QStringLiteral("lineStyle");

constexpr float kMinimumHitWidth = 6;
} // namespace

LineGraphic::LineGraphic() {
    setToolType(ToolArrow);
}

LineGraphic::LineGraphic(const QPointF& point) : ShapeGraphic(point) {
    setToolType(ToolArrow);
}

QString LineGraphic::className() const {
    return QStringLiteral("LineGraphic");
}

bool LineGraphic::isKindOfClass(const QString& name) const {
    return name == QStringLiteral("LineGraphic") || ShapeGraphic::isKindOfClass(name);
}

const Platform::PropertyTable& LineGraphic::propertyTable() const {
    static const Platform::PropertyTable table =
        Platform::PropertyTable(ShapeGraphic::propertyTable())
            .add(kFirstHeadStyle, &LineGraphic::firstHeadStyle, &LineGraphic::setFirstHeadStyle)
            .add(kSecondHeadStyle, &LineGraphic::secondHeadStyle, &LineGraphic::setSecondHeadStyle)
            .add(kLineStyle, &LineGraphic::lineStyle, &LineGraphic::setLineStyle);
    return table;
}

void LineGraphic::setPoints(const QList<QPointF>& points) {
    ShapeGraphic::setPoints(points);
    m_curvyPointsNeedRecalculation = true;
}

Platform::BezierPath LineGraphic::bezierPath() const {
    const QList<QPointF> pts = points();
    Platform::BezierPath path;
    if (pts.size() == 1)
        path.moveTo(pts.first());
    else if (pts.size() >= 2)
        path = BezierPathAdditions::bezierPathWithSmoothedLineFromPoints(
            QVector<QPointF>(pts.begin(), pts.end()), 0.2f);
    path.setLineWidth(strokeWidth());
    BezierPathAdditions::setLineStyle(path, int(m_lineStyle));
    return path;
}

float LineGraphic::headLength() const {
    return LineHeadStyle::headLengthForPathWidth(LineHeadStyle::EquilateralArrow, strokeWidth());
}

float LineGraphic::headWidth() const {
    return LineHeadStyle::headWidthForPathWidth(LineHeadStyle::EquilateralArrow, strokeWidth());
}

float LineGraphic::trimLengthForHead(qint64 style) const {
    return LineHeadStyle::trimLengthForPathWidth(style, strokeWidth());
}

Platform::BezierPath LineGraphic::bodyPath() const {
    const Platform::BezierPath path = bezierPath();
    const double w = path.lineWidth();
    if (points().size() < 2) {
        Platform::BezierPath empty = path;
        empty.removeAllPoints();
        return empty;
    }
    const double length = PathGeometry::length(path);
    const double h = headLength();
    const double e = std::min(1.0, length / h);
    const double width = h > length ? w * e : w;
    const double t2 = trimLengthForHead(m_secondHeadStyle) * e;
    const double t1 = trimLengthForHead(m_firstHeadStyle) * e;
    Platform::BezierPath body = PathGeometry::trimFromLength(
        PathGeometry::trimToLength(path, std::max(0.0, length - t2)), t1);
    body.setLineWidth(width);
    BezierPathAdditions::setLineStyle(body, int(m_lineStyle));
    return body;
}

Platform::BezierPath LineGraphic::firstHeadPath() const {
    return LineHeadStyle::firstHeadPathForGraphic(m_firstHeadStyle, *this);
}

Platform::BezierPath LineGraphic::secondHeadPath() const {
    return LineHeadStyle::secondHeadPathForGraphic(m_secondHeadStyle, *this);
}

Platform::BezierPath LineGraphic::headPath() const {
    Platform::BezierPath path = firstHeadPath();
    path.appendPath(secondHeadPath());
    return path;
}

QVariantMap LineGraphic::drawStyle() const {
    return {{QStringLiteral("linePath"), QVariant::fromValue(bodyPath())},
            {QStringLiteral("firstHeadPath"), QVariant::fromValue(firstHeadPath())},
            {QStringLiteral("secondHeadPath"), QVariant::fromValue(secondHeadPath())}};
}

QRectF LineGraphic::boundingBox() const {
    const QList<QPointF> pts = points();
    if (pts.size() == 1)
        return QRectF(pts.first(), QSizeF(0, 0));
    return bezierPath().bounds();
}

QRectF LineGraphic::boundingRectForSnapping() const {
    QRectF r = boundingBox();
    for (const Platform::BezierPath& head : {firstHeadPath(), secondHeadPath()})
        if (BezierPathAdditions::hasNonZeroSize(head))
            r = r.united(head.bounds());
    return r;
}

QRectF LineGraphic::boundingBoxForGallery() const {
    QRectF r = boundingBox();
    auto join = [&](qint64 style, const Platform::BezierPath& head) {
        if ((style == LineHeadStyle::Circle || style == LineHeadStyle::TLine) && !head.isEmpty())
            r = r.united(head.bounds());
    };
    join(m_firstHeadStyle, firstHeadPath());
    join(m_secondHeadStyle, secondHeadPath());
    return r;
}

QList<QRectF> LineGraphic::dirtyRects() const {
    const double half = 0.5 * strokeWidth();
    const double m = half + 1;
    QRectF r = boundingBox().adjusted(-m, -m, m, m);
    const Platform::BezierPath heads = headPath();
    if (!heads.isEmpty())
        r = r.united(heads.bounds().adjusted(-half, -half, half, half));
    if (const auto s = shadow()) {
        const double extra =
            std::max(std::fabs(s->offset().x()), std::fabs(s->offset().y())) + s->blurRadius();
        r.adjust(-extra, -extra, extra, extra);
    }
    return {r};
}

double LineGraphic::areaOfGraphic() const {
    const QRectF box = boundingBox();
    return std::max(1.0, box.width()) * std::max(1.0, box.height());
}

QPointF LineGraphic::centerPoint() const {
    const QList<QPointF> pts = points();
    if (pts.size() < 2)
        return pts.isEmpty() ? QPointF() : pts.first();
    return (pts.at(0) + pts.at(1)) / 2.0;
}

QList<QPointF> LineGraphic::knobs() const {
    QList<QPointF> pts = points();
    if (m_disableDirectMouseEditing && pts.size() >= 2) {
        pts.removeFirst();
        pts.removeLast();
    }
    return pts;
}

void LineGraphic::calculateCurvyPoints() const {
    m_curvyPoints.clear();
    const Platform::BezierPath path = bezierPath();
    const int count = PathGeometry::segmentCount(path);
    for (int k = 0; k < count; ++k) {
        const Platform::BezierPath one = PathGeometry::segment(path, k);
        m_curvyPoints.append(PathGeometry::pointAtLength(one, PathGeometry::length(one) / 2));
    }
    m_curvyPointsNeedRecalculation = false;
}

QList<QPointF> LineGraphic::hotKnobs() const {
    if (points().size() < 2)
        return {};
    if (m_curvyPointsNeedRecalculation)
        calculateCurvyPoints();
    return m_curvyPoints;
}

QList<QRectF> LineGraphic::hotKnobRectsWithTolerance(float tolerance) const {
    return rectsForKnobs(hotKnobs(), tolerance);
}

bool LineGraphic::hitTest(const QPointF& point, float tolerance) const {
    if (points().size() >= 2) {
        Platform::BezierPath wide = bezierPath();
        // The pen counts the dash pattern in points, so widening the band keeps the gaps.
        wide.setLineWidth(std::max(strokeWidth(), kMinimumHitWidth));
        const QPen pen = wide.strokePen(QBrush(Qt::black));
        if (pen.style() != Qt::NoPen && !(m_lineStyle == -1)) {
            if (QPainterPathStroker(pen).createStroke(wide.path()).contains(point))
                return true;
        }
    }
    const Platform::BezierPath heads = headPath();
    if (!heads.isEmpty() && heads.containsPoint(point))
        return true;
    for (const QRectF& r : knobRectsWithTolerance(tolerance))
        if (r.contains(point))
            return true;
    return false;
}

ResizableKnobControl::KnobMover LineGraphic::grabKnobModifierUnderPoint(const QPointF& point,
                                                                        float tolerance) const {
    m_potentialNewPoint = point;
    KnobMover chosen = nullptr;
    const QList<QRectF> rects = knobRectsWithTolerance(tolerance);
    bool knobHit = false;
    for (int i = 0; i < rects.size(); ++i) {
        if (rects.at(i).contains(point)) {
            m_currentPointIndex = i;
            chosen = static_cast<KnobMover>(&LineGraphic::moveCurrentPoint);
            knobHit = true;
            break;
        }
    }
    bool handleHit = false;
    const QList<QRectF> handleRects = hotKnobRectsWithTolerance(tolerance);
    const QList<QPointF> handles = hotKnobs();
    for (int i = 0; i < handleRects.size() && i < handles.size(); ++i) {
        if (handleRects.at(i).contains(point)) {
            m_potentialNewPoint = handles.at(i);
            handleHit = true;
            break;
        }
    }
    if (!knobHit && (isBeingEdited() || handleHit)) {
        m_currentPointIndex = points().size();
        chosen = static_cast<KnobMover>(&LineGraphic::moveCurrentPoint);
    }
    if (m_disableDirectMouseEditing && !handleHit)
        m_currentPointIndex += 1;
    return chosen;
}

void LineGraphic::moveCurrentPoint(const QPointF& point, quint32 modifierFlags) {
    QList<QPointF> pts = points();
    if (m_currentPointIndex == pts.size()) {
        const int segmentNumber =
            PathGeometry::segmentUnderPoint(bezierPath(), m_potentialNewPoint, strokeWidth());
        const qint64 index = std::clamp<qint64>(pts.size() - segmentNumber, 0, pts.size());
        pts.insert(index, point);
        setPoints(pts);
        m_currentPointIndex = index;
    } else if (m_currentPointIndex >= 0 && m_currentPointIndex < pts.size()) {
        QPointF moved = point;
        if (pts.size() == 2 && shouldConstrainAspectRatio(modifierFlags))
            moved = VistrelHelpers::constrainPointTo8Directions(
                moved, pts.at(m_currentPointIndex == 0 ? 1 : 0));
        pts[m_currentPointIndex] = moved;
        setPoints(pts);
    } else {
        return;
    }
    m_userModifiedLine = true;
}

std::optional<QPointF> LineGraphic::removeKnobAtIndex(qint64 index) {
    QList<QPointF> pts = points();
    if (index < 0 || index >= pts.size() || pts.size() <= 2)
        return std::nullopt;
    const QPointF removed = pts.takeAt(index);
    setPoints(pts);
    return rotatePoint(removed);
}

QSet<QString> LineGraphic::setOfToolModifyableKeys() const {
    QSet<QString> keys = ShapeGraphic::setOfToolModifyableKeys();
    keys << kFirstHeadStyle << kSecondHeadStyle << kLineStyle;
    return keys;
}

QSet<QString> LineGraphic::setOfFloatyPropertyKeys() const {
    QSet<QString> keys = setOfToolModifyableKeys();
    for (const char* key : {"visibleOpacity", "shadow", "lineStyle", "fillColor"})
        keys.remove(QString::fromLatin1(key));
    return keys;
}

void LineGraphic::encodeWithCoder(Platform::KeyedArchiver& coder) const {
    ShapeGraphic::encodeWithCoder(coder);
    coder.encodeInt(qint32(m_firstHeadStyle), kFirstHeadStyleKey);
    coder.encodeInt(qint32(m_secondHeadStyle), kSecondHeadStyleKey);
    coder.encodeInt(qint32(m_lineStyle), kLineStyleKey);
    coder.encodeBool(m_disableDirectMouseEditing, kDisableDirectMouseEditingKey);
    coder.encodeBool(m_userModifiedLine, kUserModifiedLineKey);
}

bool LineGraphic::initWithCoder(Platform::KeyedUnarchiver& coder) {
    if (!ShapeGraphic::initWithCoder(coder))
        return false;
    // The head numbers are unsigned 32-bit on disk.
    m_firstHeadStyle = qint64(quint32(coder.decodeInt(kFirstHeadStyleKey)));
    m_secondHeadStyle = qint64(quint32(coder.decodeInt(kSecondHeadStyleKey)));
    m_lineStyle = coder.decodeInt(kLineStyleKey);
    m_disableDirectMouseEditing = coder.decodeBool(kDisableDirectMouseEditingKey);
    m_userModifiedLine = coder.decodeBool(kUserModifiedLineKey);
    if (coder.hasFailed())
        return false;
    m_currentPointIndex = 0;
    m_potentialNewPoint = QPointF();
    m_curvyPoints.clear();
    m_curvyPointsNeedRecalculation = true;
    return true;
}

void LineGraphic::registerArchiveClass() {
    Platform::ArchiveClassRegistry::registerClass(makeArchiveClass<LineGraphic>(
        QStringLiteral("LineGraphic"),
        {QStringLiteral("LineGraphic"), QStringLiteral("ShapeGraphic"),
         QStringLiteral("ResizableKnobControl"), QStringLiteral("NSObject")}));
    Platform::ArchiveClassRegistry::setClassNameMapping(QStringLiteral("ArrowGraphic"),
                                                        QStringLiteral("LineGraphic"));
}

std::shared_ptr<ShapeGraphic> LineGraphic::makeInstance() const {
    return std::make_shared<LineGraphic>();
}

void LineGraphic::copyValuesInto(ShapeGraphic& copy) const {
    ShapeGraphic::copyValuesInto(copy);
    auto& line = static_cast<LineGraphic&>(copy);
    line.m_firstHeadStyle = m_firstHeadStyle;
    line.m_secondHeadStyle = m_secondHeadStyle;
    line.m_lineStyle = m_lineStyle;
    line.m_disableDirectMouseEditing = m_disableDirectMouseEditing;
    line.m_userModifiedLine = m_userModifiedLine;
    line.m_curvyPointsNeedRecalculation = true;
}

QString LineGraphic::tooltipForObject() const {
    using Tip = ToolTipHelper;
    return Platform::format(
        Platform::tr(QStringLiteral("Localizable"), QStringLiteral("%@\n%@\n%@\n%@")),
        Tip::colorStringForColor(strokeColor()), Tip::stringForOpacity(opacity()),
        Tip::stringForStrokeWidth(strokeWidth()), Tip::directionStringForShadow(shadow()));
}
