// Smart Move: the manager's list of detected objects (area order, the object under a point,
// the undoable transfers), the canvas's lists with their undo (moving, flattening, deleting
// pieces), the tolerance scales, the outline caps and the rescale, the Move tool's switch and
// its debounced tolerance, and a detection on a flat screenshot whose button is picked up.
#include "ToolTestSupport.h"

#include "Libraries/Visorix/KRVVision.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Graphics/FontDescriptor.h"
#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/Annotations/SmartMoveGraphic.h"
#include "QuorbitEditor/EditorCanvas/DetectionProgressProtocol.h"
#include "QuorbitEditor/EditorCanvas/OCRCommandsProtocol.h"
#include "QuorbitEditor/EditorCanvas/SelectionNotifyingArrayController.h"
#include "QuorbitEditor/EditorCanvas/SmartMoveManager.h"
#include "QuorbitEditor/EditorCanvas/Tools/VectorSelectionTool.h"

#include <QCoreApplication>
#include <QPainter>

using Platform::ObjectRef;

namespace {

// Ids come from a static counter that runs on across tests, so no two objects made here share one,
// and lists can be compared by the pointer that is returned.
EUIObjectRef object(const QRectF& rect, bool text = false) {
    static quint64 next = 1;
    auto made = std::make_shared<EUIObject>(next++, rect);
    made->setContainsText(text);
    return made;
}

// Gives the areas in the order of the list, so one comparison with plain numbers checks both which
// objects are there and how they are sorted.
QList<double> areas(const QList<EUIObjectRef>& list) {
    QList<double> out;
    for (const auto& o : list)
        out.append(SmartMoveManager::areaOf(*o));
    return out;
}

// The bitmap has one pixel per point of the box, and the handler attached at the end starts
// without objects. Tests reach through smartMoveHandler() without a null check, so an image made
// without this helper needs a handler of its own.
std::shared_ptr<ImageGraphic> imageGraphic(const QRectF& box) {
    auto image = std::make_shared<ImageGraphic>();
    QImage pixels(box.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::gray);
    image->setImage(AnnotationImage::fromBitmap(pixels, box.size()));
    image->setPointsByBoundingBox(box);
    image->setSmartMoveHandler(std::make_shared<SmartMoveObjectHandler>());
    return image;
}

// A sheet that records what the detection told it; cancelled when asked.
class RecordingProgress final : public DetectionProgressProtocol {
public:
    void setNumStages(int stages) override { m_stages = stages; }
    int numStages() const override { return m_stages; }
    void nextStage() override { ++stagesAdvanced; }
    void progressReport(int) override {}
    double calcReportedProgress() const override { return 0; }
    void setMessage(const QString&) override {}
    bool wasCancelled() const override { return cancelled; }
    void setOnCancelAction(std::function<void()>) override {}
    // Pressing Cancel just raises the flag. A run learns of it by asking wasCancelled(), so work
    // already under way goes on until its next check.
    void cancelPressed() override { cancelled = true; }
    void show() override {}
    void close() override {}
    // Both are atomic because detection may report from the vision queue while the test reads or
    // sets them on the main thread.
    std::atomic<int> stagesAdvanced{0};
    std::atomic<bool> cancelled{false};

private:
    int m_stages = 0;
};

// The text-recognition commands as detection meets them: a sheet of its own, and text
// recognition during which the person presses Cancel when asked to.
class DetectionCommandsDouble final : public OCRCommandsProtocol {
public:
    void grabText() override {}
    void grabTextFromPath(const std::optional<Platform::BezierPath>&, bool) override {}
    void editText() override {}
    bool canGrabText() const override { return false; }
    bool canEditText() const override { return false; }
    Platform::ObjectRef createTextGraphicFrom(const Platform::ObjectRef&,
                                              const EUIObjectRef&) override {
        return nullptr;
    }
    void replaceGraphicWithTextGraphic(const Platform::ObjectRef&, const Platform::ObjectRef&,
                                       bool) override {}
    void finalizeReplaceTextInRect(const Platform::ObjectRef&, const QRectF&) override {}
    QList<EUIObjectRef> calculateOCRTextRegionsForImage(const Platform::Image&) override {
        return {};
    }
    QList<EUIObjectRef> euiObjectsContainingTextForImage(const Platform::Image&) override {
        return {};
    }
    QList<EUIObjectRef>
    textRegionsForDetection(const Platform::Image&, double,
                            const std::shared_ptr<DetectionProgressProtocol>& progress) override {
        ++recognitions;
        // With no queue set, or one already gone, the lock gives null and the check is skipped.
        // The flag is never lowered again, so a single call on the wrong queue is enough to fail
        // the test at its end.
        if (const auto queue = expectedQueue.lock(); queue && !queue->isCurrent())
            offTheExpectedQueue = true;
        if (cancelDuringRecognition && progress)
            progress->cancelPressed();
        return {};
    }
    std::shared_ptr<DetectionProgressProtocol> makeDetectionProgress(const QString& message,
                                                                     bool allowCancel) override {
        sheetMessage = message;
        sheetCancels = allowCancel;
        // A new sheet replaces the last one for each run, so its stage count starts at zero and a
        // Cancel pressed in an earlier run does not carry over.
        sheet = std::make_shared<RecordingProgress>();
        return sheet;
    }
    std::atomic<bool> cancelDuringRecognition{false};
    std::atomic<int> recognitions{0};
    // The queue recognition must run on; set before the detection starts.
    std::weak_ptr<Platform::DispatchQueue> expectedQueue;
    std::atomic<bool> offTheExpectedQueue{false};
    QString sheetMessage;
    bool sheetCancels = false;
    std::shared_ptr<RecordingProgress> sheet;
};

} // namespace

