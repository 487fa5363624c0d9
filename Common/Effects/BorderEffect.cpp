/*
 * Draws its colour in a margin added around the canvas, and keeps that margin as wide as the
 * border setting. Applying registers the effect with its target and grows the canvas; taking it
 * off shrinks the canvas by the current width and unregisters it. Both run without undo
 * registration. In between, setBorderWidth has to move the canvas together with m_width, because
 * removal goes by whatever width is set then. Opacity is held twice, as a percentage and as the
 * colour's alpha, so the setters of either update both.
 */
#include "Common/Effects/BorderEffect.h"

#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/PropertyTable.h"

#include <QCoreApplication>

#include <cmath>

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("BorderEffect", text);
}

// Resolves the colour first, then rebuilds it in its own model and space, so a grey stays a grey
// instead of turning into RGB.
Platform::Color withAlpha(const Platform::Color& color, double alpha) {
    const Platform::Color c = color.resolved();
    if (c.model() == Platform::Color::Model::White)
        return Platform::Color::white(c.whiteComponent(), alpha, c.space());
    return Platform::Color::rgb(c.red(), c.green(), c.blue(), alpha, c.space());
}

} // namespace

const Platform::PropertyTable& BorderEffect::propertyTable() const {
    // Built once, from a copy of the base table. The three keys are marked because their setters
    // already announce changes through changeValueForKey.
    static const Platform::PropertyTable table =
        Platform::PropertyTable(BaseEffect::propertyTable())
            .add(QStringLiteral("borderWidth"), &BorderEffect::borderWidth,
                 &BorderEffect::setBorderWidth)
            .add(QStringLiteral("effectColor"), &BorderEffect::effectColor,
                 &BorderEffect::setEffectColor)
            .add(QStringLiteral("borderOpacity"), &BorderEffect::borderOpacity,
                 &BorderEffect::setBorderOpacity)
            .setNotifiesItself(QStringLiteral("borderWidth"))
            .setNotifiesItself(QStringLiteral("effectColor"))
            .setNotifiesItself(QStringLiteral("borderOpacity"));
    return table;
}

QStringList BorderEffect::effectModifiableKeys() const {
    // borderOpacity is left out because the colour's alpha carries it: setting effectColor also
    // sets the percentage.
    return {QStringLiteral("borderWidth"), QStringLiteral("effectColor")};
}

bool BorderEffect::hasEqualSettings(const BaseEffect& other) const {
    // The getters of effectModifiableKeys, in its order.
    const auto& that = static_cast<const BorderEffect&>(other);
    // The cast above is unchecked, so the caller must already know that both effects are of this
    // class.
    return borderWidth() == that.borderWidth() && effectColor() == that.effectColor();
}

QString BorderEffect::humanReadableName() const {
    return tr("Border");
}

QString BorderEffect::quickStyleTooltip() const {
    return QStringLiteral("%1 - %2px").arg(humanReadableName()).arg(double(m_width), 0, 'f', 0);
}

QString BorderEffect::descriptionTooltip() const {
    return tr("Add an outline border around an image.");
}

QString BorderEffect::actionableTooltip() const {
    return tr("Click to add or remove a border.");
}

QRectF BorderEffect::insetRect(const QRectF& rect, bool outward) const {
    // With a width of 2, a 100 x 50 rectangle at the origin becomes 104 x 54 at (-2, -2) outward;
    // shrinking that one gives the first back.
    const double d = outward ? -m_width : m_width;
    return rect.adjusted(d, d, -d, -d);
}

QRectF BorderEffect::outlineRect() const {
    // A stroke lies half on each side of its path, so this path puts the stroke's inner edge
    // exactly on the target rectangle.
    const double half = m_width / 2.0;
    return targetRect().adjusted(-half, -half, half, half);
}

void BorderEffect::applyEffectToTarget(const std::shared_ptr<EffectTargetProtocol>& target) {
    // Stored before the null check, so applying to no target also forgets the earlier one.
    setTarget(target);
    if (!target)
        return;
    target->addEffect(std::static_pointer_cast<Platform::Object>(shared_from_this()));
    withoutUndo(target,
                [&] { target->adjustCanvasRect(insetRect(target->currentTargetRect(), true)); });
}

void BorderEffect::unApplyEffectToTarget(const std::shared_ptr<EffectTargetProtocol>& target) {
    if (!target)
        return;
    // Shrinks by the width of now, not the width at the time of applying.
    withoutUndo(target,
                [&] { target->adjustCanvasRect(insetRect(target->currentTargetRect(), false)); });
    target->removeEffect(std::static_pointer_cast<Platform::Object>(shared_from_this()));
}

std::shared_ptr<BaseEffect> BorderEffect::copyEffect() const {
    // Fields are copied directly because setBorderWidth would floor a width that scaling had made
    // fractional.
    auto copy = std::make_shared<BorderEffect>();
    copy->setTargetRect(targetRect());
    copy->m_color = m_color;
    copy->m_opacity = m_opacity;
    copy->m_width = m_width;
    copy->m_version = m_version;
    return copy;
}

