/*
 * Checks the panels and windows of a recording, from choosing a size through the countdown to the
 * controls shown while it runs, by clicking their buttons, sending them events and reading back
 * what they show. Small fakes take the place of the selector, the recorder, the camera and the
 * tutorial; they note calls as strings, so one list comparison covers both which calls came and
 * their order. Timed behaviour runs on a manual clock that moves when a test advances it, while
 * painting, focus and main-queue work need real turns of the event loop. Screen rectangles are in
 * points with y growing upwards, so the smaller y is the lower edge. Preferences, the beep
 * handler, the panel makers and the device source are shared by the whole process, so tests set
 * the values they depend on and put several of them back.
 */
#include "VistrelCapHelper/Recording/Panels/AudioSourceToggle.h"
#include "VistrelCapHelper/Recording/Panels/CameraPreviewWindow.h"
#include "VistrelCapHelper/Recording/Panels/CaptureChoiceController.h"
#include "VistrelCapHelper/Recording/Panels/DimensionsController.h"
#include "VistrelCapHelper/Recording/Panels/FullscreenRecordingControlsWindowController.h"
#include "VistrelCapHelper/Recording/Panels/VideoCaptureHUDController.h"
#include "VistrelCapHelper/Recording/Panels/VideoCountdownController.h"
#include "VistrelCapHelper/Recording/Panels/VideoSelectionViewController.h"
#include "VistrelCapHelper/VideoFrameWindow.h"

#include "Common/VistrelCommon/Controls/ControlFormatterErrorHandler.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Common/VistrelCommon/Settings/OnboardingConstants.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/KRVRegionSelection/SelectionProtocols.h"
#include "Libraries/KorvaneKit/KRKButton.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/DispatchQueue.h"
#include "TestSupport/TestSupport.h"
#include "VistrelCapHelper/CaptureUI/VTToolTip.h"
#include "VistrelCapHelper/CaptureUI/VistrelLevelIndicator.h"
#include "VistrelCapHelper/VistrelCapHelperServer.h"
#include "VistrelCapHelper/WebcamFrameSource.h"
#include "VistrelCapHelper/tests/ListedDeviceSource.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The visible frame equals the whole frame, so no strip is kept free for a system bar and expected
// positions can be worked out from the frame alone.
Platform::ScreenInfo screen(quint32 id, const QRectF& frame) {
    Platform::ScreenInfo info;
    info.id = id;
    info.frame = frame;
    info.visibleFrame = frame;
    return info;
}

// The screens meet at x = 1440 but differ in height: at x below 1440 a point with y between 900
// and 1024 lies on neither screen. The corner checks further down depend on that gap.
const QList<Platform::ScreenInfo> kTwoScreens{screen(1, QRectF(0, 0, 1440, 900)),
                                              screen(2, QRectF(1440, 0, 1280, 1024))};

// The selector as the panels see it: the rectangle, and what they asked of it.
struct FakeSelector : PostSelectionDelegate {
    void select() override { calls << QStringLiteral("select"); }
    // The new rectangle is stored before the hook runs, so a hook that shows the panel again reads
    // the new value and not the old one.
    void setRectCurrentSelection(const QRectF& r) override {
        rect = r;
        if (onSet)
            onSet();
    }
    void redoSelection() override { calls << QStringLiteral("redo"); }
    void cancelSelection() override { calls << QStringLiteral("cancel"); }
    QRectF currentSelectionRect() const override { return rect; }
    void beginPostSelection() override {}
    CaptureOptionsRef captureOptions() const override { return options; }
    void setCaptureOptions(const CaptureOptionsRef& o) override { options = o; }
    // Stands in for the swap of one panel for another: the new panel gets this selector as its
    // delegate at once, so its buttons work in the test right after the swap. A null controller is
    // accepted and is noted as a call too.
    void setPostController(SelectionPostController* c) override {
        post = c;
        if (c)
            c->setDelegate(this);
        calls << QStringLiteral("post controller");
    }
    QStringList presetSizes() const override { return {QStringLiteral("640 x 480 (4:3)")}; }
    void selectPresetSize(const QString& label) override {
        calls << QStringLiteral("preset ") + label;
    }

    // Lies wholly on the first screen, with an even width. Tests that set no rectangle of their
    // own start from these numbers.
    QRectF rect{100, 100, 640, 480};
    QStringList calls;
    // Held by shared pointer, so a flag a panel changes in the options it was given can be read
    // back here, as can a whole set it hands over.
    CaptureOptionsRef options = std::make_shared<CaptureOptions>();
    SelectionPostController* post = nullptr;
    // Runs after each change made through setRectCurrentSelection. Writing to rect directly does
    // not trigger it, which lets a hook alter the rectangle without calling itself.
    std::function<void()> onSet;
};

// Fixture for the panels that edit a selection. It counts beeps in place of sounding them and
// starts with the microphone unmuted, since the mute preference outlives a single test.
class Panels : public ::testing::Test {
protected:
    void SetUp() override {
        ControlFormatterErrorHandler::setBeepHandler([this] { ++beeps; });
        auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
        shared.setBool(false, QLatin1String(keySharedPref_MuteAudio));
    }
    // The handler installed in SetUp captures this fixture, so it has to go before the fixture
    // does; a later beep would otherwise write to a destroyed counter.
    void TearDown() override { ControlFormatterErrorHandler::setBeepHandler({}); }
    // Enters a text as a user would finish it. setText alone does not emit editingFinished, so the
    // signal is emitted by hand; without it the panel would not take the number over.
    void type(QLineEdit* field, const QString& text) {
        field->setText(text);
        emit field->editingFinished();
    }
    int beeps = 0;
};

// The rule is a plain function of a rectangle, a minimum size and the screens, so it is checked
// here without a panel.
TEST_F(Panels, TheVideoRuleKeepsTheRectangleOnOneScreenAtLeastTheMinimumAndItsWidthEven) {
    // Worked numbers: 640.7 is cut to 640, which is even and stays, while the height keeps its
    // 480.5. The rectangle from x = 1300 to 1900 has 140 points of width on the first screen and
    // 460 on the second, so it moves to 1440. At x = 99 a width of 1341 ends exactly at 1440;
    // rounding up to 1342 would end at 1441, so it becomes 1340. At the right edge 799 + 642 is
    // 1441 as well, hence 640.
    struct Case {
        const char* what;
        QRectF given;
        QRectF expected;
    } cases[] = {
        {"an odd width is rounded up", QRectF(100, 100, 641, 480), QRectF(100, 100, 642, 480)},
        {"a fraction is cut first", QRectF(100, 100, 640.7, 480.5), QRectF(100, 100, 640, 480.5)},
        {"below the minimum", QRectF(100, 100, 10, 5), QRectF(100, 100, 32, 24)},
        {"larger than its screen: cut and moved onto it", QRectF(-50, 100, 1500, 1000),
         QRectF(0, 0, 1440, 900)},
        {"the screen of the largest overlap", QRectF(1300, 100, 600, 400),
         QRectF(1440, 100, 600, 400)},
        {"up would pass the screen: down instead", QRectF(99, 100, 1341, 480),
         QRectF(99, 100, 1340, 480)},
        {"an odd width at the right edge", QRectF(1440 - 641, 0, 641, 480),
         QRectF(1440 - 641, 0, 640, 480)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DimensionsRules::videoRule(c.given, 32, 24, kTwoScreens), c.expected);
    }
    // A tie goes to the later screen.
    EXPECT_EQ(
        DimensionsRules::greatestIntersectingScreen(QRectF(1340, 100, 200, 100), kTwoScreens)->id,
        2u);
    // This rectangle touches neither screen, so both overlaps are empty and equal. The tie rule
    // then applies again: the later screen is the answer, and there is a result to read an id
    // from.
    EXPECT_EQ(
        DimensionsRules::greatestIntersectingScreen(QRectF(5000, 5000, 10, 10), kTwoScreens)->id,
        2u);
}

