#include "QuorbitEditor/Annotations/CalloutGraphic.h"

#include "Common/VistrelCommon/Files/NumberedFolderItems.h"
#include "Common/VistrelCommon/Geometry/BezierPathAdditions.h"
#include "Common/VistrelCommon/Geometry/BezierPathGeometry.h"
#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/ArchivePlaceholder.h"
#include "Platform/Archive/BraceStrings.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/PropertyTable.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/CalloutBodyStyle.h"
#include "QuorbitEditor/Annotations/CalloutTailStyle.h"

#include <QPainterPathStroker>

#include <array>
#include <cmath>
#include <functional>

using Kind = CalloutBodyStyle::Kind;
using Platform::BezierPath;

namespace {

const QString kVersionKey = QStringLiteral("_shapeGraphicVersion");
const QString kTailWidthKey = QStringLiteral("_tailWidth");
const QString kCornerRadiusXKey = QStringLiteral("_cornerRadiusX");
const QString kCornerRadiusYKey = QStringLiteral("_cornerRadiusY");
const QString kTextPaddingKey = QStringLiteral("textPadding");
const QString kBodyStyleKey = QStringLiteral("_calloutBodyStyle");
const QString kBodyStyleNumKey = QStringLiteral("_calloutBodyStyleNum");
const QString kTailStyleKey = QStringLiteral("_calloutTailStyleEnum");
const QString kTailPointsKey = QStringLiteral("_tailPoints");
const QString kControlPointsKey = QStringLiteral("_controlPoints");

const QString kTailPoints = QStringLiteral("tailPoints");
const QString kControlPoints = QStringLiteral("controlPoints");
const QString kTailCount = QStringLiteral("tailCount");
const QString kBodyStyleNum = QStringLiteral("bodyStyleNum");
const QString kTailStyleNum = QStringLiteral("tailStyleNum");
const QString kTailWidthRatio = QStringLiteral("tailWidthRatio");
const QString kCornerRadiusX = QStringLiteral("cornerRadiusX");
const QString kCornerRadiusY = QStringLiteral("cornerRadiusY");
const QString kTextPadding = QStringLiteral("textPadding");
const QString kFlipVerticalAction = QStringLiteral("flipVertical:");

const std::array<CalloutGraphic::BodyNumber, CalloutGraphic::kBodyNumberCount>& bodyTable() {
    auto s = [](Kind k) { return CalloutBodyStyle::style(k); };
    static const std::array<CalloutGraphic::BodyNumber, CalloutGraphic::kBodyNumberCount> table = {{
        {s(Kind::Rectangle), 1},
        {s(Kind::RoundedRect), 1},
        {s(Kind::Ellipse), 1},
        {s(Kind::Cloud), 1},
        {s(Kind::Pow), 1},
        {s(Kind::CurvyArrow), 1},
        {s(Kind::Arrow), 1},
        {s(Kind::DoubleHeadedArrow), 1},
        {s(Kind::IndentedArrow), 1},
        {s(Kind::NarrowingArrow), 1},
        {s(Kind::Note), 1},
        {s(Kind::Cloud), 2},
        {s(Kind::Ellipse), 3},
        {s(Kind::BasicSpeechBubble1), 4},
        {s(Kind::BasicSpeechBubble2), 4},
        {s(Kind::BasicThoughtBubble1), 4},
        {s(Kind::BasicThoughtBubble2), 5},
        {s(Kind::BasicTextArrow), 4},
        {s(Kind::BasicTextArrow2), 4},
        {s(Kind::NoShape), 1},
        {s(Kind::NoShape), 1},
    }};
    return table;
}

QVariantList pointStrings(const QList<QPointF>& points) {
    QVariantList list;
    for (const QPointF& p : points)
        list.append(Platform::BraceStrings::fromPoint(p));
    return list;
}

// A list of point strings; entries that do not read as points are left out and logged.
// None when the value is not a list.
std::optional<QList<QPointF>> pointsFromStrings(const QVariant& value) {
    if (!value.isValid())
        return QList<QPointF>();
    if (!value.canConvert<QVariantList>() || value.metaType() == QMetaType::fromType<QString>())
        return std::nullopt;
    QList<QPointF> points;
    for (const QVariant& entry : value.toList()) {
        const auto point = Platform::BraceStrings::toPoint(entry.toString());
        if (point)
            points.append(*point);
        else
            Platform::log(QStringLiteral("Ignoring a callout point that is not a point: %@"),
                          entry.toString());
    }
    return points;
}

QList<QPointF> pointListFrom(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QList<QPointF>>())
        return value.value<QList<QPointF>>();
    QList<QPointF> points;
    for (const QVariant& v : value.toList())
        points.append(v.toPointF());
    return points;
}

QPointF turned(const QPointF& point, const QPointF& centre, double degrees) {
    const double a = qDegreesToRadians(degrees);
    const double x = point.x() - centre.x(), y = point.y() - centre.y();
    return QPointF(centre.x() + x * std::cos(a) - y * std::sin(a),
                   centre.y() + x * std::sin(a) + y * std::cos(a));
}

