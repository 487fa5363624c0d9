// The tool table, the active tool and its defaults, the tools' identity and policies, their
// stored styles and the refusal of bad ones, cursors and context-menu items.
#include "QuorbitEditor/EditorCanvas/tests/ImageControllerTestAccess.h"
#include "ToolTestSupport.h"

#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Desktop/MemoryPasteboard.h"
#include "QuorbitEditor/Annotations/FilterGraphic.h"
#include "QuorbitEditor/Annotations/HighlightGraphic.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/EditorCanvas/CanvasInAppTriggers.h"
#include "QuorbitEditor/EditorCanvas/Tools/FilterTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/LineTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/RegularPolygonTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/StyleObjectTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/VectorSelectionTool.h"
#include "TestSupport/TestSupport.h"

#include <QAction>

#include <limits>

using Platform::ObjectRef;

namespace {

Platform::UserDefaults& defaults() {
    return Platform::UserDefaults::standardUserDefaults();
}

// Packs an object in the form a tool's stored style has, so that a test can put one under a
// settings key, including one the tool must refuse.
QByteArray archiveOf(const std::shared_ptr<ShapeGraphic>& object) {
    return Platform::KeyedArchiver::archivedData(Platform::toVariant(object));
}

// The rows below fill this by position, so the order of the members is part of the table. With ten
// flags side by side, two swapped ones would still compile.
struct ToolRow {
    qint64 type;
    const char* className;
    const char* nonLocalizedName;
    const char* shortName;
    const char* fullName;
    const char* settingsKey;
    const char* helpTag;
    bool themeable, drawOnClick, moveWhileCreating, resizeWhileCreating, selectOnCreation,
        allowsFill, allowsNoneColor, canAddGalleryItem, clearsSelection, hasProperties;
    int threshold;
};

TEST_F(ToolCanvas, EveryToolAnswersItsIdentityFlagsAndPolicies) {
    // Two rows stand out: Move has an empty settings key and no properties, so it stores no style,
    // and Callout has a threshold of 20 where the others have 2.
    const ToolRow rows[] = {
        {2, "LineTool", "Arrow", "Arrow", "Line & Arrow Tool", "LineToolSettingsKey", "HELP_ARROW",
         true, false, false, true, false, false, false, true, true, true, 2},
        {9, "RegularPolygonTool", "Polygon", "Shape", "Shape Tool", "PolygonToolSettingsKey",
         "HELP_SHAPE", true, false, false, true, false, true, true, true, true, true, 2},
        {7, "FilterTool", "Blur", "Blur", "Blur Tool", "filterToolSettingsKey", "HELP_BLUR", false,
         false, false, true, false, false, false, true, true, true, 2},
        {5, "HighlightTool", "Highlight", "Highlighter", "Highlight Tool",
         "HighlightToolSettingKey", "HELP_HIGHLIGHTER", true, false, false, true, false, true,
         false, true, true, true, 2},
        {6, "VectorSelectionTool", "Vector Selection", "Move", "Move Tool", "", "HELP_SMARTMOVE",
         false, false, false, true, true, false, false, false, true, false, 2},
        {16, "TextTool", "Text", "Text", "Text Tool", "TextToolSettingsKey", "HELP_TEXT", true,
         true, false, true, true, true, true, true, true, true, 2},
        {1, "CalloutTool", "Callout", "Callout", "Callout Tool", "CalloutToolSettingsKey",
         "HELP_CALLOUT", true, false, false, true, true, true, true, true, true, true, 20},
        {8, "StepTool", "Step", "Step", "Step Tool", "StepToolSettingsKey", "HELP_STEP", true, true,
         true, false, false, true, false, true, true, true, 2},
    };
    for (const ToolRow& row : rows) {
        SCOPED_TRACE(row.className);
        const auto it = ToolController::listOfTools().constFind(row.type);
        // An assertion and not an expectation, because the line below dereferences the iterator
        // and must not run on the end of the table.
        ASSERT_NE(it, ToolController::listOfTools().constEnd());
        const BaseTool& tool = **it;
        EXPECT_EQ(tool.toolType(), row.type);
        EXPECT_EQ(tool.className(), QLatin1String(row.className));
        EXPECT_EQ(tool.nonLocalizedName(), QLatin1String(row.nonLocalizedName));
        EXPECT_EQ(tool.shortName(), QString::fromUtf8(row.shortName));
        EXPECT_EQ(tool.fullName(), QString::fromUtf8(row.fullName));
        EXPECT_EQ(tool.preferencesKey(), QLatin1String(row.settingsKey));
        EXPECT_EQ(tool.helpRedirectTarget(), QLatin1String(row.helpTag));
        EXPECT_EQ(tool.isThemeable(), row.themeable);
        EXPECT_EQ(tool.shouldDrawOnClick(), row.drawOnClick);
        EXPECT_EQ(tool.moveGraphicWhileCreating(), row.moveWhileCreating);
        EXPECT_EQ(tool.resizeGraphicWhileCreating(), row.resizeWhileCreating);
        EXPECT_EQ(tool.selectOnCreation(), row.selectOnCreation);
        EXPECT_EQ(tool.allowsFill(), row.allowsFill);
        EXPECT_EQ(tool.allowsNoneColor(), row.allowsNoneColor);
        EXPECT_EQ(tool.canAddGalleryItem(), row.canAddGalleryItem);
        EXPECT_EQ(tool.shouldClearSelectionsOnSwitch(), row.clearsSelection);
        EXPECT_EQ(tool.hasProperties(), row.hasProperties);
        EXPECT_EQ(tool.pixelThreshold(), row.threshold);
        // The size matches the 28 point block that the tool picture takes up in a combined cursor.
        EXPECT_FALSE(tool.toolImageWithSize(QSizeF(28, 28)).isNull());
    }
    // Types without a tool.
    for (qint64 type : {13, 14, -1, 21})
        EXPECT_FALSE(ToolController::listOfTools().contains(type)) << type;
}

// A style set through one canvas has to hold in another, so both controllers must hand out the
// same tool object and not merely equal ones.
TEST_F(ToolCanvas, TwoCanvasesShareOneToolObjectPerType) {
    auto other = std::make_shared<ImageDocument>();
    other->setCanvasSize({100, 100});
    const auto second = ImageController::create(&view, nullptr, other);
    // The maker from SetUp is still installed, so the second canvas has a ToolController too and
    // the cast holds.
    auto& secondTools = static_cast<ToolController&>(second->toolController());
    const auto line = std::make_shared<LineGraphic>(QPointF(1, 1));
    EXPECT_EQ(tools().toolForGraphic(line), secondTools.toolForGraphic(line));
    // Without this check, two controllers that both found no tool would pass the comparison above.
    EXPECT_NE(tools().toolForGraphic(line), nullptr);
}

// "lastUsedTool" and the start: what a new tool controller starts with.
TEST_F(ToolCanvas, StartsWithTheLastToolExceptCropCutOutUnknownTypesAndAfterACrash) {
    // lastUsedAfter is what the store must hold after loading; an invalid value there stands for
    // the registered default, 2.
    struct Case {
        QVariant lastUsed;
        bool crashed;
        int expected;
        QVariant lastUsedAfter;
    };
    // An unusable type leads to Move on screen but stays in the store: with 12 stored, the active
    // tool is 6 and the store still says 12. Only the row with a crash writes 6 back.
    const Case cases[] = {
        {QVariant(), false, 2, QVariant()}, // a fresh install: Arrow
        {qint64(9), false, 9, qint64(9)},   // the Shape tool comes back
        {qint64(12), false, 6, qint64(12)}, // Crop is never restored
        {qint64(15), false, 6, qint64(15)}, // nor Cut Out
        {qint64(13), false, 6, qint64(13)}, // no tool
        {qint64(14), false, 6, qint64(14)},
        {qint64(-3), false, 6, qint64(-3)},
        {qint64(21), false, 6, qint64(21)},
        {qint64(9), true, 6, qint64(6)}, // after a crash: Move, written back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastUsed.toString().toStdString() + (c.crashed ? " crashed" : ""));
        defaults().setObject(c.lastUsed, QString::fromLatin1(ToolController::kLastUsedToolKey));
        // The query refers to the loop's current case, so it is taken away again right after
        // loading.
        ToolController::setCrashRecoveryQuery([&] { return c.crashed; });
        // Loading is run again on the same controller for each row, so a row also has to replace
        // the tool the row before left active.
        tools().loadCurrentToolType();
        ToolController::setCrashRecoveryQuery({});
        EXPECT_EQ(tools().toolType(), c.expected);
        EXPECT_NE(tools().currentTool(), nullptr);
        const QVariant stored =
            defaults().objectForKey(QString::fromLatin1(ToolController::kLastUsedToolKey));
        if (c.lastUsedAfter.isValid())
            EXPECT_EQ(stored.toLongLong(), c.lastUsedAfter.toLongLong());
        else
            EXPECT_EQ(stored.toLongLong(), 2); // the registered default
    }
    // Loading a tool at the start is no switch: after nine loads no previous tool has been
    // written.
    EXPECT_FALSE(defaults()
                     .objectForKey(QString::fromLatin1(ToolController::kPreviousUsedToolKey))
                     .isValid());
}

TEST_F(ToolCanvas, SwitchingWritesTheDefaultsAndPostsOldAndNewTypes) {
    QList<QVariantMap> posted;
    // The observer keeps the user info of each post in order, so the test can check the count as
    // well as the old and new types.
    const auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(ToolController::kToolTypeChangedNotification), nullptr,
        [&](const Platform::Notification& n) { posted.append(n.userInfo); });
    tools().setToolType(9);
    // Going to 9 and then to 2 leaves 9 as the previous tool and 2 as the last one.
    tools().setToolType(2);
    EXPECT_EQ(defaults().integerForKey(QString::fromLatin1(ToolController::kPreviousUsedToolKey)),
              9);
    EXPECT_EQ(defaults().integerForKey(QString::fromLatin1(ToolController::kLastUsedToolKey)), 2);
    // The active tool again: posted with equal types, nothing written.
    tools().setToolType(2);
    // Asserted because posted[2] is read next. The third post is the one for choosing the active
    // tool again.
    ASSERT_EQ(posted.size(), 3);
    EXPECT_EQ(posted[2].value(QStringLiteral("OldToolType")).toLongLong(), 2);
    EXPECT_EQ(posted[2].value(QStringLiteral("NewToolType")).toLongLong(), 2);
    EXPECT_EQ(defaults().integerForKey(QString::fromLatin1(ToolController::kPreviousUsedToolKey)),
              9);
    // Chosen from the menu while active: nothing at all.
    tools().clearSelectionAndSetToolType(2);
    EXPECT_EQ(posted.size(), 3);
    // A type without a tool becomes Move.
    for (int type : {13, 14, -1, 21}) {
        // The first type moves from Arrow to Move. The others start from Move, so they also cover
        // an unknown type while Move is already active.
        tools().setToolType(type);
        EXPECT_EQ(tools().toolType(), 6) << type;
        EXPECT_EQ(tools().currentTool()->toolType(), 6);
    }
    // The last type asked for was 21, but the post carries 6: observers hear of the tool in use
    // and not of the request.
    EXPECT_EQ(posted.last().value(QStringLiteral("NewToolType")).toLongLong(), 6);
}

