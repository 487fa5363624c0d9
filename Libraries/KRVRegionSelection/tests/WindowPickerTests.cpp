// The window picker on fake screens and windows, with time moved by hand.

#include "Libraries/KRVRegionSelection/RegionSelectorController.h"
#include "Libraries/KRVRegionSelection/WindowPicker.h"
#include "Libraries/KRVRegionSelection/tests/FakeOverlay.h"
#include "Platform/Display/tests/FakeDisplay.h"
#include "TestSupport/QtPrinters.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Turns each outcome into a word in one ordered list, so comparing the whole list catches a
// missing, a doubled and a wrong report alike. The accessibility prompt and the scrolling choice
// leave no entry.
class RecordingParent : public SelectionProtocol {
public:
    QStringList reports;
    void selectionCancelled() override { reports << QStringLiteral("cancelled"); }
    void selectWindowId(qint32 id) override { reports << QStringLiteral("window %1").arg(id); }
    void selectScreen(quint64) override { reports << QStringLiteral("screen"); }
    void selectRect(const QRectF&) override { reports << QStringLiteral("rect"); }
    void showAccessibilityPrompt() override {}
    void selectScrollingWindowId(qint32, const AccessibilityElementRef&, qint32) override {}
    void selectorFailed(const QString& what) override {
        reports << QStringLiteral("failed ") + what;
    }
};

// The screens meet at x = 1440 without a gap, so a window at x = 1300 that is 400 wide has 140
// points on the left one and 260 on the right one.
QList<Platform::ScreenInfo> twoScreens() {
    return {Platform::ScreenInfo{1, QStringLiteral("LEFT"), QRectF(0, 0, 1440, 900),
                                 QRectF(0, 0, 1440, 900), 1},
            Platform::ScreenInfo{2, QStringLiteral("RIGHT"), QRectF(1440, 0, 1440, 900),
                                 QRectF(1440, 0, 1440, 900), 1}};
}

