// The canvas controller's lists with undo and redo, redrawing after changes, the canvas
// rectangle with its content shift, automatic expansion, resizing and its refusals.
#include "CanvasTestSupport.h"

#include "Platform/Core/Clock.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/BrushGraphic.h"
#include "QuorbitEditor/Annotations/FilterGraphic.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Annotations/MagnifyGraphic.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Annotations/SmartMoveGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/Document/EffectProxy.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentData.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"
#include "QuorbitEditor/EditorCanvas/EditorCanvasRegistration.h"
#include "QuorbitEditor/EditorCanvas/EditorImageView.h"
#include "QuorbitEditor/EditorCanvas/EffectsControllerProtocol.h"
#include "QuorbitEditor/EditorCanvas/GraphicsHelpers.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/SelectionNotifyingArrayController.h"
#include "TestSupport/TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Platform::ObjectRef;

namespace {

// Each test works on a fresh document of 400 by 300 with a controller bound to a recording view.
// The controller is given the view's plain address, so the view is declared first: members are
// destroyed in reverse order, and the fixture lets go of the controller before the view dies.
class Canvas : public ::testing::Test {
protected:
    void SetUp() override {
        QuorbitEditorCanvas::registerAll();
        // The defaults outlive a test, and one test below turns expansion off. With the key
        // removed the canvas expands by itself, which other tests rely on.
        Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
            QString::fromLatin1(ImageController::kAutomaticallyExpandCanvasKey));
        document = whiteCanvasDocument();
        controller = ImageController::create(&view, nullptr, document);
        // No event loop runs here to close a group, so the tests open and close the groups
        // themselves and one undo takes back one known step.
        undo().setGroupsByEvent(false);
    }

    Platform::UndoManager& undo() { return *document->undoManager(); }
    // One undo step, as one input event makes it.
    template <typename F> void step(F&& change) {
        // A change that registers nothing leaves an empty group, which does not count as an undo
        // step. The tests of refused requests depend on this when they compare undo counts.
        undo().beginUndoGrouping();
        change();
        undo().endUndoGrouping();
    }
    QList<ObjectRef> objects() const { return document->objects(); }

    RecordingCanvasView view;
    std::shared_ptr<ImageDocument> document;
    std::shared_ptr<ImageController> controller;
};

// Adds squares of 20 points with left edges at 20, 50, 80, 110 and 140. They do not touch and end
// at 160, well inside the canvas, so adding them does not expand it. An object's index in the
// returned list is also its index on the canvas.
QList<ObjectRef> fiveObjects(ImageController& controller, Canvas*) {
    QList<ObjectRef> list;
    for (int i = 0; i < 5; ++i) {
        auto shape = rectangleAt(QRectF(20 + 30 * i, 20, 20, 20));
        controller.addGraphic(shape);
        list.append(shape);
    }
    return list;
}

TEST_F(Canvas, AddingAVectorObjectIsUndoneAndRedoneAsNewGraphic) {
    const auto shape = rectangleAt(QRectF(10, 10, 50, 40));
    step([&] { controller->addGraphic(shape); });
    EXPECT_EQ(objects(), QList<ObjectRef>{shape});
    // The array controller must follow the document's list through the adding, the undo and the
    // redo, since selections are made in it.
    EXPECT_EQ(controller->graphicsArrayController().arrangedObjects(), QList<ObjectRef>{shape});
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("New Graphic"));
    EXPECT_FALSE(view.redrawn.isEmpty());
    undo().undo();
    EXPECT_TRUE(objects().isEmpty());
    EXPECT_TRUE(controller->graphicsArrayController().arrangedObjects().isEmpty());
    undo().redo();
    EXPECT_EQ(objects(), QList<ObjectRef>{shape});
}

TEST_F(Canvas, RasterStrokesGoToTheFlatList) {
    // A pen stroke is drawn into the image when the pen's vector setting is off (the stroke's
    // own flag is not asked; the pen tool registers the setting on).
    const ScopedBrushAsRaster raster;
    auto stroke = std::make_shared<BrushGraphic>();
    stroke->setPoints({{10, 10}, {60, 40}});
    step([&] { controller->addGraphic(stroke); });
    EXPECT_TRUE(objects().isEmpty());
    // The stroke is in exactly one of the two lists, and undo and redo must work on that same
    // list.
    EXPECT_EQ(document->flattenedObjects(), QList<ObjectRef>{stroke});
    EXPECT_TRUE(view.markedDirty.contains(stroke)) << "the flat picture holds the stroke";
    undo().undo();
    EXPECT_TRUE(document->flattenedObjects().isEmpty());
    undo().redo();
    EXPECT_EQ(document->flattenedObjects(), QList<ObjectRef>{stroke});
}

