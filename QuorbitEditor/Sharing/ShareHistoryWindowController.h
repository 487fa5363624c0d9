#pragma once

#include "Libraries/KRVSharing/ShareHistory.h"
#include "Platform/Core/ObserverToken.h"

#include <QList>
#include <QString>
#include <QWidget>

class KRKSegmentedControl;
class QPushButton;
class QTableWidget;

// The Share History window: every successful share of both programs, newest first unless
// the person sorts otherwise, with the address each share produced to open or copy.
class ShareHistoryWindowController : public QWidget {
    Q_OBJECT
public:
    // Posted in this program after records leave the history, so every window reloads.
    static constexpr const char* kRemovedShareHistoryItemNotification = "removedShareHistoryItem";
    enum SortOption { SortByDate = 1, SortByDestination = 2, SortByFileName = 3 };

    // The window over the history `archiver` keeps.
    explicit ShareHistoryWindowController(ShareHistoryArchiver archiver, QWidget* parent = nullptr);
    ~ShareHistoryWindowController() override;

    // Keeps the records, sorts them newest first, fills the table and shows the window.
    void showWithShareHistoryItemModels(const QList<ShareHistoryItemModel>& items);
    // Any other option leaves the order.
    void sortShareHistoryItemsWithOption(int option, bool ascending);
    // Segments 0, 1, 2 are Date, Name, Destination; the arrow pointing down sorts descending.
    void sortShareHistoryItemsWithSegmentedControl();
    // A click on a segment: the chosen segment again turns the direction round.
    void segmentedControlClicked(int segment);
    // Reads every record again and keeps the person's sort.
    void reloadTableViewNotification();

    // < 0, 0, > 0 as `a` sorts before, with or after `b` ascending.
    static int compareShareHistoryItems(const ShareHistoryItemModel& a,
                                        const ShareHistoryItemModel& b, int option);
    // Only web addresses are handed to the desktop: a history file edited by someone else
    // must not open local files or scripts.
    static bool isOpenableAddress(const QString& address);

    const QList<ShareHistoryItemModel>& shareHistoryItemModels() const { return m_items; }
    QTableWidget* shareHistoryTableView() const { return m_table; }
    KRKSegmentedControl* sortingControl() const { return m_sorting; }
    QPushButton* openButton() const { return m_open; }
    QPushButton* copyLinkButton() const { return m_copy; }
    QPushButton* removeButton() const { return m_remove; }
    QPushButton* removeAllButton() const { return m_removeAll; }

    // The actions of the buttons, on the selected record; false when there was nothing to do.
    bool openLinkButtonClicked();
    bool copyLinkButtonClicked();
    // A record without an address: its file shown in the file manager, when it still exists.
    bool revealSelectedFile();
    bool removeHistoryItem();
    bool removeAllHistoryItems();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void reloadTable();
    void updateButtons();
    void updateUI();
    const ShareHistoryItemModel* selectedItem() const;

    ShareHistoryArchiver m_archiver;
    QList<ShareHistoryItemModel> m_items;
    QTableWidget* m_table = nullptr;
    KRKSegmentedControl* m_sorting = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_removeAll = nullptr;
    Platform::ObserverToken m_removedObserver;
    Platform::ObserverToken m_addedObserver;
    Platform::ObserverToken m_themeObserver;
};
