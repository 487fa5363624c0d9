#pragma once

#include "QuorbitEditor/EditorCanvas/Tools/StyleObjectTool.h"

// The Highlight tool: a highlighter area dragged out.
class HighlightTool : public StyleObjectTool {
public:
    HighlightTool();
    // A highlighter is its filled area alone, without an outline: one dragged out without
    // height or width would be an object no one sees, so it is not kept.
    bool finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) override;
};
