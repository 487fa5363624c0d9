#include "QuorbitEditor/Library/LibraryViewController.h"

#include "Platform/Core/Clock.h"
#include "Platform/Core/DispatchQueue.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Library/LibraryDataCoordinator.h"
#include "QuorbitEditor/Library/LibraryGridModel.h"
#include "QuorbitEditor/Library/RenameViewController.h"
#include "QuorbitEditor/Library/GetInfoViewController.h"
#include "QuorbitEditor/Library/LibraryPreviewPanel.h"
#include "QuorbitEditor/Library/TagViewController.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/ShareMenuProvider.h"
#include "QuorbitEditor/Document/URLTagging.h"
#include "QuorbitEditor/Import/LibraryFileImporter.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Sharing/BatchExporter.h"
#include "Platform/Core/Log.h"
#include "QuorbitEditor/Tray/DeleteWarningDialog.h"
#include "QuorbitEditor/Tray/TrayActionStandIns.h"
#include "Common/VistrelCommon/Files/LibraryMetadataHelper.h"
#include "Common/VistrelCommon/Settings/FeatureSwitches.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Desktop/Workspace.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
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

constexpr const char* kLastUsedFilterKey = "LibraryLastUsedFilterKey";
constexpr const char* kLastSortKey = "LibraryLastSortKey";
constexpr const char* kLastSortDirectionKey = "LibraryLastSortDirectionKey";
constexpr const char* kTagArrayKey = "LibraryTagArrayKey";
constexpr const char* kApplicationStringKey = "LibraryApplicationStringKey";

Platform::UserDefaults& defaults() {
    return Platform::UserDefaults::standardUserDefaults();
}

QString key(const char* name) {
    return QString::fromLatin1(name);
}

LibraryViewController::ShareMenuBuilder& shareMenuBuilder() {
    static LibraryViewController::ShareMenuBuilder builder;
    return builder;
}
} // namespace

QMimeData* fileAddresses(const QStringList& paths);

void LibraryViewController::setShareMenuBuilder(ShareMenuBuilder builder) {
    shareMenuBuilder() = std::move(builder);
}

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
    // Behind the library feature switch the items are a list instead of the grid.
    if (VistrelSharedUserDefaults::standardUserDefaults().isFeatureEnabled(
            QString::fromLatin1(KRVFeatureSwitchingMojaveLibraryKey))) {
        m_model->setListMode(true);
        m_grid->setViewMode(QListView::ListMode);
        m_grid->setFlow(QListView::TopToBottom);
        m_grid->setWrapping(false);
    }
    // A static list view turns drops off; the library takes files dropped from elsewhere.
    m_grid->viewport()->setAcceptDrops(true);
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
        defaults().setInteger(kind, key(kLastSortKey));
        defaults().setInteger(m_browser.sortDirection(), key(kLastSortDirectionKey));
        refilter();
    });
    connect(m_filters, &QListWidget::currentRowChanged, this, [this] { filterRowChosen(); });
    m_filters->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_filters, &QListWidget::customContextMenuRequested, this, [this](const QPoint& where) {
        const QListWidgetItem* row = m_filters->itemAt(where);
        if (!row || row->data(kFilterRole).toInt() != int(CaptureBrowserController::Tags) ||
            row->data(kValueRole).toString() == CaptureBrowserController::noTagsTag())
            return;
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("LibraryTagRowMenu"));
        const int index = m_filters->row(row);
        menu.addAction(tr("Remove"), this, [this, index] { removeTags(tagsToRemoveForRow(index)); });
        menu.exec(m_filters->viewport()->mapToGlobal(where));
    });
    m_grid->setMouseTracking(true);
    m_grid->viewport()->setAttribute(Qt::WA_Hover);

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
    restoreLibraryState();
}

LibraryViewController::~LibraryViewController() {
    saveTags();
}

void LibraryViewController::forgetSavedState() {
    defaults().setInteger(0, key(kLastUsedFilterKey));
    defaults().setInteger(0, key(kLastSortKey));
    defaults().setInteger(1, key(kLastSortDirectionKey));
    defaults().setObject(QStringList(), key(kTagArrayKey));
    defaults().setObject(QString(), key(kApplicationStringKey));
}

