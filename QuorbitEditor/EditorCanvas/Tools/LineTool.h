#pragma once

#include "QuorbitEditor/EditorCanvas/Tools/StyleObjectTool.h"

// The Arrow tool: lines and arrows. A line with a bend offers to remove the handle under the
// pointer.
class LineTool : public StyleObjectTool {
public:
    LineTool();
    QList<ContextMenuEntry> contextMenuItemsForGraphic(const Platform::ObjectRef& object,
                                                       const QPointF& point,
                                                       float tolerance) override;
    void removeKnobFromGraphic(const Platform::ObjectRef& object, qint64 index);
};
