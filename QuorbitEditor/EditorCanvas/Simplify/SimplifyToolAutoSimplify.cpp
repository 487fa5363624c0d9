/*
 * Runs a detection job on the palette canvas's document and turns the blocks it reports into
 * rectangles under the other objects. A start records the run's number, canvas, document,
 * provider, progress window and watchdog timer. The provider's callback, the watchdog or a failed
 * start then leads to autoSimplifyFinished, which adds the objects or gives the switch back and
 * clears that state. Adding and removing are each other's undo: each registers a step that calls
 * the other, and queues a notification for the switch.
 */
#include "QuorbitEditor/EditorCanvas/Simplify/SimplifyTool.h"

#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Libraries/Visorix/AutoSimplify.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Controls/ProgressWindow.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentData.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/Simplify/SimplifyGraphic.h"
#include "QuorbitEditor/EditorCanvas/Simplify/SimplifyUndoSteps.h"

#include <QApplication>
#include <QCoreApplication>

#include <cmath>

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(text));
}

SimplifyTool::ProviderFactory& providerFactory() {
    static SimplifyTool::ProviderFactory factory =
        [](const Platform::Image& image, double scale, quint64 detail,
           KRVVision::FinishCallback onFinish) -> std::shared_ptr<KRVVSimplificationProvider> {
        return KRVVision::simplificationProviderForImage(image, scale, detail, {}, {},
                                                         std::move(onFinish));
    };
    return factory;
}

std::chrono::milliseconds& watchdogInterval() {
    static std::chrono::milliseconds interval(120000);
    return interval;
}

// The cast gives null for other graphic types, so they are turned away here; the callers' static
// casts to SimplifyGraphic rest on this.
bool isAutoSimplifyObject(const Platform::ObjectRef& object) {
    const auto g = std::dynamic_pointer_cast<SimplifyGraphic>(object);
    return g && g->toolType() == ShapeGraphic::ToolSimplify && g->isAutoSimplify();
}

// The undo step the change registered is the document's change count: counting it here too
// would cancel out an undo's or redo's count, and the document would look saved when it is not.
void markDocumentChanged(const ImageController& canvas) {
    if (const auto document = canvas.document(); document && !canvas.undoManager())
        document->updateChangeCount(Platform::Document::ChangeDone);
}

} // namespace

void SimplifyTool::setProviderFactory(ProviderFactory factory) {
    providerFactory() = std::move(factory);
}

void SimplifyTool::setWatchdogInterval(std::chrono::milliseconds interval) {
    watchdogInterval() = interval;
}

// An absent on leaves its key out of the map, so an observer can tell an unchanged switch from one
// that is off. The map is captured by value: the queued post carries the state as it was at the
// call.
void SimplifyTool::sendAutoSimplifyNotification(bool enabled, std::optional<bool> on) {
    QVariantMap info{{QString::fromLatin1(kEnableStateKey), enabled}};
    if (on)
        info.insert(QString::fromLatin1(kOnOffStateKey), *on);
    // Observers hear it once the current step is over.
    QTimer::singleShot(0, QCoreApplication::instance(), [info] {
        Platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kSyncUINotification),
                                                           nullptr, info);
    });
}

std::optional<Platform::Image> SimplifyTool::flatDocumentImage() const {
    const auto document = paletteDocument();
    if (!document || !document->docData())
        return std::nullopt;
    return ImageDocumentRenderer::pointsRenderForDocumentData(document->docData())
        ->imageOfFlatDocument();
}

void SimplifyTool::enableAutoSimplify() {
    startAutoSimplify();
    DataCollector::sharedDataCollector().incrementKeyOnce(
        QStringLiteral("Auto Simplify Toggled On"), QStringLiteral("Editor"));
}

void SimplifyTool::disableAutoSimplify() {
    setSimplifyShowOriginal(false);
    removeAutoSimplifyGraphics(paletteImageController(), false);
    DataCollector::sharedDataCollector().incrementKeyOnce(
        QStringLiteral("Auto Simplify Toggled Off"), QStringLiteral("Editor"));
}

