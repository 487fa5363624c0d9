// The control's own part of every object's archive in project files.
#include "QuorbitEditor/CanvasGeometry/ResizableKnobControl.h"

#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/BraceStrings.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Archive/MutableArray.h"

#include <cmath>

namespace {

// Writes a control's points, rotation, lock ratio and rotatable flag under four keys and reads
// them back through the same keys. Reading goes into locals first: a bad value marks the coder as
// failed, and the fields are assigned only when no failure is recorded, so a refused read leaves
// the control as it was. The registered class entry routes both directions through encodeWithCoder
// and initWithCoder.
const QString kAspectRatioToLockToKey = QStringLiteral("_aspectRatioToLockTo");
const QString kPointsKey = QStringLiteral("_points");
const QString kDegreesOfRotationKey = QStringLiteral("_degreesOfRotation");
const QString kRotatableKey = QStringLiteral("_rotatable");

// Project files come from outside: a rotation or ratio of NaN or infinity would spread
// through every transform and drawing of the object, so the read is refused instead.
float decodeFiniteFloat(Platform::KeyedUnarchiver& coder, const QString& key) {
    const double value = coder.decodeDouble(key);
    const float single = static_cast<float>(value);
    // Both are tested because a finite double can overflow the narrower type: 1e300 passes the
    // first test but becomes infinity as a float.
    if (!std::isfinite(value) || !std::isfinite(single)) {
        coder.fail(Platform::KeyedUnarchiver::WrongKind,
                   QStringLiteral("The number for the key \"%1\" is not finite").arg(key));
        // Only a filler: the recorded failure makes initWithCoder return false before the value is
        // used.
        return 0;
    }
    return single;
}

} // namespace

void ResizableKnobControl::encodeWithCoder(Platform::KeyedArchiver& coder) const {
    coder.encodeFloat(m_aspectRatioToLockTo, kAspectRatioToLockToKey);
    QVariantList strings;
    strings.reserve(m_points.size());
    for (const QPointF& p : m_points)
        strings.append(Platform::BraceStrings::fromPoint(p));
    coder.encodeObject(strings, kPointsKey);
    coder.encodeFloat(m_degreesOfRotation, kDegreesOfRotationKey);
    coder.encodeBool(m_rotatable, kRotatableKey);
}

bool ResizableKnobControl::initWithCoder(Platform::KeyedUnarchiver& coder) {
    QList<QPointF> points;
    // Without the key the list stays empty and the read goes on. A stored value that decodes to an
    // invalid variant without a failure ends the same way.
    if (coder.containsValueForKey(kPointsKey)) {
        const QVariant stored = coder.decodeObject(kPointsKey);
        QVariantList strings;
        // Either kind of array: readers that keep mutability hand back the mutable one.
        if (stored.metaType() == QMetaType::fromType<Platform::MutableArray>()) {
            strings = stored.value<Platform::MutableArray>().items;
        } else if (stored.metaType() == QMetaType::fromType<QVariantList>()) {
            strings = stored.toList();
        } else if (stored.isValid() || coder.hasFailed()) {
            coder.fail(
                Platform::KeyedUnarchiver::WrongKind,
                QStringLiteral("The value for the key \"%1\" is not a list").arg(kPointsKey));
            return false;
        }
        points.reserve(strings.size());
        for (const QVariant& s : strings) {
            if (s.metaType() != QMetaType::fromType<QString>()) {
                coder.fail(
                    Platform::KeyedUnarchiver::WrongKind,
                    QStringLiteral("A point under the key \"%1\" is not a string").arg(kPointsKey));
                return false;
            }
            // An unreadable string still takes up its place, so the points after it keep their
            // index; 0 and 1 have fixed roles as the frame's corners.
            points.append(Platform::BraceStrings::toPoint(s.toString()).value_or(QPointF(0, 0)));
        }
    }
    const bool rotatable = coder.decodeBool(kRotatableKey);
    const float rotation = decodeFiniteFloat(coder, kDegreesOfRotationKey);
    const float ratio = decodeFiniteFloat(coder, kAspectRatioToLockToKey);
    if (coder.hasFailed())
        return false;
    // Assigned directly, not through setPoints, so both cached boxes have to be dropped here or
    // they would still describe the old points.
    m_points = points;
    m_boundingBox.reset();
    m_rotatedBoundingBox.reset();
    m_rotatable = rotatable;
    m_degreesOfRotation = rotation;
    m_aspectRatioToLockTo = ratio;
    return true;
}

void ResizableKnobControl::registerArchiveClass() {
    Platform::ArchiveClassRegistry::registerClass(makeArchiveClass<ResizableKnobControl>(
        QStringLiteral("ResizableKnobControl"),
        {QStringLiteral("ResizableKnobControl"), QStringLiteral("NSObject")}));
}
