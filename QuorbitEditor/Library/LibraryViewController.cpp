/*
 * Runs the library page: it reads the folder's files into items off the main thread, filters and
 * sorts them through the browser, and shows them beside a filter column. A choice changes the
 * browser's state or the selection set, and refilter or selectionDidChange then carries it to the
 * model and the view. The coordinator's signals bring in changes of the folder. Filter and sort
 * choices live in user defaults and are restored at construction. Where the filter column is
 * rebuilt before a refilter, the order matters, since the rebuild may drop a filter whose row is
 * gone.
 */
#include "QuorbitEditor/Library/LibraryViewController.h"

#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "QuorbitEditor/Combine/CombineImages.h"
#include "QuorbitEditor/Combine/CombineWindowController.h"

#include "Common/CaptureInfo/CaptureMetadata.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Files/LibraryMetadataHelper.h"
#include "Common/VistrelCommon/Help/HelpLauncher.h"
#include "Common/VistrelCommon/Help/HelpRedirects.h"
#include "Common/VistrelCommon/Settings/FeatureSwitches.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/KorvaneKit/KRKExtractPanel.h"
#include "Libraries/KorvaneKit/KRKImage.h"
#include "Libraries/KorvaneKit/KRKLocalizationRTFReader.h"
#include "Libraries/KorvaneKit/KRKLocalizationXLIFF.h"
#include "Libraries/KorvaneKit/KRKMergePanel.h"
#include "Libraries/KorvaneKit/KRKSegmentedControl.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/ExtendedAttributes.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/TypeIdentifiers.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Desktop/Workspace.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/EditorPrintView.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ShareMenuProvider.h"
#include "QuorbitEditor/Document/URLTagging.h"
#include "QuorbitEditor/Import/LibraryFileImporter.h"
#include "QuorbitEditor/Library/GetInfoViewController.h"
#include "QuorbitEditor/Library/LibraryDataCoordinator.h"
#include "QuorbitEditor/Library/LibraryGridModel.h"
#include "QuorbitEditor/Library/LibraryPreviewPanel.h"
#include "QuorbitEditor/Library/RenameViewController.h"
#include "QuorbitEditor/Library/TagViewController.h"
#include "QuorbitEditor/Sharing/BatchExporter.h"
#include "QuorbitEditor/Sharing/OutputMessageManager.h"
#include "QuorbitEditor/Translation/ChooseLanguageWindowController.h"
#include "QuorbitEditor/Translation/EditLanguageViewController.h"
#include "QuorbitEditor/Translation/TranslationExtract.h"
#include "QuorbitEditor/Translation/TranslationImport.h"
#include "QuorbitEditor/Translation/TranslationIssueWindowController.h"
#include "QuorbitEditor/Translation/TranslationOnboarding.h"
#include "QuorbitEditor/Tray/DeleteWarningDialog.h"
#include <QFileDialog>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <QVBoxLayout>

#include <map>
#include <thread>
#include <vector>

namespace {
// What a filter column row selects.
constexpr int kFilterRole = Qt::UserRole + 1;
// The tag or application a row stands for, compared with the browser's filter values. It is empty
// on type rows and section titles.
constexpr int kValueRole = Qt::UserRole + 2;
// The named mark a row shows tinted (type rows, section rows); application rows hold their
// own icon in colour instead.
constexpr int kImageNameRole = Qt::UserRole + 3;

// The filter rows' count, drawn as a badge at the right end of the row: a rounded rectangle
// in the text colour at half opacity under white figures; no badge without a count.
class LibraryFilterCountDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Column 0, the title, is drawn as usual. Column 1 gets the row's background from the style
    // first and the badge on top of it.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (index.column() != 1) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The row's own background and selection, without its text: the badge draws the figures.
        QStyleOptionViewItem background = option;
        // Fills in the index's text along with the rest, so the text is cleared after this call
        // and not before; otherwise the style would draw the figures under the badge.
        initStyleOption(&background, index);
        background.text.clear();
        const QWidget* view = option.widget;
        (view ? view->style() : QApplication::style())
            ->drawControl(QStyle::CE_ItemViewItem, &background, painter, view);
        const QString text = index.data().toString();
        if (text.isEmpty())
            return;
        const QFontMetrics metrics(option.font);
        const QSize fit(metrics.horizontalAdvance(text) + 10, metrics.height() + 1);
        // The badge is 10 pixels wider than its figures and ends 4 pixels short of the row's right
        // edge.
        const QRect badge(option.rect.right() - 4 - fit.width(),
                          option.rect.center().y() - fit.height() / 2 + 1, fit.width(),
                          fit.height());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QColor fill = KRKThemeManager::sharedInstance().textColor();
        fill.setAlphaF(0.5f);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(badge, 3, 3);
        painter->setPen(Qt::white);
        painter->drawText(badge, Qt::AlignCenter, text);
        painter->restore();
    }

    // The count column is sized to its contents, so it must ask for the badge's room: the text
    // plus 18 covers the badge's 10, the gap of 4 at its right and 4 more at its left.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (index.column() == 1 && !index.data().toString().isEmpty())
            size.setWidth(QFontMetrics(option.font).horizontalAdvance(index.data().toString()) +
                          18);
        return size;
    }
};

// A mark in the text colour, white on a chosen row.
QIcon tintedMark(const QString& name) {
    const QImage mark = KRKImage::themedImageWithName(name);
    // A name without a picture gives an empty icon, and the row shows its title alone.
    if (mark.isNull())
        return {};
    QIcon icon;
    // Two pictures under two modes let the view change the colour as the row is selected. Both are
    // fixed pixels, so a new theme colour needs a new icon.
    icon.addPixmap(QPixmap::fromImage(KRKImage::imageTintedWithColor(
                       mark, KRKThemeManager::sharedInstance().textColor())),
                   QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(KRKImage::imageTintedWithColor(mark, Qt::white)),
                   QIcon::Selected);
    return icon;
}

// The names under which the page's state is stored. Changing one makes the choice saved under the
// old name read as unset.
constexpr const char* kLastUsedFilterKey = "LibraryLastUsedFilterKey";
constexpr const char* kLastSortKey = "LibraryLastSortKey";
constexpr const char* kLastSortDirectionKey = "LibraryLastSortDirectionKey";
constexpr const char* kTagArrayKey = "LibraryTagArrayKey";
constexpr const char* kApplicationStringKey = "LibraryApplicationStringKey";
constexpr const char* kTagExpandStateKey = "LibraryTagExpandStateKey";
constexpr const char* kApplicationExpandStateKey = "LibraryApplicationExpandStateKey";

// One list of the filter column: a title and, right-aligned beside it, the count.
QTreeWidget* filterList(const QString& name) {
    auto* list = new QTreeWidget;
    list->setObjectName(name);
    list->setColumnCount(2);
    list->setHeaderHidden(true);
    // With the last section stretching, the count column would take the spare width; the title
    // column is meant to have it.
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    list->setFrameShape(QFrame::NoFrame);
    list->setIndentation(0);
    list->setIconSize(QSize(16, 16));
    // Given the list as parent, because a view does not take ownership of its delegate.
    list->setItemDelegate(new LibraryFilterCountDelegate(list));
    return list;
}

// The filter and the value are stored on column 0, so readers ask for data(0, role) whichever
// column was clicked. The count is text, and an empty one draws no badge.
QTreeWidgetItem* filterRow(const QString& title, int filter, const QString& value,
                           const QString& count) {
    auto* row = new QTreeWidgetItem({title, count});
    row->setData(0, kFilterRole, filter);
    row->setData(0, kValueRole, value);
    row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    return row;
}

Platform::UserDefaults& defaults() {
    return Platform::UserDefaults::standardUserDefaults();
}

QString key(const char* name) {
    return QString::fromLatin1(name);
}

// One builder shared by all library pages. It is empty until set, and the callers test it before
// offering or showing a share menu.
LibraryViewController::ShareMenuBuilder& shareMenuBuilder() {
    static LibraryViewController::ShareMenuBuilder builder;
    return builder;
}
} // namespace

QMimeData* fileAddresses(const QStringList& paths);

void LibraryViewController::setShareMenuBuilder(ShareMenuBuilder builder) {
    shareMenuBuilder() = std::move(builder);
}

