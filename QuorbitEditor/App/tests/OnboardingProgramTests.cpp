// The onboarding as a person meets it in the built editor on the test desktop: Help ▸ Getting
// Started opens the checklist with Install ticked, a row opens its tutorial, whose "Got it"
// (reached with Tab, pressed with Return) ticks the row, and the tick is still there after a
// restart; Help ▸ What's New? opens the second list.
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace EditorDesktop;

namespace {

bool screenReads(const QStringList& words, QImage* shot = nullptr, QString* said = nullptr) {
    const QImage now = screenshot();
    const QString text = recognisedText(now);
    if (shot)
        *shot = now;
    if (said)
        *said = text;
    for (const QString& word : words)
        if (!text.contains(word))
            return false;
    return true;
}

// Opens a Help menu item by the first word of its title.
void openHelpItem(quint32 window, const QString& word) {
    keyTo(window, QStringLiteral("alt+h"));
    std::optional<QPoint> item;
    ASSERT_TRUE(waitFor(
        [&] {
            item = placeOfWord(screenshot(), word);
            return item.has_value();
        },
        30s));
    clickOnScreen(*item);
}

// The pixels of the check boxes' blue in a band of rows around `y`, right of `x`: a ticked box
// is a filled blue disc, an open one a grey ring.
int bluePixelsRightOf(const QImage& shot, QPoint at) {
    int count = 0;
    for (int y = std::max(0, at.y() - 12); y < std::min(shot.height(), at.y() + 12); ++y)
        for (int x = at.x(); x < std::min(shot.width(), at.x() + 420); ++x) {
            const QColor c(shot.pixel(x, y));
            count += c.blue() > 180 && c.red() < 110 && c.green() > 80 && c.green() < 150;
        }
    return count;
}

Platform::UserDefaults sharedStore() {
    return Platform::UserDefaults(VistrelSharedUserDefaults::filePathForGroup(QString()),
                                  Platform::UserDefaults::Sharing::AppGroup);
}

QImage menuBarOf(quint32 window) {
    const QImage shot = screenshotOf(window);
    return shot.copy(0, 0, shot.width(), std::min(40, shot.height()));
}

// A pop-over left open keeps the keyboard: Escape closes it first.
void closeThePanel() {
    if (!screenReads({QStringLiteral("Welcome")}) && !screenReads({QStringLiteral("Smart")}))
        return;
    TestSupport::runTool("xdotool", {"key", "Escape"});
    ASSERT_TRUE(waitFor([] { return !screenReads({QStringLiteral("Welcome")}) && !screenReads({QStringLiteral("Smart")}); },
                        30s));
}

// The orb's blue in the menu bar's line of the window, at its right end where the bell is: its
// pixels and their middle.
struct OrbPixels {
    int count = 0;
    QPoint centre;
};
OrbPixels orbIn(quint32 window, QImage* band = nullptr) {
    const QRect frame = windowGeometry(window);
    const QImage shot = screenshot().copy(frame.x(), frame.y(), frame.width(), 22);
    if (band)
        *band = shot;
    OrbPixels orb;
    qint64 sx = 0, sy = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = std::max(0, shot.width() - 200); x < shot.width(); ++x) {
            const QColor c(shot.pixel(x, y));
            if (c.blue() > 170 && c.red() < 140 && c.blue() - c.red() > 70) {
                ++orb.count;
                sx += x;
                sy += y;
            }
        }
    if (orb.count)
        orb.centre = frame.topLeft() + QPoint(int(sx / orb.count), int(sy / orb.count));
    return orb;
}

} // namespace

// Runs first, on the fresh home of this program.
TEST(OnboardingProgram, TheOrbPulsesOverTheBellHidesInFullScreenAndAClickOpensGettingStartedForGood) {
    EditorProcess::offersOnboarding = true;
    {
        EditorProcess editor({}, false, true);
        const quint32 window = waitForMainWindow(editor.pid());
        ASSERT_NE(window, 0u);
        OrbPixels orb;
        ASSERT_TRUE(waitFor([&] { return (orb = orbIn(window)).count > 80; }, 60s)) << editor.log().toStdString();
        screenshot().copy(windowGeometry(window).adjusted(windowGeometry(window).width() - 320, 0, 0, 0)).copy(0, 0, 320, 90)
            .save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/onboarding-orb-light.png"));
        const int shown = orb.count;
        // It pulses: the band's pixels change while nothing else happens.
        QImage first, later;
        orbIn(window, &first);
        ASSERT_TRUE(waitFor([&] {
            orbIn(window, &later);
            return later != first;
        }));
        keyTo(window, QStringLiteral("F11"));
        ASSERT_TRUE(waitFor([&] { return orbIn(window).count == 0; }, 30s));
        keyTo(window, QStringLiteral("F11"));
        ASSERT_TRUE(waitFor([&] { return (orb = orbIn(window)).count > 80; }, 30s));
        EXPECT_LT(orb.count, shown * 2) << "one orb, not two";

        clickOnScreen(orb.centre);
        QImage shot;
        QString said;
        ASSERT_TRUE(waitFor([&] { return screenReads({QStringLiteral("Welcome"), QStringLiteral("Install")}, &shot, &said); },
                            30s))
            << said.toStdString();
        for (const char* task : {"Install", "Take", "Editing", "Share", "Scrolling"})
            EXPECT_TRUE(said.contains(QLatin1String(task))) << task;
        closeThePanel();
        EXPECT_EQ(orbIn(window).count, 0);
        EXPECT_TRUE(editor.quit(window));
    }
    {
        // Seen once: the next start shows no orb.
        EXPECT_EQ(Platform::UserDefaults(Platform::UserDefaults::standardPath())
                      .doubleForKey(QStringLiteral("onboardingLastViewedVersionPref")),
                  1.0);
        EditorProcess editor({}, false, true);
        const quint32 window = waitForMainWindow(editor.pid());
        ASSERT_NE(window, 0u);
        QImage shot;
        ASSERT_TRUE(waitFor([&] { return placeOfWord(shot = menuBarOf(window), QStringLiteral("Sign")).has_value(); }, 60s));
        EXPECT_EQ(orbIn(window).count, 0) << editor.log().toStdString();
        EXPECT_TRUE(editor.quit(window));
    }
}

