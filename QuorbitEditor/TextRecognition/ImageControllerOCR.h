#pragma once

#include "Platform/Desktop/Alert.h"
#include "Platform/Graphics/AttributedString.h"
#include "QuorbitEditor/EditorCanvas/OCRCommandsProtocol.h"

#include <QImage>

#include <functional>
#include <memory>
#include <optional>

class ImageController;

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
        std::function<void(const Platform::Alert& alert, std::function<void(int response)> done)> showAlert;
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
    void grabTextFromPath(const std::optional<Platform::BezierPath>& path, bool copyToClipboard) override;
    void editText() override;
    bool canGrabText() const override;
    bool canEditText() const override;

    // Main queue: the result of a grab, or none when recognition failed.
    void grabTextCompleted(const std::optional<Platform::AttributedString>& text, bool madeSelection,
                           bool copyToClipboard);
    // The canvas inside the path (or all of it) at the document's scale, on white where the
    // canvas is clear.
    QImage renderCanvasImageFromPath(const std::optional<Platform::BezierPath>& path) const;

    void showOCRFailedAlert();
    void showNoGrabTextAlert();
    void showNoEditTextAlert();

private:
    struct Grab;
    void showAlert(const Platform::Alert& alert, std::function<void(int)> done = {});

    ImageController& m_controller;
    Host m_host;
};