TEST_F(Canvas, RemovedObjectsComeBackAtTheirIndexesUnselected) {
    QList<ObjectRef> list;
    step([&] { list = fiveObjects(*controller, this); });
    controller->graphicsArrayController().setSelectedObjects({list[1], list[3]});
    // Given in descending order on purpose. The undo must insert by ascending index whatever the
    // order here: into objects 0, 2, 4, putting object 1 at index 1 and then object 3 at index 3
    // restores the list, while starting with object 3 at index 3 would leave it behind object 4.
    step([&] { controller->removeGraphics({list[3], list[1]}); });
    EXPECT_EQ(objects(), (QList<ObjectRef>{list[0], list[2], list[4]}));
    EXPECT_TRUE(controller->selectedObjects().isEmpty());
    EXPECT_GT(view.snapClears, 0);
    undo().undo();
    EXPECT_EQ(objects(), list);
    // The two were selected when they were removed, but the undo restores just the list, not the
    // selection.
    EXPECT_TRUE(controller->selectedObjects().isEmpty());
    undo().redo();
    EXPECT_EQ(objects(), (QList<ObjectRef>{list[0], list[2], list[4]}));
}

TEST_F(Canvas, InsertingSelectsTheObjectsAndUndoRemovesThem) {
    QList<ObjectRef> list;
    step([&] { list = fiveObjects(*controller, this); });
    const auto a = rectangleAt(QRectF(5, 5, 10, 10)), b = rectangleAt(QRectF(300, 5, 10, 10));
    // The indexes are places in the finished list: the first object goes to 0, and the second to 3
    // counted with the first already in, so it lands between objects 1 and 2 of the old list.
    step([&] { controller->insertGraphics({a, b}, QList<int>{0, 3}); });
    EXPECT_EQ(objects(), (QList<ObjectRef>{a, list[0], list[1], b, list[2], list[3], list[4]}));
    EXPECT_EQ(controller->selectedObjects(), (QList<ObjectRef>{a, b}));
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("New Graphic"));
    undo().undo();
    EXPECT_EQ(objects(), list);
}

// Bad requests change nothing and leave nothing to undo.
TEST_F(Canvas, RequestsThatCannotBeMetChangeNothing) {
    QList<ObjectRef> list;
    step([&] { list = fiveObjects(*controller, this); });
    // Taken after the objects are added, so it counts their step and a refused request must leave
    // it as it is.
    const int steps = undo().undoCount();
    const auto stranger = rectangleAt(QRectF(1, 1, 5, 5));
    struct Case {
        const char* name;
        std::function<void()> request;
    };
    const std::vector<Case> cases = {
        {"remove an object not on the canvas", [&] { controller->removeGraphics({stranger}); }},
        {"remove nothing", [&] { controller->removeGraphics({}); }},
        {"insert with too few indexes",
         [&] {
             controller->insertGraphics({stranger, rectangleAt({})}, QList<int>{0}, true);
         }},
        {"insert no object", [&] { controller->insertGraphics({nullptr}, QList<int>{0}, true); }},
        {"add no object", [&] { controller->addGraphic(nullptr); }},
        {"remove a flat object not in the flat list",
         [&] { controller->removeFlatGraphic(stranger); }},
        {"a canvas rectangle that is not a number",
         [&] { controller->setCanvasRect(QRectF(0, 0, std::nan(""), 50)); }},
        {"a canvas rectangle of negative width",
         [&] { controller->setCanvasRect(QRectF(0, 0, -20, 50)); }},
    };
    // One canvas serves every case, so a request that did change something would make the later
    // cases fail too. The first name printed is the one to look at.
    for (const Case& c : cases) {
        step(c.request);
        EXPECT_EQ(objects(), list) << c.name;
        EXPECT_EQ(undo().undoCount(), steps) << c.name;
        EXPECT_EQ(document->canvasSize(), QSizeF(400, 300)) << c.name;
    }
}

TEST_F(Canvas, RemovingTheHoverObjectClearsTheHover) {
    const auto shape = rectangleAt(QRectF(10, 10, 50, 40));
    controller->addGraphic(shape);
    controller->setHoverObject(shape);
    controller->removeGraphic(shape);
    // The hover object is held apart from the object lists, so removal has to clear it as well;
    // otherwise the canvas would still point at an object it no longer shows.
    EXPECT_EQ(controller->hoverObject(), nullptr);
}

TEST_F(Canvas, SelectionGraphicsDoNotMarkTheDocumentEdited) {
    auto area = std::make_shared<SelectionGraphic>();
    area->updatePointsForRect(QRectF(20, 20, 100, 80));
    auto other = std::make_shared<SelectionGraphic>();
    other->updatePointsForRect(QRectF(200, 20, 50, 50));
    // Selection areas can be undone like objects, yet they are not content, so adding them must
    // not leave the document marked as edited.
    step([&] { controller->addSelectionGraphics({area, other}); });
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_EQ(controller->selectionsArray(), (QList<ObjectRef>{area, other}));
    step([&] { controller->removeSelectionGraphics(controller->selectionsArray()); });
    EXPECT_TRUE(controller->selectionsArray().isEmpty());
    // The first undo brings back both areas in their old order, the second takes back their
    // adding.
    undo().undo();
    EXPECT_EQ(controller->selectionsArray(), (QList<ObjectRef>{area, other}));
    undo().undo();
    EXPECT_TRUE(controller->selectionsArray().isEmpty());
}

