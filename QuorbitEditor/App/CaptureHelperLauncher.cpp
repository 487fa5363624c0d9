#include "QuorbitEditor/App/CaptureHelperLauncher.h"

#include "Common/VistrelCommon/Help/HelpLauncher.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Desktop/Workspace.h"
#include "Platform/Ipc/DistributedNotificationCenter.h"
#include "QuorbitEditor/App/CaptureUIController.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace {

constexpr std::chrono::seconds kLaunchPending{5};

bool keepHelperAlwaysRunning() {
    return VistrelSharedUserDefaults::standardUserDefaults().boolForKey(
        QStringLiteral("keepHelperAlwaysRunning"));
}

QString tr(const char* text) {
    return QCoreApplication::translate("CaptureHelperLauncher", text);
}

} // namespace

CaptureHelperLauncher::CaptureHelperLauncher(CaptureUIController& link,
                                             std::function<void()> terminateEditor)
    : m_link(link), m_terminateEditor(std::move(terminateEditor)),
      m_helper(std::make_unique<PeerWatch>(
          QString::fromLatin1(VistrelProcesses::kCaptureHelper.identifier))) {
    // A helper that has come up ends the wait for it. One that vanishes (killed, or on its
    // way out as this editor started) is followed by another as soon as it has gone, with no
    // event needed, no sooner than the launch pending time after the last start; a capture it
    // was running ends in the editor too. One the editor asked to quit is let go.
    QObject::connect(m_helper.get(), &PeerWatch::runningChanged, m_helper.get(),
                     [this](bool running) {
                         if (running) {
                             m_launchPendingUntil = {};
                             return;
                         }
                         if (!m_askedToQuit)
                             helperVanished();
                     });
}

void CaptureHelperLauncher::helperVanished() {
    // A helper that quits of itself says so just before its name goes, but over a connection
    // of its own: the notice may come a moment after the name's end, and wins.
    QTimer::singleShot(kQuitNoticeGrace, m_helper.get(), [this] {
        if (m_askedToQuit || m_stopped)
            return;
        // The capture it ran has ended, even when an event has brought another helper already.
        m_link.captureHelperVanished();
        if (m_helper->isRunning() || (!m_launchWhenGone && !m_startHelperIfNotRunning))
            return;
        m_launchWhenGone = false;
        const auto now = std::chrono::steady_clock::now();
        const auto wait =
            m_launchPendingUntil > now
                ? std::chrono::duration_cast<std::chrono::milliseconds>(m_launchPendingUntil - now)
                : std::chrono::milliseconds(0);
        QTimer::singleShot(wait, m_helper.get(), [this] {
            if (m_helper->isRunning() || m_stopped || m_askedToQuit || m_alertShown)
                return;
            Platform::log(QStringLiteral("The capture helper has gone; another is started"));
            launchVistrelCaptureHelper();
        });
    });
}

CaptureHelperLauncher::~CaptureHelperLauncher() {
    for (const QMetaObject::Connection& connection : m_taskConnections)
        QObject::disconnect(connection);
}

void CaptureHelperLauncher::setVistrelCapHelperTask(std::shared_ptr<QProcess> task) {
    if (task == m_helperTask)
        return;
    if (m_helperTask && m_helperTask->state() != QProcess::NotRunning) {
        m_helperTask->terminate();
        m_endingTasks.append(m_helperTask);
    }
    if (task) {
        const QProcess* watched = task.get();
        m_taskConnections.append(
            QObject::connect(task.get(), &QProcess::finished, task.get(),
                             [this, watched] { vistrelCapHelperQuit(watched); }));
    }
    m_helperTask = std::move(task);
}

void CaptureHelperLauncher::vistrelCapHelperQuit(const QProcess* ended) {
    if (ended && ended == m_helperTask.get()) {
        Platform::log(
            QStringLiteral("The capture helper the editor holds has ended; its link is dropped"));
        m_link.killCaptureHelperConnection();
    }
    for (qsizetype i = 0; i < m_endingTasks.size(); ++i) {
        if (m_endingTasks.at(i).get() != ended)
            continue;
        // Released after the process's own signal has returned.
        QTimer::singleShot(0, [done = m_endingTasks.takeAt(i)] {});
        break;
    }
}

QString CaptureHelperLauncher::helperExecutable() {
    return VistrelProcesses::executable(VistrelProcesses::kCaptureHelper);
}

bool CaptureHelperLauncher::isHelperRunning() const {
    return m_helper->isRunning();
}

bool CaptureHelperLauncher::killHelperApps() {
    if (keepHelperAlwaysRunning())
        return true;
    return LeftOverProcesses::end({VistrelProcesses::kCaptureHelper, VistrelProcesses::kRecorder});
}

void CaptureHelperLauncher::showUnableToLaunch() {
    Platform::Alert alert;
    alert.messageText = tr("Unable to Launch Vistrel");
    alert.informativeText = tr("Vistrel did not shut down properly last time and needs to try "
                               "again. Please restart Vistrel.");
    alert.buttons = {tr("Restart"), tr("Quit"), tr("Help")};
    const int answer = alert.runModal();
    if (answer == Platform::Alert::kFirstButtonReturn)
        RelaunchVistrel::relaunch();
    else if (answer == Platform::Alert::kThirdButtonReturn)
        HelpLauncher::shared().launchHelpWithRedirect(QStringLiteral("Helper_Apps"));
}

bool CaptureHelperLauncher::isCorrectVersionOfCaptureHelperRunning() const {
    if (!m_helper->isRunning())
        return true;
    const QString version = ProcessPresence::versionOf(
        QString::fromLatin1(VistrelProcesses::kCaptureHelper.identifier));
    return version == QLatin1String(VistrelProcesses::kVersion);
}

