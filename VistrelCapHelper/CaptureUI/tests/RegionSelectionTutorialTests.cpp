/*
 * Tests the full-screen tutorial that plays a short movie before a capture: its layout arithmetic,
 * its windows while the movie plays, the ways to close it, and a movie that can't be played. The
 * layout functions are static and are checked with plain numbers. The other tests build a tutorial
 * on a manual clock, attach a Closing record, show the windows and wait for playback or for the
 * close handler. Loading is waited for in real time, while frames advance only as the test moves
 * the clock.
 */
#include "VistrelCapHelper/CaptureUI/RegionSelectionTutorialWindowController.h"

#include "Libraries/KorvaneKit/KRKButton.h"
#include "Platform/Core/Clock.h"
#include "TestSupport/TestSupport.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

using Tutorial = RegionSelectionTutorialWindowController;

// The flags hold the values of the latest call only, so a test reads them together with the call
// count to know that no second call overwrote them.
struct Closing {
    int calls = 0;
    bool finish = false;
    bool scrolling = false;
    bool error = false;
};

Tutorial::Environment environment(Platform::Clock& clock,
                                  const QString& folder = QString(TEST_MOVIES_DIR)) {
    Tutorial::Environment env;
    // The tutorial gets a pointer to the clock, so the clock has to outlive it; the tests declare
    // the clock first for that reason.
    env.clock = &clock;
    env.moviesFolder = folder;
    env.grabKeyboard = false;
    return env;
}

// Has to be called before showTutorialWindow, so that a close caused by a failing movie is counted
// too.
void watch(Tutorial& tutorial, Closing& closing) {
    tutorial.setCloseTutorialWindowHandler([&closing](bool finish, bool scrolling, bool error) {
        ++closing.calls;
        closing.finish = finish;
        closing.scrolling = scrolling;
        closing.error = error;
    });
}

void press(QWidget* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    // sendEvent delivers the key directly and returns after it was handled, so neither window
    // focus nor a turn of the event loop is needed.
    QCoreApplication::sendEvent(window, &event);
}

// The rectangle of a child in the y-up coordinates of its window.
QRectF yUp(const QWidget* child) {
    // Qt measures y downwards from the top. In a window 900 high, a child at y 200 with height 300
    // gets 900 - 200 - 300 = 400 as its lower edge. In the result, QRectF's top() is therefore the
    // lower edge on screen and bottom() the upper one. The child must sit directly in the window,
    // since x() and y() are relative to its parent.
    const QWidget* box = child->window();
    return {qreal(child->x()), qreal(box->height() - child->y() - child->height()),
            qreal(child->width()), qreal(child->height())};
}

TEST(RegionSelectionTutorial, TheMovieIsCentredWithTheTitleAboveAndTheButtonsBelow) {
    const QSizeF screen(1440, 900);
    const QSizeF movie(480, 300);
    // Half of what is left over on each axis: (1440 - 480) / 2 = 480 and (900 - 300) / 2 = 300.
    EXPECT_EQ(Tutorial::locationForTutorialViewWithRect(screen, movie), QPointF(480, 300));
    // The movie's upper edge is at 300 + 300 = 600 and the title starts 25 above it; across, (1440
    // - 400) / 2 = 520.
    EXPECT_EQ(Tutorial::locationForTitleWithRect(screen, movie, QSizeF(400, 46)),
              QPointF(520, 625));
    // The button's upper edge is 50 below the movie, at 250, so with a height of 50 it starts at
    // 200.
    EXPECT_EQ(Tutorial::locationForButtonWithRect(screen, movie, QSizeF(160, 50)),
              QPointF(640, 200));
    // Two buttons: half of 121 + 160 + 20 in whole points is 150.
    const auto [scrolling, accept] =
        Tutorial::positionScrollingButtons(screen, movie, QSizeF(121, 50), QSizeF(160, 50));
    EXPECT_EQ(scrolling, QPointF(720 - 150, 200));
    EXPECT_EQ(accept, QPointF(720 - 150 + 121 + 20, 200));
    // An odd total is cut, not rounded: 122 + 160 + 20 = 302 → 151, 121 + 161 + 20 = 302 → 151.
    EXPECT_EQ(Tutorial::positionScrollingButtons(screen, movie, QSizeF(122, 50), QSizeF(160, 50))
                  .first.x(),
              720 - 151);
    // The widths give 120.5 + 160 + 20 = 300.5, half of which is cut to 150. Each button hangs
    // from the same upper edge at 250, so one 40 high starts at 210 while one 50 high starts at
    // 200.
    EXPECT_EQ(
        Tutorial::positionScrollingButtons(screen, movie, QSizeF(120.5, 40), QSizeF(160, 50)).first,
        QPointF(720 - 150, 210));
}

