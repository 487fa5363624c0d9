// One keystroke typed into a callout that holds 2,000 characters, from the key to the text
// view's repaint (the object's text, its size and its undo step follow each key), beside laying
// out the same text in a bare QTextDocument. Target: the keystroke at most 16 ms.
#include "BenchApplication.h"
#include "BenchCanvasView.h"
#include "BenchWidgetApplication.h"

#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/CalloutGraphic.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Controls/StrokedTextView.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/EditorCanvas/EditorCanvasRegistration.h"
#include "QuorbitEditor/EditorCanvas/EffectsControllerProtocol.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/Tools/CalloutTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTextDocument>

#include <benchmark/benchmark.h>

namespace {

// Types the letter "a" again and again into an open callout edit and times each key together with
// the drawing that follows it. CalloutEdit puts the callout on a canvas and opens the edit through
// the tool controller; the benchmarks then take the text view from the callout tool and send it
// key events directly. Each keystroke benchmark makes its own CalloutEdit, so both start from
// 2,000 characters and the text grows by what is typed. The last benchmark lays out the same
// starting text with no canvas, tool or undo.
QString twoThousandCharacters() {
    QString text;
    while (text.size() < 2000)
        text += QStringLiteral("The quick brown fox jumps over the lazy dog. ");
    // The sentence has 45 characters with its trailing space, so the loop stops after 45 copies at
    // 2,025 and the cut drops the last 25.
    return text.left(2000);
}

struct CalloutEdit {
    // The canvas is given this view's address. Members are destroyed in reverse order, so being
    // declared first keeps the view alive until the canvas member is gone.
    QuietCanvasView view;
    std::shared_ptr<ImageDocument> document;
    std::shared_ptr<ImageController> canvas;
    std::shared_ptr<CalloutGraphic> callout;
    CalloutTool* tool = nullptr;

    CalloutEdit() {
        if (ensureWidgetApplication("TextEditingBench"))
            QuorbitEditorCanvas::registerAll();
        loadBenchFont();
        document = std::make_shared<ImageDocument>();
        QImage image(1600, 1200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(1600, 1200)));
        document->setCanvasSize({1600, 1200});
        canvas = ImageController::create(&view, nullptr, document);
        document->undoManager()->setGroupsByEvent(false);
        callout = std::make_shared<CalloutGraphic>(QPointF(100, 100));
        callout->updatePointsForRect(QRectF(100, 100, 600, 400));
        callout->setFontName(QStringLiteral("Liberation Sans"));
        callout->setFontSize(14);
        // The attributes are read from the graphic's own properties, so the font name and size
        // have to be set before this call.
        callout->setCurrentText(Platform::AttributedString(
            twoThousandCharacters(), callout->currentTextAttributesFromGraphicProperties()));
        canvas->addGraphicAndAddToSelected(callout);
        // A borrowed pointer: the temporary shared pointer ends with this statement, so the tool
        // stays valid only while the tool list holds it.
        tool = static_cast<CalloutTool*>(
            ToolController::listOfTools().value(ShapeGraphic::ToolCallout).get());
        canvas->toolController().beginEditingGraphic(callout);
    }
    // The tool comes from a list shared by the whole process, so this edit is closed before the
    // next CalloutEdit opens one on the same tool.
    ~CalloutEdit() { canvas->toolController().endEditingGraphic(callout); }
};

void BM_KeystrokeInCalloutToRepaint(benchmark::State& state) {
    CalloutEdit edit;
    StrokedTextView* view = edit.tool->textView();
    if (!view) {
        state.SkipWithError("no edit opened");
        return;
    }
    QImage frame(view->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        // sendEvent delivers at once and leaves ownership with the caller, so the event can live
        // on the stack and its handling falls inside the measured pass.
        QCoreApplication::sendEvent(view, &press);
        // Typing can resize the view. The frame is replaced only when the sizes differ, so most of
        // the cost of allocating it stays out of the passes.
        if (frame.size() != view->size())
            frame = QImage(view->size(), QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::transparent);
        // The painter ends with the pass, so no painter is active on the frame when a later pass
        // replaces it.
        QPainter painter(&frame);
        view->render(&painter);
        benchmark::DoNotOptimize(frame.constBits());
    }
    // Starts at 2,000; with 200 passes that each insert one letter it reads 2,200, which shows
    // whether the keys arrived.
    state.counters["characters"] = double(edit.callout->currentText().string().size());
}
// The count is fixed because each pass lengthens the text: a count chosen by elapsed time would
// make the text length depend on the machine's speed.
BENCHMARK(BM_KeystrokeInCalloutToRepaint)->Unit(benchmark::kMillisecond)->Iterations(200);

// The same with the canvas's part: upright text being edited is drawn by the canvas under the
// caret, so each key also redraws the callout.
void BM_KeystrokeInCalloutWithCanvasRedraw(benchmark::State& state) {
    CalloutEdit edit;
    StrokedTextView* view = edit.tool->textView();
    if (!view) {
        state.SkipWithError("no edit opened");
        return;
    }
    QImage canvas(800, 1300, QImage::Format_ARGB32_Premultiplied);
    QImage frame(view->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(view, &press);
        canvas.fill(Qt::white);
        {
            // The inner block ends the drawing context before the view is rendered, so the two
            // drawings don't overlap.
            DrawingContext context(canvas);
            DrawingContext::Scope scope(context);
            edit.callout->drawWithContextInfo({});
        }
        if (frame.size() != view->size())
            frame = QImage(view->size(), QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        view->render(&painter);
        benchmark::DoNotOptimize(canvas.constBits());
    }
}
BENCHMARK(BM_KeystrokeInCalloutWithCanvasRedraw)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_BareDocumentLayout(benchmark::State& state) {
    ensureWidgetApplication("TextEditingBench");
    loadBenchFont();
    const QString text = twoThousandCharacters();
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(14);
    for (auto _ : state) {
        QTextDocument document;
        // Font, margin and width are set while the document is still empty, so they don't cause a
        // second layout of the text. The width of 600 is that of the callout's starting rectangle.
        document.setDefaultFont(font);
        document.setDocumentMargin(0);
        document.setTextWidth(600);
        document.setPlainText(text);
        // Qt may put off part of a layout; asking for the document's size makes it finish within
        // the pass.
        benchmark::DoNotOptimize(document.documentLayout()->documentSize());
    }
}
BENCHMARK(BM_BareDocumentLayout)->Unit(benchmark::kMillisecond);

} // namespace
