/*
 * Holds one snap on one axis, turns it into guide strokes, and supplies the pull distance that
 * depends on the zoom. The centre distance and the position of the spacing guides are fixed at
 * construction, so moving the objects later does not change them. The zoom comes from one callback
 * shared by all snaps, which is empty until a canvas installs one.
 */
#include "QuorbitEditor/CanvasGeometry/ObjectSnap.h"

#include "QuorbitEditor/CanvasGeometry/ResizableKnobControl.h"

#include <QLineF>
#include <QPointF>

namespace {

// Gives null for a control that no shared_ptr owns, such as one on the stack, so a snap can still
// be built from it. Otherwise the snap keeps the control alive.
std::shared_ptr<ResizableKnobControl> held(const ResizableKnobControl& control) {
    return std::const_pointer_cast<ResizableKnobControl>(
        std::static_pointer_cast<const ResizableKnobControl>(control.weak_from_this().lock()));
}

// Main thread only, as the canvas is.
std::function<double()>& zoomLevelSource() {
    static std::function<double()> source;
    return source;
}

} // namespace

ObjectSnap::ObjectSnap(const ResizableKnobControl& source, const ResizableKnobControl& target,
                       double sourcePoint, double targetPoint, bool isX)
    : m_source(held(source)), m_target(held(target)), m_sourcePoint(sourcePoint),
      m_targetPoint(targetPoint), m_isX(isX),
      m_objectDistance(QLineF(source.centerPoint(), target.centerPoint()).length()) {
    const SnapPoints points = target.snapReferencePoints();
    m_spacingOtherAxisPoint = (isX ? points.leadingY() : points.leadingX()) - 10;
}

namespace {

// A bar across end `a` of the line from a to b, half a unit inside it.
SnapIndicatorLine endBar(const QPointF& a, const QPointF& b) {
    const QLineF line(a, b);
    const double length = line.length();
    // A zero-length gap has no direction, so x is used instead of dividing by 0. From (0,0) to
    // (20,0) the bar stands at x 0.5, which puts the outer side of its width of 1 on the end
    // point.
    const QPointF unit = length > 0 ? (b - a) / length : QPointF(1, 0);
    const QPointF p = a + unit * 0.5;
    const QPointF normal(-unit.y(), unit.x());
    return {QLineF(p + normal * 8, p - normal * 8), 1};
}

} // namespace

QList<SnapIndicatorLine> ObjectSnap::snapIndicatorPathInRect(const QRectF& r,
                                                             double zoomLevel) const {
    const double low = m_isX ? r.x() : r.y();
    const double high = m_isX ? r.x() + r.width() : r.y() + r.height();
    const double w = (m_targetPoint == low || m_targetPoint == high) ? 2 : 1;
    // At zoom 0.5 the factor is 2, so a stroke 2 canvas units wide covers one unit on screen. A
    // zoom of 0 or less counts as 1.
    const double m = zoomLevel < 1 && zoomLevel > 0 ? 1 / zoomLevel : 1;
    const double width = w * m;
    if (!m_isSpacingSnap) {
        const QLineF line = m_isX ? QLineF(m_targetPoint, r.y(), m_targetPoint, r.y() + r.height())
                                  : QLineF(r.x(), m_targetPoint, r.x() + r.width(), m_targetPoint);
        return {{line, width}};
    }
    const double o = m_spacingOtherAxisPoint;
    auto at = [&](double along) { return m_isX ? QPointF(along, o) : QPointF(o, along); };
    const double rs = m_referenceSourcePoint, rt = m_referenceTargetPoint;
    const double ct = m_currentTargetPoint;
    QList<SnapIndicatorLine> out;
    // The new gap takes its length from the copied one: reference points 40 and 60 with a current
    // target of 100 give strokes 40 to 60 and 100 to 120.
    for (const QLineF& line : {QLineF(at(rt), at(rs)), QLineF(at(ct), at(ct + rs - rt))}) {
        out.append({line, width});
        out.append(endBar(line.p1(), line.p2()));
        out.append(endBar(line.p2(), line.p1()));
    }
    return out;
}

QString ObjectSnap::canvasSnappingEnabledKey() {
    return QStringLiteral("canvasSnappingEnabled");
}

double ObjectSnap::snappingToleranceForZoom(double zoomLevel) {
    constexpr double tolerance = 5;
    // Zoom 2 gives 2.5, which is 5 on screen again; zoom 0.5 stays at 5.
    return zoomLevel > 1 ? tolerance / zoomLevel : tolerance;
}

double ObjectSnap::snappingTolerance() {
    const auto& source = zoomLevelSource();
    return snappingToleranceForZoom(source ? source() : 1.0);
}

Platform::ObserverToken ObjectSnap::installZoomLevelSource(std::function<double()> source) {
    // Each token puts back the source it replaced, so nested installs have to be undone in reverse
    // order.
    auto previous = std::make_shared<std::function<double()>>(std::move(zoomLevelSource()));
    zoomLevelSource() = std::move(source);
    return Platform::ObserverToken([previous] { zoomLevelSource() = std::move(*previous); });
}
