// The capture controller and the preset executor on screens, pictures and a desktop the test
// makes: what is grabbed, what is reported, and what reaches the clipboard and the editor.
#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/CapturePresets/CaptureProfile.h"
#include "Common/CapturePresets/CaptureProfileArchiver.h"
#include "Common/VistrelCommon/Devices/AudioDeviceListController.h"
#include "Common/VistrelCommon/Devices/DeviceSource.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Diagnostics/UsageCounts.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Common/VistrelCommon/Help/HelpLauncher.h"
#include "Common/VistrelCommon/Settings/OnboardingConstants.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelHotkeys/HotkeyManager.h"
#include "Libraries/KRVRegionSelection/tests/FakeOverlay.h"
#include "Platform/Accessibility/tests/FakeAccessibilityTree.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/FileFaults.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Desktop/MemoryPasteboard.h"
#include "Platform/Desktop/Screens.h"
#include "Platform/Display/DisplayServer.h"
#include "Platform/Display/tests/FakeDisplay.h"
#include "Platform/Image/ImageCodecs.h"
#include "TestSupport/TestSupport.h"
#include "VistrelCapHelper/CaptureController.h"
#include "VistrelCapHelper/CaptureProfileExecutor.h"
#include "VistrelCapHelper/MenuCaptureWindowController.h"
#include "VistrelCapHelper/PanoramicScrollingViewController.h"
#include "VistrelCapHelper/ScrollingCaptureCreators.h"
#include "VistrelCapHelper/VistrelCapHelperServer.h"
#include "VistrelCapHelper/tests/HelperTestScreens.h"
#include "VistrelCapHelper/tests/RecordingExecutorDelegate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>

using namespace std::chrono_literals;
using Platform::ScreenInfo;

namespace {

using HelperTest::screen;

// A screen picture whose every pixel tells where it is: red = x, green = y (modulo 256),
// blue = the screen's number.
QImage patternFor(const ScreenInfo& s) {
    // The frame is in points and the picture in pixels, so both sides are multiplied by the scale:
    // the 300 × 300 second screen at 2x gives 600 × 600 pixels. A picture of another size would
    // shift the places at which the tests look pixels up.
    QImage image(int(s.frame.width() * s.backingScale), int(s.frame.height() * s.backingScale),
                 QImage::Format_ARGB32_Premultiplied);
    // With the screen's number in blue, equal places on two screens still differ: pixel (5, 5) is
    // (5, 5, 40) on screen 1 and (5, 5, 80) on screen 2. A piece taken from the wrong screen
    // therefore shows in a pixel comparison.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, int(s.id) * 40));
    // The ratio marks the 600 × 600 pixels as 300 × 300 points. It is set after the pixels are
    // filled, and setPixel goes by pixels in either case.
    image.setDevicePixelRatio(s.backingScale);
    return image;
}

// Keeps every report of the controller as one string, in the order of arrival. Tests compare the
// whole list, so a second report or one of the wrong kind fails as surely as a missing one.
struct Outcomes : CaptureStatusListener {
    void captureCancelled() override { events << QStringLiteral("cancelled"); }
    void captureFinished(const std::shared_ptr<VistrelImageCapture>& capture,
                         const CaptureChunkRef& pointer) override {
        events << QStringLiteral("finished");
        // The capture is shared, so it can still be examined after the controller that made it is
        // gone, as scrollingCaptureOf needs.
        last = capture;
        cursor = pointer;
    }
    void captureFailed(const QString& reason, const QString& title) override {
        // The title comes first in the string although it is the second parameter: a failure reads
        // "failed Capture Failed | Could not determine which screen to capture."
        events << QStringLiteral("failed %1 | %2").arg(title, reason);
    }
    void startPanoramicCapture() override { events << QStringLiteral("panoramic"); }
    QStringList events;
    std::shared_ptr<VistrelImageCapture> last;
    CaptureChunkRef cursor;
};

// Two screens side by side, one 2x; the overlay's desktop is a fake.
struct Desk {
    // The callbacks below hold this Desk's address, and the environment holds the addresses of its
    // host and window server. A Desk must therefore stay where it was made and outlive every
    // controller given its environment; the tests declare it before the controller, so it is
    // destroyed after it.
    Desk(qreal secondScale = 1) {
        // In points the screens cover x from 0 to 400 and from 400 to 700, both 300 high. The edge
        // at 400 is what the rectangles starting at x = 350 and 100 wide are made to cross. A
        // second scale of 2 changes the pixels of screen 2 but not these frames.
        screens = {screen(1, {0, 0, 400, 300}), screen(2, {400, 0, 300, 300}, secondScale)};
        environment.host = &host;
        environment.screens = screens;
        // Only the exact frame of a screen gets a picture, and every other rectangle gets a null
        // image. A grab of just the selected part would thus come back empty: whole screens are
        // asked for and the part is cut from them.
        environment.sources.screenImage = [this](const QRectF& frame) {
            for (const ScreenInfo& s : screens)
                if (s.frame == frame)
                    return patternFor(s);
            return QImage();
        };
        environment.sources.windowServer = &windows;
        // Read at each call rather than copied, so a test may set `pointer` after the Desk is made
        // and the next grab sees it.
        environment.pointerLocation = [this] { return pointer; };
        // The hot spot lies off the centre and differs in x and y, so swapped axes or a wrong
        // vertical direction change the origin the cursor tests expect. From the bottom of the
        // 16-pixel picture the hot spot is 16 - 4 = 12 up.
        environment.cursorImage = [](QPointF* hotSpot) {
            QImage cursor(16, 16, QImage::Format_ARGB32_Premultiplied);
            cursor.fill(Qt::black);
            *hotSpot = QPointF(3, 4);
            return cursor;
        };
    }
    QList<ScreenInfo> screens;
    FakeOverlayHost host;
    Platform::Display::FakeWindowServer windows;
    CaptureController::Environment environment;
    QPointF pointer{50, 50};
};

// Goes through the executor's own conversion from a preset, so the controller tests run with
// options made the way a real capture's are. The cursor is off unless asked for, which leaves a
// single rectangle's capture with no extra pieces.
CaptureOptionsRef imageOptions(bool cursor = false) {
    const auto profile = HelperTest::imagePreset();
    profile->captureCursor = cursor;
    return CaptureProfileExecutor::captureOptionsForProfile(*profile);
}

// One turn may handle a call that queues another, so several turns are run. Work on another thread
// is not waited for here; tests that depend on such work use TestSupport::waitUntil around this.
void drainMainQueue() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// Checks size, scale and pixels of one rectangle in four positions. Where a rectangle touches
// screens of different scales the capture takes the lower one: 100 × 50 points across the 1x and
// the 2x screen give 100 × 50 pixels, while the same size within the 2x screen gives 200 × 100.
TEST(CaptureController, ComposesTheRectangleFromEachScreenAtOneScale) {
    struct Case {
        const char* what;
        qreal secondScale;
        QRectF rect;
        QSize pixels;
        double scale;
    } cases[] = {
        {"within the first screen", 1, {10, 20, 100, 50}, {100, 50}, 1},
        {"across two screens of one scale", 1, {350, 100, 100, 50}, {100, 50}, 1},
        {"within a 2x screen", 2, {450, 100, 100, 50}, {200, 100}, 2},
        {"across a 1x and a 2x screen", 2, {350, 100, 100, 50}, {100, 50}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Desk desk(c.secondScale);
        Outcomes outcomes;
        CaptureController controller(&outcomes, imageOptions(), desk.environment);
        // The overlay has to be started before a selection can be reported; the test then plays
        // the overlay's part by calling selectionFinished itself.
        ASSERT_TRUE(controller.startSelectingRegion());
        controller.selectionFinished(c.rect);
        ASSERT_EQ(outcomes.events, QStringList{QStringLiteral("finished")});
        ASSERT_TRUE(outcomes.last->capture());
        const QImage image = outcomes.last->capture()->image();
        EXPECT_EQ(image.size(), c.pixels);
        // The bitmap's size is in points whatever its pixels: 200 × 100 pixels at scale 2 are
        // still 100 × 50, the rectangle's own size.
        EXPECT_EQ(outcomes.last->capture()->size(), c.rect.size());
        EXPECT_EQ(outcomes.last->scale(), c.scale);
        EXPECT_EQ(outcomes.last->frameRect(), c.rect);
        // A pixel of the capture is the screen's pixel at the same place, wherever the screen
        // has the capture's scale (y-up points: the rectangle's top is y + height).
        const QPoint probes[] = {{0, 0},
                                 {c.pixels.width() - 1, c.pixels.height() - 1},
                                 {c.pixels.width() / 2, c.pixels.height() / 3}};
        for (const QPoint& p : probes) {
            // Turns a pixel into the point at its centre; the half keeps it off the border between
            // two pixels. For the rectangle {450, 100, 100, 50} at scale 2, pixel (0, 0) is the
            // point (450.25, 149.75). On screen 2 that is 100.5 and 300.5 pixels from the left and
            // the top, so pixel (100, 300) of the source.
            const QPointF point(c.rect.x() + (p.x() + 0.5) / c.scale,
                                c.rect.bottom() - (p.y() + 0.5) / c.scale);
            const ScreenInfo& on = point.x() < 400 ? desk.screens[0] : desk.screens[1];
            // A screen of another scale was resampled, so its pixels have no exact counterpart. In
            // the mixed case the first probe, at x = 350.5, lies on the 1x screen and is compared;
            // the probes at 400.5 and 449.5 lie on the 2x screen and are passed over.
            if (on.backingScale != c.scale)
                continue;
            const QImage source = patternFor(on);
            const QPoint at(int((point.x() - on.frame.x()) * on.backingScale),
                            int((on.frame.bottom() - point.y()) * on.backingScale));
            EXPECT_EQ(image.pixel(p), source.pixel(at)) << p.x() << "," << p.y();
        }
        // Nothing of the composed picture is left transparent.
        EXPECT_EQ(qAlpha(image.pixel(c.pixels.width() / 2, c.pixels.height() / 2)), 255);
    }
}

TEST(CaptureController, ARectangleAnOpaqueGrabCoversComesWithoutAlphaThroughThePendingArchive) {
    // The editor reads a picture without an alpha channel as opaque without looking at each
    // pixel; only a rectangle the opaque screens cover pixel for pixel may come so.
    struct Case {
        // Losing the alpha channel needs three things at once: screens known to be opaque, a
        // rectangle wholly on them, and no scaling. Each row that expects alpha breaks one of the
        // three and keeps the other two.
        const char* what;
        bool opaqueScreens;
        qreal secondScale;
        QRectF rect;
        bool withoutAlpha;
    } cases[] = {
        {"within one opaque screen", true, 1, {10, 20, 100, 50}, true},
        {"across two opaque screens", true, 1, {350, 100, 100, 50}, true},
        {"partly off the screens", true, 1, {350, 250, 100, 100}, false},
        {"across a 1x and a 2x screen, scaled", true, 2, {350, 100, 100, 50}, false},
        {"screens whose grab is not known to be opaque", false, 1, {10, 20, 100, 50}, false},
    };
    QTemporaryDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Desk desk(c.secondScale);
        // Set before the controller is made, because the controller is handed the environment in
        // its constructor.
        desk.environment.sources.screenImagesAreOpaque = c.opaqueScreens;
        Outcomes outcomes;
        CaptureController controller(&outcomes, imageOptions(), desk.environment);
        ASSERT_TRUE(controller.startSelectingRegion());
        controller.selectionFinished(c.rect);
        ASSERT_TRUE(outcomes.last && outcomes.last->capture());
        const QImage made = outcomes.last->capture()->image();
        EXPECT_EQ(!made.hasAlphaChannel(), c.withoutAlpha);
        // The archive is written to a real file and read back, so the format has to survive
        // encoding as well as composing. One folder serves all rows, and each row reads the path
        // its own write returned.
        const auto path = CaptureArchive::writeCaptureArchive(*outcomes.last, folder.path());
        ASSERT_TRUE(path);
        QFile file(*path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The error is filled by the read and printed only if the assertion after it fails, which
        // then says why the archive was refused.
        Platform::Error error;
        const auto read = CaptureArchive::readImageCapture(file.readAll(), &error);
        ASSERT_TRUE(read && read->capture()) << error.message.toStdString();
        const QImage back = read->capture()->image();
        // Both pictures are converted to one format before the pixels are compared, since QImage
        // equality also looks at the format and would otherwise mix the two questions.
        EXPECT_EQ(!back.hasAlphaChannel(), c.withoutAlpha);
        // The same pixels either way, and what lies off the screens stays transparent.
        EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32),
                  made.convertToFormat(QImage::Format_ARGB32));
        // Only {350, 250, 100, 100} reaches above the screens: its bottom() is 350 and the screens
        // end at 300. With y pointing up, the missing 50 points are the picture's first rows, so
        // the pixel in row 0 has to be fully transparent.
        if (c.rect.bottom() > 300) {
            EXPECT_EQ(qAlpha(back.pixel(back.width() - 1, 0)), 0);
        }
    }
}

