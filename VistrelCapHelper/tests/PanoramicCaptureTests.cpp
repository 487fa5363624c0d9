// The panoramic HUD and its capture loop over fake screens, a fake selection and a fake grab:
// frames are windows onto a seeded document that moves a little at each tick, as when a
// person scrolls it by hand.
#include "Libraries/KRVRegionSelection/SelectionProtocols.h"
#include "Libraries/KRVScrollingCapture/Shared/StitcherAdapter.h"
#include "Platform/Core/Clock.h"
#include "VistrelCapHelper/PanoramicScrollingViewController.h"
#include "VistrelCapHelper/ScrollingProgressWindows.h"
#include "VistrelCapHelper/VideoFrameWindow.h"
#include "VistrelCapHelper/tests/HelperTestScreens.h"

#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Stands in for the selection and lists the calls the HUD makes to it, in order, so a test can
// compare the whole sequence. The calls have no further effect.
class FakeSelection : public PostSelectionDelegate {
public:
    explicit FakeSelection(QRectF rect) : rect(rect) {}
    // Only noted: no capture begins in answer, so the tests call beginScrollingCapture themselves.
    void select() override { calls << QStringLiteral("select"); }
    void setRectCurrentSelection(const QRectF& r) override { rect = r; }
    void redoSelection() override {}
    void cancelSelection() override { calls << QStringLiteral("cancel"); }
    QRectF currentSelectionRect() const override { return rect; }
    void beginPostSelection() override { calls << QStringLiteral("begin"); }
    CaptureOptionsRef captureOptions() const override { return options; }
    void setCaptureOptions(const CaptureOptionsRef& o) override { options = o; }
    void setPostController(SelectionPostController*) override {}
    QStringList presetSizes() const override { return {}; }
    void selectPresetSize(const QString&) override {}

    QRectF rect;
    QStringList calls;
    CaptureOptionsRef options = std::make_shared<CaptureOptions>();
};

// A document of blocks in seeded colours, which the phase correlation can follow.
QImage document(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A fixed seed gives the same document in each run, so a stitch that fails can be repeated.
    QRandomGenerator random(11);
    for (int y = 0; y < height; y += 8)
        for (int x = 0; x < width; x += 8) {
            const QRgb colour =
                qRgb(int(random.bounded(256)), int(random.bounded(256)), int(random.bounded(256)));
            // The bounds matter for sizes that are not multiples of 8, where the last blocks are
            // cut. The fixture's 1000 by 8000 divides evenly.
            for (int dy = 0; dy < 8 && y + dy < height; ++dy)
                for (int dx = 0; dx < 8 && x + dx < width; ++dx)
                    image.setPixel(x + dx, y + dy, colour);
        }
    return image;
}

