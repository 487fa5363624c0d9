// The sharing manager with the test plug-ins: shares in progress and cancel, failure texts,
// the notifications of the capture helper, and the Share menu as data.
#include "Common/Sharing/SharingManager.h"
#include "Common/Sharing/tests/SharingTestSupport.h"
#include "Common/VistrelCommon/Settings/OnboardingConstants.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Platform/Core/FileLock.h"
#include "Platform/Core/LockedFileChanges.h"

#include "Platform/Core/Limits.h"
#include "Platform/Ipc/DistributedNotificationCenter.h"
#include "TestSupport/FakeNotifications.h"
#include "TestSupport/OddFiles.h"
#include "TestSupport/TestSupport.h"

#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

using namespace std::chrono_literals;

// The tests' way to a shorter lock wait than FileLock's five seconds.
struct ShareHistoryTestAccess {
    // The wait belongs to the class and not to one archiver, so a changed value stays for the
    // tests that follow until it is set back.
    static void setLockWait(std::chrono::milliseconds wait) {
        ShareHistoryArchiver::setLockWait(wait);
    }
};

namespace {

// Records what would reach the person.
class RecordingSharingManager : public SharingManager {
public:
    using SharingManager::SharingManager;
    // Appended to under `m_lock`; a test that waits for an entry reads it through `failuresSoFar`.
    // Clearing it directly is done where no share is in progress.
    QStringList failures;
    int saved = 0;
    // Unset, it lets the file be shared as it stands. Set to an empty info, it says that the
    // document had nothing to give, and the share does not start.
    std::optional<KRVSharingCaptureInfo> prepared; // what the document made of the file

protected:
    std::optional<KRVSharingCaptureInfo> captureInfoForSharing(const QString&) override {
        return prepared;
    }
    // Joins title, message and redirect with " | ", so one string comparison covers all three. An
    // empty redirect still leaves the last separator at the end.
    void announceFailureMessage(const QString& message, const QString& title,
                                const QString& redirect, const KRVSharingProfileRef&) override {
        QMutexLocker lock(&m_lock);
        failures << title + QStringLiteral(" | ") + message + QStringLiteral(" | ") + redirect;
    }
    void saveCurrentSharingProfile() override { ++saved; }

public:
    // Returns a copy made under the lock, so a waiting test can look at it while a failure is
    // being added.
    QStringList failuresSoFar() {
        QMutexLocker lock(&m_lock);
        return failures;
    }

private:
    QMutex m_lock;
};

// Gives the same three services for any file, so a service missing from a menu was left out by the
// sharing manager and not by this list.
class FakeServices : public SystemShareServices {
public:
    QList<SystemShareService> servicesForFile(const QString&) const override {
        return {{QStringLiteral("Mail"), {}, {}},
                {QStringLiteral("Facebook"), {}, {}},
                {QStringLiteral("Notes"), {}, {}}};
    }
};

// One frame is saved by Qt in the format of the path's extension. Any other count writes the same
// two-frame GIF, whatever the number or the extension.
QString writePicture(const QString& path, int frames) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    if (frames == 1) {
        image.save(path);
        return path;
    }
    // Two frames of one pixel, written by hand: Qt writes no GIF.
    const QByteArray frame = QByteArray::fromHex("21f90400000000002c0000000001000100000202440100");
    const QByteArray gif = QByteArray::fromHex("47494638396101000100800000000000ffffff"
                                               "21ff0b4e45545343415045322e300301000000") +
                           frame + frame + QByteArray::fromHex("3b");
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(gif);
    return path;
}

// The order of the members matters: `outputs` is built from `folders`, `sharing` from `outputs`,
// and the picture is written into the folders' root. Destruction runs the other way, so the
// manager goes before what it refers to.
class SharingManagerTest : public ::testing::Test {
protected:
    SharingFixtureFolders folders;
    OutputManager outputs{folders.options()};
    RecordingSharingManager sharing{outputs};
    QString picture = writePicture(folders.root.filePath(QStringLiteral("Shot.png")), 1);
};

} // namespace

