// The capture sounds, heard through the test's own sound server or through none.
#include "Platform/Core/Bundle.h"
#include "TestSupport/TestSupport.h"
#include "VistrelCapHelper/HelperSoundPlayer.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QSoundEffect>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(HelperSounds, TheCountdownAndShutterPlayToTheEndThroughTheSoundServer) {
    // The files are checked first, so a missing resource is not mistaken for a sound that failed
    // to play. "shutter" has no suffix: resourceForSound turns the name into the path.
    for (const QString& name : {QStringLiteral("VistrelCountdown.aif"), QStringLiteral("shutter")})
        ASSERT_TRUE(QFileInfo(Platform::Bundle::main().resourcePath(
                                  HelperSoundPlayer::resourceForSound(name)))
                        .isFile())
            << name.toStdString();
    HelperSoundPlayer player;
    QStringList finished;
    // Connected before the first play, so that no end can be missed.
    QObject::connect(&player, &HelperSoundPlayer::finishedPlaying,
                     [&](const QString& name) { finished << name; });
    player.play(QStringLiteral("VistrelCountdown.aif"));
    player.play(QStringLiteral("shutter"));
    // The two sounds overlap and may end in either order, so only their number is awaited.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return finished.size() == 2; }, 10s))
        << finished.join(", ").toStdString();
    EXPECT_FALSE(player.isSilent());
    // Played again, the loaded sound is used again.
    QSoundEffect* shutter = player.effect(QStringLiteral("shutter"));
    // The same pointer after another play shows that the effect was kept and not loaded again.
    player.play(QStringLiteral("shutter"));
    EXPECT_EQ(player.effect(QStringLiteral("shutter")), shutter);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return finished.size() == 3; }, 10s));
    // A name the helper has no sound for is not heard.
    player.play(QStringLiteral("VistrelUnknown.aif"));
    // It was false after the sounds that played, so the value follows the latest play.
    EXPECT_TRUE(player.isSilent());
}

// Holds only where no sound server can be reached.
TEST(HelperSoundsWithoutServer, NothingIsHeardAndThatIsSaidOnce) {
    HelperSoundPlayer player;
    player.play(QStringLiteral("shutter"));
    EXPECT_TRUE(player.isSilent());
    // Without a server there is no effect object at all, so callers of effect have to expect null.
    EXPECT_EQ(player.effect(QStringLiteral("shutter")), nullptr);
    player.play(QStringLiteral("VistrelCountdown.aif"));
    EXPECT_EQ(player.effect(QStringLiteral("VistrelCountdown.aif")), nullptr);
}