TEST_F(Canvas, SmartMovePiecesRegisterNoUndo) {
    const int steps = undo().undoCount();
    auto piece = std::make_shared<SmartMoveGraphic>();
    piece->updatePointsForRect(QRectF(20, 20, 40, 40));
    // A piece goes into the same list as the selection areas but takes another path for undo: the
    // step stays empty and the count does not move.
    step([&] { controller->addSelectionGraphic(piece); });
    EXPECT_EQ(controller->selectionsArray(), QList<ObjectRef>{piece});
    EXPECT_EQ(undo().undoCount(), steps);
}

TEST_F(Canvas, AChangeNearABlurRedrawsTheBlur) {
    auto blur = std::make_shared<FilterGraphic>();
    blur->updatePointsForRect(QRectF(200, 100, 80, 60));
    blur->setBlurRadius(float(12 / 2.7));
    controller->addGraphic(blur);
    const auto near = rectangleAt(QRectF(130, 100, 60, 60)); // 10 points left of the blur
    // Ends at 50, which is 150 points short of the blur's left edge at 200. The nearer shape ends
    // at 190 and still counts, because a blur draws from pixels beyond its own edge.
    const auto far = rectangleAt(QRectF(20, 20, 30, 30));
    controller->addGraphic(near);
    controller->addGraphic(far);
    const auto redrawsBlur = [&](const ObjectRef& object) {
        // Forgets the redraws that adding the objects caused, so that what is found afterwards
        // comes from this one change.
        view.redrawn.clear();
        controller->objectChanged(object);
        return view.redrawn.contains(blur->dirtyRects().value(0));
    };
    EXPECT_TRUE(redrawsBlur(near));
    EXPECT_FALSE(redrawsBlur(far));
}

// The blurs a change is checked against are found again only when the object lists change:
// each way a blur comes or goes between two changes of the same object counts at once.
TEST_F(Canvas, TheBlursAChangeRedrawsFollowTheObjectLists) {
    const auto near = rectangleAt(QRectF(130, 100, 60, 60));
    step([&] { controller->addGraphic(near); });
    auto blur = std::make_shared<FilterGraphic>();
    blur->updatePointsForRect(QRectF(200, 100, 80, 60));
    blur->setBlurRadius(float(12 / 2.7));
    // Taken once, before the blur is on the canvas. The blur is neither moved nor changed
    // afterwards, so the same rectangle serves for every check below.
    const QRectF blurRect = blur->dirtyRects().value(0);
    const auto redrawsBlur = [&] {
        view.redrawn.clear();
        controller->objectChanged(near);
        return view.redrawn.contains(blurRect);
    };
    EXPECT_FALSE(redrawsBlur()) << "no blur yet";
    step([&] { controller->addGraphic(blur); });
    EXPECT_TRUE(redrawsBlur()) << "a blur added";
    step([&] { controller->removeGraphic(blur); });
    EXPECT_FALSE(redrawsBlur()) << "the blur removed";
    // Undo runs backwards through the steps: first the removal, so the blur returns, then the
    // adding, so it goes again.
    undo().undo();
    EXPECT_TRUE(redrawsBlur()) << "its removal undone";
    undo().undo();
    EXPECT_FALSE(redrawsBlur()) << "its adding undone";
    // Set on the document directly, past the controller, so the controller cannot rely on its own
    // add and remove methods to learn that the blurs changed.
    document->setFlattenedObjects({blur});
    EXPECT_TRUE(redrawsBlur()) << "a blur among the flattened objects";
    document->setFlattenedObjects({});
    EXPECT_FALSE(redrawsBlur()) << "the flattened objects emptied";
}

TEST_F(Canvas, AnObjectDraggedPastTheLeftEdgeGrowsTheCanvas) {
    const auto moved = rectangleAt(QRectF(10, 50, 60, 40));
    const auto other = rectangleAt(QRectF(200, 50, 30, 30));
    step([&] {
        controller->addGraphic(moved);
        controller->addGraphic(other);
    });
    auto area = std::make_shared<SelectionGraphic>();
    area->updatePointsForRect(QRectF(300, 200, 20, 20));
    controller->addSelectionGraphic(area);
    controller->graphicsArrayController().setSelectedObjects({moved});
    const QRectF otherBefore = other->boundingBox(), areaBefore = area->boundingBox();
    const QRectF movedBox = moved->boundingBox();
    step([&] {
        // The left edge goes from 10 to -30. The canvas grows by those 30 points, from 400 to 430,
        // and as its origin stays at 0 the content shifts right by 30: the moved object ends at 0
        // and the other one 30 further right.
        moved->moveBy(QPointF(-40, 0)); // 30 points past the left edge
        controller->autoExpandCanvas();
    });
    EXPECT_EQ(document->canvasSize(), QSizeF(430, 300));
    EXPECT_DOUBLE_EQ(moved->boundingBox().left(), 0);
    EXPECT_EQ(other->boundingBox(), otherBefore.translated(30, 0));
    // The background shifts with the objects, or the picture would slide out from under them.
    EXPECT_EQ(document->docData()->backgroundPosition(), QPointF(30, 0));
    EXPECT_EQ(area->boundingBox(), areaBefore) << "selection areas stay where they are";
    // Growing the canvas and moving the object are undone separately, although both happened
    // inside one step. After this undo the object is again past the left edge, and the next one
    // puts it back where it was before the drag.
    undo().undo();
    EXPECT_EQ(document->canvasSize(), QSizeF(400, 300));
    EXPECT_EQ(other->boundingBox(), otherBefore);
    EXPECT_LT(moved->boundingBox().left(), 0) << "the first undo only shrinks the canvas";
    undo().undo();
    EXPECT_EQ(moved->boundingBox(), movedBox);
}

