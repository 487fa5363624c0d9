/*
 * Follows usage events from the process-wide DataCollector into its list of recorded events and,
 * through an analytics client, into the counts that UsageCounts keeps in a file. Because the
 * collector is shared, the tests that record events wrap it in a fixture that resets it before and
 * after. The file tests call stop before they check the counts, and look through a second object
 * on the same path where they need the view of a later run. Damaged files and a file locked by
 * someone else are covered as well.
 */
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Diagnostics/UsageCounts.h"

#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"

#include "Platform/Core/FileLock.h"
#include "Platform/Core/LockedFileChanges.h"
#include "Platform/Core/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Event = DataCollector::Event;

// Resets the shared collector at both ends. The constructor protects a test from what ran before
// it, and the destructor gives permission back after a test that withdrew it, so that later tests
// in the process start out allowed and with no events.
struct Collector {
    DataCollector& collector = DataCollector::sharedDataCollector();
    Collector() {
        collector.setUsageDataAllowed(true);
        collector.clearRecordedEvents();
    }
    ~Collector() {
        collector.setUsageDataAllowed(true);
        collector.clearRecordedEvents();
    }
};

} // namespace

TEST(DataCollector, CapturesAlsoCountAsAnEngagementOfTheirKind) {
    struct Case {
        const char* key;
        QList<Event> events;
    };
    // Whole lists are compared, so the capture event has to come before its engagement event.
    // "Scrolling Capture" names neither an image nor a video and yields one event only: the
    // category "Capture" alone does not bring an engagement.
    const Case cases[] = {
        {"Fullscreen Image Capture",
         {{"Fullscreen Image Capture", "Capture", {}}, {"Image Capture", "Engagement Metric", {}}}},
        {"Image Window Capture",
         {{"Image Window Capture", "Capture", {}}, {"Image Capture", "Engagement Metric", {}}}},
        {"Video Region Capture",
         {{"Video Region Capture", "Capture", {}}, {"Video Capture", "Engagement Metric", {}}}},
        {"Scrolling Capture", {{"Scrolling Capture", "Capture", {}}}},
    };
    for (const Case& c : cases) {
        Collector fixture;
        fixture.collector.incrementKey(c.key, "Capture");
        EXPECT_EQ(fixture.collector.recordedEvents(), c.events) << c.key;
    }
}

TEST(DataCollector, OnceMeansOncePerNameEvenWhileNotAllowed) {
    Collector fixture;
    fixture.collector.setUsageDataAllowed(false);
    // Uses up the one chance for this name although nothing is recorded. The same call after
    // permission is given therefore stays silent as well.
    fixture.collector.incrementKeyOnce("Auto Simplify Toggled On", "Editor");
    fixture.collector.incrementKey("Crop Used", "Editor");
    EXPECT_TRUE(fixture.collector.recordedEvents().isEmpty());
    fixture.collector.setUsageDataAllowed(true);
    fixture.collector.incrementKeyOnce("Auto Simplify Toggled On", "Editor");
    fixture.collector.incrementKeyOnce("Export Style Used", "Editor");
    // The category plays no part in telling whether a name was seen before, so this call adds
    // nothing and only the "Editor" event remains.
    fixture.collector.incrementKeyOnce("Export Style Used", "Tools");
    EXPECT_EQ(fixture.collector.recordedEvents(),
              QList<Event>({{"Export Style Used", "Editor", {}}}));
}

TEST(DataCollector, InAppMessageTriggersCountFromOne) {
    VistrelSharedUserDefaults& shared = VistrelSharedUserDefaults::standardUserDefaults();
    // Replaces the whole dictionary, which also drops triggers left by anything earlier.
    // "captured" is absent and counts as 0, so two calls give 2, while "other" goes on from 4 to
    // 5.
    shared.setObject(QVariantMap{{"other", 4}}, keySharedPref_InAppMessageTriggerEvents);
    DataCollector::incrementInAppMessageWithTrigger("captured");
    DataCollector::incrementInAppMessageWithTrigger("captured");
    DataCollector::incrementInAppMessageWithTrigger("other");
    EXPECT_EQ(shared.dictionaryForKey(keySharedPref_InAppMessageTriggerEvents),
              (QVariantMap{{"captured", 2}, {"other", 5}}));
}

