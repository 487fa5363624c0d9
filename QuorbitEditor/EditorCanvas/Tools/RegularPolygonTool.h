#pragma once

#include "QuorbitEditor/EditorCanvas/Tools/StyleObjectTool.h"

// The Shape tool. In the freeform style (3) it draws point by point on clicks and keeps every
// shape it starts.
class RegularPolygonTool : public StyleObjectTool {
public:
    RegularPolygonTool();
    bool shouldDrawOnClick() const override;
    bool allowsOutline() const override;
    void setSetting(const QVariant& value, const QString& key) override;
    bool finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) override;
    // Told "allowsOutline" may have changed (a panel bound to it reads it again).
    std::function<void()> allowsOutlineChanged;
};
