#pragma once

#include "Common/VistrelHotkeys/KeyboardPrefController.h"

namespace HotkeyTest {

// A shortcut recorder field that only keeps what it is given. The key code starts at -2,
// neither a key nor the -1 of a cleared field, so a field never set shows as such.
struct RecorderField : ShortcutRecorderField {
    qint64 keyCode() const override { return code; }
    quint32 modifierFlags() const override { return flags; }
    void setValue(qint64 k, quint32 f) override {
        code = k;
        flags = f;
    }
    void setAllowedModifiers(quint32 a, quint32 r, bool e) override {
        allowed = a;
        required = r;
        allowsEmpty = e;
    }
    void endEditing() override { ++edits; }
    qint64 code = -2;
    quint32 flags = 0, allowed = 0, required = 1;
    bool allowsEmpty = true;
    int edits = 0;
};

} // namespace HotkeyTest
