#pragma once

#include "Platform/Model/UndoManager.h"

// Holds registration off for a scope; the geometry changes of content that follows a canvas
// change are not steps of their own.
class UndoRegistrationOff {
public:
    explicit UndoRegistrationOff(Platform::UndoManager* undo) : m_undo(undo) {
        if (m_undo)
            m_undo->disableUndoRegistration();
    }
    ~UndoRegistrationOff() {
        if (m_undo)
            m_undo->enableUndoRegistration();
    }
    UndoRegistrationOff(const UndoRegistrationOff&) = delete;
    UndoRegistrationOff& operator=(const UndoRegistrationOff&) = delete;

private:
    Platform::UndoManager* m_undo;
};
