// The editor's rules for other running versions, its relaunch, its launch arguments and the
// keep-running question.
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "QuorbitEditor/App/CaptureHelperLauncher.h"
#include "QuorbitEditor/App/CaptureUIController.h"
#include "QuorbitEditor/App/EditorAppDelegate.h"
#include "QuorbitEditor/App/SideBySideCheck.h"
#include "QuorbitEditor/Shell/UpdateClient.h"

#include "TestSupport/LocalHttpServer.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using App = SideBySideCheck::RunningApp;
using namespace std::chrono_literals;

namespace {

// Identifier, name and version of each kind of program, all from 2018, so that they count as other
// versions. The editor's identifier has a capital K where the others have a small one, and this
// matters because identifiers are compared with case.
const App kOtherEditor{"com.Korvane.Vistrel2018", "Vistrel", "2018.3.2"};
const App kOtherHelper{"com.korvane.vistrel.capturehelper2018", "VistrelHelper2018", "2018.3.2"};
const App kOtherRecorder{"com.korvane.VistrelRecorder2018", "VistrelRecorder", "2018.3.2"};
const App kOtherScript{"com.korvane.vistrel.VistrelAppleScriptExecutor2018",
                       "VistrelAppleScriptExecutor", "2018.3.2"};

// A desktop whose other version quits after `quitsAfter` of the check's waits, or never.
struct ScriptedDesktop : SideBySideCheck::Environment {
    QList<App> apps;
    // Counted in waits, not in time. A negative value means that the programs never quit, and 0
    // would mean that they are gone from the start.
    int quitsAfter = -1;
    bool answerContinue = true;
    QList<App> terminated, forced;
    QStringList prompts, notifications;
    std::chrono::milliseconds waited{0};
    int waits = 0;

    QList<App> runningApplications() override {
        // With quitsAfter at 30 the programs are listed until 30 waits have been made and are gone
        // from then on. terminate() has no influence on this, so a test decides on its own whether
        // the request succeeds.
        return quitsAfter >= 0 && waits >= quitsAfter ? QList<App>() : apps;
    }
    // Polite and forced requests are kept in separate lists, so a test can tell which way was
    // taken.
    void terminate(const QList<App>& list) override { terminated << list; }
    void forceTerminate(const QList<App>& list) override { forced << list; }
    bool prompt(const QString& message, const QString& informative) override {
        prompts << message << informative;
        return answerContinue;
    }
    void notify(const QString& title, const QString& detail) override {
        notifications << title << detail;
    }
    // Returns at once and only adds up the time, so a wait of many seconds costs the test nothing
    // and its exact length can be checked.
    void wait(std::chrono::milliseconds duration) override {
        waited += duration;
        ++waits;
    }
};

} // namespace

TEST(SideBySideCheck, EachFamilyCountsOtherVersionsAndNeverThisOne) {
    struct Row {
        const char* identifier;
        bool editor, helper, recorder, script;
    };
    // Each family is tried with the 2019 identifier, which must not count, and with one of another
    // year. Both older and newer years count as different: 2017 and 2018 as well as 2020.
    const Row rows[] = {
        {"com.Korvane.Vistrel2019", false, false, false, false},
        {"com.Korvane.Vistrel2018", true, false, false, false},
        {"com.korvane.vistrel.capturehelper2019", false, false, false, false},
        {"com.korvane.vistrel.capturehelper2018", false, true, false, false},
        {"com.korvane.VistrelRecorder2019", false, false, false, false},
        {"com.korvane.VistrelRecorder2020", false, false, true, false},
        {"com.korvane.vistrel.VistrelAppleScriptExecutor2019", false, false, false, false},
        {"com.korvane.vistrel.VistrelAppleScriptExecutor2017", false, false, false, true},
        // Compared case-sensitively: another spelling is no family member.
        {"com.korvane.Vistrel2018", false, false, false, false},
        {"com.Korvane.vistrel.capturehelper2018", false, false, false, false},
        {"org.example.Other", false, false, false, false},
    };
    for (const Row& row : rows) {
        const QString id = QString::fromLatin1(row.identifier);
        SCOPED_TRACE(row.identifier);
        EXPECT_EQ(SideBySideCheck::isDifferentEditorRunning(id), row.editor);
        EXPECT_EQ(SideBySideCheck::isDifferentHelperRunning(id), row.helper);
        EXPECT_EQ(SideBySideCheck::isDifferentRecorderRunning(id), row.recorder);
        EXPECT_EQ(SideBySideCheck::isDifferentScriptExecutorRunning(id), row.script);
        // This one question covers all four families, so it must be true exactly when one of the
        // four checks is.
        EXPECT_EQ(SideBySideCheck::shouldTerminateAppID(id),
                  row.editor || row.helper || row.recorder || row.script);
    }
}

