// Background recognition of library captures: the time a queued document costs beyond its
// recognition, with a scripted engine that answers a fixed 3 KB text at once. Beside it in the
// same run, the baseline: the same recognitions called directly, one after another. Target:
// at most 20 ms per document beyond the baseline.
//   HOME=$(mktemp -d) build/bench/LibraryRecognitionBench
#include "Common/VistrelCommon/Settings/FeatureSwitches.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Platform/Core/DispatchQueue.h"
#include "QuorbitEditor/TextRecognition/CaptureOCRProcessor.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

constexpr int kDocuments = 50;

QString pageText() {
    static const QString text =
        QStringLiteral("capture window region library search editor ").repeated(70);
    return text;
}

std::optional<QString> recognise(const QImage& image) {
    benchmark::DoNotOptimize(image.width());
    return pageText();
}

QImage page() {
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

void Baseline_RecognitionAlone(benchmark::State& state) {
    const QImage image = page();
    for (auto _ : state)
        for (int i = 0; i < kDocuments; ++i)
            benchmark::DoNotOptimize(recognise(image));
    state.counters["documents"] =
        benchmark::Counter(double(state.iterations()) * kDocuments, benchmark::Counter::kIsRate);
}
BENCHMARK(Baseline_RecognitionAlone)->Unit(benchmark::kMillisecond);

void BackgroundRecognition_QueuedDocuments(benchmark::State& state) {
    VistrelSharedUserDefaults::standardUserDefaults().setValue(
        true, QString::fromLatin1(KRVFeatureSwitchingLibraryOCRKey));
    CaptureOCRProcessor::Services services;
    services.startEngine = [] { return true; };
    services.recognise = &recognise;
    services.openProject = [](const QString&) -> std::optional<QImage> { return page(); };
    services.queue = Platform::DispatchQueue::makeSerial(QStringLiteral("bench recognition"));
    CaptureOCRProcessor processor(services);
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < kDocuments; ++i) {
        files << dir.filePath(QStringLiteral("Capture %1.vistproj").arg(i));
        QFile file(files.last());
        file.open(QIODevice::WriteOnly);
        file.write("project");
    }
    const QImage image = page();
    for (auto _ : state) {
        for (const QString& file : std::as_const(files))
            processor.checkFileForText(file, image);
        while (processor.isProcessing() || !processor.pendingFiles().isEmpty())
            std::this_thread::yield();
    }
    state.counters["documents"] =
        benchmark::Counter(double(state.iterations()) * kDocuments, benchmark::Counter::kIsRate);
    VistrelSharedUserDefaults::standardUserDefaults().removeFeatureSwitchOverrides();
}
BENCHMARK(BackgroundRecognition_QueuedDocuments)->Unit(benchmark::kMillisecond);

} // namespace
