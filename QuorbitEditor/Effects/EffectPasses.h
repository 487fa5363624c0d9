#pragma once

namespace EffectPasses {

// Registers the renderer and the pixel pass of every effect kind this build draws; after
// the model's own registration (Effects::registerAll), which it runs too. Replaces the
// document's placeholder renderer under "EffectRenderer".
void registerAll();

} // namespace EffectPasses