void drain() {
    // Several rounds, since handling one event may post another. This does not wait for other
    // threads, so tests that need a stitch's end call it inside waitUntil.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The HUD over a selection, its frames the document's rows from `offset` on at `pixelsPerPoint`.
struct Fixture {
    explicit Fixture(QList<Platform::ScreenInfo> screens, QRectF rect = QRectF(300, 300, 200, 150),
                     double pixelsPerPoint = 1)
        : selection(rect), pixels(pixelsPerPoint) {
        PanoramicScrollingViewController::Environment environment;
        // Time is the manual clock's: the capture ticks only when a test advances it.
        environment.clock = &clock;
        environment.screens = std::move(screens);
        environment.imageFromScreensRect = [this](const QRectF& r) {
            ++grabs;
            // The HUD is made after this function is handed over, so it may still be null here.
            if (hud && hud->isVisible())
                ++grabsWithTheHUDShown;
            // The rectangle is in points and the page in pixels: 200 by 150 points at 2 pixels a
            // point take 400 by 300 pixels, and the bitmap keeps the size in points.
            const QSize size = (r.size() * pixels).toSize();
            // Parts of the copy beyond the page come out transparent, as when a rectangle 1440
            // wide is taken from a page 1000 wide.
            return Platform::Bitmap(page.copy(0, offset, size.width(), size.height()), r.size());
        };
        hud = PanoramicScrollingViewController::create(std::move(environment));
        hud->setDelegate(&selection);
        hud->setCaptureFinished(
            [this](const std::shared_ptr<VistrelImageCapture>& capture) { finished << capture; });
    }
    // Without this, members would go in reverse order and the finished list before the HUD whose
    // callback appends to it.
    ~Fixture() { hud.reset(); }

    // `count` ticks, the document moved by `step` rows before each.
    void scroll(int count, int step = 23) {
        for (int i = 0; i < count; ++i) {
            // The document moves before the tick, so each grab sees new rows: with steps of 23 the
            // first frame starts at row 23, the second at row 46.
            offset += step;
            // One advance of 200 ms makes one tick and so one grab, which lets tests count grabs
            // by the number of scrolls.
            clock.advance(200ms);
        }
    }

    Platform::ManualClock clock;
    FakeSelection selection;
    double pixels;
    // 8000 rows are enough for the longest scroll here: 60 steps of 17 end at row 1020, and the
    // frame there is 480 rows high.
    QImage page = document(1000, 8000);
    int offset = 0;
    int grabs = 0;
    int grabsWithTheHUDShown = 0;
    std::shared_ptr<PanoramicScrollingViewController> hud;
    QList<std::shared_ptr<VistrelImageCapture>> finished;
};

const QRectF kScreen(0, 0, 1440, 900);

} // namespace

// Scale from the screens under the rectangle, and the stitched capture's size in points.
TEST(PanoramicCapture, TheResultsPointsAndScaleFollowTheScreensUnderTheRectangle) {
    // pixelsPerPoint sets how dense the fake grabs are; scale is what the HUD should work out from
    // the screens. They are given separately, so the HUD cannot take its scale from the fixture.
    struct Case {
        const char* what;
        QList<Platform::ScreenInfo> screens;
        double pixelsPerPoint;
        double scale;
    };
    const Case cases[] = {
        {"one screen at 1x", {HelperTest::screen(1, kScreen)}, 1, 1},
        {"two screens at 2x",
         {HelperTest::screen(1, kScreen, 2), HelperTest::screen(2, QRectF(1440, 0, 1440, 900), 2)},
         2,
         2},
        {"a 1x and a 2x screen",
         {HelperTest::screen(1, kScreen, 1), HelperTest::screen(2, QRectF(1440, 0, 1440, 900), 2)},
         1,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Across the screens' seam, so both lie under it.
        Fixture f(c.screens, QRectF(1340, 300, 200, 150), c.pixelsPerPoint);
        f.hud->beginScrollingCapture();
        EXPECT_EQ(f.hud->scale(), c.scale);
        f.scroll(12);
        f.hud->endScrollingCapture();
        // The stitch ends later and its result arrives through the event loop, so events are
        // processed on every poll.
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] {
                drain();
                return !f.finished.isEmpty();
            },
            30s));
        const auto capture = f.finished.first();
        ASSERT_TRUE(capture->capture());
        const QSize pixels = capture->capture()->image().size();
        // Scrolling down adds rows, never columns: the width stays that of one frame, 400 pixels
        // at 2x. The height only has to exceed one frame, as the exact seam positions are not
        // fixed here.
        EXPECT_EQ(pixels.width(), int(200 * c.pixelsPerPoint));
        EXPECT_GT(pixels.height(), int(150 * c.pixelsPerPoint));
        // The size is in points, so at 2x a width of 400 pixels must read as 200.
        EXPECT_EQ(capture->capture()->size(), QSizeF(pixels) / c.scale);
        EXPECT_DOUBLE_EQ(capture->scale(), c.scale);
        EXPECT_FALSE(f.selection.calls.contains("cancel"));
    }
}

