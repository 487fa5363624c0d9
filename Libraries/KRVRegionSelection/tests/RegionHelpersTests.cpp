// The window records, rectangle and screen helpers and video sizes, headless.
#include "Libraries/KRVRegionSelection/RectHelpers.h"
#include "Libraries/KRVRegionSelection/ScreenLookup.h"
#include "Libraries/KRVRegionSelection/StaticScreenCapture.h"
#include "Libraries/KRVRegionSelection/VideoHelpers.h"
#include "Libraries/KRVRegionSelection/WindowInfo.h"
#include "Libraries/KRVRegionSelection/WindowLevelHelpers.h"
#include "Platform/Display/tests/FakeDisplay.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Platform;
using namespace Platform::Display;

namespace {

ScreenInfo screen(const QRectF& frame, qreal scale = 1, QRectF visible = {}) {
    ScreenInfo info;
    info.frame = frame;
    // A visible frame with zero width and height, the default, means that the whole screen is
    // usable.
    info.visibleFrame = visible.isNull() ? frame : visible;
    info.backingScale = scale;
    return info;
}

WindowRecord record(quint32 id, qint32 level, QString name = QStringLiteral("Title"),
                    QString owner = QStringLiteral("Owner"), qint64 pid = 4242) {
    WindowRecord r;
    r.id = id;
    r.frameId = id;
    // Native pixels with the origin at the top left; the conversion test relies on these numbers.
    r.frame = QRect(10, 20, 300, 200);
    r.level = level;
    r.name = std::move(name);
    r.ownerName = std::move(owner);
    r.pid = pid;
    return r;
}

QImage transparentImage(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

TEST(WindowInfoModel, ConversionSkipsSystemLevelsAndFillsNames) {
    // The levels probe both sides of each rule. 20, 24, 25, -1 and the desktop level are dropped,
    // while 19 and 21, right beside 20, are kept. 101 stands between 100 and 102 to show that the
    // menu test matches one level exactly.
    const QList<WindowRecord> records = {
        record(1, 0),
        record(2, 20),
        record(3, 19),
        record(4, 21),
        record(5, 24),
        record(6, 25),
        record(7, -1),
        record(8, WindowInfo::kDesktopLevel),
        record(9, 101),
        record(10, 100),
        record(11, 102),
        record(12, 0, QString(), QStringLiteral("Owner Only")),
        record(13, 0, QString(), QString()),
        record(14, 3, QStringLiteral("Mine"), QStringLiteral("Me"), getpid()),
    };
    QList<WindowInfoRef> infos;
    // Each call handles one record and appends to the same list, so the kept windows stay in the
    // order of the records.
    for (const WindowRecord& r : records)
        ConvertCFArrayToWindowInfos(r, &infos);
    QList<qint32> ids;
    for (const WindowInfoRef& info : infos)
        ids << info->windowID();
    EXPECT_EQ(ids, (QList<qint32>{1, 3, 4, 9, 10, 11, 12, 13, 14}));

    // Gives a null reference for a window that was dropped. The checks below dereference the
    // result, so they may name only IDs from the expected list above.
    const auto byId = [&](qint32 id) {
        for (const WindowInfoRef& info : infos)
            if (info->windowID() == id)
                return info;
        return WindowInfoRef();
    };
    // The dock windows, levels 19 and 21, are ignored as well. Window 14 is ignored without being
    // a dock window; it carries this process's own pid.
    struct Row {
        qint32 id;
        bool dock, menu, ignored;
    } rows[] = {{1, false, false, false}, {3, true, false, true},    {4, true, false, true},
                {9, false, true, false},  {10, false, false, false}, {11, false, false, false},
                {14, false, false, true}};
    for (const Row& row : rows) {
        EXPECT_EQ(byId(row.id)->isDock(), row.dock) << row.id;
        EXPECT_EQ(byId(row.id)->isMenu(), row.menu) << row.id;
        EXPECT_EQ(byId(row.id)->isIgnoredWindow(), row.ignored) << row.id;
    }
    EXPECT_TRUE(byId(14)->isOwnedByCurrentProcess());
    // The name falls back in steps: the title, then the owner's name, then "(unknown)". Window 12
    // stops at the second step and window 13 at the third.
    EXPECT_EQ(byId(12)->name(), QStringLiteral("Owner Only"));
    EXPECT_EQ(byId(12)->appName(), QStringLiteral("Owner Only"));
    EXPECT_EQ(byId(13)->name(), QStringLiteral("(unknown)"));
    EXPECT_EQ(byId(13)->appName(), QStringLiteral("(unknown)"));
    EXPECT_EQ(byId(1)->ownerPID(), 4242);
    // Native pixels (top-left origin) become y-up points against the first screen.
    const qreal H = Screens::main().frame.height();
    // The y-up origin is the bottom edge: on a screen 800 high, a window with top 20 and height
    // 200 would get 800 - 20 - 200 = 580.
    EXPECT_EQ(byId(1)->frame(), QRectF(10, H - 20 - 200, 300, 200));
    EXPECT_EQ(byId(1)->description(),
              QStringLiteral(
                  "\nWindow ID: 1\nWindow Level: 0\nWindow Name: Title\nApplication name: Owner"));
    EXPECT_EQ(byId(1)->appVersion(), QString());
    // Qt counts a null string as equal to an empty one, so the check above would pass for both;
    // this one requires a string that is empty but not null.
    EXPECT_FALSE(byId(1)->appVersion().isNull());
    EXPECT_EQ(WindowInfo::getRunningProcessPID(), qint32(getpid()));
}

TEST(WindowInfoModel, TransparencyIsSampledOnceAndNoImageIsNotTransparent) {
    // Without an image: transparent, and cached even after an image arrives.
    WindowInfo empty;
    // Must come before the first `isFullyTransparent()`, since that call does the test and marks
    // it as done.
    EXPECT_FALSE(empty.hasBeenCheckForFullyTransparent());
    EXPECT_TRUE(empty.isFullyTransparent());
    EXPECT_TRUE(empty.hasBeenCheckForFullyTransparent());
    QImage opaque(64, 64, QImage::Format_ARGB32_Premultiplied);
    opaque.fill(Qt::red);
    // Setting an image does not reset the cached answer. The copy below takes the image along but
    // not the answer, so it samples the red picture and gets a different result.
    empty.setImage(opaque);
    EXPECT_TRUE(empty.isFullyTransparent());
    // A copy tests again.
    EXPECT_FALSE(empty.copy()->isFullyTransparent());

    // 64 samples: all clear but one is visible; a pixel between samples is not seen.
    QImage image = transparentImage(80, 80);
    EXPECT_TRUE(WindowInfo::isImageAllTransparent(image));
    // 64 samples on 80 x 80 pixels form an 8 x 8 grid with a step of 10. Pixel (5, 5), the middle
    // of the first cell, is sampled, and (0, 0) is not. An alpha of 1 is already enough to count
    // as visible.
    image.setPixel(5, 5, qRgba(0, 0, 0, 1));
    EXPECT_FALSE(WindowInfo::isImageAllTransparent(image));
    QImage between = transparentImage(80, 80);
    between.setPixel(0, 0, qRgba(255, 0, 0, 255));
    EXPECT_TRUE(WindowInfo::isImageAllTransparent(between));
    // A format without an alpha channel counts as opaque.
    EXPECT_FALSE(WindowInfo::isImageAllTransparent(opaque.convertToFormat(QImage::Format_RGB32)));
    EXPECT_TRUE(WindowInfo::isImageAllTransparent(QImage()));

    // The image pass found none: the window is not transparent, its image is unavailable.
    FakeWindowServer server;
    // Only window 7 has a picture, and that one is fully clear; window 8 is unknown to the server.
    server.images.insert(7, WindowImage{WindowImage::Status::Ok, transparentImage(40, 40)});
    auto shown = std::make_shared<WindowInfo>();
    shown->setWindowID(7);
    auto gone = std::make_shared<WindowInfo>();
    gone->setWindowID(8);
    // The transparency checks have to follow this pass. Without it, window 8 would be a window
    // with no image and count as transparent, like `empty` above.
    WindowLevelHelpers::fillInImageForWindowInfos({shown, gone}, &server);
    EXPECT_FALSE(shown->imageUnavailable());
    EXPECT_TRUE(shown->isFullyTransparent());
    EXPECT_TRUE(gone->imageUnavailable());
    EXPECT_FALSE(gone->isFullyTransparent());
}

TEST(WindowLevelManagerTests, RecordsAndReactivatesTheFrontWindow) {
    auto server = std::make_shared<FakeWindowServer>();
    WindowLevelManager manager(server);
    manager.activateLastActiveApp();
    // Nothing has been recorded yet, so asking to reactivate must not reach the server.
    EXPECT_TRUE(server->activations.isEmpty());
    server->active = 77;
    manager.recordActiveApp();
    server->active = 0; // nothing active now: the remembered window stays
    manager.recordActiveApp();
    EXPECT_EQ(manager.activeApp(), 77u);
    // Reactivating does not use up the remembered window, so the second call asks for 77 again.
    manager.activateLastActiveApp();
    manager.activateLastActiveApp();
    EXPECT_EQ(server->activations, (QList<quint32>{77, 77}));
}

TEST(StaticScreenCaptureTests, RectanglesAreFlippedAgainstTheFirstScreen) {
    auto grabber = std::make_shared<FakeScreenGrabber>();
    // The grabber is installed for the whole process, as is the window server below. Both are
    // reset to null at the end of the test so that the fakes do not stay in place for later tests.
    ScreenGrabber::install(grabber);
    const QRectF first = Screens::main().frame;
    const QImage whole = StaticScreenCapture::createScreenBitmapRepWithRect(first);
    EXPECT_EQ(whole.size(), first.size().toSize());
    // A rectangle on a screen above the first asks for a negative y.
    StaticScreenCapture::createScreenBitmapRepWithRect(QRectF(0, first.height(), 100, 50));
    // An assertion that ends the test, because the next lines index into the list.
    ASSERT_EQ(grabber->requests.size(), 2);
    EXPECT_EQ(grabber->requests[0], QRect(QPoint(0, 0), first.size().toSize()));
    // With first-screen height H, the rectangle starts at y = H and is 50 high, so its flipped y
    // is H - H - 50 = -50.
    EXPECT_EQ(grabber->requests[1], QRect(0, -50, 100, 50));
    // A grab that gives no answer has to come back as a null image.
    grabber->answers = false;
    EXPECT_TRUE(StaticScreenCapture::createScreenBitmapRepWithRect(first).isNull());

    auto server = std::make_shared<FakeWindowServer>();
    QImage arrow(16, 16, QImage::Format_ARGB32_Premultiplied);
    arrow.fill(Qt::black);
    server->cursor = CursorImage{arrow, QPoint(3, 4), 1};
    WindowServer::install(server);
    QPointF hot;
    EXPECT_EQ(StaticScreenCapture::captureCursorImageAndHotSpot(&hot).size(), QSize(16, 16));
    EXPECT_EQ(hot, QPointF(3, 4));
    ScreenGrabber::install(nullptr);
    WindowServer::install(nullptr);
}

TEST(RectHelpersTable, FlipsUnionsAndRectanglesFromPoints) {
    const QList<ScreenInfo> odd = {screen({0, 0, 1440, 900.7})};
    const QRectF r(10, 20, 30, 40);
    // The height 900.7 is cut to 900 before flipping, so y = 900 - 20 - 40 = 840 stays whole.
    EXPECT_EQ(RectHelpers::flippedRect(r, odd), QRectF(10, 900 - 20 - 40, 30, 40));
    EXPECT_EQ(RectHelpers::flippedRect(RectHelpers::flippedRect(r, odd), odd), r);
    // Without screens the height counts as 0, and flipping merely negates y.
    EXPECT_EQ(RectHelpers::flippedPoint(QPointF(1, 2), {}), QPointF(1, -2));

    // The drag is just 5 wide. With the flag set, the width is raised to 16 and grows away from
    // the anchor, so the right edge stays at 100 and x becomes 100 - 16 = 84. Without the flag,
    // the 5 points stay.
    EXPECT_EQ(RectHelpers::createUnalteredRectWithAnchorPt({100, 100}, {95, 300}, true),
              QRectF(84, 100, 16, 200));
    EXPECT_EQ(RectHelpers::createUnalteredRectWithAnchorPt({100, 100}, {95, 300}, false),
              QRectF(95, 100, 5, 200));
    // An empty rectangle must not take part in the union, or the result would stretch to the
    // origin and be (0, 0, 15, 15), as it is for the two real rectangles below.
    EXPECT_EQ(RectHelpers::smartUnionRect(QRectF(0, 0, 0, 0), QRectF(10, 10, 5, 5)),
              QRectF(10, 10, 5, 5));
    EXPECT_EQ(RectHelpers::smartUnionRect(QRectF(10, 10, 5, 5), QRectF()), QRectF(10, 10, 5, 5));
    EXPECT_EQ(RectHelpers::smartUnionRect(QRectF(0, 0, 5, 5), QRectF(10, 10, 5, 5)),
              QRectF(0, 0, 15, 15));
    EXPECT_DOUBLE_EQ(RectHelpers::distanceBetweenPt({0, 0}, {3, 4}), 5);

    const QList<ScreenInfo> big = {screen({0, 0, 1000, 800})};
    // The width of 100 decides: at ratio 2 the height becomes 50, although the pointer moved up by
    // just 10.
    EXPECT_EQ(
        RectHelpers::createRectWithAspectRatio(2, {0, 0}, {100, 10}, false, false, 8, false, big),
        QRectF(0, 0, 100, 50));
    // Drawn across into a second screen: clipped to the first.
    const QList<ScreenInfo> pair = {screen({0, 0, 1000, 800}), screen({1000, 0, 1000, 800})};
    // The drag is 300 wide but starts at 900 on a screen that ends at 1000, so 100 remain; the
    // height is untouched.
    EXPECT_EQ(RectHelpers::createRectWithAnchorPt({900, 100}, {1200, 300}, false, pair),
              QRectF(900, 100, 100, 200));
    EXPECT_EQ(RectHelpers::rectsCorrectedForView({QRectF(1100, 50, 10, 10)}, QPointF(1000, 0)),
              (QList<QRectF>{QRectF(100, 50, 10, 10)}));
}

TEST(RectHelpersTable, PresetSizesStayOnScreen) {
    // The visible area is 20 lower than the screen, so a preset that keeps to the visible part
    // must end at 780, not 800.
    const QList<ScreenInfo> one = {screen({0, 0, 1000, 800}, 1, {0, 0, 1000, 780})};
    // The drag gives the direction, not the size. Down left from (500, 500), the 320 x 240 preset
    // starts at (500 - 320, 500 - 240) = (180, 260). Past the top right, it is pushed back to
    // (1000 - 320, 780 - 240) = (680, 540); past the top alone, x stays at 100.
    struct Case {
        QPointF down, up;
        QRectF expected;
    } cases[] = {
        {{100, 100}, {200, 200}, {100, 100, 320, 240}}, // up right
        {{500, 500}, {400, 400}, {180, 260, 320, 240}}, // down left
        {{900, 700}, {950, 750}, {680, 540, 320, 240}}, // past the top right: the visible corner
        {{100, 700}, {150, 750}, {100, 540, 320, 240}}, // past the top only
        {{300, 300},
         {300, 300},
         {300, 300, 320, 240}}, // one click: up and right, not to the origin
    };
    for (const Case& c : cases)
        EXPECT_EQ(RectHelpers::selectionRectWithNewSize({320, 240}, c.down, c.up, false, one),
                  c.expected)
            << c.down.x() << "," << c.down.y();
}

TEST(RectHelpersTable, ClippingAndPanelPlacement) {
    const QList<QRectF> windows = {{0, 0, 1000, 800}, {1000, 0, 1000, 800}, {2000, 0, 500, 500}};
    // The rectangle spans the first two windows, so its width survives up to 1100, while the
    // height is cut at their common top: 800 - 700 = 100.
    EXPECT_EQ(RectHelpers::constrainOffsetRect({900, 700, 200, 200}, windows),
              QRectF(900, 700, 200, 100));
    EXPECT_EQ(RectHelpers::constrainOffsetRect({-50, 100, 100, 100}, windows),
              QRectF(0, 100, 50, 100));
    // A rectangle that touches none of the windows comes back unchanged rather than empty, and so
    // does one checked against an empty list.
    EXPECT_EQ(RectHelpers::constrainOffsetRect({5000, 0, 10, 10}, windows),
              QRectF(5000, 0, 10, 10));
    EXPECT_EQ(RectHelpers::constrainOffsetRect({1, 1, 2, 2}, {}), QRectF(1, 1, 2, 2));

    const QList<ScreenInfo> one = {screen({0, 0, 1000, 800})};
    // The panel keeps a gap of 20. Below a selection at y = 300 it starts at 300 - 20 - 50 = 230,
    // and its centred x of 50 - 100 = -50 is moved to 0. With just 10 points below, it goes above
    // instead, at 10 + 100 + 20 = 130.
    const QSizeF hud(200, 50);
    // Below when there is room, pushed sideways onto the screen.
    EXPECT_EQ(RectHelpers::generateHUDRectAroundCaptureRect({0, 300, 100, 100}, hud, {0, 0}, one),
              QRectF(0, 230, 200, 50));
    // Above when below is too small.
    EXPECT_EQ(RectHelpers::generateHUDRectAroundCaptureRect({400, 10, 200, 100}, hud, {0, 0}, one),
              QRectF(400, 130, 200, 50));
    // A full-screen selection: centred on its bottom edge.
    EXPECT_EQ(RectHelpers::generateHUDRectAroundCaptureRect({0, 0, 1000, 800}, hud, {0, 0}, one),
              QRectF(400, 0, 200, 50));
    // Only the horizontal position is corrected: x moves from -20 to 0, while y stays far outside
    // the bounds. The next check does the same at the right edge, where x becomes 1000 - 100 =
    // 900.
    EXPECT_EQ(RectHelpers::forceRect({-20, -500, 100, 10}, {0, 0, 1000, 800}),
              QRectF(0, -500, 100, 10));
    EXPECT_EQ(RectHelpers::forceRect({950, 900, 100, 10}, {0, 0, 1000, 800}),
              QRectF(900, 900, 100, 10));
}

TEST(ScreenLookupTable, PointsRectanglesAndFitting) {
    const QList<ScreenInfo> pair = {screen({0, 0, 1000, 800}), screen({1000, 0, 1000, 800})};
    // x = 1000 is both the right edge of the first screen and the left edge of the second; the
    // first one wins.
    EXPECT_EQ(ScreenLookup::screenContainingPoint({1000, 400}, false, pair)->frame, pair[0].frame);
    // The point is 0.7 above the top edge. This lookup and the index lookup accept such a
    // fraction, while `screenContainingPoint` does not.
    EXPECT_EQ(ScreenLookup::screenForPoint({500, 800.7}, pair)->frame, pair[0].frame);
    EXPECT_EQ(ScreenLookup::screenIDForPt({500, 800.7}, pair), 0u);
    EXPECT_EQ(ScreenLookup::screenIDForPt({1500, 10}, pair), 1u);
    EXPECT_FALSE(ScreenLookup::screenContainingPoint({500, 800.7}, false, pair));
    // A point on no screen has no screen index (not the first screen's).
    EXPECT_FALSE(ScreenLookup::screenIDForPt({500, 900}, pair));
    // The same tolerance applies at the left edge: -0.5 still belongs to the first screen, but -5
    // gives a zero rectangle.
    EXPECT_EQ(ScreenLookup::screenRectForPoint({-0.5, 10}, pair), pair[0].frame);
    EXPECT_EQ(ScreenLookup::screenRectForPoint({-5, 10}, pair), QRectF(0, 0, 0, 0));

    const QRectF crossing(900, 100, 200, 100);
    EXPECT_FALSE(ScreenLookup::screenContainingRect(crossing, false, pair));
    EXPECT_EQ(ScreenLookup::screensIntersectingRect(crossing, false, pair).size(), 2);
    EXPECT_TRUE(ScreenLookup::selectionSpansDisplays(crossing, pair));
    // The two screens cover the rectangle together, but neither holds all of it, so the answer is
    // no.
    EXPECT_FALSE(ScreenLookup::screensContainRect(crossing, pair));
    const QList<ScreenInfo> three = {screen({0, 0, 1000, 800}), screen({1000, 0, 1000, 800}),
                                     screen({2000, 0, 1000, 800})};
    // Neither the second nor the third screen contains the rectangle, and the last of them is
    // returned. When the one screen given does contain it, there is no result.
    EXPECT_EQ(ScreenLookup::screenNotContainingRect({10, 10, 50, 50}, three)->frame,
              three[2].frame);
    EXPECT_FALSE(ScreenLookup::screenNotContainingRect({10, 10, 50, 50}, {three[0]}));
    // A scale of 0 is treated as 1, so that sizes do not collapse to nothing.
    EXPECT_EQ(ScreenLookup::scaleFactor(screen({0, 0, 1, 1}, 0)), 1);
    EXPECT_EQ(ScreenLookup::convertRectToBacking(screen({0, 0, 1, 1}, 2), {1, 1, 1, 1}),
              QRectF(2, 2, 2, 2));

    // Moved whole onto the pointer's screen.
    EXPECT_EQ(
        ScreenLookup::rectPinnedToInitialScreenKeepsBounds({950, 100, 100, 100}, {1500, 100}, pair),
        QRectF(1000, 100, 100, 100));

    const QRectF S(0, 0, 1000, 800);
    // The drag is 200 wide, but there is room for just 1000 - 900 = 100. The height then follows
    // from the ratio, 100 / 2 = 50, not from the pointer.
    const QRectF fitted = ScreenLookup::rectThatFitsScreen(S, {900, 100}, {1100, 200}, 2);
    EXPECT_EQ(fitted, QRectF(900, 100, 100, 50));
    // Has to exist before the next call, whose log message it captures.
    TestSupport::LogCapture log;
    EXPECT_EQ(ScreenLookup::rectThatFitsScreen(S, {-100, -100}, {-50, -50}, 2), S);
    EXPECT_TRUE(log.contains(QStringLiteral("Why you pass rect outside of screen fool!!")));
    // The top middle handle near the right edge: narrower on both sides, about the anchor.
    const QRectF side =
        ScreenLookup::rectThatFitsScreenForHorizontalSide(S, {950, 100}, {1050, 300}, 1);
    EXPECT_DOUBLE_EQ(side.x() + side.width() / 2, 950);
    EXPECT_DOUBLE_EQ(std::abs(side.width()), 100);
    EXPECT_DOUBLE_EQ(std::abs(side.height()), 100);
}

TEST(VideoHelpersTable, PresetsAndLabels) {
    EXPECT_EQ(
        VideoHelpers::dimensionsLabels(),
        (QStringList{QStringLiteral("320 x 240, 4:3"), QStringLiteral("640 x 480, 4:3"),
                     QStringLiteral("1280 x 720, 16:9"), QStringLiteral("1920 x 1080, 16:9")}));
    // A preset must fit the screen in full, and 1920 x 1080 does not fit in 1440 x 900. On a
    // screen of exactly 1920 x 1080 it is still offered, hence four labels below.
    EXPECT_EQ(VideoHelpers::dimensionsLabelsForScreenSize({1440, 900}),
              (QStringList{QStringLiteral("320 x 240, 4:3"), QStringLiteral("640 x 480, 4:3"),
                           QStringLiteral("1280 x 720, 16:9")}));
    EXPECT_EQ(VideoHelpers::dimensionsLabelsForScreenSize({1920, 1080}).size(), 4);
    // Fractions are cut, not rounded: 320.9 becomes 320. This label also leaves out the aspect
    // ratio that the preset list shows.
    EXPECT_EQ(VideoHelpers::dimensionLabelForSize({320.9, 240.9}), QStringLiteral("320 x 240"));
    EXPECT_EQ(VideoHelpers::dimensionLabelForSize({800, 600}), QStringLiteral("800 x 600"));
}
