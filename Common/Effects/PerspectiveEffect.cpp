/*
 * Holds the two tilt angles and the strength of a perspective look, announces changes to them and
 * stores them in keyed archives. The setters drop unchanged or unacceptable values and pass the
 * rest through changeValueForKey. Applying puts the effect and a proxy from
 * ReflectionEffect::makeProxy on a target, which is flattened first unless an undo is running;
 * removal takes both off again. The padding arithmetic is shared with ReflectionEffect. Copying
 * and decoding write the fields directly and so bypass the angle and strength setters.
 */
#include "Common/Effects/PerspectiveEffect.h"

#include "Common/Effects/ReflectionEffect.h"
#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/PropertyTable.h"
#include "Platform/Model/UndoManager.h"

#include <QCoreApplication>

#include <cmath>

namespace {

// Qt finds a translation by this context name together with the exact source text, so editing a
// string below, even its spacing, drops its translation until the catalogue follows.
QString tr(const char* text) {
    return QCoreApplication::translate("PerspectiveEffect", text);
}

// These strings serve both as property names and as archive keys. After a rename, decoding would
// no longer find the value in existing archives and would use the default.
const QString kX = QStringLiteral("xRotation");
const QString kY = QStringLiteral("yRotation");
const QString kAmount = QStringLiteral("perspectiveAmount");

// Angles are refused rather than wrapped: 360 and -360 pass, while 370 is rejected and not turned
// into 10.
bool acceptableAngle(float degrees) {
    return std::isfinite(degrees) && std::abs(degrees) <= 360;
}

bool acceptableAmount(float amount) {
    return std::isfinite(amount) && std::abs(amount) <= 1000;
}

} // namespace

const Platform::PropertyTable& PerspectiveEffect::propertyTable() const {
    // Built once, on the first call. The qualified BaseEffect call avoids virtual dispatch, which
    // would lead back into this function.
    static const Platform::PropertyTable table =
        Platform::PropertyTable(BaseEffect::propertyTable())
            .add(kX, &PerspectiveEffect::xRotation, &PerspectiveEffect::setXRotation)
            .add(kY, &PerspectiveEffect::yRotation, &PerspectiveEffect::setYRotation)
            .add(kAmount, &PerspectiveEffect::perspectiveAmount,
                 &PerspectiveEffect::setPerspectiveAmount)
            .setNotifiesItself(kX)
            .setNotifiesItself(kY)
            .setNotifiesItself(kAmount);
    return table;
}

QStringList PerspectiveEffect::effectModifiableKeys() const {
    return {kX, kY, kAmount};
}

// The cast is unchecked, so the caller must have made sure that both effects are of this class.
// Target rectangle and padding do not count towards equality.
bool PerspectiveEffect::hasEqualSettings(const BaseEffect& other) const {
    // The getters of effectModifiableKeys, in its order.
    const auto& that = static_cast<const PerspectiveEffect&>(other);
    return xRotation() == that.xRotation() && yRotation() == that.yRotation() &&
           perspectiveAmount() == that.perspectiveAmount();
}

QString PerspectiveEffect::humanReadableName() const {
    return tr("Perspective");
}

QString PerspectiveEffect::descriptionTooltip() const {
    return tr("Distorts an image to give the appearance  of being viewed from a different angle.");
}

QString PerspectiveEffect::actionableTooltip() const {
    return tr("Click to add or remove a perspective effect.");
}

void PerspectiveEffect::setXRotation(float degrees) {
    // NaN differs from any stored value and so passes the first test; acceptableAngle is what
    // stops it.
    if (degrees != m_xRotation && acceptableAngle(degrees))
        changeValueForKey(kX, [&] { m_xRotation = degrees; });
}

void PerspectiveEffect::setYRotation(float degrees) {
    if (degrees != m_yRotation && acceptableAngle(degrees))
        changeValueForKey(kY, [&] { m_yRotation = degrees; });
}

void PerspectiveEffect::setPerspectiveAmount(float amount) {
    if (amount != m_amount && acceptableAmount(amount))
        changeValueForKey(kAmount, [&] { m_amount = amount; });
}

std::optional<QRectF>
PerspectiveEffect::targetRectAccountingForPadding(const QRectF& padding) const {
    return ReflectionEffect::accountForPadding(targetRect(), m_initialPadding, padding);
}

// The range check runs on the normalized rectangle, so a padding with negative width or height can
// pass, but it is stored as given with its signs. An unacceptable one leaves the old padding in
// place.
void PerspectiveEffect::setInitialAppliedPadding(const QRectF& padding) {
    if (isAcceptableRect(padding.normalized()))
        m_initialPadding = padding;
}