TEST(PanoramicCapture, TheScaleIsTheFirstScreensUnlessAnotherUnderTheRectangleDiffers) {
    const auto a = HelperTest::screen(1, kScreen, 2);
    const auto b = HelperTest::screen(2, QRectF(1440, 0, 1440, 900), 1);
    const auto c = HelperTest::screen(3, QRectF(2880, 0, 1440, 900), 2);
    EXPECT_EQ(PanoramicScrollingViewController::scaleForRect(QRectF(10, 10, 100, 100), {a, b, c}),
              2);
    // From 1400 to 1500 the rectangle lies on screen a at 2x and screen b at 1x. The first gives
    // 2, the second differs, and the result is 1.
    EXPECT_EQ(PanoramicScrollingViewController::scaleForRect(QRectF(1400, 10, 100, 100), {a, b, c}),
              1);
    // Screens beside it that it does not reach do not count.
    EXPECT_EQ(PanoramicScrollingViewController::scaleForRect(QRectF(3000, 10, 100, 100), {a, b, c}),
              2);
    // The screens end at 4320, so nothing lies under this rectangle and the scale is 0, which
    // callers must not divide by.
    EXPECT_EQ(PanoramicScrollingViewController::scaleForRect(QRectF(5000, 10, 100, 100), {a, b, c}),
              0);
}

