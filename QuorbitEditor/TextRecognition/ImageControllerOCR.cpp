/*
 * Carries out the editor's two text commands on a canvas: Grab Text, which reads text into the
 * shared results window, and Edit Text, which turns the words under a selection into text objects.
 * Both draw their picture on the main thread, do the slow recognition on another queue, and come
 * back to the main queue for windows, alerts and canvas changes. Grab Text keeps its state in a
 * Grab and is limited to one at a time for the whole process, with background capture recognition
 * paused around it. Edit Text keeps its state in a ticket and is limited to one at a time per
 * commands object; its steps run as editText, editTextFoundObjects, editTextConvertNext for each
 * object, then editTextFinish. Background work reaches the commands object through weak pointers,
 * so an answer may find it gone.
 */
#include "QuorbitEditor/TextRecognition/ImageControllerOCR.h"

#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "Libraries/TextRecognition/OCREngine.h"
#include "Libraries/TextRecognition/OCRUtils.h"
#include "Libraries/TextRecognition/TextRegion.h"
#include "Libraries/Visorix/KRVVision.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/FontDescriptor.h"
#include "QuorbitEditor/Annotations/EUIObjectCanvas.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Annotations/SmartMoveGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphicBase.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"
#include "QuorbitEditor/EditorCanvas/DetectionProgressProtocol.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/ToolControllerProtocol.h"
#include "QuorbitEditor/EditorCanvas/Tools/TextTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"
#include "QuorbitEditor/EditorCanvas/UndoRegistrationOff.h"
#include "QuorbitEditor/TextRecognition/CaptureOCRProcessor.h"
#include "QuorbitEditor/TextRecognition/OCRProgressWindow.h"
#include "QuorbitEditor/TextRecognition/OCRResultsWindow.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include <atomic>

using Platform::AttributedString;