QPainterPath strokedOutline(const BezierPath& path, double width) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    return stroker.createStroke(path.path());
}

// The path with its curves replaced by lines that stray at most `tolerance` from them. The
// boolean union flattens curves far finer than an outline needs, and stroking the hundreds
// of segments it leaves costs ten times the curves it came from.
QPainterPath flattened(const QPainterPath& path, double tolerance) {
    QPainterPath out;
    out.setFillRule(path.fillRule());
    std::function<void(const QPointF&, const QPointF&, const QPointF&, const QPointF&, int)> cubic =
        [&](const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d, int depth) {
            const QPointF chord = d - a;
            const double length = std::hypot(chord.x(), chord.y());
            auto distance = [&](const QPointF& p) {
                if (length == 0)
                    return std::hypot(p.x() - a.x(), p.y() - a.y());
                return std::abs((p.x() - a.x()) * chord.y() - (p.y() - a.y()) * chord.x()) / length;
            };
            // A cubic strays from its chord by at most 3/4 of its control points' distance.
            if (depth >= 12 || 0.75 * std::max(distance(b), distance(c)) <= tolerance) {
                out.lineTo(d);
                return;
            }
            const QPointF ab = (a + b) / 2, bc = (b + c) / 2, cd = (c + d) / 2;
            const QPointF abc = (ab + bc) / 2, bcd = (bc + cd) / 2, m = (abc + bcd) / 2;
            cubic(a, ab, abc, m, depth + 1);
            cubic(m, bcd, cd, d, depth + 1);
        };
    QPointF current;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            out.moveTo(e);
            current = e;
        } else if (e.isLineTo()) {
            out.lineTo(e);
            current = e;
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            const QPointF end = path.elementAt(i + 2);
            cubic(current, e, path.elementAt(i + 1), end, 0);
            current = end;
            i += 2;
        }
    }
    return out;
}

// Fine enough for a callout seen at several times its size.
constexpr double kUnionTolerance = 0.1;

bool hasVisibleAlpha(const std::optional<Platform::Color>& color) {
    return color && color->resolved().alpha() != 0;
}

} // namespace

CalloutGraphic::CalloutGraphic() : m_bodyStyle(CalloutBodyStyle::style(Kind::Ellipse)) {
    setFillColor(Platform::Color::white(1));
    setToolType(ToolCallout);
}

CalloutGraphic::CalloutGraphic(const QPointF& point, bool supportsTails) : CalloutGraphic() {
    setPoints({point, point});
    if (supportsTails)
        setTailPoints({point});
}

QString CalloutGraphic::className() const {
    return QStringLiteral("CalloutGraphic");
}

bool CalloutGraphic::isKindOfClass(const QString& name) const {
    return name == QStringLiteral("CalloutGraphic") || TextGraphicBase::isKindOfClass(name);
}

const Platform::PropertyTable& CalloutGraphic::propertyTable() const {
    using CG = CalloutGraphic;
    static const Platform::PropertyTable table =
        Platform::PropertyTable(TextGraphicBase::propertyTable())
            .add(kCornerRadiusX, &CG::cornerRadiusX, &CG::setCornerRadiusX)
            .add(kCornerRadiusY, &CG::cornerRadiusY, &CG::setCornerRadiusY)
            .add(kTailWidthRatio, &CG::tailWidthRatio, &CG::setTailWidthRatio)
            .add(kTextPadding, &CG::textPadding, &CG::setTextPadding)
            .add(kBodyStyleNum, &CG::bodyStyleNum, &CG::setBodyStyleNum)
            .add(QStringLiteral("tailStyle"), &CG::tailStyle, &CG::setTailStyle)
            .add(QStringLiteral("currentPointIndex"), &CG::currentPointIndex,
                 &CG::setCurrentPointIndex)
            .add(QStringLiteral("currentControlPointIndex"), &CG::currentControlPointIndex,
                 &CG::setCurrentControlPointIndex)
            .add<QList<QPointF>>(
                kTailPoints,
                [](const Object& o) {
                    return QVariant::fromValue(static_cast<const CG&>(o).tailPoints());
                },
                [](Object& o, const QVariant& v) {
                    static_cast<CG&>(o).setTailPoints(pointListFrom(v));
                })
            .add<QList<QPointF>>(
                kControlPoints,
                [](const Object& o) {
                    return QVariant::fromValue(static_cast<const CG&>(o).controlPoints());
                },
                [](Object& o, const QVariant& v) {
                    static_cast<CG&>(o).setControlPoints(pointListFrom(v));
                })
            .add<QVariant>(
                kTailCount,
                [](const Object& o) { return QVariant(static_cast<const CG&>(o).tailCount()); },
                [](Object& o, const QVariant& v) { static_cast<CG&>(o).setTailCount(v.toInt()); })
            .setNotifiesItself(kTailPoints)
            .addDependency(kTailCount, {kTailPoints});
    return table;
}