void LibraryViewController::restoreLibraryState() {
    const qint64 sort = defaults().integerForKey(key(kLastSortKey));
    const QVariant direction = defaults().objectForKey(key(kLastSortDirectionKey));
    if (sort >= 0 && sort <= CaptureBrowserController::Language) {
        m_sort->setCurrentIndex(int(sort));
        m_browser.sortItemsBy(quint32(sort), direction.isValid() && direction.toInt() == -1 ? -1 : 1);
    }
    const qint64 filter = defaults().integerForKey(key(kLastUsedFilterKey));
    m_browser.currentFilter = filter >= 0 && filter <= CaptureBrowserController::Application ? quint32(filter) : 0;
    const QStringList tags = defaults().stringArrayForKey(key(kTagArrayKey));
    m_browser.currentTagSet = QSet<QString>(tags.begin(), tags.end());
    m_browser.currentApplication = defaults().stringForKey(key(kApplicationStringKey));
    // The filter column shows the restored choice once rows for it exist (after a load).
    rebuildFilterColumn();
    refilter();
}

void LibraryViewController::saveFilterState() const {
    defaults().setInteger(m_browser.currentFilter, key(kLastUsedFilterKey));
    const QStringList tags(m_browser.currentTagSet.begin(), m_browser.currentTagSet.end());
    defaults().setObject(tags, key(kTagArrayKey));
    defaults().setObject(m_browser.currentApplication, key(kApplicationStringKey));
}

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
        for (const QString& path : LibraryDataCoordinator::libraryFilesInFolder(folder)) {
            auto item = std::make_shared<CaptureBrowserItem>(path);
            // Folded texts, dates and tags read here too, so the first pass and the filter
            // column on the main thread find them read.
            item->setFolder(&CaptureBrowserController::fold);
            item->facts();
            items.append(std::move(item));
        }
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
    // Tags and applications with their counts, by name; favourites have their own row. Each
    // item's tags are read once.
    std::map<QString, int> tags;
    std::map<QString, int> applications;
    int untagged = 0;
    const QString favourites = QObject::tr(CaptureBrowserItem::kFavoritesTag);
    QStringList allTags;
    QSet<QString> seen;
    for (const auto& item : m_browser.loadedFiles) {
        // Current: a tag change reaches the item through the coordinator before a rebuild.
        const QStringList itemTags = item->knownFacts().tags;
        if (itemTags.isEmpty())
            ++untagged;
        for (const QString& tag : itemTags) {
            if (tag.compare(favourites, Qt::CaseInsensitive) != 0)
                ++tags[tag];
            if (!seen.contains(tag)) {
                seen.insert(tag);
                allTags.append(tag);
            }
        }
        if (!item->application().isEmpty())
            ++applications[item->application()];
    }
    // Tags no capture carries any longer drop out of the suggestions.
    if (m_loadCount > 0 && allTags != m_storedTags) {
        m_storedTags = allTags;
        LibraryMetadataHelper::updateTagsArray(allTags);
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
    // The row of the filter in force: a type, the one chosen tag or the application.
    int current = -1;
    for (int row = 0; row < m_filters->count() && current < 0; ++row) {
        const QListWidgetItem* item = m_filters->item(row);
        const auto filter = quint32(item->data(kFilterRole).toInt());
        const QString value = item->data(kValueRole).toString();
        if (filter != m_browser.currentFilter || item->data(kFilterRole).toInt() < 0)
            continue;
        if ((filter == CaptureBrowserController::Tags && !m_browser.currentTagSet.contains(value)) ||
            (filter == CaptureBrowserController::Application && m_browser.currentApplication != value))
            continue;
        current = row;
    }
    if (current < 0 && m_loadCount > 0 && m_browser.currentFilter >= CaptureBrowserController::Tags) {
        // The tag or application is gone from the library: all files again.
        m_browser.currentFilter = CaptureBrowserController::AllFiles;
        current = 0;
    }
    m_filters->setCurrentRow(current < 0 ? 0 : current);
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
    saveFilterState();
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
    if (!paths.isEmpty()) {
        const int row = m_model->rowOfPath(paths.first());
        if (row >= 0) {
            m_anchor = row;
            m_grid->scrollTo(m_model->index(row));
        }
    }
    selectionDidChange();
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
    selectionDidChange();
}

