// The Share History window over a history folder of its own: the sort segments, which
// buttons a selection allows, what Open hands to the desktop and what removing leaves.
#include "QuorbitEditor/Sharing/ShareHistoryWindowController.h"

#include "Libraries/KorvaneKit/KRKSegmentedControl.h"
#include "Platform/Desktop/Pasteboard.h"
#include "Platform/Desktop/Workspace.h"
#include "TestSupport/TestSupport.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTableWidget>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Records what would have reached the desktop instead of opening it.
class RecordingWorkspace final : public Platform::Workspace {
public:
    // Returns no process id, so nothing is started on the machine that runs the tests.
    std::optional<qint64> launch(const QString&, const QStringList&, Platform::Error*) override {
        return std::nullopt;
    }
    QList<Platform::RunningProcess> runningProcesses(const QStringList&) override { return {}; }
    bool endProcess(qint64, const QString&, std::chrono::milliseconds, Platform::Error*) override {
        return false;
    }
    bool openUrl(const QUrl& url) override {
        opened << url.toString();
        return true;
    }
    void revealFile(const QString& path) override { revealed << path; }
    QStringList opened;
    QStringList revealed;
};

// A fixed moment in UTC, on a whole second. The offsets in milliseconds used below therefore fall
// into known seconds whatever the machine's time zone.
const QDateTime kNoon = QDateTime(QDate(2026, 5, 4), QTime(12, 0, 0), QTimeZone::utc());

// Takes the guid first, where the model's own factory takes it fifth, so that a list of records
// reads by its guids. The picture is left null.
ShareHistoryItemModel record(const QString& guid, const QString& destination, const QString& file,
                             const QString& address, const QDateTime& date) {
    return ShareHistoryItemModel::itemWithShareDestinationName(destination, file, address, date,
                                                               guid, QImage());
}

// Each test gets a folder, an archive, a recording workspace and a window of its own, so what one
// test removes is not missed by another.
class ShareHistoryWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the window is made, so that anything the window opens or reveals goes to the
        // recorder.
        Platform::Workspace::setShared(m_workspace);
        // Shared within one second, a later one, and one without name or address.
        for (const ShareHistoryItemModel& item :
             {record("g1", "Zeta Cloud", m_folder.file("apple.png"), "https://localhost/1",
                     kNoon.addMSecs(200)),
              record("g2", "alpha drive", m_folder.file("Banana.png"), "http://localhost/2",
                     kNoon.addMSecs(900)),
              record("g3", "Beta FTP", m_folder.file("cherry.png"), "https://localhost/3",
                     kNoon.addSecs(5)),
              record("g4", "", m_folder.file("APPLE.png"), "", kNoon.addSecs(-60))})
            ASSERT_TRUE(m_archiver.archiveShareHistoryItemModel(item));
        // The archive is filled first, because the window is handed the list as it stands at that
        // moment. Tests that change the archive directly have to ask for a reload afterwards.
        m_window = std::make_unique<ShareHistoryWindowController>(m_archiver);
        m_window->showWithShareHistoryItemModels(m_archiver.shareHistoryItems());
    }
    void TearDown() override {
        // The window goes first, while the workspace it may use is still in place. Resetting the
        // shared workspace then keeps this recorder from reaching tests that follow.
        m_window.reset();
        Platform::Workspace::setShared(nullptr);
    }

    // Gives the guids in the order of the window's own list, which the sort changes, so comparing
    // them checks the sort.
    QStringList shownGuids() const {
        QStringList guids;
        for (const ShareHistoryItemModel& item : m_window->shareHistoryItemModels())
            guids << item.guid;
        return guids;
    }
    // A cell without an item reads as empty text, so a missing cell fails a comparison instead of
    // crashing the test.
    QString cell(int row, int column) const {
        const QTableWidgetItem* item = m_window->shareHistoryTableView()->item(row, column);
        return item ? item->text() : QString();
    }
    // Finds the row by guid because sorting moves the records. An unknown guid gives -1 and fails
    // here. The assertion leaves this helper only, so the calling test goes on after the failure
    // is recorded.
    void select(const QString& guid) {
        const int row = int(shownGuids().indexOf(guid));
        ASSERT_GE(row, 0);
        m_window->shareHistoryTableView()->selectRow(row);
    }

    // The order of these members matters: the archiver's initialiser uses the folder's path, so
    // the folder must be declared first. Members are destroyed in reverse, so the folder also
    // outlives the archiver and the window.
    TestSupport::TemporaryFolder m_folder;
    ShareHistoryArchiver m_archiver = ShareHistoryArchiver::archiverWithUrl(m_folder.path());
    std::shared_ptr<RecordingWorkspace> m_workspace = std::make_shared<RecordingWorkspace>();
    std::unique_ptr<ShareHistoryWindowController> m_window;
};