QString CalloutGraphic::description() const {
    QString text =
        TextGraphicBase::description() +
        QStringLiteral(" textBounds:(%1)").arg(Platform::BraceStrings::fromRect(textBounds()));
    if (!m_tailPoints.isEmpty()) {
        text += QStringLiteral(" tails(%1):").arg(m_tailPoints.size());
        for (const QPointF& p : m_tailPoints)
            text += QStringLiteral(" <%1>").arg(Platform::BraceStrings::fromPoint(p));
    }
    return text;
}

void CalloutGraphic::registerArchiveClass() {
    Platform::ArchiveClassRegistry::registerClass(makeArchiveClass<CalloutGraphic>(
        QStringLiteral("CalloutGraphic"),
        {QStringLiteral("CalloutGraphic"), QStringLiteral("TextGraphicBase"),
         QStringLiteral("ShapeGraphic"), QStringLiteral("ResizableKnobControl"),
         QStringLiteral("NSObject")}));
    CalloutBodyStyle::registerArchiveClasses();
    CalloutTailStyle::registerArchiveClasses();
}

QStringList CalloutGraphic::archiveClassNames() {
    return QStringList{QStringLiteral("CalloutGraphic")} + CalloutBodyStyle::archiveClassNames() +
           CalloutTailStyle::archiveClassNames();
}

std::optional<CalloutGraphic::BodyNumber> CalloutGraphic::bodyNumber(qint64 number) {
    if (number < 0 || number >= kBodyNumberCount)
        return std::nullopt;
    return bodyTable().at(size_t(number));
}

// Body style.

void CalloutGraphic::setBodyStyleNum(qint64 number) {
    const auto entry = bodyNumber(number);
    if (!entry) {
        Platform::log(QStringLiteral("Ignoring callout body style number %d"), number);
        return;
    }
    m_bodyStyle = entry->style;
    m_tailStyle = entry->tailStyle;
    if (m_bodyStyle->supportsControlPoints())
        if (const auto control = m_bodyStyle->defaultControlPoint())
            setControlPoints({*control});
}

qint64 CalloutGraphic::bodyStyleNum() const {
    if (!m_bodyStyle)
        return 19;
    qint64 first = -1, match = -1;
    int matches = 0;
    for (qint64 n = 0; n < kBodyNumberCount; ++n) {
        const BodyNumber& entry = bodyTable().at(size_t(n));
        if (entry.style != m_bodyStyle)
            continue;
        if (first < 0)
            first = n;
        if (entry.tailStyle == m_tailStyle) {
            match = n;
            ++matches;
        }
    }
    return matches == 1 ? match : first;
}

bool CalloutGraphic::shouldDrawBody() const {
    return m_bodyStyle && m_bodyStyle->drawsBody();
}

bool CalloutGraphic::supportsTails() const {
    return m_bodyStyle && m_bodyStyle->supportsTail();
}

// Text.

void CalloutGraphic::setTextPadding(double padding) {
    const double old = m_textPadding;
    m_textPadding = padding;
    const QRectF box = boundingBox();
    if (padding != old && !(box.width() == 0 && box.height() == 0))
        resizeForLargerText(canvasWidth());
}

double CalloutGraphic::canvasWidth() const {
    if (const Platform::ObjectRef data = documentData())
        return data->valueForKey(QStringLiteral("canvasSize")).toSizeF().width();
    return 0;
}

QRectF CalloutGraphic::textBounds() const {
    if (!m_bodyStyle)
        return QRectF();
    QRectF r = getTextBoundsFromSubGraphicRect(m_bodyStyle->textRectForGraphic(*this),
                                               m_bodyStyle->shouldFlipHorizontally(),
                                               m_bodyStyle->shouldFlipVertically());
    const double p = m_textPadding;
    return QRectF(r.x() + p, r.y() + p, r.width() - 2 * p, r.height() - 2 * p);
}

const Platform::AttributedString& CalloutGraphic::currentText() const {
    removeTextAttributes({kStrokeWidthAttribute, kShadowAttribute});
    return TextGraphicBase::currentText();
}

// Paths.

BezierPath CalloutGraphic::bodyPath() const {
    if (!m_bodyStyle)
        return BezierPath::withRect(bodyBox());
    BezierPath path = m_bodyStyle->bodyPathForGraphic(*this);
    const QList<QPointF> p = points();
    if (p.size() < 2)
        return path;
    if (m_bodyStyle->shouldFlipHorizontally() && p[0].x() < p[1].x())
        path = BezierPathGeometry::mirroredLeftRight(path, path.bounds().center());
    if (m_bodyStyle->shouldFlipVertically() && p[0].y() > p[1].y())
        path = BezierPathGeometry::mirroredTopToBottom(path);
    return path;
}

const CalloutTailStyle* CalloutGraphic::tailStyleClass() const {
    if (m_bodyStyle == CalloutBodyStyle::style(Kind::BasicThoughtBubble2))
        m_tailStyle = 5;
    return CalloutTailStyle::styleForNumber(m_tailStyle);
}

BezierPath CalloutGraphic::tailPathForPoint(const QPointF& tip) const {
    const CalloutTailStyle* tail = tailStyleClass();
    return tail ? tail->tailPathForGraphic(*this, tip) : BezierPath();
}

