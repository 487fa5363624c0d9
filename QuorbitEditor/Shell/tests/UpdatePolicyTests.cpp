/*
 * Checks which release is chosen from a feed and when automatic checks and downloads are switched,
 * with feeds from a loopback HTTP server. A fixture test serves a feed, builds a
 * PaidUpgradeManager over a fake client, and starts a reading directly or by posting the client's
 * run-finished notification. It then looks at the client's fields and the stored keys. Client,
 * clock, server and preferences outlive the managers, so one reading affects the next. The later
 * tests drive a real FeedUpdateClient and count its finished runs. Intervals run on a clock moved
 * by hand, while network waits take real time.
 */
#include "QuorbitEditor/Shell/PaidUpgradeManager.h"
#include "QuorbitEditor/Shell/UpdateClient.h"

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Desktop/Workspace.h"
#include "TestSupport/LocalHttpServer.h"
#include "TestSupport/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using TestSupport::LocalHttpServer;

namespace {

// The client's settings as the policy sees them, with its feed on a loopback server.
class FakeUpdateClient final : public UpdateClient {
public:
    bool automaticallyChecksForUpdates() const override { return checks; }
    void setAutomaticallyChecksForUpdates(bool on) override { checks = on; }
    bool automaticallyDownloadsUpdates() const override { return downloads; }
    void setAutomaticallyDownloadsUpdates(bool on) override { downloads = on; }
    // One hour, the length against which the launch test sets its 30 and 31 minutes.
    std::chrono::seconds updateCheckInterval() const override { return 3600s; }
    QUrl feedURL() const override { return feed; }
    void setFeedURL(const QUrl& url) override { feed = url; }
    QByteArray userAgentString() const override { return "Vistrel-test"; }
    QList<QPair<QByteArray, QByteArray>> httpHeaders() const override { return {}; }
    QString skippedVersion() const override { return skipped; }
    void setSkippedVersion(const QString& version) override { skipped = version; }

    // Announces the end of a run without fetching anything, so a feed request that follows comes
    // from the policy and not from this client.
    void finishRun() {
        Platform::NotificationCenter::defaultCenter().post(
            QString::fromLatin1(kUpdateRunFinishedNotification), this);
    }

    // Public so that a test can set them as the user would and then read what the policy did. Both
    // start on, so a later false has to come from the policy or the test.
    bool checks = true;
    bool downloads = true;
    QUrl feed;
    QString skipped;
};

// The defaults let a test name just a version. {"2019.4.0", "", false} is a release shown under
// its own version with no file to download.
struct Release {
    QString version;
    QString display; // the version when empty
    bool hasFile = true;
};

// Keeps the order of the list, which decides between equal versions and when the running version
// has no number. The .invalid domain is reserved and does not resolve, so the addresses serve as
// plain values.
QByteArray feedOf(const QList<Release>& releases) {
    QJsonArray items;
    for (const Release& release : releases) {
        QJsonObject item{
            {"version", release.version},
            {"displayVersion", release.display.isEmpty() ? release.version : release.display},
            {"infoURL", "https://example.invalid/" + release.version + ".html"}};
        // Without a file the key is left out altogether rather than written as empty text.
        if (release.hasFile)
            item.insert("fileURL", "https://example.invalid/" + release.version + ".tar.xz");
        items.append(item);
    }
    return QJsonDocument(QJsonObject{{"items", items}}).toJson();
}

// The managers are locals of the tests and refer to the client, preferences and clock held here.
// They are gone before the fixture destroys its members.
class UpdatePolicy : public ::testing::Test {
protected:
    void SetUp() override {
        defaults = std::make_unique<Platform::UserDefaults>(folder.file("editor.plist"));
        client.feed = server.url("/feed.json");
    }

    // A second manager over the same preferences acts as the next launch. The manager must be
    // alive when the client's run ends, because it is the one that reads the feed then.
    std::unique_ptr<PaidUpgradeManager> manager(const QString& running) {
        return std::make_unique<PaidUpgradeManager>(client, *defaults, running, clock);
    }

    // Replaces the earlier answer, so a test can change the feed between two readings of the same
    // manager.
    void serve(const QByteArray& body, int status = 200) {
        server.route("/feed.json", {body, "application/json", status});
    }

    // One reading to its end: the feed was requested once more and answered.
    void read(PaidUpgradeManager& policy) {
        // The server's count runs through the whole test, so a new request shows as growth from
        // here and not as a fixed number.
        const int before = server.requestCount("/feed.json");
        bool completed = false;
        policy.performManualUpdateCheck([&] { completed = true; });
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(
            TestSupport::waitUntil([&] { return server.requestCount("/feed.json") > before; }));
        // Arrival of the request does not mean the answer was handled. This goes on as soon as the
        // completion has run, or after 300 ms without failing the test.
        TestSupport::waitUntil([&] { return completed; }, 300ms);
    }