namespace {

QString text(const char* english) {
    return Platform::tr(QStringLiteral("Main"), QString::fromUtf8(english));
}

// The function-local static is built on first use, so the hook can be set or read in whichever
// order. It is empty until setTriggerInAppMessage fills it, which is why grabTextFromPath tests it
// before calling.
ImageControllerOCR::TriggerInAppMessage& trigger() {
    static ImageControllerOCR::TriggerInAppMessage installed;
    return installed;
}

// One flag for all controllers, since they share one results window. grabTextFromPath sets it, and
// the grab's last step on the main queue clears it.
std::atomic<bool> g_grabbing{false};

// Detection's tolerance for finding text: adjusted 1 on the scale the user sees (0 to 100),
// as the vision framework takes it.
constexpr double kTextDetectionTolerance = 30.0 - 1.0 * 30.0 / 100.0;

// A font the engine named but that is not installed is left out of a region's attributes,
// and the text object would take the Text tool's size; the default family stands in, sized
// as the text object measures it so that the text and a 10-point margin span the region.
Platform::AttributedString withFont(const Platform::AttributedString& text, double widthInPoints) {
    // The text is measured at a trial size of 12 points and the size is then scaled in proportion.
    // A widest line of 60 points in a region 130 points wide gives 12 * (130 - 10) / 60 = 24
    // points.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(12);
    double widest = 0;
    // U+2028 also breaks a line, so it is turned into a newline first; otherwise two lines would
    // be measured as one long one and the font would come out too small.
    for (const QString& line :
         QString(text.string()).replace(QChar(0x2028), QLatin1Char('\n')).split(QLatin1Char('\n')))
        widest = std::max(widest, QFontMetricsF(font).horizontalAdvance(line));
    // Zero stands for "no usable size": the text has no width, or the region is no wider than the
    // margin. The runs below then keep their attributes unchanged.
    const double size = widest > 0 && widthInPoints > 10 ? 12 * (widthInPoints - 10) / widest : 0;
    Platform::AttributedString fonted;
    qsizetype at = 0;
    // A run knows its length but not its start, so `at` adds up the lengths to find each run's
    // characters. Runs that already name a font keep it.
    for (const auto& run : text.runs()) {
        QVariantMap attributes = run.attributes;
        if (!attributes.contains(OCRAttributes::kFont) && size > 0 && std::isfinite(size))
            attributes.insert(OCRAttributes::kFont,
                              QVariant::fromValue(Platform::FontDescriptor(font.family(), size)));
        fonted.append(text.string().mid(at, run.length), attributes);
        at += run.length;
    }
    return fonted;
}

// The text regions of a picture at `scale` pixels per point, as detected objects in pixels
// (top left origin); none when recognition fails. Any thread but the main one.
QList<EUIObjectRef> textRegionsOfImage(const Platform::Image& image, double scale,
                                       const std::shared_ptr<OCRProgressWindow>& progress) {
    QList<EUIObjectRef> objects;
    // No value means that recognition failed, while an empty list means that nothing was found;
    // callers of this function get an empty list for both.
    const auto regions = OCREngine::textRegionsInImage(image, progress);
    if (!regions)
        return objects;
    // The picture's size is in points and the region bounds are in pixels, so the frame is scaled
    // to match: 200 by 100 points at scale 2 becomes 400 by 200.
    const QRectF canvas(QPointF(0, 0), image.size() * scale);
    for (const auto& region : *regions) {
        const QRectF bounds = region->pixelBounds();
        if (!(bounds.width() * bounds.height() > 0))
            continue;
        auto object = std::make_shared<EUIObject>();
        // withFont works in points, so the pixel width is divided by the scale: 300 pixels at
        // scale 2 are 150 points.
        object->setAttributedText(
            withFont(region->attributedStringWithScale(scale), bounds.width() / scale));
        object->setRect(VistrelHelpers::expandRectToIncludeBottomRightPoint(bounds, canvas, scale));
        objects.append(object);
    }
    return objects;
}

// Detection over the text regions, keeping the objects that hold text; they come in
// document points relative to the picture (y up), smallest first.
QList<EUIObjectRef> objectsContainingText(KRVVision& vision, const Platform::Image& image,
                                          double scale,
                                          const std::shared_ptr<OCRProgressWindow>& progress) {
    if (image.bestRepresentation().isNull())
        return {};
    const QList<EUIObjectRef> regions = textRegionsOfImage(image, scale, progress);
    if (progress)
        progress->nextStage();
    // Looked at between the two slow steps, so that a cancel during recognition skips the object
    // detection altogether.
    if (progress && progress->wasCancelled())
        return {};
    // The detection callbacks hold the window weakly: they do not prolong its life, and they do
    // nothing when there is no window.
    const std::weak_ptr<OCRProgressWindow> weak = progress;
    const QList<EUIObjectRef> found = vision.generateEUIObjectsFromImage(
        image, scale, regions, kTextDetectionTolerance, {},
        [weak](unsigned, unsigned, float percent) {
            if (const auto window = weak.lock()) {
                window->progressReport(int(percent));
                if (window->calcReportedProgress() >= 50)
                    window->setMessage(text("Searching for Text"));
            }
        },
        [weak](EFinishState) {
            if (const auto window = weak.lock()) {
                window->progressReport(100);
                window->nextStage();
            }
        });
    QList<EUIObjectRef> withText;
    // Null entries are skipped too, so callers can use each returned object without a check. The
    // order of detection is kept.
    for (const EUIObjectRef& object : found)
        if (object && object->containsText())
            withText.append(object);
    return withText;
}

// The recognition sheet as a Smart Move detection reports into it.
class DetectionSheet final : public DetectionProgressProtocol {
public:
    // The window must not be null, because the forwarding methods use it unchecked.
    explicit DetectionSheet(std::shared_ptr<OCRProgressWindow> window)
        : m_window(std::move(window)) {}
    void setNumStages(int stages) override { m_window->setNumStages(stages); }
    int numStages() const override { return m_window->numStages(); }
    void nextStage() override { m_window->nextStage(); }
    void progressReport(int percentage) override { m_window->progressReport(percentage); }
    double calcReportedProgress() const override { return m_window->calcReportedProgress(); }
    void setMessage(const QString& message) override { m_window->setMessage(message); }
    bool wasCancelled() const override { return m_window->wasCancelled(); }
    void setOnCancelAction(std::function<void()> action) override {
        m_window->setOnCancelAction(std::move(action));
    }
    void cancelPressed() override { m_window->cancelPressed(); }
    void show() override { m_window->showProgressWindow(); }
    void close() override { m_window->closeWindow(); }
    // Recognition takes the window itself and not the protocol; textRegionsForDetection gets it
    // back through here, so that both steps report into one sheet.
    const std::shared_ptr<OCRProgressWindow>& window() const { return m_window; }

private:
    std::shared_ptr<OCRProgressWindow> m_window;
};

} // namespace