void LibraryViewController::selectionDidChange() {
    m_model->selectionChanged();
    const QStringList paths = selectedPaths();
    if (paths.isEmpty())
        ShareMenuProvider::shared().configureForEmptySelection();
    else if (paths.size() > 1)
        ShareMenuProvider::shared().configureForMultiSelection();
    else
        ShareMenuProvider::shared().configureForDocumentURL(paths.first());
    if (m_preview && m_preview->isVisible() && m_preview->shownPath() != paths.value(0))
        m_preview->showFile(paths.value(0));
    emit selectionCountChanged(m_selection.size());
}

void LibraryViewController::collectionViewContextMenu(int index, const QPoint& globalPosition) {
    const std::unique_ptr<QMenu> menu(contextMenuForItem(index));
    if (menu)
        menu->exec(globalPosition);
}

QMenu* LibraryViewController::contextMenuForItem(int index) {
    const auto item = m_model->itemAt(index);
    if (!item)
        return nullptr;
    // A click on an item outside a multiple selection makes it the selection; inside one it
    // joins it.
    if (m_selection.size() > 1) {
        m_selection.insert(item->fileURL());
        selectionDidChange();
    } else
        collectionViewClickedItem(index, Qt::NoModifier);
    const QStringList paths = selectedPaths();
    const qsizetype count = paths.size();
    const bool hasImage = std::any_of(m_browser.currentFiles().begin(), m_browser.currentFiles().end(), [&](const auto& each) {
        return m_selection.contains(each->fileURL()) && each->typeCategory() == CaptureBrowserItem::Image;
    });
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("LibraryContextMenu"));
    menu->addAction(count == 1 ? tr("Edit Item...") : tr("Edit Items..."), this, &LibraryViewController::openSelection);
    menu->addSeparator();
    menu->addAction(tr("Move to Trash"), this, &LibraryViewController::moveSelectionToTrash);
    menu->addSeparator();
    const QString path = item->fileURL();
    menu->addAction(tr("Get Info..."), this, [this, path] {
        selectItemWithURLs({path});
        showGetInfoForSelection();
    });
    menu->addAction(tr("Rename..."), this, [this, path] {
        selectItemWithURLs({path});
        renameSelection();
    });
    menu->addAction(tr("Duplicate"), this, &LibraryViewController::duplicateItems);
    if (count == 1 && shareMenuBuilder()) {
        QMenu* share = menu->addMenu(tr("Share"));
        share->setObjectName(QStringLiteral("LibraryShareMenu"));
        shareMenuBuilder()(*share, paths.first());
    }
    if (hasImage) {
        menu->addSeparator();
        menu->addAction(count == 1 ? tr("Export...") : tr("Export Items..."), this,
                        &LibraryViewController::exportSelectedURLs);
    }
    menu->addSeparator();
    menu->addAction(tr("Reveal in Finder"), this, &LibraryViewController::revealInFinder);
    menu->addSeparator();
    if (count == 1)
        menu->addAction(tr("Copy"), this, &LibraryViewController::copy);
    else if (hasImage)
        menu->addAction(tr("Combine Images..."), this, &LibraryViewController::combineImages);
    menu->addSeparator();
    menu->addAction(tr("Tags..."), this, [this, path] {
        showTaggingPopupWithRect(frameForItem(path), m_grid->viewport(), KRKPopover::Edge::MaxY);
    });
    return menu;
}

QRect LibraryViewController::frameForItem(const QString& path) const {
    const int row = m_model->rowOfPath(path);
    return row >= 0 ? m_grid->visualRect(m_model->index(row)) : QRect();
}

void LibraryViewController::showPopover(QWidget* content, const QRect& rect, QWidget* view, KRKPopover::Edge edge,
                                        std::function<void()> closed) {
    if (m_popover)
        m_popover->close();
    m_popover = KRKPopover::popoverForViewController(content);
    m_popover->setDidClose(std::move(closed));
    m_popover->showRelativeToRect(rect, view, edge);
    content->setFocus(Qt::PopupFocusReason);
}

void LibraryViewController::showTaggingPopupOnBottomBar(QWidget* button) {
    if (m_selection.isEmpty() || !button)
        return;
    showTaggingPopupWithRect(button->rect(), button, KRKPopover::Edge::MinY);
}

void LibraryViewController::showTaggingPopupWithRect(const QRect& rect, QWidget* view, KRKPopover::Edge edge) {
    saveTags();
    // The favourites tag is the star's, never offered or changed here.
    m_tagViewController = TagViewController::tagViewControllerForURLs(
        selectedPaths(), {QObject::tr(CaptureBrowserItem::kFavoritesTag)});
    showPopover(m_tagViewController, rect, view, edge, [this] {
        saveTags();
        rebuildFilterColumn();
        refilter();
    });
}