TEST_F(SharingManagerTest, SharesInProgressEndOneByOneAndCancelReachesTheShareItWasAskedFor) {
    // This plug-in's shares keep running until they are cancelled, which gives the test time to
    // look at two of them at once.
    const QString slow = outputs.addOutputWithName(QStringLiteral("Slow"), pluginId("Plendor"));
    const QString first = sharing.shareToShareGuid(slow, picture);
    // The same output and the same file again still make a separate share with its own guid, and
    // the newest becomes the current one.
    const QString second = sharing.shareToShareGuid(slow, picture);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_NE(first, second);
    EXPECT_TRUE(sharing.isSharing());
    EXPECT_EQ(sharing.currentShareGuid(), second);
    EXPECT_TRUE(sharing.canCancelShare(first));

    // Names the older share although the newer one is current: a cancel that ignored its argument
    // would end `second` and the wait below would run out.
    sharing.cancelShare(first);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !sharing.canCancelShare(first); }, 10s));
    EXPECT_TRUE(sharing.isSharing()) << "the second share still runs";
    // The share started last stays the one an unspecified cancel reaches.
    EXPECT_TRUE(sharing.canCancelShare());
    // Without a guid the cancel goes to the share started last, which is `second`. The earlier end
    // of `first` must not have cleared that.
    sharing.cancelShare();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !sharing.isSharing(); }, 10s));
    EXPECT_TRUE(sharing.failuresSoFar().isEmpty()) << "a cancel is no failure";
}

TEST_F(SharingManagerTest, FailuresAreToldWithTheirFallbacksAndAPluginWithoutHandlerFailsAtOnce) {
    struct Case {
        QString description, reason, error;
        QString expected;
    };
    // The description becomes the title and the reason the message. In the first case "530" goes
    // unused because a reason is given; in the second the error text takes the reason's place; in
    // the third both fixed texts appear.
    const Case cases[] = {
        {"Server refused", "Login incorrect", "530", "Server refused | Login incorrect | ftp-help"},
        {"", "", "530 Login incorrect", "Unable to share | 530 Login incorrect | ftp-help"},
        {"", "", "", "Unable to share | An unknown error occurred. | ftp-help"},
    };
    for (const Case& c : cases) {
        const QString guid =
            outputs.addOutputWithName(QStringLiteral("Failing"), pluginId("Dropbox"));
        auto profile = outputs.profileManager().profileForGuid(guid);
        // The failing plug-in takes its texts from the profile's settings, so each case writes
        // them there and stores the profile before sharing.
        profile->settings = {
            {"description", c.description}, {"reason", c.reason}, {"error", c.error}};
        outputs.profileManager().setProfile(*profile, pluginId("Dropbox"));
        outputs.profileManager().saveProfiles();
        // The previous round's share has ended by now, as checked at the end of the loop, so
        // nothing else adds to the list. Left in place, the old entry would satisfy the wait below
        // at once.
        sharing.failures.clear();
        ASSERT_FALSE(sharing.shareToShareGuid(guid, picture).isEmpty());
        ASSERT_TRUE(
            TestSupport::waitUntil([&] { return !sharing.failuresSoFar().isEmpty(); }, 10s));
        EXPECT_EQ(sharing.failuresSoFar(), QStringList{c.expected});
        EXPECT_FALSE(sharing.isSharing());
    }

    sharing.failures.clear();
    const QString handlerless =
        outputs.addOutputWithName(QStringLiteral("None"), pluginId("GoogleDrive"));
    // The share still gets a guid although it has already failed on return. The checks below do
    // not wait, so both the failure and the end must happen within the call.
    ASSERT_FALSE(sharing.shareToShareGuid(handlerless, picture).isEmpty());
    EXPECT_FALSE(sharing.isSharing()) << "a share nothing would end must not stay in progress";
    EXPECT_EQ(sharing.failuresSoFar(),
              QStringList{QStringLiteral("Unable to share | An unknown error occurred. | ")});

    // Unknown outputs and missing files start nothing.
    EXPECT_TRUE(sharing.shareToShareGuid(QStringLiteral("NO-SUCH-GUID"), picture).isEmpty());
    EXPECT_TRUE(sharing.shareToShareGuid(handlerless, QString()).isEmpty());
    // A document that could not write the file to share (an edited movie whose write failed)
    // shares nothing rather than the file as it stands.
    sharing.prepared = KRVSharingCaptureInfo{};
    EXPECT_TRUE(sharing.shareToShareGuid(handlerless, picture).isEmpty());
    EXPECT_FALSE(sharing.isSharing());
}

