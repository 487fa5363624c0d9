#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Document/ImageDocumentData.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"

#include <QImage>

#include <benchmark/benchmark.h>

namespace {

// A 2880×1800 double-density capture with 200 objects, its background PNG already cached
// (the PNG coding is the codec's cost, measured there), so this is the dictionary and the
// archive only. Target: under 50 ms.
std::shared_ptr<ImageDocumentData> captureDocument() {
    static const bool registered = [] {
        ShapeGraphic::registerArchiveClass();
        return true;
    }();
    (void)registered;
    auto data = std::make_shared<ImageDocumentData>();
    QImage image(2880, 1800, QImage::Format_ARGB32_Premultiplied);
    image.fill(qRgba(40, 90, 160, 255));
    data->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(1440, 900)));
    data->setCanvasSize({1440, 900});
    ImageDocumentData::ObjectList graphics;
    for (int i = 0; i < 200; ++i) {
        auto g = std::make_shared<ShapeGraphic>();
        g->updatePointsForRect(QRectF(i * 5 % 1400, i * 3 % 880, 40, 20));
        graphics.append(g);
    }
    data->setGraphics(graphics);
    data->setShadow(Platform::Shadow({0, -10}, 20));
    data->dictionaryRep(); // fills the PNG cache
    return data;
}

void BM_RootDictionaryAndArchive(benchmark::State& state) {
    const auto data = captureDocument();
    for (auto _ : state) {
        const QByteArray archive = data->dataRep();
        benchmark::DoNotOptimize(archive.data());
    }
}
BENCHMARK(BM_RootDictionaryAndArchive)->Unit(benchmark::kMillisecond);

void BM_BackgroundPng(benchmark::State& state) {
    for (auto _ : state) {
        auto data = captureDocument();
        benchmark::DoNotOptimize(data.get());
    }
}
BENCHMARK(BM_BackgroundPng)->Unit(benchmark::kMillisecond)->Iterations(3);

// The save's preview: render of the same document, then its PNG; the difference between
// the two is the PNG share.
void BM_RenderWholeDocument(benchmark::State& state) {
    const auto data = captureDocument();
    const auto renderer = ImageDocumentRenderer::pixelRenderForDocumentData(data, false);
    for (auto _ : state) {
        const auto bitmap = renderer->renderWholeDocument();
        benchmark::DoNotOptimize(bitmap.image().constBits());
    }
}
BENCHMARK(BM_RenderWholeDocument)->Unit(benchmark::kMillisecond);

void BM_RenderToPng(benchmark::State& state) {
    const auto data = captureDocument();
    const auto renderer = ImageDocumentRenderer::pixelRenderForDocumentData(data, false);
    for (auto _ : state) {
        const QByteArray png = renderer->renderPNGData();
        benchmark::DoNotOptimize(png.data());
    }
}
BENCHMARK(BM_RenderToPng)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
