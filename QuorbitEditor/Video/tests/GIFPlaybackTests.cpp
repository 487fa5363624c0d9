// An animated GIF in the video editor: its loop count decides how often it plays.
#include "QuorbitEditor/Video/AnimatedGIFDocument.h"
#include "QuorbitEditor/Video/GIFUtil.h"
#include "QuorbitEditor/Video/VideoController.h"
#include "QuorbitEditor/Video/VideoRegistration.h"
#include "QuorbitEditor/Video/tests/VideoTestSupport.h"

#include "Common/VistrelCommon/Imaging/GIFAdditions.h"
#include "Platform/Image/GifWriter.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Three frames of 0.1 s make one pass last 0.3 s, so waiting for several passes stays short.
// `loops` goes to the writer as it is. The file is flushed and closed when `file` leaves scope, so
// a caller may open the path at once.
QString writeLoopingGif(const QString& path, std::optional<int> loops) {
    QVector<Platform::GifWriter::Frame> frames;
    for (int i = 0; i < 3; ++i) {
        QImage image(QSize(40, 20), QImage::Format_ARGB32);
        image.fill(QColor::fromHsv(i * 60, 255, 255));
        frames.push_back({image, 0.1});
    }
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Platform::GifWriter::write(frames, loops, false));
    return path;
}

} // namespace

TEST(GIFPlayback, ALoopCountOfTwoPlaysThreeTimesAndZeroRepeatsUntilPaused) {
    QTemporaryDir folder;
    GIFPlaceholderComposition::setPlaceholderMoviePath(QStringLiteral(GIF_PLACEHOLDER_MOVIE));
    EditorDocumentController documents;
    QuorbitVideo::registerAll(documents);
    QWidget window;
    auto* view = new EditorVideoView(&window);
    view->resize(400, 300);
    auto controller = std::make_shared<VideoController>(view, new VideoControlView);
    window.show();

    // The stored count is the number of repeats after the first pass: 2 gives 1 + 2 = 3 ends,
    // while 0 has no last pass. Both rounds share one controller, so the second also replaces a
    // document that has finished playing.
    for (const int loops : {2, 0}) {
        SCOPED_TRACE(loops);
        const QString path =
            writeLoopingGif(folder.filePath(QStringLiteral("loop%1.gif").arg(loops)), loops);
        ASSERT_EQ(GIFAdditions::gifLoopCount(path), loops);
        auto document = std::dynamic_pointer_cast<AnimatedGIFDocument>(
            DocumentFileTypes::documentInstanceForURL(path));
        ASSERT_TRUE(document);
        controller->setDocument(document);
        ASSERT_TRUE(waitFor([&] {
            return view->player() && view->player()->status() == MoviePlayer::Status::ReadyToPlay;
        }));
        int ends = 0;
        // Connected before the wait for playing, so an end that comes during that wait is counted
        // too.
        QObject::connect(view->player(), &MoviePlayer::didPlayToEnd, [&] { ++ends; });
        ASSERT_TRUE(waitFor([&] { return controller->isPlaying(); })) << "a GIF plays at once";
        if (loops == 2) {
            // Both must hold at once: a fourth end would move the count past 3, and the condition
            // could not come true again.
            ASSERT_TRUE(waitFor([&] { return ends == 3 && !controller->isPlaying(); }));
            EXPECT_EQ(controller->numberOfLoopsPlayed(), 0) << "stopping resets the count";
        } else {
            // Four ends is one more than a count of 2 allows.
            ASSERT_TRUE(waitFor([&] { return ends >= 4; }));
            EXPECT_TRUE(controller->isPlaying());
            controller->playpause();
            EXPECT_FALSE(controller->isPlaying());
            EXPECT_FALSE(document->shouldAutoPlay()) << "a pause keeps it from starting again";
        }
    }
    controller->unloadVideo();
    GIFPlaceholderComposition::setPlaceholderMoviePath({});
}
