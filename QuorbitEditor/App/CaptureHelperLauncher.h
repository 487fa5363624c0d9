#pragma once

#include "Common/VistrelCommon/Events/EventTask.h"

#include <QList>
#include <QMetaObject>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

class CaptureUIController;
class PeerWatch;
class QProcess;

// The editor's supervision of the capture helper: it ends left-over helpers before the
// launch, starts the helper (or checks the version of one that runs), starts it again before
// any event once it has vanished, and ends it at quit unless it is kept running.
class CaptureHelperLauncher : public EventTask {
public:
    enum class Outcome { Launched, AlreadyRunning, Incompatible, Failed };

    CaptureHelperLauncher(CaptureUIController& link, std::function<void()> terminateEditor);
    ~CaptureHelperLauncher() override;

    // Ends left-over helper and recorder processes of this session; true when none is left.
    // Nothing is ended while the helper is kept running.
    static bool killHelperApps();
    // The "Unable to Launch Vistrel" question after a failed clean-up: Restart relaunches
    // the editor. The editor quits in every case.
    static void showUnableToLaunch();

    Outcome launchVistrelCaptureHelper();
    bool isCorrectVersionOfCaptureHelperRunning() const;
    bool helperWasAlreadyRunningAtLaunch() const { return m_helperWasAlreadyRunningAtLaunch; }
    bool isHelperRunning() const;

    // Before every event: a vanished helper is started again while the watch is on.
    void performEventTask() override;
    void setStartHelperIfNotRunning(bool on) {
        m_startHelperIfNotRunning = on;
        m_stopped = !on;
    }
    void stopCheckingToSeeIfCapHelperIsRunning() {
        m_startHelperIfNotRunning = false;
        m_stopped = true;
    }

    void terminateHelperApps(bool quittingForUpdate = false);
    // The helper's part of the question whether the editor may quit now: during a recording
    // (without the helper kept running) the helper is told to quit and asks the user itself,
    // so the answer is no; otherwise the keep-running question, unless `ignoreNag`.
    bool shouldTerminate(bool ignoreNag);
    void terminateVistrelCaptureHelper(bool respectKeepRunning);

    static QString helperExecutable();

    // A helper started as a child process of the editor (the launch above starts none):
    // holding another asks the one held before to end, and when the held one ends the link
    // to it is dropped, so the next need connects afresh. Null holds none.
    void setVistrelCapHelperTask(std::shared_ptr<QProcess> task);
    void vistrelCapHelperQuit(const QProcess* ended);
    const std::shared_ptr<QProcess>& vistrelCapHelperTask() const { return m_helperTask; }

private:
    // How long the helper's own notice that it quits may follow the end of its name.
    static constexpr std::chrono::milliseconds kQuitNoticeGrace{500};
    void helperVanished();

    CaptureUIController& m_link;
    std::function<void()> m_terminateEditor;
    std::unique_ptr<PeerWatch> m_helper;
    bool m_startHelperIfNotRunning = false;
    bool m_helperWasAlreadyRunningAtLaunch = false;
    bool m_alertShown = false;
    // The helper found at launch did not answer: the next starts once it has gone, unless
    // the editor stopped watching (it quits, or the helper told it it quits).
    bool m_launchWhenGone = false;
    bool m_stopped = false;
    // The editor told the helper to quit: its going starts no other.
    bool m_askedToQuit = false;
    // A started helper takes a moment to own its name; no second one is started meanwhile.
    std::chrono::steady_clock::time_point m_launchPendingUntil{};
    std::shared_ptr<QProcess> m_helperTask;
    // Held before and asked to end: kept until they have, so none is destroyed running.
    QList<std::shared_ptr<QProcess>> m_endingTasks;
    QList<QMetaObject::Connection> m_taskConnections;
};

// The question at quit whether the helper is to keep running in the background.
struct KeepHelperRunningController {
    static constexpr const char* kSuppressKey = "SuppressKeepHelperRunningAlert";
    // False when the quit is cancelled. "Run in Background" keeps the helper running from now
    // on and (re)starts it through `launch`.
    static bool nagIfNeeded(const std::function<void()>& launch);
};

// Starts the editor again one second after it has quit. The program's path travels as an
// argument of its own, never inside a shell command's text.
struct RelaunchVistrel {
    static QStringList relaunchCommand(const QString& executable);
    static bool relaunch();
};