TEST(ShareHistoryCompare, DatesToTheSecondAndNamesWithoutCase) {
    using C = ShareHistoryWindowController;
    // a and b lie 980 ms apart but within one second, so they count as equal. b and c are only 10
    // ms apart, at 990 ms and 1000 ms, yet in different seconds, so b comes first.
    const auto a = record("a", "Web", "/x/report.png", {}, kNoon.addMSecs(10));
    const auto b = record("b", "WEB", "/y/REPORT.png", {}, kNoon.addMSecs(990));
    const auto c = record("c", "web2", "/y/summary.png", {}, kNoon.addSecs(1));
    EXPECT_EQ(C::compareShareHistoryItems(a, b, C::SortByDate), 0);
    EXPECT_LT(C::compareShareHistoryItems(b, c, C::SortByDate), 0);
    // The folders /x and /y differ as well as the case, so this result of 0 shows that just the
    // file's name is compared.
    EXPECT_EQ(C::compareShareHistoryItems(a, b, C::SortByFileName), 0);
    EXPECT_LT(C::compareShareHistoryItems(a, c, C::SortByFileName), 0);
    EXPECT_EQ(C::compareShareHistoryItems(a, b, C::SortByDestination), 0);
    EXPECT_LT(C::compareShareHistoryItems(b, c, C::SortByDestination), 0);
    // A value that is no known field makes all pairs equal, so such a sort has no ground to move
    // anything.
    EXPECT_EQ(C::compareShareHistoryItems(a, c, 7), 0);
}

TEST_F(ShareHistoryWindowTest, OpensNewestFirstAndEachSegmentSortsItsField) {
    // g1 and g2 share one second: they keep the archive's order.
    EXPECT_EQ(shownGuids(), (QStringList{"g3", "g1", "g2", "g4"}));
    // Column 1 holds the destination and column 2 the file's name. g4 was recorded without a
    // destination, and its row shows the fixed text instead of an empty cell.
    EXPECT_EQ(cell(0, 1), "Beta FTP");
    EXPECT_EQ(cell(3, 1), "OUTPUT DESTINATION");
    EXPECT_EQ(cell(0, 2), "cherry.png");

    // The cases build on one another: each click starts from the segment and arrow the last one
    // left, so their order cannot be changed freely. Going from Name ascending to Destination, for
    // example, keeps ascending and puts g4's empty destination first.
    struct Case {
        int segment;
        QStringList order;
    };
    // The first click on a segment keeps the arrow (descending), the second turns it round.
    KRKSegmentedControl* control = m_window->sortingControl();
    for (const Case& c : {Case{1, {"g3", "g2", "g1", "g4"}},    // Name, Z first; apple = APPLE
                          Case{1, {"g1", "g4", "g2", "g3"}},    // Name, A first
                          Case{2, {"g4", "g2", "g3", "g1"}},    // Destination, ascending kept
                          Case{2, {"g1", "g3", "g2", "g4"}},    // Destination, Z first
                          Case{0, {"g3", "g1", "g2", "g4"}}}) { // Date, newest first
        // Both are read before the click, which changes them. They decide what the arrow must do:
        // turn round if the same segment is clicked again, stay as it was if another one is
        // chosen.
        const bool before = control->sortArrowState();
        const int previous = control->selectedSegment();
        // The segment is found by its object name and really clicked, so the path from the button
        // through the control to the sorted table is tested, not just the sort.
        auto* segment =
            control->findChild<QAbstractButton*>(QStringLiteral("KRKSegment%1").arg(c.segment));
        ASSERT_TRUE(segment);
        segment->click();
        EXPECT_EQ(control->selectedSegment(), c.segment);
        EXPECT_EQ(control->sortArrowState(), previous == c.segment ? !before : before);
        EXPECT_EQ(shownGuids(), c.order) << "segment " << c.segment;
        EXPECT_EQ(m_window->shareHistoryTableView()->rowCount(), 4);
    }
}

TEST_F(ShareHistoryWindowTest, ButtonsFollowTheSelection) {
    // With nothing selected the three buttons that act on one record are off. Remove all needs
    // records but no selection.
    EXPECT_FALSE(m_window->openButton()->isEnabled());
    EXPECT_FALSE(m_window->copyLinkButton()->isEnabled());
    EXPECT_FALSE(m_window->removeButton()->isEnabled());
    EXPECT_TRUE(m_window->removeAllButton()->isEnabled());

    select("g1");
    EXPECT_TRUE(m_window->openButton()->isEnabled());
    EXPECT_TRUE(m_window->copyLinkButton()->isEnabled());
    EXPECT_TRUE(m_window->removeButton()->isEnabled());
    EXPECT_TRUE(m_window->copyLinkButtonClicked());
    EXPECT_EQ(Platform::Pasteboard::general().string().value_or(QString()), "https://localhost/1");

    select("g4");
    // g4 has no address and no file was written for it, so there is nothing to open or copy, but
    // the record can still be removed.
    EXPECT_FALSE(m_window->openButton()->isEnabled());
    EXPECT_FALSE(m_window->copyLinkButton()->isEnabled());
    EXPECT_TRUE(m_window->removeButton()->isEnabled());
    // The handlers are called directly although their buttons are off: they have to refuse by
    // themselves and report false, and the recorder must stay empty.
    EXPECT_FALSE(m_window->openLinkButtonClicked());
    EXPECT_FALSE(m_window->copyLinkButtonClicked());
    EXPECT_TRUE(m_workspace->opened.isEmpty());
}

