#include "QuorbitEditor/Annotations/FilterGraphic.h"

#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "Common/VistrelCommon/Geometry/BezierPathAdditions.h"
#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/PropertyTable.h"
#include "QuorbitEditor/CanvasGeometry/SnapPoints.h"

#include <cmath>

namespace {
const QString kBlurRadiusKey = QStringLiteral("_blurRadius");
const QString kBlurTypeKey = QStringLiteral("_blurType");
const QString kPolygonStyleKey = QStringLiteral("_polygonStyle");
const QString kControlPointKey = QStringLiteral("_controlPoint");
const QString kBlurType = QStringLiteral("blurType");
const QString kBlurStyle = QStringLiteral("blurStyle");
const QString kBlurRadius = QStringLiteral("blurRadius");
const QPointF kDefaultControlPoint(0.75, 1.0);

void logUnknownType(qint64 type) {
    Platform::log(QStringLiteral("Blur region of unknown type %d drawn as a Gaussian blur"),
                  qlonglong(type));
}
} // namespace

FilterGraphic::FilterGraphic() {
    setUp();
}

FilterGraphic::FilterGraphic(const QPointF& point) : ShapeGraphic(point) {
    setUp();
}

void FilterGraphic::setUp() {
    setToolType(ToolBlur);
    setControlPoint(kDefaultControlPoint);
    setStrokeWidth(0);
}

std::shared_ptr<FilterGraphic> FilterGraphic::graphicWithPoint(const QPointF& point) {
    return std::make_shared<FilterGraphic>(point);
}

QString FilterGraphic::className() const {
    return QStringLiteral("FilterGraphic");
}

bool FilterGraphic::isKindOfClass(const QString& name) const {
    return name == QStringLiteral("FilterGraphic") || ShapeGraphic::isKindOfClass(name);
}

const Platform::PropertyTable& FilterGraphic::propertyTable() const {
    static const Platform::PropertyTable table =
        Platform::PropertyTable(ShapeGraphic::propertyTable())
            .add(kBlurType, &FilterGraphic::blurType, &FilterGraphic::setBlurType)
            .add(kBlurStyle, &FilterGraphic::blurStyle, &FilterGraphic::setBlurStyle)
            .add(kBlurRadius, &FilterGraphic::blurRadius, &FilterGraphic::setBlurRadius);
    return table;
}

void FilterGraphic::setBlurRadius(float radius) {
    if (std::isfinite(radius) && radius >= 0)
        m_blurRadius = radius;
}

void FilterGraphic::setBlurType(qint64 type) {
    if (type != GaussianBlur && type != Pixelate)
        logUnknownType(type);
    m_blurType = type;
}

void FilterGraphic::setPointsToDefaultFreeformShape() {
    const QRectF box = boundingBox();
    if (m_blurStyle != Polygon || !(box.width() > 0 && box.height() > 0))
        return;
    const QVector<QPointF> pts = VistrelHelpers::polygonPointsInRect(box);
    setPoints(QList<QPointF>(pts.begin(), pts.end()));
    m_didSwitchToFreeform = true;
}

void FilterGraphic::setBlurStyle(qint64 style) {
    const qint64 current = m_blurStyle;
    if (current == Polygon && style == Polygon)
        return;
    if (current == Polygon) {
        m_freeformPoints = points();
        const QRectF box = boundingBox();
        setPoints({box.topLeft(), box.bottomRight()});
        setRotation(m_previousRotationAngle);
    } else if (style == Polygon) {
        if (!m_freeformPoints.isEmpty())
            setPoints(m_freeformPoints);
        else
            setPointsToDefaultFreeformShape(); // the style is not yet the polygon: no change
        m_previousRotationAngle = rotation();
        setRotation(0);
    }
    m_blurStyle = style;
}

QString FilterGraphic::currentBlurTypeKey() const {
    return drawsPixelate() ? QStringLiteral("CIPixellate") : QStringLiteral("CIGaussianBlur");
}

QString FilterGraphic::currentBlurRadiusKey() const {
    return drawsPixelate() ? QStringLiteral("inputScale") : QStringLiteral("inputRadius");
}

QVariantMap FilterGraphic::drawStyle() const {
    return {{QStringLiteral("filterName"), currentBlurTypeKey()},
            {QStringLiteral("filterRadiusName"), currentBlurRadiusKey()}};
}

int FilterGraphic::effectiveBlurRadiusInPixels(double scaleFactor) const {
    const double s = scaleFactor > 0 && std::isfinite(scaleFactor) ? scaleFactor : 1.0;
    const double r = std::trunc(s * double(m_blurRadius));
    const int minimum = drawsPixelate() ? kMinimumPixelCell : kMinimumGaussianRadius;
    if (!(r >= minimum))
        return minimum;
    return r > 1e6 ? 1000000 : int(r);
}

