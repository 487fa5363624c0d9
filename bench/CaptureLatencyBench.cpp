// The two waits a person feels at every capture, with the built editor and the helper it
// starts running on the 2880 x 1800 test desktop (two 1440 x 1800 monitors):
//   scripts/test-env --monitors 1440x1800+0+0,1440x1800+1440+0 --wm --dbus --
//   build/bench/CaptureLatencyBench
// Each figure is 20 rounds, median and p95 as counters, beside the floors of the same run.
// - The capture key (an XTest press) to the overlay's first pixels on the screen, read back
//   from the root window; targets median <= 80 ms (the wait before the grab included), p95
//   <= 120 ms; floor: mapping one plain full-screen window.
// - The mouse-up (XTest) that ends a 1440 x 900 region to the editor window's pixels showing
//   that region; targets median <= 100 ms, p95 <= 150 ms; floor: the region's pixels written
//   as one raw file plus one session-bus round trip.
// - With no editor running, the mouse-up to the capture in the editor the helper starts:
//   target <= 600 ms (5 rounds).
// - The first capture of a home that has never run the suite, as a person meets it: the
//   helper's tutorial shown by the capture key and gone through with its button, the region
//   dragged, the mouse-up to the editor showing it; beside it, in the same round and home, the
//   next capture the same way. Target: the first <= 2x the next. Argument 0: the editor was
//   started first (it starts the helper); 1: the helper runs alone and the capture starts the
//   editor (3 rounds each).
// - The helper's command line (`VistrelHelper2019 --capture image`, what a desktop shortcut
//   runs where no program may hold a key) to the overlay's first pixels, on the same desktop.
// - The same waits under Wayland, each on a Wayland test desktop the case starts itself
//   (scripts/test-env --wayland, one 2880 x 1800 output, the built programs under
//   QT_QPA_PLATFORM=wayland): the command to the overlay's first frame as grim reads it off
//   the compositor, and the mouse-up (the test desktop's virtual pointer) that ends a
//   1440 x 900 region to the running editor showing it. Floors of that desktop: one plain
//   full-screen window mapped until grim sees it, and one Screenshot portal call until its
//   picture is read (the wait the overlay makes before it can show). `probe_ms` is what one
//   read of the screen costs there: a wait is seen only that often.
#include "BenchCaptureHelper.h"
#include "BenchWidgetApplication.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Display/PortalScreenshot.h"
#include "Platform/Display/ScreenGrabber.h"
#include "Platform/Display/XConnection.h"
#include "Platform/Ipc/BusCredentials.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "TestSupport/WaylandPointer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kRounds = 20;
// The region every round drags, on the first monitor; the editor's window rests on the second.
const QRect kRegion(0, 0, 1440, 900);
const QRect kEditorPlace(1480, 950, 1360, 800);
// Where the pointer rests before the key: over no window of the second monitor, so the first
// monitor is the one darkened.
const QPoint kRest(2200, 300);
const QPoint kProbe(700, 450);

QImage grabRoot(const QRect& area) {
    static Platform::Display::XScreenGrabber grabber(Platform::Display::XConnection::forProcess());
    return grabber.grab(area).convertToFormat(QImage::Format_RGB32);
}

QRgb probePixel() {
    const QImage pixel = grabRoot(QRect(kProbe, QSize(1, 1)));
    return pixel.isNull() ? 0 : pixel.pixel(0, 0);
}

// The machine's load when the case ended: the figures of a loaded machine are read beside it.
double loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readLine().split(' ').value(0).toDouble() : -1;
}

void report(benchmark::State& state, std::vector<double> times) {
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["p95_ms"] = times[std::min(times.size() - 1, times.size() * 95 / 100)];
    state.counters["load"] = loadAverage();
}

QString helperPath() {
    return QCoreApplication::applicationDirPath() +
           QStringLiteral("/../libexec/LoginItems/VistrelHelper2019");
}

// The helper's command line for the image capture the key here starts (Super+Shift+S), as a
// desktop shortcut runs it where no program may hold a key; it hands the capture to the
// running helper and ends. (The region kind opens the same overlay, then asks image or video.)
void startCaptureCommand(QProcess& command) {
    command.setProgram(helperPath());
    command.setArguments({QStringLiteral("--capture"), QStringLiteral("image")});
    command.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    command.setStandardOutputFile(QProcess::nullDevice());
    command.start();
}

bool haveDesktop(benchmark::State& state) {
    ensureWidgetApplication("CaptureLatencyBench");
    if (!onTwoMonitorDesktop(state))
        return false;
    // Every round here is a later capture, whichever benchmark runs first.
    skipTheHelpersTutorial();
    return true;
}

