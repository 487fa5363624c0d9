// Reshaping the whole image and the canvas's context menu, on a canvas with the real tools.
#include "ToolTestSupport.h"

#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Graphics/BezierPath.h"
#include "QuorbitEditor/Annotations/CalloutGraphic.h"
#include "QuorbitEditor/Annotations/CropGraphic.h"
#include "QuorbitEditor/Annotations/CutoutStyle.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Document/ImageDocumentData.h"
#include "QuorbitEditor/EditorCanvas/CanvasMaskView.h"
#include "QuorbitEditor/EditorCanvas/CutoutMaskView.h"
#include "QuorbitEditor/EditorCanvas/FlattenWarningDialog.h"
#include "QuorbitEditor/EditorCanvas/PixelInfoController.h"
#include "QuorbitEditor/EditorCanvas/ReshapeDialogs.h"
#include "QuorbitEditor/EditorCanvas/Tools/CropViewController.h"
#include "QuorbitEditor/EditorCanvas/Trim.h"
#include "QuorbitEditor/Effects/EffectPasses.h"
#include "QuorbitEditor/Effects/EffectsController.h"
#include "TestSupport/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPainter>

namespace {

using Platform::ObjectRef;

// Carries no button or modifier. The tests hand it straight to menuForEvent, so nothing has to
// tell it apart from a primary press, and it would not do for canvas->mouseDown.
CanvasInputEvent secondaryClickAt(const QPointF& at) {
    CanvasInputEvent event;
    event.type = CanvasInputEvent::Type::MouseDown;
    event.location = at;
    return event;
}

// The menu as its titles: "-" for a separator, a submenu's title followed by " >".
QStringList titlesOf(const QList<ImageController::ContextMenuItem>& items) {
    // Flattening the items to plain strings lets a test compare a whole menu at once. The titles
    // are copies, so they outlive the items and whatever owned them.
    QStringList titles;
    for (const auto& item : items)
        titles << (item.isSeparator()
                       ? QStringLiteral("-")
                       : item.title + (item.submenu.isEmpty() ? QString() : QStringLiteral(" >")));
    return titles;
}

// Builds a callout with one tail. The constructor gets just the top-left corner, so
// updatePointsForRect has to follow to give the body its size. The tip is in canvas coordinates
// and may lie outside the body, as (60, 60) does for a body that starts at (100, 100).
std::shared_ptr<CalloutGraphic> callout(const QRectF& body, const QPointF& tip) {
    auto c = std::make_shared<CalloutGraphic>(body.topLeft(), true);
    c->setBodyStyleNum(0);
    c->updatePointsForRect(body);
    c->setTailPoints({tip});
    return c;
}

// Adds two helpers to the shared canvas fixture: the menu at a point and the background's pixels.
// The crop and cut-out tests build on it through Cropping, so a change here reaches them as well.
class Reshaping : public ToolCanvas {
protected:
    QStringList menuAt(const QPointF& at) {
        // The parent lives just for this call, so the titles must be taken before it goes. Asking
        // for the menu is not free of side effects: a click on an unselected object selects it,
        // which the callout test relies on.
        QObject parent;
        return titlesOf(canvas->menuForEvent(secondaryClickAt(at), &parent));
    }
    // The document's background in pixels.
    QImage background() const { return document->backgroundImageRep()->image(); }
};

TEST_F(Reshaping, TheContextMenuOfAnEmptyCanvasIsExactlyItsStandardItems) {
    tools().setToolType(ShapeGraphic::ToolArrow);
    // Compared as a whole list, so order counts too. The two separators in a row are part of the
    // expected result: they stand side by side when the group between them has no items.
    EXPECT_EQ(menuAt({200, 150}),
              (QStringList{"Copy", "Grab Text...", "Paste", "-", "-", "Crop to Canvas",
                           "Canvas Snapping", "Change Canvas Color..."}));
}

TEST_F(Reshaping, AClickOnAnUnselectedCalloutSelectsItAndOffersItsOwnItemsAndTheObjectGroups) {
    tools().setToolType(ShapeGraphic::ToolMove);
    const auto below = rectangleAt(QRectF(250, 20, 60, 60));
    const auto c = callout(QRectF(100, 100, 120, 60), {60, 60});
    canvas->addGraphic(below);
    canvas->addGraphic(c);
    // Whatever adding the objects left selected is dropped here, so the selection found after the
    // click can have come from the click alone.
    canvas->clearSelection();
    // (160, 130) is the centre of the callout's body, which spans 100 to 220 across and 100 to 160
    // up. It is well away from the tail and from the other rectangle.
    const QStringList menu = menuAt({160, 130});
    EXPECT_EQ(canvas->selectedObjects(), (QList<ObjectRef>{c}));
    EXPECT_EQ(canvas->hitObject(), c);
    for (const char* wanted : {"Properties...", "Add Tail", "Cut", "Copy", "Paste", "Delete",
                               "Align >", "Flip Horizontal", "Flip Vertical", "Flatten",
                               "Flatten All", "Send Backward", "Send to Back", "Canvas Snapping"})
        EXPECT_TRUE(menu.contains(QString::fromLatin1(wanted)))
            << wanted << " in " << menu.join(", ").toStdString();
    // The callout is the top-most object; anything selected takes Crop to Canvas away.
    for (const char* absent : {"Bring to Front", "Bring Forward", "Crop to Canvas", "Grab Text..."})
        EXPECT_FALSE(menu.contains(QString::fromLatin1(absent))) << absent;
    // The bottom-most object has no send items, and its tool adds nothing of its own.
    const QStringList lower = menuAt({280, 50});
    // (280, 50) is the centre of the rectangle that was added first, so the click moves the
    // selection from the callout to it and the menu is built for its place at the bottom of the
    // stack.
    EXPECT_TRUE(lower.contains("Bring to Front"));
    EXPECT_FALSE(lower.contains("Send to Back"));
    EXPECT_FALSE(lower.contains("Add Tail"));
}

TEST_F(Reshaping, FlipsTurnTheSelectedObjectsAboutTheirCentresAndOneUndoTurnsThemBack) {
    auto shape = std::make_shared<ShapeGraphic>();
    shape->setStrokeWidth(0);
    shape->setPoints({QPointF(10, 10), QPointF(50, 30)});
    canvas->addGraphic(shape);
    // Clearing first and then adding makes the shape the whole selection, whatever addGraphic did
    // to it.
    canvas->clearSelection();
    canvas->addGraphicToSelection(shape);
    const QList<QPointF> before = shape->points();
    struct Case {
        const char* action;
        QList<QPointF> expected;
    };
    // The points span (10, 10) to (50, 30), so the centre is (30, 20). A horizontal flip maps x to
    // 60 - x, turning 10 into 50 and 50 into 10; a vertical one maps y to 40 - y, turning 10 into
    // 30 and 30 into 10. The points keep their order in the list, so the shape's direction flips
    // with them.
    for (const Case& c : {Case{"flipHorizontally:", {QPointF(50, 10), QPointF(10, 30)}},
                          Case{"flipVertically:", {QPointF(10, 30), QPointF(50, 10)}}}) {
        SCOPED_TRACE(c.action);
        undo().beginUndoGrouping();
        ASSERT_TRUE(canvas->performReshapeCommand(QString::fromLatin1(c.action)));
        undo().endUndoGrouping();
        ASSERT_EQ(shape->points().size(), 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_NEAR(shape->points()[i].x(), c.expected[i].x(), 1e-3);
            EXPECT_NEAR(shape->points()[i].y(), c.expected[i].y(), 1e-3);
        }
        undo().undo();
        // The flipped points are allowed a small rounding error, but the undone ones are compared
        // exactly: undo has to give back the very values from before. The second case also needs
        // this, as it starts from the same points.
        EXPECT_EQ(shape->points(), before);
    }
    // Nothing selected, nothing flips and nothing is registered.
    canvas->clearSelection();
    // The state is noted and compared later instead of being expected to be false, because adding
    // the shape above may itself have left something to undo.
    const bool couldUndo = undo().canUndo();
    canvas->flipHorizontally();
    EXPECT_EQ(shape->points(), before);
    EXPECT_EQ(undo().canUndo(), couldUndo);
}

TEST_F(Reshaping, UndoAllLeavesOneRevertStepThatBringsBackObjectsFlatObjectsAndSelectionAreas) {
    const auto original = rectangleAt(QRectF(10, 10, 20, 20));
    // The originals are set on the document data and never added to the canvas, so the rectangle
    // can turn up among the objects only through the revert.
    document->docData()->setOriginalGraphics({original});
    const auto kept = rectangleAt(QRectF(300, 200, 20, 20));
    kept->setIgnoresUndoAll(true);
    const auto drawn = rectangleAt(QRectF(100, 100, 40, 40));
    const auto flattened = rectangleAt(QRectF(200, 50, 40, 40));
    auto area = std::make_shared<SelectionGraphic>();
    area->updatePointsForRect(QRectF(20, 150, 80, 60));
    // Six changes, each in its own undo group as six user events would be, so the revert has a
    // real history to replace. The canvas is cut down last, from 400 x 300 to 300 x 200, which
    // leaves the revert a size to restore as well.
    for (const auto& step : QList<std::function<void()>>{
             [&] { canvas->addGraphic(kept); }, [&] { canvas->addGraphic(drawn); },
             [&] { canvas->addGraphic(flattened); }, [&] { canvas->flattenObjects({flattened}); },
             [&] { canvas->addSelectionGraphic(area); },
             [&] { canvas->setCanvasRect(QRectF(0, 0, 300, 200)); }}) {
        undo().beginUndoGrouping();
        step();
        undo().endUndoGrouping();
    }
    ASSERT_TRUE(canvas->canUndoAll());
    ASSERT_TRUE(canvas->validateUserInterfaceItem("undoAll:"));
    ASSERT_TRUE(canvas->performReshapeCommand("undoAll:"));

    // The objects of the start (a copy), the one that survives, the whole background again.
    ASSERT_EQ(document->objects().size(), 2);
    // The surviving object is the same instance and comes first; the restored original follows it.
    // `drawn` and `flattened` are both gone, since neither is marked to ignore the revert.
    EXPECT_EQ(document->objects().first(), kept);
    EXPECT_EQ(std::dynamic_pointer_cast<ShapeGraphic>(document->objects().last())->boundingBox(),
              original->boundingBox());
    // The restored object must be another instance. If the stored original itself went back onto
    // the canvas, editing it would change what a later revert brings back.
    EXPECT_NE(document->objects().last(), original);
    EXPECT_TRUE(document->flattenedObjects().isEmpty());
    EXPECT_TRUE(canvas->selectionsArray().isEmpty());
    EXPECT_EQ(document->canvasSize(), QSizeF(400, 300));
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Revert to Original"));

    // This undoAll() is the fixture's helper, which undoes until nothing is left and returns the
    // number of steps. canvas->undoAll() is the command under test. A result of 1 means the six
    // earlier steps no longer stand on the stack, so undo leads to the state just before the
    // revert and no further back.
    EXPECT_EQ(undoAll(), 1) << "one step is left";
    EXPECT_EQ(document->objects(), (QList<ObjectRef>{kept, drawn}));
    EXPECT_EQ(document->flattenedObjects(), (QList<ObjectRef>{flattened}));
    EXPECT_EQ(canvas->selectionsArray(), (QList<ObjectRef>{area}));
    EXPECT_EQ(document->canvasSize(), QSizeF(300, 200));
}

TEST_F(Reshaping, UndoAllIsOfferedForObjectsOriginalsOrACanvasCroppedFromItsBackground) {
    EXPECT_FALSE(canvas->canUndoAll()) << "a fresh capture has nothing to undo";
    // No object is added and no originals are set, so the difference between the canvas and its
    // background is the one thing that can make the command available.
    canvas->setCanvasRect(QRectF(10, 10, 200, 100));
    EXPECT_TRUE(canvas->canUndoAll()) << "cropped back to part of its background";
    canvas->undoAll();
    EXPECT_EQ(document->canvasSize(), QSizeF(400, 300));
    // A revert leaves a step that can be undone, as the test above shows, yet that must not offer
    // the command again: the answer follows the document's state, not the undo stack.
    EXPECT_FALSE(canvas->canUndoAll());
}

TEST_F(Reshaping, RotationAnglesAreKeptWithinOneTurn) {
    struct Case {
        double in, out;
    };
    // The result lies from 0 up to but not including 360: 370 - 360 = 10, -90 + 360 = 270, and
    // both 360 and 720 come out as 0. Fractions such as 45.5 pass unchanged.
    for (const Case& c :
         {Case{370, 10}, Case{-90, 270}, Case{720, 0}, Case{360, 0}, Case{0, 0}, Case{45.5, 45.5}})
        EXPECT_DOUBLE_EQ(ImageController::normalizedDegrees(c.in), c.out) << c.in;
    // The rotation callback hands its image back untouched, so the dialog's arithmetic is tested
    // without any picture being turned.
    RotateDialogController dialog(
        QImage(20, 10, QImage::Format_ARGB32_Premultiplied),
        [](const QImage& image, double) { return image; }, nullptr);
    for (const Case& c : {Case{370, 10}, Case{-90, 270}, Case{720, 0}}) {
        dialog.setRotationValue(c.in);
        EXPECT_DOUBLE_EQ(dialog.rotationValue(), c.out) << c.in;
    }
    dialog.setRotationValue(300);
    // 300 + 90 = 390, which wraps to 30, so the button goes through the same normalisation as a
    // typed value.
    dialog.rotate90();
    EXPECT_DOUBLE_EQ(dialog.rotationValue(), 30);
    // The canvas turns the other way round: 30 clockwise is 330 counter-clockwise.
    EXPECT_FLOAT_EQ(dialog.degrees(), 330.0f);
    // The preview is reduced to fit, never enlarged.
    EXPECT_EQ(RotateDialogController::scaleImageToFit(QImage(2000, 1000, QImage::Format_RGB32),
                                                      {400, 300})
                  .size(),
              QSize(400, 200));
    // The first picture needs a factor of 0.2 to fit its width (400 / 2000) and 0.3 for its height
    // (300 / 1000); the smaller wins and gives 400 x 200. This one already fits, so it keeps its
    // size although it could grow by a third.
    EXPECT_EQ(
        RotateDialogController::scaleImageToFit(QImage(300, 200, QImage::Format_RGB32), {400, 300})
            .size(),
        QSize(300, 200));
}

// A picture whose every pixel is its own: (x, y) painted as the colour (x, y, x ^ y).
QImage numberedPicture(int w, int h) {
    // The factors 7 and 11 make neighbouring columns and rows differ clearly in red and green, so
    // a picture that is shifted by a pixel, mirrored or blended shows at once. Both are odd, which
    // keeps the columns, and likewise the rows, distinct over any run of 256.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 7 % 256, y * 11 % 256, (x ^ y) % 256));
    return image;
}

TEST_F(Reshaping, QuarterTurnsMoveEveryPixelExactlyAndOtherAnglesRoundTheirBounds) {
    const QImage picture = numberedPicture(100, 50);
    // Counter-clockwise by 90: the right column becomes the top row.
    const QImage quarter = ImageController::createRotatedImage(picture, 90, false);
    // Sizes are asserted before the loop because the coordinates below are valid only for them: a
    // quarter turn swaps width and height, a half turn keeps them.
    ASSERT_EQ(quarter.size(), QSize(50, 100));
    const QImage half = ImageController::createRotatedImage(picture, 180, false);
    const QImage three = ImageController::createRotatedImage(picture, -90, false);
    ASSERT_EQ(half.size(), QSize(100, 50));
    ASSERT_EQ(three.size(), QSize(50, 100));
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) {
            // Worked for the top right pixel (99, 0): the quarter turn puts it at (0, 0), the half
            // turn at (0, 49) and the turn by -90 at (49, 99). Asserting rather than expecting
            // stops at the first wrong pixel instead of reporting up to 5000 of them.
            ASSERT_EQ(quarter.pixel(y, 99 - x), picture.pixel(x, y)) << x << "," << y;
            ASSERT_EQ(half.pixel(99 - x, 49 - y), picture.pixel(x, y)) << x << "," << y;
            ASSERT_EQ(three.pixel(49 - y, x), picture.pixel(x, y)) << x << "," << y;
        }
    const QImage slanted = ImageController::createRotatedImage(picture, 45, false);
    // The bounds of a 100 x 50 picture at 45 degrees are (100 + 50) x 0.7071 = 106.07 in both
    // directions. That is rounded to 106, not taken up to 107.
    EXPECT_EQ(slanted.size(), QSize(106, 106));
    EXPECT_EQ(qAlpha(slanted.pixel(0, 0)), 0) << "the corners stay clear";
    EXPECT_EQ(qAlpha(slanted.pixel(53, 53)), 255);
    // Filled for the preview: a clear canvas shows the checkerboard in the corners.
    const QImage preview =
        ImageController::createRotatedImage(picture, 45, true, Platform::Color::clear());
    // The corner that was transparent without the fill is opaque here, even though the canvas
    // colour passed in is clear.
    EXPECT_EQ(qAlpha(preview.pixel(0, 0)), 255);
    EXPECT_NE(preview.pixel(2, 2), preview.pixel(12, 2)) << "cells of 10 pixels alternate";
    // Beyond the image limits there is no picture.
    EXPECT_TRUE(ImageController::createRotatedImage(
                    QImage(60000, 4, QImage::Format_ARGB32_Premultiplied), 45, false)
                    .isNull());
}