TEST(CaptureController,
     AWholeScreenAndTheRegionsOfAnOpaqueGrabComeWithoutAlphaThroughThePendingArchive) {
    // As for one rectangle: the whole screen and each region of a multi-region capture come
    // without alpha only where the opaque screens give every pixel, with the same pixels
    // after the archive.
    struct Case {
        const char* what;
        bool opaqueScreens;
        // An empty list selects the whole screen through selectScreen, any other goes to
        // selectRects. The same emptiness decides further down where the pictures are looked for.
        QList<QRectF> regions; // none: the whole first screen
        // One entry for each expected picture, in the order in which `pictures` returns them. The
        // sizes are asserted to agree before the loop indexes this list.
        QList<bool> withoutAlpha;
    } cases[] = {
        {"the whole screen of an opaque grab", true, {}, {true}},
        {"the whole screen of a grab not known to be opaque", false, {}, {false}},
        {"two regions on opaque screens, one across both",
         true,
         {{10, 20, 100, 50}, {350, 100, 100, 50}},
         {true, true}},
        {"a region partly off the screens beside one on them",
         true,
         {{10, 20, 100, 50}, {350, 250, 100, 100}},
         {true, false}},
        {"regions of screens not known to be opaque",
         false,
         {{10, 20, 100, 50}, {350, 100, 100, 50}},
         {false, false}},
    };
    QTemporaryDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Desk desk;
        desk.environment.sources.screenImagesAreOpaque = c.opaqueScreens;
        Outcomes outcomes;
        CaptureController controller(&outcomes, imageOptions(), desk.environment);
        ASSERT_TRUE(controller.startSelectingRegion());
        if (c.regions.isEmpty())
            controller.selectScreen(0);
        else
            controller.selectRects(c.regions);
        ASSERT_TRUE(outcomes.last);
        // Returns the pictures of either kind of capture as one list: the single picture of a
        // whole screen, or the pieces of a multi-region capture. It is used on the capture as made
        // and as read back, so both are taken apart in the same way.
        const auto pictures = [&](const VistrelImageCapture& capture) {
            QList<QImage> found;
            if (c.regions.isEmpty()) {
                if (capture.capture())
                    found << capture.capture()->image();
            } else {
                // Ordered by their place, which the archive keeps: the pieces pair up.
                for (const CaptureChunkRef& chunk : capture.captureImages())
                    found << chunk->image().image();
            }
            return found;
        };
        const QList<QImage> made = pictures(*outcomes.last);
        // Without this the loop below could read past the end of either list, or pass with a
        // region missing.
        ASSERT_EQ(made.size(), c.withoutAlpha.size());
        const auto path = CaptureArchive::writeCaptureArchive(*outcomes.last, folder.path());
        ASSERT_TRUE(path);
        QFile file(*path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        Platform::Error error;
        const auto read = CaptureArchive::readImageCapture(file.readAll(), &error);
        ASSERT_TRUE(read) << error.message.toStdString();
        const QList<QImage> back = pictures(*read);
        ASSERT_EQ(back.size(), made.size());
        for (qsizetype i = 0; i < made.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(!made.at(i).hasAlphaChannel(), c.withoutAlpha.at(i));
            // Each region is judged alone. In the row with one region partly off the screens, the
            // region beside it still comes without alpha, before and after the archive.
            EXPECT_EQ(!back.at(i).hasAlphaChannel(), c.withoutAlpha.at(i));
            EXPECT_EQ(back.at(i).convertToFormat(QImage::Format_ARGB32),
                      made.at(i).convertToFormat(QImage::Format_ARGB32));
        }
        if (c.regions.isEmpty()) {
            // The screen's own pixels, whichever header they come under.
            EXPECT_EQ(made.first().convertToFormat(QImage::Format_ARGB32),
                      patternFor(desk.screens.first()).convertToFormat(QImage::Format_ARGB32));
        }
    }
}