QPointF CalloutGraphic::tailPathPadding() const {
    const CalloutTailStyle* tail = tailStyleClass();
    return tail ? tail->tailPathPaddingForGraphic(*this) : QPointF();
}

CalloutGraphic::OutlineKey CalloutGraphic::outlineKey() const {
    return {points(),    m_tailPoints,     m_controlPoints, m_bodyStyle,
            m_tailStyle, m_tailWidthRatio, strokeWidth(),   lineStyle()};
}

BezierPath CalloutGraphic::bezierPath() const {
    tailStyleClass(); // settles the tail style of a thought-bubble-2 body before the key
    OutlineKey key = outlineKey();
    if (m_outline && m_outline->first == key)
        return m_outline->second;
    BezierPath body = bodyPath();
    if (supportsTails() && !m_tailPoints.isEmpty()) {
        QPainterPath united = flattened(body.path(), kUnionTolerance);
        bool any = false;
        for (const QPointF& tip : m_tailPoints) {
            const BezierPath tail = tailPathForPoint(tip);
            if (tail.isEmpty())
                continue;
            united = united.united(flattened(tail.path(), kUnionTolerance));
            any = true;
        }
        if (any)
            body = BezierPath(united);
    }
    body.setFlatness(0.4);
    body.setMiterLimit(1.42);
    body.setLineWidth(strokeWidth());
    BezierPathAdditions::setLineStyle(body, int(lineStyle()));
    m_outline.emplace(std::move(key), body);
    return body;
}

QVariantMap CalloutGraphic::drawStyle() const {
    return {{QStringLiteral("body"), QVariant::fromValue(bezierPath())}};
}

// Geometry.

void CalloutGraphic::moveBy(const QPointF& delta) {
    TextGraphicBase::moveBy(delta);
    QList<QPointF> tips = m_tailPoints;
    for (QPointF& p : tips)
        p += delta;
    changeValueForKey(kTailPoints, [&] { m_tailPoints = tips; });
}

void CalloutGraphic::moveCalloutBodyBy(const QPointF& delta) {
    TextGraphicBase::moveBy(delta);
}

void CalloutGraphic::scaleByXbyY(float x, float y) {
    TextGraphicBase::scaleByXbyY(x, y);
    m_cornerRadiusX *= x;
    m_cornerRadiusY *= y;
    QList<QPointF> tips = m_tailPoints;
    for (QPointF& p : tips)
        p = QPointF(p.x() * x, p.y() * y);
    changeValueForKey(kTailPoints, [&] { m_tailPoints = tips; });
}

QTransform CalloutGraphic::applyTransformWithScale(const QPointF& scale) {
    const QTransform t = TextGraphicBase::applyTransformWithScale(scale);
    QList<QPointF> tips = m_tailPoints;
    for (QPointF& p : tips)
        p = t.map(p);
    changeValueForKey(kTailPoints, [&] { m_tailPoints = tips; });
    return t;
}

QRectF CalloutGraphic::rotatedBoundingBox() const {
    QRectF r = TextGraphicBase::rotatedBoundingBox();
    for (const QPointF& tip : m_tailPoints)
        r = expandRectToIncludePoint(r, rotatePoint(tip));
    return r;
}

QRectF CalloutGraphic::expandRectToIncludePoint(const QRectF& rect, const QPointF& point) {
    const double left = std::min(rect.left(), point.x()), right = std::max(rect.right(), point.x());
    const double top = std::min(rect.top(), point.y()), bottom = std::max(rect.bottom(), point.y());
    return QRectF(left, top, right - left, bottom - top);
}

QList<QRectF> CalloutGraphic::dirtyRects() const {
    const QPointF pad = tailPathPadding();
    QList<QRectF> rects = TextGraphicBase::dirtyRects();
    for (QRectF& r : rects)
        r.adjust(-pad.x(), -pad.y(), pad.x(), pad.y());
    return rects;
}

QRectF CalloutGraphic::boundingRectForSnapping() const {
    const BezierPath path = bodyPath();
    if (path.isEmpty())
        return QRectF();
    const QRectF b = path.bounds();
    const double h = strokeWidth() / 2.0;
    const QPointF c = b.center();
    QTransform t;
    t.translate(c.x(), c.y());
    t.rotate(rotation());
    t.scale(b.width() > 0 ? (b.width() + 2 * h) / b.width() : 1,
            b.height() > 0 ? (b.height() + 2 * h) / b.height() : 1);
    t.translate(-c.x(), -c.y());
    return path.transformed(t).bounds();
}

SnapPoints CalloutGraphic::snapReferencePoints() const {
    SnapPoints snap;
    for (const QPointF& p : QuilletHelpers::controlPointsFromRect(boundingRectForSnapping()))
        snap.addPoint(p);
    return snap;
}

bool CalloutGraphic::isInvisible() const {
    return !hasVisibleAlpha(fillColor()) && !hasVisibleAlpha(strokeColor());
}

