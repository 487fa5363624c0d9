#pragma once

#include "Platform/Archive/ArchiveClass.h"
#include "Platform/Core/Object.h"
#include "QuorbitEditor/CanvasGeometry/ObjectSnap.h"
#include "QuorbitEditor/CanvasGeometry/SnapPoints.h"

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <memory>
#include <optional>

// The base of every object on the canvas: its defining points and rotation, the geometry
// drawing, hit testing, alignment and snapping need, the eight resize knobs and the rotation
// knob with what dragging them does, and its own part of every object's archive.
//
// Canvas coordinates grow upwards: an object's top is its larger y. Rotations are degrees,
// counter-clockwise, about the centre of the points' bounding box; exactly 0 is unrotated
// and any other value (NaN too) rotated. Points 0 and 1 are opposite corners of the
// unrotated frame, in either order; subclasses may keep more points, but the knobs and the
// movers use only these two. Main thread only.
class ResizableKnobControl : public Platform::Object {
public:
    // What a drag of one knob does on each drag event: the mouse point as seen on screen and
    // the event's modifier flags (CanvasModifierFlags).
    using KnobMover = void (ResizableKnobControl::*)(const QPointF& point, quint32 modifierFlags);

    // No points, rotation 0, rotatable, original aspect ratio 1, aspect ratio to lock to 0.
    ResizableKnobControl();
    explicit ResizableKnobControl(const QList<QPointF>& points);
    ~ResizableKnobControl() override;

    // A control of class T whose two points span the rectangle; the canvas makes bare ones
    // to stand for a group of objects or a canvas edge while snapping.
    template <typename T = ResizableKnobControl>
    static std::shared_ptr<T> controlWithBoundingBox(const QRectF& rect) {
        auto control = std::make_shared<T>();
        control->setPointsByBoundingBox(rect);
        return control;
    }

    QString className() const override;
    bool isKindOfClass(const QString& name) const override;
    const Platform::PropertyTable& propertyTable() const override;

    // Points and rotation. Their setters tell observers, so the document records every
    // change a knob drag makes.
    virtual QList<QPointF> points() const;
    virtual void setPoints(const QList<QPointF>& points);
    // Exactly two points: (x, y) and (x + width, y + height).
    virtual void setPointsByBoundingBox(const QRectF& rect);
    float rotation() const { return m_degreesOfRotation; }
    void setRotation(float degrees);
    bool isRotated() const { return m_degreesOfRotation != 0; }
    virtual bool rotatable() const { return m_rotatable; }
    void setRotatable(bool rotatable) { m_rotatable = rotatable; }
    float aspectRatioToLockTo() const { return m_aspectRatioToLockTo; }
    void setAspectRatioToLockTo(float ratio) { m_aspectRatioToLockTo = ratio; }
    float originalAspectRatio() const { return m_originalAspectRatio; }
    // The proportions an object of fixed shape keeps; 1 here.
    virtual double minOriginalAspectRatio() const;

    // Geometry.
    // The zero rect without points; otherwise from the smallest to the largest x and y.
    virtual QRectF boundingBox() const;
    // The smallest upright rect around the rotated corners of the bounding box.
    virtual QRectF rotatedBoundingBox() const;
    virtual QPointF centerPoint() const;
    // Above the object in the unrotated frame: 15 points beyond the top below a height of
    // 25, else 25.
    virtual QPointF rotationPoint() const;
    // Where the rotation knob is drawn and hit.
    QPointF rotateKnob() const;
    // p maps to c + R(p - c).
    QTransform rotationTransformAroundPoint(const QPointF& center) const;
    QTransform rotationTransformAroundCenterPoint() const;
    // Unchanged when unrotated.
    QPointF rotatePoint(const QPointF& point) const;
    QPointF unrotatePoint(const QPointF& point) const;
    QPointF rotatePoint(const QPointF& point, const QPointF& center) const;
    QPointF unrotatePoint(const QPointF& point, const QPointF& center) const;
    virtual double areaOfGraphic() const;
    // Shifts every point.
    virtual void moveBy(const QPointF& delta);