// The size is checked as well as the place, and each bad rectangle gives exactly one failure
// report. The screens end at x = 700 and y = 300, so {2000, 2000, 40, 40} has a valid size but
// touches neither of them.
TEST(CaptureController, ReportsBadRectanglesWithTheirTexts) {
    struct Case {
        const char* what;
        QRectF rect;
        QString text;
    } cases[] = {
        {"no width",
         {10, 10, 0, 40},
         QStringLiteral("The width and height of the capture must be greater than zero.")},
        {"negative height",
         {10, 10, 40, -5},
         QStringLiteral("The width and height of the capture must be greater than zero.")},
        {"on no screen",
         {2000, 2000, 40, 40},
         QStringLiteral("Could not determine which screen to capture.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Desk desk;
        Outcomes outcomes;
        CaptureController controller(&outcomes, imageOptions(), desk.environment);
        ASSERT_TRUE(controller.startSelectingRegion());
        controller.selectionFinished(c.rect);
        EXPECT_EQ(outcomes.events,
                  QStringList{QStringLiteral("failed Capture Failed | ") + c.text});
    }
}

// A capture of several rectangles has no single picture; its pieces carry origins measured from
// the corner of the frame around them. The smaller rectangle is passed first, so the expected
// order can come only from sorting and not from the order given.
TEST(CaptureController, MultiRegionPutsEnclosingRectanglesFirstAndTheMarkedCursorLast) {
    Desk desk;
    desk.pointer = {300, 250}; // outside both rectangles
    Outcomes outcomes;
    CaptureController controller(&outcomes, imageOptions(true), desk.environment);
    ASSERT_TRUE(controller.startSelectingRegion());
    const QRectF inner(60, 60, 20, 20);
    const QRectF outer(50, 50, 100, 100);
    controller.selectRects({inner, outer});
    ASSERT_EQ(outcomes.events, QStringList{QStringLiteral("finished")});
    const VistrelImageCapture& capture = *outcomes.last;
    // An empty capture() is how a multi-region capture differs from one rectangle, and callers
    // have to look at captureImages() instead.
    EXPECT_FALSE(capture.capture());
    const QList<CaptureChunkRef> chunks = capture.captureImages();
    ASSERT_EQ(chunks.size(), 3);
    // The outer rectangle contains the inner one, so the frame around both is the outer one. Its
    // own origin is then (0, 0), and the inner piece lies at (60 - 50, 60 - 50) = (10, 10).
    EXPECT_EQ(capture.frameRect(), outer);
    EXPECT_EQ(chunks[0]->image().size(), outer.size());
    EXPECT_EQ(chunks[0]->origin(), QPointF(0, 0));
    EXPECT_EQ(chunks[1]->origin(), QPointF(10, 10));
    // The piece last in the list is the very object handed to the listener as the pointer, not an
    // equal copy. It is kept here although the pointer is outside both rectangles; a single
    // rectangle drops such a cursor.
    EXPECT_EQ(chunks[2], outcomes.cursor);
    EXPECT_EQ(chunks[2]->image().size(), QSizeF(16, 16));
    // The cursor's lower-left corner: the pointer less the hot spot, measured from the top.
    EXPECT_EQ(chunks[2]->origin(), QPointF(300 - 3, 250 - (16 - 4)) - outer.topLeft());
}

// What counts is the cursor's picture and not the pointer's position. With the pointer at (12,
// 60), left of the rectangle's edge at 20, the 16-wide picture covers x from 9 to 25 and overlaps
// by 5, so it stays. At (300, 250) it starts at 297, far beyond the right edge at 120, and is
// dropped.
TEST(CaptureController, KeepsTheCursorOnlyWhereItMeetsTheRectangle) {
    struct Case {
        const char* what;
        QPointF pointer;
        bool kept;
    } cases[] = {
        {"inside", {60, 60}, true},
        {"just overlapping the left edge", {12, 60}, true},
        {"far outside", {300, 250}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Desk desk;
        desk.pointer = c.pointer;
        Outcomes outcomes;
        CaptureController controller(&outcomes, imageOptions(true), desk.environment);
        ASSERT_TRUE(controller.startSelectingRegion());
        controller.selectionFinished({20, 20, 100, 100});
        ASSERT_EQ(outcomes.events, QStringList{QStringLiteral("finished")});
        const QList<CaptureChunkRef> chunks = outcomes.last->captureImages();
        // Asserted before chunks[0] is read. A dropped cursor leaves the list empty rather than
        // holding an empty piece.
        ASSERT_EQ(chunks.size(), c.kept ? 1 : 0);
        if (c.kept) {
            EXPECT_EQ(chunks[0], outcomes.cursor);
            // The offset (3, 12) is the hot spot measured from the picture's lower-left corner.
            // The pointer (12, 60) gives the origin (-11, 28): a cursor hanging over the left edge
            // keeps a negative x and is not moved inside.
            EXPECT_EQ(chunks[0]->origin(), c.pointer - QPointF(3, 12) - QPointF(20, 20));
        }
    }
}

// Needs no startSelectingRegion first: the call grabs and reports at once. The host's empty list
// of created windows proves that no overlay was opened on the way.
TEST(CaptureController, TheFullScreenIsTheFirstScreenWithoutAnOverlay) {
    Desk desk;
    Outcomes outcomes;
    CaptureController controller(&outcomes, imageOptions(), desk.environment);
    ASSERT_TRUE(controller.startFullScreenCapture());
    ASSERT_EQ(outcomes.events, QStringList{QStringLiteral("finished")});
    EXPECT_TRUE(desk.host.created.isEmpty());
    EXPECT_EQ(outcomes.last->frameRect(), desk.screens[0].frame);
    ASSERT_TRUE(outcomes.last->capture());
    EXPECT_EQ(outcomes.last->capture()->image(),
              patternFor(desk.screens[0]).convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

namespace {

// A window over a document of random 4 × 4 blocks that the wheel moves `rowsPerClick` rows a
// click; every grab shows where it is now. Its frame is in root pixels.
struct ScrollingWindow : Platform::Display::FakeWindowServer {
    // The document is as wide as the window, and its visible part is the window's height starting
    // at `offset`. Random blocks make neighbouring parts differ, so two grabs can be matched where
    // they overlap; the fixed seed gives the same document in every run.
    ScrollingWindow(const QRect& frame, int documentHeight, int rowsPerClick)
        : document(frame.width(), documentHeight, QImage::Format_ARGB32_Premultiplied),
          perClick(rowsPerClick) {
        QRandomGenerator random(5);
        for (int y = 0; y < document.height(); y += 4)
            for (int x = 0; x < document.width(); x += 4) {
                // The temporary painter ends with the statement, so the document is not being
                // painted on any more when it is copied for a grab.
                QPainter(&document).fillRect(
                    x, y, 4, 4, QColor::fromRgb(0xff000000u | (random.generate() & 0xffffffu)));
            }
        // The window and its frame have different ids. Grabs are asked for by `id`, while the
        // question which window lies on top at a point is answered with `frameId`; code that mixed
        // the two up would take its own window for another one.
        record.id = 0x400001;
        record.frameId = 0x200001;
        record.frame = frame;
        record.ownerName = QStringLiteral("Viewer");
        record.name = QStringLiteral("Long document");
        // The list holds a copy of the record. A test that changes the record afterwards, such as
        // its ownerName, has to assign the list again or the overlay's side still sees the old
        // values.
        windows = {record};
        // This answer makes the window the topmost one. Tests replace the callback with a foreign
        // id to put another window over the wheel point.
        input->topLevel = [this] { return record.frameId; };
        // Down adds rows, Up takes them away and any other direction moves nothing. The result is
        // held between 0 and the last full view: a 400-row document in a 100-row window stops at
        // 300, so at 30 rows a click the tenth click reaches the end and the eleventh changes
        // nothing. With `moves` off the upper limit is 0.
        input->onWheel = [this](Wheel direction, int clicks) {
            const int moved = (direction == Wheel::Down ? 1
                               : direction == Wheel::Up ? -1
                                                        : 0) *
                              clicks * perClick;
            offset = std::clamp(offset + moved, 0,
                                moves ? document.height() - record.frame.height() : 0);
        };
    }
    Platform::Display::WindowImage
    windowImage(const Platform::Display::WindowRecord& window) override {
        // Any other id gets a default result without a picture, so a capture of the wrong window
        // cannot succeed by accident.
        if (window.id != record.id)
            return {};
        return {Platform::Display::WindowImage::Status::Ok,
                document.copy(0, offset, record.frame.width(), record.frame.height())};
    }
    // `self` has to be the shared pointer to this same window. The callbacks hold a bare `this`,
    // and the shared pointer stored beside them in the environment is what keeps the window alive
    // while they may be called.
    WheelScrollingCapturer::Environment
    environment(const std::shared_ptr<Platform::Display::WindowServer>& self) {
        WheelScrollingCapturer::Environment e;
        e.input = input;
        e.windows = self;
        e.now = [this] { return now.load(); };
        // Sleeping only moves the window's own clock forward, so the capturer's pauses and time
        // limits pass without real waiting. `now` and `sleep` must stay on the same clock, or a
        // wait measured by one would not end through the other.
        e.sleep = [this](std::chrono::milliseconds pause) { now += pause.count(); };
        return e;
    }
    using Wheel = Platform::Display::InputSynthesizer::Wheel;
    QImage document;
    int perClick;
    int offset = 0;
    bool moves = true;
    // Atomic, so that the capturer may read and advance the time from another thread than the
    // test's.
    std::atomic<qint64> now{0};
    Platform::Display::WindowRecord record;
    std::shared_ptr<Platform::Display::FakeInputSynthesizer> input =
        std::make_shared<Platform::Display::FakeInputSynthesizer>();
};

// Runs the scrolling key's capture of the window's client area through the controller until
// it reports.
QStringList scrollingCaptureOf(Desk& desk, const std::shared_ptr<ScrollingWindow>& window,
                               qint32 selectedId, const QRectF& points, Outcomes& outcomes) {
    // A bare pointer is stored here; the caller's shared pointer has to keep the window alive
    // until this function returns. Both settings are made before the controller below takes the
    // environment.
    desk.environment.sources.windowServer = window.get();
    desk.environment.scrolling = window->environment(window);
    CaptureController controller(&outcomes, imageOptions(), desk.environment);
    // The returned text is one no test expects, so a selection that did not start fails the
    // comparison with a readable reason instead of running into the 30-second limit.
    if (!controller.startSelectingRegion())
        return {QStringLiteral("no overlay")};
    // The id is passed twice, to the selection and to the scroll target, with the centre of the
    // window's points as the place for the wheel. An id the window server does not list is allowed
    // and has to end in a report of failure.
    controller.selectScrollingWindowId(
        selectedId, std::make_shared<WindowScrollTarget>(selectedId, points, points.center()), 1);
    // The result arrives through the event loop, so events are handled while waiting. The
    // controller is a local of this function and must not go before it has reported. If the limit
    // passes, the list comes back empty and the caller's comparison fails.
    TestSupport::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return !outcomes.events.isEmpty();
        },
        std::chrono::seconds(30));
    return outcomes.events;
}

} // namespace

// The picture is the whole document at the scale of the one screen that holds the window, or
// at 1 when no single screen does.
TEST(CaptureController, AScrollingCaptureTakesTheScaleOfTheOneScreenHoldingTheWindowElseOne) {
    const struct {
        const char* name;
        // Both forms name one place. On the 2x screen the points {450, 150, 100, 50} begin 50
        // points right of that screen's edge, so 800 + 100 = 900 root pixels. Their top is at y =
        // 200, which is 100 points below 300 and doubles to 200.
        QRect frame;   // root pixels: the second screen's points are doubled
        QRectF points; // the same, y-up points against the first screen's height
        double scale;
    } cases[] = {
        {"on the 2x screen alone", {900, 200, 200, 100}, {450, 150, 100, 50}, 2},
        {"across the 1x and the 2x screen", {300, 50, 200, 100}, {300, 150, 200, 100}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Desk desk(2);
        Outcomes outcomes;
        // A document of 400 rows in a window of 100 needs several steps of 30 rows a click, so the
        // result has to be stitched from overlapping grabs.
        const auto window = std::make_shared<ScrollingWindow>(c.frame, 400, 30);
        ASSERT_EQ(scrollingCaptureOf(desk, window, qint32(window->record.id), c.points, outcomes),
                  QStringList{QStringLiteral("finished")});
        ASSERT_TRUE(outcomes.last && outcomes.last->capture());
        EXPECT_EQ(outcomes.last->scale(), c.scale);
        const QImage image =
            outcomes.last->capture()->image().convertToFormat(QImage::Format_RGB32);
        // Equality with the whole document means that no row was lost, doubled or put in the wrong
        // place at a seam. Both sides are converted to a format without alpha, so the channel
        // plays no part.
        EXPECT_EQ(image, window->document.convertToFormat(QImage::Format_RGB32));
        // The document has 200 × 400 pixels. At scale 2 it measures 100 × 200 points, at scale 1
        // 200 × 400.
        EXPECT_EQ(outcomes.last->capture()->size(), QSizeF(200 / c.scale, 400 / c.scale));
        // The capture leaves the user's window where it found it: the view starts at 0, goes to
        // the end at 300 and has to be back at 0.
        EXPECT_EQ(window->offset, 0) << "scrolled back";
    }
}

// Whatever ends a scrolling capture in failure, its alert ends with the hint to the panoramic
// capture.
TEST(CaptureController, EveryScrollingFailureEndsWithThePanoramicHint) {
    // The leading space belongs to the hint, which is appended directly to the sentence before it.
    // The comparisons below use the joined text exactly.
    const QString hint =
        QStringLiteral(" Try capturing the area using the Panoramic Scrolling Capture preset.");
    const QString cannot =
        QStringLiteral("failed Scrolling Capture Failed | Unable to capture full scrollable area.");
    // The window's 20 root pixels from the top become y-up points: the top is at 180 + 100 = 280,
    // and 300 - 280 = 20.
    const QRectF kPoints(20, 180, 200, 100); // the window at (20, 20) of the first screen
    {
        SCOPED_TRACE("a window not in the overlay's list");
        Desk desk;
        Outcomes outcomes;
        const auto window = std::make_shared<ScrollingWindow>(QRect(20, 20, 200, 100), 400, 30);
        // The id 0x777 belongs to no window in the fake server's list, so the failure comes before
        // anything could be scrolled.
        EXPECT_EQ(scrollingCaptureOf(desk, window, 0x777, kPoints, outcomes),
                  QStringList{cannot + hint});
    }
    {
        SCOPED_TRACE("a window whose content does not move");
        Desk desk;
        Outcomes outcomes;
        const auto window = std::make_shared<ScrollingWindow>(QRect(20, 20, 200, 100), 400, 30);
        // The clamp then holds the offset at 0, so each grab after a wheel click equals the one
        // before. Content that stays the same is reported as a failure, not as a capture of the
        // one visible part.
        window->moves = false;
        EXPECT_EQ(scrollingCaptureOf(desk, window, qint32(window->record.id), kPoints, outcomes),
                  QStringList{cannot + hint});
    }
    {
        SCOPED_TRACE("another window over the wheel point");
        Desk desk;
        Outcomes outcomes;
        const auto window = std::make_shared<ScrollingWindow>(QRect(20, 20, 200, 100), 400, 30);
        // The id returned is neither the window's nor its frame's, so wheel clicks at that point
        // would go to another window. The capture has to stop with the same alert instead of
        // scrolling it.
        window->input->topLevel = [] { return 0x900001u; };
        EXPECT_EQ(scrollingCaptureOf(desk, window, qint32(window->record.id), kPoints, outcomes),
                  QStringList{cannot + hint});
    }
    // Errors with no suggestion of their own, or no title, say it in the general words.
    const struct {
        Platform::Error error;
        QString title;
        QString text;
    } errors[] = {
        {ScrollingCaptureErrors::scrollingErrorWithTitle({}, {}, 1),
         QStringLiteral("Scrolling Capture Failed"),
         QStringLiteral("Vistrel was unable to capture the scrolling area for this window.")},
        {ScrollingCaptureErrors::stitchingFailed(), QStringLiteral("Scrolling Capture failed"),
         QStringLiteral(
             "Unable to capture scrolling area. The page was too long for Vistrel to capture.")},
    };
    for (const auto& e : errors) {
        // The first error carries neither title nor text and gets the general ones. The second
        // brings its own of both, which are used as they are. The hint follows either text.
        EXPECT_EQ(ScrollingCaptureErrors::alertTitleFor(e.error), e.title);
        EXPECT_EQ(ScrollingCaptureErrors::alertTextFor(e.error), e.text + hint);
    }
}

// A Firefox window the wheel does not move offers a panoramic capture instead, in its alert the
// first time and straight away after that; other reasons to stop, and other programs, end as
// every failed scrolling capture does.
TEST(CaptureController, AFirefoxWindowTheWheelCannotMoveOffersThePanoramicCaptureOnceThenTakesIt) {
    // The same window place as in the failure tests: 20 points from the left and the top of the
    // first screen.
    const QRectF kPoints(20, 180, 200, 100);
    // True means the alert is still to be shown. The flag is in the shared defaults, so it
    // outlives one controller, and each row sets it afresh.
    const QString warning = QLatin1String(keySharedPref_DisplayFirefoxPanoramicScrollWarning);
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    QStringList opened;
    // Replaces the process-wide launcher, so that help pages are noted in `opened` and no browser
    // starts. The callback refers to a local list, which is why the launcher is put back before
    // the test returns.
    HelpLauncher::setShared(HelpLauncher([] { return true; },
                                         [&](const QUrl& url) {
                                             opened << url.toString();
                                             return true;
                                         },
                                         QString()));
    const struct {
        const char* name;
        // The program is recognised under several owner names: "Firefox" in either case,
        // "Firefox-esr" and "Navigator". "Viewer" stands for any other program and has to fail in
        // the usual way.
        const char* owner;
        bool moves;
        bool covered;   // another window over the wheel point
        bool warnFirst; // the alert is still to be shown
        // Zero in the rows where no alert is expected; the script that would return it is then not
        // run.
        int answer;
        // Left empty, it means an ordinary scrolling failure, of which only the beginning of the
        // text is compared. The full text with its hint has a test of its own.
        QStringList outcome;
        bool alert;
        bool help;
    } cases[] = {
        {"Start Panoramic Capture",
         "Firefox",
         false,
         false,
         true,
         Platform::Alert::kFirstButtonReturn,
         {"panoramic"},
         true,
         false},
        {"Cancel",
         "firefox",
         false,
         false,
         true,
         Platform::Alert::kSecondButtonReturn,
         {"cancelled"},
         true,
         false},
        {"Learn More",
         "Firefox-esr",
         false,
         false,
         true,
         Platform::Alert::kThirdButtonReturn,
         {"cancelled"},
         true,
         true},
        {"once shown, straight to the panoramic capture",
         "Navigator",
         false,
         false,
         false,
         0,
         {"panoramic"},
         false,
         false},
        {"a window that moves is captured",
         "Firefox",
         true,
         false,
         true,
         0,
         {"finished"},
         false,
         false},
        {"a window under another one fails as usual",
         "Firefox",
         false,
         true,
         true,
         0,
         {},
         false,
         false},
        {"another program fails as usual", "Viewer", false, false, true, 0, {}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The value comes first and the key second in this setter. It runs for every row, because
        // a row that shows the alert leaves the flag false for the next.
        shared.setBool(c.warnFirst, warning);
        opened.clear();
        // Recorded alerts belong to the process, not to the row, so they are cleared before the
        // count below can mean anything.
        Platform::Alert::clearRecordedAlerts();
        Platform::Alert::setTestScript([&](const Platform::Alert&) {
            return Platform::Alert::Answer{c.answer, false};
        });
        Desk desk;
        Outcomes outcomes;
        const auto window = std::make_shared<ScrollingWindow>(QRect(20, 20, 200, 100), 400, 30);
        window->record.ownerName = QString::fromLatin1(c.owner);
        // The list still holds the record as it was when the window was made, so it is filled
        // again after the owner's name has changed. Without this each row would be seen as the
        // program "Viewer".
        window->windows = {window->record};
        window->moves = c.moves;
        if (c.covered)
            window->input->topLevel = [] { return 0x900001u; };
        const QStringList events =
            scrollingCaptureOf(desk, window, qint32(window->record.id), kPoints, outcomes);
        if (c.outcome.isEmpty()) {
            ASSERT_EQ(events.size(), 1);
            EXPECT_TRUE(
                events.first().startsWith(QStringLiteral("failed Scrolling Capture Failed")))
                << events.first().toStdString();
        } else {
            EXPECT_EQ(events, c.outcome);
        }
        const QList<Platform::Alert> alerts = Platform::Alert::recordedAlerts();
        // Also guards alerts[0] below. The three rows that end without an offer, and the one that
        // goes straight on, have to leave no alert at all.
        ASSERT_EQ(alerts.size(), c.alert ? 1 : 0);
        if (c.alert) {
            EXPECT_EQ(alerts[0].messageText,
                      QStringLiteral("Scrolling window capture is not available in Firefox"));
            EXPECT_EQ(
                alerts[0].informativeText,
                QStringLiteral("Capture with Panoramic scrolling or use a different web browser."));
            EXPECT_EQ(alerts[0].buttons,
                      (QStringList{QStringLiteral("Start Panoramic Capture"),
                                   QStringLiteral("Cancel"), QStringLiteral("Learn More")}));
            EXPECT_EQ(alerts[0].style, Platform::Alert::Style::Critical);
            // The flag falls as soon as the alert has been shown, whichever button was pressed:
            // Cancel and Learn More use up the one showing just as Start does. Without an alert it
            // keeps the row's starting value.
            EXPECT_FALSE(shared.boolForKey(warning)) << "shown once";
        } else {
            EXPECT_EQ(shared.boolForKey(warning), c.warnFirst);
        }
        // Learn More does two things: it opens one help page and ends the capture as cancelled.
        // The other answers open nothing.
        EXPECT_EQ(opened.size(), c.help ? 1 : 0);
        if (c.help) {
            EXPECT_TRUE(opened.first().contains(QStringLiteral("ONBOARDING_PANORAMIC")))
                << opened.first().toStdString();
        }
    }
    // The script, the launcher and the flag are shared by the whole process. The script and the
    // launcher also refer to locals of this test, so they must be gone before those are.
    Platform::Alert::setTestScript({});
    HelpLauncher::setShared(HelpLauncher());
    shared.setBool(true, warning);
}

// A stored rectangle is cut to a single screen even where a neighbour would cover the rest. {100,
// 10, 600, 100} runs from x = 100 to 700 over both screens and is kept up to 400, the first
// screen's right edge, which leaves a width of 300.
TEST(CaptureExecutor, RectanglesOfARepeatStayOnTheirScreens) {
    const QList<ScreenInfo> screens = {screen(1, {0, 0, 400, 300}), screen(2, {400, 0, 300, 300})};
    struct Case {
        const char* what;
        // Rectangles that touch no screen or have no size are dropped and the others stay in the
        // list. An empty result therefore means that nothing of the last capture can be repeated.
        QList<QRectF> given;
        QList<QRectF> kept;
    } cases[] = {
        {"on a screen", {{10, 10, 100, 100}}, {{10, 10, 100, 100}}},
        {"wider than its last screen", {{100, 10, 600, 100}}, {{100, 10, 300, 100}}},
        {"on a screen no longer there", {{5000, 10, 10, 10}, {10, 10, 5, 5}}, {{10, 10, 5, 5}}},
        {"all gone", {{5000, 10, 10, 10}}, {}},
        {"of no size", {{10, 10, 0, 10}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CaptureProfileExecutor::ensureRectsAreOnScreen(c.given, screens), c.kept);
    }
}

// The stored text is red, green, blue and alpha from 0 to 1, joined by hyphens. Text with a part
// missing or not a number is given up as a whole: "1-0-0" becomes the orange (255, 128, 0) and not
// a red with a guessed alpha.
TEST(CaptureExecutor, SelectionColoursAreFourNumbersOrOrange) {
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    struct Case {
        const char* stored;
        QColor expected;
    } cases[] = {
        {"1-0-0-1", QColor::fromRgbF(1, 0, 0, 1)},
        {"1-0-0", QColor(255, 128, 0)},
        {"a-b-c-d", QColor(255, 128, 0)},
        {"", QColor(255, 128, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        defaults.setObject(QString::fromLatin1(c.stored), QStringLiteral("selectionColor"));
        // Options are made anew in each round and read the default at that moment, so a changed
        // colour holds from the next capture on.
        EXPECT_EQ(imageOptions()->selectionColor, c.expected);
    }
    // The defaults outlast the test, and a leftover colour would reach the options of every test
    // run after it.
    defaults.removeObjectForKey(QStringLiteral("selectionColor"));
}

namespace {

using Delegate = HelperTest::RecordingExecutorDelegate;

// Runs a real executor with each of its outside services replaced: time moves by hand, beeps,
// notices and written captures are noted, and alerts are answered by a script. A test starts a
// capture, plays the overlay through captureController(), drains the queue and then reads what was
// noted.
struct ExecutorFixture {
    ExecutorFixture() {
        // The archive classes are registered before anything is encoded or decoded, since both the
        // fake writer and the stored last preset go through the archive.
        CaptureArchive::registerAll();
        CaptureProfiles::registerAll();
        // The last preset is kept in defaults that outlive a fixture. Removing it here makes every
        // test start with nothing to repeat; a test that wants a stored one has to set it after
        // making the fixture.
        Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
            QLatin1String(CaptureProfileExecutor::kLastCaptureProfileKey));
        // Answers any alert at once with a default answer, so that none waits for a user. Tests
        // that need a certain button replace the script after the fixture is made.
        Platform::Alert::setTestScript(
            [](const Platform::Alert&) { return Platform::Alert::Answer{}; });
        Platform::Alert::clearRecordedAlerts();
        CaptureProfileExecutor::Services services;
        // The environment is copied into the services. Later changes to desk.environment do not
        // reach the executor; a test changes a copy from services() and hands it back with
        // setServices.
        services.controllerEnvironment = desk.environment;
        services.clock = &clock;
        services.pasteboard = &pasteboard;
        services.beep = [this] { ++beeps; };
        services.notify = [this](const QString& title, const QString& text) {
            notices << title + " | " + text;
        };
        // Notes the capture before it looks at failWrites, so `written` grows on a refused write
        // too. The path is numbered by the list's new size: the first capture is "/pending/1", and
        // clearing the list starts the numbers again.
        services.writeCapture = [this](const VistrelImageCapture& capture,
                                       Platform::Error* error) -> std::optional<QString> {
            // What the file would hold, read back as the editor reads it.
            written << CaptureArchive::readImageCapture(CaptureArchive::archivedData(capture));
            if (failWrites) {
                error->message = QStringLiteral("No space left on device.");
                return std::nullopt;
            }
            return QStringLiteral("/pending/%1.vistrelimagecapture").arg(written.size());
        };
        // The returned object stands for the watch itself: Escape is watched for as long as the
        // executor holds it. The fixture keeps just a weak pointer, so expired() tells when the
        // executor has let go, without keeping the watch alive.
        services.watchEscape = [this](std::function<void()> pressed) -> std::shared_ptr<void> {
            escape = std::move(pressed);
            auto hold = std::make_shared<int>(0);
            escapeHeld = hold;
            return hold;
        };
        executor = std::make_unique<CaptureProfileExecutor>(services);
        executor->setDelegate(&delegate);
    }
    ~ExecutorFixture() {
        // Controllers the executor let go of are deleted on a later turn: before this
        // fixture's desk goes.
        executor.reset();
        drainMainQueue();
        Platform::Alert::setTestScript({});
    }

    // A region capture up to the open overlay.
    void startRegion(const CaptureProfileRef& profile = HelperTest::imagePreset()) {
        // The 50 ms are the short wait between the editor's answer and the opening of the overlay.
        // The controller does not exist before they have passed, so calling captureController()
        // earlier would give null.
        executor->startCaptureForProfile(*profile);
        clock.advance(50ms);
    }

    // The web-page window's page, dark cyan, finished as every capture is.
    void finishWebPage() {
        // The executor is told that the page's capture begins before it receives the picture, in
        // the order the page's window would call. The address passed along ends up in the
        // capture's metadata, and its loopback form needs no network.
        executor->willStartWebPageCapture();
        QImage page(120, 80, QImage::Format_ARGB32_Premultiplied);
        page.fill(Qt::darkCyan);
        executor->webPageCaptureFinished(Platform::Bitmap(page, QSizeF(120, 80)),
                                         QStringLiteral("http://127.0.0.1:1/page.html"));
        drainMainQueue();
    }

    // The desk and the clock, pasteboard and delegate stand before the executor, which refers to
    // all of them by address. They are made earlier and destroyed later than it.
    Desk desk;
    Platform::ManualClock clock;
    Platform::MemoryPasteboard pasteboard;
    Delegate delegate;
    std::unique_ptr<CaptureProfileExecutor> executor;
    QList<std::shared_ptr<VistrelImageCapture>> written;
    QStringList notices;
    int beeps = 0;
    bool failWrites = false;
    // Escape as the executor watches it during a countdown.
    std::function<void()> escape;
    std::weak_ptr<int> escapeHeld;
};

} // namespace

TEST(CaptureExecutor, ARegionCaptureIsWrittenAndHandedToTheEditorAfterTheEditorAnswered) {
    // Follows one capture from start to hand-over. The order matters: the editor first answers,
    // then the selection runs, the archive is written, and only afterwards the editor is asked to
    // open the file by its path.
    ExecutorFixture f;
    f.startRegion();
    EXPECT_EQ(f.delegate.calls,
              (QStringList{QStringLiteral("will start"), QStringLiteral("started 1")}));
    // Nothing is grabbed before the editor has answered and the short wait has passed.
    ASSERT_NE(f.executor->captureController(), nullptr);
    // One overlay window for each of the desk's two screens.
    EXPECT_EQ(f.desk.host.openWindows, 2);
    f.executor->captureController()->selectionFinished({10, 20, 100, 50});
    // Checked before the queue is drained: the archive is already written when selectionFinished
    // returns, while the calls to the editor follow on a later turn.
    ASSERT_EQ(f.written.size(), 1);
    EXPECT_EQ(f.written[0]->frameRect(), QRectF(10, 20, 100, 50));
    drainMainQueue();
    // The first two calls belong to the start and were compared above, so the list is read from
    // the third on. "open" carries the path that the writer returned.
    EXPECT_EQ(f.delegate.calls.mid(2),
              (QStringList{QStringLiteral("edit"), QStringLiteral("clean up"),
                           QStringLiteral("open /pending/1.vistrelimagecapture")}));
    EXPECT_FALSE(f.executor->inCapture());
    EXPECT_TRUE(f.notices.isEmpty());
    EXPECT_FALSE(f.pasteboard.data(QString::fromLatin1(Platform::Pasteboard::kPng)));
}

TEST(CaptureExecutor, ACopyToTheClipboardIsThePNGOfTheCaptureAndSaysSo) {
    ExecutorFixture f;
    const auto profile = HelperTest::imagePreset();
    profile->copyToClipboard = true;
    f.startRegion(profile);
    f.executor->captureController()->selectionFinished({10, 20, 100, 50});
    // The PNG is decoded and compared pixel by pixel with the capture that was written, so the
    // clipboard and the archive have to hold the same picture. Both are brought to one format
    // first, as a decoded PNG may come in another.
    const auto png = f.pasteboard.data(QString::fromLatin1(Platform::Pasteboard::kPng));
    ASSERT_TRUE(png);
    const auto decoded = Platform::ImageCodecs::read(*png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(
        decoded->bitmap.image().convertToFormat(QImage::Format_ARGB32_Premultiplied),
        f.written[0]->capture()->image().convertToFormat(QImage::Format_ARGB32_Premultiplied));
    EXPECT_EQ(f.notices,
              QStringList{QStringLiteral("Capture Copied | Your content is ready to be pasted.")});
}

// A capture that cannot be saved is not lost: the picture goes to the clipboard although this
// preset was not set to copy. Neither a path nor an edit request reaches the editor, and the
// executor is free for the next start.
TEST(CaptureExecutor, AFailedWriteSaysCaptureFailedKeepsTheImageOnTheClipboardAndHandsNothingOn) {
    ExecutorFixture f;
    f.failWrites = true;
    f.startRegion();
    f.executor->captureController()->selectionFinished({10, 20, 100, 50});
    drainMainQueue();
    const QList<Platform::Alert> alerts = Platform::Alert::recordedAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].messageText, QStringLiteral("Capture Failed"));
    // The text begins with the message the writer put into its error, so the cause, here a full
    // disk, is what the user reads first.
    EXPECT_TRUE(alerts[0].informativeText.startsWith(QStringLiteral("No space left on device.")));
    EXPECT_TRUE(f.pasteboard.data(QString::fromLatin1(Platform::Pasteboard::kPng)));
    EXPECT_FALSE(f.delegate.calls.contains(QStringLiteral("edit")));
    for (const QString& call : f.delegate.calls)
        EXPECT_FALSE(call.startsWith(QStringLiteral("open "))) << call.toStdString();
    // A failure has to leave the capturing state like a success does; otherwise each later capture
    // key would just beep.
    EXPECT_FALSE(f.executor->inCapture());
    EXPECT_FALSE(f.executor->modalRunning());
}

TEST(CaptureExecutor, ACaptureKeyDuringACaptureBeepsAndStartsNothing) {
    ExecutorFixture f;
    f.startRegion();
    const int windows = f.desk.host.created.size();
    f.executor->startCaptureForType(CaptureProfile::Image, SelectionTypeTask::Region);
    // Longer than the 50 ms wait of a start, so a capture that had wrongly begun would have opened
    // its overlay by now.
    f.clock.advance(100ms);
    EXPECT_EQ(f.beeps, 1);
    EXPECT_EQ(f.desk.host.created.size(), windows);
    EXPECT_EQ(f.delegate.calls.count(QStringLiteral("started 1")), 1);
    // Escape on the overlay: the capture ends and the next key starts one.
    f.executor->captureController()->selectionCancelled();
    EXPECT_FALSE(f.executor->inCapture());
    f.executor->startCaptureForType(CaptureProfile::Image, SelectionTypeTask::Region);
    f.clock.advance(50ms);
    EXPECT_EQ(f.delegate.calls.count(QStringLiteral("started 1")), 2);
}

TEST(CaptureExecutor, RepeatLastCapturesTheSameRectangleWithoutTheOverlay) {
    ExecutorFixture f;
    // The fixture removed the stored preset, so this first repeat has nothing to work on. It beeps
    // once and does not fall back to a new selection.
    f.executor->startLastCaptureProfile();
    EXPECT_EQ(f.beeps, 1) << "nothing to repeat yet";
    f.startRegion();
    // The rectangle runs from x = 100 to exactly 400, the edge of the first screen. It lies wholly
    // on that screen, so the repeat keeps its full width of 300.
    f.executor->captureController()->selectionFinished({100, 100, 400 - 100, 150});
    // The first capture has to be finished before the repeat, which would otherwise be refused as
    // a capture key during a capture.
    drainMainQueue();
    ASSERT_EQ(f.written.size(), 1);
    const int windows = f.desk.host.created.size();
    f.executor->startLastCaptureProfile();
    f.clock.advance(50ms);
    drainMainQueue();
    ASSERT_EQ(f.written.size(), 2);
    EXPECT_EQ(f.written[1]->frameRect(), f.written[0]->frameRect());
    EXPECT_EQ(f.written[1]->capture()->image(), f.written[0]->capture()->image());
    // The number of overlay windows ever created has not grown: the repeat grabbed the stored
    // rectangle directly.
    EXPECT_EQ(f.desk.host.created.size(), windows);

    // The preset is the helper's own preference, so a new start of the helper repeats it too.
    const auto stored = CaptureProfileExecutor::lastCaptureProfile();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->lastRegions, QList<QRectF>{QRectF(100, 100, 300, 150)});
}

TEST(CaptureExecutor, ADamagedLastCapturePresetIsNoneToRepeat) {
    // The first entry cannot be decoded at all. The second decodes without error into a string, so
    // the type of the result has to be checked as well.
    const QByteArray damaged[] = {
        QByteArray("bplist00 not really"),
        // A well-formed archive of something else than a repeat preset.
        Platform::KeyedArchiver::archivedData(QVariant(QStringLiteral("a string"))),
    };
    for (const QByteArray& data : damaged) {
        ExecutorFixture f;
        // Stored after the fixture is made, because its constructor removes this very key.
        Platform::UserDefaults::standardUserDefaults().setObject(
            data, QLatin1String(CaptureProfileExecutor::kLastCaptureProfileKey));
        f.executor->startLastCaptureProfile();
        f.clock.advance(100ms);
        EXPECT_EQ(f.beeps, 1);
        EXPECT_EQ(f.executor->captureController(), nullptr);
        EXPECT_FALSE(f.executor->inCapture());
        // The stored data is left as it was.
        EXPECT_EQ(Platform::UserDefaults::standardUserDefaults().dataForKey(
                      QLatin1String(CaptureProfileExecutor::kLastCaptureProfileKey)),
                  data);
    }
}

// The delay is cut to whole seconds, not rounded: 2.9 counts as 2. After 1999 ms nothing is open;
// 51 ms later, at 2050, the countdown of 2000 and the short wait of 50 have both passed.
TEST(CaptureExecutor, ACountdownOf2Point9SecondsWaitsTwoSeconds) {
    ExecutorFixture f;
    const auto profile = HelperTest::imagePreset();
    profile->captureDelay = 2.9;
    f.executor->startCaptureForProfile(*profile);
    f.clock.advance(1999ms);
    EXPECT_EQ(f.executor->captureController(), nullptr);
    f.clock.advance(51ms);
    EXPECT_NE(f.executor->captureController(), nullptr);
}

TEST(CaptureExecutor, ADelayFromAFileIsCutToTheLongestAPresetCanBeGiven) {
    // A delay no one could wait out would leave the helper in its capture for ever, every
    // later start beeping.
    struct Row {
        double delay;
        std::chrono::milliseconds waited;
    };
    // Delays that are too long end at 60 seconds, infinity included, while negative ones and NaN
    // become none. NaN compares false with every number, so a plain upper and lower limit alone
    // would not settle it.
    for (const Row& row :
         {Row{1e19, 60000ms}, Row{std::numeric_limits<double>::infinity(), 60000ms}, Row{-5, 0ms},
          Row{std::numeric_limits<double>::quiet_NaN(), 0ms}}) {
        SCOPED_TRACE(row.delay);
        ExecutorFixture f;
        const auto profile = HelperTest::imagePreset();
        profile->captureDelay = row.delay;
        f.executor->startCaptureForProfile(*profile);
        // With no delay there is no earlier moment to look at. For the long ones the check stands
        // at 59,999 ms, and the next step to 60,050 covers the last millisecond and the short wait
        // of 50.
        if (row.waited > 0ms) {
            f.clock.advance(row.waited - 1ms);
            EXPECT_EQ(f.executor->captureController(), nullptr);
        }
        f.clock.advance(51ms);
        ASSERT_NE(f.executor->captureController(), nullptr);
        f.executor->captureController()->selectionCancelled();
        EXPECT_FALSE(f.executor->inCapture());
    }
}

// Both ways run through the same checks, since the user may end a countdown by the key or by the
// tray. After either the executor is idle and the editor has heard "cancelled".
TEST(CaptureExecutor, EscapeOrTheTraysStopEndsACountdownWithNoCaptureAndOnlyWhileItCounts) {
    for (const char* way : {"Escape", "the tray's stop"}) {
        SCOPED_TRACE(way);
        ExecutorFixture f;
        const auto profile = HelperTest::imagePreset();
        profile->captureDelay = 5;
        f.executor->startCaptureForProfile(*profile);
        // One of the five seconds is still left, so the stop comes in the middle of the countdown.
        f.clock.advance(4000ms);
        ASSERT_TRUE(f.executor->isCountingDown());
        ASSERT_FALSE(f.escapeHeld.expired()) << "Escape is watched while the countdown runs";
        if (std::string(way) == "Escape")
            f.escape();
        else
            f.executor->stopCountdown();
        EXPECT_FALSE(f.executor->inCapture());
        EXPECT_FALSE(f.executor->isCountingDown());
        EXPECT_TRUE(f.delegate.calls.contains(QStringLiteral("cancelled")));
        EXPECT_TRUE(f.escapeHeld.expired()) << "and let go once it ended";
        // Well past the second that was left: a timer that survived the stop would open the
        // overlay within this step.
        f.clock.advance(10s);
        EXPECT_EQ(f.executor->captureController(), nullptr) << "nothing is captured";
        EXPECT_TRUE(f.written.isEmpty());
        EXPECT_EQ(f.beeps, 0);

        // The next start counts down again; once the selection opens, a stop does nothing
        // and Escape is the selection's own.
        f.executor->startCaptureForProfile(*profile);
        // The start counts at once, so the stop before it left nothing behind that would block it.
        EXPECT_TRUE(f.executor->isCountingDown());
        // 5000 ms of countdown and the 50 ms wait bring the overlay exactly now. The watch on
        // Escape has been given up by then, so that the overlay can take the key.
        f.clock.advance(5050ms);
        ASSERT_NE(f.executor->captureController(), nullptr);
        EXPECT_TRUE(f.escapeHeld.expired());
        // The tray's stop may arrive late, after the countdown has turned into a selection. It
        // then has to leave the open selection alone.
        f.executor->stopCountdown();
        EXPECT_NE(f.executor->captureController(), nullptr);
        EXPECT_TRUE(f.executor->inCapture());
        f.executor->captureController()->selectionCancelled();
        EXPECT_FALSE(f.executor->inCapture());
    }
}

TEST(CaptureExecutor, TheArchiveWriterWritesWholeFilesOrNoneAndTwoCapturesInOneMomentGiveTwoFiles) {
    CaptureArchive::registerAll();
    const QString pending = URLVistrelDirectories::vistrelPendingCapturesURL();
    // Emptied first, so that whatever is listed later was made by this test.
    QDir(pending).removeRecursively();
    auto files = [&] {
        // Hidden files are listed too, so a temporary file with a leading dot left behind by a
        // failed write would be noticed.
        return QDir(pending).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    struct Case {
        const char* what;
        Platform::FileOperation operation;
        int error;
    } faults[] = {
        {"a full disk while writing", Platform::FileOperation::Write, ENOSPC},
        {"a read-only folder", Platform::FileOperation::Create, EROFS},
        {"a failed move into place", Platform::FileOperation::Rename, EIO},
    };
    for (const Case& c : faults) {
        SCOPED_TRACE(c.what);
        ExecutorFixture f;
        // The lambda runs at once: it takes a copy of the services, clears the writer and hands
        // the copy back. With an empty writer the executor uses its own, which writes to the
        // pending folder.
        f.executor->setServices([&] {
            auto services = f.executor->services();
            services.writeCapture = {}; // the real writer
            return services;
        }());
        Platform::ScopedFileFaults scoped;
        // The folder is made before the fault is set, so the injected error strikes the writing of
        // the archive and not the making of its folder.
        QDir().mkpath(pending);
        // Limited to paths of the pending folder, and ended for this row by the scoped object
        // above. Each row breaks another step: writing the data, creating the file, or moving it
        // into place.
        Platform::FileFaults::inject(c.operation, c.error, pending);
        f.startRegion();
        f.executor->captureController()->selectionFinished({10, 20, 100, 50});
        drainMainQueue();
        ASSERT_EQ(Platform::Alert::recordedAlerts().size(), 1);
        EXPECT_EQ(Platform::Alert::recordedAlerts()[0].messageText,
                  QStringLiteral("Capture Failed"));
        EXPECT_TRUE(f.pasteboard.data(QString::fromLatin1(Platform::Pasteboard::kPng)));
        EXPECT_EQ(files(), QStringList()) << "nothing partial, nothing aside";
    }

    // Without faults, two captures written at the same moment are two files.
    ExecutorFixture f;
    f.executor->setServices([&] {
        auto services = f.executor->services();
        // Gives both captures the same time stamp, as if made in the same millisecond. The writer
        // then has to find a free name by itself instead of replacing the first file.
        services.writeCapture = [](const VistrelImageCapture& capture, Platform::Error* error) {
            return CaptureArchive::writeCaptureArchive(
                capture, URLVistrelDirectories::vistrelPendingCapturesURL(),
                QStringLiteral("2020-01-01_12-00-00.000"), error);
        };
        return services;
    }());
    for (int i = 0; i < 2; ++i) {
        f.startRegion();
        f.executor->captureController()->selectionFinished({10, 20, 100, 50});
        drainMainQueue();
    }
    // The second file gets " (1)" before the extension. It is listed first because the list is
    // sorted by name and a space sorts before the dot.
    EXPECT_EQ(files(),
              (QStringList{QStringLiteral("2020-01-01_12-00-00.000 (1).vistrelimagecapture"),
                           QStringLiteral("2020-01-01_12-00-00.000.vistrelimagecapture")}));
    EXPECT_TRUE(Platform::Alert::recordedAlerts().isEmpty());
}

// The microphone a capture's options name: asked of the device source only by a preset that
// may record, so that a helper that only takes pictures never loads the devices' plug-in.
TEST(CaptureExecutor, OnlyAPresetThatMayRecordAsksForTheMicrophone) {
    // Static, because the local class below uses it and a local class cannot refer to an automatic
    // variable of the function around it.
    static const CaptureDevice kMicrophone{QStringLiteral("mic-7"),
                                           QStringLiteral("Desk microphone")};
    // Counts each question about devices and otherwise has one microphone and a monitor source.
    // The counter is mutable, as the questions are const methods.
    class CountingSource final : public DeviceSource {
    public:
        QList<CaptureDevice> devices(MediaType type) const override {
            ++questions;
            return type == MediaType::Audio ? QList<CaptureDevice>{kMicrophone}
                                            : QList<CaptureDevice>{};
        }
        std::optional<CaptureDevice> defaultDevice(MediaType type) const override {
            ++questions;
            return type == MediaType::Audio ? std::optional(kMicrophone) : std::nullopt;
        }
        Platform::ObserverToken observeDeviceChanges(std::function<void()>) override { return {}; }
        std::unique_ptr<AudioMeter> openAudioMeter(const QString&) override { return nullptr; }
        bool hasMonitorSource() const override {
            ++questions;
            return true;
        }
        mutable int questions = 0;
    };
    const auto source = std::make_shared<CountingSource>();
    // install returns the source that was in place, and it is put back at the end. The choice
    // stored by the user is removed as well, so the default device is what the options have to
    // name.
    const auto previous = DeviceSource::install(source);
    VistrelSharedUserDefaults::standardUserDefaults().removeObjectForKey(
        AudioDeviceListController::kAudioDevice);
    const struct {
        CaptureProfile::CaptureType type;
        bool asks;
    } cases[] = {{CaptureProfile::Image, false},
                 {CaptureProfile::Video, true},
                 {CaptureProfile::AllInOne, true}};
    for (const auto& c : cases) {
        source->questions = 0;
        const auto preset = CaptureProfile::profileWithCaptureType(c.type);
        const CaptureOptionsRef options = CaptureProfileExecutor::captureOptionsForProfile(*preset);
        // Any question at all is enough to fail the image row, even if its options end up empty.
        // For the two kinds that may record, the id, the name and the system sound all have to
        // come from the source.
        EXPECT_EQ(source->questions > 0, c.asks) << c.type;
        EXPECT_EQ(options->audioID, c.asks ? kMicrophone.uniqueID : QString()) << c.type;
        EXPECT_EQ(options->audioName, c.asks ? kMicrophone.localizedName : QString()) << c.type;
        EXPECT_EQ(options->systemAudioInstalled, c.asks) << c.type;
    }
    DeviceSource::install(previous);
}

// The question comes before the capture starts, so Cancel leaves no controller behind. An image
// capture goes ahead on the same full disk without a question.
TEST(CaptureExecutor, LowDiskAsksBeforeAnAllInOneCaptureAndCancelStartsNothing) {
    struct Case {
        const char* what;
        CaptureProfile::CaptureType captureType;
        qint64 free;
        // The last row would answer Cancel. If an image capture did ask, it would start nothing,
        // and the row would fail twice over.
        int answer;
        bool asked;
        bool started;
    } cases[] = {
        {"plenty of room", CaptureProfile::AllInOne, 5000000000,
         Platform::Alert::kFirstButtonReturn, false, true},
        {"low, Continue", CaptureProfile::AllInOne, 1000, Platform::Alert::kFirstButtonReturn, true,
         true},
        {"low, Cancel", CaptureProfile::AllInOne, 1000, Platform::Alert::kSecondButtonReturn, true,
         false},
        {"low, but an image capture", CaptureProfile::Image, 1000,
         Platform::Alert::kSecondButtonReturn, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExecutorFixture f;
        Platform::Alert::setTestScript([&](const Platform::Alert&) {
            return Platform::Alert::Answer{c.answer, false};
        });
        auto services = f.executor->services();
        // The amount of free space is the row's and not the machine's: 1000 bytes count as low,
        // 5,000,000,000 do not.
        services.availableSpace = [&] { return std::optional<qint64>(c.free); };
        f.executor->setServices(services);
        f.executor->startCaptureForType(c.captureType, SelectionTypeTask::Region);
        f.clock.advance(50ms);
        const QList<Platform::Alert> alerts = Platform::Alert::recordedAlerts();
        ASSERT_EQ(alerts.size(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_EQ(alerts[0].messageText, QStringLiteral("Disk space is low"));
            EXPECT_EQ(alerts[0].informativeText,
                      QStringLiteral("You may want to delete some files before recording. Do you "
                                     "want to continue recording?"));
            EXPECT_EQ(alerts[0].buttons,
                      (QStringList{QStringLiteral("Continue"), QStringLiteral("Cancel")}));
            // The alert also offers a box for not showing it again, which the scripted answer
            // leaves unticked.
            EXPECT_TRUE(alerts[0].showsSuppressionButton);
        }
        EXPECT_EQ(f.executor->captureController() != nullptr, c.started);
    }
}

TEST(CaptureExecutor, UnderWaylandACaptureIsThePortalsAndItsFailureSaysWhatIsMissing) {
    // A whole screen, or a region (or panoramic rectangle) chosen on the portal's picture (for
    // an image or a video), starts at the portal, which this test without a session bus cannot
    // reach: what happened, then what Wayland cannot do, and no overlay opens without its
    // picture. Every selection the portal's one picture cannot give fails at once with the
    // plain text, asking no portal, never silently becoming a whole-screen capture. A web page
    // needs no screen: its window opens as on X11, and no portal is asked (an empty text below).
    const QString limits = Platform::Display::DisplayServer::waylandLimitationText();
    const QString noPortal =
        QStringLiteral("No session bus is available for the desktop's screenshot service.\n\n");
    struct Case {
        CaptureProfile::CaptureType type;
        SelectionTypeTask::Type selection;
        // The beginning of the alert's text; every alert has to end with the general text on
        // Wayland's limits. An empty beginning marks a row that must succeed without an alert.
        QString startsWith;
    } cases[] = {
        {CaptureProfile::Image, SelectionTypeTask::Fullscreen, noPortal},
        {CaptureProfile::Video, SelectionTypeTask::Region, noPortal},
        {CaptureProfile::Video, SelectionTypeTask::Fullscreen, noPortal},
        {CaptureProfile::Video, SelectionTypeTask::WindowPicker,
         QStringLiteral("Window picking needs an X11 session.\n\n")},
        {CaptureProfile::Image, SelectionTypeTask::Region, noPortal},
        {CaptureProfile::AllInOne, SelectionTypeTask::Region, noPortal},
        {CaptureProfile::Image, SelectionTypeTask::WindowPicker,
         QStringLiteral("Window picking needs an X11 session.\n\n")},
        {CaptureProfile::Image, SelectionTypeTask::Menu,
         QStringLiteral("Menu capture needs an X11 session.\n\n")},
        // A panoramic capture is chosen on the portal's picture too; its frames come later.
        {CaptureProfile::Image, SelectionTypeTask::Panoramic, noPortal},
        {CaptureProfile::Image, SelectionTypeTask::GrabTextSelection, noPortal},
        {CaptureProfile::Image, SelectionTypeTask::Webpage, {}},
        {CaptureProfile::AllInOne, SelectionTypeTask::Webpage, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startsWith.toStdString() + " " + std::to_string(c.selection));
        ExecutorFixture f;
        int webPageWindows = 0;
        auto services = f.executor->services();
        // Plenty of space, so that the low-disk question cannot come up for the all-in-one rows
        // and be counted as an alert of the portal.
        services.availableSpace = [] {
            return std::optional<qint64>(qint64(100) * 1000 * 1000 * 1000);
        };
        services.showWebPageWindow = [&] { ++webPageWindows; };
        f.executor->setServices(services);
        Platform::Alert::clearRecordedAlerts();
        // The session type is a variable of the whole process. It is set after the fixture is made
        // and removed again in both branches, so a row does not pass it on to the next.
        qputenv("XDG_SESSION_TYPE", "wayland");
        auto preset = CaptureProfile::profileWithCaptureType(c.type);
        preset->setSelectionTask(SelectionTypeTask::taskWithSelectionType(c.selection));
        f.startRegion(preset);
        EXPECT_EQ(f.executor->captureController(), nullptr) << "no overlay under Wayland";
        if (c.startsWith.isEmpty()) {
            // Its page finished as on X11.
            drainMainQueue();
            // Leaves time for a late start or a late alert to show before the row claims that
            // there is none.
            f.clock.advance(10s);
            drainMainQueue();
            EXPECT_TRUE(Platform::Alert::recordedAlerts().isEmpty())
                << Platform::Alert::recordedAlerts().first().informativeText.toStdString();
            EXPECT_EQ(webPageWindows, 1);
            EXPECT_FALSE(f.executor->inCapture());
            // The page is delivered while the session still counts as Wayland, which shows that
            // its way to the archive does not depend on the screen's grab.
            f.finishWebPage();
            qunsetenv("XDG_SESSION_TYPE");
            EXPECT_TRUE(Platform::Alert::recordedAlerts().isEmpty());
            ASSERT_EQ(f.written.size(), 1);
            EXPECT_EQ(f.written[0]->capture()->image().pixelColor(5, 5), QColor(Qt::darkCyan));
            continue;
        }
        EXPECT_EQ(webPageWindows, 0);
        // The portal's answer may come later through the event loop, so the alert is waited for,
        // at most five real seconds. The drain after it gives a second alert the chance to appear
        // before they are counted.
        ASSERT_TRUE(TestSupport::waitUntil(
            [] { return !Platform::Alert::recordedAlerts().isEmpty(); }, 5s));
        drainMainQueue();
        qunsetenv("XDG_SESSION_TYPE");
        ASSERT_EQ(Platform::Alert::recordedAlerts().size(), 1) << "said once";
        const Platform::Alert alert = Platform::Alert::recordedAlerts().first();
        EXPECT_EQ(alert.messageText, QStringLiteral("Capture Failed"));
        EXPECT_TRUE(alert.informativeText.startsWith(c.startsWith))
            << alert.informativeText.toStdString();
        EXPECT_TRUE(alert.informativeText.endsWith(limits)) << alert.informativeText.toStdString();
        // A failed grab leaves nothing behind: no archive, no capture in progress and no recording
        // object.
        EXPECT_TRUE(f.written.isEmpty());
        EXPECT_FALSE(f.executor->inCapture());
        EXPECT_EQ(f.executor->recording(), nullptr);
    }
}

TEST(CaptureExecutor, ThePresetsEffectAndShareTasksTravelInTheCaptureTheEditorOpens) {
    struct Case {
        const char* what;
        bool previewInEditor;
        bool withEffect;
        // The number of effect tasks and of share tasks expected in the written capture; each of
        // the two lists is compared with it on its own.
        qsizetype tasks;
        // What the editor is told once the archive is written.
        QStringList told;
    } cases[] = {
        {"opened in the editor: the editor runs them",
         true,
         true,
         1,
         {QStringLiteral("edit"), QStringLiteral("clean up"),
          QStringLiteral("open /pending/1.vistrelimagecapture")}},
        // Only the editor applies effects: their preset opens its captures there all the same.
        {"effects with the editor switch off: opened all the same",
         false,
         true,
         1,
         {QStringLiteral("edit"), QStringLiteral("clean up"),
          QStringLiteral("open /pending/1.vistrelimagecapture")}},
        // Told all the same, so that an editor hidden for the capture shows again.
        {"not opened: the helper's own path, nothing for the editor to run",
         false,
         false,
         0,
         {QStringLiteral("finished, not edited"), QStringLiteral("clean up")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExecutorFixture f;
        const auto preset = HelperTest::imagePreset();
        preset->previewInEditor = c.previewInEditor;
        // The preset's effect decides as much as its switch does: with an effect the editor opens
        // the capture even when previewInEditor is off. The task holds no effect object, and its
        // presence alone is enough here.
        if (c.withEffect)
            preset->addCaptureEffectTask(CaptureEffectsTask::taskWithEffect(nullptr));
        preset->addShareDestinationTask(ShareDestinationTask::taskWithShareGUID(
            QStringLiteral("out-1"), QStringLiteral("Folder")));
        f.startRegion(preset);
        f.executor->captureController()->selectionFinished({10, 20, 100, 50});
        drainMainQueue();
        ASSERT_EQ(f.written.size(), 1);
        ASSERT_TRUE(f.written[0]);
        // Read from the capture as decoded from its archive, so the tasks have to survive the
        // encoding through which the editor receives them.
        const CaptureTaskList effects = f.written[0]->captureEffectTasks();
        const CaptureTaskList tasks = f.written[0]->captureTasks();
        ASSERT_EQ(effects.size(), c.tasks);
        ASSERT_EQ(tasks.size(), c.tasks);
        if (c.tasks) {
            EXPECT_EQ(effects[0]->className(), QStringLiteral("CaptureEffectsTask"));
            ASSERT_TRUE(tasks[0]->shareTask());
            EXPECT_EQ(tasks[0]->shareTask()->shareGUID(), QStringLiteral("out-1"));
        }
        EXPECT_EQ(f.delegate.calls.mid(2), c.told);
        // The executor worked on its own copy: the preset the caller holds is as it was.
        EXPECT_EQ(preset->captureTasks->size(), 1);
    }
}

// A picture from a phone that arrives while a preset's capture runs takes that preset's road,
// as the preset's own capture would; with no capture running, the shared setting decides.
TEST(CaptureExecutor, AFileFromAPhoneGoesWhereTheRunningPresetSendsItsCaptures) {
    struct Case {
        const char* what;
        bool presetRunning;
        bool previewInEditor;
        bool withEffect;
        // Set against the preset in the rows where one runs: off where the preset opens its
        // captures, on where it only shares. The preset has to win both times.
        bool editAfterCapture;
        qsizetype tasks;
        QStringList told;
    } cases[] = {
        {"the preset opens its captures: with its tasks",
         true,
         true,
         false,
         false,
         1,
         {QStringLiteral("edit"), QStringLiteral("open /pending/1.vistrelimagecapture")}},
        // Only the editor applies effects; shared without it, the picture would lose them.
        {"effects with the editor switch off: opened all the same",
         true,
         false,
         true,
         false,
         1,
         {QStringLiteral("edit"), QStringLiteral("open /pending/1.vistrelimagecapture")}},
        {"the preset shares without the editor: nothing for the editor to run",
         true,
         false,
         false,
         true,
         0,
         {QStringLiteral("finished, not edited")}},
        {"no capture running: the shared setting opens it",
         false,
         false,
         false,
         true,
         0,
         {QStringLiteral("edit"), QStringLiteral("open /pending/1.vistrelimagecapture")}},
        {"no capture running and the setting off",
         false,
         false,
         false,
         false,
         0,
         {QStringLiteral("finished, not edited")}},
    };
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stored before the fixture is made, since the setting belongs to the shared defaults and
        // not to the executor.
        shared.setBool(c.editAfterCapture, QLatin1String(keySharedPref_EditAfterCapture));
        ExecutorFixture f;
        if (c.presetRunning) {
            const auto preset = HelperTest::imagePreset();
            preset->previewInEditor = c.previewInEditor;
            if (c.withEffect)
                preset->addCaptureEffectTask(CaptureEffectsTask::taskWithEffect(nullptr));
            preset->addShareDestinationTask(ShareDestinationTask::taskWithShareGUID(
                QStringLiteral("out-1"), QStringLiteral("Folder")));
            f.startRegion(preset);
            ASSERT_NE(f.executor->captureController(), nullptr) << "the preset's overlay is open";
        }
        // Calls made by the preset's own start are left out by reading the list from here on. In
        // the rows without a running preset this is 0.
        const qsizetype before = f.delegate.calls.size();
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        auto received = VistrelImageCapture::createWithBitmap(Platform::Bitmap(picture));
        Platform::Error error;
        // The received picture enters by the same call that writes the executor's own captures and
        // returns the path. The expected calls hold no "clean up": the preset's capture is still
        // running beside it.
        EXPECT_EQ(f.executor->writeCaptureInfo(received, &error),
                  QStringLiteral("/pending/1.vistrelimagecapture"));
        drainMainQueue();
        ASSERT_EQ(f.written.size(), 1);
        ASSERT_TRUE(f.written[0]);
        // An effect set on the running preset is attached to the picture too, although the picture
        // did not come from that preset's selection.
        EXPECT_EQ(f.written[0]->captureEffectTasks().size(), c.withEffect ? 1 : 0);
        EXPECT_EQ(f.written[0]->captureTasks().size(), c.tasks);
        EXPECT_EQ(f.delegate.calls.mid(before), c.told);
    }
    shared.removeObjectForKey(QLatin1String(keySharedPref_EditAfterCapture));
}

TEST(CaptureExecutor, AGrabTextPresetSelectsARegionAndItsCaptureAsksTheEditorForTheText) {
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copying the text" : "not copying");
        ExecutorFixture f;
        // The collector is shared by the process, so events of earlier tests are dropped before
        // this one looks for its own.
        DataCollector::sharedDataCollector().clearRecordedEvents();
        const auto preset = HelperTest::imagePreset(SelectionTypeTask::GrabTextSelection);
        preset->copyToClipboard = copy;
        f.startRegion(preset);
        ASSERT_NE(f.executor->captureController(), nullptr) << "a region is selected";
        EXPECT_TRUE(Platform::Alert::recordedAlerts().isEmpty());
        f.executor->captureController()->selectionFinished({10, 20, 100, 50});
        drainMainQueue();
        ASSERT_EQ(f.written.size(), 1);
        // The operations are compared in order: reading the text comes first and copying second,
        // since there is nothing to copy before the text is known.
        QList<quint64> operations;
        for (const auto& task : f.written[0]->captureTasks())
            operations << task->captureTaskOperation();
        EXPECT_EQ(operations, copy ? (QList<quint64>{GenericCaptureTask::GrabText,
                                                     GenericCaptureTask::CopyToClipboard})
                                   : QList<quint64>{GenericCaptureTask::GrabText});
        // The editor is asked to open the capture whether or not the text is to be copied, as it
        // does the reading.
        EXPECT_EQ(f.delegate.calls.mid(2),
                  (QStringList{QStringLiteral("edit"), QStringLiteral("clean up"),
                               QStringLiteral("open /pending/1.vistrelimagecapture")}));
        // The text is copied by the editor, not the picture by the helper.
        EXPECT_FALSE(f.pasteboard.data(QString::fromLatin1(Platform::Pasteboard::kPng)));
        EXPECT_TRUE(f.notices.isEmpty());
        bool counted = false;
        for (const auto& event : DataCollector::sharedDataCollector().recordedEvents())
            counted = counted || (event.key == QLatin1String("Grab Text Capture") &&
                                  event.category == QLatin1String("Capture"));
        EXPECT_TRUE(counted);
        EXPECT_TRUE(preset->captureTasks->isEmpty()) << "the caller's preset is as it was";
    }
}

namespace {

// A tall page of random 10-point squares, for frames a stitcher can place.
QImage randomPage(QSize size, quint32 seed) {
    // The seed fixes the page, so a stitching result can be repeated. Squares of random colour
    // keep repeating patterns away, which could let a frame fit at more than one offset.
    QImage page(size, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(seed);
    QPainter painter(&page);
    for (int y = 0; y < page.height(); y += 10)
        for (int x = 0; x < page.width(); x += 10)
            painter.fillRect(x, y, 10, 10, QColor::fromRgb(random.generate() | 0xff000000u));
    return page;
}

// The screens' live picture is `page` scrolled down by `offset` (read at each grab).
void showLivePage(ExecutorFixture& f, const QImage& page, const int& offset) {
    // The page and the offset are held by reference. A test scrolls by changing its own variable,
    // and the next grab shows it; both must live for as long as a grab may come.
    auto services = f.executor->services();
    services.controllerEnvironment.liveScreenPicture = [&page, &offset](const QRectF& r) {
        // The rectangle's position is not used, just its size: wherever the selection lies, its
        // picture starts at the page's left edge and at `offset`.
        return Platform::Bitmap(page.copy(0, offset, int(r.width()), int(r.height())), r.size());
    };
    f.executor->setServices(services);
}

} // namespace

// A panoramic preset: the HUD beside the selection; the completed selection starts its frames,
// and at Stop the stitched picture is written as every capture is. A repeat of it selects
// again with the HUD rather than taking a region in its place.
TEST(CaptureExecutor, APanoramicPresetsSelectionBecomesOneStitchedCaptureAtStop) {
    ExecutorFixture f;
    const QImage page = randomPage(QSize(400, 3000), 5);
    int offset = 0;
    showLivePage(f, page, offset);
    auto repeat = RepeatLastCaptureProfile::withCaptureProfile(*HelperTest::imagePreset());
    // The stored rectangle differs from the one selected below, {10, 20, 300, 200}. The written
    // frame has to be the new one, which shows that the repeat did not simply grab its stored
    // region.
    repeat->lastRegions = {QRectF(10, 10, 300, 200)};
    repeat->lastChoice = RepeatLastCaptureProfile::PanoramicChoice;
    struct Case {
        const char* what;
        CaptureProfileRef preset;
    } cases[] = {
        {"a panoramic preset", HelperTest::imagePreset(SelectionTypeTask::Panoramic)},
        {"a repeat of a panoramic capture", repeat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One fixture serves both rows, so everything it has noted is cleared. An empty `written`
        // is also what the wait below starts from.
        f.written.clear();
        f.delegate.calls.clear();
        Platform::Alert::clearRecordedAlerts();
        offset = 0;
        f.startRegion(c.preset);
        ASSERT_NE(f.executor->captureController(), nullptr);
        const CaptureOptionsRef options = f.executor->captureController()->options();
        // The options carry the panel as its base type. The cast proves that it is the panoramic
        // one, and the assertion after it guards each later use of the pointer.
        auto* hud = dynamic_cast<PanoramicScrollingViewController*>(options->postController);
        ASSERT_TRUE(hud) << "the HUD is the selection's panel";
        EXPECT_TRUE(options->panoramicMode);
        EXPECT_FALSE(options->showScrollButtons);
        EXPECT_FALSE(options->showFullScreenButton);
        EXPECT_FALSE(options->allowToggleAspectGuides);
        EXPECT_EQ(f.desk.host.openWindows, 2) << "the overlay is open";
        // For a panoramic preset the completed selection does not end the capture: the HUD goes
        // over to taking frames, and the controller stays alive with it.
        f.executor->captureController()->selectionFinished({10, 20, 300, 200});
        EXPECT_TRUE(hud->capturing());
        EXPECT_EQ(f.executor->captureController()->panoramicController(), hud);
        // The page moves before each frame, so the ten frames lie at the offsets 19, 38 and so on
        // to 190. Each overlaps the one before by 200 - 19 = 181 rows, enough to find its place.
        for (int i = 0; i < 10; ++i) {
            offset += 19;
            hud->takeImageCapture();
        }
        EXPECT_TRUE(f.written.isEmpty());
        hud->endScrollingCapture();
        // Stitching may still be at work after Stop, so its result is waited for while the event
        // loop runs.
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] {
                drainMainQueue();
                return !f.written.isEmpty();
            },
            30s));
        drainMainQueue();
        ASSERT_EQ(f.written.size(), 1);
        ASSERT_TRUE(f.written[0]->capture());
        EXPECT_EQ(f.written[0]->frameRect(), QRectF(10, 20, 300, 200));
        // Ten frames have nine steps between them: 200 + 9 × 19 = 371 rows. Ten steps would mean
        // that a frame at offset 0 had been included.
        EXPECT_EQ(f.written[0]->capture()->image().size(), QSize(300, 200 + 9 * 19));
        EXPECT_EQ(f.written[0]->scale(), 1);
        EXPECT_TRUE(f.delegate.calls.contains(QStringLiteral("clean up")));
        EXPECT_FALSE(f.executor->inCapture());
        EXPECT_TRUE(Platform::Alert::recordedAlerts().isEmpty());
    }
}

// The way into a panoramic capture from a running selection (a browser whose window cannot be
// scrolled for it): the HUD takes the selection's rectangle at once.
TEST(CaptureExecutor, ARunningSelectionTurnsIntoAPanoramicCaptureOfItsRectangle) {
    ExecutorFixture f;
    const QImage page = randomPage(QSize(200, 2000), 8);
    int offset = 0;
    showLivePage(f, page, offset);
    f.startRegion();
    // Turns an ordinary region selection into a panoramic one without closing it. The same
    // controller goes on; no new start is made, and so no second wait for the editor.
    CaptureController* controller = f.executor->captureController();
    ASSERT_TRUE(controller && controller->regionSelectorController()->selector());
    // The rectangle is put into the selector without being reported as finished. The next call has
    // to read it from there.
    controller->regionSelectorController()->selector()->setRectCurrentSelection(
        QRectF(40, 50, 200, 120));
    controller->initiatePanoramicCapture();
    PanoramicScrollingViewController* hud = controller->panoramicController();
    ASSERT_TRUE(hud);
    // The options of the running selection are changed in place, so from here on they look like
    // those of a panoramic preset.
    EXPECT_EQ(controller->options()->postController, hud);
    EXPECT_TRUE(controller->options()->panoramicMode);
    EXPECT_TRUE(hud->capturing());
    EXPECT_TRUE(hud->isVisible());
    for (int i = 0; i < 6; ++i) {
        offset += 17;
        hud->takeImageCapture();
    }
    hud->endScrollingCapture();
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            drainMainQueue();
            return !f.written.isEmpty();
        },
        30s));
    ASSERT_TRUE(f.written[0]->capture());
    EXPECT_EQ(f.written[0]->frameRect(), QRectF(40, 50, 200, 120));
    // Six frames at the offsets 17 to 102 have five steps between them: 120 + 5 × 17 = 205 rows.
    EXPECT_EQ(f.written[0]->capture()->image().size(), QSize(200, 120 + 5 * 17));
}

TEST(CaptureExecutor, AKindThisBuildCannotMakeSaysSoAndWritesNothing) {
    // A camera's picture is taken as a picture; a recording of it is not made.
    auto video = HelperTest::imagePreset(SelectionTypeTask::Webcam);
    // Changed after the preset is made as an image, so that the camera selection meets the one
    // type it is refused for. The menu preset below is treated in the same way.
    video->captureType = CaptureProfile::Video;
    // Menus are taken as pictures; a recording of them is not made.
    auto menuRecording = HelperTest::imagePreset(SelectionTypeTask::Menu);
    menuRecording->captureType = CaptureProfile::Video;
    struct Case {
        const char* what;
        CaptureProfileRef preset;
        const char* kind;
    } cases[] = {
        {"a webcam recording", video, "Video"},
        {"a menu recording", menuRecording, "Video"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExecutorFixture f;
        // Made before the start, as it can only hold messages logged while it exists.
        TestSupport::LogCapture log;
        f.executor->startCaptureForProfile(*c.preset);
        f.clock.advance(100ms);
        drainMainQueue();
        EXPECT_EQ(f.executor->captureController(), nullptr);
        EXPECT_EQ(f.desk.host.created.size(), 0) << "no overlay";
        EXPECT_TRUE(f.written.isEmpty());
        // The refusal comes before the executor counts as capturing, or at least leaves it idle,
        // so the next capture key works.
        EXPECT_FALSE(f.executor->inCapture());
        const QList<Platform::Alert> alerts = Platform::Alert::recordedAlerts();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0].messageText, QStringLiteral("Capture Not Available"));
        EXPECT_EQ(alerts[0].informativeText,
                  QString::fromLatin1(c.kind) +
                      QStringLiteral(" capture is not available in this version."));
        EXPECT_TRUE(
            log.contains(QStringLiteral("Capture not available: ") + QString::fromLatin1(c.kind)))
            << log.messages().join('\n').toStdString();
    }
}

// Each capture mode's hot key, as the hot-key centre hands it to the helper, and the capture it
// starts in the executor.
TEST(HelperHotkeys, EachCaptureModeGoesStraightToItsHandlerAndStartsItsKindOfCapture) {
    CaptureArchive::registerAll();
    CaptureProfiles::registerAll();
    // No preset to repeat may be left over from earlier tests, because the row for the repeat key
    // expects a beep. The rows before it open selections but complete none, so none is stored on
    // the way either.
    Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
        QLatin1String(CaptureProfileExecutor::kLastCaptureProfileKey));
    Platform::Alert::setTestScript(
        [](const Platform::Alert&) { return Platform::Alert::Answer{}; });
    Desk desk;
    Platform::ManualClock clock;
    Platform::MemoryPasteboard pasteboard;
    int beeps = 0;
    CaptureProfileExecutor::Services services;
    services.controllerEnvironment = desk.environment;
    services.clock = &clock;
    services.pasteboard = &pasteboard;
    services.beep = [&] { ++beeps; };
    // Room for a recording whatever the test machine's disk holds.
    services.availableSpace = [] {
        return std::optional<qint64>(qint64(100) * 1000 * 1000 * 1000);
    };
    services.writeCapture = [](const VistrelImageCapture&,
                               Platform::Error*) -> std::optional<QString> {
        return QStringLiteral("/pending/1.vistrelimagecapture");
    };
    // The server drives the one shared executor, so this test cannot use a fixture with its own.
    // The services found there are kept and put back, since those set here point to locals of the
    // test.
    auto& executor = CaptureProfileExecutor::sharedExecutor();
    const auto previousServices = executor.services();
    executor.setServices(services);
    HelperTest::RecordingExecutorDelegate delegate;
    executor.setDelegate(&delegate);
    const auto server = std::make_shared<VistrelCapHelperServer>();
    const CaptureProfileRef current =
        CaptureProfileArchiver::sharedArchiver().currentCaptureProfile();
    ASSERT_TRUE(current);
    // The defaults made for it are on disk before the handler reads them again.
    CaptureProfileArchiver::sharedArchiver().waitForPendingWrites();

    // The capture's kind: "type/selection", "not available: <kind>", "beep" or "nothing".
    struct Row {
        CaptureModes::Mode mode;
        QString handler;
        // Written as capture type, stroke, selection type, both as numbers: the image key gives
        // "1/1" and the window picker "1/0". The key that runs the user's current preset is
        // recognised by the preset's identifier instead.
        QString starts;
        // The menu capture counts down first: no overlay, the menus are taken at zero.
        bool opensAtOnce = true;
    } rows[] = {
        {CaptureModes::AllInOne, "regionHotkeyPressed", "the current preset"},
        {CaptureModes::OneClickAllInOne, "allInOneCaptureHotkeyPressed", "0/1"},
        {CaptureModes::Image, "imageHotkeyPressed", "1/1"},
        {CaptureModes::WindowPicker, "exposeHotkeyPressed", "1/0"},
        {CaptureModes::Menu, "menuHotkeyPressed", "1/4", false},
        {CaptureModes::Video, "videoHotkeyPressed", "2/1"},
        {CaptureModes::RepeatLastCapture, "repeatLastCaptureHotkeyPressed", "beep"},
        {CaptureModes::StartPauseRecording, "startPauseRecordingHotkeyPressed", "nothing"},
        {CaptureModes::ToggleWebcam, "toggleWebcamHotkeyPressed", "nothing"},
        {CaptureModes::WebPagePaste, "webPagePasteHotkeyPressed", "nothing"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.handler.toStdString());
        Platform::Alert::clearRecordedAlerts();
        beeps = 0;
        TestSupport::LogCapture log;
        // Enters at the place where a pressed key arrives, so both the choice of the handler and
        // the capture it starts are tested. The handler's name is checked through the log.
        server->performHotkeyAction(row.mode);
        EXPECT_TRUE(log.contains(QStringLiteral("Hot key: ") + row.handler))
            << log.messages().join('\n').toStdString();
        clock.advance(100ms);
        // A later finding replaces an earlier one: a started profile first, then an alert, then a
        // beep. Keys that start nothing and stay silent keep "nothing".
        QString started = QStringLiteral("nothing");
        if (const CaptureProfileRef profile = executor.currentProfile()) {
            started = profile->identifier == current->identifier
                          ? QStringLiteral("the current preset")
                          : QStringLiteral("%1/%2")
                                .arg(profile->captureType)
                                .arg(qint32(CaptureProfileExecutor::selectionTypeOf(*profile)));
            // Checked only if a profile is running. The menu key has one too, but its countdown is
            // still going after 100 ms, so it has no controller yet.
            EXPECT_EQ(executor.captureController() != nullptr, row.opensAtOnce)
                << "the overlay is open";
        }
        drainMainQueue();
        if (!Platform::Alert::recordedAlerts().isEmpty())
            started = QStringLiteral("not available: ") +
                      Platform::Alert::recordedAlerts()[0].informativeText.section(QLatin1Char(' '),
                                                                                   0, 0);
        if (beeps)
            started = QStringLiteral("beep");
        EXPECT_EQ(started, row.starts);
        // Ends whatever the row started. Otherwise the next key would meet a running capture and
        // beep.
        executor.cleanUp();
        drainMainQueue();
    }
    // The delegate is a local and the executor is not: it must be taken away before the function
    // returns.
    executor.setDelegate(nullptr);
    executor.setServices(previousServices);
}

TEST(CaptureExecutor, AHotKeysCaptureCountsItsStartItsWorkflowAndItsType) {
    ExecutorFixture f;
    DataCollector& collector = DataCollector::sharedDataCollector();
    collector.clearRecordedEvents();
    // Presets report their use through this process-wide hook, which leads here into the collector
    // that is compared below. It is taken out again once the capture has started, as it refers to
    // a local.
    CaptureProfile::setUsageCounter([&](const QString& key, const QString& category) {
        collector.incrementKey(key, category);
    });
    f.executor->startCaptureForType(CaptureProfile::AllInOne, SelectionTypeTask::Region);
    f.clock.advance(50ms);
    ASSERT_NE(f.executor->captureController(), nullptr);
    CaptureProfile::setUsageCounter({});
    using Event = DataCollector::Event;
    // The whole list is compared, so the order counts and so does any extra event: first how the
    // capture was started, then that it is a new one, then its type.
    EXPECT_EQ(
        collector.recordedEvents(),
        (QList<Event>{
            {QStringLiteral("Hotkey Start"), QStringLiteral("Initiate Capture"), std::nullopt},
            {QStringLiteral("New Workflow Capture"), QStringLiteral("Initiate Capture"),
             std::nullopt},
            {QStringLiteral("All-in-one"), QStringLiteral("Capture Type"), std::nullopt}}));
    // A key during that capture starts nothing and counts nothing.
    collector.clearRecordedEvents();
    // The refusal has to come before the counting, or keys pressed during a capture would be
    // counted as captures.
    f.executor->startCaptureForType(CaptureProfile::Image, SelectionTypeTask::Region);
    EXPECT_TRUE(collector.recordedEvents().isEmpty());
}

TEST(CaptureExecutor, AWebPagePresetOpensTheWindowCapturesWithItsSettingsAndIsWhatARepeatRuns) {
    ExecutorFixture f;
    int windows = 0;
    auto services = f.executor->services();
    // The window is replaced by a counter. The page itself is delivered later by finishWebPage.
    services.showWebPageWindow = [&] { ++windows; };
    f.executor->setServices(services);
    const auto preset = HelperTest::imagePreset(SelectionTypeTask::Webpage);
    preset->copyToClipboard = true;
    f.executor->startCaptureForProfile(*preset);
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(f.executor->captureController(), nullptr) << "no overlay: the window captures";
    // Opening the window does not yet count as capturing, so other capture keys remain usable
    // while the user chooses a page.
    EXPECT_FALSE(f.executor->inCapture());
    f.finishWebPage();
    ASSERT_EQ(f.written.size(), 1);
    ASSERT_TRUE(f.written[0]->captureMetadata());
    EXPECT_EQ(f.written[0]->captureMetadata()->webURL(),
              QStringLiteral("http://127.0.0.1:1/page.html"));
    // The preset's settings have to be remembered from the opening of the window to the end of the
    // page's capture, as the finishing call does not pass them.
    EXPECT_TRUE(f.pasteboard.data(QString::fromLatin1(Platform::Pasteboard::kPng)))
        << "the preset's clipboard setting";
    const auto last = CaptureProfileExecutor::lastCaptureProfile();
    ASSERT_TRUE(last);
    EXPECT_EQ(CaptureProfileExecutor::selectionTypeOf(*last), SelectionTypeTask::Webpage);
    // The stored preset keeps its kind, so a repeat asks for a page again instead of grabbing a
    // rectangle of the screen.
    f.executor->startLastCaptureProfile();
    EXPECT_EQ(windows, 2) << "a repeat opens the window again";
}

// ---- the menu capture panel ------------------------------------------------------------------

TEST(MenuCapturePanel,
     GoesToTheLowerLeftWhenMenusCoverTheCentreAndToTheTopRightWhenThatIsCoveredToo) {
    // With this screen the centred panel lies at ((1440 - 300) / 2, (900 - 40) / 2) = (570, 430),
    // and the top-right one at (1440 - 300, 900 - 40) = (1140, 860). Points are y-up, so (0, 0) is
    // the lower-left corner.
    const QRectF main(0, 0, 1440, 900);
    const QSizeF panel(300, 40);
    struct Case {
        const char* what;
        // The second row leaves the centre free: the menus end at x = 400 and the centred panel
        // begins at 570. The panel still goes to the top right, so a covered lower-left corner
        // decides by itself.
        QRectF menus;
        QPointF origin;
    } cases[] = {
        {"menus over the centre: the lower-left corner", QRectF(650, 400, 200, 300), QPointF(0, 0)},
        {"menus over the lower-left corner: the top-right one", QRectF(0, 0, 400, 300),
         QPointF(1140, 860)},
        {"menus over both: the top-right corner", QRectF(0, 0, 900, 700), QPointF(1140, 860)},
        {"menus elsewhere: the centre", QRectF(1200, 100, 100, 100), QPointF(570, 430)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MenuCaptureWindowController::nextMenuCaptureWindowFrame(c.menus, panel, main),
                  QRectF(c.origin, panel));
    }
}

TEST(MenuCapturePanel, EveryHalfSecondItMovesAwayFromAnOpenMenuAndCancelTellsTheProcess) {
    // Time and windows are both the test's, so the checks every half second happen exactly when
    // the clock is moved on.
    Platform::ManualClock clock;
    Platform::Display::FakeWindowServer server;
    MenuCaptureWindowController panel(&clock, &server);
    panel.showWithSeconds(5);
    ASSERT_TRUE(panel.isShown());
    const QRectF centred = panel.frame();
    const QRectF main = Platform::Screens::main().frame;
    // One point of tolerance allows for a position rounded to whole pixels.
    EXPECT_NEAR(centred.center().x(), main.center().x(), 1);
    EXPECT_NEAR(centred.center().y(), main.center().y(), 1);

    // A menu opens over the panel: at the next check the panel goes to the lower left.
    Platform::Display::WindowRecord menu;
    menu.id = 77;
    menu.level = Platform::Display::WindowLevels::kPopUpMenu;
    // The panel's rectangle is widened by 20 on each side, so that the menu surely covers it. It
    // is then converted, because window records use a y axis pointing down from the top of the
    // screen.
    menu.frame = Platform::Screens::toQt(centred.adjusted(-20, -20, 20, 20)).toAlignedRect();
    server.windows = {menu};
    // The check is due at 500 ms: after 400 the panel has not moved yet, after 100 more it has.
    clock.advance(400ms);
    EXPECT_EQ(panel.frame(), centred);
    clock.advance(100ms);
    // The smallest x and y of a y-up rectangle, so topLeft() is the lower-left corner on the
    // screen.
    EXPECT_EQ(panel.frame().topLeft(), main.topLeft());
    // It keeps checking while open.
    server.windows.clear();
    clock.advance(2s);
    EXPECT_EQ(panel.frame().topLeft(), main.topLeft());

    int cancelled = 0;
    // The token keeps the observer registered, so it has to stay in scope until the notification
    // has been sent. The count is read straight after the cancel, which therefore notifies before
    // it returns.
    auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        MenuCaptureWindowController::cancelledNotificationName(), nullptr,
        [&](const auto&) { ++cancelled; });
    panel.cancelMenuCapture();
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(panel.isShown());
    server.windows = {menu};
    clock.advance(2s); // closed: no more checks
    EXPECT_EQ(panel.frame().topLeft(), main.topLeft());
}

namespace {

// The tutorial window as the server sees it: it records how it was made and closes as told.
struct TutorialDouble : CaptureTutorial {
    void setCloseTutorialWindowHandler(CloseHandler handler) override {
        closed = std::move(handler);
    }
    void showTutorialWindow() override { ++shows; }
    CloseHandler closed;
    int shows = 0;
};

} // namespace

TEST(CaptureTutorials,
     EachWayOfClosingTheTwoTutorialsGoesOnCancelsOrOpensHelpATenthOfASecondLater) {
    const auto server = std::make_shared<VistrelCapHelperServer>();
    QList<CaptureTutorialText> made;
    // Owned by the server, which receives the object from the maker. This pointer is good until
    // the server gives the tutorial up, so it is used before the next one is made and not after
    // its close has been handled.
    TutorialDouble* last = nullptr;
    server->setTutorialMaker(
        [&](const CaptureTutorialText& text) -> std::unique_ptr<CaptureTutorial> {
            made << text;
            auto tutorial = std::make_unique<TutorialDouble>();
            last = tutorial.get();
            return tutorial;
        });
    QStringList opened;
    HelpLauncher::setShared(HelpLauncher([] { return true; },
                                         [&](const QUrl& url) {
                                             opened << url.toString();
                                             return true;
                                         },
                                         QString()));
    auto& own = Platform::UserDefaults::standardUserDefaults();
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    // The three flags are the arguments of the close handler: gone through, second button, error.
    // A movie that cannot play still lets the capture go on, with finish and error both set.
    struct Way {
        const char* name;
        bool finish, scrolling, error;
        const char* region;    // what the region tutorial's caller hears
        const char* panoramic; // and the panoramic one's
    };
    const Way ways[] = {
        {"the main button or keypad Enter", true, false, false, "start", "completion"},
        {"a movie that cannot play", true, false, true, "start", "completion"},
        {"Escape", false, false, false, "cancel", "cancel"},
        {"the second button", false, true, false, "cancel", "cancel"},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Every flag is put back to "not seen yet" for each way. Otherwise one completed tutorial
        // would change what the following ways start from.
        own.setBool(true, QStringLiteral("showRegionSelectionTutorial"));
        shared.setBool(true, QLatin1String(keySharedPref_AutoShowOnboarding));
        shared.setBool(false, QLatin1String(Constants::kUserHasUsedPanoramic));
        shared.setBool(false,
                       QLatin1String(OnboardingConstants::onboardingTookScrollingPanoCapturePref));
        // Cleared once for both tutorials. A single page counted at the end thus means that the
        // second button opens help from the panoramic one and not from the region one.
        opened.clear();

        QString heard;
        server->displayRegionSelectionTutorial(
            [&](bool start) { heard = start ? "start" : "cancel"; });
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(made.last().title, "How to Capture an Area");
        EXPECT_EQ(made.last().buttonText, "Let Me Try!");
        EXPECT_TRUE(made.last().scrollingButtonText.isEmpty());
        EXPECT_EQ(made.last().videoName, "SelectionHelp");
        EXPECT_EQ(last->shows, 1);
        // The caller must not be answered inside this call: the answer comes a moment later
        // through the event loop, so a capture started by it does not include the tutorial.
        last->closed(way.finish, way.scrolling, way.error);
        EXPECT_TRUE(heard.isEmpty()) << "not before the tutorial's windows are gone";
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !heard.isEmpty(); }));
        EXPECT_EQ(heard, way.region);
        // Seen only when gone through without an error.
        EXPECT_EQ(own.boolForKey(QStringLiteral("showRegionSelectionTutorial")),
                  !(way.finish && !way.error));

        heard.clear();
        server->displayPanoramicScrollingTutorialWithCompletion([&] { heard = "completion"; },
                                                                [&] { heard = "cancel"; });
        EXPECT_EQ(made.last().title, "How to do a Panoramic Capture");
        EXPECT_EQ(made.last().buttonText, "Got it!");
        EXPECT_EQ(made.last().scrollingButtonText, "Learn More");
        EXPECT_EQ(made.last().videoName, "PanoramicCaptureAnimationMac");
        last->closed(way.finish, way.scrolling, way.error);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !heard.isEmpty(); }));
        EXPECT_EQ(heard, way.panoramic);
        // Going on after an error does not count as having seen the tutorial, so it is offered
        // again next time. Escape and the second button do not count either.
        const bool seen = way.finish && !way.error;
        EXPECT_EQ(shared.boolForKey(QLatin1String(Constants::kUserHasUsedPanoramic)), seen);
        EXPECT_EQ(shared.boolForKey(
                      QLatin1String(OnboardingConstants::onboardingTookScrollingPanoCapturePref)),
                  seen);
        EXPECT_EQ(opened.size(), way.scrolling ? 1 : 0);
        if (way.scrolling) {
            EXPECT_TRUE(opened.first().contains("ONBOARDING_PANORAMIC"))
                << opened.first().toStdString();
        }
    }

    // With "autoShowOnboarding" off the panoramic capture goes on at once, with no tutorial.
    shared.setBool(false, QLatin1String(keySharedPref_AutoShowOnboarding));
    const qsizetype before = made.size();
    bool completed = false;
    // Here the completion runs inside the call, without the delay, as there is no window to wait
    // for. The maker is not asked for a tutorial.
    server->displayPanoramicScrollingTutorialWithCompletion([&] { completed = true; }, [] {});
    EXPECT_TRUE(completed);
    EXPECT_EQ(made.size(), before);
    // The maker and the launcher refer to locals of this test, so both are replaced before it
    // returns.
    server->setTutorialMaker({});
    HelpLauncher::setShared(HelpLauncher());
}

