#pragma once

#include "TestSupport/QtPrinters.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <mutex>

namespace TestSupport {

// Records every message logged while it lives, instead of printing it.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList messages() const;
    bool contains(const QString& text) const;

private:
    mutable std::mutex m_mutex;
    QStringList m_messages;
    std::function<void(const QString&)> m_previous;
};

// Runs the event loop until `condition` holds or `timeout` passes; returns the condition.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));

// A fresh folder inside the sandbox, removed when the object goes.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    QString path() const { return m_path; }
    QString file(const QString& name) const { return m_path + QLatin1Char('/') + name; }

private:
    QString m_path;
};

QByteArray readFile(const QString& path);
// Whether process `pid` maps a file whose path holds `part` ("libtesseract", "/DefaultPlugins/"):
// what a program loads only at a feature's first use is checked before and after that use.
bool mapsFile(qint64 pid, const QByteArray& part);
// Process `pid`'s state as /proc has it ('R', 'S', 'T' for stopped, 'Z' for ended and not yet
// reaped, …); 0 once it is gone.
char processState(qint64 pid);
void writeFile(const QString& path, const QByteArray& data);

// The desktop's opener as the test has it, for the programs it starts from now on: an
// `xdg-open` of its own in `tools`, first on the PATH, hands web addresses to `browser`
// (also named in BROWSER) and anything else to the machine's opener. The machine's own would
// hand a web address to the desktop's browser, not to $BROWSER, once a desktop's opener (gio,
// kde-open) is installed.
void openWebAddressesWith(const TemporaryFolder& tools, const QString& browser);

} // namespace TestSupport
