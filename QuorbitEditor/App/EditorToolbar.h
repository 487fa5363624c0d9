#pragma once

#include "Platform/Core/ObserverToken.h"
#include "QuorbitEditor/App/EditorWindowViewController.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <memory>

class EditorWindow;
class MoreToolsViewController;
class QListWidget;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class ShareButtonForProgress;
class ShareDestinationTask;
class QMenu;
class ToolbarManager;
class InAppMessageViewController;

// One item of an editor toolbar: its identifier and the view the toolbar shows for it.
struct EditorToolbarItem {
    QString identifier;
    QString label;
    QPointer<QWidget> view;
    QAction* action = nullptr;
    // The More item's controller, for the More item only.
    MoreToolsViewController* more = nullptr;
    // When the toolbar is too narrow, items of a lower priority go into its overflow first.
    int visibilityPriority = 0;
};

// A toolbar of the editor window on a QToolBar: its items in order, the display mode (1 icon
// and label, 2 icon only; text only does not exist), and its configuration kept in the editor's
// defaults under "NSToolbar Configuration <identifier>" as the list of item identifiers.
class EditorToolbar : public QToolBar {
public:
    static constexpr int kDisplayModeIconAndLabel = 1;
    static constexpr int kDisplayModeIconOnly = 2;
    static constexpr const char* kDisplayModeKey = "editorToolbarDisplayMode";

    EditorToolbar(const QString& identifier, ToolbarManager& manager);
    ~EditorToolbar() override;

    const QString& identifier() const { return m_identifier; }
    QStringList itemIdentifiers() const;
    int count() const { return int(m_items.size()); }
    const EditorToolbarItem* itemAt(int index) const;
    const EditorToolbarItem* itemWithIdentifier(const QString& identifier) const;
    int indexOfItemWithIdentifier(const QString& identifier) const;

    // As the user's customisation does it: the manager hears will-add / did-remove.
    void insertItemWithItemIdentifier(const QString& identifier, int index);
    void removeItemAtIndex(int index);
    // The item's label in the toolbar (the palette keeps its own).
    void setItemLabel(int index, const QString& label);
    // Builds the items of the stored configuration, else the default set.
    void loadConfiguration();
    void setItemIdentifiers(const QStringList& identifiers);
    void saveConfiguration() const;
    static QString configurationKey(const QString& identifier);

    int displayMode() const { return m_displayMode; }
    // Stores the mode unless the dark theme is on, then shows it.
    void setDisplayMode(int mode);
    // Enables each item as its command allows (Delete, Flatten All, Save by the canvas; Undo
    // and Redo by the document's history; Move to Trash and Duplicate by whoever answers them;
    // every other item is enabled). Runs while the toolbar shows, a few times a second.
    void validateVisibleItems();
    bool customizationPaletteIsRunning() const { return m_paletteRunning; }
    void setCustomizationPaletteIsRunning(bool running) { m_paletteRunning = running; }
    void runCustomizationPalette();

    // QToolBar overflows from its end, which would send the Actions item first: the toolbar
    // hides items itself, those of the lowest visibility priority first (the right-most of equal
    // ones), and offers them in the menu of its overflow button.
    void fitItemsToWidth();
    QStringList overflowedItemIdentifiers() const;
    QToolButton* overflowButton() const { return m_overflowButton; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void insertBuiltItem(EditorToolbarItem item, int index);
    void applyDisplayMode();
    void fillOverflowMenu();

    QString m_identifier;
    ToolbarManager& m_manager;
    QList<EditorToolbarItem> m_items;
    int m_displayMode = kDisplayModeIconAndLabel;
    bool m_paletteRunning = false;
    class QTimer* m_validationTimer = nullptr;
    QToolButton* m_overflowButton = nullptr;
    QAction* m_overflowAction = nullptr;
    bool m_fitting = false;
};

// The button of one drawing tool: on while its tool is active.
class ImageEditorToolbarButton : public QToolButton {
public:
    ImageEditorToolbarButton(qint64 toolType, bool intoToolbar, QWidget* parent = nullptr);
    qint64 toolType() const { return m_toolType; }
    void toolSelected();
    void updateState();

private:
    qint64 m_toolType;
    Platform::ObserverToken m_toolTypeObservation;
    Platform::ObserverToken m_documentObservation;
};

// The toggle of one image effect: applies it to the image shown or takes it off, and shows
// whether it is applied ("EffectStateChangeNotification").
class ImageEffectToolbarButton : public QToolButton {
public:
    static constexpr const char* kEffectStateChangeNotification = "EffectStateChangeNotification";
    ImageEffectToolbarButton(const QString& effectClass, EditorWindow& window);
    const QString& effectClass() const { return m_effectClass; }
    void effectSelected();
    void effectStateChanged();

private:
    QString m_effectClass;
    EditorWindow& m_window;
    Platform::ObserverToken m_stateObservation;
};

// The view of the More item: the extra tool's button, the drop-down that opens the More menu,
// and the extra tool's name. The extra tool is kept under "moreItemCurrentTool" (first run:
// Blur, 7); every change posts "MoreToolDidChangeNotification" with "toolType".
class MoreToolsViewController {
public:
    static constexpr const char* kCurrentToolKey = "moreItemCurrentTool";
    static constexpr const char* kMoreToolDidChangeNotification = "MoreToolDidChangeNotification";

