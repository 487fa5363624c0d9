/*
 * Keeps a drop shadow's direction, distance, blur and colour, and keeps the target's shadow and
 * canvas in step with them. The fields are combined by shadow(), and shadowRect turns an old and a
 * new shadow into the canvas rectangle that fits the new one. Applying goes from no shadow to the
 * current one, removal goes the other way, and the setters go from old to new through
 * shadowUpdatedFromOldShadow. Setters of distance, direction and blur must therefore take the old
 * shadow before they write a field.
 */
#include "Common/Effects/ShadowEffect.h"

#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/PropertyTable.h"

#include <QCoreApplication>

#include <cmath>

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("ShadowEffect", text);
}

// Replaces the alpha and keeps the colour space. A colour of the White model stays in that model;
// others are rebuilt from their red, green and blue parts.
Platform::Color withAlpha(const Platform::Color& color, double alpha) {
    const Platform::Color c = color.resolved();
    if (c.model() == Platform::Color::Model::White)
        return Platform::Color::white(c.whiteComponent(), alpha, c.space());
    return Platform::Color::rgb(c.red(), c.green(), c.blue(), alpha, c.space());
}

// How far a shadow sticks out past each edge of the picture, in whole points. The low values are
// zero or negative, the high ones zero or positive.
struct Reach {
    double lowX, lowY, highX, highY;
};

// No shadow counts as zero reach. An offset of (0, -5) with blur 10 reaches -10 and -15 on the low
// sides, 10 and 5 on the high sides.
Reach reachOf(const std::optional<Platform::Shadow>& shadow) {
    const double ox = shadow ? shadow->offset().x() : 0;
    const double oy = shadow ? shadow->offset().y() : 0;
    const double b = shadow ? shadow->blurRadius() : 0;
    // A side the shadow has moved away from gets 0, so the canvas never cuts into the picture:
    // offset 12 with blur 5 starts at 7 on the low side, which counts as 0, and reaches 17 on the
    // high side. Fractions are dropped towards zero.
    return {ox - b > 0 ? 0 : std::trunc(ox - b), oy - b > 0 ? 0 : std::trunc(oy - b),
            ox + b < 0 ? 0 : std::trunc(ox + b), oy + b < 0 ? 0 : std::trunc(oy + b)};
}

// Property names only; the archive uses its own keys, spelled out in registerArchiveClass.
const QString kOffset = QStringLiteral("shadowEffectOffset");
const QString kMultiplier = QStringLiteral("shadowEffectOffsetMultiplier");
const QString kBlur = QStringLiteral("shadowEffectBlurRadius");
const QString kColor = QStringLiteral("effectColor");
const QString kControl = QStringLiteral("effectShadowControlShadow");
const QString kOpacity = QStringLiteral("shadowEffectOpacity");

} // namespace

const Platform::PropertyTable& ShadowEffect::propertyTable() const {
    // Opacity depends on the colour because its setter works by giving the colour a new alpha.
    static const Platform::PropertyTable table =
        Platform::PropertyTable(BaseEffect::propertyTable())
            .add(kOffset, &ShadowEffect::shadowEffectOffset, &ShadowEffect::setShadowEffectOffset)
            .add(kMultiplier, &ShadowEffect::shadowEffectOffsetMultiplier,
                 &ShadowEffect::setShadowEffectOffsetMultiplier)
            .add(kBlur, &ShadowEffect::shadowEffectBlurRadius,
                 &ShadowEffect::setShadowEffectBlurRadius)
            .add(kColor, &ShadowEffect::effectColor, &ShadowEffect::setEffectColor)
            .add(kControl, &ShadowEffect::effectShadowControlShadow,
                 &ShadowEffect::setEffectShadowControlShadow)
            .add(kOpacity, &ShadowEffect::shadowEffectOpacity,
                 &ShadowEffect::setShadowEffectOpacity)
            .addDependency(kOpacity, {kColor});
    return table;
}

