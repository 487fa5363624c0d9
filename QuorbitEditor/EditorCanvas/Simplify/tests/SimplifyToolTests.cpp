// The Simplify tool: placeholders dragged out in any direction, the palette it keeps in the
// document (gated by its panel, undoable colour by colour, replaced only by four colours)
// and the document's show-original settings.
#include "SimplifyTestSupport.h"

#include "QuorbitEditor/EditorCanvas/SelectionNotifyingArrayController.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolCursors.h"
#include "TestSupport/TestSupport.h"

using Platform::ObjectRef;

namespace {

CanvasInputEvent event(CanvasInputEvent::Type type, const QPointF& p) {
    CanvasInputEvent e;
    e.type = type;
    e.location = p;
    return e;
}

class SimplifyToolTest : public SimplifyCanvas {
protected:
    // Plays a whole gesture: the start, three moves at a quarter, half and three quarters of the
    // way, and the release at the end point. Returns the new object, already added to the canvas,
    // or null when the tool made none.
    ObjectRef drag(const QPointF& from, const QPointF& to) {
        ObjectRef created;
        bool ended = false;
        // The callback writes to locals of this function, so the gesture has to end before it
        // returns; the release in the last step sees to that. If the callback comes sooner, ended
        // stops the loop and no further events are sent.
        tools().createGraphicForActiveToolAtPoint(from, false, [&](const ObjectRef& object) {
            created = object;
            ended = true;
            if (object)
                canvas->addGraphic(object);
        });
        for (int i = 1; i <= 4 && !ended; ++i) {
            const QPointF p = from + (to - from) * (i / 4.0);
            if (i < 4)
                tools().mouseDragged(event(CanvasInputEvent::Type::MouseDragged, p));
            else
                tools().mouseUp(event(CanvasInputEvent::Type::MouseUp, p));
        }
        return created;
    }
};

} // namespace

TEST_F(SimplifyToolTest, ADragInAnyDirectionLeavesAFinishedPlaceholderAndATapLeavesNone) {
    tools().setToolType(ShapeGraphic::ToolSimplify);
    // The tool is cast to the type currentTool() holds, so that two pointers to the same base are
    // compared.
    EXPECT_EQ(tools().currentTool().get(), static_cast<ToolProtocol*>(tool));
    EXPECT_TRUE(sameCursor(tool->cursor(), named("SimplifyCursor", 9, 9)));
    EXPECT_EQ(tool->tooltip(), "Simplify an image with objects to cover text and graphics");

    for (const auto& [from, to] : {std::pair{QPointF(300, 200), QPointF(100, 50)},
                                   std::pair{QPointF(100, 50), QPointF(300, 200)}}) {
        const auto g = std::dynamic_pointer_cast<SimplifyGraphic>(drag(from, to));
        ASSERT_TRUE(g);
        EXPECT_TRUE(g->finalized());
        // The points come out in the same order whichever way the drag went: first the corner with
        // the larger coordinates, then the one with the smaller.
        EXPECT_EQ(g->points().first(), QPointF(300, 200));
        EXPECT_EQ(g->points().last(), QPointF(100, 50));
        EXPECT_EQ(g->colorPaletteGroup(), 0) << "the default placeholder follows palette colour 1";
        EXPECT_TRUE(g->image()) << "the rectangle shape is in the resources";
    }
    // A move of one point each way counts as a tap. It must return nothing and also leave nothing
    // behind in the document.
    const int before = int(document->objects().size());
    EXPECT_FALSE(drag(QPointF(20, 20), QPointF(21, 21)));
    EXPECT_EQ(int(document->objects().size()), before);
}