    // Knobs. Numbered 0 at the first point, then round the frame: 1 middle of the first
    // point's side, 2 the first point's x with the second point's y, 3, 4 at the second
    // point, 5, 6, 7. Corners are 0, 2, 4, 6. None with fewer than two points.
    virtual QList<QPointF> knobs() const;
    // The movers in knob order, shared by every control.
    static const QList<KnobMover>& knobMoverSelectors();
    // The area to redraw around a knob: half side roundf(t + 2).
    static QRectF knobRectForPoint(const QPointF& point, float tolerance);
    // The area in which a press hits a knob: half side t.
    static QRectF legitimateKnobRectForPoint(const QPointF& point, float tolerance);
    static QList<QRectF> rectsForKnobs(const QList<QPointF>& points, float tolerance);
    QList<QRectF> knobRectsWithTolerance(float tolerance) const;
    // Extra handles of subclasses (a callout's tail, a polygon's vertices); none here.
    virtual QList<QPointF> hotKnobs() const;
    virtual QList<QRectF> hotKnobRectsWithTolerance(float tolerance) const;
    // The mover for a press at the point, or none: the lowest-numbered knob whose hit square
    // holds it, else the rotation knob when the control is rotatable.
    virtual KnobMover grabKnobModifierUnderPoint(const QPointF& point, float tolerance) const;
    // No while the press rotates the object: snapping stays off during a rotation.
    bool isSnappingSupportedForKnobUnderPoint(const QPointF& point, float tolerance) const;
    // The resize cursor image of the knob whose hit square is given ("resize_nesw",
    // "resize_nwse", "resize_we", "resize_ns"), by the knob's role in the unrotated frame;
    // empty when no knob lies in it. The cursor's hot spot is knobCursorHotSpot().
    QString cursorImageNameForKnob(const QRectF& knobRect) const;
    static QPoint knobCursorHotSpot() { return QPoint(8, 8); }
    // The cursor image over the hot knobs: the object cursor of the Move tool unless a
    // subclass shows its own. Its hot spot is hotKnobCursorHotSpot().
    virtual QString cursorForHotKnobs() const { return QStringLiteral("ObjectSelectCursor"); }
    static QPoint hotKnobCursorHotSpot() { return QPoint(1, 2); }

    // Knob movers. The point is the mouse on screen (the rotated frame); only Shift is read.
    virtual void moveFirstPointTo(const QPointF& point, quint32 modifierFlags);
    virtual void moveFirstPointHorizontally(const QPointF& point, quint32 modifierFlags);
    virtual void moveFirstPointHorizontallyAndSecondPointVertically(const QPointF& point,
                                                                    quint32 modifierFlags);
    virtual void moveSecondPointVertically(const QPointF& point, quint32 modifierFlags);
    virtual void moveSecondPointTo(const QPointF& point, quint32 modifierFlags);
    virtual void moveSecondPointHorizontally(const QPointF& point, quint32 modifierFlags);
    virtual void moveFirstPointVerticallyAndSecondPointHorizontally(const QPointF& point,
                                                                    quint32 modifierFlags);
    virtual void moveFirstPointVertically(const QPointF& point, quint32 modifierFlags);
    // Turns the object so the rotation knob points at the mouse; Shift in 45-degree steps.
    void moveRotationPointToPoint(const QPointF& point, quint32 modifierFlags);

