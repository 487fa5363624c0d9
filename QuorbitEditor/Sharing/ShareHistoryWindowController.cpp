/*
 * Shows the share history as a sortable table, with actions to open, copy, reveal and remove
 * records. Records go from the archiver or the caller into m_items, are sorted in place and then
 * written out as rows, so row n of the table stands for m_items[n]. Any change to the list or its
 * order therefore has to be followed by reloadTable. Removals don't edit the list: they change the
 * archive and post a notification, whose handler reads everything again. The sorting control
 * itself holds the current order, and each new sort reads it from there.
 */
#include "QuorbitEditor/Sharing/ShareHistoryWindowController.h"

#include "Libraries/KorvaneKit/KRKSegmentedControl.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Desktop/Pasteboard.h"
#include "Platform/Desktop/Workspace.h"
#include "Platform/Ipc/DistributedNotificationCenter.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString text(const char* source) {
    return QCoreApplication::translate("ShareHistory", source);
}

// The header labels in the constructor follow this order, and ColumnCount stays last so that it
// equals the number of columns.
enum Column { ThumbnailColumn, DestinationColumn, FileColumn, DateColumn, ColumnCount };
constexpr int kThumbnailHeight = 48;

// The record's shared file as a local path (records written elsewhere may hold a file URL).
QString localPath(const QString& fileURL) {
    // A plain path such as /tmp/a.png has no file scheme, so isLocalFile is false and the string
    // is returned as it came.
    const QUrl url(fileURL);
    return url.isLocalFile() ? url.toLocalFile() : fileURL;
}

} // namespace

ShareHistoryWindowController::ShareHistoryWindowController(ShareHistoryArchiver archiver,
                                                           QWidget* parent)
    : QWidget(parent, Qt::Window), m_archiver(std::move(archiver)) {
    setObjectName(QStringLiteral("ShareHistoryWindow"));
    setWindowTitle(text("Share History"));
    resize(640, 420);
    auto* layout = new QVBoxLayout(this);

    m_sorting = new KRKSegmentedControl(this);
    m_sorting->setObjectName(QStringLiteral("sortingControl"));
    // The segment order is a contract with kOptions in sortShareHistoryItemsWithSegmentedControl,
    // which turns a segment's index into a sort key. It differs from the column order.
    m_sorting->setAllButtonsOrdered({text("Date"), text("Name"), text("Destination")});
    m_sorting->setSelectedSegment(0);
    // A set arrow means descending, so with the date segment the newest share comes first.
    m_sorting->setSortArrowState(true);
    connect(m_sorting, &KRKSegmentedControl::segmentSwitch, this,
            &ShareHistoryWindowController::segmentedControlClicked);
    layout->addWidget(m_sorting, 0, Qt::AlignHCenter);

    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setObjectName(QStringLiteral("shareHistoryTableView"));
    m_table->setHorizontalHeaderLabels(
        {QString(), text("Destination"), text("Name"), text("Date")});
    m_table->verticalHeader()->hide();
    // Eight pixels more than the thumbnail, so that rows leave some space around it.
    m_table->verticalHeader()->setDefaultSectionSize(kThumbnailHeight + 8);
    m_table->horizontalHeader()->setSectionResizeMode(FileColumn, QHeaderView::Stretch);
    m_table->setColumnWidth(ThumbnailColumn, kThumbnailHeight + 16);
    m_table->setColumnWidth(DestinationColumn, 160);
    m_table->setColumnWidth(DateColumn, 150);
    m_table->setIconSize(QSize(kThumbnailHeight, kThumbnailHeight));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Leaves the right click to the parent widget, so contextMenuEvent of this window handles it.
    m_table->setContextMenuPolicy(Qt::NoContextMenu);
    connect(m_table, &QTableWidget::itemSelectionChanged, this,
            &ShareHistoryWindowController::updateButtons);
    // Tries the link first and falls back to the file. revealSelectedFile refuses records that
    // have an address, so one whose address can't be opened does nothing here.
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] {
        if (!openLinkButtonClicked())
            revealSelectedFile();
    });
    layout->addWidget(m_table, 1);

    auto* buttons = new QHBoxLayout;
    const auto button = [this, buttons](const QString& title, const char* name) {
        auto* b = new QPushButton(title, this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    m_open = button(text("Open"), "linkOpenButton");
    m_copy = button(text("Copy Link"), "linkCopyButton");
    buttons->addStretch(1);
    m_remove = button(text("Remove"), "removeButton");
    m_removeAll = button(text("Remove all"), "removeAllButton");
    connect(m_open, &QPushButton::clicked, this,
            &ShareHistoryWindowController::openLinkButtonClicked);
    connect(m_copy, &QPushButton::clicked, this,
            &ShareHistoryWindowController::copyLinkButtonClicked);
    connect(m_remove, &QPushButton::clicked, this,
            &ShareHistoryWindowController::removeHistoryItem);
    connect(m_removeAll, &QPushButton::clicked, this,
            &ShareHistoryWindowController::removeAllHistoryItems);
    layout->addLayout(buttons);
    // The Delete key removes the selected record, as in the library.
    auto* remove = new QAction(this);
    // Both keys are bound because keyboards differ in which of them is the usual delete key. The
    // window context makes them work wherever the focus is in this window.
    remove->setShortcuts({QKeySequence::Delete, QKeySequence(Qt::Key_Backspace)});
    remove->setShortcutContext(Qt::WindowShortcut);
    connect(remove, &QAction::triggered, this, &ShareHistoryWindowController::removeHistoryItem);
    addAction(remove);

    auto& center = Platform::NotificationCenter::defaultCenter();
    // This window's own removals come back through this observer too; it is what refreshes the
    // table after Remove and Remove all.
    m_removedObserver = center.addObserverOnMainQueue(
        QString::fromLatin1(kRemovedShareHistoryItemNotification), nullptr,
        [this](const Platform::Notification&) { reloadTableViewNotification(); });
    // The capture helper's shares arrive from the other process.
    m_addedObserver = Platform::DistributedNotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(kShareHistoryItemAdded),
        [this](const Platform::DistributedNotification&) { reloadTableViewNotification(); });
    // Cells carry their own text colour, set when a row is built, so new palettes alone would
    // leave old colours in place; the rows are rebuilt as well.
    m_themeObserver =
        center.addObserverOnMainQueue(QString::fromLatin1(KRKThemeDidChangeNotification), nullptr,
                                      [this](const Platform::Notification&) {
                                          updateUI();
                                          reloadTable();
                                      });
    // The theme notification reports just changes, so the first colours are set by hand. With no
    // records yet, updateButtons disables all four buttons.
    updateUI();
    updateButtons();
}