TEST_F(SimplifyToolTest, PaletteWritesNeedThePanelAndUndoColourByColour) {
    EXPECT_EQ(tool->paletteColor(1).toQColor(), QColor(146, 146, 146)) << "unset slots are grey";
    EXPECT_TRUE(tool->paletteColorsAreDefaultColors());

    // With the access closed a write must be dropped, leaving neither a colour nor an undo step.
    // The access is opened again afterwards because the rest of the test writes.
    tool->didEditProperties();
    tool->setPaletteColor(0, kRed);
    EXPECT_FALSE(undo().canUndo()) << "no panel, no write";
    tool->willEditPropertiesUsingImageController(canvas);
    EXPECT_TRUE(tool->paletteColorsAreDefaultColors());

    // Puts each change into a group of its own, so every undo below takes back exactly one colour.
    const auto step = [&](const std::function<void()>& change) {
        undo().beginUndoGrouping();
        change();
        undo().endUndoGrouping();
    };
    step([&] { tool->setPaletteColor(1, kGreen); });
    EXPECT_EQ(undo().undoActionName(), "Set Grouped Object Color");
    step([&] { tool->setPaletteColor(1, kBlue); });
    EXPECT_EQ(tool->paletteColor(1).toQColor(), kBlue.toQColor());
    undo().undo();
    EXPECT_EQ(tool->paletteColor(1).toQColor(), kGreen.toQColor());
    undo().undo();
    // Slot 1 is stored under paletteColor2. Undoing its first write has to remove the key, not
    // store the grey, and the grey read next is the fallback for a missing key.
    EXPECT_FALSE(tool->documentColorForKey(QStringLiteral("paletteColor2"))) << "absent again";
    EXPECT_EQ(tool->paletteColor(1).toQColor(), QColor(146, 146, 146));
    undo().redo();
    EXPECT_EQ(tool->paletteColor(1).toQColor(), kGreen.toQColor());

    // Only exactly four colours replace the palette.
    step([&] { tool->updatePaletteColors({kRed, kGreen, kBlue}); });
    // Slot 0 was never set, so the grey here shows that the list of three was refused as a whole
    // and not applied as far as it went.
    EXPECT_EQ(tool->paletteColor(0).toQColor(), QColor(146, 146, 146));
    step([&] { tool->updatePaletteColors({kRed, kGreen, kBlue, kYellow}); });
    EXPECT_EQ(tool->paletteColors().last().toQColor(), kYellow.toQColor());
    // Groups count from 0, so blue, the third colour, is group 2.
    EXPECT_EQ(tool->groupForColor(kBlue), 2);
}

TEST_F(SimplifyToolTest, ShowOriginalAndOpacityLiveInTheDocument) {
    EXPECT_FALSE(tool->simplifyShowOriginal());
    EXPECT_EQ(tool->simplifyOpacity(), 0.5);
    tool->setSimplifyOpacity(0.3);
    tool->setSimplifyShowOriginal(true);
    // Reads the raw map in the document, so the check does not rest on the tool's own getters.
    const QVariantMap simplify = document->docData()->toolData().value("Simplify").toMap();
    EXPECT_EQ(simplify.value("simplifyOpacity").toDouble(), 0.3);
    EXPECT_TRUE(simplify.value("simplifyShowOriginal").toBool());
    // This graphic is not on the canvas and was given no opacity, yet it reports the 0.3 just
    // stored in the document.
    auto g = std::make_shared<SimplifyGraphic>();
    EXPECT_FLOAT_EQ(g->effectiveOpacity(), 0.3f);
}

TEST_F(SimplifyToolTest, AFinishedPlaceholderTellsTheInAppMessagesAndTheDebugLogShowsThePalette) {
    QStringList triggers;
    // The hook is static and this one refers to a local list, so it is replaced by an empty one as
    // soon as the drags are done.
    SimplifyTool::setTriggerInAppMessage([&](const QString& trigger) { triggers << trigger; });
    tools().setToolType(ShapeGraphic::ToolSimplify);
    setPalette({kRed, kGreen, kBlue, kYellow});
    EXPECT_FALSE(drag(QPointF(20, 20), QPointF(21, 21)));
    EXPECT_TRUE(triggers.isEmpty()) << "a tap makes nothing to tell";
    ASSERT_TRUE(drag(QPointF(20, 20), QPointF(120, 90)));
    EXPECT_EQ(triggers, QStringList{"Editor: Simplify Tool"});
    SimplifyTool::setTriggerInAppMessage({});

    // The text uses a carriage return between its lines, and the colours are written with their
    // alpha. The parts below are looked for one by one, so their order is not checked.
    const QString log = tool->description();
    EXPECT_TRUE(log.startsWith(QStringLiteral("SimplifyTool\r   paletteColor1 = ") +
                               kRed.toQColor().name(QColor::HexArgb)))
        << log.toStdString();
    for (const char* part : {"   paletteColor4 = ", "   animateProgressIndicator = 0\r",
                             "   hideProgressIndicator = 1\r", "   simplifyDocData = {",
                             "   graphics = (<SimplifyGraphic> bounds:"})
        EXPECT_TRUE(log.contains(QLatin1String(part))) << part;
}

