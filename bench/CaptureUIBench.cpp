// The capture tabs as the tray pop-over opens them, and the audio meter, each beside a
// baseline of the same run:
// - building a tab with its stacks and reloading its items (Image with an effect, Video),
//   beside building a plain QWidget with as many child widgets in a grid (goal 3x at most;
//   aim 30 ms), and beside the same plain widgets whose labels and buttons carry the tab's
//   own texts (what laying out those texts costs Qt by itself);
// - one meter level set and painted (update, then the paint it asks for), beside a plain
//   widget's update and paint of the same rectangle (goal 2x at most);
// - under the test desktop with a tray (scripts/test-env --wm --tray --dbus --
// build/bench/CaptureUIBench),
//   the built helper's tray click until the pop-over with its tab shows on the screen, beside
//   showing a plain frameless window of the same size at the same place with as many child
//   widgets as the panel of those presets (20 saved presets; goal 2x at most, aim 150 ms);
// - reloading a list of 50 saved presets beside building 50 labelled rows of plain widgets
//   (goal 2x at most);
// - one frame of the capture window's collapse and of its expansion (its frame, layout and
//   paint), beside a bare setGeometry and paint of a plain window of the same size (report the
//   frame times; aim every frame within 16 ms).
#include "BenchWidgetApplication.h"

#include "TestSupport/TestDesktop.h"

#include "Common/CapturePresets/CaptureProfile.h"
#include "Common/CapturePresets/CaptureProfileArchiver.h"
#include "Common/CapturePresets/CaptureProfileHotkeys.h"
#include "Common/Effects/BorderEffect.h"
#include "Common/Effects/Effects.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelHotkeys/HotkeyManager.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/UserDefaults.h"
#include "TestSupport/TestBundle.h"
#include "TestSupport/TestSupport.h"
#include "VistrelCapHelper/CaptureUI/CaptureLauncherController.h"
#include "VistrelCapHelper/CaptureUI/CaptureModeViewController.h"
#include "VistrelCapHelper/CaptureUI/CaptureProfilesManagementViewController.h"
#include "VistrelCapHelper/CaptureUI/CaptureProfilesViewController.h"
#include "VistrelCapHelper/CaptureUI/VistrelLevelIndicator.h"

#include <QElapsedTimer>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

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
        preset->addCaptureEffectTask(
            CaptureEffectsTask::taskWithEffect(std::make_shared<BorderEffect>()));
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

// What one widget of a built tab is, for a plain copy: a label or a button keeps its text (and
// so its text layout and size hint), everything else is a bare widget.
struct PlainPart {
    enum Kind { Bare, Label, Button } kind = Bare;
    QString text;
};

QList<PlainPart> plainPartsOfTab(qint32 type) {
    static QHash<qint32, QList<PlainPart>> parts;
    auto found = parts.find(type);
    if (found != parts.end())
        return *found;
    QList<PlainPart> made;
    const auto tab = openTab(presetOfType(type));
    for (QWidget* child : tab->findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<QLabel*>(child))
            made.append(PlainPart{PlainPart::Label, label->text()});
        else if (auto* button = qobject_cast<QAbstractButton*>(child))
            made.append(PlainPart{PlainPart::Button, button->text()});
        else
            made.append(PlainPart{PlainPart::Bare, {}});
    }
    return *parts.insert(type, made);
}