TEST_F(Reshaping, RotatingTheCanvasPaintsItsObjectsInAndUndoBringsThemBackAsObjects) {
    // The script answers an alert at once, so an unexpected one would not hold the test up. It
    // would still be recorded, and the check at the end expects no record.
    Platform::Alert::setTestScript(
        [](const Platform::Alert&) { return Platform::Alert::Answer{}; });
    Platform::Alert::clearRecordedAlerts();
    QImage picture = numberedPicture(400, 300);
    // One pixel to a canvas point, so canvas sizes and pixel coordinates can be compared directly
    // below.
    document->setBackgroundImageRep(Platform::Bitmap(picture, QSizeF(400, 300)));
    const auto shape = rectangleAt(QRectF(10, 10, 40, 20));
    canvas->addGraphic(shape);
    // A full turn has to be recognised as no turn at all and still report success. Comparing the
    // whole picture shows that it did not take a pass through the rotation.
    for (const double none : {0.0, 360.0}) {
        EXPECT_TRUE(canvas->rotateImageByDegrees(none));
        EXPECT_EQ(document->objects(), (QList<ObjectRef>{shape}))
            << "nothing flattened by " << none;
        EXPECT_EQ(background(), picture) << "nothing resampled by " << none;
    }
    ASSERT_EQ(document->objects().size(), 1);
    undo().beginUndoGrouping();
    ASSERT_TRUE(canvas->rotateImageByDegrees(90));
    undo().endUndoGrouping();
    EXPECT_TRUE(document->objects().isEmpty());
    EXPECT_EQ(document->canvasSize(), QSizeF(300, 400));
    EXPECT_EQ(background().size(), QSize(300, 400));
    // Away from the object every pixel moved as a quarter turn moves it: (x, y) to (y, 399 - x).
    EXPECT_EQ(background().pixel(5, 9), picture.pixel(390, 5));
    // For these samples (390, 5) goes to (5, 399 - 390) = (5, 9) and (299, 200) to (200, 399 -
    // 299) = (200, 100). The object is kept out of them because it is painted into the background
    // before the turn.
    EXPECT_EQ(background().pixel(200, 100), picture.pixel(299, 200));
    undo().undo();
    // The same instance is back as an object, so the flattening and the rotation share one undo
    // step.
    EXPECT_EQ(document->objects(), (QList<ObjectRef>{shape}));
    EXPECT_EQ(document->canvasSize(), QSizeF(400, 300));
    EXPECT_EQ(background().pixel(5, 5), picture.pixel(5, 5));
    undo().redo();
    EXPECT_EQ(document->canvasSize(), QSizeF(300, 400));
    EXPECT_TRUE(Platform::Alert::recordedAlerts().isEmpty());
    // The script is static and would otherwise go on answering alerts in the tests that run after
    // this one.
    Platform::Alert::setTestScript({});
}