namespace {

QString countsPathIn(const QTemporaryDir& folder) {
    return QDir(folder.path()).filePath(QLatin1String(UsageCounts::kFileName));
}

// A file that cannot be opened gives the same empty bytes as an empty one. Comparing with empty
// contents therefore does not prove that the file exists, which is why the test of damaged files
// first counts the files set aside.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(UsageCounts, TheCollectorsEventsAreCountedOnDiskOnlyWhileAllowedAndOptedIn) {
    Collector fixture;
    QTemporaryDir folder;
    // Shared between the collector, which passes events on to it, and the test, which needs it to
    // opt out and to stop it.
    const auto counts = std::make_shared<UsageCounts>(countsPathIn(folder));
    fixture.collector.setAnalyticsClient(counts);
    fixture.collector.incrementKey("Crop Used", "Editor");
    fixture.collector.incrementKey("Crop Used", "Editor");
    fixture.collector.incrementKey("Fullscreen Image Capture", "Capture");
    // A value adds to a total beside the count: 1.5 and 2.25 give a count of 2 and a total of
    // 3.75. The capture above brings its own engagement event, hence the "Image Capture" in the
    // expected counts that no call here names.
    fixture.collector.incrementKey("Video Length", "Engagement Metric", 1.5);
    fixture.collector.incrementKey("Video Length", "Engagement Metric", 2.25);
    fixture.collector.incrementKeyOnce("Zoom Used", "Editor");
    fixture.collector.incrementKeyOnce("Zoom Used", "Editor");
    // Not allowed, or allowed but opted out: nothing more reaches the file.
    fixture.collector.setUsageDataAllowed(false);
    fixture.collector.incrementKey("Crop Used", "Editor");
    fixture.collector.setUsageDataAllowed(true);
    // The collector is allowed again first, so that only the client's own opt-out can hold "Rotate
    // Used" back. Counts made before opting out stay in the file.
    counts->setOptedOut(true);
    fixture.collector.incrementKey("Rotate Used", "Editor");
    // After stop the counts are expected on disk for another reader. The client is then detached,
    // because the collector outlives this test and its temporary folder.
    counts->stop();
    fixture.collector.setAnalyticsClient(nullptr);

    // As a later run reads them.
    const UsageCounts later(countsPathIn(folder));
    EXPECT_EQ(later.allCounts(),
              (QVariantMap{
                  {"Editor", QVariantMap{{"Crop Used", 2}, {"Zoom Used", 1}}},
                  {"Capture", QVariantMap{{"Fullscreen Image Capture", 1}}},
                  {"Engagement Metric", QVariantMap{{"Image Capture", 1}, {"Video Length", 2}}}}));
    EXPECT_DOUBLE_EQ(later.totalFor("Engagement Metric", "Video Length"), 3.75);
    EXPECT_EQ(later.countFor("Editor", "Rotate Used"), 0);
}