// One Grab Text from the moment it is posted until its last answer reached the main queue.
// The recognising threads only read the flags and post; everything else is main-queue work.
struct ImageControllerOCR::Grab final : OCRProgressProtocol {
    // Weak, because the editor may be closed while the recognition queue is still reading; the
    // text found is then shown without it.
    std::weak_ptr<ImageControllerOCR> owner;
    std::shared_ptr<OCRProgressWindow> progress;
    // Whether the area came from selections or was the whole canvas; it decides which alert
    // follows when no text is found.
    bool madeSelection = false;
    bool copyToClipboard = false;
    std::atomic<bool> cancelled{false}; // Cancel before any text: everything is dropped
    std::atomic<bool> stopped{false};   // Stop: what is shown stays
    bool showing = false;               // main queue: the results window shows this grab

    // Called while recognition runs. The sheet is told directly, but the results window only
    // through the main queue, where `showing` may be read. A report that arrives after the grab
    // has ended finds the weak pointer empty and is dropped.
    void progressReport(int percentage) override {
        progress->progressReport(percentage);
        std::weak_ptr<Grab> weak = self;
        Platform::DispatchQueue::main()->async([weak, percentage] {
            if (const auto grab = weak.lock(); grab && grab->showing && !grab->stopped)
                OCRResultsWindow::sharedWindow().setProgress(percentage);
        });
    }
    // The recogniser asks this while it works, so setting either flag on the main thread is enough
    // to ask it to end early. That is also why the flags are atomic.
    bool shouldCancelRecognition() const override { return cancelled || stopped; }

    // Main queue.
    void partial(const AttributedString& piece) {
        // Pieces posted before the user pressed Cancel or Stop can still be waiting in the main
        // queue; they are turned away here.
        if (cancelled || stopped)
            return;
        OCRResultsWindow& window = OCRResultsWindow::sharedWindow();
        const AttributedString cleansed = OCRUtils::cleanse(piece);
        if (showing) {
            window.appendText(cleansed);
            return;
        }
        // A blank piece at the start is dropped, not saved for the next one. Once the window is
        // open, blank pieces are appended like the others.
        if (!OCRUtils::hasNonWhiteSpaceText(cleansed))
            return; // nothing worth a window yet
        // From here on the grab counts as shown: Stop in the results window replaces Cancel in the
        // sheet, and the final step no longer drops the result on account of `cancelled`.
        showing = true;
        progress->closeWindow();
        std::weak_ptr<Grab> weak = self;
        window.beginReading(cleansed, [weak] {
            if (const auto grab = weak.lock())
                grab->stopped = true;
        });
    }

    // Lets the methods above make weak pointers for what they post. It is weak itself, since a
    // strong one would keep the grab alive forever, and it must be set right after creation or the
    // posted work would find no grab.
    std::weak_ptr<Grab> self;
};

void ImageControllerOCR::install(Host host) {
    // The maker keeps its own copy of the host and hands a copy to each commands object it makes.
    ImageController::setOCRCommandsMaker([host](ImageController& controller) {
        return std::make_shared<ImageControllerOCR>(controller, host);
    });
}

void ImageControllerOCR::setTriggerInAppMessage(TriggerInAppMessage installed) {
    trigger() = std::move(installed);
}

bool ImageControllerOCR::isGrabbing() {
    return g_grabbing;
}

ImageControllerOCR::ImageControllerOCR(ImageController& controller, Host host)
    : m_controller(controller), m_host(std::move(host)), m_vision(controller.sharedVisorix()) {}

// Also false while another canvas is grabbing. It is only a hint for the interface;
// grabTextFromPath makes the binding test itself.
bool ImageControllerOCR::canGrabText() const {
    return m_controller.document() && !g_grabbing;
}

