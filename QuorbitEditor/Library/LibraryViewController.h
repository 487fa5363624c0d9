#pragma once

#include "Libraries/KorvaneKit/KRKLocalizationData.h"

#include "QuorbitEditor/Controls/DragDroppableCollectionView.h"
#include "QuorbitEditor/Library/CaptureBrowserController.h"

#include "Libraries/KorvaneKit/KRKPopover.h"
#include "QuorbitEditor/Library/LibraryPreviewPanel.h"
#include "QuorbitEditor/Library/TagViewController.h"

#include <QCache>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class LibraryDataCoordinator;
class QMenu;
class LibraryGridModel;
class KRKSegmentedControl;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QLabel;
namespace TranslationImport {
struct Result;
}

// The library page of the editor window: the filter column, the sort control, the search
// field and the grid of the library folder's captures grouped under headers. It loads the
// folder off the main thread and stays current through the folder coordinator.
class LibraryViewController : public QWidget, public DragDroppableCollectionViewDelegate {
    Q_OBJECT
public:
    using OpenHandler = std::function<void(const QStringList& paths)>;

    // `folder` is the library folder; empty means the autosave folder.
    explicit LibraryViewController(const QString& folder = QString(), QWidget* parent = nullptr);
    ~LibraryViewController() override;

    void setOpenHandler(OpenHandler handler) { m_open = std::move(handler); }
    // Where a combined document goes (the tray), and the question asked before combining a
    // selection with videos or animated GIFs (true to combine only the images).
    void setOpenInTrayHandler(OpenHandler handler) { m_openInTray = std::move(handler); }
    // Files an import wrote over, which the editor may have open.
    void setRewrittenHandler(OpenHandler handler) { m_rewritten = std::move(handler); }
    void setConfirmCombineUnsupported(std::function<bool()> confirm) {
        m_confirmCombineUnsupported = std::move(confirm);
    }
    QWidget* view() { return this; }
    CaptureBrowserController& browser() { return m_browser; }
    DragDroppableCollectionView* grid() const { return m_grid; }

    // Loads the items the first time and whenever the library was marked unloaded.
    void openLibrary();
    bool libraryHasLoaded() const { return m_loaded; }
    void setLibraryHasLoaded(bool loaded) { m_loaded = loaded; }
    // How many times the items were read from the folder.
    int loadCount() const { return m_loadCount; }
    // Selects the items of these files, now or once the pending load has finished.
    void selectItemWithURLs(const QStringList& paths);
    QStringList selectedPaths() const;
    QStringList pendingSelection() const { return m_pendingSelection; }
    void activateSearchField();
    void setSearchText(const QString& text);
    // File > Import Translation...: asks for the translated file, makes a copy per language
    // beside each project it names, selects the copies and opens the review window.
    void importTranslation();
    // "Edit Language..." of the item menu: the language chooser for the selected projects in
    // a pop-over at `clicked`'s item.
    void editLanguageForSelectedItems(const QString& clicked = {});
    // The texts of the selected projects out to an XLIFF file for a translator: asks for the
    // name and place on a sheet, writes, tags the projects with the name and selects them.
    void translateSelectedURLs(QWidget* sender = nullptr);
    // At least one selected item, and a project among them.
    bool canTranslateItems() const;
    // The selection's files (or all files) on the clipboard as file addresses.
    void copy();
    void copyAll();
    void openSelection();

    // The Share submenu of one file; the editor installs the one its Share menu is made by.
    // Without it the context menu has no "Share" row.
    using ShareMenuBuilder = std::function<void(QMenu& menu, const QString& path)>;
    static void setShareMenuBuilder(ShareMenuBuilder builder);
    // The Share menu of the first selected file, popped up over `sender`.
    void share(QWidget* sender = nullptr);

    // The context menu of the item at `index` for the current selection (caller owns it).
    QMenu* contextMenuForItem(int index);
    // Thumbnail size from the bottom bar's slider, as a fraction of its range (0.5 the usual).
    void zoomBrowserItemsByPercentage(double fraction);
    int thumbnailSide() const;
    void duplicateItems();
    void revealInFinder();
    void showGetInfoForSelection();
    // The preview window of the first selected item; it follows the selection while open.
    void togglePreviewPanel();
    LibraryPreviewPanel* previewPanel() const { return m_preview; }
    // The batch export of the selection; a button that asked stays down while it runs.
    void exportSelectedURLs(class QAbstractButton* sender = nullptr);
    void combineImages();
    // Print: exactly one selected item, a picture or a project, printed as the editor prints
    // it without being shown there.
    bool canPrintDocument() const;
    void printDocument();

    // The tagging pop-over for the selection, from the bottom bar's button or an item; its
    // tags are written when it closes.
    void showTaggingPopupOnBottomBar(QWidget* button);
    void showTaggingPopupWithRect(const QRect& rect, QWidget* view, KRKPopover::Edge edge);
    void saveTags();
    TagViewController* tagViewController() const { return m_tagViewController; }
    KRKPopover* popover() const { return m_popover; }
    // Asks on a sheet, then takes the tags off every library file the tag filter finds.
    void removeTags(const QStringList& tags);
    // The tags to delete from the filter column's menu on the row of `clicked`: the selected
    // tag rows, else the clicked one; never "Untagged".
    QStringList tagsToRemove(const QString& clicked) const;

