/*
 * Manages a mirror image below the picture: its size as a share of the image height, its
 * transparency, and the canvas space it needs. Applying adds the effect and a drawing proxy to the
 * target and lowers the canvas's bottom edge by reflectionHeight; setAmount then moves that edge
 * by the difference, and removal takes the current height off again. The three agree because they
 * work from the same target rectangle and the same rounding. PerspectiveEffect also uses makeProxy
 * and accountForPadding from here.
 */
#include "Common/Effects/ReflectionEffect.h"

#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/PropertyTable.h"

#include <QCoreApplication>

#include <cmath>

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("ReflectionEffect", text);
}

// The first two strings are also archive keys, so renaming one orphans the value in existing
// archives. The third is a percentage view of the first and is not archived.
const QString kAmount = QStringLiteral("amount");
const QString kTransparency = QStringLiteral("transparencyAmount");
const QString kVisible = QStringLiteral("visibleAmount");

// Amounts beyond ten image heights would grow the canvas past any useful size.
bool acceptableAmount(float amount) {
    return std::isfinite(amount) && amount >= 0 && amount <= 10;
}

} // namespace

const Platform::PropertyTable& ReflectionEffect::propertyTable() const {
    // visibleAmount is computed from the amount and its setter ends in setAmount, so the
    // dependency makes a change of the amount count as a change of both keys.
    static const Platform::PropertyTable table =
        Platform::PropertyTable(BaseEffect::propertyTable())
            .add(kAmount, &ReflectionEffect::amount, &ReflectionEffect::setAmount)
            .add(kTransparency, &ReflectionEffect::transparencyAmount,
                 &ReflectionEffect::setTransparencyAmount)
            .add(kVisible, &ReflectionEffect::visibleAmount, &ReflectionEffect::setVisibleAmount)
            .setNotifiesItself(kAmount)
            .setNotifiesItself(kTransparency)
            .setNotifiesItself(kVisible)
            .addDependency(kVisible, {kAmount});
    return table;
}

// The visible amount is left out because it is the amount times 100. A key added here needs its
// getter in hasEqualSettings as well.
QStringList ReflectionEffect::effectModifiableKeys() const {
    return {kAmount, kTransparency};
}

bool ReflectionEffect::hasEqualSettings(const BaseEffect& other) const {
    // The getters of effectModifiableKeys, in its order.
    const auto& that = static_cast<const ReflectionEffect&>(other);
    return amount() == that.amount() && transparencyAmount() == that.transparencyAmount();
}

QString ReflectionEffect::humanReadableName() const {
    return tr("Reflection");
}

QString ReflectionEffect::descriptionTooltip() const {
    return tr("Add a mirror-like reflection to an image.");
}

QString ReflectionEffect::actionableTooltip() const {
    return tr("Click to add or remove a reflection.");
}

// Rounds down to whole points: 0.2 of a height of 123 is 24.6 and gives 24. A negative or
// non-finite product gives 0, and the cap of 1e8 keeps the conversion within the range of int.
int ReflectionEffect::reflectionHeight(double height) const {
    const double h = std::floor(double(m_amount) * height);
    return std::isfinite(h) && h > 0 ? int(std::min(h, 1e8)) : 0;
}

// Looks the class up by name at run time, so this code needs no link to the class that draws.
// Callers must test for null; they still add or remove the effect itself when there is no proxy.
Platform::ObjectRef ReflectionEffect::makeProxy() {
    const auto proxyClass =
        Platform::ArchiveClassRegistry::lookup(QString::fromLatin1(kProxyClassName));
    return proxyClass && proxyClass->make ? proxyClass->make() : nullptr;
}

// With rect (0, 0, 100, 80), initial padding (5, 5, 10, 10) and current padding (2, 2, 4, 4), the
// result is (3, 3, 106, 86). Equal paddings return rect unchanged.
QRectF ReflectionEffect::accountForPadding(const QRectF& rect, const QRectF& initial,
                                           const QRectF& current) {
    return QRectF(rect.x() + (initial.x() - current.x()), rect.y() + (initial.y() - current.y()),
                  rect.width() + (initial.width() - current.width()),
                  rect.height() + (initial.height() - current.height()));
}

std::optional<QRectF>
ReflectionEffect::targetRectAccountingForPadding(const QRectF& padding) const {
    return accountForPadding(targetRect(), m_initialPadding, padding);
}

void ReflectionEffect::setInitialAppliedPadding(const QRectF& padding) {
    if (isAcceptableRect(padding.normalized()))
        m_initialPadding = padding;
}

QRectF ReflectionEffect::reflectionRectAccountingForPadding(const QRectF& padding) const {
    // The dereference relies on the function above, which returns a value in each case. The height
    // is then taken from the padded rectangle, not from targetRect, so the band follows the
    // padding: (0, 0, 300, 200) at 0.2 gives (0, -40, 300, 40).
    const QRectF t = *targetRectAccountingForPadding(padding);
    const int h = reflectionHeight(t.height());
    return QRectF(t.x(), t.y() - h, t.width(), h);
}

void ReflectionEffect::applyEffectToTarget(const std::shared_ptr<EffectTargetProtocol>& target) {
    setTarget(target);
    if (!target)
        return;
    target->addEffect(std::static_pointer_cast<Platform::Object>(shared_from_this()));
    if (const auto proxy = makeProxy())
        target->addProxy(proxy);
    // With y pointing up, lowering the rectangle's y by d while its other edge stays put adds d
    // points at the bottom.
    const int d = reflectionHeight(targetRect().height());
    withoutUndo(target, [&] {
        target->adjustCanvasRect(target->currentTargetRect().adjusted(0, -d, 0, 0));
    });
}