TEST_F(ShareHistoryWindowTest, OpenHandsOnlyWebAddressesAndRevealsOnlyExistingFiles) {
    struct Case {
        const char* address;
        bool opens;
    };
    const Case cases[] = {{"https://localhost/a?b=c", true}, {"HTTP://localhost/", true},
                          {"file:///etc/passwd", false},     {"javascript:alert(1)", false},
                          {"ftp://localhost/x", false},      {"smb://localhost/share", false},
                          {"https:///no-host", false},       {"data:text/html,<b>x</b>", false}};
    for (const Case& c : cases) {
        const QString address = QString::fromLatin1(c.address);
        // The archive holds a single record in each round, so `select` cannot pick one left by an
        // earlier address.
        ASSERT_TRUE(m_archiver.deleteAllShareHistoryItems());
        ASSERT_TRUE(m_archiver.archiveShareHistoryItemModel(
            record("x", "Web", m_folder.file("x.png"), address, kNoon)));
        // The archive was changed behind the window's back, so the window has to read it again
        // before the new record can be selected.
        m_window->reloadTableViewNotification();
        select("x");
        // Cleared so that the comparison below sees what this address alone caused. A refused
        // address must leave the list empty.
        m_workspace->opened.clear();
        EXPECT_EQ(m_window->openButton()->isEnabled(), c.opens) << c.address;
        EXPECT_EQ(m_window->openLinkButtonClicked(), c.opens) << c.address;
        EXPECT_EQ(m_workspace->opened,
                  c.opens ? QStringList{QUrl(address).toString()} : QStringList{})
            << c.address;
        // A record with an address never reveals its file instead.
        EXPECT_FALSE(m_window->revealSelectedFile());
    }

    // Without an address, the shared file is shown only while it is there.
    ASSERT_TRUE(m_archiver.deleteAllShareHistoryItems());
    // One file is really written and the other is just named in its record, so the two records
    // differ in whether their file exists.
    TestSupport::writeFile(m_folder.file("kept.png"), "png");
    ASSERT_TRUE(m_archiver.archiveShareHistoryItemModel(
        record("kept", "File", m_folder.file("kept.png"), {}, kNoon)));
    ASSERT_TRUE(m_archiver.archiveShareHistoryItemModel(
        record("gone", "File", m_folder.file("gone.png"), {}, kNoon)));
    m_window->reloadTableViewNotification();
    // The missing file is tried first. The list checked at the end then shows both that it was not
    // revealed and that the existing one was revealed once.
    select("gone");
    EXPECT_FALSE(m_window->revealSelectedFile());
    select("kept");
    EXPECT_TRUE(m_window->revealSelectedFile());
    EXPECT_EQ(m_workspace->revealed, QStringList{m_folder.file("kept.png")});
}

TEST_F(ShareHistoryWindowTest, RemoveTakesTheRecordAndRemoveAllEmptiesBothWays) {
    select("g1");
    ASSERT_TRUE(m_window->removeHistoryItem());
    // Reads the archive afresh instead of the window's list, so that what is stored and what is
    // shown are checked separately.
    const auto archived = [this] {
        QStringList guids;
        for (const ShareHistoryItemModel& item : m_archiver.shareHistoryItems())
            guids << item.guid;
        return guids;
    };
    EXPECT_FALSE(archived().contains("g1"));
    // The archive is checked at once, but the window's list is waited for, since it may follow the
    // archive a moment later.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !shownGuids().contains("g1"); }));
    EXPECT_EQ(m_window->shareHistoryTableView()->rowCount(), 3);

    // Runs with the sort arrow both ways. The first round removes the three records left plus the
    // new one; the second starts from an empty archive and removes just the new one.
    for (bool down : {false, true}) {
        ASSERT_TRUE(m_archiver.archiveShareHistoryItemModel(
            record("n", "Web", m_folder.file("n.png"), {}, kNoon)));
        m_window->reloadTableViewNotification();
        m_window->sortingControl()->setSortArrowState(down);
        // Guards the round: removing all from a table that was already empty would prove nothing.
        ASSERT_GT(m_window->shareHistoryTableView()->rowCount(), 0);
        ASSERT_TRUE(m_window->removeAllHistoryItems());
        EXPECT_TRUE(archived().isEmpty());
        EXPECT_TRUE(TestSupport::waitUntil(
            [&] { return m_window->shareHistoryTableView()->rowCount() == 0; }));
        EXPECT_TRUE(shownGuids().isEmpty());
        // With no records left, the button that needed no selection is off as well.
        EXPECT_FALSE(m_window->removeAllButton()->isEnabled());
    }
}

} // namespace
