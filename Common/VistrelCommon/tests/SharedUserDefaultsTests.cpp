/*
 * Tests the settings store that the applications of one group share: where its file lies, what is
 * copied into it on first creation, which defaults are registered, and how connection state,
 * feature switches and the controller behave on top. Most tests point the container at a fresh
 * folder and hand the store a separate `own` store that plays the process's private settings, so
 * nothing leaks between them. Defaults exist only in memory while stored values reach the file,
 * and several tests compare the two views, calling synchronize() before they look at the disk.
 */
#include "Common/VistrelCommon/Settings/FeatureSwitchLoader.h"
#include "Common/VistrelCommon/Settings/FeatureSwitches.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaultsController.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/PropertyList.h"
#include "SharedContainerScope.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <unistd.h>

using Platform::UserDefaults;

namespace {

// Reads the disk and not the store, so registered defaults do not show up here. Content that does
// not parse gives an empty map, which then fails the callers' size checks.
QVariantMap fileContents(const QString& path) {
    const auto parsed = Platform::PropertyList::parse(TestSupport::readFile(path));
    return parsed ? parsed->toMap() : QVariantMap();
}

// The stored value under `key` reads back as `value`, by the value's kind.
template <typename Defaults>
void expectStoredValue(Defaults& shared, const QString& key, const QVariant& value) {
    // Whatever is neither a flag nor an int is read as a string. A dictionary would be compared as
    // text, so callers have to leave dictionaries out.
    if (value.metaType().id() == QMetaType::Bool)
        EXPECT_EQ(shared.boolForKey(key), value.toBool());
    else if (value.metaType().id() == QMetaType::Int)
        EXPECT_EQ(shared.integerForKey(key), value.toInt());
    else
        EXPECT_EQ(shared.stringForKey(key), value.toString());
}

} // namespace

TEST(SharedUserDefaults, LivesInThePreferencesFolderOfTheSharedGroupFolder) {
    // Has to come before anything that asks for the container's path, since the path depends on
    // the environment variable this object changes. Declared first, it is also destroyed last,
    // after the store.
    SharedContainerScope container;
    const QString expected = Platform::Paths::appGroupContainer() +
                             QStringLiteral("/Vistrel 2019/Preferences/com.korvane.vistrel.plist");
    // An empty group name means the default group, com.korvane.vistrel, so it yields the same file
    // as a store made without arguments.
    EXPECT_EQ(VistrelSharedUserDefaults::filePathForGroup({}), expected);
    VistrelSharedUserDefaults store;
    EXPECT_EQ(store.filePath(), expected);
    EXPECT_EQ(store.groupIdentifier(), QStringLiteral("com.korvane.vistrel"));
    // Opening the store is enough for its folder to exist; the caller does not have to create it.
    EXPECT_TRUE(QFileInfo(expected).absoluteDir().exists());
    EXPECT_EQ(store.sharing(), UserDefaults::Sharing::AppGroup);
}