TEST_F(Reshaping, TrimKeepsWhatLiesInsideTheBordersOfOneColour) {
    // Makes a 100 x 80 picture with a border ten pixels wide around an 80 x 60 middle. The painter
    // is a temporary, so it has finished with the image by the end of its statement, before the
    // image is returned or painted on again.
    const auto framed = [](QColor border, QColor inside) {
        QImage image(100, 80, QImage::Format_ARGB32_Premultiplied);
        image.fill(border);
        QPainter(&image).fillRect(QRect(10, 10, 80, 60), inside);
        return image;
    };
    // Forty rows of red go from the top and forty of blue from the bottom, which leaves no row at
    // all, so an empty rectangle is expected.
    QImage halves(100, 80, QImage::Format_ARGB32_Premultiplied);
    halves.fill(Qt::red);
    QPainter(&halves).fillRect(QRect(0, 40, 100, 40), Qt::blue);
    // White above, grey below: rows go at both, the columns are of neither colour alone.
    QImage topAndBottom = framed(Qt::white, Qt::black);
    // Ten white rows go at the top and five grey ones at the bottom, leaving 65. Each outer column
    // holds both white and grey over the full height, so no column goes, although the rows that
    // remain have a white edge of ten pixels.
    QPainter(&topAndBottom).fillRect(QRect(0, 75, 100, 5), Qt::gray);
    // The top row's last pixel is of another colour: no row goes at the top, no column at the
    // right.
    QImage oddCorner = framed(Qt::white, Qt::black);
    // One pixel spoils both the top row and the right column. The left and bottom sides still lose
    // ten each, which gives x = 5 + 10, y = 7 + 10 and a size of 90 x 70.
    oddCorner.setPixel(99, 0, qRgb(1, 2, 3));
    // Two pixels that differ only in the byte a picture without alpha does not use.
    QImage padded = framed(Qt::white, Qt::black).convertToFormat(QImage::Format_RGB32);
    reinterpret_cast<quint32*>(padded.scanLine(0))[5] &= 0x00ffffff;
    struct Case {
        const char* name;
        QImage image;
        QRectF canvas;
        QRectF expected;
    };
    // The origin is not zero, so a result that forgets to add it fails. Canvas y runs upwards
    // while image rows run downwards, so rows taken from the bottom of the picture raise y: five
    // of them turn 7 into 12.
    const QRectF at(5, 7, 100, 80);
    for (const Case& c :
         {Case{"ten-pixel border", framed(Qt::white, Qt::black), at, QRectF(15, 17, 80, 60)},
          Case{"one colour", framed(Qt::white, Qt::white), at, QRectF()},
          Case{"halves", halves, at, QRectF()},
          Case{"each side its own corner", topAndBottom, at, QRectF(5, 12, 100, 65)},
          Case{"top row not uniform", oddCorner, at, QRectF(15, 17, 90, 70)},
          Case{"padding byte ignored", padded, at, QRectF(15, 17, 80, 60)},
          Case{"size of another canvas", framed(Qt::white, Qt::black), QRectF(0, 0, 90, 80),
               QRectF()},
          Case{"not 8-bit samples",
               framed(Qt::white, Qt::black).convertToFormat(QImage::Format_RGB16), at, QRectF()}}) {
        // The same empty rectangle stands for a picture with nothing left to keep and for one that
        // does not match the canvas or has an unsupported format. A caller cannot tell these apart
        // from the result.
        EXPECT_EQ(Trim::trimCanvasRectInPixels(c.canvas, c.image), c.expected) << c.name;
    }
}

