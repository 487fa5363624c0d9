// The capture tabs as the tray pop-over opens them, and the audio meter, each beside a
// baseline of the same run:
// - building a tab with its stacks and reloading its items (Image with an effect, Video),
//   beside building a plain QWidget with as many child widgets in a grid (goal 3x at most;
//   aim 30 ms);
// - one meter level set and painted (update, then the paint it asks for), beside a plain
//   widget's update and paint of the same rectangle (goal 2x at most);
// - under the test desktop with a tray (scripts/test-env --wm --tray --dbus -- build/bench/CaptureUIBench),
//   the built helper's tray click until the pop-over with its tab shows on the screen, beside
//   showing a plain frameless window of the same size at the same place (report the ratio;
//   aim 100 ms).
#include "BenchWidgetApplication.h"

#include "TestSupport/TestDesktop.h"

#include "Common/CapturePresets/CaptureProfile.h"
#include "Common/Effects/BorderEffect.h"
#include "Common/Effects/Effects.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "VistrelCapHelper/CaptureUI/CaptureModeViewController.h"
#include "VistrelCapHelper/CaptureUI/VistrelLevelIndicator.h"

#include <QElapsedTimer>
#include <QGridLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QThread>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <memory>

namespace {

void setUp() {
    if (ensureWidgetApplication("CaptureUIBench")) {
        CaptureProfiles::registerAll();
        Effects::registerAll();
    }
}

CaptureProfileRef presetOfType(qint32 type) {
    auto preset = CaptureProfile::profileWithCaptureType(type);
    if (type == CaptureProfile::Image)
        preset->addCaptureEffectTask(CaptureEffectsTask::taskWithEffect(std::make_shared<BorderEffect>()));
    return preset;
}

// What the host does at every opening.
std::unique_ptr<CaptureModeViewController> openTab(const CaptureProfileRef& preset) {
    std::unique_ptr<CaptureModeViewController> tab(
        CaptureModeViewController::controllerWithProfile(preset, [](double, double) {}, {}));
    tab->updatePopUpButtons();
    tab->updateProfileBindings();
    tab->removeExtraNoneItems();
    tab->reloadItemsInView();
    tab->viewWillAppear();
    return tab;
}

void BM_OpenTab(benchmark::State& state) {
    setUp();
    const auto preset = presetOfType(qint32(state.range(0)));
    int children = 0;
    for (auto _ : state) {
        auto tab = openTab(preset);
        children = int(tab->findChildren<QWidget*>().size());
        benchmark::DoNotOptimize(tab.get());
    }
    state.counters["children"] = children;
}

void BM_PlainWidgetWithChildren(benchmark::State& state) {
    setUp();
    const int children = int(state.range(0));
    for (auto _ : state) {
        auto view = std::make_unique<QWidget>();
        auto* grid = new QGridLayout(view.get());
        for (int i = 0; i < children; ++i)
            grid->addWidget(new QWidget(view.get()), i / 2, i % 2);
        view->adjustSize();
        benchmark::DoNotOptimize(view.get());
    }
}

class PlainMeter : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::transparent); }
};

void BM_MeterUpdate(benchmark::State& state) {
    setUp();
    VistrelLevelIndicator meter;
    meter.setRange(-60, 0);
    meter.resize(200, 26);
    meter.show();
    QCoreApplication::processEvents();
    double level = -60;
    for (auto _ : state) {
        level = level >= -1 ? -60 : level + 1.7;
        meter.setDoubleValue(level);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }
}

void BM_PlainWidgetUpdate(benchmark::State& state) {
    setUp();
    PlainMeter plain;
    plain.resize(200, 26);
    plain.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        plain.update();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }
}

// ---- the tray pop-over on the test desktop

QRgb pixelAt(const QPoint& point) {
    return QGuiApplication::primaryScreen()->grabWindow(0, point.x(), point.y(), 1, 1).toImage().pixel(0, 0);
}

// Milliseconds until the pixel at `point` is no longer `before`; -1 after 5 s.
double msUntilPixelChanges(const QPoint& point, QRgb before, const QElapsedTimer& since) {
    while (since.elapsed() < 5000) {
        if (pixelAt(point) != before)
            return double(since.nsecsElapsed()) / 1e6;
        QCoreApplication::processEvents();
    }
    return -1;
}

QList<QRect> windowsOfProcess(qint64 pid, bool visible) {
    QProcess search;
    QStringList arguments{"search", "--all"};
    if (visible)
        arguments << "--onlyvisible";
    search.start("xdotool", arguments << "--pid" << QString::number(pid) << "--name" << "");
    search.waitForFinished(5000);
    QList<QRect> found;
    for (const QByteArray& id : search.readAllStandardOutput().split('\n')) {
        if (id.trimmed().isEmpty())
            continue;
        const TestSupport::WindowGeometry g = TestSupport::windowGeometry(id.trimmed().toUInt());
        if (!visible || g.mapped)
            found << QRect(g.x, g.y, g.width, g.height);
    }
    return found;
}