// Opacity is not listed, as it travels with the colour.
QStringList ShadowEffect::effectModifiableKeys() const {
    return {kOffset, kMultiplier, kBlur, kColor, kControl};
}

bool ShadowEffect::hasEqualSettings(const BaseEffect& other) const {
    // The getters of effectModifiableKeys, in its order.
    const auto& that = static_cast<const ShadowEffect&>(other);
    return shadowEffectOffset() == that.shadowEffectOffset() &&
           shadowEffectOffsetMultiplier() == that.shadowEffectOffsetMultiplier() &&
           shadowEffectBlurRadius() == that.shadowEffectBlurRadius() &&
           effectColor() == that.effectColor() &&
           m_controlShadow == that.m_controlShadow; // what effectShadowControlShadow boxes
}

QString ShadowEffect::humanReadableName() const {
    return tr("Shadow");
}

QString ShadowEffect::descriptionTooltip() const {
    return tr("Add a shadow effect to a side or around the entire image.");
}

QString ShadowEffect::actionableTooltip() const {
    return tr("Click to add or remove a shadow.");
}

// The stored offset is a direction and the multiplier a distance: (1, -1) with multiplier 10 gives
// an offset of (10, -10). The blur is not multiplied.
Platform::Shadow ShadowEffect::shadow() const {
    return Platform::Shadow(
        QPointF(m_offset.width() * m_multiplier, m_offset.height() * m_multiplier), m_blur,
        m_color);
}

// Takes the previous reach off each edge and adds the next one. From no shadow to a reach of -10,
// -15, 10 and 5, a base of (0, 0, 100, 100) becomes (-10, -15, 120, 120); swapping the two shadows
// leads back to the base.
QRectF ShadowEffect::shadowRect(const QRectF& base, const std::optional<Platform::Shadow>& previous,
                                const std::optional<Platform::Shadow>& next) {
    const Reach p = reachOf(previous);
    const Reach n = reachOf(next);
    const QPointF low(base.x() + n.lowX - p.lowX, base.y() + n.lowY - p.lowY);
    const QPointF high(base.right() + n.highX - p.highX, base.bottom() + n.highY - p.highY);
    return QRectF(low, high);
}

void ShadowEffect::applyEffectToTarget(const std::shared_ptr<EffectTargetProtocol>& target) {
    setTarget(target);
    if (!target)
        return;
    // Measured from the canvas before the effect is added, with no previous shadow to take off.
    const QRectF grown = shadowRect(target->currentTargetRect(), std::nullopt, shadow());
    target->addEffect(std::static_pointer_cast<Platform::Object>(shared_from_this()));
    withoutUndo(target, [&] { target->adjustCanvasRect(grown); });
    target->setShadow(shadow());
}

void ShadowEffect::unApplyEffectToTarget(const std::shared_ptr<EffectTargetProtocol>& target) {
    if (!target)
        return;
    // The setters have kept the canvas fitted to the present shadow, so taking off the reach of
    // shadow() removes what was added in total.
    withoutUndo(target, [&] {
        target->adjustCanvasRect(shadowRect(target->currentTargetRect(), shadow(), std::nullopt));
    });
    target->removeEffect(std::static_pointer_cast<Platform::Object>(shared_from_this()));
    target->setShadow(std::nullopt);
}

// Call this after the fields have changed: shadow() must already give the new state and old the
// one the canvas was last fitted to. Without a target there is nothing to update.
void ShadowEffect::shadowUpdatedFromOldShadow(const Platform::Shadow& old) {
    const auto owner = target();
    if (!owner)
        return;
    owner->setShadow(shadow());
    withoutUndo(owner, [&] {
        owner->adjustCanvasRect(shadowRect(owner->currentTargetRect(), old, shadow()));
    });
}