void pump(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Polls `condition` while the bench's own windows stay painted; milliseconds since `timer`
// started, or -1 after `limitMs`.
template <typename Condition>
double msUntil(const QElapsedTimer& timer, Condition condition, int limitMs = 5000) {
    while (timer.elapsed() < limitMs) {
        if (condition())
            return timer.nsecsElapsed() / 1e6;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return -1;
}

// The picture the region shows: one colour a round, so the editor showing it is the capture
// of that round and no other.
class RegionWindow {
public:
    RegionWindow() {
        m_window.setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        m_window.setGeometry(kRegion);
        m_window.setAutoFillBackground(true);
    }
    // Gone from the screen as soon as the overlay is: the capture holds its pixels already.
    void hide() { m_window.hide(); }
    void show(const QColor& colour) {
        QPalette palette;
        palette.setColor(QPalette::Window, colour);
        m_window.setPalette(palette);
        m_window.show();
        m_window.update();
        QElapsedTimer timer;
        timer.start();
        msUntil(timer, [&] { return probePixel() == colour.rgb(); });
    }

private:
    QWidget m_window;
};

QColor roundColour(int round) {
    return QColor(30 + (round * 37) % 200, 220 - (round * 23) % 180, 60 + (round * 11) % 150);
}

// Whether some row of the screen outside the region shows `colour`: the overlay, frozen, shows it
// only inside, and the region's own window is hidden; only an editor showing the capture does.
bool screenShows(QRgb colour) {
    for (int y = 50; y < 1800; y += 100) {
        const int left = y < kRegion.bottom() ? kRegion.right() + 1 : 0;
        const QImage row = grabRoot(QRect(left, y, 2880 - left, 1));
        if (row.isNull())
            continue;
        const auto* line = reinterpret_cast<const QRgb*>(row.constScanLine(0));
        for (int x = 0; x < row.width(); ++x)
            if ((line[x] | 0xff000000u) == (colour | 0xff000000u))
                return true;
    }
    return false;
}

class Input {
public:
    Input() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~Input() { xcb_disconnect(m_connection); }
    void key(uint8_t type, uint8_t code) {
        xcb_test_fake_input(m_connection, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    void moveTo(QPoint at) {
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, XCB_NONE,
                            int16_t(at.x()), int16_t(at.y()), 0);
    }
    void button(uint8_t type) {
        xcb_test_fake_input(m_connection, type, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    void sync() {
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    // The capture key's modifiers held; the caller sends the last key itself.
    void holdCaptureModifiers() {
        key(XCB_KEY_PRESS, kSuper);
        key(XCB_KEY_PRESS, kShift);
        sync();
    }
    void pressS() {
        key(XCB_KEY_PRESS, kS);
        xcb_flush(m_connection);
    }
    void releaseCaptureKey() {
        key(XCB_KEY_RELEASE, kS);
        key(XCB_KEY_RELEASE, kShift);
        key(XCB_KEY_RELEASE, kSuper);
        sync();
    }
    void escape() {
        key(XCB_KEY_PRESS, kEscape);
        key(XCB_KEY_RELEASE, kEscape);
        sync();
    }
    void flush() { xcb_flush(m_connection); }

private:
    static constexpr uint8_t kSuper = 133, kShift = 50, kS = 39, kEscape = 9;
    xcb_connection_t* m_connection;
};

void setShared(const char* key, bool value) {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    VistrelSharedUserDefaults::initializeSharedPrefs();
    shared.setBool(value, QString::fromLatin1(key));
    shared.synchronize();
}

// The editor started as a person starts it, its window on the second monitor, and the helper
// it starts ready for the capture key.
std::unique_ptr<EditorProcess> startEditor(benchmark::State& state) {
    setShared("editAfterCapture", true);
    auto editor = std::make_unique<EditorProcess>(QStringList{});
    QList<quint32> windows;
    QElapsedTimer timer;
    timer.start();
    msUntil(
        timer,
        [&] {
            windows = visibleWindowsOfProcess(editor->pid());
            return !windows.isEmpty() && ownerPid(VistrelProcesses::kCaptureServer) > 0;
        },
        30000);
    if (windows.isEmpty()) {
        state.SkipWithError("the editor showed no window");
        return nullptr;
    }
    const QString window = QString::number(windows.first());
    xdotool({QStringLiteral("windowsize"), window, QString::number(kEditorPlace.width()),
             QString::number(kEditorPlace.height())});
    xdotool({QStringLiteral("windowmove"), window, QString::number(kEditorPlace.x()),
             QString::number(kEditorPlace.y())});
    pump(1000); // its hot keys registered, the window settled
    return editor;
}

// The capture key until the overlay darkens the probe; milliseconds from the last press, or -1.
double keyToOverlay(Input& input, QRgb before) {
    input.moveTo(kRest);
    input.holdCaptureModifiers();
    QElapsedTimer timer;
    timer.start();
    input.pressS();
    const double ms = msUntil(
        timer, [&] { return probePixel() != before; }, 3000);
    input.releaseCaptureKey();
    return ms;
}

void endOverlay(Input& input, QRgb before) {
    QElapsedTimer back;
    back.start();
    while (back.elapsed() < 3000 && probePixel() != before) {
        input.escape();
        pump(50);
    }
    pump(150);
}

// --- floors -------------------------------------------------------------------------------------

void BM_Floor_MapOnePlainFullScreenWindow(benchmark::State& state) {
    if (!haveDesktop(state))
        return;
    std::vector<double> times;
    for (auto _ : state) {
        const QRgb before = probePixel();
        QElapsedTimer timer;
        timer.start();
        QWidget window;
        window.setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                              Qt::WindowStaysOnTopHint);
        window.setGeometry(0, 0, 2880, 1800);
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(qRed(before) ^ 0x80, 10, 20));
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        window.show();
        const double ms = msUntil(
            timer, [&] { return probePixel() != before; }, 3000);
        state.SetIterationTime(std::max(0.0, ms) / 1000.0);
        times.push_back(ms);
        state.PauseTiming();
        window.close();
        pump(100);
        state.ResumeTiming();
    }
    report(state, times);
}

void BM_Floor_RegionRawFileAndOneBusRoundTrip(benchmark::State& state) {
    if (!haveDesktop(state))
        return;
    const QByteArray pixels(qsizetype(kRegion.width()) * kRegion.height() * 4, '\x5a');
    QTemporaryDir folder;
    std::vector<double> times;
    int round = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QFile file(QDir(folder.path()).filePath(QStringLiteral("capture-%1.raw").arg(round++)));
        if (!file.open(QIODevice::WriteOnly) || file.write(pixels) != pixels.size()) {
            state.SkipWithError("the raw file was not written");
            break;
        }
        file.close();
        benchmark::DoNotOptimize(
            Platform::BusCredentials::session()->processId(QStringLiteral("org.freedesktop.DBus")));
        const double ms = timer.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    report(state, times);
}

// --- the two waits ------------------------------------------------------------------------------

void BM_CaptureKeyToOverlayPixels(benchmark::State& state) {
    if (!haveDesktop(state))
        return;
    RegionWindow region;
    region.show(roundColour(0));
    const auto editor = startEditor(state);
    if (!editor)
        return;
    Input input;
    std::vector<double> times;
    for (auto _ : state) {
        const QRgb before = probePixel();
        const double ms = keyToOverlay(input, before);
        state.SetIterationTime(std::max(0.0, ms) / 1000.0);
        if (ms < 0) {
            state.SkipWithError("no overlay appeared");
            break;
        }
        times.push_back(ms);
        state.PauseTiming();
        endOverlay(input, before);
        // The editor's window is back before the next key.
        QElapsedTimer back;
        back.start();
        msUntil(
            back, [&] { return !visibleWindowsOfProcess(editor->pid()).isEmpty(); }, 3000);
        pump(100);
        state.ResumeTiming();
    }
    report(state, times);
}

// The same overlay from the helper's command line instead of the key, on the same desktop: the
// X11 figure beside which the command's wait under Wayland is read.
void BM_CaptureCommandToOverlayPixels(benchmark::State& state) {
    if (!haveDesktop(state))
        return;
    RegionWindow region;
    region.show(roundColour(0));
    const auto editor = startEditor(state);
    if (!editor)
        return;
    Input input;
    std::vector<double> times;
    for (auto _ : state) {
        input.moveTo(kRest);
        input.sync();
        const QRgb before = probePixel();
        QProcess command;
        QElapsedTimer timer;
        timer.start();
        startCaptureCommand(command);
        const double ms = msUntil(
            timer, [&] { return probePixel() != before; }, 30000);
        state.SetIterationTime(std::max(0.0, ms) / 1000.0);
        state.PauseTiming();
        command.waitForFinished(30000);
        if (ms < 0) {
            state.SkipWithError("no overlay appeared");
            break;
        }
        times.push_back(ms);
        endOverlay(input, before);
        QElapsedTimer back;
        back.start();
        msUntil(
            back, [&] { return !visibleWindowsOfProcess(editor->pid()).isEmpty(); }, 3000);
        pump(100);
        state.ResumeTiming();
    }
    report(state, times);
}

// With the overlay open over the region showing `colour`: the region dragged, and the time from
// the mouse-up until the editor's window shows the colour; -1 when it never does.
double dragToEditor(Input& input, RegionWindow& region, const QColor& colour, int limitMs) {
    const QRgb darkened = probePixel();
    input.moveTo(kRegion.topLeft());
    input.button(XCB_BUTTON_PRESS);
    input.moveTo(kRegion.center());
    input.moveTo(kRegion.bottomRight() + QPoint(1, 1));
    input.sync();
    // The selection shows the region undarkened once the overlay has the drag.
    QElapsedTimer dragging;
    dragging.start();
    msUntil(
        dragging, [&] { return probePixel() != darkened; }, 3000);
    QElapsedTimer timer;
    timer.start();
    input.button(XCB_BUTTON_RELEASE);
    input.flush();
    region.hide();
    return msUntil(
        timer, [&] { return screenShows(colour.rgb()); }, limitMs);
}

// One round: the overlay opened, the region dragged, and the time from the mouse-up until the
// editor's window shows the region's colour; -1 when it never does.
double mouseUpToEditor(Input& input, RegionWindow& region, int round, int limitMs) {
    const QColor colour = roundColour(round + 1);
    region.show(colour);
    const QRgb before = probePixel();
    QElapsedTimer opening;
    opening.start();
    double opened = -1;
    while (opened < 0 && opening.elapsed() < 10000)
        opened = keyToOverlay(input, before);
    if (opened < 0)
        return -1;
    return dragToEditor(input, region, colour, limitMs);
}

void BM_MouseUpToCaptureInTheRunningEditor(benchmark::State& state) {
    if (!haveDesktop(state))
        return;
    QDir(URLVistrelDirectories::vistrelPendingCapturesURL()).removeRecursively();
    RegionWindow region;
    region.show(roundColour(0));
    const auto editor = startEditor(state);
    if (!editor)
        return;
    Input input;
    std::vector<double> times;
    int round = 0;
    for (auto _ : state) {
        const double ms = mouseUpToEditor(input, region, round++, 5000);
        state.SetIterationTime(std::max(0.0, ms) / 1000.0);
        if (ms < 0) {
            state.SkipWithError("the editor did not show the capture");
            break;
        }
        times.push_back(ms);
        state.PauseTiming();
        pump(300);
        state.ResumeTiming();
    }
    report(state, times);
}

// Ends the running editor once it has taken its pending captures in, as a person ends it
// (Ctrl+Q): killed while its converter's flag is still set on disk (a busy machine can take
// longer than any fixed wait), the next start would rightly ask about a damaged capture instead
// of showing its own. False when it had to be killed.
bool quitTheEditor() {
    QElapsedTimer converted;
    converted.start();
    msUntil(
        converted,
        [] {
            return QDir(URLVistrelDirectories::vistrelPendingCapturesURL())
                .entryList(QDir::Files)
                .isEmpty();
        },
        10000);
    for (int attempt = 0; attempt < 10; ++attempt) {
        const qint64 started = ownerPid(VistrelProcesses::kEditor.identifier);
        if (started <= 0)
            break;
        const QList<quint32> windows = visibleWindowsOfProcess(started);
        if (!windows.isEmpty())
            xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                     QString::number(windows.first())});
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")});
        QElapsedTimer quitting;
        quitting.start();
        msUntil(
            quitting, [] { return ownerPid(VistrelProcesses::kEditor.identifier) <= 0; }, 1500);
    }
    if (const qint64 started = ownerPid(VistrelProcesses::kEditor.identifier); started > 0) {
        ::kill(pid_t(started), SIGKILL);
        return false;
    }
    return true;
}

void BM_MouseUpToCaptureWithNoEditorRunning(benchmark::State& state) {
    if (!haveDesktop(state))
        return;
    QDir(URLVistrelDirectories::vistrelPendingCapturesURL()).removeRecursively();
    RegionWindow region;
    region.show(roundColour(0));
    Input input;
    std::vector<double> times;
    int round = 100;
    int killed = 0; // editors that did not quit on Ctrl+Q
    for (auto _ : state) {
        state.PauseTiming();
        // The helper alone, kept running; the editor it starts is placed where the running
        // editor was (its own place is remembered from the last quit).
        setShared("keepHelperAlwaysRunning", true);
        setShared("editAfterCapture", true);
        QProcess helper;
        helper.setProgram(helperPath());
        helper.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        helper.setStandardErrorFile(
            qEnvironmentVariable("CAPTURE_BENCH_HELPER_LOG", QProcess::nullDevice()),
            QIODevice::Append);
        helper.start();
        QElapsedTimer ready;
        ready.start();
        msUntil(
            ready, [] { return ownerPid(VistrelProcesses::kCaptureServer) > 0; }, 20000);
        pump(500);
        state.ResumeTiming();
        const double ms = mouseUpToEditor(input, region, round++, 15000);
        state.SetIterationTime(std::max(0.0, ms) / 1000.0);
        state.PauseTiming();
        if (ms < 0 && qEnvironmentVariableIsSet("CAPTURE_BENCH_SHOT"))
            grabRoot(QRect(0, 0, 2880, 1800)).save(qEnvironmentVariable("CAPTURE_BENCH_SHOT"));
        killed += quitTheEditor() ? 0 : 1;
        helper.kill();
        helper.waitForFinished(5000);
        QElapsedTimer gone;
        gone.start();
        msUntil(
            gone, [] { return ownerPid(VistrelProcesses::kEditor.identifier) == 0; }, 5000);
        state.ResumeTiming();
        if (ms < 0) {
            state.SkipWithError("the started editor did not show the capture");
            break;
        }
        times.push_back(ms);
    }
    state.counters["editors_killed"] = killed;
    report(state, times);
}

// A home that has never run the suite, made the process's own (and so its children's) for one
// round; the one before comes back with it.
class FreshHome {
public:
    FreshHome() {
        for (const char* name : kVariables)
            m_saved.append(qgetenv(name));
        qputenv("HOME", m_folder.path().toLocal8Bit());
        for (const char* name : kVariables)
            if (qstrcmp(name, "HOME") != 0)
                qunsetenv(name);
    }
    ~FreshHome() {
        for (qsizetype index = 0; index < m_saved.size(); ++index) {
            if (m_saved[index].isNull())
                qunsetenv(kVariables[index]);
            else
                qputenv(kVariables[index], m_saved[index]);
        }
    }
    FreshHome(const FreshHome&) = delete;
    FreshHome& operator=(const FreshHome&) = delete;

private:
    static constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                                 "XDG_CACHE_HOME"};
    QTemporaryDir m_folder;
    QList<QByteArray> m_saved;
};

// The tutorial's main button: the lowest patch of its blue on the first screen.
std::optional<QPoint> tutorialButton() {
    const QColor blue = KRKThemeManager::sharedInstance().vistrelBlueColor();
    const QImage shot = grabRoot(QRect(0, 0, 1440, 1800));
    const auto isBlue = [&](QRgb p) {
        return std::abs(qRed(p) - blue.red()) <= 8 && std::abs(qGreen(p) - blue.green()) <= 8 &&
               std::abs(qBlue(p) - blue.blue()) <= 8;
    };
    int lowest = -1;
    for (int y = shot.height() - 1; y >= 0 && lowest < 0; --y)
        for (int x = 0; x < shot.width() && lowest < 0; x += 2)
            if (isBlue(shot.pixel(x, y)))
                lowest = y;
    if (lowest < 0)
        return std::nullopt;
    qint64 sumX = 0, sumY = 0, count = 0;
    for (int y = std::max(0, lowest - 40); y <= lowest; ++y)
        for (int x = 0; x < shot.width(); x += 2)
            if (isBlue(shot.pixel(x, y))) {
                sumX += x;
                sumY += y;
                ++count;
            }
    return QPoint(int(sumX / count), int(sumY / count));
}

bool tutorialShown() {
    return !TestSupport::runTool("xdotool",
                                 {"search", "--onlyvisible", "--name", "^Vistrel Tutorial$"})
                .trimmed()
                .isEmpty();
}

// The capture key until the tutorial's windows show (everything else under them dimmed), then
// its button until they are gone and the overlay is there; false when no tutorial came (the
// overlay that came instead is closed) or it did not end.
bool throughTheTutorial(Input& input, QRgb before) {
    std::optional<QPoint> button;
    QElapsedTimer showing;
    showing.start();
    while (!button && showing.elapsed() < 60000) {
        if (keyToOverlay(input, before) < 0)
            continue;
        QElapsedTimer dimming;
        dimming.start();
        if (msUntil(
                dimming, [&] { return tutorialShown() && (button = tutorialButton()); }, 10000) <
            0) {
            endOverlay(input, before);
            return false;
        }
    }
    if (!button)
        return false;
    input.moveTo(*button);
    input.button(XCB_BUTTON_PRESS);
    input.button(XCB_BUTTON_RELEASE);
    input.sync();
    QElapsedTimer selecting;
    selecting.start();
    return msUntil(
               selecting, [&] { return !tutorialShown() && probePixel() != before; }, 10000) >= 0;
}

void BM_FirstCaptureAfterTheTutorial(benchmark::State& state) {
    ensureWidgetApplication("CaptureLatencyBench");
    if (!onTwoMonitorDesktop(state))
        return;
    const bool editorFirst = state.range(0) == 0;
    RegionWindow region;
    Input input;
    std::vector<double> firsts, laters;
    int round = 200;
    for (auto _ : state) {
        FreshHome home;
        region.show(roundColour(round));
        // Started as a person starts them: no preference of the tests' own is set.
        QProcess started;
        if (editorFirst) {
            started.setProgram(EditorProcess::path());
        } else {
            VistrelSharedUserDefaults shared;
            shared.setBool(true, QStringLiteral("keepHelperAlwaysRunning"));
            shared.synchronize();
            started.setProgram(helperPath());
        }
        started.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        started.setStandardErrorFile(
            qEnvironmentVariable("CAPTURE_BENCH_HELPER_LOG", QProcess::nullDevice()),
            QIODevice::Append);
        started.start();
        QElapsedTimer ready;
        ready.start();
        msUntil(
            ready, [] { return ownerPid(VistrelProcesses::kCaptureServer) > 0; }, 60000);
        pump(1000); // its hot keys registered
        const QColor first = roundColour(++round);
        region.show(first);
        double firstMs = -1, laterMs = -1;
        const bool tutorial = throughTheTutorial(input, probePixel());
        if (tutorial) {
            firstMs = dragToEditor(input, region, first, 60000);
            if (!editorFirst && firstMs >= 0)
                quitTheEditor();
            laterMs = mouseUpToEditor(input, region, ++round, 60000);
        }
        state.SetIterationTime(std::max(0.0, firstMs) / 1000.0);
        state.PauseTiming();
        if (firstMs < 0 && qEnvironmentVariableIsSet("CAPTURE_BENCH_SHOT"))
            grabRoot(QRect(0, 0, 2880, 1800)).save(qEnvironmentVariable("CAPTURE_BENCH_SHOT"));
        quitTheEditor();
        if (started.state() != QProcess::NotRunning) {
            started.kill();
            started.waitForFinished(5000);
        }
        if (const qint64 left = ownerPid(VistrelProcesses::kCaptureServer); left > 0)
            ::kill(pid_t(left), SIGTERM);
        QElapsedTimer gone;
        gone.start();
        msUntil(
            gone,
            [] {
                return ownerPid(VistrelProcesses::kEditor.identifier) == 0 &&
                       ownerPid(VistrelProcesses::kCaptureServer) == 0;
            },
            10000);
        state.ResumeTiming();
        if (firstMs < 0 || laterMs < 0) {
            state.SkipWithError(!tutorial     ? "no tutorial came before the first capture"
                                : firstMs < 0 ? "the first capture did not show in the editor"
                                              : "the next capture did not show in the editor");
            break;
        }
        firsts.push_back(firstMs);
        laters.push_back(laterMs);
    }
    if (firsts.empty())
        return;
    std::sort(firsts.begin(), firsts.end());
    std::sort(laters.begin(), laters.end());
    state.counters["first_median_ms"] = firsts[firsts.size() / 2];
    state.counters["next_median_ms"] = laters[laters.size() / 2];
    state.counters["first_over_next"] = firsts[firsts.size() / 2] / laters[laters.size() / 2];
}

// --- the same waits on the Wayland test desktop -------------------------------------------------
// One 2880 x 1800 output (the pixels of the X11 desktop's two monitors), where sway tiles the
// bench's window (the region's colour) on the left half and the editor on the right. Run on the
// X11 desktop, each case starts a Wayland desktop of its own with this program filtered to the
// case, and reports the times that run printed; on the Wayland desktop it measures them.

const QRect kWaylandOutput(0, 0, 2880, 1800);
constexpr const char* kWaylandTimesLine = "wayland times:";
constexpr const char* kWaylandCounterLine = "wayland counter:";

bool onWayland() {
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// What one read of the screen costs: the waits below are seen only that often.
struct ProbeCost {
    double totalMs = 0;
    int reads = 0;
};
ProbeCost& probeCost() {
    static ProbeCost cost;
    return cost;
}

// `area` of the screen as grim reads it off the compositor.
QImage grimArea(const QRect& area) {
    QElapsedTimer timer;
    timer.start();
    bool ok = false;
    const QByteArray ppm =
        TestSupport::runTool(QStringLiteral("grim"),
                             {QStringLiteral("-g"),
                              QStringLiteral("%1,%2 %3x%4")
                                  .arg(area.x())
                                  .arg(area.y())
                                  .arg(area.width())
                                  .arg(area.height()),
                              QStringLiteral("-t"), QStringLiteral("ppm"), QStringLiteral("-")},
                             &ok);
    probeCost().totalMs += timer.nsecsElapsed() / 1e6;
    ++probeCost().reads;
    return ok ? QImage::fromData(ppm, "PPM").convertToFormat(QImage::Format_RGB32) : QImage();
}

QRgb grimPixel(const QPoint& at) {
    const QImage pixel = grimArea(QRect(at, QSize(1, 1)));
    return pixel.isNull() ? 0 : pixel.pixel(0, 0) | 0xff000000u;
}

// Where the overlay's first frame differs from the screen it freezes: its hint along the top
// of the region's half (the editor's half changes by itself, as the editor hides for the
// capture and sway gives its place to the region's window).
const QRect kOverlayBand(0, 0, 1440, 80);
// Outside the region: darkened once the overlay has the drag.
const QPoint kOutsideProbe(2160, 1350);

// The rectangle of the process's visible window in sway's tree; empty when it shows none.
QRect swayWindowOf(qint64 pid) {
    bool ok = false;
    const QByteArray json = TestSupport::runTool(
        QStringLiteral("swaymsg"),
        {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")}, &ok);
    QList<QJsonObject> nodes{QJsonDocument::fromJson(json).object()};
    while (!nodes.isEmpty()) {
        const QJsonObject node = nodes.takeLast();
        if (node.value(QLatin1String("pid")).toInteger() == pid &&
            node.value(QLatin1String("visible")).toBool()) {
            const QJsonObject rect = node.value(QLatin1String("rect")).toObject();
            return QRect(rect.value(QLatin1String("x")).toInt(),
                         rect.value(QLatin1String("y")).toInt(),
                         rect.value(QLatin1String("width")).toInt(),
                         rect.value(QLatin1String("height")).toInt());
        }
        for (const char* children : {"nodes", "floating_nodes"})
            for (const QJsonValue& child : node.value(QLatin1String(children)).toArray())
                nodes.append(child.toObject());
    }
    return {};
}

// The bench's own window, tiled by sway on the left half: the region's picture.
class RegionTile {
public:
    RegionTile() { m_window.setAutoFillBackground(true); }
    void show(const QColor& colour) {
        QPalette palette;
        palette.setColor(QPalette::Window, colour);
        m_window.setPalette(palette);
        m_window.show();
        m_window.update();
        QElapsedTimer timer;
        timer.start();
        msUntil(
            timer, [&] { return grimPixel(kProbe) == colour.rgb(); }, 30000);
    }

private:
    QWidget m_window;
};

bool haveWaylandDesktop(benchmark::State& state) {
    ensureWidgetApplication("CaptureLatencyBench");
    if (QGuiApplication::platformName() != QLatin1String("wayland")) {
        state.SkipWithError("needs the Wayland test desktop");
        return false;
    }
    skipTheHelpersTutorial();
    probeCost() = {};
    return true;
}

// The editor started as a person starts it, tiled beside the region, and the helper it starts
// ready for the command.
std::unique_ptr<EditorProcess> startEditorOnWayland(benchmark::State& state) {
    setShared("editAfterCapture", true);
    auto editor = std::make_unique<EditorProcess>(QStringList{});
    QElapsedTimer timer;
    timer.start();
    const double shown = msUntil(
        timer,
        [&] {
            return !swayWindowOf(editor->pid()).isEmpty() &&
                   ownerPid(VistrelProcesses::kCaptureServer) > 0;
        },
        60000);
    if (shown < 0) {
        state.SkipWithError("the editor showed no window");
        return nullptr;
    }
    pump(1000); // the window settled
    // A first launch here asks for permissions in a window of its own, which a person closes
    // once; the editor then takes its half of the output.
    const QString permissions =
        QStringLiteral("[title=\"^Vistrel needs additional permissions$\"]");
    QElapsedTimer closing;
    closing.start();
    bool ok = true;
    while (ok && closing.elapsed() < 30000) {
        TestSupport::runTool(QStringLiteral("swaymsg"), {permissions, QStringLiteral("kill")}, &ok);
        pump(200);
    }
    pump(500);
    return editor;
}

// The overlay ended with its Escape (the overlay holds the keyboard), until the screen is as
// before.
void endOverlayOnWayland(const QImage& before) {
    QElapsedTimer back;
    back.start();
    while (back.elapsed() < 30000 && grimArea(kOverlayBand) != before) {
        TestSupport::runTool(QStringLiteral("wtype"),
                             {QStringLiteral("-s"), QStringLiteral("50"), QStringLiteral("-k"),
                              QStringLiteral("Escape")});
        pump(100);
    }
    pump(150);
}

// The command until the overlay's first frame is on the screen; milliseconds from the
// command's start, or -1.
double commandToOverlayOnWayland(const QImage& before) {
    QProcess command;
    QElapsedTimer timer;
    timer.start();
    startCaptureCommand(command);
    const double ms = msUntil(
        timer,
        [&] {
            const QImage band = grimArea(kOverlayBand);
            return !band.isNull() && band != before;
        },
        60000);
    command.waitForFinished(30000);
    return ms;
}

// The times measured on the Wayland desktop, printed for the run that started it.
void printWaylandTimes(const std::vector<double>& times) {
    QByteArray line(kWaylandTimesLine);
    for (const double ms : times)
        line += ' ' + QByteArray::number(ms, 'f', 2);
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

// Run on the X11 desktop: the case `name` on a Wayland test desktop of its own, its rounds'
// times reported as this case's.
void reportFromWayland(benchmark::State& state, const char* name) {
    QProcess run;
    run.setProgram(QStringLiteral(VISTREL_TEST_ENV));
    run.setArguments({QStringLiteral("--wayland"), QStringLiteral("--monitors"),
                      QStringLiteral("2880x1800+0+0"), QStringLiteral("--"),
                      QCoreApplication::applicationFilePath(),
                      QStringLiteral("--benchmark_filter=^%1/").arg(QLatin1String(name))});
    // The desktop makes its own sandbox; a /tmp of this sandbox's would be gone in it (the
    // Wayland test's /tmp is its own).
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("TMPDIR"));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start();
    run.waitForFinished(20 * 60 * 1000);
    const QByteArray output = run.readAll();
    std::vector<double> times;
    for (const QByteArray& line : output.split('\n'))
        if (line.startsWith(kWaylandCounterLine)) {
            const QList<QByteArray> words =
                line.mid(qstrlen(kWaylandCounterLine)).simplified().split(' ');
            if (words.size() == 2)
                state.counters[words[0].toStdString()] = words[1].toDouble();
        } else if (line.startsWith(kWaylandTimesLine))
            for (const QByteArray& ms :
                 line.mid(qstrlen(kWaylandTimesLine)).simplified().split(' '))
                if (!ms.isEmpty())
                    times.push_back(ms.toDouble());
    if (times.empty()) {
        std::fprintf(stderr, "%s on the Wayland desktop:\n%s\n", name, output.constData());
        state.SkipWithError("the Wayland desktop's run measured nothing");
        return;
    }
    std::size_t round = 0;
    for (auto _ : state)
        state.SetIterationTime(times[std::min(round++, times.size() - 1)] / 1000.0);
    report(state, times);
}

// The Wayland run's own figures, with what one read of the screen cost it.
void reportOnWayland(benchmark::State& state, const std::vector<double>& times) {
    printWaylandTimes(times);
    if (probeCost().reads > 0)
        state.counters["probe_ms"] = probeCost().totalMs / probeCost().reads;
    for (const auto& [name, counter] : state.counters)
        std::printf("%s %s %.2f\n", kWaylandCounterLine, name.c_str(), double(counter));
    std::fflush(stdout);
    report(state, times);
}

// The floor: one plain full-screen window of ours mapped until grim sees it.
void BM_Wayland_Floor_MapOnePlainFullScreenWindow(benchmark::State& state) {
    if (!onWayland())
        return reportFromWayland(state, "BM_Wayland_Floor_MapOnePlainFullScreenWindow");
    if (!haveWaylandDesktop(state))
        return;
    std::vector<double> times;
    int round = 0;
    for (auto _ : state) {
        const QColor colour = roundColour(round++);
        QElapsedTimer timer;
        timer.start();
        QWidget window;
        window.setWindowFlags(Qt::FramelessWindowHint);
        QPalette palette;
        palette.setColor(QPalette::Window, colour);
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        window.showFullScreen();
        const double ms = msUntil(
            timer, [&] { return grimPixel(kProbe) == colour.rgb(); }, 30000);
        state.SetIterationTime(std::max(0.0, ms) / 1000.0);
        state.PauseTiming();
        window.close();
        QElapsedTimer gone;
        gone.start();
        msUntil(
            gone, [&] { return grimPixel(kProbe) != colour.rgb(); }, 30000);
        state.ResumeTiming();
        if (ms < 0) {
            state.SkipWithError("the window never showed");
            break;
        }
        times.push_back(ms);
    }
    reportOnWayland(state, times);
}

// The desktop's own share of the overlay's wait: one non-interactive Screenshot portal call
// (the wlroots portal runs grim over the whole output) until its picture is read.
void BM_Wayland_Floor_ScreenshotPortalPicture(benchmark::State& state) {
    if (!onWayland())
        return reportFromWayland(state, "BM_Wayland_Floor_ScreenshotPortalPicture");
    if (!haveWaylandDesktop(state))
        return;
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        Platform::Display::PortalScreenshot portal;
        Platform::Error error;
        const QImage picture = portal.captureAndWait(false, &error);
        const double ms = timer.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000.0);
        if (picture.isNull()) {
            state.SkipWithError("the portal gave no picture");
            break;
        }
        times.push_back(ms);
    }
    reportOnWayland(state, times);
}

void BM_Wayland_CaptureCommandToOverlayOnScreen(benchmark::State& state) {
    if (!onWayland())
        return reportFromWayland(state, "BM_Wayland_CaptureCommandToOverlayOnScreen");
    if (!haveWaylandDesktop(state))
        return;
    RegionTile region;
    region.show(roundColour(0));
    const auto editor = startEditorOnWayland(state);
    if (!editor)
        return;
    TestSupport::WaylandPointer pointer;
    pointer.moveTo(kRest);
    // The first command after the launch also waits for what the helper does first on its
    // main thread (it asks the desktop's portal for global shortcuts): reported apart.
    {
        const QImage before = grimArea(kOverlayBand);
        state.counters["first_ms"] = commandToOverlayOnWayland(before);
        endOverlayOnWayland(before);
    }
    std::vector<double> times;
    for (auto _ : state) {
        const QImage before = grimArea(kOverlayBand);
        const double ms = commandToOverlayOnWayland(before);
        state.SetIterationTime(std::max(0.0, ms) / 1000.0);
        if (ms < 0) {
            state.SkipWithError("no overlay appeared");
            break;
        }
        times.push_back(ms);
        state.PauseTiming();
        endOverlayOnWayland(before);
        state.ResumeTiming();
    }
    reportOnWayland(state, times);
}

// Whether the editor's window is back and shows `colour` down its middle: the region it
// shows. Its top (the toolbar) must not show it, or the picture is still the region's window,
// which held the editor's place while it was hidden.
bool editorShows(qint64 editor, QRgb colour) {
    const QRect place = swayWindowOf(editor);
    if (place.isEmpty())
        return false;
    const QImage column = grimArea(QRect(place.center().x(), place.top(), 1, place.height()));
    if (column.isNull() || column.pixel(0, 4) == colour)
        return false;
    for (int y = 0; y < column.height(); ++y)
        if ((column.pixel(0, y) | 0xff000000u) == (colour | 0xff000000u))
            return true;
    return false;
}

void BM_Wayland_MouseUpToCaptureInTheRunningEditor(benchmark::State& state) {
    if (!onWayland())
        return reportFromWayland(state, "BM_Wayland_MouseUpToCaptureInTheRunningEditor");
    if (!haveWaylandDesktop(state))
        return;
    QDir(URLVistrelDirectories::vistrelPendingCapturesURL()).removeRecursively();
    RegionTile region;
    region.show(roundColour(0));
    const auto editor = startEditorOnWayland(state);
    if (!editor)
        return;
    TestSupport::WaylandPointer pointer;
    std::vector<double> times;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QColor colour = roundColour(++round);
        region.show(colour);
        pointer.moveTo(kRest);
        const QImage before = grimArea(kOverlayBand);
        const bool opened = commandToOverlayOnWayland(before) >= 0;
        // The overlay hears the pointer once it follows it; then the drag, seen by the
        // darkening outside the region.
        const QRgb undragged = grimPixel(kOutsideProbe);
        pointer.moveTo(kRegion.topLeft());
        pointer.press();
        pointer.moveTo(kRegion.center());
        pointer.moveTo(kRegion.bottomRight() + QPoint(1, 1));
        QElapsedTimer dragging;
        dragging.start();
        const bool dragged = opened && msUntil(
                                           dragging,
                                           [&] {
                                               pointer.moveTo(kRegion.bottomRight() + QPoint(1, 1));
                                               return grimPixel(kOutsideProbe) != undragged;
                                           },
                                           30000) >= 0;
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        pointer.release();
        const double ms =
            dragged ? msUntil(
                          timer, [&] { return editorShows(editor->pid(), colour.rgb()); }, 30000)
                    : -1;
        state.SetIterationTime(std::max(0.0, ms) / 1000.0);
        if (ms < 0 && qEnvironmentVariableIsSet("CAPTURE_BENCH_SHOT"))
            grimArea(kWaylandOutput).save(qEnvironmentVariable("CAPTURE_BENCH_SHOT"));
        if (ms < 0) {
            state.SkipWithError(!opened    ? "no overlay appeared"
                                : !dragged ? "the overlay did not take the drag"
                                           : "the editor did not show the capture");
            break;
        }
        times.push_back(ms);
        state.PauseTiming();
        pump(300);
        state.ResumeTiming();
    }
    reportOnWayland(state, times);
}

} // namespace

BENCHMARK(BM_Floor_MapOnePlainFullScreenWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kRounds);
BENCHMARK(BM_Floor_RegionRawFileAndOneBusRoundTrip)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kRounds);
BENCHMARK(BM_CaptureKeyToOverlayPixels)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kRounds);
BENCHMARK(BM_CaptureCommandToOverlayPixels)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kRounds);
BENCHMARK(BM_MouseUpToCaptureInTheRunningEditor)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kRounds);
BENCHMARK(BM_MouseUpToCaptureWithNoEditorRunning)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_FirstCaptureAfterTheTutorial)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_Wayland_Floor_MapOnePlainFullScreenWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kRounds);
BENCHMARK(BM_Wayland_Floor_ScreenshotPortalPicture)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kRounds);
BENCHMARK(BM_Wayland_CaptureCommandToOverlayOnScreen)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kRounds);
BENCHMARK(BM_Wayland_MouseUpToCaptureInTheRunningEditor)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kRounds);
