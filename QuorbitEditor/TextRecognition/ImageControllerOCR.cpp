#include "QuorbitEditor/TextRecognition/ImageControllerOCR.h"

#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Libraries/TextRecognition/OCREngine.h"
#include "Libraries/TextRecognition/OCRUtils.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/ToolControllerProtocol.h"
#include "QuorbitEditor/TextRecognition/CaptureOCRProcessor.h"
#include "QuorbitEditor/TextRecognition/OCRProgressWindow.h"
#include "QuorbitEditor/TextRecognition/OCRResultsWindow.h"

#include <QPainter>

#include <atomic>

using Platform::AttributedString;

namespace {

QString text(const char* english) { return Platform::tr(QStringLiteral("Main"), QString::fromUtf8(english)); }

ImageControllerOCR::TriggerInAppMessage& trigger() {
    static ImageControllerOCR::TriggerInAppMessage installed;
    return installed;
}

std::atomic<bool> g_grabbing{false};

} // namespace

// One Grab Text from the moment it is posted until its last answer reached the main queue.
// The recognising threads only read the flags and post; everything else is main-queue work.
struct ImageControllerOCR::Grab final : OCRProgressProtocol {
    std::weak_ptr<ImageControllerOCR> owner;
    std::shared_ptr<OCRProgressWindow> progress;
    bool madeSelection = false;
    bool copyToClipboard = false;
    std::atomic<bool> cancelled{false}; // Cancel before any text: everything is dropped
    std::atomic<bool> stopped{false};   // Stop: what is shown stays
    bool showing = false;               // main queue: the results window shows this grab

    void progressReport(int percentage) override {
        progress->progressReport(percentage);
        std::weak_ptr<Grab> weak = self;
        Platform::DispatchQueue::main()->async([weak, percentage] {
            if (const auto grab = weak.lock(); grab && grab->showing && !grab->stopped)
                OCRResultsWindow::sharedWindow().setProgress(percentage);
        });
    }
    bool shouldCancelRecognition() const override { return cancelled || stopped; }

    // Main queue.
    void partial(const AttributedString& piece) {
        if (cancelled || stopped)
            return;
        OCRResultsWindow& window = OCRResultsWindow::sharedWindow();
        const AttributedString cleansed = OCRUtils::cleanse(piece);
        if (showing) {
            window.appendText(cleansed);
            return;
        }
        if (!OCRUtils::hasNonWhiteSpaceText(cleansed))
            return; // nothing worth a window yet
        showing = true;
        progress->closeWindow();
        std::weak_ptr<Grab> weak = self;
        window.beginReading(cleansed, [weak] {
            if (const auto grab = weak.lock())
                grab->stopped = true;
        });
    }

    std::weak_ptr<Grab> self;
};

void ImageControllerOCR::install(Host host) {
    ImageController::setOCRCommandsMaker([host](ImageController& controller) {
        return std::make_shared<ImageControllerOCR>(controller, host);
    });
}

void ImageControllerOCR::setTriggerInAppMessage(TriggerInAppMessage installed) {
    trigger() = std::move(installed);
}

bool ImageControllerOCR::isGrabbing() { return g_grabbing; }

ImageControllerOCR::ImageControllerOCR(ImageController& controller, Host host)
    : m_controller(controller), m_host(std::move(host)) {}

bool ImageControllerOCR::canGrabText() const { return m_controller.document() && !g_grabbing; }

bool ImageControllerOCR::canEditText() const { return false; }

void ImageControllerOCR::editText() {}

void ImageControllerOCR::grabText() {
    std::optional<Platform::BezierPath> path;
    for (const Platform::ObjectRef& object : m_controller.selectionsArray()) {
        const auto* selection = dynamic_cast<SelectionGraphic*>(object.get());
        const auto outline = selection ? selection->path() : std::nullopt;
        if (!outline)
            continue;
        if (!path)
            path = Platform::BezierPath();
        path->appendRect(outline->bounds());
    }
    grabTextFromPath(path, false);
}