TEST_F(SharingManagerTest,
       TheHelpersManagerNotifiesSuccessesWithTheirMessageAndFailuresWithTheirTitle) {
    TestSupport::FakeNotifications server;
    ASSERT_TRUE(server.start());
    // A plain `SharingManager`, not the recording one: its own way of telling people is what is
    // tested, and the fake server receives it.
    SharingManager helper(outputs);
    const QString mail = outputs.addOutputWithName(QStringLiteral("Mail"), pluginId("Email"));
    helper.shareToShareGuid(mail, picture);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !server.shown.isEmpty(); }, 10s));
    EXPECT_EQ(server.shown, QStringList{QStringLiteral("Mail Test | Shared")});
    // Told at once; the share ends once its history record is written.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !helper.isSharing(); }, 10s));

    // Without a message: the plug-in's name only.
    auto profile = outputs.profileManager().profileForGuid(mail);
    // The message came from the profile's settings. With them gone the notification keeps its
    // title and has an empty body, which reads "Mail Test | ".
    profile->settings.clear();
    outputs.profileManager().setProfile(*profile, pluginId("Email"));
    outputs.profileManager().saveProfiles();
    helper.shareToShareGuid(mail, picture);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return server.shown.size() == 2; }, 10s));
    EXPECT_EQ(server.shown.last(), QStringLiteral("Mail Test | "));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !helper.isSharing(); }, 10s));
}

TEST_F(SharingManagerTest,
       MenuListsOutputsTakingTheTypeInOrderThenServicesWithoutStaticOnlyOnesForAnimatedGIF) {
    outputs.addOutputWithName(QStringLiteral("Images Only"), pluginId("Email"));
    outputs.addOutputWithName(QStringLiteral("Anything"), pluginId("FileSystem"));
    const QString restricted =
        outputs.addOutputWithName(QStringLiteral("Hidden"), pluginId("Dropbox"));
    // A second manager over the same folders reads the outputs just added, but with one plug-in
    // restricted. "Hidden" is stored like the others and must still be absent from the menus
    // below.
    OutputManager limited(folders.options({pluginId("Dropbox")}));
    SharingManager menuOwner(limited);
    menuOwner.setSystemShareServices(std::make_shared<FakeServices>());
    // Turns a menu into its titles, with "-" for a separator, so order and grouping can be
    // compared as one list.
    const auto titles = [](const QList<ShareMenuEntry>& menu) {
        QStringList list;
        for (const ShareMenuEntry& entry : menu)
            list << (entry.kind == ShareMenuEntry::Kind::Separator ? QStringLiteral("-")
                                                                   : entry.title);
        return list;
    };
    EXPECT_EQ(titles(menuOwner.shareMenuForItemWithFileURL(picture)),
              (QStringList{"Images Only", "Anything", "More Vistrel Outputs...", "-", "Mail",
                           "Facebook", "Notes", "More...", "-", "Share History..."}));
    // A text file is not taken by the plug-in behind "Images Only", so that output disappears and
    // "Anything" moves to the front.
    const QString text = folders.root.filePath(QStringLiteral("notes.txt"));
    EXPECT_EQ(titles(menuOwner.shareMenuForItemWithFileURL(text)).mid(0, 2),
              (QStringList{"Anything", "More Vistrel Outputs..."}));
    const QString gif = writePicture(folders.root.filePath(QStringLiteral("moving.gif")), 2);
    ASSERT_TRUE(SharingManager::isAnimatedGIF(gif));
    EXPECT_FALSE(SharingManager::isAnimatedGIF(picture));
    // Positions 0 to 3 are the two outputs, "More Vistrel Outputs..." and a separator, so the
    // services start at 4. "More..." directly after "Mail" shows that Facebook and Notes were left
    // out.
    EXPECT_EQ(titles(menuOwner.shareMenuForItemWithFileURL(gif)).mid(4, 2),
              (QStringList{"Mail", "More..."}));
    const auto empty = menuOwner.shareMenuForEmptySelection();
    EXPECT_EQ(titles(empty),
              (QStringList{"Please select an item to share", "-", "Share History..."}));
    // The first entry is a message in the form of a menu entry, so it must not be selectable.
    EXPECT_FALSE(empty.first().enabled);
    EXPECT_TRUE(empty.last().enabled); // the history opens whatever is selected
    EXPECT_EQ(titles(menuOwner.shareMenuForMultiSelection()).first(),
              QStringLiteral("Not available for multiple selections"));
    (void)restricted;
}

