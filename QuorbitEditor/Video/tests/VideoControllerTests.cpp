// The controller joining a video document to the video view, its panel and the scrubber,
// over coded movies played by the editor's own player (offscreen).
#include "QuorbitEditor/Video/VideoController.h"
#include "QuorbitEditor/Video/VideoDocument.h"
#include "QuorbitEditor/Video/tests/VideoTestSupport.h"

#include "Common/VistrelCommon/Controls/ControlFormatterErrorHandler.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Model/UndoManager.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Plays short coded movies through a real controller, view, panel and scrubber, and checks that
// the four agree after cuts, undo, playback, drags and volume changes. This function builds the
// state map that the fixture's select hands to the scrubber in place of a mouse selection. Loading
// and seeking finish in the event loop, so open and playheadAt wait for a condition instead of
// checking once. Times are in seconds at 30 frames a second: a clip of 300 frames lasts 10 s, and
// one frame is 1/30 s. A test calls open first, since select takes the scrubber's maximum from the
// loaded duration.
QVariantMap selection(double start, double end, double current, double maximum,
                      QVariantList marks = {}) {
    return {{"minValue", 0.0},
            {"maxValue", maximum},
            {"startTime", start},
            {"endTime", end},
            {"currentTime", current},
            {"cutHistory", marks},
            {"startTracksPlayhead", false},
            {"endTracksPlayhead", false}};
}

// A fresh window, view, panel and controller for each test. The beep and alert hooks are shared by
// the whole process, so SetUp installs them and TearDown takes them out again.
struct ControllerFixture : testing::Test {
    QTemporaryDir folder;
    QWidget window;
    EditorVideoView* view = nullptr;
    VideoControlView* panel = nullptr;
    std::shared_ptr<VideoController> controller;
    std::shared_ptr<VideoDocument> document;
    int beeps = 0;

    void SetUp() override {
        window.resize(800, 500);
        view = new EditorVideoView(&window);
        view->resize(800, 500);
        panel = new VideoControlView;
        controller = std::make_shared<VideoController>(view, panel);
        window.show();
        ControlFormatterErrorHandler::setBeepHandler([this] { ++beeps; });
        // An alert gets a default answer at once, so a refused cut does not wait for a user; the
        // record is emptied so that a test counts its own alerts from zero.
        Platform::Alert::setTestScript(
            [](const Platform::Alert&) { return Platform::Alert::Answer{}; });
        Platform::Alert::clearRecordedAlerts();
    }
    void TearDown() override {
        // The video is unloaded while the window and its view still exist. The beep handler
        // captures this fixture and must be gone before the fixture is.
        controller->unloadVideo();
        Platform::Alert::setTestScript({});
        ControlFormatterErrorHandler::setBeepHandler({});
    }
    void open(int frames, const char* name = "clip.mp4") {
        const QString path = folder.filePath(name);
        ASSERT_TRUE(MovieFixtures::writeCodedMovie(path, frames, 30));
        document = VideoDocument::newDocumentWithURL(path);
        ASSERT_TRUE(document);
        controller->setDocument(document);
        const double duration = frames / 30.0;
        // The duration and the scrubber's maximum are both awaited, because a selection made
        // before the scrubber knows its range would be set against the wrong maximum. A failed
        // assertion here leaves open, not the calling test.
        ASSERT_TRUE(waitFor([&] {
            return std::abs(controller->durationInSeconds() - duration) < 1e-6 &&
                   controller->scrubber()->maxValue() == controller->durationInSeconds();
        }));
    }
    // The scrubber's selection as the mouse would leave it, shown by the controller.
    void select(double start, double end, double current, QVariantList marks = {}) {
        // Setting the state directly passes by the mouse handling, so the playhead and the
        // cut/cancel view are brought up to date by hand afterwards.
        controller->scrubber()->setScrubberState(
            selection(start, end, current, controller->durationInSeconds(), std::move(marks)));
        controller->setCurrentTime(current);
        controller->updateCutCancelView();
    }
    bool playheadAt(double seconds) {
        // Both the controller and the scrubber must arrive. The 1 ms tolerance is far below the 33
        // ms of a frame, so a playhead one frame off fails.
        return waitFor([&] {
            return std::abs(controller->currentTimeInSeconds() - seconds) < 1e-3 &&
                   std::abs(controller->scrubber()->currentValue() - seconds) < 1e-3;
        });
    }
};

// Delivers one left-button event synchronously, so the controller's reaction can be checked on the
// next line. A release reports no button as still held, as Qt does for a real one, while a press
// and a move report the left button.
void pressOn(ScrubberView& scrubber, QEvent::Type type, double x) {
    const QPointF point(x, 4);
    QMouseEvent event(type, point, scrubber.mapToGlobal(point), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&scrubber, &event);
}

} // namespace

