#pragma once
// The test-only ScreenCast portal (TestSupport/ScreenCastTestPortal.cpp) as a child of a test on
// the Wayland test desktop: it holds "org.freedesktop.portal.Desktop" on the test's bus, serves
// the screen-cast calls with a moving picture through the desktop's PipeWire daemon, and hands
// Screenshot calls to the desktop's own back end, so the region overlay still gets the
// compositor's real picture.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>

namespace TestSupport {

class ScreenCastPortal {
public:
    ScreenCastPortal() = default;
    ~ScreenCastPortal();
    ScreenCastPortal(const ScreenCastPortal&) = delete;
    ScreenCastPortal& operator=(const ScreenCastPortal&) = delete;

    // Starts the portal (ending an earlier one first) with its events written to logFile and
    // the program's further options (--size, --answer, --end-after-frames...), and waits until
    // it serves under the portal's name. False, with output() telling why, when it does not.
    bool start(const QString& logFile, const QStringList& arguments = {});
    // Ends it by its id and waits until the bus has seen its name go.
    void end();
    bool running() const { return m_process.state() == QProcess::Running; }
    // Scrolls a portal started with --picture by one step, as a person's wheel does; its log
    // then says "scrolled ROWS" once a frame showing it went out.
    bool scroll();
    // What the program wrote.
    QString output();
    // Its log's lines: "dialog", "restored", "started NODE cursor MODE", "remote", "closed",
    // "ended" (the share ended from the desktop's side), "screenshot RESPONSE", "scrolled ROWS".
    QStringList events() const;
    // Waits until a line of the log starts with the text.
    bool waitForEvent(const QString& start,
                      std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;

private:
    QProcess m_process;
    QString m_log;
};

} // namespace TestSupport