CaptureHelperLauncher::Outcome CaptureHelperLauncher::launchVistrelCaptureHelper() {
    const QString identifier = QString::fromLatin1(VistrelProcesses::kCaptureHelper.identifier);
    const QString version =
        m_helper->isRunning() ? ProcessPresence::versionOf(identifier) : QString();
    if (m_helper->isRunning() && version.isEmpty()) {
        // No answer is no version: a helper on its way out (the last editor's, quitting as
        // this one starts) gives up its presence before its name.
        Platform::log(QStringLiteral(
            "The capture helper that runs does not answer; a new one starts once it has gone"));
        m_launchWhenGone = true;
        return Outcome::Failed;
    }
    if (m_helper->isRunning() && version != QLatin1String(VistrelProcesses::kVersion)) {
        Platform::log(QStringLiteral("The capture helper that runs is not version %@"),
                      QString::fromLatin1(VistrelProcesses::kVersion));
        m_alertShown = true;
        Platform::Alert alert;
        alert.messageText = tr("Incompatible Version");
        alert.informativeText = tr("This version of Vistrel Helper is incompatible with the "
                                   "Editor. Please relaunch Vistrel to fix this issue.");
        alert.buttons = {tr("OK")};
        alert.runModal();
        m_alertShown = false;
        ProcessPresence::requestTerminate(identifier);
        m_startHelperIfNotRunning = false;
        if (m_terminateEditor)
            m_terminateEditor();
        return Outcome::Incompatible;
    }
    if (m_helper->isRunning()) {
        m_helperWasAlreadyRunningAtLaunch = true;
        return Outcome::AlreadyRunning;
    }
    Platform::Error error;
    const QString program = helperExecutable();
    if (!Platform::Workspace::shared().launch(program, {}, &error)) {
        Platform::log(QStringLiteral("launchApplicationAtURL:%@ error = %@"), program,
                      error.message);
        m_alertShown = true;
        Platform::Alert alert;
        alert.messageText = error.message;
        alert.informativeText = error.recoverySuggestion;
        alert.runModal();
        m_alertShown = false;
        // The next try waits for the pending time, so a helper that cannot start is not
        // tried on every pointer move.
        m_launchPendingUntil = std::chrono::steady_clock::now() + kLaunchPending;
        return Outcome::Failed;
    }
    m_launchPendingUntil = std::chrono::steady_clock::now() + kLaunchPending;
    return Outcome::Launched;
}

void CaptureHelperLauncher::performEventTask() {
    if (!m_startHelperIfNotRunning || m_alertShown || m_helper->isRunning())
        return;
    if (std::chrono::steady_clock::now() < m_launchPendingUntil)
        return;
    launchVistrelCaptureHelper();
}

void CaptureHelperLauncher::terminateHelperApps(bool quittingForUpdate) {
    terminateVistrelCaptureHelper(!quittingForUpdate);
}

void CaptureHelperLauncher::terminateVistrelCaptureHelper(bool respectKeepRunning) {
    if (keepHelperAlwaysRunning() && respectKeepRunning)
        return;
    // Its going is the answer to this request, not a fault to mend.
    m_askedToQuit = true;
    Platform::DistributedNotificationCenter::defaultCenter().post(
        QString::fromLatin1(VistrelProcesses::kCaptureHelperTerminate));
    // The editor is usually on its way out. It stays until the helper has gone (two seconds
    // at most), so that the helper can still check who sent the notification: a sender that
    // has left the bus can no longer be told from a stranger.
    QElapsedTimer waited;
    waited.start();
    while (m_helper->isRunning() && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    m_link.killCaptureHelperConnection();
}

bool CaptureHelperLauncher::shouldTerminate(bool ignoreNag) {
    if (!keepHelperAlwaysRunning() && m_link.isVideoRecordingActive()) {
        terminateVistrelCaptureHelper(false);
        return false;
    }
    if (ignoreNag)
        return true;
    return KeepHelperRunningController::nagIfNeeded([this] { launchVistrelCaptureHelper(); }) ||
           keepHelperAlwaysRunning();
}

bool KeepHelperRunningController::nagIfNeeded(const std::function<void()>& launch) {
    Platform::UserDefaults& defaults = Platform::UserDefaults::standardUserDefaults();
    if (defaults.boolForKey(QLatin1String(kSuppressKey)) || keepHelperAlwaysRunning())
        return true;
    Platform::Alert alert;
    alert.style = Platform::Alert::Style::Informational;
    alert.messageText = tr("Keep Vistrel running in the background?");
    alert.informativeText = tr("If you leave Vistrel running in the background, you can continue "
                               "to capture without Vistrel in the panel.");
    alert.buttons = {tr("Run in Background"), tr("Quit"), tr("Cancel")};
    alert.showsSuppressionButton = true;
    const int answer = alert.runModal();
    defaults.setBool(alert.suppressed, QLatin1String(kSuppressKey));
    if (answer == Platform::Alert::kFirstButtonReturn) {
        auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
        shared.setBool(true, QStringLiteral("keepHelperAlwaysRunning"));
        // The editor quits next: the helper must read the answer before it sees no editor.
        shared.synchronize();
        if (launch)
            launch();
        return true;
    }
    return answer != Platform::Alert::kThirdButtonReturn;
}

QStringList RelaunchVistrel::relaunchCommand(const QString& executable) {
    // The shell's own text is fixed; the path arrives as $0 and is never parsed.
    return {QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("sleep 1; exec \"$0\""),
            executable};
}

bool RelaunchVistrel::relaunch() {
    const QStringList command =
        relaunchCommand(VistrelProcesses::executable(VistrelProcesses::kEditor));
    return QProcess::startDetached(command.first(), command.mid(1));
}
