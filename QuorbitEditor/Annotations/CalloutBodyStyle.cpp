#include "QuorbitEditor/Annotations/CalloutBodyStyle.h"

#include "Common/VistrelCommon/Geometry/BezierPathAdditions.h"
#include "Common/VistrelCommon/Geometry/TextArrowPaths.h"
#include "Platform/Archive/ArchiveClassRegistry.h"
#include "QuorbitEditor/Annotations/CalloutGraphic.h"
#include "QuorbitEditor/CanvasGeometry/SinglePrecision.h"

#include <algorithm>
#include <array>
#include <cmath>

using Kind = CalloutBodyStyle::Kind;
using Platform::BezierPath;

namespace {

enum class Flip { None, MirrorX, MirrorXY };

struct Range {
    double low, high;
    double clamp(double v) const {
        if (!(v >= low))
            return low;
        return v >= high ? high : v;
    }
};

// One row of the body style table.
struct Traits {
    const char* name;
    bool tail, controlPoints, drawsBody, flipH, flipV;
    std::optional<QPointF> defaultControl;
    // x range, and y range or none when y is set to 1; no clamping without an x range.
    std::optional<Range> clampX;
    std::optional<Range> clampY;
    Flip flip;
};

const QPointF kArrowHandle(0.76, 0.81);
const QPointF kTopHandle(0.9, 1);
const Range kTopRange{0.6, 0.95};

const Traits& traits(Kind kind) {
    static const std::array<Traits, 18> table = {{
        {"RectangleBodyStyle", true, false, true, true, true, {}, {}, {}, Flip::None},
        {"RoundedRectBodyStyle",
         true,
         true,
         true,
         true,
         true,
         kTopHandle,
         kTopRange,
         {},
         Flip::None},
        {"EllipseBodyStyle", true, false, true, true, true, {}, {}, {}, Flip::None},
        {"CloudBodyStyle", true, false, true, true, true, {}, {}, {}, Flip::None},
        {"PowBodyStyle", true, false, true, true, true, {}, {}, {}, Flip::None},
        {"CurvyArrowBodyStyle", false, false, true, true, true, {}, {}, {}, Flip::None},
        {"ArrowBodyStyle", false, true, true, true, true, kArrowHandle, Range{0.25, 1},
         Range{0.5, 1}, Flip::MirrorX},
        {"DoubleHeadedArrowBodyStyle", false, true, true, true, true, kArrowHandle,
         Range{0.5, 0.85}, Range{0.5, 1}, Flip::None},
        {"IndentedArrowBodyStyle", false, true, true, true, true, kArrowHandle, Range{0.25, 0.95},
         Range{0.5, 0.95}, Flip::MirrorX},
        {"NarrowingArrowBodyStyle", false, true, true, true, true, kArrowHandle, Range{0.15, 0.85},
         Range{0.5, 0.9}, Flip::MirrorX},
        {"NoteBodyStyle", false, true, true, true, true, QPointF(0.15, 0.85), Range{0, 1},
         Range{0, 1}, Flip::MirrorXY},
        {"BasicSpeechBubble1BodyStyle",
         true,
         false,
         true,
         true,
         true,
         kTopHandle,
         kTopRange,
         {},
         Flip::None},
        {"BasicSpeechBubble2BodyStyle",
         true,
         false,
         true,
         true,
         false,
         kTopHandle,
         kTopRange,
         {},
         Flip::None},
        {"BasicThoughtBubble1BodyStyle",
         true,
         false,
         true,
         false,
         false,
         kTopHandle,
         kTopRange,
         {},
         Flip::None},
        {"BasicThoughtBubble2BodyStyle",
         true,
         false,
         true,
         false,
         false,
         kTopHandle,
         kTopRange,
         {},
         Flip::None},
        {"BasicTextArrowBodyStyle",
         false,
         false,
         true,
         true,
         false,
         kTopHandle,
         kTopRange,
         {},
         Flip::None},
        {"BasicTextArrow2BodyStyle",
         false,
         false,
         true,
         true,
         false,
         kTopHandle,
         kTopRange,
         {},
         Flip::None},
        {"NoShapeStyle", false, false, false, true, true, {}, {}, {}, Flip::None},
    }};
    return table.at(size_t(kind));
}

const std::array<CalloutBodyStyle, 18>& instances() {
    static const std::array<CalloutBodyStyle, 18> all = {
        CalloutBodyStyle(Kind::Rectangle),
        CalloutBodyStyle(Kind::RoundedRect),
        CalloutBodyStyle(Kind::Ellipse),
        CalloutBodyStyle(Kind::Cloud),
        CalloutBodyStyle(Kind::Pow),
        CalloutBodyStyle(Kind::CurvyArrow),
        CalloutBodyStyle(Kind::Arrow),
        CalloutBodyStyle(Kind::DoubleHeadedArrow),
        CalloutBodyStyle(Kind::IndentedArrow),
        CalloutBodyStyle(Kind::NarrowingArrow),
        CalloutBodyStyle(Kind::Note),
        CalloutBodyStyle(Kind::BasicSpeechBubble1),
        CalloutBodyStyle(Kind::BasicSpeechBubble2),
        CalloutBodyStyle(Kind::BasicThoughtBubble1),
        CalloutBodyStyle(Kind::BasicThoughtBubble2),
        CalloutBodyStyle(Kind::BasicTextArrow),
        CalloutBodyStyle(Kind::BasicTextArrow2),
        CalloutBodyStyle(Kind::NoShape),
    };
    return all;
}

float f32(double v) {
    return SinglePrecision::toFloat(v);
}

// Shrinks by a at the left and right and by b at the bottom and top; the size may go
// negative.
QRectF inset(const QRectF& r, double a, double b) {
    return QRectF(r.x() + a, r.y() + b, r.width() - 2 * a, r.height() - 2 * b);
}

QRectF clamp(const QRectF& r) {
    return QRectF(r.x(), r.y(), std::max(0.0, r.width()), std::max(0.0, r.height()));
}

bool firstPointLeftOfSecond(const CalloutGraphic& g) {
    const QList<QPointF> p = g.points();
    return p.size() >= 2 && p[0].x() < p[1].x();
}

bool firstPointAboveSecond(const CalloutGraphic& g) {
    const QList<QPointF> p = g.points();
    return p.size() >= 2 && p[0].y() > p[1].y();
}

} // namespace