// The old objects leave at once with the switch reported as on; the new ones arrive when the run
// finishes, as a separate undo step.
void SimplifyTool::regenerateAutoSimplify() {
    removeAutoSimplifyGraphics(paletteImageController(), true);
    startAutoSimplify();
}

// Asks the job to stop but leaves the run's state in place; the finish callback or the watchdog
// does the clean-up.
void SimplifyTool::cancelAutoSimplify() {
    if (m_provider)
        m_provider->cancel();
}

void SimplifyTool::documentWasReverted() {
    disableAutoSimplify();
}

void SimplifyTool::startAutoSimplify() {
    // A run still going is given up for the new one.
    if (m_provider || m_progressWindow)
        postAutoSimplifyCleanup();
    sendAutoSimplifyNotification(false, std::nullopt);
    // Each run has its own number, captured by value in the callbacks below, so an answer from run
    // 3 arriving during run 4 can be told apart.
    const quint64 run = ++m_run;
    // Must exist before the provider is asked for: autoSimplifyFinished takes a missing window to
    // mean the run is over and would return without giving the switch back.
    m_progressWindow =
        ProgressWindow::progressWindowWithMessage(localized("Generating Objects..."), true);
    m_progressWindow->setIndeterminate(true);
    m_progressWindow->setOnCancelAction([this] { cancelAutoSimplify(); });
    m_progressWindow->afterDelayOfShowProgressIfValueLessThan(1, 90);

    const auto canvas = paletteImageController();
    const auto document = canvas ? canvas->document() : nullptr;
    // Held weakly, so the run does not keep a closed document alive; a lock that fails later
    // counts as a different document.
    m_runCanvas = canvas;
    m_runDocument = document;
    const auto image = flatDocumentImage();
    // The lower bound is applied while the value is still signed: -1 becomes 0, where a direct
    // cast to quint64 would give 18446744073709551615.
    const quint64 detail = quint64(std::max(
        0, document && document->docData()
               ? document->docData()->autoSimplifyDetailLevel().value_or(kDefaultDetailLevel)
               : kDefaultDetailLevel));
    // A finish that comes after the run ended (by the watchdog) is ignored by its number.
    const auto finish = [this, run](EFinishState state) { autoSimplifyFinished(run, state); };
    m_provider = image ? providerFactory()(*image, 1.0, detail, finish) : nullptr;
    if (!m_provider) {
        // No job: no finish would come, so the run ends here as a failed one.
        Platform::log("Auto Simplify could not start a detection");
        autoSimplifyFinished(run, EFinishState::Failed);
        return;
    }
    // The clean-up stops this timer when a run ends, so that its cancel does not reach the
    // provider of a later run.
    m_watchdog = new QTimer(QCoreApplication::instance());
    m_watchdog->setSingleShot(true);
    QObject::connect(m_watchdog, &QTimer::timeout, [this, run] {
        Platform::log("Auto Simplify gave no answer in time; the run ends as failed");
        cancelAutoSimplify();
        autoSimplifyFinished(run, EFinishState::Failed);
    });
    m_watchdog->start(watchdogInterval());
}

// Ends a run once. A number that differs belongs to an earlier run; the same number with no
// progress window belongs to a run already ended, since the number stays until the next start.
void SimplifyTool::autoSimplifyFinished(quint64 run, EFinishState state) {
    if (run != m_run || !m_progressWindow)
        return;
    // A pressed Cancel wins over the provider's own report, even if the detection had finished by
    // then.
    if (m_progressWindow->wasCancelled())
        state = EFinishState::Cancelled;
    const auto canvas = m_runCanvas.lock();
    const auto document = m_runDocument.lock();
    // The result belongs to the document the run started on, that very one: two documents
    // without files are not the same because their addresses agree.
    const auto current = paletteImageController();
    const bool sameDocument = canvas && document && current && current->document() == document;
    if (sameDocument && state == EFinishState::Finished && m_provider) {
        // The blocks are read before the clean-up below, which lets go of the provider.
        const auto objects =
            generateAutoSimplifications(m_provider->simplifications(), document->canvasSize());
        addAutoSimplifyGraphics(canvas, objects);
    } else {
        sendAutoSimplifyNotification(true, false);
    }
    postAutoSimplifyCleanup();
}