void LibraryViewController::saveTags() {
    if (!m_tagViewController)
        return;
    m_tagViewController->saveTagsToDisk();
    m_tagViewController->applyTagsToFiles();
    tagsChanged(m_tagViewController->urlArray());
    m_tagViewController.clear();
}

void LibraryViewController::tagsChanged(const QStringList& paths) {
    const QSet<QString> changed(paths.begin(), paths.end());
    for (const auto& item : m_browser.loadedFiles)
        if (changed.contains(item->fileURL())) {
            item->facts();
            m_model->itemChanged(item->fileURL());
        }
}

QStringList LibraryViewController::tagsToRemoveForRow(int row) const {
    // The filter column selects one row at a time: the selected tag row when the menu is on
    // it, else the row the menu was opened on.
    const QListWidgetItem* clicked = m_filters->item(row);
    if (!clicked || clicked->data(kFilterRole).toInt() != int(CaptureBrowserController::Tags))
        return {};
    const QString tag = clicked->data(kValueRole).toString();
    return tag == CaptureBrowserController::noTagsTag() ? QStringList() : QStringList{tag};
}

void LibraryViewController::removeTags(const QStringList& tags) {
    if (tags.isEmpty())
        return;
    auto alert = std::make_shared<Platform::Alert>();
    alert->messageText = tags.size() == 1 ? tr("Do you want to delete the tag \"%1\"?").arg(tags.first())
                                          : tr("Do you want to delete the selected tags?");
    alert->informativeText = tr("You can't undo this action.");
    alert->buttons = {tr("Delete Tag"), tr("Cancel")};
    std::weak_ptr<int> alive = m_alive;
    alert->beginSheet(window(), [this, alive, alert, tags](int response, bool) {
        if (!alive.lock() || response != Platform::Alert::kFirstButtonReturn)
            return;
        for (const QString& tag : tags) {
            QStringList touched;
            for (const auto& item : m_browser.arrayOfFilesWithTag(tag)) {
                URLTagging::removeTags(item->fileURL(), {tag});
                touched.append(item->fileURL());
            }
            tagsChanged(touched);
            LibraryMetadataHelper::removeTagFromArray(tag);
            m_browser.currentTagSet.remove(tag);
        }
        m_browser.currentFilter = CaptureBrowserController::AllFiles;
        saveFilterState();
        rebuildFilterColumn();
        m_filters->setCurrentRow(0);
        refilter();
    });
}

QString LibraryViewController::getFavoriteTag(const QStringList& tags) {
    const QString favourites = QObject::tr(CaptureBrowserItem::kFavoritesTag);
    for (const QString& tag : tags)
        if (tag.compare(favourites, Qt::CaseInsensitive) == 0)
            return tag;
    return {};
}

void LibraryViewController::setFavorite(bool on, const QString& path) {
    QStringList tags = URLTagging::tags(path);
    const QString present = getFavoriteTag(tags);
    if (on && present.isEmpty())
        tags.append(QObject::tr(CaptureBrowserItem::kFavoritesTag));
    else if (!on && !present.isEmpty())
        tags.removeAll(present);
    else
        return;
    URLTagging::setTags(path, tags);
}

bool LibraryViewController::toggleFavoriteForItemURL(const QString& path) {
    const bool on = getFavoriteTag(URLTagging::tags(path)).isEmpty();
    // A star of a selected item speaks for the whole selection.
    const QStringList paths = m_selection.contains(path) ? selectedPaths() : QStringList{path};
    for (const QString& each : paths)
        setFavorite(on, each);
    tagsChanged(paths);
    rebuildFilterColumn();
    if (m_browser.currentFilter == CaptureBrowserController::Favorites)
        refilter();
    return on;
}

void LibraryViewController::zoomBrowserItemsByPercentage(double fraction) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    const int side = LibraryGridModel::kSmallestThumbnailSide +
                     int(std::lround(fraction * (LibraryGridModel::kLargestThumbnailSide - LibraryGridModel::kSmallestThumbnailSide)));
    m_model->setThumbnailSide(side);
}

int LibraryViewController::thumbnailSide() const {
    return m_model->thumbnailSide();
}