TEST_F(ControllerFixture, TheWholeVideoIsNotCutOneFrameShortIsAndUndoShowsTheSelectionAgain) {
    open(300);
    select(0, 10, 0);
    EXPECT_TRUE(controller->wholeVideoSelected());
    controller->cutSelection();
    ASSERT_EQ(Platform::Alert::recordedAlerts().size(), 1);
    EXPECT_EQ(Platform::Alert::recordedAlerts().front().messageText,
              "Vistrel cannot cut the entire video");
    EXPECT_EQ(Platform::Alert::recordedAlerts().front().informativeText,
              "Please select only a section of the video.");
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(document->actions().empty());

    // 10 s less 1/30 s selects 299 of the 300 frames. One frame stays, which is enough for the cut
    // to be allowed, and the duration falls to 1/30 s.
    select(0, 10 - 1 / 30.0, 0);
    EXPECT_FALSE(controller->wholeVideoSelected());
    controller->cutSelection();
    ASSERT_EQ(document->actions().size(), 1u);
    EXPECT_TRUE(
        waitFor([&] { return std::abs(controller->durationInSeconds() - 1 / 30.0) < 1e-3; }));
    // The full 10 s must be back before the next selection, which is given in times of the uncut
    // movie.
    document->undoManager()->undo();
    ASSERT_TRUE(waitFor([&] { return std::abs(controller->durationInSeconds() - 10) < 1e-6; }));

    // 2–5 s cut from 10 s with marks at 1, 3 and 7: 7 s left, the marks moved, the playhead
    // at the old start; an undo shows the selection as it was, the playhead at its start.
    select(2, 5, 2, {1.0, 3.0, 7.0});
    EXPECT_TRUE(controller->cutCancelView()->isVisible())
        << "no cut/cancel view over the selection";
    controller->cutSelection();
    ASSERT_TRUE(waitFor([&] { return std::abs(controller->durationInSeconds() - 7) < 1e-6; }));
    EXPECT_TRUE(playheadAt(2));
    // The mark at 1 lies before the cut and stays, 3 lies inside it and goes, 7 moves back by the
    // 3 s removed to 4, and the cut's own start, 2, is added at the end.
    EXPECT_EQ(controller->scrubber()->cutHistory(), (QVector<double>{1, 4, 2}));
    // An empty selection has nothing to cut, so the cut/cancel view is hidden with it.
    EXPECT_EQ(controller->scrubber()->startValue(), controller->scrubber()->endValue());
    EXPECT_FALSE(controller->cutCancelView()->isVisible());
    document->undoManager()->undo();
    ASSERT_TRUE(waitFor([&] { return std::abs(controller->durationInSeconds() - 10) < 1e-6; }));
    EXPECT_DOUBLE_EQ(controller->scrubber()->startValue(), 2);
    EXPECT_DOUBLE_EQ(controller->scrubber()->endValue(), 5);
    EXPECT_TRUE(playheadAt(2));
    // The mark at 3 is back as well, which shifting the remaining marks by 3 s could not achieve:
    // the old list itself has to be restored.
    EXPECT_EQ(controller->scrubber()->cutHistory(), (QVector<double>{1, 3, 7}));
}

TEST_F(ControllerFixture, AtTheEndOfTheMovieThePlayheadGoesWhereItsZoneSays) {
    open(60);
    // Played inside a selection that reaches the end: back to the selection's start.
    select(1, 2, 1.5);
    controller->startPlayback();
    ASSERT_TRUE(waitFor([&] { return !controller->isPlaying(); }));
    // The playhead started at 1.5, within 1–2, which is zone 1; the zone decides where it goes
    // once the end is reached.
    EXPECT_EQ(controller->playheadZone(), 1u);
    EXPECT_TRUE(playheadAt(1));
    // Played from beyond the selection: it stays at the end.
    select(0.2, 0.5, 1.5);
    controller->startPlayback();
    ASSERT_TRUE(waitFor([&] { return !controller->isPlaying(); }));
    // From 1.5 with a selection of 0.2–0.5 the playhead is past the selection, which is zone 2.
    EXPECT_EQ(controller->playheadZone(), 2u);
    EXPECT_TRUE(playheadAt(2));
    EXPECT_EQ(controller->endTimeAttrString(), "0:00:02");
    // The last two digits count frames, not hundredths: 0.25 s at 30 frames a second is 7.5, shown
    // as 07.
    EXPECT_EQ(controller->frameDisplayText(5.25), "0:00:05.07");
    EXPECT_EQ(VideoController::zoomValueAsString(), "100%");
}

