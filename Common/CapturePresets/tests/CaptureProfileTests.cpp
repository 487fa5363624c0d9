/*
 * Checks how a capture preset behaves on its own and through its archive: defaults, copies, old
 * layouts, device permissions, usage counting and the refusal of badly typed values. Several tests
 * start from everythingSet(), send the preset through roundTrip() and compare the result with
 * expectSameFields(). Where the stored form itself matters, a test parses the archive as a
 * property list, looks through its "$objects" table, and may edit an entry before unarchiving it
 * again. The fixture registers the preset classes before each test and clears the permission
 * answers and the usage counter afterwards, because both are static and would carry over into the
 * next test.
 */
#include "Common/CapturePresets/CaptureProfile.h"
#include "Common/CapturePresets/tests/PresetTestSupport.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/UserDefaults.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using Platform::Display::KeyCombo;
using PresetTest::roundTrip;

class CaptureProfileTest : public ::testing::Test {
protected:
    void SetUp() override { CaptureProfiles::registerAll(); }
    // Empty functions take the place of the ones a test installed. The counter of the metrics test
    // captures a local list by reference, so it must not stay installed once that test has
    // returned.
    void TearDown() override {
        CaptureDevicePermissions::setAnswers({}, {});
        CaptureProfile::setUsageCounter({});
    }

    // A preset with every field away from its default.
    static CaptureProfileRef everythingSet() {
        auto profile = CaptureProfile::profileWithCaptureType(CaptureProfile::Video);
        profile->isDefault = true;
        profile->captureDelay = 2.5;
        // The half in the height makes the comparison fail if the archive ever rounds rectangles
        // to whole numbers.
        profile->captureRect = QRectF(1, 2, 300, 400.5);
        profile->copyToClipboard = true;
        profile->captureCursor = false;
        profile->previewInEditor = false;
        // This switch and micAudioRecording have to be on here: the permission test can only see
        // them drop to false if they start as true.
        profile->startWithWebcam = true;
        profile->systemAudioRecording = true;
        profile->micAudioRecording = true;
        profile->setSelectionTask(
            SelectionTypeTask::taskWithSelectionType(SelectionTypeTask::Fullscreen));
        profile->addShareDestinationTask(
            ShareDestinationTask::taskWithShareGUID("guid", "YouTube"));
        // The task carries no effect. That is enough for the comparisons here, which look at a
        // task's class and operation and not at its effect.
        profile->addCaptureEffectTask(CaptureEffectsTask::taskWithEffect(nullptr));
        // Letters outside ASCII show that the name survives the archive as Unicode text.
        profile->profileName = QStringLiteral("Démo ✓");
        // Both numbers are looked up again in the raw archive by
        // TheArchiveUsesTheFormatsKeysAndKinds, so a change here needs the same change there.
        profile->hotkeyCombo = KeyCombo{23, 0x300};
        return profile;
    }
};

TEST_F(CaptureProfileTest, ANewPresetHasItsDefaultsAndAFreshIdentifier) {
    const CaptureProfile first;
    const CaptureProfile second;
    EXPECT_NE(first.identifier, second.identifier);
    EXPECT_EQ(first.identifier.size(), 36);
    EXPECT_EQ(first.captureType, 0);
    EXPECT_TRUE(first.captureCursor && first.previewInEditor && first.micAudioRecording);
    EXPECT_FALSE(first.copyToClipboard || first.startWithWebcam || first.systemAudioRecording ||
                 first.isDefault);
    EXPECT_EQ(first.captureDelay, 0);
    EXPECT_EQ(first.captureRect, QRectF(0, 0, 0, 0));
    EXPECT_FALSE(first.selectionTask());
    // The task lists are optionals. Comparing with an empty list passes only if the optional holds
    // a list, so a new preset has empty lists and not absent ones; taskNames() could not tell the
    // two apart.
    EXPECT_EQ(first.captureTasks, CaptureTaskList());
    EXPECT_EQ(first.captureEffectTasks, CaptureTaskList());
    // Name and hot key, by contrast, start with no value at all.
    EXPECT_FALSE(first.profileName || first.hotkeyCombo);

    // Choosing a type through the factory leaves the switches at the same defaults as plain
    // construction.
    const auto video = CaptureProfile::profileWithCaptureType(2);
    EXPECT_EQ(video->captureType, 2);
    EXPECT_TRUE(video->captureCursor && video->previewInEditor && video->micAudioRecording);
}

