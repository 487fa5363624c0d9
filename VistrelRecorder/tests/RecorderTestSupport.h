/*
 * Runs a recorder as a child process and lets a test wait for it, call it and end it. The
 * constructor installs the launch observer and the log reader before any start, after which a test
 * starts the program, waits for its launch or its exit, and connects. The launch count and the log
 * belong to the object and are not reset by another start.
 */
#pragma once

#include "Platform/Ipc/DistributedNotificationCenter.h"
#include "Platform/Ipc/RemoteObjectProxy.h"
#include "TestSupport/TestBundle.h"
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <chrono>
#include <memory>

// The built recorder as the capture helper runs it: a child process of the test, announced
// by its launch notification and driven through its bus name.
class RecorderProcess {
public:
    static QString program() {
        return QCoreApplication::applicationDirPath() +
               QStringLiteral("/../libexec/VistrelRecorder2019");
    }

    RecorderProcess() {
        // The callback does not look at the notification, so announcements by other recorders
        // count too while this object lives.
        m_launched = Platform::DistributedNotificationCenter::defaultCenter().addObserver(
            QStringLiteral("com.korvane.vistrel.recorderHelperLaunched"),
            [this](const Platform::DistributedNotification&) { ++m_launches; });
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&m_process, &QProcess::readyReadStandardError,
                         [this] { m_log += m_process.readAllStandardError(); });
    }
    ~RecorderProcess() { end(); }

    // The recorder's test build in the test bundle (TestRecorderMain.cpp).
    static QString testBuildProgram() {
        return TestSupport::testBundlePath() + QStringLiteral("/libexec/VistrelRecorder2019");
    }

    void start(const QStringList& arguments) { start(program(), arguments); }
    // The environment of the next start (the test's own unless told).
    void setEnvironment(const QProcessEnvironment& environment) {
        m_process.setProcessEnvironment(environment);
    }
    // The test build with the fault the environment names.
    void startTestBuild(const QString& fault, const QStringList& arguments = {}) {
        // Built from the test's own environment, this replaces whatever setEnvironment was given
        // before.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(TestSupport::kRecorderFaultVariable), fault);
        m_process.setProcessEnvironment(environment);
        start(testBuildProgram(), arguments);
    }
    bool waitForLaunch(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        // The count is never reset, so this returns true at once if a launch was already seen.
        return TestSupport::waitUntil([this] { return m_launches > 0; }, timeout);
    }
    bool waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        // A process that was never started, or could not be, is also NotRunning and counts as
        // exited.
        return TestSupport::waitUntil([this] { return m_process.state() == QProcess::NotRunning; },
                                      timeout);
    }
    std::shared_ptr<Platform::RemoteObjectProxy> connect(const QString& name,
                                                         Platform::Error* error = nullptr) {
        Platform::RemoteObjectProxy::Options options;
        options.timeout = std::chrono::seconds(60);
        // QProcess reports 0 as the id when nothing is running, so connect belongs after a start.
        options.expectedProcessId = m_process.processId();
        return Platform::RemoteObjectProxy::connect(name, QStringLiteral("RecorderProtocol"),
                                                    options, error);
    }
    void end() {
        // Asks politely first and kills only after 20 seconds. A second call finds the process
        // stopped and does nothing, so a test may call this before the destructor does.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(20000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
    }
    QProcess& process() { return m_process; }
    int launches() const { return m_launches; }
    QString log() {
        // Picks up output for which the readyRead signal has not been handled yet, so the log is
        // current even when no event loop has run.
        m_log += m_process.readAllStandardError();
        return QString::fromLocal8Bit(m_log);
    }

private:
    void start(const QString& program, const QStringList& arguments) {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.start();
        m_process.waitForStarted();
    }

    QProcess m_process;
    QByteArray m_log;
    int m_launches = 0;
    // Declared last and therefore destroyed first, before the counter that its callback writes to.
    Platform::ObserverToken m_launched;
};