TEST(SmartMoveManagerTest, KeepsTheCanvasListInAreaOrderAndInsertsInPlace) {
    SmartMoveManager manager;
    // Adding does not create a list: before an overwrite has installed one, the objects are
    // dropped and the list stays absent, which is a different state from an empty list.
    manager.addToCanvasObjectsFromArray({object({0, 0, 1, 1})});
    EXPECT_FALSE(manager.canvasEuiObjects()) << "no list before the first detection";
    EXPECT_TRUE(manager.snappableObjects().isEmpty());
    EXPECT_FALSE(manager.generateTemporaryGraphicFromCanvasEUIObjectsAtPoint({0.5, 0.5}));

    // The areas go in as 50, 10, 30 and must come out as 10, 30, 50, so overwriting sorts and does
    // not rely on the caller's order.
    manager.overwriteCanvasObjectsWithArray(
        QList<EUIObjectRef>{object({0, 0, 5, 10}), object({0, 0, 2, 5}), object({0, 0, 3, 10})});
    EXPECT_EQ(areas(*manager.canvasEuiObjects()), (QList<double>{10, 30, 50}));
    // Areas 20, 100 and 1 land in the middle, at the end and at the front of 10, 30, 50, which
    // covers the three kinds of insertion place.
    manager.addToCanvasObjectsFromArray(
        {object({0, 0, 4, 5}), object({0, 0, 10, 10}), object({0, 0, 1, 1})});
    EXPECT_EQ(areas(*manager.canvasEuiObjects()), (QList<double>{1, 10, 20, 30, 50, 100}));
    EXPECT_EQ(manager.snappableObjects().size(), 6);

    ASSERT_TRUE(manager.generateTemporaryGraphicFromCanvasEUIObjectsAtPoint({0.5, 0.5}));
    // The shift moves the rectangles of the objects themselves. The smallest goes from (0, 0) to
    // (3, 4), so the point that hits it moves from (0.5, 0.5) to (3.5, 4.5).
    manager.shiftCanvasByVector({3, 4});
    EXPECT_EQ(manager.canvasEuiObjects()->first()->rect(), QRectF(3, 4, 1, 1));
    const auto shifted = manager.generateTemporaryGraphicFromCanvasEUIObjectsAtPoint({3.5, 4.5});
    ASSERT_TRUE(shifted) << "the hit test follows the shift";
    EXPECT_EQ(shifted->boundingBox(), QRectF(3, 4, 1, 1));
    // With the 1 x 1 object gone, the same point must fall through to the next smallest one, the 2
    // x 5 object of area 10. A hit test that kept an old copy of the list would still return the
    // removed one.
    manager.removeCanvasObjectsFromArray({manager.canvasEuiObjects()->first()});
    EXPECT_EQ(
        manager.generateTemporaryGraphicFromCanvasEUIObjectsAtPoint({3.5, 4.5})->boundingBox(),
        QRectF(3, 4, 2, 5))
        << "and the removal";
    // Passing no value takes the list away altogether and returns the manager to its state before
    // the first detection.
    manager.overwriteCanvasObjectsWithArray(std::nullopt);
    EXPECT_FALSE(manager.canvasEuiObjects());
}

