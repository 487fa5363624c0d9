/*
 * Paints small pictures in memory, hands them to KRVVision with a scale and settings, and compares
 * the returned objects, masks, fills and callback records with values worked out by hand. ImageOf
 * wraps the pixels, Events collects the callbacks, and SpinUntil runs the main loop for calls that
 * answer later. Several tests reuse one facade on purpose, because stored objects, running
 * identifiers, the kept Lab picture and the cancel token carry over between calls, so the order of
 * statements matters there. The tests that wait for later answers need a QCoreApplication and have
 * to run on its thread.
 */
#include "Libraries/Visorix/AutoSimplify.h"
#include "Libraries/Visorix/KRVVision.h"
#include "Libraries/Visorix/Shared/Common/ImageUtilities.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QThread>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using KRVV::Common::FinishState;
using VisionImageBridge::cvMat8UC4WithScale;

namespace {

// A default QSizeF counts as empty, so without a second argument one point equals one pixel.
// Passing a size separates the two, which makes it possible to build a picture of 10 x 10 points
// that holds no pixels.
Platform::Image ImageOf(const QImage& pixels, QSizeF points = {}) {
    const QSizeF size = points.isEmpty() ? QSizeF(pixels.size()) : points;
    return Platform::Image(size, {Platform::Bitmap(pixels, size)});
}

// A flat screen: white with a red button, a blue panel and a small green square.
QImage Screen() {
    QImage image(300, 200, QImage::Format_RGBA8888);
    image.fill(Qt::white);
    QPainter p(&image);
    // Coordinates count from the top left and the far edge is exclusive: the button covers x 10 to
    // 49 and y 10 to 29. Expected rectangles, areas and probe pixels in the tests below are
    // derived from these three rectangles.
    p.fillRect(10, 10, 40, 20, QColor(200, 0, 0));
    p.fillRect(100, 50, 60, 60, QColor(0, 0, 200));
    p.fillRect(200, 150, 10, 10, QColor(0, 150, 0));
    return image;
}

// Records the callbacks of an operation so that their number, order and final state can be checked
// afterwards. The returned lambdas hold a pointer to this object, so it has to stay in place and
// outlive the operation they are given to.
struct Events {
    int starts = 0;
    std::vector<float> percents;
    // Kept as a list rather than as the last state, so comparing with a one-element vector also
    // shows that finish was reported exactly once.
    std::vector<FinishState> finishes;
    KRVVision::StartCallback start() {
        return [this] { ++starts; };
    }
    KRVVision::ProgressCallback progress() {
        return [this](unsigned, unsigned, float p) { percents.push_back(p); };
    }
    KRVVision::FinishCallback finish() {
        return [this](FinishState s) { finishes.push_back(s); };
    }
};

} // namespace

// Covers the way into OpenCV and back. The matrix has the channel order red, green, blue, alpha,
// not OpenCV's usual blue first, and its row 0 is the top row of the picture.
TEST(VisionBridge, ScaleTopRowPremultipliedAlphaAndChannels) {
    QImage pixels(100, 50, QImage::Format_RGBA8888);
    pixels.fill(QColor(255, 255, 255, 128));
    pixels.setPixelColor(0, 0, QColor(255, 0, 0));
    // 100 x 50 points at scale 2 give 200 columns and 100 rows. The one red pixel at the top left
    // must still be pure red at (0, 0) after enlarging.
    const cv::Mat at2 = cvMat8UC4WithScale(ImageOf(pixels), 2.0);
    ASSERT_EQ(at2.rows, 100);
    ASSERT_EQ(at2.cols, 200);
    EXPECT_EQ(at2.at<cv::Vec4b>(0, 0), cv::Vec4b(255, 0, 0, 255));
    // Row 50, column 100 lies far from the red corner, so it shows plain half-transparent white:
    // 255 * 128 / 255 = 128 in each colour channel, equal to the alpha.
    const cv::Vec4b half = at2.at<cv::Vec4b>(50, 100);
    EXPECT_EQ(half[3], 128);
    EXPECT_EQ(half[0], half[3]) << "colours are premultiplied";

    EXPECT_EQ(VisionImageBridge::newImageFromCVMat(cv::Mat(3, 4, CV_8UC1, cv::Scalar(9))).format(),
              QImage::Format_Grayscale8);
    const QImage rgba = VisionImageBridge::newImageFromCVMat(cv::Mat(3, 4, CV_8UC4, cv::Scalar(9)));
    EXPECT_EQ(rgba.format(), QImage::Format_RGBA8888_Premultiplied);
    // cv::Mat takes rows before columns, while QSize takes width before height, so 3 rows of 4
    // columns become 4 x 3.
    EXPECT_EQ(rgba.size(), QSize(4, 3));
    EXPECT_TRUE(VisionImageBridge::newImageFromCVMat(cv::Mat()).isNull());
    EXPECT_TRUE(cvMat8UC4WithScale(Platform::Image(), 1.0).empty());
    EXPECT_EQ(VisionImageBridge::imageWithCVMat(at2).size(), QSizeF(200, 100))
        << "the point size is the pixel size";
}

