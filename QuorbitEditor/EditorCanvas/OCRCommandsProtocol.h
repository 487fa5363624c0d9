#pragma once

#include "Platform/Graphics/BezierPath.h"

#include <optional>

// The canvas controller's text-recognition commands. The canvas does not link the
// recognition engine: the editor installs a maker of these (ImageController::
// setOCRCommandsMaker), and a canvas without one offers no such commands.
class OCRCommandsProtocol {
public:
    virtual ~OCRCommandsProtocol() = default;

    // "grabText:": the rectangles of the canvas's selections, or the whole canvas.
    virtual void grabText() = 0;
    // The canvas inside the path (canvas points), or the whole canvas for none; the text
    // goes to the clipboard too when asked.
    virtual void grabTextFromPath(const std::optional<Platform::BezierPath>& path,
                                  bool copyToClipboard) = 0;
    // "editText:": the text inside the one selection becomes text objects.
    virtual void editText() = 0;
    virtual bool canGrabText() const = 0;
    virtual bool canEditText() const = 0;
};