// Follows a typed number from the field to the selector's rectangle and back into the field, which
// shows the value really taken and not the one typed.
TEST_F(Panels, TheSizeFieldsResizeTheSelectionAndBeepAtWhatTheyCannotTake) {
    FakeSelector selector;
    DimensionsController panel(kTwoScreens);
    panel.setApplyVideoConstraints(true);
    panel.setDelegate(&selector);
    // Showing is what fills the fields from the selector's rectangle, so the delegate has to be
    // set before it.
    panel.willShowWindow();
    EXPECT_EQ(panel.widthField()->text(), QStringLiteral("640"));

    type(panel.widthField(), QStringLiteral("641"));
    EXPECT_EQ(selector.rect, QRectF(100, 100, 642, 480));
    EXPECT_EQ(panel.widthField()->text(), QStringLiteral("642"));
    // Rounding 641 up to 642 for the video rule counts as a normal adjustment, so there is no
    // beep. A beep is kept for input that is no number or is out of range.
    EXPECT_EQ(beeps, 0);

    // The cases share one panel and build on one another, so their order matters: the size goes
    // from 642 x 480 to 642 x 1, then 1440 x 1, then 1440 x 900. Reordering them changes the
    // expected sizes.
    struct Case {
        const char* what;
        QLineEdit* field;
        const char* typed;
        const char* shown;
        QSizeF size;
    } cases[] = {
        {"no number: the width comes back", panel.widthField(), "abc", "642", QSizeF(642, 480)},
        {"zero: the minimum, never below 1", panel.heightField(), "0", "1", QSizeF(642, 1)},
        {"wider than the screen: the screen's width", panel.widthField(), "5000", "1440",
         QSizeF(1440, 1)},
        {"taller than the screen: the screen's height", panel.heightField(), "2000", "900",
         QSizeF(1440, 900)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Comparing with the count before the entry shows that one bad entry beeps exactly once,
        // whatever the earlier cases added.
        const int before = beeps;
        type(c.field, QString::fromLatin1(c.typed));
        EXPECT_EQ(beeps, before + 1);
        EXPECT_EQ(c.field->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(selector.rect.size(), c.size);
    }
    // With its corner still at (100, 100), a rectangle of 1440 x 900 would reach (1540, 1000), so
    // both coordinates had to fall to 0 to keep it on the first screen.
    EXPECT_EQ(selector.rect.topLeft(), QPointF(0, 0)) << "moved back onto its screen";

    // The up arrow adds one at once (and the video rule keeps the width even).
    selector.rect = QRectF(100, 100, 640, 480);
    // The rectangle was written behind the panel's back, so the panel is shown again to read it.
    // Otherwise the arrow would count up from the 1440 and 900 left in the fields.
    panel.willShowWindow();
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(panel.heightField(), &up);
    // The evenness rule is for the width only: the height goes from 480 to 481 and stays odd.
    EXPECT_EQ(selector.rect, QRectF(100, 100, 640, 481));
    QApplication::sendEvent(panel.widthField(), &up);
    // One up from 640 is 641, which the video rule rounds to 642, so here a single key press moves
    // the width by two.
    EXPECT_EQ(selector.rect, QRectF(100, 100, 642, 481));
}

// A field that takes the focus selects its whole number at the next turn, after what placed
// its cursor; digits typed before that turn (quick keys after a Tab come in one batch) stay as
// typed and are not selected for the next digit to overwrite.
TEST_F(Panels, DigitsTypedBeforeAFieldsNumberIsSelectedStayAsTyped) {
    FakeSelector selector;
    DimensionsController panel(kTwoScreens);
    panel.setDelegate(&selector);
    panel.willShowWindow();
    QLineEdit* field = panel.heightField();
    // Events are sent straight to the field and handled before the call returns, so several keys
    // can arrive without a turn of the event loop between them. The key code is counted from
    // Key_0, which holds because Qt numbers the digit keys consecutively.
    const auto typeKey = [&](char digit) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (digit - '0'), Qt::NoModifier,
                        QString(QLatin1Char(digit)));
        QApplication::sendEvent(field, &press);
    };
    // The mouse is given as the reason because a QLineEdit selects its text by itself when the
    // focus comes by Tab. With the mouse, a selection seen later comes from the panel's own code.
    const auto focusIn = [&] {
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(field, &in);
    };

    // Untouched, the number is selected whole once the turn is over.
    focusIn();
    // Clears whatever is selected already, so that the selection found after the next turn must
    // have been made in that turn.
    field->deselect();
    QCoreApplication::processEvents();
    EXPECT_EQ(field->selectedText(), QStringLiteral("480"));

    // Typed over at once, then the turn: the typed digit stays, and the next ones follow it.
    focusIn();
    // Selecting the old number makes the first digit replace it, leaving "1" in the field while
    // the panel's own selection is still waiting for the event loop.
    field->selectAll();
    typeKey('1');
    QCoreApplication::processEvents();
    EXPECT_TRUE(field->selectedText().isEmpty()) << field->selectedText().toStdString();
    typeKey('2');
    typeKey('0');
    // Had the late selection marked the "1", the "2" would have replaced it and the field would
    // end as "20".
    EXPECT_EQ(field->text(), QStringLiteral("120"));
}

TEST_F(Panels,
       WithoutTheVideoRuleARectangleOverTwoScreensStaysAsTypedUnlessACornerIsOffEveryScreen) {
    FakeSelector selector;
    // Runs from x = 1300 to 1600 and so lies over both screens, which the plain image rule allows.
    // setApplyVideoConstraints is left uncalled for that reason.
    selector.rect = QRectF(1300, 100, 300, 200);
    DimensionsController panel(kTwoScreens);
    panel.setDelegate(&selector);
    panel.willShowWindow();
    type(panel.widthField(), QStringLiteral("301"));
    EXPECT_EQ(selector.rect, QRectF(1300, 100, 301, 200));
    type(panel.heightField(), QStringLiteral("700"));
    // The upper edge is at 100 + 700 = 800, still below the first screen's 900, so the left
    // corners are on the first screen and the right ones, at x = 1601, on the second.
    EXPECT_EQ(selector.rect, QRectF(1300, 100, 301, 700)) << "each corner lies on some screen";
    // A height of 900 lifts the upper edge to 1000. The overlap is then 140 x 800 = 112000 with
    // the first screen and 161 x 900 = 144900 with the second, so the rectangle moves to the
    // second screen at x = 1440. The video rule also rounds the width, from 301 to 302.
    type(panel.heightField(), QStringLiteral("900"));
    // The top-left corner (1300, 1000) is on no screen: the video rule places it.
    EXPECT_EQ(selector.rect, QRectF(1440, 100, 302, 900));
}

// Setting the rectangle can show the panel again, and showing can set the rectangle again. The
// panel counts how deep this goes and gives up at a limit, as unlimited nesting would exhaust the
// stack.
TEST_F(Panels, ARunawayNestingOfShowingIsLoggedAndTheHelperLivesOn) {
    FakeSelector selector;
    DimensionsController panel(kTwoScreens);
    panel.setApplyVideoConstraints(true);
    panel.setDelegate(&selector);
    // Every change of the rectangle shows the panel again, with a rectangle the rule changes.
    selector.onSet = [&] {
        // Adding one keeps the width odd, so the rule never settles: 641 becomes 642, the hook
        // makes it 643, the rule 644, and so on until the panel stops.
        selector.rect.setWidth(selector.rect.width() + 1);
        panel.willShowWindow();
    };
    // The start has to be odd too. With an even width inside the screen the rule would change
    // nothing, and the hook would not run at all.
    selector.rect = QRectF(100, 100, 641, 480);
    TestSupport::LogCapture log;
    panel.willShowWindow();
    EXPECT_TRUE(
        log.contains(QStringLiteral("BUG: DimensionController bailing due to recursion...")));
    EXPECT_TRUE(log.contains(QStringLiteral("    MODE = VIDEO")));
    EXPECT_EQ(beeps, 3);
    // The count goes back to zero as the nested calls return, so one runaway does not stop later
    // showings from working.
    EXPECT_EQ(panel.recursionCount(), 0);
}

// Covers both meanings of the redo button: with no choice panel set it asks the selector to select
// again, and with one set it puts that panel back.
TEST_F(Panels, TheVideoPanelRecordsRestartsCancelsAndGoesBackToTheChoiceItCameFrom) {
    FakeSelector selector;
    VideoSelectionViewController panel(QString(), kTwoScreens);
    // The selection places a panel not shown yet by this size.
    EXPECT_EQ(panel.windowFrame().size(), QSizeF(VideoSelectionViewController::kPanelSize));
    panel.setDelegate(&selector);
    panel.recordButton()->click();
    panel.redoButton()->click();
    panel.cancelButton()->click();
    EXPECT_EQ(selector.calls, (QStringList{QStringLiteral("select"), QStringLiteral("redo"),
                                           QStringLiteral("cancel")}));
    // Once the countdown has begun the selection can no longer be recorded or cancelled from this
    // panel. setupInitialState undoes this, so a panel shown a second time has to pass through it.
    panel.countDownStarted();
    EXPECT_FALSE(panel.recordButton()->isEnabled());
    EXPECT_FALSE(panel.cancelButton()->isEnabled());
    panel.setupInitialState();
    EXPECT_TRUE(panel.recordButton()->isEnabled());

    // The way back takes a panel that can act as post controller, so a bare size panel is enough
    // here in place of the full choice panel.
    DimensionsController choice(kTwoScreens);
    panel.setCaptureChoicePanel(&choice);
    selector.calls.clear();
    // Set to true first, so that the check below shows that going back really clears the flag.
    selector.options->videoMode = true;
    panel.redoButton()->click();
    // The list holds the swap and no "redo": going back to the choice changes the panel but does
    // not start the selection anew.
    EXPECT_EQ(selector.calls, QStringList{QStringLiteral("post controller")});
    EXPECT_EQ(selector.post, &choice);
    EXPECT_FALSE(selector.options->videoMode);
    EXPECT_EQ(selector.rect, QRectF(100, 100, 640, 480)) << "the selection stays";
}

// An audio source with a constant level that counts how often monitoring is started and stopped,
// so an unbalanced start or stop shows as a wrong count.
struct FixedLevel : AudioLevelProtocol {
    void startMonitoringAudioLevel() override { ++starts; }
    void stopMonitoringAudioLevel() override { ++stops; }
    float peakAudioLevel() const override { return level; }
    // So far below the microphone's -20 that the meter reading checked in the test can only be the
    // microphone's.
    float peakSystemAudioLevel() const override { return -1000000.0f; }
    float level = -20;
    int starts = 0;
    int stops = 0;
};