// The first process to open the shared store brings its own settings along; later openings
// copy nothing.
TEST(SharedUserDefaults, FirstCreationCopiesTheListedKeysOnly) {
    SharedContainerScope container;
    TestSupport::TemporaryFolder folder;
    // An ordinary store in a temporary file takes the place of the process's own settings, so the
    // test decides exactly what there is to copy.
    UserDefaults own(folder.file(QStringLiteral("own.plist")));
    own.setBool(true, QLatin1String(keySharedPref_MuteAudio));
    own.setBool(true, QLatin1String(keySharedPref_ShowCaptureWindow)); // first listed
    // A false value is the telling one: this key's registered default is true, so reading false
    // later proves that the value was copied and not merely defaulted. Copying must go by whether
    // a key is set, not by whether its value is true.
    own.setBool(false, QLatin1String(keySharedPref_ScaleForRetina));   // last listed
    own.setInteger(3, QLatin1String(keySharedPref_CaptureHotkeyCode));
    own.setObject(QStringLiteral("desk"), QLatin1String(keySharedPref_krvConnectFriendlyName));
    own.setInteger(1, QLatin1String(keySharedValue_VistrelConnectState));
    own.setBool(true, QLatin1String(keySharedPref_AutoStartVideo));     // not listed
    own.setBool(true, QLatin1String(keySharedPref_GrabCaptureEnabled)); // not listed

    // What a key reads and whether it is in the file are checked apart, because a default answers
    // without being stored. The last row reads true and still has no entry in the file.
    struct Row {
        const char* key;
        QVariant value; // what the shared store reads; invalid: not in the file
        bool inFile;
    };
    const Row rows[] = {
        {keySharedPref_MuteAudio, true, true},
        {keySharedPref_ShowCaptureWindow, true, true},
        {keySharedPref_ScaleForRetina, false, true},
        {keySharedPref_CaptureHotkeyCode, 3, true},
        {keySharedPref_krvConnectFriendlyName, QStringLiteral("desk"), true},
        {keySharedValue_VistrelConnectState, 1, true},
        {keySharedPref_AutoStartVideo, false, false},
        {keySharedPref_GrabCaptureEnabled, false, false},
        {keySharedPref_EditAfterCapture, true, false},
    };
    {
        // The group name is new and the container fresh, so no file can exist yet and this opening
        // counts as the first.
        VistrelSharedUserDefaults shared(QStringLiteral("test.first"), own);
        VistrelSharedUserDefaults::initializeSharedPrefs(shared);
        EXPECT_FALSE(shared.wasPreExisting());
        // The checks below read the file itself, so the values have to be written out first;
        // without a successful write they would say nothing.
        ASSERT_TRUE(shared.synchronize());
        const QVariantMap file = fileContents(shared.filePath());
        // Eight keys were set in `own`, two of them are not on the list, so six remain. Defaults
        // registered a moment earlier must not raise this number.
        EXPECT_EQ(file.size(), 6);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.key);
            const QString key = QLatin1String(row.key);
            EXPECT_EQ(file.contains(key), row.inFile);
            expectStoredValue(shared, key, row.value);
        }
    }

    // The file exists now: a second opening keeps it as it is, whatever this process holds.
    own.setBool(false, QLatin1String(keySharedPref_MuteAudio));
    // Set only after the first store was closed. If a second opening copied again, or filled in
    // keys that the file lacks, this one would appear in it.
    own.setInteger(2, QLatin1String(keySharedPref_DelayCaptureTime));
    VistrelSharedUserDefaults again(QStringLiteral("test.first"), own);
    EXPECT_TRUE(again.wasPreExisting());
    ASSERT_TRUE(again.synchronize());
    // Still true from the first copy, although `own` holds false by now.
    EXPECT_TRUE(again.boolForKey(QLatin1String(keySharedPref_MuteAudio)));
    // initializeSharedPrefs() was not called for `again`, so no registered default can answer
    // here. An invalid value therefore really means that the key was not stored.
    EXPECT_FALSE(again.objectForKey(QLatin1String(keySharedPref_DelayCaptureTime)).isValid());
    EXPECT_EQ(fileContents(again.filePath()).size(), 6);
}

TEST(SharedUserDefaults, CopyListAndRegisteredDefaultsAgree) {
    const QStringList copied = VistrelSharedUserDefaults::keysForAllSharedPrefs();
    EXPECT_EQ(copied.size(), 36);
    // Turning the list into a set drops duplicates; the same size of 36 proves that no key is
    // listed twice.
    EXPECT_EQ(QSet<QString>(copied.begin(), copied.end()).size(), 36);
    // Pins the two ends of the list, which the first-creation test uses to show that the copy
    // covers the list from its first entry to its last.
    EXPECT_EQ(copied.first(), QStringLiteral("useCaptureUI"));
    EXPECT_EQ(copied.last(), QStringLiteral("scaleForRetina"));
    const QVariantMap registered = VistrelSharedUserDefaults::sharedRegisteredDefaults();
    // 34 of the 36 copied keys have a default, so 13 of the 47 registered keys are not copied. A
    // setting with a default is not automatically one that is carried over.
    EXPECT_EQ(registered.size(), 47);
    // Every copied key has a registered default, except the camera shortcut, which has none.
    QStringList withoutDefault;
    for (const QString& key : copied) {
        if (!registered.contains(key))
            withoutDefault.append(key);
    }
    // Collected in the order of the copy list, so this also fixes that the code stands before the
    // flag.
    EXPECT_EQ(withoutDefault, (QStringList{QStringLiteral("toggleWebcamHotkeyCode"),
                                           QStringLiteral("toggleWebcamHotkeyFlag")}));
}

