#include "TestSupport/KeyringDaemon.h"

#include "TestSupport/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QStandardPaths>

#include <csignal>

using namespace std::chrono_literals;

namespace TestSupport {

namespace {

constexpr const char* kPrompterName = "org.gnome.keyring.SystemPrompter";
constexpr const char* kPrompterConnection = "TestSupport.StandingPrompter";

bool secretServiceRegistered() {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
}

} // namespace

StandingPrompter::StandingPrompter() = default;

StandingPrompter::~StandingPrompter() {
    if (m_started)
        QDBusConnection::disconnectFromBus(QLatin1String(kPrompterConnection));
}

bool StandingPrompter::start() {
    // A connection of its own: the keyring daemon tells it apart from the test's other calls.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                        QLatin1String(kPrompterConnection));
    m_started = true;
    return bus.isConnected() &&
           bus.registerObject(QStringLiteral("/org/gnome/keyring/Prompter"), this,
                              QDBusConnection::ExportAllSlots) &&
           bus.registerService(QLatin1String(kPrompterName));
}

void StandingPrompter::BeginPrompting(const QDBusObjectPath&) {
    // Taken; the dialog would now be on screen, and nobody types a password into it.
    ++m_begun;
}

void StandingPrompter::PerformPrompt(const QDBusObjectPath&, const QString&, const QVariantMap&,
                                     const QString&) {}

void StandingPrompter::StopPrompting(const QDBusObjectPath&) {}

KeyringDaemon::KeyringDaemon(Keyring keyring, const std::function<void()>& whileUnlocked) {
    m_process.setProgram(QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")));
    // Its keyrings in a folder of its own: an earlier daemon of the same HOME left its login
    // keyring, and with it an earlier case's secrets, where this one would read them again.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_data.path());
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (keyring == Keyring::kUnlocked) {
        start(true);
        return;
    }
    m_prompter = std::make_unique<StandingPrompter>();
    m_ready = m_prompter->start();
    if (keyring == Keyring::kLocked) {
        // The login keyring a first run made (and unlocked), locked again at the next start.
        start(true);
        m_ready =
            m_ready && waitUntilReady() &&
            waitUntil(
                [this] {
                    return QFile::exists(m_data.filePath(QStringLiteral("keyrings/login.keyring")));
                },
                20s);
        if (m_ready && whileUnlocked)
            whileUnlocked();
        stop();
        m_ready = m_ready && waitUntil([] { return !secretServiceRegistered(); }, 20s);
    }
    start(false);
}

KeyringDaemon::~KeyringDaemon() {
    stop();
}

void KeyringDaemon::start(bool unlock) {
    QStringList arguments{QStringLiteral("--foreground"), QStringLiteral("--components=secrets")};
    if (unlock)
        arguments.append(QStringLiteral("--unlock"));
    m_process.setArguments(arguments);
    m_process.start();
    if (m_process.waitForStarted(10000) && unlock) {
        // The login keyring's password, read up to the end of input.
        m_process.write("test-keyring-password");
        m_process.closeWriteChannel();
    }
}

void KeyringDaemon::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(m_process.processId()), SIGTERM);
    if (!m_process.waitForFinished(10000))
        m_process.kill();
    m_process.waitForFinished(5000);
}

bool KeyringDaemon::waitUntilReady() {
    if (!m_ready || m_process.state() != QProcess::Running)
        return false;
    return waitUntil(secretServiceRegistered, 20s);
}

} // namespace TestSupport