// The picture has one pixel for each point of the frame and is opaque white. Without a name the
// window is called after its number, as "Window 11".
WindowInfoRef window(qint32 id, const QRectF& frame, const QString& name = {}) {
    auto info = std::make_shared<WindowInfo>();
    info->setWindowID(id);
    info->setFrame(frame);
    info->setName(name.isEmpty() ? QStringLiteral("Window %1").arg(id) : name);
    QImage image(frame.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    info->setImage(image);
    return info;
}

// Carries id 0 and no picture; the desktop level is what sets it apart from the windows made by
// window().
WindowInfoRef desktop(const QRectF& frame) {
    auto info = std::make_shared<WindowInfo>();
    info->setWindowID(0);
    info->setWindowLevel(WindowInfo::kDesktopLevel);
    info->setFrame(frame);
    return info;
}

bool anyOverlap(const QList<QRectF>& boxes) {
    return WindowPickerView::anyBoxesOverlap(boxes);
}

// ---- the spread layout ----------------------------------------------------------------------

TEST(SpreadLayout, KeepsSizesCentresAndScalesOnlyToFit) {
    // The expected places follow from centring the bounding box. In the first case it is 300 x
    // 100, so it starts at (1000 - 300) / 2 = 350 and (800 - 100) / 2 = 350, and the second box
    // keeps its offset of 200. In the second case it is 2000 wide, so everything shrinks by 1000 /
    // 2000 and the 200 points of height left start at (800 - 200) / 2 = 300.
    const QSizeF screen(1000, 800);
    struct Case {
        const char* what;
        QList<QRectF> boxes;
        QList<QRectF> expected; // empty: only checked for overlap and fit
    } cases[] = {
        {"apart and fitting: sizes kept, the whole centred",
         {QRectF(0, 0, 100, 100), QRectF(200, 0, 100, 100)},
         {QRectF(350, 350, 100, 100), QRectF(550, 350, 100, 100)}},
        {"twice as wide as the screen: all halved alike",
         {QRectF(0, 0, 1000, 400), QRectF(1000, 0, 1000, 400)},
         {QRectF(0, 300, 500, 200), QRectF(500, 300, 500, 200)}},
        {"overlapping: pushed apart",
         {QRectF(0, 0, 600, 500), QRectF(100, 100, 600, 500), QRectF(200, 50, 300, 300)},
         {}},
        {"one box", {QRectF(5000, 5000, 200, 100)}, {QRectF(400, 350, 200, 100)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<QRectF> out = WindowPickerView::spreadLayout(c.boxes, screen);
        ASSERT_EQ(out.size(), c.boxes.size());
        // The overlapping case has no fixed answer here: where its boxes end depends on how they
        // are pushed, so it is held only to the rules below.
        if (!c.expected.isEmpty()) {
            for (int i = 0; i < out.size(); ++i) {
                EXPECT_NEAR(out[i].x(), c.expected[i].x(), 0.01);
                EXPECT_NEAR(out[i].y(), c.expected[i].y(), 0.01);
                EXPECT_NEAR(out[i].width(), c.expected[i].width(), 0.01);
                EXPECT_NEAR(out[i].height(), c.expected[i].height(), 0.01);
            }
        }
        // The halved boxes of the second case share the edge x = 500, so this also demands that
        // touching does not count as overlapping.
        EXPECT_FALSE(anyOverlap(out));
        const QRectF bounds = WindowPickerView::boundingBoxOfRects(out);
        // That same case fills the width of 1000 exactly; the 0.01 leaves room for rounding.
        EXPECT_LE(bounds.width(), screen.width() + 0.01);
        EXPECT_LE(bounds.height(), screen.height() + 0.01);
    }
}

// Boxes with one common centre give no direction to push them in, so their order in the list has
// to decide. Equal heights at the end show that the push was purely sideways.
TEST(SpreadLayout, SameCentreSendsTheFirstLeftAndTheSecondRight) {
    const QList<QRectF> out = WindowPickerView::spreadLayout(
        {QRectF(0, 0, 100, 100), QRectF(0, 0, 100, 100)}, QSizeF(2000, 2000));
    ASSERT_EQ(out.size(), 2);
    EXPECT_LT(out[0].x(), out[1].x());
    EXPECT_NEAR(out[0].y(), out[1].y(), 1e-3);
    EXPECT_FALSE(anyOverlap(out));
}

TEST(SpreadLayout, TinyWindowsBesideAFullScreenOneEndSoon) {
    // Pushed by their area against the largest one they would move 1e-5 points a step.
    QList<QRectF> boxes{QRectF(0, 0, 1440, 900)};
    // Makes a 7 x 7 grid of 3 x 3 boxes one point apart, from (700, 400) to (706, 406), so they
    // overlap their neighbours as well as the large box.
    for (int i = 0; i < 49; ++i)
        boxes << QRectF(700 + (i % 7), 400 + (i / 7), 3, 3);
    int steps = 0;
    const QList<QRectF> out = WindowPickerView::spreadLayout(boxes, QSizeF(1440, 900), &steps);
    // Strictly below the limit: a layout that used up its steps fails here even if its boxes
    // happened to end apart.
    EXPECT_LT(steps, WindowPickerView::kMaxSpreadSteps);
    EXPECT_FALSE(anyOverlap(out));
}

// ---- the picker -------------------------------------------------------------------------------

class Picker : public ::testing::Test {
public:
    // Adds a desktop window for each fake screen, then creates and starts the picker. The list is
    // taken by value, so the caller's own is not extended.
    void open(QList<WindowInfoRef> windows) {
        MultiScreenWindowManager::Environment env;
        env.clock = &clock;
        env.host = &host;
        env.screens = twoScreens();
        env.useSystemScreens = false;
        // The list runs from front to back, so the desktops have to come after the windows.
        for (const auto& screen : env.screens)
            windows << desktop(screen.frame);
        // One picture serves both screens, as each is 1440 x 900.
        QImage image(1440, 900, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::gray);
        picker = WindowPicker::create(&parent, {image, image}, windows, nullptr, env);
        ASSERT_TRUE(picker);
        Platform::Error error;
        ASSERT_TRUE(picker->startSelecting(&error)) << error.message.toStdString();
    }
    WindowPickerView* view(int i) { return picker->pickerViews().at(i); }
    // The location is global, across both screens: (2000, 450) lies on the right one. Mouse events
    // keep the key at -1.
    SelectorEvent at(QPointF p, int key = -1) {
        SelectorEvent e;
        e.location = p;
        e.keyCode = key;
        return e;
    }
    // The global place where the thumbnail of `id` lies now on screen `i`.
    QPointF thumbnailCentre(qint32 id, int i = 0) {
        // Layer frames are relative to their own screen, so on screen 1 this adds 1440 to x. The
        // frame moves during a glide; ask again after moving the clock.
        return view(i)->layerForWindowId(id)->frame.center() + twoScreens().at(i).frame.topLeft();
    }

    Platform::ManualClock clock;
    FakeOverlayHost host;
    RecordingParent parent;
    // Declared last so that it is destroyed first, while the clock, host and parent it was given
    // by pointer still exist.
    std::unique_ptr<WindowPicker> picker;
};

TEST_F(Picker, EachScreenShowsItsDesktopThenItsWindowsBackToFront) {
    // Front-most first, as the window list comes; 13 reaches the right screen by 2 x 50
    // points, 14 by 3 x 3, 15 spans both.
    open({window(11, QRectF(100, 100, 300, 200)), window(12, QRectF(150, 150, 300, 200)),
          window(13, QRectF(1000, 400, 442, 50)), window(14, QRectF(1100, 100, 343, 3)),
          window(15, QRectF(1300, 500, 400, 300))});
    auto ids = [](WindowPickerView* v) {
        QList<qint32> out;
        for (const auto& info : v->windowInfos())
            out << info->windowID();
        return out;
    };
    // The reverse of the order given to open(): later layers are drawn over earlier ones, so the
    // front-most window must come last. The desktop is not in this list.
    EXPECT_EQ(ids(view(0)), (QList<qint32>{15, 14, 13, 12, 11}));
    // Window 13 covers 100 square points of the right screen and is left out, while 14 covers 9
    // and is shown, so area is not what decides. Window 15 has 260 points of its width there.
    EXPECT_EQ(ids(view(1)), (QList<qint32>{15, 14}));
    ASSERT_TRUE(view(1)->desktopLayer());
    // First among the sublayers, so the desktop is drawn behind every thumbnail.
    EXPECT_EQ(view(1)->rootLayer()->sublayers().front().get(), view(1)->desktopLayer());
    EXPECT_EQ(view(1)->desktopWindowInfo()->frame(), twoScreens().at(1).frame);
    // One grab serves both screens.
    EXPECT_EQ(host.grabs, 1);
    EXPECT_FALSE(picker->windowsIgnoresMouseEvents());

    // The windows glide apart while the desktop dims; then none overlaps.
    clock.advance(300ms);
    EXPECT_DOUBLE_EQ(view(0)->desktopLayer()->opacity, WindowPickerView::kDimmedOpacity);
    QList<QRectF> frames;
    for (const auto& info : view(0)->windowInfos())
        frames << view(0)->layerForWindowId(info->windowID())->frame;
    EXPECT_FALSE(anyOverlap(frames));
    // These rectangles come in the order of windowInfos(), the order in which frames was filled,
    // so the index pairs them.
    const QList<QRectF> layout = view(0)->calculateNewRects2();
    ASSERT_EQ(frames.size(), layout.size());
    for (int i = 0; i < frames.size(); ++i) {
        EXPECT_NEAR(frames[i].x(), layout[i].x(), 1e-3);
        EXPECT_NEAR(frames[i].y(), layout[i].y(), 1e-3);
        EXPECT_NEAR(frames[i].width(), layout[i].width(), 1e-3);
    }
}

TEST_F(Picker, HoverNamesTheWindowAndAClickChoosesItOnce) {
    open({window(11, QRectF(100, 100, 300, 200), QStringLiteral("Notes")),
          window(12, QRectF(150, 150, 300, 200))});
    // No hover until the desktop has dimmed.
    host.pointer = QPointF(250, 200);
    // The pointer is inside the starting frames of both windows, so finding no hover comes from
    // the unfinished dimming and not from a miss.
    clock.advance(50ms);
    EXPECT_EQ(view(0)->hoverLayer(), nullptr);
    clock.advance(300ms);
    // Read only now, because the thumbnails have moved since the start.
    host.pointer = thumbnailCentre(11);
    // No mouse event is sent: the hover follows the host's pointer as the clock moves.
    clock.advance(50ms);
    ASSERT_EQ(view(0)->hoverLayer(), view(0)->layerForWindowId(11));
    Layer* label = view(0)->hoverLayer()->find(QStringLiteral("hoverLabel"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text, QStringLiteral("Notes"));
    // Moving to the other thumbnail moves the decoration.
    host.pointer = thumbnailCentre(12);
    clock.advance(50ms);
    // No sublayer at all may stay behind, so the old label has to be removed, not just hidden.
    EXPECT_EQ(view(0)->layerForWindowId(11)->sublayers().size(), 0u);
    EXPECT_EQ(view(0)->hoverLayer(), view(0)->layerForWindowId(12));

    // The hover is still on 12 while the click lands on 11. The report of window 11 below shows
    // that the place of the click decides, not the hover.
    picker->overlayMouseUp(at(thumbnailCentre(11)));
    EXPECT_TRUE(parent.reports.isEmpty()); // not before everything has glided back
    // A second click and Escape while closing change nothing.
    picker->overlayMouseUp(at(thumbnailCentre(12)));
    picker->overlayKeyDown(at({}, WindowPicker::kEscapeKeyCode));
    picker->overlayRightMouseUp(at({}));
    clock.advance(400ms);
    EXPECT_EQ(parent.reports, QStringList{QStringLiteral("window 11")});
    // The thumbnail must be back at the window's own frame by the time the choice is reported.
    EXPECT_EQ(view(0)->layerForWindowId(11)->frame, QRectF(100, 100, 300, 200));
    EXPECT_EQ(host.openWindows, 0);
    EXPECT_FALSE(host.held);
    // Another second would bring out a timer left running that reports again.
    clock.advance(1s);
    EXPECT_EQ(parent.reports.size(), 1);
}

// Every way out has to give exactly one "cancelled". (5, 5) is beside the only thumbnail, and
// (2000, 450) is on the right screen, which shows no window.
TEST_F(Picker, EscapeRightClickOrClickBesideCancelOnce) {
    struct Case {
        const char* what;
        std::function<void(Picker&)> act;
    } cases[] = {
        {"escape",
         [](Picker& p) { p.picker->overlayKeyDown(p.at({}, WindowPicker::kEscapeKeyCode)); }},
        {"right click", [](Picker& p) { p.picker->overlayRightMouseUp(p.at({})); }},
        {"click on the desktop", [](Picker& p) { p.picker->overlayMouseUp(p.at(QPointF(5, 5))); }},
        {"click on an empty screen",
         [](Picker& p) { p.picker->overlayMouseUp(p.at(QPointF(2000, 450))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture lives through all the cases, so reports of the case before must go first;
        // the clock simply runs on.
        parent.reports.clear();
        open({window(11, QRectF(100, 100, 300, 200))});
        clock.advance(300ms);
        // Other keys are ignored.
        picker->overlayKeyDown(at({}, 0));
        EXPECT_FALSE(picker->isClosing());
        c.act(*this);
        // A second way out while the picker is closing must not add a report.
        picker->overlayKeyDown(at({}, WindowPicker::kEscapeKeyCode));
        clock.advance(400ms);
        EXPECT_EQ(parent.reports, QStringList{QStringLiteral("cancelled")});
        // Assigning the next picker would create it before the old one is destroyed. Resetting
        // here keeps two pickers from sharing the host.
        picker.reset();
    }
}

TEST_F(Picker, AWindowOnTwoScreensIsChosenFromEitherAndARightClickKeepsTheChoice) {
    open({window(15, QRectF(1300, 500, 400, 300))});
    clock.advance(300ms);
    // The window has a thumbnail on each screen; this clicks the right one, whose centre is
    // shifted by 1440. The right click that follows arrives during closing and must not turn the
    // choice into a cancel.
    picker->overlayMouseUp(at(thumbnailCentre(15, 1)));
    picker->overlayRightMouseUp(at({}));
    clock.advance(400ms);
    EXPECT_EQ(parent.reports, QStringList{QStringLiteral("window 15")});
}

// ---- the controller's entry -------------------------------------------------------------------

class PickerEntry : public ::testing::Test {
protected:
    // Keeps errors, chosen windows and cancels apart, so a test can tell a failure from a cancel.
    // A finished region is not recorded.
    class Listener : public SelectionStatusListenerProtocol {
    public:
        void selectionFinished(const QRectF&) override {}
        void selectionCancelled() override { ++cancelled; }
        void selectionFailedWithError(const Platform::Error& e) override { errors << e; }
        bool selectWindowId(qint32 id) override {
            windows << id;
            return true;
        }
        QList<Platform::Error> errors;
        QList<qint32> windows;
        int cancelled = 0;
    };

    void SetUp() override {
        env.clock = &clock;
        env.host = &host;
        env.screens = twoScreens();
        env.useSystemScreens = false;
        // Passed by pointer, so windows a test adds or clears later are seen by the controller
        // too.
        sources.windowServer = &server;
        sources.screenImage = [](const QRectF& f) {
            QImage image(f.size().toSize(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::gray);
            return image;
        };
    }
    // An invalid colour lists the window but stores no picture for it. Qt::transparent is a valid
    // colour, so that window does get a picture, with nothing visible in it.
    void addWindow(quint32 id, QRect frame, QColor fill) {
        Platform::Display::WindowRecord record;
        record.id = id;
        record.frame = frame;
        record.name = QStringLiteral("W%1").arg(id);
        server.windows << record;
        if (!fill.isValid())
            return;
        QImage image(frame.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(fill);
        server.images.insert(id, {Platform::Display::WindowImage::Status::Ok, image});
    }

    Platform::ManualClock clock;
    FakeOverlayHost host;
    Platform::Display::FakeWindowServer server;
    MultiScreenWindowManager::Environment env;
    RegionSelectorController::Sources sources;
    Listener listener;
};

TEST_F(PickerEntry, ShowsWindowsWithPicturesAndDropsTransparentOnes) {
    addWindow(21, QRect(100, 100, 300, 200), Qt::red);
    addWindow(22, QRect(500, 100, 300, 200), Qt::transparent);
    addWindow(23, QRect(900, 100, 300, 200), QColor()); // went away before its picture
    RegionSelectorController controller(&listener, nullptr, env, sources);
    ASSERT_TRUE(controller.startPickingWindow());
    EXPECT_EQ(controller.currentSelectionMode(), 2);
    QList<qint32> ids;
    for (const auto& info : controller.windowInfos())
        ids << info->windowID();
    // Window 21 is the only one left of three; the two zeros are the desktops of the two screens,
    // behind it.
    EXPECT_EQ(ids, (QList<qint32>{21, 0, 0}));
    WindowPicker* picker = controller.windowPicker();
    ASSERT_TRUE(picker);
    clock.advance(300ms);
    Layer* thumbnail = picker->pickerViews().at(0)->layerForWindowId(21);
    ASSERT_TRUE(thumbnail);
    EXPECT_FALSE(thumbnail->contents.isNull());
    // The thumbnail's centre serves as the global place unchanged, because the left screen starts
    // at (0, 0).
    picker->overlayMouseUp(SelectorEvent{thumbnail->frame.center(), 0, -1, {}, {}});
    clock.advance(400ms);
    EXPECT_EQ(listener.windows, QList<qint32>{21});
    // Leaving out windows 22 and 23 is no error as long as one window can be shown.
    EXPECT_TRUE(listener.errors.isEmpty());
}

// In the first case both windows have red pictures and only the server's ability is switched off;
// in the second the server is able but holds no picture. Each cause is thus tested alone.
TEST_F(PickerEntry, WindowsWithoutPicturesFailNamingTheCauseInsteadOfReadingAsCancelled) {
    struct Case {
        const char* what;
        bool composite;
        QColor fill;
        const char* cause;
    } cases[] = {
        {"no Composite extension", false, Qt::red, "Composite"},
        {"no window gave its picture", true, QColor(), "None of the 2 windows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The server is shared by the cases. Without clearing it the second would have four
        // windows, and its text speaks of 2.
        server.windows.clear();
        server.images.clear();
        server.coveredImages = c.composite;
        addWindow(21, QRect(100, 100, 300, 200), c.fill);
        addWindow(22, QRect(500, 100, 300, 200), c.fill);
        listener.errors.clear();
        RegionSelectorController controller(&listener, nullptr, env, sources);
        EXPECT_FALSE(controller.startPickingWindow());
        ASSERT_EQ(listener.errors.size(), 1);
        // The message is the same for both causes; only the recovery suggestion tells them apart.
        EXPECT_EQ(listener.errors[0].message, RegionSelectorController::noWindowPicturesText());
        EXPECT_TRUE(listener.errors[0].recoverySuggestion.contains(QString::fromLatin1(c.cause)))
            << listener.errors[0].recoverySuggestion.toStdString();
        EXPECT_EQ(listener.cancelled, 0);
        // A start that fails must leave no overlay window open and nothing held.
        EXPECT_EQ(host.openWindows, 0);
        EXPECT_FALSE(host.held);
    }
}

} // namespace
