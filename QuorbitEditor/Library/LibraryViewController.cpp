#include "QuorbitEditor/Library/LibraryViewController.h"

#include "Platform/Core/Clock.h"
#include "Platform/Core/DispatchQueue.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Library/LibraryDataCoordinator.h"
#include "QuorbitEditor/Library/LibraryGridModel.h"
#include "QuorbitEditor/Library/RenameViewController.h"
#include "QuorbitEditor/Tray/DeleteWarningDialog.h"
#include "Platform/Core/FileSystem.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QVBoxLayout>

#include <map>

namespace {
// What a filter column row selects.
constexpr int kFilterRole = Qt::UserRole + 1;
constexpr int kValueRole = Qt::UserRole + 2;
} // namespace

LibraryViewController::LibraryViewController(const QString& folder, QWidget* parent)
    : QWidget(parent),
      m_folder(folder.isEmpty() ? AutoSaveDirectoryHelper::autoSaveDirectory() : folder),
      m_browser(Platform::Clock::system()),
      m_coordinator(std::make_unique<LibraryDataCoordinator>()) {
    setObjectName(QStringLiteral("LibraryView"));
    // The page covers the main area, whose own background must not show between controls.
    setAutoFillBackground(true);
    m_filters = new QListWidget;
    m_filters->setObjectName(QStringLiteral("LibraryFilterList"));
    m_filters->setFixedWidth(200);
    m_sort = new QComboBox;
    m_sort->setObjectName(QStringLiteral("LibrarySortControl"));
    m_sort->addItems({tr("Date Modified"), tr("Date Created"), tr("Name"), tr("Size"), tr("Language")});
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("LibrarySearchField"));
    m_search->setPlaceholderText(tr("Search"));
    m_search->setClearButtonEnabled(true);
    m_model = new LibraryGridModel(this);
    m_model->setSelection(&m_selection);
    m_grid = new DragDroppableCollectionView;
    m_grid->setObjectName(QStringLiteral("LibraryGrid"));
    m_grid->setViewMode(QListView::IconMode);
    m_grid->setFlow(QListView::LeftToRight);
    m_grid->setWrapping(true);
    m_grid->setResizeMode(QListView::Adjust);
    m_grid->setMovement(QListView::Static);
    m_grid->setUniformItemSizes(false);
    m_grid->setSpacing(4);
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(new LibraryCellDelegate(m_grid));
    m_grid->setDragDelegate(this);
    m_grid->viewport()->installEventFilter(this);
    m_grid->installEventFilter(this);
    m_noResults = new QLabel(tr("No Results"));
    m_noResults->setObjectName(QStringLiteral("LibraryNoResults"));
    m_noResults->setAlignment(Qt::AlignCenter);
    m_noResults->hide();

    auto* top = new QHBoxLayout;
    top->addWidget(m_sort);
    top->addStretch();
    top->addWidget(m_search);
    auto* right = new QVBoxLayout;
    right->addLayout(top);
    right->addWidget(m_grid, 1);
    right->addWidget(m_noResults, 1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_filters);
    layout->addLayout(right, 1);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { setSearchText(text); });
    connect(m_sort, &QComboBox::activated, this, [this](int kind) {
        m_browser.sortItemsBy(quint32(kind), kind <= int(CaptureBrowserController::DateCreated) ? 1 : -1);
        refilter();
    });
    connect(m_filters, &QListWidget::currentRowChanged, this, [this] { filterRowChosen(); });

    m_coordinator->setKnownItemQuery([this](const QString& path) {
        return std::any_of(m_browser.loadedFiles.begin(), m_browser.loadedFiles.end(),
                           [&](const auto& item) { return item->fileURL() == path; });
    });
    connect(m_coordinator.get(), &LibraryDataCoordinator::reloadNeeded, this, [this] { load(); });
    connect(m_coordinator.get(), &LibraryDataCoordinator::itemRenamed, this,
            &LibraryViewController::itemRenamed);
    connect(m_coordinator.get(), &LibraryDataCoordinator::itemChanged, this,
            &LibraryViewController::itemChanged);
    rebuildFilterColumn();
}

LibraryViewController::~LibraryViewController() = default;

void LibraryViewController::openLibrary() {
    if (m_coordinator->folder() != m_folder)
        m_coordinator->watch(m_folder);
    if (!m_loaded)
        load();
}

void LibraryViewController::load() {
    if (m_loading) {
        m_reloadAgain = true;
        return;
    }
    m_loading = true;
    m_loaded = true;
    std::weak_ptr<int> alive = m_alive;
    const QString folder = m_folder;
    // Reading every file's type and metadata takes long for a large library: off the main
    // thread, handed back as whole items.
    Platform::DispatchQueue::global()->async([this, alive, folder] {
        QList<CaptureBrowserController::ItemRef> items;
        for (const QString& path : LibraryDataCoordinator::libraryFilesInFolder(folder))
            items.append(std::make_shared<CaptureBrowserItem>(path));
        Platform::DispatchQueue::main()->async([this, alive, items] {
            if (alive.lock())
                finishLoad(items);
        });
    });
}