CalloutBodyStyle::CalloutBodyStyle(Kind kind) : m_kind(kind) {}

const CalloutBodyStyle* CalloutBodyStyle::style(Kind kind) {
    return &instances().at(size_t(kind));
}

const CalloutBodyStyle* CalloutBodyStyle::styleNamed(const QString& className) {
    for (const CalloutBodyStyle& s : instances())
        if (s.className() == className)
            return &s;
    return nullptr;
}

QList<const CalloutBodyStyle*> CalloutBodyStyle::allStyles() {
    QList<const CalloutBodyStyle*> list;
    for (const CalloutBodyStyle& s : instances())
        list.append(&s);
    return list;
}

QStringList CalloutBodyStyle::archiveClassNames() {
    QStringList names;
    for (const CalloutBodyStyle& s : instances())
        names.append(s.className());
    return names;
}

void CalloutBodyStyle::registerArchiveClasses() {
    for (const CalloutBodyStyle& s : instances()) {
        Platform::ArchiveClass archiveClass;
        archiveClass.name = s.className();
        archiveClass.classes = {s.className(), QStringLiteral("NSObject")};
        const Kind kind = s.kind();
        archiveClass.make = [kind] { return std::make_shared<CalloutBodyStyle>(kind); };
        archiveClass.decode = [](Platform::Object&, Platform::KeyedUnarchiver&) { return true; };
        archiveClass.encode = [](const Platform::Object&, Platform::KeyedArchiver&) {};
        Platform::ArchiveClassRegistry::registerClass(archiveClass);
    }
}