// Handles a run at any stage, even one without a provider or timer. The provider is dropped
// without being cancelled; autoSimplifyFinished turns away its late finish.
void SimplifyTool::postAutoSimplifyCleanup() {
    if (m_progressWindow)
        m_progressWindow->closeWindow();
    m_progressWindow.reset();
    m_provider.reset();
    m_runCanvas.reset();
    m_runDocument.reset();
    if (m_watchdog) {
        m_watchdog->stop();
        // Deletion is put off because the timeout handler itself leads here, and the timer must
        // outlive its own signal.
        m_watchdog->deleteLater();
    }
    m_watchdog = nullptr;
}

// Keeps the blocks' order. A block of (10, 10, 0, 20) is dropped for its width, while (-10, -10,
// 30, 30) reaches over the canvas corner to (20, 20) and is kept at full size, not clipped.
QList<std::shared_ptr<SimplifyGraphic>>
SimplifyTool::generateAutoSimplifications(const QList<KRVVSimplification>& simplifications,
                                          const QSizeF& canvasSize) const {
    const QRectF canvas(QPointF(0, 0), canvasSize);
    QList<std::shared_ptr<SimplifyGraphic>> objects;
    objects.reserve(simplifications.size());
    for (const KRVVSimplification& s : simplifications) {
        const QRectF b = s.bounds();
        const bool finite = std::isfinite(b.x()) && std::isfinite(b.y()) &&
                            std::isfinite(b.width()) && std::isfinite(b.height());
        // An empty canvas size skips the overlap test, since a rectangle without area intersects
        // nothing and every block would be dropped.
        if (!finite || !(b.width() > 0) || !(b.height() > 0) ||
            (!canvasSize.isEmpty() && !canvas.intersects(b)))
            continue;
        const quint64 index = s.dominantColorIndex();
        // Indexes 0 to 4 pass through; a higher one such as 7 becomes -1. Comparing before the
        // cast keeps a huge index from turning negative and passing as small.
        auto g = SimplifyGraphic::withSimplification(b, index <= 4 ? qint64(index) : -1);
        finalizeGraphic(*g);
        objects.append(g);
    }
    return objects;
}

void SimplifyTool::addAutoSimplifyGraphics(const std::shared_ptr<ImageController>& canvas,
                                           const QList<std::shared_ptr<SimplifyGraphic>>& objects) {
    if (!canvas)
        return;
    canvas->clearSelection();
    auto* undo = canvas->undoManager();
    // Registration is off during the insertion so that the canvas adds no steps of its own beside
    // the single one registered below.
    if (undo)
        undo->disableUndoRegistration();
    // For A, B, C above an existing X, inserting each at index 0 gives C, B, A, X from the bottom
    // up.
    QList<Platform::ObjectRef> refs;
    refs.reserve(objects.size());
    for (const auto& o : objects)
        refs.append(o);
    // Each at the bottom of the stacking order, below the ones before it.
    canvas->insertGraphics(refs, QList<int>(refs.size(), 0), false);
    if (undo) {
        undo->enableUndoRegistration();
        // The list stays empty because undoing an addition finds the objects on the canvas by
        // isAutoSimplifyObject. Registration has to be on again by now for the step to be
        // recorded.
        undo->registerStep(this,
                           std::make_unique<AutoSimplifyStep>(
                               *this, canvas, QList<std::shared_ptr<SimplifyGraphic>>(), true));
        if (!undo->isUndoing())
            undo->setActionName(localized("Auto Simplify"));
    }
    sendAutoSimplifyNotification(true, true);
    markDocumentChanged(*canvas);
}