    // After a client run the policy reads again; waits for that reading.
    void finishClientRun() {
        const int before = server.requestCount("/feed.json");
        client.finishRun();
        ASSERT_TRUE(
            TestSupport::waitUntil([&] { return server.requestCount("/feed.json") > before; }));
        // There is no completion to watch here. The condition is never true, so this is a fixed
        // pause of 200 ms in which the answer can be handled.
        TestSupport::waitUntil([] { return false; }, 200ms);
    }

    TestSupport::TemporaryFolder folder;
    std::unique_ptr<Platform::UserDefaults> defaults;
    Platform::ManualClock clock;
    LocalHttpServer server;
    FakeUpdateClient client;
};

TEST_F(UpdatePolicy, ChoosesTheBestReleaseFromTheFeed) {
    struct Case {
        const char* name;
        QString running;
        QList<Release> feed;
        QString best; // display version; empty for none
    };
    // A release of the running major wins first: 2019.1.8 takes 2019.2.0 over 2020.0.0. Parts
    // compare as numbers, so 2019.10.0 beats 2019.9.1, which text order would reverse. With "beta"
    // running there is no major to match and the last item wins, even though 2018.1.0 is the lower
    // version.
    const Case cases[] = {
        {"same major beats a higher one",
         "2019.1.8",
         {{"2019.1.8"}, {"2019.2.0"}, {"2020.0.0"}},
         "2019.2.0"},
        {"only higher majors: the greatest", "2019.2.0", {{"2020.0.1"}, {"2020.0.0"}}, "2020.0.1"},
        {"equal versions: the later item",
         "2019.1.0",
         {{"2019.2.0", "first"}, {"2019.2.0", "second"}},
         "second"},
        {"nothing newer", "2019.2.0", {{"2019.1.8"}, {"2019.2.0"}}, ""},
        {"compared as numbers", "2019.9.0", {{"2019.10.0"}, {"2019.9.1"}}, "2019.10.0"},
        {"no numeric major in the running version: the last item",
         "beta",
         {{"2019.2.0"}, {"2018.1.0"}},
         "2018.1.0"},
        {"an item without a version is passed over",
         "2019.1.0",
         {{"", "none"}, {"2019.1.1"}},
         "2019.1.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::Error error;
        const auto items = AppcastFeed::parse(feedOf(c.feed), &error);
        ASSERT_TRUE(items) << error.message.toStdString();
        const auto best = manager(c.running)->determineBestAppcastItem(*items);
        // Compares the display version because it tells apart two items of equal version, "first"
        // and "second". No best item gives an empty string, which matches the rows that expect
        // none.
        EXPECT_EQ(best ? best->displayVersionString : QString(), c.best);
    }
    // A feed listing something that is no release has no best item at all.
    const auto mixed = AppcastFeed::parse(R"({"items":[{"version":"2019.3.0"}, 7]})", nullptr);
    // The feed still parses. The stray 7 rules out a choice, although 2019.3.0 would be newer than
    // 2019.1.0.
    ASSERT_TRUE(mixed);
    EXPECT_FALSE(manager("2019.1.0")->determineBestAppcastItem(*mixed));
}

TEST_F(UpdatePolicy, NewerSameMajorReleaseIsOfferedAsUsual) {
    serve(feedOf({{"2019.1.8"}, {"2019.2.0"}, {"2020.0.0"}}));
    auto policy = manager("2019.1.8");
    read(*policy);
    EXPECT_EQ(defaults->stringForKey("lastAvailableUpdateKey"), "2019.2.0");
    // The policy takes its time from the manual clock, which has not moved since, so an exact
    // comparison holds.
    EXPECT_EQ(defaults->objectForKey("lastCheckDateKey").toDateTime(), clock.now());
    // 2020.0.0 is in the feed too, but the best release has the running major, so nothing is
    // skipped or switched off.
    finishClientRun();
    EXPECT_TRUE(client.checks);
    EXPECT_TRUE(client.downloads);
    EXPECT_TRUE(client.skipped.isEmpty());
}

TEST_F(UpdatePolicy, HigherMajorIsSkippedAndChecksStayOffUntilItIsNoLongerTheNewest) {
    serve(feedOf({{"2020.0.0"}, {"2020.0.1"}}));
    auto policy = manager("2019.2.0");
    read(*policy);
    // Read at launch: remembered, not yet skipped.
    EXPECT_EQ(defaults->stringForKey("lastAvailableUpdateKey"), "2020.0.1");
    EXPECT_TRUE(client.checks);

    // The feed is the same as before. It is the end of a client run that makes the policy skip the
    // higher major, switch checks off and store a mark that it did so.
    finishClientRun();
    EXPECT_EQ(client.skipped, "2020.0.1");
    EXPECT_FALSE(client.checks);
    EXPECT_TRUE(defaults->boolForKey(PaidUpgradeManager::kDidDisableAutoCheckKey));

    // Another 2020 release keeps them off.
    serve(feedOf({{"2020.0.1"}, {"2020.0.2"}}));
    finishClientRun();
    EXPECT_FALSE(client.checks);

    // A release of the running major is the newest again: the policy undoes its own switch.
    serve(feedOf({{"2020.0.2"}, {"2019.3.0"}}));
    // 2020.0.2 is still listed, but 2019.3.0 matches the running major and is therefore the best.
    // The stored mark lets the policy turn checks on again, and it is cleared in the same step.
    finishClientRun();
    EXPECT_EQ(defaults->stringForKey("lastAvailableUpdateKey"), "2019.3.0");
    EXPECT_TRUE(client.checks);
    EXPECT_FALSE(defaults->boolForKey(PaidUpgradeManager::kDidDisableAutoCheckKey));
}

TEST_F(UpdatePolicy, TurnsBackOnOnlyWhatItTurnedOff) {
    // The user switched automatic checks off: a feed of the running major leaves them off.
    client.checks = false;
    serve(feedOf({{"2019.3.0"}}));
    auto policy = manager("2019.2.0");
    finishClientRun();
    // The policy has no mark of its own for this switch, so a suitable release gives it nothing to
    // undo.
    EXPECT_FALSE(client.checks);

    // A newest release without a file: downloads off, and back on once one has a file.
    serve(feedOf({{"2019.4.0", "", false}}));
    // A reading by hand is enough to switch downloads off, whereas skipping a version waits for a
    // client run.
    read(*policy);
    EXPECT_FALSE(client.downloads);
    EXPECT_TRUE(defaults->boolForKey(PaidUpgradeManager::kDidDisableAutoDownloadKey));
    serve(feedOf({{"2019.4.1"}}));
    read(*policy);
    // 2019.4.1 has a file and the mark is set, so downloads come back on and the mark goes.
    EXPECT_TRUE(client.downloads);
    EXPECT_FALSE(defaults->boolForKey(PaidUpgradeManager::kDidDisableAutoDownloadKey));

    // Downloads the user turned off stay off when the next release has a file.
    client.downloads = false;
    serve(feedOf({{"2019.5.0", "", false}}));
    // Downloads are already off, so this reading must not leave a mark. With one, the next reading
    // would turn on what the user had turned off.
    read(*policy);
    serve(feedOf({{"2019.5.1"}}));
    read(*policy);
    EXPECT_FALSE(client.downloads);
}

TEST_F(UpdatePolicy, FeedsThatCannotBeReadChangeNothing) {
    // Stored beforehand so that an unreadable feed can be seen to leave an existing value alone,
    // not just to write none.
    defaults->setObject("2019.2.5", "lastAvailableUpdateKey");
    struct Case {
        const char* name;
        QByteArray body;
        int status;
        bool dated; // a reading that listed releases is still a successful one
    };
    // The first four rows give no list of releases, so no check date is stored. The last lists
    // two, "beta.2" and "x2021.0.0", so it counts as read, yet neither starts with a number to
    // compare.
    const Case cases[] = {
        {"not JSON", "<rss><item/></rss>", 200, false},
        {"no list of releases", R"({"items": "2020.0.0"})", 200, false},
        {"an empty list", R"({"items": []})", 200, false},
        {"the server fails", "", 500, false},
        {"no numeric major anywhere", feedOf({{"beta.2"}, {"x2021.0.0"}}), 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one fixture, so the state that a reading could touch is put back before
        // each row.
        defaults->removeObjectForKey("lastCheckDateKey");
        client.checks = true;
        client.downloads = true;
        client.skipped.clear();
        serve(c.body, c.status);
        // Lives for one pass of the loop, so a single policy answers each finished run.
        auto policy = manager("2019.2.0");
        finishClientRun();
        EXPECT_EQ(defaults->stringForKey("lastAvailableUpdateKey"), "2019.2.5");
        EXPECT_TRUE(client.checks);
        EXPECT_TRUE(client.downloads);
        EXPECT_TRUE(client.skipped.isEmpty());
        EXPECT_EQ(defaults->objectForKey("lastCheckDateKey").isValid(), c.dated);
    }
    // A display version without a numeric major neither skips nor switches anything.
    serve(feedOf({{"2020.0.0", "Vistrel Next"}}));
    auto policy = manager("2019.2.0");
    // The version 2020.0.0 makes this the best item, but the display version is what gets stored
    // and judged. "Vistrel Next" has no major to compare with 2019, so the skip that a plain
    // 2020.0.0 would bring does not happen.
    finishClientRun();
    EXPECT_EQ(defaults->stringForKey("lastAvailableUpdateKey"), "Vistrel Next");
    EXPECT_TRUE(client.skipped.isEmpty());
    EXPECT_TRUE(client.checks);
}

TEST_F(UpdatePolicy, LaunchCheckWaitsForTheIntervalAndOneSecond) {
    serve(feedOf({{"2019.3.0"}}));
    auto policy = manager("2019.2.0");
    // With no check date stored, the interval counts as passed.
    EXPECT_TRUE(policy->hasPassedUpdateCheckInterval());
    policy->performPaidUpgradeCheck();
    clock.advance(999ms);
    // A real pause, so that a request sent too early would have time to reach the server and be
    // counted.
    TestSupport::waitUntil([] { return false; }, 100ms);
    EXPECT_EQ(server.requestCount("/feed.json"), 0);
    // 999 ms and 1 ms make exactly the one second after which the reading starts.
    clock.advance(1ms);
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return defaults->objectForKey("lastCheckDateKey").isValid(); }));

