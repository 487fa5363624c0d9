#pragma once

#include "Platform/Graphics/Color.h"

// The colours of the current editor theme that annotation objects and their knobs use.
class AnnotationTheme {
public:
    // The colour of every object's default drop shadow: the current theme's, asked anew for
    // each shadow, so objects made after a change of theme take the new one.
    static Platform::Color defaultShadowColor();
    // The brand blue of the Smart Move pulse.
    static Platform::Color vistrelBlueColor();
};