TEST_F(Reshaping, TrimAndCropToCanvasEraseWhatLiesOutsideAndUndoBringsItBack) {
    QImage picture(400, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    // The black area is the one part that differs from the border colour, so its 100 x 60 is the
    // size the trim must arrive at.
    QPainter(&picture).fillRect(QRect(50, 40, 100, 60), Qt::black);
    document->setBackgroundImageRep(Platform::Bitmap(picture, QSizeF(400, 300)));
    undo().beginUndoGrouping();
    canvas->trim();
    undo().endUndoGrouping();
    EXPECT_EQ(document->canvasSize(), QSizeF(100, 60));
    ASSERT_FALSE(document->flattenedObjects().isEmpty());
    // The erased surroundings are represented by a crop object among the flattened ones, placed
    // last. That is why undo has to empty this list as well as restore the size.
    EXPECT_TRUE(std::dynamic_pointer_cast<CropGraphic>(document->flattenedObjects().last()));
    undo().undo();
    EXPECT_EQ(document->canvasSize(), QSizeF(400, 300));
    EXPECT_TRUE(document->flattenedObjects().isEmpty());
    // Under two points nothing is cropped.
    canvas->doDestructiveCropWithRect(QRectF(10, 10, 1.5, 100));
    EXPECT_EQ(document->canvasSize(), QSizeF(400, 300));
    // The trim was undone just before, so a step found here could only come from the crop that was
    // supposed to be ignored.
    EXPECT_FALSE(undo().canUndo());
}

// Crop mode.

CanvasInputEvent mouse(CanvasInputEvent::Type type, const QPointF& at, const QPointF& delta = {}) {
    // Presses, releases and the drags of the canvas edges leave the delta at zero. Cropping::drag
    // fills it in, as panning depends on the motion and not on the position alone.
    CanvasInputEvent event;
    event.type = type;
    event.location = at;
    event.delta = delta;
    return event;
}

// Each test starts in crop mode on a fresh canvas, with no region selected yet. Tests about the
// canvas edges or the cut-out have to leave that mode first.
class Cropping : public Reshaping {
public:
    void SetUp() override {
        Reshaping::SetUp();
        // The remembered tool lives in the user defaults, which outlast a test. Setting it, and
        // passing through Arrow before Crop, fixes the tool that the end of a crop must return to.
        Platform::UserDefaults::standardUserDefaults().setInteger(
            ShapeGraphic::ToolArrow, ToolController::kPreviousUsedToolKey);
        tools().setToolType(ShapeGraphic::ToolArrow);
        tools().clearSelectionAndSetToolType(ShapeGraphic::ToolCrop);
    }
    // The pointer is not checked, so call this only while the canvas has a crop controller, as it
    // does after SetUp.
    CropViewController& crop() { return *canvas->cropViewController(); }
    // A press, drags in `steps` and a release, each drag its own motion as the view reports it.
    // One user step: inside one undo group, as the window's event makes it.
    void drag(const QPointF& from, const QPointF& to, int steps = 4) {
        // Positions are in the coordinates of the canvas at the time of the gesture. A crop that
        // ends with the release moves the origin, so the next call has to be given points relative
        // to the new canvas.
        undo().beginUndoGrouping();
        canvas->mouseDown(mouse(CanvasInputEvent::Type::MouseDown, from));
        QPointF last = from;
        for (int i = 1; i <= steps; ++i) {
            // Worked out from the start each time, so rounding does not add up. From {50, 50} to
            // {250, 200} in four steps the pointer moves by (50, 37.5) a step, and the motion
            // reported is (50, -37.5) because the two y axes run in opposite directions.
            const QPointF p = from + (to - from) * i / steps;
            // The view's motion is x right, y down, in canvas points.
            const QPointF motion(p.x() - last.x(), -(p.y() - last.y()));
            canvas->mouseDragged(mouse(CanvasInputEvent::Type::MouseDragged, p, motion));
            last = p;
        }
        canvas->mouseUp(mouse(CanvasInputEvent::Type::MouseUp, to));
        undo().endUndoGrouping();
    }
};

TEST_F(Cropping, EachGestureMovesTheStateMachineAsItsTableSays) {
    using Kind = CropState::Kind;
    struct Case {
        const char* name;
        std::function<void(Cropping&)> before; // brings the state about
        QPointF press;
        Kind afterPress;
        bool grid, popover, band; // shown after the press
    };
    // Leaves a crop of 200 x 150 whose lower left corner is the new origin. In those coordinates
    // (100, 100) is inside, (-2, 75) is two points off the left edge and so within the handle
    // margin, and (300, 250) is outside.
    const auto selected = [](Cropping& t) { t.drag({50, 50}, {250, 200}); };
    for (const Case& c : {
             // Before the first gesture there is no region to pan, so a press inside starts a
             // selection. The same point pans once a crop exists, as the third case shows.
             // Resizing from an edge is possible from the start, and the selection band then stays
             // on show.
             Case{"first press inside", {}, {100, 100}, Kind::SelectingRegion, false, false, true},
             Case{"first press on the right edge",
                  {},
                  {400, 150},
                  Kind::ResizingRegion,
                  true,
                  true,
                  true},
             Case{"idle, inside the crop",
                  selected,
                  {100, 100},
                  Kind::PanningRegion,
                  true,
                  true,
                  false},
             Case{"idle, in the handle margin",
                  selected,
                  {-2, 75},
                  Kind::ResizingRegion,
                  true,
                  true,
                  false},
             Case{"idle, outside", selected, {300, 250}, Kind::SelectingRegion, false, false, true},
         }) {
        SCOPED_TRACE(c.name);
        // Leaving crop mode drops what the last case did, and entering it again brings back the
        // initial state. The canvas is reset in between, while no crop is running, so each case
        // begins on 400 x 300.
        tools().clearSelectionAndSetToolType(ShapeGraphic::ToolArrow);
        canvas->setCanvasRect(QRectF(0, 0, 400, 300));
        tools().clearSelectionAndSetToolType(ShapeGraphic::ToolCrop);
        ASSERT_TRUE(canvas->isCropping());
        ASSERT_EQ(crop().stateKind(), Kind::InitialSelection);
        EXPECT_FALSE(crop().canPan());
        if (c.before) {
            c.before(*this);
            ASSERT_EQ(crop().stateKind(), Kind::Idle);
            EXPECT_TRUE(crop().canPan());
        }
        canvas->mouseDown(mouse(CanvasInputEvent::Type::MouseDown, c.press));
        EXPECT_EQ(crop().stateKind(), c.afterPress);
        EXPECT_EQ(crop().gridShown(), c.grid);
        EXPECT_EQ(crop().popoverShown(), c.popover);
        EXPECT_EQ(crop().selectionShown(), c.band);
        // Released where it was pressed, so the gesture has no extent. It must still end idle with
        // the grid and popover back, including where the press had hidden them.
        canvas->mouseUp(mouse(CanvasInputEvent::Type::MouseUp, c.press));
        EXPECT_EQ(crop().stateKind(), Kind::Idle) << "every release ends idle";
        EXPECT_TRUE(crop().gridShown());
        EXPECT_TRUE(crop().popoverShown());
        EXPECT_FALSE(crop().selectionShown());
    }
}

TEST_F(Cropping, SelectionsPansAndCancelReturnToTheCanvasOfBeforeWithEveryStepOnTheStack) {
    const auto shape = rectangleAt(QRectF(100, 100, 20, 20));
    undo().beginUndoGrouping();
    canvas->addGraphic(shape);
    undo().endUndoGrouping();
    drag({50, 40}, {250, 200});
    EXPECT_EQ(document->canvasSize(), QSizeF(200, 160));
    EXPECT_EQ(shape->boundingBox(), QRectF(50, 60, 20, 20)) << "objects move by the crop's origin";
    // Too thin: ignored; a click: ignored (both start outside the crop, so they select).
    drag({-30, 10}, {-29, 100});
    drag({300, 250}, {300, 250}, 1);
    EXPECT_EQ(document->canvasSize(), QSizeF(200, 160));
    // Beyond the canvas it grows.
    drag({-20, -10}, {180, 150});
    EXPECT_EQ(document->canvasSize(), QSizeF(200, 160));
    EXPECT_EQ(shape->boundingBox(), QRectF(70, 70, 20, 20));
    // A pan at 200 %: 10 window points (5 canvas points of pointer) move the image 10 canvas
    // points.
    view.zoom = 2.0;
    // The pointer moves 5 points, multiplied by the zoom of 2 gives 10, so the shape goes from 70
    // to 80.
    drag({100, 100}, {105, 100}, 2);
    EXPECT_EQ(shape->boundingBox(), QRectF(80, 70, 20, 20));
    view.zoom = 1.0;
    // Cancelling and finishing share a group, so a single undo takes back both and leads to the
    // panned state.
    undo().beginUndoGrouping();
    canvas->cancelCrop();
    canvas->cropFinished();
    undo().endUndoGrouping();
    EXPECT_FALSE(canvas->isCropping());
    EXPECT_EQ(document->canvasSize(), QSizeF(400, 300));
    EXPECT_EQ(shape->boundingBox(), QRectF(100, 100, 20, 20));
    EXPECT_EQ(tools().toolType(), ShapeGraphic::ToolArrow) << "back to the tool before Crop";
    // Undo walks back through the cancel, the pan, both selections, then the shape.
    undo().undo();
    EXPECT_EQ(shape->boundingBox(), QRectF(80, 70, 20, 20)) << "the cancel undone";
    undo().undo();
    EXPECT_EQ(shape->boundingBox(), QRectF(70, 70, 20, 20)) << "the pan undone";
    // The three steps left are the second selection, the first selection and the added shape. The
    // thin drag and the click left none, although each ran inside an undo group of its own.
    EXPECT_EQ(undoAll(), 3);
    EXPECT_TRUE(document->objects().isEmpty());
}

TEST_F(Cropping, CropErasesOutsideKeepsObjectsAndReturnsToThePreviousTool) {
    const auto shape = rectangleAt(QRectF(100, 100, 20, 20));
    canvas->addGraphic(shape);
    drag({50, 40}, {250, 200});
    crop().cropAuxViewControllerApplyDestructiveCrop();
    EXPECT_FALSE(canvas->isCropping());
    EXPECT_EQ(tools().toolType(), ShapeGraphic::ToolArrow);
    EXPECT_EQ(document->canvasSize(), QSizeF(200, 160));
    // The shape stays an editable object and just moves by the crop's origin, from (100, 100) to
    // (50, 60). What is erased belongs to the picture.
    EXPECT_EQ(shape->boundingBox(), QRectF(50, 60, 20, 20));
    ASSERT_FALSE(document->flattenedObjects().isEmpty());
    EXPECT_TRUE(std::dynamic_pointer_cast<CropGraphic>(document->flattenedObjects().last()));
    // Another tool while cropping cancels; Cut Out and back starts afresh.
    tools().clearSelectionAndSetToolType(ShapeGraphic::ToolCrop);
    drag({10, 10}, {100, 100});
    tools().clearSelectionAndSetToolType(ShapeGraphic::ToolShape);
    EXPECT_FALSE(canvas->isCropping());
    // The 90 x 90 region was never applied, so the canvas returns to the size it had when crop
    // mode was entered this time, not to the 400 x 300 of the start.
    EXPECT_EQ(document->canvasSize(), QSizeF(200, 160));
}

TEST_F(Cropping, HandlesAndEdgeZonesKeepTheirScreenSizeAtEveryZoom) {
    struct Case {
        double zoom, margin, handle;
    };
    // The handle is 8 screen points, so it measures 8 / zoom: 16, 8 and 4 canvas points. The
    // margin around the grid does not follow that rule (16, 4 and 4), which is why it is written
    // out for each zoom.
    for (const Case& c : {Case{0.5, 16, 16}, Case{1.0, 4, 8}, Case{2.0, 4, 4}}) {
        SCOPED_TRACE(c.zoom);
        view.zoom = c.zoom;
        const CropMaskGeometry g = crop().maskGeometry();
        EXPECT_EQ(g.gridBounds, QRectF(0, 0, 400, 300));
        EXPECT_EQ(g.frame(),
                  QRectF(0, 0, 400, 300).adjusted(-c.margin, -c.margin, c.margin, c.margin));
        EXPECT_EQ(g.handleFrame(CropMaskGeometry::kTopRight).size(), QSizeF(c.handle, c.handle));
        EXPECT_EQ(g.handleFrame(CropMaskGeometry::kTopRight).center(), QPointF(400, 300));
        // Zones along the whole edge, 4 screen points to either side of it.
        const double half = 4 / c.zoom;
        EXPECT_EQ(g.edgeZone(CropMaskGeometry::kTop), QRectF(0, 300 - half, 400, 2 * half));
        EXPECT_EQ(g.locationAtPoint({30, 300 + 0.5 * half}), CropMaskGeometry::kTop)
            << "near the corner too";
        // The zone's half width is 8, 4 or 2 canvas points. A point at half of it is inside and
        // one at one and a half times is outside, so the limit is tested at each zoom. The result
        // -1 means no handle.
        EXPECT_EQ(g.locationAtPoint({200, 300 + 1.5 * half}), -1);
        EXPECT_EQ(g.locationAtPoint({200, 150}), -1);
        // The grid at thirds of the grid bounds.
        const QList<QLineF> lines = g.gridLines();
        // The two horizontal lines come first, at 300 / 3 and twice that, then the two vertical
        // ones at 400 / 3 and twice that. The order matters to the indices below.
        ASSERT_EQ(lines.size(), 4);
        EXPECT_DOUBLE_EQ(lines[0].y1(), 100);
        EXPECT_DOUBLE_EQ(lines[1].y1(), 200);
        EXPECT_NEAR(lines[2].x1(), 133.333, 1e-3);
        EXPECT_NEAR(lines[3].x1(), 266.667, 1e-3);
    }
    // The drag that follows is given in points for a zoom of 1, and the last case left the view at
    // 2.
    view.zoom = 1.0;
    // The right edge dragged 10 points out: one change, at the release.
    drag({400, 150}, {410, 150});
    EXPECT_EQ(document->canvasSize(), QSizeF(410, 300));
}

// The canvas edges.

TEST_F(Cropping, TheCanvasEdgesOfferTheirResizeCursorsJustOutsideAtEveryZoom) {
    // The canvas's own edges are tested here, so crop mode with its handles has to end first.
    tools().clearSelectionAndSetToolType(ShapeGraphic::ToolArrow);
    CanvasMaskView& mask = *canvas->canvasMaskView();
    struct Case {
        double zoom;
        QPointF at;
        const char* cursor; // empty for none
    };
    // The reach is a screen distance. At zoom 2, 4 points out are 8 on screen and still count,
    // while 7 are 14 and do not; at 0.5, 15 points out are just 7.5 on screen. With y running
    // upwards, (-3, -3) is the lower left corner and (-3, 303) the upper left.
    for (const Case& c :
         {Case{1, {-3, -3}, "resize_nesw"}, Case{1, {-5, 150}, "resize_we"},
          Case{1, {-3, 303}, "resize_nwse"}, Case{1, {200, 305}, "resize_ns"},
          Case{1, {403, 303}, "resize_nesw"}, Case{1, {405, 150}, "resize_we"},
          Case{1, {403, -2}, "resize_nwse"}, Case{1, {200, -6}, "resize_ns"},
          Case{1, {200, 150}, ""}, Case{1, {-12, 150}, ""}, Case{2, {-4, 150}, "resize_we"},
          Case{2, {-7, 150}, ""}, Case{0.5, {-15, 150}, "resize_we"}}) {
        SCOPED_TRACE(
            QStringLiteral("%1 at %2,%3").arg(c.zoom).arg(c.at.x()).arg(c.at.y()).toStdString());
        mask.setZoomLevel(c.zoom);
        const CanvasCursor cursor = mask.cursorForLocation(c.at);
        EXPECT_EQ(cursor.name, QString::fromLatin1(c.cursor));
        if (!cursor.isNull()) {
            EXPECT_EQ(cursor.hotSpot, QPoint(8, 8));
        }
    }
    // The last cursor case left the zoom at 0.5, where the same points would be at other screen
    // distances.
    mask.setZoomLevel(1);
    // A press takes a knob only on its outer half, on the edge or beyond it: inside the
    // picture, even a point or two from a corner or an edge's middle, the tool draws.
    const struct {
        QPointF at;
        // 0 is the lower left corner, 1 the left edge, 3 the top edge, 4 the upper right corner
        // and 5 the right edge. As 0 is a real knob, a miss is -1, and a test for non-zero would
        // be wrong.
        int knob;
    } presses[] = {{{-3, -3}, 0},    {{0, 0}, 0},      {{3, 3}, -1},     {{2, 150}, -1},
                   {{-2, 150}, 1},   {{398, 150}, -1}, {{402, 150}, 5},  {{400, 150}, 5},
                   {{200, 297}, -1}, {{200, 303}, 3},  {{397, 297}, -1}, {{403, 303}, 4},
                   {{200, 150}, -1}};
    for (const auto& press : presses) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(press.at.x()).arg(press.at.y()).toStdString());
        EXPECT_EQ(mask.knobForPoint(press.at), press.knob);
    }
}