TEST(CaptureUsageCounts, EachWayOfCapturingCountsItsEventsIntoTheKeptCounts) {
    // Through the controller as the overlay drives it, into a counts file of the test's own:
    // the events each action leaves there, and the tips' triggers it reports to the editor.
    using Counted = QList<std::pair<QString, QString>>; // category, event
    struct Case {
        const char* what;
        // What the user does, as calls the overlay would make on a fresh controller. The start
        // belongs to the action, because the same window click counts differently after
        // startSelectingRegion and after startPickingWindow.
        std::function<void(CaptureController&, Desk&)> act;
        Counted counted;
        QString trigger; // reported for the tips, or none
    };
    const Counted region{{"Capture", "Image Region Capture"},
                         {"Engagement Metric", "Image Capture"}};
    const Case cases[] = {
        {"a region dragged",
         [](CaptureController& c, Desk&) {
             c.startSelectingRegion();
             c.selectionFinished({10, 20, 100, 50});
         },
         region},
        {"a whole screen clicked",
         [](CaptureController& c, Desk&) {
             c.startSelectingRegion();
             c.selectScreen(0);
         },
         {{"Capture", "Fullscreen Image Capture"}, {"Engagement Metric", "Image Capture"}}},
        {"a window clicked while selecting a region",
         [](CaptureController& c, Desk&) {
             c.startSelectingRegion();
             c.selectWindowId(5);
         },
         {{"Capture", "Image Window Capture"}, {"Engagement Metric", "Image Capture"}}},
        {"a window picked among all windows",
         [](CaptureController& c, Desk&) {
             // Picked from all windows, the same window 5 counts as "Expose Capture" alone,
             // without the engagement event that the click during a region selection adds.
             c.startPickingWindow();
             c.selectWindowId(5);
         },
         {{"Capture", "Expose Capture"}}},
        {"the open menus, none open",
         [](CaptureController& c, Desk&) { c.startMenuCapture(); },
         {{"Capture", "Menu Capture"}}},
        {"a scrolling capture of a window without a scroll area",
         [](CaptureController& c, Desk&) {
             c.startSelectingRegion();
             // Without a scroll area there is nothing to scroll, yet the attempt is counted. It is
             // also the one action here that reports a trigger for the tips.
             c.selectScrollingWindowId(5, nullptr, 1);
         },
         {{"Capture", "Scrolling Capture"}},
         QStringLiteral("Capture: Scrolling Capture")},
    };
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    DataCollector& collector = DataCollector::sharedDataCollector();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        // A new file in a new folder for each row, so counts start from nothing and a row sees
        // just its own.
        const auto counts =
            std::make_shared<UsageCounts>(QDir(folder.path()).filePath("UsageCounts.plist"));
        collector.setAnalyticsClient(counts);
        // Counting depends on the user's consent, so it is switched on for the test. Without it
        // the rows would find no counts at all.
        collector.setUsageDataAllowed(true);
        shared.removeObjectForKey(QLatin1String(keySharedPref_InAppMessageTriggerEvents));
        Desk desk;
        Platform::Display::WindowRecord window;
        window.id = 5;
        window.frame = QRect(40, 40, 120, 80);
        window.name = QStringLiteral("Notes");
        desk.windows.windows = {window};
        QImage own(window.frame.size(), QImage::Format_ARGB32_Premultiplied);
        own.fill(Qt::darkYellow);
        // The window gets a picture of its own size, so that a click on it can end in a real
        // capture and not in a failure.
        desk.windows.images.insert(window.id, {Platform::Display::WindowImage::Status::Ok, own});
        Platform::Accessibility::FakeAccessibilityTree tree;
        desk.environment.accessibility = &tree;
        Outcomes outcomes;
        {
            // The inner scope destroys the controller before the counts are read, so anything it
            // still does on its way out is included.
            CaptureController controller(&outcomes, imageOptions(), desk.environment);
            c.act(controller, desk);
            drainMainQueue();
        }
        // Counts are written in the background, and the file is complete only after this wait. The
        // client is taken away afterwards, so later events do not go to this row's file.
        UsageCounts::waitForPendingCounts();
        collector.setAnalyticsClient(nullptr);
        for (const auto& [category, event] : c.counted)
            EXPECT_EQ(counts->countFor(category, event), 1)
                << category.toStdString() << " / " << event.toStdString();
        // Nothing else: an event of another action is no count of this one.
        qsizetype all = 0;
        // The counts are kept as categories that each hold a map of events, so the sizes of the
        // inner maps are added up. A region capture has two categories with one event each, which
        // gives 2.
        for (const QVariant& names : counts->allCounts())
            all += names.toMap().size();
        EXPECT_EQ(all, c.counted.size()) << outcomes.events.join(", ").toStdString();
        const QVariantMap triggers =
            shared.dictionaryForKey(QLatin1String(keySharedPref_InAppMessageTriggerEvents));
        const QVariantMap reported =
            c.trigger.isEmpty() ? QVariantMap() : QVariantMap{{c.trigger, 1}};
        EXPECT_EQ(triggers, reported);
    }
    shared.removeObjectForKey(QLatin1String(keySharedPref_InAppMessageTriggerEvents));
}

