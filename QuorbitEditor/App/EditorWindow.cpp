/*
 * Builds the editor's main window and joins its parts: the document list, the tray, the editor and
 * library views, the menus and the commands. A document reaches the screen through showDocument,
 * which the tray calls as its show handler, and the index-based moves go to the tray instead of
 * changing the view themselves. Closing runs in callbacks that may arrive late, so they hold a
 * weak reference to m_alive, and m_closesInFlight and m_windowClosing tell the removal listener to
 * stand aside. Menu commands come in through m_router, whose handlers each claim, perform and
 * validate a set of action names.
 */
#include "QuorbitEditor/App/EditorWindow.h"
#include "QuorbitEditor/App/CaptureUIController.h"
#include "QuorbitEditor/EditorCanvas/OCRCommandsProtocol.h"

#include "QuorbitEditor/Library/LibraryViewController.h"

#include "QuorbitEditor/Import/GoogleImportBrowserManager.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Pasteboard.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/App/EditorMenus.h"
#include "QuorbitEditor/App/EditorToolbar.h"
#include "QuorbitEditor/App/EditorWindowViewController.h"
#include "QuorbitEditor/App/EditorWindowViews.h"
#include "QuorbitEditor/App/ImageEditorViewController.h"
#include "QuorbitEditor/App/MenuManager.h"
#include "QuorbitEditor/App/TitleBarAccessoryViewController.h"
#include "QuorbitEditor/CanvasGeometry/ObjectSnap.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/MediaDocument.h"
#include "QuorbitEditor/Document/NewImagePrompt.h"
#include "QuorbitEditor/Document/PasteboardManager.h"
#include "QuorbitEditor/Document/TrayManagerProtocol.h"
#include "QuorbitEditor/EditorCanvas/EditorImageView.h"
#include "QuorbitEditor/EditorCanvas/EditorScrollView.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"
#include "QuorbitEditor/Import/GoogleImportBrowserManager.h"
#include "QuorbitEditor/Import/PendingCapturesConverter.h"
#include "QuorbitEditor/Video/VideoDocument.h"
#include "QuorbitEditor/Video/VideoEditorViewController.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QNativeGestureEvent>

#include <QMenuBar>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <cmath>

using Platform::CommandRouter;

namespace {
// Stands in as the window title whenever no document is shown.
const QString kAppTitle = QStringLiteral("Vistrel 2019");
// The window's place, size and maximised state between launches.
const QString kFrameAutosaveName = QStringLiteral("VistrelMainEditorWindow");

Platform::UserDefaults& defaults() {
    return Platform::UserDefaults::standardUserDefaults();
}
} // namespace

// The order of the steps matters. The editor view controller comes first because nearly everything
// after it asks for its views, the router is filled before the menus are built from it, and
// m_titleView exists before themeDidChange uses it. The hooks, listeners and tray handlers
// registered at the end capture this window, so the destructor has to undo them.
EditorWindow::EditorWindow(EditorDocumentController& documents, Platform::Clock& clock)
    : m_documents(documents), m_clock(clock) {
    setObjectName(QStringLiteral("EditorWindow"));
    m_editorViewController = std::make_unique<EditorWindowViewController>(*this);
    setCentralWidget(m_editorViewController->view());
    resize(1000, 700);
    // A stored frame replaces the 1000 by 700 default set just before. With nothing stored the
    // array is empty and the default stays.
    if (const QByteArray frame = defaults().dataForKey(kFrameAutosaveName); !frame.isEmpty())
        restoreGeometry(frame);
    // Has to run before buildMenus, which hands the filled router to the menu builder, and before
    // the router watches this window for keys.
    buildRouter();
    buildMenus();
    m_router.validateKeysPressedIn(this);
    // The canvas's context menu acts through the same commands as the menus.
    scrollView()->imageView()->setCommandRouter(&m_router);
    // What the clipboard holds decides Paste: a picture another program copies enables it
    // (and its key) at once, not at the next command.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            [this] { m_router.refresh(); });
    // The window manager's title bar shows the title; this field keeps it in the theme's
    // colour for whatever shows it, and is not shown a second time inside the window.
    m_titleView = new EditorTitleView(this);
    m_titleView->hide();
    updateTitle();
    themeDidChange();
    // The direct call above applies the theme once at the start; this observer repeats it for each
    // later change.
    m_themeObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(KRKThemeDidChangeNotification), nullptr,
        [this](const Platform::Notification&) { themeDidChange(); });
    m_documents.addDocumentAddRemoveListener(this);
    // Without a tray there is nothing to connect. Otherwise the first handler shows a document the
    // tray picked and the second closes one the tray was asked to close.
    if (TrayManagerProtocol* tray = trayManager())
        tray->setWindowHandlers(
            {[this](const std::shared_ptr<MediaDocument>& document) { showDocument(document); },
             [this](const std::shared_ptr<MediaDocument>& document) {
                 closeEditorDocument(document);
             }});
    // The hooks are shared by all image documents, so the current set is read, two entries are
    // replaced and the whole is written back. Building a new set here would wipe out hooks
    // installed elsewhere.
    ImageDocument::EditorHooks hooks = ImageDocument::editorHooks();
    hooks.thumbnailRefreshed = [this,
                                alive = std::weak_ptr<bool>(m_alive)](ImageDocument& document) {
        // The weak reference expires once the window has let go of m_alive, after which its
        // members must not be touched.
        if (alive.expired())
            return;
        // Only a document in the controller's list starts the delayed save. Pointers are compared
        // because the hook hands over a plain reference, not a shared pointer.
        for (const auto& each : m_documents.documents())
            if (each.get() == &document) {
                fireUnsavedDocumentDataSave();
                return;
            }
    };
    // A save under another name retitles the window showing it.
    hooks.updateEditorWindowTitle =
        [this, alive = std::weak_ptr<bool>(m_alive)](ImageDocument& document) {
            // The title follows only the document this window shows, and not while the library is
            // showing, the same condition under which updateTitle leaves the title alone.
            const auto current = m_current.lock();
            if (alive.expired() || current.get() != &document || isLibraryShowing())
                return;
            setWindowFilePath(document.fileURL());
            setWindowTitle(titleForDocument(&document));
        };
    ImageDocument::setEditorHooks(hooks);
    // Video documents do not use the image hooks, so they get their own updater with the same test
    // for the document shown.
    VideoDocument::setTitleUpdater(
        [this, alive = std::weak_ptr<bool>(m_alive)](MediaDocument& document) {
            const auto current = m_current.lock();
            if (alive.expired() || current.get() != &document || isLibraryShowing())
                return;
            setWindowFilePath(document.fileURL());
            setWindowTitle(titleForDocument(&document));
        });
}

// Does nothing while the toolbar has no title bar controller.
void EditorWindow::showOnboardingPopoverForSegment(int segment) {
    if (TitleBarAccessoryViewController* titleBar =
            m_editorViewController->toolbarManager().titleBarController())
        titleBar->displayPopoverForSegment(segment);
}

