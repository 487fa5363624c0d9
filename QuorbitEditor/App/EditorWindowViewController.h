#pragma once

#include "QuorbitEditor/Document/EditorSubViewController.h"
#include "QuorbitEditor/Library/LibraryViewController.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class BottomBarViewController;
class EditorWindow;
class EditorWindowView;
class ImageEditorViewController;
class MediaDocument;
class QStackedLayout;
class QWidget;
class ToolbarManager;
class VideoEditorViewController;

// Told before and after each switch of the window's main area between a document's editor
// and the library, and of selection changes in the library and the tray.
class EditorWindowViewStateWatcher {
public:
    virtual ~EditorWindowViewStateWatcher() = default;
    virtual void willSwitchToEditorForDocument(const std::shared_ptr<MediaDocument>&) {}
    virtual void didSwitchToEditorForDocument(const std::shared_ptr<MediaDocument>& document) = 0;
    virtual void willSwitchToLibraryFromDocument(const std::shared_ptr<MediaDocument>&) {}
    virtual void didSwitchToLibraryFromDocument(const std::shared_ptr<MediaDocument>& document) = 0;
    virtual void librarySelectionStateDidChangeWithCount(qsizetype) {}
    virtual void traySelectionStateDidChangeWithCount(qsizetype) {}
};

// The watchers, told in list order. Each switch to an editor also posts
// "documentChangedNotification" once, after the watchers heard of it.
class EditorWindowViewStateWatcherList {
public:
    // Not owned; a watcher leaves the list before it goes.
    void addWatcher(EditorWindowViewStateWatcher* watcher) { m_watchers.append(watcher); }
    void removeWatcher(EditorWindowViewStateWatcher* watcher) { m_watchers.removeAll(watcher); }
    const QList<EditorWindowViewStateWatcher*>& watchers() const { return m_watchers; }

    void tellWatchersWillSwitchToEditorForDocument(const std::shared_ptr<MediaDocument>& document);
    void tellWatchersDidSwitchToEditorForDocument(const std::shared_ptr<MediaDocument>& document);
    void
    tellWatchersWillSwitchToLibraryFromDocument(const std::shared_ptr<MediaDocument>& document);
    void tellWatchersDidSwitchToLibraryFromDocument(const std::shared_ptr<MediaDocument>& document);
    void tellWatchersLibrarySelectionStateDidChangeWithCount(qsizetype count);
    void tellWatchersTraySelectionStateDidChangeWithCount(qsizetype count);

private:
    QList<EditorWindowViewStateWatcher*> m_watchers;
};

// The editor window's content: the main area showing the current document's editor or the
// library, and the recent-captures tray below it. It performs the switches in their fixed
// order, titles the window after them, and shows or hides the tray.
class EditorWindowViewController {
public:
    static constexpr const char* kShouldShowRecentTrayKey = "shouldShowRecentTray";

    explicit EditorWindowViewController(EditorWindow& window);
    ~EditorWindowViewController();

    QWidget* view() const;
    EditorWindowViewStateWatcherList& stateWatchers() { return m_watchers; }
    ImageEditorViewController& imageEditor() const { return *m_imageEditor; }
    // The library while one exists (from the first switch to it until it is dropped).
    LibraryViewController* library() const { return m_library.data(); }
    EditorSubViewController* subViewController() const { return m_subViewController; }
    // The video editor once a movie or animated GIF was shown.
    VideoEditorViewController* videoEditor() const { return m_videoEditor.get(); }
    BottomBarViewController& bottomBar() const { return *m_bottomBar; }
    ToolbarManager& toolbarManager() const { return *m_toolbarManager; }

    void switchToEditorForDocument(const std::shared_ptr<MediaDocument>& document);
    void switchToLibrary();
    void showRewrittenDocuments(const QStringList& paths);
    void switchToLibraryIfNecessary();
    void toggleLibraryEditor();
    void installSubViewController(EditorSubViewController* controller);
    bool isLibraryVisible() const;
    bool isRecentsTrayVisible() const { return m_trayHeight > 0; }
    // The window title of a document: the file name with every ".vistproj" taken out, and
    // " (view only)" for a document that cannot be written. Empty without a file.
    static QString titleForDocument(const MediaDocument& document);

    void revealDocsInLibrary(const QStringList& paths, bool needsReload);
    void activateImportTranslation();
    void activateLibrarySearch();
    // The library's folder moved: the next switch builds a new library.
    void refreshLibraryLocation();
    void librarySelectionChangedToCount(qsizetype count);
    void traySelectionChanged(qsizetype count);

    void showRecentTray(bool show);
    void toggleRecentsTray();
    void initializeRecentTrayState();
    void updateEmbeddedTrayViewHeight(int height);
    int embeddedTrayViewHeight() const { return m_trayHeight; }

    // The side panels of the canvas area; nothing while another controller fills the area.
    void toggleEffects();
    void toggleProperties();
    void toggleSidebar();
    bool isEffectsViewVisible() const;
    bool isPropertiesViewVisible() const;
    // "combineImages:" asks the tray; every other command is enabled.
    bool validateUserInterfaceItem(const QString& action) const;
    void combineImages();

private:
    class LibraryPage;
    class DocumentPage;
    void addToMainArea(EditorSubViewController* controller);
    bool imageEditorShowing() const;

    EditorWindow& m_window;
    EditorWindowView* m_view = nullptr;
    QWidget* m_mainView = nullptr;
    QStackedLayout* m_mainLayout = nullptr;
    QWidget* m_embeddedTrayView = nullptr;
    int m_trayHeight = 0;
    EditorWindowViewStateWatcherList m_watchers;
    std::unique_ptr<ImageEditorViewController> m_imageEditor;
    std::unique_ptr<DocumentPage> m_documentPage;
    std::unique_ptr<VideoEditorViewController> m_videoEditor;
    QPointer<LibraryViewController> m_library;
    std::unique_ptr<LibraryPage> m_libraryPage;
    EditorSubViewController* m_subViewController = nullptr;
    // Watchers of the switches, in this order: the bottom bar, then the toolbars.
    std::unique_ptr<BottomBarViewController> m_bottomBar;
    std::unique_ptr<ToolbarManager> m_toolbarManager;
};
