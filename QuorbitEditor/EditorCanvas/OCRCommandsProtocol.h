#pragma once

#include "Libraries/Visorix/EUIObject.h"
#include "Platform/Core/Object.h"
#include "Platform/Graphics/BezierPath.h"
#include "Platform/Graphics/Image.h"

#include <QList>
#include <QRectF>

#include <memory>
#include <optional>

class DetectionProgressProtocol;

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

    // The three steps by which a detected object holding text becomes a text object (the
    // tool controller chains them). Main thread.
    // A text object covering the canvas object, holding the detected object's text; none
    // when the detected object holds no text.
    virtual Platform::ObjectRef createTextGraphicFrom(const Platform::ObjectRef& object,
                                                      const EUIObjectRef& detected) = 0;
    // The old object gives way (undoably when asked); the text object joins the canvas
    // and the selection.
    virtual void replaceGraphicWithTextGraphic(const Platform::ObjectRef& old,
                                               const Platform::ObjectRef& text,
                                               bool shouldUndo) = 0;
    // Centres the text vertically on the rectangle, recording no undo.
    virtual void finalizeReplaceTextInRect(const Platform::ObjectRef& text, const QRectF& rect) = 0;

    // Recognition for detection; called off the main thread, they wait for the engine.
    // The text regions of an image as detected objects holding text (pixel bounds, top
    // left origin, as detection takes them); none when recognition fails.
    virtual QList<EUIObjectRef> calculateOCRTextRegionsForImage(const Platform::Image& image) = 0;
    // The objects of the image that detection finds holding text, in document points
    // relative to the image (y up).
    virtual QList<EUIObjectRef> euiObjectsContainingTextForImage(const Platform::Image& image) = 0;
    // The same text regions at `scale` pixels per point, reporting into the sheet of a Smart
    // Move detection (none: no sheet); none when recognition fails or the sheet was
    // cancelled. It reads nothing of the canvas, which may be gone while a job still runs.
    virtual QList<EUIObjectRef>
    textRegionsForDetection(const Platform::Image& image, double scale,
                            const std::shared_ptr<DetectionProgressProtocol>& progress) = 0;
    // The window-modal sheet of a Smart Move detection, with Cancel when allowed; not shown.
    virtual std::shared_ptr<DetectionProgressProtocol> makeDetectionProgress(const QString& message,
                                                                             bool allowCancel) = 0;
};
