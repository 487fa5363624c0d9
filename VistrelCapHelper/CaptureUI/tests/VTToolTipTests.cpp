/*
 * Drives the tooltip view with synthetic enter events and a manual clock, and checks when tooltips
 * open, when they go and where their box is placed. A test sets up buttons with ordinary Qt
 * tooltips, lets awakeFromNib take them over, sends an enter event and moves the clock past the
 * delay. Most results are read from lastToolTip, which is null when nothing is shown. The
 * placement test needs no view and calls the static windowRect directly.
 */
#include "Platform/Core/Clock.h"
#include "VistrelCapHelper/CaptureUI/VTToolTip.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A tooltip view with three buttons, on the test's clock.
struct Panel {
    Panel() {
        view.setClock(&clock);
        view.resize(300, 100);
        a = new QPushButton("A", &view);
        a->setToolTip("Capture");
        a->setGeometry(0, 0, 80, 30);
        b = new QPushButton("B", &view);
        b->setToolTip("Settings");
        b->setGeometry(100, 0, 80, 30);
        c = new QPushButton("C", &view);
        c->setToolTip("Settings");
        c->setGeometry(200, 0, 80, 30);
        view.show();
        // Comes after the buttons have their tooltips, because this call collects the texts and
        // clears them on the buttons.
        view.awakeFromNib();
    }
    void enter(QWidget* widget) {
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(widget, &enter);
    }
    QString shown() const { return view.lastToolTip() ? view.lastToolTip()->text() : QString(); }

    // Declared before the view, which keeps a pointer to it: members are destroyed in reverse
    // order, so the clock outlives the view.
    Platform::ManualClock clock;
    VTToolTipView view;
    QPushButton* a = nullptr;
    QPushButton* b = nullptr;
    QPushButton* c = nullptr;
};

TEST(VTToolTip, OfRequestsCloserThanHalfASecondOnlyTheLastOpensHalfASecondAfterIt) {
    Panel panel;
    // The subviews' own tooltips are taken over; equal texts keep one subview.
    EXPECT_TRUE(panel.a->toolTip().isEmpty());
    // B and C both say "Settings", so three buttons leave two entries, keyed by text.
    EXPECT_EQ(panel.view.subViewsAndToolTips().size(), 2);

    panel.enter(panel.a);
    panel.clock.advance(300ms);
    panel.enter(panel.view.subViewsAndToolTips().value("Settings"));
    // The clock is now at 550 ms. A would have been due at 500 but was replaced at 300, so the
    // later request is due at 800, which the next step reaches.
    panel.clock.advance(250ms);
    EXPECT_EQ(panel.shown(), QString()) << "A's turn passed without a tooltip";
    panel.clock.advance(250ms);
    EXPECT_EQ(panel.shown(), "Settings");

    // It stays six seconds, then fades and its window goes.
    QPointer<VTToolTip> shown = panel.view.lastToolTip();
    // Opened at 800 ms, the tooltip is due to go at 6800: this step stops at 6700 and the next one
    // at 6900.
    panel.clock.advance(5900ms);
    EXPECT_EQ(panel.view.lastToolTip(), shown.data());
    panel.clock.advance(200ms);
    EXPECT_EQ(panel.view.lastToolTip(), nullptr);
    ASSERT_TRUE(shown && shown->hiding());
    // The view has already let go of the tooltip, but its window lives on while it fades. qWaitFor
    // runs the event loop until the window is deleted, which the QPointer shows by turning null.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.isNull(); }, 3000)) << "the faded window stays";

    // A dismissal within the half second opens nothing.
    panel.enter(panel.a);
    panel.clock.advance(200ms);
    panel.view.dismissAllToolTips();
    panel.clock.advance(1s);
    EXPECT_EQ(panel.shown(), QString());
}