TEST(SideBySideCheck, OutcomesByWhatRunsAndWhatTheUserAnswers) {
    // The outcomes differ in which calls reach the desktop: AutoQuit forces the programs to quit
    // without asking, Recording only notifies, Cancelled asks and then stops, and the last two
    // ask, request a quit and wait.
    enum class Expect { AutoQuit, Recording, Cancelled, QuitInTime, QuitFailed };
    struct Row {
        const char* name;
        QList<App> apps;
        bool answerContinue;
        int quitsAfter;
        Expect expect;
        bool goesOn;
    };
    // What runs decides the path. Recorders and script executors by themselves are closed without
    // a question, in any combination. A recorder next to a helper is taken as a recording in
    // progress and refused at once. An editor leads to the question, and only after Continue does
    // the number of waits matter.
    const Row rows[] = {
        {"only a recorder", {kOtherRecorder}, true, -1, Expect::AutoQuit, true},
        {"only a script executor", {kOtherScript}, true, -1, Expect::AutoQuit, true},
        {"recorder and script executor",
         {kOtherScript, kOtherRecorder},
         true,
         -1,
         Expect::AutoQuit,
         true},
        {"helper and recorder: recording",
         {kOtherHelper, kOtherRecorder},
         true,
         -1,
         Expect::Recording,
         false},
        {"editor and helper, Cancel",
         {kOtherEditor, kOtherHelper},
         false,
         -1,
         Expect::Cancelled,
         false},
        // An editor with unsaved work takes seconds to quit, not a tenth of one.
        {"editor quits after 3 s",
         {kOtherEditor, kOtherHelper},
         true,
         30,
         Expect::QuitInTime,
         true},
        {"editor never quits", {kOtherEditor}, true, -1, Expect::QuitFailed, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedDesktop desktop;
        desktop.apps = row.apps;
        desktop.answerContinue = row.answerContinue;
        desktop.quitsAfter = row.quitsAfter;
        // The same programs are passed in and reported by the desktop, and the answer says whether
        // this version may go on starting.
        EXPECT_EQ(SideBySideCheck::terminateExistingVistrels(row.apps, desktop), row.goesOn);
        // Force is used in the AutoQuit case alone, on the whole list in its given order. An
        // editor that will not quit is never forced, as its captures may be unsaved.
        EXPECT_EQ(desktop.forced, row.expect == Expect::AutoQuit ? row.apps : QList<App>());
        EXPECT_EQ(desktop.prompts.isEmpty(),
                  row.expect == Expect::AutoQuit || row.expect == Expect::Recording);
        // A quit is requested only after Continue, so neither Cancel nor a recording may leave
        // anything in this list.
        EXPECT_EQ(desktop.terminated.isEmpty(),
                  row.expect != Expect::QuitInTime && row.expect != Expect::QuitFailed);
        switch (row.expect) {
        case Expect::Recording:
            EXPECT_EQ(desktop.notifications,
                      (QStringList{"Vistrel 2019 couldn't start",
                                   "A recording is in progress, please stop your recording, quit "
                                   "any running version of Vistrel and try again."}));
            break;
        case Expect::QuitFailed:
            EXPECT_EQ(desktop.notifications,
                      (QStringList{"Vistrel 2019 couldn't start",
                                   "Please quit any running version of Vistrel and try again."}));
            // The waits have to add up to the grace period exactly: giving up earlier would cut a
            // slow editor short, going on longer would hold up the start.
            EXPECT_EQ(desktop.waited, SideBySideCheck::kQuitGrace);
            break;
        case Expect::QuitInTime:
            EXPECT_TRUE(desktop.notifications.isEmpty());
            // The programs are gone after 30 waits and the total is 3000 ms, so each wait lasts
            // 100 ms and the check stops at the first look that finds nothing running.
            EXPECT_EQ(desktop.waited, 3000ms);
            break;
        default:
            EXPECT_TRUE(desktop.notifications.isEmpty());
        }
    }
}

TEST(SideBySideCheck, TheQuestionNamesTheOtherVersionOrTheBareName) {
    EXPECT_EQ(SideBySideCheck::promptMessage({kOtherEditor, kOtherHelper}),
              "Vistrel 2018.3.2 is already running.");
    // The helper's name contains "VistrelHelper"; a recorder alone gives no version.
    EXPECT_EQ(SideBySideCheck::promptMessage({kOtherRecorder, kOtherHelper}),
              "Vistrel 2018.3.2 is already running.");
    // With no program to take a version from, the sentence falls back to the bare name and leaves
    // no gap where the number would be.
    EXPECT_EQ(SideBySideCheck::promptMessage({}), "Vistrel is already running.");
    EXPECT_EQ(SideBySideCheck::promptInformativeText(),
              "Click Continue to quit the current version and open Vistrel 2019. If you have any "
              "unsaved captures, please save them before closing.");
    // This is the year that the identifiers in the first test are measured against; those rows and
    // the texts here depend on it.
    EXPECT_EQ(SideBySideCheck::majorVersion(), "2019");
}

TEST(RelaunchVistrel, ThePathIsAnArgumentAndNeverShellText) {
    TestSupport::TemporaryFolder folder;
    // A program path a shell would read as several commands.
    const QString dir = folder.file("a'b; touch pwned; $(touch pwned2) \"q\"");
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString program = dir + "/Vistrel2019";
    // This file appears only if the program at the awkward path really ran, so it proves the
    // relaunch and not just a shell that ended well.
    const QString marker = folder.file("relaunched");
    TestSupport::writeFile(program, QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
    // The script needs the owner's execute permission, or the shell could find it but not start
    // it.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QStringList command = RelaunchVistrel::relaunchCommand(program);
    // The third of the four parts is the text the shell interprets, and the path must not occur in
    // it. If it did, the quote and the semicolons in the folder's name would be read as shell
    // syntax.
    ASSERT_EQ(command.size(), 4);
    EXPECT_FALSE(command.at(2).contains(program));
    QProcess shell;
    // Any `touch pwned` that did get run would write into the working directory, so this is set to
    // the folder where the last two checks look.
    shell.setWorkingDirectory(folder.path());
    shell.start(command.first(), command.mid(1));
    // The marker is looked for as soon as the shell has ended, so the program must have run by
    // then.
    ASSERT_TRUE(shell.waitForFinished(10000));
    EXPECT_EQ(shell.exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(marker));
    EXPECT_FALSE(QFileInfo::exists(folder.file("pwned")));
    EXPECT_FALSE(QFileInfo::exists(folder.file("pwned2")));
}

TEST(LaunchWindowArgument, MalformedRequestsAreIgnoredAndLogged) {
    using Launch = EditorAppDelegate::LaunchWindow;
    // The option and its value form a single argument with one space between them. An unknown
    // name, a missing value or a second space gives None and a log message, while
    // "-launchWindowEditor" is simply not this option and passes without one.
    struct Row {
        QStringList arguments;
        Launch window;
        const char* logged; // empty: nothing logged
    };
    const Row rows[] = {
        {{"Vistrel2019", "-launchWindow Bogus (null)"},
         Launch::None,
         "Ignored the launch argument \"-launchWindow Bogus (null)\""},
        // The value as an argument of its own is not read as the value.
        {{"Vistrel2019", "-launchWindow", "Editor"},
         Launch::None,
         "Ignored the launch argument \"-launchWindow\": no window named"},
        {{"Vistrel2019", "-launchWindow  Editor"},
         Launch::None,
         "Ignored the launch argument \"-launchWindow  Editor\""},
        {{"Vistrel2019", "-launchWindow CapturePreferences (null)"},
         Launch::CapturePreferences,
         ""},
        {{"Vistrel2019", "-launchWindowEditor"}, Launch::None, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments.join(" | ").toStdString());
        // A new capture for each row, so that a message from one row cannot count for the next.
        TestSupport::LogCapture log;
        EXPECT_EQ(EditorAppDelegate::parseLaunchWindow(row.arguments).window, row.window);
        // Looks at the first character, which is the terminator in an empty text. Otherwise the
        // log must hold exactly this one message.
        if (*row.logged)
            EXPECT_EQ(log.messages(), QStringList{QString::fromUtf8(row.logged)});
        else
            EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join("\n").toStdString();
    }
}

TEST(KeepHelperRunningController, TheQuestionAtQuitByAnswerAndCheckBox) {
    // Two stores are involved: the editor's own settings remember that the question is suppressed,
    // while the wish to keep the helper running is in the shared settings.
    auto& own = Platform::UserDefaults::standardUserDefaults();
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    struct Row {
        const char* name;
        bool suppressedBefore;
        bool keptBefore;
        int answer; // 0: no question expected
        bool tick;
        bool quits;
        bool keptAfter;
        bool launched;
    };
    // Only the first button keeps the helper and launches it, and only Cancel stops the quit. In
    // the last two rows no question is asked and the quit goes ahead; with the setting already on,
    // the helper is not launched a second time.
    const Row rows[] = {
        {"Run in Background", false, false, Platform::Alert::kFirstButtonReturn, false, true, true,
         true},
        {"Quit", false, false, Platform::Alert::kSecondButtonReturn, false, true, false, false},
        {"Cancel", false, false, Platform::Alert::kThirdButtonReturn, false, false, false, false},
        {"Cancel with the box ticked", false, false, Platform::Alert::kThirdButtonReturn, true,
         false, false, false},
        {"suppressed", true, false, 0, false, true, false, false},
        {"kept running", false, true, 0, false, true, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both settings are written for every row, because the answer given in the row before may
        // have changed them.
        own.setBool(row.suppressedBefore, QLatin1String(KeepHelperRunningController::kSuppressKey));
        shared.setBool(row.keptBefore, QStringLiteral("keepHelperAlwaysRunning"));
        Platform::Alert::clearRecordedAlerts();
        // Answers the alert in place of a user, with the row's button and the state of its check
        // box.
        Platform::Alert::setTestScript([&row](const Platform::Alert&) {
            return Platform::Alert::Answer{row.answer, row.tick};
        });
        int launches = 0;
        EXPECT_EQ(KeepHelperRunningController::nagIfNeeded([&launches] { ++launches; }), row.quits);
        const QList<Platform::Alert> shown = Platform::Alert::recordedAlerts();
        // The script refers to `row`, so it is removed before the ASSERT below, which could leave
        // the test and let a later alert use a row that no longer exists.
        Platform::Alert::setTestScript({});
        ASSERT_EQ(shown.size(), row.answer ? 1 : 0);
        if (row.answer) {
            EXPECT_EQ(shown[0].messageText, "Keep Vistrel running in the background?");
            EXPECT_EQ(shown[0].buttons, (QStringList{"Run in Background", "Quit", "Cancel"}));
            EXPECT_TRUE(shown[0].showsSuppressionButton);
            // The box is remembered whatever was pressed.
            EXPECT_EQ(own.boolForKey(QLatin1String(KeepHelperRunningController::kSuppressKey)),
                      row.tick);
        }
        // Checked for every row, asked or not: the two rows without a question must leave the
        // setting as it was.
        EXPECT_EQ(shared.boolForKey(QStringLiteral("keepHelperAlwaysRunning")), row.keptAfter);
        EXPECT_EQ(launches, row.launched ? 1 : 0);
    }
}

TEST(PreferencesWindowRequests, TheHelpersUpdateCheckRunsTheEditorsUpdateClient) {
    TestSupport::TemporaryFolder folder;
    // Kept in a file of its own inside the temporary folder, so the client neither reads nor
    // changes the editor's real settings.
    Platform::UserDefaults defaults(folder.file("editor.plist"));
    TestSupport::LocalHttpServer server;
    // The feed offers 2020.0.1 to a client that calls itself 2019.2.0, so the check has an update
    // to report.
    server.route("/feed.json",
                 {R"({"items": [{"version": "2020.0.1", "infoURL": "https://example.invalid/"}]})",
                  "application/json"});
    QStringList offered;
    FeedUpdateClient client(defaults, "2019.2.0", server.url("/feed.json"),
                            [&](const AppcastItem& item) { offered.append(item.versionString); });

    // Without an update client the request is only logged.
    PreferencesWindowRequests::checkForUpdates();
    FeedUpdateClient::install(&client);
    PreferencesWindowRequests::checkForUpdates();
    // The feed is fetched in the background, so the offer is waited for. The result is stored
    // first and asserted only after the client has been uninstalled; a failing ASSERT would
    // otherwise leave the installed pointer aimed at a destroyed local object.
    const bool ran = TestSupport::waitUntil([&] { return !offered.isEmpty(); });
    FeedUpdateClient::install(nullptr);
    ASSERT_TRUE(ran);
    EXPECT_EQ(offered, QStringList{"2020.0.1"});
    // A single request shows that the first call, made before a client was installed, was not
    // saved up and carried out later.
    EXPECT_EQ(server.requestCount("/feed.json"), 1);
}

TEST(CaptureOnboardingRequest, AHelperNotLinkedIsStartedAndAskedEveryTenthOfASecondForFiveSeconds) {
    // No session bus here: the helper never answers. The Capture button and File ▸ Connect
    // Mobile Device... ask alike.
    for (const bool connect : {false, true}) {
        SCOPED_TRACE(connect ? "connect mobile device" : "capture onboarding");
        // Time moves only when the test advances it, so the five seconds pass at once and the
        // limits can be tested exactly.
        Platform::ManualClock clock;
        int launches = 0;
        CaptureUIController::Delegate delegate;
        delegate.launchCaptureHelper = [&] { ++launches; };
        CaptureUIController controller(delegate, clock);
        connect ? controller.showVistrelConnectWindow() : controller.showHowToCaptureOnboarding();
        // The helper is launched right away, before the first tenth of a second has passed, and a
        // single timer then keeps asking.
        EXPECT_EQ(launches, 1);
        EXPECT_EQ(clock.pendingTimerCount(), 1);
        // 4900 ms is still within the limit, so the timer has to be there. Another 300 ms makes
        // 5200 ms, past the five seconds, and by then it must be gone.
        clock.advance(std::chrono::milliseconds(4900));
        EXPECT_EQ(clock.pendingTimerCount(), 1) << "still asking";
        clock.advance(std::chrono::milliseconds(300));
        EXPECT_EQ(clock.pendingTimerCount(), 0) << "given up after five seconds";
        // Asking again and again must not launch the helper again: the count stays at one from the
        // first request to the end.
        EXPECT_EQ(launches, 1);
    }
}
