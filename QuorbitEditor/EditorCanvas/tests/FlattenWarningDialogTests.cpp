// The flatten warning: when it asks, what its buttons answer, and which "do not show again"
// it keeps.
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "QuorbitEditor/EditorCanvas/FlattenWarningDialog.h"

#include <gtest/gtest.h>

namespace {

// The alert script, the recorded alerts and the two stored keys belong to the whole process, so
// they are cleared around each test; otherwise a kept "do not show again" would silence the alert
// in the next one.
class FlattenWarning : public ::testing::Test {
protected:
    void SetUp() override {
        reset();
        // The script reads the fixture's answer when the alert is shown, so a test picks a button
        // by assigning it before the call.
        Platform::Alert::setTestScript([this](const Platform::Alert&) { return answer; });
        Platform::Alert::clearRecordedAlerts();
    }
    void TearDown() override {
        // The script holds a pointer to this fixture and must be gone before the fixture is
        // destroyed.
        Platform::Alert::setTestScript({});
        reset();
    }
    static void reset() {
        auto& defaults = Platform::UserDefaults::standardUserDefaults();
        defaults.removeObjectForKey(FlattenWarningDialog::suppressFlattenWarningKey());
        defaults.removeObjectForKey(FlattenWarningDialog::suppressInfoFlattenWarningKey());
    }
    static bool stored(const QString& key) {
        return Platform::UserDefaults::standardUserDefaults().boolForKey(key);
    }
    // The answer the completion got; it runs before the call returns.
    static std::optional<bool> ask(const FlattenWarningDialog& dialog) {
        // Stays empty if the completion does not run, so a missing answer equals neither true nor
        // false and fails either check.
        std::optional<bool> proceed;
        dialog.showWarningDialogWithCompletion([&](bool answer) { proceed = answer; });
        return proceed;
    }

    Platform::Alert::Answer answer;
};

} // namespace

TEST_F(FlattenWarning, TheAskingAlertGoesOnOnlyWithFlattenAllAndKeepsDoNotShowOnlyThen) {
    const FlattenWarningDialog dialog(3);
    EXPECT_EQ(dialog.messageText(), "To continue, objects must be flattened on the canvas");
    EXPECT_EQ(dialog.infoText(), "Flattened objects cannot be moved or edited.");
    const struct {
        int button;
        bool ticked;
        bool proceeds;
        bool keeps;
    } rows[] = {
        {Platform::Alert::kSecondButtonReturn, false, false, false},
        // Ticked with "Don't Flatten": kept, it would refuse every later flatten unasked.
        {Platform::Alert::kSecondButtonReturn, true, false, false},
        {Platform::Alert::kFirstButtonReturn, false, true, false},
        {Platform::Alert::kFirstButtonReturn, true, true, true},
    };
    for (const auto& row : rows) {
        // Makes the rows independent: after a ticked "Flatten All" the next row would be answered
        // without an alert. Nothing is reset after the last row, whose kept key the end of the
        // test needs.
        reset();
        Platform::Alert::clearRecordedAlerts();
        answer = {row.button, row.ticked};
        EXPECT_EQ(ask(dialog), row.proceeds) << row.button << " ticked " << row.ticked;
        ASSERT_EQ(Platform::Alert::recordedAlerts().size(), 1);
        const Platform::Alert shown = Platform::Alert::recordedAlerts().first();
        EXPECT_EQ(shown.buttons, QStringList({"Flatten All", "Don't Flatten"}));
        EXPECT_TRUE(shown.showsSuppressionButton);
        EXPECT_EQ(shown.style, Platform::Alert::Style::Informational);
        EXPECT_EQ(stored(FlattenWarningDialog::suppressInfoFlattenWarningKey()), row.keeps);
        EXPECT_FALSE(stored(FlattenWarningDialog::suppressFlattenWarningKey()))
            << "the other alert's key";
    }
    // Kept: the next question is answered at once.
    Platform::Alert::clearRecordedAlerts();
    // The script would now refuse, so a true answer can come only from the stored key.
    answer = {Platform::Alert::kSecondButtonReturn, false};
    EXPECT_EQ(ask(dialog), true);
    EXPECT_TRUE(Platform::Alert::recordedAlerts().isEmpty());
}

TEST_F(FlattenWarning, NothingToFlattenAndTheInformingAlert) {
    // With a count of zero the completion still runs, and gets true without a question.
    EXPECT_EQ(ask(FlattenWarningDialog(0)), true);
    EXPECT_TRUE(Platform::Alert::recordedAlerts().isEmpty());

    // The last argument turns the question into a notice with a single button. It keeps its tick
    // under the other key, so silencing one alert leaves the other in place.
    const FlattenWarningDialog info(2, "Objects will be flattened",
                                    "They become part of the image.", true);
    answer = {Platform::Alert::kFirstButtonReturn, true};
    EXPECT_EQ(ask(info), true);
    ASSERT_EQ(Platform::Alert::recordedAlerts().size(), 1);
    EXPECT_EQ(Platform::Alert::recordedAlerts().first().buttons, QStringList({"OK"}));
    EXPECT_EQ(Platform::Alert::recordedAlerts().first().messageText, "Objects will be flattened");
    EXPECT_TRUE(stored(FlattenWarningDialog::suppressFlattenWarningKey()));
    EXPECT_FALSE(stored(FlattenWarningDialog::suppressInfoFlattenWarningKey()));
    Platform::Alert::clearRecordedAlerts();
    EXPECT_EQ(ask(info), true);
    EXPECT_TRUE(Platform::Alert::recordedAlerts().isEmpty());
}
