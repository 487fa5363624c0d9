/*
 * Cuts a wave, shark-tooth or torn outline into chosen sides of a rectangle and hands it out as
 * one closed path. The rectangle, sides, style, size and seed decide the outline: corners are
 * pulled in on the cut sides, then joined clockwise by patterned or straight lines. The finished
 * path is kept with the rectangle it was built for, and that rectangle is the sole test of whether
 * it still fits, so setters must drop the path themselves. Moving and scaling transform the kept
 * path instead of rebuilding it. Archiving stores the seed and a current path, so a torn edge
 * keeps its shape.
 */
#include "Common/Effects/EdgeEffect.h"

#include "Common/VistrelCommon/Geometry/BezierPathAdditions.h"
#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/PropertyTable.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTransform>

#include <cmath>

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("EdgeEffect", text);
}

const QString kSides = QStringLiteral("edgeEffectSides");
const QString kStyle = QStringLiteral("edgeEffectStyle");
const QString kSize = QStringLiteral("edgeEffectSize");

// Each side tears from its own stream of the effect's seed, so the four sides differ.
std::uint32_t sideSeed(std::uint32_t seed, int side) {
    // The side is its index in edgeEffectPath's drawing order (0 left, 1 top, 2 right, 3 bottom),
    // so reordering that table would change the tears of existing seeds. Adding 1 keeps side 0
    // from using the bare seed; the unsigned product simply wraps.
    return seed ^ (0x9E3779B9u * std::uint32_t(side + 1));
}

} // namespace

// A new effect draws a random seed; copyEffect and the decoder then replace it with the stored
// one, if there is one.
EdgeEffect::EdgeEffect() : m_seed(QRandomGenerator::global()->generate()) {}

const Platform::PropertyTable& EdgeEffect::propertyTable() const {
    // Built once, on the first call, starting from the base class's entries. The three keys are
    // marked as notifying themselves because their setters already go through changeValueForKey.
    static const Platform::PropertyTable table =
        Platform::PropertyTable(BaseEffect::propertyTable())
            .add(kSides, &EdgeEffect::edgeEffectSides, &EdgeEffect::setEdgeEffectSides)
            .add(kStyle, &EdgeEffect::edgeEffectStyle, &EdgeEffect::setEdgeEffectStyle)
            .add(kSize, &EdgeEffect::edgeEffectSize, &EdgeEffect::setEdgeEffectSize)
            .setNotifiesItself(kSides)
            .setNotifiesItself(kStyle)
            .setNotifiesItself(kSize);
    return table;
}

QStringList EdgeEffect::effectModifiableKeys() const {
    return {kSides, kStyle, kSize};
}

bool EdgeEffect::hasEqualSettings(const BaseEffect& other) const {
    // The getters of effectModifiableKeys, in its order.
    const auto& that = static_cast<const EdgeEffect&>(other);
    // The seed is not compared, so two torn effects with different outlines count as equal when
    // sides, style and size match. The cast is unchecked: the caller must pass an EdgeEffect.
    return edgeEffectSides() == that.edgeEffectSides() &&
           edgeEffectStyle() == that.edgeEffectStyle() && edgeEffectSize() == that.edgeEffectSize();
}

QString EdgeEffect::humanReadableName() const {
    return tr("Edges");
}

QString EdgeEffect::quickStyleTooltip() const {
    // A wave on the left and top sides reads "Wave - ( ← ↑ )" when untranslated.
    return tr("%1 - %2").arg(humanReadableStyle(), humanReadableSides());
}

QString EdgeEffect::descriptionTooltip() const {
    return tr("Add an edge effect to one or more sides of an image.");
}

QString EdgeEffect::actionableTooltip() const {
    return tr("Click to add or remove an edge effect.");
}

QString EdgeEffect::humanReadableStyle() const {
    switch (m_style) {
    case Wave:
        return tr("Wave");
    case Shark:
        return tr("Shark");
    case Torn:
        return tr("Torn");
    // Reachable, since the style setter and the decoder accept any number; the effect's general
    // name stands in.
    default:
        return humanReadableName();
    }
}

QString EdgeEffect::humanReadableSides() const {
    if ((m_sides & (Left | Right | Top | Bottom)) == 0)
        return tr("No Sides");
    QString text = tr("( ");
    if (effectAppliesToLeftSide())
        text += tr("← ");
    if (effectAppliesToRightSide())
        text += tr("➞ ");
    if (effectAppliesToTopSide())
        text += tr("↑ ");
    if (effectAppliesToBottomSide())
        text += tr("↓ ");
    return text + tr(")");
}