void LibraryViewController::duplicateItems() {
    const QStringList paths = selectedPaths();
    std::weak_ptr<int> alive = m_alive;
    for (const QString& path : paths) {
        Platform::DispatchQueue::global()->async([this, alive, path] {
            const QString copy = AutoSaveDirectoryHelper::urlForCopiedFile(path);
            Platform::Error error;
            const bool copied = Platform::FileSystem::copyFile(path, copy, &error);
            Platform::DispatchQueue::main()->async([this, alive, copy, copied, error] {
                if (!alive.lock())
                    return;
                if (!copied) {
                    Platform::Alert alert;
                    alert.messageText = tr("The file could not be duplicated.");
                    alert.informativeText = error.message;
                    alert.runModal();
                    return;
                }
                const bool known = std::any_of(m_browser.loadedFiles.begin(), m_browser.loadedFiles.end(),
                                               [&](const auto& item) { return item->fileURL() == copy; });
                if (!known) {
                    m_browser.loadedFiles.prepend(std::make_shared<CaptureBrowserItem>(copy));
                    rebuildFilterColumn();
                    refilter();
                }
            });
        });
    }
}

void LibraryViewController::revealInFinder() {
    for (const QString& path : selectedPaths())
        Platform::Workspace::shared().revealFile(path);
}

void LibraryViewController::showGetInfoForSelection() {
    const QStringList paths = selectedPaths();
    if (paths.isEmpty())
        return;
    const QString path = paths.first();
    auto* info = new GetInfoViewController(path, [this](const QString& renamed, bool canceled) {
        if (m_popover)
            m_popover->close();
        if (!canceled && !renamed.isEmpty()) {
            for (const auto& item : m_browser.loadedFiles)
                if (m_selection.contains(item->fileURL()) && item->fileURL() != renamed) {
                    itemRenamed(item->fileURL(), renamed);
                    break;
                }
            selectItemWithURLs({renamed});
        }
    });
    showPopover(info, frameForItem(path), m_grid->viewport(), KRKPopover::Edge::MaxY, {});
}

void LibraryViewController::togglePreviewPanel() {
    if (m_preview && m_preview->isVisible()) {
        m_preview->hide();
        return;
    }
    if (!m_preview)
        m_preview = new LibraryPreviewPanel(this);
    m_preview->showFile(selectedPaths().value(0));
    m_preview->show();
    m_preview->raise();
    // The grid keeps the keyboard: arrows move the selection the panel follows.
    m_grid->setFocus();
}

void LibraryViewController::exportSelectedURLs() {
    BatchExporterStandIn::exportItems();
}

void LibraryViewController::combineImages() {
    CombineImagesStandIn::combine();
}

void LibraryViewController::share(QWidget* sender) {
    const QStringList paths = selectedPaths();
    if (paths.isEmpty() || !shareMenuBuilder())
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("LibraryShareMenu"));
    shareMenuBuilder()(menu, paths.first());
    QWidget* anchor = sender ? sender : m_grid->viewport();
    menu.exec(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

QMimeData* LibraryViewController::collectionViewMimeDataForDrag(int index) {
    const auto item = m_model->itemAt(index);
    if (!item)
        return nullptr;
    if (!m_selection.contains(item->fileURL()))
        collectionViewClickedItem(index, Qt::NoModifier);
    const std::optional<QStringList> files = filesForPasteboard();
    if (!files) {
        QApplication::beep();
        return nullptr;
    }
    return fileAddresses(*files);
}

std::optional<QStringList> LibraryViewController::filesForPasteboard() const {
    const QStringList paths = selectedPaths();
    if (paths.size() > kMostRenderedProjects)
        return paths;
    std::optional<QTemporaryDir> folder;
    QStringList files;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        const bool project = info.suffix().compare(QStringLiteral("vistproj"), Qt::CaseInsensitive) == 0;
        const auto item = std::find_if(m_browser.loadedFiles.begin(), m_browser.loadedFiles.end(),
                                       [&](const auto& each) { return each->fileURL() == path; });
        const bool movie = item != m_browser.loadedFiles.end() &&
                           ((*item)->typeCategory() == CaptureBrowserItem::Video ||
                            (*item)->typeCategory() == CaptureBrowserItem::AnimatedGIF);
        if (!project && !movie) {
            files.append(path);
            continue;
        }
        if (!folder) {
            // One fresh folder of this user's per operation: nothing of an earlier drag is offered.
            folder.emplace(QDir::temp().filePath(QStringLiteral("vistrel-library-XXXXXX")));
            if (!folder->isValid())
                return std::nullopt;
            folder->setAutoRemove(false);
        }
        Platform::Error error;
        if (project) {
            const QString target = QDir(folder->path()).filePath(
                info.completeBaseName() + QLatin1Char('.') + DocumentFileTypes::defaultPasteDragExtension());
            if (!BatchExporter::exportFrom(path, target, &error)) {
                Platform::log("The project %@ was not rendered for the pasteboard: %@", path, error.description());
                return std::nullopt;
            }
            files.append(target);
        } else {
            const QString target = QDir(folder->path()).filePath(info.fileName());
            if (!Platform::FileSystem::copyFile(path, target, &error)) {
                Platform::log("%@ was not copied for the pasteboard: %@", path, error.description());
                return std::nullopt;
            }
            files.append(target);
        }
    }
    return files;
}