// Builds the controls, connects them and restores the saved filter and sort, but reads no library
// files; openLibrary does that. An empty folder means the auto-save directory.
LibraryViewController::LibraryViewController(const QString& folder, QWidget* parent)
    : QWidget(parent),
      m_folder(folder.isEmpty() ? AutoSaveDirectoryHelper::autoSaveDirectory() : folder),
      m_browser(Platform::Clock::system()),
      m_coordinator(std::make_unique<LibraryDataCoordinator>()) {
    setObjectName(QStringLiteral("LibraryView"));
    // The page covers the main area, whose own background must not show between controls.
    setAutoFillBackground(true);
    m_types = filterList(QStringLiteral("LibraryTypeFilterList"));
    m_types->setRootIsDecorated(false);
    m_types->setSelectionMode(QAbstractItemView::SingleSelection);
    // No scroll bar is needed, as rebuildFilterColumn gives this list exactly the height of its
    // rows.
    m_types->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_outline = filterList(QStringLiteral("LibraryOutlineFilterList"));
    m_outline->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("LibraryFilterColumn"));
    column->setFixedWidth(200);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    columnLayout->addWidget(m_types);
    columnLayout->addWidget(m_outline, 1);
    // Registered before refreshSortControl reads them below. The language button starts hidden,
    // and importTranslation switches it on.
    defaults().registerDefaults({{key(kCaptureDateSortControlPref), true},
                                 {key(kNameSortControlPref), true},
                                 {key(kSizeSortControlPref), true},
                                 {key(kLanguageSortControlPref), false}});
    // The position of a button is also its sort group number, from 0 for the modification date to
    // 4 for the language. Labels, stored sort values and m_currentFilterValues all depend on this
    // order.
    m_sort = new KRKSegmentedControl;
    m_sort->setObjectName(QStringLiteral("LibrarySortControl"));
    m_sort->setAllButtonsOrdered(
        {tr("Date Modified"), tr("Date Created"), tr("Name"), tr("Size"), tr("Language")});
    // The modification date is missing from the menu on purpose of the fallback: it cannot be
    // hidden, so refreshSortControl can return to it when the button in use disappears.
    m_sort->setConfigurationMenuItems({{tr("Date Created"), key(kCaptureDateSortControlPref)},
                                       {tr("Name"), key(kNameSortControlPref)},
                                       {tr("Size"), key(kSizeSortControlPref)},
                                       {tr("Language"), key(kLanguageSortControlPref)}});
    refreshSortControl();
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("LibrarySearchField"));
    m_search->setPlaceholderText(tr("Search"));
    m_search->setClearButtonEnabled(true);
    m_model = new LibraryGridModel(this);
    // The model keeps a pointer to this set, not a copy. Edits to the set therefore show after
    // selectionDidChange tells the model to redraw.
    m_model->setSelection(&m_selection);
    m_grid = new DragDroppableCollectionView;
    m_grid->setObjectName(QStringLiteral("LibraryGrid"));
    m_grid->setViewMode(QListView::IconMode);
    m_grid->setFlow(QListView::LeftToRight);
    m_grid->setWrapping(true);
    m_grid->setResizeMode(QListView::Adjust);
    m_grid->setMovement(QListView::Static);
    // Header rows and cells differ in size, so the view has to ask for each row's own size hint.
    m_grid->setUniformItemSizes(false);
    m_grid->setSpacing(4);
    // Behind the library feature switch the items are a list instead of the grid.
    if (VistrelSharedUserDefaults::standardUserDefaults().isFeatureEnabled(
            QString::fromLatin1(KRVFeatureSwitchingMojaveLibraryKey))) {
        // The delegate asks the model for this flag when it measures and paints, so it has to
        // agree with the view mode set below.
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
    // Mouse events arrive at the viewport and key events at the grid itself, so both are filtered.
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
    layout->addWidget(column);
    layout->addLayout(right, 1);

    // setSearchText writes to the field when its text differs, which would come back here; the
    // field already holds the text in that second call, so the loop ends.
    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString& text) { setSearchText(text); });
    connect(m_sort, &KRKSegmentedControl::segmentSwitch, this, [this] { segmentSwitch(); });
    connect(m_sort, &KRKSegmentedControl::configurationChanged, this,
            [this] { refreshSortControl(); });
    connect(&KRKThemeManager::sharedInstance(), &KRKThemeManager::themeDidChange, this,
            [this] { updateUI(); });
    // Sets the sort control's colours now. The lists have no rows yet, and rebuildFilterColumn
    // tints the marks of the rows it makes.
    updateUI();
    connect(m_types, &QTreeWidget::itemSelectionChanged, this, [this] { typeRowChosen(); });
    connect(m_outline, &QTreeWidget::itemSelectionChanged, this,
            [this] { outlineSelectionChanged(); });
    // A section title is never chosen: a click opens or closes its section (eventFilter).
    m_outline->viewport()->installEventFilter(this);
    // Stores a section's state when a person opens or closes it. rebuildFilterColumn blocks the
    // list's signals, so rebuilding the rows does not write a state back.
    const auto rememberExpansion = [this](QTreeWidgetItem* row) {
        if (row == m_tagsHeader || row == m_applicationsHeader)
            defaults().setBool(
                row->isExpanded(),
                key(row == m_tagsHeader ? kTagExpandStateKey : kApplicationExpandStateKey));
    };
    connect(m_outline, &QTreeWidget::itemExpanded, this, rememberExpansion);
    connect(m_outline, &QTreeWidget::itemCollapsed, this, rememberExpansion);
    m_outline->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_outline, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& where) {
        QTreeWidgetItem* row = m_outline->itemAt(where);
        // Tag rows alone have this menu. The "no tags" row is left out, because it stands for the
        // absence of a tag and has nothing to remove.
        if (!row || row->parent() != m_tagsHeader ||
            row->data(0, kValueRole).toString() == CaptureBrowserController::noTagsTag())
            return;
        // The clicked row alone is chosen first, so the filter follows it and "Remove" acts on it.
        m_outline->setCurrentItem(row, 0,
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("LibraryTagRowMenu"));
        menu.setTitle(tr("Contextual Menu"));
        // Taken from the row before the menu opens: the menu runs an event loop, and a reload
        // during it would delete the row.
        const QString clicked = row->data(0, kValueRole).toString();
        menu.addAction(tr("Remove"), this, [this, clicked] { removeTags(tagsToRemove(clicked)); });
        menu.exec(m_outline->viewport()->mapToGlobal(where));
    });
    m_grid->setMouseTracking(true);
    m_grid->viewport()->setAttribute(Qt::WA_Hover);

    // Looks through all loaded files and not just those the filter shows, so a change to a hidden
    // file still counts as a change to a known item.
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
    // Comes last, since it reaches into the sort control, the model, the grid and the lists made
    // above.
    restoreLibraryState();
}

// Tags edited in a pop-over that is still open are written here; otherwise closing the page would
// lose them.
LibraryViewController::~LibraryViewController() {
    saveTags();
}

// Writes starting values instead of removing the entries: all files, sorted by modification date,
// direction 1, no tags and no application. The sections' open or closed state is kept.
void LibraryViewController::forgetSavedState() {
    defaults().setInteger(0, key(kLastUsedFilterKey));
    defaults().setInteger(0, key(kLastSortKey));
    defaults().setInteger(1, key(kLastSortDirectionKey));
    defaults().setObject(QStringList(), key(kTagArrayKey));
    defaults().setObject(QString(), key(kApplicationStringKey));
}

// Checks stored values before using them, since they index buttons and filter rows. A sort out of
// range leaves the current order, and a filter out of range becomes all files.
void LibraryViewController::restoreLibraryState() {
    const qint64 sort = defaults().integerForKey(key(kLastSortKey));
    const QVariant direction = defaults().objectForKey(key(kLastSortDirectionKey));
    if (sort >= 0 && sort <= CaptureBrowserController::Language) {
        // A missing direction, or anything other than -1, counts as 1.
        const int lastDirection = direction.isValid() && direction.toInt() == -1 ? -1 : 1;
        m_browser.sortItemsBy(quint32(sort), lastDirection);
        m_sort->setSelectedSegment(int(sort));
        // Each button remembers its own direction. These are the starting ones, and the restored
        // direction replaces the one of the restored button: name (2) with 1 gives 1, 1, 1, -1,
        // -1.
        m_currentFilterValues = {{1, 1, -1, -1, -1}};
        m_currentFilterValues[size_t(sort)] = lastDirection;
        m_lastGroupSelected = quint32(sort);
        m_lastDirectionSelected = lastDirection;
        updateSortArrow();
        // Run again now that the restored button is known: if that button is hidden, the order
        // falls back to the modification date.
        refreshSortControl();
    }
    const qint64 filter = defaults().integerForKey(key(kLastUsedFilterKey));
    m_browser.currentFilter =
        filter >= 0 && filter <= CaptureBrowserController::Application ? quint32(filter) : 0;
    // The tags are taken over although no file is loaded yet. rebuildFilterColumn removes names
    // without a row only after a first load, so they survive until then.
    const QStringList tags = defaults().stringArrayForKey(key(kTagArrayKey));
    m_browser.currentTagSet = QSet<QString>(tags.begin(), tags.end());
    m_browser.currentApplication = defaults().stringForKey(key(kApplicationStringKey));
    // The filter column shows the restored choice once rows for it exist (after a load).
    rebuildFilterColumn();
    refilter();
}

void LibraryViewController::refreshSortControl() {
    m_sort->setLabel(tr("Date Modified"), 0);
    const std::pair<const char*, QString> optional[] = {
        {kCaptureDateSortControlPref, tr("Date Created")},
        {kNameSortControlPref, tr("Name")},
        {kSizeSortControlPref, tr("Size")},
        {kLanguageSortControlPref, tr("Language")}};
    // An empty label hides its button. The labels start at position 1, because position 0 was set
    // above and cannot be switched off.
    for (int i = 0; i < 4; ++i)
        m_sort->setLabel(
            defaults().boolForKey(key(optional[i].first)) ? optional[i].second : QString(), i + 1);
    // A hidden button sorts no more: the order goes back to the first button's.
    if (!m_sort->isSegmentShown(int(m_lastGroupSelected)))
        manuallySortBy(CaptureBrowserController::DateModified, m_currentFilterValues[0]);
}

// A click on the button already in use turns its direction round; a click on another one brings
// back the direction that button had last. Going from date to name and back therefore leaves the
// date's direction as it was.
void LibraryViewController::segmentSwitch() {
    m_sort->segmentSelected();
    const int group = m_sort->adjustedSelectedSegment();
    if (group < 0 || group >= int(m_currentFilterValues.size()))
        return;
    if (quint32(group) == m_lastGroupSelected)
        m_currentFilterValues[size_t(group)] = -m_currentFilterValues[size_t(group)];
    m_lastGroupSelected = quint32(group);
    m_lastDirectionSelected = m_currentFilterValues[size_t(group)];
    updateSortArrow();
    sortAndStore();
}

// Sorts as a program asks and not as a click does: the direction is set, never turned round.
// Anything but -1 counts as 1, and an unknown group is ignored.
void LibraryViewController::manuallySortBy(quint32 group, int direction) {
    if (group >= m_currentFilterValues.size())
        return;
    m_currentFilterValues[group] = direction == -1 ? -1 : 1;
    m_lastGroupSelected = group;
    m_lastDirectionSelected = m_currentFilterValues[group];
    m_sort->setSelectedSegment(int(group));
    updateSortArrow();
    sortAndStore();
}

void LibraryViewController::updateSortArrow() {
    m_sort->setSortArrowState(m_lastDirectionSelected != -1);
}