    // Read half an hour ago with an hour's interval: no reading at launch.
    clock.advance(30min);
    // A new manager over the same preferences finds the date stored by the first. 30 minutes of a
    // 60 minute interval have gone by.
    auto next = manager("2019.2.0");
    EXPECT_FALSE(next->hasPassedUpdateCheckInterval());
    next->performPaidUpgradeCheck();
    clock.advance(2s);
    TestSupport::waitUntil([] { return false; }, 100ms);
    // Still the one request from the first launch, although the clock has moved well past the one
    // second delay.
    EXPECT_EQ(server.requestCount("/feed.json"), 1);
    // 30 minutes, 2 seconds and 31 minutes add up to 61 minutes and 2 seconds since the reading,
    // more than the hour.
    clock.advance(31min);
    EXPECT_TRUE(next->hasPassedUpdateCheckInterval());
}

// Unlike the policy, this client gives the running major no preference. With 2019.2.0 running it
// offers 2020.0.1 ahead of 2019.3.0.
TEST(FeedUpdateClient, OffersTheNewestReleaseNotSkippedAndInstallsNothing) {
    TestSupport::TemporaryFolder folder;
    Platform::UserDefaults defaults(folder.file("editor.plist"));
    LocalHttpServer server;
    server.route("/feed.json", {feedOf({{"2019.2.0"}, {"2020.0.1"}, {"2019.3.0"}, {"2019.1.0"}}),
                                "application/json"});
    QList<AppcastItem> offered;
    FeedUpdateClient client(defaults, "2019.2.0", server.url("/feed.json"),
                            [&](const AppcastItem& item) { offered.append(item); });
    // Counts finished runs, whether or not they offered anything. The offer is made before the
    // notification, so offered can be checked as soon as the count has moved.
    int runs = 0;
    const auto observer = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(UpdateClient::kUpdateRunFinishedNotification), &client,
        [&](const Platform::Notification&) { ++runs; });

    client.checkForUpdates();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return runs == 1; }));
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered.at(0).versionString, "2020.0.1");
    EXPECT_EQ(offered.at(0).infoURL, QUrl("https://example.invalid/2020.0.1.html"));

    // With 2020.0.1 skipped, 2019.3.0 is the newest one left that is above the running 2019.2.0.
    client.setSkippedVersion("2020.0.1");
    client.checkForUpdates();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return runs == 2; }));
    ASSERT_EQ(offered.size(), 2);
    EXPECT_EQ(offered.at(1).versionString, "2019.3.0");

    // Automatic runs come every interval, only while automatic checks are on.
    Platform::ManualClock clock;
    // Automatic checks are still off in these new preferences, so a whole interval goes by without
    // a run and the count stays at 2.
    client.startAutomaticChecks(clock);
    clock.advance(FeedUpdateClient::kDefaultCheckInterval);
    TestSupport::waitUntil([] { return false; }, 100ms);
    EXPECT_EQ(runs, 2);
    client.setAutomaticallyChecksForUpdates(true);
    // Once checks are on, one more interval brings the third run, with no new call to
    // startAutomaticChecks.
    clock.advance(FeedUpdateClient::kDefaultCheckInterval);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return runs == 3; }));
    EXPECT_EQ(offered.size(), 3);
    client.setAutomaticallyChecksForUpdates(false);

    // A feed that is gone still ends the run, so the policy reads after it too.
    client.setFeedURL(server.url("/missing.json"));
    client.checkForUpdates();
    // The server has no such route. The run ends all the same, but it adds no offer.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return runs == 4; }));
    EXPECT_EQ(offered.size(), 3);
}

