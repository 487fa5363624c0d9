#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Graphics/AttributedString.h"
#include "QuorbitEditor/Annotations/AnnotationImage.h"

#include <QPointF>

#include <memory>

class ImageGraphic;
class ShapeGraphic;
class TextGraphic;

// Makes annotation objects for content from outside the canvas's tools (pasteboard, files,
// combined images, captures) and, by tool type, a new object for each kind a tool creates
// (the makers of the kinds' records, AnnotationKinds.h). Holds no state of its own.
class GraphicFactory {
public:
    GraphicFactory() = delete;

    // An image object of the image's size centred on the point, tool type Selection.
    static std::shared_ptr<ImageGraphic> imageGraphicForImage(const AnnotationImage& image,
                                                              const QPointF& center);
    // None for an empty string; otherwise a text object (0, 0)–(w + f, h): the plain text's
    // size in the attributes of its first character, f that character's point size.
    static std::shared_ptr<TextGraphic>
    textGraphicForString(const Platform::AttributedString& text);

    // A new object of the kind the tool creates, started at the point; none with an error
    // for a tool type that makes no object or that no kind is registered for.
    static std::shared_ptr<ShapeGraphic> graphicForToolType(qint64 toolType, const QPointF& point,
                                                            Platform::Error* error = nullptr);
    // The tool types the factory makes objects for, in ascending order.
    static QList<qint64> supportedToolTypes();
};