TEST(VisionFacade, RectangleConversions) {
    // The rectangle is divided by the scale and turned to count y from the bottom: x = 20 / 2 =
    // 10, size 40 / 2 by 30 / 2, and y = 100 - (10 + 30) / 2 = 80. The last argument is therefore
    // the picture height after the division by the scale.
    EXPECT_EQ(KRVVision::scaleRect({20, 10, 40, 30}, 2, 100), QRectF(10, 80, 20, 15));
    // Each part loses its fraction separately and nothing is rounded up: 3.9 wide becomes 3, not
    // 4.
    EXPECT_EQ(KRVVision::qtRectToCVRect({1.9, 2.9, 3.9, 4.9}), cv::Rect(1, 2, 3, 4));
    KRVV::Common::ImageComponent<uchar>::ElementList elements;
    // Two opposite corners are enough to span the box. Both pixels belong to it, so the width is
    // 59 - 20 + 1 = 40 and the height 39 - 10 + 1 = 30. With a picture height of 200 / 2 = 100
    // this is the same rectangle as in the first check.
    elements.emplace_back(cv::Point(20, 10), cv::Scalar_<uchar>());
    elements.emplace_back(cv::Point(59, 39), cv::Scalar_<uchar>());
    const KRVV::Common::ImageComponent<uchar> component(7, {300, 200}, std::move(elements),
                                                        nullptr);
    const auto object = KRVVision::objectForComponent(component, 2);
    EXPECT_EQ(object->rect(), QRectF(10, 80, 20, 15));
    EXPECT_EQ(object->uniqueIdentifier(), 7u);
}

TEST(VisionFacade, IdentifiersRunOnAndTextRegionsAreFoundFirst) {
    KRVVision vision;
    Events events;
    const Platform::Image screen = ImageOf(Screen());
    // The region is given with y from the top and encloses the green square (200 to 209, 150 to
    // 159), which is then not reported on its own. Its starting identifier 0 is replaced during
    // the call.
    auto text = std::make_shared<EUIObject>(0, QRectF(195, 145, 30, 30));
    text->setText("OK");
    const auto first = vision.generateEUIObjectsFromImage(screen, 1, {text}, 5, events.start(),
                                                          events.progress(), events.finish());
    ASSERT_EQ(first.size(), 3);
    EXPECT_EQ(events.starts, 1);
    EXPECT_EQ(events.finishes, std::vector<FinishState>{FinishState::Finished});
    // Results count y from the bottom: the button starts at 200 - 10 - 20 = 170, and the text
    // region moves from 145 to 200 - 145 - 30 = 25.
    EXPECT_EQ(first[0]->rect(), QRectF(10, 170, 40, 20));
    EXPECT_EQ(first[0]->uniqueIdentifier(), 0u);
    EXPECT_EQ(first[1], text) << "sorted by area: 40x20 < 30x30 < 60x60";
    // Detected shapes get their numbers first, 0 and 1, and the text region follows with 2,
    // although sorting by area (800, 900, 3600) puts it in the middle of the list. An identifier
    // is thus no index into the result.
    EXPECT_EQ(text->uniqueIdentifier(), 2u);
    EXPECT_EQ(text->rect(), QRectF(195, 25, 30, 30)) << "changed in place, flipped";
    EXPECT_EQ(first[2]->uniqueIdentifier(), 1u);
    // This is the next free identifier, one above the highest one given out.
    EXPECT_EQ(vision.maxCompID(), 3);

    // Object 1 is the blue panel. Its mask has the size of the whole picture, so it can be probed
    // with screen coordinates: (120, 70) is inside the panel and (5, 5) is background.
    const QImage mask = vision.imageRefObjectAtID(1)->imageRef();
    ASSERT_EQ(mask.size(), QSize(300, 200));
    EXPECT_EQ(qGray(mask.pixel(120, 70)), 255);
    EXPECT_EQ(qGray(mask.pixel(5, 5)), 0);
    EXPECT_EQ(vision.imageRefObjectAtID(2), text);
    EXPECT_EQ(vision.imageRefObjectAtID(99), nullptr);

    // The same facade continues counting at 3, so objects from both runs can be looked up side by
    // side without their numbers colliding.
    const auto second = vision.generateEUIObjectsFromImage(screen, 1, {}, 5);
    ASSERT_EQ(second.size(), 3) << "the green square is no longer ignored";
    EXPECT_EQ(second[0]->uniqueIdentifier(), 3u);
    EXPECT_EQ(second[2]->uniqueIdentifier(), 5u);
    EXPECT_NE(vision.imageRefObjectAtID(0), nullptr) << "earlier detections stay until a clear";

    vision.clearInternalObjects();
    EXPECT_EQ(vision.imageRefObjectAtID(0), nullptr);
    EXPECT_EQ(vision.imageRefObjectAtID(2), nullptr);
    // Clearing drops the objects but not the counter, so an identifier held from before the clear
    // cannot come to mean a newer object.
    EXPECT_EQ(vision.maxCompID(), 6);

    KRVVision other;
    EXPECT_EQ(other.imageRefObjectAtID(3), nullptr) << "each facade keeps its own objects";
}

