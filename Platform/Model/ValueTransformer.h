#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace Platform {

// Turns a model value into the value a control shows, and back when it can.
class ValueTransformer {
public:
    using Function = std::function<QVariant(const QVariant& value)>;

    ValueTransformer(Function forward, Function reverse = {});
    virtual ~ValueTransformer();

    virtual QVariant transformedValue(const QVariant& value) const;
    virtual QVariant reverseTransformedValue(const QVariant& value) const;
    virtual bool allowsReverseTransformation() const;

    // The platform's named transformers.
    static std::shared_ptr<ValueTransformer> negateBoolean();
    static std::shared_ptr<ValueTransformer> isNil();
    static std::shared_ptr<ValueTransformer> isNotNil();

    // Transformers registered under a name at start-up, for bindings that name one.
    static void registerNamed(const QString& name, std::shared_ptr<ValueTransformer> transformer);
    static std::shared_ptr<ValueTransformer> named(const QString& name);

private:
    Function m_forward;
    Function m_reverse;
};

} // namespace Platform