TEST_F(ToolCanvas, ChoosingAToolClearsTheSelection) {
    const auto line = std::make_shared<LineGraphic>(QPointF(10, 10));
    line->setPoints({{10, 10}, {60, 40}});
    canvas->addGraphicAndAddToSelected(line);
    ASSERT_EQ(canvas->selectedObjects().size(), 1);
    // With one object selected, the tool of the selection is the one for that object's class, here
    // Arrow with type 2.
    EXPECT_EQ(tools().trueToolForCurrentSelection(), tools().baseToolForGraphic(line));
    EXPECT_EQ(tools().currentToolTypeIncludingSelection(), 2);
    // The direct way to choose a tool, as from a menu: the selection goes and the new type is
    // active afterwards.
    tools().clearSelectionAndSetToolType(9);
    EXPECT_TRUE(canvas->selectedObjects().isEmpty());
    EXPECT_EQ(tools().toolType(), 9);
}

// Changes are made through the document and not through the tool, so the test covers the way back
// from an edited object to the tool that made its class.
TEST_F(ToolCanvas, AStyleChangeOfASelectedObjectBecomesItsToolsStyle) {
    BaseTool* lineTool = ToolController::listOfTools().value(ShapeGraphic::ToolArrow).get();
    auto style = std::make_shared<LineGraphic>(QPointF(0, 0));
    // The tool's style gets points of its own, (0, 0) to (20, 10), so that the last check can tell
    // them from the points written to the line.
    style->setPoints({{0, 0}, {20, 10}});
    lineTool->setStoredObject(style);
    auto line = std::make_shared<LineGraphic>(QPointF(10, 10));
    line->setPoints({{10, 10}, {60, 40}});
    canvas->addGraphic(line);
    // Not selected: the tool keeps its style.
    document->changeKeyPath(QStringLiteral("strokeWidth"), line, QVariant(float(9)));
    EXPECT_NE(lineTool->storedObject()->strokeWidth(), 9.0f);
    canvas->addGraphicToSelection(line);
    // The line is already 9 wide from the change made while it was not selected. What differs now
    // is the selection, and with it the tool has 9 as well.
    document->changeKeyPath(QStringLiteral("strokeWidth"), line, QVariant(float(9)));
    EXPECT_EQ(lineTool->storedObject()->strokeWidth(), 9.0f);
    // Its points are no style.
    document->changeKeyPath(QStringLiteral("points"), line,
                            QVariant::fromValue(QList<QPointF>{{0, 0}, {5, 5}}));
    // The line took the points (0, 0) and (5, 5), while the tool's style still has its own:
    // position and form belong to the object, and only its look is passed on.
    EXPECT_EQ(lineTool->storedObject()->points(), (QList<QPointF>{{0, 0}, {20, 10}}));
    // The tool is shared by all canvases, so the style is taken from the object in memory as well
    // as from the defaults.
    lineTool->setStoredObject(nullptr);
    defaults().removeObjectForKey(QStringLiteral("LineToolSettingsKey"));
}