// A share counts only as the preset's first task. With a clipboard copy before it the capture
// shares just the same, but "Preset with Share" is not counted.
TEST(CaptureUsageCounts, APresetsCaptureCountsItsShareAndItsEffectsWhenItHasThem) {
    struct Case {
        const char* what;
        bool withEffect;
        bool shareFirst;
        bool shareSecond;
        QStringList counted;
    } cases[] = {
        {"a plain preset", false, false, false, {}},
        {"a preset that shares first", false, true, false, {"Preset with Share"}},
        {"a preset that shares only after another task", false, false, true, {}},
        {"a preset with an effect that shares",
         true,
         true,
         false,
         {"Preset with Effect", "Preset with Share"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExecutorFixture f;
        DataCollector& collector = DataCollector::sharedDataCollector();
        collector.setUsageDataAllowed(true);
        collector.clearRecordedEvents();
        const auto preset = HelperTest::imagePreset();
        CaptureTaskList tasks;
        // The copy is added before the share, which puts the share second. In the rows that share
        // first the list begins with it.
        if (c.shareSecond)
            tasks << GenericCaptureTask::taskWithOperation(GenericCaptureTask::CopyToClipboard);
        if (c.shareFirst || c.shareSecond)
            tasks << ShareDestinationTask::taskWithShareService(QStringLiteral("Email"));
        preset->captureTasks = tasks;
        if (c.withEffect)
            preset->addCaptureEffectTask(CaptureEffectsTask::taskWithEffect(nullptr));
        f.startRegion(preset);
        ASSERT_NE(f.executor->captureController(), nullptr);
        f.executor->captureController()->selectionFinished({10, 20, 100, 50});
        drainMainQueue();
        QStringList counted;
        // Other events of the same capture, such as its start and its type, are passed over. The
        // rest keeps its order, so an effect is counted before a share.
        for (const auto& event : collector.recordedEvents())
            if (event.key.startsWith(QLatin1String("Preset with")) &&
                event.category == QLatin1String("Capture"))
                counted << event.key;
        EXPECT_EQ(counted, c.counted);
    }
}