// Sorts, stores the choice for the next start and hands the new order to the grid. The two m_last
// values must be set before the call. restoreLibraryState sorts directly instead, as it has
// nothing new to store.
void LibraryViewController::sortAndStore() {
    m_browser.sortItemsBy(m_lastGroupSelected, m_lastDirectionSelected);
    defaults().setInteger(m_lastGroupSelected, key(kLastSortKey));
    defaults().setInteger(m_lastDirectionSelected, key(kLastSortDirectionKey));
    refilter();
}

// Runs once at construction and again on a theme change. The row marks are tinted pictures, so
// they have to be made anew along with the control's colours.
void LibraryViewController::updateUI() {
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    tintFilterMarks();
    m_sort->setTextColorWhenSelected(Qt::white);
    m_sort->setTextColorWhenUnSelected(theme.textColor());
    m_sort->setBackgroundColorWhenSelected(theme.vistrelBlueColor());
    m_sort->setBackgroundColorWhenUnSelected(theme.controlColor());
    m_sort->setBorderColor(theme.controlOutlineColor());
}

// Stores filter, tags and application together, so the three read back at the next start belong to
// the same moment.
void LibraryViewController::saveFilterState() const {
    defaults().setInteger(m_browser.currentFilter, key(kLastUsedFilterKey));
    const QStringList tags(m_browser.currentTagSet.begin(), m_browser.currentTagSet.end());
    defaults().setObject(tags, key(kTagArrayKey));
    defaults().setObject(m_browser.currentApplication, key(kApplicationStringKey));
}

// May be called each time the page is shown: it watches the folder once and loads if no load has
// begun since m_loaded was last cleared. Watching starts before reading, so a file that arrives
// during the read is still reported.
void LibraryViewController::openLibrary() {
    if (m_coordinator->folder() != m_folder)
        m_coordinator->watch(m_folder);
    if (!m_loaded)
        load();
}

// One load runs at a time. Requests made meanwhile set a flag, and finishLoad then starts a single
// further load however many there were.
void LibraryViewController::load() {
    if (m_loading) {
        m_reloadAgain = true;
        return;
    }
    m_loading = true;
    // Set at the start, so a second openLibrary does not ask for another load. Code that needs the
    // items themselves has to look at m_loading as well.
    m_loaded = true;
    std::weak_ptr<int> alive = m_alive;
    // Copied so that the worker reads no member of the page, which may be destroyed during a long
    // load.
    const QString folder = m_folder;
    // Reading every file's type and metadata takes long for a large library: off the main
    // thread, handed back as whole items.
    Platform::DispatchQueue::global()->async([this, alive, folder] {
        // Most of the time goes to a few system calls per file, which wait on the kernel
        // rather than on one another: a few threads share the files, each a run of its own.
        const QStringList paths = LibraryDataCoordinator::libraryFilesInFolder(folder);
        // Sized before the threads start. Each run writes its own range of slots and the vector
        // does not grow, so no lock is needed.
        std::vector<CaptureBrowserController::ItemRef> read(size_t(paths.size()));
        const auto readRun = [&](qsizetype from, qsizetype to) {
            const Platform::ExtendedAttributes::BulkRead bulk;
            for (qsizetype i = from; i < to; ++i) {
                // The item reads its dates and tags as it is made; its folded texts are made
                // here too, so the first pass and the filter column find them.
                auto item = std::make_shared<CaptureBrowserItem>(paths[i]);
                item->setFolder(&CaptureBrowserController::fold);
                read[size_t(i)] = std::move(item);
            }
        };
        // Below 200 files one run does the work. Otherwise there is one per processor thread, from
        // 1 to 8; the lower limit also covers a system that reports 0.
        const qsizetype runs =
            paths.size() < 200 ? 1
                               : std::clamp<qsizetype>(std::thread::hardware_concurrency(), 1, 8);
        std::vector<std::thread> helpers;
        // Rounded up so the runs cover all files. For 1001 files and 8 runs the step is 126, and
        // the last run takes the remaining 119, from 882 to 1000.
        const qsizetype step = (paths.size() + runs - 1) / runs;
        // Starts at run 1, because this thread does the first run itself below.
        for (qsizetype run = 1; run < runs; ++run)
            helpers.emplace_back(readRun, run * step, std::min(paths.size(), (run + 1) * step));
        readRun(0, std::min(paths.size(), step));
        // The helpers write into local variables by reference, so they must have ended before
        // those are read or go away. Destroying a thread that was not joined would also end the
        // program.
        for (std::thread& helper : helpers)
            helper.join();
        // The slots follow the order of the paths, whichever thread finished first.
        const QList<CaptureBrowserController::ItemRef> items(read.begin(), read.end());
        Platform::DispatchQueue::main()->async([this, alive, items] {
            if (alive.lock())
                finishLoad(items);
        });
    });
}

// Takes over a finished load on the main thread. The order counts: new items, then the selection,
// then the filter column, then the refilter, and a waiting selection last, since it needs the
// rows.
void LibraryViewController::finishLoad(QList<CaptureBrowserController::ItemRef> items) {
    m_loading = false;
    ++m_loadCount;
    m_browser.loadedFiles = std::move(items);
    QSet<QString> present;
    for (const auto& item : m_browser.loadedFiles)
        present.insert(item->fileURL());
    // Paths no longer in the folder leave the selection. Selected files that the filter merely
    // hides stay in it.
    m_selection.intersect(present);
    rebuildFilterColumn();
    m_browser.setItemsJustRead();
    refilter();
    if (!m_pendingSelection.isEmpty()) {
        // Emptied before it is applied, so the same request is not repeated after the next load.
        const QStringList paths = std::exchange(m_pendingSelection, {});
        selectItemWithURLs(paths);
    }
    emit libraryDidLoad();
    // The flag is cleared as it is read; otherwise each load would start another one.
    if (std::exchange(m_reloadAgain, false))
        load();
}

// The single step from the browser's state to the screen: filters, replaces the model's rows, and
// swaps the grid for the "No Results" label when the browser says so. Anything that changes the
// filter, the order or the items calls it afterwards.
void LibraryViewController::refilter() {
    m_browser.filterLibrary();
    m_model->setContents(m_browser.currentFiles(), m_browser.groups());
    const bool none = m_browser.showsNoResults();
    m_grid->setVisible(!none);
    m_noResults->setVisible(none);
}