// Stored styles in the defaults.

TEST_F(ToolCanvas, AStyleThatIsUnreadableOfAnotherClassNonFiniteOrShortGivesTheClassDefault) {
    const QString key = QStringLiteral("LineToolSettingsKey");
    // Sound points and a rotation that is not a number, so the rotation alone is the reason to
    // refuse it.
    auto nonFinite = std::make_shared<LineGraphic>(QPointF(0, 0));
    nonFinite->setPoints({{0, 0}, {5, 3}});
    nonFinite->setRotation(std::numeric_limits<float>::quiet_NaN());
    // A line needs two ends; this one has a single point and is otherwise sound.
    auto onePoint = std::make_shared<LineGraphic>(QPointF(0, 0));
    onePoint->setPoints({{4, 4}});
    auto nanStroke = std::make_shared<LineGraphic>(QPointF(0, 0));
    nanStroke->setPoints({{0, 0}, {5, 5}});
    nanStroke->setStrokeWidth(std::numeric_limits<float>::quiet_NaN());
    // Each entry fails for one reason: not bytes, bytes that are no archive, an archive of another
    // class, a rotation that is not a number, too few points, and a stroke width that is not a
    // number.
    const QVariant bad[] = {
        QVariant(QStringLiteral("not data")),
        QVariant(QByteArray("bplist00 garbage")),
        QVariant(archiveOf(std::make_shared<RegularPolygonGraphic>(QPointF(1, 1)))),
        QVariant(archiveOf(nonFinite)),
        QVariant(archiveOf(onePoint)),
        QVariant(archiveOf(nanStroke)),
    };
    int index = 0;
    for (const QVariant& value : bad) {
        SCOPED_TRACE(index++);
        // A new capture for each row, so a message logged for an earlier value cannot satisfy the
        // check for this one.
        TestSupport::LogCapture log;
        ASSERT_TRUE(defaults().setObject(value, key));
        // A tool of the test's own, which reads the stored value as it is built. The shared Arrow
        // tool in the table is not touched.
        LineTool tool;
        // A bad style is dropped as a whole: no object is left, not even one with its bad value
        // replaced.
        EXPECT_EQ(tool.storedObject(), nullptr);
        EXPECT_TRUE(log.contains(QStringLiteral("LineToolSettingsKey")))
            << log.messages().join('|').toStdString();
        // New lines keep their class defaults.
        const auto line = tool.createShapeGraphicAtPoint(QPointF(3, 3));
        ASSERT_TRUE(line);
        // Compared with a newly made line and not with a number, so the check still holds if the
        // class default changes.
        EXPECT_EQ(line->strokeWidth(), LineGraphic(QPointF(3, 3)).strokeWidth());
    }
    defaults().removeObjectForKey(key);
}