namespace {

// Edit Text acts on one selection made with a selection tool: the object hit when it is one,
// else the only selection. Detected objects (its subclasses) are not.
std::shared_ptr<SelectionGraphic> editTextTarget(ImageController& controller) {
    if (!controller.document())
        return nullptr;
    // The class name is compared because the cast alone would let subclasses through. The outline
    // is required because editText reads its bounds without another check.
    const auto plain = [](const Platform::ObjectRef& object) {
        auto selection = std::dynamic_pointer_cast<SelectionGraphic>(object);
        return selection && selection->className() == QLatin1String("SelectionGraphic") &&
                       selection->path()
                   ? selection
                   : nullptr;
    };
    const QList<Platform::ObjectRef>& selections = controller.selectionsArray();
    // The hit object counts only while it is still among the selections. If it does not qualify, a
    // single plain selection is used; with two or more selections and no valid hit there is no
    // target.
    if (const auto hit = plain(controller.hitObject());
        hit && selections.contains(controller.hitObject()))
        return hit;
    return selections.size() == 1 ? plain(selections.first()) : nullptr;
}

} // namespace

bool ImageControllerOCR::canEditText() const {
    // A wand click still being computed counts as the selection it will be.
    return !m_editing &&
           (m_controller.hasPendingSelections() || editTextTarget(m_controller) != nullptr);
}

std::shared_ptr<OCRProgressWindow> ImageControllerOCR::progressDelegate() const {
    // editText replaces the pointer on the main thread while other threads may ask for it. The
    // caller gets its own shared pointer, so the window stays alive for it after a replacement.
    std::lock_guard lock(m_mutex);
    return m_progressDelegate;
}

// The canvas's one facade, taken when the commands were made (on the main thread).
std::shared_ptr<KRVVision> ImageControllerOCR::visorix() {
    return m_vision;
}

QList<EUIObjectRef>
ImageControllerOCR::calculateOCRTextRegionsForImage(const Platform::Image& image) {
    // Without a document the picture is taken as one pixel per point.
    const auto& document = m_controller.document();
    return textRegionsOfImage(image, document ? document->scale() : 1.0, progressDelegate());
}

QList<EUIObjectRef>
ImageControllerOCR::euiObjectsContainingTextForImage(const Platform::Image& image) {
    const auto& document = m_controller.document();
    return objectsContainingText(*visorix(), image, document ? document->scale() : 1.0,
                                 progressDelegate());
}

QList<EUIObjectRef> ImageControllerOCR::textRegionsForDetection(
    const Platform::Image& image, double scale,
    const std::shared_ptr<DetectionProgressProtocol>& progress) {
    // A null progress, or one of another class, gives no sheet, and recognition then runs without
    // reporting.
    const auto sheet = std::dynamic_pointer_cast<DetectionSheet>(progress);
    // A cancelled detection starts no further recognition.
    if (progress && progress->wasCancelled())
        return {};
    return textRegionsOfImage(image, scale, sheet ? sheet->window() : nullptr);
}

std::shared_ptr<DetectionProgressProtocol>
ImageControllerOCR::makeDetectionProgress(const QString& message, bool allowCancel) {
    return std::make_shared<DetectionSheet>(OCRProgressWindow::create(message, allowCancel));
}

void ImageControllerOCR::editText() {
    // A wand click still being computed has no selection yet, so it must be completed before the
    // target is looked up. canEditText lets the command through on the strength of that pending
    // click.
    m_controller.toolController().finishPendingSelections();
    const std::shared_ptr<SelectionGraphic> hit = editTextTarget(m_controller);
    if (!hit || m_editing)
        return;
    // Stays set until editTextFinish, or until nothing was found. The undo and canvas settings
    // saved during the conversion have room for one job only, so a second must not start in
    // between.
    m_editing = true;
    // Holds everything the job passes between queues. The background step fills in the found
    // objects and posts the ticket on when it is done, so the queues use it in turn.
    auto ticket = std::make_shared<EditTextJobTicket>();
    ticket->imageController =
        std::static_pointer_cast<ImageController>(m_controller.shared_from_this());
    ticket->hitObject = hit;
    const auto progress = OCRProgressWindow::create(text("Searching for Text"), false);
    ticket->progressWindow = progress;
    {
        std::lock_guard lock(m_mutex);
        m_progressDelegate = progress;
    }
    progress->setNumStages(3); // recognition, object detection, conversion
    progress->delayedShowProgressWindow();
    // Only the selection's bounding rectangle is drawn, so the objects found are positioned
    // relative to its corner; editTextConvertNext adds that corner back.
    ticket->image =
        renderFlatCanvasImageFromPath(Platform::BezierPath::withRect(hit->path()->bounds()));

    // The picture, the scale and the facade are taken here; the canvas is not read again
    // until the answer is back on the main queue.
    const double scale = m_controller.document()->scale();
    // A shared pointer of its own keeps the facade alive for the background step even if the
    // commands object goes away first.
    const std::shared_ptr<KRVVision> vision = visorix();
    const std::weak_ptr<ImageControllerOCR> weak = weak_from_this();
    Platform::DispatchQueue::global()->async([weak, ticket, scale, vision] {
        ticket->textObjects =
            objectsContainingText(*vision, ticket->image, scale, ticket->progressWindow);
        Platform::DispatchQueue::main()->async([weak, ticket] {
            if (const auto self = weak.lock())
                self->editTextFoundObjects(ticket);
            else
                ticket->progressWindow->closeWindow();
        });
    });
}