TEST_F(SharingManagerTest, ChoosingAnOutputSavesTheEditedProfileFirstAndOnlySafeAddressesOpen) {
    const QString mail = outputs.addOutputWithName(QStringLiteral("Mail"), pluginId("Email"));
    const auto menu = sharing.shareMenuForItemWithFileURL(picture);
    ASSERT_EQ(menu.first().profileGuid, mail);
    sharing.performShareMenuEntry(menu.first());
    // Counted before any waiting, so the save belongs to the call that chose the entry and not to
    // the end of the share.
    EXPECT_EQ(sharing.saved, 1);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !sharing.isSharing(); }, 10s));

    struct Case {
        QString address;
        bool safe;
    };
    const Case cases[] = {
        {"https://example.invalid/shot", true},
        {"http://example.invalid/shot", true},
        {QUrl::fromLocalFile(picture).toString(), true},
        {QUrl::fromLocalFile(picture + ".gone").toString(), false},
        {"file:///etc/../nonexistent", false},
        {"javascript:alert(1)", false},
        {"smb://server/share", false},
        {"https://", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SharingManager::isSafeToOpen(c.address), c.safe) << c.address.toStdString();
}

TEST_F(SharingManagerTest, OnlySuccessesJoinTheHistoryWhichTheOtherProgramHearsOf) {
    QStringList heard;
    const Platform::ObserverToken token =
        Platform::DistributedNotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(kShareHistoryItemAdded),
            [&](const Platform::DistributedNotification& note) {
                heard << note.userInfo.value("guid").toString();
            });
    // Replaces the fixture's 8 by 8 picture with one twice as wide as high, so that the thumbnail
    // checks can tell a kept proportion from a stretched one. Only the size matters here.
    QImage(640, 320, QImage::Format_RGB32).save(picture);
    const QString mail = outputs.addOutputWithName(QStringLiteral("Team Mail"), pluginId("Email"));
    const QString failing =
        outputs.addOutputWithName(QStringLiteral("Failing"), pluginId("Dropbox"));
    const QString shared = sharing.shareToShareGuid(mail, picture);
    // The success is heard before the failing share starts. A guid announced for the failure would
    // then be a second entry and break the comparison below.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return heard.size() == 1; }, 10s));
    sharing.shareToShareGuid(failing, picture);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !sharing.failuresSoFar().isEmpty(); }, 10s));
    EXPECT_EQ(heard, QStringList{shared});

    const QList<ShareHistoryItemModel> items = sharing.historyArchiver().shareHistoryItems();
    ASSERT_EQ(items.size(), 1) << "a failure leaves no record";
    const ShareHistoryItemModel& item = items.first();
    EXPECT_EQ(item.guid, shared);
    EXPECT_EQ(item.shareDestinationName, QStringLiteral("Team Mail"));
    EXPECT_EQ(item.filename(), QStringLiteral("Shot.png"));
    EXPECT_EQ(item.uploadURL, QStringLiteral("https://example.invalid/Shot"));
    // The stored time is taken while the share runs, so it is compared with a minute's tolerance
    // in either direction.
    EXPECT_LE(std::abs(item.shareDate.secsTo(QDateTime::currentDateTimeUtc())), 60);
    EXPECT_FALSE(item.profileIcon.isNull());
    // 640 by 320 fitted into 100 by 100 is scaled by 100/640, which gives 100 by 50.
    EXPECT_EQ(item.thumbnailImageWithSize({100, 100}).size(), QSize(100, 50));
    // The stored thumbnail's longer side, here the width, is brought to the fixed size.
    EXPECT_EQ(QImage(item.thumbnailPath).width(), ShareHistoryThumbnailManager::kThumbnailSide);
}

