/*
 * Keeps the chosen colour filter and its intensity, and carries them through editing, copying,
 * comparing and archiving. Whether the intensity counts is not stored but follows from the kind,
 * so a change of kind is announced for both properties. The setters drop values that change
 * nothing; copying goes through them, while decoding checks its input and writes the fields
 * directly.
 */
#include "Common/Effects/FilterEffect.h"

#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/PropertyTable.h"

#include <QCoreApplication>

#include <cmath>

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("FilterEffect", text);
}

const QString kKind = QStringLiteral("filterEffectType");
const QString kIntensity = QStringLiteral("filterIntensity");
const QString kUsesIntensity = QStringLiteral("usesIntensity");

} // namespace

// usesIntensity is read-only and missing from effectModifiableKeys because it is worked out from
// the kind and has nothing of its own to set.
const Platform::PropertyTable& FilterEffect::propertyTable() const {
    static const Platform::PropertyTable table =
        Platform::PropertyTable(BaseEffect::propertyTable())
            .add(kKind, &FilterEffect::filterEffectType, &FilterEffect::setFilterEffectType)
            .add(kIntensity, &FilterEffect::filterIntensity, &FilterEffect::setFilterIntensity)
            .addReadOnly(kUsesIntensity, &FilterEffect::usesIntensity)
            .setNotifiesItself(kKind)
            .setNotifiesItself(kIntensity);
    return table;
}

QStringList FilterEffect::effectModifiableKeys() const {
    return {kKind, kIntensity};
}

// The caller must pass another filter: the cast is unchecked.
bool FilterEffect::hasEqualSettings(const BaseEffect& other) const {
    // The getters of effectModifiableKeys, in its order.
    const auto& that = static_cast<const FilterEffect&>(other);
    return filterEffectType() == that.filterEffectType() &&
           filterIntensity() == that.filterIntensity();
}

QString FilterEffect::humanReadableName() const {
    return tr("Color Filters");
}

QString FilterEffect::descriptionTooltip() const {
    return tr("Apply a filter effect over the entire image.");
}

QString FilterEffect::actionableTooltip() const {
    return tr("Click to add or remove a color filter effect.");
}

void FilterEffect::setFilterIntensity(float percent) {
    // NaN differs from every number, itself included, so it would get past the equality test
    // below.
    if (!std::isfinite(percent))
        return;
    // Rounded before the comparison, so going from 50 to 50.3 announces nothing, while 50.5 is
    // stored as 51.
    const float whole = std::round(percent);
    if (whole == m_intensity)
        return;
    changeValueForKey(kIntensity, [&] { m_intensity = whole; });
}

void FilterEffect::setFilterEffectType(quint64 kind) {
    if (kind == m_kind)
        return;
    changeValueForKey(kKind, [&] { m_kind = kind; });
    // An empty pair, as there is no value to assign: it only makes observers read usesIntensity
    // again. It follows the change of kind so that they get the new answer. It is sent even when
    // the answer stays the same, as from Monochrome to Sepia.
    willChangeValueForKey(kUsesIntensity);
    didChangeValueForKey(kUsesIntensity);
}

std::shared_ptr<BaseEffect> FilterEffect::copyEffect() const {
    auto copy = std::make_shared<FilterEffect>();
    copy->setTargetRect(targetRect());
    // The setters skip what equals the new object's defaults, Monochrome and 100.
    copy->setFilterEffectType(m_kind);
    copy->setFilterIntensity(m_intensity);
    return copy;
}

void FilterEffect::registerArchiveClass() {
    Platform::ArchiveClass archiveClass;
    archiveClass.name = QString::fromLatin1(kClassName);
    archiveClass.classes = {QString::fromLatin1(kClassName), QStringLiteral("BaseEffect"),
                            QStringLiteral("NSObject")};
    archiveClass.make = [] { return std::make_shared<FilterEffect>(); };
    archiveClass.decode = [](Platform::Object& object, Platform::KeyedUnarchiver& coder) {
        auto& filter = static_cast<FilterEffect&>(object);
        // Missing keys read as 0: kind 0 (monochrome) at intensity 0, as stored files expect.
        const QRectF rect = coder.decodeRect(QStringLiteral("_targetRect"));
        const float intensity = coder.decodeFloat(QStringLiteral("_filterIntensity"));
        // Nothing has been written yet, so a refused archive leaves the object as it was made.
        if (!isAcceptableRect(rect) || !std::isfinite(intensity)) {
            coder.fail(Platform::KeyedUnarchiver::WrongKind,
                       QStringLiteral("The filter's rectangle or intensity is out of range"));
            return false;
        }
        filter.setTargetRect(rect);
        // The archive's integers are signed. A negative number becomes 0 (Monochrome); converted
        // directly, −1 would wrap round to the largest unsigned value.
        filter.m_kind =
            quint64(std::max<qint64>(0, coder.decodeInt(QStringLiteral("_filterEffectType"))));
        // NaN and infinity were refused above, so this only limits finite numbers: 5000 becomes
        // 1000.
        filter.m_intensity = std::clamp(intensity, -1000.0f, 1000.0f);
        return !coder.hasFailed();
    };
    archiveClass.encode = [](const Platform::Object& object, Platform::KeyedArchiver& coder) {
        const auto& filter = static_cast<const FilterEffect&>(object);
        coder.encodeRect(filter.targetRect(), QStringLiteral("_targetRect"));
        // These keys must match the ones decode reads, since a missing key is not an error there
        // but reads as 0.
        coder.encodeInt(qint64(filter.m_kind), QStringLiteral("_filterEffectType"));
        coder.encodeFloat(filter.m_intensity, QStringLiteral("_filterIntensity"));
    };
    Platform::ArchiveClassRegistry::registerClass(archiveClass);
}