TEST(SmartMoveManagerTest, TheSmallestObjectContainingThePointIsChosenEdgesAsDrawn) {
    SmartMoveManager manager;
    const auto outer = object({0, 0, 100, 100});
    const auto inner = object({10, 10, 20, 20}, true);
    // The twins overlap in the square from (55, 55) to (60, 60) and both have area 100, so a point
    // such as (57, 57) can be decided by their order in the list alone.
    const auto twinA = object({50, 50, 10, 10});
    const auto twinB = object({55, 55, 10, 10});
    const QList<EUIObjectRef> list{inner, twinA, twinB, outer};
    struct Case {
        QPointF point;
        EUIObjectRef expected;
    };
    // A rectangle owns its left and top edges but not its right and bottom ones. The inner one
    // runs from 10 to 30, so x = 10 hits it while x = 30 already belongs to the outer one.
    // Neighbours that share an edge thus never both claim a point on it.
    const QList<Case> cases{
        {{15, 15}, inner}, // nested: the inner one
        {{57, 57}, twinB}, // equal areas: the later one
        {{10, 10}, inner}, // the origin edges hit
        {{30, 20}, outer}, // the far edge does not
        {{20, 30}, outer}, {{90, 5}, outer},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(manager.findSmallestRectAtPoint(c.point, list), c.expected->rect())
            << c.point.x() << "," << c.point.y();
        EXPECT_EQ(manager.currentEUIObject(), c.expected);
    }
    // A miss returns a null rectangle but leaves currentEUIObject() as the last case set it, so
    // callers must go by the returned rectangle to tell a hit from a miss.
    EXPECT_TRUE(manager.findSmallestRectAtPoint({150, 150}, list).isNull());
    EXPECT_EQ(manager.currentEUIObject(), outer) << "a miss keeps the last object";

    const auto piece = manager.generateTemporaryGraphicAtPoint({15, 15}, list);
    ASSERT_TRUE(piece);
    EXPECT_EQ(piece->boundingBox(), inner->rect());
    EXPECT_TRUE(piece->euiObject()->containsText());
    EXPECT_FALSE(manager.generateTemporaryGraphicAtPoint({150, 150}, list));
}

TEST(SmartMoveManagerTest, TransfersOfAPiecesObjectsUndoIntoTheListTheyCameFrom) {
    SmartMoveManager manager;
    Platform::UndoManager undo;
    // Groups are opened and closed by hand here, so each begin and end pair makes exactly one step
    // and nothing depends on an event loop turning.
    undo.setGroupsByEvent(false);
    const auto small = object({0, 0, 1, 1});
    const auto large = object({0, 0, 10, 10});
    const auto middle = object({0, 0, 4, 5});
    manager.overwriteCanvasObjectsWithArray(QList<EUIObjectRef>{small, middle, large});

    // On the canvas: undo puts them back in area order, redo takes them out again.
    const auto piece = std::make_shared<SmartMoveGraphic>();
    undo.beginUndoGrouping();
    // The piece has no parent, so its objects belong to the canvas list. They are handed over as
    // large, small, the reverse of their order there; undo must still give 1, 20, 100, which shows
    // that it inserts by area and does not just append.
    manager.handleUndoEUIObjectTransfer(piece, {large, small}, true, &undo);
    undo.endUndoGrouping();
    EXPECT_EQ(*manager.canvasEuiObjects(), QList<EUIObjectRef>{middle});
    undo.undo();
    EXPECT_EQ(*manager.canvasEuiObjects(), (QList<EUIObjectRef>{small, middle, large}));
    undo.redo();
    EXPECT_EQ(*manager.canvasEuiObjects(), QList<EUIObjectRef>{middle});

    // On an image object: they go back to the end of its list.
    const auto parent = imageGraphic({0, 0, 50, 50});
    // The areas are 4 and 81, so the list starts in area order. That makes the append visible
    // later: after undo the smaller object stands behind the larger one.
    const auto a = object({1, 1, 2, 2});
    const auto b = object({1, 1, 9, 9});
    parent->smartMoveHandler()->setListOfObjects({a, b});
    const auto onImage =
        std::make_shared<SmartMoveGraphic>(parent, QList<QPointF>{{0, 0}, {10, 10}}, b);
    // The parent given to the piece decides which list is meant: with an image object as parent it
    // is the list of that image's handler and not the canvas list.
    EXPECT_EQ(*manager.parentListOfObjectsForGraphic(*onImage), (QList<EUIObjectRef>{a, b}));
    undo.beginUndoGrouping();
    manager.handleUndoEUIObjectTransfer(onImage, {a}, true, &undo);
    undo.endUndoGrouping();
    EXPECT_EQ(parent->smartMoveHandler()->listOfObjects(), QList<EUIObjectRef>{b});
    undo.undo();
    EXPECT_EQ(parent->smartMoveHandler()->listOfObjects(), (QList<EUIObjectRef>{b, a}));
    EXPECT_EQ(*manager.canvasEuiObjects(), QList<EUIObjectRef>{middle})
        << "the canvas list is not touched";
}