// The regenerating flag is sent on as the switch's on value, so the switch does not go off between
// the old objects and the new. With no matching object, a step and a notification still follow.
void SimplifyTool::removeAutoSimplifyGraphics(const std::shared_ptr<ImageController>& canvas,
                                              bool regenerating) {
    if (!canvas)
        return;
    // These shared pointers go into the undo step and keep the removed graphics alive, so undo
    // brings back the same instances with their edits.
    QList<std::shared_ptr<SimplifyGraphic>> removed;
    for (const auto& object : canvas->filterGraphicsWithPredicate(isAutoSimplifyObject))
        removed.append(std::static_pointer_cast<SimplifyGraphic>(object));
    auto* undo = canvas->undoManager();
    if (undo)
        undo->disableUndoRegistration();
    for (const auto& object : removed)
        canvas->removeGraphic(object);
    if (undo) {
        undo->enableUndoRegistration();
        // Put back each at the bottom in turn, the topmost first, they stack as they were.
        QList<std::shared_ptr<SimplifyGraphic>> back(removed.crbegin(), removed.crend());
        undo->registerStep(this, std::make_unique<AutoSimplifyStep>(*this, canvas, back, false));
    }
    sendAutoSimplifyNotification(true, regenerating);
    markDocumentChanged(*canvas);
}

QList<std::shared_ptr<SimplifyGraphic>> SimplifyTool::autoSimplifyGraphics() const {
    QList<std::shared_ptr<SimplifyGraphic>> found;
    if (const auto canvas = paletteImageController())
        for (const auto& object : canvas->filterGraphicsWithPredicate(isAutoSimplifyObject))
            found.append(std::static_pointer_cast<SimplifyGraphic>(object));
    return found;
}

QList<std::shared_ptr<SimplifyGraphic>> SimplifyTool::manuallyModifiedAutoSimplifyGraphics() const {
    QList<std::shared_ptr<SimplifyGraphic>> found;
    for (const auto& g : autoSimplifyGraphics())
        if (g->hasManualEdits())
            found.append(g);
    return found;
}

bool SimplifyTool::documentHasAutoSimplifications() const {
    return paletteImageController() && !autoSimplifyGraphics().isEmpty();
}

// The completion runs before this returns when the prompt is suppressed, and otherwise from the
// sheet's answer; callers must allow for both.
void SimplifyTool::promptToContinue(const QString& message, const QString& body,
                                    const QString& suppressionKey, const QString& primaryButton,
                                    std::function<void(bool)> completion) {
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    if (defaults.boolForKey(suppressionKey)) {
        completion(true);
        return;
    }
    Platform::Alert alert;
    alert.messageText = message;
    alert.informativeText = body;
    alert.buttons = {primaryButton, localized("Cancel")};
    alert.showsSuppressionButton = true;
    alert.beginSheet(
        QApplication::activeWindow(), [suppressionKey, completion](int response, bool suppressed) {
            // Stored for either button, so ticking the box and pressing Cancel declines this time
            // and lets the next request through unasked.
            Platform::UserDefaults::standardUserDefaults().setBool(suppressed, suppressionKey);
            completion(response == Platform::Alert::kFirstButtonReturn);
        });
}

void SimplifyTool::promptToRemoveAutoSimplifyObjects(std::function<void(bool)> completion) {
    promptToContinue(localized("Do you want to remove the Auto Simplify objects on the canvas?"),
                     QString(), QString::fromLatin1(kRemovalSuppressionKey),
                     localized("Remove Objects"), std::move(completion));
}

// Asks only if an object carries manual edits, as untouched ones can be made anew without loss;
// with none on the canvas it goes on to confirm at once.
void SimplifyTool::promptToRegenerate(std::function<void(bool)> completion) {
    if (manuallyModifiedAutoSimplifyGraphics().isEmpty()) {
        completion(true);
        return;
    }
    promptToContinue(
        localized("Do you want to reset the Simplify objects in this image?"),
        localized("You will lose any edits made to the Auto Simplify objects on the canvas."),
        QString::fromLatin1(kRegenerationSuppressionKey), localized("Reset Objects"),
        std::move(completion));
}