TEST_F(Panels, TheMeterFollowsTheMicrophoneAndTheMuteToggleSilencesItWithItsTooltip) {
    // Declared before the panel that is given it, so the clock is destroyed after the panel and
    // its timers.
    Platform::ManualClock clock;
    FakeSelector selector;
    FixedLevel source;
    VideoSelectionViewController panel(QString(), kTwoScreens, clock);
    panel.setAudioLevelDelegate(&source);
    panel.setDelegate(&selector);
    panel.willShowWindow();
    panel.show();
    // The meter does not start with the panel but a little later: it is still off at 499 ms and on
    // at 550 ms, so its delay ends somewhere between the two.
    clock.advance(499ms);
    EXPECT_FALSE(panel.isMeterRunning());
    clock.advance(51ms);
    EXPECT_TRUE(panel.isMeterRunning());
    EXPECT_EQ(source.starts, 1);
    EXPECT_EQ(panel.audioLevelIndicator()->doubleValue(), -20);
    // The microphones' pop-up beside the meter is the arrow of the capture window's.
    EXPECT_TRUE(qobject_cast<AudioInputPopUpButton*>(panel.audioPopup()));

    // One click has several effects that must agree: the stored preference, the options the
    // recording starts with, the look of the toggle, its tooltip and the monitoring, which stops.
    panel.muteToggleButton()->click();
    EXPECT_TRUE(VistrelSharedUserDefaults::standardUserDefaults().boolForKey(
        QLatin1String(keySharedPref_MuteAudio)));
    EXPECT_TRUE(selector.options->muted) << "the recording starts muted";
    EXPECT_TRUE(panel.muteToggleButton()->isChecked());
    EXPECT_EQ(panel.muteToolTip(), QStringLiteral("Unmute Microphone"));
    EXPECT_EQ(source.stops, 1);
    // The second click unmutes again, so the tooltip names the next possible action and not the
    // present state.
    panel.muteToggleButton()->click();
    EXPECT_EQ(panel.muteToolTip(), QStringLiteral("Mute Microphone"));

    // Hiding has to stop the meter's timer, or it would go on reading levels for a panel nobody
    // sees.
    panel.willHideWindow();
    EXPECT_FALSE(panel.isMeterRunning());
    // Without the sound server's monitor there is no system audio to record.
    EXPECT_FALSE(VistrelSharedUserDefaults::standardUserDefaults().boolForKey(
        QLatin1String(keySharedPref_SystemAudioEnabled)));
    EXPECT_FALSE(panel.systemAudioButton()->isEnabled());
}

// The microphone's toggle is checked while muted, the system sound's while recorded; both
// look pressed exactly while their sound is recorded, so that they read alike side by side.
TEST(RecordingPanelToggles, EachSoundToggleLooksPressedExactlyWhileItsSoundIsRecorded) {
    using W = AudioSourceToggle::WhenChecked;
    // Renders a toggle into an image without showing it. Text and size are fixed, so two images
    // can differ only through what the toggle means and whether it is checked.
    const auto picture = [](W meaning, bool checked) {
        AudioSourceToggle toggle(meaning);
        toggle.setText(QStringLiteral("Mic"));
        toggle.resize(40, 26);
        toggle.setChecked(checked);
        return toggle.grab().toImage();
    };
    const struct Case {
        const char* name;
        W meaning;
        bool checked;
        bool records;
    } cases[] = {
        {"microphone live", W::Mutes, false, true},
        {"microphone muted", W::Mutes, true, false},
        {"system sound on", W::Records, true, true},
        {"system sound off", W::Records, false, false},
    };
    const QImage recorded = picture(W::Records, true);
    const QImage silent = picture(W::Records, false);
    // Comes before the loop on purpose: if the two references were the same picture, the
    // comparisons below would hold for a toggle that never changes its look.
    ASSERT_NE(recorded, silent) << "on and off must look different";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A second toggle is needed here because picture() keeps its own and gives back only the
        // image.
        AudioSourceToggle toggle(c.meaning);
        toggle.setChecked(c.checked);
        EXPECT_EQ(toggle.records(), c.records);
        EXPECT_EQ(picture(c.meaning, c.checked), c.records ? recorded : silent);
    }
    // The panel's own toggles are of these kinds: muting turns the microphone's look off.
    Platform::ManualClock clock;
    VideoSelectionViewController panel(QString(), kTwoScreens, clock);
    // This test does not use the fixture, so the preference may hold either value. The toggle is
    // compared with the preference itself: it records exactly when the mute preference is false.
    EXPECT_TRUE(panel.muteToggleButton()->records() !=
                VistrelSharedUserDefaults::standardUserDefaults().boolForKey(
                    QLatin1String(keySharedPref_MuteAudio)));
    // Here the preference has the opposite sense from muting, so a value of true means recorded
    // and the two sides are compared for equality.
    EXPECT_EQ(panel.systemAudioButton()->records(),
              VistrelSharedUserDefaults::standardUserDefaults().boolForKey(
                  QLatin1String(keySharedPref_SystemAudioEnabled)));
#ifdef VISTREL_SCREENSHOT_DIR
    // The two toggles as the panel has them: the microphone muted with the system sound off,
    // then both on (as with a monitor source), in both themes.
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    // The panel is never shown and so never laid out by a window system. It gets a size by hand,
    // its own hint but no less than 380 x 80, before it is drawn.
    panel.resize(panel.sizeHint().expandedTo(QSize(380, 80)));
    for (const char* theme : {"Light", "Dark"}) {
        KRKThemeManager::sharedInstance().setThemeKey(QString::fromLatin1(theme));
        for (const bool muted : {true, false}) {
            panel.muteToggleButton()->setChecked(muted);
            // Enabled by hand, since without a monitor of the sound server the button is disabled
            // and would be drawn dim in both pictures.
            panel.systemAudioButton()->setEnabled(true);
            panel.systemAudioButton()->setChecked(!muted);
            // Lets pending style and layout work from the theme and state changes happen before
            // the picture is taken.
            QApplication::processEvents();
            panel.grab().save(
                QStringLiteral(VISTREL_SCREENSHOT_DIR "/recording-sound-toggles-%1-%2.png")
                    .arg(muted ? QStringLiteral("mic-muted") : QStringLiteral("both-on"),
                         QString::fromLatin1(theme).toLower()));
        }
    }
    // The theme belongs to a shared manager and not to this panel, so it is set to Light again;
    // otherwise later tests would draw in the last theme of the loop.
    KRKThemeManager::sharedInstance().setThemeKey(QStringLiteral("Light"));
#endif
}

// Both ends go into one list, so a test can tell which phase finished and in what order.
struct CountdownEnds : VideoCountdownDelegate {
    void videoCountdownWaitFinished() override { calls << QStringLiteral("dots ended"); }
    void videoCountdownFinished() override { calls << QStringLiteral("numbers ended"); }
    QStringList calls;
};

// The size of the recorded rectangle picks a mode, and the mode picks the text sizes. Three modes
// have fixed sizes, while in the fourth the text is fitted to the rectangle.
TEST(RecordingCountdown, TheTextSizeFollowsTheRectangleAndSmallOnesAreFitted) {
    // Modes 1 and 2 use the same sizes, 72 for the numbers and 30 for the dots. The last two rows
    // reach mode 3 in different ways, one by a width of 50 and the other by a height of 63, so
    // fitting is tried against both limits.
    struct Case {
        QSizeF size;
        quint32 mode;
        int numbers; // 0: fitted
        int dots;
    } cases[] = {
        {QSizeF(800, 600), 0, 220, 102}, {QSizeF(300, 200), 1, 72, 30},
        {QSizeF(189, 300), 2, 72, 30},   {QSizeF(50, 400), 3, 0, 0},
        {QSizeF(400, 63), 3, 0, 0},
    };
    Platform::ManualClock clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.width());
        EXPECT_EQ(VideoCountdownController::determineWindowSizeWithRect(c.size), c.mode);
        CountdownEnds ends;
        VideoCountdownController countdown(&ends, {}, clock);
        countdown.showCentredIn(QRectF(QPointF(100, 100), c.size));
        // The countdown window covers the rectangle exactly, so centred text in it is centred in
        // the recording too.
        EXPECT_EQ(countdown.window()->size(), c.size.toSize());
        EXPECT_TRUE(countdown.window()->windowFlags() & Qt::WindowTransparentForInput)
            << "clicks go through";
        countdown.startWaitingAnimation();
        const int dots = countdown.countdownView()->currentFontSize();
        // The same controller is used for both phases, so the dots are closed before the numbers
        // start and their font size is read on its own.
        countdown.close();
        countdown.startCountdownAnimation();
        const int numbers = countdown.countdownView()->currentFontSize();
        if (c.numbers) {
            EXPECT_EQ(numbers, c.numbers);
            EXPECT_EQ(dots, c.dots);
        } else {
            // Fitted: "3" and 7 points fit, and the size one step up did not.
            const auto fits = [&](int size, const QString& text) {
                // Measures the text in the countdown's own font. Width and height must each leave
                // 7 points free: in the rectangle 400 x 63 the text may be at most 56 points high.
                const QSizeF m = QFontMetricsF(VideoCountdownView::countdownFont(size))
                                     .size(Qt::TextSingleLine, text);
                return m.width() + 7 <= c.size.width() && m.height() + 7 <= c.size.height();
            };
            EXPECT_GT(numbers, 0);
            // Fitting yields a size smaller than the 220 of large rectangles and larger than zero,
            // so there is something to see even in a narrow strip.
            EXPECT_LT(numbers, 220);
            EXPECT_TRUE(fits(numbers, QStringLiteral("3")));
            EXPECT_LE(dots, 220);
            EXPECT_TRUE(fits(dots, QStringLiteral("...")));
        }
        countdown.close();
    }
    CountdownEnds ends;
    VideoCountdownController large(&ends, {}, clock);
    large.showCentredIn(QRectF(0, 0, 800, 600));
    large.startWaitingAnimation();
    EXPECT_EQ(large.countdownView()->verticalScale(), 1.2)
        << "the dots sit higher in a large rectangle";
}

