// The canvas view as a person meets it on the test display: what it shows at Actual Size
// against the document's own export, which rectangles it repaints when an object moves or
// the view scrolls, and its zoom: steps, limits, Fit, Ctrl+wheel and the live-zoom picture.
#include "CanvasTestSupport.h"

#include "QuorbitEditor/Annotations/BrushGraphic.h"
#include "QuorbitEditor/Annotations/FilterGraphic.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Annotations/SmartMoveGraphic.h"
#include "QuorbitEditor/CanvasGeometry/ObjectSnap.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"
#include "QuorbitEditor/EditorCanvas/CanvasHostWindow.h"
#include "QuorbitEditor/EditorCanvas/CanvasMaskView.h"
#include "QuorbitEditor/EditorCanvas/EditorCanvasRegistration.h"
#include "QuorbitEditor/EditorCanvas/EditorImageView.h"
#include "QuorbitEditor/EditorCanvas/EditorScrollView.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/PixelInfoController.h"
#include "QuorbitEditor/EditorCanvas/SelectionNotifyingArrayController.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QScreen>
#include <QScrollBar>
#include <QThread>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using Platform::Color;
using Platform::ObjectRef;

namespace {

// A background that shows any misplaced pixel: stripes and a gradient, with a transparent
// square at its top-left corner.
std::shared_ptr<ImageDocument> makeDocument(const QSize& canvas) {
    QuorbitEditorCanvas::registerAll();
    auto document = std::make_shared<ImageDocument>();
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    // The diagonal bands are 7 pixels wide: x + y from 0 to 6 takes the second colour, 7 to 13 the
    // first. Red jumps between 40 and 200 at a band's edge, so content shifted by a single pixel
    // differs by 160 there, far above the tolerance of 3 the tests allow.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y,
                           ((x + y) / 7) % 2 ? qRgb(200, (x * 3) % 256, (y * 5) % 256)
                                             : qRgb(40, 90, (x + y) % 256));
    // These 24 by 24 pixels are 576 in all, the number of transparent pixels a test can expect in
    // the export when the whole canvas is in view and no object covers them.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            image.setPixel(x, y, qRgba(0, 0, 0, 0));
    // The logical size equals the pixel size, so one canvas unit is one image pixel at Actual
    // Size.
    document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(canvas)));
    document->setCanvasSize(QSizeF(canvas));
    // With automatic fitting left on, a resize of the window could change the zoom a test has just
    // set.
    document->setShouldAutoZoomToFit(false);
    return document;
}

