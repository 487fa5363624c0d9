#pragma once

#include "Platform/Graphics/BezierPath.h"

namespace EffectPasses {

// Registers the renderer and the pixel pass of every effect kind this build draws; after
// the model's own registration (Effects::registerAll), which it runs too. Replaces the
// document's placeholder renderer under "EffectRenderer".
void registerAll();

// Context-info entries the renderer adds for the passes it calls in turn: the outline the
// effects before drew (a BezierPath, for the edge and the border to follow), and how far the
// edge's kept image must reach under a border's stroke (half its width).
inline constexpr const char* kCoalescePathKey = "EffectCoalescePath";
inline constexpr const char* kExpansionWidthKey = "EffectExpansionWidth";
// At the proxy's place: the renderer's current padding (QRectF, canvas points), and the
// reflection's band in device pixels for the perspective to tilt along (QRectF).
inline constexpr const char* kCurrentPaddingKey = "EffectCurrentPadding";
inline constexpr const char* kReflectionRectKey = "EffectReflectionRect";

// The path scaled about the centre of its bounds so they grow by `amount` each way.
Platform::BezierPath grownAboutCentre(const Platform::BezierPath& path, double amount);

} // namespace EffectPasses