TEST_F(Cropping, DraggingTheRightEdgeShowsTheSizeAndSetsTheCanvasOnceAtTheRelease) {
    tools().clearSelectionAndSetToolType(ShapeGraphic::ToolArrow);
    CanvasMaskView& mask = *canvas->canvasMaskView();
    undo().beginUndoGrouping();
    canvas->mouseDown(mouse(CanvasInputEvent::Type::MouseDown, {402, 150}));
    ASSERT_TRUE(tools().isTrackingGesture());
    canvas->mouseDragged(mouse(CanvasInputEvent::Type::MouseDragged, {407.4, 150}));
    canvas->mouseDragged(mouse(CanvasInputEvent::Type::MouseDragged, {412, 151}));
    // The pointer went from 402 to 412, and that motion of 10 is added to 400. Grabbing the knob
    // two points off the edge does not count, and the rise of one point leaves the height alone
    // because this knob moves the width.
    EXPECT_EQ(mask.sizeLabelText(), QStringLiteral("410 x 300"));
    EXPECT_EQ(document->canvasSize(), QSizeF(400, 300)) << "nothing changes before the release";
    canvas->mouseUp(mouse(CanvasInputEvent::Type::MouseUp, {412, 151}));
    undo().endUndoGrouping();
    EXPECT_TRUE(mask.sizeLabelText().isEmpty());
    EXPECT_EQ(document->canvasSize(), QSizeF(410, 300));
    EXPECT_EQ(undoAll(), 1);
    EXPECT_EQ(document->canvasSize(), QSizeF(400, 300));
    // A press and release on a knob without moving changes nothing.
    undo().beginUndoGrouping();
    // (0, 0) is on the lower left knob, so this press does begin a resize. It ends without motion,
    // and the undo group around it must leave nothing behind.
    canvas->mouseDown(mouse(CanvasInputEvent::Type::MouseDown, {0, 0}));
    canvas->mouseUp(mouse(CanvasInputEvent::Type::MouseUp, {0, 0}));
    undo().endUndoGrouping();
    EXPECT_EQ(document->canvasSize(), QSizeF(400, 300));
    EXPECT_FALSE(undo().canUndo());
}