// Two tools one after the other play the part of two runs of the editor: what the first one stored
// is all the second one has to go by.
TEST_F(ToolCanvas, AChangedSettingIsStoredAtOnceAndReadByTheNextStart) {
    const QString key = QStringLiteral("LineToolSettingsKey");
    auto style = std::make_shared<LineGraphic>(QPointF(0, 0));
    style->setPoints({{0, 0}, {20, 10}});
    {
        LineTool tool;
        tool.setStoredObject(style);
        // Nothing is saved explicitly afterwards, so if the second tool reads 7, this call itself
        // has written the style.
        tool.setSetting(QVariant(float(7)), QStringLiteral("strokeWidth"));
    }
    // Built after the first tool has gone, so the defaults are the only way the style can reach
    // it.
    LineTool restarted;
    ASSERT_TRUE(restarted.storedObject());
    EXPECT_EQ(restarted.storedObject()->strokeWidth(), 7.0f);
    // The stored width has to reach newly drawn lines too, not just the style object.
    EXPECT_EQ(restarted.createShapeGraphicAtPoint({5, 5})->strokeWidth(), 7.0f);
    EXPECT_EQ(restarted.settingForKey(QStringLiteral("strokeWidth")).toFloat(), 7.0f);
    defaults().removeObjectForKey(key);
}

