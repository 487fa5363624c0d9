#pragma once

#include "Platform/Core/ObserverToken.h"

#include <QLineF>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>

class ResizableKnobControl;

// One straight stroke of a snap's guide: an alignment line, a spacing line or an end bar.
struct SnapIndicatorLine {
    QLineF line;
    double width = 1;
};

// One way a dragged object can land on another along one axis: the coordinate of the snap
// line and the step that takes the dragged coordinate there. A spacing snap also carries the
// gap it copies and the gap it makes, from which the canvas draws its guides.
class ObjectSnap {
public:
    // Records both objects (held when they are owned by a shared pointer), both coordinates
    // and the axis; the object distance is that between the two centres.
    ObjectSnap(const ResizableKnobControl& source, const ResizableKnobControl& target,
               double sourcePoint, double targetPoint, bool isX);

    // The boolean user default that switches canvas snapping on.
    static QString canvasSnappingEnabledKey();

    // 5 canvas points, divided by the zoom level when the zoom is above 1, so the pull is
    // the same on screen when zoomed in. Without an installed source the zoom is 1.
    static double snappingTolerance();
    static double snappingToleranceForZoom(double zoomLevel);
    // The canvas installs where its zoom level is read; dropping the token removes it.
    static Platform::ObserverToken installZoomLevelSource(std::function<double()> source);

    std::shared_ptr<ResizableKnobControl> sourceObject() const { return m_source; }
    std::shared_ptr<ResizableKnobControl> targetObject() const { return m_target; }
    double sourcePoint() const { return m_sourcePoint; }
    double targetPoint() const { return m_targetPoint; }
    bool isX() const { return m_isX; }
    double objectDistance() const { return m_objectDistance; }

    // Where spacing guides run on the other axis: 10 units below (x) or left of (y) the
    // target object.
    double spacingOtherAxisPoint() const { return m_spacingOtherAxisPoint; }

    // The guide's strokes over the canvas rectangle at a zoom: an alignment snap one line
    // across the canvas, twice as wide on a canvas edge; a spacing snap the copied gap and
    // the new gap, each with a 16-unit bar at both ends. Lines are never thinner than a
    // screen unit when zoomed out; bars are 1 wide.
    QList<SnapIndicatorLine> snapIndicatorPathInRect(const QRectF& canvasRect,
                                                     double zoomLevel) const;

    double location() const { return m_targetPoint; }
    double snapDelta() const { return m_targetPoint - m_sourcePoint; }

    bool isSpacingSnap() const { return m_isSpacingSnap; }
    void setIsSpacingSnap(bool spacing) { m_isSpacingSnap = spacing; }
    // The existing gap being copied.
    double referenceSourcePoint() const { return m_referenceSourcePoint; }
    void setReferenceSourcePoint(double value) { m_referenceSourcePoint = value; }
    double referenceTargetPoint() const { return m_referenceTargetPoint; }
    void setReferenceTargetPoint(double value) { m_referenceTargetPoint = value; }
    // The gap being made.
    double currentSourcePoint() const { return m_currentSourcePoint; }
    void setCurrentSourcePoint(double value) { m_currentSourcePoint = value; }
    double currentTargetPoint() const { return m_currentTargetPoint; }
    void setCurrentTargetPoint(double value) { m_currentTargetPoint = value; }

private:
    std::shared_ptr<ResizableKnobControl> m_source;
    std::shared_ptr<ResizableKnobControl> m_target;
    double m_sourcePoint;
    double m_targetPoint;
    bool m_isX;
    double m_objectDistance;
    double m_spacingOtherAxisPoint = 0;
    bool m_isSpacingSnap = false;
    double m_referenceSourcePoint = 0;
    double m_referenceTargetPoint = 0;
    double m_currentSourcePoint = 0;
    double m_currentTargetPoint = 0;
};
