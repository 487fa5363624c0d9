/*
 * Shared groundwork for tests: captured log messages, waiting on a condition, throwaway folders,
 * small file access, and questions to /proc about another process. The /proc checks go through
 * readFile, whose empty result for an unreadable file becomes a plain false or 0. LogCapture swaps
 * the log sink and puts the former one back, so nested captures must end in reverse order.
 * openWebAddressesWith changes this process's own environment, which programs started later
 * inherit.
 */
#include "TestSupport/TestSupport.h"

#include "Platform/Core/Log.h"
#include "Platform/Core/Paths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace TestSupport {

LogCapture::LogCapture() {
    // The sink holds this object's address, so it must be replaced before the object goes. The
    // lock covers messages logged from another thread while a test reads the list.
    m_previous = Platform::Log::setSink([this](const QString& message) {
        std::lock_guard lock(m_mutex);
        m_messages << message;
    });
}

LogCapture::~LogCapture() {
    Platform::Log::setSink(std::move(m_previous));
}

QStringList LogCapture::messages() const {
    std::lock_guard lock(m_mutex);
    return m_messages;
}

bool LogCapture::contains(const QString& text) const {
    std::lock_guard lock(m_mutex);
    for (const QString& m : m_messages) {
        if (m.contains(text))
            return true;
    }
    return false;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    while (!condition()) {
        // One last look after the deadline, so a condition that came true during the final sleep
        // still counts.
        if (deadline.hasExpired())
            return condition();
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

TemporaryFolder::TemporaryFolder() {
    Platform::Error error;
    m_path = Platform::Paths::makeTemporaryDirectory(QStringLiteral("test-"), &error);
    if (m_path.isEmpty())
        ADD_FAILURE() << "No temporary folder: " << error.description().toStdString();
}

TemporaryFolder::~TemporaryFolder() {
    // QDir takes an empty path as the working directory, so without the check a failed creation
    // would end in deleting that.
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool mapsFile(qint64 pid, const QByteArray& part) {
    // Only the file names of the mappings: an address or a flag never matches a name.
    const QByteArray maps = readFile(QStringLiteral("/proc/%1/maps").arg(pid));
    for (const QByteArray& line : maps.split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash >= 0 && line.indexOf(part, slash) >= 0)
            return true;
    }
    return false;
}

char processState(qint64 pid) {
    // The name in parentheses may itself hold ") ": the state follows the last one.
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(") ");
    // In "42 (a) b) S 1" the last ") " is at 8, so the state is the S at 10. A file that could not
    // be read gives -1 here, and so 0.
    return close < 0 || close + 2 >= stat.size() ? 0 : stat.at(close + 2);
}

void writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(data), data.size());
}

void openWebAddressesWith(const TemporaryFolder& tools, const QString& browser) {
    const QString folder = tools.file(QStringLiteral("opener"));
    QDir().mkpath(folder);
    const QString path = qEnvironmentVariable("PATH");
    const QString opener = folder + QStringLiteral("/xdg-open");
    // The script's last line puts the former PATH back, or xdg-open would find this script again
    // and call itself without end.
    writeFile(opener, QStringLiteral("#!/bin/sh\n"
                                     "case \"$1\" in\n"
                                     "    http://*|https://*) exec '%1' \"$1\" ;;\n"
                                     "esac\n"
                                     "PATH='%2' exec xdg-open \"$@\"\n")
                          .arg(browser, path)
                          .toLocal8Bit());
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", (folder + QLatin1Char(':') + path).toLocal8Bit());
    qputenv("BROWSER", browser.toLocal8Bit());
}

} // namespace TestSupport
