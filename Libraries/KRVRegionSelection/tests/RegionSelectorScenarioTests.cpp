// Scripted selections on fake screens, windows and pointer, with time moved by hand.

#include "Libraries/KRVRegionSelection/RectHelpers.h"
#include "Libraries/KRVRegionSelection/RegionSelectorController.h"
#include "Libraries/KRVRegionSelection/tests/FakeOverlay.h"
#include "Platform/Accessibility/tests/FakeAccessibilityTree.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Display/KeyCodes.h"
#include "Platform/Display/tests/FakeDisplay.h"
#include "TestSupport/QtPrinters.h"
#include "TestSupport/TestSupport.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <future>
#include <iterator>
#include <stdexcept>

using namespace std::chrono_literals;

// Stands outside the unnamed namespace because GoogleTest finds PrintTo by argument-dependent
// lookup, and QRectF belongs to the global namespace.
inline void PrintTo(const QRectF& r, std::ostream* out) {
    *out << "(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}

namespace {

// One call received by the parent, flattened so that a whole expected report can be compared at
// once. Fields a call does not use keep their defaults (number -1, empty rectangles), and equality
// covers all four, so a value in the wrong field fails too.
struct Report {
    QString kind;
    QRectF rect;
    qint64 number = -1;
    QList<QRectF> rects;
    bool operator==(const Report&) const = default;
};

void PrintTo(const Report& r, std::ostream* out) {
    *out << r.kind.toStdString() << " ";
    PrintTo(r.rect, out);
    *out << " #" << r.number << " x" << r.rects.size();
}

// Stands in for the selector's owner and writes down calls in the order they arrive. Tests compare
// the list or its size, which shows a report made twice as well as one not made.
class RecordingParent : public SelectionProtocol {
public:
    QList<Report> reports;
    // When false, selectRects declines without recording anything. The selector then has to fall
    // back to one rectangle around all regions, which arrives through selectRect.
    bool takesRects = true;
    void selectionCancelled() override { reports << Report{QStringLiteral("cancelled")}; }
    void selectWindowId(qint32 id) override { reports << Report{QStringLiteral("window"), {}, id}; }
    void selectScreen(quint64 i) override {
        reports << Report{QStringLiteral("screen"), {}, qint64(i)};
    }
    void selectRect(const QRectF& r) override { reports << Report{QStringLiteral("rect"), r}; }
    void showAccessibilityPrompt() override { reports << Report{QStringLiteral("accessibility")}; }
    AccessibilityElementRef lastArea;
    void selectScrollingWindowId(qint32 id, const AccessibilityElementRef& area,
                                 qint32 d) override {
        lastArea = area;
        // Window and direction share the one number: window 11 with direction 1 is recorded as 11
        // * 10 + 1 = 111. That stays readable as long as the direction is a single digit.
        reports << Report{QStringLiteral("scroll"), {}, id * 10 + d};
    }
    bool selectRects(const QList<QRectF>& rects) override {
        if (!takesRects)
            return false;
        reports << Report{QStringLiteral("rects"), {}, -1, rects};
        return true;
    }
    void selectorFailed(const QString& what) override {
        reports << Report{QStringLiteral("failed:") + what};
    }
};

// Two screens side by side, 1440 x 1800 points each, y up.
QList<Platform::ScreenInfo> twoScreens() {
    // The left screen starts at the origin and the right one at x = 1440, so x = 1440 is the
    // border that drags across the screens are checked against.
    Platform::ScreenInfo left{1, QStringLiteral("LEFT"), QRectF(0, 0, 1440, 1800),
                              QRectF(0, 0, 1440, 1800), 1};
    Platform::ScreenInfo right{2, QStringLiteral("RIGHT"), QRectF(1440, 0, 1440, 1800),
                               QRectF(1440, 0, 1440, 1800), 1};
    return {left, right};
}

// A white, fully opaque picture gives the window visible pixels everywhere. The hole is a
// transparent 16 x 16 square. Image rows count from the top while frames are y up, so for the 400
// x 300 window at (100, 1000) it covers x 484 to 500 and y 1284 to 1300.
WindowInfoRef window(qint32 id, const QRectF& frame, bool holeTopRight = false) {
    auto info = std::make_shared<WindowInfo>();
    info->setWindowID(id);
    info->setFrame(frame);
    QImage image(frame.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    if (holeTopRight)
        for (int y = 0; y < 16; ++y)
            for (int x = image.width() - 16; x < image.width(); ++x)
                image.setPixel(x, y, 0);
    info->setImage(image);
    return info;
}

// Has no image, unlike window(): a desktop entry is told apart by its level and its id of 0, and
// counts as having no pixels when windows are listed by what covers them.
WindowInfoRef desktop(const QRectF& frame) {
    auto info = std::make_shared<WindowInfo>();
    info->setWindowID(0);
    info->setWindowLevel(WindowInfo::kDesktopLevel);
    info->setFrame(frame);
    return info;
}

// The shared set-up: tests change options, windows or accessibility first, then call open(), then
// send events through the helpers and read the parent's reports. Timers and polls run on the
// manual clock, so nothing moves on until a test advances it.
class Scenario : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings live in a process-wide store, and the letter keys write to it. Without the
        // removal one test's "m" or "h" would decide what the next one sees.
        auto& d = Platform::UserDefaults::standardUserDefaults();
        for (const char* key : {"shouldShowMagnifier", "shouldShowHelp", "shouldShowVideoHelp",
                                "shouldShowSizeGuide", "DisplayDebugMode"})
            d.removeObjectForKey(QString::fromLatin1(key));
        options = std::make_shared<CaptureOptions>();
        options->videoMode = false;
        screens = twoScreens();
        // The order is front to back: window 11 lies wholly within the frame of window 12 and
        // covers it, and the two desktops come last so that any window is found before them.
        windows = {window(11, QRectF(100, 1000, 400, 300), true),
                   window(12, QRectF(50, 950, 600, 500)), desktop(screens[0].frame),
                   desktop(screens[1].frame)};
    }

    // Can be called several times in a test: the new selector is created first, and the assignment
    // then destroys the old one. Options and reports carry over, so tests clear the reports
    // themselves. A failed ASSERT leaves only this helper, not the test.
    void open(bool modify = false, QRectF rect = {}) {
        MultiScreenWindowManager::Environment env;
        env.clock = &clock;
        env.host = &host;
        env.screens = screens;
        env.useSystemScreens = false;
        // Read at this moment, so a test that wants a tree has to set the pointer before it calls
        // open().
        env.accessibility = accessibility;
        QImage image(1440, 1800, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(200, 100, 50));
        selector = RegionSelector::create(&parent, {image, image}, windows, options, env);
        ASSERT_TRUE(selector);
        Platform::Error error;
        ASSERT_TRUE(modify ? selector->startModifyingRect(rect, &error)
                           : selector->startSelecting(&error))
            << error.message.toStdString();
    }

    OverlayEventSink* sink() { return selector.get(); }
    // The pointer moves there and one poll sees it.
    void moveTo(QPointF p) {
        // The selector reads the pointer from the host when it polls, not from the events alone.
        // 50 ms is enough for one poll; a new position without moving the clock would stay unseen.
        host.pointer = p;
        clock.advance(50ms);
    }
    SelectorEvent at(QPointF p, unsigned flags = 0) {
        SelectorEvent e;
        e.location = p;
        e.modifierFlags = flags;
        return e;
    }
    // The move comes first so that a poll has found the window under the pointer before the button
    // goes down; a click then has something to take.
    void press(QPointF p) {
        moveTo(p);
        sink()->overlayMouseDown(at(p));
    }
    void drag(QPointF p) {
        moveTo(p);
        sink()->overlayMouseDragged(at(p));
    }
    // Moves neither the pointer nor the clock, so the point should be the one of the last press or
    // drag; otherwise the event and the host's pointer disagree.
    void release(QPointF p, unsigned flags = 0) { sink()->overlayMouseUp(at(p, flags)); }
    // The stop halfway makes it a drag with a move in between, not one jump. The flags go with the
    // release alone: a test that passes Command here has it down as the button comes up, not as it
    // is pressed.
    void dragFromTo(QPointF a, QPointF b, unsigned flags = 0) {
        press(a);
        drag((a + b) / 2);
        drag(b);
        release(b, flags);
    }
    // The event carries the host's present pointer. Letter keys are sent with code -1 and are told
    // by their characters; Escape, Space and Enter by their code.
    SelectorEvent key(int code, QString chars = {}, unsigned flags = 0) {
        SelectorEvent e = at(host.pointer, flags);
        e.keyCode = code;
        e.characters = e.charactersIgnoringModifiers = chars;
        return e;
    }
    // Arrow keys arrive as a special character with the NumericPad flag set, which is added here
    // to whatever modifiers the test gives.
    SelectorEvent arrow(char16_t c, unsigned flags = 0) {
        return key(-1, QString(QChar(c)), flags | SelectorEvent::NumericPad);
    }
    RegionSelectorView* view(int i = 0) { return selector->views()[size_t(i)].get(); }

    Platform::ManualClock clock;
    FakeOverlayHost host;
    RecordingParent parent;
    CaptureOptionsRef options;
    QList<Platform::ScreenInfo> screens;
    QList<WindowInfoRef> windows;
    // Declared after the clock, the host and the parent, whose addresses it was given. Members are
    // destroyed in reverse order, so the selector goes first and can still reach them while it
    // shuts down.
    std::unique_ptr<RegionSelector> selector;
    Platform::Accessibility::AccessibilityService* accessibility = nullptr;
};

// ---- pointer: clicks, drags, handles, screens ---------------------------------------------

TEST_F(Scenario, ClickWithJitterSelectsTheWindowAndThreePointsDraw) {
    // Small shaking of the hand must not turn a click into a tiny rectangle. A shift of 2 points
    // in both directions still takes window 11; at 3 points it is a drag, and the 3 x 3 rectangle
    // is reported.
    struct Case {
        qreal jitter;
        Report expected;
    };
    const QList<Case> cases = {
        {0, {QStringLiteral("window"), {}, 11}},
        {2, {QStringLiteral("window"), {}, 11}},
        {3, {QStringLiteral("rect"), QRectF(200, 1100, 3, 3)}},
    };
    for (const Case& c : cases) {
        parent.reports.clear();
        open();
        press(QPointF(200, 1100));
        drag(QPointF(200 + c.jitter, 1100 + c.jitter));
        release(QPointF(200 + c.jitter, 1100 + c.jitter));
        ASSERT_EQ(parent.reports.size(), 1) << c.jitter;
        EXPECT_EQ(parent.reports.first(), c.expected) << c.jitter;
        // Gives work that is put off to the clock a chance to run before the open windows are
        // counted.
        clock.advance(5ms);
        EXPECT_EQ(host.openWindows, 0);
        EXPECT_FALSE(host.held);
    }
}

TEST_F(Scenario, DetectionFindsVisiblePixelsAndTheDesktopGivesTheScreen) {
    open();
    // The front window's transparent corner lets the window behind answer.
    EXPECT_EQ(selector->getWindowInfoForPoint(QPointF(495, 1295))->windowID(), 12);
    EXPECT_EQ(selector->getWindowInfoForPoint(QPointF(300, 1100))->windowID(), 11);
    // The hole also counts for the highlight: at (495, 1295) the pointer is inside the frame of
    // window 11 but over its transparent corner, so the frame of window 12 is shown.
    moveTo(QPointF(495, 1295));
    EXPECT_EQ(selector->currentSelectionRect(), QRectF(50, 950, 600, 500));
    // Over the desktop the whole screen under the pointer lights up, and a click takes it.
    moveTo(QPointF(2000, 300));
    EXPECT_EQ(selector->currentSelectionRect(), screens[1].frame);
    // Views count from their own screen's corner. The right screen starts at x = 1440, so its
    // whole frame is (0, 0, 1440, 1800) in its view, which is also what the shifted rectangle
    // comes to.
    EXPECT_EQ(view(1)->selectionRect(), QRectF(560, 0, 1440, 1800).translated(-560, 0));
    press(QPointF(2000, 300));
    release(QPointF(2000, 300));
    ASSERT_EQ(parent.reports.size(), 1);
    // The number is the screen's place in the list, counted from 0, so the right-hand screen is 1.
    EXPECT_EQ(parent.reports.first(), (Report{QStringLiteral("screen"), {}, 1}));
}

TEST_F(Scenario, HandlesResizeAndMoveWithinTheScreens) {
    struct Case {
        const char* name;
        QPointF pressAt;
        QPointF dragTo;
        QRectF expected;
    };
    // Spans x 400 to 600 and y 400 to 500. The press points of the cases lie on its top edge,
    // right edge, lower left corner and middle, and the place of the press decides what the drag
    // does.
    const QRectF start(400, 400, 200, 100);
    // An edge ignores movement along itself: the top edge pulled by (30, 60) gives 100 + 60 = 160
    // in height and nothing in width. The corner pulled to (350, 380) gives 600 - 350 = 250 by 500
    // - 380 = 120. Pushed left by 450, the rectangle would start at -50, so 50 points are cut and
    // 150 remain. Moved right by 1000 it would span 1400 to 1600 across the border, and is shifted
    // to start at 1440.
    const QList<Case> cases = {
        {"top edge changes only the height", QPointF(500, 500), QPointF(530, 560),
         QRectF(400, 400, 200, 160)},
        {"right edge changes only the width", QPointF(600, 450), QPointF(650, 300),
         QRectF(400, 400, 250, 100)},
        {"bottom-left corner keeps the top-right one", QPointF(400, 400), QPointF(350, 380),
         QRectF(350, 380, 250, 120)},
        {"inside moves", QPointF(500, 450), QPointF(520, 470), QRectF(420, 420, 200, 100)},
        {"pushed past the outer edge is cut", QPointF(500, 450), QPointF(50, 450),
         QRectF(0, 400, 150, 100)},
        {"across two displays lands whole on the pointer's screen", QPointF(500, 450),
         QPointF(1500, 450), QRectF(1440, 400, 200, 100)},
    };
    for (const Case& c : cases) {
        parent.reports.clear();
        // Without a post step the release itself reports the rectangle, so one press, drag and
        // release gives one report.
        options->doPostSelection = false;
        open(true, start);
        press(c.pressAt);
        drag(c.dragTo);
        EXPECT_EQ(selector->currentSelectionRect(), c.expected) << c.name;
        release(c.dragTo);
        ASSERT_EQ(parent.reports.size(), 1) << c.name;
        EXPECT_EQ(parent.reports.first(), (Report{QStringLiteral("rect"), c.expected})) << c.name;
    }
}

TEST_F(Scenario, DrawnFromOneScreenIntoTheOtherIsClippedToTheFirst) {
    open();
    // The pointer ends on the right screen, 160 points past the border. A new rectangle belongs to
    // the screen it was begun on: 1440 - 1300 = 140 in width, with the height untouched. Moving a
    // finished rectangle differs, as it may change screens.
    dragFromTo(QPointF(1300, 500), QPointF(1600, 700));
    ASSERT_EQ(parent.reports.size(), 1);
    EXPECT_EQ(parent.reports.first(),
              (Report{QStringLiteral("rect"), QRectF(1300, 500, 140, 200)}));
}

TEST_F(Scenario, ShiftInvertsTheAspectLockAndTakesTheShapeOfItsMoment) {
    struct Case {
        bool locked;
        bool shift;
        QRectF expected;
    };
    // All four drags end 300 to the right and 200 up. Where a ratio holds, the height decides
    // here, as it asks for the larger rectangle: 200 at 3 : 1 gives a width of 600, at 2 : 1 a
    // width of 400.
    const QList<Case> cases = {
        {false, false, QRectF(100, 100, 300, 200)},
        {false, true, QRectF(100, 100, 600, 200)}, // the 3 : 1 of the moment Shift went down
        {true, false, QRectF(100, 100, 400, 200)}, // the post controller's 2 : 1
        {true, true, QRectF(100, 100, 300, 200)},  // Shift frees a locked ratio
    };
    for (const Case& c : cases) {
        parent.reports.clear();
        open();
        selector->setLockAspectRatio(c.locked, 2.0);
        press(QPointF(100, 100));
        // At this point the rectangle is 300 x 100, and Shift pressed now fixes that 3 : 1.
        drag(QPointF(400, 200));
        if (c.shift)
            sink()->overlayFlagsChanged(
                key(SelectorEvent::kShiftKeyCode, {}, SelectorEvent::Shift));
        drag(QPointF(400, 300));
        EXPECT_EQ(selector->currentSelectionRect(), c.expected) << c.locked << c.shift;
        // Letting Shift go undoes the inversion. The unlocked run is free again and follows the
        // pointer to 300 x 201. The locked one takes a new ratio from the rectangle as it stands,
        // 300 x 200, not the 2 : 1 it was given at first; a height of 201 then gives 300 * 201 /
        // 200 = 301.5 in width.
        if (c.shift) {
            sink()->overlayFlagsChanged(key(SelectorEvent::kShiftKeyCode));
            drag(QPointF(400, 301));
            EXPECT_EQ(selector->currentSelectionRect(),
                      c.locked ? QRectF(100, 100, 300 * 201.0 / 200, 201) // locked again at 3 : 2
                               : QRectF(100, 100, 300, 201))
                << c.locked;
        }
        release(QPointF(400, 301));
    }
    // Without permission for locking neither the lock nor Shift constrains anything.
    options->allowAspectRatioLocking = false;
    open();
    // The same lock and Shift as above, yet the rectangle simply follows the pointer to 300 x 200:
    // the option overrides both.
    selector->setLockAspectRatio(true, 2.0);
    press(QPointF(100, 100));
    sink()->overlayFlagsChanged(key(SelectorEvent::kShiftKeyCode, {}, SelectorEvent::Shift));
    drag(QPointF(400, 300));
    EXPECT_EQ(selector->currentSelectionRect(), QRectF(100, 100, 300, 200));
}

// The overlay hears Shift only while it holds the keyboard: a Shift let go before that, or
// one that went to another window, must not lock the rectangle being drawn. The press tells
// the keyboard's real state, and a Shift really held locks the shape of the window under the
// pointer at that moment (4 : 3 here) as a heard one does.
TEST_F(Scenario, TheShiftStateOfThePressDecidesTheLockWhateverTheOverlayHeardBefore) {
    struct Case {
        const char* name;
        bool heardDown;
        unsigned pressFlags;
        QRectF expected;
    };
    const QRectF free(200, 1100, 300, 200);
    // The drag covers 300 x 200. At the window's 400 : 300 a width of 300 asks for 300 * 3 / 4 =
    // 225 in height, more than the pointer's 200, so the height grows to fit.
    const QRectF locked(200, 1100, 300, 225);
    const QList<Case> cases = {
        {"no Shift at all", false, 0, free},
        {"heard going down, let go unheard", true, 0, free},
        {"held before the overlay opened", false, SelectorEvent::Shift, locked},
        {"heard going down and held", true, SelectorEvent::Shift, locked},
    };
    for (const Case& c : cases) {
        parent.reports.clear();
        open();
        moveTo(QPointF(200, 1100));
        // The shape that a lock would take over is fixed here: the highlighted window 11 before
        // the press.
        ASSERT_EQ(selector->currentSelectionRect(), QRectF(100, 1000, 400, 300)) << c.name;
        if (c.heardDown)
            sink()->overlayFlagsChanged(
                key(SelectorEvent::kShiftKeyCode, {}, SelectorEvent::Shift));
        // Sent by hand rather than through press() and drag(), which carry no flags. What counts
        // is the flag on the press, so the case with Shift heard but absent from the press has to
        // stay free.
        sink()->overlayMouseDown(at(QPointF(200, 1100), c.pressFlags));
        moveTo(QPointF(400, 1200));
        sink()->overlayMouseDragged(at(QPointF(400, 1200), c.pressFlags));
        moveTo(QPointF(500, 1300));
        sink()->overlayMouseDragged(at(QPointF(500, 1300), c.pressFlags));
        release(QPointF(500, 1300), c.pressFlags);
        ASSERT_EQ(parent.reports.size(), 1) << c.name;
        EXPECT_EQ(parent.reports.first(), (Report{QStringLiteral("rect"), c.expected})) << c.name;
    }
}

TEST_F(Scenario, SizeGuidesShowWithinTwentyPercentSnapAtThreePointsAndLetGoAtTwenty) {
    options->allowToggleAspectGuides = true;
    open();
    Layer* guide = view()->aspectGuide();
    press(QPointF(100, 100));
    // The guides are compared in both directions with a margin of 20 %: for 640 x 480 that starts
    // at 512 x 384, so 480 x 360 is still too small.
    drag(QPointF(580, 460)); // 480 x 360: a quarter below 640 x 480, far from 320 x 240
    EXPECT_EQ(selector->aspectMode(), 0);
    EXPECT_TRUE(guide->hidden);
    struct Step {
        QPointF pointer;
        QRectF selection;
        bool guideShown;
        bool snapped;
    };
    // The start is (100, 100), so the preset's far corner is (740, 580). At (738, 578) the
    // rectangle is 2 short on both sides and jumps to the preset. Once held, the distance of the
    // pointer from that corner decides: (752, 592) is 12 off each way, about 17 points, and stays;
    // (760, 600) is 20 off each way, about 28 points, and lets go. The steps build on each other,
    // so their order matters.
    const QList<Step> steps = {
        {{700, 540}, QRectF(100, 100, 600, 440), true, false}, // within 20 %: the guide shows
        {{736, 576}, QRectF(100, 100, 636, 476), true, false}, // 4 points short: not yet
        {{738, 578}, QRectF(100, 100, 640, 480), true, true},  // within 3: exactly the preset
        {{752, 592}, QRectF(100, 100, 640, 480), true, true},  // less than 20 points away: held
        {{760, 600}, QRectF(100, 100, 660, 500), true, false}, // 28 points: let go
    };
    for (const Step& step : steps) {
        drag(step.pointer);
        EXPECT_EQ(selector->currentSelectionRect(), step.selection) << step.pointer.x();
        EXPECT_EQ(!guide->hidden, step.guideShown) << step.pointer.x();
        EXPECT_EQ(view()->snapGridSnapped(), step.snapped) << step.pointer.x();
        EXPECT_DOUBLE_EQ(view()->aspectLabel()->opacity, step.snapped ? 1.0 : 0.5)
            << step.pointer.x();
    }
    // The guide is 640 x 480 at (100, 100) with a border of 4 on all sides: 100 - 4 = 96, 640 + 8
    // = 648 and 480 + 8 = 488. It stays visible after the snap has let go.
    EXPECT_EQ(guide->frame, QRectF(96, 96, 648, 488)); // the guide grown by its border
    EXPECT_EQ(view()->aspectLabel()->text, QStringLiteral("640 x 480, 4:3"));
    release(QPointF(760, 600));

    // The top edge handle counts only vertical distance.
    parent.reports.clear();
    open(true, QRectF(100, 100, 640, 400));
    selector->setAspectGridsShow(true); // a run opened with a rectangle starts without guides
    // The top edge lies at 100 + 400 = 500, so this press takes the top handle. Moved to y = 578
    // the height is 478, within 3 of 480, and snaps; the held edge is then at 580, from which the
    // next two distances are counted.
    press(QPointF(400, 500));
    drag(QPointF(400, 578));
    EXPECT_EQ(selector->currentSelectionRect(), QRectF(100, 100, 640, 480));
    drag(QPointF(450, 590)); // 50 to the side, 10 up: held
    EXPECT_EQ(selector->currentSelectionRect(), QRectF(100, 100, 640, 480));
    drag(QPointF(450, 601)); // 21 up: free
    EXPECT_EQ(selector->currentSelectionRect(), QRectF(100, 100, 640, 501));
    release(QPointF(450, 601));

    // Runs that do not allow guides never show one.
    options->allowToggleAspectGuides = false;
    open();
    press(QPointF(100, 100));
    // The same drag that snapped above stays at its true 638 x 478 here.
    drag(QPointF(738, 578));
    EXPECT_TRUE(view()->aspectGuide()->hidden);
    EXPECT_EQ(selector->currentSelectionRect(), QRectF(100, 100, 638, 478));
}

// The helpers by themselves, without a selector. Places are numbered row * 3 + column from the
// lower left, so 0 is the lower left corner, 1 the bottom edge, 3 the left edge, 5 the right edge,
// 7 the top edge and 8 the upper right corner.
TEST(ControlPointGeometry, Table) {
    const QRectF r(10, 20, 100, 60);
    // Anchor and pointer in the same spot point in no direction, and the answer is -1 rather than
    // a quadrant.
    EXPECT_EQ(ControlPointHelpers::aspectQuadrantForAnchorPt(QPointF(5, 5), QPointF(5, 5)), -1);
    // For the lower left corner the size is taken off the anchor: (110, 80) less 100 x 60 is (10,
    // 20), as the next line expects. From (50, 50) that would be (-50, -10), and the result stops
    // at 0 in both directions.
    EXPECT_EQ(ControlPointHelpers::controlPointForRect(r, QPointF(50, 50), 0), QPointF(0, 0));
    EXPECT_EQ(ControlPointHelpers::controlPointForRect(r, QPointF(110, 80), 0), QPointF(10, 20));
    // For the top edge the height is added to the anchor: 20 + 60 = 80, with x as it was.
    EXPECT_EQ(ControlPointHelpers::controlPointForRect(r, QPointF(60, 20), 7), QPointF(60, 80));
    // When the lower left corner is dragged, the upper right one at (110, 80) stays put, so a 50 x
    // 40 grid starts at (110 - 50, 80 - 40).
    EXPECT_EQ(ControlPointHelpers::calculateAspectGridForSelectionRect(r, QSizeF(50, 40), 0),
              QRectF(60, 40, 50, 40));
    // An edge counts distance across itself: for the bottom edge 50 points sideways are nothing,
    // while 20 upwards are enough. For a corner the straight distance counts: 12 and 16 make
    // exactly 20, which already lets go.
    EXPECT_FALSE(
        ControlPointHelpers::shouldUnsnapFromControlPoint(QPointF(0, 0), QPointF(50, 0), 1));
    EXPECT_TRUE(
        ControlPointHelpers::shouldUnsnapFromControlPoint(QPointF(0, 0), QPointF(0, 20), 1));
    EXPECT_TRUE(
        ControlPointHelpers::shouldUnsnapFromControlPoint(QPointF(0, 0), QPointF(12, 16), 8));
    // Dragging an edge past its anchor makes it the opposite edge: the top one (7) pulled below
    // becomes the bottom one (1), and the left one (3) pulled to the right becomes the right one
    // (5).
    EXPECT_EQ(ControlPointHelpers::currentEdgeCursorRectWhileDraggingAtPoint(QPointF(0, 5),
                                                                             QPointF(0, 10), 7),
              1);
    EXPECT_EQ(ControlPointHelpers::currentEdgeCursorRectWhileDraggingAtPoint(QPointF(20, 5),
                                                                             QPointF(10, 10), 3),
              5);
}

TEST_F(Scenario, FastMovesFadeTheAccessoriesUntilThePointerSlowsDown) {
    open();
    // Moved along by every step below, so each position is given relative to the last one and the
    // speed per poll can be read straight from the added number.
    qreal x = 100;
    for (int i = 0; i < 12; ++i) // 20 points per poll for 600 ms
        moveTo(QPointF(x += 20, 500));
    EXPECT_DOUBLE_EQ(view()->magnifier()->opacity, 0);
    EXPECT_DOUBLE_EQ(view()->regionTip()->opacity, 0);
    // At 400 ms the pause is not over yet and the opacity is still 0. The further 800 ms bring the
    // rest to 1200 ms, enough for the half second of waiting and the half second of fading in.
    clock.advance(400ms); // at rest: back half a second later, over half a second
    EXPECT_DOUBLE_EQ(view()->magnifier()->opacity, 0);
    clock.advance(800ms);
    EXPECT_DOUBLE_EQ(view()->magnifier()->opacity, 1);
    EXPECT_DOUBLE_EQ(view()->regionTip()->opacity, 1);
    moveTo(QPointF(x += 5, 500)); // slow moves change nothing
    clock.advance(1000ms);
    EXPECT_DOUBLE_EQ(view()->magnifier()->opacity, 1);
    moveTo(QPointF(x += 40, 500)); // one fast move fades them; the rest after it brings them back
    // Looked at in the middle of the fade, so the check asks for less than full and not for a
    // fixed value.
    clock.advance(250ms);
    EXPECT_LT(view()->magnifier()->opacity, 1);
    clock.advance(1500ms);
    EXPECT_DOUBLE_EQ(view()->magnifier()->opacity, 1);
}

// ---- keys ---------------------------------------------------------------------------------

TEST_F(Scenario, EscapeAndRightClickCancelOnceAndLetGo) {
    // Both ways of giving up have to end alike: one report, the input let go exactly once, no
    // window left and the cursor visible again.
    for (bool rightClick : {false, true}) {
        parent.reports.clear();
        // A fresh host sets the count of releases back to 0; otherwise the second round would also
        // count the first one's.
        host = FakeOverlayHost();
        open();
        EXPECT_TRUE(host.held);
        EXPECT_TRUE(CursorHider::isHidden());
        if (rightClick)
            sink()->overlayRightMouseUp(at(QPointF(10, 10)));
        else
            sink()->overlayKeyDown(key(KeyCodes::kESCKeyCode));
        sink()->overlayKeyDown(key(KeyCodes::kESCKeyCode)); // a second Escape finds nothing open
        clock.advance(5ms);
        EXPECT_EQ(parent.reports, (QList<Report>{{QStringLiteral("cancelled")}}));
        EXPECT_FALSE(host.held);
        EXPECT_EQ(host.releases, 1);
        EXPECT_EQ(host.openWindows, 0);
        EXPECT_FALSE(CursorHider::isHidden());
    }
}

// One selection made wholly by keyboard: Space starts it, Space ends the drawing, arrows adjust it
// and Enter reports it. The cases in the middle are not independent, as each arrow works on the
// rectangle the one before it left.
TEST_F(Scenario, ReturnSpaceAndArrowKeys) {
    open();
    moveTo(QPointF(300, 300));
    // Before any press the arrows move only the pointer.
    sink()->overlayKeyDown(arrow(SelectorEvent::kUpArrow));
    EXPECT_EQ(host.pointer, QPointF(300, 301));
    EXPECT_EQ(selector->state(), RegionSelector::State::Detecting);
    // Space starts a rectangle at the pointer; it follows the pointer; Space again ends it.
    sink()->overlayKeyDown(key(KeyCodes::kSpaceKeyCode, QStringLiteral(" ")));
    EXPECT_EQ(selector->state(), RegionSelector::State::Drawing);
    moveTo(QPointF(400, 350));
    EXPECT_EQ(selector->currentSelectionRect(), QRectF(300, 300, 100, 50));
    options->doPostSelection = true; // the post step keeps the overlay for the keys below
    options->postController = nullptr;
    sink()->overlayKeyDown(key(KeyCodes::kSpaceKeyCode, QStringLiteral(" ")));
    EXPECT_TRUE(parent.reports.isEmpty());
    struct Case {
        char16_t arrow;
        unsigned flags;
        QRectF expected;
    };
    // Shift makes the step 10 instead of 1, and Option changes the size instead of the place. With
    // Option the edge named by the arrow moves outwards: right adds 1 to the width, and down
    // lowers y from 310 to 309 and raises the height to 51, so the top edge stays at 360.
    const QList<Case> cases = {
        {SelectorEvent::kUpArrow, SelectorEvent::Shift, QRectF(300, 310, 100, 50)},
        {SelectorEvent::kLeftArrow, 0, QRectF(299, 310, 100, 50)},
        {SelectorEvent::kRightArrow, SelectorEvent::Option, QRectF(299, 310, 101, 50)},
        {SelectorEvent::kDownArrow, SelectorEvent::Option, QRectF(299, 309, 101, 51)},
    };
    for (const Case& c : cases) {
        sink()->overlayKeyDown(arrow(c.arrow, c.flags));
        EXPECT_EQ(selector->currentSelectionRect(), c.expected) << int(c.arrow);
    }
    // Enter asks the option again when it is pressed, so with the post step switched off at this
    // point the adjusted rectangle goes straight to the parent.
    options->doPostSelection = false;
    sink()->overlayKeyDown(key(KeyCodes::kEnterKeyCode));
    ASSERT_EQ(parent.reports.size(), 1);
    EXPECT_EQ(parent.reports.first(), (Report{QStringLiteral("rect"), QRectF(299, 309, 101, 51)}));
}

TEST_F(Scenario, LetterKeys) {
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    open();
    moveTo(QPointF(700, 700));
    // No scrolling area is ever found yet: the scroll keys do nothing.
    for (const char* letter : {"r", "d", "x", "R"})
        sink()->overlayKeyDown(key(-1, QString::fromLatin1(letter)));
    EXPECT_TRUE(parent.reports.isEmpty());
    // An untouched setting reads as on, so the first "m" turns the magnifier off and the "M" turns
    // it on again; upper and lower case do the same.
    sink()->overlayKeyDown(key(-1, QStringLiteral("m")));
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("shouldShowMagnifier")));
    EXPECT_TRUE(view()->magnifier()->hidden);
    sink()->overlayKeyDown(key(-1, QStringLiteral("M")));
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("shouldShowMagnifier")));
    // Guides switch only where the options allow it.
    sink()->overlayKeyDown(key(-1, QStringLiteral("g")));
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("shouldShowSizeGuide")));
    options->allowToggleAspectGuides = true;
    sink()->overlayKeyDown(key(-1, QStringLiteral("g")));
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("shouldShowSizeGuide")));
    // "h" needs a help window.
    sink()->overlayKeyDown(key(-1, QStringLiteral("h")));
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("shouldShowHelp")));
    // The pointer is still at (700, 700) on the left screen, so "f" reports screen 0.
    sink()->overlayKeyDown(key(-1, QStringLiteral("f")));
    EXPECT_EQ(parent.reports, (QList<Report>{{QStringLiteral("screen"), {}, 0}}));

    parent.reports.clear();
    open();
    sink()->overlayKeyDown(key(-1, QStringLiteral("S")));
    // The order matters: the selection is cancelled first and the prompt follows, so the overlay
    // does not go on as a running selection behind it.
    EXPECT_EQ(parent.reports,
              (QList<Report>{{QStringLiteral("cancelled")}, {QStringLiteral("accessibility")}}));

    // With accessibility on there is nothing to ask for: the selection goes on.
    Platform::Accessibility::FakeAccessibilityTree tree;
    accessibility = &tree;
    parent.reports.clear();
    open();
    sink()->overlayKeyDown(key(-1, QStringLiteral("s")));
    EXPECT_TRUE(parent.reports.isEmpty());
    // Both overlay windows are still there, so "s" neither cancelled nor closed anything.
    EXPECT_EQ(host.openWindows, 2);
}