// Cut-out.

TEST_F(Cropping, ACutOutStripIsClampedToTheCanvasAndEscapeDuringTheDragDropsIt) {
    // Valid styles run from 0 to 7. Both refused numbers must leave the canvas as it is before the
    // accepted one below ends crop mode.
    ASSERT_FALSE(canvas->cutoutFromMenu(8)) << "there are eight styles";
    ASSERT_FALSE(canvas->cutoutFromMenu(-1));
    ASSERT_TRUE(canvas->cutoutFromMenu(4)); // vertical, no edge
    EXPECT_FALSE(canvas->isCropping()) << "a cut-out ends crop mode";
    ASSERT_TRUE(canvas->isTrackingCutout());
    CutoutMaskView& mask = *canvas->cutoutMaskView();
    EXPECT_EQ(mask.trackingDir(), 1u);
    // A drag beyond the right edge ends the strip on it.
    canvas->mouseDown(mouse(CanvasInputEvent::Type::MouseDown, {300, 100}));
    canvas->mouseDragged(mouse(CanvasInputEvent::Type::MouseDragged, {520, 400}));
    // The strip begins where the press was and would be 220 wide, but the canvas ends at 400, so
    // 100 remain. For this direction y plays no part: the strip covers the full height of 300.
    EXPECT_EQ(mask.stripRect(), QRectF(300, 0, 100, 300));
    EXPECT_EQ(mask.state(), CutoutMaskView::State::Strip);
    ASSERT_TRUE(mask.pixelReadout()) << "the strip's width shows while it is dragged";
    EXPECT_EQ(mask.pixelReadout()->widthLabel()->text(),
              PixelInfoController::textForPoints(100, document->scale()));
    canvas->keyDown([] {
        CanvasInputEvent escape;
        escape.type = CanvasInputEvent::Type::KeyDown;
        escape.characters = QString(QChar(CanvasInputEvent::kEscape));
        return escape;
    }());
    EXPECT_TRUE(mask.stripRect().isNull());
    EXPECT_FALSE(mask.pixelReadout()) << "Escape takes the readout with the strip";
    EXPECT_TRUE(canvas->isTrackingCutout()) << "the cut-out stays";
    // Escape came while the button was still down, so a release follows. With the strip gone it
    // must cut nothing, which the canvas size at the end confirms.
    canvas->mouseUp(mouse(CanvasInputEvent::Type::MouseUp, {520, 400}));
    // Presses on the far edges, or off the canvas, start nothing.
    EXPECT_FALSE(mask.mouseDown(mouse(CanvasInputEvent::Type::MouseDown, {400, 100})));
    EXPECT_FALSE(mask.mouseDown(mouse(CanvasInputEvent::Type::MouseDown, {450, 100})));
    // The guide line and the redraw margin keep a screen point at every zoom.
    struct Case {
        double zoom, line;
        int inset;
    };
    // The line is 1 / zoom wide but never under one canvas point: 2 at a zoom of 0.5, and 1 at
    // both 1 and 2. The redraw inset grows with it, so the whole line gets repainted when it
    // moves.
    for (const Case& c : {Case{0.5, 2, 2}, Case{1, 1, 1}, Case{2, 1, 1}}) {
        mask.setZoomLevel(c.zoom);
        EXPECT_DOUBLE_EQ(mask.guideLineWidth(), c.line) << c.zoom;
        EXPECT_EQ(mask.insetAmount(), c.inset) << c.zoom;
    }
    EXPECT_EQ(document->canvasSize(), QSizeF(400, 300));
}

