// Edit Text on a canvas with the real tool controller and the scripted engine: the text in a
// selection becomes text objects where the words were, in one undo step; what happens
// without text, on a detected object and for a single object.
#include "Libraries/TextRecognition/tests/FakeOcrBackend.h"
#include "Libraries/TextRecognition/tests/OcrTestSupport.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Annotations/SmartMoveGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/EditorCanvas/Tools/TextTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/tests/ToolTestSupport.h"
#include "QuorbitEditor/TextRecognition/ImageControllerOCR.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace OcrKit;

namespace {

// Paragraphs 20 pixels high, 30 apart, from x 10 to 300 of the picture read.
RecognisedPage pageOf(const QStringList& paragraphs) {
    RecognisedPage page;
    int top = 10;
    for (const QString& text : paragraphs) {
        RecognisedBlock block{true, 10, top, 300, top + 20, {}};
        block.paragraphs.append({10, top, 300, top + 20, text, QStringLiteral("DejaVu Sans"), 180});
        page.blocks.append(block);
        top += 30;
    }
    return page;
}

bool waitFor(const std::function<bool()>& condition) {
    return TestSupport::waitUntil(condition, std::chrono::seconds(20));
}

class EditText : public ToolCanvas {
protected:
    void SetUp() override {
        script = std::make_shared<FakeOcrScript>();
        scope = std::make_unique<FakeBackendScope>(script);
        forgetEngine();
        ImageControllerOCR::install(
            {[this](const Platform::Alert& alert, std::function<void(int)>) {
                 alerts << alert.informativeText;
             },
             [] {}});
        ToolCanvas::SetUp();
        // As in the editor: registrations outside a group of a caller's own form their own.
        undo().setGroupsByEvent(true);
    }
    void TearDown() override {
        ToolCanvas::TearDown();
        ImageController::setOCRCommandsMaker({});
        forgetEngine();
        scope.reset();
    }
    // A selection made with a selection tool over a canvas area (y up).
    std::shared_ptr<SelectionGraphic> select(const QRectF& area) {
        auto selection = std::make_shared<SelectionGraphic>();
        selection->setPoints({area.topLeft(), QPointF(area.right(), area.bottom())});
        selection->setSrcRect(area);
        selection->setSrcPath(selection->pathForRect(area));
        canvas->addGraphicAndAddToSelected(selection);
        return selection;
    }
    QList<std::shared_ptr<TextGraphic>> texts() const {
        QList<std::shared_ptr<TextGraphic>> found;
        for (const auto& object : document->objects())
            if (auto text = std::dynamic_pointer_cast<TextGraphic>(object))
                found.append(text);
        return found;
    }
    // Edit Text, until it has ended: the selection gone or an alert shown.
    void editText() {
        ASSERT_TRUE(canvas->ocrCommands()->canEditText());
        canvas->ocrCommands()->editText();
        EXPECT_FALSE(canvas->ocrCommands()->canEditText()) << "one at a time";
        ASSERT_TRUE(
            waitFor([&] { return canvas->selectionsArray().isEmpty() || !alerts.isEmpty(); }));
    }

    std::shared_ptr<FakeOcrScript> script;
    std::unique_ptr<FakeBackendScope> scope;
    QStringList alerts;
};

} // namespace

TEST_F(EditText, TheSelectionsTextBecomesTextObjectsOverTheWordsUndoneInOneStep) {
    script->page = pageOf({QStringLiteral("Hello there"), QStringLiteral("second line")});
    const auto selection = select(QRectF(50, 40, 300, 200));
    editText();
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(script->lastImageSize, QSize(300, 200)) << "only the selection's area is read";

    const auto made = texts();
    ASSERT_EQ(made.size(), 2);
    QStringList words;
    for (const auto& text : made)
        words << text->currentText().string();
    words.sort();
    EXPECT_EQ(words, (QStringList{QStringLiteral("Hello there"), QStringLiteral("second line")}));
    // Each object where its paragraph was: the picture's rows 10..31 and 40..61 from the top
    // of the 200-point selection at y 40, so its middle at y 219.5 and 189.5 (y up); x from 60.
    QList<double> middles;
    for (const auto& text : made) {
        const QRectF box = text->boundingBox();
        middles << box.center().y();
        EXPECT_NEAR(box.left(), 60, 2) << text->currentText().string().toStdString();
    }
    std::sort(middles.begin(), middles.end());
    EXPECT_NEAR(middles.value(0), 189.5, 1.0);
    EXPECT_NEAR(middles.value(1), 219.5, 1.0);
    EXPECT_EQ(canvas->selectedObjects().size(), 2) << "both made objects are selected";
    EXPECT_TRUE(document->isDocumentEdited()) << "the text objects are a change to save";
    EXPECT_FALSE(std::dynamic_pointer_cast<TextTool>(
                     ToolController::listOfTools().value(ShapeGraphic::ToolText))
                     ->isEditing())
        << "with several objects none is opened for typing";

    // One undo takes the text objects away and gives the selection back.
    ASSERT_TRUE(undo().canUndo());
    undo().undo();
    EXPECT_TRUE(texts().isEmpty());
    EXPECT_EQ(canvas->selectionsArray(), QList<Platform::ObjectRef>{selection});
}