// A help window that stores what the selector asks of it. The selector reads the frame back
// through windowFrame(), so a jump changes what the next poll compares the pointer with.
class FakeHelpWindow : public RegionSelectionHelpWindow {
public:
    void expandHelp(bool expand) override { expanded << expand; }
    void captureGuidesToggled(bool shown) override { guides << shown; }
    QSizeF contentSize() const override { return {300, 200}; }
    QRectF windowFrame() const override { return frame; }
    void setWindowFrame(const QRectF& f, bool animate) override {
        frame = f;
        animated << animate;
    }
    void orderFront() override { front = true; }
    void close() override { closed = true; }
    QRectF frame;
    QList<bool> expanded, guides, animated;
    bool front = false;
    bool closed = false;
};

TEST_F(Scenario, TheHelpWindowJumpsOutOfThePointersWayAndHTogglesItsText) {
    // The controller keeps a plain pointer to this object, which the test owns, so it is created
    // before open().
    FakeHelpWindow help;
    options->helpWindowController = &help;
    options->videoMode = true;
    open();
    // The window of 300 x 200 first sits 10 points from the lower left corner. When the pointer
    // enters, it goes to the opposite corner with the same gap: 1440 - 300 - 10 = 1130 and 1800 -
    // 200 - 10 = 1590.
    EXPECT_EQ(help.frame, QRectF(10, 10, 300, 200));
    EXPECT_TRUE(help.front);
    moveTo(QPointF(100, 100)); // inside, more than 5 points from its edges
    EXPECT_EQ(help.frame, QRectF(1440 - 310, 1800 - 210, 300, 200));
    EXPECT_TRUE(help.animated.last());
    // The window's lower edge is at 1590, so y = 1592 is only 2 points in, within the 5 that do
    // not count. Without that margin a pointer just brushing the edge would send the window away.
    moveTo(QPointF(1140, 1592)); // 2 points inside the edge: stays
    EXPECT_EQ(help.frame, QRectF(1130, 1590, 300, 200));
    // In a video run "h" switches the video help and leaves the other alone.
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    // The run's mode picks the setting: "h" writes shouldShowVideoHelp here, and shouldShowHelp in
    // a still run.
    sink()->overlayKeyDown(key(-1, QStringLiteral("h")));
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("shouldShowVideoHelp")));
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("shouldShowHelp")));
    EXPECT_FALSE(help.expanded.last());
    sink()->overlayKeyDown(key(KeyCodes::kESCKeyCode));
    clock.advance(5ms);
    EXPECT_TRUE(help.closed);
}