// Makes all rows of both lists anew from the loaded files, then marks the ones the current filter
// stands for. The old rows are deleted, so a row pointer must not be kept across a call. It also
// corrects a filter whose tag or application is gone, so a refilter should follow.
void LibraryViewController::rebuildFilterColumn() {
    // Clearing lists and selecting rows would otherwise look like a person's choice and run
    // typeRowChosen or outlineSelectionChanged in the middle of the rebuild.
    const QSignalBlocker blockTypes(m_types);
    const QSignalBlocker blockOutline(m_outline);
    const bool empty = m_browser.loadedFiles.isEmpty();
    // An empty library shows no figures at all. With files loaded, type rows show a 0, while tag
    // and application rows pass blankZero and leave it out.
    const auto count = [empty](qsizetype number, bool blankZero = false) {
        return empty || (blankZero && number == 0) ? QString() : QString::number(number);
    };
    m_types->clear();
    const QString types[] = {tr("All Files"), tr("Images"), tr("Videos"), tr("Animated GIFs"),
                             tr("Favorites")};
    const char* marks[] = {"library-allFilesSort", "library-imageSort", "library-videoSort",
                           "library-gifSort", "library-favoritesSort"};
    // The filter number is used as the index into both arrays above, so their order must follow
    // the enumeration from all files to favourites.
    for (quint32 type = CaptureBrowserController::AllFiles;
         type <= CaptureBrowserController::Favorites; ++type) {
        QTreeWidgetItem* row =
            filterRow(types[type], int(type), QString(), count(m_browser.fileCountForFilter(type)));
        row->setData(0, kImageNameRole, QString::fromLatin1(marks[type]));
        m_types->addTopLevelItem(row);
    }

    // Tags and applications with their counts, by name; favourites have their own row. Each
    // item's tags are read once.
    std::map<QString, int> tags;
    std::map<QString, int> applications;
    int untagged = 0;
    const QString favourites = QObject::tr(CaptureBrowserItem::kFavoritesTag);
    const QString noTags = CaptureBrowserController::noTagsTag();
    QStringList allTags;
    QSet<QString> seen;
    for (const auto& item : m_browser.loadedFiles) {
        // Current: a tag change reaches the item through the coordinator before a rebuild.
        const QStringList itemTags = item->knownFacts().tags;
        // Counts files without a single tag. A file that carries just the favourites tag is not
        // one of them.
        if (itemTags.isEmpty())
            ++untagged;
        for (const QString& tag : itemTags) {
            // Collects every spelling once, in the order met, favourites included. This list feeds
            // the stored suggestions, whereas `tags` below holds the rows.
            if (!seen.contains(tag)) {
                seen.insert(tag);
                allTags.append(tag);
            }
            if (tag.compare(favourites, Qt::CaseInsensitive) != 0 &&
                tag.compare(noTags, Qt::CaseInsensitive) != 0)
                tags.emplace(tag, 0);
        }
        if (!item->application().isEmpty())
            applications.emplace(item->application(), 0);
    }
    // Tags no capture carries any longer drop out of the suggestions.
    if (m_loadCount > 0 && allTags != m_storedTags) {
        // Compared with what was last stored, so the shared list is written when the tags differ
        // and not on every rebuild.
        m_storedTags = allTags;
        LibraryMetadataHelper::updateTagsArray(allTags);
    }
    // A row counts what choosing it shows: the tag's condition (letter case ignored), the
    // application's substring.
    QStringList tagNames;
    for (const auto& entry : tags)
        tagNames.append(entry.first);
    const QHash<QString, qsizetype> tagCounts = m_browser.fileCountsForTags(tagNames);
    // A tag without an entry in the result counts as 0, and its row then shows no badge.
    for (auto& [tag, number] : tags)
        number = int(tagCounts.value(tag));
    // The applications' folded names are counted once each, not once per application row.
    QHash<QString, int> byFoldedApplication;
    // The loader has given its items the fold function, and those keep their folded name. An item
    // without it is folded here, so both kinds count under the same key.
    for (const auto& item : m_browser.loadedFiles)
        ++byFoldedApplication[item->hasFolder()
                                  ? item->foldedApplication()
                                  : CaptureBrowserController::fold(item->application())];
    for (auto& [application, number] : applications) {
        const QString folded = CaptureBrowserController::fold(application);
        number = 0;
        // Looks for the name inside the others, so longer names count too. With 2 files from "App"
        // and 3 from "App Beta", the row "App" shows 5 and "App Beta" shows 3.
        for (auto it = byFoldedApplication.cbegin(); it != byFoldedApplication.cend(); ++it)
            if (it.key().contains(folded))
                number += it.value();
    }
    // The map orders by character code, which would put capitals first. The copy is sorted the way
    // the person's language does, without regard to letter case.
    const auto byName = [](const auto& rows) {
        QList<std::pair<QString, int>> sorted(rows.begin(), rows.end());
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
            return QString::localeAwareCompare(a.first.toCaseFolded(), b.first.toCaseFolded()) < 0;
        });
        return sorted;
    };

    // Deletes the rows, the two section titles among them. Both header pointers dangle until they
    // are assigned just below, so nothing may use them in between.
    m_outline->clear();
    m_applicationsHeader = filterRow(tr("Applications"), int(CaptureBrowserController::Application),
                                     QString(), QString());
    m_tagsHeader = filterRow(tr("Tags"), int(CaptureBrowserController::Tags), QString(), QString());
    m_applicationsHeader->setData(0, kImageNameRole, QStringLiteral("library-applications-light"));
    m_tagsHeader->setData(0, kImageNameRole, QStringLiteral("tag-small-icon"));
    for (QTreeWidgetItem* header : {m_applicationsHeader, m_tagsHeader}) {
        // Enabled but not selectable: a title can be clicked to open its section but is never a
        // chosen filter.
        header->setFlags(Qt::ItemIsEnabled);
        QFont font = header->font(0);
        font.setBold(true);
        header->setFont(0, font);
        // Shows the arrow even on a section without rows.
        header->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        m_outline->addTopLevelItem(header);
    }
    // Application rows show the application's own icon in its colours, where the shared table has
    // one.
    const QVariantMap applicationIcons =
        applications.empty() ? QVariantMap() : LibraryMetadataHelper::applicationImageDictionary();
    for (const auto& [application, number] : byName(applications)) {
        QTreeWidgetItem* row = filterRow(application, int(CaptureBrowserController::Application),
                                         application, count(number, true));
        // A name without an entry gives empty data and so a null picture; the row then has no
        // icon.
        const QImage icon = QImage::fromData(applicationIcons.value(application).toByteArray());
        if (!icon.isNull())
            row->setIcon(0, QIcon(QPixmap::fromImage(icon)));
        m_applicationsHeader->addChild(row);
    }
    // The "no tags" row comes first, ahead of the sorted names, and uses its own title as its
    // value.
    m_tagsHeader->addChild(
        filterRow(noTags, int(CaptureBrowserController::Tags), noTags, count(untagged, true)));
    for (const auto& [tag, number] : byName(tags))
        m_tagsHeader->addChild(
            filterRow(tag, int(CaptureBrowserController::Tags), tag, count(number, true)));
    tintFilterMarks();
    // The five rows take their own height; the outline below has the rest of the column.
    m_types->setFixedHeight(m_types->sizeHintForRow(0) * m_types->topLevelItemCount() +
                            2 * m_types->frameWidth() + 8);
    // Both sections start closed until a person opens them; each remembers its state.
    m_applicationsHeader->setExpanded(defaults().boolForKey(key(kApplicationExpandStateKey)));
    // Done after the children were added, with signals still blocked, so the stored state is read
    // here and not written again.
    m_tagsHeader->setExpanded(defaults().boolForKey(key(kTagExpandStateKey)));

    // Before the first load there are no tag or application rows to compare with, and the filter
    // just restored would be thrown away. Type filters need no check, as their rows always exist.
    if (m_loadCount > 0 && m_browser.currentFilter >= CaptureBrowserController::Tags) {
        // A tag or application gone from the library leaves the filter; with none left, all files.
        const auto present = [](QTreeWidgetItem* header, const QString& value) {
            for (int i = 0; i < header->childCount(); ++i)
                if (header->child(i)->data(0, kValueRole).toString() == value)
                    return true;
            return false;
        };
        // Erasing gives the next position, so the loop steps forward itself only when the tag
        // stays.
        for (auto tag = m_browser.currentTagSet.begin(); tag != m_browser.currentTagSet.end();)
            tag = present(m_tagsHeader, *tag) ? std::next(tag) : m_browser.currentTagSet.erase(tag);
        if ((m_browser.currentFilter == CaptureBrowserController::Tags &&
             m_browser.currentTagSet.isEmpty()) ||
            (m_browser.currentFilter == CaptureBrowserController::Application &&
             !present(m_applicationsHeader, m_browser.currentApplication)))
            m_browser.currentFilter = CaptureBrowserController::AllFiles;
    }
    // Filters below Tags have the same number as their row in the type list; the others are rows
    // of the outline.
    if (m_browser.currentFilter < CaptureBrowserController::Tags)
        m_types->topLevelItem(int(m_browser.currentFilter))->setSelected(true);
    else
        selectOutlineRowsForFilter();
}

// Rows without a stored mark name, such as applications with an icon of their own, are left as
// they are.
void LibraryViewController::tintFilterMarks() {
    for (QTreeWidget* list : {m_types, m_outline})
        for (QTreeWidgetItemIterator row(list); *row; ++row) {
            const QString mark = (*row)->data(0, kImageNameRole).toString();
            if (!mark.isEmpty())
                (*row)->setIcon(0, tintedMark(mark));
        }
}

// Marks the rows of the filter in force. The signals are blocked because this shows a choice and
// does not make one.
void LibraryViewController::selectOutlineRowsForFilter() {
    const QSignalBlocker block(m_outline);
    m_outline->clearSelection();
    const bool tags = m_browser.currentFilter == CaptureBrowserController::Tags;
    QTreeWidgetItem* header = tags ? m_tagsHeader : m_applicationsHeader;
    // A closed section shows no chosen row, though its filter still holds.
    if (!header || !header->isExpanded())
        return;
    for (int i = 0; i < header->childCount(); ++i) {
        QTreeWidgetItem* row = header->child(i);
        const QString value = row->data(0, kValueRole).toString();
        // Several tags can be part of the filter, so all tag rows are compared; there is one
        // application, so the search ends at its row.
        if (tags ? m_browser.currentTagSet.contains(value)
                 : value == m_browser.currentApplication) {
            row->setSelected(true);
            if (!tags)
                break;
        }
    }
}

// A type filter replaces any tag filter. The selection is empty when the other list's choice has
// cleared this one, and then nothing is to be done.
void LibraryViewController::typeRowChosen() {
    const QList<QTreeWidgetItem*> chosen = m_types->selectedItems();
    if (chosen.isEmpty())
        return;
    {
        // Clearing the outline must not come back as a choice made there.
        const QSignalBlocker block(m_outline);
        m_outline->clearSelection();
    }
    m_browser.currentTagSet.clear();
    const auto filter = quint32(chosen.first()->data(0, kFilterRole).toInt());
    // Choosing the type already in force stores the state and returns, so the grid keeps its
    // scroll position.
    if (filter == m_browser.currentFilter && m_browser.currentTagSet.isEmpty())
        return saveFilterState();
    m_browser.currentFilter = filter;
    saveFilterState();
    refilter();
    m_grid->scrollToTop();
}

void LibraryViewController::outlineSelectionChanged() {
    // In row order: an application sets the application filter and drops the tags; each tag
    // row chosen joins the tag filter, which shows the items carrying all of them.
    QList<QTreeWidgetItem*> chosen;
    // Walks the rows instead of asking for the selected items, whose order Qt does not promise.
    // Applications come before tags, and the loop below depends on that.
    for (QTreeWidgetItem* header : {m_applicationsHeader, m_tagsHeader})
        for (int i = 0; header && i < header->childCount(); ++i)
            if (header->child(i)->isSelected())
                chosen.append(header->child(i));
    // Taking away the last chosen row leaves the filter in force; a different filter needs a new
    // choice.
    if (chosen.isEmpty())
        return;
    m_browser.currentTagSet.clear();
    // Each row overwrites the filter, so the last one decides. With one application and two tags
    // chosen, the filter ends as Tags with both names in the set.
    for (const QTreeWidgetItem* row : chosen) {
        m_browser.currentFilter = quint32(row->data(0, kFilterRole).toInt());
        if (m_browser.currentFilter == CaptureBrowserController::Application)
            m_browser.currentApplication = row->data(0, kValueRole).toString();
        else
            m_browser.currentTagSet.insert(row->data(0, kValueRole).toString());
    }
    {
        const QSignalBlocker block(m_types);
        m_types->clearSelection();
    }
    saveFilterState();
    refilter();
    m_grid->scrollToTop();
}

// Serves both typing in the field and calls from code, and keeps the field and the filter the
// same. The grid is rebuilt and scrolled only when the browser answers true.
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