QString CalloutBodyStyle::className() const {
    return QLatin1String(traits(m_kind).name);
}

bool CalloutBodyStyle::supportsTail() const {
    return traits(m_kind).tail;
}

bool CalloutBodyStyle::supportsControlPoints() const {
    return traits(m_kind).controlPoints;
}

bool CalloutBodyStyle::drawsBody() const {
    return traits(m_kind).drawsBody;
}

bool CalloutBodyStyle::shouldFlipHorizontally() const {
    return traits(m_kind).flipH;
}

bool CalloutBodyStyle::shouldFlipVertically() const {
    return traits(m_kind).flipV;
}

std::optional<QPointF> CalloutBodyStyle::defaultControlPoint() const {
    return traits(m_kind).defaultControl;
}

std::optional<QPointF> CalloutBodyStyle::constrainControlPoint(const QPointF& point) const {
    const Traits& t = traits(m_kind);
    if (!t.clampX)
        return std::nullopt;
    return QPointF(t.clampX->clamp(point.x()), t.clampY ? t.clampY->clamp(point.y()) : 1.0);
}

std::optional<QPointF> CalloutBodyStyle::flipPoint(const QPointF& point,
                                                   const CalloutGraphic& graphic) const {
    const Flip flip = traits(m_kind).flip;
    if (flip == Flip::None)
        return std::nullopt;
    QPointF p = point;
    if (firstPointLeftOfSecond(graphic))
        p.setX(1 - p.x());
    if (flip == Flip::MirrorXY && firstPointAboveSecond(graphic))
        p.setY(1 - p.y());
    return p;
}

QRectF CalloutBodyStyle::textRectForGraphic(const CalloutGraphic& graphic) const {
    const QRectF box = graphic.bodyBox();
    const double X = box.x(), W = box.width(), H = box.height();
    const double hs = f32(double(graphic.strokeWidth()) / 2);
    const QPointF c = graphic.firstControlPoint().value_or(kArrowHandle);
    const double cx = c.x(), cy = c.y(), k = 1 - cx;
    switch (m_kind) {
    case Kind::Rectangle:
        return inset(box, 0.05 * W + hs, hs + 7);
    case Kind::RoundedRect: {
        const double a = k * W, b = k * H;
        const QRectF r = inset(box, a - f32(a * 1.4142 / 2) + 5, b - f32(b * 1.4142 / 2) + 5);
        return clamp(inset(r, hs, hs));
    }
    case Kind::Ellipse: {
        const double a = std::trunc(W / 2), b = std::trunc(H / 2);
        const QRectF r = inset(box, a - f32(a * 1.4142 / 2), b - f32(b * 1.4142 / 2));
        return clamp(inset(r, hs, hs));
    }
    case Kind::Cloud: {
        const QRectF r(box.x(), box.y(), std::max(0.0, W), std::max(0.0, H));
        return inset(r, 0.1 * r.width() + hs + 3, 0.23 * r.height() + hs + 3);
    }
    case Kind::Pow: {
        QRectF r = inset(box, 0.22 * W + hs, 0.28 * H + hs);
        r.translate(0, 0.04 * r.height());
        return clamp(r);
    }
    case Kind::CurvyArrow: {
        QRectF r = inset(box, 0.25 * W + hs, 0.4 * H + hs);
        r.translate(0.08 * W, 0.22 * H);
        return clamp(r);
    }
    case Kind::Arrow:
    case Kind::NarrowingArrow: {
        QRectF r = inset(box, k * W / 2 + hs, (1 - cy + 0.05) * H + hs);
        r.translate(0.02 * W - k * W / 2, 0);
        return clamp(r);
    }
    case Kind::DoubleHeadedArrow:
        return clamp(inset(box, k * W + hs, (1 - cy + 0.05) * H + hs));
    case Kind::IndentedArrow: {
        QRectF r = inset(box, (k + 0.13) * W / 2 + hs, (1 - cy + 0.05) * H + hs);
        r.translate(0.08 * W - k * W / 2, 0);
        return clamp(r);
    }
    case Kind::Note: {
        const double f = cx * W, g = (1 - cy) * H;
        QRectF r = box;
        if (f > g)
            r.setHeight(r.height() - g);
        else
            r = QRectF(r.x() + f, r.y(), r.width() - f, r.height());
        return clamp(inset(r, 0.05 * r.width() + hs, 0.05 * r.height() + hs));
    }
    case Kind::BasicSpeechBubble1:
    case Kind::BasicSpeechBubble2: {
        const QRectF r(box.x(), box.y(), std::max(0.0, W), std::max(0.0, H));
        return inset(r, 0.05 * r.width() + hs + 3, 0.05 * r.height() + hs + 3);
    }
    case Kind::BasicThoughtBubble1:
    case Kind::BasicThoughtBubble2: {
        const QRectF r(box.x(), box.y(), std::max(0.0, W), std::max(0.0, H - (0.3 * H + hs)));
        return inset(r, 0.2 * W + hs + 3, 0);
    }
    case Kind::BasicTextArrow: {
        const QRectF r(X + 0.12 * W + hs, box.y(),
                       std::max(0.0, W - (0.27 * W + hs) - (0.12 * W + hs)), std::max(0.0, H));
        return inset(r, 3, 0.24 * H + hs);
    }
    case Kind::BasicTextArrow2: {
        const QRectF r(X + hs, box.y(), std::max(0.0, W - (0.27 * W + hs) - hs), std::max(0.0, H));
        return inset(r, 3, 0.25 * H + hs);
    }
    case Kind::NoShape:
        return box;
    }
    return box;
}