TEST_F(Scenario, PresetSizesOpenAroundTheDragAndUnknownLabelsChangeNothing) {
    options->doPostSelection = true; // stays open after the release, as with a post controller
    open();
    // Gives the preset a place to open at. The drag's lower left corner (200, 300) is kept and its
    // 60 x 60 is replaced by 640 x 480.
    dragFromTo(QPointF(200, 300), QPointF(260, 360));
    const QStringList labels = selector->presetSizes();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_TRUE(labels.contains(QStringLiteral("640 x 480, 4:3")));
    selector->selectPresetSize(QStringLiteral("640 x 480, 4:3"));
    EXPECT_EQ(selector->currentSelectionRect(), QRectF(200, 300, 640, 480));
    EXPECT_EQ(selector->state(), RegionSelector::State::Adjusting);
    // An unknown label is ignored without a report or a change of state, so a label that matches
    // no preset cannot spoil a finished rectangle.
    selector->selectPresetSize(QStringLiteral("no such size"));
    EXPECT_EQ(selector->currentSelectionRect(), QRectF(200, 300, 640, 480));
    EXPECT_TRUE(parent.reports.isEmpty());
    // A post step without a post controller still ends with a right click (or Escape).
    sink()->overlayRightMouseUp(at(QPointF(10, 10)));
    clock.advance(5ms);
    EXPECT_EQ(parent.reports, (QList<Report>{{QStringLiteral("cancelled")}}));
    EXPECT_FALSE(host.held);
    EXPECT_EQ(host.openWindows, 0);
}

