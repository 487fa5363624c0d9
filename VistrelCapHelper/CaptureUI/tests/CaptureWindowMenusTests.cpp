/*
 * Exercises the capture window's menus, its preferences pop-over and the docked strip by clicking
 * their widgets and calling their methods, with lambdas in the Services structs recording what
 * would be started. Settings a view reads when it opens are put in place before it is built. The
 * two strip tests run on a manual clock and keep their settings in a temporary folder, so waits
 * and half-finished resizes can be read at exact moments. Counters and widths carry over from step
 * to step, so the order of the steps within a test matters.
 */
#include "Common/CaptureInfo/CaptureTasks.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/KorvaneKit/KRKPopUpButton.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/UserDefaults.h"
#include "TestSupport/TestSupport.h"
#include "VistrelCapHelper/CaptureUI/CaptureHUDViews.h"
#include "VistrelCapHelper/CaptureUI/CaptureLauncherController.h"
#include "VistrelCapHelper/CaptureUI/CaptureOtherViewController.h"
#include "VistrelCapHelper/CaptureUI/CapturePreferencesViewController.h"

#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

TEST(CaptureOtherMenu, EachEntryStartsItsKindWithAPresetOfItsOwnAfterCountingTheStart) {
    // One row for each entry that starts a capture with a preset. "Menu" and "Web Page" are
    // clicked after the loop because they go to callbacks of their own.
    struct Case {
        const char* title;
        qint32 type;
        qint32 selection;
    };
    const Case cases[] = {
        {"Image", CaptureProfile::Image, SelectionTypeTask::Region},
        {"Panoramic", CaptureProfile::Image, SelectionTypeTask::Panoramic},
        {"Video", CaptureProfile::Video, SelectionTypeTask::Region},
        {"Window", CaptureProfile::Image, SelectionTypeTask::WindowPicker},
        // The full screen is an All-in-One preset: it may become a recording.
        {"Fullscreen", CaptureProfile::AllInOne, SelectionTypeTask::Fullscreen},
        {"Webcam", CaptureProfile::Image, SelectionTypeTask::Webcam},
        {"Grab Text", CaptureProfile::Image, SelectionTypeTask::GrabTextSelection},
    };
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    // Set before the clicks, because the check after each one expects the started preset to have
    // taken its cursor flag from here.
    shared.setBool(true, QStringLiteral("CaptureMouseCursor"));
    std::vector<std::shared_ptr<CaptureProfile>> started;
    int menus = 0, webPages = 0;
    CaptureOtherViewController::Services services;
    // `started` grows only at the end of this callback, so on the first click it is still empty
    // and one event must already be recorded: 1 == 0 + 1. An event recorded after the start would
    // leave 0 here.
    services.startCaptureProfile = [&](const CaptureProfile& profile) {
        // Counted before the capture is asked for.
        EXPECT_EQ(DataCollector::sharedDataCollector().recordedEvents().size(), started.size() + 1);
        // The callback receives just a reference, so the fields checked later are copied into a
        // preset the test owns.
        auto copy = CaptureProfile::profileWithCaptureType(profile.captureType);
        copy->setSelectionTask(profile.selectionTask());
        copy->captureCursor = profile.captureCursor;
        started.push_back(copy);
    };
    services.showMenuCaptureHUD = [&] { ++menus; };
    services.showWebPageCaptureHUD = [&] { ++webPages; };
    CaptureOtherViewController menu(services);
    DataCollector::sharedDataCollector().setUsageDataAllowed(true);
    // The callback compares the number of events with the number of starts, so events left by
    // earlier tests have to go first.
    DataCollector::sharedDataCollector().clearRecordedEvents();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        MoreCapturesMenuButton* entry = menu.entry(QString::fromLatin1(c.title));
        ASSERT_NE(entry, nullptr);
        const size_t before = started.size();
        entry->click();
        ASSERT_EQ(started.size(), before + 1);
        EXPECT_EQ(started.back()->captureType, c.type);
        ASSERT_TRUE(started.back()->selectionTask());
        EXPECT_EQ(started.back()->selectionTask()->selectionType(), c.selection);
        EXPECT_TRUE(started.back()->captureCursor) << "the shared settings are applied";
        EXPECT_EQ(DataCollector::sharedDataCollector().recordedEvents().last(),
                  (DataCollector::Event{"Tray Start", "Initiate Capture", std::nullopt}));
    }
    // Menu and web page have windows of their own and no preset.
    menu.entry("Menu")->click();
    menu.entry("Web Page")->click();
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(webPages, 1);
    // Still seven, the number of rows, so the two clicks above started no capture.
    EXPECT_EQ(started.size(), std::size(cases));
    // This is the amount the docked strip grows by when the menu opens beside it: 88 + 158 = 246.
    EXPECT_EQ(menu.width(), 158);
}

// Counts the requests to close and closes nothing, so the same view can take the next click.
struct Dismissals : CapturePreferencesViewControllerDelegate {
    void shouldDismissPrefencesView() override { ++count; }
    int count = 0;
};