void EdgeEffect::setEdgeEffectSides(quint32 sides) {
    // Unknown bits go before the comparison, so a value differing only in those neither drops the
    // path nor notifies.
    sides &= Left | Right | Top | Bottom;
    if (sides == m_sides)
        return;
    // edgeEffectPath checks just the rectangle of the kept path, so without this it would go on
    // returning the outline of the old sides.
    discardPath();
    changeValueForKey(kSides, [&] { m_sides = sides; });
}

void EdgeEffect::setEdgeEffectStyle(quint32 style) {
    if (style == m_style)
        return;
    discardPath();
    changeValueForKey(kStyle, [&] { m_style = style; });
}

void EdgeEffect::setEdgeEffectSize(float size) {
    // A refused length leaves the size and the kept path as they were, with no notification.
    if (size == m_size || !isAcceptableLength(size))
        return;
    discardPath();
    changeValueForKey(kSize, [&] { m_size = size; });
}

float EdgeEffect::effectiveEffectSize() const {
    const QRectF r = targetRect();
    // Capping at a third of the width and height keeps opposite cut sides from meeting: size 30 on
    // a 60 by 300 rectangle gives 20. m_size itself stays 30, so a larger rectangle gets the full
    // size again.
    return float(std::min({double(m_size), r.width() / 3.0, r.height() / 3.0}));
}

void EdgeEffect::createEdgeEffectPoints() {
    const QRectF r = targetRect();
    // Cut sides move in by half the size, leaving room for the pattern to swing both ways about
    // the line. With size 12 on a 200 by 100 rectangle at the origin, cutting left and top gives
    // (6, 0), (6, 94), (200, 94) and (200, 0), with y up.
    const double half = effectiveEffectSize() / 2.0;
    m_lowerLeft = QPointF(r.x(), r.y());
    m_upperLeft = QPointF(r.x(), r.y() + r.height());
    m_upperRight = QPointF(r.x() + r.width(), r.y() + r.height());
    m_lowerRight = QPointF(r.x() + r.width(), r.y());
    if (effectAppliesToLeftSide()) {
        m_lowerLeft.rx() += half;
        m_upperLeft.rx() += half;
    }
    if (effectAppliesToRightSide()) {
        m_upperRight.rx() -= half;
        m_lowerRight.rx() -= half;
    }
    if (effectAppliesToTopSide()) {
        m_upperRight.ry() -= half;
        m_upperLeft.ry() -= half;
    }
    if (effectAppliesToBottomSide()) {
        m_lowerLeft.ry() += half;
        m_lowerRight.ry() += half;
    }
}

void EdgeEffect::styleToPoint(Platform::BezierPath& path, const QPointF& corner,
                              std::uint32_t seed) const {
    // The pattern starts from the path's current point, so the path must already stand at the
    // side's first corner. The size is cut to a whole number here (13.9 gives 13), while the
    // corners were moved by the unrounded half.
    const int n = int(effectiveEffectSize());
    bool drawn = false;
    switch (m_style) {
    case Wave:
        drawn = BezierPathAdditions::waveToPoint(path, corner, n);
        break;
    case Shark:
        drawn = BezierPathAdditions::sharkToothToPoint(path, corner, n);
        break;
    case Torn:
        drawn = BezierPathAdditions::tornEdgeToPoint(path, corner, n, seed);
        // The tear wanders across the side's line, and on a side whose start the neighbouring
        // tear moved, that wander turns partly along the side: its last point can fall short
        // of the corner, and the next, untorn side would then cut a sliver off the picture.
        if (drawn)
            path.lineTo(corner);
        break;
    default:
        Platform::log(
            QStringLiteral("EdgeEffect - createEdgeEffectPath called with undefined style = %d"),
            int(m_style));
        break;
    }
    // An unknown style, or a helper that reports drawing nothing, gets a straight side, so the
    // next side still starts from its proper corner.
    if (!drawn)
        path.lineTo(corner);
}