// Undoes what the constructor registered outside the window, so that no static hook, listener or
// tray handler calls into it later. The tray is detached before the view controller goes, because
// its image controllers still refer to this window's canvas.
EditorWindow::~EditorWindow() {
    VideoDocument::setTitleUpdater({});
    // The Share menu goes with the window; the tray must not reach it afterwards.
    ShareMenuProvider::setShared(nullptr);
    // Only the two hooks this window installed are emptied; the others are written back as they
    // were.
    ImageDocument::EditorHooks hooks = ImageDocument::editorHooks();
    hooks.thumbnailRefreshed = {};
    hooks.updateEditorWindowTitle = {};
    ImageDocument::setEditorHooks(hooks);
    m_documents.removeDocumentAddRemoveListener(this);
    if (TrayManagerProtocol* tray = trayManager()) {
        tray->setWindowHandlers({});
        // The kept canvas controllers draw into this window's canvas view.
        for (qsizetype i = 0; i < tray->itemCount(); ++i)
            tray->setAssociatedImageController(i, nullptr);
    }
    // Done by hand while the window's other members still exist. unique_ptr clears its pointer
    // before it deletes the object, so a view that calls imageController() during the teardown
    // finds null here and gets the empty controller.
    m_editorViewController.reset();
}

TrayManagerProtocol* EditorWindow::trayManager() const {
    return m_documents.trayManager();
}

// The result of view() is dropped: that call is made only for what it does to the image editor,
// ahead of asking for its scroll view.
EditorScrollView* EditorWindow::scrollView() const {
    m_editorViewController->imageEditor().view();
    return m_editorViewController->imageEditor().scrollView();
}

// Returns a reference in both cases, so the empty answer is a static object that outlives the
// call. Callers have to test the pointer, as the router's claim tests do before their handlers use
// it.
const std::shared_ptr<ImageController>& EditorWindow::imageController() const {
    // While the window is taken apart its views can still lay out and ask (a view shown as
    // the library's goes): there is no canvas then.
    static const std::shared_ptr<ImageController> none;
    if (!m_editorViewController)
        return none;
    return m_editorViewController->imageEditor().imageController();
}

QString EditorWindow::titleForDocument(const MediaDocument* document) {
    return document ? EditorWindowViewController::titleForDocument(*document) : kAppTitle;
}

// Cuts the extension off only for a document that has not been saved yet. An unsaved "shot.v2.png"
// becomes "shot.v2", since only the last dot counts, while ".png" stays whole because its dot is
// at position 0. A saved document keeps its full name.
QString EditorWindow::windowTitleForDocumentDisplayName(const MediaDocument& document,
                                                        const QString& displayName) {
    if (!document.isUnsavedDoc())
        return displayName;
    const qsizetype dot = displayName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? displayName.left(dot) : displayName;
}

// While the library shows, the title is left as it is. With no document the locked pointer is null
// and the application title is used.
void EditorWindow::updateTitle() {
    const auto document = m_current.lock();
    if (isLibraryShowing())
        return;
    setWindowTitle(titleForDocument(document.get()));
}

// Runs once from the constructor and again on each theme change. It needs m_titleView and the
// canvas view to exist.
void EditorWindow::themeDidChange() {
    KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    // The theme's whole palette: every widget of the window that draws with the palette
    // (scroll bars, fields, lists, pickers, labels) follows the theme, none keeps the
    // desktop's light colours.
    setPalette(theme.popoverAppearance());
    setAutoFillBackground(true);
    m_titleView->updateTitleBarTextColor();
    // Around the canvas: the theme's canvas background.
    EditorImageView* canvas = scrollView()->imageView();
    // The palette is copied after the window's own has been set, and only its Dark role is
    // replaced, so the canvas keeps its other roles as they are.
    QPalette canvasColours = canvas->palette();
    canvasColours.setColor(QPalette::Dark, theme.canvasBackgroundColor());
    canvas->setPalette(canvasColours);
    canvas->update();
}

// The base class handles the event first, then the window stores its frame, copies its title or
// tells the tray that it is no longer the active window. m_titleView is tested because an event
// can arrive while the constructor has not created it yet.
void EditorWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        rememberFrame();
    if (event->type() == QEvent::WindowTitleChange && m_titleView)
        m_titleView->setText(windowTitle());
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        if (TrayManagerProtocol* tray = trayManager())
            tray->windowDidResignMain();
}

bool EditorWindow::isWindowVisible() const {
    return isVisible();
}

// Also true when no window of this application is active, for instance while another program has
// the focus. An active dialog of this application makes it false, and commands that depend on it
// are then disabled.
bool EditorWindow::isEditorWindowFrontMost() const {
    return isVisible() && (QApplication::activeWindow() == this || !QApplication::activeWindow());
}

bool EditorWindow::isLibraryShowing() const {
    return m_editorViewController->isLibraryVisible();
}

// Works on its own copy of the alert. A hidden window cannot carry a sheet, so the alert then gets
// no parent. The completion receives just the response; the second value of the answer is dropped.
void EditorWindow::showAlert(const Platform::Alert& alert, AlertCompletion completion) {
    Platform::Alert shown = alert;
    shown.beginSheet(isVisible() ? this : nullptr, [completion](int response, bool) {
        if (completion)
            completion(response);
    });
}

// Showing.

void EditorWindow::displayEditor() {
    activateEditorWindow();
}

// Chooses what the person sees at the start. An empty tray with no capture waiting gets an
// untitled document, a visible front window is left alone, and otherwise the last selected tray
// item comes forward. With captures waiting and an empty tray, the selection finds no item and
// changes nothing, and the window is still displayed.
void EditorWindow::displayEditorDuringLaunch() {
    if (isMinimized())
        showNormal();
    // A capture waiting to be converted will be shown instead of a blank document.
    if (numberOfItemsShownInTray() == 0 && !PendingCapturesConverter::hasCapturesToProcess()) {
        openUntitledDocument();
        displayEditor();
        return;
    }
    if (isVisible() && isEditorWindowFrontMost())
        return;
    selectLastSelectedTrayItem();
    displayEditor();
}

void EditorWindow::displayEditorIfHiddenDuringLaunch() {
    if (isMinimized() || !isVisible())
        displayEditorDuringLaunch();
}

// Minimises instead of hiding. Qt still counts a minimised window as visible, so
// makeEditorKeyIfVisible will restore it.
void EditorWindow::hideEditor() {
    showMinimized();
}

void EditorWindow::makeEditorKeyIfVisible() {
    if (isVisible())
        displayEditor();
}

// The one route that brings the window forward. A capture in progress may keep it back, and then
// nothing is shown at all. Otherwise a minimised window is restored first, since show() alone does
// not bring it out of that state.
void EditorWindow::activateEditorWindow() {
    if (CaptureUIController* capture = CaptureUIController::sharedController();
        capture && capture->keepBackDuringCapture(this))
        return;
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

// Opens the folder that holds the file; the file itself is not selected.
void EditorWindow::revealInFileManager(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

// Returns at once, and the answer comes later through the completion. The dialog deletes itself
// after closing, and that deletion is deferred, so the handler can still read its files. The
// completion has to go by the response, kOKResponse or 0, and not by whether the list is empty.
// Being window modal, the dialog can be ended by dismissAttachedSheet.
void EditorWindow::runOpenPanel(const QStringList&, OpenPanelCompletion completion) {
    auto* dialog = new QFileDialog(this);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, completion](int result) {
        if (completion)
            completion(result == QDialog::Accepted ? kOKResponse : 0, dialog->selectedFiles());
    });
    dialog->open();
}