// The two phases are started separately. The end of the dots is reported to the delegate and does
// not start the numbers by itself, which is why the test makes that call.
TEST(RecordingCountdown, TheDotsTakeTwoSecondsTheNumbersThreeAndACameraSwitchStartsThemAgain) {
    Platform::ManualClock clock;
    CountdownEnds ends;
    VideoCountdownController countdown(&ends, {}, clock);
    countdown.showCentredIn(QRectF(100, 100, 640, 480));
    countdown.startWaitingAnimation();
    // The waiting text starts empty and gains a dot every 500 ms, so the third dot appears at 1500
    // ms. It is shown for another 500 ms before the end is reported at 2000 ms.
    QStringList shown{countdown.countdownView()->currentText()};
    for (int i = 0; i < 3; ++i) {
        clock.advance(500ms);
        shown << countdown.countdownView()->currentText();
    }
    EXPECT_EQ(shown, (QStringList{QString(), QStringLiteral("."), QStringLiteral(".."),
                                  QStringLiteral("...")}));
    EXPECT_TRUE(countdown.isWaiting());
    EXPECT_FALSE(countdown.isCountingDown());
    clock.advance(500ms);
    EXPECT_EQ(ends.calls, QStringList{QStringLiteral("dots ended")});

    countdown.startCountdownAnimation();
    EXPECT_EQ(countdown.countdownView()->currentText(), QStringLiteral("3"));
    EXPECT_TRUE(countdown.isCountingDown());
    // Halfway through the second number, 1500 ms after the start, so a restart has a running phase
    // to interrupt.
    clock.advance(1500ms);
    EXPECT_EQ(countdown.countdownView()->currentText(), QStringLiteral("2"));
    countdown.restartCountdown();
    EXPECT_EQ(countdown.countdownView()->currentText(), QStringLiteral("3"));
    // Counts from the restart. The first count would have ended 1500 ms after it, so a list that
    // still holds one entry at 2999 ms shows that the old timer is gone; the next millisecond
    // completes the full three seconds.
    clock.advance(2999ms);
    EXPECT_EQ(ends.calls.size(), 1);
    clock.advance(1ms);
    EXPECT_EQ(ends.calls.last(), QStringLiteral("numbers ended"));
    EXPECT_FALSE(countdown.isCountingDown());
}

// What waits for the countdown's first picture (the recorder's start, which holds the main
// thread) runs after the window's first paint, once; a window that never paints holds it up
// for the limit only.
TEST(RecordingCountdown, WhatWaitsForTheFirstNumberRunsOnceAfterTheFirstPaintOrTheLimit) {
    Platform::ManualClock clock;
    CountdownEnds ends;
    VideoCountdownController shown(&ends, {}, clock);
    shown.showCentredIn(QRectF(100, 100, 640, 480));
    shown.startCountdownAnimation();
    int ran = 0;
    // The callback is registered after the count has started but before the event loop has turned,
    // so the window has had no chance to paint yet.
    shown.whenShown([&] { ++ran; });
    EXPECT_EQ(ran, 0) << "nothing is on the screen yet";
    // Painting needs the real event loop, so this waits in real time, up to 10 s. The manual clock
    // stands still meanwhile, so it must be the paint that runs the callback and not the time
    // limit.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return ran > 0;
        },
        10s));
    // Passes the time limit after the callback has run, to show that the two triggers do not both
    // fire it.
    clock.advance(VideoCountdownController::kFirstPaintLimit);
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 1);
    shown.whenShown([&] { ++ran; });
    EXPECT_EQ(ran, 2) << "painted already: at once";

    // This window is never shown and gets no paint, so the limit alone can release what waits. It
    // does so exactly at kFirstPaintLimit and not one millisecond earlier.
    VideoCountdownController hidden(&ends, {}, clock);
    int waited = 0;
    hidden.whenShown([&] { ++waited; });
    clock.advance(VideoCountdownController::kFirstPaintLimit - 1ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(waited, 0);
    clock.advance(1ms);
    EXPECT_EQ(waited, 1);
}

// The frame is built of separate windows around the rectangle, none of them over it, so the band
// does not get into the recorded picture.
TEST(RecordingFrame, TheBandLiesThirtyPointsAroundTheRectangleWithItsLineTouchingTheEdgeOutside) {
    const QRectF recorded(100, 100, 640, 480);
    VideoFrameWindow frame(recorded);
    // Thirty points are added on each side: 100 - 30 = 70 for the origin, 640 + 60 = 700 for the
    // width and 480 + 60 = 540 for the height.
    EXPECT_EQ(frame.windowFrame(), QRectF(70, 70, 700, 540));
    // Position 1 is the piece above the rectangle: its y of 580 is the upper edge, 100 + 480.
    // Position 6 is the lower left corner, as its origin is that of the whole band.
    EXPECT_EQ(VideoFrameWindow::frameForPosition(1, recorded), QRectF(100, 580, 640, 30));
    EXPECT_EQ(VideoFrameWindow::frameForPosition(6, recorded), QRectF(70, 70, 30, 30));
    ASSERT_EQ(frame.pieces().size(), 8);
    for (VideoFrameView* piece : frame.pieces()) {
        SCOPED_TRACE(piece->position());
        EXPECT_TRUE(piece->windowFlags() & Qt::WindowTransparentForInput);
        EXPECT_FALSE(piece->pieceFrame().intersects(recorded)) << "wholly outside";
        const QRect line = piece->lineRect();
        // A piece with both a side and a top value lies diagonally off the rectangle. It touches
        // no edge, so its line is empty and the checks on the line are skipped.
        const bool corner = piece->sideValue() != 0 && piece->topValue() != 0;
        EXPECT_EQ(line.isEmpty(), corner);
        if (corner)
            continue;
        EXPECT_EQ(std::min(line.width(), line.height()), 1) << "one point wide";
        // The line's row or column, in y-up points, is the one next to the rectangle.
        const QRectF f = piece->pieceFrame();
        // The line is given in the widget's own coordinates, where y grows downwards, and is
        // turned over here. For the piece above, row 29 of 30 gives 580 + 30 - 29 - 1 = 580, right
        // at the upper edge of the rectangle.
        const QRectF lineUp(f.x() + line.x(), f.y() + f.height() - line.y() - line.height(),
                            line.width(), line.height());
        // Grown by one point the line reaches into the rectangle, and as it stands it does not.
        // Together the two checks pin it to the row or column next to the edge.
        EXPECT_TRUE(lineUp.adjusted(-1, -1, 1, 1).intersects(recorded));
        EXPECT_FALSE(lineUp.intersects(recorded));
    }
}

// A recorder that only takes notes. Pausing and resuming do not change running, so a test has to
// set it before the next click if the controls are to see the new state.
struct FakeRecording : RecordingControlsDelegate {
    bool isRecordingRunning() const override { return running; }
    void pauseRecording() override { calls << QStringLiteral("pause"); }
    void resumeRecording() override { calls << QStringLiteral("resume"); }
    void stopRecording() override { calls << QStringLiteral("stop"); }
    void redoRecording() override { calls << QStringLiteral("redo"); }
    void cancelRecording() override { calls << QStringLiteral("cancel"); }
    // The flag is written as a number, so switching the camera on reads "webcam 1" and switching
    // it off "webcam 0".
    void webcamSwitched(bool on) override { calls << QStringLiteral("webcam %1").arg(on); }
    void recordingWindowSwitched() override { calls << QStringLiteral("switched"); }
    double duration() const override { return seconds; }
    double peakAudioLevel() const override { return -10; }
    double peakSystemAudioLevel() const override { return -30; }
    bool running = true;
    double seconds = 0;
    QStringList calls;
};