ShareHistoryWindowController::~ShareHistoryWindowController() = default;

// Sets the colours of the window, the table and the sorting control from the current theme. The
// text colour of existing cells isn't touched here; reloadTable does that.
void ShareHistoryWindowController::updateUI() {
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme.darkPanelColor());
    setPalette(palette);
    setAutoFillBackground(true);
    QPalette tablePalette = m_table->palette();
    tablePalette.setColor(QPalette::Base, theme.mainPanelColor());
    tablePalette.setColor(QPalette::Text, theme.textColor());
    m_table->setPalette(tablePalette);
    m_table->setStyleSheet(
        QStringLiteral("QTableWidget { gridline-color: %1; }").arg(theme.darkPanelColor().name()));
    m_sorting->setTextColorWhenSelected(Qt::white);
    m_sorting->setBackgroundColorWhenSelected(theme.vistrelBlueColor());
    m_sorting->setTextColorWhenUnSelected(theme.textColor());
    m_sorting->setBackgroundColorWhenUnSelected(theme.controlColor());
    m_sorting->setBorderColor(theme.controlOutlineColor());
}

void ShareHistoryWindowController::showWithShareHistoryItemModels(
    const QList<ShareHistoryItemModel>& items) {
    // The caller's list is shown as given. The next added or removed notification replaces it with
    // what the archiver holds.
    m_items = items;
    // Segment, arrow and the sort below have to agree, because later reloads take their order from
    // the control and not from this call.
    m_sorting->setSelectedSegment(0);
    m_sorting->setSortArrowState(true);
    sortShareHistoryItemsWithOption(SortByDate, false);
    reloadTable();
    show();
    raise();
    activateWindow();
    m_table->setFocus();
}

int ShareHistoryWindowController::compareShareHistoryItems(const ShareHistoryItemModel& a,
                                                           const ShareHistoryItemModel& b,
                                                           int option) {
    switch (option) {
    case SortByDate: {
        // To the second: two shares of one second are equal whatever their milliseconds.
        const qint64 left =
            a.shareDate.toMSecsSinceEpoch() / 1000 - (a.shareDate.toMSecsSinceEpoch() % 1000 < 0);
        const qint64 right =
            b.shareDate.toMSecsSinceEpoch() / 1000 - (b.shareDate.toMSecsSinceEpoch() % 1000 < 0);
        return left < right ? -1 : left > right ? 1 : 0;
    }
    case SortByDestination:
        return a.shareDestinationName.compare(b.shareDestinationName, Qt::CaseInsensitive);
    case SortByFileName:
        return a.filename().compare(b.filename(), Qt::CaseInsensitive);
    default:
        return 0;
    }
}