TEST(RegionSelectionTutorial, EveryScreenIsDimmedAndTheMainOneShowsTheLoopingMovieTitleAndButton) {
    Platform::ManualClock clock;
    Tutorial tutorial("How to Capture an Area", "Let Me Try!", "SelectionHelp", environment(clock));
    Closing closing;
    watch(tutorial, closing);
    ASSERT_EQ(tutorial.windows().size(), QGuiApplication::screens().size());
    for (const TutorialWindow* window : tutorial.windows())
        EXPECT_FALSE(window->isVisible()) << "nothing shows before the movie is ready";
    EXPECT_EQ(tutorial.enableScrollingButton(), nullptr);

    tutorial.showTutorialWindow();
    // A movie that fails to load calls the close handler instead of playing; waiting for either
    // one ends the wait at once and lets the next check report it.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return tutorial.isPlaying() || closing.calls > 0; }));
    ASSERT_EQ(closing.calls, 0);
    for (const TutorialWindow* window : tutorial.windows())
        EXPECT_TRUE(window->isVisible());
    TutorialWindow* main = tutorial.mainWindow();
    EXPECT_EQ(main->geometry(), QGuiApplication::primaryScreen()->geometry());
    EXPECT_EQ(tutorial.label()->text(), "How to Capture an Area");
    EXPECT_EQ(tutorial.label()->font().family(), "Liberation Sans");
    EXPECT_EQ(tutorial.label()->font().pointSizeF(), 40);
    EXPECT_EQ(tutorial.acceptButton()->text(), "Let Me Try!");
    EXPECT_EQ(tutorial.acceptButton()->height(), 50);

    // Movie centred; title 25 points above it, button 50 points below it.
    const QRectF movie = yUp(tutorial.playerView());
    EXPECT_EQ(movie.size(), QSizeF(480, 300));
    EXPECT_NEAR(movie.center().x(), main->width() / 2.0, 1);
    EXPECT_NEAR(movie.center().y(), main->height() / 2.0, 1);
    // Widgets sit on whole pixels, so these distances are compared with a tolerance of one.
    EXPECT_NEAR(yUp(tutorial.label()).top(), movie.bottom() + 25, 1);
    EXPECT_NEAR(yUp(tutorial.acceptButton()).bottom(), movie.top() - 50, 1);
    EXPECT_TRUE(tutorial.acceptButton()->isVisibleTo(main));

    // It loops: past its 5 s it starts again from the first frame.
    ASSERT_GT(tutorial.frameCount(), 10);
    clock.advance(std::chrono::milliseconds(1000));
    EXPECT_GT(tutorial.currentFrame(), 0);
    // 1000 + 4500 = 5500 ms is half a second into the second round, so exactly one loop is
    // counted.
    clock.advance(std::chrono::milliseconds(4500));
    EXPECT_EQ(tutorial.loopCount(), 1);
    EXPECT_EQ(closing.calls, 0);
}