TEST_F(Canvas, WithoutAutomaticExpansionTheCanvasKeepsItsSize) {
    Platform::UserDefaults::standardUserDefaults().setBool(
        false, QString::fromLatin1(ImageController::kAutomaticallyExpandCanvasKey));
    // Reaches 50 points past the left edge, so with the setting on, adding it would be enough to
    // grow the canvas.
    const auto shape = rectangleAt(QRectF(-50, 10, 60, 40));
    step([&] { controller->addGraphic(shape); });
    EXPECT_EQ(document->canvasSize(), QSizeF(400, 300));
}

TEST_F(Canvas, TheCanvasRectangleIsIntegralAndShiftsTheContent) {
    document->setCanvasSize({100, 50});
    const auto shape = rectangleAt(QRectF(40, 10, 20, 20));
    controller->addGraphic(shape);
    const QRectF before = shape->boundingBox();
    // The values are rounded to the nearest whole numbers: 10.4 becomes 10 and 99.6 becomes 100.
    // The width therefore stays 100, and the content moves left by 10 because the new rectangle
    // begins at 10.
    step([&] { controller->setCanvasRect(QRectF(10.4, 0, 99.6, 50)); });
    EXPECT_EQ(document->canvasSize(), QSizeF(100, 50));
    EXPECT_DOUBLE_EQ(shape->boundingBox().left(), before.left() - 10);
    const int steps = undo().undoCount();
    // Rounds to 0, 0, 100, 50, which is the canvas as it is. Rounding outward would give a width
    // of 101 and register a step.
    step([&] { controller->setCanvasRect(QRectF(0.2, 0, 100, 50)); });
    EXPECT_EQ(undo().undoCount(), steps) << "the same integral rectangle changes nothing";
    // Since the second call left no step, this undo takes back the first rectangle and its shift.
    undo().undo();
    EXPECT_EQ(shape->boundingBox(), before);
}

TEST_F(Canvas, ResizingScalesEverythingAndUndoScalesBack) {
    document->setCanvasSize({200, 100});
    // The background gets a size of its own, equal to the canvas, so that its scaling can be
    // checked apart from the canvas's.
    document->docData()->setBackgroundSize({200, 100});
    const auto shape = rectangleAt(QRectF(20, 10, 40, 30));
    controller->addGraphic(shape);
    const QRectF before = shape->boundingBox();
    // The factors are 400 / 200 = 2 across and 100 / 100 = 1 up, so left edge 20 and width 40
    // become 40 and 80 while the vertical values stay. The undo scales by one half, which doubles
    // hold exactly, so the old box can be compared for equality.
    step([&] { EXPECT_TRUE(controller->resizeTo({400, 100})); });
    EXPECT_EQ(document->canvasSize(), QSizeF(400, 100));
    EXPECT_EQ(shape->boundingBox(), QRectF(40, 10, 80, 30));
    EXPECT_EQ(document->docData()->backgroundSize(), QSizeF(400, 100));
    undo().undo();
    EXPECT_EQ(document->canvasSize(), QSizeF(200, 100));
    EXPECT_EQ(shape->boundingBox(), before);
    EXPECT_EQ(document->docData()->backgroundSize(), QSizeF(200, 100));
}

// A size of nothing would scale everything to nothing and its undo by infinity.
TEST_F(Canvas, ResizingToAnImpossibleSizeIsRefused) {
    const auto shape = rectangleAt(QRectF(20, 10, 40, 30));
    controller->addGraphic(shape);
    const QRectF before = shape->boundingBox();
    const int steps = undo().undoCount();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Zero, negative, not a number and infinite are separate cases for a check: NaN compares false
    // with everything, so a test for "zero or less" lets it through, and infinity passes as a
    // positive size.
    for (const QSizeF& size :
         {QSizeF(0, 100), QSizeF(100, 0), QSizeF(-5, 100), QSizeF(nan, 100), QSizeF(100, inf)}) {
        step([&] { EXPECT_FALSE(controller->resizeTo(size)); });
        EXPECT_EQ(document->canvasSize(), QSizeF(400, 300));
        EXPECT_EQ(shape->boundingBox(), before);
        EXPECT_EQ(undo().undoCount(), steps);
    }
}