    MoreToolsViewController(ToolbarManager& manager, bool intoToolbar);
    ~MoreToolsViewController();
    static void registerDefaults();

    QWidget* view() const { return m_view; }
    QToolButton* toolButton() const { return m_toolButton; }
    QToolButton* moreButton() const { return m_moreButton; }
    QLabel* label() const { return m_label; }
    QMenu* menu() const { return m_menu; }
    qint64 currentToolButtonType() const { return m_currentToolType; }
    void setCurrentTool(qint64 type);
    void toolTypeChanged();
    void toolButtonClicked();
    void moreButtonClicked();
    // Empties the More menu, fills it again and chooses the extra tool.
    void rebuildMenu();
    void showOverflowItem();
    void selectFirstToolNotOnToolbar();
    void updateMoreLabelForToolType(qint64 type);
    // The title padded with spaces to 18 characters and ended with U+2800.
    static QString formattedStringWithTitle(const QString& title);
    void setEnabled(bool enabled);

private:
    ToolbarManager& m_manager;
    bool m_intoToolbar;
    QPointer<QWidget> m_view;
    QToolButton* m_toolButton = nullptr;
    QToolButton* m_moreButton = nullptr;
    QLabel* m_label = nullptr;
    QMenu* m_menu = nullptr;
    qint64 m_currentToolType = -1;
    Platform::ObserverToken m_toolTypeObservation;
    Platform::ObserverToken m_moreToolObservation;
    Platform::ObserverToken m_themeObservation;
};

// Which face the Actions item shows (1 while the document shown still has capture tasks
// stored under "captureTasksKey", else 0) and whether Copy and Share are possible.
class ActionsViewState {
public:
    static constexpr const char* kActionStateChangedNotification = "ActionStateChangedNotification";
    static ActionsViewState& currentState();
    void updateStateWithURL(const QString& path);
    unsigned viewState() const { return m_viewState; }
    bool copyEnabled() const { return m_copyEnabled; }
    bool shareEnabled() const { return m_shareEnabled; }
    // A change posts "ActionStateChangedNotification", so the bar's buttons follow it at once.
    void setCopyEnabled(bool on);
    void setShareEnabled(bool on);

private:
    unsigned m_viewState = 0;
    bool m_copyEnabled = false;
    bool m_shareEnabled = false;
};

// The action bar at the end of every toolbar: Copy All and Share (the share button fills
// with a running share's progress), or, while the document shown still has share tasks from
// the capture's preset, Finish (runs them) and Cancel (drops them).
class ActionsViewController : public QWidget {
public:
    // Visibility priority: one above the user's, so the item is the last to overflow.
    static constexpr int kVisibilityPriority = 2001;
    // Runs one pending task on a file; the sharing manager's by default.
    using TaskRunner = std::function<void(const std::shared_ptr<const ShareDestinationTask>& task,
                                          const QString& path)>;

    explicit ActionsViewController(EditorWindow& window);
    void setupUI();
    // The face for the state's `viewState`; each button enabled exactly when its command acts.
    void updateCurrentState();

    void copyAllPressed();
    void sharePressed();
    void finishPressed();
    void cancelPressed();
    // Reads the file's pending tasks, forgets them, then runs them in order.
    static void finishLocalCaptureTasksForDocument(const QString& path,
                                                   const TaskRunner& runner = {});
    static void cancelLocalCaptureTasksForDocument(const QString& path);

    QStackedWidget* tabView() const { return m_tabView; }
    QPushButton* copyAllButton() const { return m_copyAll; }
    QPushButton* smallCopyAllButton() const { return m_smallCopyAll; }
    ShareButtonForProgress* shareButton() const { return m_share; }
    QPushButton* finishButton() const { return m_finish; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    QString documentPath() const;

    EditorWindow& m_window;
    QStackedWidget* m_tabView = nullptr;
    QPushButton* m_copyAll = nullptr;
    QPushButton* m_smallCopyAll = nullptr;
    ShareButtonForProgress* m_share = nullptr;
    QPushButton* m_finish = nullptr;
    QPushButton* m_cancel = nullptr;
    Platform::ObserverToken m_stateObservation;
    Platform::ObserverToken m_themeObservation;
};

// The customisation dialog: the items the toolbar allows (headings shown as group titles), the
// toolbar's items in order, and the display mode ("Icon and Text" or "Icon Only"; no text-only
// mode and no small size).
class ToolbarCustomizeDialog : public QDialog {
public:
    ToolbarCustomizeDialog(EditorToolbar& toolbar, ToolbarManager& manager, QWidget* parent);
    QListWidget* allowedList() const { return m_allowed; }
    QListWidget* currentList() const { return m_current; }
    QComboBox* displayModeChoice() const { return m_displayMode; }
    void addSelected();
    void removeSelected();
    void moveSelected(int step);
    void useDefaultSet();
    void refreshCurrent();

private:
    EditorToolbar& m_toolbar;
    ToolbarManager& m_manager;
    QListWidget* m_allowed = nullptr;
    QListWidget* m_current = nullptr;
    QComboBox* m_displayMode = nullptr;
};

// Owns the window's three toolbars and switches them with what the window shows; builds their
// items; puts back the items that cannot be removed; drops headings dropped into the toolbar;
// adds the Favorites tool once; keeps the More menu current; rebuilds on a theme change.
class ToolbarManager : public EditorWindowViewStateWatcher {
public:
    static constexpr const char* kHasInstalledFavoritesToolKey = "hasInstalledFavoritesTool";