// ---- several regions ----------------------------------------------------------------------

TEST_F(Scenario, CommandHeldCollectsRegionsUntilItIsLetGo) {
    // Three equal squares in a row that do not touch, so a lost, doubled or merged region shows at
    // once in the list.
    const QRectF a(100, 100, 100, 100), b(300, 100, 100, 100), c(500, 100, 100, 100);
    // With y up, QRectF's topLeft() is the lower left corner on the screen, as Qt takes the
    // smaller y for the top. The drag therefore runs upwards and to the right.
    auto drawWithCommand = [&](const QRectF& r) {
        dragFromTo(r.topLeft(), r.bottomRight(), SelectorEvent::Command);
    };
    // A key event with the Command code but no Command flag means that the key went up. The same
    // event serves all three runs.
    const SelectorEvent commandUp = key(SelectorEvent::kLeftCommandKeyCode);
    options->allowMultipleSelections = true;
    open();
    sink()->overlayFlagsChanged(
        key(SelectorEvent::kLeftCommandKeyCode, {}, SelectorEvent::Command));
    drawWithCommand(a);
    drawWithCommand(b);
    drawWithCommand(c);
    // While Command is down the finished regions are kept in the view and nothing is reported; the
    // report comes when the key goes up.
    EXPECT_TRUE(parent.reports.isEmpty());
    EXPECT_EQ(view()->finishedRegions().size(), 3);
    EXPECT_EQ(host.openWindows, 2);
    sink()->overlayFlagsChanged(commandUp);
    ASSERT_EQ(parent.reports.size(), 1);
    EXPECT_EQ(parent.reports.first().rects, (QList<QRectF>{a, b, c}));

    // Let go during the third drag: the third region still counts, on release.
    parent.reports.clear();
    open();
    drawWithCommand(a);
    drawWithCommand(b);
    press(c.topLeft());
    drag(c.bottomRight());
    // The key goes up while the button is still down. Reporting now would cut off the third
    // region, so the end of the collection waits for the release.
    sink()->overlayFlagsChanged(commandUp);
    EXPECT_TRUE(parent.reports.isEmpty());
    release(c.bottomRight());
    ASSERT_EQ(parent.reports.size(), 1);
    EXPECT_EQ(parent.reports.first().rects, (QList<QRectF>{a, b, c}));

    // A parent without a list takes the union; a click on a window adds its frame.
    parent.reports.clear();
    parent.takesRects = false;
    open();
    drawWithCommand(a);
    // A press and release in one place on window 11 is a click. With Command held it adds the
    // window's frame to the collection instead of ending the selection with that window.
    press(QPointF(300, 1100));
    release(QPointF(300, 1100), SelectorEvent::Command);
    sink()->overlayFlagsChanged(commandUp);
    // The square reaches from (100, 100) to (200, 200) and the window from (100, 1000) to (500,
    // 1300), so the one rectangle around both is (100, 100, 400, 1200).
    EXPECT_EQ(parent.reports,
              (QList<Report>{{QStringLiteral("rect"), a.united(QRectF(100, 1000, 400, 300))}}));
}

TEST_F(Scenario, ScrollKeysAndButtonsCannotDropCollectedRegions) {
    options->allowMultipleSelections = true;
    open();
    // One region is collected, and Command has not been reported as let go, so the selection is
    // still open when the buttons and the key are tried.
    dragFromTo(QPointF(100, 100), QPointF(200, 200), SelectorEvent::Command);
    selector->scrollVertical();
    selector->scrollBoth();
    sink()->overlayKeyDown(key(-1, QStringLiteral("d")));
    EXPECT_TRUE(parent.reports.isEmpty());
    // The region collected before is still in the list: a scroll request would have ended the
    // selection with something else and lost it.
    EXPECT_EQ(selector->selectedRects().size(), 1);
}

TEST_F(Scenario, CommandWithoutPermissionOrBeforeTheFirstRegionChangesNothing) {
    open(); // multiple selections not allowed
    // Command on the release has no effect without the option: the drag is reported at once as an
    // ordinary rectangle, not kept for a list.
    dragFromTo(QPointF(100, 100), QPointF(200, 200), SelectorEvent::Command);
    EXPECT_EQ(parent.reports,
              (QList<Report>{{QStringLiteral("rect"), QRectF(100, 100, 100, 100)}}));
}