TEST(VisionFacade, ErrorsAreReportedAsFailedAndGiveEmptyResults) {
    KRVVision vision;
    const Platform::Image screen = ImageOf(Screen());
    // A tolerance of 0 is refused. The caller learns of it through an empty list and a Failed
    // state, not through an exception.
    Events badTolerance;
    EXPECT_TRUE(vision
                    .generateEUIObjectsFromImage(screen, 1, {}, 0, badTolerance.start(),
                                                 badTolerance.progress(), badTolerance.finish())
                    .isEmpty());
    EXPECT_EQ(badTolerance.finishes, std::vector<FinishState>{FinishState::Failed});

    // Having no picture is not treated as an error here: the list is empty, yet the operation ends
    // as Finished. Callers cannot tell failure from an empty list alone and need the state.
    Events noImage;
    EXPECT_TRUE(vision
                    .generateEUIObjectsFromImage(Platform::Image(), 1, {}, 5, noImage.start(),
                                                 noImage.progress(), noImage.finish())
                    .isEmpty());
    EXPECT_EQ(noImage.finishes, std::vector<FinishState>{FinishState::Finished});

    // Calls without callbacks report a refusal through a null mask: first a point left of the
    // picture, then a tolerance of 150, then no picture at all.
    EXPECT_TRUE(vision.selectionMaskForLocalColorAtPoint({-1, 0}, screen, 1, 5).isNull());
    EXPECT_TRUE(vision.selectionMaskForGlobalColorAtPoint({5, 5}, screen, 1, 150).isNull());
    EXPECT_TRUE(vision.selectionMaskForLocalColorAtPoint({5, 5}, Platform::Image(), 1, 5).isNull());

    Events lasso;
    // The mask is 10 x 10 while the screen is 300 x 200. The sizes must agree, so both the lasso
    // selection and the fill below refuse the pair.
    QImage smallMask(10, 10, QImage::Format_RGBA8888);
    smallMask.fill(Qt::white);
    EXPECT_TRUE(
        vision
            .selectionMaskForLocalColorAroundLassoSelectionMask(
                ImageOf(smallMask), screen, 5, lasso.start(), lasso.progress(), lasso.finish())
            .isNull());
    EXPECT_EQ(lasso.finishes, std::vector<FinishState>{FinishState::Failed});

    EXPECT_TRUE(vision.filledImageWithExpandedLingo(screen, ImageOf(smallMask), 1)
                    .representations()
                    .isEmpty());
}

