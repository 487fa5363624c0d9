/*
 * Runs the main area as a stack of pages and keeps watchers, tray strip and window title in step
 * with it. A switch tells the watchers it is coming, installs the page's controller, tells them it
 * is done, and sets the title last. The installed controller's pointer is the single record of
 * what is showing; the visibility checks, panel toggles and library selection reports test against
 * it. The image editor exists from construction, while the video editor and library are built at
 * first use. Tray visibility follows a stored preference, except that the library hides the strip
 * without changing that preference.
 */
#include "QuorbitEditor/App/EditorWindowViewController.h"

#include "Libraries/KorvaneKit/KRKPopover.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/App/BottomBar.h"
#include "QuorbitEditor/App/EditorToolbar.h"
#include "QuorbitEditor/App/EditorWindow.h"
#include "QuorbitEditor/App/EditorWindowViews.h"
#include "QuorbitEditor/App/ImageEditorViewController.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/MediaDocument.h"
#include "QuorbitEditor/Document/TrayManagerProtocol.h"
#include "QuorbitEditor/EditorCanvas/EditorImageView.h"
#include "QuorbitEditor/EditorCanvas/EditorScrollView.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/Library/GetInfoViewController.h"
#include "QuorbitEditor/Library/LibraryViewController.h"
#include "QuorbitEditor/Tray/TrayCollectionView.h"
#include "QuorbitEditor/Tray/TrayManager.h"
#include "QuorbitEditor/Video/VideoDocument.h"
#include "QuorbitEditor/Video/VideoEditorViewController.h"

#include <QFileInfo>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

// Watchers.

void EditorWindowViewStateWatcherList::tellWatchersWillSwitchToEditorForDocument(
    const std::shared_ptr<MediaDocument>& document) {
    // The loop runs over a copy of the list, so a watcher may add or remove watchers from inside
    // its callback without upsetting the iteration. One added that way first hears the next call.
    // The other tell methods work alike.
    for (auto* watcher : QList(m_watchers))
        watcher->willSwitchToEditorForDocument(document);
}

void EditorWindowViewStateWatcherList::tellWatchersDidSwitchToEditorForDocument(
    const std::shared_ptr<MediaDocument>& document) {
    for (auto* watcher : QList(m_watchers))
        watcher->didSwitchToEditorForDocument(document);
    // The Move tool drops what it detected on the document shown before.
    Platform::NotificationCenter::defaultCenter().post(EditorWindow::kDocumentChangedNotification);
}

void EditorWindowViewStateWatcherList::tellWatchersWillSwitchToLibraryFromDocument(
    const std::shared_ptr<MediaDocument>& document) {
    for (auto* watcher : QList(m_watchers))
        watcher->willSwitchToLibraryFromDocument(document);
}

void EditorWindowViewStateWatcherList::tellWatchersDidSwitchToLibraryFromDocument(
    const std::shared_ptr<MediaDocument>& document) {
    for (auto* watcher : QList(m_watchers))
        watcher->didSwitchToLibraryFromDocument(document);
}

void EditorWindowViewStateWatcherList::tellWatchersLibrarySelectionStateDidChangeWithCount(
    qsizetype count) {
    for (auto* watcher : QList(m_watchers))
        watcher->librarySelectionStateDidChangeWithCount(count);
}

void EditorWindowViewStateWatcherList::tellWatchersTraySelectionStateDidChangeWithCount(
    qsizetype count) {
    for (auto* watcher : QList(m_watchers))
        watcher->traySelectionStateDidChangeWithCount(count);
}

// The library in the main area.
class EditorWindowViewController::LibraryPage : public EditorSubViewController {
public:
    explicit LibraryPage(LibraryViewController& library) : m_library(library) {}
    QWidget* view() override { return m_library.view(); }
    void share() override { m_library.share(); }
    void copy() override { m_library.copy(); }
    void copyAll() override { m_library.copyAll(); }

private:
    // Held by reference: the page must not be used once the library is deleted, so the two are
    // dropped together.
    LibraryViewController& m_library;
};