void ReflectionEffect::unApplyEffectToTarget(const std::shared_ptr<EffectTargetProtocol>& target) {
    if (!target)
        return;
    // Computed from the present amount, not the one at the time of applying. If 0.2 of 200 added
    // 40 points and a change to 0.5 another 60, this takes off the full 100.
    const int d = reflectionHeight(targetRect().height());
    withoutUndo(target, [&] {
        target->adjustCanvasRect(target->currentTargetRect().adjusted(0, d, 0, 0));
    });
    target->removeEffect(std::static_pointer_cast<Platform::Object>(shared_from_this()));
    if (const auto proxy = makeProxy())
        target->removeProxy(proxy);
}

void ReflectionEffect::setAmount(float amount) {
    if (amount == m_amount || !acceptableAmount(amount))
        return;
    const double h = targetRect().height();
    // Must be worked out before m_amount changes, since reflectionHeight reads the old amount. At
    // height 200, going from 0.2 to 0.5 gives 100 - 40 = 60; going back gives -60 and shrinks the
    // canvas.
    const int delta = int(std::floor(double(amount) * h)) - reflectionHeight(h);
    changeValueForKey(kAmount, [&] { m_amount = amount; });
    // An unattached effect has no canvas to move. A small step can also leave the whole-point
    // height alone: at height 100, 0.2 and 0.205 both give 20.
    if (const auto owner = target(); owner && delta != 0)
        withoutUndo(owner, [&] {
            owner->adjustCanvasRect(owner->currentTargetRect().adjusted(0, -delta, 0, 0));
        });
}

// Unlike the amount, a finite value out of range is clamped, not refused: 130 is kept as 100. NaN
// has to be turned away first because std::clamp would let it through.
void ReflectionEffect::setTransparencyAmount(float percent) {
    if (percent != m_transparency && std::isfinite(percent))
        changeValueForKey(kTransparency,
                          [&] { m_transparency = std::clamp(percent, 0.0f, 100.0f); });
}

std::shared_ptr<BaseEffect> ReflectionEffect::copyEffect() const {
    auto copy = std::make_shared<ReflectionEffect>();
    copy->setTargetRect(targetRect());
    copy->m_initialPadding = m_initialPadding;
    copy->m_amount = m_amount;
    copy->m_transparency = m_transparency;
    return copy;
}

// The amount is a share of the height and so stays as it is; the reflection scales through the
// target rectangle. Non-finite factors leave the padding alone.
void ReflectionEffect::scaleByXbyY(float x, float y) {
    BaseEffect::scaleByXbyY(x, y);
    if (std::isfinite(x) && std::isfinite(y))
        setInitialAppliedPadding(QRectF(m_initialPadding.x() * x, m_initialPadding.y() * y,
                                        m_initialPadding.width() * x,
                                        m_initialPadding.height() * y));
}

void ReflectionEffect::registerArchiveClass() {
    Platform::ArchiveClass archiveClass;
    archiveClass.name = QString::fromLatin1(kClassName);
    archiveClass.classes = {QString::fromLatin1(kClassName), QStringLiteral("BaseEffect"),
                            QStringLiteral("NSObject")};
    archiveClass.make = [] { return std::make_shared<ReflectionEffect>(); };
    archiveClass.decode = [](Platform::Object& object, Platform::KeyedUnarchiver& coder) {
        auto& reflection = static_cast<ReflectionEffect&>(object);
        const QRectF rect = coder.decodeRect(QStringLiteral("targetRect"));
        const QRectF padding = coder.decodeRect(QStringLiteral("initialAppliedPadding"));
        // Archives without this key get the amount the new object starts with, 0.2; transparency
        // falls back to 80 in the same way.
        const float amount =
            coder.containsValueForKey(kAmount) ? coder.decodeFloat(kAmount) : reflection.m_amount;
        const float transparency = coder.containsValueForKey(kTransparency)
                                       ? coder.decodeFloat(kTransparency)
                                       : reflection.m_transparency;
        if (!isAcceptableRect(rect) || !isAcceptableRect(padding.normalized()) ||
            !acceptableAmount(amount) || !std::isfinite(transparency)) {
            coder.fail(Platform::KeyedUnarchiver::WrongKind,
                       QStringLiteral("The reflection's rectangle or amount is out of range"));
            return false;
        }
        // The fields are set directly, not through setAmount, so decoding moves no canvas.
        reflection.setTargetRect(rect);
        reflection.m_initialPadding = padding;
        reflection.m_amount = amount;
        // A finite transparency outside 0 to 100 is no reason to reject the archive; it is brought
        // to the nearest limit.
        reflection.m_transparency = std::clamp(transparency, 0.0f, 100.0f);
        return !coder.hasFailed();
    };
    archiveClass.encode = [](const Platform::Object& object, Platform::KeyedArchiver& coder) {
        const auto& reflection = static_cast<const ReflectionEffect&>(object);
        coder.encodeRect(reflection.targetRect(), QStringLiteral("targetRect"));
        coder.encodeRect(reflection.m_initialPadding, QStringLiteral("initialAppliedPadding"));
        coder.encodeFloat(reflection.m_amount, kAmount);
        coder.encodeFloat(reflection.m_transparency, kTransparency);
    };
    Platform::ArchiveClassRegistry::registerClass(archiveClass);
}