bool onTrayDesktop(benchmark::State& state) {
    if (QGuiApplication::platformName() == QLatin1String("xcb") && !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    state.SkipWithError("needs the test desktop with a tray: scripts/test-env --wm --tray --dbus -- build/bench/CaptureUIBench");
    return false;
}

// Where the helper's pop-over stood, for the baseline window to take its place and size.
QRect g_popover;

void BM_TrayClickToPopoverShown(benchmark::State& state) {
    setUp();
    if (!onTrayDesktop(state))
        return;
    // Without the editor the helper stays only when asked to.
    VistrelSharedUserDefaults::standardUserDefaults().setBool(true, QStringLiteral("keepHelperAlwaysRunning"));
    VistrelSharedUserDefaults::standardUserDefaults().synchronize();
    QProcess helper;
    helper.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/../libexec/LoginItems/VistrelHelper2019"));
    helper.setArguments({"--devices-for-testing", "microphone"});
    QByteArray log;
    QObject::connect(&helper, &QProcess::readyReadStandardError, [&] { log += helper.readAllStandardError(); });
    helper.start();
    QElapsedTimer started;
    started.start();
    QRect icon;
    while (started.elapsed() < 20000 && icon.isNull()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (log.contains("The status item is shown"))
            for (const QRect& r : windowsOfProcess(helper.processId(), false))
                if (r.width() >= 16 && r.width() <= 32 && r.height() >= 16 && r.height() <= 32)
                    icon = r;
    }
    if (icon.isNull()) {
        state.SkipWithError("the helper's tray item did not dock");
        return;
    }
    const QString x = QString::number(icon.center().x()), y = QString::number(icon.center().y());
    QProcess::execute("xdotool", {"mousemove", x, y});
    const QRgb desktop = pixelAt(icon.center() + QPoint(0, -150));
    // A first opening, untimed, finds where the pop-over stands.
    QProcess::execute("xdotool", {"click", "1"});
    QElapsedTimer finding;
    finding.start();
    while (g_popover.isNull() && finding.elapsed() < 5000) {
        if (log.contains("The preset pop-over is open"))
            for (const QRect& r : windowsOfProcess(helper.processId(), true))
                if (r.width() > 100 && r.height() > 100 && r.size() != QGuiApplication::primaryScreen()->size())
                    g_popover = r;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    const auto closeAndWait = [&](QRgb before) {
        QProcess::execute("xdotool", {"key", "Escape"});
        QElapsedTimer closing;
        closing.start();
        while (closing.elapsed() < 3000 && pixelAt(g_popover.center()) != before)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    if (!g_popover.isNull())
        closeAndWait(desktop);
    xcb_connection_t* clicker = xcb_connect(nullptr, nullptr);
    for (auto _ : state) {
        if (g_popover.isNull())
            break;
        const QRgb before = pixelAt(g_popover.center());
        // The click through XTest from here: a click tool's own start would be most of the time.
        QElapsedTimer timer;
        timer.start();
        xcb_test_fake_input(clicker, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(clicker, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(clicker);
        const double ms = msUntilPixelChanges(g_popover.center(), before, timer);
        if (ms < 0) {
            state.SkipWithError("the pop-over did not show");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        state.PauseTiming();
        closeAndWait(before);
        state.ResumeTiming();
    }
    xcb_disconnect(clicker);
    if (g_popover.isNull())
        qWarning("icon %d,%d %dx%d; the helper said:\n%s", icon.x(), icon.y(), icon.width(), icon.height(),
                 log.right(600).constData());
    state.counters["width"] = g_popover.width();
    state.counters["height"] = g_popover.height();
    helper.kill();
    helper.waitForFinished(5000);
}

void BM_PlainFramelessWindowShown(benchmark::State& state) {
    setUp();
    if (!onTrayDesktop(state))
        return;
    if (g_popover.isNull()) {
        state.SkipWithError("runs after the tray benchmark, at the place and size of its pop-over");
        return;
    }
    for (auto _ : state) {
        QWidget window(nullptr, Qt::Popup | Qt::FramelessWindowHint);
        window.setGeometry(g_popover);
        const QRgb before = pixelAt(g_popover.center());
        QElapsedTimer timer;
        timer.start();
        window.show();
        const double ms = msUntilPixelChanges(g_popover.center(), before, timer);
        if (ms < 0) {
            state.SkipWithError("the window did not show");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        state.PauseTiming();
        window.hide();
        QElapsedTimer closing;
        closing.start();
        while (closing.elapsed() < 3000 && pixelAt(g_popover.center()) != before)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_TrayClickToPopoverShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK(BM_PlainFramelessWindowShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK(BM_OpenTab)->Arg(CaptureProfile::Image)->Arg(CaptureProfile::Video)->Arg(CaptureProfile::AllInOne)
    ->Unit(benchmark::kMillisecond)->MinTime(1);
// The child counts of the tabs, as the runs above report them.
BENCHMARK(BM_PlainWidgetWithChildren)->Arg(26)->Arg(23)->Arg(22)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_MeterUpdate)->Unit(benchmark::kMicrosecond)->MinTime(1);
BENCHMARK(BM_PlainWidgetUpdate)->Unit(benchmark::kMicrosecond)->MinTime(1);