// The wand keeps the Lab picture of the last image it read; a picture with other pixels, or
// the same one at another scale, is converted anew.
TEST(VisionFacade, TheWandsKeptLabPictureFollowsThePixelsAndTheScale) {
    // Counts pixels brighter than the middle, so the soft edge of an enlarged mask is split at
    // half strength instead of being counted in full.
    const auto selected = [](const QImage& mask) {
        int count = 0;
        for (int y = 0; y < mask.height(); ++y)
            for (int x = 0; x < mask.width(); ++x)
                count += qGray(mask.pixel(x, y)) > 127;
        return count;
    };
    // The wider button spans x 10 to 69 and still ends before the panel at x = 100, so the
    // selected area grows from 800 to 1200 pixels without touching another shape.
    QImage wider = Screen();
    {
        QPainter painter(&wider);
        painter.fillRect(10, 10, 60, 20, QColor(200, 0, 0));
    }
    struct Step {
        const char* what;
        QImage pixels;
        double scale;
        bool global;
        int expected;
        int slack; // the smoothed edge of a scaled picture
    } steps[] = {
        {"the red button", Screen(), 1, false, 40 * 20, 0},
        {"a new picture with the same pixels", Screen(), 1, false, 40 * 20, 0},
        {"the button drawn wider", wider, 1, false, 60 * 20, 0},
        {"the wider button at twice the scale", wider, 2, false, 120 * 40, 400},
        {"the first picture again, every red pixel", Screen(), 1, true, 40 * 20, 0},
    };
    // One facade serves all the steps, so each step begins with the picture kept from the step
    // before. With a new facade per step a stale picture could not show up.
    KRVVision vision;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const Platform::Image image = ImageOf(step.pixels);
        // The point is given in scaled pixels. At scale 2, (20, 15) becomes (40, 30), which lies
        // inside the button now spanning x 20 to 139 and y 20 to 59, or 120 * 40 = 4800 pixels.
        const QPointF at(20 * step.scale, 15 * step.scale);
        const QImage mask =
            step.global ? vision.selectionMaskForGlobalColorAtPoint(at, image, step.scale, 5)
                        : vision.selectionMaskForLocalColorAtPoint(at, image, step.scale, 5);
        ASSERT_FALSE(mask.isNull());
        EXPECT_NEAR(selected(mask), step.expected, step.slack);
        // Asked again for the very same image, the kept picture gives the same mask.
        EXPECT_NEAR(selected(vision.selectionMaskForLocalColorAtPoint(at, image, step.scale, 5)),
                    step.global ? 40 * 20 : step.expected, step.slack);
    }
}

TEST(VisionFacade, AScaleThatWouldMakeTheImageLargerThanTheLimitsFailsBeforeAnyMatrixIsMade) {
    // 100 x 100 at 300 is 30,000 x 30,000 pixels: 3.6 GB of matrix.
    KRVVision vision;
    QImage pixels(100, 100, QImage::Format_RGBA8888);
    pixels.fill(Qt::white);
    const Platform::Image image = ImageOf(pixels);
    // The conversion itself throws. The facade calls after it must turn this into their own empty
    // answer: a null mask, an image without representations, a tolerance of 0 or a Failed state.
    // The point (5, 5) and tolerance 5 are valid, as the last check shows, so the scale is the
    // reason for the refusal.
    EXPECT_THROW(cvMat8UC4WithScale(image, 300), std::length_error);
    EXPECT_TRUE(vision.selectionMaskForLocalColorAtPoint({5, 5}, image, 300, 5).isNull());
    EXPECT_TRUE(vision.selectionMaskForGlobalColorAtPoint({5, 5}, image, 300, 5).isNull());
    EXPECT_TRUE(vision.filledImageWithLingo(image, image, 300).representations().isEmpty());
    EXPECT_TRUE(vision.filledImageWithExpandedLingo(image, image, 300).representations().isEmpty());
    EXPECT_EQ(vision.smartMoveAutoToleranceForImage(image, 1e6), 0.0);
    Events moves;
    EXPECT_TRUE(vision
                    .generateEUIObjectsFromImage(image, 300, {}, 5, moves.start(), moves.progress(),
                                                 moves.finish())
                    .isEmpty());
    EXPECT_EQ(moves.finishes, std::vector<FinishState>{FinishState::Failed});
    // The facade still answers at a scale within the limits.
    EXPECT_FALSE(vision.selectionMaskForLocalColorAtPoint({5, 5}, image, 2, 5).isNull());
}

