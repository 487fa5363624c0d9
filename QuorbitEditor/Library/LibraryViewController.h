#pragma once

#include "QuorbitEditor/Controls/DragDroppableCollectionView.h"
#include "QuorbitEditor/Library/CaptureBrowserController.h"

#include <QCache>
#include <QImage>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class LibraryDataCoordinator;
class LibraryGridModel;
class QComboBox;
class QLineEdit;
class QListWidget;
class QLabel;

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
    // Nothing to translate until captures can be translated.
    void importTranslation() {}
    // The selection's files (or all files) on the clipboard as file addresses.
    void copy();
    void copyAll();
    // Sharing waits on the share menu's provider.
    void share() {}
    void openSelection();

    // DragDroppableCollectionViewDelegate
    void collectionViewClickedItem(int index, Qt::KeyboardModifiers modifiers) override;
    void collectionViewContextMenu(int index, const QPoint& globalPosition) override;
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
    void rebuildFilterColumn();
    void filterRowChosen();
    void itemRenamed(const QString& from, const QString& to);
    void itemChanged(const QString& path);
    void moveSelection(int rowStep);

    QString m_folder;
    CaptureBrowserController m_browser;
    std::unique_ptr<LibraryDataCoordinator> m_coordinator;
    LibraryGridModel* m_model = nullptr;
    DragDroppableCollectionView* m_grid = nullptr;
    QListWidget* m_filters = nullptr;
    QComboBox* m_sort = nullptr;
    QLineEdit* m_search = nullptr;
    QLabel* m_noResults = nullptr;
    OpenHandler m_open;
    QSet<QString> m_selection;
    QStringList m_pendingSelection;
    int m_anchor = -1;
    bool m_loaded = false;
    bool m_loading = false;
    bool m_reloadAgain = false;
    int m_loadCount = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