// Runs the event loop until the condition holds, and gives up after the time limit with false. The
// condition is tested before anything else, so one that already holds returns without processing
// events, and it is tested once more after the last round of events.
bool waitUntil(const std::function<bool()>& condition, int milliseconds = 3000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Settles pending paints and timers.
void settle() {
    // Ten rounds with a 5 ms sleep each give short timers at least 50 ms to come due. There is no
    // condition to check, so this suits waiting for quiet; a particular event is better awaited
    // with waitUntil.
    for (int i = 0; i < 10; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// The rectangles the viewport is asked to paint.
class PaintRecorder : public QObject {
public:
    // Create it after the view has settled, or the paints of the preparation are recorded along
    // with those under test.
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        // The region is taken apart into its rectangles. Its bounding rectangle would make two
        // small, distant repaints look like one large one.
        if (event->type() == QEvent::Paint)
            for (const QRect& rect : static_cast<QPaintEvent*>(event)->region())
                rects.append(rect);
        // Returning false lets the paint event go on to the widget; returning true would leave the
        // widget undrawn.
        return false;
    }
    QList<QRect> rects;
};

// The canvas part of what the view shows against the document's export: the worst channel
// difference over opaque pixels, and how many transparent ones show the checkerboard.
struct Comparison {
    // A true difference runs from 0 to 255; 256 marks pictures whose sizes do not match.
    int worst = 0;
    // In the export's pixels, counted from the canvas's top-left corner, not from the widget's.
    QPoint worstAt;
    int checkered = 0;
    int transparent = 0;
};

// Expects one widget pixel for each export pixel, so it applies at Actual Size. The canvas
// rectangle is in widget coordinates and may reach beyond the picture; what lies outside is
// skipped and counted nowhere.
Comparison compareWithExport(const QImage& shownImage, const QRect& canvas,
                             const ImageDocument& document) {
    // Both pictures are brought to the same unpremultiplied format, so their channels can be
    // compared directly.
    const QImage shown = shownImage.convertToFormat(QImage::Format_ARGB32);
    const QImage exported =
        ImageDocumentRenderer::pixelRenderForDocumentData(document.docData(), false)
            ->renderWholeDocument()
            .image()
            .convertToFormat(QImage::Format_ARGB32);
    Comparison result;
    if (exported.size() != canvas.size()) {
        // Higher than any real channel difference, so each test's upper bound fails instead of a
        // partial comparison passing.
        result.worst = 256;
        return result;
    }
    for (int y = 0; y < exported.height(); ++y)
        for (int x = 0; x < exported.width(); ++x) {
            // Only what is in view.
            if (!shown.rect().contains(canvas.x() + x, canvas.y() + y))
                continue;
            const QRgb want = exported.pixel(x, y),
                       got = shown.pixel(canvas.x() + x, canvas.y() + y);
            if (qAlpha(want) == 0) {
                ++result.transparent;
                // The comparison yields 0 or 1 and is added as a number: the pixel counts when its
                // channels are equal and at one of the two greys of the checkerboard.
                result.checkered += qRed(got) == qGreen(got) && qGreen(got) == qBlue(got) &&
                                    (qRed(got) == 235 || qRed(got) == 190);
                continue;
            }
            // Half-covered edge pixels of the export blend over the checkerboard on screen.
            if (qAlpha(want) != 255)
                continue;
            // The largest single channel counts, not the sum: (200, 90, 40) against (198, 91, 40)
            // gives 2.
            const int d =
                std::max({std::abs(qRed(want) - qRed(got)), std::abs(qGreen(want) - qGreen(got)),
                          std::abs(qBlue(want) - qBlue(got))});
            // Strictly greater, so worstAt stays on the topmost and then leftmost pixel with the
            // worst value.
            if (d > result.worst) {
                result.worst = d;
                result.worstAt = QPoint(x, y);
            }
        }
    return result;
}

class CanvasView : public ::testing::Test {
protected:
    // Leaves the window exposed, at Actual Size and with no live resize or zoom running, which the
    // paint and cache counts rely on. A second call within a test replaces both document and
    // window, so pointers taken from view() before it must not be used afterwards.
    void show(const QSize& canvas, const QSize& area = QSize(800, 600)) {
        document = makeDocument(canvas);
        host = std::make_unique<CanvasHostWindow>(document, area);
        host->show();
        // The native window exists only once the widget is shown, hence the null check; until it
        // is exposed, there is nothing on the display to read back.
        ASSERT_TRUE(
            waitUntil([&] { return host->windowHandle() && host->windowHandle()->isExposed(); }));
        ASSERT_TRUE(waitUntil([&] { return !view()->inLiveResize(); }));
        // Setting the zoom begins a live zoom of its own, which is why the wait below covers both
        // states.
        view()->zoomToActualSize();
        settle();
        // Whatever the window manager still resizes, and the end of the zoom, are over.
        ASSERT_TRUE(waitUntil([&] { return !view()->inLiveResize() && !view()->inLiveZoom(); }));
        settle();
    }
    EditorImageView* view() const { return host->view(); }
    ImageController& controller() const { return host->controller(); }

    std::shared_ptr<ImageDocument> document;
    // Declared after the document, so the window and its view go before the fixture lets go of the
    // document.
    std::unique_ptr<CanvasHostWindow> host;
};

// The stroke and the shadow reach beyond the given rectangle, and the fill is 70 % opaque. A
// repaint that covers just the rectangle, or leaves out what lies beneath it, therefore shows up
// in a comparison.
std::shared_ptr<ShapeGraphic> shadowedRectangle(const QRectF& rect) {
    auto shape = std::make_shared<RegularPolygonGraphic>();
    shape->setStrokeWidth(4);
    shape->updatePointsForRect(rect);
    shape->setStrokeColor(Color::rgb(0.1, 0.2, 0.8));
    shape->setFillColor(Color::rgb(1, 0.9, 0.2, 0.7));
    shape->setShadow(Platform::Shadow(QPointF(3, -3), 4, Color::rgb(0, 0, 0, 0.5)));
    return shape;
}

TEST_F(CanvasView, ActualSizeShowsWhatTheDocumentExports) {
    show(QSize(300, 200));
    auto arrow = std::make_shared<LineGraphic>();
    arrow->setPoints({{30, 30}, {250, 170}});
    arrow->setFirstHeadStyle(1);
    arrow->setStrokeWidth(5);
    arrow->setStrokeColor(Color::rgb(0.8, 0.1, 0.1));
    controller().addGraphic(shadowedRectangle(QRectF(60, 40, 120, 80)));
    controller().addGraphic(arrow);
    // Added last, so it lies above the others. It begins at x = 180, where the rectangle ends, and
    // so takes in part of that rectangle's stroke and shadow.
    auto blur = std::make_shared<FilterGraphic>();
    blur->updatePointsForRect(QRectF(180, 20, 90, 60));
    controller().addGraphic(blur);
    settle();

    const QRect canvas = view()->widgetRectForViewRect(controller().canvasRect()).toRect();
    // Confirms one widget pixel per canvas unit before the pixels are compared.
    ASSERT_EQ(canvas.size(), QSize(300, 200));
    // grab() has the widget paint itself afresh, so this checks the drawing itself; leftovers on
    // the display are a matter for the tests that read the screen.
    const Comparison c = compareWithExport(view()->grab().toImage(), canvas, *document);
    EXPECT_LE(c.worst, 3) << "at (" << c.worstAt.x() << ", " << c.worstAt.y() << ")";
    // All 576 pixels are still transparent in the export, as the objects keep clear of the
    // top-left corner.
    EXPECT_EQ(c.transparent, 24 * 24);
    EXPECT_EQ(c.checkered, c.transparent) << "only the checkerboard shows through";
}

// What the display shows after a drag made of partial repaints, read back from the X server.
TEST_F(CanvasView, PartialRepaintsLeaveTheDocumentAsExported) {
    show(QSize(300, 200));
    const auto moved = shadowedRectangle(QRectF(40, 40, 80, 60));
    controller().addGraphic(shadowedRectangle(QRectF(150, 100, 60, 50)));
    controller().addGraphic(moved);
    auto blur = std::make_shared<FilterGraphic>();
    blur->updatePointsForRect(QRectF(170, 30, 90, 60));
    controller().addGraphic(blur);
    // Being selected, the object has knobs that must be erased and drawn again along with it at
    // each move.
    controller().graphicsArrayController().setSelectedObjects({moved});
    settle();
    PaintRecorder recorder(view());
    // Settling after each move gives each one its own partial repaint. Together they shift the
    // object by 72 and 24, from x 40–120 to 112–192, so it ends up overlapping both the other
    // rectangle and the blur.
    for (int i = 0; i < 6; ++i) {
        moved->moveBy(QPointF(12, 4));
        settle();
    }
    // The export contains no knobs, so they must be gone from the display before the comparison.
    controller().clearSelection();
    settle();
    for (const QRect& rect : recorder.rects)
        ASSERT_NE(rect.size(), view()->size()) << "a whole repaint hides what partial ones do";
    // Reads the pixels really on the display. Asking the view to grab itself would paint
    // everything anew and hide anything the partial repaints left behind.
    const QImage screen = host->screen()->grabWindow(host->winId()).toImage();
    const QRect canvas = view()->widgetRectForViewRect(controller().canvasRect()).toRect();
    // The screen picture covers the whole window, so it is cut down to the view, whose coordinates
    // the canvas rectangle uses.
    const Comparison c = compareWithExport(
        screen.copy(QRect(view()->mapTo(host.get(), QPoint(0, 0)), view()->size())), canvas,
        *document);
    EXPECT_LE(c.worst, 3) << "at (" << c.worstAt.x() << ", " << c.worstAt.y() << ")";
}

// Snap guides are drawn over the kept frame: showing, moving and clearing one composes no
// object again, the guide shows in the accent colour, and once it is gone the display shows
// the document as exported.
TEST_F(CanvasView, SnapGuidesGoOverTheFrameWithoutComposingIt) {
    // A canvas larger than the view: the guides run over content from edge to edge.
    show(QSize(1000, 800));
    const QPointF middle = view()->viewPointForWidgetPoint(QPointF(400, 300));
    const auto a = shadowedRectangle(QRectF(middle.x() - 100, middle.y() - 60, 120, 80));
    const auto b = shadowedRectangle(QRectF(middle.x() + 10, middle.y() + 20, 60, 50));
    controller().addGraphic(a);
    controller().addGraphic(b);
    settle();
    // Taken once both objects have been drawn; any later increase comes from the guides.
    const int composed = view()->framesComposed();
    PaintRecorder recorder(view());
    // Each guide is painted before the next replaces it, so moving is covered as well as showing.
    // The last one, 30 to the right of the middle, stays and is sampled below.
    for (double dx : {-40.0, -20.0, 30.0}) {
        view()->setXSnap(ObjectSnap(*b, *a, middle.x() + dx, middle.x() + dx, true));
        settle();
    }
    // If nothing had been painted, an unchanged frame count would prove nothing.
    ASSERT_FALSE(recorder.rects.isEmpty()) << "the guides were painted";
    EXPECT_EQ(view()->framesComposed(), composed) << "a guide needs no object drawn again";
    const auto shownView = [&] {
        const QImage screen = host->screen()->grabWindow(host->winId()).toImage();
        return screen.copy(QRect(view()->mapTo(host.get(), QPoint(0, 0)), view()->size()));
    };
    const QColor accent = KRKThemeManager::sharedInstance().vistrelBlueColor();
    // The view's y runs up, so this point lies 150 below the middle, beneath both objects: a
    // begins at 60 below and b at 20 above. The guide is thus sampled over plain background.
    const QColor seen = shownView().pixelColor(
        view()->widgetPointForViewPoint(QPointF(middle.x() + 30, middle.y() - 150)).toPoint());
    // The differences of the three channels are added up here, and the bound of 60 is looser than
    // the 3 per channel used for the canvas.
    EXPECT_LE(std::abs(seen.red() - accent.red()) + std::abs(seen.green() - accent.green()) +
                  std::abs(seen.blue() - accent.blue()),
              60)
        << seen.name().toStdString();

    // No value means no guide. The pixels under it must come back from the kept frame, as the
    // unchanged count and the comparison with the export confirm.
    view()->setXSnap(std::nullopt);
    settle();
    EXPECT_EQ(view()->framesComposed(), composed);
    const QRect canvas = view()->widgetRectForViewRect(controller().canvasRect()).toRect();
    const Comparison c = compareWithExport(shownView(), canvas, *document);
    EXPECT_LE(c.worst, 3) << "at (" << c.worstAt.x() << ", " << c.worstAt.y() << ")";
}

// Scrolling moves drawn pixels and paints the new strips: the display still shows the
// document where it is.
TEST_F(CanvasView, AfterScrollingTheDisplayStillShowsTheDocument) {
    show(QSize(1200, 900));
    controller().addGraphic(shadowedRectangle(QRectF(300, 300, 200, 150)));
    auto blur = std::make_shared<FilterGraphic>();
    blur->updatePointsForRect(QRectF(450, 380, 150, 100));
    controller().addGraphic(blur);
    settle();
    QScrollBar* h = host->scrollView()->horizontalScrollBar();
    QScrollBar* v = host->scrollView()->verticalScrollBar();
    // The steps go right, back left and right again, each less than the size of the view, so part
    // of the old picture stays in view at every step. In sum they are 398 across and 99 down.
    for (const auto& [dx, dy] : {std::pair{137, 71}, std::pair{-40, 25}, std::pair{301, 3}}) {
        h->setValue(h->value() + dx);
        v->setValue(v->value() + dy);
        settle();
    }
    // Makes sure that the bar really moved; at the starting position the comparison would say
    // nothing about scrolling.
    ASSERT_GT(h->value(), 300);
    const QImage screen = host->screen()->grabWindow(host->winId()).toImage();
    const QImage shown =
        screen.copy(QRect(view()->mapTo(host.get(), QPoint(0, 0)), view()->size()));
    const QRect canvas = view()->widgetRectForViewRect(controller().canvasRect()).toRect();
    const Comparison c = compareWithExport(shown, canvas, *document);
    EXPECT_LE(c.worst, 3) << "at (" << c.worstAt.x() << ", " << c.worstAt.y() << ")";
}

TEST_F(CanvasView, MovingAnObjectRepaintsOnlyWhereItWasAndIs) {
    show(QSize(700, 500));
    std::vector<std::shared_ptr<ShapeGraphic>> others;
    // Twelve bystanders in a row at y = 400, well away from the path of the moved object; a
    // repaint reaching them fails the test.
    for (int i = 0; i < 12; ++i) {
        others.push_back(shadowedRectangle(QRectF(20 + 50 * i, 400, 30, 30)));
        controller().addGraphic(others.back());
    }
    const auto moved = shadowedRectangle(QRectF(100, 150, 80, 60));
    controller().addGraphic(moved);
    auto blur = std::make_shared<FilterGraphic>();
    blur->updatePointsForRect(QRectF(300, 150, 80, 60));
    blur->setBlurRadius(float(12 / 2.7));
    controller().addGraphic(blur);
    // A blur far from the movement, which must stay untouched, as opposed to the near one, whose
    // result depends on what moves up to it.
    auto farBlur = std::make_shared<FilterGraphic>();
    farBlur->updatePointsForRect(QRectF(550, 40, 80, 60));
    controller().addGraphic(farBlur);
    controller().graphicsArrayController().setSelectedObjects({moved});
    settle();

    PaintRecorder recorder(view());
    // Everything the object draws, stroke, shadow and selection knobs included, as one widget
    // rectangle. The 2 pixels on each side allow for rounding and smoothed edges.
    const auto areaOf = [&](const std::shared_ptr<ShapeGraphic>& object) {
        QRectF area;
        QList<QRectF> rects = object->dirtyRects();
        rects += object->dirtyKnobRectsWithTolerance(float(view()->knobRadiusTolerance()));
        for (const QRectF& r : rects)
            area = area.isNull() ? r : area.united(r);
        return view()->widgetRectForViewRect(area).toAlignedRect().adjusted(-2, -2, 2, 2);
    };
    // Has to be taken before the move, since it is computed from the object's present position.
    const QRect before = areaOf(moved);
    // Step by step towards the blur, as a drag moves it.
    for (int i = 0; i < 4; ++i)
        moved->moveBy(QPointF(25, 5));
    ASSERT_TRUE(waitUntil([&] { return !recorder.rects.isEmpty(); }));
    settle();
    const QRect after = areaOf(moved);
    const QRect blurArea = view()->widgetRectForViewRect(blur->dirtyRect()).toAlignedRect();
    // Uniting the two places also allows everything between them, so the positions passed on the
    // way count as expected.
    const QRegion allowed =
        QRegion(before.united(after)) + QRegion(blurArea.adjusted(-2, -2, 2, 2));
    QRegion painted;
    for (const QRect& rect : recorder.rects) {
        EXPECT_NE(rect.size(), view()->size()) << "the whole viewport was repainted";
        EXPECT_TRUE(allowed.contains(rect) || (QRegion(rect) - allowed).isEmpty())
            << "painted (" << rect.x() << ", " << rect.y() << ", " << rect.width() << ", "
            << rect.height() << ") beyond the moved object and its blur neighbour";
        painted += rect;
    }
    // The blur did not move itself, but its pixels are made from its surroundings, so it has to be
    // drawn again when something comes near.
    EXPECT_TRUE(painted.intersects(blurArea)) << "the blur within reach was not redrawn";
    EXPECT_FALSE(
        painted.intersects(view()->widgetRectForViewRect(farBlur->dirtyRect()).toAlignedRect()));
    // The two centres prove that the object was erased where it was and drawn where it is.
    EXPECT_TRUE(painted.contains(before.center()));
    EXPECT_TRUE(painted.contains(after.center()));
}

TEST_F(CanvasView, ScrollingPaintsOnlyTheExposedStrip) {
    show(QSize(2000, 1500));
    PaintRecorder recorder(view());
    QScrollBar* bar = host->scrollView()->horizontalScrollBar();
    // Without room to scroll, no strip would be exposed and the wait below would run out.
    ASSERT_GT(bar->maximum(), 100);
    bar->setValue(bar->value() + 40);
    ASSERT_TRUE(waitUntil([&] { return !recorder.rects.isEmpty(); }));
    settle();
    // Scrolling 40 to the right uncovers a strip 40 wide; a wider rectangle means that pixels
    // which could have been moved were drawn again.
    for (const QRect& rect : recorder.rects)
        EXPECT_LE(rect.width(), 40) << "more than the new strip was painted";
}

// A zoom step shows the frame kept in its own coordinates again: stepping back and forth
// composes nothing more, an object changed out of view shows changed once the zoom brings it
// in, knobs keep their size on the screen, and what shows is what a view composed afresh
// shows, at either zoom.
TEST_F(CanvasView, AZoomStepShowsTheKeptFrameAgain) {
    show(QSize(1000, 800));
    const QPointF middle = view()->viewPointForWidgetPoint(QPointF(400, 300));
    const auto a = shadowedRectangle(QRectF(middle.x() - 100, middle.y() - 60, 120, 80));
    // Just beyond the view's right edge at full size, in view at 80 %.
    const QPointF beyond = view()->viewPointForWidgetPoint(QPointF(view()->width() + 20, 300));
    const auto b = shadowedRectangle(QRectF(beyond.x(), beyond.y() - 40, 30, 40));
    controller().addGraphic(a);
    controller().addGraphic(b);
    settle();
    const auto shownView = [&] {
        settle();
        const QImage screen = host->screen()->grabWindow(host->winId()).toImage();
        return screen.copy(QRect(view()->mapTo(host.get(), QPoint(0, 0)), view()->size()))
            .convertToFormat(QImage::Format_ARGB32);
    };
    // Pictures of different sizes give 256, which also skips the loop, so no pixel outside the
    // smaller one is read.
    const auto worstDifference = [](const QImage& x, const QImage& y) {
        int worst = x.size() == y.size() ? 0 : 256;
        for (int row = 0; worst < 256 && row < x.height(); ++row)
            for (int column = 0; column < x.width(); ++column) {
                const QRgb p = x.pixel(column, row), q = y.pixel(column, row);
                worst = std::max({worst, std::abs(qRed(p) - qRed(q)),
                                  std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            }
        return worst;
    };
    // Drops what is kept and has the view draw again, giving the reference for the current zoom.
    // It replaces the frame under test, so the picture to be checked must be taken before this is
    // called.
    const auto afresh = [&] {
        view()->forceDirtyCache();
        return shownView();
    };

    // A first visit to each zoom may compose; the count that must hold still is taken after both
    // have been seen.
    for (double zoom : {0.8, 1.0}) {
        view()->zoomViewToAbsoluteScale(zoom);
        settle();
    }
    const int composed = view()->framesComposed();
    for (double zoom : {0.8, 1.0, 0.8, 1.0}) {
        view()->zoomViewToAbsoluteScale(zoom);
        settle();
    }
    EXPECT_EQ(view()->framesComposed(), composed) << "the frame held both zooms already";
    // The loop ended at 1.0, where view and export have the same size and can be compared pixel by
    // pixel.
    const QRect canvas = view()->widgetRectForViewRect(controller().canvasRect()).toRect();
    Comparison c = compareWithExport(shownView(), canvas, *document);
    EXPECT_LE(c.worst, 3) << "at (" << c.worstAt.x() << ", " << c.worstAt.y() << ")";

    // Moved at full size, while it is beyond the right edge. The kept frame must notice the change
    // although nothing visible was repainted.
    b->moveBy(QPointF(0, 60));
    settle();
    view()->zoomViewToAbsoluteScale(0.8);
    const QImage kept = shownView();
    EXPECT_GT(view()->framesComposed(), composed) << "what changed out of view is composed";
    EXPECT_LE(worstDifference(kept, afresh()), 3) << "the moved object shows where it is now";

    // The selection is made at 80 %, then the zoom goes to 100 % and back, so knobs left over from
    // the other zoom would show at the wrong size.
    controller().graphicsArrayController().setSelectedObjects({a});
    settle();
    view()->zoomViewToAbsoluteScale(1.0);
    settle();
    view()->zoomViewToAbsoluteScale(0.8);
    const QImage withKnobs = shownView();
    EXPECT_LE(worstDifference(withKnobs, afresh()), 3) << "knobs drawn at this zoom";
}

TEST_F(CanvasView, ZoomStepsAndLimits) {
    show(QSize(300, 200));
    struct Step {
        double from;
        std::function<void(EditorImageView&)> action;
        double to;
    };
    // A step is 0.2, so 0.95 becomes 1.15, while 0.25 would give 0.05 and is held at 0.1. The
    // slider is 1.0 at its middle and runs separately on each side: 0.5 gives 1 + 0.5 × 7 = 4.5,
    // and -0.5 gives 1 - 0.5 × 0.9 = 0.55. Text that is no number ends at the lower limit.
    const std::vector<Step> steps = {
        {0.95, [](EditorImageView& v) { v.zoomIn(); }, 1.15},
        {7.9, [](EditorImageView& v) { v.zoomIn(); }, 8.0},
        {8.0, [](EditorImageView& v) { v.zoomIn(); }, 8.0},
        {0.25, [](EditorImageView& v) { v.zoomOut(); }, 0.1},
        {1.0, [](EditorImageView& v) { v.zoomViewToAbsoluteScale(20); }, 8.0},
        {1.0, [](EditorImageView& v) { v.zoomViewToAbsoluteScale(0.01); }, 0.1},
        {1.0, [](EditorImageView& v) { v.setZoomSliderValue(0.5); }, 4.5},
        {1.0, [](EditorImageView& v) { v.setZoomSliderValue(-0.5); }, 0.55},
        {1.0, [](EditorImageView& v) { v.setZoomSliderValue(-1); }, 0.1},
        {1.0, [](EditorImageView& v) { v.setZoomAsString(QStringLiteral("250")); }, 2.5},
        {2.0, [](EditorImageView& v) { v.setZoomAsString(QStringLiteral("100%")); }, 1.0},
        {1.0, [](EditorImageView& v) { v.setZoomAsString(QStringLiteral("big")); }, 0.1},
    };
    for (const Step& s : steps) {
        // Each row sets its own starting zoom, so no row depends on the one before it.
        view()->zoomViewToAbsoluteScale(s.from);
        s.action(*view());
        EXPECT_NEAR(view()->zoomLevel(), s.to, 1e-9) << "from " << s.from;
    }
    // The text is rounded to a whole percentage.
    view()->zoomViewToAbsoluteScale(0.756);
    EXPECT_EQ(view()->zoomAsString(), QStringLiteral("76%"));
}

TEST_F(CanvasView, PixelSelectionsGetAntsButSmartMovePiecesDoNot) {
    show(QSize(300, 200));
    const QImage before = view()->grab().toImage();
    auto area = std::make_shared<SelectionGraphic>();
    area->updatePointsForRect(QRectF(40, 40, 100, 60));
    Platform::BezierPath outline;
    outline.path().addRect(QRectF(40, 40, 100, 60));
    area->setSrcPath(outline);
    controller().addSelectionGraphic(area);
    settle();
    EXPECT_TRUE(view()->selectionAntsDrawer().isShowing());
    const QImage shown = view()->grab().toImage();
    // Along the bottom edge the ants change the pixels; inside the area nothing changes.
    const QPoint edge = view()->widgetPointForViewPoint(QPointF(50, 40)).toPoint();
    // Three rows of 80 pixels are looked at, 240 in all, because the line may fall on either side
    // of the computed edge. More than 60 changed pixels are asked for, as the ants do not cover
    // every one.
    int changed = 0;
    for (int x = 0; x < 80; ++x)
        for (int dy = -1; dy <= 1; ++dy)
            changed += shown.pixel(edge + QPoint(x, dy)) != before.pixel(edge + QPoint(x, dy));
    EXPECT_GT(changed, 60) << "no ants along the selection's edge";
    const QPoint inside = view()->widgetPointForViewPoint(QPointF(90, 70)).toPoint();
    EXPECT_EQ(shown.pixel(inside), before.pixel(inside));
    controller().removeSelectionGraphics(controller().selectionsArray());
    auto piece = std::make_shared<SmartMoveGraphic>();
    piece->updatePointsForRect(QRectF(40, 40, 100, 60));
    // The piece has the same outline as the selection before it, so the missing ants come from its
    // kind and not from a missing path.
    piece->setSrcPath(outline);
    controller().addSelectionGraphic(piece);
    // repaint() paints before it returns, so the drawer's state can be read on the next line.
    view()->repaint();
    EXPECT_FALSE(view()->selectionAntsDrawer().isShowing());
}

TEST_F(CanvasView, ASelectionBeingDrawnHasLiveAntsAndALowToleranceOneRaisesTheWarning) {
    show(QSize(300, 200));
    Platform::BezierPath outline;
    outline.path().addRect(QRectF(40, 40, 100, 60));
    auto drawn = std::make_shared<SelectionGraphic>();
    drawn->updatePointsForRect(QRectF(40, 40, 100, 60));
    drawn->setSrcPath(outline);
    auto& tools = static_cast<ToolController&>(controller().toolController());
    // The selection is handed over as the one being drawn and is not added to the controller, so
    // the ants seen here come from the drawer alone.
    tools.setupTempDrawerForGraphic(drawn);
    view()->repaint();
    EXPECT_TRUE(view()->selectionAntsDrawer().isShowing())
        << "no ants while the selection is drawn";
    // A rectangle loses them on the first pass after its drawer goes; a freehand one keeps them.
    tools.clearTempDrawer();
    view()->repaint();
    EXPECT_FALSE(view()->selectionAntsDrawer().isShowing());
    // Both settings matter: with the lasso shape and while it is being created, the ants outlast
    // the drawer. Ending the creation below takes them away at the next paint.
    drawn->setSelectionShape(SelectionGraphic::LassoShape);
    drawn->setIsBeingCreated(true);
    tools.setupTempDrawerForGraphic(drawn);
    view()->repaint();
    tools.clearTempDrawer();
    view()->repaint();
    EXPECT_TRUE(view()->selectionAntsDrawer().isShowing()) << "the freehand loop lost its ants";
    drawn->setIsBeingCreated(false);
    view()->repaint();
    EXPECT_FALSE(view()->selectionAntsDrawer().isShowing());

    // With the Selection tool current, a snapped selection of low tolerance raises its warning.
    tools.setToolType(ShapeGraphic::ToolSelection);
    auto low = std::make_shared<SelectionGraphic>();
    low->updatePointsForRect(QRectF(60, 60, 2, 2));
    low->setSrcPath(outline);
    low->setSnappingEnabled(true);
    low->setLowTolerancePath(true);
    controller().addSelectionGraphic(low);
    view()->repaint();
    EXPECT_TRUE(tools.currentTool()->showLowToleranceWarning());
    // The warning follows what is on the canvas when it is painted, so it goes with the repaint
    // after the removal.
    controller().removeSelectionGraphics({low});
    view()->repaint();
    EXPECT_FALSE(tools.currentTool()->showLowToleranceWarning());
}

TEST_F(CanvasView, AWholeRepaintIsCutDownToTheContent) {
    show(QSize(300, 200));
    // An object reaching beyond the canvas, which stays as it is.
    controller().setIgnoreAutoExpandCanvas(true);
    // Spans x -20 to 10 and y 170 to 210, so it sticks out past the left edge at 0 and the top
    // edge at 200.
    const auto corner = shadowedRectangle(QRectF(-20, 170, 30, 40));
    controller().addGraphic(corner);
    ASSERT_EQ(document->canvasSize(), QSizeF(300, 200));
    QRectF hull(0, 0, 300, 200);
    for (const QRectF& dirty : corner->dirtyRects())
        hull = hull.united(dirty);
    // The expected rectangle is rounded outwards to whole units: a left edge of -25.5 becomes -26,
    // while a right edge of exactly 300 stays.
    EXPECT_EQ(view()->resizeDirtyRectToContentSize(),
              QRectF(QPointF(std::floor(hull.left()), std::floor(hull.top())),
                     QPointF(std::ceil(hull.right()), std::ceil(hull.bottom()))));
}

TEST_F(CanvasView, AResizeKeepsTheFlatPictureUntilItSettles) {
    show(QSize(300, 200));
    // The flat picture must exist before its builds are counted, or its first build would be taken
    // for a rebuild.
    ASSERT_TRUE(waitUntil([&] { return view()->hasFlatCache(); }));
    const int builds = view()->flatCacheBuilds();
    // Handling the events delivers each resize, and the forced repaint gives the view a reason to
    // rebuild while the resize is still going on.
    for (int width : {780, 760, 740}) {
        host->resize(width, 600);
        QApplication::processEvents();
        view()->repaint();
    }
    // Shows that the count below was really taken during the resize and not after it had settled.
    EXPECT_TRUE(view()->inLiveResize());
    EXPECT_EQ(view()->flatCacheBuilds(), builds);
    ASSERT_TRUE(waitUntil([&] { return !view()->inLiveResize(); }));
    settle();
    // Three changes of width lead to one rebuild, after the last.
    EXPECT_EQ(view()->flatCacheBuilds(), builds + 1);
}

TEST_F(CanvasView, ZoomCommandsAreEnabledWhereTheyCanChangeSomething) {
    show(QSize(300, 200));
    // 8 and 0.1 are the two ends of the zoom range, so at each end the command leading further out
    // of it is disabled.
    view()->zoomViewToAbsoluteScale(8);
    EXPECT_FALSE(view()->validateZoomAction(QStringLiteral("zoomIn:")));
    EXPECT_TRUE(view()->validateZoomAction(QStringLiteral("zoomOut:")));
    EXPECT_TRUE(view()->validateZoomAction(QStringLiteral("zoomToActualSize:")));
    view()->zoomViewToAbsoluteScale(0.1);
    EXPECT_FALSE(view()->validateZoomAction(QStringLiteral("zoomOut:")));
    view()->zoomToActualSize();
    EXPECT_FALSE(view()->validateZoomAction(QStringLiteral("zoomToActualSize:")));
    // Right after fitting, fitting again would change nothing.
    view()->zoomFitInWindow();
    EXPECT_FALSE(view()->validateZoomAction(QStringLiteral("zoomFitInWindow:")));
}

// The flat picture is made again only while the editor window is in front.
TEST_F(CanvasView, TheFlatPictureStaysWhileAnotherWindowIsInFront) {
    show(QSize(300, 200));
    ASSERT_TRUE(waitUntil([&] { return view()->hasFlatCache(); }));
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    // Depends on a window manager that activates the new window; until it does, the editor still
    // counts as being in front.
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &other; }))
        << "the window manager did not activate the other window";
    // The ordinary request is passed over while another window is active, whereas the forced one
    // below drops the picture regardless.
    view()->dirtyCache();
    EXPECT_TRUE(view()->hasFlatCache());
    view()->forceDirtyCache();
    EXPECT_FALSE(view()->hasFlatCache());
}

TEST_F(CanvasView, FitGivesTheCanvasAMarginAndNeverEnlarges) {
    show(QSize(1000, 600));
    view()->zoomFitInWindow();
    // The width decides: 1000 plus a margin of 50 has to fit into 800, which gives about 0.762,
    // shown as 76%.
    EXPECT_NEAR(view()->zoomLevel(), 800.0 / 1050, 1e-9);
    EXPECT_EQ(view()->zoomAsString(), QStringLiteral("76%"));
    EXPECT_TRUE(document->shouldAutoZoomToFit());
    EXPECT_TRUE(view()->isZoomedToFit());

    show(QSize(400, 300));
    document->setShouldAutoZoomToFit(true);
    view()->zoomViewToAbsoluteScale(0.5);
    view()->zoomToFitIfNecessary();
    // A canvas of 400 by 300 would fit into the view at more than full size, but fitting stops at
    // 1.0. Being held there, the view does not count as zoomed to fit.
    EXPECT_DOUBLE_EQ(view()->zoomLevel(), 1.0);
    EXPECT_FALSE(view()->isZoomedToFit());
}

TEST_F(CanvasView, TheFrameCentresTheCanvas) {
    show(QSize(300, 200));
    view()->zoomViewToAbsoluteScale(2);
    settle();
    ASSERT_EQ(view()->size(), QSize(800, 600));
    // At zoom 2 the 800 by 600 view shows 400 by 300 units. The canvas takes 300 by 200 of them,
    // and the 100 left over each way are split evenly, so the bounds start at -50, -50.
    EXPECT_EQ(view()->frameSizeInUnits(), QSizeF(400, 300));
    EXPECT_EQ(view()->boundsOrigin(), QPointF(-50, -50));
}

TEST_F(CanvasView, CtrlWheelKeepsThePointUnderThePointer) {
    show(QSize(2000, 1500));
    const QPointF pointer(310.5, 220);
    // Taken once, before any turn of the wheel, so a small drift at each step would add up and
    // exceed the one pixel allowed.
    QPointF canvasPoint = view()->viewPointForWidgetPoint(pointer);
    // 120 is one notch and multiplies the zoom by 1.1. The zoom goes 1.0, 1.1, 1.21, back to 1.0
    // with -240, and to 1.331 with 360.
    for (const int delta : {120, 120, -240, 360}) {
        const double before = view()->zoomLevel();
        QWheelEvent wheel(pointer, view()->mapToGlobal(pointer), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view(), &wheel);
        EXPECT_NEAR(view()->zoomLevel(), before * std::pow(1.1, delta / 120.0), 1e-6);
        const QPointF now = view()->widgetPointForViewPoint(canvasPoint);
        EXPECT_LE(std::abs(now.x() - pointer.x()), 1.0);
        EXPECT_LE(std::abs(now.y() - pointer.y()), 1.0);
    }
    EXPECT_FALSE(document->shouldAutoZoomToFit());
}

// Live objects are redrawn by their rectangles; the flat picture is made again only for
// changes of what it holds.
TEST_F(CanvasView, OnlyFlatChangesRemakeTheFlatPicture) {
    show(QSize(300, 200));
    ASSERT_TRUE(waitUntil([&] { return view()->hasFlatCache(); }));
    const int builds = view()->flatCacheBuilds();
    const auto live = shadowedRectangle(QRectF(20, 20, 50, 40));
    // Added and then moved, this object stays out of the flat picture, so neither change may cause
    // a build.
    controller().addGraphic(live);
    live->moveBy(QPointF(10, 0));
    settle();
    EXPECT_EQ(view()->flatCacheBuilds(), builds);
    // A pen stroke drawn into the image: the pen's vector setting is off.
    const ScopedBrushAsRaster raster;
    auto flat = std::make_shared<BrushGraphic>();
    flat->setPoints({{100, 100}, {180, 150}});
    controller().addGraphic(flat);
    settle();
    EXPECT_EQ(view()->flatCacheBuilds(), builds + 1);
    controller().removeFlatGraphic(flat);
    settle();
    EXPECT_EQ(view()->flatCacheBuilds(), builds + 2);
}

TEST_F(CanvasView, PanningAndEventPoints) {
    show(QSize(2000, 1500));
    QScrollBar* h = host->scrollView()->horizontalScrollBar();
    QScrollBar* v = host->scrollView()->verticalScrollBar();
    // Starting at 300 leaves room to scroll either way, so the expected shift is not cut off at an
    // end.
    h->setValue(300);
    v->setValue(300);
    const QPointF before = view()->viewPointForWidgetPoint(QPointF(0, 0));
    view()->setScrollSize(QSizeF(40, 25));
    const QPointF after = view()->viewPointForWidgetPoint(QPointF(0, 0));
    // Panning by 40 and 25 moves the content with the hand: the corner then shows a point 40
    // further left and, as y runs up, 25 higher.
    EXPECT_DOUBLE_EQ(after.x(), before.x() - 40);
    EXPECT_DOUBLE_EQ(after.y(), before.y() + 25);
    // Event points come out as whole canvas units, the nearest to the exact position, hence at
    // most 0.5 away.
    const QPointF p = view()->pointForEvent(QPointF(100.4, 50.6));
    EXPECT_EQ(p, QPointF(std::round(p.x()), std::round(p.y())));
    EXPECT_LE(std::abs(p.x() - view()->viewPointForWidgetPoint(QPointF(100.4, 50.6)).x()), 0.5);
}

TEST_F(CanvasView, APinchAddsToTheZoomWhereItHappens) {
    show(QSize(2000, 1500));
    // Switched on so that the last check can show that the pinch switches it off.
    document->setShouldAutoZoomToFit(true);
    const QPointF at(250, 180);
    const QPointF canvasPoint = view()->viewPointForWidgetPoint(at);
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2,
                              at, at, view()->mapToGlobal(at), 0.25, QPointF());
    QApplication::sendEvent(view(), &pinch);
    // The gesture's value is added to the zoom: 1.0 + 0.25.
    EXPECT_DOUBLE_EQ(view()->zoomLevel(), 1.25);
    const QPointF now = view()->widgetPointForViewPoint(canvasPoint);
    EXPECT_LE(std::abs(now.x() - at.x()), 1.0);
    EXPECT_LE(std::abs(now.y() - at.y()), 1.0);
    EXPECT_FALSE(document->shouldAutoZoomToFit());
}

