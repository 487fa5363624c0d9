/*
 * Tests the hint orb on a real window with a button in its corner: where it sits, how it follows
 * resizes, what full screen and a click do to it, and what happens without its pictures.
 * EditorLikeWindow supplies the window, finds the overlays in it and works out the expected place
 * from the button's present position. Each test declares it before the orb, so the window is still
 * there when the orb is destroyed.
 */
#include "QuorbitEditor/Onboarding/AnimatedTutorialLauncher.h"
#include "TestSupport/TestSupport.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

constexpr const char* kFrames = VISTREL_RESOURCES_DIR "/onboarding/attention";

// A window with a button at its top right, as the notifications button sits.
struct EditorLikeWindow {
    EditorLikeWindow() {
        auto* column = new QVBoxLayout(&window);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        button = new QPushButton(QStringLiteral("Bell"));
        button->setFixedSize(30, 24);
        row->addWidget(button);
        column->addLayout(row);
        column->addStretch(1);
        window.resize(800, 600);
        window.show();
        // Lets the layout place the button before its position is asked for.
        QApplication::processEvents();
    }
    QList<OnboardingOrbWindowController*> overlays() const {
        // Direct children are enough: an orb is expected to be parented to the window itself, not
        // to the button.
        return window.findChildren<OnboardingOrbWindowController*>(Qt::FindDirectChildrenOnly);
    }
    QRect centred() const {
        // The orb is larger than the button and overhangs it by 11 at each side and 14 above and
        // below: a button at (700, 20) gives a square at (689, 6).
        const QPoint at = button->mapTo(&window, QPoint(0, 0));
        return QRect(at.x() + (30 - 52) / 2, at.y() + (24 - 52) / 2, 52, 52);
    }
    QWidget window;
    QPushButton* button = nullptr;
};

TEST(HintOrb, ItPulsesCentredOnItsViewFollowsResizesAndFullScreenLeavesExactlyOne) {
    EditorLikeWindow editor;
    int actions = 0;
    AnimatedTutorialLauncher orb([&] { ++actions; }, QString::fromLatin1(kFrames));
    ASSERT_TRUE(orb.hasAllFrames());
    EXPECT_EQ(orb.size(), QSize(52, 52));
    orb.showOnView(editor.button);
    // An assertion, because first() on the next line needs a list that is not empty.
    ASSERT_EQ(editor.overlays().size(), 1);
    EXPECT_EQ(editor.overlays().first()->geometry(), editor.centred());
    EXPECT_EQ(orb.animation()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(orb.animation()->duration(), 3000);
    EXPECT_EQ(orb.animation()->loopCount(), -1);
    const int first = orb.currentFrame();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return orb.currentFrame() != first; }));

    // Returns how many times the orb moved for one resize. Events run twice so that work put off
    // during the first pass is done before the count is read.
    const auto resizeTo = [&](QSize size) {
        const int moves = orb.moves();
        editor.window.resize(size);
        QApplication::processEvents();
        QApplication::processEvents();
        return orb.moves() - moves;
    };
    EXPECT_EQ(resizeTo(QSize(640, 480)), 1);
    EXPECT_EQ(editor.overlays().first()->geometry(), editor.centred());

    // Repeated because an overlay left behind by one round would show up as a second one in the
    // next.
    for (int round = 0; round < 3; ++round) {
        editor.window.setWindowState(Qt::WindowFullScreen);
        QApplication::processEvents();
        // Either removing or hiding the overlay in full screen passes.
        EXPECT_TRUE(editor.overlays().isEmpty() || !editor.overlays().first()->isVisible())
            << round;
        editor.window.setWindowState(Qt::WindowNoState);
        QApplication::processEvents();
        QApplication::processEvents();
        ASSERT_EQ(editor.overlays().size(), 1) << round;
        EXPECT_TRUE(editor.overlays().first()->isVisible());
    }
    // Still a single move after three rounds: a follower registered again at each return would
    // raise the count.
    EXPECT_EQ(resizeTo(QSize(900, 500)), 1);
    EXPECT_EQ(editor.overlays().first()->geometry(), editor.centred());

    // Pressing hides it, runs the action once, and nothing follows the window any more.
    orb.click();
    EXPECT_EQ(actions, 1);
    EXPECT_TRUE(editor.overlays().isEmpty());
    EXPECT_EQ(resizeTo(QSize(700, 500)), 0);
    // Coming back from full screen showed the orb again before; after the click it must not.
    editor.window.setWindowState(Qt::WindowFullScreen);
    editor.window.setWindowState(Qt::WindowNoState);
    QApplication::processEvents();
    EXPECT_TRUE(editor.overlays().isEmpty());
    EXPECT_EQ(actions, 1);
}

TEST(HintOrb, MissingFramesAreNamedAndTheOrbIsNeverShown) {
    TestSupport::TemporaryFolder folder;
    EditorLikeWindow editor;
    // The capture starts before the orb is made, since the missing names are logged during its
    // construction.
    TestSupport::LogCapture log;
    AnimatedTutorialLauncher orb([] {}, folder.path());
    EXPECT_FALSE(orb.hasAllFrames());
    EXPECT_TRUE(log.contains(QStringLiteral("attention_000.png")));
    EXPECT_TRUE(log.contains(QStringLiteral("attention_041.png")));
    orb.showOnView(editor.button);
    EXPECT_TRUE(editor.overlays().isEmpty());
    // The names do not depend on the folder: all 42 are listed although it is empty, with numbers
    // padded to three digits.
    EXPECT_EQ(AnimatedTutorialLauncher::frameNames().size(), 42);
    EXPECT_EQ(AnimatedTutorialLauncher::frameNames().at(7), QStringLiteral("attention_007.png"));
    EXPECT_EQ(AnimatedTutorialLauncher::frameNames().at(41), QStringLiteral("attention_041.png"));
}

} // namespace