// The plain baseline with the tab's own texts: as many widgets as the tab, in a grid, its
// labels as QLabels and its buttons as QPushButtons with the same texts, the rest bare.
void BM_PlainWidgetsWithTheTabsTexts(benchmark::State& state) {
    setUp();
    const QList<PlainPart> parts = plainPartsOfTab(qint32(state.range(0)));
    int texts = 0;
    for (const PlainPart& part : parts)
        texts += part.kind != PlainPart::Bare;
    for (auto _ : state) {
        auto view = std::make_unique<QWidget>();
        auto* grid = new QGridLayout(view.get());
        for (int i = 0; i < parts.size(); ++i) {
            QWidget* child = nullptr;
            switch (parts[i].kind) {
            case PlainPart::Label:
                child = new QLabel(parts[i].text, view.get());
                break;
            case PlainPart::Button:
                child = new QPushButton(parts[i].text, view.get());
                break;
            case PlainPart::Bare:
                child = new QWidget(view.get());
                break;
            }
            grid->addWidget(child, i / 2, i % 2);
        }
        view->adjustSize();
        benchmark::DoNotOptimize(view.get());
    }
    state.counters["children"] = double(parts.size());
    state.counters["with_text"] = texts;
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
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, point.x(), point.y(), 1, 1)
        .toImage()
        .pixel(0, 0);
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
    search.start("xdotool", arguments << "--pid" << QString::number(pid) << "--name"
                                      << "");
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
    if (QGuiApplication::platformName() == QLatin1String("xcb") &&
        !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    state.SkipWithError("needs the test desktop with a tray: scripts/test-env --wm --tray --dbus "
                        "-- build/bench/CaptureUIBench");
    return false;
}

// Where the helper's pop-over stood, for the baseline window to take its place and size.
QRect g_popover;

// Twenty saved presets where the helper reads them, as a user who keeps many would have.
void saveTwentyPresets() {
    const QString folder = URLVistrelDirectories::vistrelCaptureProfilesURL();
    TestSupport::TemporaryFolder scratch;
    Platform::UserDefaults scratchDefaults(scratch.file("defaults.plist"));
    CaptureProfileArchiver archiver(folder + "/" + CaptureProfileArchiver::kSavedFileName,
                                    folder + "/" + CaptureProfileArchiver::kCurrentFileName,
                                    scratchDefaults);
    if (archiver.captureProfiles().size() >= 20)
        return;
    for (int i = 0; i < 20; ++i) {
        auto preset = CaptureProfile::profileWithCaptureType(i % 3);
        preset->profileName = QStringLiteral("Preset %1").arg(i + 1);
        archiver.archiveCaptureProfile(preset);
    }
    archiver.waitForPendingWrites();
}

// The widgets of the panel the helper shows over those presets, built here once.
int panelWidgetCount() {
    static const int count = [] {
        TestSupport::TemporaryFolder scratch;
        Platform::UserDefaults own(scratch.file("own.plist"));
        Platform::UserDefaults shared(scratch.file("shared.plist"));
        const QString folder = URLVistrelDirectories::vistrelCaptureProfilesURL();
        CaptureProfileArchiver archiver(folder + "/" + CaptureProfileArchiver::kSavedFileName,
                                        folder + "/" + CaptureProfileArchiver::kCurrentFileName,
                                        own);
        HotkeyManager modes(shared);
        CaptureProfileHotkeys hotkeys(modes, archiver);
        Platform::ManualClock clock;
        CaptureProfilesPanelServices services;
        services.archiver = &archiver;
        services.presetHotkeys = &hotkeys;
        services.modeHotkeys = &modes;
        services.ownDefaults = &own;
        services.clock = &clock;
        own.setBool(true,
                    QString::fromLatin1(CaptureProfilesViewController::kPresetToggleStateKey));
        CaptureProfilesViewController panel(archiver.currentCaptureProfile(), services);
        return int(panel.findChildren<QWidget*>().size());
    }();
    return count;
}

