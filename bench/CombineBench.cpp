// Combine Images of ten 1920 × 1080 captures with 20 objects each, beside the ten flat
// renders of those documents alone (the part of a combine that cannot be avoided) and the
// write of the combined project alone (the combine writes it before it returns). Targets:
// the combine within 1.5 s and within 1.5 × the flat renders; its peak memory above the start
// at most 600 MB. Offscreen; the combined projects are written into a library folder under a
// home of its own, made and removed by the run.

#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Combine/CombineImages.h"
#include "QuorbitEditor/Combine/CombineImagesSettings.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"
#include "bench/BenchMemory.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QTemporaryDir& home() {
    static QTemporaryDir folder;
    return folder;
}

void ensureApplication() {
    static int argc = 1;
    static char name[] = "CombineBench";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance())
        return;
    qputenv("HOME", home().path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home().path() + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home().path() + QStringLiteral("/.local/share")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
    // The archive classes the editor registers at start-up, so the project can be written.
    QuorbitAnnotations::registerAll();
    QuorbitDocument::registerAll();
    AutoSaveDirectoryHelper::createAutoSaveDirectory();
}

std::shared_ptr<ImageDocument> capture(int seed) {
    auto document = std::make_shared<ImageDocument>();
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = qRgba((x + seed * 17) % 256, y % 256, (x ^ y) % 256, 255);
    }
    document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(1920, 1080)));
    document->setCanvasSize({1920, 1080});
    document->docData()->setScale(1);
    for (int i = 0; i < 20; ++i) {
        auto shape = std::make_shared<ShapeGraphic>();
        shape->updatePointsForRect(QRectF((i * 97 + seed * 13) % 1800, (i * 53) % 1000, 90, 40));
        document->addObject(shape);
    }
    return document;
}

const QList<std::shared_ptr<ImageDocument>>& tenCaptures() {
    static const QList<std::shared_ptr<ImageDocument>> documents = [] {
        ensureApplication();
        QList<std::shared_ptr<ImageDocument>> made;
        for (int i = 0; i < 10; ++i)
            made.append(capture(i));
        return made;
    }();
    return documents;
}

void removeCombined(const std::shared_ptr<ImageDocument>& document) {
    if (document && !document->fileURL().isEmpty())
        QFile::remove(document->fileURL());
}

void BM_CombineTenCaptures(benchmark::State& state) {
    const auto& documents = tenCaptures();
    CombineImagesSettings settings;
    settings.title = QStringLiteral("Ten steps");
    for (int i = 1; i <= 10; ++i)
        settings.captions.append(QStringLiteral("Step %1: what happens here").arg(i));
    qint64 peak = 0;
    for (auto _ : state) {
        resetPeak();
        const qint64 start = statusBytes("VmRSS");
        auto combined = CombineImages(documents, settings).generateCombinedImage();
        peak = std::max(peak, statusBytes("VmHWM") - start);
        if (!combined || combined->objects().size() != 10 * 21 + 1 + 10 + 10 ||
            !QFileInfo::exists(combined->fileURL()))
            state.SkipWithError("the combine did not make and write every object");
        state.PauseTiming();
        removeCombined(combined);
        combined.reset();
        state.ResumeTiming();
    }
    state.counters["peak_above_start_MB"] = double(peak) / (1024 * 1024);
}

// The baseline: the flat picture of each of the ten documents, rendered alone.
void BM_TenFlatRenders(benchmark::State& state) {
    const auto& documents = tenCaptures();
    qint64 peak = 0;
    for (auto _ : state) {
        resetPeak();
        const qint64 start = statusBytes("VmRSS");
        for (const auto& document : documents) {
            const auto renderer =
                ImageDocumentRenderer::pointsRenderForDocumentData(document->docData());
            const auto flat = renderer ? renderer->imageOfFlatDocument() : std::nullopt;
            if (!flat)
                state.SkipWithError("a flat render failed");
            benchmark::DoNotOptimize(flat);
        }
        peak = std::max(peak, statusBytes("VmHWM") - start);
    }
    state.counters["peak_above_start_MB"] = double(peak) / (1024 * 1024);
}

// What the combine spends writing its project (the ten pictures encoded into it), measured on
// its own: the combine less this is the layout.
void BM_WriteTheCombinedProject(benchmark::State& state) {
    CombineImagesSettings settings;
    settings.title = QStringLiteral("Ten steps");
    const auto combined = CombineImages(tenCaptures(), settings).generateCombinedImage();
    if (!combined) {
        state.SkipWithError("no combined document");
        return;
    }
    removeCombined(combined);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Combined.vistproj"));
    for (auto _ : state) {
        Platform::Error error;
        if (!combined->writeToURL(path, DocumentFileTypes::kProjectType, &error))
            state.SkipWithError("the project was not written");
    }
}

} // namespace

BENCHMARK(BM_WriteTheCombinedProject)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_TenFlatRenders)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_CombineTenCaptures)->Unit(benchmark::kMillisecond)->MinTime(3);
