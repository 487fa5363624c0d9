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
#include "BenchCaptureHelper.h"
#include "BenchWidgetApplication.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Display/ScreenGrabber.h"
#include "Platform/Display/XConnection.h"
#include "Platform/Ipc/BusCredentials.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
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

void report(benchmark::State& state, std::vector<double> times) {
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["p95_ms"] = times[std::min(times.size() - 1, times.size() * 95 / 100)];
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

QString helperPath() {
    return QCoreApplication::applicationDirPath() +
           QStringLiteral("/../libexec/LoginItems/VistrelHelper2019");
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