TEST(SmartMoveScales, ToleranceConversionsOutlineCapsAndTheRescale) {
    // The points lie on a falling line, 30 - 0.3 x adjusted, with a floor of 0.01. So 50 gives 15,
    // while 100 would give 0 and 110 would give -3, and both are raised to 0.01. The real
    // tolerance therefore never reaches zero.
    const QList<std::pair<double, double>> adjustedToReal{
        {0, 30}, {50, 15}, {100, 0.01}, {110, 0.01}};
    for (const auto& [adjusted, real] : adjustedToReal)
        EXPECT_DOUBLE_EQ(ImageController::convertValueFromAdjustedToReal(adjusted), real)
            << adjusted;
    EXPECT_DOUBLE_EQ(ImageController::convertValueFromRealToAdjusted(30), 0);
    EXPECT_DOUBLE_EQ(ImageController::convertValueFromRealToAdjusted(15), 50);

    QList<EUIObjectRef> many;
    // Heights grow by 0.01 from one object to the next, so no two areas are equal and the last
    // object, 12.99 high, is the largest. Each rectangle has its own x, so none hides another in
    // the path.
    for (int i = 0; i < 1200; ++i)
        many.append(object({double(i), 0, 1, 1 + i / 100.0}));
    // Each rectangle is a closed subpath of its own, so the number of subpath polygons is the
    // number of rectangles drawn.
    const auto count = [](const Platform::BezierPath& path) {
        return int(path.path().toSubpathPolygons().size());
    };
    // Integer division makes the cap 333, well below the 1200 objects offered.
    EXPECT_EQ(count(ImageController::combinePathForEUIObjectArray(many, 1000 / 3)), 333);
    // With a cap of one, the single rectangle left must be the largest, although it stands last in
    // the list. When the cap bites, it is the small objects that are dropped.
    const Platform::BezierPath largest = ImageController::combinePathForEUIObjectArray(many, 1);
    EXPECT_EQ(largest.path().boundingRect(), many.last()->rect())
        << "the largest objects are drawn first";

    // A detection on a 400 × 200 image for a 200 × 100 box: every rectangle and font halves.
    auto text = object({40, 20, 100, 50});
    Platform::AttributedString string;
    string.append(QStringLiteral("OK"),
                  {{QStringLiteral("NSFont"), QVariant::fromValue(Platform::FontDescriptor(
                                                  QStringLiteral("DejaVu Sans"), 24))}});
    text->setAttributedText(string);
    // The box comes first and the image second, so the factor is 200 / 400 = 0.5. Origin, size and
    // font size all take it, 24 points becoming 12, and the object is changed in place. Swapping
    // the two sizes would double everything instead.
    ImageController::Detection::updateTextOfEUIObjects({text}, {200, 100}, {400, 200});
    EXPECT_EQ(text->rect(), QRectF(20, 10, 50, 25));
    const auto font =
        text->attributedText()->runs().first().attributes.value(QStringLiteral("NSFont"));
    EXPECT_DOUBLE_EQ(font.value<Platform::FontDescriptor>().pointSize(), 12);
}

class SmartMoveCanvasLists : public ToolCanvas {};

// The moves of one drag come to one step moving the pieces back by their sum; a second drag
// is a step of its own.
TEST_F(SmartMoveCanvasLists, TheMovesOfOneDragAreOneStepAndTwoDragsTwo) {
    const auto image = imageGraphic({100, 100, 80, 60});
    canvas->addGraphic(image);
    const auto piece = object({110, 110, 10, 10});
    image->smartMoveHandler()->setListOfObjects({piece});
    // Setting up may register undo steps of its own. They are dropped so that the count below is
    // that of the two drags.
    undo().removeAllActions();

    // One open group stands for one drag. The moves add up to (3 + 4 + 0, 0 + 1 + 2) = (7, 3),
    // which takes the piece from (110, 110) to (117, 113); the second group adds (10, 10) and ends
    // at (127, 123).
    undo().beginUndoGrouping();
    for (const QPointF& move : {QPointF(3, 0), QPointF(4, 1), QPointF(0, 2)})
        canvas->translatePotentialSmartObjects(image, move);
    undo().endUndoGrouping();
    undo().beginUndoGrouping();
    canvas->translatePotentialSmartObjects(image, {10, 10});
    undo().endUndoGrouping();
    ASSERT_EQ(piece->rect().topLeft(), QPointF(127, 123));
    ASSERT_EQ(undo().undoCount(), 2);

    undo().undo();
    EXPECT_EQ(piece->rect().topLeft(), QPointF(117, 113));
    undo().undo();
    EXPECT_EQ(piece->rect().topLeft(), QPointF(110, 110));
    undo().redo();
    EXPECT_EQ(piece->rect().topLeft(), QPointF(117, 113));
    undo().redo();
    EXPECT_EQ(piece->rect().topLeft(), QPointF(127, 123));
}