TEST(PanoramicCapture, ThePreviewSitsRightOfTheHUDOrLeftOfItAtTheScreensEdge) {
    const QList<Platform::ScreenInfo> screens{HelperTest::screen(1, kScreen)};
    struct Case {
        const char* what;
        QRectF hud;
        QRectF preview;
    };
    // The preview is 200 square, 15 from the HUD, their top edges level since y grows upwards: 500
    // + 64 - 200 = 364. On the right it starts at 100 + 360 + 15 = 475. From 1000 it would end at
    // 1575, past 1440, so it goes left, to 1000 - 15 - 200 = 785. From 865 it ends at exactly
    // 1440, which still counts as room.
    const Case cases[] = {
        {"room on the right", QRectF(100, 500, 360, 64), QRectF(475, 364, 200, 200)},
        {"at the right edge", QRectF(1000, 500, 360, 64), QRectF(785, 364, 200, 200)},
        {"just fits", QRectF(865, 500, 360, 64), QRectF(1240, 364, 200, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PanoramicScrollingViewController::previewFrameForHUD(c.hud, screens), c.preview);
    }
}

// Wherever the selection puts the HUD, it and its preview end up off the rectangle, so no frame
// shows them; where no screen leaves room they leave the screen for each grab.
TEST(PanoramicCapture, TheHUDAndItsPreviewAreNeverInAFrame) {
    struct Case {
        const char* what;
        QRectF selection;
        QRectF proposed; // where the selection placed the HUD
        bool room;
    };
    // A HUD below the rectangle has the smaller y: here it covers 216 to 280 and the rectangle
    // starts at 300. Only the last case leaves no free strip anywhere.
    const Case cases[] = {
        {"below the rectangle, as placed", QRectF(300, 300, 400, 300), QRectF(320, 216, 360, 64),
         true},
        {"placed over the rectangle", QRectF(300, 100, 400, 700), QRectF(320, 400, 360, 64), true},
        {"a rectangle as wide as the screen", QRectF(0, 200, 1440, 500), QRectF(540, 300, 360, 64),
         true},
        {"the whole screen", kScreen, QRectF(540, 300, 360, 64), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f({HelperTest::screen(1, kScreen)}, c.selection);
        f.hud->setWindowFrame(c.proposed, true, false);
        f.hud->orderFront();
        // Read back after the HUD is shown, because it may have moved away from the proposed
        // frame.
        const QRectF hud = f.hud->windowFrame();
        const QRectF preview = PanoramicScrollingViewController::previewFrameForHUD(
            hud, {HelperTest::screen(1, kScreen)});
        EXPECT_EQ(f.hud->hidesForGrabs(), !c.room);
        if (c.room) {
            // Moving off the rectangle must not push the HUD off the screen either.
            EXPECT_TRUE(kScreen.contains(hud));
            EXPECT_FALSE(hud.intersects(c.selection)) << hud.x() << "," << hud.y();
            EXPECT_FALSE(preview.intersects(c.selection)) << preview.x() << "," << preview.y();
        }
        f.hud->beginScrollingCapture();
        f.scroll(3);
        // Three ticks make three grabs, so beginning the capture takes none by itself.
        EXPECT_EQ(f.grabs, 3);
        // Where there is room the HUD stays up through all three grabs; over the whole screen it
        // is hidden at each.
        EXPECT_EQ(f.grabsWithTheHUDShown, c.room ? 3 : 0);
        // Between the grabs the HUD and its preview are on the screen.
        EXPECT_TRUE(f.hud->isVisible());
        ASSERT_TRUE(f.hud->previewWindow());
        EXPECT_TRUE(f.hud->previewWindow()->isVisible());
        // The frame lies wholly outside the rectangle.
        ASSERT_TRUE(f.hud->videoFrameWindow());
        // Checked piece by piece: the pieces surround the rectangle, so one box around them all
        // would always intersect it.
        for (const VideoFrameView* piece : f.hud->videoFrameWindow()->pieces())
            EXPECT_FALSE(piece->pieceFrame().intersects(c.selection)) << piece->position();
        f.hud->cancel();
    }
}

TEST(PanoramicCapture, TheButtonFirstCompletesTheSelectionThenStopsWithItsColours) {
    Fixture f({HelperTest::screen(1, kScreen)});
    // Before a capture runs, the button only asks the selection to complete. The fake does nothing
    // with that, so capturing stays false until the explicit begin.
    f.hud->startStopButton()->click();
    drain();
    EXPECT_EQ(f.selection.calls, QStringList{"select"});
    EXPECT_FALSE(f.hud->capturing());
    f.hud->beginScrollingCapture();
    EXPECT_EQ(f.hud->startStopButton()->text(), "Stop");
    EXPECT_TRUE(f.hud->startStopButton()->styleSheet().contains(QColor(147, 30, 29).name()));
    EXPECT_TRUE(f.hud->startStopButton()->styleSheet().contains(QColor(124, 25, 24).name()));
    EXPECT_EQ(f.hud->informativeLabel()->text(), "Scroll the content in the selected area");
    f.scroll(6);
    // The same button now ends the capture, because one is running.
    f.hud->startStopButton()->click();
    drain();
    EXPECT_FALSE(f.hud->capturing());
    EXPECT_FALSE(f.hud->isVisible());
    // Six small frames may already be stitched by the time the events are drained, so either the
    // progress window or the finished capture is accepted.
    ASSERT_TRUE(f.hud->progressWindow() || !f.finished.isEmpty());
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            drain();
            return !f.finished.isEmpty();
        },
        30s));
    // The capture handed over is the very object the HUD holds, not a copy.
    EXPECT_EQ(f.finished.first(), f.hud->captureInfo());
    EXPECT_FALSE(f.hud->progressWindow());
}

TEST(PanoramicCapture, StopBeforeAnyFrameIsACancelAndStitchesNothing) {
    Fixture f({HelperTest::screen(1, kScreen)});
    // Ending without a begin leaves no frames to stitch, so the selection hears "cancel" alone.
    f.hud->endScrollingCapture();
    drain();
    EXPECT_EQ(f.selection.calls, QStringList{"cancel"});
    EXPECT_FALSE(f.hud->progressWindow());
    EXPECT_TRUE(f.finished.isEmpty());
}

TEST(PanoramicCapture, ASecondBeginOnlyRestylesTheHUD) {
    Fixture f({HelperTest::screen(1, kScreen)});
    f.hud->beginScrollingCapture();
    const auto stitcher = f.hud->scrollingCapture();
    const VideoFrameWindow* frame = f.hud->videoFrameWindow();
    f.scroll(2);
    // The label is changed by hand, so that "Stop" afterwards can only come from the second begin.
    f.hud->startStopButton()->setText("Start");
    f.hud->beginScrollingCapture();
    EXPECT_EQ(f.hud->startStopButton()->text(), "Stop");
    // The same stitcher means that the frames gathered so far are kept.
    EXPECT_EQ(f.hud->scrollingCapture(), stitcher);
    EXPECT_EQ(f.hud->videoFrameWindow(), frame);
    EXPECT_EQ(f.selection.calls, QStringList{"begin"});
    // One timer still: one grab a tick.
    f.scroll(2);
    // Two ticks before and two after. A second timer would grab twice on each of the last two and
    // give 6.
    EXPECT_EQ(f.grabs, 4);
}

