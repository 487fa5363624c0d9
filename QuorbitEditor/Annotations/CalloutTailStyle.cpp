#include "QuorbitEditor/Annotations/CalloutTailStyle.h"

#include "Platform/Archive/ArchiveClassRegistry.h"
#include "QuorbitEditor/Annotations/CalloutGraphic.h"
#include "QuorbitEditor/CanvasGeometry/SinglePrecision.h"

#include <QLineF>

#include <array>
#include <cmath>

using Kind = CalloutTailStyle::Kind;
using Platform::BezierPath;

namespace {

const std::array<CalloutTailStyle, 5>& instances() {
    static const std::array<CalloutTailStyle, 5> all = {
        CalloutTailStyle(Kind::Triangle), CalloutTailStyle(Kind::ThoughtBubble),
        CalloutTailStyle(Kind::OvalBubble), CalloutTailStyle(Kind::Remix),
        CalloutTailStyle(Kind::CircleBubble)};
    return all;
}

float f32(double v) {
    return SinglePrecision::toFloat(v);
}

double minSide(const CalloutGraphic& g) {
    const QRectF box = g.boundingBox();
    return std::min(box.width(), box.height());
}

// The point at `fraction` of the way from the tip to the centre.
QPointF along(const QPointF& tip, const QPointF& centre, double fraction) {
    return tip + (centre - tip) * fraction;
}

QRectF centredRect(const QPointF& centre, double w, double h) {
    return QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h);
}

BezierPath united(const BezierPath& a, const BezierPath& b) {
    QPainterPath p = a.path().united(b.path());
    return BezierPath(p);
}

BezierPath triangle(const CalloutGraphic& g, const QPointF& tip, double q) {
    const QPointF centre = g.centerPoint();
    if (tip == centre)
        return BezierPath();
    const QPointF p1 = CalloutTailStyle::computeWidthPoint(q, tip, g);
    const QPointF p2 = CalloutTailStyle::computeWidthPoint(-q, tip, g);
    BezierPath path;
    path.moveTo(tip);
    path.lineTo(p2);
    path.lineTo(p1);
    path.closePath();
    path.setLineWidth(g.strokeWidth());
    return path;
}

struct Segment {
    QPointF end, control1, control2;
};

BezierPath scallopCloud(const QRectF& rect, const QPointF& start, const Segment* segments,
                        int count) {
    const double x = f32(rect.x()), y = f32(rect.y());
    const double w = f32(rect.width()), h = f32(rect.height());
    auto at = [&](const QPointF& f) { return QPointF(x + f.x() * w, y + f.y() * h); };
    BezierPath path;
    path.moveTo(at(start));
    for (int i = 0; i < count; ++i) {
        const QPointF end = i == count - 1 ? start : segments[i].end;
        path.curveTo(at(end), at(segments[i].control1), at(segments[i].control2));
    }
    path.closePath();
    path.setLineJoinStyle(BezierPath::LineJoin::Round);
    return path;
}

} // namespace

CalloutTailStyle::CalloutTailStyle(Kind kind) : m_kind(kind) {}

const CalloutTailStyle* CalloutTailStyle::styleForNumber(quint64 number) {
    if (number < 1 || number > 5)
        return nullptr;
    return &instances().at(size_t(number - 1));
}

QStringList CalloutTailStyle::archiveClassNames() {
    QStringList names;
    for (const CalloutTailStyle& s : instances())
        names.append(s.className());
    return names;
}

void CalloutTailStyle::registerArchiveClasses() {
    for (const CalloutTailStyle& s : instances()) {
        Platform::ArchiveClass archiveClass;
        archiveClass.name = s.className();
        archiveClass.classes = {s.className(), QStringLiteral("NSObject")};
        const Kind kind = s.kind();
        archiveClass.make = [kind] { return std::make_shared<CalloutTailStyle>(kind); };
        archiveClass.decode = [](Platform::Object&, Platform::KeyedUnarchiver&) { return true; };
        archiveClass.encode = [](const Platform::Object&, Platform::KeyedArchiver&) {};
        Platform::ArchiveClassRegistry::registerClass(archiveClass);
    }
}

QString CalloutTailStyle::className() const {
    switch (m_kind) {
    case Kind::Triangle:
        return QStringLiteral("TriangleTailStyle");
    case Kind::ThoughtBubble:
        return QStringLiteral("ThoughtBubbleTailStyle");
    case Kind::OvalBubble:
        return QStringLiteral("OvalBubbleTailStyle");
    case Kind::Remix:
        return QStringLiteral("RemixTailStyle");
    case Kind::CircleBubble:
        return QStringLiteral("CircleBubbleTailStyle");
    }
    return QString();
}

