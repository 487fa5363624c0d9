#pragma once

#include <QList>
#include <QString>

#include <chrono>

// Several major versions may be installed side by side; two must not run at once, since they
// would fight over the hot keys, the status item and the bus names. Before the editor
// finishes launching it quits other versions' harmless helpers, refuses to start while
// another version records, and otherwise asks whether to quit the other version.
class SideBySideCheck {
public:
    struct RunningApp {
        QString identifier;
        QString name;    // the application's name ("Vistrel", "VistrelHelper", ...)
        QString version; // its short version string
        bool operator==(const RunningApp&) const = default;
    };

    // What the check needs of the desktop; tests give a scripted one.
    class Environment {
    public:
        virtual ~Environment();
        virtual QList<RunningApp> runningApplications() = 0;
        virtual void terminate(const QList<RunningApp>& apps) = 0;
        virtual void forceTerminate(const QList<RunningApp>& apps) = 0;
        // True for Continue.
        virtual bool prompt(const QString& message, const QString& informative) = 0;
        virtual void notify(const QString& title, const QString& detail) = 0;
        virtual void wait(std::chrono::milliseconds duration) = 0;
    };

    static bool shouldTerminateAppID(const QString& identifier);
    static bool isDifferentEditorRunning(const QString& identifier);
    static bool isDifferentHelperRunning(const QString& identifier);
    static bool isDifferentRecorderRunning(const QString& identifier);
    static bool isDifferentScriptExecutorRunning(const QString& identifier);
    static bool isOnlyScriptExecutorRunning(const QList<RunningApp>& apps);
    static bool isOnlyRecorderRunning(const QList<RunningApp>& apps);
    static bool isOnlyNonEssentialsRunning(const QList<RunningApp>& apps);
    static bool shouldAutoTerminate(const QList<RunningApp>& apps);
    static bool isRecordingInProgress(const QList<RunningApp>& apps);
    static QString versionForMajorVistrelsRunning(const QList<RunningApp>& apps);
    static QString majorVersion();
    static QList<RunningApp> majorVistrelsRunning(const QList<RunningApp>& running);

    static QString promptMessage(const QList<RunningApp>& apps);
    static QString promptInformativeText();
    static QString failureTitle();
    static QString recordingInProgressDetail();
    static QString quitFailedDetail();

    // How long the other version is given to quit, polled every `poll`: an editor with unsaved
    // documents needs more than a moment.
    static constexpr std::chrono::milliseconds kQuitGrace{10000};
    static constexpr std::chrono::milliseconds kQuitPoll{100};

    // True when the launch may go on.
    static bool terminateExistingVistrels(const QList<RunningApp>& apps, Environment& environment);
};