// Replaces the selection with those paths that have a row; files unknown or hidden by the filter
// are skipped. The first path becomes the anchor and is scrolled into view.
void LibraryViewController::selectItemWithURLs(const QStringList& paths) {
    // Without finished items there are no rows to find, so the request waits for finishLoad. A
    // later request replaces the waiting one.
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

// Lists the selection in the order shown, which the set itself does not keep, and leaves out items
// the filter hides. The first path is therefore the topmost selected one.
QStringList LibraryViewController::selectedPaths() const {
    QStringList paths;
    for (const auto& item : m_browser.currentFiles())
        if (m_selection.contains(item->fileURL()))
            paths.append(item->fileURL());
    return paths;
}

// Control adds or removes the item, Shift selects from the anchor to it, and a plain click selects
// it alone. With the anchor at row 5, a Shift click on row 2 selects rows 2 to 5. Headers are
// ignored, both as the target and within a range.
void LibraryViewController::collectionViewClickedItem(int index, Qt::KeyboardModifiers modifiers) {
    const auto item = m_model->itemAt(index);
    if (!item)
        return;
    const QString path = item->fileURL();
    if (modifiers & Qt::ControlModifier) {
        // remove() tells whether the path was there, so one call both tests and takes it out.
        if (!m_selection.remove(path))
            m_selection.insert(path);
        m_anchor = index;
    } else if ((modifiers & Qt::ShiftModifier) && m_anchor >= 0) {
        // The anchor stays where it is after a Shift click, so a second one measures its range
        // from the same row.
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

// Carries an edited selection to everything that shows it: the cells, the share menu, the preview
// and whoever listens for the count. It does not change the set itself.
void LibraryViewController::selectionDidChange() {
    m_model->selectionChanged();
    const QStringList paths = selectedPaths();
    if (paths.isEmpty())
        ShareMenuProvider::shared().configureForEmptySelection();
    else if (paths.size() > 1)
        ShareMenuProvider::shared().configureForMultiSelection();
    else
        ShareMenuProvider::shared().configureForDocumentURL(paths.first());
    // value(0) is an empty path when nothing is selected, and the panel then says so. The
    // comparison spares decoding the same picture again.
    if (m_preview && m_preview->isVisible() && m_preview->shownPath() != paths.value(0))
        m_preview->showFile(paths.value(0));
    emit selectionCountChanged(m_selection.size());
}

void LibraryViewController::collectionViewContextMenu(int index, const QPoint& globalPosition) {
    // The menu is deleted when this method ends; exec returns after it has closed.
    const std::unique_ptr<QMenu> menu(contextMenuForItem(index));
    if (menu)
        menu->exec(globalPosition);
}

// Builds the menu for the clicked item, having first brought the selection in line with the click.
// A header or a missing row gives null. The menu is a child of the page, and the caller may delete
// it sooner.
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
    // Read after the selection has been adjusted, since titles and entries depend on the new
    // count.
    const QStringList paths = selectedPaths();
    const qsizetype count = paths.size();
    // One selected picture is enough to offer the export, and the combining when several items are
    // selected.
    const bool hasImage = std::any_of(m_browser.currentFiles().begin(),
                                      m_browser.currentFiles().end(), [&](const auto& each) {
                                          return m_selection.contains(each->fileURL()) &&
                                                 each->typeCategory() == CaptureBrowserItem::Image;
                                      });
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("LibraryContextMenu"));
    menu->addAction(count == 1 ? tr("Edit Item...") : tr("Edit Items..."), this,
                    &LibraryViewController::openSelection);
    menu->addSeparator();
    menu->addAction(tr("Move to Trash"), this, &LibraryViewController::moveSelectionToTrash);
    menu->addSeparator();
    // Get Info and Rename work on one file, so they first narrow the selection to the clicked
    // item. The path is copied because the rows may change while the menu is open.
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
    // The builder takes a single path, so the submenu exists for one selected item, and only when
    // a builder has been set.
    if (count == 1 && shareMenuBuilder()) {
        QMenu* share = menu->addMenu(tr("Share"));
        share->setObjectName(QStringLiteral("LibraryShareMenu"));
        shareMenuBuilder()(*share, paths.first());
    }
    if (hasImage) {
        menu->addSeparator();
        menu->addAction(count == 1 ? tr("Export...") : tr("Export Items..."), this,
                        [this] { exportSelectedURLs(); });
    }
    if (canTranslateItems()) {
        menu->addAction(TranslationExtract::menuTitleForItemCount(int(count)), this,
                        [this] { translateSelectedURLs(); });
        menu->addAction(tr("Edit Language..."), this,
                        [this, path] { editLanguageForSelectedItems(path); });
    }
    menu->addSeparator();
    menu->addAction(tr("Reveal in Finder"), this, &LibraryViewController::revealInFinder);
    menu->addSeparator();
    if (count == 1)
        menu->addAction(tr("Copy"), this, &LibraryViewController::copy);
    else if (hasImage)
        menu->addAction(tr("Combine Images..."), this, &LibraryViewController::combineImages);
    menu->addSeparator();
    // The pop-over points at the clicked item, but its tags go to the whole selection.
    menu->addAction(tr("Tags..."), this, [this, path] {
        showTaggingPopupWithRect(frameForItem(path), m_grid->viewport(), KRKPopover::Edge::MaxY);
    });
    return menu;
}

// Empty when the item has no row. The rectangle is in the viewport's coordinates, so the viewport
// has to be the widget a pop-over is placed against.
QRect LibraryViewController::frameForItem(const QString& path) const {
    const int row = m_model->rowOfPath(path);
    return row >= 0 ? m_grid->visualRect(m_model->index(row)) : QRect();
}

// One pop-over is open at a time, so the earlier one is closed before it is replaced. An empty
// `closed` means there is nothing to do afterwards.
void LibraryViewController::showPopover(QWidget* content, const QRect& rect, QWidget* view,
                                        KRKPopover::Edge edge, std::function<void()> closed) {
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

void LibraryViewController::showTaggingPopupWithRect(const QRect& rect, QWidget* view,
                                                     KRKPopover::Edge edge) {
    // Writes the edits of an earlier tag editor before m_tagViewController is replaced, as
    // saveTags knows just the latest one.
    saveTags();
    // The favourites tag is the star's, never offered or changed here.
    m_tagViewController = TagViewController::tagViewControllerForURLs(
        selectedPaths(), {QObject::tr(CaptureBrowserItem::kFavoritesTag)});
    // The rebuild comes between saving and refiltering: it counts the new tags and may drop a
    // filter whose last file lost its tag.
    showPopover(m_tagViewController, rect, view, edge, [this] {
        saveTags();
        rebuildFilterColumn();
        refilter();
    });
}

// Ends the current tag editor: writes its tags, puts them on the files and re-reads those items.
// The pointer is cleared at the end, so a second call, such as the destructor's, does nothing.
void LibraryViewController::saveTags() {
    if (!m_tagViewController)
        return;
    m_tagViewController->saveTagsToDisk();
    m_tagViewController->applyTagsToFiles();
    tagsChanged(m_tagViewController->urlArray());
    m_tagViewController.clear();
}

// Brings items up to date after their tags were written. The caller still has to rebuild the
// filter column and, where the filter may be affected, refilter.
void LibraryViewController::tagsChanged(const QStringList& paths) {
    const QSet<QString> changed(paths.begin(), paths.end());
    for (const auto& item : m_browser.loadedFiles)
        if (changed.contains(item->fileURL())) {
            // The model re-reads only items that have a row, so those the filter hides are
            // refreshed here.
            item->facts();
            m_model->itemChanged(item->fileURL());
        }
}

// Gives the selected tag rows, or the clicked one when none is selected. The "no tags" row is left
// out in both cases.
QStringList LibraryViewController::tagsToRemove(const QString& clicked) const {
    QStringList names;
    for (int i = 0; m_tagsHeader && i < m_tagsHeader->childCount(); ++i) {
        const QTreeWidgetItem* row = m_tagsHeader->child(i);
        const QString name = row->data(0, kValueRole).toString();
        if (row->isSelected() && name != CaptureBrowserController::noTagsTag())
            names.append(name);
    }
    if (names.isEmpty() && !clicked.isEmpty() && clicked != CaptureBrowserController::noTagsTag())
        names.append(clicked);
    return names;
}

void LibraryViewController::removeTags(const QStringList& tags) {
    if (tags.isEmpty())
        return;
    // The alert is shared with its own callback, which keeps it alive after this method returns
    // while the sheet is still open.
    auto alert = std::make_shared<Platform::Alert>();
    alert->messageText = tags.size() == 1
                             ? tr("Do you want to delete the tag \"%1\"?").arg(tags.first())
                             : tr("Do you want to delete the selected tags?");
    alert->informativeText = tr("You can't undo this action.");
    alert->buttons = {tr("Delete Tag"), tr("Cancel")};
    std::weak_ptr<int> alive = m_alive;
    alert->beginSheet(window(), [this, alive, alert, tags](int response, bool) {
        // Anything but the first button leaves the tags alone.
        if (!alive.lock() || response != Platform::Alert::kFirstButtonReturn)
            return;
        for (const QString& tag : tags) {
            QStringList touched;
            for (const auto& item : m_browser.arrayOfFilesWithTag(tag)) {
                URLTagging::removeTags(item->fileURL(), {tag});
                touched.append(item->fileURL());
            }
            // The items are re-read before the next tag is handled, so its search works with
            // current tags.
            tagsChanged(touched);
            LibraryMetadataHelper::removeTagFromArray(tag);
            m_browser.currentTagSet.remove(tag);
        }
        // The filter may have rested on a deleted tag, so all files are shown again. This is set
        // before the rebuild, which selects the row of the filter it finds.
        m_browser.currentFilter = CaptureBrowserController::AllFiles;
        saveFilterState();
        rebuildFilterColumn();
        refilter();
    });
}

QString LibraryViewController::getFavoriteTag(const QStringList& tags) {
    const QString favourites = QObject::tr(CaptureBrowserItem::kFavoritesTag);
    // Compares without regard to letter case but returns the tag as the file spells it, so that
    // setFavorite can remove exactly that text.
    for (const QString& tag : tags)
        if (tag.compare(favourites, Qt::CaseInsensitive) == 0)
            return tag;
    return {};
}

// Reads the tags from the file and writes them back only when the favourites tag has to be added
// or removed. The file's other tags are kept.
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

// The clicked file decides the new state, and all files get that same one. With three selected and
// one of them a favourite, the star of a plain one makes all three favourites instead of flipping
// each.
bool LibraryViewController::toggleFavoriteForItemURL(const QString& path) {
    const bool on = getFavoriteTag(URLTagging::tags(path)).isEmpty();
    // A star of a selected item speaks for the whole selection.
    const QStringList paths = m_selection.contains(path) ? selectedPaths() : QStringList{path};
    for (const QString& each : paths)
        setFavorite(on, each);
    tagsChanged(paths);
    rebuildFilterColumn();
    // Under the other filters a changed star moves nothing, and the redraw from tagsChanged is
    // enough.
    if (m_browser.currentFilter == CaptureBrowserController::Favorites)
        refilter();
    return on;
}

// Maps 0 to 1 onto 64 to 256 pixels: 0.5 gives 64 + 96 = 160, the default side. Values outside are
// limited first.
void LibraryViewController::zoomBrowserItemsByPercentage(double fraction) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    const int side = LibraryGridModel::kSmallestThumbnailSide +
                     int(std::lround(fraction * (LibraryGridModel::kLargestThumbnailSide -
                                                 LibraryGridModel::kSmallestThumbnailSide)));
    m_model->setThumbnailSide(side);
}

int LibraryViewController::thumbnailSide() const {
    return m_model->thumbnailSide();
}

// Copies each file on the global queue, so a large file does not hold up the page. A copy that
// fails shows its own message, and the others go on.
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
                // The folder watcher may have reloaded the library before this runs. Without the
                // test the copy would then appear twice.
                const bool known =
                    std::any_of(m_browser.loadedFiles.begin(), m_browser.loadedFiles.end(),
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

// Works on the topmost selected file. The callback runs when the panel is finished: it closes the
// pop-over and, if the file has a new name, moves the item and the selection to it.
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
                    // Stops at once, because itemRenamed has changed both the item's path and the
                    // selection this loop is testing.
                    break;
                }
            selectItemWithURLs({renamed});
        }
    });
    // The panel may have no language part, in which case there is nothing to connect.
    if (auto* editor = info->editLanguageController())
        connect(editor, &EditLanguageViewController::languageWritten, this,
                &LibraryViewController::languagesChanged);
    showPopover(info, frameForItem(path), m_grid->viewport(), KRKPopover::Edge::MaxX, {});
}

