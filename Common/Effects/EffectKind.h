#pragma once

#include "Common/Effects/BaseEffect.h"

#include <memory>

// One effect kind's entry in every registry: declared at the end of the kind's own header and
// gathered in EffectKinds.h, from which the archive registration and allow-lists, the editor's
// passes, panels, menu commands and toolbar items and the effects render tool read it.
struct EffectKindRecord {
    BaseEffect::EffectType type;
    // Written into projects, presets and capture archives: never change one.
    const char* archivedClassName;
    // The Effects menu's command that puts the effect on and off.
    const char* toggleAction;
    // The toolbar item of the effect, as stored in a toolbar's configuration.
    const char* toolbarIdentifier;
    // The effect's name in the effects render tool's --effects list.
    const char* renderToolName;
    EffectRef (*make)();
    void (*registerArchiveClass)();
};

namespace EffectKindMaking {

template <typename T> EffectRef plain() {
    return std::make_shared<T>();
}

} // namespace EffectKindMaking