TEST_F(CanvasView, ALiveZoomStretchesTheFlatPictureAndRebuildsItOnce) {
    show(QSize(300, 200));
    ASSERT_TRUE(waitUntil([&] { return view()->hasFlatCache(); }));
    const int builds = view()->flatCacheBuilds();
    // Two zooms in a row keep the live zoom going, and the repaint below must make do with the
    // picture built at scale 1.0.
    view()->zoomViewToAbsoluteScale(0.3);
    view()->zoomViewToAbsoluteScale(0.35);
    view()->repaint();
    EXPECT_EQ(view()->flatCacheBuilds(), builds) << "rebuilt during the zoom";
    EXPECT_DOUBLE_EQ(view()->flatCacheScale(), 1.0);
    ASSERT_TRUE(waitUntil([&] { return !view()->inLiveZoom(); }));
    ASSERT_TRUE(waitUntil([&] { return view()->hasFlatCache(); }));
    settle();
    EXPECT_EQ(view()->flatCacheBuilds(), builds + 1);
    // The new picture is built at twice the final zoom of 0.35, so its scale is not the zoom
    // itself.
    EXPECT_NEAR(view()->flatCacheScale(), 0.7, 1e-9);
}

} // namespace

namespace {

TEST_F(CanvasView, ADragHeldBeyondTheViewKeepsScrollingAndTheObjectFollows) {
    show(QSize(3000, 2000));
    QScrollBar* h = host->scrollView()->horizontalScrollBar();
    const QPointF grab(200, 200);
    const QPointF at = view()->viewPointForWidgetPoint(grab);
    // Centred on the canvas point under the press, so the press hits the object.
    const auto moved = shadowedRectangle(QRectF(at.x() - 40, at.y() - 30, 80, 60));
    controller().addGraphic(moved);
    controller().graphicsArrayController().setSelectedObjects({moved});
    settle();
    const double startX = moved->boundingBox().center().x();
    // The events go straight to the view and are handled before the call returns. The buttons are
    // those still held after the event, so a release passes none.
    const auto mouse = [&](QEvent::Type type, const QPointF& where, Qt::MouseButtons buttons) {
        QMouseEvent event(type, where, view()->mapToGlobal(where), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(view(), &event);
    };
    mouse(QEvent::MouseButtonPress, grab, Qt::LeftButton);
    mouse(QEvent::MouseMove, grab + QPointF(30, 0), Qt::LeftButton);
    // Held 30 pixels beyond the right edge, with no further pointer movement.
    const QPointF outside(view()->width() + 30, grab.y());
    mouse(QEvent::MouseMove, outside, Qt::LeftButton);
    const int first = h->value();
    ASSERT_TRUE(view()->isAutoscrolling());
    // No further event is sent, so these 150 pixels can only come from the view's own repeated
    // scrolling.
    ASSERT_TRUE(waitUntil([&] { return h->value() >= first + 5 * 30; }))
        << "scrolled from " << first << " to " << h->value();
    mouse(QEvent::MouseButtonRelease, outside, Qt::NoButton);
    EXPECT_FALSE(view()->isAutoscrolling()) << "the release stops the scrolling";
    const int stopped = h->value();
    settle();
    EXPECT_EQ(h->value(), stopped);
    // The object stays under the pointer: it moved by the pointer's way plus the scrolling.
    const double pointerWay = (outside.x() - grab.x()) / view()->zoomLevel();
    // In a view 800 wide at zoom 1, the pointer's way is 830 - 200 = 630, so the centre must have
    // moved at least 630 + 150 - 2 = 778.
    EXPECT_GE(moved->boundingBox().center().x() - startX, pointerWay + 5 * 30 - 2);

    // Back inside the view, the scrolling stops at once.
    const QPointF now = view()->viewPointForWidgetPoint(grab);
    const auto second = shadowedRectangle(QRectF(now.x() - 40, now.y() - 30, 80, 60));
    controller().addGraphic(second);
    controller().graphicsArrayController().setSelectedObjects({second});
    settle();
    mouse(QEvent::MouseButtonPress, grab, Qt::LeftButton);
    mouse(QEvent::MouseMove, grab + QPointF(30, 0), Qt::LeftButton);
    mouse(QEvent::MouseMove, QPointF(view()->width() + 20, 300), Qt::LeftButton);
    ASSERT_TRUE(view()->isAutoscrolling());
    mouse(QEvent::MouseMove, QPointF(view()->width() - 50, 300), Qt::LeftButton);
    EXPECT_FALSE(view()->isAutoscrolling());
    mouse(QEvent::MouseButtonRelease, QPointF(view()->width() - 50, 300), Qt::NoButton);
}

} // namespace

namespace {

TEST_F(CanvasView, AKnobDragShowsTheObjectsSizeBesideThePointer) {
    show(QSize(700, 500));
    const auto shape = shadowedRectangle(QRectF(100, 100, 80, 60));
    controller().addGraphic(shape);
    controller().graphicsArrayController().setSelectedObjects({shape});
    settle();
    // Searches the whole window by object name and skips hidden widgets, so a readout that is kept
    // but hidden counts as closed.
    const auto readout = [&]() -> QWidget* {
        for (QWidget* w : host->findChildren<QWidget*>(QStringLiteral("PixelInfoController")))
            if (w->isVisible())
                return w;
        return nullptr;
    };
    const auto mouse = [&](QEvent::Type type, const QPointF& where, Qt::MouseButtons buttons) {
        QMouseEvent event(type, where, view()->mapToGlobal(where), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(view(), &event);
    };
    // The lower right corner knob (the canvas's y runs up).
    const QPointF knob = view()->widgetPointForViewPoint(QPointF(180, 100));
    mouse(QEvent::MouseButtonPress, knob, Qt::LeftButton);
    mouse(QEvent::MouseMove, knob + QPointF(20, 10), Qt::LeftButton);
    // The widget's y runs down and the canvas's up, so this drags the corner outwards: 40 to the
    // right and 20 down.
    mouse(QEvent::MouseMove, knob + QPointF(40, 20), Qt::LeftButton);
    QWidget* shown = readout();
    ASSERT_NE(shown, nullptr) << "no readout during the knob drag";
    // The expected texts come from the size the object really has after the drag, not from the
    // pointer's way, so any adjustment of the drag does not matter.
    const QRectF box = shape->boundingBox();
    ASSERT_GT(box.width(), 80) << "the knob drag did not resize";
    const auto texts = shown->findChildren<QLabel*>();
    QStringList all;
    for (const QLabel* label : texts)
        all << label->text();
    // Formatted by the same function and document scale as the readout, so the test does not fix
    // the wording or the unit.
    EXPECT_TRUE(all.contains(PixelInfoController::textForPoints(box.width(), document->scale())))
        << all.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(all.contains(PixelInfoController::textForPoints(box.height(), document->scale())));
    mouse(QEvent::MouseButtonRelease, knob + QPointF(40, 20), Qt::NoButton);
    EXPECT_EQ(readout(), nullptr) << "the release closes the readout";
}

} // namespace

namespace {

TEST_F(CanvasView, AnEdgeDragRepaintsOnlyTheBandBetweenTheOutlines) {
    show(QSize(500, 400));
    CanvasMaskView* mask = controller().canvasMaskView();
    ASSERT_TRUE(mask);
    settle();
    // Watches the mask view, which draws the dimming, and not the image view beneath it.
    PaintRecorder recorder(mask);
    const QRectF start = mask->boundingBox();
    // Only the right edge moves, 30 units inwards; the other three stay where they were.
    mask->setLiveRect(QRectF(start.x(), start.y(), start.width() - 30, start.height()), QPointF());
    ASSERT_TRUE(waitUntil([&] { return !recorder.rects.isEmpty(); }));
    // Cut by 40 on each side, which is more than the 30 the edge moved, so this area lies within
    // both outlines with 10 pixels to spare.
    const QRect inside =
        view()->widgetRectForViewRect(start).toAlignedRect().adjusted(40, 40, -40, -40);
    // A small patch 20 pixels outside the lower right corner, dimmed before and after the move.
    const QRect beyond(view()->widgetRectForViewRect(start).toAlignedRect().bottomRight() +
                           QPoint(20, 20),
                       QSize(5, 5));
    for (const QRect& rect : recorder.rects) {
        EXPECT_FALSE(rect.intersects(inside)) << "the canvas inside both outlines was repainted";
        EXPECT_FALSE(rect.intersects(beyond)) << "the dimming beyond both outlines was repainted";
    }
    // Ends the live rectangle, so the mask is not left in the middle of a drag when the window is
    // torn down.
    mask->setLiveRect(std::nullopt);
}

} // namespace