void ImageControllerOCR::editTextFoundObjects(const std::shared_ptr<EditTextJobTicket>& ticket) {
    // Also the way out when recognition failed. At this point neither the undo grouping nor the
    // canvas setting has been touched, so only the flag and the window need clearing.
    if (ticket->textObjects.isEmpty()) {
        m_editing = false;
        ticket->progressWindow->closeWindow();
        showNoEditTextAlert();
        return;
    }
    ticket->progressWindow->nextStageWithMessage(text("Searching for Text"));
    const std::weak_ptr<ImageControllerOCR> weak = weak_from_this();
    // The conversion starts in a later turn of the main queue, after the window has been given its
    // new message.
    Platform::DispatchQueue::main()->async([weak, ticket] {
        const auto self = weak.lock();
        if (!self) {
            ticket->progressWindow->closeWindow();
            return;
        }
        // editTextConvertNext uses the number of bounding boxes as its position, so the list has
        // to start empty.
        ticket->textGraphics.clear();
        ticket->boundingBoxes.clear();
        ticket->textGraphics.reserve(ticket->textObjects.size());
        ticket->boundingBoxes.reserve(ticket->textObjects.size());
        // The text objects take the places of words inside the selection, on the canvas: they
        // never grow it (a growth would also split the undo step).
        self->m_expandWasIgnored = self->m_controller.ignoreAutoExpandCanvas();
        self->m_controller.setIgnoreAutoExpandCanvas(true);
        // The conversion spans many turns of the main queue; it is undone as one step.
        if (Platform::UndoManager* undo = self->m_controller.undoManager()) {
            // The old value is saved for editTextFinish, which closes the group and puts it back.
            // Automatic grouping is off meanwhile, because the group must stay open from one event
            // to the next.
            self->m_groupedByEvent = undo->groupsByEvent();
            undo->setGroupsByEvent(false);
            undo->beginUndoGrouping();
        }
        self->editTextConvertNext(ticket);
    });
}

void ImageControllerOCR::editTextConvertNext(const std::shared_ptr<EditTextJobTicket>& ticket) {
    // The number of boxes stored is also the index of the next object. With 4 objects and 1 box,
    // the object at index 1 is converted, and the progress reported afterwards is 2 / 4, or 50
    // percent.
    const qsizetype done = ticket->boundingBoxes.size();
    const qsizetype total = ticket->textObjects.size();
    if (done >= total) {
        editTextFinish(ticket);
        return;
    }
    const EUIObjectRef& object = ticket->textObjects.at(done);
    // The picture's points become canvas points.
    const QRectF area = ticket->hitObject->path()->bounds();
    // With the selection's corner at (100, 50), an object found at (10, 5) belongs at (110, 55) on
    // the canvas.
    const QRectF rect = object->rect().translated(area.topLeft());
    auto piece = std::make_shared<SmartMoveGraphic>(
        nullptr,
        QList<QPointF>{rect.topLeft(), QPointF(rect.x() + rect.width(), rect.y() + rect.height())},
        object);
    object->setContainsText(true);
    piece->setToolType(0);
    piece->setAutoFillType(SelectionGraphic::ContentAwareFill);
    piece->setSrcPath(Platform::BezierPath::withRect(piece->boundingBox()));
    const Platform::ObjectRef made = m_controller.toolController().convertToTextFrom(piece, false);
    // Both lists grow together, even when the conversion gave no graphic, so that an index means
    // the same object in each. Skipping a null here would pair later texts with the wrong box, and
    // leaving out the box would convert the same object again.
    ticket->boundingBoxes.append(piece->boundingBox());
    ticket->textGraphics.append(made);
    ticket->progressWindow->progressReport(
        int(float(ticket->boundingBoxes.size()) / float(total) * 100.0f));
    const std::weak_ptr<ImageControllerOCR> weak = weak_from_this();
    // Posting the next object instead of looping lets the main queue handle other work in between,
    // such as drawing the progress.
    Platform::DispatchQueue::main()->async([weak, ticket] {
        if (const auto self = weak.lock())
            self->editTextConvertNext(ticket);
        else
            ticket->progressWindow->closeWindow();
    });
}