TEST(SharedUserDefaults, RegisteredDefaultsAsAFreshStoreReadsThem) {
    SharedContainerScope container;
    TestSupport::TemporaryFolder folder;
    UserDefaults own(folder.file(QStringLiteral("own.plist")));
    VistrelSharedUserDefaults shared(QStringLiteral("test.defaults"), own);
    VistrelSharedUserDefaults::initializeSharedPrefs(shared);

    // An invalid variant marks the rows where nothing is registered, which is different from a
    // registered false or 0.
    const QVariant none;
    const QVariant yes(true), no(false);
    auto number = [](int value) { return QVariant(value); };
    // Every shared key by its text, with the default it is registered with (none: nothing is
    // registered, so it reads as NO or 0).
    struct Row {
        const char* key;
        QVariant value;
    };
    // The keys are spelled out instead of taken from the constants. The text is what ends up in
    // the file that other processes read, so changing a constant's text has to fail here.
    const Row rows[] = {
        {"useCaptureUI", no},
        {"hideVistrelForCapture", yes},
        {"CaptureMouseCursor", yes},
        {"ShowVideoCountdown", yes},
        {"useCaptureMenu", yes},
        {"editAfterCapture", yes},
        {"muteAudio", no},
        {"systemAudioEnabled", no},
        {"useDelayCapture", no},
        {"delayCaptureTime", number(5)},
        {"downsizeRetina", yes},
        {"scaleToFitCanvas", yes},
        {"alwaysUseBlackIcon", no},
        {"ShowFullscreenControls", yes},
        {"scaleForRetina", yes},
        {"autoStartVideo", no},
        {"GrabCaptureEnabled", none},
        {"KeepOriginalSystemCapture", none},
        {"autoShowOnboarding", yes},
        {"VistrelCloudLastUsedEnvironmentKey", QStringLiteral("live")},
        {"InAppMessageTriggerEvents", QVariantMap()},
        {"DisplayFirefoxPanoramicScrollWarning", yes},
        {"captureHotkeyCode", number(8)},
        {"captureHotkeyFlag", number(4608)},
        {"allInOneCaptureCode", number(31)},
        {"allInOneCaptureFlag", number(4608)},
        {"imageHotkeyCode", number(1)},
        {"imageHotkeyFlag", number(4608)},
        {"exposeHotkeyCode", number(46)},
        {"exposeHotkeyFlag", number(4608)},
        {"menuHotkeyCode", number(14)},
        {"menuHotkeyFlag", number(4608)},
        {"webPagePasteCode", number(9)},
        {"webPagePasteFlag", number(256)},
        {"videoHotkeyCode", number(9)},
        {"videoHotkeyFlag", number(4608)},
        {"startPauseRecordingHotkeyCode", number(49)},
        {"startPauseRecordingHotkeyFlag", number(4608)},
        {"repeatLastCaptureCode", number(15)},
        {"repeatLastCaptureFlag", number(4608)},
        {"toggleWebcamHotkeyCode", none},
        {"toggleWebcamHotkeyFlag", none},
        {"krvConnect", no},
        {"krvConnectFriendlyName", QStringLiteral("Vistrel 2019")},
        {"krvConnectPort", number(8298)},
        {"krvConnectFullSizeImages", no},
        {"VistrelConnectState", number(0)},
        {"copyCaptureToClipboard", no},
        {"keepHelperAlwaysRunning", no},
        {"sendTallyfinchData", yes},
        {"sendCrashReports", yes},
    };
    const QVariantMap registered = VistrelSharedUserDefaults::sharedRegisteredDefaults();
    QSet<QString> listed;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        const QString key = QLatin1String(row.key);
        listed.insert(key);
        // Reading the key cannot show this difference, because an unregistered key and one
        // registered as false both read as false. Hence the look into the registered map itself.
        ASSERT_EQ(registered.contains(key), row.value.isValid());
        if (!row.value.isValid()) {
            EXPECT_FALSE(shared.boolForKey(key));
            EXPECT_EQ(shared.integerForKey(key), 0);
            continue;
        }
        // From here on the row has a default. It is checked twice: as registered, including its
        // type, and as the store returns it.
        const QVariant value = registered.value(key);
        // A flag is registered as a boolean and a number as a number, not the other way.
        const bool isFlag = value.metaType().id() == QMetaType::Bool;
        EXPECT_EQ(isFlag, row.value.metaType().id() == QMetaType::Bool);
        // Numbers are compared by value, whichever integer type they were registered with.
        if (row.value.metaType().id() == QMetaType::Int)
            EXPECT_EQ(value.toLongLong(), row.value.toLongLong());
        else
            EXPECT_EQ(value, row.value);
        // Dictionaries are left out, since the helper would read them as strings. The one
        // dictionary among the rows is checked after the loops.
        if (row.value.metaType().id() != QMetaType::QVariantMap)
            expectStoredValue(shared, key, row.value);
    }
    EXPECT_EQ(registered.size(), 47);
    // The loop above goes from the table to the registered defaults; this one goes back. A default
    // added without a row in the table fails here, so new keys need an entry above.
    for (auto it = registered.cbegin(); it != registered.cend(); ++it)
        EXPECT_TRUE(listed.contains(it.key()))
            << "registered but not listed: " << it.key().toStdString();
    // Empty, but present: observers of this key get a dictionary and not an invalid value.
    EXPECT_TRUE(
        shared.objectForKey(QLatin1String(keySharedPref_InAppMessageTriggerEvents)).isValid());
    // Registering writes nothing.
    ASSERT_TRUE(shared.synchronize());
    // `own` is empty, so there was nothing to copy either. Writing out a store without values of
    // its own succeeds and creates no file.
    EXPECT_FALSE(QFileInfo::exists(shared.filePath()));
}