TEST(VisionFacade, MasksFillsAndToleranceProposals) {
    KRVVision vision;
    const Platform::Image screen = ImageOf(Screen());
    // The fractional point falls inside the blue panel. The panel ends at (159, 109), so that
    // pixel must be selected and (160, 110), one step further on the diagonal, must not.
    const QImage wand = vision.selectionMaskForLocalColorAtPoint({120.9, 70.2}, screen, 1, 5);
    ASSERT_EQ(wand.size(), QSize(300, 200));
    EXPECT_EQ(qGray(wand.pixel(159, 109)), 255);
    EXPECT_EQ(qGray(wand.pixel(160, 110)), 0);
    // The global pick starts from white at the top left and reaches the opposite corner, while the
    // red button at (20, 20) stays out.
    const QImage global = vision.selectionMaskForGlobalColorAtPoint({5, 5}, screen, 1, 5);
    EXPECT_EQ(qGray(global.pixel(299, 199)), 255);
    EXPECT_EQ(qGray(global.pixel(20, 20)), 0);

    QImage hole(300, 200, QImage::Format_RGBA8888);
    hole.fill(Qt::black);
    // The painter is a temporary that ends with this statement, so the mask is complete before it
    // is wrapped. White marks the 2 x 2 pixels to fill, in the middle of the green square.
    QPainter(&hole).fillRect(205, 155, 2, 2, Qt::white);
    const Platform::Image filled = vision.filledImageWithExpandedLingo(screen, ImageOf(hole), 2);
    EXPECT_EQ(filled.size(), QSizeF(600, 400));
    EXPECT_EQ(vision.expandedFillImageRef().size(), QSize(600, 400));
    // The expanded fill leaves its picture, 600 x 400 at scale 2, in the facade. The plain fill
    // that follows must not replace it, so the content is compared with this earlier copy.
    const QImage before = vision.expandedFillImageRef();
    vision.filledImageWithLingo(screen, ImageOf(hole), 1);
    EXPECT_EQ(vision.expandedFillImageRef(), before);

    // One-colour pictures leave the proposal depending on the colour alone. Opaque and fully
    // transparent black give 4.25 and 5.0, so the alpha takes part in the result.
    struct Case {
        QColor colour;
        double expected;
    } cases[] = {{QColor(0, 0, 0), 4.25}, {QColor(255, 255, 255), 2.0}, {QColor(0, 0, 0, 0), 5.0}};
    for (const auto& c : cases) {
        QImage uniform(8, 8, QImage::Format_RGBA8888);
        uniform.fill(c.colour);
        EXPECT_NEAR(vision.smartMoveAutoToleranceForImage(ImageOf(uniform), 1), c.expected, 1e-5)
            << c.colour.name(QColor::HexArgb).toStdString();
    }
}

TEST(VisionFacade, CancelReachesOnlyTheNewestOperationOnce) {
    KRVVision vision;
    // Cancelling before any operation has been set up must be harmless and must not create a
    // token.
    vision.cancelKRVVOperation();
    EXPECT_FALSE(vision.currentToken().has_value());

    Events events;
    const auto params =
        vision.setUpSmartMoveParameters({}, events.start(), events.progress(), events.finish());
    // This is a copy of the token, yet it reports the cancel requested through the facade
    // afterwards, so copies share one state. That is how work already holding a token hears of the
    // cancel.
    const auto older = params.token;
    vision.cancelKRVVOperation();
    vision.cancelKRVVOperation();
    EXPECT_TRUE(older.Cancelled());
    // Setting up the next operation replaces the token. If the cancelled one were reused, the new
    // operation would be stopped before it began.
    vision.setUpSmartMoveParameters({}, {}, {}, {});
    EXPECT_FALSE(vision.currentToken()->Cancelled()) << "a new operation has a new token";

    // A cancel from the start callback stops the detection; it still answers with a list.
    KRVVision cancelling;
    // The start callback runs inside the call, before the detection, which makes it a repeatable
    // moment for cancelling without a second thread.
    Events cancelled;
    const auto objects = cancelling.generateEUIObjectsFromImage(
        ImageOf(Screen()), 1, {}, 5, [&] { cancelling.cancelKRVVOperation(); },
        cancelled.progress(), cancelled.finish());
    EXPECT_TRUE(objects.isEmpty());
    EXPECT_EQ(cancelled.finishes, std::vector<FinishState>{FinishState::Cancelled});
}

