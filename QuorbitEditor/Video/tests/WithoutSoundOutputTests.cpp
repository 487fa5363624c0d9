// The player in a program whose plug-ins folder holds the movie codecs but not the sound
// output's plug-in: a movie with sound plays to its end on the clock alone, and the loader says
// why nothing is heard. Its own program: the plug-in is looked for once per process.
#include "Platform/Core/Bundle.h"
#include "Platform/Core/tests/BundleTestAccess.h"
#include "Platform/Media/Asset.h"
#include "QuorbitEditor/Video/MoviePlayer.h"
#include "QuorbitEditor/Video/tests/VideoTestSupport.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Platform::Media::Composition;

TEST(MoviesWithoutTheSoundOutput, PlayToTheirEndSilentlyAndSayWhy) {
    QTemporaryDir work;
    const QString codecs =
        Platform::Bundle::main().pluginsPath() + QStringLiteral("/PlatformMediaCodecs.so");
    ASSERT_TRUE(QFile::exists(codecs));
    const QString root = work.filePath(QStringLiteral("bundle"));
    const QString plugIns = root + QStringLiteral("/lib/") +
                            QLatin1String(Platform::Bundle::kAppDirectoryName) +
                            QStringLiteral("/PlugIns");
    ASSERT_TRUE(QDir().mkpath(plugIns));
    ASSERT_TRUE(QFile::link(codecs, plugIns + QStringLiteral("/PlatformMediaCodecs.so")));
    Platform::BundleTestAccess::setMainRoot(root);

    const QString clip = work.filePath(QStringLiteral("tone.mp4"));
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(clip, 15, 30, true));
    const auto asset = Platform::Media::Asset::open(clip);
    ASSERT_TRUE(asset);
    MoviePlayer player;
    player.setComposition(std::make_shared<const Composition>(Composition::fromAsset(asset)));
    ASSERT_TRUE(waitFor([&] { return player.status() == MoviePlayer::Status::ReadyToPlay; }));
    int ends = 0;
    QObject::connect(&player, &MoviePlayer::didPlayToEnd, [&] { ++ends; });
    TestSupport::LogCapture log;
    player.play();
    ASSERT_TRUE(waitFor([&] { return ends == 1; })) << "the movie did not play to its end";
    EXPECT_EQ(player.currentTime(), player.duration());
    EXPECT_TRUE(log.contains(QStringLiteral("QuorbitMovieSound.so could not be loaded")))
        << log.messages().join(u'\n').toStdString();
}