TEST(SharedUserDefaults, ConnectStateIsWrittenOnlyWhenItChangesAndLeadsTheSwitch) {
    SharedContainerScope container;
    TestSupport::TemporaryFolder folder;
    UserDefaults own(folder.file(QStringLiteral("own.plist")));
    VistrelSharedUserDefaults shared(QStringLiteral("test.connect"), own);
    VistrelSharedUserDefaults::initializeSharedPrefs(shared);
    // Both observers append to one list, so it records the order of the notifications as well as
    // their values.
    QStringList heard;
    auto connect = shared.addObserver(QLatin1String(keySharedPref_krvConnect), [&](const auto& c) {
        heard.append(QStringLiteral("krvConnect=") + c.newValue.toString());
    });
    auto state =
        shared.addObserver(QLatin1String(keySharedValue_VistrelConnectState), [&](const auto& c) {
            heard.append(QStringLiteral("state=") + c.newValue.toString());
        });

    // Off is what the defaults already say, for the switch and for the state. Setting the same
    // again must not notify anybody, or two processes that answer each other's changes could keep
    // doing so.
    shared.setVistrelConnectEnabled(false);
    shared.setVistrelConnectState(VistrelSharedUserDefaults::ConnectStateOff);
    EXPECT_TRUE(heard.isEmpty());

    shared.setVistrelConnectEnabled(true);
    // Switching on sets the state to 3 first and the switch second, so an observer of the switch
    // already finds the new state. The list is read without running an event loop, so observers in
    // the same process are called during the set.
    EXPECT_EQ(heard, (QStringList{QStringLiteral("state=3"), QStringLiteral("krvConnect=true")}));
    shared.setVistrelConnectEnabled(true);
    // Enabling has already left the state at switching, which is the 3 heard above, so this
    // changes nothing and the count stays at two.
    shared.setVistrelConnectState(VistrelSharedUserDefaults::ConnectStateSwitching);
    EXPECT_EQ(heard.size(), 2);
    shared.setVistrelConnectState(VistrelSharedUserDefaults::ConnectStateRunning);
    // Running is stored as 1. Moving from switching to running leaves the switch itself on.
    EXPECT_EQ(shared.vistrelConnectState(), 1u);
    EXPECT_TRUE(shared.vistrelConnectEnabled());

    // With the stored value gone the state falls back to its registered default of 0, which means
    // off.
    shared.removeObjectForKey(QLatin1String(keySharedValue_VistrelConnectState));
    EXPECT_EQ(shared.vistrelConnectState(), 0u);
}