// ---- failures -----------------------------------------------------------------------------

TEST_F(Scenario, AFailureInsideTheSelectorReleasesEverythingBeforeItIsReported) {
    open();
    // Makes the drill throw a single time. It is set only after open(), so the start succeeds and
    // the failure falls into the poll that press() brings about.
    bool armed = true;
    selector->setFailureDrill([&] {
        if (armed) {
            armed = false;
            throw std::runtime_error("boom");
        }
    });
    press(QPointF(100, 100)); // the poll inside fails
    // The report carries the text of the exception. By the time it is there, the grab, the
    // windows, the cursor and the polling must all have been given up, which the next lines check
    // without moving the clock.
    EXPECT_EQ(parent.reports, (QList<Report>{{QStringLiteral("failed:boom")}}));
    EXPECT_FALSE(host.held);
    EXPECT_EQ(host.openWindows, 0);
    EXPECT_FALSE(CursorHider::isHidden());
    EXPECT_FALSE(selector->isPolling());
    // The selection is over, so an Escape arriving late must not add a "cancelled" to the failure
    // already reported.
    sink()->overlayKeyDown(key(KeyCodes::kESCKeyCode));
    EXPECT_EQ(parent.reports.size(), 1);
}

TEST_F(Scenario, NoSelectorWithoutWindowsImagesOrAnOverlay) {
    TestSupport::LogCapture log;
    MultiScreenWindowManager::Environment env;
    env.clock = &clock;
    env.host = &host;
    env.screens = screens;
    env.useSystemScreens = false;
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    // An empty window list, an empty image list and a null parent all give a null selector instead
    // of one that could not finish. Just the first of them is checked for its log line.
    EXPECT_FALSE(RegionSelector::create(&parent, {image}, {}, options, env));
    EXPECT_TRUE(log.contains(QStringLiteral(
        "Must have an array of window rects. Need to call captureWindowRects method")));
    EXPECT_FALSE(RegionSelector::create(&parent, {}, windows, options, env));
    EXPECT_FALSE(RegionSelector::create(nullptr, {image}, windows, options, env));

    // A debug setting that leaves no screen still covers them all.
    Platform::UserDefaults::standardUserDefaults().setInteger(-2,
                                                              QStringLiteral("DisplayDebugMode"));
    // One screen is left, and a setting of -2 would take away more screens than there are. The
    // check of host.created shows that this screen got its overlay nonetheless.
    env.screens = {screens[0]};
    auto one = RegionSelector::create(&parent, {image}, windows, options, env);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->windows().size(), 1u);
    EXPECT_EQ(host.created.last(), screens[0].frame);
    // Taken away at once, so the two starts below run with the ordinary set of screens.
    Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
        QStringLiteral("DisplayDebugMode"));

    // No window at all, or a refused grab: an error, nothing held or hidden.
    for (bool refuseGrab : {false, true}) {
        FakeOverlayHost other;
        // The first round refuses the windows, the second the grab, so both points at which a
        // start can break off are covered.
        other.refuseWindows = !refuseGrab;
        other.refuseGrab = refuseGrab;
        env.host = &other;
        auto s = RegionSelector::create(&parent, {image}, windows, options, env);
        // Creating the selector succeeds in both rounds: windows and grab are asked for when the
        // selection starts, and that is where the error comes back.
        ASSERT_TRUE(s);
        Platform::Error error;
        EXPECT_FALSE(s->startSelecting(&error));
        EXPECT_FALSE(error.isNull());
        EXPECT_FALSE(other.held);
        EXPECT_EQ(other.openWindows, 0);
        EXPECT_FALSE(CursorHider::isHidden());
        EXPECT_FALSE(s->isPolling());
    }
}

// ---- the controller -----------------------------------------------------------------------

class RecordingListener : public SelectionStatusListenerProtocol {
public:
    QList<QRectF> finished;
    QList<Platform::Error> errors;
    int cancelled = 0;
    // Throws before the rectangle is stored, so after a failure the list of finished rectangles
    // still holds just what was taken earlier.
    bool throwOnFinish = false;
    void selectionFinished(const QRectF& r) override {
        if (throwOnFinish)
            throw std::runtime_error("listener broke");
        finished << r;
    }
    void selectionCancelled() override { ++cancelled; }
    void selectionFailedWithError(const Platform::Error& e) override { errors << e; }
};

TEST_F(Scenario, ControllerTurnsFailuresIntoInternalErrorAndRepeatsWithoutOverlay) {
    Platform::Display::FakeWindowServer server;
    Platform::Display::WindowRecord record;
    record.id = 11;
    // Given in pixels from the top left, unlike the y-up frames of the selector: y = 500 with a
    // height of 300 corresponds to 1800 - 500 - 300 = 1000, the place of window 11 in the other
    // tests.
    record.frame = QRect(100, 500, 400, 300);
    server.windows = {record};
    RecordingListener listener;
    MultiScreenWindowManager::Environment env;
    env.clock = &clock;
    env.host = &host;
    env.screens = screens;
    env.useSystemScreens = false;
    RegionSelectorController::Sources sources;
    sources.windowServer = &server;
    // Makes a picture in the size of the area asked for, so the controller needs no real screen.
    sources.screenImage = [](const QRectF& f) {
        QImage image(f.size().toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::gray);
        return image;
    };
    RegionSelectorController controller(&listener, options, env, sources);

    // One repeated region with neither video nor post step: at once, no overlay.
    EXPECT_TRUE(controller.startRepeatCapture({QRectF(1, 2, 3, 4)}));
    EXPECT_EQ(listener.finished, (QList<QRectF>{QRectF(1, 2, 3, 4)}));
    EXPECT_TRUE(host.created.isEmpty());

    // A listener that throws gets the internal error, with its two spaces.
    listener.throwOnFinish = true;
    ASSERT_TRUE(controller.startSelectingRegion());
    EXPECT_EQ(controller.currentSelectionMode(), 1);
    EXPECT_EQ(controller.windowInfos().size(), 1 + 2); // the window and one desktop per screen
    // Press, one poll at the new place and release, 50 points apart in both directions: a drag
    // that ends in selectionFinished, where the listener throws.
    controller.selector()->setRectCurrentSelection(QRectF(10, 10, 50, 50));
    static_cast<OverlayEventSink*>(controller.selector())->overlayMouseDown(at(QPointF(10, 10)));
    host.pointer = QPointF(60, 60);
    clock.advance(50ms);
    static_cast<OverlayEventSink*>(controller.selector())->overlayMouseUp(at(QPointF(60, 60)));
    ASSERT_EQ(listener.errors.size(), 1);
    const Platform::Error& e = listener.errors.first();
    EXPECT_EQ(e.domain, QStringLiteral("KRVRegionSelection"));
    EXPECT_EQ(e.code, -1);
    // The user sees a general text, while the exception's own words are kept in userInfo for
    // whoever looks into it.
    EXPECT_EQ(e.message, QStringLiteral("Internal error"));
    EXPECT_EQ(
        e.recoverySuggestion,
        QStringLiteral("Try again.  If problems persist, quit and relaunch the application."));
    EXPECT_EQ(e.userInfo.value(QStringLiteral("Exception")).toString(),
              QStringLiteral("listener broke"));
    clock.advance(5ms);
    EXPECT_FALSE(host.held);

    // An empty window list: no selector, an error instead of an overlay that waits forever.
    RegionSelectorController::Sources none = sources;
    RegionSelectorController bare(
        &listener, options, MultiScreenWindowManager::Environment{&clock, &host, {}, false}, none);
    // Clears the internal error from the throwing listener, so that the one error counted below
    // belongs to this start.
    listener.errors.clear();
    EXPECT_FALSE(bare.startSelectingRegion());
    EXPECT_EQ(listener.errors.size(), 1);
}

