#pragma once

#include "Platform/Core/Object.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace Platform {

// One recorded change on an undo manager's stacks: it holds what undo puts back. Running it
// makes the change it records again through the owner's own setters, which record their own
// step, so the step that undoes an undo (the redo) is made by the same code as any other.
class UndoStep {
public:
    virtual ~UndoStep();
    virtual void undo() = 0;
    // Whether this step, registered just before `later` in the same group by the same
    // target, already puts back all that `later` would, or now does, having taken in what
    // `later` holds: then `later` is dropped. Undo runs a group from its end, so the earlier
    // step's state is the one the group returns to.
    virtual bool absorbs(const UndoStep& later);
};

// A property of an object set back to the value it had. The setter, when given, is the
// owner's way of setting it (which may tell the canvas or record the redo its own way);
// otherwise the key path is set on the object. Repeated changes of the same key path of the
// same object in one group (a slider drag, a text's keys) keep the first value only.
class ChangeValueStep : public UndoStep {
public:
    using Setter =
        std::function<void(const ObjectRef& object, const QString& keyPath, const QVariant& value)>;
    // A step that holds its object weakly does nothing once the object is gone.
    enum class Hold { Strongly, Weakly };

    ChangeValueStep(const ObjectRef& object, QString keyPath, QVariant value, Setter setter = {},
                    Hold hold = Hold::Strongly);
    void undo() override;
    bool absorbs(const UndoStep& later) override;

    ObjectRef object() const;
    const QString& keyPath() const { return m_keyPath; }
    const QVariant& value() const { return m_value; }

private:
    ObjectRef m_object;
    std::weak_ptr<Object> m_weakObject;
    QString m_keyPath;
    QVariant m_value;
    Setter m_setter;
};

} // namespace Platform
