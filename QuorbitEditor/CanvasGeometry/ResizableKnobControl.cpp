/*
 * Keeps an object's points and rotation and derives its boxes, knobs and hit tests from them. The
 * two boxes are computed on first read and cached; the setters for points and rotation drop the
 * caches they affect, so changes to either have to go through them. Rotation turns about the
 * centre of the unrotated box and is applied on reading, while the stored points stay unrotated. A
 * press is tested against squares around the turned knobs, and the index of the square hit selects
 * the member function that will move the points.
 */
#include "QuorbitEditor/CanvasGeometry/ResizableKnobControl.h"

#include "Platform/Core/PropertyTable.h"
#include "QuorbitEditor/CanvasGeometry/SinglePrecision.h"

#include <algorithm>
#include <cmath>

namespace {

// Shared by the property table and the setters, so the key that is announced is the key that is
// registered.
const QString kPointsKey = QStringLiteral("points");
const QString kRotationKey = QStringLiteral("rotation");

// A press counts on a square's lower and left edges, not on its upper and right ones, so
// two touching squares never both hold it.
bool pointInRect(const QPointF& p, const QRectF& r) {
    // QRectF::contains would also accept the far edges. With a tolerance of 0 the square is empty
    // and takes no press.
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

} // namespace

ResizableKnobControl::ResizableKnobControl() = default;

ResizableKnobControl::ResizableKnobControl(const QList<QPointF>& points) : ResizableKnobControl() {
    setPoints(points);
}

ResizableKnobControl::~ResizableKnobControl() = default;

QString ResizableKnobControl::className() const {
    return QStringLiteral("ResizableKnobControl");
}

bool ResizableKnobControl::isKindOfClass(const QString& name) const {
    return name == QStringLiteral("ResizableKnobControl") || Object::isKindOfClass(name);
}

const Platform::PropertyTable& ResizableKnobControl::propertyTable() const {
    using RKC = ResizableKnobControl;
    // Built once for the class on top of a copy of the base table. Points and rotation are marked
    // as notifying by themselves because their setters go through changeValueForKey. The plain box
    // depends on the points alone, while the rotated box and the knobs depend on both.
    static const Platform::PropertyTable table =
        Platform::PropertyTable(Object::propertyTable())
            .add<QList<QPointF>>(
                kPointsKey,
                [](const Object& o) {
                    // The cast is unchecked, so this table may only be used with objects of this
                    // class or derived from it.
                    return QVariant::fromValue(static_cast<const RKC&>(o).points());
                },
                [](Object& o, const QVariant& v) {
                    static_cast<RKC&>(o).setPoints(v.value<QList<QPointF>>());
                })
            .add(kRotationKey, &RKC::rotation, &RKC::setRotation)
            .add(QStringLiteral("aspectRatioToLockTo"), &RKC::aspectRatioToLockTo,
                 &RKC::setAspectRatioToLockTo)
            .add(QStringLiteral("rotatable"), &RKC::rotatable, &RKC::setRotatable)
            .addReadOnly(QStringLiteral("originalAspectRatio"), &RKC::originalAspectRatio)
            .addReadOnly(QStringLiteral("boundingBox"), &RKC::boundingBox)
            .addReadOnly(QStringLiteral("rotatedBoundingBox"), &RKC::rotatedBoundingBox)
            .addReadOnly(QStringLiteral("knobs"), &RKC::knobs)
            .setNotifiesItself(kPointsKey)
            .setNotifiesItself(kRotationKey)
            .addDependency(QStringLiteral("boundingBox"), {kPointsKey})
            .addDependency(QStringLiteral("rotatedBoundingBox"), {kPointsKey, kRotationKey})
            .addDependency(QStringLiteral("knobs"), {kPointsKey, kRotationKey});
    return table;
}

QList<QPointF> ResizableKnobControl::points() const {
    return m_points;
}

// The caches are dropped in the same change as the write, so no read after it returns a box of the
// old points. Both go, as the rotated box is derived from the plain one.
void ResizableKnobControl::setPoints(const QList<QPointF>& points) {
    changeValueForKey(kPointsKey, [&] {
        m_points = points;
        m_boundingBox.reset();
        m_rotatedBoundingBox.reset();
    });
}

// Replaces all points by two opposite corners: a rect at (10,20) of size 30 by 40 gives (10,20)
// and (40,60).
void ResizableKnobControl::setPointsByBoundingBox(const QRectF& rect) {
    setPoints({rect.topLeft(), QPointF(rect.x() + rect.width(), rect.y() + rect.height())});
}

// The plain box stays cached, since it ignores rotation.
void ResizableKnobControl::setRotation(float degrees) {
    changeValueForKey(kRotationKey, [&] {
        m_degreesOfRotation = degrees;
        m_rotatedBoundingBox.reset();
    });
}

double ResizableKnobControl::minOriginalAspectRatio() const {
    return 1;
}

// A const read may fill the cache, so even readers must not run on several threads at once. All
// points count, not just the two that carry the knobs, and without points the result is an empty
// rect.
QRectF ResizableKnobControl::boundingBox() const {
    if (m_boundingBox)
        return *m_boundingBox;
    if (m_points.isEmpty())
        return *(m_boundingBox = QRectF());
    double minX = m_points.first().x(), maxX = minX;
    double minY = m_points.first().y(), maxY = minY;
    for (const QPointF& p : m_points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    return *(m_boundingBox = QRectF(minX, minY, maxX - minX, maxY - minY));
}

QRectF ResizableKnobControl::rotatedBoundingBox() const {
    if (m_rotatedBoundingBox)
        return *m_rotatedBoundingBox;
    const QRectF b = boundingBox();
    if (!isRotated())
        return *(m_rotatedBoundingBox = b);
    // The corners of the plain box are turned, not the points, so the result can be larger than
    // the shape. A line from (0,0) to (10,10) turned by 45 degrees is upright and has no width,
    // yet its box is about 14.1 by 14.1.
    const Turn turn = turnAround(centerPoint());
    const QPointF corners[4] = {turn.map(QPointF(b.x(), b.y())),
                                turn.map(QPointF(b.x() + b.width(), b.y())),
                                turn.map(QPointF(b.x(), b.y() + b.height())),
                                turn.map(QPointF(b.x() + b.width(), b.y() + b.height()))};
    double minX = corners[0].x(), maxX = minX, minY = corners[0].y(), maxY = minY;
    for (const QPointF& c : corners) {
        minX = std::min(minX, c.x());
        maxX = std::max(maxX, c.x());
        minY = std::min(minY, c.y());
        maxY = std::max(maxY, c.y());
    }
    return *(m_rotatedBoundingBox = QRectF(minX, minY, maxX - minX, maxY - minY));
}

// Also the pivot of the rotation. It comes from the unrotated box, so turning the object does not
// shift it.
QPointF ResizableKnobControl::centerPoint() const {
    const QRectF b = boundingBox();
    return QPointF(b.x() + b.width() / 2, b.y() + b.height() / 2);
}

// Lies above the top edge, before rotation; rotateKnob() gives the turned place. With the centre
// at y 50, a height of 20 gives 50 + 10 + 15 = 75 and a height of 25 gives 50 + 12.5 + 25 = 87.5.
QPointF ResizableKnobControl::rotationPoint() const {
    const QPointF c = centerPoint();
    const double h = boundingBox().height();
    const double gap = h < 25 ? 15 : 25;
    return QPointF(c.x(), c.y() + h / 2 + gap);
}

QPointF ResizableKnobControl::rotateKnob() const {
    return rotatePoint(rotationPoint());
}

// Sine and cosine are cached by angle alone, because the centre has no part in them; one cached
// pair thus serves any centre.
ResizableKnobControl::Turn ResizableKnobControl::turnAround(const QPointF& center) const {
    const float degrees = m_degreesOfRotation;
    // A NaN rotation never equals the cached one and is recomputed each time.
    if (degrees != m_turnDegrees) {
        // Quarter turns are exact, so right angles map whole numbers to whole numbers.
        if (degrees == 90 || degrees == -270) {
            m_turnSine = 1, m_turnCosine = 0;
        } else if (degrees == 270 || degrees == -90) {
            m_turnSine = -1, m_turnCosine = 0;
        } else if (degrees == 180 || degrees == -180) {
            m_turnSine = 0, m_turnCosine = -1;
        } else {
            // Other angles, such as 450, take this path and may carry the rounding of sin and cos.
            const double radians = double(degrees) * M_PI / 180;
            m_turnSine = std::sin(radians);
            m_turnCosine = std::cos(radians);
        }
        m_turnDegrees = degrees;
    }
    return Turn{m_turnCosine, m_turnSine, center};
}

QTransform ResizableKnobControl::rotationTransformAroundPoint(const QPointF& c) const {
    const Turn turn = turnAround(c);
    // The last two arguments are the translation that keeps c in place. For 90 degrees about
    // (10,0) they are 10 and -10, and (20,0) maps to (10,10): positive angles turn anticlockwise
    // with y upwards.
    return QTransform(turn.cosine, turn.sine, -turn.sine, turn.cosine,
                      c.x() - turn.cosine * c.x() + turn.sine * c.y(),
                      c.y() - turn.sine * c.x() - turn.cosine * c.y());
}

QTransform ResizableKnobControl::rotationTransformAroundCenterPoint() const {
    return rotationTransformAroundPoint(centerPoint());
}

QPointF ResizableKnobControl::rotatePoint(const QPointF& point) const {
    return isRotated() ? turnAround(centerPoint()).map(point) : point;
}

// The inverse of rotatePoint, for bringing a canvas position into the space of the stored points.
QPointF ResizableKnobControl::unrotatePoint(const QPointF& point) const {
    return isRotated() ? turnAround(centerPoint()).unmap(point) : point;
}

// centerPoint() shifts when the points change, so a caller that edits them can pass the centre it
// had before.
QPointF ResizableKnobControl::rotatePoint(const QPointF& point, const QPointF& center) const {
    return isRotated() ? turnAround(center).map(point) : point;
}

QPointF ResizableKnobControl::unrotatePoint(const QPointF& point, const QPointF& center) const {
    return isRotated() ? turnAround(center).unmap(point) : point;
}

double ResizableKnobControl::areaOfGraphic() const {
    const QRectF b = boundingBox();
    return b.width() * b.height();
}

// Works on a copy and sets it once, so a move is one change however many points there are. The
// centre moves along, so the rotated box shifts by exactly this delta in canvas axes, which the
// alignment code relies on.
void ResizableKnobControl::moveBy(const QPointF& delta) {
    QList<QPointF> moved = m_points;
    for (QPointF& p : moved)
        p += delta;
    setPoints(moved);
}

// The order runs round the object from the first point and has to match knobMoverSelectors() index
// by index. Points (0,0) and (10,20) give (0,0), (0,10), (0,20), (5,20), (10,20), (10,10), (10,0)
// and (5,0). The raw points are used, not the sorted box, so a knob still belongs to its point
// after the two have crossed over.
QList<QPointF> ResizableKnobControl::knobs() const {
    if (m_points.size() < 2)
        return {};
    const double x1 = m_points[0].x(), y1 = m_points[0].y();
    const double x2 = m_points[1].x(), y2 = m_points[1].y();
    const double xm = (x1 + x2) / 2, ym = (y1 + y2) / 2;
    QList<QPointF> knobs = {{x1, y1}, {x1, ym}, {x1, y2}, {xm, y2},
                            {x2, y2}, {x2, ym}, {x2, y1}, {xm, y1}};
    if (isRotated()) {
        const Turn turn = turnAround(centerPoint());
        for (QPointF& k : knobs)
            k = turn.map(k);
    }
    return knobs;
}

const QList<ResizableKnobControl::KnobMover>& ResizableKnobControl::knobMoverSelectors() {
    using RKC = ResizableKnobControl;
    // Each entry changes only the coordinates its knob is built from: knob 2 sits at the first
    // point's x and the second point's y, so its mover changes those two.
    static const QList<KnobMover> movers = {
        &RKC::moveFirstPointTo,
        &RKC::moveFirstPointHorizontally,
        &RKC::moveFirstPointHorizontallyAndSecondPointVertically,
        &RKC::moveSecondPointVertically,
        &RKC::moveSecondPointTo,
        &RKC::moveSecondPointHorizontally,
        &RKC::moveFirstPointVerticallyAndSecondPointHorizontally,
        &RKC::moveFirstPointVertically,
    };
    return movers;
}

QRectF ResizableKnobControl::knobRectForPoint(const QPointF& p, float tolerance) {
    // Half the side is rounded to a whole number, so a tolerance of 3.5 gives 6 and a square of
    // 12. The hit tests in this class use the smaller legitimateKnobRectForPoint instead.
    const double d = std::roundf(tolerance + 2);
    return QRectF(p.x() - d, p.y() - d, 2 * d, 2 * d);
}

QRectF ResizableKnobControl::legitimateKnobRectForPoint(const QPointF& p, float tolerance) {
    const double t = tolerance;
    return QRectF(p.x() - t, p.y() - t, 2 * t, 2 * t);
}

QList<QRectF> ResizableKnobControl::rectsForKnobs(const QList<QPointF>& points, float tolerance) {
    QList<QRectF> rects;
    rects.reserve(points.size());
    for (const QPointF& p : points)
        rects.append(legitimateKnobRectForPoint(p, tolerance));
    return rects;
}

// The squares stay upright even when the object is rotated; only their centres turn.
QList<QRectF> ResizableKnobControl::knobRectsWithTolerance(float tolerance) const {
    return rectsForKnobs(knobs(), tolerance);
}

QList<QPointF> ResizableKnobControl::hotKnobs() const {
    return {};
}

QList<QRectF> ResizableKnobControl::hotKnobRectsWithTolerance(float) const {
    return {};
}

// Takes a canvas position, as the knobs are already turned. The first square that holds it wins,
// so on a small object the lower index is chosen: with points (0,0) and (4,4) and a tolerance of
// 5, a press at (2,2) grabs the first point. The rotation knob is tried last, and null means
// nothing was hit.
ResizableKnobControl::KnobMover
ResizableKnobControl::grabKnobModifierUnderPoint(const QPointF& point, float tolerance) const {
    // An object without its two corners has no knobs to grab, not even the rotation knob.
    if (m_points.size() < 2)
        return nullptr;
    const QList<QRectF> rects = knobRectsWithTolerance(tolerance);
    const QList<KnobMover>& movers = knobMoverSelectors();
    for (qsizetype i = 0; i < rects.size() && i < movers.size(); ++i)
        if (pointInRect(point, rects[i]))
            return movers[i];
    if (rotatable() && pointInRect(point, legitimateKnobRectForPoint(rotateKnob(), tolerance)))
        return &ResizableKnobControl::moveRotationPointToPoint;
    return nullptr;
}

// False only over the rotation knob of a rotatable object; a point away from every knob gives
// true.
bool ResizableKnobControl::isSnappingSupportedForKnobUnderPoint(const QPointF& point,
                                                                float tolerance) const {
    return !(rotatable() &&
             pointInRect(point, legitimateKnobRectForPoint(rotateKnob(), tolerance)));
}

QString ResizableKnobControl::cursorImageNameForKnob(const QRectF& knobRect) const {
    const QRectF b = boundingBox();
    const double x = b.x(), y = b.y(), w = b.width(), h = b.height();
    struct Sample {
        double x, y;
        const char* image;
    };
    // The corners come before the edge middles, so a corner's image wins when the square covers
    // both. With y upwards, (x, y) is the lower left corner, which pairs it with the upper right
    // for the same diagonal.
    const Sample samples[] = {
        {x, y, "resize_nesw"},       {x + w, y + h, "resize_nesw"},
        {x, y + h, "resize_nwse"},   {x + w, y, "resize_nwse"},
        {x, y + h / 2, "resize_we"}, {x + w, y + h / 2, "resize_we"},
        {x + w / 2, y, "resize_ns"}, {x + w / 2, y + h, "resize_ns"},
    };
    for (const Sample& s : samples) {
        const QPointF p(SinglePrecision::rounded(s.x), SinglePrecision::rounded(s.y));
        // The samples are turned like the knobs before the test, but the image name follows their
        // place in the unrotated box.
        if (pointInRect(rotatePoint(p), knobRect))
            return QString::fromLatin1(s.image);
    }
    return {};
}