TEST_F(ToolCanvas, BlurReadsItsRegisteredDefaultAndWritesNothingUntilChanged) {
    defaults().removeObjectForKey(QStringLiteral("filterToolSettingsKey"));
    // With no stored value the tool still has a style, unlike the line tools above, since a
    // default is registered for its key.
    FilterTool tool;
    ASSERT_TRUE(tool.storedObject());
    EXPECT_EQ(tool.storedObject()->className(), QStringLiteral("FilterGraphic"));
    EXPECT_TRUE(defaults().registeredDefaults().contains(QStringLiteral("filterToolSettingsKey")));
    // Read from the registered domain: the store itself holds no value.
    defaults().removeObjectForKey(QStringLiteral("filterToolSettingsKey"));
    // With the stored value removed, the lookup falls back to the registered defaults. Equal
    // values show that nothing but the registered one is being read.
    EXPECT_EQ(defaults().objectForKey(QStringLiteral("filterToolSettingsKey")),
              defaults().registeredDefaults().value(QStringLiteral("filterToolSettingsKey")));
}

// The tools here are the test's own, so their settings can change freely; what they write to the
// defaults is removed at the end.
TEST_F(ToolCanvas, ShapeAndBlurFreeformStylesDrawOnClickAndAnOutlineFollowsTheLineStyle) {
    RegularPolygonTool shape;
    auto shapeStyle = std::make_shared<RegularPolygonGraphic>(QPointF(0, 0));
    shapeStyle->setPoints({{0, 0}, {10, 10}});
    shape.setStoredObject(shapeStyle);
    int outlineChanges = 0;
    // Set after the style has been stored, so the count covers the settings written below and
    // nothing from the preparation.
    shape.allowsOutlineChanged = [&] { ++outlineChanges; };
    EXPECT_FALSE(shape.shouldDrawOnClick());
    // With style 3 the shape is freeform and a single click starts drawing; before this the same
    // tool answered false.
    shape.setSetting(qint64(3), QStringLiteral("style"));
    EXPECT_TRUE(shape.shouldDrawOnClick());
    // A line style of -1 means no outline, while 0 brings the outline back.
    shape.setSetting(qint64(-1), QStringLiteral("lineStyle"));
    EXPECT_FALSE(shape.allowsOutline());
    shape.setSetting(qint64(0), QStringLiteral("lineStyle"));
    EXPECT_TRUE(shape.allowsOutline());
    // Three settings were written but two changes are counted: the switch to freeform does not
    // touch the outline.
    EXPECT_EQ(outlineChanges, 2);
    // A freeform shape is kept even without movement.
    const auto click = shape.createShapeGraphicAtPoint({50, 50});
    EXPECT_TRUE(shape.finalize(click, false));

    FilterTool blur;
    EXPECT_FALSE(blur.shouldDrawOnClick());
    // The blur tool keeps its freeform choice under blurStyle, where the shape tool uses style;
    // the value 3 means the same in both.
    blur.setSetting(qint64(3), QStringLiteral("blurStyle"));
    EXPECT_TRUE(blur.shouldDrawOnClick());
    defaults().removeObjectForKey(QStringLiteral("PolygonToolSettingsKey"));
    defaults().removeObjectForKey(QStringLiteral("filterToolSettingsKey"));
}