void LibraryViewController::editLanguageForSelectedItems(const QString& clicked) {
    auto* editor = new EditLanguageViewController(selectedPaths());
    // None of the selected files can take a language. No pop-over has taken the editor yet, so it
    // is deleted here.
    if (editor->currentFileURLs().isEmpty()) {
        delete editor;
        return;
    }
    editor->resize(300, 320);
    connect(editor, &EditLanguageViewController::languageWritten, this,
            &LibraryViewController::languagesChanged);
    // Without a clicked item the pop-over points at the first file the editor accepted.
    const QString anchor = clicked.isEmpty() ? editor->currentFileURLs().first() : clicked;
    showPopover(editor, frameForItem(anchor), m_grid->viewport(), KRKPopover::Edge::MinY, {});
}

// Reads the language back from each written file; one without a language gets an empty code. The
// items are then sorted again, since the order may be by language.
void LibraryViewController::languagesChanged(const QStringList& paths) {
    for (const auto& item : m_browser.loadedFiles)
        if (paths.contains(item->fileURL()))
            item->setLanguageCode(
                CaptureMetadata::fromFile(item->fileURL())->languageCode().value_or(QString()));
    sortAndStore();
}

// Hides the panel when it is open and otherwise shows the topmost selected file. The panel is made
// on first use and then kept for the next time.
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

void LibraryViewController::exportSelectedURLs(QAbstractButton* sender) {
    // The export can run a dialog, during which the button may be destroyed; the guarded pointer
    // then turns null and is not touched.
    QPointer<QAbstractButton> button = sender;
    if (button)
        button->setDown(true);
    BatchExporter::promptAndExport(selectedPaths(), window());
    if (button)
        button->setDown(false);
}

// Exactly one file, and of a type the editor supports as a picture. printDocument asks this again,
// so it can be called at any time.
bool LibraryViewController::canPrintDocument() const {
    const QStringList paths = selectedPaths();
    return paths.size() == 1 && DocumentFileTypes::isSupportedImageUTType(
                                    Platform::TypeIdentifiers::typeOfFile(paths.first()));
}

void LibraryViewController::printDocument() {
    if (!canPrintDocument())
        return;
    const QString path = selectedPaths().first();
    // Read as what the file holds: a picture read as a project would not open. The library's
    // folder is the person's: what lies there may be no regular file.
    const QString type = Platform::TypeIdentifiers::typeOfFile(path);
    Platform::Error error;
    const auto contents =
        Platform::FileSystem::readRegularFile(path, ImageDocument::largestFileOfType(type), &error);
    // Reading fails for a missing file, one that is not regular, or one above the limit for its
    // type. The reason goes to the log and nothing is printed.
    if (!contents) {
        Platform::log(QStringLiteral("cannot print %1: %2").arg(path, error.description()));
        return;
    }
    const auto document = std::make_shared<ImageDocument>();
    if (!document->initWithContentsRead(path, type, *contents, &error)) {
        Platform::log(QStringLiteral("cannot print %1: %2").arg(path, error.description()));
        return;
    }
    document->printDocument();
}

// Gathers the selected pictures in the order shown. Movies and animated GIFs are not combined but
// lead to a question, and files of any other kind are left out without one.
void LibraryViewController::combineImages() {
    QStringList images;
    bool unsupported = false;
    for (const auto& each : m_browser.currentFiles()) {
        if (!m_selection.contains(each->fileURL()))
            continue;
        if (each->typeCategory() == CaptureBrowserItem::Video ||
            each->typeCategory() == CaptureBrowserItem::AnimatedGIF)
            unsupported = true;
        else if (each->typeCategory() == CaptureBrowserItem::Image)
            images.append(each->fileURL());
    }
    // The handler answers false to stop. When none is set, the combining goes on with the pictures
    // alone.
    if (unsupported && m_confirmCombineUnsupported && !m_confirmCombineUnsupported())
        return;
    // Each file is read into a document of its own; one that cannot be read is left out.
    QList<std::shared_ptr<ImageDocument>> documents;
    for (const QString& path : images)
        if (auto document = CombineImages::workingDocumentForFile(path))
            documents.append(std::move(document));
    CombineWindowController* combine =
        CombineWindowController::createCombineWindowWithDocuments(documents, window());
    if (!combine)
        return;
    combine->showWithCompletion([this, combine] {
        // No document, or one without a file, means there is no result on disk, so nothing is
        // counted or opened.
        const auto combined = combine->combinedDocument();
        if (!combined || combined->fileURL().isEmpty())
            return;
        DataCollector::sharedDataCollector().incrementKey(
            QStringLiteral("Combine Images from Library"), QStringLiteral("Editor"));
        if (m_openInTray)
            m_openInTray({combined->fileURL()});
    });
}

// Offers the topmost selected file. The menu opens at the lower left of the button, or of the grid
// when no button was given.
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
    // Dragging an item outside the selection selects it alone first, so what is dragged matches
    // what is highlighted.
    if (!m_selection.contains(item->fileURL()))
        collectionViewClickedItem(index, Qt::NoModifier);
    // When one file cannot be prepared the whole drag is refused with a beep, rather than offering
    // part of the selection.
    const std::optional<QStringList> files = filesForPasteboard();
    if (!files) {
        QApplication::beep();
        return nullptr;
    }
    return fileAddresses(*files);
}

// Prepares the selection for other programs: pictures go as they are, projects are rendered to a
// picture file, and movies and animated GIFs are copied to a temporary folder. The first failure
// gives no result at all. Above kMostRenderedProjects files, the library's own files are handed
// over unchanged.
std::optional<QStringList> LibraryViewController::filesForPasteboard() const {
    const QStringList paths = selectedPaths();
    if (paths.size() > kMostRenderedProjects)
        return paths;
    std::optional<QTemporaryDir> folder;
    QStringList files;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        const bool project =
            info.suffix().compare(QStringLiteral("vistproj"), Qt::CaseInsensitive) == 0;
        const auto item = std::find_if(m_browser.loadedFiles.begin(), m_browser.loadedFiles.end(),
                                       [&](const auto& each) { return each->fileURL() == path; });
        const bool movie = item != m_browser.loadedFiles.end() &&
                           ((*item)->typeCategory() == CaptureBrowserItem::Video ||
                            (*item)->typeCategory() == CaptureBrowserItem::AnimatedGIF);
        if (!project && !movie) {
            files.append(path);
            continue;
        }
        // Made at the first file that needs it, so a selection of plain pictures leaves no folder
        // behind.
        if (!folder) {
            // One fresh folder of this user's per operation: nothing of an earlier drag is offered.
            folder.emplace(QDir::temp().filePath(QStringLiteral("vistrel-library-XXXXXX")));
            if (!folder->isValid())
                return std::nullopt;
            // The receiver reads the files after this method has returned, so the folder must
            // outlive the object.
            folder->setAutoRemove(false);
        }
        Platform::Error error;
        if (project) {
            // completeBaseName drops the last suffix alone: "a.b.vistproj" keeps "a.b" and gets
            // the picture extension.
            const QString target = QDir(folder->path())
                                       .filePath(info.completeBaseName() + QLatin1Char('.') +
                                                 DocumentFileTypes::defaultPasteDragExtension());
            if (!BatchExporter::exportFrom(path, target, &error)) {
                Platform::log("The project %@ was not rendered for the pasteboard: %@", path,
                              error.description());
                return std::nullopt;
            }
            files.append(target);
        } else {
            const QString target = QDir(folder->path()).filePath(info.fileName());
            if (!Platform::FileSystem::copyFile(path, target, &error)) {
                Platform::log("%@ was not copied for the pasteboard: %@", path,
                              error.description());
                return std::nullopt;
            }
            files.append(target);
        }
    }
    return files;
}

// One local file among the addresses is enough to accept the drag. The drop itself then picks out
// the regular files, so folders and web addresses are skipped there.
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
    // Returning false tells the view that the drop was not taken.
    if (imported.isEmpty()) {
        Platform::log("Nothing of the %@ dropped files could be imported into the library",
                      QString::number(paths.size()));
        return false;
    }
    // The watcher's reload brings them in; they are selected once it has.
    m_loaded = false;
    // finishLoad applies this. The rows for the new files do not exist yet, so selecting them now
    // would find nothing.
    m_pendingSelection = imported;
    return true;
}

void LibraryViewController::moveSelectionToTrash() {
    const QStringList paths = selectedPaths();
    if (paths.isEmpty())
        return;
    // Another dialog is already waiting for an answer, and the warning below must not open over
    // it.
    if (QApplication::activeModalWidget()) {
        QApplication::beep();
        return;
    }
    if (!DeleteWarningDialog(paths.size(), false).runModal())
        return;
    // A file that could not be moved stays selected, so the person can see which ones are left.
    for (const QString& path : paths)
        if (Platform::FileSystem::moveToTrash(path))
            m_selection.remove(path);
    // The watcher's removals reload the library.
    emit selectionCountChanged(m_selection.size());
}

// Needs exactly one selected file. The sheet blocks until it is closed, and an unchanged name
// causes no work.
void LibraryViewController::renameSelection() {
    const QStringList paths = selectedPaths();
    if (paths.size() != 1)
        return;
    RenameViewController sheet(paths.first(), this);
    if (sheet.exec() == QDialog::Accepted && sheet.renamedPath() != paths.first())
        // The watcher's rename event follows; the item moves now so the sheet's result shows.
        itemRenamed(paths.first(), sheet.renamedPath());
}

// What opening means is left to the handler; without one the call does nothing.
void LibraryViewController::openSelection() {
    const QStringList paths = selectedPaths();
    if (!paths.isEmpty() && m_open)
        m_open(paths);
}

// Moves by rows from the anchor, passing over headers: with a header at row 4, a step right from
// row 3 lands on 5. Running past either end beeps and keeps the selection.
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

// Finds the neighbour by position on screen, because the number of cells in a line depends on the
// grid's width. A header or an empty spot as the start beeps.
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
    // Half a cell, half a header and 4 more reach just beyond the cell's edge. A cell 204 high
    // gives 102 + 15 + 4 = 121, so the probes lie 121, 242 and 363 from the centre: the first
    // meets the next line, and the second gets past a header.
    const int stride = rect.height() / 2 + LibraryCellDelegate::kHeaderHeight / 2 + 4;
    for (int step = 1; step <= 3; ++step) {
        const QModelIndex at =
            m_grid->indexAt(rect.center() + QPoint(0, direction * step * stride));
        // Skips the starting cell, headers and gaps, so the next probe goes further.
        if (at.isValid() && at.row() != m_anchor && m_model->itemAt(at.row())) {
            collectionViewClickedItem(at.row(), Qt::NoModifier);
            m_grid->scrollTo(at);
            return;
        }
    }
    QApplication::beep();
}

// Sees the events of the outline, the grid and its viewport before they do. Returning true takes
// an event away from them; all else goes on to its usual handling.
bool LibraryViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_outline->viewport() && (event->type() == QEvent::MouseButtonPress ||
                                             event->type() == QEvent::MouseButtonDblClick)) {
        QTreeWidgetItem* row =
            m_outline->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (row && (row == m_applicationsHeader || row == m_tagsHeader)) {
            // Taken here: the list would clear the chosen rows on a click of a row it cannot
            // choose.
            if (event->type() == QEvent::MouseButtonPress)
                row->setExpanded(!row->isExpanded());
            // The second press of a double click is taken as well but does not toggle, so a quick
            // double click opens a section instead of opening and closing it.
            return true;
        }
    }
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint where = mouse->position().toPoint();
        const QModelIndex index = m_grid->indexAt(where);
        // A click on empty space gives an invalid index, for which itemAt returns null. List rows
        // are excluded, as their star is part of the text and has no place of its own.
        if (mouse->button() == Qt::LeftButton && m_model->itemAt(index.row()) &&
            !m_model->listMode() &&
            LibraryCellDelegate::starRect(m_grid->visualRect(index), m_model->thumbnailSide())
                .contains(where)) {
            // The event ends here, so clicking a star does not change the selection.
            toggleFavoriteForItemURL(m_model->itemAt(index.row())->fileURL());
            return true;
        }
    }
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = m_grid->indexAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && m_model->itemAt(index.row())) {
            // A double click opens that item alone, even if several were selected before.
            collectionViewClickedItem(index.row(), Qt::NoModifier);
            openSelection();
            return true;
        }
    }
    // Filtered on the grid and not on the page, so the search field keeps its own Delete, Space
    // and arrow keys.
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            openSelection();
            return true;
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            moveSelectionToTrash();
            return true;
        case Qt::Key_Left:
            moveSelection(-1);
            return true;
        case Qt::Key_Up:
            moveSelectionVertically(-1);
            return true;
        case Qt::Key_Down:
            moveSelectionVertically(1);
            return true;
        case Qt::Key_Right:
            moveSelection(1);
            return true;
        case Qt::Key_Space:
            togglePreviewPanel();
            return true;
        case Qt::Key_Escape:
            // Escape is taken while the preview is open and otherwise passes on to whoever wants
            // it.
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
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Gives the item and the selection the new path, then refilters, as the name may affect the filter
// and the order. After a rename in the page the watcher reports it once more; no item has the old
// path by then, so that call changes no item.
void LibraryViewController::itemRenamed(const QString& from, const QString& to) {
    for (const auto& item : m_browser.loadedFiles)
        if (item->fileURL() == from)
            item->setFileURL(to);
    // The selection holds paths, so without this the renamed item would no longer be selected.
    if (m_selection.remove(from))
        m_selection.insert(to);
    refilter();
}

void LibraryViewController::itemChanged(const QString& path) {
    m_model->itemChanged(path);
}

// Offers files by address, not their contents. The caller owns the result until it hands it to the
// clipboard or the drag.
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
    // The same preparation as for a drag, so pasting and dropping give the same files. Any failure
    // leaves the clipboard as it was.
    const std::optional<QStringList> files = filesForPasteboard();
    if (!files) {
        QApplication::beep();
        return;
    }
    QApplication::clipboard()->setMimeData(fileAddresses(*files));
}

// Takes all items the filter shows, whatever is selected. Unlike copy, it hands over the files
// themselves, so projects stay projects.
void LibraryViewController::copyAll() {
    QStringList paths;
    for (const auto& item : m_browser.currentFiles())
        paths.append(item->fileURL());
    if (!paths.isEmpty())
        QApplication::clipboard()->setMimeData(fileAddresses(paths));
}

namespace {

bool isProjectFile(const QString& path) {
    return QFileInfo(path).suffix().compare(QStringLiteral("vistproj"), Qt::CaseInsensitive) == 0;
}

} // namespace

// One project in the selection is enough. translateSelectedURLs asks about the other files before
// it leaves them out.
bool LibraryViewController::canTranslateItems() const {
    const QStringList paths = selectedPaths();
    return std::any_of(paths.begin(), paths.end(), isProjectFile);
}

// Extracts the texts of the selected projects into a file for translation. It runs in stages: ask
// about unsuitable files, choose destination and format in a sheet, extract in memory, then write,
// tell or ask depending on the outcome. Tags change after the file has been written.
void LibraryViewController::translateSelectedURLs(QWidget* sender) {
    const QStringList paths = selectedPaths();
    QStringList projects;
    for (const QString& path : paths)
        if (isProjectFile(path))
            projects.append(path);
    if (projects.isEmpty()) {
        // Nothing to extract: the button toggles the translation help; a menu does nothing.
        if (m_translationHelp && m_translationHelp->isShown()) {
            m_translationHelp->close();
        } else if (sender) {
            auto* help = new TranslationOnboardingViewController;
            m_translationHelp = KRKPopover::popoverForViewController(help);
            help->setPopover(m_translationHelp);
            // A press on the button while the help is open only closes it: that press must not
            // reach the button again and open the help anew.
            sender->setAttribute(Qt::WA_NoMouseReplay);
            m_translationHelp->showRelativeToRect(sender->rect(), sender, KRKPopover::Edge::MinY);
        }
        return;
    }
    // Some selected files are not projects. They are skipped if the person continues, and any
    // other answer ends the extraction.
    if (projects.size() != paths.size()) {
        Platform::Alert alert;
        alert.messageText = tr("Your selection contains unsupported files");
        alert.informativeText =
            tr("Vistrel can only extract text from .vistproj files that contain "
               "text or callouts. Would you like to continue?");
        alert.buttons = {tr("Continue"), tr("Cancel")};
        if (alert.runModal() != Platform::Alert::kFirstButtonReturn)
            return;
    }

    auto* panel = KRKExtractPanel::krkExtractPanel(window());
    panel->setHelpButtonPressedBlock([] {
        HelpLauncher::shared().launchHelpWithRedirect(
            QString::fromLatin1(kVistrelHelpTranslateRedirect));
    });
    panel->setPanelMessageForItemCount(int(projects.size()));
    panel->setAccessoryMessage(tr("Vistrel adds the project name as a tag to each selected item."));
    std::weak_ptr<int> alive = m_alive;
    panel->beginSheetModalForWindow(
        window(), [this, alive, projects](const QString& destination, const QString& format) {
            // An empty destination means that the sheet was left without a choice.
            if (!alive.lock() || destination.isEmpty())
                return;
            // Shared, because `write` may run after this callback has returned, once a further
            // alert has been answered.
            auto params = std::make_shared<ExtractParams>(
                ExtractParams::extractParamsWithSourceURLs(projects, format, destination));
            TranslationExtract::performExtractionWithParams(*params);
            const auto outcome = TranslationExtract::extractionOutcome(*params);
            // Used from two places: directly when the outcome is Write, or after the person agreed
            // to continue. The page may be gone in the second case, hence its own check.
            const auto write = [this, alive, params] {
                if (!alive.lock())
                    return;
                Platform::Error error;
                if (!TranslationExtract::writeParamsToDisk(*params, &error)) {
                    // Nothing was written: say so rather than end in silence.
                    auto failed = std::make_shared<Platform::Alert>();
                    failed->messageText = TranslationExtract::alertMessage();
                    failed->informativeText = error.message;
                    failed->buttons = {tr("OK")};
                    failed->beginSheet(window(), [failed](int, bool) {});
                    return;
                }
                OutputMessageManager::sharedOutputMessageManager().displayGeneralNotification(
                    tr("Add translated text, then import using the Vistrel File menu."),
                    tr("Extract Complete"), params->destURL);
                DataCollector::sharedDataCollector().incrementKey(
                    QStringLiteral("Exported Translation"), QStringLiteral("Translation"));
                TranslationExtract::removeFilesWithNoStrings(*params);
                TranslationExtract::addTagsToExtractedFilesWithParams(*params);
                tagsChanged(params->srcURLArray);
                // The new tag gets its row under Tags at once, as a tag set through the tag
                // pop-over does.
                rebuildFilterColumn();
                // Read after the two steps above have worked on the same parameters, and copied
                // for the call that follows.
                const QStringList tagged = params->srcURLArray;
                // Selecting waits for a later turn of the main queue, behind the work already
                // under way here.
                Platform::DispatchQueue::main()->async([this, alive, tagged] {
                    if (alive.lock())
                        selectItemWithURLs(tagged);
                });
            };
            if (outcome == TranslationExtract::Outcome::Write) {
                write();
                return;
            }
            // The alert opens after the panel's callback has returned, not from inside it.
            Platform::DispatchQueue::main()->async([this, alive, outcome, write] {
                if (!alive.lock())
                    return;
                auto alert = std::make_shared<Platform::Alert>();
                alert->messageText = TranslationExtract::alertMessage();
                alert->informativeText = TranslationExtract::alertInformativeText(outcome);
                alert->buttons = outcome == TranslationExtract::Outcome::AskToContinue
                                     ? QStringList{tr("Continue"), tr("Cancel")}
                                     : QStringList{tr("OK")};
                // Writing follows only when the outcome was a question and its first button was
                // pressed. The other outcomes have a single OK, which just closes the alert.
                alert->beginSheet(window(), [alert, outcome, write](int response, bool) {
                    if (outcome == TranslationExtract::Outcome::AskToContinue &&
                        response == Platform::Alert::kFirstButtonReturn)
                        write();
                });
            });
        });
}