bool LibraryViewController::collectionViewCanDrop(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return false;
    const QList<QUrl> urls = data->urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

bool LibraryViewController::collectionViewDrop(const QMimeData* data) {
    if (!collectionViewCanDrop(data))
        return false;
    QStringList paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            paths.append(url.toLocalFile());
    LibraryFileImporter importer;
    const QStringList imported = importer.importFileURLsIntoLibraryWithFileURLs(paths);
    if (imported.isEmpty()) {
        Platform::log("Nothing of the %@ dropped files could be imported into the library", QString::number(paths.size()));
        return false;
    }
    // The watcher's reload brings them in; they are selected once it has.
    m_loaded = false;
    m_pendingSelection = imported;
    return true;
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

void LibraryViewController::moveSelectionVertically(int direction) {
    const QModelIndex from = m_model->index(m_anchor);
    if (!from.isValid() || !m_model->itemAt(m_anchor)) {
        QApplication::beep();
        return;
    }
    // The cell straight above or below, past a group's header when one lies between: with the
    // current cell centred, its neighbours are on screen.
    m_grid->scrollTo(from, QAbstractItemView::PositionAtCenter);
    const QRect rect = m_grid->visualRect(from);
    const int stride = rect.height() / 2 + LibraryCellDelegate::kHeaderHeight / 2 + 4;
    for (int step = 1; step <= 3; ++step) {
        const QModelIndex at = m_grid->indexAt(rect.center() + QPoint(0, direction * step * stride));
        if (at.isValid() && at.row() != m_anchor && m_model->itemAt(at.row())) {
            collectionViewClickedItem(at.row(), Qt::NoModifier);
            m_grid->scrollTo(at);
            return;
        }
    }
    QApplication::beep();
}

bool LibraryViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint where = mouse->position().toPoint();
        const QModelIndex index = m_grid->indexAt(where);
        if (mouse->button() == Qt::LeftButton && m_model->itemAt(index.row()) &&
            !m_model->listMode() &&
            LibraryCellDelegate::starRect(m_grid->visualRect(index), m_model->thumbnailSide()).contains(where)) {
            toggleFavoriteForItemURL(m_model->itemAt(index.row())->fileURL());
            return true;
        }
    }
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
        case Qt::Key_Up: moveSelectionVertically(-1); return true;
        case Qt::Key_Down: moveSelectionVertically(1); return true;
        case Qt::Key_Right: moveSelection(1); return true;
        case Qt::Key_Space: togglePreviewPanel(); return true;
        case Qt::Key_Escape:
            if (m_preview && m_preview->isVisible()) {
                m_preview->hide();
                return true;
            }
            break;
        case Qt::Key_I:
            if (key->modifiers() & Qt::ControlModifier) {
                showGetInfoForSelection();
                return true;
            }
            break;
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

QMimeData* fileAddresses(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

void LibraryViewController::copy() {
    const QStringList paths = selectedPaths();
    if (paths.isEmpty())
        return;
    const std::optional<QStringList> files = filesForPasteboard();
    if (!files) {
        QApplication::beep();
        return;
    }
    QApplication::clipboard()->setMimeData(fileAddresses(*files));
}

void LibraryViewController::copyAll() {
    QStringList paths;
    for (const auto& item : m_browser.currentFiles())
        paths.append(item->fileURL());
    if (!paths.isEmpty())
        QApplication::clipboard()->setMimeData(fileAddresses(paths));
}