Platform::BezierPath EdgeEffect::edgeEffectPath(const std::optional<QRectF>& coalesceBounds) {
    // Acceptable bounds become the effect's own rectangle and stay so after the call; others are
    // ignored and the current rectangle is used.
    if (coalesceBounds && isAcceptableRect(*coalesceBounds))
        BaseEffect::setTargetRect(*coalesceBounds);
    if (m_path && m_pathRect == targetRect())
        return *m_path;
    // The corners must be fresh before the path starts, as the table of sides below copies them.
    createEdgeEffectPoints();
    Platform::BezierPath path;
    path.moveTo(m_lowerLeft);
    // Clockwise with y up: left side up, top side right, right side down, bottom side back.
    const struct {
        bool on;
        // Where the side ends; it starts at the end of the entry before, the first one at the
        // lower left corner.
        QPointF to;
    } sides[] = {
        {effectAppliesToLeftSide(), m_upperLeft},
        {effectAppliesToTopSide(), m_upperRight},
        {effectAppliesToRightSide(), m_lowerRight},
        {effectAppliesToBottomSide(), m_lowerLeft},
    };
    for (int i = 0; i < 4; ++i) {
        if (sides[i].on)
            styleToPoint(path, sides[i].to, sideSeed(m_seed, i));
        else
            path.lineTo(sides[i].to);
    }
    path.closePath();
    m_path = path;
    m_pathRect = targetRect();
    return path;
}

void EdgeEffect::applyEffectToTarget(const std::shared_ptr<EffectTargetProtocol>& target) {
    setTarget(target);
    if (!target)
        return;
    // shared_from_this needs the effect to be owned by a shared_ptr. A null target has already
    // been stored by now, but nothing is added or built for it.
    target->addEffect(std::static_pointer_cast<Platform::Object>(shared_from_this()));
    edgeEffectPath();
}

std::shared_ptr<BaseEffect> EdgeEffect::copyEffect() const {
    // The seed goes with the copy: a copy (a preset's, a pasted one) cuts the same outline.
    auto copy = std::make_shared<EdgeEffect>();
    copy->setTargetRect(targetRect());
    copy->m_sides = m_sides;
    copy->m_style = m_style;
    copy->m_size = m_size;
    copy->m_seed = m_seed;
    copy->m_version = m_version;
    // The path and its rectangle go together; with a matching target rectangle the copy can use
    // the outline without rebuilding it.
    copy->m_path = m_path;
    copy->m_pathRect = m_pathRect;
    copy->m_lowerLeft = m_lowerLeft;
    copy->m_upperLeft = m_upperLeft;
    copy->m_upperRight = m_upperRight;
    copy->m_lowerRight = m_lowerRight;
    return copy;
}

void EdgeEffect::moveBy(const QPointF& delta) {
    // Asked before the base class moves the rectangle, because afterwards the kept path's
    // rectangle would no longer match it.
    const bool current = hasCachedPath();
    BaseEffect::moveBy(delta);
    if (current) {
        m_path->transform(QTransform::fromTranslate(delta.x(), delta.y()));
        m_pathRect = targetRect();
    }
}

void EdgeEffect::scaleByXbyY(float x, float y) {
    // Negative, infinite or NaN factors drop the whole call, the base class's scaling included;
    // zero passes.
    if (!std::isfinite(x) || !std::isfinite(y) || x < 0 || y < 0)
        return;
    const bool current = hasCachedPath();
    BaseEffect::scaleByXbyY(x, y);
    if (current) {
        m_path->transform(QTransform::fromScale(x, y));
        m_pathRect = targetRect();
    }
    // The size is one number, so it takes the mean of both factors: 2 across and 1 up turn 12 into
    // 18. It is set directly because setEdgeEffectSize would drop the path just scaled.
    const float factor = (x + y) / 2.0f;
    if (isAcceptableLength(m_size * factor))
        changeValueForKey(kSize, [&] { m_size *= factor; });
}