// Positions are computed by a function that needs no window. It gives back a null rectangle when
// no place outside the recording is left, and reports through its last argument whether that is
// so.
TEST(RecordingControls, ThePanelGoesBesideTheRecordingOntoAFreeScreenOrIntoTheCorner) {
    const QList<Platform::ScreenInfo> one{screen(1, QRectF(0, 0, 1440, 900))};
    const QRectF band(70, 70, 700, 540);
    // Starts as true, so the first check for false shows that the function writes the flag even
    // when a free place exists.
    bool fullscreen = true;
    // Beside the rectangle: where the selection panel was.
    EXPECT_EQ(VideoCaptureHUDController::figureOutPosition(
                  QRectF(100, 100, 640, 480), QRectF(400, 20, 380, 104), band, one, &fullscreen),
              QRectF(400, 20, 380, 104));
    EXPECT_FALSE(fullscreen);
    // Level with the rectangle's bottom and right of it: moved off the band.
    EXPECT_EQ(VideoCaptureHUDController::figureOutPosition(
                  QRectF(100, 100, 640, 480), QRectF(760, 100, 380, 104), band, one, &fullscreen),
              QRectF(770, 100, 380, 104));
    // The mirrored case: the panel ends at 100 + 380 = 480, ten points past the band's left edge
    // at 470, so it moves left to 470 - 380 = 90. In the case before, the band ended at 70 + 700 =
    // 770, and that became the panel's x.
    EXPECT_EQ(VideoCaptureHUDController::figureOutPosition(
                  QRectF(500, 100, 640, 480), QRectF(100, 100, 380, 104), QRectF(470, 70, 700, 540),
                  one, &fullscreen),
              QRectF(90, 100, 380, 104));
    // The only screen recorded whole, the selection panel inside: the corner.
    EXPECT_TRUE(VideoCaptureHUDController::figureOutPosition(
                    QRectF(0, 0, 1440, 900), QRectF(500, 400, 380, 104),
                    QRectF(-30, -30, 1500, 960), one, &fullscreen)
                    .isNull());
    EXPECT_TRUE(fullscreen);
    // Two screens: centred on the other.
    EXPECT_EQ(VideoCaptureHUDController::figureOutPosition(
                  QRectF(0, 0, 1440, 900), QRectF(500, 400, 380, 104), QRectF(-30, -30, 1500, 960),
                  kTwoScreens, &fullscreen),
              QRectF(1440 + 450, 460, 380, 104));
    // On the second screen the panel is centred both ways: (1280 - 380) / 2 = 450 is added to
    // 1440, and (1024 - 104) / 2 = 460 is the y. With a screen to spare the recording does not
    // count as fullscreen.
    EXPECT_FALSE(fullscreen);
}

// Follows the controls through a whole recording with room to spare, where they stay in place and
// nothing has to wait for an animation.
TEST(RecordingControls, TheControlsCountDownRecordPauseAndShowTheElapsedTime) {
    Platform::ManualClock clock;
    FakeRecording recording;
    VideoCaptureHUDController hud(QRectF(100, 300, 640, 480), QRectF(400, 190, 380, 104),
                                  &recording, kTwoScreens, clock);
    hud.show();
    EXPECT_TRUE(hud.isVisible());
    EXPECT_FALSE(hud.recordButton()->isEnabled()) << "nothing to pause while counting down";
    EXPECT_FALSE(hud.stopButton()->isEnabled());
    EXPECT_EQ(hud.counterText(), QStringLiteral("00:00:00"));
    bool started = false;
    hud.countDownEnded([&] { started = true; });
    // The completion has run before countDownEnded returned. With a free place for the controls
    // there is no move to wait for, unlike in the fullscreen case below.
    EXPECT_TRUE(started);
    EXPECT_TRUE(hud.stopButton()->isEnabled());
    // 3723.9 seconds are one hour, two minutes and 3.9 seconds. The fraction is cut and not
    // rounded, so the counter shows 3 and not 4 seconds.
    recording.seconds = 3723.9;
    clock.advance(1000ms);
    EXPECT_EQ(hud.counterText(), QStringLiteral("01:02:03"));

    hud.recordButton()->click();
    // The button's text does not follow from the click alone. It changes when the recorder reports
    // the pause through this call, which also accepts an empty completion.
    hud.displayResumeWithCompletion({});
    EXPECT_EQ(hud.recordButton()->text(), QStringLiteral("Resume"));
    // The button asks the delegate whether the recording runs and then pauses or resumes, so the
    // fake has to say it has stopped for the second click to resume.
    recording.running = false;
    hud.recordButton()->click();
    hud.stopButton()->click();
    hud.redoButton()->click();
    hud.cancelButton()->click();
    EXPECT_EQ(recording.calls, (QStringList{QStringLiteral("pause"), QStringLiteral("resume"),
                                            QStringLiteral("stop"), QStringLiteral("redo"),
                                            QStringLiteral("cancel")}));
    // The system's sound taken by another program: its toggle goes dim.
    hud.systemAudioButton()->setEnabled(true); // as with a monitor source
    // The button was enabled by hand just before, so finding it disabled is the effect of this
    // call and not of a missing monitor source.
    hud.systemAudioInUse();
    EXPECT_FALSE(hud.systemAudioButton()->isEnabled());
    // Hidden from the tray it fades out in place in 0.25 s, and comes back to the same frame.
    const QRectF frame = hud.windowFrame();
    hud.hideRecorderHUD();
    EXPECT_TRUE(hud.isAnimating());
    // One step into the fade the controls already report themselves as not visible while the
    // animation still runs: isVisible tells where they are heading, not what is on the screen.
    clock.advance(VideoCaptureHUDController::kAnimationStep);
    EXPECT_FALSE(hud.isVisible()) << "fading out";
    clock.advance(VideoCaptureHUDController::kAnimationDuration);
    EXPECT_FALSE(hud.isAnimating());
    // The qualified call bypasses the controls' own isVisible and asks the widget itself, which is
    // really hidden once the fade is over.
    EXPECT_FALSE(hud.QWidget::isVisible());
    hud.showRecorderHUD();
    EXPECT_FALSE(hud.isVisible()) << "fading in";
    clock.advance(VideoCaptureHUDController::kAnimationDuration);
    EXPECT_TRUE(hud.isVisible());
    EXPECT_EQ(hud.windowFrame(), frame);
    EXPECT_FALSE(hud.fullscreenRecordingController()->isVisible())
        << "a free screen needs no corner panel";
    hud.hide();
    EXPECT_FALSE(hud.isVisible());
}

// When the only screen is recorded whole, the controls would be in the picture. They shrink away
// after the countdown, and the start of the recording is held back until they have gone.
TEST(RecordingControls, WithNoFreeScreenTheRecordingStartsOnceThePanelLeftForTheCorner) {
    Platform::ManualClock clock;
    FakeRecording recording;
    const QList<Platform::ScreenInfo> one{screen(1, QRectF(0, 0, 1440, 900))};
    VideoCaptureHUDController hud(QRectF(0, 0, 1440, 900), QRectF(500, 400, 380, 104), &recording,
                                  one, clock);
    hud.show();
    EXPECT_TRUE(hud.isFullscreenOnOneMonitor());
    EXPECT_TRUE(hud.isVisible()) << "where the selection panel was, during the countdown";
    bool started = false;
    hud.countDownEnded([&] { started = true; });
    EXPECT_FALSE(started) << "the recording waits for the panel to shrink into the corner";
    // Stops one step short of the full duration to show that the completion comes with the last
    // step and not before it.
    clock.advance(VideoCaptureHUDController::kAnimationDuration -
                  VideoCaptureHUDController::kAnimationStep);
    EXPECT_FALSE(started);
    clock.advance(VideoCaptureHUDController::kAnimationStep);
    EXPECT_TRUE(started);
    EXPECT_FALSE(hud.isVisible());
    // The recorder is told that the window was switched once the shrinking is over, even though no
    // button was pressed.
    EXPECT_EQ(recording.calls, QStringList{QStringLiteral("switched")});
    // A pause brings it back.
    hud.displayResumeWithCompletion({});
    clock.advance(VideoCaptureHUDController::kAnimationDuration);
    EXPECT_TRUE(hud.isVisible());
}

TEST(RecordingControls, TheCornerPanelStandsFifteenPointsInAndIsFaintUntilThePointerIsOverIt) {
    // Notes the clicks passed on by the corner panel. The camera's icon is left empty, as its
    // picture plays no part here.
    struct Delegate : FullscreenRecordingControlsDelegate {
        void fullscreenControlsPausePressed() override { calls << QStringLiteral("pause"); }
        void fullscreenControlsToggleWebcam() override { calls << QStringLiteral("webcam"); }
        QIcon fullscreenControlsWebcamButtonImage() const override { return QIcon(); }
        QStringList calls;
    } delegate;
    FullscreenRecordingControlsWindowController corner(&delegate);
    // Pause hidden before the first showing stays hidden then; shown, it shows.
    EXPECT_TRUE(corner.pauseHidden());
    const Platform::ScreenInfo main = screen(1, QRectF(0, 0, 1440, 900));
    // Showing the panel does not bring out a button that was hidden beforehand: Pause stays away
    // while the camera button shows.
    corner.displayOnScreen(main);
    EXPECT_FALSE(corner.pauseButton()->isVisible());
    EXPECT_TRUE(corner.webcamButton()->isVisible());
    corner.hide();
    corner.setPauseHidden(false);
    corner.setWebcamButtonHidden(true);
    corner.displayOnScreen(main);
    EXPECT_TRUE(corner.pauseButton()->isVisible());
    // A hidden camera button must take up no width, or the panel would keep a gap beside Pause.
    EXPECT_EQ(corner.webcamButton()->width(), 0);
    const QRectF frame = corner.windowFrame();
    // The panel stands in the lower right corner: its right edge is kInset short of 1440, and its
    // y is kInset above the screen's lower edge.
    EXPECT_EQ(frame.right(), 1440 - FullscreenRecordingControlsWindowController::kInset);
    EXPECT_EQ(frame.y(), FullscreenRecordingControlsWindowController::kInset);
    EXPECT_EQ(corner.windowOpacity(), FullscreenRecordingControlsWindowController::kFaintAlpha);
    // The events are sent by hand so that the opacity does not depend on where the real pointer
    // is. Entering makes the panel opaque and leaving makes it faint again.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&corner, &enter);
    EXPECT_EQ(corner.windowOpacity(), 1.0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&corner, &leave);
    EXPECT_EQ(corner.windowOpacity(), FullscreenRecordingControlsWindowController::kFaintAlpha);
    corner.pauseButton()->click();
    // The status says whether the camera is being recorded now, so true gives the text for
    // switching to the screen. Just the beginning of the tooltip is compared, up to the opening
    // bracket.
    corner.updateWebcamButtonTooltipForStatus(true);
    EXPECT_TRUE(corner.webcamButton()->toolTip().startsWith(QStringLiteral("Switch to screen (")));
    corner.updateWebcamButtonTooltipForStatus(false);
    EXPECT_TRUE(corner.webcamButton()->toolTip().startsWith(QStringLiteral("Switch to webcam (")));
    EXPECT_EQ(delegate.calls, QStringList{QStringLiteral("pause")});
}