// Getting Started's share task is ticked by a share that succeeded, in either program, and by
// nothing else.
TEST_F(SharingManagerTest, OnlyASuccessfulShareTicksTheShareTaskOfGettingStarted) {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    const QString key = QString::fromLatin1(OnboardingConstants::onboardingSharedACapturePref);
    // The defaults outlive this test's fixture, so a tick left by an earlier share would make the
    // failed case look ticked. The key is removed again at the end for the same reason.
    shared.removeObjectForKey(key);
    // The failing share has to come first: once the mail share has set the tick it stays, and a
    // failure after it could no longer show that it sets none.
    const struct Case {
        const char* name;
        const char* plugin;
        bool ticked;
    } cases[] = {{"a failed share", "Dropbox", false}, {"a share by mail", "Email", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString output =
            outputs.addOutputWithName(QString::fromLatin1(c.name), pluginId(c.plugin));
        // Failures add up over the cases, so the wait looks for growth beyond this count. A mere
        // check for a non-empty list would end at once after the first case.
        const qsizetype failures = sharing.failuresSoFar().size();
        sharing.shareToShareGuid(output, picture);
        // Ends on either outcome, a new failure or the tick, so a wrong outcome is reported by the
        // comparison below and not by a wait that runs out.
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return sharing.failuresSoFar().size() > failures || shared.boolForKey(key); },
            10s));
        EXPECT_EQ(shared.boolForKey(key), c.ticked);
    }
    shared.removeObjectForKey(key);
}

TEST(ShareHistoryThumbnails, ASharedFileNowNoRegularFileOrTooLargeGetsNoThumbnailUnread) {
    QTemporaryDir history;
    TestSupport::TemporaryFolder folder;
    // The size given is one byte over the limit for image files, the smallest that must be
    // refused.
    TestSupport::OddFiles odd(folder.path(), QStringLiteral("Shot.png"),
                              Platform::Limits::kMaxImageFileBytes + 1);
    const ShareHistoryThumbnailManager thumbnails(history.path());
    for (const auto& file : odd.files()) {
        ShareHistoryItemModel item = ShareHistoryItemModel::itemWithShareDestinationName(
            QStringLiteral("Out"), QUrl::fromLocalFile(file.path).toString(), {},
            QDateTime::currentDateTimeUtc(), QStringLiteral("G1"), {});
        EXPECT_FALSE(thumbnails.snapshotThumbnailForItemModel(item)) << file.kind;
    }
    // Opening a FIFO for reading normally blocks until a writer comes. A reader stuck there would
    // hang the test, so the helper can release it, and having had to do so counts as a failure.
    EXPECT_FALSE(odd.fifoWasReleased()) << "the thumbnail's read waited in the FIFO";
}