void BorderEffect::scaleByXbyY(float x, float y) {
    // The border has one width, so uneven scaling uses the mean: factors 2 and 1 turn a width of 2
    // into 3. The result is not floored, and the canvas is not moved here.
    const float factor = (x + y) / 2.0f;
    if (std::isfinite(factor) && factor >= 0)
        changeValueForKey(QStringLiteral("borderWidth"), [&] { m_width *= factor; });
    BaseEffect::scaleByXbyY(x, y);
}

void BorderEffect::setBorderWidth(float width) {
    if (width == m_width)
        return;
    if (!isAcceptableLength(width))
        return;
    const auto owner = target();
    // Taken while m_width still holds the old width, since this strips the old margin. Going from
    // 2 to 5, a 104 x 54 canvas gives a base of 100 x 50 and then grows to 110 x 60.
    const QRectF base = owner ? insetRect(owner->currentTargetRect(), false) : QRectF();
    changeValueForKey(QStringLiteral("borderWidth"), [&] { m_width = std::floor(width); });
    if (owner)
        withoutUndo(owner, [&] { owner->adjustCanvasRect(insetRect(base, true)); });
}

void BorderEffect::setEffectColor(const Platform::Color& color) {
    if (color == m_color)
        return;
    changeValueForKey(QStringLiteral("effectColor"), [&] { m_color = color; });
    // The percentage follows the new alpha, so an alpha of 0.5 reads as 50.
    changeValueForKey(QStringLiteral("borderOpacity"),
                      [&] { m_opacity = float(color.resolved().alpha() * 100.0); });
}

void BorderEffect::setBorderOpacity(float percent) {
    if (percent == m_opacity || !std::isfinite(percent))
        return;
    // The alpha is clamped to 0 to 1 whatever percentage comes in; 50 gives 0.5.
    const Platform::Color color = withAlpha(m_color, std::clamp(percent, 0.0f, 100.0f) / 100.0);
    // One change of both keys, the opacity's inside the colour's, so an observer of both that
    // waits for the outer change to end (the panel's preview) draws once.
    if (color == m_color) {
        changeValueForKey(QStringLiteral("borderOpacity"), [&] { m_opacity = percent; });
        return;
    }
    changeValueForKey(QStringLiteral("effectColor"), [&] {
        m_color = color;
        changeValueForKey(QStringLiteral("borderOpacity"), [&] { m_opacity = percent; });
    });
}

void BorderEffect::registerArchiveClass() {
    Platform::ArchiveClass archiveClass;
    archiveClass.name = QString::fromLatin1(kClassName);
    archiveClass.classes = {QString::fromLatin1(kClassName), QStringLiteral("BaseEffect"),
                            QStringLiteral("NSObject")};
    archiveClass.make = [] { return std::make_shared<BorderEffect>(); };
    archiveClass.decode = [](Platform::Object& object, Platform::KeyedUnarchiver& coder) {
        auto& border = static_cast<BorderEffect&>(object);
        border.m_version = coder.decodeFloat(QStringLiteral("_borderEffectVersion"));
        const QRectF rect = coder.decodeRect(QStringLiteral("_targetRect"));
        const float width = coder.decodeFloat(QStringLiteral("_borderWidth"));
        // Checked before either value reaches the effect, so a refused archive leaves its
        // rectangle and width untouched.
        if (!isAcceptableRect(rect) || !isAcceptableLength(width)) {
            coder.fail(Platform::KeyedUnarchiver::WrongKind,
                       QStringLiteral("The border's rectangle or width is out of range"));
            return false;
        }
        border.setTargetRect(rect);
        border.m_width = width;
        const QVariant color = coder.decodeObject(QStringLiteral("_effectColor"));
        // A missing value or one of another type keeps the default colour.
        if (color.metaType() == QMetaType::fromType<Platform::Color>())
            border.m_color = color.value<Platform::Color>();
        // The opacity has no key of its own in the archive; it is worked out again from the
        // colour's alpha.
        border.m_opacity = float(border.m_color.resolved().alpha() * 100.0);
        return !coder.hasFailed();
    };
    archiveClass.encode = [](const Platform::Object& object, Platform::KeyedArchiver& coder) {
        const auto& border = static_cast<const BorderEffect&>(object);
        coder.encodeFloat(border.m_version, QStringLiteral("_borderEffectVersion"));
        coder.encodeRect(border.targetRect(), QStringLiteral("_targetRect"));
        coder.encodeObject(QVariant::fromValue(border.m_color), QStringLiteral("_effectColor"));
        coder.encodeFloat(border.m_width, QStringLiteral("_borderWidth"));
    };
    Platform::ArchiveClassRegistry::registerClass(archiveClass);
}