TEST_F(Cropping, AFinishedStripFlattensTheObjectsIntoAnImageThatUndoTakesBackToObjects) {
    Platform::Alert::setTestScript(
        [](const Platform::Alert&) { return Platform::Alert::Answer{}; });
    Platform::Alert::clearRecordedAlerts();
    // With the warning suppressed no question would be asked, and both the count of one alert and
    // the "Don't Flatten" part below depend on it.
    Platform::UserDefaults::standardUserDefaults().setBool(
        false, FlattenWarningDialog::suppressInfoFlattenWarningKey());
    const auto shape = rectangleAt(QRectF(10, 10, 20, 20));
    undo().beginUndoGrouping();
    canvas->addGraphic(shape);
    undo().endUndoGrouping();
    ASSERT_TRUE(canvas->cutoutFromMenu(0)); // horizontal
    undo().beginUndoGrouping();
    // A horizontal strip takes its extent from y alone, so x stays put. From 100 to 200 it removes
    // 100 of the 300 points of height.
    canvas->mouseDown(mouse(CanvasInputEvent::Type::MouseDown, {200, 100}));
    canvas->mouseDragged(mouse(CanvasInputEvent::Type::MouseDragged, {200, 200}));
    canvas->mouseUp(mouse(CanvasInputEvent::Type::MouseUp, {200, 200}));
    // The report comes a moment after the release.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return document->canvasSize() == QSizeF(400, 200); }));
    // Closed only after the wait, so that the cut, which happens after the release, falls into the
    // same undo step as the gesture and the flattening.
    undo().endUndoGrouping();
    EXPECT_EQ(Platform::Alert::recordedAlerts().size(), 1) << "the flatten question";
    EXPECT_TRUE(document->objects().isEmpty()) << "painted into the picture";
    EXPECT_EQ(document->backgroundImageRep()->image().size(), QSize(400, 200));
    undo().undo();
    EXPECT_EQ(document->canvasSize(), QSizeF(400, 300));
    EXPECT_EQ(document->objects(), (QList<ObjectRef>{shape}));
    undo().redo();
    EXPECT_EQ(document->canvasSize(), QSizeF(400, 200));
    // "Don't Flatten" gives the strip up.
    undo().undo();
    Platform::Alert::setTestScript([](const Platform::Alert&) {
        return Platform::Alert::Answer{Platform::Alert::kSecondButtonReturn, false};
    });
    // Called directly with a finished strip, since the answer to the question is what counts here.
    // The undo above made the shape an object again, so there is something to ask about.
    canvas->finishCutoutWithCutoutRect(QRectF(0, 100, 400, 50));
    EXPECT_EQ(document->canvasSize(), QSizeF(400, 300));
    EXPECT_EQ(document->objects(), (QList<ObjectRef>{shape}));
    Platform::Alert::setTestScript({});
    // Another tool ends the cut-out.
    tools().clearSelectionAndSetToolType(ShapeGraphic::ToolArrow);
    EXPECT_FALSE(canvas->isTrackingCutout());
}

TEST_F(Reshaping, ARotationBeyondTheImageLimitsIsRefusedWithItsAlertAndChangesNothing) {
    Platform::Alert::setTestScript(
        [](const Platform::Alert&) { return Platform::Alert::Answer{}; });
    Platform::Alert::clearRecordedAlerts();
    // 30000 × 20 turned by 45 degrees would be about 21 227 pixels square: over 400 Mpx.
    QImage wide(30000, 20, QImage::Format_ARGB32_Premultiplied);
    wide.fill(Qt::red);
    document->setBackgroundImageRep(Platform::Bitmap(wide, QSizeF(30000, 20)));
    // The size of the background and that of the canvas are set separately and have to agree for
    // the shape and the picture to share coordinates.
    document->setCanvasSize({30000, 20});
    const auto shape = rectangleAt(QRectF(10, 2, 10, 10));
    canvas->addGraphic(shape);
    EXPECT_FALSE(canvas->rotateImageByDegrees(45));
    const QList<Platform::Alert> alerts = Platform::Alert::recordedAlerts();
    // Asserted because first() below needs an element. One alert also means that the refusal came
    // without the question about flattening.
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().messageText, QStringLiteral("Unable to Rotate image"));
    EXPECT_EQ(alerts.first().informativeText, QStringLiteral("The resulting image was too large."));
    EXPECT_EQ(document->canvasSize(), QSizeF(30000, 20));
    // The shape is still an object, so the size is checked before anything is painted into the
    // background.
    EXPECT_EQ(document->objects(), (QList<ObjectRef>{shape}));
    Platform::Alert::setTestScript({});
}

TEST_F(Cropping, EscapeEndsTheCutOutFirstAndGoesBackToTheToolBefore) {
    // Choosing Step before Cut Out gives the cut-out a tool to return to that differs from the
    // Arrow of SetUp and from the Move tool at the end of the ladder.
    tools().clearSelectionAndSetToolType(ShapeGraphic::ToolStep);
    tools().clearSelectionAndSetToolType(ShapeGraphic::ToolCutOut);
    ASSERT_TRUE(canvas->isTrackingCutout());
    canvas->cancelOperation();
    EXPECT_FALSE(canvas->isTrackingCutout());
    EXPECT_EQ(tools().toolType(), ShapeGraphic::ToolStep);
    // The ladder goes on: no selection, so to the Move tool.
    canvas->cancelOperation();
    EXPECT_EQ(tools().toolType(), ShapeGraphic::ToolMove);
}

TEST_F(Reshaping, UndoAllTakesTheEffectsOffInItsOwnStepSoThatUndoingItPutsThemBack) {
    // The passes have to be registered before an effect is toggled by its name.
    EffectPasses::registerAll();
    auto effects = std::make_shared<EffectsController>();
    // A second controller on the same view and document, with effects of its own. The fixture's
    // `canvas` is not used here, but the undo stack and the document are shared with it.
    const auto shown = ImageController::create(&view, effects, document);
    undo().beginUndoGrouping();
    effects->toggleEffect(QStringLiteral("BorderEffect"));
    undo().endUndoGrouping();
    ASSERT_EQ(shown->appliedEffects().size(), 1);
    undo().beginUndoGrouping();
    shown->addGraphic(rectangleAt(QRectF(10, 10, 20, 20)));
    undo().endUndoGrouping();
    shown->undoAll();
    // Both the effect and the object were added in steps of their own, and one revert removes
    // both. Undoing it must restore them together, or the picture would come back without its
    // border.
    EXPECT_TRUE(shown->appliedEffects().isEmpty());
    EXPECT_TRUE(document->objects().isEmpty());
    EXPECT_EQ(undoAll(), 1) << "one step";
    EXPECT_EQ(shown->appliedEffects().size(), 1) << "the border is back";
    EXPECT_EQ(document->objects().size(), 1);
    // `shown` is declared after `effects` and so goes first when the test ends. The effects give
    // it up as their target here, while it still exists.
    effects->setTarget(nullptr, {}, shown->appliedEffects());
}

} // namespace

namespace {

// The canvas's open Rotate dialog, as a person finds it.
RotateDialogController* openRotateDialog() {
    // The list of top-level widgets can include dialogs that were closed but not yet deleted, so
    // visibility decides. The result is null when no dialog is open, and the caller does not own
    // it.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = dynamic_cast<RotateDialogController*>(widget);
            dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

} // namespace

TEST_F(Cropping, EachReshapeAPersonFinishesCountsItsUsageEventOnceAndOnlyThen) {
    Platform::Alert::setTestScript(
        [](const Platform::Alert&) { return Platform::Alert::Answer{}; });
    // Suppressed so that the flatten question plays no part in the cases.
    Platform::UserDefaults::standardUserDefaults().setBool(
        true, FlattenWarningDialog::suppressInfoFlattenWarningKey());
    struct Case {
        const char* what;
        // An ASSERT inside such a lambda leaves just the lambda. The loop then goes on to compare
        // the events of that case and to run the next ones.
        std::function<void()> act;
        QStringList counted; // in "Editor"
    };
    const Case cases[] = {
        {"a crop applied",
         [&] {
             drag({50, 40}, {250, 200});
             crop().cropAuxViewControllerApplyDestructiveCrop();
         },
         {"Crop Used"}},
        {"a crop begun and cancelled",
         [&] {
             drag({50, 40}, {250, 200});
             tools().clearSelectionAndSetToolType(ShapeGraphic::ToolArrow);
         },
         {}},
        {"a cut-out strip finished",
         [&] {
             ASSERT_TRUE(canvas->cutoutFromMenu(0));
             canvas->finishCutoutWithCutoutRect(QRectF(0, 100, 400, 50));
         },
         {"Cutout Used"}},
        {"a rotation confirmed",
         [&] {
             // Read when the case runs, because the crop and the cut-out before it have already
             // changed the canvas. The turn is complete when width and height have changed places.
             const QSizeF before = document->canvasSize();
             canvas->rotateImage();
             RotateDialogController* dialog = openRotateDialog();
             ASSERT_NE(dialog, nullptr);
             dialog->setRotationValue(90);
             dialog->accept();
             ASSERT_TRUE(TestSupport::waitUntil(
                 [&] { return document->canvasSize() == before.transposed(); }));
         },
         {"Rotate Used"}},
        {"a rotation cancelled",
         [&] {
             canvas->rotateImage();
             RotateDialogController* dialog = openRotateDialog();
             ASSERT_NE(dialog, nullptr);
             dialog->reject();
         },
         {}},
    };
    DataCollector& collector = DataCollector::sharedDataCollector();
    collector.setUsageDataAllowed(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tools().clearSelectionAndSetToolType(ShapeGraphic::ToolCrop);
        // Cleared after the tool is chosen, so that events from setting the case up are not
        // counted with its own.
        collector.clearRecordedEvents();
        c.act();
        // Lets queued work run before counting, so that an event recorded late, or a second time,
        // is still seen.
        QCoreApplication::processEvents();
        QStringList counted;
        for (const DataCollector::Event& event : collector.recordedEvents())
            if (event.category == QLatin1String("Editor"))
                counted << event.key;
        // The lists are compared whole, so a second event fails as surely as a missing one, and
        // the cancelled cases must record nothing in this category.
        EXPECT_EQ(counted, c.counted);
    }
    Platform::Alert::setTestScript({});
    // The user defaults are shared with other tests, so the warning is switched on again.
    Platform::UserDefaults::standardUserDefaults().setBool(
        false, FlattenWarningDialog::suppressInfoFlattenWarningKey());
}
