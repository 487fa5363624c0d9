// The selection program on the test desktop: two 1440 x 1800 monitors, openbox, a pattern
// window. Pointer and keys come from xdotool; pixels from our own root grabs.

#include "Platform/Display/InputGrab.h"
#include "Platform/Display/ScreenGrabber.h"
#include "Platform/Display/XConnection.h"
#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>

using namespace std::chrono_literals;
using TestSupport::runTool;

namespace {

// One run of the selection program, ended by its own id.
class Harness {
public:
    // Only standard output is kept for line(); standard error is forwarded to the test's own, so
    // diagnostics never mix with the lines the tests compare.
    explicit Harness(const QStringList& arguments) {
        const QString program = QCoreApplication::applicationDirPath() +
                                QStringLiteral("/../bin/RegionSelectionHarness");
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    // A test that leaves early through an ASSERT still ends its program here. Killing it closes
    // its X connection, and the server then drops any grab it held, so the next test finds the
    // pointer and keyboard free.
    ~Harness() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    // The next line it prints, or empty after the time-out.
    QString line(std::chrono::milliseconds timeout = 8s) {
        // Waits in slices of 100 ms, so a program that has exited ends the wait early instead of
        // using up the whole time-out. The last check comes after the loop, so a line printed just
        // before the exit is still returned.
        QElapsedTimer timer;
        timer.start();
        while (!m_process.canReadLine() && timer.elapsed() < timeout.count())
            if (!m_process.waitForReadyRead(100) && m_process.state() == QProcess::NotRunning)
                break;
        return m_process.canReadLine() ? QString::fromUtf8(m_process.readLine()).trimmed()
                                       : QString();
    }
    // The first line reads "ready" followed by the overlays' window ids with spaces between them;
    // mid(6) skips the word and its space. A time-out or any other first line gives an empty list,
    // which the callers catch by checking for two ids.
    QList<quint32> waitUntilReady() {
        const QString ready = line();
        QList<quint32> ids;
        if (!ready.startsWith(QStringLiteral("ready")))
            return ids;
        for (const QString& id : ready.mid(6).split(u' ', Qt::SkipEmptyParts))
            ids << id.toUInt();
        QThread::msleep(300); // the first paint
        return ids;
    }
    bool waitForExit() {
        return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
};

// The ASSERT returns from this helper, not from the calling test: a failed xdotool marks the test
// as failed, but its next lines still run.
void xdotool(const QStringList& arguments) {
    bool ok = false;
    runTool(QStringLiteral("xdotool"), arguments, &ok);
    ASSERT_TRUE(ok) << arguments.join(u' ').toStdString();
}

QRect windowGeometry(quint32 id) {
    const QString info = QString::fromUtf8(
        runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(id)}));
    // A label that xwininfo did not print gives 0, since an empty capture converts to 0. The sign
    // is part of the pattern because a window may lie left of or above the origin.
    auto value = [&](const char* label) {
        const QRegularExpression re(QString::fromLatin1(label) + QStringLiteral(":\\s+(-?\\d+)"));
        return re.match(info).captured(1).toInt();
    };
    return QRect(value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
                 value("Height"));
}

// Whether a client of ours can take the pointer and the keyboard now: it cannot while any
// other client holds them.
bool inputIsFree() {
    // The probe needs a connection of its own. X lets a client that already holds a grab take it
    // again, so asking over the holder's connection would succeed and say nothing about other
    // clients.
    auto connection = Platform::Display::XConnection::open();
    if (!connection)
        return false;
    xcb_connection_t* c = connection->connection();
    auto* pointer = xcb_grab_pointer_reply(
        c,
        xcb_grab_pointer(c, 0, connection->root(), 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                         XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr);
    auto* keyboard =
        xcb_grab_keyboard_reply(c,
                                xcb_grab_keyboard(c, 0, connection->root(), XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr);
    // A refused grab is not an X error: the reply arrives with a status other than success. A null
    // reply, as from a broken connection, also counts as not free.
    const bool free = pointer && keyboard && pointer->status == XCB_GRAB_STATUS_SUCCESS &&
                      keyboard->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(pointer);
    std::free(keyboard);
    // Both are let go whatever the replies said, because one may have been granted and the other
    // refused. Ungrabbing what is not held has no effect. The flush sends the requests, which
    // would otherwise wait in the connection's buffer.
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    xcb_flush(c);
    return free;
}

QImage grabRoot() {
    Platform::Display::XScreenGrabber grabber(Platform::Display::XConnection::forProcess());
    grabber.setSharedMemoryAllowed(false);
    // 2880 is the width of both monitors together, 2 x 1440. RGB32 makes every pixel opaque, so
    // the values compare equal to those built with qRgb.
    return grabber.grab(QRect(0, 0, 2880, 1800)).convertToFormat(QImage::Format_RGB32);
}

QRgb darkened(QRgb p) {
    // The weights 11, 16 and 5 add up to 32, so the shift by 5 is the division and the shift by 1
    // the halving. Pure red: 255 * 11 = 2805, >> 5 is 87, >> 1 is 43.
    const int l = ((qRed(p) * 11 + qGreen(p) * 16 + qBlue(p) * 5) >> 5) >> 1;
    return qRgb(l, l, l);
}

quint32 windowUnderPointer() {
    const QString out =
        QString::fromUtf8(runTool(QStringLiteral("xdotool"),
                                  {QStringLiteral("getmouselocation"), QStringLiteral("--shell")}));
    return QRegularExpression(QStringLiteral("WINDOW=(\\d+)")).match(out).captured(1).toUInt();
}

class Desk : public ::testing::Test {
protected:
    // The pattern window covers x 200 to 500 and y 150 to 350, so drags and clicks near there meet
    // known content. The pointer is parked at (1000, 1000), away from it, before a test starts.
    void SetUp() override {
        pattern = std::make_unique<TestSupport::PatternWindowProcess>(
            QStringList{QStringLiteral("--geometry"), QStringLiteral("300x200+200+150")});
        ASSERT_TRUE(pattern->waitUntilShown());
        ASSERT_TRUE(TestSupport::movePointerTo({1000, 1000}));
    }
    std::unique_ptr<TestSupport::PatternWindowProcess> pattern;
};

TEST_F(Desk, OverlaysCoverBothMonitorsShowTheDarkenedFrozenScreenAndReportTheDrag) {
    // Taken before the program starts: once the overlays are up the root shows the darkened copy,
    // and nothing would be left to compare with.
    const QImage frozen = grabRoot();
    ASSERT_FALSE(frozen.isNull());
    Harness harness({QStringLiteral("--image")});
    const QList<quint32> ids = harness.waitUntilReady();
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(windowGeometry(ids[0]), QRect(0, 0, 1440, 1800));
    EXPECT_EQ(windowGeometry(ids[1]), QRect(1440, 0, 1440, 1800));
    EXPECT_FALSE(inputIsFree());

    // The button goes down at (100, 100) and stays down; the drag ends at (500, 400) and is let go
    // only near the end of the test, after the pictures have been compared.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("100"),
             QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
             QStringLiteral("300"), QStringLiteral("250"), QStringLiteral("mousemove"),
             QStringLiteral("500"), QStringLiteral("400")});
    // Inside the selection the frozen screen as it was; outside grey and darkened by half,
    // away from the border, the crosshair and the magnifier: waited for until the overlay
    // has drawn the drag.
    const QList<QPoint> inside = {{150, 150}, {250, 200}, {300, 350}, {450, 130}};
    const QList<QPoint> outside = {{50, 50}, {700, 700}, {1000, 1500}, {2000, 900}, {2800, 1700}};
    QImage shown;
    // The result is not checked here. The two loops below compare the last picture again, so a
    // time-out is reported with the very pixels that differ.
    TestSupport::waitUntil(
        [&] {
            shown = grabRoot();
            for (QPoint p : inside)
                if (shown.pixel(p) != frozen.pixel(p))
                    return false;
            for (QPoint p : outside)
                if (shown.pixel(p) != darkened(frozen.pixel(p)))
                    return false;
            return true;
        },
        10s);
    for (QPoint p : inside)
        EXPECT_EQ(shown.pixel(p), frozen.pixel(p)) << p.x() << "," << p.y();
    for (QPoint p : outside)
        EXPECT_EQ(shown.pixel(p), darkened(frozen.pixel(p))) << p.x() << "," << p.y();

    // Near 640 x 480 the size guide shows; the screenshot for review is taken there.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("700"), QStringLiteral("540")});
    // The screenshot shows the magnifier and the tip, which fade back in once the pointer
    // has rested a while.
    QThread::msleep(1300);
    const QImage withGuide = grabRoot();
    if (const char* dir = std::getenv("VISTREL_SCREENSHOT_DIR"))
        withGuide.copy(0, 0, 960, 720)
            .save(QDir(QString::fromLocal8Bit(dir))
                      .filePath(QStringLiteral("region-selection-overlay.png")));
    // The drag started at (100, 100), so a 640 x 480 guide ends at y = 580 and its border lies
    // just beyond. The selection itself ends at the pointer, y = 540. Row 582 is therefore outside
    // the selection and would be plain darkened screen if no guide were drawn.
    EXPECT_NE(withGuide.pixel(300, 582),
              darkened(frozen.pixel(300, 582))); // the guide's bottom edge
    // Back to (500, 400) before the release, so the report is the 400 x 300 drag and not the
    // larger one made for the guide.
    ASSERT_TRUE(TestSupport::movePointerTo({500, 400}));
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    // The report counts y upwards from the bottom of the screen: the lower edge at 400 from the
    // top becomes 1800 - 400 = 1400.
    EXPECT_EQ(harness.line(), QStringLiteral("finished 100 1400 400 300"));
    EXPECT_TRUE(harness.waitForExit());
    EXPECT_TRUE(inputIsFree());
}

TEST_F(Desk, ADragIntoTheOtherMonitorIsClippedToTheFirst) {
    Harness harness({QStringLiteral("--image")});
    ASSERT_EQ(harness.waitUntilReady().size(), 2);
    xdotool({QStringLiteral("mousemove"), QStringLiteral("1300"), QStringLiteral("500"),
             QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
             QStringLiteral("1450"), QStringLiteral("600"), QStringLiteral("mousemove"),
             QStringLiteral("1600"), QStringLiteral("700"), QStringLiteral("mouseup"),
             QStringLiteral("1")});
    // The drag runs from x = 1300 to 1600, but the first monitor ends at 1440, which leaves a
    // width of 140. The lower edge at y = 700 is reported as 1800 - 700 = 1100.
    EXPECT_EQ(harness.line(), QStringLiteral("finished 1300 1100 140 200"));
}

TEST_F(Desk, EscapeAndAFailureInsideTheSelectorLetTheDesktopGo) {
    struct Case {
        QStringList arguments;
        QStringList action;
        QString expected;
    };
    const QList<Case> cases = {
        {{QStringLiteral("--image")},
         {QStringLiteral("key"), QStringLiteral("Escape")},
         QStringLiteral("cancelled")},
        {{QStringLiteral("--image"), QStringLiteral("--fail-on-press")},
         {QStringLiteral("mousemove"), QStringLiteral("600"), QStringLiteral("600"),
          QStringLiteral("mousedown"), QStringLiteral("1")},
         QStringLiteral("failed Internal error | Try again.  If problems persist, quit and "
                        "relaunch the application.")},
    };
    for (const Case& c : cases) {
        Harness harness(c.arguments);
        const QList<quint32> overlays = harness.waitUntilReady();
        ASSERT_EQ(overlays.size(), 2);
        EXPECT_FALSE(inputIsFree());
        xdotool(c.action);
        EXPECT_EQ(harness.line(), c.expected);
        EXPECT_EQ(harness.line(1s), QString()); // reported once
        EXPECT_TRUE(harness.waitForExit());
        // The second case leaves the button pressed. It is let go before the probe, since a held
        // button can keep the pointer with the window it was pressed on. In the Escape case the
        // extra release does nothing.
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        EXPECT_TRUE(inputIsFree()) << c.expected.toStdString();
        // The pointer is over the pattern window again, so a click lands there.
        ASSERT_TRUE(TestSupport::movePointerTo({350, 250}));
        quint32 under = 0;
        // The windows go away some time after the program reports, so the window under the pointer
        // is asked for until it is neither none nor an old overlay.
        TestSupport::waitUntil(
            [&] {
                under = windowUnderPointer();
                return under != 0 && !overlays.contains(under);
            },
            10s);
        EXPECT_NE(under, 0u);
        EXPECT_FALSE(overlays.contains(under)) << under;
    }
}

TEST(InputGrabDesk, TheWatchdogLetsGoOfAStuckGrabAndAHeldOneIsRefused) {
    QWidget widget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    widget.setGeometry(10, 10, 100, 100);
    widget.show();
    QCoreApplication::processEvents();
    Platform::Error error;
    // The 300 ms are the watchdog's time: without a heartbeat for that long the grab is let go.
    auto grab = Platform::Display::InputGrab::acquire(quint32(widget.winId()), &error, 300ms);
    ASSERT_TRUE(grab) << error.message.toStdString();
    EXPECT_FALSE(inputIsFree());
    // Kept alive by heartbeats...
    for (int i = 0; i < 6; ++i) {
        QThread::msleep(100);
        grab->heartbeat();
    }
    EXPECT_TRUE(grab->isHeld());
    // ...and let go when they stop.
    QThread::msleep(800);
    EXPECT_TRUE(grab->releasedByWatchdog());
    EXPECT_FALSE(grab->isHeld());
    EXPECT_TRUE(inputIsFree());

    // Someone else holding the input: a clear refusal after the patience, never a wait.
    Harness harness({QStringLiteral("--image")});
    ASSERT_EQ(harness.waitUntilReady().size(), 2);
    QElapsedTimer timer;
    timer.start();
    // Here the watchdog's time is 0 and the patience 200 ms. The limit of 3000 ms below leaves
    // ample room for a slow desktop and still catches a call that waits for the holder to finish.
    auto refused =
        Platform::Display::InputGrab::acquire(quint32(widget.winId()), &error, 0ms, 200ms);
    EXPECT_FALSE(refused);
    EXPECT_EQ(error.code, 8);
    EXPECT_LT(timer.elapsed(), 3000);
    // The refused attempt must not have disturbed the holder: its overlay still hears Escape and
    // ends in the normal way.
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_EQ(harness.line(), QStringLiteral("cancelled"));
}

// The button pressed on a window of ours just before the grab (a quick drag started as the
// overlay's first frame shows): the press's own hold on the pointer gives way to the grab,
// which then has the rest of the drag.
TEST(InputGrabDesk, APressOnOurOwnWindowBeforeTheGrabGivesWayToIt) {
    QWidget widget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    widget.setGeometry(10, 10, 200, 200);
    widget.show();
    // The press must not come before the window is really on the screen, or it would land on
    // whatever lies beneath and there would be no press of our own to give way.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return widget.isVisible() && widget.windowHandle() &&
                   widget.windowHandle()->isExposed();
        },
        5s));
    xdotool({QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("100"),
             QStringLiteral("mousedown"), QStringLiteral("1")});
    auto x = Platform::Display::XConnection::forProcess();
    ASSERT_TRUE(x);
    xcb_connection_t* c = x->connection();
    const auto buttonHeld = [&] {
        auto* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, x->root()), nullptr);
        const bool held = reply && (reply->mask & XCB_BUTTON_MASK_1);
        std::free(reply);
        return held;
    };
    // The button state is asked from the server, not from Qt, while Qt's events are worked off so
    // that the widget receives its press before the grab is tried.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return buttonHeld();
        },
        5s));
    Platform::Error error;
    // With a patience of 0 ms the attempt cannot outwait the press, whose button is still down.
    auto grab = Platform::Display::InputGrab::acquire(quint32(widget.winId()), &error, 0ms, 0ms);
    EXPECT_TRUE(grab) << error.message.toStdString();
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    if (grab)
        grab->release();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !buttonHeld() && inputIsFree(); }, 5s));
}

} // namespace
