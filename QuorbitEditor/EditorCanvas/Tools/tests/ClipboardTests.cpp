// Copy, cut, paste and duplicate of canvas objects and what a drop becomes, on a private
// pasteboard: where pasted objects land, the tool a paste switches to, what is counted, and
// what is refused.
#include "QuorbitEditor/EditorCanvas/tests/ImageControllerTestAccess.h"
#include "ToolTestSupport.h"

#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Desktop/MemoryPasteboard.h"
#include "Platform/Graphics/Color.h"
#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/PasteboardManager.h"
#include "QuorbitEditor/EditorCanvas/GraphicsHelpers.h"
#include "QuorbitEditor/EditorCanvas/SelectionNotifyingArrayController.h"

#include "TestSupport/TestSupport.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QUrl>

using Platform::ObjectRef;

namespace {

// A view whose pointer and visible area the test sets.
class PointerView : public ToolTestView {
public:
    std::optional<QPointF> mouseLocationInView() const override { return mouse; }
    QRectF visibleRect() const override { return visible; }
    // Empty stands for a pointer that is not over the view; a paste then goes to the centre of the
    // visible area, (200, 150) with the default below.
    std::optional<QPointF> mouse;
    QRectF visible{0, 0, 400, 300};
};

// Puts the canvas on a view with a settable pointer and on a pasteboard held in memory, so the
// tests neither depend on the desktop nor change its clipboard. Each test starts with the Arrow
// tool and an empty event record.
class Clipboard : public ToolCanvas {
protected:
    void SetUp() override {
        ToolCanvas::SetUp();
        canvas->setEditorImageView(&pointer);
        ImageControllerTestAccess::setPasteboard(&pasteboard);
        // The collector is shared by the whole process, so events left by an earlier test would
        // otherwise satisfy the checks on what was counted.
        DataCollector::sharedDataCollector().clearRecordedEvents();
        tools().setToolType(ShapeGraphic::ToolArrow);
    }
    // The canvas and the controller hold plain pointers to members of this fixture. They are
    // detached before the base teardown, and so before those members are destroyed.
    void TearDown() override {
        ImageControllerTestAccess::setPasteboard(nullptr);
        canvas->setEditorImageView(&view);
        ToolCanvas::TearDown();
    }
    // Adds a line along the diagonal of the box without selecting it; a test that needs it
    // selected does so itself. The box is given as x, y, width and height, so (40, 40, 80, 60)
    // runs from (40, 40) to (120, 100).
    std::shared_ptr<LineGraphic> addLine(const QRectF& box) {
        auto l = std::make_shared<LineGraphic>(box.topLeft());
        l->setPoints({box.topLeft(), box.bottomRight()});
        canvas->addGraphic(l);
        return l;
    }
    // Keys come in the order recorded, with repeats, so the tests ask only whether a key is
    // contained.
    QStringList counted() {
        QStringList keys;
        for (const auto& event : DataCollector::sharedDataCollector().recordedEvents())
            keys << event.key;
        return keys;
    }
    PointerView pointer;
    Platform::MemoryPasteboard pasteboard;
};

TEST(PastePoint, ThePointerMadeWholeOrTheVisibleCentre) {
    // The centre expected in the last two rows follows from this rectangle: 10 + 300 / 2 = 160 and
    // 20 + 200 / 2 = 120.
    const QRectF visible(10, 20, 300, 200);
    struct Row {
        const char* what;
        std::optional<QPointF> mouse;
        QPointF expected;
    } rows[] = {
        {"inside: floored", QPointF(100.7, 50.2), {100, 50}},
        {"negative halves floor downwards", QPointF(12.5, 20.9), {12, 20}},
        {"outside the visible area: its centre", QPointF(500, 50), {160, 120}},
        {"no pointer over the view: the centre", std::nullopt, {160, 120}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(ImageController::pastePoint(row.mouse, visible), row.expected);
    }
}

TEST_F(Clipboard, ACopyPastedLandsItsCentreOnThePointerAndNeverGrowsTheCanvas) {
    // Automatic expansion is switched on deliberately: with it off, an unchanged canvas size would
    // say nothing about pasting.
    Platform::UserDefaults::standardUserDefaults().setBool(
        true, QString::fromLatin1(ImageController::kAutomaticallyExpandCanvasKey));
    const auto original = addLine(QRectF(40, 40, 80, 60));
    canvas->addGraphicToSelection(original);
    canvas->copy();
    EXPECT_TRUE(ImageController::itemsExistInPasteboard(pasteboard));
    EXPECT_FALSE(counted().contains(QStringLiteral("Internal Copy")))
        << "a selection is no whole copy";
    const QSizeF size = canvas->canvasSize();
    // The pointer near the corner: the copy reaches beyond the canvas, which stays as it is.
    pointer.mouse = QPointF(390.6, 290.2);
    canvas->paste();
    const QList<ObjectRef> selected = canvas->selectedObjects();
    ASSERT_EQ(selected.size(), 1);
    // The paste selects a new object and leaves the original out of the selection.
    EXPECT_NE(selected.first(), original);
    const QRectF box = GraphicsHelpers::boundingBoxOfObjects(selected);
    const QRectF originalBox = GraphicsHelpers::boundingBoxOfObjects({original});
    EXPECT_EQ(box.size(), originalBox.size());
    // The pointer at (390.6, 290.2) is floored to (390, 290). The line of 80 by 60 centred there
    // reaches to about x 430 and y 320. Only the whole part of the centre is compared, so a
    // fraction from the size of the bounding box does not matter.
    EXPECT_EQ(QPointF(qint32(box.center().x()), qint32(box.center().y())), QPointF(390, 290));
    EXPECT_EQ(canvas->canvasSize(), size);
    EXPECT_EQ(document->objects().size(), 2);
    EXPECT_TRUE(counted().contains(QStringLiteral("Pasted In Document")));
    EXPECT_TRUE(counted().contains(QStringLiteral("Internal Paste")));
    // Over the copied objects' own centre: the copy lies on the original.
    pointer.mouse = originalBox.center();
    // The same pasteboard contents are pasted a second time, and the selection now holds only the
    // latest copy. The expected corner is the whole-numbered centre less half the size: for a box
    // of 80 by 60 at (40, 40) the centre is (80, 70), and the corner is (40, 40) again.
    canvas->paste();
    EXPECT_EQ(GraphicsHelpers::boundingBoxOfObjects(canvas->selectedObjects()).topLeft(),
              QPointF(qint32(originalBox.center().x()) - originalBox.width() / 2,
                      qint32(originalBox.center().y()) - originalBox.height() / 2));
    // The defaults outlive the test, so the setting is taken out again for the tests that follow.
    Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
        QString::fromLatin1(ImageController::kAutomaticallyExpandCanvasKey));
}

// With nothing selected, copy takes the whole document and is counted as an internal copy, unlike
// the copy of a selection in the test before.
TEST_F(Clipboard, CutRemovesAndCopyWithoutSelectionCopiesTheDocument) {
    const auto l = addLine(QRectF(40, 40, 80, 60));
    canvas->copy();
    EXPECT_TRUE(counted().contains(QStringLiteral("Internal Copy")));
    canvas->addGraphicToSelection(l);
    canvas->cut();
    // The document has to be empty here, so that the single object after the paste can only be the
    // pasted one.
    EXPECT_TRUE(document->objects().isEmpty());
    pointer.mouse = QPointF(200, 150);
    canvas->paste();
    EXPECT_EQ(document->objects().size(), 1);
}

TEST_F(Clipboard, DuplicateAddsSelectedCopiesBesideTheOriginals) {
    const auto l = addLine(QRectF(40, 40, 80, 60));
    canvas->addGraphicToSelection(l);
    // The undo steps left by adding and selecting the line are dropped, so whatever can be undone
    // later belongs to the duplicate.
    undo().removeAllActions();
    // The explicit group gathers everything duplicate registers into one step, which a single undo
    // then reverts.
    undo().beginUndoGrouping();
    canvas->duplicate();
    undo().endUndoGrouping();
    ASSERT_EQ(document->objects().size(), 2);
    const QList<ObjectRef> selected = canvas->selectedObjects();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_NE(selected.first(), l);
    const QPointF moved = GraphicsHelpers::boundingBoxOfObjects(selected).center() -
                          GraphicsHelpers::boundingBoxOfObjects({l}).center();
    // The copy lies 10 to the right and 10 down; the y offset is negative because canvas points
    // count upwards.
    EXPECT_EQ(moved, QPointF(10, -10));
    // One step takes the copy away.
    ASSERT_TRUE(undo().canUndo());
    undo().undo();
    EXPECT_EQ(document->objects().size(), 1);
}

TEST_F(Clipboard, PlainTextPastesAsTextAndSwitchesToItsToolUnlessMoveIsActive) {
    struct Row {
        const char* what;
        qint64 active;
        bool switches;
    } rows[] = {{"under Arrow the text's tool", ShapeGraphic::ToolArrow, true},
                {"under Move the tool stays", ShapeGraphic::ToolMove, false}};
    // Both rows run on the same canvas, so the text of the first is still there in the second. The
    // check for one selected object holds because each paste replaces the selection.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        tools().setToolType(int(row.active));
        pasteboard.declareTypes({QString::fromLatin1(Platform::Pasteboard::kString)}, {});
        pasteboard.setData("Hello", QString::fromLatin1(Platform::Pasteboard::kString));
        pointer.mouse = QPointF(100, 100);
        canvas->paste();
        const QList<ObjectRef> selected = canvas->selectedObjects();
        ASSERT_EQ(selected.size(), 1);
        ASSERT_TRUE(std::dynamic_pointer_cast<TextGraphic>(selected.first()));
        // The Text tool is the text's tool; while it is not in the table, the switch ends on Move.
        const qint64 textTool = ToolController::listOfTools().contains(ShapeGraphic::ToolText)
                                    ? ShapeGraphic::ToolText
                                    : ShapeGraphic::ToolMove;
        // If the text tool is not in the table, the first row expects Move, which still differs
        // from the Arrow tool it started with. The second row expects the tool that was active
        // before the paste.
        EXPECT_EQ(tools().toolType(), row.switches ? textTool : row.active);
    }
}

// Paste is counted as an attempt, before it is known whether anything can be read. The internal
// paste is counted only when the pasteboard carries the editor's own objects, so the two keys
// differ here.
TEST_F(Clipboard, APasteboardNoReaderUnderstandsPastesNothingButIsCounted) {
    pasteboard.declareTypes({QStringLiteral("application/pdf")}, {});
    pasteboard.setData("%PDF-1.4", QStringLiteral("application/pdf"));
    EXPECT_FALSE(ImageController::itemsExistInPasteboard(pasteboard));
    // The document is empty and nothing is selected, so there is nothing to duplicate.
    EXPECT_FALSE(canvas->validateUserInterfaceItem(QStringLiteral("duplicate:")));
    canvas->paste();
    EXPECT_TRUE(document->objects().isEmpty());
    EXPECT_TRUE(counted().contains(QStringLiteral("Pasted In Document")));
    EXPECT_FALSE(counted().contains(QStringLiteral("Internal Paste")));
}

// A web page address needs the scheme http or https and must not name a picture, which is why the
// .png row fails despite its scheme. The second half puts every address on a drag by itself and
// expects a refusal, even for those that count as web pages.
TEST_F(Clipboard, OnlyAWebPageAddressIsCapturedAndAnAddressAloneIsNotOfferedADrop) {
    struct Row {
        const char* url;
        bool webPage;
    } rows[] = {
        {"https://example.com/page.html", true}, {"http://example.com/", true},
        {"HTTP://example.com/a", true},          {"http://example.com/picture.png", false},
        {"ftp://example.com/page.html", false},  {"file:///tmp/notes.html", false},
        {"javascript:alert(1)", false},          {"smb://server/share", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        const QUrl url(QString::fromLatin1(row.url));
        EXPECT_EQ(ImageController::isWebPageAddress(url), row.webPage);
        Platform::MemoryPasteboard drag;
        const QString type = QString::fromLatin1(Platform::Pasteboard::kUrlList);
        drag.declareTypes({type}, {});
        // The address goes in as an encoded list of one, the form in which a drag carries
        // addresses.
        drag.setData(Platform::Pasteboard::encodeUrlList({url}), type);
        // The drag's entry refuses an address without image data, whatever its scheme.
        EXPECT_FALSE(ImageController::acceptsDrag(drag, false, false));
    }
}

// The objects reach the drag through the same writer the canvas offers for any pasteboard, so the
// drop is tested with real contents and not with bytes made up by the test.
TEST_F(Clipboard, DroppedObjectsAreCentredOnTheDropAndADragOfThisViewIsRefused) {
    const auto l = addLine(QRectF(40, 40, 80, 60));
    canvas->addGraphicToSelection(l);
    Platform::MemoryPasteboard drag;
    canvas->writeToPasteboard(drag);
    EXPECT_TRUE(ImageController::acceptsDrag(drag, false, true) ||
                drag.hasType(PasteboardManager::documentType()));
    // Only the second argument differs from the call above: it marks a drag that began in this
    // view, which is refused even though its contents are acceptable.
    EXPECT_FALSE(ImageController::acceptsDrag(drag, true, true));
    ASSERT_TRUE(canvas->dropStuff(drag, QPointF(300.7, 200.4)));
    const QRectF box = GraphicsHelpers::boundingBoxOfObjects(canvas->selectedObjects());
    // The drop at (300.7, 200.4) is expected at the whole point (300, 200), as with a paste under
    // the pointer.
    EXPECT_EQ(QPointF(qint32(box.center().x()), qint32(box.center().y())), QPointF(300, 200));
    EXPECT_TRUE(counted().contains(QStringLiteral("Manually Combined Images")));
}

// Reading a large file is put off, so the drop reports success before any object exists. A later
// drop has to queue behind it, or the order of the objects would depend on how fast each file is
// read.
TEST_F(Clipboard, ADroppedLargePictureFileIsTakenAtOnceAndPlacedWhenReadBeforeADropAfterIt) {
    TestSupport::TemporaryFolder folder;
    auto picture = [&](const char* name, QSize size) {
        const QString path = folder.file(QString::fromLatin1(name));
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QImageWriter writer(path, "png");
        writer.setQuality(100); // stored, not compressed: the file is as large as its pixels
        EXPECT_TRUE(writer.write(image));
        return path;
    };
    const QString large = picture("large.png", QSize(800, 600));
    const QString small = picture("small.png", QSize(40, 30));
    // Guards the premise of the test: a file within the limit would be read in place and the
    // deferred path would not run. Uncompressed, 800 by 600 pixels at three bytes each come to
    // 1,440,000 bytes.
    ASSERT_GT(QFileInfo(large).size(), EditorDocumentController::kLargestFileReadInPlace);
    auto drop = [&](const QString& path, const QPointF& at) {
        Platform::MemoryPasteboard drag;
        const QString type = QString::fromLatin1(Platform::Pasteboard::kUrlList);
        drag.declareTypes({type}, {});
        drag.setData(Platform::Pasteboard::encodeUrlList({QUrl::fromLocalFile(path)}), type);
        EXPECT_TRUE(ImageController::acceptsDrag(drag, false, false));
        // The drag's data goes when the drop has been handled.
        return canvas->dropStuff(drag, at);
    };
    EXPECT_TRUE(drop(large, QPointF(100, 100)));
    EXPECT_TRUE(drop(small, QPointF(300, 200)));
    // Nothing has waited since the two drops, so neither picture may be in the document yet, not
    // even the small one.
    EXPECT_TRUE(document->objects().isEmpty()) << "the small picture did not wait its turn";
    // This has to be an assertion that ends the test, because the next lines index the first two
    // objects.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return document->objects().size() == 2; },
                                       std::chrono::seconds(20)));
    const auto first = std::dynamic_pointer_cast<ImageGraphic>(document->objects()[0]);
    const auto second = std::dynamic_pointer_cast<ImageGraphic>(document->objects()[1]);
    ASSERT_TRUE(first && second);
    // Width tells the two apart: the picture 800 pixels wide must come first in the document,
    // ahead of the one 40 wide, although the small file is quicker to read.
    EXPECT_GT(first->rotatedBoundingBox().width(), second->rotatedBoundingBox().width());
    for (const auto& [image, at] :
         {std::pair{first, QPointF(100, 100)}, std::pair{second, QPointF(300, 200)}}) {
        const QPointF centre = GraphicsHelpers::boundingBoxOfObjects({image}).center();
        // Each picture must sit on its own drop point, so a mix-up of the queued positions would
        // show. The margin of 1 leaves room for rounding to whole points.
        EXPECT_NEAR(centre.x(), at.x(), 1.0);
        EXPECT_NEAR(centre.y(), at.y(), 1.0);
    }
}

} // namespace