void EdgeEffect::registerArchiveClass() {
    Platform::ArchiveClass archiveClass;
    archiveClass.name = QString::fromLatin1(kClassName);
    archiveClass.classes = {QString::fromLatin1(kClassName), QStringLiteral("BaseEffect"),
                            QStringLiteral("NSObject")};
    archiveClass.make = [] { return std::make_shared<EdgeEffect>(); };
    archiveClass.decode = [](Platform::Object& object, Platform::KeyedUnarchiver& coder) {
        auto& edge = static_cast<EdgeEffect&>(object);
        // A missing key leaves the value the constructor gave, here and for the size, sides, style
        // and seed below.
        if (coder.containsValueForKey(QStringLiteral("_edgeEffectVersion")))
            edge.m_version = coder.decodeFloat(QStringLiteral("_edgeEffectVersion"));
        const QRectF rect = coder.decodeRect(QStringLiteral("_targetRect"));
        const float size = coder.containsValueForKey(QStringLiteral("_edgeEffectSize"))
                               ? coder.decodeFloat(QStringLiteral("_edgeEffectSize"))
                               : edge.m_size;
        // Checked before the rectangle or size reaches the effect; a bad value fails the whole
        // decode.
        if (!isAcceptableRect(rect) || !isAcceptableLength(size)) {
            coder.fail(Platform::KeyedUnarchiver::WrongKind,
                       QStringLiteral("The edge's rectangle or size is out of range"));
            return false;
        }
        edge.setTargetRect(rect);
        edge.m_size = size;
        if (coder.containsValueForKey(QStringLiteral("_edgeEffectSides")))
            edge.m_sides = quint32(coder.decodeInt(QStringLiteral("_edgeEffectSides"))) &
                           (Left | Right | Top | Bottom);
        if (coder.containsValueForKey(QStringLiteral("_edgeEffectStyle")))
            edge.m_style = quint32(coder.decodeInt(QStringLiteral("_edgeEffectStyle")));
        if (coder.containsValueForKey(QStringLiteral("_edgeEffectSeed")))
            edge.m_seed = std::uint32_t(qint32(coder.decodeInt(QStringLiteral("_edgeEffectSeed"))));
        edge.m_lowerLeft = coder.decodePoint(QStringLiteral("_lowerLeftPoint"));
        edge.m_upperLeft = coder.decodePoint(QStringLiteral("_upperLeftPoint"));
        edge.m_upperRight = coder.decodePoint(QStringLiteral("_upperRightPoint"));
        edge.m_lowerRight = coder.decodePoint(QStringLiteral("_lowerRightPoint"));
        // The stored outline stays in use while it is finite and within reach of its rectangle.
        const QVariant path = coder.decodeObject(QStringLiteral("_edgeEffectPath"));
        // A missing outline or one of another type is passed over, and edgeEffectPath builds one
        // from the decoded settings when asked.
        if (path.metaType() == QMetaType::fromType<Platform::BezierPath>()) {
            const auto stored = path.value<Platform::BezierPath>();
            const QRectF bounds = stored.bounds();
            // With size 12 the outline may reach 16 beyond the rectangle on each side: for 200 by
            // 100 at the origin, from -16 to 216 across and -16 to 116 up.
            const double reach = size + 4;
            if (isAcceptableRect(bounds) &&
                rect.adjusted(-reach, -reach, reach, reach).contains(bounds)) {
                edge.m_path = stored;
                // Marks the outline as belonging to the decoded rectangle; without it
                // edgeEffectPath would rebuild.
                edge.m_pathRect = rect;
            }
        }
        return !coder.hasFailed();
    };
    archiveClass.encode = [](const Platform::Object& object, Platform::KeyedArchiver& coder) {
        const auto& edge = static_cast<const EdgeEffect&>(object);
        coder.encodeFloat(edge.m_version, QStringLiteral("_edgeEffectVersion"));
        // An outline built for another rectangle is left out, so the reader rebuilds it.
        if (edge.m_path && edge.m_pathRect == edge.targetRect())
            coder.encodeObject(QVariant::fromValue(*edge.m_path),
                               QStringLiteral("_edgeEffectPath"));
        coder.encodeRect(edge.targetRect(), QStringLiteral("_targetRect"));
        coder.encodeInt(edge.m_sides, QStringLiteral("_edgeEffectSides"));
        coder.encodeInt(edge.m_style, QStringLiteral("_edgeEffectStyle"));
        coder.encodeFloat(edge.m_size, QStringLiteral("_edgeEffectSize"));
        coder.encodePoint(edge.m_lowerLeft, QStringLiteral("_lowerLeftPoint"));
        coder.encodePoint(edge.m_upperLeft, QStringLiteral("_upperLeftPoint"));
        coder.encodePoint(edge.m_upperRight, QStringLiteral("_upperRightPoint"));
        coder.encodePoint(edge.m_lowerRight, QStringLiteral("_lowerRightPoint"));
        // Stored as a signed 32-bit value and turned back on decoding: 3000000000 is written as
        // -1294967296 and read as 3000000000 again.
        coder.encodeInt(qint32(edge.m_seed), QStringLiteral("_edgeEffectSeed"));
    };
    Platform::ArchiveClassRegistry::registerClass(archiveClass);
}
