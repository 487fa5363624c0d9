// The editor's memory over captures that are opened and closed, as its document controller
// takes them over: the resident size with the captures open beside their pixels, and what
// stays once all are closed, before and after the release the controller schedules a few
// seconds after a close (beside the size before the first capture). Targets: with the
// captures open, at most their pixels + 150 MB above the size before; once closed, their
// memory back within the release delay.
#include "Common/CaptureInfo/VistrelImageCapture.h"
#include "Platform/Core/Clock.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "bench/BenchApplication.h"
#include "bench/BenchMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace {

constexpr double kMB = 1e6;

// A 2880 x 1800 capture of its own pixels (no two share a buffer).
std::shared_ptr<VistrelImageCapture> capture(int seed) {
    QImage image(2880, 1800, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = qRgba((x + seed) % 256, y % 256, (x ^ y) % 256, 255);
    }
    auto made = VistrelImageCapture::createWithBitmap(Platform::Bitmap(image, QSizeF(1440, 900)));
    made->setScale(2);
    return made;
}

void runUntil(const std::function<bool()>& done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_ClosedCapturesGiveMemoryBack(benchmark::State& state) {
    ensureOffscreenGuiApplication();
    ImageDocument::registerArchiveClass();
    const int count = int(state.range(0));
    QTemporaryDir parent;
    const QString folder = parent.filePath(QStringLiteral("Autosaved Captures"));
    QDir().mkpath(folder);
    AutoSaveDirectoryHelper::setAutoSaveDirectory(folder);
    Platform::ManualClock clock;
    EditorDocumentController controller{clock};
    EditorDocumentController::install(&controller);
    for (auto _ : state) {
        const double before = double(statusBytes("VmRSS"));
        std::vector<std::shared_ptr<ImageDocument>> documents;
        for (int i = 0; i < count; ++i) {
            documents.push_back(controller.openDocForImageCapture(*capture(i), false));
            // Each capture's first write lands before the next comes, as captures do.
            runUntil([&] { return !documents.back()->isDocumentEditedForUnsaved(); });
        }
        const double open = double(statusBytes("VmRSS"));
        for (const auto& document : documents)
            controller.closeDocument(document);
        runUntil([&] { return controller.closesInFlight() == 0; });
        documents.clear();
        const double closed = double(statusBytes("VmRSS"));
        clock.advance(EditorDocumentController::kMemoryReleaseDelay);
        const double released = double(statusBytes("VmRSS"));
        state.counters["pixels_MB"] = double(count) * 2880 * 1800 * 4 / kMB;
        state.counters["open_above_before_MB"] = (open - before) / kMB;
        state.counters["closed_kept_MB"] = (closed - before) / kMB;
        state.counters["after_release_kept_MB"] = (released - before) / kMB;
    }
    EditorDocumentController::install(nullptr);
}
BENCHMARK(BM_ClosedCapturesGiveMemoryBack)->Arg(20)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