// Starts an import, unless one is still running or an earlier review is open. In the second case
// the person may close that review, and the import then starts over.
void LibraryViewController::importTranslation() {
    // The copies of the running import are still being made; its review window follows.
    if (m_importing)
        return;
    auto& review = TranslationIssueWindowController::shared();
    if (!review.canTranslate()) {
        auto alert = TranslationIssueWindowController::canNotTranslateAlert();
        std::weak_ptr<int> alive = m_alive;
        alert->beginSheet(window(), [this, alive, alert](int response, bool) {
            if (!alive.lock() || response != Platform::Alert::kFirstButtonReturn)
                return;
            TranslationIssueWindowController::shared().closeTranslationIssueWindow();
            // Calls itself again instead of going straight on, so the checks above are made anew
            // after the review was closed.
            importTranslation();
        });
        return;
    }
    // An import can end sorted by language. With that button hidden, refreshSortControl would send
    // the order back to the modification date.
    Platform::UserDefaults::standardUserDefaults().setBool(
        true, QString::fromLatin1(kLanguageSortControlPref));
    refreshSortControl();

    runMergePanel();
}

// Asks for the file and a language, then picks the reader by the file's type. An empty file name
// means the sheet was cancelled.
void LibraryViewController::runMergePanel() {
    auto* panel = KRKMergePanel::krkMergePanel(window());
    panel->setHelpButtonPressedBlock([] {
        HelpLauncher::shared().launchHelpWithRedirect(
            QString::fromLatin1(kVistrelHelpImportTranslationRedirect));
    });
    std::weak_ptr<int> alive = m_alive;
    panel->beginSheetModalForWindow(window(),
                                    [this, alive](const QString& file, const QString& language) {
                                        if (file.isEmpty())
                                            return;
                                        // Delayed to the next turn of the event loop, so that
                                        // further dialogs open after the sheet's callback has
                                        // returned.
                                        QTimer::singleShot(0, this, [this, alive, file, language] {
                                            if (!alive.lock())
                                                return;
                                            // A list left over from an unfinished import is
                                            // dropped.
                                            KRKIssueList::endIssueList();
                                            // The language from the sheet is used for RTF alone.
                                            // An XLIFF file is first read without one, because it
                                            // can name its own target.
                                            if (isRTFUTI(file)) {
                                                handleRTFWithURL(file, language);
                                                return;
                                            }
                                            readXLIFF(file, std::nullopt);
                                        });
                                    });
}

// Without a language the file's own target is used. If it names none, the person is asked and the
// file is read a second time with the answer, so this method can run twice for one import.
void LibraryViewController::readXLIFF(const QString& file, const std::optional<QString>& language) {
    std::weak_ptr<int> alive = m_alive;
    KRKLocalizationXLIFFReader::readFileURL(
        file, language,
        [this, alive, file](const std::optional<KRKLocalizationData>& data,
                            const Platform::Error& error) {
            if (!alive.lock())
                return;
            if (data) {
                // No language is passed on, as the reader has already settled it.
                processTranslation(*data, std::nullopt);
                return;
            }
            if (error.code == KRKLocalizationXLIFFReader::NoTargetLanguage) {
                promptUserForImportLanguageForFile(file);
                return;
            }
            showImportAlert(error.message);
        });
}

void LibraryViewController::promptUserForImportLanguageForFile(const QString& file) {
    promptUserForImportLanguage(
        [this, file](const QString& language) { readXLIFF(file, language); });
}

// Runs `next` with the chosen language. Cancelling, or choosing nothing, ends the import without a
// message. `next` may use the page freely, because it is called only if the page still exists.
void LibraryViewController::promptUserForImportLanguage(
    const std::function<void(const QString&)>& next) {
    ChooseLanguageWindowController chooser(window());
    const int response = chooser.exec();
    const QString language = chooser.selectedLanguage();
    // kStopCode is the answer that stands for a confirmed choice; any other is taken as
    // cancelling.
    if (response != ChooseLanguageWindowController::kStopCode || language.isEmpty())
        return;
    std::weak_ptr<int> alive = m_alive;
    QTimer::singleShot(0, this, [alive, next, language] {
        if (alive.lock())
            next(language);
    });
}

void LibraryViewController::handleRTFWithURL(const QString& file, const QString& language) {
    const KRKLocalizationRTFReader reader(file);
    const auto& data = reader.localizationData();
    if (!data) {
        showImportAlert(tr("Imported data is not valid."));
        return;
    }
    // The units of an RTF file name no language: the one chosen in the sheet stands for all,
    // and without one the person is asked, as for an XLIFF file that names none.
    if (language.isEmpty()) {
        // `data` refers into the reader, which ends with this method, while the choice is handled
        // later. The units are therefore copied.
        const KRKLocalizationData units = *data;
        promptUserForImportLanguage(
            [this, units](const QString& chosen) { processTranslation(units, chosen); });
        return;
    }
    processTranslation(*data, language);
}

void LibraryViewController::showImportAlert(const QString& text) {
    auto alert = std::make_shared<Platform::Alert>();
    alert->messageText = tr("Import Translation");
    alert->informativeText = text;
    alert->buttons = {tr("OK")};
    // The callback does nothing but hold the alert, which keeps it alive until the sheet is
    // closed.
    alert->beginSheet(window(), [alert](int, bool) {});
}

// Starts the import proper. The issue list is emptied first, as it collects the problems of this
// run, and m_importing then blocks a second import until importComplete.
void LibraryViewController::processTranslation(const KRKLocalizationData& data,
                                               const std::optional<QString>& language) {
    KRKIssueList::currentIssueList().clear();
    m_importing = true;
    // Copied out for the completion, so that nothing there depends on `data` still being around.
    const QString projectName = data.projectName();
    TranslationImport::processDataInTurns(
        data, language, {m_folder}, this,
        [this, projectName](const TranslationImport::Result& result) {
            importComplete(result, projectName);
        });
}

// Ends the import: refreshes the copies, reloads the library, selects the copies and opens the
// review. The reload runs in the background, so the selection waits for it while the review opens
// at once.
void LibraryViewController::importComplete(const TranslationImport::Result& result,
                                           const QString& projectName) {
    m_importing = false;
    DataCollector::sharedDataCollector().incrementKey(
        result.newTranslation ? QStringLiteral("Imported New Translation")
                              : QStringLiteral("Imported Updated Translation"),
        QStringLiteral("Translation"));
    tagsChanged(result.copies);
    // Tells the handler, if one is set, which existing copies were written again.
    if (!result.updatedCopies.isEmpty() && m_rewritten)
        m_rewritten(result.updatedCopies);
    rebuildFilterColumn();
    // openLibrary loads only when m_loaded is false. If a load is already running, it notes that
    // another is needed.
    setLibraryHasLoaded(false);
    openLibrary();
    if (!projectName.isEmpty())
        manuallySortBy(CaptureBrowserController::Language, -1);
    // A load is under way by now, so the paths are kept and finishLoad selects them.
    selectItemWithURLs(result.copies);
    std::weak_ptr<int> alive = m_alive;
    auto& review = TranslationIssueWindowController::shared();
    // The review window is shared and can outlast this page, so its handler checks that the page
    // still exists.
    review.setOpenHandler([this, alive](const QString& path) {
        if (alive.lock() && m_open)
            m_open({path});
    });
    // The copies' pictures, at the scale of the screen the review window is on.
    const QStringList copies = result.copies;
    // Captures the paths alone and nothing of the page, so it needs no such check.
    review.setThumbnailRefresher([copies](KRKIssueList& list, qreal scale) {
        for (const QString& copy : copies)
            list.rootIssueForURL(copy).setThumbnail(
                TranslationImport::thumbnailForURL(copy, scale));
    });
    // Takes the collected issues out and ends the running list in the same step, so the next
    // import begins with a fresh one.
    review.showIssueList(KRKIssueList::endIssueList(), window());
}