TEST(VTToolTip, HiddenSubviewsAndRenamesFollowTheRebuiltAreas) {
    Panel panel;
    panel.a->hide();
    // Hiding or showing a button counts only once the areas are rebuilt, hence a reset after each
    // change.
    panel.view.resetTrackingAreas();
    panel.enter(panel.a);
    panel.clock.advance(1s);
    EXPECT_EQ(panel.shown(), QString());
    panel.a->show();
    panel.view.resetTrackingAreas();
    panel.enter(panel.a);
    panel.clock.advance(600ms);
    EXPECT_EQ(panel.shown(), "Capture");

    // Renaming dismisses the shown one; a view without an entry gets none.
    panel.view.setToolTipForSubView("Start a capture", panel.a);
    EXPECT_EQ(panel.shown(), QString());
    QPushButton stranger("X");
    panel.view.setToolTipForSubView("Never", &stranger);
    EXPECT_FALSE(panel.view.subViewsAndToolTips().contains("Never"));
    panel.enter(panel.a);
    panel.clock.advance(600ms);
    EXPECT_EQ(panel.shown(), "Start a capture");
}

// The tooltip windows on screen, whichever view opened them.
int openToolTipWindows() {
    int open = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        open += qobject_cast<VTToolTip*>(window) && window->isVisible();
    return open;
}

TEST(VTToolTip, APanelThatHidesTakesItsTooltipsWithItAndOpensNoneThatWasPending) {
    // The view as the content of a panel window, as the recording panels hold it.
    struct Case {
        const char* name;
        std::function<void(QWidget& window, VTToolTipView& view)> hide;
    };
    const Case cases[] = {
        {"the panel window hides", [](QWidget& window, VTToolTipView&) { window.hide(); }},
        {"the view itself hides", [](QWidget&, VTToolTipView& view) { view.hide(); }},
    };
    for (const Case& c : cases) {
        Platform::ManualClock clock;
        QWidget window;
        auto* view = new VTToolTipView(&window);
        view->setClock(&clock);
        view->setGeometry(0, 0, 200, 60);
        auto* record = new QPushButton("Record", view);
        record->setToolTip("Record");
        record->setGeometry(0, 0, 80, 30);
        window.resize(200, 60);
        window.show();
        view->awakeFromNib();

        // Requested, then the panel goes within the half second: nothing opens later.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(record, &enter);
        clock.advance(300ms);
        c.hide(window, *view);
        // Only 200 ms of the delay were left, so a request that survived the hiding would have
        // opened by now.
        clock.advance(1s);
        EXPECT_EQ(view->lastToolTip(), nullptr) << c.name;
        EXPECT_EQ(openToolTipWindows(), 0) << c.name;

        // Shown again: a tooltip that opened goes when the panel hides.
        window.show();
        // Showing the window does not bring back a child that was hidden explicitly, as the second
        // case does, so the view is shown as well.
        view->show();
        QApplication::sendEvent(record, &enter);
        clock.advance(600ms);
        ASSERT_NE(view->lastToolTip(), nullptr) << c.name;
        EXPECT_EQ(openToolTipWindows(), 1) << c.name;
        c.hide(window, *view);
        // The clock has not moved since the panel hid: the tooltip has to go at once, without the
        // fade.
        EXPECT_EQ(view->lastToolTip(), nullptr) << c.name;
        EXPECT_EQ(openToolTipWindows(), 0) << c.name;
    }
}

TEST(VTToolTip, TheBoxHangsBelowItsViewTenPointsInsideEitherSideAndIsNeverMovedUp) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize text(100, 14);
    struct Case {
        QRect described;
        QRect expected;
    };
    // The box starts at the lower edge of the described view, 300 + 30 = 330, and is 3 higher than
    // the text, 14 + 3 = 17. Near the right side its x is limited to 1920 - 10 - 100 = 1810, near
    // the left side to 10. The last box starts at 1070 + 30 = 1100, below the 1080 of the screen,
    // and stays there.
    const Case cases[] = {
        {QRect(200, 300, 80, 30), QRect(200, 330, 100, 17)},
        {QRect(1880, 300, 40, 30), QRect(1810, 330, 100, 17)},
        {QRect(-30, 300, 80, 30), QRect(10, 330, 100, 17)},
        {QRect(200, 1070, 80, 30), QRect(200, 1100, 100, 17)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VTToolTip::windowRect(text, c.described, screen), c.expected) << c.described.x();
}

} // namespace