TEST_F(CaptureProfileTest, APresetKeepsEveryFieldThroughItsArchive) {
    const auto profile = everythingSet();
    Platform::Error error;
    const auto read = roundTrip(*profile, &error);
    // Stops the test here with the archiver's own error text, since the lines below dereference
    // the result.
    ASSERT_TRUE(read) << error.description().toStdString();
    EXPECT_EQ(read->className(), QStringLiteral("CaptureProfile"));
    PresetTest::expectSameFields(*read, *profile);
    // expectSameFields() compares tasks by class and operation only, so the title of the share
    // service needs its own check.
    EXPECT_EQ(read->captureTasks->first()->shareTask()->shareServiceTitle(),
              QStringLiteral("YouTube"));

    // The clear combination is a combination too, and an absent one stays absent.
    profile->hotkeyCombo = KeyCombo::clear();
    EXPECT_EQ(roundTrip(*profile)->hotkeyCombo, KeyCombo::clear());
    profile->hotkeyCombo.reset();
    EXPECT_FALSE(roundTrip(*profile)->hotkeyCombo);
}

// Pins the stored layout itself. A round trip alone would still pass if a key were renamed in both
// the writer and the reader, yet presets saved earlier would no longer be understood.
TEST_F(CaptureProfileTest, TheArchiveUsesTheFormatsKeysAndKinds) {
    const QByteArray data =
        Platform::KeyedArchiver::archivedData(Platform::toVariant(everythingSet()));
    // A keyed archive is a flat table: "$objects" lists every object, and objects refer to each
    // other by their index in it.
    const QVariantMap root = Platform::PropertyList::parse(data)->toMap();
    const QVariantList objects = root.value("$objects").toList();
    QVariantMap preset, combo;
    for (const QVariant& object : objects) {
        const QVariantMap entry = object.toMap();
        // The index of an object is not fixed, so the preset and the key combination are found by
        // a key that only they hold. The spelling of the keys is part of the format and has to
        // match to the letter.
        if (entry.contains("indentifierKey"))
            preset = entry;
        if (entry.contains("keyCode"))
            combo = entry;
    }
    ASSERT_FALSE(preset.isEmpty());
    for (const char* key :
         {"captureType", "captureRect", "copyToClipboard", "captureCursor", "previewEditor",
          "systemAudio", "micAudio", "captureDelayKey", "startWithWebcamKey", "profileNameKey",
          "captureTasksKey", "captureEffectcaTasksKey", "hotkeyKey", "isDefaultKey",
          "selectionTaskKey"})
        EXPECT_TRUE(preset.contains(key)) << key;
    // Number objects, not plain values: every one of these is a reference.
    for (const char* key : {"captureType", "captureDelayKey", "isDefaultKey"})
        EXPECT_EQ(preset.value(key).metaType(), QMetaType::fromType<Platform::PropertyListUid>())
            << key;
    ASSERT_EQ(combo.size(), 3); // "$class", "keyCode", "modifiers"
    // Follows a reference: the combination stores an index, and the number stands at that index in
    // the table. An index out of range gives an empty variant that reads as 0, so it fails the
    // checks for 23 and 0x300 instead of crashing.
    const auto number = [&](const char* key) {
        return objects.value(qsizetype(combo.value(key).value<Platform::PropertyListUid>().value));
    };
    EXPECT_EQ(number("keyCode").toLongLong(), 23);
    EXPECT_EQ(number("modifiers").toLongLong(), 0x300);
}

TEST_F(CaptureProfileTest, ACopySharesTheIdentifierTasksAndHotKeyButNotTheLists) {
    const auto profile = everythingSet();
    const auto copy = profile->copy();
    PresetTest::expectSameFields(*copy, *profile);
    // Compares pointers: the copy's list holds the very same task object.
    EXPECT_EQ(copy->captureTasks->first(), profile->captureTasks->first());
    // The copy's list now has two tasks while the original's still has one, so the list is
    // separate even though its tasks are shared.
    copy->addShareDestinationTask(ShareDestinationTask::taskWithShareService("Mail"));
    EXPECT_EQ(profile->captureTasks->size(), 1);
    // The selection task is the exception to the sharing. The copy has an object of its own, whose
    // type expectSameFields() has just found equal.
    EXPECT_NE(copy->selectionTask(), profile->selectionTask());
}