TEST(SharedUserDefaults, FeatureSwitchesAndUsageConsent) {
    SharedContainerScope container;
    TestSupport::TemporaryFolder folder;
    UserDefaults own(folder.file(QStringLiteral("own.plist")));
    VistrelSharedUserDefaults shared(QStringLiteral("test.switches"), own);
    VistrelSharedUserDefaults::initializeSharedPrefs(shared);
    const QString a = QStringLiteral("A"), b = QStringLiteral("B");

    EXPECT_FALSE(shared.isFeatureEnabled(a)); // no dictionary at all
    // There is no release set to merge with yet, so the development set is simply stored.
    shared.configureDevelopmentFeatureSwitches({{a, true}});
    EXPECT_TRUE(shared.isFeatureEnabled(a)); // over nothing: stored as given

    // Replaces what is there: `a` is now false although the line before the last had made it true.
    shared.configureFeatureSwitches({{a, false}});
    // Over an existing set the development switches only fill gaps. `a` keeps the release value
    // false, and `b`, which was missing, is added as true.
    shared.configureDevelopmentFeatureSwitches({{a, true}, {b, true}});
    EXPECT_EQ(shared.dictionaryForKey(QLatin1String(KRVFeatureSwitchesKey)),
              (QVariantMap{{a, false}, {b, true}}));
    EXPECT_FALSE(shared.isFeatureEnabled(QStringLiteral("missing")));
    // isFeatureEnabled() answers false both for a switch that is off and for one that does not
    // exist; only the invalid value tells the two apart.
    EXPECT_FALSE(shared.valueForFeatureSwitch(QStringLiteral("missing")).isValid());
    // A value set for a single switch wins over the false in the dictionary and leaves `b` alone.
    shared.setValue(true, a);
    EXPECT_TRUE(shared.isFeatureEnabled(a));
    EXPECT_TRUE(shared.isFeatureEnabled(b));

    // Usage data needs both the user's consent and the switch.
    struct Row {
        bool consent;
        bool analytics;
        bool enabled;
    };
    // Taking away either condition on its own is enough to turn the result off.
    for (const Row row :
         {Row{true, true, true}, Row{false, true, false}, Row{true, false, false}}) {
        shared.setBool(row.consent, QStringLiteral("sendTallyfinchData"));
        // Set as an override of one switch, so it takes effect whatever the dictionary from the
        // earlier steps holds.
        shared.setValue(row.analytics, QLatin1String(KRVFeatureSwitchingAnalyticsOnDevKey));
        EXPECT_EQ(shared.isTallyfinchEnabled(), row.enabled) << row.consent << row.analytics;
    }
}

// The process's own store, in the sandbox's container.
TEST(SharedUserDefaults, TheReleaseSwitchesReplaceTheReleaseSetAndKeepDebugOverrides) {
    VistrelSharedUserDefaults& standard = VistrelSharedUserDefaults::standardUserDefaults();
    VistrelSharedUserDefaults::initializeSharedPrefs();
    // Plays a switch left over from an earlier launch. It is not in the production set, so it has
    // to be gone after loading; merging the new set into the old one would keep it.
    standard.configureFeatureSwitches({{QStringLiteral("Stale"), true}});
    // The two overrides are the opposite of the production values, one on and one off, so each can
    // be told from the release set. "Other" has no production value at all.
    standard.setValue(true, QLatin1String(KRVFeatureSwitchingLibraryOCRKey));
    standard.setValue(false, QLatin1String(KRVFeatureSwitchingAnalyticsOnDevKey));
    standard.setValue(true, QStringLiteral("Other"));
    FeatureSwitchLoader::loadFeatureSwitches();
    const QVariantMap release = standard.dictionaryForKey(QLatin1String(KRVFeatureSwitchesKey));
    EXPECT_EQ(release, FeatureSwitches::productionSwitches());
    EXPECT_EQ(release.size(), 5);
    EXPECT_FALSE(release.contains(QLatin1String(KRVFeatureSwitchingBranchNameInAboutBoxKey)));
    // With neither a release value nor an override, the switch is unknown again and not just off.
    EXPECT_FALSE(standard.valueForFeatureSwitch(QStringLiteral("Stale")).isValid());
    // What the debug menu switched holds after the launch that follows, either way.
    EXPECT_TRUE(standard.isFeatureEnabled(QLatin1String(KRVFeatureSwitchingLibraryOCRKey)));
    EXPECT_FALSE(standard.isFeatureEnabled(QLatin1String(KRVFeatureSwitchingAnalyticsOnDevKey)));
    // An override survives loading even when the release set does not know its switch.
    EXPECT_TRUE(standard.isFeatureEnabled(QStringLiteral("Other")));
    // Without the overrides the production values show through again: the first switch is off, the
    // second on. This also keeps these overrides from reaching later users of the same store.
    standard.removeFeatureSwitchOverrides();
    EXPECT_FALSE(standard.isFeatureEnabled(QLatin1String(KRVFeatureSwitchingLibraryOCRKey)));
    EXPECT_TRUE(standard.isFeatureEnabled(QLatin1String(KRVFeatureSwitchingAnalyticsOnDevKey)));
    // No container scope is active here. The path computed now has to match the one the store was
    // opened with, which it would not if the environment variable had been left changed.
    EXPECT_EQ(standard.filePath(), VistrelSharedUserDefaults::filePathForGroup({}));
}