// The desktop as the default offer meets it: the addresses handed to the browser.
struct OpenedAddresses : Platform::Workspace {
    QList<QUrl> opened;
    std::optional<qint64> launch(const QString&, const QStringList&, Platform::Error*) override {
        return std::nullopt;
    }
    QList<Platform::RunningProcess> runningProcesses(const QStringList&) override { return {}; }
    bool endProcess(qint64, const QString&, std::chrono::milliseconds, Platform::Error*) override {
        return false;
    }
    // Records the address and reports success, so nothing opens on the machine that runs the test.
    bool openUrl(const QUrl& url) override {
        opened << url;
        return true;
    }
    void revealFile(const QString&) override {}
};

TEST(FeedUpdateClient, OnlyHttpsAddressesOfAnHttpsFeedReachTheDesktop) {
    auto desktop = std::make_shared<OpenedAddresses>();
    // The shared workspace and the alert script belong to the whole process, so both are put back
    // at the end for the tests that follow.
    Platform::Workspace::setShared(desktop);
    // Answers each alert at once with a default answer, so the offer does not wait for a user. The
    // rows with an expected address show that this answer leads on to opening it.
    Platform::Alert::setTestScript(
        [](const Platform::Alert&) { return Platform::Alert::Answer{}; });
    TestSupport::TemporaryFolder folder;
    Platform::UserDefaults defaults(folder.file("editor.plist"));
    LocalHttpServer server;
    struct Row {
        const char* infoURL;
        const char* fileURL;
        const char* opened; // none when empty
    };
    // The two addresses are judged one by one. In the fourth row the plain http page is dropped
    // and the https file is opened instead; in the last the https page is opened and the local
    // file ignored.
    const Row rows[] = {
        {"file:///etc/passwd", "", ""},
        {"javascript:alert(1)", "javascript:alert(2)", ""},
        {"", "file:///home/user/Downloads/Vistrel.desktop", ""},
        {"http://example.invalid/notes.html", "https://example.invalid/Vistrel.tar.xz",
         "https://example.invalid/Vistrel.tar.xz"},
        {"https://example.invalid/notes.html", "file:///tmp/x",
         "https://example.invalid/notes.html"},
    };
    // No offer callback is passed, so the client's own default offer runs and ends at the shared
    // workspace.
    FeedUpdateClient client(defaults, "2019.1.0", server.url("/feed.json"));
    int runs = 0;
    const auto observer = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(UpdateClient::kUpdateRunFinishedNotification), &client,
        [&](const Platform::Notification&) { ++runs; });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.infoURL);
        QJsonObject item{{"version", "2020.0.0"}};
        // An empty address in a row means the key is missing from the feed.
        if (*row.infoURL)
            item.insert("infoURL", row.infoURL);
        if (*row.fileURL)
            item.insert("fileURL", row.fileURL);
        server.route(
            "/feed.json",
            {QJsonDocument(QJsonObject{{"items", QJsonArray{item}}}).toJson(), "application/json"});
        desktop->opened.clear();
        // Runs add up over all the rows, so each row waits for one more than the count it started
        // with.
        const int before = runs;
        client.checkForUpdates();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return runs == before + 1; }));
        EXPECT_EQ(desktop->opened, *row.opened ? QList<QUrl>{QUrl(row.opened)} : QList<QUrl>());
    }

    // The feed itself is read over https alone; plain http only from this machine.
    for (const char* feed : {"http://example.invalid/feed.json", "file:///etc/passwd",
                             "ftp://example.invalid/feed.json"}) {
        SCOPED_TRACE(feed);
        client.setFeedURL(QUrl(feed));
        const int before = runs;
        // Clears the alerts of earlier runs, so an empty list below speaks for this feed alone.
        Platform::Alert::clearRecordedAlerts();
        client.checkForUpdates();
        // A refused address still ends its run, so whoever waits for the notification is not left
        // hanging.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return runs == before + 1; }));
        EXPECT_TRUE(Platform::Alert::recordedAlerts().isEmpty());
    }
    Platform::Alert::setTestScript({});
    Platform::Workspace::setShared(nullptr);
}

} // namespace