TEST(OnboardingProgram, AChecklistRowsTutorialTicksItAndTheTickOutlivesARestart) {
    EditorProcess::offersOnboarding = true;
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    {
        EditorProcess editor({}, false, true);
        const quint32 window = waitForMainWindow(editor.pid());
        ASSERT_NE(window, 0u);
        openHelpItem(window, QStringLiteral("Getting"));
        QImage shot;
        QString said;
        ASSERT_TRUE(waitFor([&] { return screenReads({QStringLiteral("Welcome"), QStringLiteral("Image")}, &shot, &said); },
                            30s))
            << said.toStdString() << editor.log().toStdString();
        const QRect frame = windowGeometry(window);
        const QRect panelArea = frame.adjusted(frame.width() / 2, 0, 0, -frame.height() / 8);
        shot.copy(panelArea).save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/onboarding-getting-started-light.png"));
        const std::optional<QPoint> install = placeOfWord(shot, QStringLiteral("Install"));
        const std::optional<QPoint> capture = placeOfWord(shot, QStringLiteral("Take"));
        ASSERT_TRUE(install && capture) << said.toStdString();
        EXPECT_GT(bluePixelsRightOf(shot, *install), 60) << "Install is always ticked";
        EXPECT_LT(bluePixelsRightOf(shot, *capture), 20);

        clickOnScreen(*capture);
        const quint32 tutorial = waitForWindowNamed(editor.pid(), QStringLiteral("Take an Image Capture"));
        ASSERT_NE(tutorial, 0u) << editor.log().toStdString();
        ASSERT_TRUE(waitFor([&] { return screenReads({QStringLiteral("Got"), QStringLiteral("toolbar")}, &shot, &said); }, 30s)) << said.toStdString();
        screenshotOf(tutorial).save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/onboarding-tutorial-light.png"));
        keyTo(tutorial, QStringLiteral("Tab"));
        keyTo(tutorial, QStringLiteral("Return"));
        ASSERT_TRUE(waitFor([&] { return windowNamed(editor.pid(), QStringLiteral("Take an Image Capture")) == 0; }, 30s));
        ASSERT_TRUE(waitFor([&] { return sharedStore().boolForKey(QStringLiteral("userHasCaptured")); }, 30s));

        closeThePanel();
        openHelpItem(window, QStringLiteral("Getting"));
        std::optional<QPoint> row;
        ASSERT_TRUE(waitFor(
            [&] {
                if (!screenReads({QStringLiteral("Welcome")}, &shot, &said))
                    return false;
                row = placeOfWord(shot, QStringLiteral("Take"));
                return row && bluePixelsRightOf(shot, *row) > 60;
            },
            30s))
            << said.toStdString();
        closeThePanel();

        openHelpItem(window, QStringLiteral("What's"));
        ASSERT_TRUE(waitFor([&] { return screenReads({QStringLiteral("Simplify"), QStringLiteral("Smart")}, &shot, &said); },
                            30s))
            << said.toStdString();
        shot.copy(windowGeometry(window).adjusted(windowGeometry(window).width() / 2, 0, 0, 0))
            .save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/onboarding-whats-new-light.png"));
        Platform::UserDefaults defaults(Platform::UserDefaults::standardPath());
        EXPECT_EQ(defaults.integerForKey(QStringLiteral("lastOnboardingViewIndex")), 1);
        closeThePanel();
        EXPECT_TRUE(editor.quit(window));
    }
    {
        EditorProcess editor({}, false, true);
        const quint32 window = waitForMainWindow(editor.pid());
        ASSERT_NE(window, 0u);
        openHelpItem(window, QStringLiteral("Getting"));
        QImage shot;
        QString said;
        std::optional<QPoint> row;
        ASSERT_TRUE(waitFor(
            [&] {
                if (!screenReads({QStringLiteral("Welcome")}, &shot, &said))
                    return false;
                row = placeOfWord(shot, QStringLiteral("Take"));
                return row && bluePixelsRightOf(shot, *row) > 60;
            },
            30s))
            << said.toStdString();
        closeThePanel();
        EXPECT_TRUE(editor.quit(window));
    }
}