void BM_TrayClickToPopoverShown(benchmark::State& state) {
    setUp();
    if (!onTrayDesktop(state))
        return;
    // Without the editor the helper stays only when asked to.
    VistrelSharedUserDefaults::standardUserDefaults().setBool(
        true, QStringLiteral("keepHelperAlwaysRunning"));
    VistrelSharedUserDefaults::standardUserDefaults().synchronize();
    saveTwentyPresets();
    QProcess helper;
    // The helper's test build, which lists one microphone whatever the machine has.
    helper.setProgram(TestSupport::testBundlePath() +
                      QStringLiteral("/libexec/LoginItems/VistrelHelper2019"));
    helper.setArguments({"--devices", "microphone"});
    QByteArray log;
    QObject::connect(&helper, &QProcess::readyReadStandardError,
                     [&] { log += helper.readAllStandardError(); });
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
                if (r.width() > 100 && r.height() > 100 &&
                    r.size() != QGuiApplication::primaryScreen()->size())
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
    const QRgb desktopAt = g_popover.isNull() ? 0 : pixelAt(g_popover.center());
    for (auto _ : state) {
        if (g_popover.isNull())
            break;
        // The panel closes when another window becomes active; a click that lands while it
        // goes is made again.
        double ms = -1;
        QRgb before = pixelAt(g_popover.center());
        for (int attempt = 0; attempt < 3 && ms < 0; ++attempt) {
            if (attempt > 0) {
                state.PauseTiming();
                closeAndWait(desktopAt);
                before = pixelAt(g_popover.center());
                state.ResumeTiming();
            }
            // The click through XTest from here: a click tool's own start would be most of the
            // time.
            QElapsedTimer timer;
            timer.start();
            xcb_test_fake_input(clicker, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(clicker, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                                0);
            xcb_flush(clicker);
            ms = msUntilPixelChanges(g_popover.center(), before, timer);
        }
        if (ms < 0) {
            qWarning("at %d,%d %dx%d; the helper said:\n%s", g_popover.x(), g_popover.y(),
                     g_popover.width(), g_popover.height(), log.right(900).constData());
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
        qWarning("icon %d,%d %dx%d; the helper said:\n%s", icon.x(), icon.y(), icon.width(),
                 icon.height(), log.right(600).constData());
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
    const int widgets = panelWidgetCount();
    state.counters["widgets"] = widgets;
    for (auto _ : state) {
        QWidget window(nullptr, Qt::Popup | Qt::FramelessWindowHint);
        auto* grid = new QGridLayout(&window);
        for (int i = 0; i < widgets; ++i)
            grid->addWidget(new QLabel(QStringLiteral("Item %1").arg(i), &window), i / 4, i % 4);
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

// ---- the preset list

class ListDelegate : public CaptureProfilesManagementViewControllerDelegate {
public:
    CaptureProfileRef currentCaptureProfile() override {
        return CaptureProfile::profileWithCaptureType(1);
    }
    CaptureProfileRef saveCurrentProfileAsPreset() override { return nullptr; }
    void performCaptureWithProfile(const CaptureProfileRef&) override {}
    void showSettingsForProfile(const CaptureProfileRef&, QWidget*) override {}
    void loadProfileFromPreset(const CaptureProfileRef&) override {}
};

// The widgets of one row of the list, as the reload benchmark counted them.
int g_rowWidgets = 2;

void BM_ReloadFiftyPresetList(benchmark::State& state) {
    setUp();
    TestSupport::TemporaryFolder folder;
    Platform::UserDefaults own(folder.file("own.plist"));
    Platform::UserDefaults shared(folder.file("shared.plist"));
    CaptureProfileArchiver archiver(folder.file("saved"), folder.file("current"), own);
    for (int i = 0; i < 50; ++i) {
        auto preset = CaptureProfile::profileWithCaptureType(i % 3);
        preset->profileName = QStringLiteral("Preset %1").arg(i + 1);
        archiver.archiveCaptureProfile(preset);
    }
    archiver.waitForPendingWrites();
    HotkeyManager modes(shared);
    CaptureProfileHotkeys hotkeys(modes, archiver);
    Platform::ManualClock clock;
    ListDelegate delegate;
    CaptureProfilesManagementViewController list(delegate, archiver, hotkeys, clock);
    list.resize(360, 400);
    for (auto _ : state) {
        list.reloadSavedProfilesTable();
        // What the helper's event loop does next: the old rows go, the new ones are laid out.
        // (Left pending, the posted events pile up and every deletion searches them.)
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["rows"] = list.numberOfSavedProfiles();
    state.counters["widgets"] = double(list.findChildren<QWidget*>().size());
    g_rowWidgets =
        int(list.findChildren<QWidget*>().size()) / std::max(1, list.numberOfSavedProfiles());
}

void BM_FiftyPlainLabelledRows(benchmark::State& state) {
    setUp();
    state.counters["widgets_per_row"] = g_rowWidgets;
    for (auto _ : state) {
        QWidget list;
        auto* rows = new QVBoxLayout(&list);
        for (int i = 0; i < 50; ++i) {
            auto* row = new QWidget(&list);
            auto* line = new QHBoxLayout(row);
            // As many labels as a row of the real list has widgets.
            for (int w = 0; w < g_rowWidgets; ++w)
                line->addWidget(new QLabel(QStringLiteral("Preset %1").arg(i + 1), row));
            rows->addWidget(row);
        }
        list.resize(360, 400);
        list.layout()->activate();
        QCoreApplication::sendPostedEvents();
        benchmark::DoNotOptimize(&list);
    }
}

// ---- the capture window's resize

void BM_CaptureWindowResizeFrame(benchmark::State& state) {
    setUp();
    TestSupport::TemporaryFolder folder;
    Platform::UserDefaults own(folder.file("own.plist"));
    own.setInteger(4, QString::fromLatin1(CaptureLauncherController::kHoveredCountKey));
    Platform::ManualClock clock;
    CaptureLauncherController::Services services;
    services.clock = &clock;
    services.ownDefaults = &own;
    CaptureLauncherController window(services);
    window.displayCaptureWindow(false);
    QCoreApplication::processEvents();
    double worst = 0;
    qint64 frames = 0;
    for (auto _ : state) {
        // One collapse and one expansion, frame by frame as the clock moves.
        state.PauseTiming();
        clock.advance(std::chrono::seconds(2));
        state.ResumeTiming();
        for (int step = 0; step < 2; ++step) {
            state.PauseTiming();
            if (step == 1)
                window.displayCaptureWindow(true);
            state.ResumeTiming();
            for (int i = 0; i < 14; ++i) {
                QElapsedTimer timer;
                timer.start();
                clock.advance(CaptureLauncherController::kAnimationFrame);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
                QCoreApplication::processEvents();
                worst = std::max(worst, double(timer.nsecsElapsed()) / 1e6);
                ++frames;
            }
        }
    }
    state.counters["frames"] = double(frames);
    state.counters["worst_frame_ms"] = worst;
    state.counters["frame_ms"] = benchmark::Counter(
        double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PlainWindowSetGeometryFrame(benchmark::State& state) {
    setUp();
    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    window.setGeometry(screen.right() - 88, 0, 88, CaptureLauncherController::kHeight);
    window.show();
    QCoreApplication::processEvents();
    double worst = 0;
    qint64 frames = 0;
    for (auto _ : state) {
        for (int i = 0; i < 28; ++i) {
            const int width = i < 14 ? 88 - (78 * (i + 1)) / 14 : 10 + (78 * (i - 13)) / 14;
            QElapsedTimer timer;
            timer.start();
            window.setGeometry(screen.right() + 1 - width, 0, width,
                               CaptureLauncherController::kHeight);
            window.update();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            QCoreApplication::processEvents();
            worst = std::max(worst, double(timer.nsecsElapsed()) / 1e6);
            ++frames;
        }
    }
    state.counters["frames"] = double(frames);
    state.counters["worst_frame_ms"] = worst;
    state.counters["frame_ms"] = benchmark::Counter(
        double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_TrayClickToPopoverShown)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(12);
BENCHMARK(BM_PlainFramelessWindowShown)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(12);
BENCHMARK(BM_OpenTab)
    ->Arg(CaptureProfile::Image)
    ->Arg(CaptureProfile::Video)
    ->Arg(CaptureProfile::AllInOne)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1);
// The child counts of the tabs, as the runs above report them.
BENCHMARK(BM_PlainWidgetWithChildren)
    ->Arg(26)
    ->Arg(23)
    ->Arg(22)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1);
BENCHMARK(BM_PlainWidgetsWithTheTabsTexts)
    ->Arg(CaptureProfile::Image)
    ->Arg(CaptureProfile::Video)
    ->Arg(CaptureProfile::AllInOne)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1);
BENCHMARK(BM_MeterUpdate)->Unit(benchmark::kMicrosecond)->MinTime(1);
BENCHMARK(BM_PlainWidgetUpdate)->Unit(benchmark::kMicrosecond)->MinTime(1);
BENCHMARK(BM_ReloadFiftyPresetList)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_FiftyPlainLabelledRows)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_CaptureWindowResizeFrame)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PlainWindowSetGeometryFrame)->Unit(benchmark::kMillisecond)->Iterations(20);
