// The editor window, each figure beside a baseline of the same run:
//   - open to first paint: a 2880 × 1800 project with 0, 200, 1000 and 5000 objects opened in
//     the editor window until its canvas has composed a frame, beside reading the same file
//     alone. Goal: ≤ the read + 300 ms at 200 objects, ≤ the read + 150 ms at 5000;
//   - a capture opened while another document is shown (the switch from one image document to
//     the next, as at every capture in a running editor), to the first paint, beside opening
//     the same file into an empty window;
//   - resident memory of the editor window with a 5120 × 2880 capture open, beside the same
//     window empty. Goal: ≤ 180 MB more.
// Run under the test display:
//   scripts/test-env --monitors 2880x1800+0+0 --wm -- build/bench/EditorBench
#include "BenchDocuments.h"
#include "BenchEditorWindow.h"
#include "BenchWidgetApplication.h"

#include "Platform/Core/Error.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/EditorCanvas/EditorCanvasRegistration.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <unistd.h>

namespace {

void ensureApplication() {
    if (ensureWidgetApplication("EditorBench")) {
        QuorbitDocument::registerAll();
        QuorbitEditorCanvas::registerAll();
    }
}

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

QString writeDocument(const std::shared_ptr<ImageDocument>& document, const QString& name) {
    const QString path = folder().filePath(name);
    Platform::Error error;
    if (!document->writeToURL(path, DocumentFileTypes::kProjectType, &error))
        qFatal("%s", qPrintable(error.message));
    return path;
}

// The project of `objects` rectangles on the 2880 × 1800 capture, written once per size.
const QString& project(int objects) {
    static std::map<int, QString> paths;
    auto found = paths.find(objects);
    if (found == paths.end()) {
        ensureApplication();
        found =
            paths
                .emplace(objects, writeDocument(benchCaptureDocument(objects),
                                                QStringLiteral("Bench%1.vistproj").arg(objects)))
                .first;
    }
    return found->second;
}

const QString& capture5120() {
    static const QString path = [] {
        ensureApplication();
        auto document = std::make_shared<ImageDocument>();
        QImage image(5120, 2880, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb(x % 256, y % 256, (x ^ y) % 256);
        }
        document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(2560, 1440)));
        document->setCanvasSize({2560, 1440});
        return writeDocument(document, QStringLiteral("Large.vistproj"));
    }();
    return path;
}

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Argument: the number of objects.
void BM_BaselineReadProject(benchmark::State& state) {
    const QString& path = project(int(state.range(0)));
    for (auto _ : state) {
        auto document = std::make_shared<ImageDocument>();
        Platform::Error error;
        if (!document->initWithContentsOfURL(path, DocumentFileTypes::kProjectType, &error))
            state.SkipWithError(qPrintable(error.message));
        benchmark::DoNotOptimize(document.get());
    }
}
BENCHMARK(BM_BaselineReadProject)
    ->Arg(0)
    ->Arg(200)
    ->Arg(1000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_OpenToFirstPaint(benchmark::State& state) {
    const QString& path = project(int(state.range(0)));
    BenchEditor editor;
    for (auto _ : state) {
        if (!editor.openAndPaint(path)) {
            state.SkipWithError("the canvas never painted");
            break;
        }
        state.PauseTiming();
        editor.closeAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenToFirstPaint)
    ->Arg(0)
    ->Arg(200)
    ->Arg(1000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The shown document stays; each round opens the capture beside it and closes it again, so
// every timed open is a switch from one image document to another.
void BM_OpenToFirstPaintBesideAShownDocument(benchmark::State& state) {
    const QString& shown = project(0);
    const QString& capture = project(int(state.range(0)));
    BenchEditor editor;
    if (!editor.openAndPaint(shown)) {
        state.SkipWithError("the canvas never painted");
        return;
    }
    for (auto _ : state) {
        if (!editor.openAndPaint(capture)) {
            state.SkipWithError("the canvas never painted");
            break;
        }
        state.PauseTiming();
        if (const auto opened = editor.documents.documentForURL(capture))
            editor.documents.removeDocument(opened);
        BenchEditor::settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenToFirstPaintBesideAShownDocument)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ResidentMemory5120x2880Capture(benchmark::State& state) {
    const QString& path = capture5120();
    for (auto _ : state) {
        BenchEditor editor;
        const double empty = residentMegabytes();
        if (!editor.openAndPaint(path)) {
            state.SkipWithError("the canvas never painted");
            break;
        }
        BenchEditor::settle();
        const double open = residentMegabytes();
        state.counters["emptyMB"] = empty;
        state.counters["openMB"] = open;
        state.counters["moreMB"] = open - empty;
    }
}
BENCHMARK(BM_ResidentMemory5120x2880Capture)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace
