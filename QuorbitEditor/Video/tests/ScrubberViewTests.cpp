// The scrubber as the mouse meets it: sequences of presses, drags and releases on a bar 216
// points wide (8-point handle margins, so 20 points a second over a 10-second video).
#include "QuorbitEditor/Video/ScrubberView.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Synthetic mouse events and restored state maps drive a real scrubber, and the tests then read
// back its playhead, handles and tracking flags. A press or drag travels from the event helper
// into the scrubber, out to the delegate as a requested time, and back in through the setter of
// the current value. The fixture must size the scrubber, connect the delegate and set the range
// before any event, since the pixel positions depend on all of that. The other tests call the
// setters directly to check snapping, the state left by a cut, and input that is missing, mistyped
// or out of range.
constexpr double kMax = 10;
// The inverse of the scrubber's mapping from points to time: 0 s lies at 8, 3 s at 68 and 10 s at
// 208, which leaves the right margin of 8 in a width of 216.
double position(double seconds) {
    return 8 + 20 * seconds;
}

// Stands in for the controller: a requested time becomes the playhead's at once, as the
// binding of the controller's time does.
struct Delegate : VideoControllerDelegateProtocol {
    // Not owned, and null until the fixture sets it; a value change reported before that would
    // dereference null.
    ScrubberView* scrubber = nullptr;
    std::vector<double> requests;
    int downs = 0, drags = 0, ups = 0, cancels = 0;
    void scrubberValueChanged(double seconds) override {
        requests.push_back(seconds);
        // Goes through the public setter, so a time requested by the mouse meets the same clamping
        // and snapping as one set by code.
        scrubber->setCurrentValue(seconds);
    }
    void scrubberMouseDown(QMouseEvent*) override { ++downs; }
    void scrubberMouseDrag(QMouseEvent*) override { ++drags; }
    void scrubberMouseUp(QMouseEvent*) override { ++ups; }
    void scrubberCancel(QMouseEvent*) override { ++cancels; }
};

enum class Act { Press, Move, Release, DoubleClick };
struct Step {
    Act act;
    double x;
    double y = 18; // below the playhead's knob, where only its thin line takes the mouse
};

// Delivery is synchronous: the scrubber's handlers and the delegate's callbacks have run when this
// returns, so a test can check values without an event loop, and the event can live on the stack.
void send(ScrubberView& scrubber, const Step& step) {
    const QPointF point(step.x, step.y);
    const QPointF global = scrubber.mapToGlobal(point);
    const QEvent::Type type = step.act == Act::Press         ? QEvent::MouseButtonPress
                              : step.act == Act::DoubleClick ? QEvent::MouseButtonDblClick
                              : step.act == Act::Move        ? QEvent::MouseMove
                                                             : QEvent::MouseButtonRelease;
    // Qt reports the buttons held after the event, so a release has none, while a move names no
    // button of its own but still holds the left one, which makes it a drag.
    const Qt::MouseButtons held = step.act == Act::Release ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, point, global, step.act == Act::Move ? Qt::NoButton : Qt::LeftButton,
                      held, Qt::NoModifier);
    QApplication::sendEvent(&scrubber, &event);
}

// The default history is an empty list, meaning no cuts yet; an invalid QVariant instead stands
// for no history at all, and the scrubber keeps the two apart.
QVariantMap state(double start, double end, double current, bool startTracks, bool endTracks,
                  QVariant history = QVariantList()) {
    return {{"minValue", 0.0},
            {"maxValue", kMax},
            {"startTime", start},
            {"endTime", end},
            {"currentTime", current},
            {"cutHistory", history},
            {"startTracksPlayhead", startTracks},
            {"endTracksPlayhead", endTracks}};
}

struct Fixture {
    ScrubberView scrubber;
    Delegate delegate;
    Fixture() {
        scrubber.resize(216, ScrubberView::kHeight);
        delegate.scrubber = &scrubber;
        scrubber.setVideoControllerDelegate(&delegate);
        // Leaves the playhead and both handles at 0 with the handles tracking, the start that
        // cases with an empty initial state rely on.
        scrubber.resetWithMax(kMax);
    }
};

} // namespace

