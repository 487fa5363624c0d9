// The onboarding as a person meets it in the built editor on the test desktop: Help ▸ Getting
// Started opens the checklist with Install ticked, a row opens its tutorial, whose "Got it"
// (reached with Tab, pressed with Return) ticks the row, and the tick is still there after a
// restart; Help ▸ What's New? opens the second list. In the dark appearance the panel and the
// tutorials take the dark colours.
#include "QuorbitEditor/App/tests/OnboardingDesktopSupport.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace EditorDesktop;
using namespace OnboardingDesktop;

namespace {

QImage menuBarOf(quint32 window) {
    const QImage shot = screenshotOf(window);
    return shot.copy(0, 0, shot.width(), std::min(40, shot.height()));
}

// F11, pressed again only while the window keeps its size (the key came before the window held
// the keyboard).
void toggleFullScreen(quint32 window) {
    const QRect before = windowGeometry(window);
    for (int press = 0; press < 5; ++press) {
        keyTo(window, QStringLiteral("F11"));
        if (waitFor([&] { return windowGeometry(window) != before; }, 8s))
            return;
    }
    FAIL() << "F11 never reached the window";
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
TEST(OnboardingProgram,
     TheOrbPulsesOverTheBellHidesInFullScreenAndAClickOpensGettingStartedForGood) {
    EditorProcess::offersOnboarding = true;
    {
        EditorProcess editor({}, false, true);
        const quint32 window = waitForMainWindow(editor.pid());
        ASSERT_NE(window, 0u);
        OrbPixels orb;
        ASSERT_TRUE(waitFor([&] { return (orb = orbIn(window)).count > 80; }, 60s))
            << editor.log().toStdString();
        screenshot()
            .copy(windowGeometry(window).adjusted(windowGeometry(window).width() - 320, 0, 0, 0))
            .copy(0, 0, 320, 90)
            .save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/onboarding-orb-light.png"));
        const int shown = orb.count;
        // It pulses: the band's pixels change while nothing else happens.
        QImage first, later;
        orbIn(window, &first);
        ASSERT_TRUE(waitFor([&] {
            orbIn(window, &later);
            return later != first;
        }));
        ASSERT_NO_FATAL_FAILURE(toggleFullScreen(window));
        ASSERT_TRUE(waitFor([&] { return orbIn(window).count == 0; }, 30s));
        ASSERT_NO_FATAL_FAILURE(toggleFullScreen(window));
        ASSERT_TRUE(waitFor([&] { return (orb = orbIn(window)).count > 80; }, 30s));
        EXPECT_LT(orb.count, shown * 2) << "one orb, not two";

        clickOnScreen(orb.centre);
        QImage shot;
        QString said;
        ASSERT_TRUE(waitFor(
            [&] {
                return screenReads({QStringLiteral("Welcome"), QStringLiteral("Install")}, &shot,
                                   &said, panelAreaOf(window));
            },
            60s))
            << said.toStdString();
        for (const char* task : {"Install", "Take", "Editing", "Share", "Scrolling"})
            EXPECT_TRUE(said.contains(QLatin1String(task))) << task;
        ASSERT_NO_FATAL_FAILURE(closeThePanel(window));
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
        ASSERT_TRUE(waitFor(
            [&] {
                return placeOfWord(shot = menuBarOf(window), QStringLiteral("Sign")).has_value();
            },
            60s));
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
        // Read and kept in the panel's area; its places are the area's own.
        const QRect panelArea = panelAreaOf(window);
        ASSERT_NO_FATAL_FAILURE(openHelpItem(editor.pid(), window, QStringLiteral("Getting")));
        QImage shot;
        QString said;
        ASSERT_TRUE(waitFor(
            [&] {
                return screenReads({QStringLiteral("Welcome"), QStringLiteral("Image")}, &shot,
                                   &said, panelArea);
            },
            60s))
            << said.toStdString() << editor.log().toStdString();
        shot.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/onboarding-getting-started-light.png"));
        const std::optional<QPoint> install = placeOfWord(shot, QStringLiteral("Install"));
        const std::optional<QPoint> capture = placeOfWord(shot, QStringLiteral("Take"));
        ASSERT_TRUE(install && capture) << said.toStdString();
        EXPECT_GT(bluePixelsRightOf(shot, *install), 60) << "Install is always ticked";
        EXPECT_LT(bluePixelsRightOf(shot, *capture), 20);

        clickOnScreen(panelArea.topLeft() + *capture);
        const quint32 tutorial =
            waitForWindowNamed(editor.pid(), QStringLiteral("Take an Image Capture"));
        ASSERT_NE(tutorial, 0u) << editor.log().toStdString();
        ASSERT_TRUE(waitFor(
            [&] {
                return screenReads({QStringLiteral("Got"), QStringLiteral("toolbar")}, nullptr,
                                   &said, windowGeometry(tutorial));
            },
            60s))
            << said.toStdString();
        screenshotOf(tutorial).save(
            QStringLiteral(VISTREL_SCREENSHOT_DIR "/onboarding-tutorial-light.png"));
        ASSERT_TRUE(pressGotIt(editor.pid(), tutorial, QStringLiteral("Take an Image Capture")));
        ASSERT_TRUE(waitFor(
            [&] { return sharedStore().boolForKey(QStringLiteral("userHasCaptured")); }, 30s));

        ASSERT_NO_FATAL_FAILURE(closeThePanel(window));
        ASSERT_NO_FATAL_FAILURE(openHelpItem(editor.pid(), window, QStringLiteral("Getting")));
        std::optional<QPoint> row;
        ASSERT_TRUE(waitFor(
            [&] {
                if (!screenReads({QStringLiteral("Welcome")}, &shot, &said, panelAreaOf(window)))
                    return false;
                row = placeOfWord(shot, QStringLiteral("Take"));
                return row && bluePixelsRightOf(shot, *row) > 60;
            },
            60s))
            << said.toStdString();
        ASSERT_NO_FATAL_FAILURE(closeThePanel(window));

        ASSERT_NO_FATAL_FAILURE(openHelpItem(editor.pid(), window, QStringLiteral("What's")));
        ASSERT_TRUE(waitFor(
            [&] {
                return screenReads({QStringLiteral("Simplify"), QStringLiteral("Smart")}, &shot,
                                   &said, panelArea);
            },
            60s))
            << said.toStdString();
        shot.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/onboarding-whats-new-light.png"));
        Platform::UserDefaults defaults(Platform::UserDefaults::standardPath());
        EXPECT_EQ(defaults.integerForKey(QStringLiteral("lastOnboardingViewIndex")), 1);
        ASSERT_NO_FATAL_FAILURE(closeThePanel(window));
        EXPECT_TRUE(editor.quit(window));
    }
    {
        EditorProcess editor({}, false, true);
        const quint32 window = waitForMainWindow(editor.pid());
        ASSERT_NE(window, 0u);
        ASSERT_NO_FATAL_FAILURE(openHelpItem(editor.pid(), window, QStringLiteral("Getting")));
        QImage shot;
        QString said;
        std::optional<QPoint> row;
        ASSERT_TRUE(waitFor(
            [&] {
                if (!screenReads({QStringLiteral("Welcome")}, &shot, &said, panelAreaOf(window)))
                    return false;
                row = placeOfWord(shot, QStringLiteral("Take"));
                return row && bluePixelsRightOf(shot, *row) > 60;
            },
            60s))
            << said.toStdString();
        ASSERT_NO_FATAL_FAILURE(closeThePanel(window));
        EXPECT_TRUE(editor.quit(window));
    }
}

namespace {

// The middle grey of a picture: below 100 it reads as a dark ground, whatever text lies on it.
int medianGrey(const QImage& picture) {
    QList<int> greys;
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2)
            greys << qGray(picture.pixel(x, y));
    if (greys.isEmpty())
        return 255;
    std::nth_element(greys.begin(), greys.begin() + greys.size() / 2, greys.end());
    return greys.at(greys.size() / 2);
}

// The rows of a page of the panel, found from its "Show More" button beneath them: `rows`
// rows of 53 points, the last one ending half a row above the button's middle.
QRect rowsAbove(QPoint showMore, int rows) {
    return QRect(showMore.x() - 170, showMore.y() - 53 * rows - 26, 340, 53 * rows);
}

// The page of the panel once it shows: the panel's area and the place of "Show More" in it.
bool pageShows(const QRect& area, QImage* shot, QString* said, std::optional<QPoint>* showMore) {
    return waitFor(
        [&] {
            if (!screenReads({QStringLiteral("Getting"), QStringLiteral("Show")}, shot, said, area))
                return false;
            *showMore = placeOfWord(*shot, QStringLiteral("Show"));
            return showMore->has_value();
        },
        60s);
}

} // namespace

// The text reader misses light words on the panel's mixed grounds, so the rows are found from
// the button under them; the light tests read them.
TEST(OnboardingProgram, InTheDarkAppearanceBothListsAndTheirTutorialsShowOnDarkGround) {
    EditorProcess::offersOnboarding = true;
    {
        Platform::UserDefaults defaults = editorStore();
        defaults.setInteger(1, QStringLiteral("editorThemeMode402"));
        defaults.setDouble(1.0, QStringLiteral("onboardingLastViewedVersionPref"));
        defaults.synchronize();
    }
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    EditorProcess editor({}, false, true);
    const quint32 window = waitForMainWindow(editor.pid());
    ASSERT_NE(window, 0u);
    // Read and kept in the panel's area; its places are the area's own.
    const QRect panelArea = panelAreaOf(window);
    QImage shot;
    QString said;
    std::optional<QPoint> showMore;

    ASSERT_NO_FATAL_FAILURE(openHelpItem(editor.pid(), window, QStringLiteral("Getting")));
    const bool gettingStarted = pageShows(panelArea, &shot, &said, &showMore);
    shot.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/onboarding-getting-started-dark.png"));
    ASSERT_TRUE(gettingStarted) << said.toStdString() << editor.log().toStdString();
    const QRect rows = rowsAbove(*showMore, 5);
    EXPECT_LT(medianGrey(shot.copy(rows)), 100) << "Getting Started is not dark";

    // The second row: Take an Image Capture.
    clickOnScreen(panelArea.topLeft() + QPoint(rows.center().x(), rows.top() + 53 + 26));
    const QString title = QStringLiteral("Take an Image Capture");
    const quint32 tutorial = waitForWindowNamed(editor.pid(), title);
    ASSERT_NE(tutorial, 0u) << editor.log().toStdString();
    ASSERT_TRUE(waitFor(
        [&] {
            return screenReads({QStringLiteral("toolbar"), QStringLiteral("screen")}, nullptr,
                               &said, windowGeometry(tutorial));
        },
        60s))
        << said.toStdString();
    const QImage page = screenshotOf(tutorial);
    page.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/onboarding-tutorial-dark.png"));
    EXPECT_LT(medianGrey(page), 100) << "the tutorial is not dark";
    ASSERT_TRUE(pressGotIt(editor.pid(), tutorial, title));
    ASSERT_NO_FATAL_FAILURE(closeThePanel(window));

    ASSERT_NO_FATAL_FAILURE(openHelpItem(editor.pid(), window, QStringLiteral("What's")));
    // The panel opens on the page stored for it.
    ASSERT_TRUE(waitFor([] {
        return editorStore().integerForKey(QStringLiteral("lastOnboardingViewIndex")) == 1;
    }));
    const bool whatsNew = pageShows(panelArea, &shot, &said, &showMore);
    shot.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/onboarding-whats-new-dark.png"));
    ASSERT_TRUE(whatsNew) << said.toStdString();
    EXPECT_LT(medianGrey(shot.copy(rowsAbove(*showMore, 6))), 100) << "What's New is not dark";
    ASSERT_NO_FATAL_FAILURE(closeThePanel(window));
    EXPECT_TRUE(editor.quit(window));
}