// The page of a document that is neither an image nor a video: blank.
class EditorWindowViewController::DocumentPage : public EditorSubViewController {
public:
    QWidget* view() override {
        // Built on first request. Adding it to the main area's layout gives it a parent that
        // deletes it, so the page watches it through a QPointer rather than owning it.
        if (!m_view) {
            m_view = new QWidget;
            m_view->setObjectName(QStringLiteral("DocumentPage"));
        }
        return m_view;
    }

private:
    QPointer<QWidget> m_view;
};

EditorWindowViewController::EditorWindowViewController(EditorWindow& window)
    : m_window(window), m_documentPage(std::make_unique<DocumentPage>()) {
    Platform::UserDefaults::standardUserDefaults().registerDefaults(
        {{QString::fromLatin1(ImageEditorViewController::kEditorSidebarStateKey), 0}});
    // The view calls this back when it paints, so the answer follows tool bars shown or hidden
    // later. One visible bar is enough.
    m_view = new EditorWindowView([&window] {
        for (const QToolBar* bar : window.findChildren<QToolBar*>())
            if (bar->isVisible())
                return true;
        return false;
    });
    auto* layout = new QVBoxLayout(m_view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_mainView = new QWidget(m_view);
    m_mainView->setObjectName(QStringLiteral("MainView"));
    m_mainLayout = new QStackedLayout(m_mainView);
    // Stretch 1 gives the main area the spare height; the tray strip and bottom bar are added
    // below it without stretch.
    layout->addWidget(m_mainView, 1);
    // The strip of the recent-captures tray, when the window's tray is the editor's own.
    if (auto* tray = dynamic_cast<TrayManager*>(window.trayManager())) {
        m_embeddedTrayView = new TrayCollectionView(*tray, m_view);
        // The tray's Get Info: the panel of the entry's open document, without renaming.
        TrayCollectionView::setGetInfoPresenter(
            [](const std::shared_ptr<MediaDocument>& document, const QRect& rect, QWidget* view) {
                auto* info = new GetInfoViewController(document, {});
                KRKPopover* popover = KRKPopover::popoverForViewController(info);
                // The popover may already be gone when the panel reports that it closed; the
                // guarded pointer then reads null and nothing is closed twice.
                QPointer<KRKPopover> guard = popover;
                info->setClosedHandler([guard] {
                    if (guard)
                        guard->close();
                });
                popover->showRelativeToRect(rect, view, KRKPopover::Edge::MaxY);
            });
    } else
        m_embeddedTrayView = new QWidget(m_view);
    // Both branches leave a widget here, an empty one when the tray is of another kind or absent,
    // so the height code needs no null check.
    m_embeddedTrayView->setObjectName(QStringLiteral("EmbeddedTrayView"));
    layout->addWidget(m_embeddedTrayView);
    m_bottomBar = std::make_unique<BottomBarViewController>(window);
    layout->addWidget(m_bottomBar->view());
    m_toolbarManager = std::make_unique<ToolbarManager>(window);
    m_watchers.addWatcher(m_bottomBar.get());
    m_watchers.addWatcher(m_toolbarManager.get());
    // The main area stays empty until a document becomes current or the library shows.
    m_mainLayout->addWidget(new QWidget(m_mainView));
    m_imageEditor = std::make_unique<ImageEditorViewController>(window);
    // In the area from the start, behind the empty page, so the window owns it.
    addToMainArea(m_imageEditor.get());
    // Has to come after the image editor is built, because setting the strip's height reads that
    // editor's controller and scroll view.
    initializeRecentTrayState();
}

EditorWindowViewController::~EditorWindowViewController() {
    // The page is the window's child once shown; whichever goes first takes it along.
    delete m_library.data();
    // The list holds bare pointers, and the two watchers are destroyed before the list is, so they
    // leave it here first.
    m_watchers.removeWatcher(m_toolbarManager.get());
    m_watchers.removeWatcher(m_bottomBar.get());
}

QWidget* EditorWindowViewController::view() const {
    return m_view;
}

bool EditorWindowViewController::isLibraryVisible() const {
    // Without the first test, a missing page and an empty main area would both be null, compare
    // equal, and report a library that does not exist.
    return m_libraryPage && m_subViewController == m_libraryPage.get();
}

bool EditorWindowViewController::imageEditorShowing() const {
    return m_subViewController == m_imageEditor.get();
}

QString EditorWindowViewController::titleForDocument(const MediaDocument& document) {
    const QString path = document.fileURL();
    if (path.isEmpty())
        return {};
    // A new document is named once it is written; until then the window is the program's.
    if (AutoSaveDirectoryHelper::isNameHeld(path))
        return QStringLiteral("Vistrel 2019");
    // "shot.vistproj" becomes "shot", and "shot (view only)" when the file is locked or the
    // document is in viewing mode. Other extensions stay, so "shot.png" is shown whole.
    QString title = QFileInfo(path).fileName();
    title.remove(QStringLiteral(".vistproj"));
    // Qt reports a missing file as not writable, so existence is checked first; a file that has
    // been deleted is not labelled as locked.
    const bool locked = QFileInfo::exists(path) && !QFileInfo(path).isWritable();
    if (document.isInViewingMode() || locked)
        title += QObject::tr(" (view only)");
    return title;
}

// Adds a page at most once, so repeated switches don't pile up entries. The page must be in the
// layout before it can be made current.
void EditorWindowViewController::addToMainArea(EditorSubViewController* controller) {
    QWidget* page = controller->view();
    if (m_mainLayout->indexOf(page) < 0)
        m_mainLayout->addWidget(page);
}

void EditorWindowViewController::installSubViewController(EditorSubViewController* controller) {
    // From one image document to the next the canvas area stays where it is, with its panels:
    // only the canvas takes the next document.
    if (controller && controller == m_subViewController && controller == m_imageEditor.get()) {
        m_imageEditor->displayNextImageDocument();
        return;
    }
    // The outgoing controller is still the recorded one while it unloads, so visibility checks
    // made from these callbacks answer for the old page.
    if (m_subViewController) {
        m_subViewController->editorWindowWillUnloadSubView();
        m_subViewController->view()->hide();
        m_subViewController->viewDidDisappear();
    }
    m_subViewController = controller;
    if (!controller) {
        m_mainLayout->setCurrentIndex(0);
        return;
    }
    addToMainArea(controller);
    m_mainLayout->setCurrentWidget(controller->view());
    // Needed when the same controller is installed again, say from one video to the next: the page
    // was hidden above, and the layout does nothing when asked for the widget it already has as
    // current.
    controller->view()->show();
    // The canvas is filled before the controller hears that it appeared, so those two callbacks
    // find the document in place.
    if (controller == m_imageEditor.get())
        m_imageEditor->displayCurrentImageDocument();
    controller->viewDidAppear();
    controller->editorWindowDidLoadSubView();
}

// Picks the page by the document's type. A null document changes nothing and no watcher is told.
void EditorWindowViewController::switchToEditorForDocument(
    const std::shared_ptr<MediaDocument>& document) {
    if (!document)
        return;
    m_watchers.tellWatchersWillSwitchToEditorForDocument(document);
    if (std::dynamic_pointer_cast<ImageDocument>(document))
        installSubViewController(m_imageEditor.get());
    else if (const auto video = std::dynamic_pointer_cast<VideoDocument>(document)) {
        // Kept after the first video, so later ones reuse the same editor and its page.
        if (!m_videoEditor) {
            m_videoEditor = std::make_unique<VideoEditorViewController>();
            m_videoEditor->setCanCopyAll([this] { return m_window.canCopyAll(); });
        }
        installSubViewController(m_videoEditor.get());
        m_videoEditor->setDocument(video);
    } else {
        installSubViewController(m_documentPage.get());
    }
    m_watchers.tellWatchersDidSwitchToEditorForDocument(document);
    // Undoes the hiding done by the switch to the library: the stored preference decides again
    // whether the strip shows.
    initializeRecentTrayState();
    if (TrayManagerProtocol* tray = m_window.trayManager())
        tray->selectNewDocument(document);
    m_window.setWindowFilePath(document->fileURL());
    m_window.setWindowTitle(titleForDocument(*document));
}

void EditorWindowViewController::switchToLibrary() {
    // True on the first switch and again after the library's location changed, since that deletes
    // the old one and clears this pointer.
    if (!m_library) {
        m_library = new LibraryViewController;
        m_library->setOpenHandler([this](const QStringList& paths) {
            for (const QString& path : paths)
                m_window.documents().openDocumentWithContentsOfURL(path, true, {});
        });
        m_library->setOpenInTrayHandler([this](const QStringList& paths) {
            if (TrayManagerProtocol* tray = m_window.trayManager())
                tray->openFileURLsInTray(paths);
        });
        m_library->setRewrittenHandler(
            [this](const QStringList& paths) { showRewrittenDocuments(paths); });
        m_library->setConfirmCombineUnsupported(
            [this] { return m_window.shouldContinueCombineImageActionAlert(); });
        // The library is both sender and context, so the connection ends when it is deleted.
        QObject::connect(m_library, &LibraryViewController::selectionCountChanged, m_library,
                         [this](qsizetype count) { librarySelectionChangedToCount(count); });
        m_libraryPage = std::make_unique<LibraryPage>(*m_library);
    }
    showRecentTray(false);
    m_window.documents().saveUnsavedDocumentsOnSeparateThread(true);
    // Read once, before the switch, so the watchers get the same document before and after it. It
    // can be null when nothing is current.
    const auto document = m_window.currentDocument();
    m_watchers.tellWatchersWillSwitchToLibraryFromDocument(document);
    installSubViewController(m_libraryPage.get());
    m_library->openLibrary();
    m_library->view()->setFocus();
    m_watchers.tellWatchersDidSwitchToLibraryFromDocument(document);
    // Sent after the library has opened, so the last count the watchers hear from the switch is 0,
    // whatever was reported while it loaded.
    m_watchers.tellWatchersLibrarySelectionStateDidChangeWithCount(0);
    m_window.setWindowFilePath(QString());
    m_window.setWindowTitle(QObject::tr("Vistrel Library"));
}

// An open document whose file was written over behind it (an updated translation copy) is
// read again, and the tray and the window take the fresh one. Changes not yet saved are the
// person's: such a document is left as it is.
void EditorWindowViewController::showRewrittenDocuments(const QStringList& paths) {
    TrayManagerProtocol* tray = m_window.trayManager();
    if (!tray)
        return;
    EditorDocumentController& documents = m_window.documents();
    for (const QString& path : paths) {
        // Paths that aren't open, have unsaved edits or aren't in the tray are passed over, and
        // the rest of the list still gets its turn.
        const auto old = documents.documentForURL(path);
        if (!old || old->isDocumentEdited() || tray->indexOf(old) == TrayManagerProtocol::kNotFound)
            continue;
        Platform::Error error;
        const auto fresh = documents.makeDocumentWithContentsOfURL(path, QString(), &error);
        // If the file can't be read, the old document stays open and in the tray.
        if (!fresh)
            continue;
        // Taken while the old document is still listed, so the fresh one can be given its place:
        // for B in [A, B] that is 1. A document not in the list gives -1, which is raised to 0.
        const qsizetype index = documents.documents().indexOf(old);
        documents.addDocument(fresh, false, qMax<qsizetype>(index, 0));
        tray->refreshDocument(fresh);
        // The tray already holds the fresh one; it must not take the old one's leaving for it.
        tray->stopListeningForDocumentChanges();
        documents.removeDocument(old);
        tray->startListeningForDocumentChanges();
    }
}

void EditorWindowViewController::switchToLibraryIfNecessary() {
    if (!isLibraryVisible())
        switchToLibrary();
}

void EditorWindowViewController::toggleLibraryEditor() {
    if (!isLibraryVisible()) {
        switchToLibrary();
        return;
    }
    // Paths are verified before the current document is read, so the choice below rests on the
    // state after that check. A current document that is no longer open isn't shown; the window
    // selects another instead.
    m_window.verifyAllTrayDocumentPaths();
    const auto document = m_window.currentDocument();
    if (document && m_window.isDocumentOpen(document))
        switchToEditorForDocument(document);
    else
        m_window.closeAndSelectNextAvailableDocument();
}

void EditorWindowViewController::revealDocsInLibrary(const QStringList& paths, bool needsReload) {
    switchToLibraryIfNecessary();
    // A reload makes the selection wait for the library's next load.
    if (needsReload)
        m_library->setLibraryHasLoaded(false);
    m_library->selectItemWithURLs(paths);
}

void EditorWindowViewController::activateImportTranslation() {
    switchToLibraryIfNecessary();
    m_library->importTranslation();
}

void EditorWindowViewController::activateLibrarySearch() {
    // Also guarantees that the library exists before it is used on the next line, since a visible
    // library page implies one.
    switchToLibraryIfNecessary();
    m_library->activateSearchField();
}

// The order matters. Uninstalling calls into the page, which reaches its view through the library,
// so the page leaves the main area first, then the page object goes, and the library last.
void EditorWindowViewController::refreshLibraryLocation() {
    if (isLibraryVisible())
        toggleLibraryEditor();
    // Still showing when there was no document to go back to: the page goes with it.
    if (isLibraryVisible())
        installSubViewController(nullptr);
    m_libraryPage.reset();
    delete m_library.data();
}

void EditorWindowViewController::librarySelectionChangedToCount(qsizetype count) {
    // Counts from a library that is loaded but not showing are dropped, so they don't disturb
    // watchers while a document is being edited.
    if (isLibraryVisible())
        m_watchers.tellWatchersLibrarySelectionStateDidChangeWithCount(count);
}

void EditorWindowViewController::traySelectionChanged(qsizetype count) {
    m_watchers.tellWatchersTraySelectionStateDidChangeWithCount(count);
}

void EditorWindowViewController::showRecentTray(bool show) {
    TrayManagerProtocol* tray = m_window.trayManager();
    int height = 0;
    // With no tray the height stays 0, so a request to show it leaves the strip hidden.
    if (show)
        height = tray ? tray->heightOfTrayView() : 0;
    else if (tray)
        tray->clearHoverItem();
    updateEmbeddedTrayViewHeight(height);
}

void EditorWindowViewController::toggleRecentsTray() {
    showRecentTray(!isRecentsTrayVisible());
    // Stores the state reached, not the one asked for: if showing produced a height of 0, false is
    // saved.
    Platform::UserDefaults::standardUserDefaults().setBool(
        isRecentsTrayVisible(), QString::fromLatin1(kShouldShowRecentTrayKey));
}

void EditorWindowViewController::initializeRecentTrayState() {
    showRecentTray(Platform::UserDefaults::standardUserDefaults().boolForKey(
        QString::fromLatin1(kShouldShowRecentTrayKey)));
}

void EditorWindowViewController::updateEmbeddedTrayViewHeight(int height) {
    // Negative heights count as 0, so -5 hides the strip. This number is also what the visibility
    // check reads.
    m_trayHeight = std::max(0, height);
    m_embeddedTrayView->setFixedHeight(m_trayHeight);
    m_embeddedTrayView->setVisible(m_trayHeight > 0);
    if (m_view->layout())
        m_view->layout()->activate();
    // The canvas refits once the area has its new height.
    std::weak_ptr<ImageController> controller = m_imageEditor->imageController();
    QPointer<EditorScrollView> scroll = m_imageEditor->scrollView();
    // Runs once control is back in the event loop. The view as context cancels it if the view dies
    // first, and the weak pointer skips the refit when the image controller has gone or there was
    // none.
    QTimer::singleShot(0, m_view, [controller, scroll] {
        if (scroll && !controller.expired())
            scroll->imageView()->zoomToFitIfNecessary();
    });
}

void EditorWindowViewController::toggleEffects() {
    if (imageEditorShowing())
        m_imageEditor->toggleEffectsPanel();
}

void EditorWindowViewController::toggleProperties() {
    if (imageEditorShowing())
        m_imageEditor->togglePropertiesPanel();
}

void EditorWindowViewController::toggleSidebar() {
    if (imageEditorShowing())
        m_imageEditor->toggleSidebar();
}

bool EditorWindowViewController::isEffectsViewVisible() const {
    // The panel's own state counts only while the image editor fills the main area; a panel left
    // open behind the library reads as not visible.
    return imageEditorShowing() && m_imageEditor->effectsPanelIsVisible();
}

bool EditorWindowViewController::isPropertiesViewVisible() const {
    return imageEditorShowing() && m_imageEditor->propertiesPanelIsVisible();
}

bool EditorWindowViewController::validateUserInterfaceItem(const QString& action) const {
    if (action == QLatin1String("combineImages:")) {
        // Without a tray there is nothing to combine, so the command is disabled.
        const TrayManagerProtocol* tray = m_window.trayManager();
        return tray && tray->shouldEnableCombineImages();
    }
    return true;
}

void EditorWindowViewController::combineImages() {
    if (TrayManagerProtocol* tray = m_window.trayManager())
        tray->combineSelectedImages();
}
