#include "TestSupport/KeyringDaemon.h"

#include "TestSupport/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QStandardPaths>

#include <csignal>

using namespace std::chrono_literals;

namespace TestSupport {

KeyringDaemon::KeyringDaemon() {
    m_process.setProgram(QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")));
    // Its keyrings in a folder of its own: an earlier daemon of the same HOME left its login
    // keyring, and with it an earlier case's secrets, where this one would read them again.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_data.path());
    m_process.setProcessEnvironment(environment);
    m_process.setArguments({QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                            QStringLiteral("--components=secrets")});
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (m_process.waitForStarted(10000)) {
        // The login keyring's password, read up to the end of input.
        m_process.write("test-keyring-password");
        m_process.closeWriteChannel();
    }
}

KeyringDaemon::~KeyringDaemon() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(m_process.processId()), SIGTERM);
    if (!m_process.waitForFinished(10000))
        m_process.kill();
    m_process.waitForFinished(5000);
}

bool KeyringDaemon::waitUntilReady() {
    if (m_process.state() != QProcess::Running)
        return false;
    return waitUntil(
        [] {
            QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
            return bus && bus->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
        },
        20s);
}

} // namespace TestSupport