// Cancel in the progress window while the frames are stitched: the window goes, the stitch
// gives up, no capture is handed over and the selection is cancelled 0.01 s later.
TEST(PanoramicCapture, CancelWhileStitchingEndsWithoutACaptureAHundredthOfASecondLater) {
    // The count covers the whole process, so it is compared with its value before this test and
    // not with zero.
    const long before = StitcherAdapter::LiveFrameCount();
    // A larger rectangle and sixty frames make the stitch longer, so that the click on Cancel
    // comes while it is still at work.
    Fixture f({HelperTest::screen(1, kScreen)}, QRectF(300, 300, 640, 480));
    f.hud->beginScrollingCapture();
    f.scroll(60, 17);
    // A loose lower bound: the stitcher need not hold one frame for each of the 60 grabs.
    EXPECT_GT(StitcherAdapter::LiveFrameCount(), before + 20);
    f.hud->endScrollingCapture();
    ScrollingProgressWindow* progress = f.hud->progressWindow();
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->message(), "Processing... Please wait.");
    EXPECT_EQ(progress->title(), "Vistrel");
    ASSERT_TRUE(progress->cancelButton());
    progress->cancelButton()->click();
    EXPECT_FALSE(progress->window()->isVisible());
    // The stitch gives up; its end arrives on the main queue.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            drain();
            return !f.hud->stitching();
        },
        30s));
    EXPECT_FALSE(f.hud->progressWindow());
    // The frames are gone once the stitch has given up, before the selection hears of the cancel.
    EXPECT_EQ(StitcherAdapter::LiveFrameCount(), before);
    EXPECT_TRUE(f.finished.isEmpty());
    EXPECT_EQ(f.selection.calls, QStringList{"begin"});
    // The delay runs on the manual clock: at 9 ms nothing has happened, and the next millisecond
    // completes the 10.
    f.clock.advance(9ms);
    EXPECT_EQ(f.selection.calls, QStringList{"begin"});
    f.clock.advance(1ms);
    EXPECT_EQ(f.selection.calls, (QStringList{"begin", "cancel"}));
    EXPECT_TRUE(f.finished.isEmpty());
}

// A capture cancelled from the HUD lets go of every frame at once.
TEST(PanoramicCapture, ACancelledCaptureKeepsNoFrame) {
    const long before = StitcherAdapter::LiveFrameCount();
    Fixture f({HelperTest::screen(1, kScreen)});
    f.hud->beginScrollingCapture();
    f.scroll(8);
    EXPECT_GT(StitcherAdapter::LiveFrameCount(), before);
    ASSERT_TRUE(f.hud->previewView()->pixmap().width() > 0) << "the live preview shows";
    f.hud->cancelButton()->click();
    drain();
    EXPECT_EQ(StitcherAdapter::LiveFrameCount(), before);
    EXPECT_FALSE(f.hud->scrollingCapture());
    EXPECT_EQ(f.selection.calls, (QStringList{"begin", "cancel"}));
    EXPECT_FALSE(f.hud->isVisible());
    // The preview window is only hidden and can still be asked for, while the frame around the
    // rectangle is gone altogether.
    EXPECT_FALSE(f.hud->previewWindow()->isVisible());
    EXPECT_FALSE(f.hud->videoFrameWindow());
    // The timer went with it.
    f.scroll(3);
    // Eight grabs came from the eight ticks before the cancel; the three ticks after it add none.
    EXPECT_EQ(f.grabs, 8);
}