BezierPath CalloutBodyStyle::bodyPathForGraphic(const CalloutGraphic& graphic) const {
    namespace A = BezierPathAdditions;
    namespace V = BezierPathVistrelCommon;
    const QRectF box = graphic.bodyBox();
    const QPointF c = graphic.firstControlPoint().value_or(kArrowHandle);
    switch (m_kind) {
    case Kind::Rectangle:
    case Kind::NoShape:
        return BezierPath::withRect(box);
    case Kind::RoundedRect:
        return A::bezierPathWithRoundedRect(box, c);
    case Kind::Ellipse:
        return BezierPath::withOvalInRect(box);
    case Kind::Cloud:
        return A::bezierPathWithCloudInRect(box);
    case Kind::Pow:
        return A::bezierPathWithPowInRect(box);
    case Kind::CurvyArrow:
        return A::bezierPathWithCurvyArrowInRect(box, c);
    case Kind::Arrow:
        return A::bezierPathWithArrowInRect(box, c);
    case Kind::DoubleHeadedArrow:
        return A::bezierPathWithDoubleEndedArrowInRect(box, c);
    case Kind::IndentedArrow:
        return A::bezierPathWithIndentedArrowInRect(box, c);
    case Kind::NarrowingArrow:
        return A::bezierPathWithNarrowingArrowInRect(box, c);
    case Kind::Note: {
        BezierPath path = A::bezierPathWithNoteInRect(box, c);
        path.setWindingRule(BezierPath::WindingRule::NonZero);
        return path;
    }
    case Kind::BasicSpeechBubble1:
        return BezierPath::withRoundedRect(box, box.height() / 2, box.height() / 2);
    case Kind::BasicSpeechBubble2:
        return A::bezierPathWithBasicSpeechBubble2InRect(box);
    case Kind::BasicThoughtBubble1:
    case Kind::BasicThoughtBubble2:
        return A::bezierPathWithBasicThoughtBubbleInRect(box);
    case Kind::BasicTextArrow:
        return V::bezierPathWithBasicTextArrow1InRect(box);
    case Kind::BasicTextArrow2:
        return V::bezierPathWithBasicTextArrow2InRect(box);
    }
    return BezierPath::withRect(box);
}
