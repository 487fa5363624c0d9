/*
 * Keeps the three settings of a fade (sides, band width, intensity) valid and carries them through
 * editing, scaling, copying, comparing and archiving. The setters refuse or trim bad input, ignore
 * a value that is already set and announce the rest under the keys the property table lists.
 * Copying and decoding write the fields directly, so the decoder repeats the setters' checks
 * itself. A new setting therefore needs a place in the table, the modifiable keys, the comparison,
 * the copy and both archive functions.
 */
#include "Common/Effects/FadeEffect.h"

#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/PropertyTable.h"

#include <QCoreApplication>

#include <cmath>

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("FadeEffect", text);
}

// These names serve properties and notifications; the archive's keys are separate strings with a
// leading underscore, so renaming one kind leaves the other alone.
const QString kSides = QStringLiteral("fadeEffectSides");
const QString kSize = QStringLiteral("fadeEffectSize");
const QString kIntensity = QStringLiteral("fadeEffectIntensity");

} // namespace

// Built once, on the first call, from the base class's table. The three keys are marked because
// their setters already announce the change through changeValueForKey.
const Platform::PropertyTable& FadeEffect::propertyTable() const {
    static const Platform::PropertyTable table =
        Platform::PropertyTable(BaseEffect::propertyTable())
            .add(kSides, &FadeEffect::fadeEffectSides, &FadeEffect::setFadeEffectSides)
            .add(kSize, &FadeEffect::fadeEffectSize, &FadeEffect::setFadeEffectSize)
            .add(kIntensity, &FadeEffect::fadeEffectIntensity, &FadeEffect::setFadeEffectIntensity)
            .setNotifiesItself(kSides)
            .setNotifiesItself(kSize)
            .setNotifiesItself(kIntensity);
    return table;
}

QStringList FadeEffect::effectModifiableKeys() const {
    return {kSides, kSize, kIntensity};
}

bool FadeEffect::hasEqualSettings(const BaseEffect& other) const {
    // The getters of effectModifiableKeys, in its order.
    const auto& that = static_cast<const FadeEffect&>(other);
    // The cast above is unchecked, so the caller must pass another fade. Sizes and intensities are
    // compared exactly, without a tolerance.
    return fadeEffectSides() == that.fadeEffectSides() &&
           fadeEffectSize() == that.fadeEffectSize() &&
           fadeEffectIntensity() == that.fadeEffectIntensity();
}

QString FadeEffect::humanReadableName() const {
    return tr("Fade");
}

QString FadeEffect::descriptionTooltip() const {
    return tr("Apply a gradual dimming to the edges of an image.");
}

QString FadeEffect::actionableTooltip() const {
    return tr("Click to add or remove a fade.");
}

void FadeEffect::setFadeEffectSides(quint32 sides) {
    // Unknown bits go before the comparison: 17 becomes 1 (Left), and nothing is announced if Left
    // alone was set. 0 is accepted and means no side.
    sides &= Left | Right | Top | Bottom;
    if (sides != m_sides)
        changeValueForKey(kSides, [&] { m_sides = sides; });
}

void FadeEffect::setFadeEffectSize(float size) {
    if (size != m_size && isAcceptableLength(size))
        changeValueForKey(kSize, [&] { m_size = size; });
}

void FadeEffect::setFadeEffectIntensity(float percent) {
    // The finite check has to come first, since std::clamp would let NaN through. 130 is stored as
    // 100.
    if (percent != m_intensity && std::isfinite(percent))
        changeValueForKey(kIntensity, [&] { m_intensity = std::clamp(percent, 0.0f, 100.0f); });
}

std::shared_ptr<BaseEffect> FadeEffect::copyEffect() const {
    auto copy = std::make_shared<FadeEffect>();
    copy->setTargetRect(targetRect());
    copy->m_sides = m_sides;
    copy->m_size = m_size;
    copy->m_intensity = m_intensity;
    return copy;
}

void FadeEffect::scaleByXbyY(float x, float y) {
    const float factor = (x + y) * 0.5f;
    // The band has one width for both directions, so it follows the mean: x = 2 and y = 1 turn 12
    // into 18. A negative or non-finite mean leaves the size alone, but the base class is still
    // told of the scaling.
    if (std::isfinite(factor) && factor >= 0)
        setFadeEffectSize(m_size * factor);
    BaseEffect::scaleByXbyY(x, y);
}

void FadeEffect::registerArchiveClass() {
    Platform::ArchiveClass archiveClass;
    archiveClass.name = QString::fromLatin1(kClassName);
    archiveClass.classes = {QString::fromLatin1(kClassName), QStringLiteral("BaseEffect"),
                            QStringLiteral("NSObject")};
    archiveClass.make = [] { return std::make_shared<FadeEffect>(); };
    archiveClass.decode = [](Platform::Object& object, Platform::KeyedUnarchiver& coder) {
        auto& fade = static_cast<FadeEffect&>(object);
        // Every key is read, a missing one as 0: no sides, no width, no intensity.
        const QRectF rect = coder.decodeRect(QStringLiteral("_targetRect"));
        const float size = coder.decodeFloat(QStringLiteral("_fadeEffectSize"));
        const float intensity = coder.decodeFloat(QStringLiteral("_fadeEffectIntensity"));
        // Checked before any field is written, so a refused archive leaves the new object at its
        // defaults.
        if (!isAcceptableRect(rect) || !isAcceptableLength(size) || !std::isfinite(intensity)) {
            coder.fail(Platform::KeyedUnarchiver::WrongKind,
                       QStringLiteral("The fade's rectangle, size or intensity is out of range"));
            return false;
        }
        fade.setTargetRect(rect);
        fade.m_sides = quint32(coder.decodeInt(QStringLiteral("_fadeEffectSides"))) &
                       (Left | Right | Top | Bottom);
        fade.m_size = size;
        fade.m_intensity = std::clamp(intensity, 0.0f, 100.0f);
        // Also catches a failure while reading the sides, which happens after the range check.
        return !coder.hasFailed();
    };
    archiveClass.encode = [](const Platform::Object& object, Platform::KeyedArchiver& coder) {
        const auto& fade = static_cast<const FadeEffect&>(object);
        coder.encodeRect(fade.targetRect(), QStringLiteral("_targetRect"));
        coder.encodeInt(fade.m_sides, QStringLiteral("_fadeEffectSides"));
        coder.encodeFloat(fade.m_size, QStringLiteral("_fadeEffectSize"));
        coder.encodeFloat(fade.m_intensity, QStringLiteral("_fadeEffectIntensity"));
    };
    Platform::ArchiveClassRegistry::registerClass(archiveClass);
}
