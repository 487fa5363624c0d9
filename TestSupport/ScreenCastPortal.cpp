#include "TestSupport/ScreenCastPortal.h"

#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcessEnvironment>

#include <algorithm>
#include <csignal>
#include <sys/types.h>

namespace TestSupport {

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");

bool portalServed() {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(kPortal);
}

} // namespace

ScreenCastPortal::~ScreenCastPortal() {
    end();
}

bool ScreenCastPortal::start(const QString& logFile, const QStringList& arguments) {
    end();
    m_log = logFile;
    m_process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // Built beside the tests.
    m_process.start(QCoreApplication::applicationDirPath() +
                        QStringLiteral("/ScreenCastTestPortal"),
                    QStringList{QStringLiteral("--log"), logFile} + arguments);
    if (!m_process.waitForStarted())
        return false;
    // The desktop's own portal, once started on demand, keeps the name for the bus's life: then
    // this one cannot serve, and the test must say so rather than talk to the other.
    const auto servedByUs = [this] {
        return QDBusConnection::sessionBus().interface()->servicePid(kPortal).value() ==
               uint(m_process.processId());
    };
    return waitUntil([&] { return servedByUs() || !running(); }, std::chrono::seconds(60)) &&
           servedByUs();
}

bool ScreenCastPortal::scroll() {
    return running() && ::kill(pid_t(m_process.processId()), SIGUSR1) == 0;
}

void ScreenCastPortal::end() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(20000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // The next portal may take the name only once the bus has seen this one go.
    waitUntil([] { return !portalServed(); }, std::chrono::seconds(30));
}

QString ScreenCastPortal::output() {
    return QString::fromLocal8Bit(m_process.readAll());
}

QStringList ScreenCastPortal::events() const {
    return QString::fromUtf8(readFile(m_log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool ScreenCastPortal::waitForEvent(const QString& start, std::chrono::milliseconds timeout) const {
    return waitUntil(
        [&] {
            const QStringList lines = events();
            return std::any_of(lines.begin(), lines.end(),
                               [&](const QString& line) { return line.startsWith(start); });
        },
        timeout);
}

} // namespace TestSupport