bool CalloutGraphic::supportsAction(const QString& action) const {
    if (action == kFlipVerticalAction)
        return false;
    return TextGraphicBase::supportsAction(action);
}

// Tails.

void CalloutGraphic::setTailPoints(const QList<QPointF>& points) {
    if (!supportsTails())
        return;
    changeValueForKey(kTailPoints, [&] { m_tailPoints = points; });
}

int CalloutGraphic::tailCount() const {
    if (!supportsTails()) {
        m_tailPoints.clear();
        return 0;
    }
    return int(m_tailPoints.size());
}

void CalloutGraphic::setTailCount(int count) {
    if (!supportsTails())
        count = 0;
    count = std::max(0, count);
    while (tailCount() < count)
        addTail();
    while (tailCount() > count)
        removeTailAtIndex(tailCount() - 1);
}

double CalloutGraphic::getTailYOffset() const {
    return m_tailStyle == 2 || m_tailStyle == 3 ? 20 : 10;
}

void CalloutGraphic::addTail() {
    QPointF start;
    if (!m_tailPoints.isEmpty()) {
        start = m_tailPoints.last();
    } else {
        const QRectF box = bodyBox();
        start = QPointF(box.x(), box.y() - getTailYOffset());
    }
    QList<QPointF> tips = m_tailPoints;
    tips.append(turned(start, centerPoint(), 20));
    setTailPoints(tips);
}

bool CalloutGraphic::setTailPointAtIndex(const QPointF& point, qsizetype index) {
    if (index < 0 || index > m_tailPoints.size()) {
        Platform::log(QStringLiteral("Ignoring callout tail index %d of %d"), qint64(index),
                      qint64(m_tailPoints.size()));
        return false;
    }
    QList<QPointF> tips = m_tailPoints;
    if (index == tips.size())
        tips.append(point);
    else
        tips[index] = point;
    setTailPoints(tips);
    return true;
}

std::optional<QPointF> CalloutGraphic::removeTailAtIndex(qsizetype index) {
    if (index < 0 || index >= m_tailPoints.size())
        return std::nullopt;
    QList<QPointF> tips = m_tailPoints;
    const QPointF removed = tips.takeAt(index);
    changeValueForKey(kTailPoints, [&] { m_tailPoints = tips; });
    return rotatePoint(removed);
}

QList<QPointF> CalloutGraphic::removeDeadTails() {
    QList<QPointF> removed;
    const BezierPath body = bodyPath();
    qsizetype i = 0;
    while (i < m_tailPoints.size()) {
        if (body.containsPoint(m_tailPoints.at(i))) {
            if (const auto tip = removeTailAtIndex(i))
                removed.append(*tip);
        } else {
            ++i;
        }
    }
    return removed;
}

void CalloutGraphic::recreateTailPoints(const QList<QPointF>& tips) {
    const int n = tailCount();
    QList<QPointF> kept;
    for (const QPointF& p : m_tailPoints)
        if (!tips.contains(p))
            kept.append(p);
    changeValueForKey(kTailPoints, [&] { m_tailPoints = kept; });
    for (int i = 1; i < n; ++i)
        addTail();
}

qsizetype CalloutGraphic::tailIndexForPoint(const QPointF& point) const {
    const QPointF p = unrotatePoint(point);
    for (qsizetype i = 0; i < m_tailPoints.size(); ++i)
        if (tailPathForPoint(m_tailPoints.at(i)).containsPoint(p))
            return i;
    return -1;
}

void CalloutGraphic::adjustCalloutSizeToMakeTailVisible() {
    QList<QPointF> p = points();
    if (m_tailPoints.isEmpty() || p.size() < 2)
        return;
    const QPointF t = m_tailPoints.first();
    const double r = m_tailWidthRatio;
    p[1] = t - r * (t - p[0]);
    setPoints(p);
}

void CalloutGraphic::adjustTailsIfInsideBodyByXandY(double dx, double dy) {
    const QRectF box = bodyBox();
    const double minX = std::trunc(box.x()), maxX = std::trunc(box.x() + box.width());
    const double minY = std::trunc(box.y()), maxY = std::trunc(box.y() + box.height());
    const QList<QPointF> tips = m_tailPoints;
    for (qsizetype i = 0; i < tips.size(); ++i) {
        const QPointF& t = tips.at(i);
        if (minX <= t.x() && t.x() <= maxX && minY <= t.y() && t.y() <= maxY)
            setTailPointAtIndex(t + QPointF(dx, dy), i);
    }
}

void CalloutGraphic::resizeForNewTextWithYDelta(double dy) {
    // A delta that grows nothing moves no tail either.
    if (!(dy > 0))
        return;
    const QList<QPointF> p = points();
    bool upwards = false;
    if (m_tailPoints.size() == 1 && p.size() >= 2)
        upwards = std::min(p[0].y(), p[1].y()) > m_tailPoints.first().y();
    growVerticallyByYDelta(dy, upwards);
    adjustTailsIfInsideBodyByXandY(0, -dy);
}

