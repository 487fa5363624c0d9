/*
 * Checks the rules behind the onboarding lists without a panel: what the two lists hold, which
 * store a key is read from, which list opens first, when a user counts as existing, and when a
 * finished list is reported. Most tests run a table of cases against the fixture's stores and call
 * the Onboarding functions directly. Those functions take their state from the stores, so cases
 * that share a store clear it first or depend on the order of the steps. Time comes from a manual
 * clock, which lets the limits be hit exactly.
 */
#include "Common/VistrelCommon/Settings/OnboardingConstants.h"
#include "Platform/Core/Clock.h"
#include "QuorbitEditor/Onboarding/tests/OnboardingFixture.h"

#include <QDateTime>

using namespace std::chrono_literals;

namespace {

using Row = std::tuple<const char*, const char*, const char*, const char*>;

// Compares a list with its expected rows in order. A wrong length ends this helper at once, which
// keeps the indexes below in range, but the calling test goes on.
void expectTasks(const OnboardingList& list, const std::vector<Row>& rows) {
    ASSERT_EQ(list.tasks.size(), qsizetype(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& [title, tutorial, redirect, pref] = rows[i];
        const OnboardingTask& task = list.tasks[qsizetype(i)];
        SCOPED_TRACE(title);
        // A missing entry would read as an empty string, and the install task's redirect is
        // expected to be empty. The count of four tells an empty entry from a missing one, and
        // also catches extra entries.
        EXPECT_EQ(task.size(), 4);
        EXPECT_EQ(task.value(QStringLiteral("title")), QString::fromUtf8(title));
        EXPECT_EQ(task.value(QStringLiteral("tutorialName")), QLatin1String(tutorial));
        EXPECT_EQ(task.value(QStringLiteral("learnMoreString")), QLatin1String(redirect));
        EXPECT_EQ(task.value(QStringLiteral("pref")), QLatin1String(pref));
    }
}

using OnboardingTasksTest = OnboardingFixture;

TEST_F(OnboardingTasksTest, BothListsHoldTheirTasksInOrderWithBannersAndShowMoreTags) {
    const OnboardingList gettingStarted = Onboarding::listForIndex(0);
    EXPECT_EQ(gettingStarted.bannerImageName, QStringLiteral("onboarding-graphicGettingStarted"));
    EXPECT_EQ(gettingStarted.bannerText,
              QStringLiteral("Welcome! Click a task to learn how to do it, and use Vistrel to "
                             "check it off the list."));
    EXPECT_EQ(gettingStarted.showMoreTag, QStringLiteral("showMoreGettingStartedOnboarding"));
    expectTasks(gettingStarted,
                {{"Install Vistrel", "install_vistrel", "", "onboardingInstalledVistrelPref"},
                 {"Take an Image Capture", "taking_a_capture", "ONBOARDING_FIRSTCAPTURE",
                  "userHasCaptured"},
                 {"Use an Editing Tool to Mark Up Your Image", "marking_up_an_image",
                  "ONBOARDING_MARKUP", "onboardingMarkedUpImagePref"},
                 {"Share a Capture", "share_a_capture_mac", "ONBOARDING_SHARE",
                  "onboardingSharedACapturePref"},
                 {"Take a Scrolling or Panoramic Capture", "scrolling_pano",
                  "ONBOARDING_SCROLLING_PANO", "onboardingTookScrollingPanoCapturePref"}});

    const OnboardingList whatsNew = Onboarding::listForIndex(1);
    EXPECT_EQ(whatsNew.bannerImageName, QStringLiteral("onboarding-graphicWhatsNew"));
    EXPECT_EQ(
        whatsNew.bannerText,
        QStringLiteral(
            "Do more with Vistrel! Click an item below to see how. Try it out to check it off."));
    EXPECT_EQ(whatsNew.showMoreTag, QStringLiteral("showMoreWhatsNewOnboarding"));
    expectTasks(whatsNew, {{"Simplify Your Images", "simplify", "ONBOARDING_SIMPLIFY",
                            "onboardingSimplifyPref"},
                           {"Combine Images into a Single Image", "combine_images",
                            "ONBOARDING_COMBINE", "onboardingCombineImagesPref"},
                           {"Save Quick Styles to Your Favorites", "favorites",
                            "ONBOARDING_FAVORITES", "onboardingFavoritesPref"},
                           {"Identify and Move Objects with Smart Move", "smart_move",
                            "ONBOARDING_SMARTMOVE", "onboardingSmartMovePref"},
                           {"Grab Text from Your Images", "grab_text", "ONBOARDING_GRABTEXT",
                            "onboardingGrabTextPref"},
                           {"Create and Share Quick Style Themes", "theming_quickstyles",
                            "ONBOARDING_THEMING", "onboardingThemingQuickStylePref"}});

    // Outside 0 and 1 the result is an empty list; the index is not moved to the nearest valid
    // one, as initialViewIndex does with a stored number.
    for (int index : {-1, 2, 5})
        EXPECT_TRUE(Onboarding::listForIndex(index).tasks.isEmpty()) << index;
}

TEST_F(OnboardingTasksTest, EachKeyIsReadFromItsOwnStoreAndOnlyTrueValuesCountAsDone) {
    // One stored value and the answer expected for it. An invalid value means that nothing is
    // stored under the key.
    struct Case {
        const char* key;
        bool inShared;
        QVariant value;
        bool done;
    };
    // Install counts as done with nothing stored and even with false stored. The capture, sharing
    // and scrolling keys count only from the shared store, Grab Text only from the editor's. For
    // Grab Text the text maybe, a map, a list and the number 0 are not done, even where the map or
    // list holds a true.
    const std::vector<Case> cases = {
        {"onboardingInstalledVistrelPref", false, QVariant(), true},
        {"onboardingInstalledVistrelPref", false, false, true},
        {"userHasCaptured", true, true, true},
        {"userHasCaptured", false, true, false},
        {"onboardingSharedACapturePref", true, true, true},
        {"onboardingTookScrollingPanoCapturePref", false, true, false},
        {"onboardingTookScrollingPanoCapturePref", true, true, true},
        {"onboardingGrabTextPref", false, true, true},
        {"onboardingGrabTextPref", true, true, false},
        {"onboardingGrabTextPref", false, QStringLiteral("maybe"), false},
        {"onboardingGrabTextPref", false, QVariantMap{{QStringLiteral("done"), true}}, false},
        {"onboardingGrabTextPref", false, QVariantList{true}, false},
        {"onboardingGrabTextPref", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.inShared ? " in shared " : " in editor ") +
                     c.value.toString().toStdString());
        // Keys repeat from case to case, so both stores are cleared first. Otherwise the true that
        // one case puts in the shared store for userHasCaptured would make the next case, which
        // writes to the editor's store, pass as done.
        defaults->removeObjectForKey(QLatin1String(c.key));
        shared->removeObjectForKey(QLatin1String(c.key));
        if (c.value.isValid())
            (c.inShared ? shared : defaults)->setObject(c.value, QLatin1String(c.key));
        EXPECT_EQ(Onboarding::isTaskComplete(OnboardingServices::current(), QLatin1String(c.key)),
                  c.done);
    }
}

TEST_F(OnboardingTasksTest, TheListOpensOnTheStoredIndexWithWhatsNewFirstForAnExistingUser) {
    struct Case {
        QVariant existing;
        QVariant stored;
        int expected;
    };
    // A stored index wins over the user's kind: an existing user with 0 stored gets 0. Numbers out
    // of range go to the nearer end, so 5 gives 1 and -3 gives 0, and text gives 0. Only with
    // nothing stored does an existing user start at 1.
    const std::vector<Case> cases = {
        {QVariant(), QVariant(), 0},
        {false, QVariant(), 0},
        {true, QVariant(), 1},
        {false, 5, 1},
        {true, 0, 0},
        {false, -3, 0},
        {false, QStringLiteral("one"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.existing.toString().toStdString() + " / " +
                     c.stored.toString().toStdString());
        // Each case has a file of its own, numbered by its place in the table, so values of an
        // earlier case cannot be read back. The loop variable must stay a reference, as its
        // address gives that number.
        Platform::UserDefaults store(
            folder.file(QStringLiteral("index-%1.plist").arg(&c - cases.data())));
        if (c.existing.isValid())
            store.setObject(c.existing, QStringLiteral("isExistingUser"));
        if (c.stored.isValid())
            store.setObject(c.stored, QStringLiteral("lastOnboardingViewIndex"));
        EXPECT_EQ(Onboarding::initialViewIndex(store), c.expected);
    }
}

TEST_F(OnboardingTasksTest, AUserBecomesExistingAfterAnEarlierRunOrTwentyCapturesOverSixtyDays) {
    // This clock moves only when advanced, so the time since the first run is known to the hour.
    Platform::ManualClock clock(QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC));
    // A first run of a new user records the day.
    Onboarding::setIfUserIsNewOrExisting(*defaults, *shared, clock);
    EXPECT_FALSE(defaults->boolForKey(QStringLiteral("isExistingUser")));
    // The false is really written, not just read as the default for a missing key. The stored
    // answer marks that the first look has taken place.
    EXPECT_TRUE(defaults->objectForKey(QStringLiteral("isExistingUser")).isValid());
    const QVariant installed = defaults->objectForKey(QStringLiteral("installedVistrelDate"));
    EXPECT_EQ(installed.metaType().id(), QMetaType::QDateTime);
    EXPECT_EQ(installed.toDateTime(), clock.now());

    struct Step {
        std::chrono::hours later;
        int captures;
        bool existing;
    };
    // 60 days are 1440 hours; the count must exceed 20 and the time exceed 60 days.
    const std::vector<Step> steps = {
        {1h, 100, false}, {1439h, 100, false}, {1h, 20, false}, {0h, 21, true}};
    for (const Step& step : steps) {
        clock.advance(step.later);
        shared->setInteger(step.captures, QStringLiteral("captureLaunchCount"));
        Onboarding::setIfUserIsNewOrExisting(*defaults, *shared, clock);
        EXPECT_EQ(defaults->boolForKey(QStringLiteral("isExistingUser")), step.existing)
            << step.captures;
    }
    // Once existing, always existing.
    shared->setInteger(0, QStringLiteral("captureLaunchCount"));
    // The capture count is now 0, which fails the rule, yet the stored answer must not go back to
    // false.
    Onboarding::setIfUserIsNewOrExisting(*defaults, *shared, clock);
    EXPECT_TRUE(defaults->boolForKey(QStringLiteral("isExistingUser")));

    // Someone who ran an earlier version is existing from the first look.
    Platform::UserDefaults earlier(folder.file(QStringLiteral("earlier.plist")));
    earlier.setBool(true, QStringLiteral("hasLaunchedVistrelPreviously"));
    // The shared count is still 0 here, so the earlier launch alone decides. No install day is
    // recorded for such a user.
    Onboarding::setIfUserIsNewOrExisting(earlier, *shared, clock);
    EXPECT_TRUE(earlier.boolForKey(QStringLiteral("isExistingUser")));
    EXPECT_FALSE(earlier.objectForKey(QStringLiteral("installedVistrelDate")).isValid());

    // A day kept as seconds since 1970, as an earlier build wrote it, counts the same.
    Platform::UserDefaults seconds(folder.file(QStringLiteral("seconds.plist")));
    // The false marks a user already looked at once, so the day below is used as it stands. It
    // lies 61 days back and the count is set to 21, just past both limits.
    seconds.setBool(false, QStringLiteral("isExistingUser"));
    seconds.setDouble(double(clock.now().addDays(-61).toSecsSinceEpoch()),
                      QStringLiteral("installedVistrelDate"));
    shared->setInteger(21, QStringLiteral("captureLaunchCount"));
    Onboarding::setIfUserIsNewOrExisting(seconds, *shared, clock);
    EXPECT_TRUE(seconds.boolForKey(QStringLiteral("isExistingUser")));
}

TEST_F(OnboardingTasksTest, EachCompletionIsCountedOnceWhenAllItsTasksAreDone) {
    // Stands for the program quitting, the moment at which finished lists are looked for. It takes
    // the services afresh at each call.
    const auto quit = [] {
        Onboarding::saveOnboardingWatchedPreferences(OnboardingServices::current());
    };
    shared->setBool(true, QStringLiteral("userHasCaptured"));
    defaults->setBool(true, QStringLiteral("onboardingMarkedUpImagePref"));
    // Sharing done in the editor's own store does not count: the key lives in the shared one.
    defaults->setBool(true, QStringLiteral("onboardingSharedACapturePref"));
    // The scrolling task's own key, onboardingTookScrollingPanoCapturePref, is not set in this
    // test. This one is set in its place, and the list is still expected to complete.
    shared->setBool(true, QStringLiteral("userHasUsedPanoramic"));
    quit();
    EXPECT_EQ(eventCount(QStringLiteral("Getting Started Complete")), 0);
    shared->setBool(true, QStringLiteral("onboardingSharedACapturePref"));
    quit();
    // The second quit finds the sent mark in the editor's store, so the event count stays at 1.
    quit();
    EXPECT_EQ(eventCount(QStringLiteral("Getting Started Complete")), 1);
    EXPECT_TRUE(defaults->boolForKey(
        QStringLiteral("onboardingCompletedGettingStarted_TallyFinchEventSentPref")));

    const QStringList whatsNew = {QStringLiteral("onboardingSimplifyPref"),
                                  QStringLiteral("onboardingSmartMovePref"),
                                  QStringLiteral("onboardingCombineImagesPref"),
                                  QStringLiteral("onboardingFavoritesPref"),
                                  QStringLiteral("onboardingGrabTextPref"),
                                  QStringLiteral("onboardingThemingQuickStylePref")};
    for (const QString& key : whatsNew) {
        // Checked before the next key is set, so the last check runs with five of the six tasks
        // done and must still find no event. The sixth key completes the list in the same pass.
        EXPECT_EQ(eventCount(QStringLiteral("Whats New Complete")), 0) << key.toStdString();
        defaults->setBool(true, key);
        quit();
    }
    quit();
    EXPECT_EQ(eventCount(QStringLiteral("Whats New Complete")), 1);
    // Counted with usage data off too, and never again.
    collector.setUsageDataAllowed(false);
    Platform::UserDefaults fresh(folder.file(QStringLiteral("fresh.plist")));
    // Works on a copy that is passed in directly, so the installed services keep the fixture's
    // store. The fresh store has no sent mark and would otherwise count as a new completion.
    OnboardingServices services = OnboardingServices::current();
    services.defaults = &fresh;
    for (const QString& key : whatsNew)
        fresh.setBool(true, key);
    Onboarding::saveOnboardingWatchedPreferences(services);
    // The mark is written although the collector records nothing while usage data is off. The
    // completion is thus used up, and switching usage data on later does not bring the event back.
    EXPECT_TRUE(
        fresh.boolForKey(QStringLiteral("onboardingCompletedWhatsNew_TallyFinchEventSentPref")));
    EXPECT_EQ(eventCount(QStringLiteral("Whats New Complete")), 1);
}

} // namespace