    // Aspect lock of the corner knobs.
    virtual bool shouldConstrainAspectRatio(quint32 modifierFlags) const;
    // The dragged corner in the unrotated frame, kept at the locked ratio from the fixed
    // corner with Shift.
    QPointF pointWithAspectConsideredForFirstPoint(const QPointF& mousePoint,
                                                   const QPointF& fixedCorner,
                                                   quint32 modifierFlags);
    // Where a corner dragged to newPoint lands at the locked ratio, measured from movedPoint;
    // the side is chosen against referencePoint. The corner movers use the two-point form
    // (the reference is the fixed corner), which subclasses may replace.
    QPointF destPointForAspectMoveWithNewPoint(const QPointF& newPoint, const QPointF& movedPoint,
                                               const QPointF& referencePoint) const;
    virtual QPointF destPointForAspectMoveWithNewPoint(const QPointF& newPoint,
                                                       const QPointF& movedPoint) const;
    void lockToOriginalAspectRatio();
    void lockToCurrentAspectRatio();
    void setOriginalAspectRatio(float ratio);
    void setOriginalAspectRatioWithGraphic(const ResizableKnobControl& other);
    // New points made in the unrotated frame, moved so the corner that was not dragged stays
    // where the user sees it while the centre follows the drag.
    QList<QPointF> readjustNewPoints(const QList<QPointF>& newPoints) const;
    // The pull towards right angles.
    static float roundOffRotationDegrees(float degrees);
    // Text room: the upper of the first two points rises, or the lower one sinks.
    void growVerticallyByYDelta(double delta, bool upwardsInsteadOfDownwards);

    // Snapping state, kept by the canvas's snapping search and the tracking loop.
    std::shared_ptr<ResizableKnobControl> leadingObject() const { return m_leadingObject; }
    void setLeadingObject(std::shared_ptr<ResizableKnobControl> object) {
        m_leadingObject = std::move(object);
    }
    std::shared_ptr<ResizableKnobControl> trailingObject() const { return m_trailingObject; }
    void setTrailingObject(std::shared_ptr<ResizableKnobControl> object) {
        m_trailingObject = std::move(object);
    }
    // The part of the drag the object has not followed because a snap holds it.
    QPointF snappingOffset() const { return m_snappingOffset; }
    void setSnappingOffset(const QPointF& offset) { m_snappingOffset = offset; }

    // Snapping queries against one other object, one axis at a time.
    virtual QRectF boundingRectForSnapping() const;
    // The edges and centre of the rotated snapping rect.
    virtual SnapPoints snapReferencePoints() const;
    // The first of my (centre, leading, trailing) coordinates within the tolerance of one
    // of the other's, in that order, else a spacing snap.
    std::optional<ObjectSnap> bestSnapRelativeTo(ResizableKnobControl& other, bool isX) const;
    // One dragged point against the other's coordinates.
    std::optional<ObjectSnap> bestSnapRelativeTo(const ResizableKnobControl& other,
                                                 const QPointF& referencePoint, bool isX) const;
    // A gap to the other equal to its gap to its own neighbour; clears the other's
    // neighbours.
    std::optional<ObjectSnap> calculateSpacingSnapForObject(ResizableKnobControl& other,
                                                            bool isX) const;
    // Gaps between rotated bounding boxes; no object counts as the zero rect.
    double leftSpacingRelativeTo(const ResizableKnobControl* other) const;
    double rightSpacingRelativeTo(const ResizableKnobControl* other) const;
    double bottomSpacingRelativeTo(const ResizableKnobControl* other) const;
    double topSpacingRelativeTo(const ResizableKnobControl* other) const;
    // Of the snaps against each candidate (this control skipped), the one whose objects'
    // centres are closest; none without any. The canvas's own search adds the neighbours.
    std::optional<ObjectSnap>
    bestSnapAmong(const QList<std::shared_ptr<ResizableKnobControl>>& candidates, bool isX) const;
    // The canvas's search: first the nearest neighbours level with this control on the axis,
    // and their own neighbours (the canvas's edges standing in where there are none; the far
    // edge at the canvas size), so equal spacings can snap; then the closest snap.
    std::optional<ObjectSnap>
    bestSnapWithObjects(const QList<std::shared_ptr<ResizableKnobControl>>& objects, bool isX,
                        const QSizeF& canvasSize);
    // One dragged point against every object; no spacing.
    std::optional<ObjectSnap>
    bestSnapWithObjects(const QList<std::shared_ptr<ResizableKnobControl>>& objects,
                        const QPointF& referencePoint, bool isX) const;
    // The nearest control before (after) this one on the axis among those level with it; on
    // equal distance the first in the list.
    void findLeadingObject(const QList<std::shared_ptr<ResizableKnobControl>>& objects, bool isX);
    void findTrailingObject(const QList<std::shared_ptr<ResizableKnobControl>>& objects, bool isX);
    // The y (x) extents overlap or touch: the other lies to the side (above or below).
    bool isInHorizontalShadow(const ResizableKnobControl& other) const;
    bool isInVerticalShadow(const ResizableKnobControl& other) const;