// The canvas drops shadows and other extras of an object only while it is being dragged; a
// placeholder left marked after its drag would keep drawing that way.
TEST_F(SimplifyToolTest, APlaceholderIsMarkedMovingOnlyWhileAKnobOrAMoveDragRuns) {
    tools().setToolType(ShapeGraphic::ToolSimplify);
    const auto g =
        std::dynamic_pointer_cast<SimplifyGraphic>(drag(QPointF(100, 50), QPointF(300, 200)));
    ASSERT_TRUE(g);
    EXPECT_FALSE(g->isBeingMovedOrResized()) << "creation ends unmarked";

    // Calls the pair that brackets a change directly, before the loops below reach the same mark
    // through real gestures.
    tool->startModifyingGraphic(g);
    EXPECT_TRUE(g->isBeingMovedOrResized());
    tool->endModifyingGraphic(g, nullptr);
    EXPECT_FALSE(g->isBeingMovedOrResized());

    struct Case {
        const char* name;
        bool knob;
        QPointF from, to;
    };
    // The knob drag starts on the corner at (300, 200) and moves it to (340, 230). The move starts
    // at (200, 120), inside the placeholder, which then reaches from (100, 50) to (340, 230).
    for (const Case& c : {Case{"knob drag", true, QPointF(300, 200), QPointF(340, 230)},
                          Case{"move", false, QPointF(200, 120), QPointF(240, 150)}}) {
        SCOPED_TRACE(c.name);
        bool ended = false;
        if (c.knob)
            tools().startModifyGraphicLoopAtPoint(c.from, g, false, [&](bool) { ended = true; });
        else
            tools().startMoveGraphicLoopAtPoint(c.from, {g}, false, false,
                                                [&](bool) { ended = true; });
        // Without a running gesture the events below would say nothing about the mark, so the test
        // stops here in that case.
        ASSERT_TRUE(tools().isTrackingGesture());
        // Stops at three quarters of the way, so the mark is checked after each move while the
        // button is still down. The release follows separately and must clear it.
        for (int i = 1; i < 4; ++i) {
            tools().mouseDragged(
                event(CanvasInputEvent::Type::MouseDragged, c.from + (c.to - c.from) * (i / 4.0)));
            EXPECT_TRUE(g->isBeingMovedOrResized()) << "step " << i;
        }
        tools().mouseUp(event(CanvasInputEvent::Type::MouseUp, c.to));
        EXPECT_TRUE(ended);
        EXPECT_FALSE(g->isBeingMovedOrResized());
    }
    EXPECT_TRUE(g->hasManualEdits()) << "a reshaped placeholder counts as edited by hand";
}

