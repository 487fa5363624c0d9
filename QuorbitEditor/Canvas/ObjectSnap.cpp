/*
 * Describes a proposed alignment of two controls on one axis and supplies the tolerance that
 * decides when coordinates are near enough. The tolerance follows an installable zoom source
 * shared by the whole process, and falls back to zoom 1 without one.
 */
#include "QuorbitEditor/Canvas/ObjectSnap.h"

#include "QuorbitEditor/Canvas/ResizableKnobControl.h"

#include <QLineF>

namespace {

// A control that no shared_ptr owns yields an empty pointer here.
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
      m_objectDistance(QLineF(source.centerPoint(), target.centerPoint()).length()) {}

QString ObjectSnap::canvasSnappingEnabledKey() {
    return QStringLiteral("canvasSnappingEnabled");
}

// Zooming in tightens the tolerance, zooming out never widens it: zoom 2 gives 2.5, zoom 0.5 still
// gives 5.
double ObjectSnap::snappingToleranceForZoom(double zoomLevel) {
    constexpr double tolerance = 5;
    return zoomLevel > 1 ? tolerance / zoomLevel : tolerance;
}

double ObjectSnap::snappingTolerance() {
    const auto& source = zoomLevelSource();
    return snappingToleranceForZoom(source ? source() : 1.0);
}

Platform::ObserverToken ObjectSnap::installZoomLevelSource(std::function<double()> source) {
    // The old source is kept for the token's callback to put back, so nested installs must be
    // undone in reverse order.
    auto previous = std::make_shared<std::function<double()>>(std::move(zoomLevelSource()));
    zoomLevelSource() = std::move(source);
    return Platform::ObserverToken([previous] { zoomLevelSource() = std::move(*previous); });
}