TEST_F(SmartMoveCanvasLists, MovingFlatteningAndDeletingKeepTheListsWithUndo) {
    const auto image = imageGraphic({100, 100, 80, 60});
    canvas->addGraphic(image);
    const auto main = object({100, 100, 80, 60});
    // The areas are 100, 200 and 900, and the main object has 4800. They are chosen so that the
    // canvas object of 225 added further down must sort between them.
    const QList<EUIObjectRef> inside{object({110, 110, 10, 10}), object({120, 120, 20, 10}),
                                     object({130, 100, 30, 30})};
    image->smartMoveHandler()->setListOfObjects(inside);
    image->smartMoveHandler()->setMainObject(main);
    undo().removeAllActions();

    // Moving by (10, 5): undo moves the objects back, redo moves them again.
    undo().beginUndoGrouping();
    canvas->translatePotentialSmartObjects(image, {10, 5});
    undo().endUndoGrouping();
    EXPECT_EQ(inside.first()->rect().topLeft(), QPointF(120, 115));
    undo().undo();
    EXPECT_EQ(inside.first()->rect().topLeft(), QPointF(110, 110));
    undo().redo();
    EXPECT_EQ(inside.first()->rect().topLeft(), QPointF(120, 115));
    // Puts the objects back where they started, and the redo step left over is then dropped, so
    // that canUndo() below speaks of the zero move alone.
    undo().undo();
    undo().removeAllActions();
    undo().beginUndoGrouping();
    canvas->translatePotentialSmartObjects(image, {});
    undo().endUndoGrouping();
    EXPECT_FALSE(undo().canUndo()) << "a zero move registers nothing";

    // Flattening with three objects and a main object adds four in area order; undo takes
    // exactly those four away.
    const auto canvasObject = object({0, 0, 15, 15});
    canvas->installCanvasEUIObjects(QList<EUIObjectRef>{canvasObject});
    undo().removeAllActions();
    undo().beginUndoGrouping();
    // The image's objects and its main object pass to the canvas list and are merged by area: 225
    // falls between 200 and 900. Undo has to pick those four out again and leave the canvas
    // object, not clear the list.
    canvas->flattenObjects({image});
    undo().endUndoGrouping();
    EXPECT_EQ(areas(*canvas->smartMoveManager().canvasEuiObjects()),
              (QList<double>{100, 200, 225, 900, 4800}));
    undo().undo();
    EXPECT_EQ(*canvas->smartMoveManager().canvasEuiObjects(), QList<EUIObjectRef>{canvasObject});
    EXPECT_TRUE(document->objects().contains(image));

    // A deleted piece fills its hole and its objects leave the canvas list; undo brings them.
    const auto button = object({200, 50, 60, 30});
    // The label lies wholly inside the button. This is why it leaves the canvas list along with
    // the button when the piece is deleted, though the piece was made from the button alone.
    const auto label = object({210, 55, 20, 10}, true);
    canvas->installCanvasEUIObjects(QList<EUIObjectRef>{canvasObject, label, button});
    // No parent means the piece was lifted from the canvas itself, and the two points are opposite
    // corners of the button. The source path set next marks the same rectangle, the place the
    // piece came from.
    const auto piece =
        std::make_shared<SmartMoveGraphic>(nullptr, QList<QPointF>{{200, 50}, {260, 80}}, button);
    piece->setSrcPath(Platform::BezierPath::withRect(button->rect()));
    canvas->addSelectionGraphic(piece);
    undo().removeAllActions();
    undo().beginUndoGrouping();
    canvas->deleteSelection();
    undo().endUndoGrouping();
    EXPECT_EQ(*canvas->smartMoveManager().canvasEuiObjects(), QList<EUIObjectRef>{canvasObject});
    // The flattening above was undone, so the one flattened object here can be nothing but the
    // fill left by the deletion.
    EXPECT_EQ(document->flattenedObjects().size(), 1) << "the hole's fill";
    undo().undo();
    EXPECT_EQ(*canvas->smartMoveManager().canvasEuiObjects(),
              (QList<EUIObjectRef>{label, canvasObject, button}));

    // With two image objects the outline draws at most 333 rectangles per list.
    canvas->addGraphic(imageGraphic({0, 200, 10, 10}));
    QList<EUIObjectRef> many;
    // Lays the objects out in five rows of a hundred, so the 500 rectangles are all distinct and
    // exceed the cap.
    for (int i = 0; i < 500; ++i)
        many.append(object({double(i % 100), double(i / 100), 1, 1}));
    canvas->installCanvasEUIObjects(many);
    const auto paths = canvas->smartMovePathsPerObject();
    ASSERT_EQ(paths.size(), 2)
        << "the canvas list and the image object with objects; the empty one is left out";
    EXPECT_EQ(paths.first().path().toSubpathPolygons().size(), 333);

    // Clearing reaches both kinds of list but leaves them differently: the canvas has no list at
    // all afterwards, while the image object keeps its handler with an empty one.
    canvas->clearAllSmartMoveGraphics();
    EXPECT_FALSE(canvas->smartMoveManager().canvasEuiObjects());
    EXPECT_TRUE(image->smartMoveHandler()->listOfObjects().isEmpty());
    EXPECT_TRUE(canvas->smartMovePathsPerObject().isEmpty());
}