TEST(RecordingControls,
     InTheCornerThePanelsPauseBringsTheControlsBackAndRecordSendsThemAwayBeforeResuming) {
    // The same course is run with the preference for the corner panel on and off. The second case
    // ends early, as the later steps need that panel.
    struct Case {
        bool showCornerPanel;
    } cases[] = {{true}, {false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.showCornerPanel);
        auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
        // Written before the controls are made, so they find the preference already in place.
        shared.setBool(c.showCornerPanel, QLatin1String(keySharedPref_ShowFullscreenControls));
        Platform::ManualClock clock;
        FakeRecording recording;
        const QList<Platform::ScreenInfo> one{screen(1, QRectF(0, 0, 1440, 900))};
        const QRectF selectionPanel(500, 400, 380, 104);
        VideoCaptureHUDController hud(QRectF(0, 0, 1440, 900), selectionPanel, &recording, one,
                                      clock);
        hud.show();
        FullscreenRecordingControlsWindowController* corner = hud.fullscreenRecordingController();
        // Shown with the controls, without Pause while counting down; or not at all when the
        // preference is off and no camera is shown.
        EXPECT_EQ(corner->isVisible(), c.showCornerPanel);
        EXPECT_TRUE(corner->pauseHidden());
        hud.countDownEnded({});
        EXPECT_FALSE(corner->pauseHidden());
        clock.advance(VideoCaptureHUDController::kAnimationDuration);
        EXPECT_FALSE(hud.QWidget::isVisible());
        if (!c.showCornerPanel) {
            // Into the top right of the screen, the corner panel never having been shown.
            EXPECT_FALSE(corner->isVisible());
            // With no corner panel to shrink into, the target is a rectangle of 10 x 10 starting
            // at the screen's upper right corner point (1440, 900).
            EXPECT_EQ(hud.fullscreenControlsLocationForMinimizing(), QRectF(1440, 900, 10, 10));
            continue;
        }
        // With the corner panel shown the controls shrink towards it, so the two origins must
        // agree.
        EXPECT_EQ(hud.fullscreenControlsLocationForMinimizing().topLeft(),
                  corner->windowFrame().topLeft());
        // Drops the "switched" noted while shrinking, so that the corner's Pause is the first
        // entry.
        recording.calls.clear();

        // The corner's Pause: paused, and the controls back where they were showing Resume.
        hud.fullscreenControlsPausePressed();
        // value(0) gives an empty string for an empty list, so a missing call fails the comparison
        // instead of reading past the end.
        EXPECT_EQ(recording.calls.value(0), QStringLiteral("pause"));
        recording.running = false;
        hud.displayResumeWithCompletion({});
        // The corner panel goes at once, before the controls have finished growing back, so the
        // two are not offered side by side.
        EXPECT_FALSE(corner->isVisible());
        clock.advance(VideoCaptureHUDController::kAnimationDuration);
        EXPECT_TRUE(hud.isVisible());
        EXPECT_EQ(hud.windowFrame(), selectionPanel);
        EXPECT_EQ(hud.recordButton()->text(), QStringLiteral("Resume"));
        // Record: the controls shrink away first, and the recording resumes then.
        recording.calls.clear();
        hud.recordButton()->click();
        // The corner panel is back as soon as Record is clicked, while the recorder hears nothing
        // until the shrinking ends. Resuming at once would put the shrinking controls into the
        // recording.
        EXPECT_TRUE(corner->isVisible());
        EXPECT_TRUE(recording.calls.isEmpty());
        clock.advance(VideoCaptureHUDController::kAnimationDuration);
        EXPECT_EQ(recording.calls,
                  (QStringList{QStringLiteral("switched"), QStringLiteral("resume")}));
        EXPECT_FALSE(hud.QWidget::isVisible());
        // A second request while one runs is ignored.
        hud.showRecorderHUD();
        // Hiding is asked for while the showing still runs. It is neither queued nor does it turn
        // the animation round, so after one full duration the controls are visible.
        hud.hideRecorderHUD();
        clock.advance(VideoCaptureHUDController::kAnimationDuration);
        EXPECT_TRUE(hud.isVisible());
        hud.hide();
    }
    // The loop ends with the preference off, so it is switched on again for the tests that follow.
    VistrelSharedUserDefaults::standardUserDefaults().setBool(
        true, QLatin1String(keySharedPref_ShowFullscreenControls));
}

// The choice panel offers an image or a video of one selection. An image ends the selection at
// once, while video first puts another panel in charge.
TEST_F(Panels, TheChoiceMakesAnImageWithTheEditedSizeOrSwapsInTheVideoPanelWhichComesBack) {
    FakeSelector selector;
    CaptureChoiceController choice(kTwoScreens);
    choice.setDelegate(&selector);
    choice.willShowWindow();
    // Return takes the image, with the width typed but not yet taken over.
    choice.widthField()->setText(QStringLiteral("321"));
    // The return value tells whether the panel used the key. A false, as for 53 below, leaves the
    // key to the selection.
    EXPECT_TRUE(choice.keyDown(36));
    // The field never sent editingFinished, so the panel itself must read the pending text before
    // it selects; otherwise the image would have the old width of 640.
    EXPECT_EQ(selector.rect.width(), 321) << "no video rule for an image";
    EXPECT_EQ(selector.calls, QStringList{QStringLiteral("select")});
    EXPECT_FALSE(selector.options->videoMode);
    EXPECT_FALSE(choice.keyDown(53)) << "other keys are the selection's";

    selector.calls.clear();
    // Switched on first, to show that choosing video takes the scroll buttons away.
    selector.options->showScrollButtons = true;
    choice.videoButton()->click();
    EXPECT_TRUE(selector.options->videoMode);
    EXPECT_FALSE(selector.options->showScrollButtons);
    EXPECT_EQ(selector.post, choice.videoSelectionController());
    EXPECT_EQ(selector.calls, QStringList{QStringLiteral("post controller")})
        << "Record is still to be pressed";
    // Restart in the video panel: back to the choice, the selection kept.
    choice.videoSelectionController()->redoButton()->click();
    // The choice made its video panel with a way back to itself, so redo there swaps panels and
    // does not select again.
    EXPECT_EQ(selector.post, &choice);
    EXPECT_FALSE(selector.options->videoMode);

    // With automatic start the recording begins as video is chosen.
    selector.calls.clear();
    selector.options->autoStartVideoRecording = true;
    choice.videoButton()->click();
    // The order matters: the video panel is put in charge before the selection is confirmed.
    EXPECT_EQ(selector.calls,
              (QStringList{QStringLiteral("post controller"), QStringLiteral("select")}));
}

TEST_F(Panels, ThePanoramicHintWouldBeDueFromTheSecondShowingUntilPanoramicIsUsed) {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    // Three stored values decide whether the hint is due, so they are set here to the state of a
    // new user: onboarding on, no showing counted, panoramic not used.
    shared.setBool(true, QLatin1String(keySharedPref_AutoShowOnboarding));
    shared.setInteger(0, QLatin1String(OnboardingConstants::onboardingPanoTutorialCount));
    shared.setBool(false, QLatin1String(Constants::kUserHasUsedPanoramic));
    FakeSelector selector;
    CaptureChoiceController choice(kTwoScreens);
    choice.setDelegate(&selector);
    EXPECT_FALSE(CaptureChoiceController::shouldShowOnboarding()) << "never the first time";
    // Showing the panel raises the stored count from 0 to 1, and from 1 on the hint is due.
    choice.willShowWindow();
    EXPECT_TRUE(CaptureChoiceController::shouldShowOnboarding());
    shared.setBool(true, QLatin1String(Constants::kUserHasUsedPanoramic));
    choice.willShowWindow();
    EXPECT_FALSE(CaptureChoiceController::shouldShowOnboarding());
    // The count went up at the second showing too, although the hint was no longer due: showings
    // are counted, not hints.
    EXPECT_EQ(shared.integerForKey(QLatin1String(OnboardingConstants::onboardingPanoTutorialCount)),
              2);
}

// The panel the panoramic capture would show: only whether it was shown.
struct FakePanoramicPanel : SelectionPostController {
    // Keeps the plain pointer without owning it. The remaining overrides do nothing, as the tests
    // look only at which panel is in charge.
    void setDelegate(PostSelectionDelegate* d) override { delegate = d; }
    QRectF windowFrame() const override { return {0, 0, 200, 60}; }
    void setWindowFrame(const QRectF&, bool, bool) override {}
    void orderFront() override {}
    void orderOut() override {}
    bool isVisible() const override { return false; }
    void raiseAboveOverlay() override {}
    PostSelectionDelegate* delegate = nullptr;
};