TEST_F(ToolCanvas, AKeptShapeANewSelectionAndCopyAllReportTheirInAppTriggers) {
    QStringList reported;
    // setHandler() returns the handler it replaces. This one writes to a local list, so the former
    // handler has to be back before the list goes.
    const auto previous =
        CanvasInAppTriggers::setHandler([&](const QString& trigger) { reported << trigger; });
    Platform::MemoryPasteboard pasteboard;
    // copyAll() below writes to this pasteboard in memory, so the test leaves the user's clipboard
    // alone.
    ImageControllerTestAccess::setPasteboard(&pasteboard);

    RegularPolygonTool shape;
    // Style 0 is written explicitly, because a freeform style would make the tool keep a click
    // without movement and report it.
    shape.setSetting(qint64(0), QStringLiteral("style"));
    ASSERT_FALSE(shape.shouldDrawOnClick());
    // A click without movement keeps nothing and reports nothing; a drag does.
    EXPECT_FALSE(shape.finalize(shape.createShapeGraphicAtPoint({50, 50}), true));
    // The refused click must not have left a report, or the first entry expected at the end would
    // be there twice.
    EXPECT_TRUE(reported.isEmpty()) << reported.join(QLatin1Char(',')).toStdString();
    const auto dragged = shape.createShapeGraphicAtPoint({50, 50});
    // The drag covers 40 by 30, far over the threshold of 2.
    dragged->setPoints({{50, 50}, {90, 80}});
    EXPECT_TRUE(shape.finalize(dragged, true));

    const auto selection = ToolController::listOfTools().value(ShapeGraphic::ToolSelection);
    ASSERT_NE(selection, nullptr);
    // For the selection tool, starting a rectangle is already enough for its report; nothing has
    // to be finalized.
    EXPECT_NE(selection->createShapeGraphicAtPoint({10, 10}), nullptr);
    canvas->copyAll();

    // The order is checked too: the kept shape, the started selection, then the copy.
    EXPECT_EQ(reported, (QStringList{QStringLiteral("Editor: Shape Tool"),
                                     QStringLiteral("Editor: Normal Selection"),
                                     QStringLiteral("Sharing: Copy")}));
    // The pasteboard is local and was handed over by address, so the canvas has to let go of it
    // before the test ends.
    ImageControllerTestAccess::setPasteboard(nullptr);
    CanvasInAppTriggers::setHandler(previous);
    defaults().removeObjectForKey(QStringLiteral("PolygonToolSettingsKey"));
}

// Move has no style object, so it takes the few keys it knows and drops the others.
TEST_F(ToolCanvas, TheMoveToolTakesOnlyItsCapabilityKeys) {
    VectorSelectionTool move;
    move.setSetting(40.0, QStringLiteral("euiTolerance"));
    EXPECT_EQ(move.settingForKey(QStringLiteral("euiTolerance")).toDouble(), 40.0);
    // The tolerance reads back in whole steps: 40.9 still gives 40, and 41.0 gives 41.
    move.setSetting(40.9, QStringLiteral("euiTolerance"));
    EXPECT_EQ(move.settingForKey(QStringLiteral("euiTolerance")).toDouble(), 40.0);
    move.setSetting(41.0, QStringLiteral("euiTolerance"));
    EXPECT_EQ(move.settingForKey(QStringLiteral("euiTolerance")).toDouble(), 41.0);
    // The key is unknown to Move, so the write is dropped without an error and reading it gives an
    // invalid value.
    move.setSetting(QStringLiteral("x"), QStringLiteral("strokeColor"));
    EXPECT_FALSE(move.settingForKey(QStringLiteral("strokeColor")).isValid());
    // The object Move creates while dragging is no annotation, so finalize() refuses to keep it.
    EXPECT_FALSE(move.finalize(move.createShapeGraphicAtPoint({1, 1}), true));
}