    // Archiving: "_aspectRatioToLockTo", "_points" (brace strings), "_degreesOfRotation" and
    // "_rotatable", in that order; subclasses write theirs after these. Decoding fills a
    // newly made object: missing keys read as 0 or NO, a point string that does not read as
    // a point as (0, 0); a number that is not finite, or "_points" that is not a list of
    // strings, fails the read.
    virtual void encodeWithCoder(Platform::KeyedArchiver& coder) const;
    virtual bool initWithCoder(Platform::KeyedUnarchiver& coder);
    // How class T is archived under `name`, its chain under "$classes" starting with it.
    template <typename T>
    static Platform::ArchiveClass makeArchiveClass(const QString& name,
                                                   const QStringList& classes) {
        Platform::ArchiveClass archiveClass;
        archiveClass.name = name;
        archiveClass.classes = classes;
        archiveClass.make = [] { return std::make_shared<T>(); };
        archiveClass.decode = [](Platform::Object& object, Platform::KeyedUnarchiver& coder) {
            return static_cast<T&>(object).initWithCoder(coder);
        };
        archiveClass.encode = [](const Platform::Object& object, Platform::KeyedArchiver& coder) {
            static_cast<const T&>(object).encodeWithCoder(coder);
        };
        return archiveClass;
    }
    // Registers this class with the archive class registry; once at start-up.
    static void registerArchiveClass();

private:
    // The rotation about one centre, as plain numbers: the snapping queries turn many
    // points on every drag event.
    struct Turn {
        double cosine, sine;
        QPointF center;
        QPointF map(const QPointF& p) const {
            const double x = p.x() - center.x(), y = p.y() - center.y();
            return QPointF(center.x() + cosine * x - sine * y, center.y() + sine * x + cosine * y);
        }
        QPointF unmap(const QPointF& p) const {
            const double x = p.x() - center.x(), y = p.y() - center.y();
            return QPointF(center.x() + cosine * x + sine * y, center.y() - sine * x + cosine * y);
        }
    };
    Turn turnAround(const QPointF& center) const;
    std::optional<ObjectSnap> bestSnapRelativeTo(ResizableKnobControl& other, bool isX,
                                                 const SnapPoints& mine) const;
    std::optional<ObjectSnap> spacingSnap(ResizableKnobControl& other, bool isX,
                                          const SnapPoints& mine, const SnapPoints& theirs,
                                          double tolerance) const;
    void moveCorner(int knob, const QPointF& point, quint32 modifierFlags);
    void moveSide(int knob, const QPointF& point);

    float m_degreesOfRotation = 0;
    QList<QPointF> m_points;
    float m_aspectRatioToLockTo = 0;
    bool m_rotatable = true;
    float m_originalAspectRatio = 1;
    std::shared_ptr<ResizableKnobControl> m_leadingObject;
    std::shared_ptr<ResizableKnobControl> m_trailingObject;
    QPointF m_snappingOffset;
    // The boxes of the points, kept until they or the rotation change: strokes hold thousands of
    // points and the box is asked for many times on every drag event.
    mutable std::optional<QRectF> m_boundingBox;
    mutable std::optional<QRectF> m_rotatedBoundingBox;
    // The sine and cosine of the last rotation they were computed for.
    mutable float m_turnDegrees = 0;
    mutable double m_turnSine = 0;
    mutable double m_turnCosine = 1;
};