// A tutorial without a window. It keeps the close handler, so a test can end the tutorial when it
// likes and with the result it likes.
struct TutorialDouble : CaptureTutorial {
    void setCloseTutorialWindowHandler(CloseHandler handler) override {
        closed = std::move(handler);
    }
    void showTutorialWindow() override { ++shows; }
    CloseHandler closed;
    int shows = 0;
};

// Runs what the main queue holds now, and what that queued in turn before it.
void drainMainQueue() {
    bool ran = false;
    // The main queue runs its blocks in order, so once this marker has run, the blocks queued
    // before it have run too. An immediate check would miss work that the panels put off to the
    // queue.
    Platform::DispatchQueue::main()->async([&] { ran = true; });
    TestSupport::waitUntil([&] {
        QCoreApplication::processEvents();
        return ran;
    });
    // Pop-overs that closed are deleted at the loop's next turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int panoramicChoicesCounted() {
    int n = 0;
    // An event counts only if both its key and its category match. Each comparison gives 0 or 1,
    // which is added up.
    for (const auto& event : DataCollector::sharedDataCollector().recordedEvents())
        n += event.key == QLatin1String("Image Panoramic Capture") &&
             event.category == QLatin1String("Capture");
    return n;
}

// The Panoramic button: the tutorial until panoramic capture was gone through once (or at once
// with automatic onboarding off), then the panoramic panel in the choice's place; cancelling
// the tutorial cancels the selection. Choosing it ends the hint.
TEST_F(Panels, ThePanoramicChoiceShowsTheTutorialUntilItWasGoneThroughThenTheCapturesPanel) {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    const auto server = std::make_shared<VistrelCapHelperServer>();
    // The panel code gets ownership of the tutorial, and this plain pointer is kept beside it to
    // look at it and close it. It is set back to null for each case so that an earlier tutorial is
    // not mistaken for a new one.
    TutorialDouble* tutorial = nullptr;
    int tutorials = 0;
    server->setTutorialMaker(
        [&](const CaptureTutorialText& text) -> std::unique_ptr<CaptureTutorial> {
            EXPECT_EQ(text.title, QStringLiteral("How to do a Panoramic Capture"));
            auto made = std::make_unique<TutorialDouble>();
            tutorial = made.get();
            ++tutorials;
            return made;
        });
    std::shared_ptr<FakePanoramicPanel> lastPanel;
    CaptureChoiceController::setPanoramicPanelMaker(
        [&]() -> std::shared_ptr<SelectionPostController> {
            // Hands out the panel and keeps a share of it, so its address stays valid for the
            // comparisons even after a choice panel has gone.
            return lastPanel = std::make_shared<FakePanoramicPanel>();
        });
    // The last row differs from the one above it: with onboarding off the panoramic panel comes up
    // directly, yet the stored "used" stays false, because no tutorial was gone through.
    const struct {
        const char* name;
        bool autoShow, used;
        bool tutorial;  // shown
        int close;      // how it closes: 1 "Got it!", 0 Escape, 2 "Learn More"
        bool panoramic; // the panoramic panel takes over
        bool usedAfter;
    } cases[] = {
        {"the first time, gone through", true, false, true, 1, true, true},
        {"the first time, Escape", true, false, true, 0, false, false},
        {"the first time, Learn More", true, false, true, 2, false, false},
        {"used before: no tutorial", true, true, false, 0, true, true},
        {"automatic onboarding off: no tutorial", false, false, false, 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The three preferences and the recorded events would carry over from the case before, so
        // they are set anew before the choice panel is made.
        shared.setBool(c.autoShow, QLatin1String(keySharedPref_AutoShowOnboarding));
        shared.setBool(c.used, QLatin1String(Constants::kUserHasUsedPanoramic));
        shared.setBool(false, QLatin1String(OnboardingConstants::onboardingPanoTutorialSeen));
        DataCollector::sharedDataCollector().clearRecordedEvents();
        tutorial = nullptr;
        tutorials = 0;
        FakeSelector selector;
        CaptureChoiceController choice(kTwoScreens);
        ASSERT_EQ(choice.panoramicScrollingController(), lastPanel.get()) << "made with the choice";
        choice.setDelegate(&selector);
        choice.orderFront();
        EXPECT_TRUE(choice.panoramicButton()->isVisible());
        choice.widthField()->setText(QStringLiteral("300"));
        choice.panoramicButton()->click();
        EXPECT_EQ(selector.rect.width(), 300) << "the typed width taken first";
        // The hint counts as seen from the click on, in all five cases, even where no tutorial
        // appears or it is left with Escape.
        EXPECT_TRUE(
            shared.boolForKey(QLatin1String(OnboardingConstants::onboardingPanoTutorialSeen)));
        EXPECT_EQ(tutorials, c.tutorial ? 1 : 0);
        if (c.tutorial) {
            ASSERT_NE(tutorial, nullptr);
            EXPECT_EQ(tutorial->shows, 1);
            // The choice is made transparent and not swapped out: the selector has had no call
            // yet, and how the tutorial ends decides what happens next.
            EXPECT_EQ(choice.windowOpacity(), 0) << "out of sight under the tutorial";
            EXPECT_TRUE(selector.calls.isEmpty());
            // The first flag stands for "Got it!" and the second for "Learn More"; with both false
            // it was Escape. Only the first leads on to the panoramic panel.
            tutorial->closed(c.close == 1, c.close == 2, false);
            // The result of closing reaches the selector at a later turn of the event loop, so the
            // test waits for the first call. Without a tutorial the call has been made before the
            // click returns.
            ASSERT_TRUE(TestSupport::waitUntil([&] {
                QCoreApplication::processEvents();
                return !selector.calls.isEmpty();
            }));
        }
        if (c.panoramic) {
            EXPECT_EQ(selector.post, lastPanel.get());
            EXPECT_EQ(selector.calls, QStringList{QStringLiteral("post controller")});
            EXPECT_TRUE(selector.options->panoramicMode);
            EXPECT_EQ(choice.windowOpacity(), 1);
            // The choice is counted once the panoramic panel is really in charge. A tutorial that
            // is broken off leaves the count at 0.
            EXPECT_EQ(panoramicChoicesCounted(), 1);
        } else {
            EXPECT_EQ(selector.calls, QStringList{QStringLiteral("cancel")});
            EXPECT_FALSE(selector.options->panoramicMode);
            EXPECT_EQ(panoramicChoicesCounted(), 0);
        }
        EXPECT_EQ(shared.boolForKey(QLatin1String(Constants::kUserHasUsedPanoramic)), c.usedAfter);
        choice.orderOut();
    }
    // Both makers capture local variables of this test by reference, so they are taken out before
    // those go out of scope.
    CaptureChoiceController::setPanoramicPanelMaker({});
    server->setTutorialMaker({});
}

// The hint at each showing of the choice: shown above the Panoramic button when automatic
// onboarding is on, the panel was shown before, and panoramic was neither used nor its hint
// seen; every showing counts. "Got It" ends it for good; a panel that hides takes it along.
TEST_F(Panels, ThePanoramicHintShowsFromTheSecondShowingAboveTheButtonAndGotItEndsIt) {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    const QString count = QLatin1String(OnboardingConstants::onboardingPanoTutorialCount);
    // Each row after the second changes one condition that is enough to keep the hint away, with a
    // count of 3 so that the number of showings is not the cause.
    const struct {
        const char* name;
        bool autoShow, seen, used;
        qint64 countBefore;
        bool shows;
    } cases[] = {
        {"the first showing", true, false, false, 0, false},
        {"the second showing", true, false, false, 1, true},
        {"automatic onboarding off", false, false, false, 3, false},
        {"the hint seen", true, true, false, 3, false},
        {"panoramic used", true, false, true, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shared.setBool(c.autoShow, QLatin1String(keySharedPref_AutoShowOnboarding));
        shared.setBool(c.seen, QLatin1String(OnboardingConstants::onboardingPanoTutorialSeen));
        shared.setBool(c.used, QLatin1String(Constants::kUserHasUsedPanoramic));
        shared.setInteger(c.countBefore, count);
        FakeSelector selector;
        CaptureChoiceController choice(kTwoScreens);
        choice.setDelegate(&selector);
        // Fixes where the panel stands, with 500 pixels above it, so the pop-over has room over
        // the button.
        choice.setGeometry(QRect(400, 500, CaptureChoiceController::kPanelSize.width(),
                                 CaptureChoiceController::kPanelSize.height()));
        choice.willShowWindow();
        choice.orderFront();
        // The hint is not made within willShowWindow but through the main queue, so the queue is
        // emptied before looking for it.
        drainMainQueue();
        EXPECT_EQ(shared.integerForKey(count), c.countBefore + 1);
        ASSERT_EQ(choice.panoramicOnboardingController() != nullptr, c.shows);
        if (!c.shows)
            continue;
        // A QPointer becomes null when its object is deleted, so it can later show that the
        // pop-over is gone and not merely hidden.
        const QPointer<KRVPopover> popover = choice.panoramicOnboardingController()->popover();
        ASSERT_TRUE(popover && popover->isVisible());
        // Above the button, pointing at it, in the light panel colour.
        const QRect button(choice.panoramicButton()->mapToGlobal(QPoint(0, 0)),
                           choice.panoramicButton()->size());
        EXPECT_LE(popover->geometry().bottom(), button.top());
        EXPECT_FALSE(popover->pointerOnTop());
        // The tip is given in the pop-over's own coordinates and is mapped to the screen to
        // compare it with the button's centre. One pixel is allowed for halving odd widths.
        EXPECT_NEAR(popover->mapToGlobal(popover->pointerTip()).x(), button.center().x(), 1);
        EXPECT_EQ(popover->fillColor(),
                  KRKThemeManager::colorInTheme(QStringLiteral("mainPanelColor"), false));
        EXPECT_TRUE(popover->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus))
            << "the selection keeps the keys";
        // Showing again while it shows adds no second one.
        choice.willShowWindow();
        drainMainQueue();
        // The address is the same as before the second showing, so the hint was left in place and
        // not closed and made again.
        EXPECT_EQ(choice.panoramicOnboardingController()->popover(), popover.data());
        KRKButton* gotIt = choice.panoramicOnboardingController()->gotItButton();
        EXPECT_EQ(gotIt->cornerRadius(), 3);
        EXPECT_EQ(gotIt->textColor(), QColor(Qt::white));
        // "Got It" marks the hint as seen, closes the pop-over and drops its controller, but
        // leaves the selector alone, so the user can go on choosing.
        gotIt->click();
        drainMainQueue();
        EXPECT_TRUE(
            shared.boolForKey(QLatin1String(OnboardingConstants::onboardingPanoTutorialSeen)));
        EXPECT_TRUE(popover.isNull()) << "closed and gone";
        EXPECT_EQ(choice.panoramicOnboardingController(), nullptr);
        EXPECT_TRUE(selector.calls.isEmpty()) << "the selection goes on";

        // Due again (a new user), it goes when the panel hides, without being seen.
        shared.setBool(false, QLatin1String(OnboardingConstants::onboardingPanoTutorialSeen));
        choice.willShowWindow();
        drainMainQueue();
        ASSERT_NE(choice.panoramicOnboardingController(), nullptr);
        const QPointer<KRVPopover> second = choice.panoramicOnboardingController()->popover();
        // Hiding closes the hint without marking it as seen, so it is due again the next time the
        // panel is shown.
        choice.willHideWindow();
        choice.orderOut();
        drainMainQueue();
        EXPECT_TRUE(second.isNull());
        EXPECT_FALSE(
            shared.boolForKey(QLatin1String(OnboardingConstants::onboardingPanoTutorialSeen)));
    }
}

} // namespace