TEST_F(EditText, WithoutTextADetectedObjectOrOneParagraph) {
    const QString noText =
        QStringLiteral("Please select a different area with text and try again.");
    struct Case {
        const char* name;
        QStringList paragraphs;
        HRESULT result;
    };
    const Case failing[] = {
        {"no text on the page", {}, S_OK},
        {"recognition failed", {QStringLiteral("words")}, E_FAIL},
    };
    for (const Case& c : failing) {
        SCOPED_TRACE(c.name);
        alerts.clear();
        script->page = pageOf(c.paragraphs);
        script->recogniseResult = c.result;
        const auto selection = select(QRectF(0, 0, 200, 100));
        editText();
        EXPECT_EQ(alerts, QStringList{noText});
        EXPECT_TRUE(texts().isEmpty());
        EXPECT_EQ(canvas->selectionsArray(), QList<Platform::ObjectRef>{selection})
            << "the selection stays";
        canvas->removeSelectionGraphics({selection});
    }
    script->recogniseResult = S_OK;

    // A detected object is no selection made with a selection tool.
    const auto piece = SmartMoveGraphic::pieceWithRect(QRectF(0, 0, 50, 50), true);
    canvas->addGraphicAndAddToSelected(piece);
    EXPECT_FALSE(canvas->ocrCommands()->canEditText());
    canvas->removeSelectionGraphics({piece});

    // A single object is opened for typing.
    alerts.clear();
    script->page = pageOf({QStringLiteral("alone")});
    canvas->selectAll();
    editText();
    ASSERT_EQ(texts().size(), 1);
    EXPECT_EQ(canvas->canvasSize(), QSizeF(400, 300)) << "the canvas keeps its size";
    const auto textTool = std::dynamic_pointer_cast<TextTool>(
        ToolController::listOfTools().value(ShapeGraphic::ToolText));
    EXPECT_TRUE(waitFor([&] { return textTool->isEditing(); }));
    tools().endEditingGraphic(texts().first());
}

TEST_F(EditText, ADetectedObjectBecomesATextObjectOnlyWhenItHoldsText) {
    for (const bool withText : {false, true}) {
        SCOPED_TRACE(withText ? "with text" : "without");
        const auto piece = SmartMoveGraphic::pieceWithRect(QRectF(100, 100, 120, 30), false);
        if (withText)
            piece->euiObject()->setText(QStringLiteral("detected"));
        canvas->addGraphicAndAddToSelected(piece);
        const auto before = document->objects().size();
        const Platform::ObjectRef made = tools().convertToTextFrom(piece, true);
        if (!withText) {
            EXPECT_EQ(made, nullptr);
            EXPECT_EQ(document->objects().size(), before) << "nothing changes";
            EXPECT_TRUE(canvas->selectionsArray().contains(piece));
            canvas->removeSelectionGraphics({piece});
            continue;
        }
        const auto text = std::dynamic_pointer_cast<TextGraphic>(made);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->currentText().string(), QStringLiteral("detected"));
        EXPECT_TRUE(document->objects().contains(made));
        EXPECT_FALSE(canvas->selectionsArray().contains(piece)) << "the piece gave way";
        EXPECT_NEAR(text->boundingBox().center().y(), 115, 1.0) << "centred on the piece";
    }
}