// A recording lets go of the frozen screens and the overlay showing them; a restart of its
// selection takes the screen afresh, as it is by then.
TEST_F(Scenario, ControllerReleasesItsPicturesAndARestartGrabsTheScreenAgain) {
    Platform::Display::FakeWindowServer server;
    RecordingListener listener;
    MultiScreenWindowManager::Environment env;
    env.clock = &clock;
    env.host = &host;
    env.screens = screens;
    env.useSystemScreens = false;
    RegionSelectorController::Sources sources;
    sources.windowServer = &server;
    // Caught by reference in the source below: changing it later stands for a screen that looks
    // different at the second grab.
    QColor shade = Qt::gray;
    int grabs = 0;
    sources.screenImage = [&](const QRectF& f) {
        ++grabs;
        QImage image(f.size().toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(shade);
        return image;
    };
    RegionSelectorController controller(&listener, options, env, sources);
    ASSERT_TRUE(controller.startModifyRegion(QRectF(10, 10, 200, 100)));
    ASSERT_EQ(controller.screenImages().size(), screens.size());
    ASSERT_NE(controller.selector(), nullptr);
    // Compared with "greater than" later, so the check does not depend on how many pictures one
    // start takes.
    const int grabsBefore = grabs;

    // After this the controller holds neither pictures nor windows nor a selector, so a restart
    // has nothing old to fall back on.
    controller.releasePictures();
    EXPECT_TRUE(controller.screenImages().isEmpty());
    EXPECT_TRUE(controller.windowInfos().isEmpty());
    EXPECT_EQ(controller.selector(), nullptr);

    shade = Qt::darkGreen;
    ASSERT_TRUE(controller.startModifyRegion(QRectF(10, 10, 200, 100)));
    EXPECT_GT(grabs, grabsBefore);
    ASSERT_EQ(controller.screenImages().size(), screens.size());
    // The colour tells a new grab from a kept picture, which the number of images alone could not.
    EXPECT_EQ(controller.screenImages().first().pixelColor(5, 5), QColor(Qt::darkGreen));
    EXPECT_NE(controller.selector(), nullptr);
    EXPECT_TRUE(listener.errors.isEmpty());
}

// ---- layer state --------------------------------------------------------------------------

TEST_F(Scenario, LayerState) {
    // Frames, texts and the parts of the picture shown are read straight from the layers; nothing
    // is drawn. All places are in the view's own points, y up, and the steps build on one view.
    open();
    RegionSelectorView* v = view();
    // Magnifier placement with the tip hidden: left of the room it needs, it goes right and below.
    v->showRegionTipLayer(false);
    v->setCursorLocation(QPointF(50, 500));
    // At x = 700 the magnifier starts 114 points left of the pointer (586) and 131 below it (569).
    // At x = 50 the same offset would start at -64, off the screen, so it goes 10 points to the
    // right instead, still 131 below.
    EXPECT_EQ(v->magnifier()->frame.topLeft(), QPointF(60, 369));
    v->setCursorLocation(QPointF(700, 700));
    EXPECT_EQ(v->magnifier()->frame.topLeft(), QPointF(586, 569));
    // The magnifier shows the 20-point square under the pointer, sharp.
    EXPECT_EQ(v->magnifierContent()->contentsRect,
              QRectF(690.0 / 1440, 690.0 / 1800, 20.0 / 1440, 20.0 / 1800));
    EXPECT_FALSE(v->magnifierContent()->smoothContents);
    // A pointer on the other screen hides them on this one.
    v->setCursorLocation(QPointF(-500, 700));
    EXPECT_TRUE(v->magnifier()->hidden);

    // The selection is 100 x 60 at (100, 200); the numbers down to the dash pattern follow from
    // it.
    v->setSelectionRect(QRectF(100, 200, 100, 60), false, 0, {}, false);
    // The handles' layer reaches 8 points beyond the selection on all sides: 100 + 16 = 116 and 60
    // + 16 = 76. The handles are 14 wide and lie in that layer's own coordinates: the upper right
    // one starts at (116 - 14, 76 - 14), the bottom one in the middle at (116 - 14) / 2 = 51, the
    // left one at (76 - 14) / 2 = 31.
    EXPECT_EQ(v->handles()->frame.size(), QSizeF(116, 76));
    EXPECT_EQ(v->handles()->find(QStringLiteral("handle-8"))->frame, QRectF(102, 62, 14, 14));
    EXPECT_EQ(v->handles()->find(QStringLiteral("handle-1"))->frame, QRectF(51, 0, 14, 14));
    EXPECT_EQ(v->handles()->find(QStringLiteral("handle-3"))->frame, QRectF(0, 31, 14, 14));
    EXPECT_EQ(v->selection()->frame, QRectF(100, 200, 100, 60));
    EXPECT_EQ(v->selection()->contentsRect,
              QRectF(100.0 / 1440, 200.0 / 1800, 100.0 / 1440, 60.0 / 1800));
    // The dashed line runs 4 points outside the selection, so its layer is 8 larger each way.
    EXPECT_EQ(v->marching()->frame, QRectF(96, 196, 108, 68));
    EXPECT_EQ(v->marching()->dashPattern, (QVector<qreal>{8, 8}));
    const qreal phase = v->marching()->dashPhase;
    clock.advance(375ms);
    // In 375 ms the dashes move by 7.5 points, which is 20 a second. The sign is dropped, so the
    // direction of the march is left open, and half a point is allowed for the length of the
    // animation's steps.
    EXPECT_NEAR(std::abs(v->marching()->dashPhase - phase), 7.5, 0.5);
    EXPECT_EQ(v->magnifierLabel()->text, QStringLiteral("100 x 60"));
    EXPECT_EQ(v->regionTip()->text, QStringLiteral("Click, hold, and drag to select region"));
    // The same rectangle with another scroll direction or occlusions is not ignored.
    v->setSelectionRect(QRectF(100, 200, 100, 60), false, 2, {QRectF(120, 210, 10, 10)}, false);
    EXPECT_EQ(v->scrollDirection(), 2);
    EXPECT_EQ(v->occlusionRects(), (QList<QRectF>{QRectF(120, 210, 10, 10)}));
    // Zero and null rectangles leave the views alone.
    selector->setRectCurrentSelection(QRectF(0, 0, 0, 0));
    EXPECT_EQ(v->selectionRect(), QRectF(100, 200, 100, 60));

    // Zones: 12 / w-10 / 12 across and 12 / h-10 / 12 up; index = row * 3 + column.
    v->customResetCursorRects();
    // Across, the zones run from 94 to 106, to 196 and to 208; upwards from 192 to 204, to 254 and
    // to 266. The point (150, 262) is in the middle column and the top row: 2 * 3 + 1 = 7. A point
    // in no zone gives -1.
    EXPECT_EQ(v->cursorRects()[0], QRectF(94, 192, 12, 12));
    EXPECT_EQ(v->cursorRects()[4], QRectF(106, 204, 90, 50));
    EXPECT_EQ(v->cursorRectIndexAtPt(QPointF(150, 262)), 7);
    EXPECT_EQ(v->cursorRectIndexAtPt(QPointF(10, 10)), -1);

    // Sizes are told in pixels at scale 2.
    v->setFullScreenImage(QImage(2880, 3600, QImage::Format_ARGB32_Premultiplied), 2);
    // The label counts 100 x 50 points as 200 x 100 pixels, but the frames stay in points: the
    // picture of 2880 x 3600 still fills 1440 x 1800.
    v->setSelectionRect(QRectF(10, 10, 100, 50), false, 0, {}, false);
    EXPECT_EQ(v->magnifierLabel()->text, QStringLiteral("200 x 100"));
    EXPECT_EQ(v->background()->frame, QRectF(0, 0, 1440, 1800));
}

// The overlay covers whole screens, so repainting all of it at each poll would make the crosshair
// lag. The test collects the regions reported as changed and checks both that they are small and
// that they leave out nothing that moved.
TEST_F(Scenario, APointerMoveRepaintsOnlyWhatChanged) {
    open();
    moveTo(QPointF(700, 700));
    clock.advance(2000ms); // fades and the first full paint are over
    QRegion dirty;
    // Set after the first full paint, or that paint would be in the collected region and hide what
    // a single move costs.
    view()->setChangeHandler([&](const QRegion& r) { dirty += r; });
    moveTo(QPointF(710, 705));
    clock.advance(1ms);
    ASSERT_FALSE(dirty.isEmpty());
    // The rectangles of a QRegion do not overlap, so their areas can simply be added. The limit is
    // a tenth of the screen; the bounding box would not do, as the crosshair's thin lines span the
    // whole screen.
    qint64 area = 0;
    for (const QRect& r : dirty)
        area += qint64(r.width()) * r.height();
    EXPECT_LT(area, 1440 * 1800 / 10);
    // The old and the new crosshair lines (window pixels, y down) are in it.
    for (QPoint p : {QPoint(5, 1800 - 700), QPoint(5, 1800 - 705), QPoint(700, 5), QPoint(710, 5)})
        EXPECT_TRUE(dirty.contains(p)) << p.x() << "," << p.y();
    // A fade repaints what is inside the fading layer.
    dirty = QRegion();
    // A layer that fades changes its children's look without moving them, so the label inside the
    // magnifier has to be among the changed areas.
    view()->fadeAccessories(true);
    clock.advance(100ms);
    // The label's frame counts from the magnifier's corner, so that corner is added first. The
    // point is then turned over with 1800 - y, since the dirty region is in window pixels with y
    // down.
    const QRectF label =
        view()->magnifierLabel()->frame.translated(view()->magnifier()->frame.topLeft());
    EXPECT_TRUE(dirty.contains(QPoint(int(label.center().x()), int(1800 - label.center().y()))));
    // A new screen picture repaints everything.
    dirty = QRegion();
    view()->setFullScreenImage(QImage(1440, 1800, QImage::Format_ARGB32_Premultiplied));
    clock.advance(1ms);
    EXPECT_EQ(dirty.boundingRect(), QRect(0, 0, 1440, 1800));
}

TEST(ReadyPanel, ShowsInLargeEnoughVideoSelectionsWithTheAudioStateAndTheStopKey) {
    Platform::ManualClock clock;
    auto options = std::make_shared<CaptureOptions>();
    options->showAudioStatus = true;
    options->muted = true;
    options->systemAudioEnabled = true; // not installed wins
    RegionSelectorView view(QRectF(0, 0, 1440, 900), options, clock);
    FixedSizeLayer* panel = view.readyPanel();
    ASSERT_TRUE(panel);
    // One point narrower than the panel's 480, so the panel stays hidden although it has been
    // asked to show. Widening the selection brings it up without a second call.
    view.setSelectionRect(QRectF(10, 10, 479, 300), false, 0, {}, false);
    view.showReadyLayer(true);
    EXPECT_TRUE(panel->hidden);
    view.setSelectionRect(QRectF(10, 10, 600, 300), false, 0, {}, false);
    EXPECT_FALSE(panel->hidden);
    // Counted from the selection's corner, not from the view's: (600 - 480) / 2 = 60 and (300 -
    // 214) / 2 = 43.
    EXPECT_EQ(panel->frame, QRectF(60, 43, 480, 214)); // centred in the selection
    options->videoMode = false;
    view.showReadyLayer(true);
    EXPECT_TRUE(panel->hidden);

    const QColor lightBlue(138, 207, 230);
    EXPECT_EQ(view.micAudioStatusLayer()->plainText(), QStringLiteral("Microphone: Off"));
    EXPECT_EQ(view.micAudioStatusLayer()->runs.last().color, QColor(Qt::red));
    Platform::NotificationCenter::defaultCenter().post(
        QStringLiteral("audioMuteStatusChanged"), nullptr,
        {{QStringLiteral("audioMuteStatusChangedValue"), false}});
    EXPECT_FALSE(options->muted);
    // Sound is no longer muted, but no device name is set, so the text still says "Off"; only its
    // colour changes from red to light blue.
    EXPECT_EQ(view.micAudioStatusLayer()->plainText(), QStringLiteral("Microphone: Off"));
    EXPECT_EQ(view.micAudioStatusLayer()->runs.last().color, lightBlue);
    options->audioName = QStringLiteral("  Desk Mic ");
    // Carries no value: it tells the view to read the options again, and the name appears without
    // the spaces around it.
    Platform::NotificationCenter::defaultCenter().post(QStringLiteral("VistrelAudioIDChanged"));
    EXPECT_EQ(view.micAudioStatusLayer()->plainText(), QStringLiteral("Microphone: Desk Mic"));
    EXPECT_EQ(view.systemAudioStatusLayer()->plainText(),
              QStringLiteral("System Audio: Uninstalled"));
    // Until now the system audio was switched on but not installed, and the panel said so.
    // Changing the option alone changes no text; the notification that follows does.
    options->systemAudioInstalled = true;
    Platform::NotificationCenter::defaultCenter().post(
        QStringLiteral("systemAudioStatusChanged"), nullptr,
        {{QStringLiteral("systemAudioStatusChangedValue"), true}});
    EXPECT_EQ(view.systemAudioStatusLayer()->plainText(), QStringLiteral("System Audio: On"));
    EXPECT_EQ(view.hotkeyStatusLayer()->plainText(), QStringLiteral("Press  to stop recording"));

    FixedSizeLayer fixed;
    fixed.fixedSize = QSizeF(480, 214);
    // The width decides: 500 has room for the fixed 480, so the fixed size is taken, even though
    // its height of 214 is more than the 100 given. At 300 it does not fit, and the frame is kept
    // as it came.
    fixed.setFrame(QRectF(5, 6, 500, 100));
    EXPECT_EQ(fixed.frame, QRectF(5, 6, 480, 214));
    fixed.setFrame(QRectF(5, 6, 300, 100));
    EXPECT_EQ(fixed.frame, QRectF(5, 6, 300, 100));

    // Runs that start recording at once have no panel.
    options->autoStartVideoRecording = true;
    RegionSelectorView none(QRectF(0, 0, 100, 100), options, clock);
    EXPECT_FALSE(none.readyPanel());
}

// Takes the place of the selector behind the view, so a hover or click on a button can be followed
// to the call it makes, in order.
class RecordingButtons : public ScrollButtonHandlerProtocol {
public:
    QStringList calls;
    void scrollVertical() override { calls << QStringLiteral("vertical"); }
    void scrollHorizontal() override { calls << QStringLiteral("horizontal"); }
    void scrollBoth() override { calls << QStringLiteral("both"); }
    void fullScreen() override { calls << QStringLiteral("fullScreen"); }
    void showFullScreenSelector() override { calls << QStringLiteral("preview"); }
};

TEST(OverlayButtons, ScrollButtonsScaleWithTheSelectionAndHideWhenCovered) {
    Platform::ManualClock clock;
    auto options = std::make_shared<CaptureOptions>();
    options->showScrollButtons = true;
    RegionSelectorView view(QRectF(0, 0, 1440, 900), options, clock);
    RecordingButtons buttons;
    view.setDelegate(&buttons);

    view.setSelectionRect(QRectF(0, 0, 100, 400), false, 3, {}, false); // s = 0.5, margin 10
    // At half size the upright button is 32 x 42 and centred: (100 - 32) / 2 = 34. The other two
    // lie against the right edge at 100 - 42 = 58, the sideways one at half height: (400 - 32) / 2
    // = 184.
    EXPECT_EQ(view.scrollButton(0)->frame, QRectF(34, 0, 32, 42));
    EXPECT_EQ(view.scrollButton(1)->frame, QRectF(58, 184, 42, 32));
    EXPECT_EQ(view.scrollButton(2)->frame, QRectF(58, 0, 42, 42));
    view.setSelectionRect(QRectF(0, 0, 400, 400), false, 1, {}, false); // full size, margin 20
    // At full size the button is 64 x 84 and starts at (400 - 64) / 2 = 168. The occlusions below
    // are cut from exactly this rectangle, so their share of it is known.
    const QRectF vertical(168, 0, 64, 84);
    EXPECT_EQ(view.scrollButton(0)->frame, vertical);
    EXPECT_FALSE(view.scrollButton(0)->hidden);
    EXPECT_TRUE(view.scrollButton(1)->hidden);

    struct Case {
        const char* name;
        QList<QRectF> occlusions;
        bool hidden;
    };
    // The covered share is judged window by window. One window over 80 % hides the button and one
    // over 70 % does not; two windows of 40 % each cover the same 80 % together, yet the button
    // stays.
    const QList<Case> cases = {
        {"80 % under one window", {QRectF(168, 0, 64, 84 * 0.8)}, true},
        {"70 % under one window", {QRectF(168, 0, 64, 84 * 0.7)}, false},
        {"two windows of 40 % each",
         {QRectF(168, 0, 64, 84 * 0.4), QRectF(168, 84 * 0.4, 64, 84 * 0.4)},
         false},
    };
    for (const Case& c : cases) {
        view.setSelectionRect(QRectF(0, 0, 400, 400), false, 1, c.occlusions, false);
        EXPECT_EQ(view.scrollButton(0)->hidden, c.hidden) << c.name;
    }
    // Direction 4 offers the whole area alone, so of the three buttons just the last one shows.
    view.setSelectionRect(QRectF(0, 0, 400, 400), false, 4, {}, false);
    EXPECT_TRUE(view.scrollButton(0)->hidden);
    EXPECT_TRUE(view.scrollButton(1)->hidden);
    EXPECT_FALSE(view.scrollButton(2)->hidden);

    // The arrow bounces by the margin; over the button the tip shows and the bouncing stops.
    Layer* arrow = view.scrollButton(2)->sublayers().front().get();
    // The button is full size, so the arrow's place at rest is (20, 20), the margin. After 250 ms
    // it is about 10 points away from it; the tolerance covers the animation's steps.
    clock.advance(250ms);
    EXPECT_NEAR(arrow->frame.x(), 10, 1.5);
    // The button takes up x 316 to 400 and y 0 to 84, so (350, 20) is over it. The call returns
    // true because the pointer is on a button.
    EXPECT_TRUE(view.setCursorLocation(QPointF(350, 20)));
    EXPECT_FALSE(view.scrollTip(2)->hidden);
    EXPECT_EQ(view.scrollTip(2)->text, QStringLiteral("Capture Entire Scrolling Area"));
    EXPECT_EQ(arrow->frame.topLeft(), QPointF(20, 20));
    // Time goes on with the pointer still over the button: the arrow has to stay where it is, not
    // merely be set back once.
    clock.advance(300ms);
    EXPECT_EQ(arrow->frame.topLeft(), QPointF(20, 20));
    // The result tells the caller that a button took the press, so the press should not also begin
    // a rectangle.
    EXPECT_TRUE(view.pressButtonAtPoint(QPointF(350, 20)));
    EXPECT_EQ(buttons.calls, QStringList{QStringLiteral("both")});
    view.hideCrosshairs(false);
    EXPECT_TRUE(view.scrollTip(2)->hidden);
}

TEST(OverlayButtons, TheFullscreenButtonPreviewsOnHoverAndTakesTheScreenOnClick) {
    Platform::ManualClock clock;
    auto options = std::make_shared<CaptureOptions>();
    options->showFullScreenButton = true;
    RegionSelectorView view(QRectF(0, 0, 1440, 900), options, clock);
    RecordingButtons buttons;
    view.setDelegate(&buttons);
    Layer* button = view.fullScreenButton();
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->hidden);
    // The button waits for this call: until then it is hidden even though the options ask for it.
    view.hideCrosshairs(false);
    EXPECT_FALSE(button->hidden);
    // The expected width is worked out from the same helper the view offers, so the check holds
    // whatever font the machine has. The button is centred, with the fraction cut off, and its
    // upper edge lies 900 - 830 - 41 = 29 points below the top of the view.
    const qreal width =
        RegionSelectorView::indentedTitleWidth(QStringLiteral("Fullscreen"), 1) + 24;
    EXPECT_EQ(button->frame, QRectF(std::trunc((1440 - width) / 2), 830, width, 41));
    EXPECT_EQ(button->text, QStringLiteral("Fullscreen"));
    EXPECT_TRUE(view.setCursorLocation(button->frame.center()));
    EXPECT_TRUE(view.pressButtonAtPoint(button->frame.center()));
    // Hovering asked for the preview and the press for the whole screen, in that order.
    EXPECT_EQ(buttons.calls,
              (QStringList{QStringLiteral("preview"), QStringLiteral("fullScreen")}));
    // A press elsewhere begins a selection, so the button makes way. Once hidden it takes no
    // press, although its frame is still there to aim at.
    view.mouseDown();
    EXPECT_TRUE(button->hidden);
    EXPECT_FALSE(view.pressButtonAtPoint(button->frame.center()));
    // The indent grows with the scale: twice 20 points times the scale.
    QFont big;
    // The title is 16 pixels high at scale 1, so at scale 2 it is measured at 32. The indent adds
    // 2 * 20 * 2 = 80.
    big.setPixelSize(32);
    EXPECT_EQ(RegionSelectorView::indentedTitleWidth(QStringLiteral("Fullscreen"), 2),
              std::trunc(QFontMetricsF(big).horizontalAdvance(QStringLiteral("Fullscreen")) + 80));
}

