#pragma once

#include "QuorbitEditor/Stamps/StampImporter.h"

#include "Platform/Core/Clock.h"
#include "Platform/Core/ObserverToken.h"
#include "Platform/Desktop/CommandRouter.h"
#include "QuorbitEditor/Document/DocumentAddRemoveListener.h"
#include "QuorbitEditor/Document/EditorWindowProtocol.h"

#include <QMainWindow>

#include <memory>

class EditorDocumentController;
class EditorScrollView;
class EditorTitleView;
class EditorWindowViewController;
class GoogleImportBrowserManager;
class ImageController;
class MenuManager;
class ToolController;
class ImageDocument;
class TrayManagerProtocol;

// The editor's one window and its controller: which document is current (the tray's order
// is the order of the documents), showing the window at launch, closing documents so that a
// neighbour stays current, closing the window after a review of the edited documents, the
// save of the unsaved documents and the tray 15 seconds after the last change, and the
// window's commands. The document controller talks to it through EditorWindowProtocol;
// alerts are window-modal dialogs on it (there are no sheets).
class EditorWindow : public QMainWindow,
                     public EditorWindowProtocol,
                     public DocumentAddRemoveListener {
public:
    // A stamp pack opened from outside (command line, file manager): into the custom stamps,
    // then the Stamp tool.
    void openStampPack(const QString& path);
    // Posted once each time the window starts showing another document; no object.
    static inline const QString kDocumentChangedNotification =
        QStringLiteral("documentChangedNotification");

    static constexpr std::chrono::seconds kUnsavedDocumentDataSaveDelay{15};
    static constexpr const char* kHasAutoExpandedRecentTrayKey = "hasAutoExpandedRecentTray";
    // What a dismissed dialog answers.
    static constexpr int kSheetAbortResponse = -1001;

    explicit EditorWindow(EditorDocumentController& documents,
                          Platform::Clock& clock = Platform::Clock::system());
    ~EditorWindow() override;

    // The window title of a document: its file name without ".vistproj", " (view only)"
    // when it cannot be written; "Vistrel 2019" for none.
    static QString titleForDocument(const MediaDocument* document);
    // The title the window takes when a document becomes current: an unsaved document's
    // name without its extension, else the name as it is.
    static QString windowTitleForDocumentDisplayName(const MediaDocument& document,
                                                     const QString& displayName);

    bool isWindowVisible() const override;
    bool isEditorWindowFrontMost() const override;
    bool isLibraryShowing() const override;
    void showAlert(const Platform::Alert& alert, AlertCompletion completion) override;
    std::shared_ptr<MediaDocument> currentDocument() const override { return m_current.lock(); }
    // Makes the document current (setDocument): its editor shows, the tray selects it.
    void showDocument(const std::shared_ptr<MediaDocument>& document) override;
    // After the window's next expose or repaint; at most kAfterNextPaintLimit later when
    // nothing paints.
    void afterNextPaint(std::function<void()> run) override;
    static constexpr std::chrono::milliseconds kAfterNextPaintLimit{500};
    void activateEditorWindow() override;
    void displayEditorIfHiddenDuringLaunch() override;
    void switchToLibraryIfNecessary() override;
    void refreshLibraryLocation() override;
    void revealDocsInLibrary(const QStringList& paths, bool needsReload) override;
    void revealInFileManager(const QString& path) override;
    void runOpenPanel(const QStringList& types, OpenPanelCompletion completion) override;
    void runNewImagePrompt(NewImageCompletion completion) override;

    void documentAdded(const std::shared_ptr<MediaDocument>& document, bool shouldSelect,
                       qsizetype index) override;
    void documentRemoved(const std::shared_ptr<MediaDocument>& document) override;

    // Showing.
    void displayEditor();
    // A launch or an opened file: an untitled document when there is nothing to show, else
    // the document the tray last made current.
    void displayEditorDuringLaunch();
    // Minimised: there is no hiding an application here.
    void hideEditor();
    void makeEditorKeyIfVisible();

    // Documents, in the tray's order.
    // The current document without any switch (a fresh object of the same file).
    void setDocumentNoKVO(const std::shared_ptr<MediaDocument>& document);
    // Makes the tray item at `index` current; not found reads as 0. False outside the tray.
    bool setDocumentAtIndex(qsizetype index);
    void nextDocument();
    void previousDocument();
    bool canSelectNextDocument() const;
    bool canSelectPreviousDocument() const;
    // Next (+1) or previous (-1) document; none past either end.
    void switchDocument(int step);
    // A horizontal swipe: to the left (negative) the next document, to the right the
    // previous one.
    void swipeWithDeltaX(double deltaX);
    void selectLastSelectedTrayItem();
    qsizetype indexOfLastSelectedTrayItem() const { return m_indexOfLastSelectedTrayItem; }
    bool isDocumentOpen(const std::shared_ptr<MediaDocument>& document) const;
    void openUntitledDocument();
    // Asks the document whether it may close (its save prompt) and closes it; the document
    // current before stays current, or its neighbour when it was the one closed. The
    // completion learns whether it closed.
    void closeEditorDocument(const std::shared_ptr<MediaDocument>& document,
                             std::function<void(bool closed)> done = {});
    void closeAndSelectNextAvailableDocument();
    void performCloseDocument();
    void stopListeningForDocumentChanges();
    void startListeningForDocumentChanges();

    // The unsaved documents' data and the tray archive, saved once 15 seconds after the
    // last of a burst of changes (the document controller's own timer from the first change
    // bounds the wait while changes go on).
    void fireUnsavedDocumentDataSave();
    bool unsavedDocumentDataSaveIsPending() const { return m_autosaveTimer.isActive(); }
    void saveUnsavedDocumentDataThreaded(bool background);
    // Closing the window: the review, then every document, then windowWillClose, then the
    // program ends (`setQuitHandler` replaces the application's quit, for tests).
    void windowWillClose();
    void setQuitHandler(std::function<void()> quit) { m_quit = std::move(quit); }
    // Asked first at every close of the window; true holds the close (and the quit) back.
    void setQuitGate(std::function<bool()> holds) { m_quitGate = std::move(holds); }
    // The Quit command and the window's close end the program through the quit handler.
    void requestQuit();
    // The quit a close of the window asked for was refused (Cancel in the question whether
    // the helper keeps running): the window is an ordinary open window again, which the next
    // Quit, close or termination closes as the first one would have.
    void quitWasRefused();

    // The tray.
    qsizetype numberOfItemsShownInTray() const;
    // Shows the tray once in the life of the preferences, when it first holds two items.
    void autoExpandTray();
    void toggleTray();
    void traySelectionChangedWithCount(qsizetype count);
    void verifyAllTrayDocumentPaths();
    QStringList selectedURLs() const;
    bool canCopyAll() const;
    bool isMultiSelect() const;

    // Panels and the library.
    void toggleEffects();
    void toggleProperties();
    void toggleSidebar();
    void showEffectsView();
    void showPropertiesView();
    void toggleLibraryEditor();
    void activateLibrarySearch();
    void importTranslation();
    bool isPropertiesViewVisible() const;
    bool isEffectsViewVisible() const;
    bool currentDocumentIsVideo() const;

    // Alerts.
    bool shouldContinueImageActionAlertWithInformativeText(const QString& informativeText);
    bool shouldContinueCombineImageActionAlert();
    // Ends the dialog on the window, if any, as aborted.
    void dismissAttachedSheet();

    // The window controller's commands ("toggleTray:", "toggleLibraryEditor:",
    // "toggleEffects:", "toggleProperties:", "toggleSidebar:", "previousDocument:",
    // "nextDocument:"): enabled, checked, title.
    Platform::CommandRouter::State validateUserInterfaceItem(const QString& action) const;

    EditorWindowViewController& editorViewController() const { return *m_editorViewController; }
    // None while the window is taken apart (its views can still lay out and ask then).
    EditorWindowViewController* editorViewControllerIfAny() const {
        return m_editorViewController.get();
    }
    EditorTitleView* titleView() const { return m_titleView; }
    // The title bar's onboarding pop-over on a page (0 Getting Started, 1 What's New).
    void showOnboardingPopoverForSegment(int segment);
    EditorDocumentController& documents() const { return m_documents; }
    TrayManagerProtocol* trayManager() const;
    // Reads the document's file again and shows it in place of the edited one.
    void revertDocumentToSaved();
    void updateTitle();
    // A document's place among the tray's items; not found (never 0) when it has no item.
    qsizetype indexOfDocument(const std::shared_ptr<MediaDocument>& document) const;
    qsizetype indexOfCurrentDocument() const { return indexOfDocument(m_current.lock()); }
    EditorScrollView* scrollView() const;
    Platform::CommandRouter& router() { return m_router; }
    // The canvas controller of the document shown; none while no image document shows.
    const std::shared_ptr<ImageController>& imageController() const;
    // False while no image document shows.
    bool textModificationsAllowed() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The toolbar commands the editor does not offer leave nothing for this menu.
    QMenu* createPopupMenu() override { return nullptr; }

private:
    // Stores the window's frame in the defaults, as each move, resize or maximise leaves it.
    void rememberFrame();
    void buildMenus();
    // What follows a stamp import that added something.
    StampImporter::Ending stampImportEnding();
    // The tool controller the Format menu's text commands go to; none while the canvas has
    // another kind.
    ToolController* textCommandTarget() const;
    void buildRouter();
    // The video editor fills the main area with a movie or animated GIF.
    bool videoEditorShowing() const;
    void documentShouldClose(const std::shared_ptr<MediaDocument>& document, bool shouldClose,
                             const std::function<void(bool)>& done);
    void switchToLibraryIfTrayEmpty();
    void themeDidChange();

    Platform::CommandRouter m_router;
    std::shared_ptr<MenuManager> m_menuManager;

    EditorDocumentController& m_documents;
    Platform::Clock& m_clock;
    std::unique_ptr<EditorWindowViewController> m_editorViewController;
    std::unique_ptr<GoogleImportBrowserManager> m_googleImport;
    EditorTitleView* m_titleView = nullptr;
    std::weak_ptr<MediaDocument> m_current;
    // What waits for the next paint (afterNextPaint).
    std::vector<std::function<void()>> m_afterNextPaint;
    bool m_watchingPaints = false;
    void runAfterPaint();
    qsizetype m_indexOfLastSelectedTrayItem = 0;
    // Closes the window started whose document has not left the list yet.
    int m_closesInFlight = 0;
    bool m_windowClosing = false;
    Platform::Timer m_autosaveTimer;
    Platform::ObserverToken m_themeObservation;
    std::function<void()> m_quit;
    std::function<bool()> m_quitGate;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
