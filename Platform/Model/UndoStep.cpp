/*
 * Implements the step defaults and the step that puts a property's old value back, through its
 * setter or by key path.
 */
#include "Platform/Model/UndoStep.h"

namespace Platform {

UndoStep::~UndoStep() = default;

bool UndoStep::absorbs(const UndoStep&) {
    return false;
}

// The weak reference is set in both modes; the strong one, when held, wins in object().
ChangeValueStep::ChangeValueStep(const ObjectRef& object, QString keyPath, QVariant value,
                                 Setter setter, Hold hold)
    : m_object(hold == Hold::Strongly ? object : nullptr), m_weakObject(object),
      m_keyPath(std::move(keyPath)), m_value(std::move(value)), m_setter(std::move(setter)) {}

ObjectRef ChangeValueStep::object() const {
    return m_object ? m_object : m_weakObject.lock();
}

void ChangeValueStep::undo() {
    const ObjectRef target = object();
    if (!target)
        return;
    if (m_setter)
        m_setter(target, m_keyPath, m_value);
    else
        target->setValueForKeyPath(m_value, m_keyPath);
}

bool ChangeValueStep::absorbs(const UndoStep& later) {
    const auto* change = dynamic_cast<const ChangeValueStep*>(&later);
    if (!change || change->m_keyPath != m_keyPath)
        return false;
    // Two steps whose objects are gone would both yield null and compare equal, hence the check on
    // `mine` first.
    const ObjectRef mine = object();
    return mine && mine == change->object();
}

} // namespace Platform