TEST_F(Canvas, PointsAreClampedIntoTheCanvas) {
    // The axes are clamped apart from each other: -5 rises to 0 and 500 falls to the canvas height
    // of 300.
    EXPECT_EQ(controller->newPointConstrainedToCanvas({-5, 500}), QPointF(0, 300));
    EXPECT_EQ(controller->newPointConstrainedToCanvas({120, 30}), QPointF(120, 30));
}

TEST_F(Canvas, SeveralZoomChangesInOneTurnEndOneLiveZoom) {
    Platform::ManualClock clock;
    // Time stands still on this clock until it is advanced, so the end of the live zoom cannot
    // come between the changes.
    controller->setClock(&clock);
    for (const double amount : {0.1, 0.2, 0.3})
        controller->setDocZoomLevel(amount);
    EXPECT_TRUE(view.inLiveZoom);
    // The three changes share one pending end: it comes once, after the last of them, and the last
    // zoom, 0.3, is the one that stays.
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(view.inLiveZoom);
    EXPECT_EQ(view.liveZoomsEnded, 1);
    EXPECT_DOUBLE_EQ(document->zoomValue(), 0.3);
}

TEST_F(Canvas, SelectionChangesAreAnnouncedBeforeAndAfter) {
    const auto shape = rectangleAt(QRectF(10, 10, 50, 40));
    controller->addGraphic(shape);
    auto& list = controller->graphicsArrayController();
    QStringList heard;
    auto& centre = Platform::NotificationCenter::defaultCenter();
    // Both observers name this list as the sender, so selection changes in other array controllers
    // are not heard.
    const auto will = centre.addObserver(
        QString::fromLatin1(SelectionNotifyingArrayController::kWillChangeNotification), &list,
        [&](const Platform::Notification&) {
            heard << QStringLiteral("will %1").arg(list.selectedObjects().size());
        });
    const auto did = centre.addObserver(
        QString::fromLatin1(SelectionNotifyingArrayController::kDidChangeNotification), &list,
        [&](const Platform::Notification&) {
            heard << QStringLiteral("did %1").arg(list.selectedObjects().size());
        });
    list.setSelectedObjects({shape});
    // The selection is read inside the callbacks: at the first notice it is still the old, empty
    // one, at the second the new one with one object. Posting both after the change would give
    // "will 1".
    EXPECT_EQ(heard, (QStringList{QStringLiteral("will 0"), QStringLiteral("did 1")}));
}

TEST_F(Canvas, RebindingTheDocumentEmptiesTheSelections) {
    const auto shape = rectangleAt(QRectF(10, 10, 50, 40));
    controller->addGraphic(shape);
    controller->graphicsArrayController().setSelectedObjects({shape});
    auto area = std::make_shared<SelectionGraphic>();
    area->updatePointsForRect(QRectF(20, 20, 10, 10));
    controller->addSelectionGraphic(area);
    // Even the same document counts as a new binding: both selections are dropped, while the
    // object list is filled again from the document.
    controller->setDocument(document);
    EXPECT_TRUE(controller->selectedObjects().isEmpty());
    EXPECT_TRUE(controller->selectionsArray().isEmpty());
    EXPECT_EQ(controller->graphicsArrayController().arrangedObjects(), QList<ObjectRef>{shape});
}

TEST_F(Canvas, MenuValidation) {
    const auto one = rectangleAt(QRectF(10, 10, 20, 20));
    controller->addGraphic(one);
    controller->graphicsArrayController().setSelectedObjects({one});
    // The object is selected but alone on the canvas, so there is nothing above or below to trade
    // places with.
    EXPECT_FALSE(controller->validateUserInterfaceItem(QStringLiteral("moveGraphicUp:")))
        << "one object cannot be restacked";
    EXPECT_FALSE(controller->validateUserInterfaceItem(QStringLiteral("moveGraphicDown:")));
    const auto top = rectangleAt(QRectF(40, 10, 20, 20));
    controller->addGraphic(top);
    // The object added last lies on top. It therefore cannot go further up, but can go down past
    // the first one.
    controller->graphicsArrayController().setSelectedObjects({top});
    struct Row {
        const char* action;
        bool frontmost;
        bool enabled;
    };
    // The second column says whether the canvas's window is in front. Deleting and changing the
    // background colour need that, aligning does not. Inverting is off because there is no
    // selection area yet, and an action the controller does not know stays enabled.
    const Row rows[] = {
        {"moveGraphicUp:", true, false},
        {"moveGraphicToTop:", true, false},
        {"moveGraphicDown:", true, true},
        {"moveGraphicToBottom:", true, true},
        {"delete:", true, true},
        {"delete:", false, false},
        {"alignVerticalTop:", false, true},
        {"changeBackgroundColor:", false, false},
        {"changeBackgroundColor:", true, true},
        {"invertSelectionPath:", true, false},
        {"paste:", true, false},
        {"someOtherAction:", false, true},
    };
    for (const Row& row : rows) {
        view.frontmost = row.frontmost;
        EXPECT_EQ(controller->validateUserInterfaceItem(QString::fromLatin1(row.action)),
                  row.enabled)
            << row.action << (row.frontmost ? " frontmost" : " behind another window");
    }
    EXPECT_TRUE(controller->shapeGraphicIsBelowGraphic(one, top));
    EXPECT_FALSE(controller->shapeGraphicIsBelowGraphic(top, one));
    // The order is strict: an object is not below itself.
    EXPECT_FALSE(controller->shapeGraphicIsBelowGraphic(one, one));
    auto piece = std::make_shared<SmartMoveGraphic>();
    piece->updatePointsForRect(QRectF(20, 20, 40, 40));
    controller->addSelectionGraphic(piece);
    EXPECT_FALSE(controller->canInvertSelection()) << "Smart Move pieces cannot be inverted";
    auto area = std::make_shared<SelectionGraphic>();
    area->updatePointsForRect(QRectF(20, 20, 40, 40));
    controller->addSelectionGraphic(area);
    EXPECT_TRUE(controller->canInvertSelection());
}