// A flat screenshot: a light window with two dark buttons.
class SmartMoveDetection : public ToolCanvas {
protected:
    static constexpr QRect kOkButton{60, 200, 100, 40}; // image pixels, top left origin
    static constexpr QRect kCancelButton{220, 200, 100, 40};

    void SetUp() override {
        ToolCanvas::SetUp();
        // The bitmap is as many pixels as the canvas is points, 400 x 300, so image and canvas
        // rectangles differ in the direction of y and not in scale.
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(236, 236, 236));
        QPainter painter(&image);
        painter.fillRect(kOkButton, QColor(30, 90, 200));
        painter.fillRect(kCancelButton, QColor(60, 60, 60));
        // Painting has to be finished before the image is handed to the bitmap.
        painter.end();
        document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(400, 300)));
        tools().setToolType(ShapeGraphic::ToolMove);
    }
    void TearDown() override {
        // The jobs queued end, and what they handed the main queue runs, while the canvas lives.
        canvas->visionQueue()->sync([] {});
        QCoreApplication::processEvents();
        // The tool comes from a list shared by the whole process and outlives this fixture. What a
        // test switched on must be put back here, or the next test would start with Smart Move on,
        // in synchronous mode or with a foreign clock.
        move().setSmartMoveEnabled(false);
        move().setShouldCalculateSmartMoveAsynchronously(true);
        move().setClock(nullptr);
        ToolCanvas::TearDown();
    }
    // The cast is unchecked: it relies on the entry for ToolMove being a VectorSelectionTool. The
    // reference is to the shared tool, so settings made through it last until they are changed
    // back.
    VectorSelectionTool& move() {
        return static_cast<VectorSelectionTool&>(
            *ToolController::listOfTools().value(ShapeGraphic::ToolMove));
    }
    // Canvas points of an image rectangle (y up).
    static QRectF inCanvas(const QRect& r) {
        return QRectF(r.x(), 300 - r.y() - r.height(), r.width(), r.height());
    }
    // Compares edge by edge and allows 2 points on each, because detected outlines need not match
    // the painted pixels exactly. The buttons are 60 points apart, so this slack cannot confuse
    // them.
    static bool near(const QRectF& a, const QRectF& b) {
        return std::abs(a.left() - b.left()) <= 2 && std::abs(a.right() - b.right()) <= 2 &&
               std::abs(a.top() - b.top()) <= 2 && std::abs(a.bottom() - b.bottom()) <= 2;
    }
    // Returns the listed object itself and not a copy, so tests can compare it by pointer with
    // what a piece carries. No list and no match both give null.
    EUIObjectRef found(const QRect& r) {
        const auto& list = canvas->smartMoveManager().canvasEuiObjects();
        if (list)
            for (const auto& o : *list)
                if (near(o->rect(), inCanvas(r)))
                    return o;
        return nullptr;
    }
};