// An unknown option leaves the list as it is. The caller has to rebuild the table afterwards,
// since rows are matched to records by index.
void ShareHistoryWindowController::sortShareHistoryItemsWithOption(int option, bool ascending) {
    if (option != SortByDate && option != SortByDestination && option != SortByFileName)
        return;
    // Stable, so records that compare equal keep their former order: sorting by name and then by
    // destination leaves each destination's files in name order.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [option, ascending](const auto& a, const auto& b) {
                         const int result = compareShareHistoryItems(a, b, option);
                         // Descending tests for > 0 rather than negating the ascending result.
                         // Equal records thus give false both ways, which std::stable_sort
                         // requires, and ties aren't turned round.
                         return ascending ? result < 0 : result > 0;
                     });
}

void ShareHistoryWindowController::sortShareHistoryItemsWithSegmentedControl() {
    // Indexed by segment: 0 is date, 1 is name, 2 is destination. The range test below guards this
    // array, so a new segment needs an entry here and a wider test.
    static constexpr int kOptions[] = {SortByDate, SortByFileName, SortByDestination};
    const int segment = m_sorting->selectedSegment();
    if (segment < 0 || segment > 2)
        return;
    sortShareHistoryItemsWithOption(kOptions[segment], !m_sorting->sortArrowState());
}

void ShareHistoryWindowController::segmentedControlClicked(int segment) {
    // A click on the segment already selected reverses the direction. The arrow has to be flipped
    // before the sort, which reads it back from the control.
    if (segment == m_sorting->selectedSegment())
        m_sorting->setSortArrowState(!m_sorting->sortArrowState());
    m_sorting->segmentSelected();
    sortShareHistoryItemsWithSegmentedControl();
    reloadTable();
}

void ShareHistoryWindowController::reloadTableViewNotification() {
    // Drops the list in memory for the archive's, then applies the order the user has chosen, so a
    // refresh doesn't fall back to sorting by date.
    m_items = m_archiver.shareHistoryItems();
    sortShareHistoryItemsWithSegmentedControl();
    reloadTable();
}

void ShareHistoryWindowController::reloadTable() {
    // The selection follows its record through a new order.
    const ShareHistoryItemModel* selected = selectedItem();
    const QString selectedGuid = selected ? selected->guid : QString();
    const QColor textColor = KRKThemeManager::sharedInstance().textColor();
    // Deletes the old cells, and each row is then built anew. The table takes ownership of the
    // cells passed to setItem, so they are not deleted here.
    m_table->clearContents();
    m_table->setRowCount(int(m_items.size()));
    int selectRow = -1;
    for (int row = 0; row < m_items.size(); ++row) {
        const ShareHistoryItemModel& item = m_items.at(row);
        auto* thumbnail = new QTableWidgetItem;
        const QImage image = item.thumbnailImageWithSize(QSize(kThumbnailHeight, kThumbnailHeight));
        if (!image.isNull())
            thumbnail->setIcon(QIcon(QPixmap::fromImage(image)));
        // Empty values get a fixed placeholder in place of a blank cell; the same is done for the
        // file name and the date. These texts are display only and never reach the records.
        auto* destination = new QTableWidgetItem(item.shareDestinationName.isEmpty()
                                                     ? QStringLiteral("OUTPUT DESTINATION")
                                                     : item.shareDestinationName);
        if (!item.profileIcon.isNull())
            destination->setIcon(QIcon(QPixmap::fromImage(item.profileIcon)));
        const QString name = item.filename();
        auto* file = new QTableWidgetItem(name.isEmpty() ? QStringLiteral("TITLE") : name);
        const QString date = item.shareDateString();
        auto* when = new QTableWidgetItem(date.isEmpty() ? QStringLiteral("DATE") : date);
        for (QTableWidgetItem* cell : {destination, file, when})
            cell->setForeground(textColor);
        m_table->setItem(row, ThumbnailColumn, thumbnail);
        m_table->setItem(row, DestinationColumn, destination);
        m_table->setItem(row, FileColumn, file);
        m_table->setItem(row, DateColumn, when);
        if (!selectedGuid.isEmpty() && item.guid == selectedGuid)
            selectRow = row;
    }
    if (selectRow >= 0)
        m_table->selectRow(selectRow);
    // Called directly as well as by the selection signal, because Remove all depends on m_items
    // and has to be right even if the selection didn't change.
    updateButtons();
}