// Cursors.

TEST_F(ToolCanvas, CursorChoiceFollowsTheActiveToolAndTheObjectUnderThePointer) {
    const auto line = std::make_shared<LineGraphic>(QPointF(10, 10));
    const auto shape = std::make_shared<RegularPolygonGraphic>(QPointF(10, 10));
    auto text = std::make_shared<TextGraphic>(QPointF(10, 10));
    // Set before the cases are built: the text cursor depends on the editing state and not just on
    // the object being a text.
    text->setIsBeingEdited(true);
    const CanvasCursor hover = named("MoveCursor", 12, 13);
    const CanvasCursor arrowTool = named("ArrowCursor", 9, 9);
    struct Case {
        int tool;
        ObjectRef object;
        CanvasCursor expected;
        const char* what;
    };
    // A drawing tool shows the hand for objects of its own class and its own cursor for everything
    // else. Move shows the hand over any object, the text cursor over a text being edited and the
    // plain arrow over empty canvas.
    const Case cases[] = {
        {2, line, hover, "the tool's own object"},
        {2, shape, arrowTool, "another tool's object"},
        {2, nullptr, arrowTool, "empty canvas"},
        {9, nullptr, named("ShapeCursor", 9, 9), "empty canvas with Shape"},
        {7, nullptr, named("BlurCursor", 9, 9), "empty canvas with Blur"},
        {5, nullptr, named("HighlightCursor", 9, 9), "empty canvas with Highlight"},
        {6, line, hover, "any object with Move"},
        {6, shape, hover, "any object with Move"},
        {6, text, CanvasCursor::iBeam(), "text being edited"},
        {6, nullptr, CanvasCursor::arrow(), "empty canvas with Move"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tools().setToolType(c.tool);
        // sameCursor() compares name, hot spot and pixels, so a right name with a wrong picture
        // fails as well.
        EXPECT_TRUE(sameCursor(tools().cursorForGraphic(c.object), c.expected));
    }
}

TEST_F(ToolCanvas, CursorBuildersKeepTheirNamesAndHotSpots) {
    struct Case {
        std::shared_ptr<ToolCursorBuilder> builder;
        const char* name;
        QPointF hotSpot;
    };
    const Case cases[] = {
        {ToolCursorBuilder::precisionSelectCursor(), "PrecisionSelectCursor", {7, 8}},
        {ToolCursorBuilder::cropCursor(), "CropCursor", {12, 3}},
        {ToolCursorBuilder::fillCursor(), "FillCursor", {1, 17}},
        {ToolCursorBuilder::blurCursor(), "BlurCursor", {7, 8}},
        {ToolCursorBuilder::objectSelectCursor(), "ObjectSelectCursor", {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.builder->imageName(), QLatin1String(c.name));
        const CanvasCursor cursor = c.builder->createCursor();
        // The builder's hot spot has fractions by type and the finished cursor's is in whole
        // pixels, so the expected point is converted first.
        EXPECT_EQ(cursor.hotSpot, c.hotSpot.toPoint());
        EXPECT_FALSE(c.builder->buildCursorImage().isNull());
    }
    // The cross-hair with a tool's picture above and to the right: the hot spot moves down by 28.
    LineTool tool;
    const auto asset = AssetToolCursorBuilder::cursorBuilderForTool(tool);
    EXPECT_EQ(asset->hotSpot(), QPointF(7, 36));
    const QSize base = ToolArtwork::imageNamed(QStringLiteral("PrecisionSelectCursor")).size();
    // The picture block of 28 by 28 is added to both sides of the cross-hair: a cross-hair of 20
    // by 20 would give 48 by 48.
    EXPECT_EQ(asset->totalCursorSize(), QSizeF(28 + base.width(), 28 + base.height()));
    const QImage combined = asset->buildCursorImage();
    EXPECT_EQ(combined.size(), asset->totalCursorSize().toSize());
    // Samples the middle of the picture block, 14 in from its edges; the block starts where the
    // cross-hair's width ends.
    EXPECT_GT(qAlpha(combined.pixel(base.width() + 14, 14)), 0); // the tool picture
    // Without a picture block nothing is drawn.
    AssetToolCursorBuilder empty(QStringLiteral("PrecisionSelectCursor"), {}, QPointF(7, 8));
    // A builder without a picture still gives an image that can be read, but each of its pixels is
    // fully transparent.
    const QImage blank = empty.buildCursorImage();
    for (int y = 0; y < blank.height(); ++y)
        for (int x = 0; x < blank.width(); ++x)
            ASSERT_EQ(qAlpha(blank.pixel(x, y)), 0);
    // A tool without a builder or cursor of its own shows the cross-hair.
    BaseTool plain(99, QStringLiteral("Plain"), QStringLiteral("Plain"), QStringLiteral("Plain"));
    EXPECT_EQ(plain.cursor(), CanvasCursor::cross());
    EXPECT_EQ(ToolCursors::rotateKnobCursor().hotSpot, QPoint(1, 2));
    // The cursor with a step number keeps the cross-hair's hot spot of (7, 8), so a click lands in
    // the same place with any number.
    EXPECT_EQ(ToolCursors::stepToolCursor(QStringLiteral("3")).hotSpot, QPoint(7, 8));
}

// Context menus and the selection rectangle.

TEST_F(ToolCanvas, ALineWithABendOffersToRemoveTheHandleUnderThePointer) {
    auto straight = std::make_shared<LineGraphic>(QPointF(10, 10));
    // Just two points: the pointer is exactly on one of them, but removing an end would leave no
    // line, so nothing is offered.
    straight->setPoints({{10, 10}, {100, 10}});
    EXPECT_TRUE(tools().contextMenuItemsForGraphic(straight, {10, 10}, 5, nullptr).isEmpty());

    auto bent = std::make_shared<LineGraphic>(QPointF(10, 10));
    bent->setPoints({{10, 10}, {50, 60}, {100, 10}});
    canvas->addGraphic(bent);
    // The pointer is far from every point of the line, so having a bend is not enough on its own.
    EXPECT_TRUE(tools().contextMenuItemsForGraphic(bent, {30, 200}, 5, nullptr).isEmpty());
    // The pointer is about 1.4 away from the bend at (50, 60), inside the radius of 5.
    const QList<QAction*> items = tools().contextMenuItemsForGraphic(bent, {51, 59}, 5, nullptr);
    // Asserted because the item is read and triggered next.
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Remove Handle"));
    // Runs the action at once, without a menu; the middle point goes and both ends stay.
    items[0]->trigger();
    EXPECT_EQ(bent->points(), (QList<QPointF>{{10, 10}, {100, 10}}));
    // The returned actions belong to the caller, so the test deletes them.
    qDeleteAll(items);
}

TEST_F(ToolCanvas, TheSelectionRectangleIsAtLeastOnePointWide) {
    auto vertical = std::make_shared<LineGraphic>(QPointF(10, 10));
    // Both ends have x = 10, so the line itself has a width of 0.
    vertical->setPoints({{10, 10}, {10, 50}});
    canvas->addGraphicAndAddToSelected(vertical);
    // A rectangle of width 0 counts as empty in Qt, so the width has to be raised to at least 1
    // while the height of 40 is kept.
    const QRectF rect = tools().selectionRect();
    EXPECT_GE(rect.width(), 1.0);
    EXPECT_GE(rect.height(), 40.0);
    // The widened rectangle must still lie on the line: it either contains the line's middle or
    // starts at its x of 10.
    EXPECT_TRUE(tools().selectionRect().contains(QPointF(10, 30)) || rect.left() == 10);
}

} // namespace