TEST(GraphicsHelpers, BoundingBoxes) {
    // No objects give a null rectangle, not one around the origin that a later union would take
    // in.
    EXPECT_EQ(GraphicsHelpers::boundingBoxOfObjects({}), QRectF());
    const auto one = rectangleAt(QRectF(100, 100, 50, 20));
    const auto two = rectangleAt(QRectF(10, 300, 5, 5));
    EXPECT_EQ(GraphicsHelpers::boundingBoxOfObjects({one}), QRectF(100, 100, 50, 20));
    // The union runs from 10 to 150 across and from 100 to 305 up, hence a width of 140 and a
    // height of 205.
    EXPECT_EQ(GraphicsHelpers::boundingBoxOfObjects({one, two}), QRectF(10, 100, 140, 205));
    // The box limits which objects count, it does not cut the result: the first object lies
    // outside it and drops out, the second is inside and keeps its full box.
    EXPECT_EQ(GraphicsHelpers::boundingBoxOfObjects({one, two}, QRectF(0, 250, 50, 100)),
              QRectF(10, 300, 5, 5));
    auto line = std::make_shared<LineGraphic>();
    // Both points lie at height 50, so the rectangle they span has no height, and
    // QRectF::intersects answers false for such a rectangle. A plain test of rectangles would miss
    // the line.
    line->setPoints({{20, 50}, {80, 50}});
    EXPECT_TRUE(GraphicsHelpers::doesObjectIntersectBox(line, QRectF(10, 40, 20, 20)))
        << "a horizontal line whose start lies inside";
}

TEST(RenderScale, FollowsTheScreenTheDocumentAndTheZoom) {
    struct Case {
        double backing, documentScale, zoom, truth, scale;
    };
    // The true factor follows the zoom between screen and document: with a screen of 1 and a
    // document of 2, zoom 1.5 gives 1.5 and zoom 3 stops at 2. Below half zoom the drawn scale is
    // the true factor times twice the zoom, cut down to tenths: 0.49 gives 0.98, so 0.9, and 0.1
    // on a screen of 2 gives 0.2 times 2, so 0.4. A backing of 0 counts as 1.
    const Case cases[] = {
        {2, 1, 1, 2, 2},
        {2, 1, 0.25, 2, 1},
        {2, 1, 0.1, 2, 0.4},
        {1, 2, 1.5, 1.5, 1.5},
        {1, 2, 3, 2, 2},
        {1, 2, 1, 1, 1},
        {1, 1, 0.3, 1, 0.6},
        {1, 1, 0.49, 1, 0.9},
        {0, 1, 1, 1, 1},
        // Below the zoom limit the steps would reach 0, which the flat picture divides by.
        {2, 1, 0.04, 2, 0.2},
        {1, 1, 0, 1, 0.1},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(EditorImageView::trueBackingScaleFactorRelativeToZoom(
                             c.backing, c.documentScale, c.zoom),
                         c.truth)
            << c.backing << " " << c.documentScale << " " << c.zoom;
        // Tenths have no exact double, so the stepped scale is compared with a small tolerance.
        EXPECT_NEAR(
            EditorImageView::backingScaleFactorRelativeToZoom(c.backing, c.documentScale, c.zoom),
            c.scale, 1e-12)
            << c.backing << " " << c.documentScale << " " << c.zoom;
    }
}

TEST(RenderScale, SizesCompareOnWholeNumbers) {
    // Both widths round to 100. In the next pair halves round up, 100.5 to 101 and 99.5 to 100, so
    // the sizes differ although they are just one point apart.
    EXPECT_TRUE(EditorImageView::sizeEquals({100.4, 10}, {99.6, 10}));
    EXPECT_FALSE(EditorImageView::sizeEquals({100.5, 10}, {99.5, 10}));
}

