#pragma once

#include "QuorbitEditor/EditorCanvas/Tools/StyleObjectTool.h"

// The Blur tool: a blurred or pixellated area; point by point in the freeform style (3).
class FilterTool : public StyleObjectTool {
public:
    FilterTool();
    bool shouldDrawOnClick() const override;
    bool finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) override;
    // Registers (never writes) a blur object with its class defaults as the first-run style.
    static void registerDefaultStyle();
};
