/*
 * Shared helpers for the preset tests: an archive round trip, comparisons of presets and task
 * lists, and a fixture for hot keys. roundTrip() produces a second preset from a first, and
 * expectSameFields() then compares the two, using taskNames() for the lists. The fixture keeps its
 * files in a temporary folder, so tests do not touch the user's own presets or settings.
 */
#pragma once

#include "Common/CapturePresets/CaptureProfile.h"
#include "Common/CapturePresets/CaptureProfileArchiver.h"
#include "Common/CapturePresets/CaptureProfileHotkeys.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Desktop/Alert.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace PresetTest {

// Archives the preset and reads it back as T. The preset must be owned by a shared_ptr, because
// shared_from_this() throws for one on the stack. Both steps report through the same error, and
// the result is null if reading fails, so check it before use.
template <typename T = CaptureProfile>
std::shared_ptr<T> roundTrip(const CaptureProfile& profile, Platform::Error* error = nullptr) {
    const QByteArray data = Platform::KeyedArchiver::archivedData(
        Platform::toVariant(std::const_pointer_cast<Platform::Object>(profile.shared_from_this())),
        error);
    Platform::KeyedUnarchiver::Options options;
    options.allowedClasses = CaptureProfiles::allowedClasses();
    return Platform::KeyedUnarchiver::unarchivedObjectAs<T>(data, options, error);
}

// The tasks of a list as "class:operation" texts, for comparing lists of distinct objects.
inline QStringList taskNames(const std::optional<CaptureTaskList>& tasks) {
    QStringList names;
    // An absent list gives the same result as an empty one. A list with one share task gives
    // "ShareDestinationTask:1".
    for (const auto& task : tasks.value_or(CaptureTaskList()))
        names << task->className() + QLatin1Char(':') +
                     QString::number(task->captureTaskOperation());
    return names;
}

// Every field of two presets agrees.
inline void expectSameFields(const CaptureProfile& a, const CaptureProfile& b) {
    EXPECT_EQ(a.identifier, b.identifier);
    EXPECT_EQ(a.isDefault, b.isDefault);
    EXPECT_EQ(a.captureType, b.captureType);
    EXPECT_EQ(a.captureDelay, b.captureDelay);
    EXPECT_EQ(a.captureRect, b.captureRect);
    EXPECT_EQ(a.copyToClipboard, b.copyToClipboard);
    EXPECT_EQ(a.captureCursor, b.captureCursor);
    EXPECT_EQ(a.previewInEditor, b.previewInEditor);
    EXPECT_EQ(a.startWithWebcam, b.startWithWebcam);
    EXPECT_EQ(a.systemAudioRecording, b.systemAudioRecording);
    EXPECT_EQ(a.micAudioRecording, b.micAudioRecording);
    // Presence is compared first, and the types only if both presets have a task, so a mismatch is
    // reported without dereferencing null.
    EXPECT_EQ(bool(a.selectionTask()), bool(b.selectionTask()));
    if (a.selectionTask() && b.selectionTask()) {
        EXPECT_EQ(a.selectionTask()->selectionType(), b.selectionTask()->selectionType());
    }
    // Details inside a task, such as a share title, are not compared.
    EXPECT_EQ(taskNames(a.captureTasks), taskNames(b.captureTasks));
    EXPECT_EQ(taskNames(a.captureEffectTasks), taskNames(b.captureEffectTasks));
    EXPECT_EQ(a.profileName, b.profileName);
    EXPECT_EQ(a.hotkeyCombo, b.hotkeyCombo);
}

// Preset hot keys over a folder of the test's own: the saved presets, the own and shared
// stores, and no alert waiting for an answer.
class HotkeyFixture : public ::testing::Test {
protected:
    void SetUp() override {
        CaptureProfiles::registerAll();
        // Answers every alert at once with a default answer. The script is static, so TearDown()
        // removes it.
        Platform::Alert::setTestScript(
            [](const Platform::Alert&) { return Platform::Alert::Answer{}; });
        archiver = std::make_unique<CaptureProfileArchiver>(folder.file("saved"),
                                                            folder.file("current"), own);
        // The hot keys are built on the archiver, which therefore has to exist first.
        hotkeys = std::make_unique<CaptureProfileHotkeys>(modes, *archiver);
    }
    void TearDown() override { Platform::Alert::setTestScript({}); }

    // The order of the members matters: the stores take their paths from the folder, and the modes
    // use the shared store. Destruction runs the other way, so the hot keys go first and the
    // folder last.
    TestSupport::TemporaryFolder folder;
    Platform::UserDefaults own{folder.file("own.plist")};
    Platform::UserDefaults shared{folder.file("shared.plist")};
    HotkeyManager modes{shared};
    std::unique_ptr<CaptureProfileArchiver> archiver;
    std::unique_ptr<CaptureProfileHotkeys> hotkeys;
};

} // namespace PresetTest
