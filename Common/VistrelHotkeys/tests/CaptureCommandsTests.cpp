// The capture helper's command line: which arguments ask which capture, what a wrong one
// says, and the command a desktop shortcut runs for each key.
#include "Common/VistrelHotkeys/CaptureCommands.h"
#include "Common/VistrelHotkeys/KeyboardPrefController.h"

#include <gtest/gtest.h>

namespace {

// The program name goes first, as in an application's argument list, so the parser meets the
// options at the same positions as in a real start.
QStringList argv(std::initializer_list<const char*> words) {
    QStringList list{QStringLiteral("VistrelHelper2019")};
    for (const char* word : words)
        list << QString::fromUtf8(word);
    return list;
}

} // namespace

// Each row expects one of three outcomes: no capture, a kind, or an error. Both spellings, with a
// space and with an equals sign, are accepted. Names are case sensitive, and an empty name after
// the equals sign is an unknown kind, while a bare --capture is a missing one.
TEST(CaptureCommands, TheArgumentsAskOneCaptureOrNoneAndAWrongOneSaysWhatIsAllowed) {
    const struct {
        QStringList arguments;
        const char* kind;  // null: no capture asked
        const char* error; // a part of the message; null: none
    } cases[] = {
        {argv({}), nullptr, nullptr},
        // Qt's own options reach the application untouched.
        {argv({"-platform", "xcb"}), nullptr, nullptr},
        {argv({"--capture", "region"}), "region", nullptr},
        {argv({"--capture=fullscreen"}), "fullscreen", nullptr},
        {argv({"-platform", "xcb", "--capture", "video"}), "video", nullptr},
        {argv({"--capture"}), nullptr, "--capture needs a kind"},
        {argv({"--capture", "regions"}), nullptr, "Unknown capture kind \u201cregions\u201d"},
        {argv({"--capture", "Region"}), nullptr, "Unknown capture kind"},
        {argv({"--capture="}), nullptr, "Unknown capture kind \u201c\u201d"},
        {argv({"--capture", "region", "--capture", "window"}), nullptr, "Only one capture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CaptureCommands::Request request = CaptureCommands::parseArguments(c.arguments);
        if (c.error) {
            EXPECT_TRUE(request.error.contains(QString::fromUtf8(c.error)))
                << request.error.toStdString();
            // Every refusal lists what may be asked.
            EXPECT_TRUE(request.error.contains(
                QStringLiteral("region|all-in-one|image|window|fullscreen|menu|video|start-pause|"
                               "repeat")))
                << request.error.toStdString();
            // A refused row ends here, so its request.kind is not checked.
            continue;
        }
        EXPECT_TRUE(request.error.isEmpty()) << request.error.toStdString();
        // This has to stop the test on a mismatch, because the name is read through the optional
        // below.
        ASSERT_EQ(request.kind.has_value(), c.kind != nullptr);
        if (c.kind) {
            EXPECT_EQ(request.kind->name, QString::fromLatin1(c.kind));
        }
    }
}

TEST(CaptureCommands, EveryKeyOfThePaneHasTheCommandOfItsOwnModeAndNoOtherKeyHasOne) {
    const struct {
        quint32 mode;
        const char* kind;
    } keys[] = {
        {5, "region"}, {11, "all-in-one"}, {0, "image"},          {1, "window"},
        {4, "menu"},   {2, "video"},       {1000, "start-pause"}, {10, "repeat"},
    };
    // A mode added to kModes fails here until it gets a row with its command.
    ASSERT_EQ(std::size(keys), KeyboardPrefController::kModes.size());
    for (const auto& key : keys) {
        SCOPED_TRACE(key.mode);
        // The lookup goes from mode to kind, and the name then has to lead back to an equal kind,
        // so a desktop shortcut's command reaches the mode of its key.
        const auto kind = CaptureCommands::kindForMode(key.mode);
        ASSERT_TRUE(kind);
        EXPECT_EQ(kind->name, QString::fromLatin1(key.kind));
        EXPECT_EQ(kind->mode, CaptureModes::Mode(key.mode));
        // A name reads back as the same kind.
        EXPECT_EQ(CaptureCommands::kindNamed(kind->name), kind);
    }
    // Web-page paste and the webcam switch belong to a running capture's own windows.
    EXPECT_FALSE(CaptureCommands::kindForMode(6));
    EXPECT_FALSE(CaptureCommands::kindForMode(999));
    const auto fullscreen = CaptureCommands::kindNamed(QStringLiteral("fullscreen"));
    ASSERT_TRUE(fullscreen);
    // This kind can be asked for by name but carries no mode, so kindForMode has no mode to find
    // it by.
    EXPECT_FALSE(fullscreen->mode);
}

// A plain path stays bare, while a space, a quote or a dollar sign puts the whole path in single
// quotes, where a shell expands nothing. A quote inside closes the quoting, adds an escaped quote
// and opens it again, so it's becomes 'it'\''s'.
TEST(CaptureCommands, TheCommandLineQuotesAProgramPathAShellWouldSplit) {
    const struct {
        const char* program;
        const char* command;
    } cases[] = {
        {"/opt/vistrel/libexec/LoginItems/VistrelHelper2019",
         "/opt/vistrel/libexec/LoginItems/VistrelHelper2019 --capture image"},
        {"/home/a b/VistrelHelper2019", "'/home/a b/VistrelHelper2019' --capture image"},
        {"/home/it's/VistrelHelper2019", "'/home/it'\\''s/VistrelHelper2019' --capture image"},
        {"/home/$HOME/x", "'/home/$HOME/x' --capture image"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            CaptureCommands::commandLine(QString::fromUtf8(c.program), QStringLiteral("image")),
            QString::fromUtf8(c.command));
}
