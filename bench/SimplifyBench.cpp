// Simplify, each beside a baseline of the same run:
// - a full repaint of 300 placeholders of every kind on a 1920 × 1080 canvas beside 300 plain
//   filled rectangles in the same places (goal: 1.5× at most; aim: 8 ms);
// - inserting the objects of 500 detected blocks with their one undo step beside inserting 500
//   rectangles through the canvas controller in one undo group (goal: 1.5× at most; aim: 100 ms);
// - the gallery's first read until every tile is painted (aim: 200 ms);
// - Auto Simplify on a 2880 × 1800 capture from the switch to the objects beside the vision
//   engine's detection alone (report the ratio).
#include "BenchCanvasView.h"
#include "BenchWidgetApplication.h"

#include "Libraries/Visorix/AutoSimplify.h"
#include "Libraries/Visorix/KRVVision.h"
#include "Platform/Graphics/Bitmap.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/GraphicDrawerBase.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentData.h"
#include "QuorbitEditor/EditorCanvas/EditorCanvasRegistration.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/Simplify/SimplifyGraphic.h"
#include "QuorbitEditor/EditorCanvas/Simplify/SimplifyTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"
#include "QuorbitEditor/ToolProperties/SimplifyGalleryManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

bool waitFor(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 120000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// A capture on a canvas whose Simplify panel is open, with a palette of four colours.
struct Scene {
    QuietCanvasView view;
    std::shared_ptr<ImageDocument> document;
    std::shared_ptr<ImageController> canvas;
    SimplifyTool* tool = nullptr;

    explicit Scene(QSize size, bool text = false) {
        // Auto Simplify shows its progress window: a widget application.
        ensureWidgetApplication("SimplifyBench");
        QuorbitEditorCanvas::registerAll();
        ImageController::setToolControllerMaker(
            [](ImageController& c) -> std::shared_ptr<ToolControllerProtocol> {
                return ToolController::create(c);
            });
        document = std::make_shared<ImageDocument>();
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(235, 240, 245));
        if (text) {
            // Rows of words, as a capture of a page of text shows them.
            QPainter p(&image);
            QFont font(QStringLiteral("Liberation Sans"));
            font.setPixelSize(22);
            p.setFont(font);
            p.setPen(QColor(30, 30, 30));
            for (int y = 40; y < size.height() - 20; y += 44)
                for (int x = 30; x < size.width() - 300; x += 420)
                    p.drawText(QPointF(x, y), QStringLiteral("Lorem ipsum dolor sit amet"));
        }
        document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(size)));
        document->setCanvasSize(QSizeF(size));
        canvas = ImageController::create(&view, nullptr, document);
        tool = SimplifyTool::instance();
        tool->willEditPropertiesUsingImageController(canvas);
        QVariantMap simplify;
        const QList<QColor> palette = {QColor(200, 40, 40), QColor(40, 160, 60),
                                       QColor(40, 60, 200), QColor(220, 200, 30)};
        for (int i = 0; i < 4; ++i)
            simplify.insert(QStringLiteral("paletteColor%1").arg(i + 1),
                            QVariant::fromValue(Platform::Color::fromQColor(palette[i])));
        document->docData()->toolData().insert(QStringLiteral("Simplify"), simplify);
    }
};

QRectF placeOf(int i) {
    return QRectF((i * 61) % 1800, (i * 37) % 1000, 60 + (i % 5) * 20, 30 + (i % 4) * 15);
}