TEST_F(ControllerFixture, ADragPausesKeepsThePanelUpAndResumes) {
    open(300);
    panel->setHide(false);
    controller->startPlayback();
    ASSERT_TRUE(controller->isPlaying());
    ScrubberView& scrubber = *controller->scrubber();
    // Pressing at 4 s pauses the playback that was running, and the release further down starts it
    // again because it ran before the drag.
    pressOn(scrubber, QEvent::MouseButtonPress, scrubber.positionForValue(4));
    EXPECT_FALSE(controller->isPlaying());
    EXPECT_TRUE(controller->frameDisplayPanel()->isVisible());
    pressOn(scrubber, QEvent::MouseMove, scrubber.positionForValue(5));
    // The pointer left the video meanwhile: the panel stays until the drag ends.
    panel->setHide(true);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(playheadAt(5));
    // One release ends three things: the pause, the held-back hiding of the panel, and the frame
    // display.
    pressOn(scrubber, QEvent::MouseButtonRelease, scrubber.positionForValue(5));
    EXPECT_TRUE(controller->isPlaying());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(controller->frameDisplayPanel()->isVisible());
}

// Sets or clears the immutable flag; false where the file system or the user may not.
bool setImmutable(const QString& path, bool immutable) {
    // The descriptor is opened read-only, which is enough for the flag calls on Linux. The present
    // flags are read first so that setting or clearing one bit keeps the others; if the read fails
    // nothing is written, and the file is still closed.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

TEST_F(ControllerFixture, ALockedFileShowsNoHandles) {
    open(30, "locked.mp4");
    const QString path = folder.filePath("locked.mp4");
    EXPECT_TRUE(controller->scrubber()->allowSelection());
    EXPECT_FALSE(controller->docIsImmutable());
    // Read-only for a user; for root (who writes any file) the immutable flag.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner));
    // The flag is tried only for root. Without it root could still write the read-only file, so
    // the test is skipped where the flag cannot be set.
    const bool flagged = ::geteuid() == 0 && setImmutable(path, true);
    if (::geteuid() == 0 && !flagged)
        GTEST_SKIP() << "the immutable flag cannot be set here";
    // The document is taken away and given again so that the controller looks at the file's state
    // afresh; it was writable when first opened.
    controller->setDocument(nullptr);
    controller->setDocument(document);
    EXPECT_TRUE(controller->docIsImmutable());
    EXPECT_FALSE(controller->scrubber()->allowSelection());
    // An immutable file cannot be deleted, so the flag has to go before the temporary folder is
    // removed. The checks above are EXPECTs, which lets a failing test still get here.
    if (flagged)
        setImmutable(path, false);
}

TEST_F(ControllerFixture, TheViewRestartsAtTheEndKeepsItsVolumeAndNeverEnlargesThePicture) {
    open(30);
    // The picture at its own size in a larger view, centred; a narrower view shrinks it.
    EXPECT_EQ(view->pictureRect(), QRect((800 - 160) / 2, (500 - 96) / 2, 160, 96));
    // Half the picture's width of 160 gives a scale of 0.5, so 96 becomes 48; the height of 300
    // does not limit it.
    view->resize(80, 300);
    EXPECT_EQ(view->pictureRect().size(), QSize(80, 48));
    view->resize(800, 500);

    // Validation at zero and at the end.
    EXPECT_FALSE(view->validateMenuItem("prevFrame:"));
    EXPECT_FALSE(view->validateMenuItem("jumpToBeginning:"));
    EXPECT_TRUE(view->validateMenuItem("nextFrame:"));
    controller->jumpToEnd();
    EXPECT_TRUE(playheadAt(1));
    EXPECT_FALSE(view->validateMenuItem("nextFrame:"));
    EXPECT_FALSE(view->validateMenuItem("jumpToEnd:"));
    EXPECT_TRUE(view->validateMenuItem("prevFrame:"));
    // Play at the end starts from the beginning.
    controller->playpause();
    EXPECT_TRUE(controller->isPlaying());
    // Playback is already running, so the time is only required to be near the start, well away
    // from the end at 1 s.
    EXPECT_LT(controller->currentTimeInSeconds(), 0.5);
    controller->stopPlayback();

    // Mute and unmute give the volume back; the next movie starts with the last volume.
    view->setVolume(0.6f);
    EXPECT_FLOAT_EQ(float(panel->volumeSlider()->volume()), 0.6f);
    view->toggleMute();
    EXPECT_TRUE(view->playerIsMuted());
    view->toggleMute();
    EXPECT_FLOAT_EQ(view->volume(), 0.6f);
    view->setVolume(0.3f);
    // A second movie is loaded into the same controller and view, so the volume has to outlive the
    // change of document.
    open(30, "next.mp4");
    EXPECT_FLOAT_EQ(view->volume(), 0.3f);
    EXPECT_FLOAT_EQ(float(panel->volumeSlider()->volume()), 0.3f);
}