TEST(CapturePreferencesPopover, TheDelayIsStoredAtOnceAndOnlyHelpAndPreferencesClose) {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    // Stored before the view is built, since the view picks its initial delay from here. The first
    // value chosen below is 0, so the loop starts with a real change.
    shared.setInteger(5, QLatin1String(keySharedPref_DelayCaptureTime));
    int preferences = 0, quits = 0;
    QStringList help;
    CapturePreferencesViewController::Services services;
    services.showCapturePreferences = [&] { ++preferences; };
    services.launchHelp = [&](const QString& tag) { help << tag; };
    services.quit = [&] { ++quits; };
    CapturePreferencesViewController view(services);
    Dismissals dismissals;
    view.setCapturePreferenceDelegate(&dismissals);
    // It opens on the stored delay.
    EXPECT_EQ(view.delayButton()->currentData().toInt(), 5);

    const QList<int> tags = CapturePreferencesViewController::delayTags();
    for (int seconds : {0, 10, 3}) {
        // menuSelectionChanged() takes a position in the menu, not a number of seconds. Looking
        // the position up in delayTags() keeps the test independent of the menu's order.
        view.menuSelectionChanged(int(tags.indexOf(seconds)));
        EXPECT_EQ(shared.integerForKey(QLatin1String(keySharedPref_DelayCaptureTime)), seconds);
    }
    EXPECT_EQ(dismissals.count, 0) << "a delay leaves the pop-over open";

    view.helpButton()->click();
    EXPECT_EQ(help, QStringList{"HELP_CAPTUREWINDOW"});
    EXPECT_EQ(dismissals.count, 1);
    view.preferencesButton()->click();
    EXPECT_EQ(preferences, 1);
    EXPECT_EQ(dismissals.count, 2);
    // Quitting asks the helper and leaves the pop-over as it is.
    view.quitButton()->click();
    EXPECT_EQ(quits, 1);
    // The count is cumulative: help made it 1, preferences 2, and quitting leaves it there.
    EXPECT_EQ(dismissals.count, 2);
}

TEST(CaptureHUDViews, AClickOnAClickThroughTextOverAButtonPressesTheButton) {
    QWidget panel;
    panel.resize(200, 100);
    auto* button = new QPushButton(QStringLiteral("Capture"), &panel);
    button->setGeometry(20, 20, 160, 60);
    auto* text = new ClickThroughTextField(QStringLiteral("over the button"), &panel);
    text->setGeometry(30, 30, 140, 40);
    // The text has to lie above the button for the test to mean anything. The point (100, 50) is
    // inside both rectangles, so an ordinary label would take the click.
    text->raise();
    int pressed = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++pressed; });
    EXPECT_EQ(panel.childAt(100, 50), button) << "the text is not where clicks land";
    panel.show();
    // QTest sends the click to the widget it is given and does no hit testing of its own, so
    // childAt() picks the target as a real click would.
    QTest::mouseClick(panel.childAt(100, 50), Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(text->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(MoreCapturesMenuButton::titleColor(), QColor(159, 159, 159));
}

TEST(CaptureWindowMenus, TheOtherCapturesMenuWidensTheDockedStripTo246AndADockingClosesIt) {
    Platform::ManualClock clock;
    TestSupport::TemporaryFolder folder;
    Platform::UserDefaults own(folder.file("own.plist"));
    CaptureLauncherController::Services services;
    services.clock = &clock;
    services.ownDefaults = &own;
    // The welcome and its longer wait have their own test.
    own.setInteger(4, "HoveredOverCaptureUICount");
    // The count of 4 has to be stored before the window is displayed. At that value the welcome
    // stays away and the collapse comes after the shorter wait.
    CaptureLauncherController window(services);
    window.displayCaptureWindow(true);
    ASSERT_EQ(window.width(), 88);
    // Kept for comparison: on the right side of the screen the window must grow to the left, with
    // this edge in place.
    const int right = window.geometry().right();
    auto* more = window.findChild<QToolButton*>("otherCaptureTypesButton");
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->toolTip(), QString()) << "its tooltip went to the tooltip view";
    more->click();
    EXPECT_EQ(window.otherCapturesSize(), 158);
    // The clock has not moved since the click, so the menu widens the window at once, without the
    // gradual resize of a collapse.
    EXPECT_EQ(window.width(), 246);
    EXPECT_EQ(window.geometry().right(), right) << "still at the right edge";
    ASSERT_TRUE(window.otherCaptureView()->isVisible());
    // Docked right, the menu is on the screen's side: left of the strip.
    EXPECT_EQ(window.otherCaptureView()->x(), 0);
    more->click();
    EXPECT_EQ(window.width(), 88);
    EXPECT_FALSE(window.otherCaptureView()->isVisible());

    // The options pop-over holds the collapse off while it shows.
    auto* options = window.findChild<QToolButton*>("propertiesButton");
    ASSERT_NE(options, nullptr);
    options->click();
    ASSERT_TRUE(window.isSettingsPopoverVisible());
    // Five seconds is well past the ordinary wait, as the three seconds that suffice further down
    // show. Only the open pop-over keeps the strip expanded.
    clock.advance(std::chrono::seconds(5));
    EXPECT_EQ(window.expansionState(), CaptureLauncherGeometry::Expanded);
    window.preferencesView()->helpButton()->click();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !window.isSettingsPopoverVisible(); }));
    EXPECT_FALSE(options->isChecked());
    // Closing the pop-over lets the collapse go ahead again, and three seconds cover both the wait
    // and the resize.
    clock.advance(std::chrono::seconds(3));
    EXPECT_EQ(window.expansionState(), CaptureLauncherGeometry::Collapsed);
}