namespace {
// Runs the main loop until the condition holds (a guard ends a hung run, not a timing check).
template <typename F> bool SpinUntil(F condition) {
    QElapsedTimer guard;
    guard.start();
    // Each round handles pending events for at most about 20 ms, so the condition is looked at
    // often. Callbacks queued to the main thread arrive only while its events are being processed;
    // merely sleeping here would wait in vain.
    while (!condition() && guard.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Evaluated once more, so a condition that became true in the last round before the limit
    // still counts.
    return condition();
}
} // namespace

TEST(VisionDominantColoursFacade, ReductionCountsAndDelivery) {
    // Fixes the start of OpenCV's random numbers for repeatable runs. The generator belongs to the
    // calling thread, so work on other threads is not covered.
    cv::theRNG().state = 3;
    QImage wide(2880, 4, QImage::Format_RGBA8888);
    wide.fill(Qt::red);
    // 2880 points become 720 x 1 pixels: 720 colours can be found, 721 cannot.
    EXPECT_EQ(KRVVision::internalFindDominantColorsOfImage(4, ImageOf(wide)).size(), 4);
    // Unreduced, the picture would have 2880 * 4 = 11520 pixels, enough for 721 colours. The empty
    // list therefore shows that the limit is taken from the 720 pixels left after the reduction.
    EXPECT_TRUE(KRVVision::internalFindDominantColorsOfImage(721, ImageOf(wide)).isEmpty());
    QImage small(700, 1, QImage::Format_RGBA8888);
    small.fill(Qt::blue);
    EXPECT_TRUE(KRVVision::internalFindDominantColorsOfImage(701, ImageOf(small)).isEmpty())
        << "700 points are not reduced";
    EXPECT_TRUE(KRVVision::internalFindDominantColorsOfImage(4, Platform::Image()).isEmpty());
    EXPECT_TRUE(KRVVision::internalFindDominantColorsOfImage(0, ImageOf(small)).isEmpty());

    QImage white(4, 4, QImage::Format_RGBA8888);
    white.fill(Qt::white);
    // The optional separates "not delivered yet" from "delivered an empty list", so the wait
    // cannot be satisfied or held up by the content.
    std::optional<QList<QColor>> delivered;
    QThread* deliveredOn = nullptr;
    KRVVision::findDominantColorsOfImage(4, ImageOf(white), [&](QList<QColor> colours) {
        delivered = colours;
        deliveredOn = QThread::currentThread();
    });
    // The callback writes to local variables by reference, so the test waits here before reading
    // them.
    ASSERT_TRUE(SpinUntil([&] { return delivered.has_value(); }));
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
    // Four colours are returned although the picture holds a single one; the count asked for is
    // kept, and the front entry's red is 146 / 255, about 0.573, not 1.
    ASSERT_EQ(delivered->size(), 4);
    EXPECT_NEAR(delivered->front().redF(), 146.0 / 255.0, 1e-6);
    EXPECT_EQ(delivered->front().alphaF(), 1.0);
}

TEST(VisionAutoSimplify, CallbacksInOrderOnTheMainLoopAndBounds) {
    cv::theRNG().state = 11;
    QImage page(320, 200, QImage::Format_RGBA8888);
    page.fill(QColor(240, 240, 240));
    {
        QPainter p(&page);
        // Draws three rows of four dark bars, 24 x 10 each, 6 pixels apart within a row and 30
        // between rows, which resembles lines of words on a light page.
        for (int line = 0; line < 3; ++line)
            for (int word = 0; word < 4; ++word)
                p.fillRect(20 + word * 30, 30 + line * 40, 24, 10, QColor(30, 30, 30));
    }
    // All three callbacks write to one list, so their order relative to each other is checked as
    // well. Comparing the whole list later also rules out a missing or repeated step.
    std::vector<std::string> events;
    bool mainThreadOnly = true;
    // The flag is combined with &=, so one call on another thread leaves it false whatever
    // follows.
    auto onMain = [&] { mainThreadOnly &= QThread::currentThread() == qApp->thread(); };
    auto job = KRVVision::simplificationProviderForImage(
        ImageOf(page), 2, 5,
        [&] {
            onMain();
            events.push_back("start");
        },
        [&](unsigned step, unsigned, float) {
            onMain();
            events.push_back(std::to_string(step));
        },
        [&](FinishState s) {
            onMain();
            events.push_back("finish" + std::to_string(int(s)));
        });
    ASSERT_NE(job, nullptr);
    ASSERT_TRUE(
        SpinUntil([&] { return !events.empty() && events.back().rfind("finish", 0) == 0; }));
    const std::vector<std::string> expected = {"start", "1", "2", "3", "4",  "5",
                                               "6",     "7", "8", "9", "10", "finish0"};
    EXPECT_EQ(events, expected);
    EXPECT_TRUE(mainThreadOnly);
    const auto results = job->simplifications();
    ASSERT_FALSE(results.isEmpty());
    for (const auto& r : results) {
        // The page is 320 wide, so at scale 2 no right edge may exceed 320 / 2 = 160.
        EXPECT_LE(r.bounds().right(), 160.0) << "divided by the scale";
        EXPECT_LT(r.dominantColorIndex(), 4u);
    }
    // The job has already finished here; a late cancel still withdraws its results.
    job->cancel();
    EXPECT_TRUE(job->simplifications().isEmpty()) << "empty once cancelled";

    EXPECT_EQ(KRVVision::simplificationProviderForImage(Platform::Image(), 1, 5, {}, {}, {}),
              nullptr);

    // A picture the detector refuses still closes the progress window.
    std::vector<FinishState> finishes;
    // The picture measures 10 x 10 points but has no pixels. Unlike the empty image above, which
    // gives no job at all, it yields a job whose failure arrives later through the finish
    // callback, so callers have to handle both ways.
    auto failing = KRVVision::simplificationProviderForImage(
        ImageOf(QImage(0, 0, QImage::Format_RGBA8888), {10, 10}), 1, 5, {}, {},
        [&](FinishState s) { finishes.push_back(s); });
    ASSERT_NE(failing, nullptr);
    ASSERT_TRUE(SpinUntil([&] { return !finishes.empty(); }));
    EXPECT_EQ(finishes, std::vector<FinishState>{FinishState::Failed});
}

TEST(VisionAutoSimplify, ReversedDetailBoundsAndDescription) {
    // The stored level is 10 minus the given detail: 8 becomes 2, and 10 becomes 0.
    struct Case {
        quint64 detail, level;
    } cases[] = {{0, 10}, {8, 2}, {9, 1}, {10, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(AutoSimplifyImplementation(Platform::Image(), 1, c.detail, {}, {}, {}).detail(),
                  c.level);
    EXPECT_EQ(KRVVSimplification(QRectF(1, 2, 3, 4), 2).description(),
              QStringLiteral(" bounds:{{1, 2}, {3, 4}} colorIndex:2"));
}

TEST(VisionFacade, ExemplarFillsTheirSettingsAndAlpha) {
    // Stripes with a hole, the hole's alpha lower than the rest.
    QImage pixels(60, 40, QImage::Format_RGBA8888);
    // Stripes are 4 pixels wide: (x / 4) % 2 is 1 for x = 28, since 28 / 4 = 7, so that column is
    // blue, while x = 24 gives 6 and is yellow.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            pixels.setPixelColor(x, y, (x / 4) % 2 ? QColor(30, 90, 200) : QColor(220, 210, 40));
    QImage hole(60, 40, QImage::Format_RGBA8888);
    hole.fill(Qt::black);
    QPainter(&hole).fillRect(24, 14, 10, 10, Qt::white);
    for (int y = 14; y < 24; ++y)
        for (int x = 24; x < 34; ++x)
            pixels.setPixelColor(x, y, QColor(0, 0, 0, 255));
    // One pixel inside the hole is fully transparent, to show whether the fill leaves the alpha
    // alone while it replaces colours.
    pixels.setPixelColor(26, 16, QColor(0, 0, 0, 0));
    const Platform::Image image = ImageOf(pixels), mask = ImageOf(hole);

    // Each call uses its own facade, so nothing carries over between the compared results. The
    // comparison is exact, which requires the fill to give identical pixels for identical
    // settings.
    auto fill = [&](double detail, double quality, Events* events = nullptr) {
        Events quiet;
        Events& e = events ? *events : quiet;
        KRVVision vision;
        return cvMat8UC4WithScale(vision.inFilledImageWithComplexForImage(image, mask, detail,
                                                                          quality, e.start(),
                                                                          e.progress(), e.finish()),
                                  1.0);
    };
    auto same = [](const cv::Mat& a, const cv::Mat& b) {
        return KRVV::Common::ImageUtilities::MatsEqual(a, b);
    };
    Events events;
    const cv::Mat at49 = fill(49, 50, &events);
    ASSERT_FALSE(at49.empty());
    EXPECT_EQ(events.starts, 1);
    EXPECT_FALSE(events.percents.empty());
    EXPECT_EQ(events.percents.back(), 100.0f);
    EXPECT_EQ(events.finishes, std::vector<FinishState>{FinishState::Finished});
    EXPECT_TRUE(same(fill(49.9, 50), at49)) << "49.9 acts as 49";
    // Here detail and quality outside 0 to 100 are pulled to the nearer end: -5 and -1 act as 0,
    // 250 and 300 as 100.
    EXPECT_TRUE(same(fill(-5, -1), fill(0, 0)));
    EXPECT_TRUE(same(fill(250, 300), fill(100, 100)));
    // The stripes come back inside the hole; the alpha is the picture's own.
    EXPECT_EQ(at49.at<cv::Vec4b>(18, 28)[3], 255);
    // Matrices are read as row, column, so (16, 26) is the transparent pixel set at x = 26, y =
    // 16.
    EXPECT_EQ(at49.at<cv::Vec4b>(16, 26)[3], 0);
    // Column 28 belongs to a blue stripe. With alpha 255 the premultiplied values equal the plain
    // colour, and unfilled black would be 30 + 90 + 200 = 320 away, far above the limit of 40.
    const cv::Vec4b inside = at49.at<cv::Vec4b>(18, 28);
    EXPECT_LT(std::abs(inside[0] - 30) + std::abs(inside[1] - 90) + std::abs(inside[2] - 200), 40)
        << "the stripe's colour, not the hole's black";

    // The longer overload treats its settings differently: a fraction in the patch is dropped, but
    // unusable values are refused instead of being pulled into range.
    auto five = [&](double patch, double neighbours, Events& e) {
        KRVVision vision;
        return cvMat8UC4WithScale(
            vision.inFilledImageWithComplexForImage(image, mask, patch, 31, 5, neighbours, 1.0,
                                                    e.start(), e.progress(), e.finish()),
            1.0);
    };
    Events nine, nineSeven;
    EXPECT_TRUE(same(five(9.7, 1, nineSeven), five(9, 1, nine))) << "9.7 acts as 9";
    // Unusable settings: refused before the fill starts, told as a failure, no picture.
    for (const auto& [patch, neighbours] : std::vector<std::pair<double, double>>{
             {8.0, 1}, {std::nan(""), 1}, {9, 0.5}, {9, -1.0}, {9, 65}, {9, std::nan("")}}) {
        // NaN is tried for both settings because every ordered comparison with it is false, so a
        // range test written as "too small or too large" would let it pass.
        Events refused;
        EXPECT_TRUE(five(patch, neighbours, refused).empty()) << patch << ", " << neighbours;
        // A refused call reports finish without a start before it, so a receiver must not rely on
        // the two coming in pairs.
        EXPECT_EQ(refused.starts, 0);
        EXPECT_EQ(refused.finishes, std::vector<FinishState>{FinishState::Failed})
            << patch << ", " << neighbours;
    }

    // A black mask fills nothing; a missing picture fails; a cancel lets one patch be filled.
    Events nothing;
    KRVVision vision;
    QImage black(60, 40, QImage::Format_RGBA8888);
    black.fill(Qt::black);
    EXPECT_FALSE(vision
                     .inFilledImageWithComplexForImage(image, ImageOf(black), 50, 50,
                                                       nothing.start(), nothing.progress(),
                                                       nothing.finish())
                     .bestRepresentation()
                     .isNull());
    // With nothing to fill the picture still comes back and the operation ends as Finished, but
    // without a single progress report. Progress at 100 is therefore no reliable sign of the end.
    EXPECT_TRUE(nothing.percents.empty());
    EXPECT_EQ(nothing.finishes, std::vector<FinishState>{FinishState::Finished});
    Events missing;
    EXPECT_TRUE(cvMat8UC4WithScale(vision.inFilledImageWithComplexForImage(
                                       Platform::Image(), mask, 50, 50, missing.start(),
                                       missing.progress(), missing.finish()),
                                   1.0)
                    .empty());
    EXPECT_EQ(missing.finishes, std::vector<FinishState>{FinishState::Failed});
    // Cancelling from the start callback gives an empty result, so a partly filled picture is not
    // handed out.
    Events cancelled;
    EXPECT_TRUE(cvMat8UC4WithScale(vision.inFilledImageWithComplexForImage(
                                       image, mask, 50, 50, [&] { vision.cancelKRVVOperation(); },
                                       cancelled.progress(), cancelled.finish()),
                                   1.0)
                    .empty());
    EXPECT_EQ(cancelled.finishes, std::vector<FinishState>{FinishState::Cancelled});
}