void PerspectiveEffect::applyEffectToTarget(const std::shared_ptr<EffectTargetProtocol>& target) {
    // Set before the null check, so a null target is handed on as well and nothing else happens.
    setTarget(target);
    if (!target)
        return;
    // Undoing the effect's removal brings back a picture already flattened.
    const Platform::UndoManager* undo = target->undoManager();
    // Without an undo manager the target is flattened too. Flattening comes before addEffect and
    // addProxy, so neither is in place yet when the objects are merged.
    if (!undo || !undo->isUndoing())
        target->flattenAll();
    target->addEffect(std::static_pointer_cast<Platform::Object>(shared_from_this()));
    if (const auto proxy = ReflectionEffect::makeProxy())
        target->addProxy(proxy);
}

void PerspectiveEffect::unApplyEffectToTarget(const std::shared_ptr<EffectTargetProtocol>& target) {
    if (!target)
        return;
    target->removeEffect(std::static_pointer_cast<Platform::Object>(shared_from_this()));
    // The effect keeps no reference to the proxy it added and asks makeProxy again for one to hand
    // over. The flattening done on applying is not reversed here.
    if (const auto proxy = ReflectionEffect::makeProxy())
        target->removeProxy(proxy);
}

// The copy gets no target, so it stays unattached until it is applied itself.
std::shared_ptr<BaseEffect> PerspectiveEffect::copyEffect() const {
    auto copy = std::make_shared<PerspectiveEffect>();
    copy->setTargetRect(targetRect());
    copy->m_xRotation = m_xRotation;
    copy->m_yRotation = m_yRotation;
    copy->m_amount = m_amount;
    copy->m_initialPadding = m_initialPadding;
    return copy;
}

// Angles and strength do not depend on the picture's size, so just the rectangles scale. A padding
// of (4, 6, 8, 10) scaled by 0.5 and 2 becomes (2, 12, 4, 20).
void PerspectiveEffect::scaleByXbyY(float x, float y) {
    BaseEffect::scaleByXbyY(x, y);
    if (std::isfinite(x) && std::isfinite(y))
        setInitialAppliedPadding(QRectF(m_initialPadding.x() * x, m_initialPadding.y() * y,
                                        m_initialPadding.width() * x,
                                        m_initialPadding.height() * y));
}

void PerspectiveEffect::registerArchiveClass() {
    Platform::ArchiveClass archiveClass;
    archiveClass.name = QString::fromLatin1(kClassName);
    archiveClass.classes = {QString::fromLatin1(kClassName), QStringLiteral("BaseEffect"),
                            QStringLiteral("NSObject")};
    archiveClass.make = [] { return std::make_shared<PerspectiveEffect>(); };
    archiveClass.decode = [](Platform::Object& object, Platform::KeyedUnarchiver& coder) {
        auto& perspective = static_cast<PerspectiveEffect&>(object);
        // A missing key yields the value the new object already has: 10 and 20 degrees and a
        // strength of 2.
        const auto read = [&](const QString& key, float fallback) {
            return coder.containsValueForKey(key) ? coder.decodeFloat(key) : fallback;
        };
        const float x = read(kX, perspective.m_xRotation);
        const float y = read(kY, perspective.m_yRotation);
        const float amount = read(kAmount, perspective.m_amount);
        const QRectF rect = coder.decodeRect(QStringLiteral("targetRect"));
        const QRectF padding = coder.decodeRect(QStringLiteral("initialAppliedPadding"));
        // The whole set is checked before the first field is written, so a refused archive leaves
        // the object as it was made.
        if (!acceptableAngle(x) || !acceptableAngle(y) || !acceptableAmount(amount) ||
            !isAcceptableRect(rect) || !isAcceptableRect(padding.normalized())) {
            coder.fail(
                Platform::KeyedUnarchiver::WrongKind,
                QStringLiteral("The perspective's angles, amount or rectangle are out of range"));
            return false;
        }
        perspective.m_xRotation = x;
        perspective.m_yRotation = y;
        perspective.m_amount = amount;
        perspective.setTargetRect(rect);
        perspective.m_initialPadding = padding;
        return !coder.hasFailed();
    };
    // Keys and value kinds must match those read in decode above.
    archiveClass.encode = [](const Platform::Object& object, Platform::KeyedArchiver& coder) {
        const auto& perspective = static_cast<const PerspectiveEffect&>(object);
        coder.encodeFloat(perspective.m_xRotation, kX);
        coder.encodeFloat(perspective.m_yRotation, kY);
        coder.encodeRect(perspective.targetRect(), QStringLiteral("targetRect"));
        coder.encodeFloat(perspective.m_amount, kAmount);
        coder.encodeRect(perspective.m_initialPadding, QStringLiteral("initialAppliedPadding"));
    };
    Platform::ArchiveClassRegistry::registerClass(archiveClass);
}