TEST(SharedUserDefaults, IncrementStartsFromNothing) {
    SharedContainerScope container;
    TestSupport::TemporaryFolder folder;
    UserDefaults own(folder.file(QStringLiteral("own.plist")));
    VistrelSharedUserDefaults shared(QStringLiteral("test.increment"), own);
    const QString key = QStringLiteral("onboardingPanoTutorialCount");
    // Neither a stored value nor a default exists for this key, so the missing value counts as 0
    // and the first call gives 1. The second call shows that it builds on the stored result.
    shared.incrementValueForKey(key);
    EXPECT_EQ(shared.integerForKey(key), 1);
    shared.incrementValueForKey(key);
    EXPECT_EQ(shared.integerForKey(key), 2);
}

TEST(SharedUserDefaultsController, OneControllerWhoseValuesFollowTheStore) {
    EXPECT_EQ(VistrelSharedUserDefaultsController::sharedUserDefaultsController(),
              VistrelSharedUserDefaultsController::sharedUserDefaultsController());
    // Addresses are compared: the shared controller has to work on the process's standard store
    // itself, not on another store for the same file.
    EXPECT_EQ(&VistrelSharedUserDefaultsController::sharedUserDefaultsController()->defaults(),
              &VistrelSharedUserDefaults::standardUserDefaults());

    // The rest uses a store and a controller of its own, so the edits do not touch the standard
    // store.
    SharedContainerScope container;
    TestSupport::TemporaryFolder folder;
    UserDefaults own(folder.file(QStringLiteral("own.plist")));
    VistrelSharedUserDefaults shared(QStringLiteral("test.controller"), own);
    VistrelSharedUserDefaults::initializeSharedPrefs(shared);
    auto controller = std::make_shared<VistrelSharedUserDefaultsController>(shared);
    // The store's keys are reached below "values."; what follows the dot is the key as it stands
    // in the file.
    const QString path = QStringLiteral("values.muteAudio");
    // Nothing is stored yet, so this comes from the registered default. It is also the old value
    // that the first change below has to report.
    EXPECT_EQ(controller->valueForKeyPath(path), QVariant(false));

    QList<Platform::KeyValueChange> changes;
    auto token = controller->observe(
        path, Platform::KeyValueObservingNew | Platform::KeyValueObservingOld,
        [&](const Platform::KeyValueChange& change) { changes.append(change); });
    // Changed directly in the store, behind the controller's back. The observer must have heard it
    // by the time this call returns, exactly once, and with both values because both options were
    // requested.
    shared.setBool(true, QLatin1String(keySharedPref_MuteAudio));
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].oldValue, QVariant(false));
    EXPECT_EQ(changes[0].newValue, QVariant(true));

    // An edit through the controller lands in the store.
    ASSERT_TRUE(controller->setValueForKeyPath(false, path));
    EXPECT_FALSE(shared.boolForKey(QLatin1String(keySharedPref_MuteAudio)));
    // An edit made through the controller is reported like one made in the store, and only once,
    // although it passes through both.
    EXPECT_EQ(changes.size(), 2);
}