TEST(RegionSelectionTutorial, KeysAndButtonsCloseItOnceAndSayHow) {
    struct Case {
        const char* name;
        // Runs against a tutorial that is already playing; finish and scrolling are compared with
        // the record only when closes is true.
        std::function<void(Tutorial&)> act;
        bool closes;
        bool finish;
        bool scrolling;
    };
    const Case cases[] = {
        {"Return does nothing", [](Tutorial& t) { press(t.mainWindow(), Qt::Key_Return); }, false,
         false, false},
        {"a letter does nothing", [](Tutorial& t) { press(t.mainWindow(), Qt::Key_A); }, false,
         false, false},
        {"keypad Enter goes on",
         [](Tutorial& t) { press(t.mainWindow(), Qt::Key_Enter, Qt::KeypadModifier); }, true, true,
         false},
        {"Escape on another screen's window cancels",
         [](Tutorial& t) { press(t.windows().last(), Qt::Key_Escape); }, true, false, false},
        {"the main button goes on", [](Tutorial& t) { t.acceptButton()->click(); }, true, true,
         false},
        {"the second button asks for the scrolling help",
         [](Tutorial& t) { t.enableScrollingButton()->click(); }, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::ManualClock clock;
        Tutorial tutorial("How to do a Panoramic Capture", "Got it!", "Learn More",
                          "PanoramicCaptureAnimationMac", environment(clock));
        Closing closing;
        watch(tutorial, closing);
        tutorial.showTutorialWindow();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return tutorial.isPlaying(); }));
        ASSERT_NE(tutorial.enableScrollingButton(), nullptr);
        EXPECT_EQ(tutorial.enableScrollingButton()->text(), "Learn More");
        // Side by side 20 points apart, the second button on the left.
        EXPECT_EQ(tutorial.acceptButton()->x(), tutorial.enableScrollingButton()->x() +
                                                    tutorial.enableScrollingButton()->width() + 20);
        c.act(tutorial);
        // A second press on the way out changes nothing.
        press(tutorial.mainWindow(), Qt::Key_Escape);
        // Where the tried key did nothing, the Escape just sent is what closes the tutorial; where
        // it had already closed, both extra keys must be ignored. Either way the handler has run
        // exactly once.
        press(tutorial.mainWindow(), Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(closing.calls, 1);
        if (c.closes) {
            EXPECT_EQ(closing.finish, c.finish);
            EXPECT_EQ(closing.scrolling, c.scrolling);
        } else {
            EXPECT_FALSE(closing.finish) << "Escape ended it, not the key tried first";
        }
        EXPECT_FALSE(closing.error);
        for (const TutorialWindow* window : tutorial.windows())
            EXPECT_FALSE(window->isVisible());
        // Closed, the movie stays where it was.
        const int frame = tutorial.currentFrame();
        clock.advance(std::chrono::milliseconds(2000));
        EXPECT_EQ(tutorial.currentFrame(), frame);
    }
}

TEST(RegionSelectionTutorial, AMissingOrDamagedMovieEndsAsAnErrorWithNothingShown) {
    TestSupport::TemporaryFolder folder;
    // The length is given because the data starts with zero bytes, at which a plain C string would
    // end. The literal is split after \x18 because the f that follows would otherwise be read as
    // part of the hex escape.
    TestSupport::writeFile(folder.file("Broken.mp4"), QByteArray("\x00\x00\x00\x18"
                                                                 "ftypmp42 not a movie",
                                                                 24));
    for (const char* name : {"Broken", "Missing"}) {
        SCOPED_TRACE(name);
        Platform::ManualClock clock;
        Tutorial tutorial("How to Capture an Area", "Let Me Try!", QString::fromLatin1(name),
                          environment(clock, folder.path()));
        Closing closing;
        watch(tutorial, closing);
        tutorial.showTutorialWindow();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return closing.calls > 0; }));
        EXPECT_EQ(closing.calls, 1);
        // A movie that can't be played reports finish as well as error, unlike Escape, which
        // reports neither.
        EXPECT_TRUE(closing.finish) << "the capture goes on";
        EXPECT_TRUE(closing.error);
        for (const TutorialWindow* window : tutorial.windows())
            EXPECT_FALSE(window->isVisible());
    }
}

} // namespace