void CalloutGraphic::resizeForNewTextWithXDelta(double dx) {
    if (!(dx > 0))
        return;
    growHorizontallyByXDelta(dx);
    adjustTailsIfInsideBodyByXandY(dx, 0);
}

// Shape handles.

QList<QPointF> CalloutGraphic::controlPoints() const {
    if (!m_controlPoints.isEmpty())
        return m_controlPoints;
    if (m_bodyStyle)
        if (const auto control = m_bodyStyle->defaultControlPoint())
            return {*control};
    return {};
}

void CalloutGraphic::setControlPoints(const QList<QPointF>& points) {
    m_controlPoints = points;
}

std::optional<QPointF> CalloutGraphic::firstControlPoint() const {
    const QList<QPointF> list = controlPoints();
    if (list.isEmpty())
        return std::nullopt;
    return list.first();
}

QPointF CalloutGraphic::bodyPointForPoint(const QPointF& fraction) const {
    QPointF f = fraction;
    if (m_bodyStyle)
        if (const auto flipped = m_bodyStyle->flipPoint(f, *this))
            f = *flipped;
    const QRectF box = bodyBox();
    return QPointF(box.x() + f.x() * box.width(), box.y() + f.y() * box.height());
}

QList<QPointF> CalloutGraphic::controlKnobs() const {
    QList<QPointF> knobs;
    for (const QPointF& f : controlPoints())
        knobs.append(rotatePoint(bodyPointForPoint(f)));
    return knobs;
}

void CalloutGraphic::moveControlPointToPoint(const QPointF& point, quint32) {
    const QRectF box = bodyBox();
    if (box.isEmpty())
        return;
    const QPointF p = unrotatePoint(point);
    QPointF f((p.x() - box.x()) / box.width(), (p.y() - box.y()) / box.height());
    if (m_bodyStyle) {
        if (const auto c = m_bodyStyle->constrainControlPoint(f))
            f = *c;
        if (const auto flipped = m_bodyStyle->flipPoint(f, *this))
            f = *flipped;
    }
    QList<QPointF> list = m_controlPoints;
    if (list.isEmpty())
        list = {f};
    else if (m_currentControlPointIndex < quint64(list.size()))
        list[qsizetype(m_currentControlPointIndex)] = f;
    else
        return;
    setControlPoints(list);
}

// Knobs.

QList<QPointF> CalloutGraphic::tailKnobs() const {
    QList<QPointF> knobs;
    for (const QPointF& tip : m_tailPoints)
        knobs.append(rotatePoint(tip));
    return knobs;
}

QPointF CalloutGraphic::newTailKnob() const {
    QPointF p = bodyPointForPoint(QPointF(0.75, 0));
    const QPainterPath outline = strokedOutline(bodyPath(), strokeWidth());
    const QRectF box = bodyBox();
    if (!outline.contains(p)) {
        while (box.contains(p)) {
            p.ry() += 1;
            if (outline.contains(p))
                break;
        }
    }
    return rotatePoint(p);
}

QList<QPointF> CalloutGraphic::hotKnobs() const {
    QList<QPointF> knobs;
    if (supportsTails()) {
        knobs = tailKnobs();
        knobs.append(newTailKnob());
        if (!isBeingEdited())
            knobs.append(moveEntireCalloutKnob());
    }
    if (m_bodyStyle && m_bodyStyle->supportsControlPoints())
        knobs.append(controlKnobs());
    return knobs;
}

QList<QRectF> CalloutGraphic::hotKnobRectsWithTolerance(float tolerance) const {
    const QPointF centre = moveEntireCalloutKnob();
    QList<QPointF> knobs = hotKnobs();
    knobs.removeAll(centre);
    QList<QRectF> rects = rectsForKnobs(knobs, tolerance);
    rects.append(knobRectForPoint(centre, 8));
    return rects;
}

QList<QRectF> CalloutGraphic::tailKnobRectsWithTolerance(float tolerance) const {
    if (!supportsTails())
        return {};
    return rectsForKnobs(tailKnobs(), tolerance);
}

QList<QRectF> CalloutGraphic::controlKnobRectsWithTolerance(float tolerance) const {
    if (!m_bodyStyle || !m_bodyStyle->supportsControlPoints())
        return {};
    return rectsForKnobs(controlKnobs(), tolerance);
}

ResizableKnobControl::KnobMover CalloutGraphic::grabKnobModifierUnderPoint(const QPointF& point,
                                                                           float tolerance) const {
    if (KnobMover mover = TextGraphicBase::grabKnobModifierUnderPoint(point, tolerance))
        return mover;
    auto* self = const_cast<CalloutGraphic*>(this);
    const QList<QRectF> tails = tailKnobRectsWithTolerance(tolerance);
    for (qsizetype i = 0; i < tails.size(); ++i) {
        if (tails.at(i).contains(point)) {
            self->m_currentPointIndex = quint64(i);
            return static_cast<KnobMover>(&CalloutGraphic::moveTailPointToPoint);
        }
    }
    const QList<QRectF> controls = controlKnobRectsWithTolerance(tolerance);
    for (qsizetype i = 0; i < controls.size(); ++i) {
        if (controls.at(i).contains(point)) {
            self->m_currentControlPointIndex = quint64(i);
            return static_cast<KnobMover>(&CalloutGraphic::moveControlPointToPoint);
        }
    }
    if (knobRectForPoint(moveEntireCalloutKnob(), 8).contains(point)) {
        self->m_currentPointIndex = quint64(m_tailPoints.size());
        return static_cast<KnobMover>(&CalloutGraphic::moveEntireCallOutToPoint);
    }
    if (knobRectForPoint(newTailKnob(), tolerance).contains(point)) {
        self->m_currentPointIndex = quint64(m_tailPoints.size());
        return static_cast<KnobMover>(&CalloutGraphic::moveTailPointToPoint);
    }
    return nullptr;
}