namespace {

// Cameras as the recording controls meet them: one camera whose input can be made or not, and
// a live image that is a plain green widget.
class FakeCameraSource final : public WebcamFrameSource {
public:
    QList<CaptureDevice> videoDevices() const override {
        return {CaptureDevice{QStringLiteral("cam"), QStringLiteral("Camera")}};
    }
    // Choosing no device always succeeds, while choosing one succeeds only if inputCanBeMade is
    // set. The request is stored in both cases, so a test can see the last one made.
    bool selectDevice(const std::optional<QString>& uniqueID) override {
        selected = uniqueID;
        return !uniqueID || inputCanBeMade;
    }
    bool prepareOutput() override { return true; }
    // Each call makes a new view that belongs to the parent, and counts it. Filling the background
    // is switched on because a plain widget would otherwise not paint the green of its palette.
    QWidget* makePreview(QWidget* parent) override {
        auto* view = new QWidget(parent);
        view->setAutoFillBackground(true);
        QPalette palette = view->palette();
        palette.setColor(QPalette::Window, Qt::green);
        view->setPalette(palette);
        ++previews;
        return view;
    }
    void startRunning() override { running = true; }
    void stopRunning() override { running = false; }
    bool isRunning() const override { return running; }
    void setFrameHandler(FrameHandler) override {}
    Platform::ObserverToken observeDeviceChanges(std::function<void()>) override { return {}; }

    // Set before the controls are made, as they already decide then whether there will be a
    // preview window.
    bool inputCanBeMade = true;
    std::optional<QString> selected;
    bool running = false;
    int previews = 0;
};

} // namespace

TEST(RecordingControls, TheCameraSwitchLaysTheCameraOverTheRecordedRectangleAndTakesItAwayAgain) {
    // install gives back the source that was in place, which is kept so that it can be restored
    // after the loop. The listed source offers one camera and no microphone.
    const auto previous = DeviceSource::install(std::make_shared<ListedDeviceSource>(
        QList<CaptureDevice>{},
        QList<CaptureDevice>{CaptureDevice{QStringLiteral("cam"), QStringLiteral("Camera")}},
        false));
    struct Case {
        const char* what;
        bool inputCanBeMade;
    } cases[] = {{"a camera that opens", true}, {"a camera whose input cannot be made", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Platform::ManualClock clock;
        FakeRecording recording;
        FakeCameraSource cameras;
        cameras.inputCanBeMade = c.inputCanBeMade;
        const QRectF recorded(100, 300, 640, 480);
        {
            // The inner scope destroys the controls before the camera source, so what their
            // destruction does to the camera can be checked afterwards.
            VideoCaptureHUDController hud(recorded, QRectF(400, 190, 380, 104), &recording,
                                          kTwoScreens, clock, &cameras);
            // A camera whose input cannot be made leaves no preview window, and the pointer is
            // null. The switch itself still works, so uses of the preview below are guarded.
            EXPECT_EQ(hud.previewWindow() != nullptr, c.inputCanBeMade);
            EXPECT_EQ(cameras.previews, 0) << "nothing is opened before the first switch";
            hud.show();
            EXPECT_TRUE(hud.webcamButton()->isVisible());
            EXPECT_FALSE(hud.fullscreenRecordingController()->webcamButtonHidden());
            // The map is keyed by the tooltip text, so the text is looked up by its button. What
            // follows the opening bracket is cut off, which is why the expected text ends in a
            // space.
            EXPECT_EQ(hud.toolTipView()
                          ->subViewsAndToolTips()
                          .key(hud.webcamButton())
                          .section(QLatin1Char('('), 0, 0),
                      QStringLiteral("Switch to webcam "));
            hud.webcamButton()->click();
            EXPECT_TRUE(hud.isRecordingWebcam());
            // The recorder is told of the switch whether or not a preview exists.
            EXPECT_EQ(recording.calls.last(), QStringLiteral("webcam 1"));
            EXPECT_EQ(hud.toolTipView()
                          ->subViewsAndToolTips()
                          .key(hud.webcamButton())
                          .section(QLatin1Char('('), 0, 0),
                      QStringLiteral("Switch to screen "));
            if (CameraPreviewWindow* preview = hud.previewWindow()) {
                // Over the whole rectangle, running, and below the controls.
                EXPECT_TRUE(preview->isVisible());
                // The window's geometry is in Qt's coordinates, with y growing downwards, and is
                // converted before it is compared with the recorded rectangle.
                EXPECT_EQ(Platform::Screens::fromQt(QRectF(preview->geometry())), recorded);
                EXPECT_TRUE(cameras.running);
                EXPECT_EQ(cameras.previews, 1);
                // Either of the two settings lets clicks through to what lies under the camera
                // picture, so one of them is enough.
                EXPECT_TRUE(preview->testAttribute(Qt::WA_TransparentForMouseEvents) ||
                            preview->windowFlags().testFlag(Qt::WindowTransparentForInput));
            }
            hud.webcamButton()->click();
            EXPECT_FALSE(hud.isRecordingWebcam());
            if (CameraPreviewWindow* preview = hud.previewWindow()) {
                EXPECT_FALSE(preview->isVisible());
                // Switching back hides the preview but does not stop the camera or discard its
                // view; the next switch shows the same view again, and the count of views stays at
                // 1.
                EXPECT_TRUE(cameras.running) << "the camera runs on between switches";
                hud.webcamButton()->click();
                EXPECT_TRUE(preview->isVisible());
                EXPECT_EQ(cameras.previews, 1) << "made once";
            }
            hud.hide();
            if (hud.previewWindow()) {
                EXPECT_FALSE(hud.previewWindow()->isVisible());
            }
        }
        // Hiding the controls put the preview away; stopping the camera is tied to the end of the
        // controls, checked here after the scope has closed.
        EXPECT_FALSE(cameras.running) << "stopped with the controls";
        // The last selection made was of no device at all, which releases the camera's input.
        if (c.inputCanBeMade) {
            EXPECT_EQ(cameras.selected, std::nullopt) << "its input let go";
        }
    }
    DeviceSource::install(previous);
    // Without a camera there is no switch.
    Platform::ManualClock clock;
    FakeRecording recording;
    // No camera source is passed this time and the earlier device source is back, so the switch is
    // missing both here and in the corner panel, and there is no preview window.
    VideoCaptureHUDController hud(QRectF(100, 300, 640, 480), QRectF(400, 190, 380, 104),
                                  &recording, kTwoScreens, clock);
    hud.show();
    EXPECT_FALSE(hud.webcamButton()->isVisible());
    EXPECT_TRUE(hud.fullscreenRecordingController()->webcamButtonHidden());
    EXPECT_EQ(hud.previewWindow(), nullptr);
    hud.hide();
}