// Returns a pointer into m_items, valid just until the list is replaced or sorted, so callers use
// it at once and don't keep it. It is null without a selection, or when the selected row lies
// beyond the end of the list.
const ShareHistoryItemModel* ShareHistoryWindowController::selectedItem() const {
    const QList<QTableWidgetSelectionRange> ranges = m_table->selectedRanges();
    if (ranges.isEmpty())
        return nullptr;
    const int row = ranges.first().topRow();
    return row >= 0 && row < m_items.size() ? &m_items.at(row) : nullptr;
}

void ShareHistoryWindowController::updateButtons() {
    const ShareHistoryItemModel* item = selectedItem();
    // Open needs a web address, while Copy Link takes any text that isn't empty: an address with
    // another scheme can be copied but not opened.
    m_open->setEnabled(item && isOpenableAddress(item->uploadURL));
    m_copy->setEnabled(item && !item->uploadURL.isEmpty());
    m_remove->setEnabled(item != nullptr);
    m_removeAll->setEnabled(!m_items.isEmpty());
}

bool ShareHistoryWindowController::isOpenableAddress(const QString& address) {
    // Accepts http and https with a host, after trimming spaces. A mailto address has no host and
    // fails the first test; an ftp address has one and fails on its scheme.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool ShareHistoryWindowController::openLinkButtonClicked() {
    const ShareHistoryItemModel* item = selectedItem();
    // Checked again here because a double click comes straight to this method, whatever the state
    // of the Open button. False tells that handler to try the file instead.
    if (!item || !isOpenableAddress(item->uploadURL))
        return false;
    return Platform::Workspace::shared().openUrl(QUrl(item->uploadURL.trimmed(), QUrl::StrictMode));
}

bool ShareHistoryWindowController::copyLinkButtonClicked() {
    const ShareHistoryItemModel* item = selectedItem();
    if (!item || item->uploadURL.isEmpty())
        return false;
    // Parsed tolerantly, unlike for opening: a valid address is copied in QUrl's normal form, and
    // text that can't be parsed is copied just as it was recorded.
    const QUrl url(item->uploadURL);
    return Platform::Pasteboard::general().writeString(url.isValid() ? url.toString()
                                                                     : item->uploadURL);
}

bool ShareHistoryWindowController::revealSelectedFile() {
    const ShareHistoryItemModel* item = selectedItem();
    // Just for shares that left no address, such as a file saved locally.
    if (!item || !item->uploadURL.isEmpty())
        return false;
    const QString path = localPath(item->fileURL);
    // isFile is false for a folder and for a file that has since been moved or deleted, so neither
    // is revealed.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    Platform::Workspace::shared().revealFile(path);
    return true;
}

bool ShareHistoryWindowController::removeHistoryItem() {
    const ShareHistoryItemModel* item = selectedItem();
    if (!item)
        return false;
    // The guid is read before the notification is posted, since its handler replaces m_items,
    // which item points into; item must not be used after the post.
    const bool removed = m_archiver.deleteShareHistoryItem(item->guid);
    // Posted even if the archiver reports failure, so the table is read again and shows what the
    // archive really holds.
    Platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kRemovedShareHistoryItemNotification));
    return removed;
}

// Needs no selection. As with a single removal, the table is emptied by the notification's handler
// and not here.
bool ShareHistoryWindowController::removeAllHistoryItems() {
    const bool removed = m_archiver.deleteAllShareHistoryItems();
    Platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kRemovedShareHistoryItemNotification));
    return removed;
}

void ShareHistoryWindowController::contextMenuEvent(QContextMenuEvent* event) {
    // The event is in window coordinates, while rowAt expects those of the viewport, which begins
    // below the table's header.
    const QPoint inTable = m_table->viewport()->mapFrom(this, event->pos());
    const int row = m_table->rowAt(inTable.y());
    // rowAt looks at the height alone, so the rect test rules out points beside or outside the
    // rows; -1 means the empty space below the last row.
    if (!m_table->viewport()->rect().contains(inTable) || row < 0) {
        QWidget::contextMenuEvent(event);
        return;
    }
    // The menu's Remove acts on the selection, so the row under the pointer has to be selected
    // before the menu opens.
    m_table->selectRow(row);
    QMenu menu(this);
    menu.addAction(text("Remove"), this, &ShareHistoryWindowController::removeHistoryItem);
    menu.addAction(text("Remove all"), this, &ShareHistoryWindowController::removeAllHistoryItems);
    menu.exec(event->globalPos());
}