void LibraryViewController::finishLoad(QList<CaptureBrowserController::ItemRef> items) {
    m_loading = false;
    ++m_loadCount;
    m_browser.loadedFiles = std::move(items);
    QSet<QString> present;
    for (const auto& item : m_browser.loadedFiles)
        present.insert(item->fileURL());
    m_selection.intersect(present);
    rebuildFilterColumn();
    refilter();
    if (!m_pendingSelection.isEmpty()) {
        const QStringList paths = std::exchange(m_pendingSelection, {});
        selectItemWithURLs(paths);
    }
    emit libraryDidLoad();
    if (std::exchange(m_reloadAgain, false))
        load();
}

void LibraryViewController::refilter() {
    m_browser.filterLibrary();
    m_model->setContents(m_browser.currentFiles(), m_browser.groups());
    const bool none = m_browser.showsNoResults();
    m_grid->setVisible(!none);
    m_noResults->setVisible(none);
}

void LibraryViewController::rebuildFilterColumn() {
    const QSignalBlocker block(m_filters);
    const int previous = m_filters->currentRow();
    m_filters->clear();
    const auto add = [this](const QString& title, int filter, const QString& value = QString()) {
        auto* row = new QListWidgetItem(title, m_filters);
        row->setData(kFilterRole, filter);
        row->setData(kValueRole, value);
        if (filter < 0) {
            // A section title: bold, not selectable.
            row->setFlags(Qt::ItemIsEnabled);
            QFont font = row->font();
            font.setBold(true);
            row->setFont(font);
        }
    };
    add(tr("All Files"), CaptureBrowserController::AllFiles);
    add(tr("Images"), CaptureBrowserController::Images);
    add(tr("Videos"), CaptureBrowserController::Videos);
    add(tr("Animated GIFs"), CaptureBrowserController::AnimatedGIFs);
    add(tr("Favorites"), CaptureBrowserController::Favorites);
    // Tags and applications with their counts, by name; favourites have their own row.
    std::map<QString, int> tags;
    std::map<QString, int> applications;
    int untagged = 0;
    const QString favourites = QObject::tr(CaptureBrowserItem::kFavoritesTag);
    for (const auto& item : m_browser.loadedFiles) {
        const QStringList itemTags = item->tags();
        if (itemTags.isEmpty())
            ++untagged;
        for (const QString& tag : itemTags)
            if (tag.compare(favourites, Qt::CaseInsensitive) != 0)
                ++tags[tag];
        if (!item->application().isEmpty())
            ++applications[item->application()];
    }
    if (!m_browser.loadedFiles.isEmpty()) {
        add(tr("Tags"), -1);
        if (untagged)
            add(QStringLiteral("%1 (%2)").arg(CaptureBrowserController::noTagsTag()).arg(untagged),
                CaptureBrowserController::Tags, CaptureBrowserController::noTagsTag());
        for (const auto& [tag, count] : tags)
            add(QStringLiteral("%1 (%2)").arg(tag).arg(count), CaptureBrowserController::Tags, tag);
    }
    if (!applications.empty()) {
        add(tr("Applications"), -1);
        for (const auto& [application, count] : applications)
            add(QStringLiteral("%1 (%2)").arg(application).arg(count),
                CaptureBrowserController::Application, application);
    }
    m_filters->setCurrentRow(previous >= 0 && previous < m_filters->count() ? previous : 0);
}

void LibraryViewController::filterRowChosen() {
    const QListWidgetItem* row = m_filters->currentItem();
    if (!row || row->data(kFilterRole).toInt() < 0)
        return;
    const auto filter = quint32(row->data(kFilterRole).toInt());
    const QString value = row->data(kValueRole).toString();
    m_browser.currentFilter = filter;
    if (filter == CaptureBrowserController::Tags)
        m_browser.currentTagSet = {value};
    if (filter == CaptureBrowserController::Application)
        m_browser.currentApplication = value;
    refilter();
}

void LibraryViewController::setSearchText(const QString& text) {
    if (m_search->text() != text)
        m_search->setText(text);
    if (m_browser.setSearchFilterText(text)) {
        refilter();
        m_grid->scrollToTop();
    }
}

void LibraryViewController::activateSearchField() {
    m_search->setFocus(Qt::ShortcutFocusReason);
    m_search->selectAll();
}

void LibraryViewController::selectItemWithURLs(const QStringList& paths) {
    if (!m_loaded || m_loading) {
        m_pendingSelection = paths;
        return;
    }
    m_selection.clear();
    for (const QString& path : paths)
        if (m_model->rowOfPath(path) >= 0)
            m_selection.insert(path);
    m_model->selectionChanged();
    if (!paths.isEmpty()) {
        const int row = m_model->rowOfPath(paths.first());
        if (row >= 0)
            m_grid->scrollTo(m_model->index(row));
    }
    emit selectionCountChanged(m_selection.size());
}