TEST(CaptureWindowMenus, TheStripResizesOverAFifthOfASecondAndItsWelcomeComesUntilThreeCollapses) {
    Platform::ManualClock clock;
    TestSupport::TemporaryFolder folder;
    Platform::UserDefaults own(folder.file("own.plist"));
    CaptureLauncherController::Services services;
    services.clock = &clock;
    services.ownDefaults = &own;
    QList<QUrl> dropped;
    services.performDrop = [&](const QUrl& url) {
        dropped << url;
        return true;
    };
    CaptureLauncherController window(services);
    const int right = window.geometry().right();
    // A new user: the welcome shows beside the strip and the collapse waits 10 s.
    window.displayCaptureWindow(true);
    ASSERT_NE(window.welcomeWindow(), nullptr);
    EXPECT_TRUE(window.welcomeWindow()->isVisible());
    EXPECT_EQ(window.welcomeWindow()->geometry().right(), right + 6)
        << "at the strip's edge, 6 points out";
    EXPECT_GT(window.welcomeWindow()->y(), window.geometry().bottom() - 240)
        << "below the strip's top";
    // One second short of the ten, so the strip must still have its full width.
    clock.advance(std::chrono::seconds(9));
    EXPECT_EQ(window.width(), 88);
    // The collapse: narrower frame by frame over 0.2 s, the welcome fading out.
    clock.advance(std::chrono::milliseconds(1000 + 112));
    // Nine seconds plus one end the wait, and the extra 112 ms fall inside the 200 ms resize, so
    // the width lies strictly between 88 and 10. The 300 ms that follow run past its end.
    EXPECT_LT(window.width(), 88);
    EXPECT_GT(window.width(), 10);
    EXPECT_EQ(window.geometry().right(), right) << "the edge stays";
    clock.advance(std::chrono::milliseconds(300));
    EXPECT_EQ(window.width(), 10);
    EXPECT_FALSE(window.welcomeWindow()->isVisible());
    EXPECT_EQ(own.integerForKey("HoveredOverCaptureUICount"), 2);

    // Two more collapses and the welcome stays away, unless it is asked for.
    for (int i = 0; i < 2; ++i) {
        window.displayCaptureWindow(true);
        // Eleven seconds cover the ten-second wait with the welcome and the 0.2 s resize. The two
        // rounds take the count from 2 to 4, where the welcome stops.
        clock.advance(std::chrono::seconds(11));
    }
    EXPECT_EQ(own.integerForKey("HoveredOverCaptureUICount"), 4);
    EXPECT_FALSE(window.shouldShowWelcomeWindow());
    window.displayCaptureWindow(true);
    EXPECT_FALSE(window.welcomeWindow()->isVisible());
    clock.advance(std::chrono::seconds(2));
    EXPECT_EQ(window.width(), 10) << "a second later without the welcome";
    // The second argument asks for the welcome regardless of the count, which is still 4 or more
    // here.
    window.displayCaptureWindow(true, true);
    EXPECT_TRUE(window.welcomeWindow()->isVisible());
    // The strip starts from its collapsed width of 10. After 100 ms it is part of the way, and
    // after 250 ms the 200 ms resize is over.
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_GT(window.width(), 10);
    EXPECT_LT(window.width(), 88);
    clock.advance(std::chrono::milliseconds(150));
    EXPECT_EQ(window.width(), 88);

    // Import progress fills the tab; drops go to the helper.
    window.showProgress(0.5);
    EXPECT_EQ(window.progress(), 0.5);
    // Progress is a fraction, and a value above 1 is capped: 3 is kept as 1.0. After endProgress()
    // there is no value at all, which differs from 0.
    window.showProgress(3);
    EXPECT_EQ(window.progress(), 1.0);
    window.endProgress();
    EXPECT_FALSE(window.progress());
    // The events hold just a pointer to this data, so it has to outlive both. sendEvent() delivers
    // before it returns, so the results can be checked straight away.
    QMimeData data;
    data.setUrls({QUrl("https://example.invalid/page")});
    QDragEnterEvent enter(QPoint(40, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(40, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    EXPECT_EQ(dropped, QList<QUrl>{QUrl("https://example.invalid/page")});

    // A screen change puts the window back and stores its place.
    own.setObject(QStringLiteral("{1, 2}"), "CaptureWindowOrigin");
    window.screensChanged();
    EXPECT_NE(own.stringForKey("CaptureWindowOrigin"), "{1, 2}");
}

} // namespace