void ImageControllerOCR::editTextFinish(const std::shared_ptr<EditTextJobTicket>& ticket) {
    QList<Platform::ObjectRef> made;
    for (qsizetype i = 0; i < ticket->textGraphics.size(); ++i) {
        const Platform::ObjectRef& graphic = ticket->textGraphics.at(i);
        // The conversion gave nothing for this object; its box is passed over with it.
        if (!graphic)
            continue;
        finalizeReplaceTextInRect(graphic, ticket->boundingBoxes.at(i));
        m_controller.addGraphicToSelection(graphic);
        made.append(graphic);
    }
    // Done while the undo group is still open, so that the selection's removal belongs to the same
    // step as the new texts.
    m_controller.removeSelectionGraphics({ticket->hitObject});
    // The step holds the text objects too: it marks the document edited, unlike a change of
    // the selection alone.
    m_controller.setSelectionModified(false);
    m_controller.clearHitObject();
    if (Platform::UndoManager* undo = m_controller.undoManager()) {
        // Closes the group opened in editTextFoundObjects, and only then restores automatic
        // grouping.
        undo->endUndoGrouping();
        undo->setGroupsByEvent(m_groupedByEvent);
    }
    m_controller.setIgnoreAutoExpandCanvas(m_expandWasIgnored);
    ticket->progressWindow->closeWindow();
    m_editing = false;
    // With a single text it is clear which one to type into. With several, they are all just left
    // selected.
    if (made.size() == 1)
        m_controller.toolController().beginEditingTextGraphic(made.first());
}

Platform::ObjectRef ImageControllerOCR::createTextGraphicFrom(const Platform::ObjectRef& object,
                                                              const EUIObjectRef& detected) {
    // Gives null when the source is no shape, when the detected object is missing or has no text,
    // or when no text tool is registered, so callers must check the result.
    const auto* source = dynamic_cast<const ShapeGraphic*>(object.get());
    if (!source || !detected || !detected->containsText())
        return nullptr;
    const auto tool = std::dynamic_pointer_cast<TextTool>(
        ToolController::listOfTools().value(ShapeGraphic::ToolText));
    if (!tool)
        return nullptr;
    // The attributed words carry the fonts found by recognition; the plain text is used only when
    // there are none.
    const Platform::AttributedString words =
        detected->attributedText().value_or(Platform::AttributedString(detected->text()));
    return tool->createTextGraphicFrom(*source, words);
}

void ImageControllerOCR::replaceGraphicWithTextGraphic(const Platform::ObjectRef& old,
                                                       const Platform::ObjectRef& text,
                                                       bool shouldUndo) {
    // An old graphic that is null or does not support the protocol is left alone; the new text is
    // added and selected either way. `shouldUndo` affects the removal only.
    if (auto* replaced = dynamic_cast<ReplaceTextProtocol*>(old.get())) {
        replaced->removeReplacedGraphic(m_controller.euiObjectCanvas(), shouldUndo);
    }
    m_controller.addGraphic(text);
    m_controller.addGraphicToSelection(text);
}

void ImageControllerOCR::finalizeReplaceTextInRect(const Platform::ObjectRef& object,
                                                   const QRectF& rect) {
    auto* text = dynamic_cast<TextGraphicBase*>(object.get());
    if (!text)
        return;
    // Holds until the method returns, so this adjustment does not become an undo entry of its own.
    const UndoRegistrationOff off(m_controller.undoManager());
    const QRectF bounds = text->textBounds();
    const double height = text->heightOfText();
    // Centres the text vertically in the box; its x and width stay as they are. For a box at y 100
    // with height 40 and text 24 high, y is 100 + 20 - 12 = 108, and the text spans 108 to 132.
    const double y = rect.y() + rect.height() / 2 - height / 2;
    text->setPoints({QPointF(bounds.x(), y), QPointF(bounds.x() + bounds.width(), y + height)});
}