TEST(ShareHistoryArchiver, WritersOfBothProgramsLoseNoRecordAndADamagedHistoryIsSetAside) {
    QTemporaryDir group;
    // Two archivers over one folder, as the editor and the capture helper hold them.
    const auto write = [&](int from) {
        // Each thread makes its own archiver, so they have no object in common that could keep
        // their changes apart; the order has to come from the files.
        ShareHistoryArchiver archiver = ShareHistoryArchiver::archiverWithUrl(group.path());
        for (int n = from; n < from + 20; ++n)
            archiver.archiveShareHistoryItemModel(
                ShareHistoryItemModel::itemWithShareDestinationName(
                    QStringLiteral("Out"), QStringLiteral("file:///tmp/%1.png").arg(n), {},
                    QDateTime::currentDateTimeUtc(), QStringLiteral("G%1").arg(n), {}));
    };
    // The ranges do not overlap: G0 to G19 here and G100 to G119 from the other thread. All 40
    // guids differ, so a smaller count below means that one writer overwrote the other's record.
    std::thread editor(write, 0);
    std::thread helper(write, 100);
    editor.join();
    helper.join();
    ShareHistoryArchiver archiver = ShareHistoryArchiver::archiverWithUrl(group.path());
    EXPECT_EQ(archiver.shareHistoryItems().size(), 40);
    ASSERT_TRUE(archiver.deleteShareHistoryItem(QStringLiteral("G3")));
    EXPECT_EQ(archiver.shareHistoryItems().size(), 39);

    // JSON that breaks off inside an object. Reading it gives an empty list and also moves the
    // file aside, which the count of set-aside files then shows.
    TestSupport::writeFile(archiver.historyFilePath(), "[{\"guid\": \"G1\", trailing");
    EXPECT_TRUE(archiver.shareHistoryItems().isEmpty());
    EXPECT_EQ(QDir(archiver.folder()).entryList({QStringLiteral("History.json.corrupt-*")}).size(),
              1)
        << "the damaged file is kept aside, never overwritten";
    write(200);
    // Only the 20 new records, not 59: the history starts again from nothing after the damaged
    // file was set aside, and writing works without further help.
    EXPECT_EQ(archiver.shareHistoryItems().size(), 20);
    ASSERT_TRUE(archiver.deleteAllShareHistoryItems());
    EXPECT_TRUE(archiver.shareHistoryItems().isEmpty());
}

TEST_F(SharingManagerTest, AQuitAnywayCancelsEveryShareStillRunning) {
    const QString slow = outputs.addOutputWithName(QStringLiteral("Slow"), pluginId("Plendor"));
    sharing.shareToShareGuid(slow, picture);
    sharing.shareToShareGuid(slow, picture);
    ASSERT_TRUE(sharing.isSharing());
    // Takes no guid and must reach both shares. Cancelling just the current one would leave the
    // first running and `isSharing` true until the wait runs out.
    sharing.cancelAllShares();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !sharing.isSharing(); }, 10s));
    EXPECT_TRUE(sharing.failuresSoFar().isEmpty());
}