    explicit ToolbarManager(EditorWindow& window);
    ~ToolbarManager() override;
    static void registerDefaults();

    EditorWindow& window() const { return m_window; }
    // The toolbar the window shows, if any.
    EditorToolbar* toolbar() const { return m_installed; }
    EditorToolbar* newToolbarWithIdentifier(const QString& identifier);
    void installToolbarWithIdentifier(const QString& identifier);
    void installToolbarWithIdentifierIfNeeded(const QString& identifier);
    bool isImageToolbar() const;
    void installFavoritesTool();
    void rebuildMoreToolMenu();
    void themeDidChange();
    // An output removed or given a new name: its button in the toolbar shown goes or follows.
    void updateToolbarForRemovedProfileGuid(const QString& profileGuid);
    void updateToolbarForRenamedProfileGuid(const QString& profileGuid, const QString& profileName);
    bool haveToolController() const;
    // The tool controller of the canvas the window shows, if any.
    std::shared_ptr<class ToolController> toolController() const;

    // The item for an identifier; none for the three fixed items when built for the palette,
    // and for a share destination whose output is gone.
    std::optional<EditorToolbarItem> itemForIdentifier(const QString& identifier, bool intoToolbar);
    // The toolbar's hooks.
    void toolbarWillAddItem(EditorToolbar& toolbar, const QString& identifier);
    void toolbarDidRemoveItem(EditorToolbar& toolbar, const QString& identifier);
    void removeSeparatorItem(EditorToolbar& toolbar, QWidget* itemView);
    // "Customize Toolbar...".
    void openToolbarCustomizePalette();
    ToolbarCustomizeDialog* customizeDialog() const { return m_dialog; }

    // The in-app message banner under the toolbar: the queue's best message while the image
    // editor's toolbar shows and is not being customised; rebuilt on every change.
    void refreshInAppMessage();
    InAppMessageViewController* inAppMessageBanner() const;

    // The notifications and account buttons at the right end of the window's menu bar, made
    // and installed once the account is set up.
    void installTitleBarAccessory(
        std::function<std::shared_ptr<class KRVAccountMenuController>()> menuForIdentity,
        std::function<void(const QString& target)> redirect);
    class TitleBarAccessoryViewController* titleBarController() const;

    // Watcher operations.
    void willSwitchToEditorForDocument(const std::shared_ptr<MediaDocument>& document) override;
    void didSwitchToEditorForDocument(const std::shared_ptr<MediaDocument>& document) override;
    void didSwitchToLibraryFromDocument(const std::shared_ptr<MediaDocument>& document) override;
    void librarySelectionStateDidChangeWithCount(qsizetype count) override;
    void traySelectionStateDidChangeWithCount(qsizetype count) override;

private:
    QToolButton* standardButton(const QString& image, const QString& title, const QString& tooltip,
                                bool intoToolbar);

    EditorWindow& m_window;
    // Owned by the window, like every toolbar it holds.
    QPointer<EditorToolbar> m_imageToolbar;
    QPointer<EditorToolbar> m_libraryToolbar;
    QPointer<EditorToolbar> m_videoToolbar;
    QPointer<EditorToolbar> m_installed;
    QPointer<ToolbarCustomizeDialog> m_dialog;
    Platform::ObserverToken m_themeObservation;
    Platform::ObserverToken m_removedObservation;
    Platform::ObserverToken m_renamedObservation;
    Platform::ObserverToken m_tasksObservation;
    Platform::ObserverToken m_bannerObservation;
    // The strip sits in a toolbar of its own on the line below the installed one.
    QPointer<QToolBar> m_bannerBar;
    QPointer<InAppMessageViewController> m_banner;
    std::shared_ptr<class InAppMessageActionHandler> m_bannerActions;
    // Owned by the window's menu bar.
    QPointer<class TitleBarAccessoryViewController> m_titleBar;
};
