/*
 * Prepares movable pieces of an image against a fake canvas and checks their outlines, their text
 * and the bitmap cut from the parent. A piece looks up its detected object in the canvas's list,
 * gets a mask from the vision object, has the canvas trace it and leaves the outline on the
 * detected object, where a later piece finds it again. Objects lying inside the piece are traced
 * on another thread and their outlines appear through the event loop, so a test has to spin the
 * loop before reading them.
 */
#include "AnnotationTestSupport.h"
#include "ImageObjectsTestSupport.h"

#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/Annotations/SmartMoveCanvas.h"
#include "QuorbitEditor/Annotations/SmartMoveGraphic.h"
#include "QuorbitEditor/Annotations/tests/FakeVision.h"

#include <QPainter>

#include <QCoreApplication>
#include <QThread>

#include <atomic>

namespace {

// The canvas side: a list of detected objects, the stand-in facade and a tracing that gives
// the mask's bounding box, counting the threads it runs on.
class FakeCanvas : public SmartMoveCanvas {
public:
    std::shared_ptr<FakeVision> vision = std::make_shared<FakeVision>();
    QList<EUIObjectRef> list;
    // Raised from worker threads and read on the main one, hence atomic; mutable because the
    // tracing method is const.
    mutable std::atomic<int> tracesOffMain{0};

    std::shared_ptr<KRVVision> visorix() override { return vision; }
    QList<EUIObjectRef> parentListOfObjectsForGraphic(const SmartMoveGraphic&) override {
        return list;
    }
    std::optional<Platform::BezierPath>
    imagePathForCurrentEUIObject(const QImage& mask) const override {
        if (QThread::currentThread() != qApp->thread())
            ++tracesOffMain;
        // A default QRect is null, and uniting it with a pixel gives just that pixel, so the box
        // starts at the first visible pixel and not at the origin.
        QRect box;
        for (int y = 0; y < mask.height(); ++y)
            for (int x = 0; x < mask.width(); ++x)
                if (qAlpha(mask.pixel(x, y)) > 0)
                    box = box.united(QRect(x, y, 1, 1));
        return Platform::BezierPath::withRect(QRectF(box));
    }
};

QImage maskWithBox(const QRect& box) {
    QImage mask(100, 100, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    // The temporary painter ends with this statement, so painting is finished before the mask is
    // returned.
    QPainter(&mask).fillRect(box, Qt::black);
    return mask;
}

} // namespace

TEST(SmartMoveGraphic, PreparesItsOutlineAndThoseInsideOffTheMainThread) {
    auto canvas = std::make_shared<FakeCanvas>();
    auto own = std::make_shared<EUIObject>(1, QRectF(0, 0, 50, 50));
    auto inner = std::make_shared<EUIObject>(2, QRectF(10, 10, 5, 5));
    auto outside = std::make_shared<EUIObject>(3, QRectF(60, 60, 5, 5));
    canvas->list = {own, inner, outside};
    canvas->vision->addComponentMask(1, maskWithBox(QRect(0, 0, 50, 50)));
    canvas->vision->addComponentMask(2, maskWithBox(QRect(10, 10, 5, 5)));
    auto piece = std::make_shared<SmartMoveGraphic>(nullptr, QList<QPointF>{{0, 0}, {50, 50}}, own);
    // The piece covers (0, 0) to (50, 50): the object at (60, 60) lies outside, and the piece's
    // own object is left out although its box fits.
    EXPECT_EQ(piece->euiObjectsOnGraphic(canvas->list), QList<EUIObjectRef>{inner});

    bool finished = false;
    // The piece's own outline is ready when this returns. The callback captures a local by
    // reference, so the test must not leave this scope normally before it has fired.
    piece->setUpGraphicWithImageController(canvas, [&] { finished = true; });
    ASSERT_TRUE(piece->srcPath());
    EXPECT_EQ(piece->srcPath()->bounds(), QRectF(0, 0, 50, 50));
    // Published on the main thread: not before the event loop runs.
    EXPECT_FALSE(inner->componentPath());
    ASSERT_TRUE(spinUntil([&] { return finished; }));
    ASSERT_TRUE(inner->componentPath());
    EXPECT_EQ(inner->componentPath()->bounds(), QRectF(10, 10, 5, 5));
    EXPECT_FALSE(outside->componentPath());
    // One trace off the main thread, for the inner object: the piece's own was done on the main
    // thread and the outside one not at all.
    EXPECT_EQ(canvas->tracesOffMain.load(), 1);

    // A second piece for the same object reuses the outline and asks nothing.
    const int queries = canvas->vision->queryCount();
    auto again = std::make_shared<SmartMoveGraphic>(nullptr, QList<QPointF>{{0, 0}, {50, 50}}, own);
    again->setUpGraphicWithImageController(canvas);
    EXPECT_EQ(canvas->vision->queryCount(), queries);
    ASSERT_TRUE(again->srcPath());

    // An object outside the list gives no outline.
    auto stranger =
        std::make_shared<SmartMoveGraphic>(nullptr, QList<QPointF>{{0, 0}, {5, 5}},
                                           std::make_shared<EUIObject>(9, QRectF(0, 0, 5, 5)));
    // Object 9 is missing from the canvas's list, so setting up ends without an outline.
    stranger->setUpGraphicWithImageController(canvas);
    EXPECT_FALSE(stranger->srcPath());
}

TEST(SmartMoveGraphic, TextPieces) {
    auto canvas = std::make_shared<FakeCanvas>();
    auto text = std::make_shared<EUIObject>(4, QRectF(5, 5, 30, 10));
    text->setText(QStringLiteral("Save"));
    canvas->vision->addTextObject(text);
    // Starts without text. The vision object knows a text object with the same number and box, and
    // setting up the piece is expected to bring "Save" over to this one.
    auto detected = std::make_shared<EUIObject>(4, QRectF(5, 5, 30, 10));
    canvas->list = {detected};
    auto piece =
        std::make_shared<SmartMoveGraphic>(nullptr, QList<QPointF>{{5, 5}, {35, 15}}, detected);
    piece->setUpGraphicWithImageController(canvas);
    ASSERT_TRUE(piece->srcPath());
    // No mask was registered for object 4, so the outline is the object's box.
    EXPECT_EQ(piece->srcPath()->bounds(), QRectF(5, 5, 30, 10));
    EXPECT_TRUE(detected->containsText());
    EXPECT_EQ(detected->text(), QStringLiteral("Save"));
    EXPECT_TRUE(piece->hasDoubleClickCursor());
    EXPECT_EQ(piece->moveGraphicFriction(), 3);
    EXPECT_TRUE(piece->canReplaceEntireGraphic());
    EXPECT_FALSE(piece->allowsUndo());

    // An empty rectangle gives a null pointer rather than a piece without area.
    EXPECT_FALSE(SmartMoveGraphic::pieceWithRect(QRectF(), true));
    const auto made = SmartMoveGraphic::pieceWithRect(QRectF(1, 2, 3, 4), true);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->points(), (QList<QPointF>{{1, 2}, {4, 6}}));
    EXPECT_TRUE(made->euiObject()->containsText());
}