// The prompt reports "no background" as a special QColor. It is turned into the platform's clear
// colour here, and any other colour is converted as it is. The response is passed on unchanged, so
// a cancelled prompt reaches the completion too.
void EditorWindow::runNewImagePrompt(NewImageCompletion completion) {
    NewImagePrompt::promptForNewImage(this, [completion](int response, const QColor& colour) {
        if (!completion)
            return;
        completion(response, colour == NewImagePrompt::clearColor()
                                 ? Platform::Color::clear()
                                 : Platform::Color::fromQColor(colour));
    });
}

// Documents.

void EditorWindow::showDocument(const std::shared_ptr<MediaDocument>& document) {
    // Showing the same document again does nothing, and neither does passing null when nothing is
    // shown. Code that needs the full switch to run has to make m_current differ first, as
    // documentRemoved does by resetting it.
    if (document == m_current.lock())
        return;
    // The window holds the document weakly and does not keep it open. The new value is set before
    // the calls below so that whatever they trigger already sees the new document as current.
    m_current = document;
    m_documents.documentShown(document);
    if (document) {
        setWindowTitle(windowTitleForDocumentDisplayName(*document, document->displayName()));
        const qsizetype index = indexOfDocument(document);
        // A document without a tray place leaves the remembered index alone, so
        // selectLastSelectedTrayItem can still return to the last real item.
        if (index != TrayManagerProtocol::kNotFound)
            m_indexOfLastSelectedTrayItem = index;
        m_editorViewController->switchToEditorForDocument(document);
    } else {
        // With no document the canvas is released before the main area is emptied, and the title
        // falls back to the application's name.
        m_editorViewController->imageEditor().unbindCanvas();
        m_editorViewController->installSubViewController(nullptr);
        updateTitle();
    }
    autoExpandTray();
    // Keys act without their menu being opened: their items follow the document shown.
    m_router.refresh();
    if (m_menuManager) {
        if (document)
            m_menuManager->configureForDocumentURL(document->fileURL(), false,
                                                   document->sharingUTIType());
        else
            m_menuManager->configureForEmptySelection();
    }
}

// Changes only which document counts as current. The title, the editor view, the remembered tray
// index and the menus stay as they were, so the caller is responsible for them.
void EditorWindow::setDocumentNoKVO(const std::shared_ptr<MediaDocument>& document) {
    m_current = document;
}

// A missing tray, a null document and a document outside the tray are not told apart: the first
// two give kNotFound directly, as callers expect for a document without a place.
qsizetype EditorWindow::indexOfDocument(const std::shared_ptr<MediaDocument>& document) const {
    const TrayManagerProtocol* tray = trayManager();
    if (!tray || !document)
        return TrayManagerProtocol::kNotFound;
    return tray->indexOf(document);
}

// Selects through the tray and does not touch the view itself. kNotFound is turned into 0 before
// the range test, so "no place" means the first item. The result is false without a tray or when
// the index is outside it, which with an empty tray is the case for any index; documentRemoved
// uses that to see that nothing is left.
bool EditorWindow::setDocumentAtIndex(qsizetype index) {
    TrayManagerProtocol* tray = trayManager();
    if (index == TrayManagerProtocol::kNotFound)
        index = 0;
    if (!tray || index < 0 || index >= tray->itemCount())
        return false;
    return tray->selectTrayItem(index, false);
}

// The last item has no next one: with three items, index 1 gives 1 < 2 and may move on, while
// index 2 gives 2 < 2 and may not. The selection does not wrap round.
bool EditorWindow::canSelectNextDocument() const {
    return indexOfCurrentDocument() < numberOfItemsShownInTray() - 1;
}

bool EditorWindow::canSelectPreviousDocument() const {
    return indexOfCurrentDocument() > 0;
}

void EditorWindow::nextDocument() {
    if (canSelectNextDocument())
        setDocumentAtIndex(indexOfCurrentDocument() + 1);
}

void EditorWindow::previousDocument() {
    if (canSelectPreviousDocument())
        setDocumentAtIndex(indexOfCurrentDocument() - 1);
}

// Only the sign counts. A step of 3 still moves by one document, and 0 moves nowhere.
void EditorWindow::switchDocument(int step) {
    if (step > 0)
        nextDocument();
    else if (step < 0)
        previousDocument();
}

// A negative distance, a swipe to the left, goes to the next document and a positive one to the
// previous. Zero does nothing, which the event handler relies on for swipes that are mostly
// vertical.
void EditorWindow::swipeWithDeltaX(double deltaX) {
    if (deltaX < 0)
        nextDocument();
    else if (deltaX > 0)
        previousDocument();
}

// Runs the given function once the window has next been painted. A hidden window, or one without a
// native handle, will not paint, so the function is then simply queued for the next turn of the
// event loop.
void EditorWindow::afterNextPaint(std::function<void()> run) {
    if (!isVisible() || !windowHandle()) {
        QMetaObject::invokeMethod(this, std::move(run), Qt::QueuedConnection);
        return;
    }
    m_afterNextPaint.push_back(std::move(run));
    // One filter serves all waiting functions, so it is installed only for the first of them. The
    // flag goes back to false when the list is emptied.
    if (!m_watchingPaints) {
        // An expose (the window shown again after a capture) paints through the window, a
        // repaint through an update request to the window or to this widget.
        windowHandle()->installEventFilter(this);
        m_watchingPaints = true;
    }
    // The fallback for when no paint arrives within the limit. Whichever comes first, paint or
    // timer, empties the list, and a call that finds it empty returns.
    QTimer::singleShot(kAfterNextPaintLimit, this, [this] { runAfterPaint(); });
}

// Several triggers can queue this for one paint: the window's filter, the widget's own event and
// the timer. The first one takes the whole list, and the next finds nothing to do.
void EditorWindow::runAfterPaint() {
    if (m_afterNextPaint.empty())
        return;
    if (m_watchingPaints && windowHandle())
        windowHandle()->removeEventFilter(this);
    m_watchingPaints = false;
    // The list is moved out and the watching flag cleared before anything runs. A function that
    // calls afterNextPaint again then adds to a fresh list and installs the filter anew, instead
    // of changing the list being walked.
    const auto waiting = std::move(m_afterNextPaint);
    m_afterNextPaint.clear();
    for (const auto& run : waiting)
        run();
}

// Only looks on: the event always goes to the base class and is not swallowed.
bool EditorWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && !m_afterNextPaint.empty() &&
        (event->type() == QEvent::Expose || event->type() == QEvent::UpdateRequest))
        // Queued: the paint this event starts is done, and on the screen, before they run.
        QMetaObject::invokeMethod(
            this, [this] { runAfterPaint(); }, Qt::QueuedConnection);
    return QMainWindow::eventFilter(watched, event);
}

void EditorWindow::rememberFrame() {
    // Hidden for a capture, minimised or on its way out, the window is not where the person
    // left it.
    if (!isVisible() || isMinimized() || m_windowClosing)
        return;
    // Stores size, position and state as one block under the name the constructor reads at the
    // next launch.
    defaults().setObject(saveGeometry(), kFrameAutosaveName);
}

