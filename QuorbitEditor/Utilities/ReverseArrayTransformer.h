#pragma once

#include "Platform/Model/ValueTransformer.h"

// A list in reverse order, for bindings that name "ReverseArrayTransformer"; one way only.
class ReverseArrayTransformer : public Platform::ValueTransformer {
public:
    static constexpr const char* kName = "ReverseArrayTransformer";

    ReverseArrayTransformer();
    // Registers a shared instance under kName; called at start-up.
    static void registerTransformer();
};