TEST(ScrubberView, MouseSequencesMoveThePlayheadAndTheHandles) {
    // Expected values follow from the points. A press at 2 is (2 - 8) / 20 = -0.3 s, clamped to 0.
    // The end handle at 6 s (128) pressed at 131 and moved to 151 keeps its offset of 3, so it
    // lands at 148, which is 7 s. The start handle dragged from 2 s to 6 s pushes the end from 4
    // to 6, and going back to 3 leaves the end there.
    const struct Case {
        const char* name;
        QVariantMap initial;
        bool allowSelection;
        std::vector<Step> steps;
        double current, start, end;
        bool startTracks, endTracks;
    } cases[] = {
        {"a click on the bar moves the playhead and the handles follow",
         {},
         true,
         {{Act::Press, position(3)}, {Act::Release, position(3)}},
         3,
         3,
         3,
         true,
         true},
        {"left of the bar gives 0",
         state(5, 5, 5, true, true),
         true,
         {{Act::Press, 2}, {Act::Release, 2}},
         0,
         0,
         0,
         true,
         true},
        {"right of the bar gives the maximum",
         state(5, 5, 5, true, true),
         true,
         {{Act::Press, 215}, {Act::Release, 215}},
         kMax,
         kMax,
         kMax,
         true,
         true},
        {"a handle grabbed off-centre does not jump",
         state(2, 6, 0, false, false),
         true,
         {{Act::Press, position(6) + 3},
          {Act::Move, position(7) + 3},
          {Act::Release, position(7) + 3}},
         0,
         2,
         7,
         false,
         false},
        {"the start handle pushes the end along and leaves it at the farthest point",
         state(2, 4, 0, false, false),
         true,
         {{Act::Press, position(2) - 4},
          {Act::Move, position(6) - 4},
          {Act::Move, position(3) - 4},
          {Act::Release, position(3) - 4}},
         0,
         3,
         6,
         false,
         false},
        {"through the playhead's clear pixels the end handle is grabbed and pulls the playhead",
         {},
         true,
         {{Act::Press, 12},
          {Act::Move, 12 + position(3) - 8},
          {Act::Release, 12 + position(3) - 8}},
         3,
         0,
         3,
         false,
         true},
        {"without selection the handles are hidden and only the playhead moves",
         state(5, 5, 5, true, true),
         false,
         {{Act::Press, position(5) - 4},
          {Act::Move, position(6) - 4},
          {Act::Release, position(6) - 4}},
         6,
         6,
         6,
         true,
         true},
        {"grabbing the playhead while a range is selected keeps the range",
         state(2, 6, 4, false, false),
         true,
         {{Act::Press, position(4), 4},
          {Act::Move, position(8), 4},
          {Act::Release, position(8), 4}},
         8,
         2,
         6,
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so neither the delegate's counts nor a dragged handle
        // carries over.
        Fixture f;
        f.scrubber.setAllowSelection(c.allowSelection);
        f.scrubber.setScrubberState(c.initial);
        for (const Step& step : c.steps)
            send(f.scrubber, step);
        EXPECT_NEAR(f.scrubber.currentValue(), c.current, 1e-9);
        EXPECT_NEAR(f.scrubber.startValue(), c.start, 1e-9);
        EXPECT_NEAR(f.scrubber.endValue(), c.end, 1e-9);
        EXPECT_EQ(f.scrubber.startTracksPlayhead(), c.startTracks);
        EXPECT_EQ(f.scrubber.endTracksPlayhead(), c.endTracks);
        // Holds whether the press lands on the bar, the playhead or a handle: one press and one
        // release reach the delegate once each.
        EXPECT_EQ(f.delegate.downs, 1);
        EXPECT_EQ(f.delegate.ups, 1);
        EXPECT_EQ(f.delegate.cancels, 0);
    }
}

TEST(ScrubberView, ThePlayheadSnapsToAFreeHandleWithinFivePointsAndADoubleClickCancels) {
    Fixture f;
    f.scrubber.setScrubberState(state(2, 6, 8, false, false));
    // At 20 points a second, five points are 0.25 s: 6.2 is 4 points from the handle at 6 and
    // snaps, 6.26 is 5.2 points away and stays. Snapping works from either side, and times outside
    // the range are clamped to 0 or 10.
    const struct {
        double asked, shown;
    } moves[] = {{6.2, 6}, {6.26, 6.26}, {1.8, 2}, {1.74, 1.74}, {5.9, 6}, {-3, 0}, {42, kMax}};
    for (const auto& move : moves) {
        f.scrubber.setCurrentValue(move.asked);
        EXPECT_DOUBLE_EQ(f.scrubber.currentValue(), move.shown) << move.asked;
    }
    // A double click on the bar asks the controller to cancel the selection.
    send(f.scrubber, {Act::Press, position(9), 4});
    send(f.scrubber, {Act::Release, position(9), 4});
    send(f.scrubber, {Act::DoubleClick, position(9), 4});
    send(f.scrubber, {Act::Release, position(9), 4});
    EXPECT_EQ(f.delegate.cancels, 1);
    // The delegate only counts the request, so the test makes the cancelling call itself; it
    // collapses both handles onto the playhead and makes them track it again.
    f.scrubber.cancelRangeSelection();
    EXPECT_EQ(f.scrubber.startValue(), f.scrubber.currentValue());
    EXPECT_EQ(f.scrubber.endValue(), f.scrubber.currentValue());
    EXPECT_TRUE(f.scrubber.startTracksPlayhead() && f.scrubber.endTracksPlayhead());
}

TEST(ScrubberView, ACutOfTwoToFiveSecondsMovesTheMarksAndBadStatesChangeNothingUnsafe) {
    Fixture f;
    f.scrubber.setScrubberState(state(2, 5, 2, false, false, QVariantList{1.0, 3.0, 7.0}));
    ASSERT_EQ(f.scrubber.cutHistory(), (QVector<double>{1, 3, 7}));
    // Cutting 2 to 5 removes 3 s, so the maximum falls from 10 to 7. The mark at 1 stays, the one
    // at 3 lies inside the cut and goes, 7 becomes 4, and the cut's own mark at 2 is appended
    // last, not sorted in.
    const QVariantMap after = f.scrubber.postScrubberState();
    EXPECT_DOUBLE_EQ(after["maxValue"].toDouble(), 7);
    EXPECT_EQ(after["cutHistory"].toList(), (QVariantList{1.0, 4.0, 2.0}));
    for (const char* key : {"startTime", "endTime", "currentTime"})
        EXPECT_DOUBLE_EQ(after[key].toDouble(), 2) << key;
    EXPECT_TRUE(after["startTracksPlayhead"].toBool() && after["endTracksPlayhead"].toBool());
    f.scrubber.setScrubberState(after);
    EXPECT_EQ(f.scrubber.scrubberState(), after) << "a state reads back as it was restored";

    // The null object: no cut history, and the next cut's marks hold only itself.
    f.scrubber.setScrubberState(state(1, 3, 1, false, false, QVariant()));
    EXPECT_FALSE(f.scrubber.cutHistory().has_value());
    EXPECT_TRUE(f.scrubber.scrubberState()["cutHistory"].isNull());
    EXPECT_EQ(f.scrubber.adjustedCutHistory(), QVector<double>{1});
    f.scrubber.setCutHistory(std::nullopt);
    EXPECT_FALSE(f.scrubber.cutHistory().has_value());

    // Missing or mistyped keys leave their values; values outside the range are clamped.
    const QVariantMap before = f.scrubber.scrubberState();
    // Neither string converts, so the maximum stays 10 and the history stays absent.
    f.scrubber.setScrubberState(
        {{"maxValue", "ten"}, {"cutHistory", "marks"}, {"startTracksPlayhead", false}});
    EXPECT_EQ(f.scrubber.maxValue(), before["maxValue"].toDouble());
    EXPECT_EQ(f.scrubber.startValue(), before["startTime"].toDouble());
    EXPECT_FALSE(f.scrubber.cutHistory().has_value());
    // Start and end are clamped separately, to 10 and 0, without being ordered against each other;
    // NaN is ignored, so the playhead keeps its 1.
    f.scrubber.setScrubberState(
        {{"startTime", 25.0}, {"endTime", -4}, {"currentTime", std::nan("")}});
    EXPECT_EQ(f.scrubber.startValue(), kMax);
    EXPECT_EQ(f.scrubber.endValue(), 0);
    EXPECT_EQ(f.scrubber.currentValue(), before["currentTime"].toDouble());
    // The start is still at 10 from the step before, so a reset to defaults would show here.
    f.scrubber.setScrubberState({});
    EXPECT_EQ(f.scrubber.startValue(), kMax) << "an empty state changes nothing";
}