// Handles three things ahead of the base class: storing the frame when the window moves or changes
// size, noticing a repaint of this widget while functions wait for one, and turning swipe gestures
// into document changes.
bool EditorWindow::event(QEvent* event) {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        rememberFrame();
    if (event->type() == QEvent::UpdateRequest && !m_afterNextPaint.empty()) {
        // The base class paints during this call, so the waiting functions are queued after it and
        // not before.
        const bool handled = QMainWindow::event(event);
        QMetaObject::invokeMethod(
            this, [this] { runAfterPaint(); }, Qt::QueuedConnection);
        return handled;
    }
    // Where the platform delivers swipes at all: the angle is 0 to the right, 180 to the left.
    if (event->type() == QEvent::NativeGesture) {
        const auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::SwipeNativeGesture) {
            // The cosine turns the angle into a horizontal direction. An angle of 0 gives 1 and
            // goes to the previous document, 180 gives -1 and goes to the next. An angle of 90
            // gives about 0, which is below the 0.5 limit and counts as no movement, while 45
            // gives about 0.71 and still counts as horizontal.
            const double deltaX = std::cos(gesture->value() * M_PI / 180.0);
            swipeWithDeltaX(std::abs(deltaX) < 0.5 ? 0.0 : deltaX);
            return true;
        }
    }
    return QMainWindow::event(event);
}

// Before any document has been shown there is no remembered index, so the first item is taken. The
// index may also lie beyond a tray that has since become shorter; setDocumentAtIndex then refuses
// it and the selection stays as it is.
void EditorWindow::selectLastSelectedTrayItem() {
    if (m_indexOfLastSelectedTrayItem == TrayManagerProtocol::kNotFound)
        m_indexOfLastSelectedTrayItem = 0;
    setDocumentAtIndex(m_indexOfLastSelectedTrayItem);
}

// Open here means having a place in the tray, whatever the document controller's own list holds.
bool EditorWindow::isDocumentOpen(const std::shared_ptr<MediaDocument>& document) const {
    return indexOfDocument(document) != TrayManagerProtocol::kNotFound;
}

void EditorWindow::openUntitledDocument() {
    // A failure is not reported to the caller; the error object exists only because the call takes
    // one.
    Platform::Error ignored;
    m_documents.openUntitledDocumentAndDisplay(true, &ignored);
}

// The first half of a close: it brings the document forward if it has edits, then asks whether it
// may close. The answer can come later, so the callback keeps the document alive by its shared
// pointer and checks that the window still exists. The done callback gets false for a null
// document or a refused close. If the window has gone in the meantime, it is not called.
void EditorWindow::closeEditorDocument(const std::shared_ptr<MediaDocument>& document,
                                       std::function<void(bool)> done) {
    if (!document) {
        if (done)
            done(false);
        return;
    }
    // Counting usage is an optional service and is skipped when none is set.
    if (const auto& count = m_documents.services().incrementUsage)
        count(QStringLiteral("Closed Document"), QStringLiteral("Editor"));
    // The save prompt shows the document it is about.
    if (document != m_current.lock() && document->isDocumentEdited()) {
        // Going through the tray keeps its selection in step with the view. A document without a
        // tray place is shown directly.
        const qsizetype index = indexOfDocument(document);
        if (index != TrayManagerProtocol::kNotFound)
            setDocumentAtIndex(index);
        else
            showDocument(document);
    }
    m_documents.canCloseDocument(
        document, [this, alive = std::weak_ptr<bool>(m_alive), document, done](bool shouldClose) {
            if (!alive.expired())
                documentShouldClose(document, shouldClose, done);
        });
}

// The second half of a close, run once the answer is known. A refusal changes no document, but an
// empty tray still leads to the library.
void EditorWindow::documentShouldClose(const std::shared_ptr<MediaDocument>& document,
                                       bool shouldClose, const std::function<void(bool)>& done) {
    if (!shouldClose) {
        switchToLibraryIfTrayEmpty();
        if (done)
            done(false);
        return;
    }
    // Both places are read before the close, because removing an item shifts those behind it. With
    // items 0, 1 and 2 and item 2 shown, closing item 0 makes the target 1, the same document in
    // its new place. Closing the shown item 1 gives 0, its left neighbour. Closing item 2 while
    // item 1 is shown leaves 1 unchanged, and closing a shown item 0 stays at 0, the item that
    // moves up.
    const qsizetype closing = indexOfDocument(document);
    qsizetype current = indexOfCurrentDocument();
    // Without a tray place there is nothing to count from.
    if (closing != TrayManagerProtocol::kNotFound && current != TrayManagerProtocol::kNotFound &&
        closing <= current && current > 0)
        --current;
    // Raised before the close starts, because the removal may be announced while it is under way
    // and documentRemoved must then leave the choice of the neighbour to the callback below. It is
    // a count and not a flag so that closes can overlap.
    ++m_closesInFlight;
    m_documents.closeDocument(
        document, [this, alive = std::weak_ptr<bool>(m_alive), current, done](bool closed) {
            if (alive.expired())
                return;
            --m_closesInFlight;
            // A close that failed leaves the shown document in place. The check for an empty tray
            // follows in either case, and done runs last, so it sees the final state.
            if (closed)
                setDocumentAtIndex(current);
            switchToLibraryIfTrayEmpty();
            if (done)
                done(closed);
        });
}

// The library is not opened while the window itself is closing, when an empty tray is expected.
void EditorWindow::switchToLibraryIfTrayEmpty() {
    if (numberOfItemsShownInTray() == 0 && !m_windowClosing)
        switchToLibraryIfNecessary();
}

// Goes by the tray's count and not by whether the close succeeded. If nothing is left, an untitled
// document opens after the switch to the library has been tried. With no current document the
// callback runs at once, so an empty tray still gets its untitled document.
void EditorWindow::closeAndSelectNextAvailableDocument() {
    closeEditorDocument(m_current.lock(), [this, alive = std::weak_ptr<bool>(m_alive)](bool) {
        if (!alive.expired() && numberOfItemsShownInTray() == 0)
            openUntitledDocument();
    });
}

// Closing goes through the tray, which may have more than one item selected. The tray's close
// handler, set in the constructor, leads back to closeEditorDocument.
void EditorWindow::performCloseDocument() {
    const auto document = m_current.lock();
    if (TrayManagerProtocol* tray = trayManager(); tray && document)
        tray->closeSelectedItemsForDocument(document);
}

void EditorWindow::stopListeningForDocumentChanges() {
    if (TrayManagerProtocol* tray = trayManager())
        tray->stopListeningForDocumentChanges();
}

void EditorWindow::startListeningForDocumentChanges() {
    if (TrayManagerProtocol* tray = trayManager())
        tray->startListeningForDocumentChanges();
}

// Saving.

void EditorWindow::fireUnsavedDocumentDataSave() {
    // Saves after a delay and in the background. Each call puts a new handle in m_autosaveTimer in
    // place of the previous one.
    m_autosaveTimer = m_clock.schedule(kUnsavedDocumentDataSaveDelay,
                                       [this] { saveUnsavedDocumentDataThreaded(true); });
}

// The timer passes true to save in the background; windowWillClose passes false, as the
// application is about to quit. The tray writes its own data in both cases.
void EditorWindow::saveUnsavedDocumentDataThreaded(bool background) {
    m_documents.saveUnsavedDocumentsOnSeparateThread(background);
    if (TrayManagerProtocol* tray = trayManager())
        tray->writeOutData();
}

// The tray.

qsizetype EditorWindow::numberOfItemsShownInTray() const {
    const TrayManagerProtocol* tray = trayManager();
    return tray ? tray->itemCount() : 0;
}

// Opens the recent tray by itself once, when there are two or more items. The flag kept in the
// defaults prevents a second time, even in later launches, so a tray the person has hidden since
// stays hidden. With fewer than two items nothing is recorded, and the next document shown tries
// again.
void EditorWindow::autoExpandTray() {
    const QString expanded = QString::fromLatin1(kHasAutoExpandedRecentTrayKey);
    if (defaults().boolForKey(expanded) || numberOfItemsShownInTray() < 2)
        return;
    m_editorViewController->showRecentTray(true);
    defaults().setBool(true,
                       QString::fromLatin1(EditorWindowViewController::kShouldShowRecentTrayKey));
    defaults().setBool(true, expanded);
}