// There are two grades of damage. Without a dictionary at the root, the file is moved aside byte
// for byte and a new one begun; with one, only the bad entries are replaced and the rest stays.
// cropCount includes the event tracked here: an earlier 6 gives 7, while the text "many" counts as
// 0 and gives 1.
TEST(UsageCounts, ADamagedOrForeignFileGivesFreshCountsAndLosesNothingElse) {
    struct Case {
        const char* what;
        QByteArray contents;
        bool movedAside;  // the old file kept beside, as it was
        QVariantMap kept; // other top-level entries still there
        qint64 cropCount; // after one more count
    } cases[] = {
        {"bytes of no property list", "\x01\x02 not a plist", true, {}, 1},
        {"an empty file", "", true, {}, 1},
        {"a list at its root",
         R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><array><string>x</string></array></plist>)",
         true,
         {},
         1},
        {"counts of the wrong types",
         R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
         R"(<key>counts</key><dict><key>Editor</key><dict><key>Crop Used</key><string>many</string>)"
         R"(<key>Rotate Used</key><integer>4</integer></dict></dict>)"
         R"(<key>owner</key><string>someone else</string></dict></plist>)",
         false,
         {{"owner", "someone else"}},
         1},
        {"a category that is no dictionary",
         R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
         R"(<key>counts</key><dict><key>Editor</key><integer>3</integer></dict></dict></plist>)",
         false,
         {},
         1},
        {"counts of an earlier run",
         R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
         R"(<key>counts</key><dict><key>Editor</key><dict><key>Crop Used</key><integer>6</integer>)"
         R"(</dict></dict></dict></plist>)",
         false,
         {},
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString path = countsPathIn(folder);
        {
            // The inner scope closes the file, and so flushes it, before UsageCounts reads the
            // same path.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.contents);
        }
        UsageCounts counts(path);
        // Reading never changes the file.
        EXPECT_EQ(counts.countFor("Editor", "Crop Used"), c.cropCount - 1);
        counts.trackEvent("Editor", "Crop Used", std::nullopt);
        counts.stop();
        EXPECT_EQ(counts.countFor("Editor", "Crop Used"), c.cropCount);
        QStringList aside;
        // QDir leaves out names with a leading dot unless asked for them. Only the prefix is
        // compared, so whatever follows ".corrupt" in the name does not matter.
        for (const QString& name : QDir(folder.path()).entryList(QDir::Files | QDir::Hidden))
            if (name.startsWith(QLatin1String(UsageCounts::kFileName) + QStringLiteral(".corrupt")))
                aside << name;
        ASSERT_EQ(aside.size(), c.movedAside ? 1 : 0) << aside.join(", ").toStdString();
        if (c.movedAside) {
            EXPECT_EQ(fileBytes(QDir(folder.path()).filePath(aside.first())), c.contents);
        }
        // Reads the file without UsageCounts to see its raw entries: an "owner" that the counts
        // know nothing of must survive the write. By now the file has to parse even where it began
        // as junk.
        const QVariantMap root = Platform::PropertyList::parse(fileBytes(path))->toMap();
        for (auto it = c.kept.cbegin(); it != c.kept.cend(); ++it)
            EXPECT_EQ(root.value(it.key()), it.value()) << it.key().toStdString();
        // Both entries lie in the same category, so the 4 shows that a bad entry is replaced
        // singly and does not take its category with it.
        if (QByteArray(c.what) == "counts of the wrong types") {
            EXPECT_EQ(counts.countFor("Editor", "Rotate Used"), 4) << "a good entry beside a bad";
        }
    }
}

TEST(UsageCounts, ACountTheOtherProgramsLockHoldsOffWaitsForTheNextStart) {
    QTemporaryDir folder;
    const QString path = countsPathIn(folder);
    // A static setting that applies to the whole process. The short wait lets the blocked write
    // give up after a tenth of a second, and the default is put back below for the tests that
    // follow.
    UsageCounts::setLockWait(std::chrono::milliseconds(100));
    {
        // The other program holds the file past the wait (stopped in a debugger, say).
        Platform::FileLock held(path);
        ASSERT_TRUE(held.isLocked());
        UsageCounts counts(path);
        counts.trackEvent("Capture", "Menu Capture", std::nullopt);
        counts.stop();
        // The tracked event reads as 0 because it could not be written. It is not lost either: it
        // is kept for this path until a later start can take the lock.
        EXPECT_EQ(counts.countFor("Capture", "Menu Capture"), 0);
        EXPECT_TRUE(Platform::LockedFileChanges::hasKeptChanges(path));
    }
    UsageCounts::setLockWait(std::chrono::milliseconds(Platform::FileLock::kDefaultTimeoutMs));
    // The next start writes what was kept, before and beside its own counts.
    UsageCounts next(path);
    next.trackEvent("Capture", "Menu Capture", std::nullopt);
    next.stop();
    // One kept event and one new one make 2. The kept change must be gone afterwards, or each
    // further start would add it again.
    EXPECT_EQ(next.countFor("Capture", "Menu Capture"), 2);
    EXPECT_FALSE(Platform::LockedFileChanges::hasKeptChanges(path));
}