TEST(ZoomText, SliderAmountsAndTexts) {
    // Zoom 1 sits in the middle of the slider, with a straight scale on either side: 4.5 gives
    // (4.5 - 1) / 7 = 0.5, and 0.55 gives (0.55 - 1) / 0.9 = -0.5.
    for (const auto& [zoom, amount] : std::vector<std::pair<double, double>>{
             {0.1, -1}, {1, 0}, {8, 1}, {4.5, 0.5}, {0.55, -0.5}})
        EXPECT_NEAR(EditorImageView::sliderAmountForZoom(zoom), amount, 1e-12) << zoom;
    EXPECT_EQ(EditorImageView::stringForZoom(0.756), QStringLiteral("76%"));
    EXPECT_EQ(EditorImageView::stringForZoom(1), QStringLiteral("100%"));
}

} // namespace

// Objects that read their document by key get the canvas's values: a magnifier shows the
// canvas colour where its enlarged picture ends, text grows to at most the canvas width, and
// nothing asks the document for a key it does not have.
TEST_F(Canvas, AMagnifierOverAColouredCanvasShowsThatColourAndNoObjectAsksForAMissingKey) {
    // Begins listening before any object is made, so a missing key asked for while one is added or
    // rendered is caught too.
    TestSupport::LogCapture log;
    auto coloured = std::make_shared<ImageDocument>();
    coloured->setCanvasSize({200, 150});
    coloured->docData()->setBackgroundColor(Platform::Color::rgb(0.2, 0.4, 0.8));
    controller->setDocument(coloured);
    auto magnifier = std::make_shared<MagnifyGraphic>();
    magnifier->updatePointsForRect(QRectF(40, 40, 80, 60));
    // Without an outline no stroke colour can mix into the pixels that are compared.
    magnifier->setStrokeWidth(0);
    controller->addGraphic(magnifier);
    auto text = std::make_shared<TextGraphic>(QPointF(20, 20));
    controller->addGraphic(text);
    // Changed after the text has been added, so that its growing runs while it belongs to the
    // coloured document.
    text->setFontSize(48);
    EXPECT_EQ(coloured->docData()->valueForKey(QStringLiteral("canvasSize")).toSizeF(),
              QSizeF(200, 150));

    const Platform::Bitmap rendered =
        ImageDocumentRenderer::pointsRenderForDocumentData(coloured->docData())
            ->renderWholeDocument();
    ASSERT_FALSE(rendered.isNull());
    const QImage pixels = rendered.image();
    ASSERT_EQ(pixels.size(), QSize(200, 150));
    // The magnifier's middle, y-up (40 + 30 from the bottom).
    const QColor middle = pixels.pixelColor(80, 150 - 1 - 70);
    // The colour parts are 51, 102 and 204 of 255; the tolerance leaves room for about two such
    // steps of rounding.
    EXPECT_NEAR(middle.redF(), 0.2, 0.01);
    EXPECT_NEAR(middle.greenF(), 0.4, 0.01);
    EXPECT_NEAR(middle.blueF(), 0.8, 0.01);
    for (const QString& line : log.messages())
        EXPECT_FALSE(line.contains(QStringLiteral("has no key"))) << line.toStdString();
}

TEST_F(Canvas, FlatteningMovesObjectsIntoTheFlatListAsOneStepThatUndoPutsBack) {
    QList<ObjectRef> list;
    step([&] { list = fiveObjects(*controller, this); });
    const QList<ObjectRef> three = {list[0], list[1], list[2]};
    // Leaves three objects, so the flattening below takes the outer two and has to leave the
    // middle one alone.
    step([&] { controller->removeGraphics({list[3], list[4]}); });
    // Indexes 0 and 2 of three, given out of order: they stack in the flat list as they did.
    controller->graphicsArrayController().setSelectedObjects({list[2], list[0]});
    step([&] { controller->flatten(); });
    EXPECT_EQ(objects(), QList<ObjectRef>{list[1]});
    EXPECT_EQ(document->flattenedObjects(), (QList<ObjectRef>{list[0], list[2]}));
    // The flat picture is drawn from the flat list, so a cached one is out of date once objects
    // join it.
    EXPECT_GT(view.cacheDrops, 0);
    // One undo must restore both lists together; an object in both would be drawn twice, one in
    // neither would be lost.
    undo().undo();
    EXPECT_EQ(objects(), three);
    EXPECT_TRUE(document->flattenedObjects().isEmpty());
    undo().redo();
    EXPECT_EQ(document->flattenedObjects(), (QList<ObjectRef>{list[0], list[2]}));
    // Back to three objects and an empty flat list, so that the check after the marquee can ask
    // for an empty list.
    undo().undo();

    // A selection marquee is only removed; nothing of it joins the picture.
    auto area = std::make_shared<SelectionGraphic>();
    area->updatePointsForRect(QRectF(20, 20, 100, 80));
    controller->addSelectionGraphic(area);
    step([&] { controller->flattenObjects({area}); });
    EXPECT_TRUE(controller->selectionsArray().isEmpty());
    EXPECT_TRUE(document->flattenedObjects().isEmpty());

    // Nothing to flatten changes nothing.
    const int steps = undo().undoCount();
    step([&] { controller->flattenObjects({}); });
    EXPECT_EQ(undo().undoCount(), steps);
}