void EditorWindow::toggleTray() {
    m_editorViewController->toggleRecentsTray();
}

void EditorWindow::traySelectionChangedWithCount(qsizetype count) {
    m_editorViewController->traySelectionChanged(count);
}

void EditorWindow::verifyAllTrayDocumentPaths() {
    if (TrayManagerProtocol* tray = trayManager())
        tray->verifyAllTrayDocumentPaths();
}

QStringList EditorWindow::selectedURLs() const {
    const TrayManagerProtocol* tray = trayManager();
    return tray ? tray->selectedURLs() : QStringList();
}

// Needs exactly one selected item; isMultiSelect covers two or more, and an empty selection
// satisfies neither.
bool EditorWindow::canCopyAll() const {
    const TrayManagerProtocol* tray = trayManager();
    return tray && tray->selectionCount() == 1;
}

bool EditorWindow::isMultiSelect() const {
    const TrayManagerProtocol* tray = trayManager();
    return tray && tray->selectionCount() > 1;
}

// Panels and the library.

void EditorWindow::toggleEffects() {
    m_editorViewController->toggleEffects();
}

void EditorWindow::toggleProperties() {
    m_editorViewController->toggleProperties();
}

void EditorWindow::toggleSidebar() {
    m_editorViewController->toggleSidebar();
}

// The panel offers only a toggle, which would hide it if it were already visible. The test makes
// repeated calls harmless to a visible panel; showPropertiesView works the same way.
void EditorWindow::showEffectsView() {
    if (!isEffectsViewVisible())
        toggleEffects();
}

void EditorWindow::showPropertiesView() {
    if (!isPropertiesViewVisible())
        toggleProperties();
}

void EditorWindow::toggleLibraryEditor() {
    m_editorViewController->toggleLibraryEditor();
}

void EditorWindow::activateLibrarySearch() {
    m_editorViewController->activateLibrarySearch();
}

void EditorWindow::importTranslation() {
    m_editorViewController->activateImportTranslation();
}

bool EditorWindow::isPropertiesViewVisible() const {
    return m_editorViewController->isPropertiesViewVisible();
}

bool EditorWindow::isEffectsViewVisible() const {
    return m_editorViewController->isEffectsViewVisible();
}

// Counts any document that is not an image as video, and no document as not video.
// videoEditorShowing is stricter and asks for a VideoDocument in the video editor.
bool EditorWindow::currentDocumentIsVideo() const {
    const auto document = m_current.lock();
    return document && !std::dynamic_pointer_cast<ImageDocument>(document);
}

void EditorWindow::switchToLibraryIfNecessary() {
    m_editorViewController->switchToLibraryIfNecessary();
}

void EditorWindow::refreshLibraryLocation() {
    m_editorViewController->refreshLibraryLocation();
}

void EditorWindow::revealDocsInLibrary(const QStringList& paths, bool needsReload) {
    m_editorViewController->revealDocsInLibrary(paths, needsReload);
}

// Alerts.

bool EditorWindow::shouldContinueImageActionAlertWithInformativeText(
    const QString& informativeText) {
    // Blocks until the person answers. Continue must stay first in the button list, because the
    // result is compared with the first button's return value.
    Platform::Alert alert;
    alert.messageText = tr("Your selection contains unsupported files");
    alert.informativeText = informativeText;
    alert.buttons = {tr("Continue"), tr("Cancel")};
    return alert.runModal() == Platform::Alert::kFirstButtonReturn;
}

bool EditorWindow::shouldContinueCombineImageActionAlert() {
    return shouldContinueImageActionAlertWithInformativeText(
        tr("Vistrel cannot combine video or animated GIF files. Would you like to continue and "
           "combine only the selected image files?"));
}

