// Laying out and drawing 200 text objects, without and with an outline, on a 1600 x 1200 picture:
// target under 50 ms for the whole set. Each object's laid-out text document is kept on the
// drawing thread after the first pass (LaidOutTextCache), as after the editor's first frame, so
// a pass stands for a zoom step, a move or an export of unchanged text; the memory it keeps per
// object is reported.
// The editor draws as one task on the global pool (DrawingFrame::runOnPool), and so do the
// cases; the same drawing on the calling thread shows what that avoids (off the pool, Qt's
// raster engine hands each fill of many spans to the pool's threads and waits for them). Qt's
// own share of the outline: the same outline parts filled in the same colour and place by a
// bare QPainter on the picture, with no layer, text or document.
#include "Platform/Graphics/AttributedString.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/DrawingFrame.h"
#include "QuorbitEditor/Annotations/GraphicDrawerBase.h"
#include "QuorbitEditor/Annotations/LaidOutTextCache.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphicDrawerBase.h"
#include "bench/BenchApplication.h"
#include "bench/BenchCpuTime.h"
#include "bench/BenchMemory.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QTransform>

#include <vector>

#include <benchmark/benchmark.h>

namespace {

void ensureApplication() {
    ensureOffscreenGuiApplication();
    loadBenchFont();
}

QList<std::shared_ptr<TextGraphic>> benchTexts(double outlineWidth) {
    QList<std::shared_ptr<TextGraphic>> texts;
    for (int i = 0; i < 200; ++i) {
        auto t = std::make_shared<TextGraphic>();
        t->updatePointsForRect(QRectF((i % 10) * 160, (i / 10) * 60, 150, 50));
        t->setFontName(QStringLiteral("Liberation Sans"));
        t->setFontSize(14);
        t->setFontStrokeColor(Platform::Color::white(1));
        t->setFontStrokeWidth(outlineWidth);
        t->setCurrentText(
            Platform::AttributedString(QStringLiteral("Callout %1\nsecond line").arg(i),
                                       t->currentTextAttributesFromGraphicProperties()));
        texts << t;
    }
    return texts;
}

void BM_LayOutAndDraw200Texts(benchmark::State& state) {
    ensureApplication();
    const QList<std::shared_ptr<TextGraphic>> texts = benchTexts(double(state.range(0)));
    QImage picture(1600, 1200, QImage::Format_ARGB32_Premultiplied);
    const auto drawAll = [&] {
        DrawingContext context(picture);
        DrawingContext::Scope scope(context);
        const QVariantMap info =
            context.contextInfo(QRectF(0, 0, 1600, 1200), QRectF(0, 0, 1600, 1200));
        for (const auto& t : texts)
            t->drawer()->drawWithContextInfo(info);
    };
    // The drawing thread's own CPU time: a loaded machine stretches the wall time by its waits
    // for a core. Off the pool the helpers' share of each fill is left out of it.
    double cpu = 0;
    const bool cold = state.range(2) != 0;
    const auto draw = [&] {
        const double start = threadCpuMilliseconds();
        if (cold)
            LaidOutTextCache::clearOnThisThread();
        drawAll();
        cpu += threadCpuMilliseconds() - start;
    };
    const bool onPool = state.range(1) != 0;
    for (auto _ : state) {
        picture.fill(Qt::white);
        if (onPool)
            DrawingFrame::runOnPool(draw);
        else
            draw();
        benchmark::DoNotOptimize(picture.constBits());
    }
    state.counters["drawing_thread_cpu_ms"] = cpu / double(state.iterations());
    // What the drawing thread keeps of the layouts, given back to measure it (drawn once more
    // first: the pool may hand this task to another of its threads).
    const auto measureKept = [&] {
        drawAll();
        const qsizetype documents = LaidOutTextCache::usageOnThisThread().entries;
        const qint64 before = heapBytesInUse();
        LaidOutTextCache::clearOnThisThread();
        state.counters["kept_documents"] = double(documents);
        state.counters["kept_bytes_per_document"] =
            documents ? double(before - heapBytesInUse()) / double(documents) : 0;
    };
    if (onPool)
        DrawingFrame::runOnPool(measureKept);
    else
        measureKept();
}
// Arguments: the outline width (0 for none); 1 on the pool as the editor draws, 0 on the
// benchmark's own thread; 1 to lay every text out anew in each pass, as a first frame does.
BENCHMARK(BM_LayOutAndDraw200Texts)
    ->Args({0, 1, 0})
    ->Args({2, 1, 0})
    ->Args({2, 1, 1})
    ->Args({2, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The baseline of Qt's own share of the outline: the parts the drawer fills for each text at
// the given width, made once, filled by a bare QPainter on the pool.
void BM_Fill200TextOutlinesByABareQPainter(benchmark::State& state) {
    ensureApplication();
    struct Fill {
        QPainterPath part;
        QColor color;
        QTransform toDevice;
    };
    std::vector<Fill> fills;
    const int pictureHeight = 1200;
    for (const auto& t : benchTexts(double(state.range(0)))) {
        const Platform::AttributedString& string = t->currentText();
        const auto document = TextGraphicBase::makeDocument(string, t->textBounds().width());
        const QRectF r = TextGraphicBase::placeTextWithinRect(
            t->textBounds(), t->heightOfText(document), t->verticalAlignment());
        // The document's y-down coordinates from the text rectangle's top-left, as the drawer
        // places them on the y-down picture.
        const QTransform toDevice = QTransform::fromTranslate(r.left(), pictureHeight - r.bottom());
        for (const auto& batch :
             TextGraphicDrawerBase::strokeBatches(*document, string, t->opacity()))
            for (const QPainterPath& part :
                 TextGraphicDrawerBase::strokedOutlineParts(batch, toDevice))
                fills.push_back({part, batch.color.resolved().toQColor(), toDevice});
    }
    QImage picture(1600, pictureHeight, QImage::Format_ARGB32_Premultiplied);
    double cpu = 0;
    const auto draw = [&] {
        const double start = threadCpuMilliseconds();
        QPainter p(&picture);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        for (const Fill& fill : fills) {
            p.setWorldTransform(fill.toDevice);
            p.fillPath(fill.part, fill.color);
        }
        p.end();
        cpu += threadCpuMilliseconds() - start;
    };
    for (auto _ : state) {
        picture.fill(Qt::white);
        DrawingFrame::runOnPool(draw);
        benchmark::DoNotOptimize(picture.constBits());
    }
    state.counters["drawing_thread_cpu_ms"] = cpu / double(state.iterations());
    state.counters["parts"] = double(fills.size());
}
BENCHMARK(BM_Fill200TextOutlinesByABareQPainter)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
