#include "QuorbitEditor/App/SideBySideCheck.h"

#include "Common/VistrelLink/VistrelProcesses.h"

#include <QCoreApplication>

namespace {

bool isOtherVersionOf(const QString& identifier, const ProcessIdentity& identity) {
    return identifier.contains(QLatin1String(identity.family)) &&
           identifier != QLatin1String(identity.identifier);
}

QString tr(const char* text) {
    return QCoreApplication::translate("SideBySideCheck", text);
}

QString thisVersionName() {
    return tr("Vistrel %1").arg(SideBySideCheck::majorVersion());
}

} // namespace

SideBySideCheck::Environment::~Environment() = default;

bool SideBySideCheck::isDifferentEditorRunning(const QString& identifier) {
    return isOtherVersionOf(identifier, VistrelProcesses::kEditor);
}
bool SideBySideCheck::isDifferentHelperRunning(const QString& identifier) {
    return isOtherVersionOf(identifier, VistrelProcesses::kCaptureHelper);
}
bool SideBySideCheck::isDifferentRecorderRunning(const QString& identifier) {
    return isOtherVersionOf(identifier, VistrelProcesses::kRecorder);
}
bool SideBySideCheck::isDifferentScriptExecutorRunning(const QString& identifier) {
    return isOtherVersionOf(identifier, VistrelProcesses::kScriptExecutor);
}

bool SideBySideCheck::shouldTerminateAppID(const QString& identifier) {
    for (const ProcessIdentity& identity : VistrelProcesses::kAll)
        if (isOtherVersionOf(identifier, identity))
            return true;
    return false;
}

bool SideBySideCheck::isOnlyScriptExecutorRunning(const QList<RunningApp>& apps) {
    return apps.size() == 1 && isDifferentScriptExecutorRunning(apps[0].identifier);
}

bool SideBySideCheck::isOnlyRecorderRunning(const QList<RunningApp>& apps) {
    return apps.size() == 1 && isDifferentRecorderRunning(apps[0].identifier);
}

bool SideBySideCheck::isOnlyNonEssentialsRunning(const QList<RunningApp>& apps) {
    if (apps.size() != 2)
        return false;
    const auto script = [](const RunningApp& a) {
        return isDifferentScriptExecutorRunning(a.identifier);
    };
    const auto recorder = [](const RunningApp& a) {
        return isDifferentRecorderRunning(a.identifier);
    };
    return (script(apps[0]) && recorder(apps[1])) || (recorder(apps[0]) && script(apps[1]));
}

bool SideBySideCheck::shouldAutoTerminate(const QList<RunningApp>& apps) {
    return isOnlyScriptExecutorRunning(apps) || isOnlyRecorderRunning(apps) ||
           isOnlyNonEssentialsRunning(apps);
}

bool SideBySideCheck::isRecordingInProgress(const QList<RunningApp>& apps) {
    bool recorder = false;
    bool helper = false;
    for (const RunningApp& app : apps) {
        recorder = recorder || isDifferentRecorderRunning(app.identifier);
        helper = helper || isDifferentHelperRunning(app.identifier);
    }
    return recorder && helper;
}

QString SideBySideCheck::versionForMajorVistrelsRunning(const QList<RunningApp>& apps) {
    for (const RunningApp& app : apps)
        if (app.name == QLatin1String("Vistrel") ||
            app.name.contains(QLatin1String("VistrelHelper")))
            return app.version;
    return {};
}

QString SideBySideCheck::majorVersion() {
    return QString::fromLatin1(VistrelProcesses::kVersion).section(QLatin1Char('.'), 0, 0);
}

QList<SideBySideCheck::RunningApp>
SideBySideCheck::majorVistrelsRunning(const QList<RunningApp>& running) {
    QList<RunningApp> others;
    for (const RunningApp& app : running)
        if (shouldTerminateAppID(app.identifier))
            others << app;
    return others;
}

QString SideBySideCheck::promptMessage(const QList<RunningApp>& apps) {
    const QString version = versionForMajorVistrelsRunning(apps);
    const QString other = version.isEmpty() ? tr("Vistrel") : tr("Vistrel %1").arg(version);
    return tr("%1 is already running.").arg(other);
}

QString SideBySideCheck::promptInformativeText() {
    return tr("Click Continue to quit the current version and open %1. If you have any unsaved "
              "captures, please save them before closing.")
        .arg(thisVersionName());
}

QString SideBySideCheck::failureTitle() {
    return tr("%1 couldn't start").arg(thisVersionName());
}

QString SideBySideCheck::recordingInProgressDetail() {
    return tr("A recording is in progress, please stop your recording, quit any running version "
              "of Vistrel and try again.");
}

QString SideBySideCheck::quitFailedDetail() {
    return tr("Please quit any running version of Vistrel and try again.");
}

bool SideBySideCheck::terminateExistingVistrels(const QList<RunningApp>& apps,
                                                Environment& environment) {
    if (shouldAutoTerminate(apps)) {
        environment.forceTerminate(apps);
        environment.wait(kQuitPoll);
        return true;
    }
    if (isRecordingInProgress(apps)) {
        environment.notify(failureTitle(), recordingInProgressDetail());
        return false;
    }
    if (!environment.prompt(promptMessage(apps), promptInformativeText()))
        return false;
    environment.terminate(apps);
    for (std::chrono::milliseconds waited{0};; waited += kQuitPoll) {
        environment.wait(kQuitPoll);
        if (majorVistrelsRunning(environment.runningApplications()).isEmpty())
            return true;
        if (waited + kQuitPoll >= kQuitGrace)
            break;
    }
    environment.notify(failureTitle(), quitFailedDetail());
    return false;
}
