#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <signal.h>

// Runs the fake uploader service on the test's private bus, serving as the system bus:
// the test process and every program it starts see it through DBUS_SYSTEM_BUS_ADDRESS.
namespace FakeDrovelUploaderProcess {

// Points the system bus at the test's private session bus; before the first bus use.
inline void usePrivateSystemBus() {
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", qgetenv("DBUS_SESSION_BUS_ADDRESS"));
}

class Fake {
public:
    // Starts the fake with `arguments` and waits until it owns the service's name.
    explicit Fake(const QStringList& arguments, const QString& recordPath = {})
        : m_recordPath(recordPath) {
        QStringList all = arguments;
        if (!recordPath.isEmpty())
            all << QStringLiteral("--record") << recordPath;
        m_process.start(QStringLiteral(FAKE_DROVEL_UPLOADER), all);
        m_process.waitForStarted();
        while (m_process.state() == QProcess::Running &&
               !m_process.readAllStandardOutput().contains("ready"))
            m_process.waitForReadyRead(10000);
    }
    ~Fake() {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGTERM);
            m_process.waitForFinished(10000);
        }
    }
    bool running() const { return m_process.state() == QProcess::Running; }

    // The calls it received, in order: {"method", "arguments"}.
    QList<QJsonObject> calls() const {
        QList<QJsonObject> result;
        QFile file(m_recordPath);
        if (!file.open(QIODevice::ReadOnly))
            return result;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty())
                result << QJsonDocument::fromJson(line).object();
        return result;
    }

private:
    QString m_recordPath;
    QProcess m_process;
};

} // namespace FakeDrovelUploaderProcess