TEST_F(SmartMoveDetection, TheButtonsAreFoundAndAPressedOneBecomesAPieceThatLeavesAFilledHole) {
    // Run synchronously, the detection is finished when setSmartMoveEnabled returns, so the
    // buttons can be looked up at once without draining the queue.
    move().setShouldCalculateSmartMoveAsynchronously(false);
    document->setPreviouslyCalculatedOptimalTolerance(true);
    move().setEuiTolerance(50);
    move().setSmartMoveEnabled(true);
    EXPECT_FALSE(move().smartMoveToleranceHidden());
    ASSERT_TRUE(found(kOkButton));
    ASSERT_TRUE(found(kCancelButton));

    // Hovering over the button offers its piece; a press makes it a selected piece.
    const QPointF centre = inCanvas(kOkButton).center();
    CanvasInputEvent moved;
    moved.type = CanvasInputEvent::Type::MouseMoved;
    moved.location = centre;
    // The order matters: the mouse move creates the hover piece, and that is the ghost which the
    // next calls find and turn into a selected piece. The null graphic stands for a press on the
    // canvas itself and not on an image object.
    canvas->mouseMoved(moved);
    const auto hover = std::dynamic_pointer_cast<SmartMoveGraphic>(canvas->hoverObject());
    ASSERT_TRUE(hover);
    EXPECT_TRUE(near(hover->boundingBox(), inCanvas(kOkButton)));
    ASSERT_TRUE(canvas->smartMoveGhostExistsWithHitGraphic(nullptr));
    const auto piece = canvas->createSmartMoveGraphicWithParent(nullptr);
    ASSERT_TRUE(piece);
    EXPECT_EQ(canvas->selectionsArray(), QList<ObjectRef>{piece});
    EXPECT_EQ(piece->euiObject(), found(kOkButton));

    // Dragged 100 points: an image object of the button at its new place, its objects gone
    // from the canvas list, and a fill over its old place; one undo brings all back.
    undo().removeAllActions();
    // Left empty until the callback runs, so the check below fails both when the loop never
    // reports its end and when it reports that nothing was dragged.
    std::optional<bool> dragged;
    tools().startMoveGraphicLoopAtPoint(centre, {piece}, false, false,
                                        [&](bool m) { dragged = m; });
    // Nine drags of 10 points each and a release at 100 points. Ending with the mouse-up matters,
    // because it closes the loop.
    for (int i = 1; i <= 10; ++i) {
        CanvasInputEvent e;
        e.type = i < 10 ? CanvasInputEvent::Type::MouseDragged : CanvasInputEvent::Type::MouseUp;
        e.location = centre + QPointF(10 * i, 0);
        if (i < 10)
            tools().mouseDragged(e);
        else
            tools().mouseUp(e);
    }
    ASSERT_TRUE(dragged.value_or(false));
    ASSERT_EQ(document->objects().size(), 1);
    const auto lifted = std::dynamic_pointer_cast<ImageGraphic>(document->objects().first());
    ASSERT_TRUE(lifted);
    EXPECT_TRUE(near(lifted->boundingBox(), inCanvas(kOkButton).translated(100, 0)));
    EXPECT_EQ(lifted->smartMoveHandler()->mainObject(), piece->euiObject());
    EXPECT_FALSE(found(kOkButton)) << "the button left the canvas list";
    EXPECT_TRUE(found(kCancelButton));
    EXPECT_EQ(document->flattenedObjects().size(), 1) << "the hole's fill";
    // Creating the image object, filling the hole and changing the canvas list must share a single
    // undo step. Were they split, one undo could bring back the button in the list while its
    // lifted copy stayed in the document.
    EXPECT_EQ(undoAll(), 1);
    EXPECT_TRUE(document->objects().isEmpty());
    EXPECT_TRUE(found(kOkButton));

    // Any change of the tool ends Smart Move and clears every list.
    tools().setToolType(ShapeGraphic::ToolMove);
    EXPECT_FALSE(move().smartMoveEnabled());
    EXPECT_FALSE(canvas->smartMoveManager().canvasEuiObjects());
}

TEST_F(SmartMoveDetection, StagesAndACancelledRunFindNothing) {
    canvas->addGraphic(imageGraphic({10, 10, 40, 30}));
    canvas->addGraphic(imageGraphic({300, 10, 40, 30}));
    auto progress = std::make_shared<RecordingProgress>();
    const auto run = canvas->detection(progress);
    const auto image = canvas->renderFlatCanvasImage();
    ASSERT_TRUE(image);
    // Called directly, the run works on this thread and handles one image, hence two stages even
    // with two image objects on the canvas. The callback for cancelling may be left empty.
    EXPECT_TRUE(run.calculateEUIObjectsWithImage(*image, {}, 50, {}).has_value());
    EXPECT_EQ(progress->stagesAdvanced, 2) << "text recognition, then object detection";

    progress->cancelled = true;
    int cancels = 0;
    // The sheet is cancelled before the run begins. The run then returns no value, which differs
    // from an empty list of objects, and calls the cancel callback exactly once.
    EXPECT_FALSE(run.calculateEUIObjectsWithImage(*image, {}, 50, [&] { ++cancels; }));
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(run.calculateEUIObjectsWithImage(Platform::Image(), {}, 50, {}))
        << "no image, no objects";
}