// Covers presets that keep their selection task at the head of the share list. After the round
// trip it has left that list; it becomes the selection only if the preset has none of its own, so
// Panoramic is taken over in the first case and gives way to Menu in the second.
TEST_F(CaptureProfileTest, AnOldSelectionTaskFirstAmongTheSharesBecomesTheSelection) {
    const struct {
        bool ownSelection;
        qint32 expected;
    } cases[] = {{false, SelectionTypeTask::Panoramic}, {true, SelectionTypeTask::Menu}};
    for (const auto& c : cases) {
        auto profile = CaptureProfile::profileWithCaptureType(1);
        // The list is assigned directly, which puts a selection task where share tasks normally
        // go.
        profile->captureTasks =
            CaptureTaskList{SelectionTypeTask::taskWithSelectionType(SelectionTypeTask::Panoramic),
                            ShareDestinationTask::taskWithShareService("Mail")};
        if (c.ownSelection)
            profile->setSelectionTask(
                SelectionTypeTask::taskWithSelectionType(SelectionTypeTask::Menu));
        const auto read = roundTrip(*profile);
        ASSERT_TRUE(read);
        ASSERT_TRUE(read->selectionTask());
        EXPECT_EQ(read->selectionTask()->selectionType(), c.expected);
        EXPECT_EQ(PresetTest::taskNames(read->captureTasks), QStringList{"ShareDestinationTask:1"});
    }
}

// The preset keeps both switches on throughout; only the answers change between the two round
// trips. The microphone coming back on in the second one shows that a refusal affects the preset
// read and not the one it came from.
TEST_F(CaptureProfileTest, WithoutMicrophoneOrCameraAccessThoseSwitchesReadOff) {
    auto profile = everythingSet();
    // The first answer is for the microphone, the second for the camera.
    CaptureDevicePermissions::setAnswers([] { return false; }, [] { return true; });
    auto read = roundTrip(*profile);
    EXPECT_FALSE(read->micAudioRecording);
    EXPECT_TRUE(read->startWithWebcam);
    CaptureDevicePermissions::setAnswers([] { return true; }, [] { return false; });
    read = roundTrip(*profile);
    EXPECT_TRUE(read->micAudioRecording);
    EXPECT_FALSE(read->startWithWebcam);
}

TEST_F(CaptureProfileTest, OldCaptureSettingsFillAPresetWithoutOne) {
    TestSupport::TemporaryFolder folder;
    Platform::UserDefaults shared(folder.file("shared.plist"));
    CaptureProfile profile;
    // A delay other than the default shows whether the old settings overwrite it.
    profile.captureDelay = 1.5;
    // With the delay switched off, the stored 5 is ignored and the preset keeps its 1.5. The other
    // old settings are absent at this point, so those switches keep their defaults too.
    shared.setBool(false, keySharedPref_UseDelayCapture);
    shared.setInteger(5, keySharedPref_DelayCaptureTime);
    profile.applyPreferencesFromOldCaptureUI(shared);
    EXPECT_EQ(profile.captureDelay, 1.5);
    EXPECT_TRUE(profile.captureCursor && profile.previewInEditor && profile.micAudioRecording);
    EXPECT_FALSE(profile.copyToClipboard || profile.systemAudioRecording);

    // The same stored 5 now counts and replaces 1.5.
    shared.setBool(true, keySharedPref_UseDelayCapture);
    // The old setting has the opposite sense: muted means that micAudioRecording becomes false.
    shared.setBool(true, keySharedPref_MuteAudio);
    shared.setBool(true, "copyCaptureToClipboard");
    shared.setBool(false, keySharedPref_CaptureCursor);
    profile.applyPreferencesFromOldCaptureUI(shared);
    EXPECT_EQ(profile.captureDelay, 5.0);
    EXPECT_FALSE(profile.micAudioRecording || profile.captureCursor);
    EXPECT_TRUE(profile.copyToClipboard);
}

TEST_F(CaptureProfileTest, GrabTextSelectionAndTypeMetrics) {
    QStringList counted;
    CaptureProfile::setUsageCounter([&](const QString& key, const QString& category) {
        counted << category + QLatin1Char('/') + key;
    });
    CaptureProfile profile;
    // Of the types 0 to 7, only 7 counts as grabbing text.
    for (qint32 type = 0; type <= 7; ++type) {
        profile.setSelectionTask(SelectionTypeTask::taskWithSelectionType(type));
        EXPECT_EQ(profile.hasGrabTextSelection(), type == 7) << type;
    }
    // Four presets report but only three entries are expected, so one of these types is not
    // counted. The list also fixes the order and the exact texts.
    for (qint32 type : {0, 1, 2, 5})
        CaptureProfile::profileWithCaptureType(type)->trackCaptureTypeMetrics();
    EXPECT_EQ(counted, (QStringList{"Capture Type/All-in-one", "Capture Type/Direct Image",
                                    "Capture Type/Direct Video"}));
}