std::shared_ptr<BaseEffect> ShadowEffect::copyEffect() const {
    auto copy = std::make_shared<ShadowEffect>();
    copy->setTargetRect(targetRect());
    copy->m_version = m_version;
    copy->m_color = m_color;
    copy->m_multiplier = m_multiplier;
    copy->m_blur = m_blur;
    copy->m_controlShadow = m_controlShadow;
    // With a control shadow present, the copy takes its direction from there, and from m_offset
    // otherwise.
    copy->m_offset = m_controlShadow
                         ? QSizeF(m_controlShadow->offset().x(), m_controlShadow->offset().y())
                         : m_offset;
    return copy;
}

// A shadow has one distance and one blur, so both are scaled by the mean of the two factors: 2 and
// 1 give 1.5. A negative or non-finite mean leaves them alone.
void ShadowEffect::scaleByXbyY(float x, float y) {
    const float f = (x + y) / 2.0f;
    if (std::isfinite(f) && f >= 0) {
        // The distance stays a whole number and loses its fraction: 5 scaled by 0.5 becomes 2.
        changeValueForKey(kMultiplier, [&] { m_multiplier = int(std::trunc(m_multiplier * f)); });
        changeValueForKey(kBlur, [&] { m_blur *= f; });
    }
    BaseEffect::scaleByXbyY(x, y);
    // Hands over the scaled shadow but does not refit the canvas, unlike the setters below.
    if (const auto owner = target())
        owner->setShadow(shadow());
}

void ShadowEffect::setShadowEffectOffsetMultiplier(int multiplier) {
    // The limit applies to the size of the number, so a negative distance is allowed and throws
    // the shadow to the opposite side.
    if (!isAcceptableLength(std::abs(double(multiplier))))
        return;
    const Platform::Shadow old = shadow();
    changeValueForKey(kMultiplier, [&] { m_multiplier = multiplier; });
    shadowUpdatedFromOldShadow(old);
}

void ShadowEffect::setShadowEffectBlurRadius(float radius) {
    if (radius == m_blur || !isAcceptableLength(radius))
        return;
    const Platform::Shadow old = shadow();
    changeValueForKey(kBlur, [&] { m_blur = radius; });
    shadowUpdatedFromOldShadow(old);
}

// Each component must lie between -1 and 1, since the distance comes from the multiplier. Anything
// else is ignored, not clamped.
void ShadowEffect::setShadowEffectOffset(const QSizeF& offset) {
    if (!std::isfinite(offset.width()) || !std::isfinite(offset.height()) ||
        std::abs(offset.width()) > 1 || std::abs(offset.height()) > 1)
        return;
    const Platform::Shadow old = shadow();
    changeValueForKey(kOffset, [&] { m_offset = offset; });
    shadowUpdatedFromOldShadow(old);
}

void ShadowEffect::setEffectColor(const Platform::Color& color) {
    if (color == m_color)
        return;
    changeValueForKey(kColor, [&] { m_color = color; });
    // The new shadow can stand in for the old one here because reach depends on offset and blur,
    // not on colour. The canvas rectangle comes out the same and just the target's shadow is
    // renewed.
    shadowUpdatedFromOldShadow(shadow());
}

void ShadowEffect::setShadowEffectOpacity(float percent) {
    if (!std::isfinite(percent) || percent == shadowEffectOpacity())
        return;
    // Clamped before use, so 150 gives an alpha of 1. Going through setEffectColor also brings the
    // notification and the target's update.
    setEffectColor(withAlpha(m_color, std::clamp(percent, 0.0f, 100.0f) / 100.0));
}

// Without a control shadow this is an invalid QVariant, which the setter below reads as "none", so
// a value taken from here can be handed back.
QVariant ShadowEffect::effectShadowControlShadow() const {
    return m_controlShadow ? QVariant::fromValue(*m_controlShadow) : QVariant();
}

