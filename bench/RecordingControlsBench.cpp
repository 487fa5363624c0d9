// The recording panels' work on the main thread, each beside a baseline of the same run:
// - fitting the countdown's number into a 50 x 400 rectangle (the small size class), beside
//   one measure of the same text (goal: at most 1 ms);
// - one tick of the recording controls: the elapsed time and both meters set from the
//   recording's levels, beside a plain label's text set (goal: at most 1 ms).
#include "BenchWidgetApplication.h"

#include "Platform/Core/Clock.h"
#include "VistrelCapHelper/Recording/Panels/VideoCaptureHUDController.h"
#include "VistrelCapHelper/Recording/Panels/VideoCountdownController.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>

#include <benchmark/benchmark.h>

namespace {

struct Levels : RecordingControlsDelegate {
    bool isRecordingRunning() const override { return true; }
    void pauseRecording() override {}
    void resumeRecording() override {}
    void stopRecording() override {}
    void redoRecording() override {}
    void cancelRecording() override {}
    void webcamSwitched(bool) override {}
    void recordingWindowSwitched() override {}
    double duration() const override { return seconds += 1; }
    double peakAudioLevel() const override { return -12; }
    double peakSystemAudioLevel() const override { return -24; }
    mutable double seconds = 0;
};

void BM_CountdownFit(benchmark::State& state) {
    ensureWidgetApplication("RecordingControlsBench");
    for (auto _ : state)
        benchmark::DoNotOptimize(
            VideoCountdownView::checkSizeForText(QStringLiteral("3"), QSizeF(50, 400), 220));
}
BENCHMARK(BM_CountdownFit)->Unit(benchmark::kMicrosecond);

void BM_CountdownFitBaseline(benchmark::State& state) {
    ensureWidgetApplication("RecordingControlsBench");
    const QFont font = VideoCountdownView::countdownFont(220);
    for (auto _ : state)
        benchmark::DoNotOptimize(QFontMetricsF(font).size(Qt::TextSingleLine, QStringLiteral("3")));
}
BENCHMARK(BM_CountdownFitBaseline)->Unit(benchmark::kMicrosecond);

void BM_ControlsTick(benchmark::State& state) {
    ensureWidgetApplication("RecordingControlsBench");
    Platform::ManualClock clock;
    Levels levels;
    VideoCaptureHUDController hud(QRectF(100, 300, 640, 480), QRectF(400, 190, 380, 104), &levels,
                                  {}, clock);
    hud.show();
    for (auto _ : state) {
        hud.updateDuration();
        hud.updateAudioLevel();
        QApplication::processEvents();
    }
    hud.hide();
}
BENCHMARK(BM_ControlsTick)->Unit(benchmark::kMicrosecond);

void BM_ControlsTickBaseline(benchmark::State& state) {
    ensureWidgetApplication("RecordingControlsBench");
    QLabel label;
    label.resize(100, 24);
    label.show();
    int n = 0;
    for (auto _ : state) {
        label.setText(QString::number(++n));
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ControlsTickBaseline)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