QStringList LibraryViewController::selectedPaths() const {
    QStringList paths;
    for (const auto& item : m_browser.currentFiles())
        if (m_selection.contains(item->fileURL()))
            paths.append(item->fileURL());
    return paths;
}

void LibraryViewController::collectionViewClickedItem(int index, Qt::KeyboardModifiers modifiers) {
    const auto item = m_model->itemAt(index);
    if (!item)
        return;
    const QString path = item->fileURL();
    if (modifiers & Qt::ControlModifier) {
        if (!m_selection.remove(path))
            m_selection.insert(path);
        m_anchor = index;
    } else if ((modifiers & Qt::ShiftModifier) && m_anchor >= 0) {
        m_selection.clear();
        for (int row = qMin(m_anchor, index); row <= qMax(m_anchor, index); ++row)
            if (const auto other = m_model->itemAt(row))
                m_selection.insert(other->fileURL());
    } else {
        m_selection = {path};
        m_anchor = index;
    }
    m_model->selectionChanged();
    emit selectionCountChanged(m_selection.size());
}

void LibraryViewController::collectionViewContextMenu(int index, const QPoint& globalPosition) {
    const auto item = m_model->itemAt(index);
    if (!item)
        return;
    if (!m_selection.contains(item->fileURL()))
        collectionViewClickedItem(index, Qt::NoModifier);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("LibraryContextMenu"));
    menu.addAction(tr("Open in Editor"), this, &LibraryViewController::openSelection);
    QAction* rename = menu.addAction(tr("Rename..."), this, &LibraryViewController::renameSelection);
    rename->setEnabled(m_selection.size() == 1);
    menu.addAction(tr("Copy"), this, &LibraryViewController::copy);
    menu.addSeparator();
    menu.addAction(tr("Move to Trash"), this, &LibraryViewController::moveSelectionToTrash);
    menu.exec(globalPosition);
}

void LibraryViewController::moveSelectionToTrash() {
    const QStringList paths = selectedPaths();
    if (paths.isEmpty())
        return;
    if (QApplication::activeModalWidget()) {
        QApplication::beep();
        return;
    }
    if (!DeleteWarningDialog(paths.size(), false).runModal())
        return;
    for (const QString& path : paths)
        if (Platform::FileSystem::moveToTrash(path))
            m_selection.remove(path);
    // The watcher's removals reload the library.
    emit selectionCountChanged(m_selection.size());
}

void LibraryViewController::renameSelection() {
    const QStringList paths = selectedPaths();
    if (paths.size() != 1)
        return;
    RenameViewController sheet(paths.first(), this);
    if (sheet.exec() == QDialog::Accepted && sheet.renamedPath() != paths.first())
        // The watcher's rename event follows; the item moves now so the sheet's result shows.
        itemRenamed(paths.first(), sheet.renamedPath());
}

void LibraryViewController::openSelection() {
    const QStringList paths = selectedPaths();
    if (!paths.isEmpty() && m_open)
        m_open(paths);
}

void LibraryViewController::moveSelection(int rowStep) {
    const int count = m_model->rowCount();
    int row = m_anchor;
    do {
        row += rowStep;
    } while (row >= 0 && row < count && m_model->isHeader(row));
    if (row < 0 || row >= count) {
        QApplication::beep();
        return;
    }
    collectionViewClickedItem(row, Qt::NoModifier);
    m_grid->scrollTo(m_model->index(row));
}

bool LibraryViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = m_grid->indexAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && m_model->itemAt(index.row())) {
            collectionViewClickedItem(index.row(), Qt::NoModifier);
            openSelection();
            return true;
        }
    }
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: openSelection(); return true;
        case Qt::Key_Delete:
        case Qt::Key_Backspace: moveSelectionToTrash(); return true;
        case Qt::Key_Left: moveSelection(-1); return true;
        case Qt::Key_Right: moveSelection(1); return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LibraryViewController::itemRenamed(const QString& from, const QString& to) {
    for (const auto& item : m_browser.loadedFiles)
        if (item->fileURL() == from)
            item->setFileURL(to);
    if (m_selection.remove(from))
        m_selection.insert(to);
    refilter();
}

void LibraryViewController::itemChanged(const QString& path) {
    m_model->itemChanged(path);
}

static QMimeData* fileAddresses(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

void LibraryViewController::copy() {
    const QStringList paths = selectedPaths();
    if (!paths.isEmpty())
        QApplication::clipboard()->setMimeData(fileAddresses(paths));
}

void LibraryViewController::copyAll() {
    QStringList paths;
    for (const auto& item : m_browser.currentFiles())
        paths.append(item->fileURL());
    if (!paths.isEmpty())
        QApplication::clipboard()->setMimeData(fileAddresses(paths));
}
