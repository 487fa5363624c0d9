// The capture tabs as the tray pop-over opens them, and the audio meter, each beside a
// baseline of the same run:
// - building a tab with its stacks and reloading its items (Image with an effect, Video),
//   beside building a plain QWidget with as many child widgets in a grid (goal 3x at most;
//   aim 30 ms);
// - one meter level set and painted (update, then the paint it asks for), beside a plain
//   widget's update and paint of the same rectangle (goal 2x at most).
#include "BenchWidgetApplication.h"

#include "Common/CapturePresets/CaptureProfile.h"
#include "Common/Effects/BorderEffect.h"
#include "Common/Effects/Effects.h"
#include "VistrelCapHelper/CaptureUI/CaptureModeViewController.h"
#include "VistrelCapHelper/CaptureUI/VistrelLevelIndicator.h"

#include <QGridLayout>
#include <QPainter>

#include <benchmark/benchmark.h>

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

} // namespace

BENCHMARK(BM_OpenTab)->Arg(CaptureProfile::Image)->Arg(CaptureProfile::Video)->Arg(CaptureProfile::AllInOne)
    ->Unit(benchmark::kMillisecond)->MinTime(1);
// The child counts of the tabs, as the runs above report them.
BENCHMARK(BM_PlainWidgetWithChildren)->Arg(26)->Arg(23)->Arg(22)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_MeterUpdate)->Unit(benchmark::kMicrosecond)->MinTime(1);
BENCHMARK(BM_PlainWidgetUpdate)->Unit(benchmark::kMicrosecond)->MinTime(1);