TEST_F(SmartMoveDetection, TheToleranceWaitsAQuarterSecondForTheLastChangeAndIgnoresLessThanOne) {
    // Time stands still until advance() is called, so the quarter second can be checked to the
    // millisecond without waiting.
    Platform::ManualClock clock;
    move().setClock(&clock);
    move().setEuiTolerance(40);
    document->setPreviouslyCalculatedOptimalTolerance(true);
    move().setSmartMoveEnabled(true);
    // Switching Smart Move on may already have started a detection, so the later counts are taken
    // relative to this one.
    const int first = move().detectionsStarted();

    // A change of 0.9 is below one and is dropped entirely: the old value stays and no timer is
    // set. The step from 40 to 41 that follows is just large enough.
    move().setEuiTolerance(40.9);
    EXPECT_DOUBLE_EQ(move().euiTolerance(), 40);
    EXPECT_EQ(clock.pendingTimerCount(), 0);

    // The changes come at 0, 100 and 200 ms, and each restarts the wait. Detection is due at 450
    // ms, not at 250 ms as it would be if the first timer were kept, and three changes lead to a
    // single run.
    move().setEuiTolerance(41);
    clock.advance(std::chrono::milliseconds(100));
    move().setEuiTolerance(45);
    clock.advance(std::chrono::milliseconds(100));
    move().setEuiTolerance(50);
    clock.advance(std::chrono::milliseconds(249));
    EXPECT_EQ(move().detectionsStarted(), first) << "nothing before 0.25 s after the last change";
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(move().detectionsStarted(), first + 1);
    EXPECT_DOUBLE_EQ(move().euiTolerance(), 50);

    // Off, a change only stores the tolerance.
    move().setSmartMoveEnabled(false);
    move().setEuiTolerance(60);
    // Twice the delay passes, so a timer wrongly set while Smart Move is off would have fired by
    // now.
    clock.advance(std::chrono::milliseconds(500));
    EXPECT_EQ(move().detectionsStarted(), first + 1);
    EXPECT_DOUBLE_EQ(move().euiTolerance(), 60);
    // The clock is local to this test, and the shared tool must not keep its address once it is
    // gone.
    move().setClock(nullptr);
}

TEST_F(SmartMoveDetection,
       TheJobRunsBehindASheetOfStagesAndCancelEndsSmartMoveWithoutLaterRecognition) {
    const auto commands = std::make_shared<DetectionCommandsDouble>();
    // The maker is a static setting of ImageController, and setting it returns the former one.
    // Restoring it in a destructor also covers a failed ASSERT, which leaves the test early, so
    // the double cannot reach later tests.
    struct Restore {
        ImageController::OCRCommandsMaker previous;
        ~Restore() { ImageController::setOCRCommandsMaker(previous); }
    } restore{ImageController::setOCRCommandsMaker(
        [commands](ImageController&) -> std::shared_ptr<OCRCommandsProtocol> { return commands; })};
    canvas->addGraphic(imageGraphic({10, 10, 40, 30}));
    canvas->addGraphic(imageGraphic({300, 10, 40, 30}));
    document->setPreviouslyCalculatedOptimalTolerance(true);
    // The canvas's one serial vision queue, which edge snapping also uses.
    commands->expectedQueue = canvas->visionQueue();
    // Two steps in this order: the empty job returns once the jobs queued before it on the serial
    // queue have ended, and only then does processing events deliver what they posted to the main
    // queue. The other way round, the results could still be missing.
    const auto finish = [this] {
        canvas->visionQueue()->sync([] {});
        QCoreApplication::processEvents();
    };

    // The job runs in the background, but the sheet is already there when this call returns, which
    // is why it is checked before finish().
    move().setSmartMoveEnabled(true);
    ASSERT_TRUE(commands->sheet);
    EXPECT_EQ(commands->sheetMessage, QStringLiteral("Identifying Moveable Objects"));
    EXPECT_TRUE(commands->sheetCancels);
    EXPECT_EQ(commands->sheet->numStages(), 6) << "2 x 2 image objects + 2";
    finish();
    EXPECT_TRUE(move().smartMoveEnabled());
    EXPECT_TRUE(found(kOkButton)) << "installed on the main queue";
    EXPECT_EQ(commands->sheet->stagesAdvanced, 6);
    // One recognition for the canvas and one for each of the two image objects. With two stages
    // apiece this makes the six stages counted above.
    EXPECT_EQ(commands->recognitions, 3);
    EXPECT_FALSE(commands->offTheExpectedQueue)
        << "every recognition ran on the canvas's vision queue";

    // Cancel during the first recognition: no later recognition starts, Smart Move goes off
    // and every list is cleared.
    commands->recognitions = 0;
    commands->cancelDuringRecognition = true;
    // The first run left Smart Move on, so it has to go off before switching it on can start a
    // second run with a fresh sheet.
    move().setSmartMoveEnabled(false);
    move().setSmartMoveEnabled(true);
    finish();
    // Cancel comes from within the first of three recognitions. That call still returns normally,
    // and the job must notice the flag before the second begins.
    EXPECT_EQ(commands->recognitions, 1);
    EXPECT_FALSE(move().smartMoveEnabled());
    EXPECT_FALSE(canvas->smartMoveManager().canvasEuiObjects());
}