TEST(GreyCopy, IsGreyAndDarkenedByHalf) {
    QImage image(2, 1, QImage::Format_ARGB32_Premultiplied);
    image.setPixel(0, 0, qRgb(255, 255, 255));
    image.setPixel(1, 0, qRgb(255, 0, 0));
    const QImage grey = RegionSelectorView::grayDarkenedCopy(image);
    // White: 255 weighted by 32 / 32 stays 255, and half of it is 127. Red: 255 * 11 / 32 is 87,
    // and half of it is 43; both divisions cut off the fraction.
    EXPECT_EQ(grey.pixel(0, 0), qRgb(127, 127, 127));
    EXPECT_EQ(grey.pixel(1, 0), qRgb(43, 43, 43));
    EXPECT_TRUE(RegionSelectorView::grayDarkenedCopy(QImage()).isNull());
}

TEST(GreyCopy, EveryPixelOfARowIsDarkenedAlikeWhereverItLies) {
    // Rows are taken several pixels at a time and the rest one by one: each colour is placed
    // at every position of a row whose width is no multiple of that step, on two formats.
    struct Case {
        QRgb colour;
        int grey;
    };
    // The grey is (11 r + 16 g + 5 b) / 32, then halved, with the fraction dropped both times. For
    // (10, 20, 30): 110 + 320 + 150 = 580, which gives 18 and then 9. For (200, 100, 50): 4050
    // gives 126 and then 63.
    const Case cases[] = {{qRgb(255, 255, 255), 127}, {qRgb(255, 0, 0), 43}, {qRgb(0, 255, 0), 63},
                          {qRgb(0, 0, 255), 19},      {qRgb(0, 0, 0), 0},    {qRgb(10, 20, 30), 9},
                          {qRgb(200, 100, 50), 63}};
    constexpr int kWidth = 11;
    for (const QImage::Format format :
         {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        // There are as many rows as colours, and each row starts one colour further on. Every
        // column thus meets all seven colours once, so a pixel handled differently because of its
        // place in the row shows up.
        QImage image(kWidth, int(std::size(cases)), format);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < kWidth; ++x)
                image.setPixel(x, y, cases[(x + y) % std::size(cases)].colour);
        const QImage grey = RegionSelectorView::grayDarkenedCopy(image);
        ASSERT_EQ(grey.size(), image.size());
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const int g = cases[(x + y) % std::size(cases)].grey;
                EXPECT_EQ(grey.pixel(x, y), qRgb(g, g, g))
                    << "format " << int(format) << " at " << x << ", " << y;
            }
        }
    }
}

} // namespace

// ---- scrolling areas under the pointer -----------------------------------------------------