// The panel shows the text-line controls only for text kinds and the shape picker only where a
// shape can be picked: for the selected placeholders, else for the tool's own.
TEST_F(SimplifyToolTest, TextControlsAndTheShapePickerFollowTheSelectionElseTheToolsPlaceholder) {
    using K = SimplifyGraphic::Type;
    // The tool is a shared instance, so its stored placeholder is kept and put back at the end for
    // the tests that follow.
    const auto before = tool->storedObject();
    struct Case {
        const char* name;
        QList<qint64> selected; // none: the tool's own kind decides
        qint64 stored;
        bool hideText, hideShapes;
    };
    // Where objects are selected, the stored kind would mostly give another answer. Two text kinds
    // with a stored image must show both controls, though the image alone hides both, so asking
    // the wrong source fails the row.
    const Case cases[] = {
        {"own rectangle", {}, K::Rectangle, true, false},
        {"own text lines", {}, K::JustifiedText, false, false},
        {"own image", {}, K::Image, true, true},
        {"two text kinds", {K::VariableText, K::AllJustifiedText}, K::Image, false, false},
        {"text and circle", {K::VariableText, K::Circle}, K::JustifiedText, true, false},
        {"text and avatar", {K::VariableText, K::Avatar}, K::JustifiedText, true, true},
        {"a rounded rectangle", {K::RoundedRectangle}, K::Image, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tool->setStoredObject(SimplifyGraphic::placeholder(0, c.stored));
        QList<ObjectRef> selection;
        qreal x = 20;
        // Places the objects side by side, the first from x = 20 to 80 and the second from 120 to
        // 180.
        for (qint64 kind : c.selected) {
            auto placed = SimplifyGraphic::placeholder(0, kind);
            placed->setPoints({QPointF(x + 60, 80), QPointF(x, 20)});
            canvas->addGraphic(placed);
            selection.append(placed);
            x += 100;
        }
        canvas->graphicsArrayController().setSelectedObjects(selection);
        EXPECT_EQ(tool->hideTextProperties(), c.hideText);
        EXPECT_EQ(tool->hideShapeSwitcherProperty(), c.hideShapes);
        // Clears the selection for the next row, since a selection takes precedence over the
        // stored kind. The placed objects stay on the canvas unselected.
        canvas->graphicsArrayController().setSelectedObjects({});
    }
    tool->setStoredObject(before);
}

// A placeholder style is sized by the drag, so it is stored without points: the next start
// reads it back (and the registered default too) instead of refusing it for the class default.
TEST_F(SimplifyToolTest, AChosenDefaultIsReadBackByTheNextStartAndNewPlaceholdersTakeIt) {
    using K = SimplifyGraphic::Type;
    const auto before = tool->storedObject();
    const QString key = QString::fromLatin1(SimplifyTool::kSettingsKey);
    {
        auto& defaults = Platform::UserDefaults::standardUserDefaults();
        // With no chosen value, loading falls back to the registered default. That must be
        // accepted too, which shows in the log having no line about the key.
        defaults.removeObjectForKey(key);
        TestSupport::LogCapture log;
        tool->loadSettings();
        EXPECT_FALSE(log.contains(key)) << log.messages().join('|').toStdString();
    }
    // As a tile picked with nothing selected leaves the tool's own object: styled, no points.
    const auto chosen = SimplifyGraphic::placeholder(2, K::Circle);
    chosen->setPoints({});
    // Storing the object also writes it to the user defaults, and that is what the loadSettings
    // call below reads, as the next start would.
    tool->setStoredObject(chosen);
    {
        TestSupport::LogCapture log;
        tool->loadSettings();
        EXPECT_FALSE(log.contains(key)) << log.messages().join('|').toStdString();
    }
    const auto stored = std::dynamic_pointer_cast<SimplifyGraphic>(tool->storedObject());
    ASSERT_TRUE(stored);
    // The pointer must differ, since the same one would mean that the object in memory was kept
    // and its equal group and kind proved nothing.
    EXPECT_NE(stored, chosen) << "not read back from the defaults";
    EXPECT_EQ(stored->colorPaletteGroup(), 2);
    EXPECT_EQ(stored->simplifyGraphicType(), K::Circle);

    tools().setToolType(ShapeGraphic::ToolSimplify);
    // The size comes from this drag, while the group and the kind come from the style that was
    // read back.
    const auto placed =
        std::dynamic_pointer_cast<SimplifyGraphic>(drag(QPointF(40, 40), QPointF(200, 120)));
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->colorPaletteGroup(), 2);
    EXPECT_EQ(placed->simplifyGraphicType(), K::Circle);
    // Storing the earlier object writes the setting once more, so the key is removed only after
    // that.
    tool->setStoredObject(before);
    Platform::UserDefaults::standardUserDefaults().removeObjectForKey(key);
}