    // The stored filter, tags, application and sort, which a library made later in the same
    // session restores; reset when the editor quits.
    static void forgetSavedState();
    // The sort control: "Date Modified" always, the other buttons while their preference is on.
    KRKSegmentedControl* sortControl() const { return m_sort; }
    void refreshSortControl();
    // Sorts as if the group's button had been given that direction.
    void manuallySortBy(quint32 group, int direction);
    // Preferences showing the sort buttons after "Date Modified".
    static constexpr const char* kCaptureDateSortControlPref = "kCaptureDateSortControlPref";
    static constexpr const char* kNameSortControlPref = "kNameSortControlPref";
    static constexpr const char* kSizeSortControlPref = "kSizeSortControlPref";
    static constexpr const char* kLanguageSortControlPref = "kLanguageSortControlPref";
    void restoreLibraryState();
    // The filter column's rows and counts from the loaded items.
    void rebuildFilterColumn();

    // The files a drag or copy of the selection offers: with at most 24 items, projects
    // rendered into images of the paste/drag type, and movies and GIFs copied, all into one
    // new private folder; the items' own files otherwise. None when a render or copy failed.
    static constexpr int kMostRenderedProjects = 24;
    std::optional<QStringList> filesForPasteboard() const;

    static QString getFavoriteTag(const QStringList& tags);
    static void setFavorite(bool on, const QString& path);
    // Flips the file's favourite state (and every selected file's, when it is selected);
    // returns the new state.
    bool toggleFavoriteForItemURL(const QString& path);

    // DragDroppableCollectionViewDelegate
    void collectionViewClickedItem(int index, Qt::KeyboardModifiers modifiers) override;
    void collectionViewContextMenu(int index, const QPoint& globalPosition) override;
    QMimeData* collectionViewMimeDataForDrag(int index) override;
    bool collectionViewCanDrop(const QMimeData* data) override;
    bool collectionViewDrop(const QMimeData* data) override;
    // The rename sheet for the one selected item.
    void renameSelection();
    // After the delete warning, the selected files go to the trash; with a sheet open, a beep.
    void moveSelectionToTrash();

signals:
    void libraryDidLoad();
    void selectionCountChanged(qsizetype count);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load();
    void finishLoad(QList<CaptureBrowserController::ItemRef> items);
    void refilter();
    void typeRowChosen();
    void outlineSelectionChanged();
    // Selects the outline rows of the tag or application filter in force.
    void selectOutlineRowsForFilter();
    void saveFilterState() const;
    // The sort control's click: a second click on the chosen button turns its direction.
    void segmentSwitch();
    void updateSortArrow();
    void sortAndStore();
    void updateUI();
    // The type and section rows' marks in the theme's text colour.
    void tintFilterMarks();
    // The items of these files read their tags again (after a write of ours).
    void tagsChanged(const QStringList& paths);
    void languagesChanged(const QStringList& paths);
    void runMergePanel();
    void readXLIFF(const QString& file, const std::optional<QString>& language);
    void promptUserForImportLanguageForFile(const QString& file);
    // The language window; `next` gets the language picked, later on the main thread.
    void promptUserForImportLanguage(const std::function<void(const QString&)>& next);
    void handleRTFWithURL(const QString& file, const QString& language);
    void showImportAlert(const QString& text);
    void processTranslation(const KRKLocalizationData& data,
                            const std::optional<QString>& language);
    void importComplete(const TranslationImport::Result& result, const QString& projectName);
    void itemRenamed(const QString& from, const QString& to);
    void itemChanged(const QString& path);
    void moveSelection(int rowStep);
    void moveSelectionVertically(int direction);
    void selectionDidChange();
    void showPopover(QWidget* content, const QRect& rect, QWidget* view, KRKPopover::Edge edge,
                     std::function<void()> closed);
    QRect frameForItem(const QString& path) const;

    QString m_folder;
    CaptureBrowserController m_browser;
    std::unique_ptr<LibraryDataCoordinator> m_coordinator;
    LibraryGridModel* m_model = nullptr;
    DragDroppableCollectionView* m_grid = nullptr;
    // The filter column: the five type rows, and the outline of applications and tags in
    // which several tags can be chosen at once.
    QTreeWidget* m_types = nullptr;
    QTreeWidget* m_outline = nullptr;
    QTreeWidgetItem* m_applicationsHeader = nullptr;
    QTreeWidgetItem* m_tagsHeader = nullptr;
    KRKSegmentedControl* m_sort = nullptr;
    // The direction each sort group was last given, and the group and direction in force.
    std::array<int, 5> m_currentFilterValues{{1, 1, -1, -1, -1}};
    quint32 m_lastGroupSelected = 0;
    int m_lastDirectionSelected = 1;
    QLineEdit* m_search = nullptr;
    QLabel* m_noResults = nullptr;
    OpenHandler m_open;
    OpenHandler m_openInTray;
    OpenHandler m_rewritten;
    std::function<bool()> m_confirmCombineUnsupported;
    QSet<QString> m_selection;
    QStringList m_pendingSelection;
    int m_anchor = -1;
    bool m_loaded = false;
    bool m_loading = false;
    bool m_reloadAgain = false;
    int m_loadCount = 0;
    QStringList m_storedTags;
    QPointer<LibraryPreviewPanel> m_preview;
    QPointer<KRKPopover> m_popover;
    // The translation help while it is shown.
    QPointer<KRKPopover> m_translationHelp;
    QPointer<TagViewController> m_tagViewController;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    bool m_importing = false;
};
