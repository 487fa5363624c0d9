// Setting the stroke colour through the tool controller on 100 selected arrows (the panels'
// road: the objects, their tool, the width rule, the observers), beside setting it on each
// arrow directly. Goal: the tool controller at most 2x the direct loop.
#include "BenchApplication.h"
#include "BenchCanvasView.h"

#include "Platform/Graphics/Bitmap.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/EditorCanvas/EditorCanvasRegistration.h"
#include "QuorbitEditor/EditorCanvas/EffectsControllerProtocol.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/SelectionNotifyingArrayController.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"

#include <QImage>

#include <benchmark/benchmark.h>

namespace {

// Gives 100 selected arrows a new stroke colour in each iteration, either by a setValue on every
// arrow or by a single setValue on the tool controller. Both benchmarks share one static scene, so
// they change the same objects, and the colours left by one are the starting state of the other.
// The undo group opened in the constructor is closed only in the destructor, so all the changes
// are made while it is open.
struct Scene {
    QuietCanvasView view;
    std::shared_ptr<ImageDocument> document;
    std::shared_ptr<ImageController> canvas;
    QList<Platform::ObjectRef> arrows;

    Scene() {
        ensureOffscreenGuiApplication();
        QuorbitEditorCanvas::registerAll();
        // tools() casts without a check, so the maker has to return a ToolController; it is
        // installed before the canvas is created.
        ImageController::setToolControllerMaker(
            [](ImageController& c) -> std::shared_ptr<ToolControllerProtocol> {
                return ToolController::create(c);
            });
        document = std::make_shared<ImageDocument>();
        QImage image(1440, 900, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(1440, 900)));
        document->setCanvasSize({1440, 900});
        canvas = ImageController::create(&view, nullptr, document);
        // Undo is recorded as in the editor: every change of every arrow.
        document->undoManager()->setGroupsByEvent(false);
        document->undoManager()->beginUndoGrouping();
        for (int i = 0; i < 100; ++i) {
            auto line = std::make_shared<LineGraphic>(QPointF(10 + i * 12, 50));
            line->setPoints({QPointF(10 + i * 12, 50), QPointF(10 + i * 12, 400)});
            canvas->addGraphic(line);
            arrows.append(line);
        }
        // The direct loop walks the arrows list while the controller works on the selection; both
        // hold the same 100 objects, which makes the two times comparable.
        canvas->graphicsArrayController().setSelectedObjects(arrows);
        tools().setToolType(ShapeGraphic::ToolArrow);
    }
    ~Scene() { document->undoManager()->endUndoGrouping(); }
    ToolController& tools() { return static_cast<ToolController&>(canvas->toolController()); }
};

Scene& scene() {
    static Scene s;
    return s;
}

QVariant colourFor(int i) {
    // Red steps by 1/255 and wraps: 254 gives about 0.996, 255 gives 0. Neighbouring numbers thus
    // give different colours, so an iteration doesn't repeat the value set by the one before it.
    return QVariant::fromValue(Platform::Color::rgb((i % 255) / 255.0, 0.2, 0.4));
}

void BM_DirectOnEachArrow(benchmark::State& state) {
    Scene& s = scene();
    int i = 0;
    for (auto _ : state) {
        // Made once per iteration, outside the inner loop, so both benchmarks pay for one colour
        // per pass.
        const QVariant colour = colourFor(++i);
        for (const auto& arrow : s.arrows)
            arrow->setValue(colour, QStringLiteral("strokeColor"));
    }
}
BENCHMARK(BM_DirectOnEachArrow)->Unit(benchmark::kMicrosecond);

void BM_ThroughTheToolController(benchmark::State& state) {
    Scene& s = scene();
    int i = 0;
    for (auto _ : state)
        s.tools().setValue(colourFor(++i), QStringLiteral("strokeColor"));
}
BENCHMARK(BM_ThroughTheToolController)->Unit(benchmark::kMicrosecond);

} // namespace