// 300 placeholders (every kind, every group) or 300 filled rectangles in the same places.
void BM_RepaintPlaceholders(benchmark::State& state) {
    static Scene scene(QSize(1920, 1080));
    const bool placeholders = state.range(0) == 0;
    QList<std::shared_ptr<ShapeGraphic>> objects;
    for (int i = 0; i < 300; ++i) {
        const QRectF box = placeOf(i);
        if (placeholders) {
            auto g = SimplifyGraphic::placeholder(qint32(i % 5), qint64(i % 9));
            g->setSimplifyFillColor(Platform::Color::rgb(0.5, 0.3, 0.7));
            g->setColorPaletteGroup(qint32(i % 5));
            g->setPoints({box.bottomRight(), box.topLeft()});
            g->setFinalized(true);
            objects << g;
        } else {
            auto r = std::make_shared<RegularPolygonGraphic>();
            r->updatePointsForRect(box);
            r->setStyle(0);
            r->setFillColor(Platform::Color::rgb(0.5, 0.3, 0.7));
            r->setStrokeColor(Platform::Color::clear());
            r->setShadow(std::nullopt);
            objects << r;
        }
    }
    QImage picture(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        picture.fill(Qt::white);
        DrawingContext context(picture);
        DrawingContext::Scope scope(context);
        const QVariantMap info =
            context.contextInfo(QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1080));
        for (const auto& o : objects)
            o->drawer()->drawWithContextInfo(info);
        benchmark::DoNotOptimize(picture.constBits());
    }
}
// 0: placeholders; 1: the baseline of plain rectangles.
BENCHMARK(BM_RepaintPlaceholders)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 500 detected blocks made into placeholders and inserted with their undo step, or 500
// rectangles inserted through the canvas controller in one undo group; each pass is undone
// (untimed) before the next.
void BM_InsertFiveHundred(benchmark::State& state) {
    static Scene scene(QSize(1920, 1080));
    const bool placeholders = state.range(0) == 0;
    QList<KRVVSimplification> blocks;
    for (int i = 0; i < 500; ++i)
        blocks.append(KRVVSimplification(placeOf(i), quint64(i % 4)));
    Platform::UndoManager& undo = *scene.document->undoManager();
    undo.setGroupsByEvent(false);
    for (auto _ : state) {
        if (placeholders) {
            const auto objects =
                scene.tool->generateAutoSimplifications(blocks, QSizeF(1920, 1080));
            undo.beginUndoGrouping();
            scene.tool->addAutoSimplifyGraphics(scene.canvas, objects);
            undo.endUndoGrouping();
        } else {
            QList<Platform::ObjectRef> objects;
            QList<int> indexes;
            for (int i = 0; i < 500; ++i) {
                auto r = std::make_shared<ShapeGraphic>();
                r->updatePointsForRect(placeOf(i));
                objects << r;
                indexes << i;
            }
            undo.beginUndoGrouping();
            scene.canvas->insertGraphics(objects, indexes);
            undo.endUndoGrouping();
        }
        state.PauseTiming();
        undo.undo();
        undo.removeAllActions();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InsertFiveHundred)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

// The first read of the gallery (twelve shape files, 48 tiles) until every tile is painted.
void BM_GalleryFirstReadToFirstPaint(benchmark::State& state) {
    static Scene scene(QSize(800, 600));
    QImage cell(60, 60, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        SimplifyGalleryManager gallery;
        gallery.readGalleryFromDisk();
        for (const auto& item : gallery.arrangedObjects()) {
            cell.fill(Qt::transparent);
            QPainter painter(&cell);
            item->drawInRect(painter, QRectF(0, 0, 60, 60), false);
        }
        benchmark::DoNotOptimize(cell.constBits());
    }
}
BENCHMARK(BM_GalleryFirstReadToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

// Auto Simplify from the switch until its objects are in (0) beside the vision engine's
// detection of the same capture alone (1).
void BM_AutoSimplifyOnACapture(benchmark::State& state) {
    static Scene scene(QSize(2880, 1800), true);
    const bool whole = state.range(0) == 0;
    const auto image = scene.tool->flatDocumentImage();
    for (auto _ : state) {
        if (whole) {
            scene.tool->enableAutoSimplify();
            waitFor([&] { return !scene.tool->isAutoSimplifyRunning(); });
            state.PauseTiming();
            state.counters["objects"] = double(scene.tool->autoSimplifyGraphics().size());
            scene.tool->removeAutoSimplifyGraphics(scene.canvas, false);
            scene.document->undoManager()->removeAllActions();
            state.ResumeTiming();
        } else {
            bool done = false;
            auto job = KRVVision::simplificationProviderForImage(
                *image, 1.0, SimplifyTool::kDefaultDetailLevel, {}, {},
                [&](EFinishState) { done = true; });
            waitFor([&] { return done; });
            benchmark::DoNotOptimize(job);
        }
    }
}
BENCHMARK(BM_AutoSimplifyOnACapture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