// Ends the visible window-modal dialogs that belong directly to this window, such as the open
// panel. done() closes them through their normal finished signal, so their completions still run.
// findChildren returns a separate list, so a dialog closing does not disturb the loop.
void EditorWindow::dismissAttachedSheet() {
    for (QDialog* dialog : findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
        if (dialog->isVisible() && dialog->windowModality() == Qt::WindowModal)
            dialog->done(kSheetAbortResponse);
}

// Validation.

CommandRouter::State EditorWindow::validateUserInterfaceItem(const QString& action) const {
    // The returned state holds, in order, whether the item is enabled, whether it is checked, and
    // a title, left empty where none is supplied.
    const bool main = isVisible() && isEditorWindowFrontMost();
    const bool library = isLibraryShowing();
    const bool video = currentDocumentIsVideo();
    if (action == QLatin1String("toggleTray:"))
        return {main && !library, false,
                m_editorViewController->isRecentsTrayVisible() ? tr("Hide Recent Captures")
                                                               : tr("Show Recent Captures")};
    if (action == QLatin1String("toggleLibraryEditor:"))
        return {main, false, library ? tr("Switch to Editor") : tr("Switch to Library")};
    // Enabled only while the panel is hidden, so these items offer to show it and give no title
    // once it is visible. Properties below follows the same rule. Neither works in the library or
    // with a video.
    if (action == QLatin1String("toggleEffects:")) {
        const bool hidden = !isEffectsViewVisible();
        return {hidden && main && !library && !video, false,
                hidden ? tr("Show Effects") : QString()};
    }
    if (action == QLatin1String("toggleProperties:")) {
        const bool hidden = !isPropertiesViewVisible();
        return {hidden && main && !library && !video, false,
                hidden ? tr("Show Properties") : QString()};
    }
    // Checked while either side panel is visible, and enabled whether or not one is.
    if (action == QLatin1String("toggleSidebar:"))
        return {
            main && !library && !video, isPropertiesViewVisible() || isEffectsViewVisible(), {}};
    if (action == QLatin1String("previousDocument:"))
        return {canSelectPreviousDocument(), false, {}};
    if (action == QLatin1String("nextDocument:"))
        return {canSelectNextDocument(), false, {}};
    // Actions not named above are enabled. The router relies on this for "activateLibrarySearch:"
    // and "importTranslation:", which reach this point without a rule of their own.
    return {true, false, {}};
}

// The document list.

void EditorWindow::documentAdded(const std::shared_ptr<MediaDocument>&, bool, qsizetype) {}

// Reacts only when the removed document is the one shown. The canvas is released at once, so that
// it does not go on drawing a document that has left the list.
void EditorWindow::documentRemoved(const std::shared_ptr<MediaDocument>& document) {
    if (document != m_current.lock())
        return;
    m_current.reset();
    m_editorViewController->imageEditor().unbindCanvas();
    // A close this window started picks the neighbour itself.
    if (m_closesInFlight > 0 || m_windowClosing)
        return;
    // For removals started elsewhere the first item takes over. If the tray has none, the main
    // area is emptied and the title reset.
    if (!setDocumentAtIndex(0)) {
        m_editorViewController->installSubViewController(nullptr);
        updateTitle();
    }
}

bool EditorWindow::textModificationsAllowed() const {
    const auto& controller = imageController();
    return controller && controller->textModificationsAllowed();
}

// Replaces the shown document with a new one read from the same file. It does nothing for a
// document without a file or without edits.
void EditorWindow::revertDocumentToSaved() {
    const auto document = m_current.lock();
    if (!document || document->fileURL().isEmpty() || !document->isDocumentEdited())
        return;
    const QString path = document->fileURL();
    Platform::Error error;
    // The file is read before anything is changed, so a failed read shows the error and leaves the
    // edited document open.
    auto fresh = m_documents.makeDocumentWithContentsOfURL(path, QString(), &error);
    if (!fresh) {
        m_documents.presentError(error);
        return;
    }
    // The new document takes the old one's place in the list, or the first place when the old one
    // was not found: -1 becomes 0. The old one is removed last, when the new one is already
    // current, so documentRemoved ignores the removal and selects no other document.
    const qsizetype index = m_documents.documents().indexOf(document);
    m_current.reset();
    m_documents.addDocument(fresh, false, qMax<qsizetype>(index, 0));
    showDocument(fresh);
    m_documents.removeDocument(document);
}

// Closing the window.

void EditorWindow::closeEvent(QCloseEvent* event) {
    // The event is refused in every case. The review of unsaved documents may need answers that
    // come later, so the window hides itself once they are in, instead of letting Qt close it now.
    event->ignore();
    if (m_windowClosing)
        return;
    // Edits that cannot be written keep the window and its documents open; the gate says so.
    if (m_quitGate && m_quitGate())
        return;
    stopListeningForDocumentChanges();
    m_documents.reviewUnsavedDocuments(
        tr("Vistrel"), true, [this, alive = std::weak_ptr<bool>(m_alive)](bool reviewedAll) {
            if (alive.expired() || !reviewedAll)
                return;
            // Set before the documents are closed. From here on documentRemoved picks no
            // neighbour, an empty tray does not open the library, the frame is not stored and a
            // second close event is ignored.
            m_windowClosing = true;
            // A copy of the list, since closing a document changes the controller's own list while
            // the loop runs.
            const auto documents = m_documents.documents();
            for (const auto& document : documents)
                m_documents.closeDocument(document);
            windowWillClose();
            hide();
            // Nothing is left on screen to reopen the window from: closing it ends the editor.
            requestQuit();
        });
}

// The quit function set on the window takes precedence; without one Qt's own quit is used. Both
// the Quit command and a finished window close come through here.
void EditorWindow::requestQuit() {
    if (m_quit)
        m_quit();
    else
        QApplication::quit();
}

// Takes back the closing state when the application stays open after all. Without a close under
// way it does nothing. The window is not shown again here.
void EditorWindow::quitWasRefused() {
    if (!m_windowClosing)
        return;
    // A window still marked as closing would ignore every later close, and with it every
    // quit: the application's quit asks each visible window to close first.
    m_windowClosing = false;
    startListeningForDocumentChanges();
}

void EditorWindow::windowWillClose() {
    // Blank items are removed before the save, because the save makes the tray write out its data
    // and they would otherwise be stored with it.
    if (TrayManagerProtocol* tray = trayManager())
        tray->removeBlankItems();
    saveUnsavedDocumentDataThreaded(false);
}

namespace {

// These lists decide which handler claims an action. Names are compared whole, with the colon at
// the end, so a new command has to be entered exactly as the menu sends it.
const QStringList kViewActions = {"zoomIn:", "zoomOut:", "zoomToActualSize:", "zoomFitInWindow:"};
const QStringList kWindowActions = {
    "nextDocument:", "previousDocument:", "revertDocumentToSaved:", "undo:", "redo:"};
// The canvas controller's commands; their items come with the object commands.
const QStringList kCanvasActions = {"moveGraphicUp:",
                                    "moveGraphicToTop:",
                                    "moveGraphicDown:",
                                    "moveGraphicToBottom:",
                                    "delete:",
                                    "cut:",
                                    "copy:",
                                    "paste:",
                                    "flattenAll:",
                                    "clearSelection:",
                                    "undoAll:",
                                    "duplicate:",
                                    "copyAll:",
                                    "alignHorizontalLeft:",
                                    "alignHorizontalCenter:",
                                    "alignHorizontalRight:",
                                    "alignHorizontalEvenly:",
                                    "alignVerticalTop:",
                                    "alignVerticalMiddle:",
                                    "alignVerticalBottom:",
                                    "alignVerticalEvenly:",
                                    "toggleCanvasSnapping:",
                                    "flatten:",
                                    "flipHorizontally:",
                                    "flipVertically:",
                                    "destructiveCrop:",
                                    "trim:",
                                    "rotateImage:",
                                    "changeBackgroundColor:",
                                    "selectAll:"};
// The cut-out items: "cutoutFromMenu:" and the style's place among the built-in styles.
bool isCutoutAction(const QString& action) {
    // Tests the beginning only, because the style's number follows the colon, as in
    // "cutoutFromMenu:3".
    return action.startsWith(QLatin1String("cutoutFromMenu:"));
}
const QStringList kVideoActions = {
    "playpause:", "nextFrame:",    "prevFrame:",       "jumpToBeginning:",
    "jumpToEnd:", "cutSelection:", "cancelSelection:", "saveCurrentFrameAsImage:"};
const QStringList kDocumentActions = {
    "openDocument:", "importToLibrary:", "saveDocument:", "terminate:"};
// Save As and Print of the document shown.
const QStringList kShownDocumentActions = {"saveDocumentAs:", "printDocument:"};
const QStringList kWindowControllerActions = {
    "toggleTray:",    "toggleLibraryEditor:",  "toggleEffects:",         "toggleProperties:",
    "toggleSidebar:", "performCloseDocument:", "activateLibrarySearch:", "importTranslation:",
    "combineImages:", "showProperties:"};

// Shorthand for a state with neither a check mark nor a title.
CommandRouter::State enabledIf(bool enabled) {
    return CommandRouter::State{enabled, false, {}};
}

} // namespace

bool EditorWindow::videoEditorShowing() const {
    // All conditions must hold: the library is hidden, the video editor exists, it fills the main
    // area and the document is a movie. The test that the editor exists also prevents a match when
    // both pointers are null.
    return !isLibraryShowing() && m_editorViewController->videoEditor() &&
           m_editorViewController->subViewController() == m_editorViewController->videoEditor() &&
           std::dynamic_pointer_cast<VideoDocument>(m_current.lock()) != nullptr;
}

// Each handler has a name, a test for the actions it claims, the action itself and a validator,
// which may be empty. Some claims overlap: "cut:", "copy:" and "duplicate:" belong to the video
// handlers while a movie is shown and also to the canvas controller. The video handlers are
// registered first, so mind these overlaps when adding a handler or moving one.
void EditorWindow::buildRouter() {
    // A movie shown: Copy puts its file on the clipboard, Duplicate writes a copy beside it.
    // The video editor's commands while it shows a movie; Edit > Cut cuts the selected range.
    m_router.addHandler(
        {QStringLiteral("video editor"),
         [this](const QString& action) {
             // The video commands are claimed even when no movie is shown, and the validator then
             // disables them. "cut:" is claimed only while the video editor shows, so that
             // otherwise it is left to the canvas.
             return kVideoActions.contains(action) ||
                    (action == QLatin1String("cut:") && videoEditorShowing());
         },
         [this](const QString& action) {
             // The video editor has no "cut:" of its own, so the name is translated here and again
             // in the validator; the two must stay alike.
             if (videoEditorShowing())
                 m_editorViewController->videoEditor()->performAction(
                     action == QLatin1String("cut:") ? QStringLiteral("cutSelection:") : action);
         },
         [this](const QString& action) {
             return enabledIf(
                 videoEditorShowing() &&
                 m_editorViewController->videoEditor()->validateUserInterfaceItem(
                     action == QLatin1String("cut:") ? QStringLiteral("cutSelection:") : action));
         }});
    m_router.addHandler(
        {QStringLiteral("video document"),
         [this](const QString& action) {
             return (action == QLatin1String("copy:") || action == QLatin1String("duplicate:")) &&
                    !isLibraryShowing() &&
                    std::dynamic_pointer_cast<VideoDocument>(m_current.lock()) != nullptr;
         },
         [this](const QString& action) {
             // Looked up again at each use, because the document is held weakly and may have gone
             // since the claim test.
             const auto video = std::dynamic_pointer_cast<VideoDocument>(m_current.lock());
             if (!video)
                 return;
             if (action == QLatin1String("copy:"))
                 VideoDocument::copyToPasteboard(video, Platform::Pasteboard::general());
             else
                 video->duplicate();
         },
         [this](const QString&) {
             // Both commands are disabled while the movie is still being saved.
             const auto video = std::dynamic_pointer_cast<VideoDocument>(m_current.lock());
             return enabledIf(video && !video->isSavingMovie());
         }});
    m_router.addHandler({QStringLiteral("canvas view"),
                         [this](const QString& action) {
                             return imageController() && kViewActions.contains(action);
                         },
                         [this](const QString& action) {
                             EditorImageView* view = scrollView()->imageView();
                             if (action == QLatin1String("zoomIn:"))
                                 view->zoomIn();
                             else if (action == QLatin1String("zoomOut:"))
                                 view->zoomOut();
                             else if (action == QLatin1String("zoomToActualSize:"))
                                 view->zoomToActualSize();
                             else
                                 view->zoomFitInWindow();
                         },
                         [this](const QString& action) {
                             return enabledIf(
                                 scrollView()->imageView()->validateZoomAction(action));
                         }});
    // The canvas area's own commands, while it fills the main area.
    m_router.addHandler(
        {QStringLiteral("canvas area"),
         [this](const QString& action) {
             // Claimed only while the image editor fills the main area, and only for actions that
             // name an effect class; an empty class name means the action is not an effect.
             return m_editorViewController->subViewController() ==
                        &m_editorViewController->imageEditor() &&
                    !ImageEditorViewController::effectClassForAction(action).isEmpty();
         },
         [this](const QString& action) {
             m_editorViewController->imageEditor().toggleEffect(action);
         },
         [this](const QString& action) {
             const ImageEditorViewController& area = m_editorViewController->imageEditor();
             const auto& controller = area.imageController();
             const QString effectClass = ImageEditorViewController::effectClassForAction(action);
             // Kinds this build does not have stay disabled.
             return CommandRouter::State{
                 (!controller || !controller->isCropping()) &&
                     area.effectsController().panelEffectOfClass(effectClass) != nullptr,
                 area.effectsController().effectOfClassSelected(effectClass),
                 {}};
         }});
    // Undo and redo go to the shown document's own undo manager, so each document has its separate
    // history. Without a document both do nothing and their items are disabled.
    m_router.addHandler({QStringLiteral("window"),
                         [](const QString& action) { return kWindowActions.contains(action); },
                         [this](const QString& action) {
                             const auto document = m_current.lock();
                             if (action == QLatin1String("nextDocument:"))
                                 nextDocument();
                             else if (action == QLatin1String("previousDocument:"))
                                 previousDocument();
                             else if (action == QLatin1String("revertDocumentToSaved:"))
                                 revertDocumentToSaved();
                             else if (action == QLatin1String("undo:") && document)
                                 document->undoManager()->undo();
                             else if (action == QLatin1String("redo:") && document)
                                 document->undoManager()->redo();
                         },
                         [this](const QString& action) {
                             const auto document = m_current.lock();
                             const auto* undo = document ? document->undoManager() : nullptr;
                             if (action == QLatin1String("nextDocument:") ||
                                 action == QLatin1String("previousDocument:"))
                                 return validateUserInterfaceItem(action);
                             if (action == QLatin1String("revertDocumentToSaved:"))
                                 return enabledIf(document && !document->fileURL().isEmpty() &&
                                                  document->isDocumentEdited());
                             if (action == QLatin1String("undo:"))
                                 return enabledIf(undo && undo->canUndo());
                             if (action == QLatin1String("redo:"))
                                 return enabledIf(undo && undo->canRedo());
                             return enabledIf(false);
                         }});
    m_router.addHandler(
        {QStringLiteral("window controller"),
         [](const QString& action) { return kWindowControllerActions.contains(action); },
         [this](const QString& action) {
             if (action == QLatin1String("toggleTray:"))
                 toggleTray();
             else if (action == QLatin1String("toggleLibraryEditor:"))
                 toggleLibraryEditor();
             else if (action == QLatin1String("toggleEffects:"))
                 toggleEffects();
             else if (action == QLatin1String("toggleProperties:"))
                 toggleProperties();
             else if (action == QLatin1String("toggleSidebar:"))
                 toggleSidebar();
             else if (action == QLatin1String("performCloseDocument:"))
                 performCloseDocument();
             else if (action == QLatin1String("activateLibrarySearch:"))
                 activateLibrarySearch();
             else if (action == QLatin1String("importTranslation:"))
                 importTranslation();
             else if (action == QLatin1String("combineImages:"))
                 m_editorViewController->combineImages();
             else if (action == QLatin1String("showProperties:"))
                 showPropertiesView();
         },
         [this](const QString& action) {
             if (action == QLatin1String("showProperties:"))
                 return enabledIf(bool(imageController()));
             // Needs only a current document, whereas the toggles handled further down also depend
             // on the window being in front.
             if (action == QLatin1String("performCloseDocument:"))
                 return enabledIf(bool(m_current.lock()));
             if (action == QLatin1String("combineImages:"))
                 return enabledIf(m_editorViewController->validateUserInterfaceItem(action));
             return validateUserInterfaceItem(action);
         }});
    m_router.addHandler({QStringLiteral("canvas controller"),
                         [this](const QString& action) {
                             // The claim requires a canvas, and the action and validator below use
                             // imageController() without testing it again.
                             return imageController() &&
                                    (kCanvasActions.contains(action) || isCutoutAction(action));
                         },
                         [this](const QString& action) {
                             ImageController& canvas = *imageController();
                             // The style number is whatever follows the colon: in
                             // "cutoutFromMenu:3" the colon is at index 14, so the text from 15
                             // on, "3", is converted. Text that is not a number gives 0. Other
                             // actions are offered to the clipboard commands, then to the reshape
                             // commands, and go to the object commands if neither took them.
                             if (isCutoutAction(action))
                                 canvas.cutoutFromMenu(
                                     action.mid(action.indexOf(QLatin1Char(':')) + 1).toInt());
                             else if (!canvas.performClipboardAction(action) &&
                                      !canvas.performReshapeCommand(action))
                                 canvas.performObjectCommand(action);
                         },
                         [this](const QString& action) {
                             // Always enabled. Its check mark is read from the stored preference
                             // and not from the canvas.
                             if (action == QLatin1String("toggleCanvasSnapping:"))
                                 return CommandRouter::State{
                                     true,
                                     Platform::UserDefaults::standardUserDefaults().boolForKey(
                                         ObjectSnap::canvasSnappingEnabledKey()),
                                     {}};
                             return enabledIf(imageController()->validateUserInterfaceItem(action));
                         }});
    // Grab Text and Edit Text, while a canvas with recognition commands shows.
    m_router.addHandler(
        {QStringLiteral("canvas controller text recognition"),
         [this](const QString& action) {
             return imageController() &&
                    (action == QLatin1String("grabText:") || action == QLatin1String("editText:"));
         },
         [this](const QString& action) {
             OCRCommandsProtocol* commands = imageController()->ocrCommands();
             if (!commands)
                 return;
             // The ability is tested again here, so a command that arrives when its item should be
             // disabled does nothing.
             if (action == QLatin1String("grabText:") && commands->canGrabText())
                 commands->grabText();
             else if (action == QLatin1String("editText:") && commands->canEditText())
                 commands->editText();
         },
         [this](const QString& action) {
             // A canvas without the commands (no recognition installed) keeps them disabled.
             const OCRCommandsProtocol* commands = imageController()->ocrCommands();
             return enabledIf(commands &&
                              (action == QLatin1String("grabText:") ? commands->canGrabText()
                                                                    : commands->canEditText()));
         }});
    m_router.addHandler(
        {QStringLiteral("tool controller"),
         [this](const QString& action) {
             // Only actions that map to a tool type are claimed, which is why the two functions
             // below read the optional value without testing it.
             return imageController() && ToolController::toolTypeOfMenuAction(action).has_value();
         },
         [this](const QString& action) {
             imageController()->toolController().clearSelectionAndSetToolType(
                 int(*ToolController::toolTypeOfMenuAction(action)));
         },
         [this](const QString& action) {
             // A tool missing from the list of tools stays disabled, and the check mark is on the
             // tool in use.
             const qint64 type = *ToolController::toolTypeOfMenuAction(action);
             return CommandRouter::State{ToolController::listOfTools().contains(type),
                                         imageController()->toolController().toolType() == type,
                                         {}};
         }});
    m_router.addHandler({QStringLiteral("tool controller text commands"),
                         [this](const QString& action) {
                             return imageController() && ToolController::isTextCommand(action);
                         },
                         [this](const QString& action) {
                             // A toggle's sender state is its check mark as validation set it.
                             const bool checked = m_router.validate(action).checked;
                             if (ToolController* tools = textCommandTarget())
                                 tools->performTextCommand(action, checked);
                         },
                         [this](const QString& action) {
                             // Without a matching tool controller the item is disabled and
                             // unchecked; the action above then does nothing either.
                             ToolController* tools = textCommandTarget();
                             const ToolController::ItemState state =
                                 tools ? tools->validateUserInterfaceItem(action)
                                       : ToolController::ItemState{false, false};
                             return CommandRouter::State{state.enabled, state.checked, {}};
                         }});
    m_router.addHandler(
        {QStringLiteral("shown document"),
         [](const QString& action) { return kShownDocumentActions.contains(action); },
         [this](const QString& action) {
             // The library prints its one selected picture.
             if (isLibraryShowing() && action == QLatin1String("printDocument:")) {
                 if (LibraryViewController* library = m_editorViewController->library())
                     library->printDocument();
                 return;
             }
             const auto document = m_current.lock();
             if (!document || isLibraryShowing())
                 return;
             // Save As works for any document shown. Printing is for images only, so a movie is
             // passed over here, and its item is disabled by the validator.
             if (action == QLatin1String("saveDocumentAs:"))
                 document->saveDocumentAs();
             else if (auto image = std::dynamic_pointer_cast<ImageDocument>(document))
                 image->printDocument();
         },
         [this](const QString& action) {
             if (isLibraryShowing() && action == QLatin1String("printDocument:")) {
                 const LibraryViewController* library = m_editorViewController->library();
                 return enabledIf(library && isEditorWindowFrontMost() &&
                                  library->canPrintDocument());
             }
             // While the library shows, its own print command has already been answered above, so
             // anything still left is disabled. The window also has to be in front.
             const auto document = m_current.lock();
             if (!document || isLibraryShowing() || !isEditorWindowFrontMost())
                 return enabledIf(false);
             if (action == QLatin1String("printDocument:"))
                 return enabledIf(bool(std::dynamic_pointer_cast<ImageDocument>(document)));
             return enabledIf(document->validateUserInterfaceItem(action));
         }});
    m_router.addHandler({QStringLiteral("document controller"),
                         [](const QString& action) { return kDocumentActions.contains(action); },
                         [this](const QString& action) {
                             // "saveDocument:" saves all documents and not just the one shown. The
                             // last branch is "terminate:", the only name left in the list, so a
                             // name added there needs a branch of its own. The handler has no
                             // validator.
                             if (action == QLatin1String("openDocument:"))
                                 m_documents.openDocument();
                             else if (action == QLatin1String("importToLibrary:"))
                                 m_documents.importToLibrary();
                             else if (action == QLatin1String("saveDocument:"))
                                 m_documents.saveAllDocuments();
                             else
                                 requestQuit();
                         },
                         {}});
    m_router.addHandler(
        {QStringLiteral("stamp import"),
         [](const QString& action) { return action == QLatin1String("importStampsAskUser:"); },
         [this](const QString&) { StampImporter::importStampsAskUser(this, stampImportEnding()); },
         {}});
    // A new import for every use, kept until the next one.
    m_router.addHandler(
        {QStringLiteral("google drive import"),
         [](const QString& action) { return action == QLatin1String("importFromGoogleDrive:"); },
         [this](const QString&) {
             m_googleImport = std::make_unique<GoogleImportBrowserManager>();
             m_googleImport->runWindow(this);
         },
         {}});
}

// Builds the two callbacks that both ways of importing stamps share: one picks the stamp tool, if
// a canvas with a tool controller exists, and the other shows the hint about search terms. Both
// capture this window, so it has to outlive the import.
StampImporter::Ending EditorWindow::stampImportEnding() {
    return {[this] {
                if (ToolController* tools = textCommandTarget())
                    tools->setToolType(int(ShapeGraphic::ToolStamp));
            },
            [this] { return StampImporter::showSearchTermsHint(this); }};
}

void EditorWindow::openStampPack(const QString& path) {
    // On the next turn: a pack handed over by another start is taken at once, and the
    // import's alert does not hold that start waiting for the answer.
    QTimer::singleShot(0, this, [this, path] {
        // The path was captured by value, as the caller's string may be gone by then. The window
        // is the timer's context object, so the call is dropped if the window is destroyed first.
        StampImporter::importStampsFromFile(path, this, stampImportEnding());
    });
}

// Gives null when there is no canvas or when its tool controller is of another class, so callers
// have to test the result. The pointer is borrowed from the canvas and must not be kept beyond the
// call.
ToolController* EditorWindow::textCommandTarget() const {
    const auto canvas = imageController();
    return canvas ? dynamic_cast<ToolController*>(&canvas->toolController()) : nullptr;
}

// Needs a filled router. The menu manager is created after the menus, because it works on the
// finished menu bar. It is shared with ShareMenuProvider, which is why the destructor clears the
// provider when the window goes.
void EditorWindow::buildMenus() {
    EditorMenus::build(*menuBar(), m_router);
    m_menuManager = std::make_shared<MenuManager>(*menuBar(), *this);
    ShareMenuProvider::setShared(m_menuManager);
}
