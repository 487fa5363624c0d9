#pragma once

// Every effect kind's record, in the panel's default order (edge, border, capture information,
// shadow, perspective, reflection, filter, fade). A new kind adds its record at the end of its
// header and one line here; the checks here and in the readers' own tables (the editor's
// passes and panels) fail the build until each of them has it.

#include "Common/Effects/BorderEffect.h"
#include "Common/Effects/CaptureInfoEffect.h"
#include "Common/Effects/EdgeEffect.h"
#include "Common/Effects/EffectKind.h"
#include "Common/Effects/FadeEffect.h"
#include "Common/Effects/FilterEffect.h"
#include "Common/Effects/PerspectiveEffect.h"
#include "Common/Effects/ReflectionEffect.h"
#include "Common/Effects/ShadowEffect.h"

#include <QString>

#include <algorithm>
#include <array>
#include <string_view>

inline constexpr std::array kEffectKinds = {
    kEdgeEffectKind,        kBorderEffectKind,     kCaptureInfoEffectKind, kShadowEffectKind,
    kPerspectiveEffectKind, kReflectionEffectKind, kFilterEffectKind,      kFadeEffectKind,
};

namespace EffectKinds {

// Every effect type but None has one record, and no two records share a name or a command.
constexpr bool eachTypeOnceWithItsOwnNames() {
    if (kEffectKinds.size() != BaseEffect::CaptureInfo)
        return false;
    for (std::size_t i = 0; i < kEffectKinds.size(); ++i) {
        const EffectKindRecord& a = kEffectKinds[i];
        if (a.type == BaseEffect::None || a.type > BaseEffect::CaptureInfo || !a.make ||
            !a.registerArchiveClass)
            return false;
        for (std::size_t j = i + 1; j < kEffectKinds.size(); ++j) {
            const EffectKindRecord& b = kEffectKinds[j];
            if (a.type == b.type || std::string_view(a.archivedClassName) == b.archivedClassName ||
                std::string_view(a.toggleAction) == b.toggleAction ||
                std::string_view(a.toolbarIdentifier) == b.toolbarIdentifier ||
                std::string_view(a.renderToolName) == b.renderToolName)
                return false;
        }
    }
    return true;
}
static_assert(eachTypeOnceWithItsOwnNames(),
              "kEffectKinds holds each effect type once, each with names of its own");

constexpr const EffectKindRecord* forType(quint32 type) {
    for (const EffectKindRecord& kind : kEffectKinds)
        if (kind.type == type)
            return &kind;
    return nullptr;
}

// The kind of an archived class name, if any.
inline const EffectKindRecord* forClassName(const QString& className) {
    for (const EffectKindRecord& kind : kEffectKinds)
        if (className == QLatin1String(kind.archivedClassName))
            return &kind;
    return nullptr;
}

// For the readers' own tables: does `entries` (anything with a `type`) hold every kind once?
template <typename Entries> constexpr bool coversEveryKind(const Entries& entries) {
    for (const EffectKindRecord& kind : kEffectKinds)
        if (std::count_if(std::begin(entries), std::end(entries),
                          [&](const auto& entry) { return entry.type == kind.type; }) != 1)
            return false;
    return std::size(entries) == kEffectKinds.size();
}

} // namespace EffectKinds