int FilterGraphic::galleryBlurRadius() const {
    int r = int(std::trunc(std::min(m_blurRadius, 1e6f)));
    if (!drawsPixelate())
        r /= 10;
    return std::max(r, drawsPixelate() ? kMinimumPixelCell : kMinimumGaussianRadius);
}

Platform::BezierPath FilterGraphic::bodyPathInRect(const QRectF& rect) const {
    if (m_blurStyle == Polygon)
        return generatePolygonPath();
    const float radius = cornerRadius();
    return BezierPathAdditions::pathForPolygonStyle(int(m_blurStyle), rect, radius, radius);
}

QList<QPointF> FilterGraphic::knobs() const {
    return m_blurStyle == Polygon ? rotatedPolygonKnobs() : ShapeGraphic::knobs();
}

QList<QPointF> FilterGraphic::hotKnobs() const {
    if (m_blurStyle == RoundedRectangle)
        return controlPointHotKnobs();
    if (m_blurStyle == Polygon)
        return knobs();
    return {};
}

ResizableKnobControl::KnobMover FilterGraphic::grabKnobModifierUnderPoint(const QPointF& point,
                                                                          float tolerance) const {
    return grabStyledShapeKnob(point, tolerance, m_blurStyle == Polygon,
                               m_blurStyle == RoundedRectangle);
}

bool FilterGraphic::hitTest(const QPointF& point, float) const {
    const QPointF p = rotation() != 0 ? unrotatePoint(point) : point;
    return bodyPathInRect(boundingBox()).containsPoint(p);
}

SnapPoints FilterGraphic::snapReferencePoints() const {
    if (m_blurStyle != Polygon)
        return ShapeGraphic::snapReferencePoints();
    SnapPoints snap;
    for (const QPointF& p : points())
        snap.addFixedPoint(p);
    return snap;
}

void FilterGraphic::moveBy(const QPointF& delta) {
    ShapeGraphic::moveBy(delta);
    for (QPointF& p : m_freeformPoints)
        p += delta;
}

QSet<QString> FilterGraphic::setOfToolModifyableKeys() const {
    QSet<QString> keys = ShapeGraphic::setOfToolModifyableKeys();
    keys << kBlurType << kBlurStyle << kBlurRadius;
    return keys;
}

void FilterGraphic::encodeWithCoder(Platform::KeyedArchiver& coder) const {
    ShapeGraphic::encodeWithCoder(coder);
    coder.encodeFloat(m_blurRadius, kBlurRadiusKey);
    coder.encodeInt(m_blurType, kBlurTypeKey);
    coder.encodeInt(m_blurStyle, kPolygonStyleKey);
    coder.encodePoint(controlPoint(), kControlPointKey);
}

bool FilterGraphic::initWithCoder(Platform::KeyedUnarchiver& coder) {
    if (!ShapeGraphic::initWithCoder(coder))
        return false;
    // A region read without its strength takes the default: a strength of 0 would show
    // what the region hides.
    const bool hasRadius = coder.containsValueForKey(kBlurRadiusKey);
    const float radius = hasRadius ? coder.decodeFloat(kBlurRadiusKey) : kDefaultBlurRadius;
    const qint64 type = coder.decodeInt64(kBlurTypeKey);
    const qint64 style = coder.decodeInt64(kPolygonStyleKey);
    const bool hasControl = coder.containsValueForKey(kControlPointKey);
    const QPointF control = hasControl ? coder.decodePoint(kControlPointKey) : kDefaultControlPoint;
    if (coder.hasFailed())
        return false;
    m_blurRadius = std::isfinite(radius) && radius >= 0 ? radius : kDefaultBlurRadius;
    if (type != GaussianBlur && type != Pixelate)
        logUnknownType(type);
    m_blurType = type;
    m_blurStyle = style; // the points already are those of the stored style
    setControlPoint(control);
    setStrokeWidth(0);
    return true;
}

void FilterGraphic::registerArchiveClass() {
    Platform::ArchiveClassRegistry::registerClass(makeArchiveClass<FilterGraphic>(
        QStringLiteral("FilterGraphic"),
        {QStringLiteral("FilterGraphic"), QStringLiteral("ShapeGraphic"),
         QStringLiteral("ResizableKnobControl"), QStringLiteral("NSObject")}));
}

std::shared_ptr<ShapeGraphic> FilterGraphic::makeInstance() const {
    return std::make_shared<FilterGraphic>();
}

void FilterGraphic::copyValuesInto(ShapeGraphic& copy) const {
    ShapeGraphic::copyValuesInto(copy);
    auto& filter = static_cast<FilterGraphic&>(copy);
    filter.m_blurRadius = m_blurRadius;
    filter.m_blurType = m_blurType;
    filter.setBlurStyle(m_blurStyle);
    filter.setControlPoint(controlPoint());
}