TEST_F(Scenario, ScrollAreaUnderThePointerIsSelectedWithItsDirection) {
    using namespace Platform::Accessibility;
    // Window 11 (y-up 100,1000 400x300) is at 100,500 in the tree's top-left pixels; its
    // scroll pane fills the lower two thirds and scrolls vertically.
    FakeAccessibilityTree tree;
    const Element app = tree.addApplication(QStringLiteral("Viewer"), 77);
    const Element frame = tree.add(app, {Role::Frame, {}, QRect(100, 500, 400, 300)});
    // In top-left pixels the pane ends at 600 + 200 = 800, so in y-up points it starts at 1800 -
    // 800 = 1000 with a height of 200: the rectangle (100, 1000, 400, 200) that the first case
    // expects.
    const Element pane = tree.add(frame, {Role::ScrollPane, {}, QRect(100, 600, 400, 200)});
    tree.add(pane, {Role::Label, {}, QRect(100, 600, 380, 2000)});
    tree.add(
        pane,
        {Role::ScrollBar, {}, QRect(486, 600, 14, 200), Showing | Vertical, ValueRange{0, 90, 0}});
    // Ties the window to the application in the tree: both have the process id 77, and without it
    // the pane could not be found from the window.
    windows[0]->setOwnerPID(77);

    struct Case {
        const char* what;
        bool withTree;
        QPointF point;
        QRectF rect;
        qint32 direction;
    } cases[] = {
        {"over the pane", true, QPointF(200, 1100), QRectF(100, 1000, 400, 200), 1},
        {"above the pane", true, QPointF(200, 1250), QRectF(100, 1000, 400, 300), 0},
        {"no accessibility", false, QPointF(200, 1100), QRectF(100, 1000, 400, 300), 0},
    };
    for (const Case& c : cases) {
        parent.reports.clear();
        // Set before open(), which hands it on; the third case shows that without a tree the same
        // point gives the whole window.
        accessibility = c.withTree ? &tree : nullptr;
        open();
        moveTo(c.point);
        EXPECT_EQ(selector->currentSelectionRect(), c.rect) << c.what;
        EXPECT_EQ(selector->possibleScrollDirection(), c.direction) << c.what;
        EXPECT_EQ(bool(selector->currentUIElement()), c.direction != 0) << c.what;
        // A click takes exactly the rectangle shown.
        press(c.point);
        release(c.point);
        ASSERT_EQ(parent.reports.size(), 1) << c.what;
        // A scrolling area is only part of a window, so a click on it reports a rectangle; where
        // none was found the click reports the window by its id.
        const Report expected = c.direction ? Report{QStringLiteral("rect"), c.rect}
                                            : Report{QStringLiteral("window"), {}, 11};
        EXPECT_EQ(parent.reports.first(), expected) << c.what;
    }
}

TEST_F(Scenario, ProgramThatDoesNotAnswerCostsAtMostHalfASecondAndTheWindowIsSelected) {
    using namespace Platform::Accessibility;
    FakeAccessibilityTree tree;
    const Element app = tree.addApplication(QStringLiteral("Viewer"), 77);
    const Element frame = tree.add(app, {Role::Frame, {}, QRect(100, 500, 400, 300)});
    const Element pane = tree.add(frame, {Role::ScrollPane, {}, QRect(100, 600, 400, 200)});
    tree.add(
        pane,
        {Role::ScrollBar, {}, QRect(486, 600, 14, 200), Showing | Vertical, ValueRange{0, 90, 0}});
    windows[0]->setOwnerPID(77);
    // The program hangs until it answers again: every lookup blocks on that moment.
    std::promise<void> answers;
    // A shared future, so that any number of lookups can wait for the same moment, and the lambda
    // can keep its own copy.
    const std::shared_future<void> answering = answers.get_future().share();
    tree.setBeforeLookup([answering] { answering.wait(); });
    accessibility = &tree;
    open();
    // Real time, not the manual clock: the lookup blocks a real thread, and the poll in moveTo()
    // has to give up on its own. 700 ms leaves some room above the half second.
    const auto start = std::chrono::steady_clock::now();
    moveTo(QPointF(200, 1100));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 700ms);
    EXPECT_EQ(selector->currentSelectionRect(), QRectF(100, 1000, 400, 300));
    EXPECT_EQ(selector->possibleScrollDirection(), 0);
    // The program answers again: the late answer is not taken, the next poll's is.
    answers.set_value();
    // Comes after set_value(): the lookup still under way waits for that moment and could not
    // finish before it.
    tree.drain();
    EXPECT_EQ(selector->possibleScrollDirection(), 0);
    // The pointer moves by one point to bring about a new poll. This time the tree answers, and
    // the pane replaces the window.
    moveTo(QPointF(201, 1100));
    EXPECT_EQ(selector->currentSelectionRect(), QRectF(100, 1000, 400, 200));
    EXPECT_EQ(selector->possibleScrollDirection(), 1);
}

TEST_F(Scenario, WindowsInFrontOfAScrollAreaAndFirefox) {
    open();
    // Window 12 lies behind 11: only 11 is in front of it; an unknown id gives every window
    // with pixels (the desktops have none).
    EXPECT_EQ(selector->listOfRectsInFrontOfWindow(12), QList<QRectF>{QRectF(100, 1000, 400, 300)});
    // Nothing lies in front of the first window in the list, so there is nothing that could cover
    // its scrolling area.
    EXPECT_TRUE(selector->listOfRectsInFrontOfWindow(11).isEmpty());
    EXPECT_EQ(selector->listOfRectsInFrontOfWindow(999),
              (QList<QRectF>{QRectF(100, 1000, 400, 300), QRectF(50, 950, 600, 500)}));

    // No accessibility tree is set here, so the direction comes from the program's name alone: 4
    // for an ordinary Firefox window. One of its menus bears the same name but must not count as
    // something to scroll.
    for (const bool menu : {false, true}) {
        windows[0]->setAppName(QStringLiteral("Firefox"));
        windows[0]->setWindowLevel(menu ? WindowInfo::kMenuLevel : 0);
        open();
        moveTo(QPointF(200, 1100));
        EXPECT_EQ(selector->possibleScrollDirection(), menu ? 0 : 4) << menu;
    }
}

TEST_F(Scenario, RestingOverAnOpenMenuGrowsTheSelectionToAllOpenMenusAndAClickTakesThem) {
    options->shouldCaptureSurroundingMenus = true;
    // The submenu begins at x = 820, just where the menu ends (700 + 120), and hangs 50 points
    // lower. Together with the opener they form an outline that is no rectangle.
    WindowInfoRef submenu = window(21, QRectF(820, 1150, 120, 150));
    WindowInfoRef menu = window(20, QRectF(700, 1200, 120, 200));
    for (const WindowInfoRef& m : {submenu, menu})
        m->setWindowLevel(WindowInfo::kMenuLevel);
    // Prepended last, the submenu is the frontmost window, with the menu right behind it and both
    // ahead of windows 11 and 12.
    windows.prepend(menu);
    windows.prepend(submenu);
    open();
    QPainterPath outline;
    outline.addRect(menu->frame());
    outline.addRect(submenu->frame());
    outline.addRect(QRectF(700, 1400, 40, 20)); // the opener above the menu
    selector->setMenuPath(outline);
    // The smallest rectangle around all three parts: x from 700 to 940 and y from 1150 to 1420, so
    // (700, 1150, 240, 270).
    const QRectF all = outline.boundingRect();

    moveTo(QPointF(750, 1300));
    EXPECT_EQ(selector->currentSelectionRect(), menu->frame());
    EXPECT_EQ(selector->currentMenuInfo(), menu);
    // The second of rest is split so that both sides of the limit are seen: at 900 ms the menu
    // alone is still selected, and 100 ms later all of them are.
    clock.advance(900ms);
    EXPECT_EQ(selector->currentSelectionRect(), menu->frame()) << "not before a second of rest";
    clock.advance(100ms);
    EXPECT_EQ(selector->currentSelectionRect(), all);
    EXPECT_EQ(view()->selectionRect(), all.translated(-screens[0].frame.topLeft()));
    // Moving within the same menu keeps the grown rectangle; leaving it gives it up.
    moveTo(QPointF(760, 1250));
    EXPECT_EQ(selector->currentSelectionRect(), all);
    moveTo(QPointF(300, 1100));
    EXPECT_EQ(selector->currentSelectionRect(), QRectF(100, 1000, 400, 300));
    EXPECT_FALSE(selector->currentMenuInfo());
    // Back over the menu and resting again: a click takes the open menus.
    moveTo(QPointF(750, 1300));
    // Having left the menu, the pointer must rest for a full second again; the earlier rest does
    // not count.
    clock.advance(1s);
    ASSERT_EQ(selector->currentSelectionRect(), all);
    press(QPointF(750, 1300));
    release(QPointF(750, 1300));
    clock.advance(5ms);
    ASSERT_FALSE(parent.reports.isEmpty());
    // The grown rectangle covers more than one window, so the click reports it as a rectangle and
    // not as the id of the menu under the pointer.
    EXPECT_EQ(parent.reports.last(), (Report{QStringLiteral("rect"), all}));
}

TEST_F(Scenario, WithoutSurroundingMenusAMenuIsAWindowLikeAnyOther) {
    WindowInfoRef menu = window(20, QRectF(700, 1200, 120, 200));
    menu->setWindowLevel(WindowInfo::kMenuLevel);
    windows.prepend(menu);
    open();
    // An outline is on hand and the pointer rests for two seconds, twice the time needed above, so
    // the option alone keeps the selection at the menu's own frame.
    QPainterPath outline;
    outline.addRect(QRectF(600, 1100, 400, 400));
    selector->setMenuPath(outline);
    moveTo(QPointF(750, 1300));
    clock.advance(2s);
    EXPECT_EQ(selector->currentSelectionRect(), menu->frame());
    EXPECT_FALSE(selector->currentMenuInfo());
}

// Over a window whose tree offers no scrolling area, D still offers the window: its client
// area, scrolled by the wheel from where the pointer rests; R and X need an accessible area.
TEST_F(Scenario, TheScrollKeyOverAWindowWithoutAScrollingAreaOffersItsClientAreaAtThePointer) {
    // The first report reads 111: window 11 and direction 1 in the recorder's one number.
    struct Case {
        const char* letter;
        QList<Report> expected;
    } cases[] = {
        {"d", {Report{QStringLiteral("scroll"), {}, 111}}},
        {"r", {}},
        {"x", {}},
    };
    for (const Case& c : cases) {
        parent.reports.clear();
        // Dropped before each run, so an area handed over in an earlier case cannot be taken for
        // one from this case.
        parent.lastArea.reset();
        open();
        moveTo(QPointF(210, 1120));
        sink()->overlayKeyDown(key(-1, QString::fromLatin1(c.letter)));
        EXPECT_EQ(parent.reports, c.expected) << c.letter;
    }
    // What D handed on: the window, its frame and the pointer, in y-up points.
    open();
    moveTo(QPointF(210, 1120));
    sink()->overlayKeyDown(key(-1, QStringLiteral("d")));
    // The area travels as a general accessibility element. The cast gives null if "d" handed on
    // some other kind, and the ASSERT then stops before it is used.
    const auto target = std::dynamic_pointer_cast<WindowScrollTarget>(parent.lastArea);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->windowID(), 11);
    EXPECT_EQ(target->rect(), QRectF(100, 1000, 400, 300));
    EXPECT_EQ(target->pointer(), QPointF(210, 1120));
}
