/*
 * Wraps a forward and an optional reverse function as a value transformer, and finds transformers
 * by name. Three built-in names are answered directly; other names come from a registry shared by
 * the whole process and guarded by a mutex.
 */
#include "Platform/Model/ValueTransformer.h"

#include "Platform/Core/Object.h"

#include <QHash>

#include <mutex>

namespace Platform {

ValueTransformer::ValueTransformer(Function forward, Function reverse)
    : m_forward(std::move(forward)), m_reverse(std::move(reverse)) {}

ValueTransformer::~ValueTransformer() = default;

QVariant ValueTransformer::transformedValue(const QVariant& value) const {
    return m_forward ? m_forward(value) : value;
}

// Without a reverse function the result is an invalid QVariant, not the input, so ask
// allowsReverseTransformation first.
QVariant ValueTransformer::reverseTransformedValue(const QVariant& value) const {
    return m_reverse ? m_reverse(value) : QVariant();
}

bool ValueTransformer::allowsReverseTransformation() const {
    return static_cast<bool>(m_reverse);
}

static bool isNilValue(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return true;
    // A variant holding a null ObjectRef can still count as valid and non-null, so the pointer
    // inside is looked at.
    if (value.metaType() == QMetaType::fromType<ObjectRef>())
        return !objectFromVariant(value);
    return false;
}

std::shared_ptr<ValueTransformer> ValueTransformer::negateBoolean() {
    // Negation is its own inverse, so one lambda serves both ways.
    auto negate = [](const QVariant& v) { return QVariant(!v.toBool()); };
    return std::make_shared<ValueTransformer>(negate, negate);
}

std::shared_ptr<ValueTransformer> ValueTransformer::isNil() {
    return std::make_shared<ValueTransformer>(
        [](const QVariant& v) { return QVariant(isNilValue(v)); });
}

std::shared_ptr<ValueTransformer> ValueTransformer::isNotNil() {
    return std::make_shared<ValueTransformer>(
        [](const QVariant& v) { return QVariant(!isNilValue(v)); });
}

namespace {
struct Registry {
    std::mutex mutex;
    QHash<QString, std::shared_ptr<ValueTransformer>> byName;
};
Registry& registry() {
    static Registry r;
    return r;
}
} // namespace

void ValueTransformer::registerNamed(const QString& name,
                                     std::shared_ptr<ValueTransformer> transformer) {
    std::lock_guard lock(registry().mutex);
    // Registering a name again replaces the earlier transformer.
    registry().byName.insert(name, std::move(transformer));
}

std::shared_ptr<ValueTransformer> ValueTransformer::named(const QString& name) {
    // Built-in names are checked first, so a registration under one of them is not reached through
    // this lookup.
    if (name == QLatin1String("NSNegateBoolean"))
        return negateBoolean();
    if (name == QLatin1String("NSIsNil"))
        return isNil();
    if (name == QLatin1String("NSIsNotNil"))
        return isNotNil();
    std::lock_guard lock(registry().mutex);
    // An unknown name gives a null pointer, which the caller has to check.
    return registry().byName.value(name);
}

} // namespace Platform