void ImageControllerOCR::grabText() {
    // A click just before acts on what it selects.
    m_controller.toolController().finishPendingSelections();
    // Created only at the first usable selection, because having a path at all is what marks the
    // grab as one from a selection. Without any it stays unset, and the whole canvas is read.
    std::optional<Platform::BezierPath> path;
    for (const Platform::ObjectRef& object : m_controller.selectionsArray()) {
        const auto* selection = dynamic_cast<SelectionGraphic*>(object.get());
        const auto outline = selection ? selection->path() : std::nullopt;
        if (!outline)
            continue;
        if (!path)
            path = Platform::BezierPath();
        // Each selection adds its bounding rectangle, so for an irregular outline the area around
        // it is read too.
        path->appendRect(outline->bounds());
    }
    grabTextFromPath(path, false);
}

void ImageControllerOCR::grabTextFromPath(const std::optional<Platform::BezierPath>& path,
                                          bool copyToClipboard) {
    // Tests and sets in one step, so two calls cannot both get through. From here the flag is
    // cleared only by `finish` below, which both ends of the queued work call.
    if (g_grabbing.exchange(true))
        return;
    const bool madeSelection = path.has_value();
    if (trigger())
        trigger()(madeSelection ? QStringLiteral("Editor: Text Grab Selection")
                                : QStringLiteral("Editor: Text Grab"));
    Platform::UserDefaults::standardUserDefaults().setBool(
        true, QStringLiteral("onboardingGrabTextPref"));
    DataCollector::sharedDataCollector().incrementKey(
        madeSelection ? QStringLiteral("Grab Text Selection") : QStringLiteral("Grab Text"),
        QStringLiteral("Editor"));

    auto grab = std::make_shared<Grab>();
    grab->self = grab;
    grab->owner = weak_from_this();
    grab->madeSelection = madeSelection;
    grab->copyToClipboard = copyToClipboard;
    grab->progress = OCRProgressWindow::create(text("Grabbing Text"), true);
    // The grab owns the sheet and the sheet keeps the cancel action, so a strong pointer in the
    // action would form a cycle and neither would be freed.
    const std::weak_ptr<Grab> weakGrab = grab;
    const Host host = m_host;
    // Cancel only raises the flag and takes the sheet down. The grab ends when the recogniser has
    // returned, and no new one can start until then.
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
    // The block holds the grab strongly, which keeps it and its sheet alive until the final
    // answer. The pause must come before this, so that no further capture is started ahead of the
    // grab.
    OCREngine::recognitionQueue()->async([grab, image] {
        const auto main = Platform::DispatchQueue::main();
        // The one ending for success, failure and cancel. It moves to the main queue because the
        // windows, alerts and `showing` belong there.
        const auto finish = [grab, main](std::optional<AttributedString> result,
                                         bool failedToStart) {
            main->async([grab, result = std::move(result), failedToStart] {
                // Released before any of the returns below, so that each outcome allows the next
                // grab and lets background recognition go on.
                g_grabbing = false;
                CaptureOCRProcessor::shared().resumeProcessing();
                grab->progress->closeWindow();
                const auto owner = grab->owner.lock();
                if (grab->cancelled && !grab->showing)
                    return; // cancelled before any text: dropped
                // The pieces already shown stay as they are, and the recogniser's result is not
                // used.
                if (grab->stopped) {
                    OCRResultsWindow::sharedWindow().endReading();
                    return;
                }
                if (failedToStart) {
                    if (owner)
                        owner->showOCRFailedAlert();
                    return;
                }
                // The editor was closed while the text was being read. The text is still shown,
                // but there is no alert and no copy to the clipboard.
                if (!owner) {
                    if (result)
                        OCRResultsWindow::sharedWindow().showWithText(OCRUtils::cleanse(*result));
                    return;
                }
                owner->grabTextCompleted(result, grab->madeSelection, grab->copyToClipboard);
            });
        };
        // The engine is started on the recognition queue as well, so the main thread does not wait
        // for it.
        if (!OCREngine::initializeSDK()) {
            finish(std::nullopt, true);
            return;
        }
        const std::weak_ptr<Grab> weak = grab;
        // Pieces go to the window as they are read, and the complete result comes back at the end.
        // The grab serves as the progress receiver here, and is also what the recogniser asks
        // whether to stop.
        std::optional<AttributedString> result = OCREngine::processImageProgressively(
            image, grab, [weak, main](const AttributedString& piece) {
                main->async([weak, piece] {
                    if (const auto g = weak.lock())
                        g->partial(piece);
                });
            });
        finish(std::move(result), false);
    });
}