void ImageControllerOCR::grabTextFromPath(const std::optional<Platform::BezierPath>& path, bool copyToClipboard) {
    if (g_grabbing.exchange(true))
        return;
    const bool madeSelection = path.has_value();
    if (trigger())
        trigger()(madeSelection ? QStringLiteral("Editor: Text Grab Selection") : QStringLiteral("Editor: Text Grab"));
    Platform::UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("onboardingGrabTextPref"));
    DataCollector::sharedDataCollector().incrementKey(
        madeSelection ? QStringLiteral("Grab Text Selection") : QStringLiteral("Grab Text"), QStringLiteral("Editor"));

    auto grab = std::make_shared<Grab>();
    grab->self = grab;
    grab->owner = weak_from_this();
    grab->madeSelection = madeSelection;
    grab->copyToClipboard = copyToClipboard;
    grab->progress = OCRProgressWindow::create(text("Grabbing Text"), true);
    const std::weak_ptr<Grab> weakGrab = grab;
    const Host host = m_host;
    grab->progress->setOnCancelAction([weakGrab, host] {
        if (const auto g = weakGrab.lock())
            g->cancelled = true;
        if (host.dismissAttachedSheet)
            host.dismissAttachedSheet();
    });
    grab->progress->showProgressWindow();

    // The canvas is drawn here, on the main thread that owns it; only pixels cross over.
    const QImage image = renderCanvasImageFromPath(path);
    // Background recognition starts nothing new until the grab is done; a document already
    // being read finishes first, since both share the queue.
    CaptureOCRProcessor::shared().pauseProcessing();
    OCREngine::recognitionQueue()->async([grab, image] {
        const auto main = Platform::DispatchQueue::main();
        const auto finish = [grab, main](std::optional<AttributedString> result, bool failedToStart) {
            main->async([grab, result = std::move(result), failedToStart] {
                g_grabbing = false;
                CaptureOCRProcessor::shared().resumeProcessing();
                grab->progress->closeWindow();
                const auto owner = grab->owner.lock();
                if (grab->cancelled && !grab->showing)
                    return; // cancelled before any text: dropped
                if (grab->stopped) {
                    OCRResultsWindow::sharedWindow().endReading();
                    return;
                }
                if (failedToStart) {
                    if (owner)
                        owner->showOCRFailedAlert();
                    return;
                }
                if (!owner) {
                    if (result)
                        OCRResultsWindow::sharedWindow().showWithText(OCRUtils::cleanse(*result));
                    return;
                }
                owner->grabTextCompleted(result, grab->madeSelection, grab->copyToClipboard);
            });
        };
        if (!OCREngine::initializeSDK()) {
            finish(std::nullopt, true);
            return;
        }
        const std::weak_ptr<Grab> weak = grab;
        std::optional<AttributedString> result =
            OCREngine::processImageProgressively(image, grab, [weak, main](const AttributedString& piece) {
                main->async([weak, piece] {
                    if (const auto g = weak.lock())
                        g->partial(piece);
                });
            });
        finish(std::move(result), false);
    });
}

void ImageControllerOCR::grabTextCompleted(const std::optional<AttributedString>& result, bool madeSelection,
                                           bool copyToClipboard) {
    OCRResultsWindow& window = OCRResultsWindow::sharedWindow();
    if (!result) {
        window.endReading();
        showOCRFailedAlert();
        return;
    }
    if (OCRUtils::hasNonWhiteSpaceText(*result)) {
        window.showWithText(OCRUtils::cleanse(*result));
        if (copyToClipboard)
            window.copyTextWithSender(nullptr);
        return;
    }
    window.endReading();
    if (m_controller.toolController().toolType() != 0 || !madeSelection)
        showNoGrabTextAlert();
    else
        showNoEditTextAlert();
}

QImage ImageControllerOCR::renderCanvasImageFromPath(const std::optional<Platform::BezierPath>& path) const {
    const auto& document = m_controller.document();
    if (!document)
        return {};
    const auto renderer = ImageDocumentRenderer::pointsRenderForDocumentData(document->docData());
    const Platform::BezierPath area = path ? *path : Platform::BezierPath::withRect(m_controller.canvasRect());
    const QImage drawn = renderer->renderBitmapForSelection(area).image();
    if (drawn.isNull())
        return {};
    QImage flat(drawn.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, drawn);
    return flat;
}

void ImageControllerOCR::showAlert(const Platform::Alert& alert, std::function<void(int)> done) {
    if (m_host.showAlert)
        m_host.showAlert(alert, std::move(done));
}

void ImageControllerOCR::showOCRFailedAlert() {
    Platform::Alert alert;
    alert.style = Platform::Alert::Style::Critical;
    alert.messageText = text("Failed to grab text");
    alert.informativeText = text("Please try again. If the problem persists, try restarting Vistrel.");
    showAlert(alert);
}

void ImageControllerOCR::showNoGrabTextAlert() {
    Platform::Alert alert;
    alert.style = Platform::Alert::Style::Critical;
    alert.messageText = text("Unable to find text");
    alert.informativeText = text("Please select an area with text and try again or open a different image.");
    alert.buttons = {text("Make a Selection"), text("Cancel")};
    const std::weak_ptr<ImageControllerOCR> weak = weak_from_this();
    showAlert(alert, [weak](int response) {
        if (const auto self = weak.lock(); self && response == Platform::Alert::kFirstButtonReturn)
            self->m_controller.toolController().setToolType(0);
    });
}

void ImageControllerOCR::showNoEditTextAlert() {
    Platform::Alert alert;
    alert.style = Platform::Alert::Style::Critical;
    alert.messageText = text("Unable to find text");
    alert.informativeText = text("Please select a different area with text and try again.");
    showAlert(alert);
}