// Takes over just the direction of the control shadow; its blur and colour do not touch m_blur or
// m_color. A value of another type clears the control shadow and centres the shadow with offset
// (0, 0).
void ShadowEffect::setEffectShadowControlShadow(const QVariant& value) {
    const Platform::Shadow old = shadow();
    std::optional<Platform::Shadow> control;
    if (value.metaType() == QMetaType::fromType<Platform::Shadow>())
        control = value.value<Platform::Shadow>();
    changeValueForKey(kOffset, [&] {
        m_offset = control ? QSizeF(control->offset().x(), control->offset().y()) : QSizeF(0, 0);
    });
    changeValueForKey(kControl, [&] { m_controlShadow = control; });
    // Called once after both changes, so the canvas moves in a single step from old to the final
    // state.
    shadowUpdatedFromOldShadow(old);
}

void ShadowEffect::registerArchiveClass() {
    Platform::ArchiveClass archiveClass;
    archiveClass.name = QString::fromLatin1(kClassName);
    archiveClass.classes = {QString::fromLatin1(kClassName), QStringLiteral("BaseEffect"),
                            QStringLiteral("NSObject")};
    archiveClass.make = [] { return std::make_shared<ShadowEffect>(); };
    archiveClass.decode = [](Platform::Object& object, Platform::KeyedUnarchiver& coder) {
        auto& effect = static_cast<ShadowEffect&>(object);
        const QRectF rect = coder.decodeRect(QStringLiteral("_targetRect"));
        // The key ends in Float, but the value is written and read as an int; both sides have to
        // keep to that.
        const int multiplier =
            coder.decodeInt(QStringLiteral("_shadowEffectOffsetMultiplierFloat"));
        const QSizeF offset = coder.decodeSize(QStringLiteral("_shadowEffectOffset"));
        const float blur = coder.decodeFloat(QStringLiteral("_shadowEffectBlurRadius"));
        // Applies the same limits as the setters for distance, blur and direction, before the
        // effect is touched.
        if (!isAcceptableRect(rect) || !isAcceptableLength(std::abs(double(multiplier))) ||
            !isAcceptableLength(blur) || !std::isfinite(offset.width()) ||
            !std::isfinite(offset.height()) || std::abs(offset.width()) > 1 ||
            std::abs(offset.height()) > 1) {
            coder.fail(Platform::KeyedUnarchiver::WrongKind,
                       QStringLiteral(
                           "The shadow's rectangle, distance, blur or direction is out of range"));
            return false;
        }
        effect.setTargetRect(rect);
        effect.m_multiplier = multiplier;
        effect.m_offset = offset;
        effect.m_blur = blur;
        const QVariant color = coder.decodeObject(QStringLiteral("_effectColor"));
        // If the decoded object is not a colour, the effect keeps the one it was made with.
        if (color.metaType() == QMetaType::fromType<Platform::Color>())
            effect.m_color = color.value<Platform::Color>();
        // The control shadow is not archived. It is rebuilt from the direction with a fixed blur
        // and colour, so its own blur and colour do not survive a round trip.
        effect.m_controlShadow = Platform::Shadow(QPointF(offset.width(), offset.height()), 5.0,
                                                  Platform::Color::white(0, 1.0 / 3.0));
        // Catches a failure the coder met on the way, such as while decoding the colour, after the
        // fields have been filled.
        return !coder.hasFailed();
    };
    archiveClass.encode = [](const Platform::Object& object, Platform::KeyedArchiver& coder) {
        const auto& effect = static_cast<const ShadowEffect&>(object);
        coder.encodeFloat(1.0f, QStringLiteral("_shadowVersion"));
        coder.encodeInt(effect.m_multiplier, QStringLiteral("_shadowEffectOffsetMultiplierFloat"));
        coder.encodeSize(effect.m_offset, QStringLiteral("_shadowEffectOffset"));
        coder.encodeRect(effect.targetRect(), QStringLiteral("_targetRect"));
        coder.encodeObject(QVariant::fromValue(effect.m_color), QStringLiteral("_effectColor"));
        coder.encodeFloat(effect.m_blur, QStringLiteral("_shadowEffectBlurRadius"));
    };
    Platform::ArchiveClassRegistry::registerClass(archiveClass);
}
