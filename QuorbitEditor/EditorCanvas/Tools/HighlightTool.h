#pragma once

#include "QuorbitEditor/EditorCanvas/Tools/StyleObjectTool.h"

// The Highlight tool: a highlighter area dragged out.
class HighlightTool : public StyleObjectTool {
public:
    HighlightTool();
};