void CalloutGraphic::moveTailPointToPoint(const QPointF& point, quint32) {
    if (m_currentPointIndex == quint64(tailCount()))
        addTail();
    setTailPointAtIndex(unrotatePoint(point), qsizetype(m_currentPointIndex));
}

void CalloutGraphic::moveEntireCallOutToPoint(const QPointF& point, quint32) {
    const QPointF c = centerPoint();
    moveCalloutBodyBy(
        QPointF(qint32(std::trunc(point.x() - c.x())), qint32(std::trunc(point.y() - c.y()))));
}

QPointF CalloutGraphic::destPointForAspectMoveWithNewPoint(const QPointF& newPoint,
                                                           const QPointF& movedPoint) const {
    const QPointF reference =
        supportsTails() && !m_tailPoints.isEmpty() ? m_tailPoints.first() : movedPoint;
    return ResizableKnobControl::destPointForAspectMoveWithNewPoint(newPoint, movedPoint,
                                                                    reference);
}

// Hit testing.

bool CalloutGraphic::hitTest(const QPointF& point, float tolerance) const {
    const QPointF q = isRotated() ? unrotatePoint(point) : point;
    const BezierPath body = bodyPath();
    if (body.containsPoint(q))
        return true;
    QList<BezierPath> tails;
    if (supportsTails())
        for (const QPointF& tip : m_tailPoints)
            tails.append(tailPathForPoint(tip));
    for (const BezierPath& tail : tails)
        if (tail.containsPoint(q))
            return true;
    const double s = strokeWidth();
    if (strokedOutline(body, s).contains(q))
        return true;
    for (const BezierPath& tail : tails)
        if (strokedOutline(tail, s).contains(q))
            return true;
    for (const QRectF& r : knobRectsWithTolerance(tolerance))
        if (r.contains(q))
            return true;
    return false;
}

// Undo and observation.

QVariantMap CalloutGraphic::undoableKnobs() const {
    QVariantMap knobs = TextGraphicBase::undoableKnobs();
    knobs.insert(kTailPointsKey, QVariant::fromValue(m_tailPoints));
    knobs.insert(kControlPointsKey, QVariant::fromValue(controlPoints()));
    return knobs;
}

void CalloutGraphic::setupUndoableKnobs(const QVariantMap& knobs,
                                        Platform::UndoManager& undoManager, const void* target,
                                        const ChangeKeyPath& changeKeyPath) {
    const auto self = std::static_pointer_cast<ShapeGraphic>(weak_from_this().lock());
    if (self) {
        undoManager.registerStep(
            target, knobStep(self, kTailPoints, knobs.value(kTailPointsKey), changeKeyPath));
        undoManager.registerStep(
            target, knobStep(self, kControlPoints, knobs.value(kControlPointsKey), changeKeyPath));
    }
    TextGraphicBase::setupUndoableKnobs(knobs, undoManager, target, changeKeyPath);
}

void CalloutGraphic::startObservingWithObserver(const void* observer,
                                                const Platform::KeyValueObserver& handler) {
    TextGraphicBase::startObservingWithObserver(observer, handler);
    addObserver(observer, kTailPoints,
                Platform::KeyValueObservingOld | Platform::KeyValueObservingPrior, handler);
}

void CalloutGraphic::stopObservingWithObserver(const void* observer) {
    TextGraphicBase::stopObservingWithObserver(observer);
    safeRemoveObserver(observer, kTailPoints);
}

// Tool properties.

QSet<QString> CalloutGraphic::setOfToolModifyableKeys() const {
    QSet<QString> keys = TextGraphicBase::setOfToolModifyableKeys();
    keys.unite({kCornerRadiusX, kCornerRadiusY, kTailWidthRatio, kControlPoints, kTailCount,
                kBodyStyleNum, kTailStyleNum, kTextPadding});
    return keys;
}

QSet<QString> CalloutGraphic::setOfIgnoredToolModifyableKeys() const {
    return {QStringLiteral("fontStrokeColor"), QStringLiteral("fontStrokeWidth")};
}

QSet<QString> CalloutGraphic::setOfFloatyPropertyKeys() const {
    return {kBodyStyleNum, QStringLiteral("fillColor"), QStringLiteral("strokeColor"),
            QStringLiteral("strokeWidth")};
}