TEST_F(CaptureProfileTest, ARepeatLastPresetKeepsRegionsAndAKnownChoice) {
    auto repeat = RepeatLastCaptureProfile::withCaptureProfile(*everythingSet());
    repeat->lastRegions = {QRectF(0, 0, 10, 20), QRectF(5, 5, 1, 1)};
    repeat->lastChoice = RepeatLastCaptureProfile::PanoramicChoice;
    const auto read = roundTrip<RepeatLastCaptureProfile>(*repeat);
    ASSERT_TRUE(read);
    // This compares the fields of the base class only, so regions and choice are checked
    // separately below.
    PresetTest::expectSameFields(*read, *repeat);
    EXPECT_EQ(read->lastRegions, repeat->lastRegions);
    EXPECT_EQ(read->lastChoice, 3);

    // copy() hands back a base class reference; the cast shows that the object behind it is still
    // a repeat-last preset.
    const auto copy = std::dynamic_pointer_cast<RepeatLastCaptureProfile>(repeat->copy());
    ASSERT_TRUE(copy);
    // A copy starts without the remembered regions and choice, although it keeps the identifier.
    EXPECT_TRUE(copy->lastRegions.isEmpty());
    EXPECT_EQ(copy->lastChoice, 0);
    EXPECT_EQ(copy->identifier, repeat->identifier);

    // A choice outside 0…3 is none; regions that are missing are none; regions of another
    // kind are refused.
    const QByteArray data = Platform::KeyedArchiver::archivedData(Platform::toVariant(repeat));
    // Unarchives the preset after one change to its stored entry. Each call parses the untouched
    // data again, so edits do not add up, and the result is null if the unarchiver refuses the
    // archive.
    const auto edited = [&](const std::function<void(QVariantMap&)>& edit) {
        QVariantMap root = Platform::PropertyList::parse(data)->toMap();
        QVariantList objects = root.value("$objects").toList();
        for (QVariant& object : objects) {
            // The table also holds strings, numbers and other objects; only the preset's entry has
            // "LastChoice".
            if (object.metaType() != QMetaType::fromType<QVariantMap>() ||
                !object.toMap().contains("LastChoice"))
                continue;
            // toMap() returns a copy, so the edited entry has to be stored back into the table.
            QVariantMap entry = object.toMap();
            edit(entry);
            object = entry;
        }
        root.insert("$objects", objects);
        Platform::KeyedUnarchiver::Options options;
        options.allowedClasses = CaptureProfiles::allowedClasses();
        return Platform::KeyedUnarchiver::unarchivedObjectAs<RepeatLastCaptureProfile>(
            Platform::PropertyList::serialize(root, Platform::PropertyListFormat::Binary), options);
    };
    for (qint64 choice : {7LL, -1LL})
        EXPECT_EQ(edited([&](QVariantMap& e) { e.insert("LastChoice", choice); })->lastChoice, 0)
            << choice;
    const auto withoutRegions = edited([](QVariantMap& e) { e.remove("LastRegions"); });
    ASSERT_TRUE(withoutRegions);
    EXPECT_TRUE(withoutRegions->lastRegions.isEmpty());
    // The borrowed value refers to the identifier's text, so the regions now point at a string.
    // Unlike a missing key or a choice out of range, this makes the whole preset fail to load.
    EXPECT_FALSE(
        edited([&](QVariantMap& e) { e.insert("LastRegions", e.value("indentifierKey")); }));
}

// A value of the wrong kind must not quietly turn into a default: the whole archive is refused,
// and the error names the key so that the cause can be found.
TEST_F(CaptureProfileTest, ValuesOfTheWrongKindAreRefused) {
    const QByteArray data =
        Platform::KeyedArchiver::archivedData(Platform::toVariant(everythingSet()));
    QVariantMap root = Platform::PropertyList::parse(data)->toMap();
    QVariantList objects = root.value("$objects").toList();
    for (QVariant& object : objects) {
        if (object.metaType() != QMetaType::fromType<QVariantMap>() ||
            !object.toMap().contains("captureType"))
            continue;
        QVariantMap entry = object.toMap();
        entry.insert("captureType", entry.value("indentifierKey")); // a string where a number goes
        object = entry;
    }
    root.insert("$objects", objects);
    Platform::KeyedUnarchiver::Options options;
    options.allowedClasses = CaptureProfiles::allowedClasses();
    Platform::Error error;
    EXPECT_FALSE(Platform::KeyedUnarchiver::unarchivedObject(
        Platform::PropertyList::serialize(root, Platform::PropertyListFormat::Binary), options,
        &error));
    EXPECT_TRUE(error.message.contains("captureType")) << error.message.toStdString();
}

} // namespace
