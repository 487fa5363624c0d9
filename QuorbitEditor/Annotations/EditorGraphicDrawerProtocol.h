#pragma once

#include <memory>

class ShapeGraphic;

// What the canvas and the tools ask of every drawer.
class EditorGraphicDrawerProtocol {
public:
    virtual ~EditorGraphicDrawerProtocol() = default;
    // Forget anything cached for the object.
    virtual void markDirty() = 0;
    virtual void setGraphic(const std::shared_ptr<ShapeGraphic>& graphic) = 0;
    virtual std::shared_ptr<ShapeGraphic> graphic() const = 0;
    // Drawn with the raster layer rather than with the vector objects.
    virtual bool isRasterfarian() const = 0;
};