void CalloutGraphic::copyToolModifyableKeysFrom(const ShapeGraphic& other) {
    if (other.isKindOfClass(QStringLiteral("CalloutGraphic")))
        setValue(other.valueForKey(kBodyStyleNum), kBodyStyleNum);
    TextGraphicBase::copyToolModifyableKeysFrom(other);
}

// Archive.

void CalloutGraphic::encodeWithCoder(Platform::KeyedArchiver& coder) const {
    TextGraphicBase::encodeWithCoder(coder);
    coder.encodeFloat(m_tailWidthRatio, kTailWidthKey);
    coder.encodeFloat(m_cornerRadiusX, kCornerRadiusXKey);
    coder.encodeFloat(m_cornerRadiusY, kCornerRadiusYKey);
    coder.encodeFloat(float(m_textPadding), kTextPaddingKey);
    // Older readers find a body here; the number below is what is read.
    coder.encodeObject(
        Platform::toVariant(std::make_shared<CalloutBodyStyle>(CalloutBodyStyle::Kind::Ellipse)),
        kBodyStyleKey);
    coder.encodeInt(qint32(bodyStyleNum()), kBodyStyleNumKey);
    coder.encodeInt(qint32(m_tailStyle), kTailStyleKey);
    coder.encodeObject(pointStrings(m_tailPoints), kTailPointsKey);
    coder.encodeObject(pointStrings(m_controlPoints), kControlPointsKey);
}

bool CalloutGraphic::initWithCoder(Platform::KeyedUnarchiver& coder) {
    if (!TextGraphicBase::initWithCoder(coder))
        return false;
    const float version = coder.decodeFloat(kVersionKey);
    m_tailWidthRatio = 1.1 > double(version) ? 0.3f : coder.decodeFloat(kTailWidthKey);
    // Stored as it is: resizing here would measure with the default body and no canvas, and
    // opening a file would change the callout it holds.
    m_textPadding = coder.decodeFloat(kTextPaddingKey);
    m_cornerRadiusX = coder.decodeFloat(kCornerRadiusXKey);
    m_cornerRadiusY = coder.decodeFloat(kCornerRadiusYKey);

    if (coder.containsValueForKey(kBodyStyleNumKey)) {
        const auto entry = bodyNumber(coder.decodeInt(kBodyStyleNumKey));
        m_bodyStyle = entry ? entry->style : nullptr;
    } else if (coder.containsValueForKey(kBodyStyleKey)) {
        const Platform::ObjectRef stored =
            Platform::objectFromVariant(coder.decodeObject(kBodyStyleKey));
        const CalloutBodyStyle* style = nullptr;
        if (const auto body = std::dynamic_pointer_cast<CalloutBodyStyle>(stored))
            style = CalloutBodyStyle::styleNamed(body->className());
        else if (const auto placeholder =
                     std::dynamic_pointer_cast<Platform::ArchivePlaceholder>(stored))
            style = CalloutBodyStyle::styleNamed(placeholder->archivedClassName());
        m_bodyStyle = style ? style : CalloutBodyStyle::style(Kind::Ellipse);
    } else {
        m_bodyStyle = CalloutBodyStyle::style(Kind::Ellipse);
    }

    m_tailStyle = 1;
    if (coder.containsValueForKey(kTailStyleKey)) {
        const qint64 stored = coder.decodeInt(kTailStyleKey);
        if (stored >= 0 && stored <= 5)
            m_tailStyle = quint64(stored);
        else if (m_bodyStyle == CalloutBodyStyle::style(Kind::NoShape))
            m_bodyStyle = CalloutBodyStyle::style(Kind::Ellipse);
    }

    const auto tails = pointsFromStrings(coder.decodeObject(kTailPointsKey));
    const auto controls = pointsFromStrings(coder.decodeObject(kControlPointsKey));
    if (!tails || !controls) {
        coder.fail(Platform::KeyedUnarchiver::WrongKind,
                   QStringLiteral("The callout's tail or control points are not a list."));
        return false;
    }
    m_tailPoints.clear();
    setTailPoints(*tails);
    setControlPoints(*controls);
    return !coder.hasFailed();
}

std::shared_ptr<ShapeGraphic> CalloutGraphic::makeInstance() const {
    return std::make_shared<CalloutGraphic>();
}

void CalloutGraphic::copyValuesInto(ShapeGraphic& copy) const {
    TextGraphicBase::copyValuesInto(copy);
    auto& c = static_cast<CalloutGraphic&>(copy);
    c.m_tailWidthRatio = m_tailWidthRatio;
    c.m_cornerRadiusX = m_cornerRadiusX;
    c.m_cornerRadiusY = m_cornerRadiusY;
    // The padding is taken over without resizing: the copy has no document yet, and a copy
    // must keep the source's geometry.
    c.m_textPadding = m_textPadding;
    c.m_bodyStyle = m_bodyStyle;
    c.setTailPoints(m_tailPoints);
    c.setControlPoints(m_controlPoints);
    c.m_tailStyle = m_tailStyle;
}
