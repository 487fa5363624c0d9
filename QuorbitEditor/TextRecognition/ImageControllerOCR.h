#pragma once

#include "Platform/Desktop/Alert.h"
#include "Platform/Graphics/AttributedString.h"
#include "QuorbitEditor/EditorCanvas/OCRCommandsProtocol.h"

#include <QImage>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class ImageController;
class KRVVision;
class OCRProgressWindow;
class SelectionGraphic;

// One Edit Text from `editText` to its finish: the selection being converted, the picture of
// its area, the objects holding text that detection found in it, and the text objects made
// so far with the rectangles of the objects they replaced (same order).
struct EditTextJobTicket {
    std::weak_ptr<ImageController> imageController;
    std::shared_ptr<SelectionGraphic> hitObject;
    Platform::Image image;
    std::shared_ptr<OCRProgressWindow> progressWindow;
    QList<EUIObjectRef> textObjects;
    QList<Platform::ObjectRef> textGraphics;
    QList<QRectF> boundingBoxes;
};

// The canvas controller's Grab Text and Edit Text. Recognition runs on the recognition queue
// (OCREngine::recognitionQueue) through `async`; the main thread only renders the canvas,
// posts the job and receives what comes back. Grab Text reads in pieces and shows the text
// as it arrives: "Grabbing Text" with Cancel at once, then the results window with the text
// read so far and Stop; at the end the whole text, editable, copied when asked.
class ImageControllerOCR : public OCRCommandsProtocol,
                           public std::enable_shared_from_this<ImageControllerOCR> {
public:
    // What the commands need of the window they act in.
    struct Host {
        // A sheet on the editor window when it shows, else a modal alert.
        std::function<void(const Platform::Alert& alert, std::function<void(int response)> done)>
            showAlert;
        std::function<void()> dismissAttachedSheet;
    };
    // Installs the maker every canvas controller gets its commands from.
    static void install(Host host);
    // Where a user action is reported to the in-app messages; nothing until they are connected.
    using TriggerInAppMessage = std::function<void(const QString& trigger)>;
    static void setTriggerInAppMessage(TriggerInAppMessage trigger);
    // Whether a grab is under way (one at a time).
    static bool isGrabbing();

    ImageControllerOCR(ImageController& controller, Host host);

    void grabText() override;
    void grabTextFromPath(const std::optional<Platform::BezierPath>& path,
                          bool copyToClipboard) override;
    void editText() override;
    bool canGrabText() const override;
    bool canEditText() const override;
    Platform::ObjectRef createTextGraphicFrom(const Platform::ObjectRef& object,
                                              const EUIObjectRef& detected) override;
    void replaceGraphicWithTextGraphic(const Platform::ObjectRef& old,
                                       const Platform::ObjectRef& text, bool shouldUndo) override;
    void finalizeReplaceTextInRect(const Platform::ObjectRef& text, const QRectF& rect) override;
    QList<EUIObjectRef> calculateOCRTextRegionsForImage(const Platform::Image& image) override;
    QList<EUIObjectRef> euiObjectsContainingTextForImage(const Platform::Image& image) override;
    QList<EUIObjectRef>
    textRegionsForDetection(const Platform::Image& image, double scale,
                            const std::shared_ptr<DetectionProgressProtocol>& progress) override;
    std::shared_ptr<DetectionProgressProtocol> makeDetectionProgress(const QString& message,
                                                                     bool allowCancel) override;
    // The progress window that detection reports into (Edit Text's); none outside one.
    std::shared_ptr<OCRProgressWindow> progressDelegate() const;

    // Main queue: the result of a grab, or none when recognition failed.
    void grabTextCompleted(const std::optional<Platform::AttributedString>& text,
                           bool madeSelection, bool copyToClipboard);
    // The canvas inside the path (or all of it) at the document's scale, on white where the
    // canvas is clear.
    QImage renderCanvasImageFromPath(const std::optional<Platform::BezierPath>& path) const;
    // The flattened half of the canvas inside the path, at the document's scale, its point
    // size the path's bounds.
    Platform::Image renderFlatCanvasImageFromPath(const Platform::BezierPath& path) const;

    void showOCRFailedAlert();
    void showNoGrabTextAlert();
    void showNoEditTextAlert();

private:
    struct Grab;
    void showAlert(const Platform::Alert& alert, std::function<void(int)> done = {});
    // Edit Text's main-queue steps.
    void editTextFoundObjects(const std::shared_ptr<EditTextJobTicket>& ticket);
    void editTextConvertNext(const std::shared_ptr<EditTextJobTicket>& ticket);
    void editTextFinish(const std::shared_ptr<EditTextJobTicket>& ticket);
    std::shared_ptr<KRVVision> visorix();

    ImageController& m_controller;
    Host m_host;
    mutable std::mutex m_mutex; // the fields below: detection runs off the main thread
    std::shared_ptr<OCRProgressWindow> m_progressDelegate;
    const std::shared_ptr<KRVVision> m_vision;
    bool m_editing = false; // main queue: an Edit Text is under way
    bool m_groupedByEvent = true;
    bool m_expandWasIgnored = false;
};