void ImageControllerOCR::grabTextCompleted(const std::optional<AttributedString>& result,
                                           bool madeSelection, bool copyToClipboard) {
    OCRResultsWindow& window = OCRResultsWindow::sharedWindow();
    // No value means that recognition failed, which is kept apart from a result that merely
    // contains no text.
    if (!result) {
        window.endReading();
        showOCRFailedAlert();
        return;
    }
    if (OCRUtils::hasNonWhiteSpaceText(*result)) {
        window.showWithText(OCRUtils::cleanse(*result));
        // The copy is made from the window, so the text has to be shown there first.
        if (copyToClipboard)
            window.copyTextWithSender(nullptr);
        return;
    }
    window.endReading();
    // When the grab came from a selection and tool type 0 is active, the user is asked for a
    // different area. Otherwise the alert offers to switch to that tool.
    if (m_controller.toolController().toolType() != 0 || !madeSelection)
        showNoGrabTextAlert();
    else
        showNoEditTextAlert();
}

QImage ImageControllerOCR::renderCanvasImageFromPath(
    const std::optional<Platform::BezierPath>& path) const {
    const auto& document = m_controller.document();
    if (!document)
        return {};
    const auto renderer = ImageDocumentRenderer::pointsRenderForDocumentData(document->docData());
    const Platform::BezierPath area =
        path ? *path : Platform::BezierPath::withRect(m_controller.canvasRect());
    const QImage drawn = renderer->renderBitmapForSelection(area).image();
    if (drawn.isNull())
        return {};
    // Painting onto opaque white gives the recogniser a picture without transparency: see-through
    // parts of the canvas come out white.
    QImage flat(drawn.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, drawn);
    return flat;
}

Platform::Image
ImageControllerOCR::renderFlatCanvasImageFromPath(const Platform::BezierPath& path) const {
    const auto& document = m_controller.document();
    if (!document)
        return {};
    const auto renderer = ImageDocumentRenderer::pointsRenderForDocumentData(document->docData());
    const Platform::Bitmap drawn = renderer->renderFlatBitmapForSelection(path);
    if (drawn.isNull())
        return {};
    // The size is given in points while the bitmap holds the pixels; textRegionsOfImage multiplies
    // this size by the scale to get back to pixels.
    return Platform::Image(path.bounds().size(), {drawn});
}

void ImageControllerOCR::showAlert(const Platform::Alert& alert, std::function<void(int)> done) {
    // Without a handler in the host the alert is dropped and `done` is not called, so nothing
    // essential may depend on it.
    if (m_host.showAlert)
        m_host.showAlert(alert, std::move(done));
}

void ImageControllerOCR::showOCRFailedAlert() {
    Platform::Alert alert;
    alert.style = Platform::Alert::Style::Critical;
    alert.messageText = text("Failed to grab text");
    alert.informativeText =
        text("Please try again. If the problem persists, try restarting Vistrel.");
    showAlert(alert);
}

void ImageControllerOCR::showNoGrabTextAlert() {
    Platform::Alert alert;
    alert.style = Platform::Alert::Style::Critical;
    alert.messageText = text("Unable to find text");
    alert.informativeText =
        text("Please select an area with text and try again or open a different image.");
    alert.buttons = {text("Make a Selection"), text("Cancel")};
    // The alert can still be open when the commands object goes away; the answer then has no
    // effect.
    const std::weak_ptr<ImageControllerOCR> weak = weak_from_this();
    showAlert(alert, [weak](int response) {
        // The first button is "Make a Selection", which switches to the selection tool; Cancel
        // changes nothing.
        if (const auto self = weak.lock(); self && response == Platform::Alert::kFirstButtonReturn)
            self->m_controller.toolController().setToolType(0);
    });
}

// Serves Edit Text and also a Grab Text made from a selection. It offers no switch of tool,
// because the user already has a selection and only needs another area.
void ImageControllerOCR::showNoEditTextAlert() {
    Platform::Alert alert;
    alert.style = Platform::Alert::Style::Critical;
    alert.messageText = text("Unable to find text");
    alert.informativeText = text("Please select a different area with text and try again.");
    showAlert(alert);
}