QPointF CalloutTailStyle::computeWidthPoint(double q, const QPointF& tip,
                                            const CalloutGraphic& graphic) {
    const QPointF c = graphic.centerPoint();
    const QRectF box = graphic.boundingBox();
    const float theta = std::atan(f32((c.x() - tip.x()) / (c.y() - tip.y())));
    const float d = std::min(f32(box.width() / 2), f32(box.height() / 2));
    const double dx = double(d) * q;
    // (c.x + dx, c.y) turned about c by -theta.
    return QPointF(c.x() + dx * std::cos(double(theta)), c.y() - dx * std::sin(double(theta)));
}

double CalloutTailStyle::largeBubbleDiameterForGraphic(const CalloutGraphic& graphic) {
    return std::min(50.0, double(graphic.tailWidthRatio()) * minSide(graphic));
}

BezierPath CalloutTailStyle::tailPathForGraphic(const CalloutGraphic& g, const QPointF& tip) const {
    const double r = g.tailWidthRatio();
    const QPointF centre = g.centerPoint();
    switch (m_kind) {
    case Kind::Triangle:
        return triangle(g, tip, r);
    case Kind::Remix:
        return triangle(g, tip, 1.6 * r);
    case Kind::CircleBubble: {
        const double big = std::trunc(largeBubbleDiameterForGraphic(g));
        const double small = std::trunc(big / 1.5);
        return united(BezierPath::withOvalInRect(centredRect(along(tip, centre, 0.35), big, big)),
                      BezierPath::withOvalInRect(centredRect(tip, small, small)));
    }
    case Kind::OvalBubble: {
        const double a = std::trunc(r * minSide(g)), b = std::trunc(a / 1.5);
        return united(BezierPath::withOvalInRect(centredRect(along(tip, centre, 0.35), a, b)),
                      BezierPath::withOvalInRect(centredRect(
                          along(tip, centre, 0.125), std::trunc(a / 2), std::trunc(b / 2))));
    }
    case Kind::ThoughtBubble: {
        const double a = std::trunc(r * minSide(g)), b = std::trunc(a / 1.5);
        const double c = std::trunc(b / 1.5);
        return united(
            bezierPathWith7ScallopCloudInRect(centredRect(along(tip, centre, 0.375), a, b)),
            bezierPathWith5ScallopCloudInRect(centredRect(along(tip, centre, 0.125), b, c)));
    }
    }
    return BezierPath();
}

QPointF CalloutTailStyle::tailPathPaddingForGraphic(const CalloutGraphic& graphic) const {
    if (m_kind != Kind::CircleBubble)
        return QPointF();
    const double d = largeBubbleDiameterForGraphic(graphic) / 1.5;
    return QPointF(d, d);
}

BezierPath CalloutTailStyle::bezierPathWith7ScallopCloudInRect(const QRectF& rect) {
    static const Segment segments[] = {
        {{0.231595, 0.521251}, {0.250000, 0.858861}, {0.127812, 0.684042}},
        {{0.185072, 0.248597}, {0.216258, 0.521251}, {0.052658, 0.513232}},
        {{0.369121, 0.167602}, {0.106851, 0.139535}, {0.221370, -0.035285}},
        {{0.641616, 0.130714}, {0.366564, -0.044106}, {0.604806, -0.027265}},
        {{0.801636, 0.350441}, {0.830266, -0.088212}, {0.941718, 0.212510}},
        {{0.687628, 0.659182}, {0.965235, 0.497193}, {0.861452, 0.765036}},
        {{0, 0}, {0.641104, 0.748998}, {0.565951, 0.955894}},
    };
    return scallopCloud(rect, QPointF(0.400307, 0.696071), segments, 7);
}

BezierPath CalloutTailStyle::bezierPathWith5ScallopCloudInRect(const QRectF& rect) {
    static const Segment segments[] = {
        {{0.234517, 0.442327}, {0.146160, 0.813440}, {0.000000, 0.463390}},
        {{0.485549, 0.273821}, {0.071016, 0.248746}, {0.305533, 0.030090}},
        {{0.778695, 0.411234}, {0.544178, 0.000000}, {0.866226, 0.116349}},
        {{0.653179, 0.701103}, {1.000000, 0.528586}, {0.803468, 0.778335}},
        {{0, 0}, {0.694467, 0.884654}, {0.464905, 1.000000}},
    };
    return scallopCloud(rect, QPointF(0.379026, 0.762287), segments, 5);
}