TEST_F(Canvas, FlattenAllIsOfferedOnlyForObjectsOnTheCanvasButAnEffectFlattensEveryObject) {
    EXPECT_FALSE(controller->validateUserInterfaceItem(QStringLiteral("flattenAll:")))
        << "no objects";
    const auto outside = rectangleAt(QRectF(500, 400, 20, 20));
    // The shape lies beyond the canvas on both axes, and adding it would normally grow the canvas
    // until it fits. Expansion is held off just for this step, and the size check below confirms
    // that the shape is still outside.
    controller->setIgnoreAutoExpandCanvas(true);
    step([&] { controller->addGraphic(outside); });
    controller->setIgnoreAutoExpandCanvas(false);
    ASSERT_EQ(controller->canvasSize(), QSizeF(400, 300));
    EXPECT_FALSE(controller->canFlattenAll());
    EXPECT_FALSE(controller->validateUserInterfaceItem(QStringLiteral("flattenAll:")));
    const auto inside = rectangleAt(QRectF(10, 10, 20, 20));
    step([&] { controller->addGraphic(inside); });
    EXPECT_TRUE(controller->validateUserInterfaceItem(QStringLiteral("flattenAll:")));
    // Counts the object outside the canvas as well, unlike the check that offers the command.
    EXPECT_EQ(controller->annotationObjectCount(), 2);
    // Selecting one of the two shows that the command does not stop at the selection. Their order
    // in the flat list is their stacking order, so the outside one, added first, comes first.
    controller->graphicsArrayController().setSelectedObjects({inside});
    step([&] { EXPECT_TRUE(controller->performObjectCommand(QStringLiteral("flattenAll:"))); });
    EXPECT_TRUE(objects().isEmpty());
    EXPECT_TRUE(controller->selectedObjects().isEmpty());
    EXPECT_EQ(document->flattenedObjects(), (QList<ObjectRef>{outside, inside}));
    undo().undo();
    EXPECT_EQ(objects(), (QList<ObjectRef>{outside, inside}));
}

namespace {

// Every instance reports the same class name, so two of them stand for two effects that need the
// same kind of proxy.
class ProxyDouble : public Platform::Object, public EffectProxy {
public:
    QString className() const override { return QStringLiteral("ReflectionProxy"); }
    void setRenderer(const std::shared_ptr<EffectRendererProtocol>& r) override { renderer = r; }
    std::shared_ptr<EffectRendererProtocol> renderer;
};

// The panel as the canvas sees it: what it was told, and a way to post its notification.
class PanelDouble : public EffectsControllerProtocol {
public:
    void setTarget(const std::shared_ptr<EffectTargetProtocol>& t, const QList<ObjectRef>&,
                   const QList<ObjectRef>&) override {
        target = t;
    }
    void effectsPropertyChanged() override {}
    void post() {
        // The sender's address goes along with the name, which is how a canvas tells its own panel
        // from another one.
        Platform::NotificationCenter::defaultCenter().post(
            QString::fromLatin1(kEffectStateChangeNotification), static_cast<const void*>(this));
    }
    // Weak, so that the panel does not keep the canvas alive.
    std::weak_ptr<EffectTargetProtocol> target;
};

} // namespace

TEST_F(Canvas, OneProxyOfAClassIsKeptAndCountedAndThePanelsStateChangeFitsTheCanvas) {
    const auto first = std::make_shared<ProxyDouble>();
    const auto second = std::make_shared<ProxyDouble>();
    controller->addProxy(first);
    const auto stroke = rectangleAt(QRectF(10, 10, 20, 20));
    // Put above the first proxy, so that a move of the proxy shows in the order of the list.
    controller->addFlatGraphic(stroke);
    // The second effect needing the proxy moves the kept one above what was flattened since.
    controller->addProxy(second);
    EXPECT_EQ(document->flattenedObjects(), (QList<ObjectRef>{stroke, first}));
    EXPECT_EQ(first->referenceCount(), 2);
    // Proxies are matched by class, not by identity: handing in the second lowers the count of the
    // kept first one. The count was 2, so the proxy stays after this call and leaves the list with
    // the next.
    controller->removeProxy(second);
    EXPECT_EQ(document->flattenedObjects(), (QList<ObjectRef>{stroke, first}));
    controller->removeProxy(second);
    EXPECT_EQ(document->flattenedObjects(), QList<ObjectRef>{stroke});

    // The panel is bound to the canvas it was made with; its state changes fit that canvas.
    const auto panel = std::make_shared<PanelDouble>();
    RecordingCanvasView other;
    const auto bound = ImageController::create(&other, panel, document);
    EXPECT_EQ(panel->target.lock(), std::static_pointer_cast<EffectTargetProtocol>(bound));
    // Read after the canvas is made, so any fitting done while it was set up is not counted.
    const int fits = other.fits;
    panel->post();
    EXPECT_EQ(other.fits, fits + 1);
    PanelDouble stranger;
    // Posts the same notification name with another sender, and has never been given a target, so
    // the canvas must not answer it.
    stranger.post();
    EXPECT_EQ(other.fits, fits + 1) << "another panel's notification";
}