// The other program holding the history's lock past the wait (stopped, say) loses no record
// and no deletion of this one: they wait beside the history and land in their order with the
// next change, or at the next start when none comes; the other program hears of the records
// once they are in the history.
TEST(ShareHistoryArchiver, ALockTheOtherProgramHoldsPastTheWaitDropsNoChange) {
    QTemporaryDir group;
    ShareHistoryArchiver archiver = ShareHistoryArchiver::archiverWithUrl(group.path());
    const auto record = [](const QString& guid) {
        return ShareHistoryItemModel::itemWithShareDestinationName(
            QStringLiteral("Out"), QStringLiteral("file:///tmp/%1.png").arg(guid), {},
            QDateTime::currentDateTimeUtc(), guid, {});
    };
    const auto guids = [&] {
        QStringList list;
        for (const ShareHistoryItemModel& item : archiver.shareHistoryItems())
            list << item.guid;
        return list;
    };
    QStringList heard;
    const Platform::ObserverToken token =
        Platform::DistributedNotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(kShareHistoryItemAdded),
            [&](const Platform::DistributedNotification& note) {
                heard << note.userInfo.value("guid").toString();
            });
    // G1 and G2 are written while the lock is free. They give the first round an oldest record to
    // delete and one that has to survive.
    ASSERT_TRUE(archiver.archiveShareHistoryItemModel(record(QStringLiteral("G1"))));
    ASSERT_TRUE(archiver.archiveShareHistoryItemModel(record(QStringLiteral("G2"))));
    const QString kept = Platform::LockedFileChanges::keptChangesPath(archiver.historyFilePath());
    // Each change made while the lock is held waits this long before it is put aside, so the usual
    // five seconds would be spent several times over.
    ShareHistoryTestAccess::setLockWait(200ms);

    // The history carries over between the rounds. The first turns G1, G2 into G2, A1, B1; the
    // second starts from those three and ends with A1, B1, A2.
    for (const bool laterChange : {true, false}) {
        SCOPED_TRACE(laterChange ? "landed by the next change" : "landed by the next start");
        // The other program: holds the lock until its input ends.
        QProcess other;
        // `flock` holds the lock for as long as the command it runs, and `cat` runs until its
        // input is closed. The test thus decides when the lock is released, and the holder is a
        // real second process.
        other.start(
            QStringLiteral("flock"),
            {Platform::FileLock::lockPathFor(archiver.historyFilePath()), QStringLiteral("cat")});
        ASSERT_TRUE(other.waitForStarted());
        // A started process need not hold the lock yet. The probe tries with no waiting time and
        // gives the lock straight back if it gets it, so the loop ends once the other process has
        // it.
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return !Platform::FileLock(archiver.historyFilePath(), nullptr, 0).isLocked(); },
            10s));
        // Reading works while the other process holds the lock; waiting for it is a matter for
        // changes.
        const QStringList before = guids();
        const QString added = laterChange ? QStringLiteral("A1") : QStringLiteral("A2");
        heard.clear();
        // True means that the change is not lost, not that it is in the history: the record and
        // the deletion go to the file at `kept`, in the order they were made.
        EXPECT_TRUE(archiver.archiveShareHistoryItemModel(record(added)));
        EXPECT_TRUE(archiver.deleteShareHistoryItem(before.first()));
        EXPECT_EQ(guids(), before) << "the file is the other program's while it holds the lock";
        EXPECT_TRUE(QFileInfo::exists(kept));

        // Ends the input of `cat`, and with the process gone the lock is free. Waiting for the
        // finish keeps the next change from meeting a lock that is still held.
        other.closeWriteChannel();
        ASSERT_TRUE(other.waitForFinished(10000));
        // The oldest record was deleted and the new one goes to the end, just as if both changes
        // had been made without the wait.
        QStringList expected = before.mid(1);
        expected << added;
        if (laterChange) {
            // A normal change first brings in what was kept and then itself, so B1 stands after
            // A1.
            ASSERT_TRUE(archiver.archiveShareHistoryItemModel(record(QStringLiteral("B1"))));
            expected << QStringLiteral("B1");
        } else {
            // No further change comes in this round, so the kept ones are applied by the call that
            // a start makes.
            ASSERT_TRUE(archiver.applyKeptChanges());
        }
        EXPECT_EQ(guids(), expected);
        // The kept changes must be gone once they are applied, or a later start would apply them a
        // second time.
        EXPECT_FALSE(QFileInfo::exists(kept));
        // Heard once it is in the history, before what came after it.
        EXPECT_TRUE(TestSupport::waitUntil(
            [&] {
                return heard.contains(added) &&
                       (!laterChange || heard.contains(QStringLiteral("B1")));
            },
            10s));
        if (laterChange) {
            // Both were heard, as the wait above made sure, so `indexOf` gives real positions and
            // not -1, which would pass as the smaller number.
            EXPECT_LT(heard.indexOf(added), heard.indexOf(QStringLiteral("B1")));
        }
        // Nothing kept: a start changes nothing.
        ASSERT_TRUE(archiver.applyKeptChanges());
        EXPECT_EQ(guids(), expected);
    }
    // Puts the default back for the tests that run later in this process.
    ShareHistoryTestAccess::setLockWait(
        std::chrono::milliseconds(Platform::FileLock::kDefaultTimeoutMs));
}