TEST(SmartMoveGraphic, CutOutComesFromTheParentAsShownAndHitsAnywhereInItsBox) {
    // A 10 × 10 image shown at 20 × 20: left half red, right half blue.
    QImage pixels(10, 10, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::blue);
    QPainter(&pixels).fillRect(0, 0, 5, 10, Qt::red);
    // Centred on (10, 10), the image covers (0, 0) to (20, 20), two units to a pixel.
    auto parent = ImageGraphic::graphicWithImage(*AnnotationImage::fromBitmap(pixels),
                                                 QPointF(10, 10), QSizeF(20, 20), 0);
    ASSERT_TRUE(parent->isScaled());
    // A triangle over the parent's right half, from (10, 0) to (20, 20).
    auto piece =
        std::make_shared<SmartMoveGraphic>(parent, QList<QPointF>{{10, 0}, {20, 20}},
                                           std::make_shared<EUIObject>(1, QRectF(10, 0, 10, 20)));
    Platform::BezierPath triangle;
    triangle.moveTo(QPointF(10, 0));
    triangle.lineTo(QPointF(20, 0));
    triangle.lineTo(QPointF(20, 20));
    triangle.closePath();
    // At a given x the triangle reaches up to y = 2 × (x - 10). At x = 11 that is 2, so (11, 18)
    // used below lies in the box but outside the outline.
    piece->setSrcPath(triangle);
    EXPECT_EQ(piece->boundsLocalizedToParent(), QRectF(10, 0, 10, 20));
    const auto bitmap = piece->createNewImageFromParent();
    ASSERT_TRUE(bitmap);
    // Canvas y runs up and image rows run down. Pixel (8, 17) is therefore near (18.5, 2.5),
    // inside the triangle, and pixel (1, 2) near (11.5, 17.5), outside it. The size is the one
    // shown, 10 × 20, not the 5 × 10 source pixels.
    const QImage cut = bitmap->image();
    ASSERT_EQ(cut.size(), QSize(10, 20));
    // Inside the triangle (bottom right, image rows downwards): the parent's blue.
    EXPECT_EQ(cut.pixel(8, 17), qRgb(0, 0, 255));
    // Outside it (top left): transparent.
    EXPECT_EQ(qAlpha(cut.pixel(1, 2)), 0);
    // The box, not the outline, is hit.
    EXPECT_TRUE(piece->hitTest(QPointF(11, 18), 0));
    EXPECT_FALSE(piece->hitTest(QPointF(25, 5), 0));
    // The argument is ignored: even a null rectangle gives the stored outline.
    EXPECT_EQ(piece->pathForRect(QRectF())->bounds(), triangle.bounds());
}
