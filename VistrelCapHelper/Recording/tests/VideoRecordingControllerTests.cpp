/*
 * Runs a VideoRecordingController through whole recordings with the recorder process, the
 * countdown, the controls, the clock and the disk figures replaced by fakes. A test selects a
 * rectangle, plays the recorder's notices through the script's events and moves time by advancing
 * the manual clock; it then compares what the listener heard, what the recorder was asked and
 * which alerts came up. The environment's callbacks read the fixture's fields when they are
 * called, so a test can change the free space or the person's answer in the middle of a recording.
 * Two tests without the fixture check UnfinishedRecordings against real files in temporary
 * folders.
 */
#include "VistrelCapHelper/Recording/VideoRecordingController.h"

#include "Common/CaptureInfo/VistrelVideoCapture.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/KRVRegionSelection/CaptureOptions.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Display/DisplayError.h"
#include "Platform/Media/tests/MovieFixtures.h"
#include "TestSupport/TestSupport.h"
#include "VistrelCapHelper/Recording/UnfinishedRecordings.h"
#include "VistrelCapHelper/Recording/tests/FakeRecorderLink.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Turns each callback into a string in one list, so a single comparison checks which notices came,
// in which order, and that there were no others. The tests with several cases assign a new
// Listener to the same object, which keeps the pointer given to the controller valid.
struct Listener : VideoRecordingListener {
    void videoRecordingStarted() override { events << QStringLiteral("started"); }
    void videoRecordingStopped() override { events << QStringLiteral("stopped"); }
    void videoRecordingWindowSwitched() override { events << QStringLiteral("switched"); }
    void videoCaptureFinished(const std::shared_ptr<VistrelVideoCapture>& c) override {
        capture = c;
        events << QStringLiteral("finished");
    }
    void videoRecordingCancelled() override { events << QStringLiteral("cancelled"); }
    void videoRecordingFailed(const QString& reason, const QString& title) override {
        // The title goes first although the reason is the first parameter, so an expected string
        // reads "failed: title / reason".
        events << QStringLiteral("failed: %1 / %2").arg(title, reason);
    }
    void videoRecordingRestartSelection(const QRectF& r) override {
        // A rectangle at (100, 200) of 640 by 480 gives "restart {{100, 200}, {640, 480}}", the
        // same notation the recorder's "prepare" call is logged in.
        events << QStringLiteral("restart {{%1, %2}, {%3, %4}}")
                      .arg(r.x())
                      .arg(r.y())
                      .arg(r.width())
                      .arg(r.height());
    }
    QStringList events;
    std::shared_ptr<VistrelVideoCapture> capture;
};

// One screen with its origin at zero. Its height of 900 is what the expected y-down rectangles are
// worked out from, so changing it changes the 220 that several tests expect.
Platform::ScreenInfo screen(qreal scale) {
    Platform::ScreenInfo info;
    info.id = 1;
    info.frame = QRectF(0, 0, 1440, 900);
    info.visibleFrame = info.frame;
    info.backingScale = scale;
    return info;
}

// Returning a reference matters: a setting must go to the shared object itself, which the
// controller watches while it records.
auto& shared() {
    return VistrelSharedUserDefaults::standardUserDefaults();
}

class VideoRecording : public ::testing::Test {
protected:
    // The shared settings and the recorded alerts outlive a fixture, so those named here are
    // brought to known values before each test. A test that needs another value sets it before
    // calling make.
    void SetUp() override {
        shared().setBool(true, QLatin1String(keySharedPref_ShowVideoCountdown));
        shared().setBool(false, QLatin1String(keySharedPref_ScaleForRetina));
        shared().setBool(false, QStringLiteral("sendCrashReports"));
        Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
            QStringLiteral("UserPrefMinimumDiskSpace"));
        Platform::Alert::clearRecordedAlerts();
        // Stands in for the person at every alert. It reads the answer field at the moment the
        // alert is run, so a test can answer two alerts differently by changing the field in
        // between.
        Platform::Alert::setTestScript([this](const Platform::Alert&) {
            return Platform::Alert::Answer{answer, false};
        });
        options->audioID = QStringLiteral("mic-1");
        options->captureCursor = true;
    }
    // The alert script captures this fixture and must be taken away before the fixture is
    // destroyed. Events still queued are run last, while the clock, the listener and the recorder
    // script still exist.
    void TearDown() override {
        controller.reset();
        Platform::Alert::setTestScript({});
        QCoreApplication::processEvents();
    }

    // Builds a controller that is not recording yet. The link is handed the script that is current
    // when it is made, so a new script has to be in place before the launch. An earlier controller
    // is destroyed only after the new one has been built.
    void make(qreal scale = 1) {
        VideoRecordingController::Environment environment;
        environment.makeLink = [this] { return std::make_unique<FakeRecorderLink>(script); };
        // The fake countdown runs on the same manual clock as the controller, so one advance moves
        // the numbers and the controller's own timers together.
        environment.makeCountdown = [this](VideoCountdownDelegate* delegate, const QImage&) {
            return std::unique_ptr<VideoCountdown>(
                std::make_unique<FakeCountdown>(delegate, clock));
        };
        environment.makeControls = [](const QRectF&, const QRectF&, RecordingControlsDelegate*) {
            return std::unique_ptr<RecordingControls>(std::make_unique<FakeControls>());
        };
        environment.clock = &clock;
        environment.availableSpace = [this](const QString&) { return free; };
        environment.fileSize = [this](const QString&) { return movieSize; };
        environment.microphoneAuthorized = [this] { return microphoneAllowed; };
        environment.systemAudioInstalled = [] { return true; };
        environment.directory = QStringLiteral("/tmp/shared");
        environment.screens = {screen(scale)};
        controller = std::make_unique<VideoRecordingController>(&listener, options, environment);
    }
    // Launch, announcement and the numbers: the recording runs.
    void startRecording(qreal scale = 1) {
        make(scale);
        controller->videoCaptureRect(QRectF(100, 200, 640, 480), scale);
        script->events.announced();
        clock.advance(3000ms); // 3, 2, 1
        clock.advance(100ms);
        ASSERT_EQ(listener.events, QStringList{QStringLiteral("started")});
        // Drops the connecting, preparing and starting calls, so a test sees only what the
        // recorder is asked once the recording runs.
        script->calls.clear();
    }
    // Joins the two texts with " / ". An alert without informative text therefore ends in " / ",
    // while no alert at all gives an empty string, so comparing with an empty string also checks
    // that nothing was shown.
    QString lastAlert() const {
        const auto alerts = Platform::Alert::recordedAlerts();
        return alerts.isEmpty() ? QString()
                                : alerts.last().messageText + QStringLiteral(" / ") +
                                      alerts.last().informativeText;
    }

    // Declared before the controller, as are the script, the options and the listener, so all of
    // them are destroyed after it.
    Platform::ManualClock clock;
    std::shared_ptr<FakeRecorderScript> script = std::make_shared<FakeRecorderScript>();
    std::shared_ptr<CaptureOptions> options = std::make_shared<CaptureOptions>();
    Listener listener;
    std::unique_ptr<VideoRecordingController> controller;
    // The button every alert is answered with until a test changes it. The first button is the one
    // that goes through with the deletion: "Delete", "Restart" or "Quit Anyway".
    int answer = Platform::Alert::kFirstButtonReturn;
    // 100 GB, far above what the disk check asks for. The first factor is a qint64 because the
    // product, 100,000,000,000, does not fit a 32-bit int.
    std::optional<qint64> free = qint64(100) * 1000 * 1000 * 1000;
    std::optional<qint64> movieSize = 1000;
    bool microphoneAllowed = true;
};

// Follows one recording from launch to capture. The recorder is connected to, given its folder and
// prepared only after it has announced itself, while the countdown already runs from the moment of
// the selection.
TEST_F(VideoRecording, ARecordingIsLaunchedPreparedCountedDownStartedAndStoppedIntoAVideoCapture) {
    make();
    controller->videoCaptureRect(QRectF(100, 200, 640, 480), 1);
    // The name handed to the recorder at launch is the one the controller connects to after the
    // announcement; the two have to agree.
    EXPECT_EQ(script->launchArguments,
              (QStringList{QStringLiteral("-recorderServerConnectionName"),
                           QStringLiteral("com.korvane.vistrel.recorderServer")}));
    // y-down from the first screen's top: 900 - 200 - 480.
    EXPECT_EQ(controller->currentCaptureRect(), QRectF(100, 220, 640, 480));
    EXPECT_TRUE(controller->isCountingDown()) << "the numbers count while the recorder starts";
    script->events.announced();
    // The recorder gets the rectangle as it was selected, with y at 200. Only the controller's own
    // rectangle and the finished capture use the flipped y of 220.
    EXPECT_EQ(
        script->calls,
        (QStringList{QStringLiteral("connect com.korvane.vistrel.recorderServer"),
                     QStringLiteral("setDirectoryURL /tmp/shared"),
                     QStringLiteral("prepare {{100, 200}, {640, 480}} scale 1 mic 'mic-1' cursor 1 "
                                    "muted 0 system 0/1")}));
    clock.advance(2000ms);
    EXPECT_TRUE(controller->isCountingDown());
    clock.advance(1000ms);
    EXPECT_FALSE(controller->isCountingDown());
    EXPECT_TRUE(listener.events.isEmpty()) << "the controls are told 0.1 s after the countdown";
    clock.advance(100ms);
    EXPECT_EQ(listener.events, QStringList{QStringLiteral("started")});
    EXPECT_EQ(script->calls.last(), QStringLiteral("startRecording"));
    EXPECT_TRUE(controller->isRecording());
    // One second passes on the clock but the duration reads 3.0, so the figure is the one the
    // recorder reports and not a count kept by the controller.
    clock.advance(1000ms);
    EXPECT_EQ(controller->duration(), 3.0);
    EXPECT_EQ(controller->peakAudioLevel(), -12.0);
    EXPECT_EQ(controller->peakSystemAudioLevel(), VideoRecordingController::kNoLevel)
        << "system audio is off";

    // The clock is not moved after the stop: the capture has been handed over and the recorder
    // ended by the time the call returns.
    controller->stopRecording();
    EXPECT_EQ(listener.events.last(), QStringLiteral("finished"));
    ASSERT_TRUE(listener.capture);
    EXPECT_EQ(listener.capture->videoPath(), QStringLiteral("/tmp/recording.mp4"));
    EXPECT_EQ(listener.capture->frame(), QRectF(100, 220, 640, 480));
    EXPECT_EQ(script->terminations, 1) << "the recorder goes with its recording";
    EXPECT_FALSE(controller->isVideoRecordingActive());
}

// Runs through the ways a recording can fail before it starts. Each case must give exactly one
// event, and the terminated flag tells whether the controller had to end the recorder; it is false
// where the recorder never ran or had already gone.
TEST_F(VideoRecording, EachFailureEndsWithItsTitleAndText) {
    const QString failed =
        QStringLiteral("failed: Video Capture Failed / An unknown error occurred.");
    // A time-out has its own title and advice; the other failures here share the general text,
    // except a refusal by the desktop.
    const QString timedOut =
        QStringLiteral("failed: Vistrel could not start the recording / Try restarting the "
                       "recording. If the issue continues, please restart your computer.");
    // setUp shapes the script before the launch and may be empty, which the loop checks for; act
    // plays what happens after the launch and is called in each case.
    struct Case {
        const char* name;
        std::function<void(FakeRecorderScript&)> setUp;
        std::function<void(FakeRecorderScript&, Platform::ManualClock&)> act;
        QString expected;
        bool terminated;
    };
    const Case cases[] = {
        {"the recorder cannot be started", [](FakeRecorderScript& s) { s.launches = false; },
         [](FakeRecorderScript&, Platform::ManualClock&) {}, failed, false},
        {"no announcement within 5 s",
         {},
         [](FakeRecorderScript&, Platform::ManualClock& c) {
             // Adds up to exactly 5 s, and the loop checks the event straight after, so a time-out
             // that came any later would fail the case.
             c.advance(4999ms);
             c.advance(1ms);
         },
         timedOut,
         true},
        {"the recorder ends by itself",
         {},
         [](FakeRecorderScript& s, Platform::ManualClock& c) {
             // The recorder connects and then goes at 2.5 s, half a second before the numbers end.
             // Nothing has been recorded by then, so this is a plain failure with no movie to hand
             // over.
             s.events.announced();
             c.advance(2500ms);
             s.connected = false;
             s.events.ended();
         },
         failed,
         false},
        {"another process owns the recorder's name",
         [](FakeRecorderScript& s) { s.connect = RecorderLink::ConnectResult::Impostor; },
         [](FakeRecorderScript& s, Platform::ManualClock&) { s.events.announced(); }, failed, true},
        {"announced but never reachable: a second time-out",
         [](FakeRecorderScript& s) { s.connect = RecorderLink::ConnectResult::NotYet; },
         [](FakeRecorderScript& s, Platform::ManualClock& c) {
             // The announcement comes at 4 s, inside the first limit. Reaching the recorder then
             // has a limit of 5 s of its own, so this case ends 9 s after the launch.
             c.advance(4000ms);
             s.events.announced();
             c.advance(4999ms);
             c.advance(1ms);
         },
         timedOut, true},
        {"the recorder stops answering while preparing",
         [](FakeRecorderScript& s) { s.failing = QStringLiteral("prepare"); },
         [](FakeRecorderScript& s, Platform::ManualClock&) { s.events.announced(); }, failed, true},
        {"the Wayland desktop does not share the screen: its words, not an unknown error",
         [](FakeRecorderScript& s) {
             // The domain and code mark the desktop's refusal. In this case the error's two texts
             // are shown to the person, joined by a space, in place of the general one.
             s.prepareError =
                 Platform::Error{QString::fromLatin1(Platform::Display::kDisplayErrorDomain),
                                 Platform::Display::kPortalFailed,
                                 QStringLiteral("The desktop refused to share the screen."),
                                 QStringLiteral("Allow it when asked."),
                                 {}};
         },
         [](FakeRecorderScript& s, Platform::ManualClock&) { s.events.announced(); },
         QStringLiteral("failed: Video Capture Failed / The desktop refused to share the screen. "
                        "Allow it when asked."),
         true},
        {"a recorder's other reason while preparing is a lost recorder",
         [](FakeRecorderScript& s) {
             // Goes the same way as the desktop's refusal but with another domain and code, so its
             // text about the area is not shown and the general one is.
             s.prepareError = Platform::Error{QStringLiteral("VistrelRecorder"),
                                              13,
                                              QStringLiteral("The area lies on no screen"),
                                              {},
                                              {}};
         },
         [](FakeRecorderScript& s, Platform::ManualClock&) { s.events.announced(); }, failed, true},
    };
    // The clock is not set back between cases; every time in a case counts from its own launch.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script = std::make_shared<FakeRecorderScript>();
        listener = Listener();
        if (c.setUp)
            c.setUp(*script);
        make();
        controller->videoCaptureRect(QRectF(100, 200, 640, 480), 1);
        c.act(*script, clock);
        EXPECT_EQ(listener.events, QStringList{c.expected});
        // Only whether the recorder was ended is compared, not how often.
        EXPECT_EQ(script->terminations > 0, c.terminated);
        EXPECT_FALSE(controller->isRecorderHUDVisible());
        // 20 s outlast the countdown and both time limits, so a timer left running after the
        // failure would show up here as a second event.
        clock.advance(20s);
        EXPECT_EQ(listener.events.size(), 1) << "one outcome only";
    }
}

// A recorder that ends during the recording leaves the movie so far: when it plays it is the
// recording, with the note that it ended early; when there is none or it does not play, the
// failure is said as before. Either way the movie's mark of a recording under way goes.
TEST_F(VideoRecording, ARecorderEndingDuringTheRecordingHandsOverTheMovieSoFarWhenItPlays) {
    TestSupport::TemporaryFolder folder;
    const QString playable = folder.file("playable.mp4");
    // Whether the movie plays decides the outcome, so one file has to be a real coded movie. The
    // garbage file is not empty, which shows that having some bytes is not enough.
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(playable, 45, 30));
    const QString garbage = folder.file("garbage.mp4");
    TestSupport::writeFile(garbage, "not a movie at all");
    const QString failed =
        QStringLiteral("failed: Video Capture Failed / An unknown error occurred.");
    // An empty alert also means that no capture is expected; the loop branches on it.
    const struct {
        const char* name;
        QString movie;
        QStringList events;
        QString alert;
    } cases[] = {
        {"a movie that plays",
         playable,
         {"started", "finished"},
         "The recording ended early / The recorder stopped unexpectedly. The 3 seconds "
         "recorded until then are kept as the recording."},
        {"a movie that does not play", garbage, {"started", failed}, {}},
        {"no movie at all", folder.file("none.mp4"), {"started", failed}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script = std::make_shared<FakeRecorderScript>();
        // Set before the start, because the mark is placed next to this path as the recording
        // begins.
        script->videoPath = c.movie;
        listener = Listener();
        Platform::Alert::clearRecordedAlerts();
        // A failed ASSERT in startRecording returns only from that helper; this wrapper ends the
        // test as well, so the checks below never run on a recording that did not start.
        ASSERT_NO_FATAL_FAILURE(startRecording());
        // The mark's name is the movie's path with the suffix added. It is there even in the case
        // whose movie file never exists.
        EXPECT_TRUE(QFileInfo::exists(c.movie + UnfinishedRecordings::kMarkerSuffix))
            << "no mark of the recording under way";
        clock.advance(1000ms);
        // The connection is gone before the notice arrives, as it is when the process has ended by
        // itself.
        script->connected = false;
        script->events.ended();
        EXPECT_EQ(listener.events, c.events);
        if (c.alert.isEmpty()) {
            EXPECT_FALSE(listener.capture);
        } else {
            ASSERT_TRUE(listener.capture);
            EXPECT_EQ(listener.capture->videoPath(), c.movie);
            EXPECT_EQ(listener.capture->frame(), QRectF(100, 220, 640, 480));
        }
        // The note after the capture has ended.
        clock.advance(200ms);
        // The note is shown later than the capture is handed over, so it is waited for. In the
        // cases without a note the condition is true at once, and the check below then confirms
        // that none was shown.
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return c.alert.isEmpty() || !Platform::Alert::recordedAlerts().isEmpty(); }));
        EXPECT_EQ(lastAlert(), c.alert);
        EXPECT_FALSE(QFileInfo::exists(c.movie + UnfinishedRecordings::kMarkerSuffix));
        clock.advance(20s);
        EXPECT_EQ(listener.events.size(), 2) << "one outcome only";
        controller.reset();
    }
    EXPECT_TRUE(QFileInfo::exists(playable)) << "the recording itself stays";
}

// A recorder whose movie found no room stops at that write and keeps what it wrote; the
// helper ends the recording at once (on the recorder's notice, or at the person's stop), hands
// the movie so far on and says the disk is full, once. Any other failure of the stop is still
// a lost recorder.
TEST_F(VideoRecording, ARecorderOutOfRoomHandsOverTheMovieSoFarAndSaysTheDiskIsFull) {
    TestSupport::TemporaryFolder folder;
    const QString playable = folder.file("playable.mp4");
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(playable, 45, 30));
    const QString garbage = folder.file("garbage.mp4");
    TestSupport::writeFile(garbage, "not a movie at all");
    // The space at the end is part of the message and takes part in the comparison.
    const QString diskFull =
        QStringLiteral("Video Capture Stopped / You do not have enough free disk space to "
                       "continue recording. Delete files before recording another video capture. ");
    const QString unknown =
        QStringLiteral("failed: Video Capture Failed / An unknown error occurred.");
    // ENOSPC, EDQUOT and EFBIG all count as a lack of room, whichever way the recording came to
    // its end. EIO stands for the failures that do not, and is reported with the general text.
    const struct {
        const char* name;
        int errnoValue;
        bool notice; // the recorder's notice, or else the person's stop
        QString movie;
        QStringList events;
        QString alert;
    } cases[] = {
        {"the notice of a full disk", ENOSPC, true, playable, {"started", "finished"}, diskFull},
        {"a stop after a full quota", EDQUOT, false, playable, {"started", "finished"}, diskFull},
        {"the largest file the volume takes",
         EFBIG,
         true,
         playable,
         {"started", "finished"},
         diskFull},
        {"a full disk before anything played",
         ENOSPC,
         true,
         garbage,
         {"started", "failed: " + diskFull},
         {}},
        {"another failure of the stop", EIO, false, playable, {"started", unknown}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script = std::make_shared<FakeRecorderScript>();
        script->videoPath = c.movie;
        listener = Listener();
        Platform::Alert::clearRecordedAlerts();
        ASSERT_NO_FATAL_FAILURE(startRecording());
        clock.advance(1000ms);
        // The notice carries no reason of its own; the error comes from the recorder's stop. It is
        // set only once the recording runs.
        script->stopError = Platform::posixError(c.errnoValue, QStringLiteral("write"));
        if (c.notice)
            script->events.diskFull();
        else
            controller->stopRecording();
        // Neither the notice nor the stop needs the clock to move: the outcome is there when the
        // call returns.
        EXPECT_EQ(listener.events, c.events);
        EXPECT_EQ(script->terminations, 1) << "the recorder goes with its recording";
        // Where nothing could be kept, the disk message is already in the "failed" event, so an
        // alert as well would tell the person twice.
        if (c.alert.isEmpty()) {
            EXPECT_FALSE(listener.capture);
            EXPECT_TRUE(Platform::Alert::recordedAlerts().isEmpty());
        } else {
            ASSERT_TRUE(listener.capture);
            EXPECT_EQ(listener.capture->videoPath(), c.movie);
            ASSERT_EQ(Platform::Alert::recordedAlerts().size(), 1);
            EXPECT_EQ(lastAlert(), c.alert);
        }
        // A recorder lost otherwise leaves its movie marked, for the next start to offer.
        EXPECT_EQ(QFileInfo::exists(c.movie + UnfinishedRecordings::kMarkerSuffix),
                  c.errnoValue == EIO);
        // Takes away the mark that the EIO case leaves behind. In the other cases the mark has
        // already gone by now.
        UnfinishedRecordings::end(c.movie);
        // A notice that comes late, and the free-space check, find the recording ended.
        script->events.diskFull();
        // With no space left, 60 s cover two of the 30 s checks. A recording that was still being
        // watched would be stopped again here.
        free = 0;
        clock.advance(60s);
        EXPECT_EQ(listener.events.size(), 2) << "one outcome only";
        EXPECT_LE(Platform::Alert::recordedAlerts().size(), 1);
        // Gives the next case its room back; the field belongs to the fixture and would otherwise
        // stay at zero.
        free = qint64(100) * 1000 * 1000 * 1000;
        controller.reset();
    }
    EXPECT_TRUE(QFileInfo::exists(playable)) << "the recording itself stays";
}

// The desktop stopping its share mid-recording (Wayland) ends the recording as Stop would:
// the movie so far is handed on and the person is told why. With nothing recorded yet the
// stop is a cancel, with nothing to say; a notice after the end changes nothing.
TEST_F(VideoRecording, TheDesktopEndingItsShareEndsTheRecordingWithTheMovieSoFarAndSaysWhy) {
    const QString ended =
        QStringLiteral("Video Capture Stopped / The desktop stopped sharing the screen, so the "
                       "recording ended there. What was recorded until then is kept.");
    // The recorded duration decides the outcome: 4 seconds are kept and explained, zero seconds
    // become a silent cancel.
    const struct {
        const char* name;
        double duration;
        QStringList events;
        QString alert;
    } cases[] = {
        {"seconds recorded", 4.0, {"started", "finished"}, ended},
        {"nothing recorded yet", 0.0, {"started", "cancelled"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script = std::make_shared<FakeRecorderScript>();
        // Set before the start and left alone, so the recorder reports the same figure when the
        // share ends.
        script->duration = c.duration;
        listener = Listener();
        Platform::Alert::clearRecordedAlerts();
        ASSERT_NO_FATAL_FAILURE(startRecording());
        clock.advance(1000ms);
        script->events.shareEnded();
        EXPECT_EQ(listener.events, c.events);
        EXPECT_EQ(script->terminations, 1) << "the recorder goes with its recording";
        EXPECT_EQ(lastAlert(), c.alert);
        // A capture and an alert go together: the person is told why only when something was kept.
        EXPECT_EQ(bool(listener.capture), !c.alert.isEmpty());
        // The second notice reaches a controller whose recording is over. It must add neither an
        // event nor an alert.
        script->events.shareEnded();
        EXPECT_EQ(listener.events.size(), 2) << "one outcome only";
        EXPECT_LE(Platform::Alert::recordedAlerts().size(), 1);
        controller.reset();
    }
}

// What counts as a movie a player opens, read by its box headers alone: the type first, then
// the movie's header and some media, as the recorder's fragments leave it (a fragment cut off
// by a kill at the end); anything else is no movie, whatever it claims.
TEST(UnfinishedRecordingsTest, AMovieIsItsTypeItsHeaderAndSomeMediaWhateverFollows) {
    TestSupport::TemporaryFolder folder;
    // Builds one MP4 box: a big-endian 32-bit length that counts its own 8 header bytes, the
    // four-letter type, then filler. box("ftyp", 16) is 24 bytes long and starts with 00 00 00 18.
    const auto box = [](const char* type, int payload) {
        QByteArray data(8 + payload, 'x');
        const quint32 length = quint32(8 + payload);
        data[0] = char(length >> 24);
        data[1] = char(length >> 16);
        data[2] = char(length >> 8);
        data[3] = char(length);
        data.replace(4, 4, type);
        return data;
    };
    // The last box says it is 32 bytes long but only 12 are there. The file still counts as a
    // movie, because the type, the header and whole media came before the cut.
    const QByteArray fragments = box("ftyp", 16) + box("moov", 40) + box("moof", 24) +
                                 box("mdat", 64) + box("moof", 24).left(12);
    QByteArray huge = box("ftyp", 16) + box("moov", 40) + box("mdat", 64);
    // The boxes are 24, 48 and 72 bytes long, so 72 from the end is where "mdat" starts, and its
    // length field is overwritten with 4,294,967,295. Here the only media box runs past the end of
    // the file, so no media is found.
    huge.replace(huge.size() - 72, 4, QByteArray("\xff\xff\xff\xff", 4));
    const QString coded = folder.file("coded.mp4");
    // The boxes above are made by hand; this file checks the same reading against what an encoder
    // really writes.
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(coded, 10, 30));
    const struct {
        const char* name;
        QByteArray data;
        bool movie;
    } cases[] = {
        {"fragments, the last one cut off", fragments, true},
        {"no type first", box("moov", 40) + box("ftyp", 16) + box("mdat", 64), false},
        {"no header", box("ftyp", 16) + box("mdat", 64), false},
        {"no media", box("ftyp", 16) + box("moov", 40), false},
        {"a box longer than the file", huge, false},
        {"text", "not a movie at all", false},
        {"nothing", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is written to the same path with the same extension, so only the content can
        // make the difference.
        const QString path = folder.file("movie.mp4");
        TestSupport::writeFile(path, c.data);
        EXPECT_EQ(UnfinishedRecordings::holdsMovie(path), c.movie);
    }
    EXPECT_TRUE(UnfinishedRecordings::holdsMovie(coded)) << "a movie the encoder wrote";
    // The folder exists but is no file to read boxes from, so an existing path alone must not be
    // enough.
    EXPECT_FALSE(UnfinishedRecordings::holdsMovie(folder.path())) << "a folder";
    EXPECT_FALSE(UnfinishedRecordings::holdsMovie(folder.file("none.mp4")));
}

// The marks of recordings under way that a later start finds: only those whose movie is still
// there and holds something, the oldest first, with the rectangle each recorded; a stale mark
// goes, and no other file of the folder is touched.
TEST(UnfinishedRecordingsTest, ALaterStartFindsOnlyTheMarkedMoviesThatAreStillThere) {
    TestSupport::TemporaryFolder folder;
    // The first two are to be found. The empty, missing and handed-over movies are marked but must
    // not be reported, and the last file is never marked.
    const QString first = folder.file("first.mp4"), second = folder.file("second.mp4");
    const QString emptyMovie = folder.file("empty.mp4"), gone = folder.file("gone.mp4");
    const QString handedOver = folder.file("handed-over.mp4"), other = folder.file("other.mp4");
    for (const QString& movie : {first, second, handedOver, other})
        TestSupport::writeFile(movie, "movie data");
    // The empty movie exists with no bytes, while the "gone" one is never written at all. Both can
    // still be marked, since a mark does not need its movie to be there.
    TestSupport::writeFile(emptyMovie, "");
    ASSERT_TRUE(UnfinishedRecordings::begin(first, QRectF(1, 2, 30, 40)));
    // The marks keep their moment to the millisecond: the second is begun in a later one.
    const QDateTime firstBegun = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return QDateTime::currentDateTimeUtc() > firstBegun; }, 5s));
    ASSERT_TRUE(UnfinishedRecordings::begin(second, QRectF(5, 6, 70, 80)));
    for (const QString& movie : {emptyMovie, gone, handedOver})
        ASSERT_TRUE(UnfinishedRecordings::begin(movie, QRectF()));
    // What a normal end of a recording does: the movie stays and its mark goes, so a later start
    // has nothing to offer for it.
    UnfinishedRecordings::end(handedOver);
    // Without a movie path there is nothing to put a mark beside, and the call reports that by
    // returning false.
    EXPECT_FALSE(UnfinishedRecordings::begin(QString(), QRectF()));

    // The search also cleans up: marks whose movie is missing or empty are removed in the same
    // call, which the checks below rely on.
    const auto found = UnfinishedRecordings::leftBehind(folder.path());
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].moviePath, first);
    EXPECT_EQ(found[0].frame, QRectF(1, 2, 30, 40));
    EXPECT_EQ(found[1].moviePath, second);
    EXPECT_EQ(found[1].frame, QRectF(5, 6, 70, 80));
    EXPECT_LE(found[0].started, found[1].started);
    // The stale marks went; every movie, and the file nobody marked, stayed.
    const QString suffix = QString::fromLatin1(UnfinishedRecordings::kMarkerSuffix);
    for (const QString& movie : {emptyMovie, gone, handedOver})
        EXPECT_FALSE(QFileInfo::exists(movie + suffix)) << movie.toStdString();
    for (const QString& movie : {first, second, emptyMovie, handedOver, other})
        EXPECT_TRUE(QFileInfo::exists(movie)) << movie.toStdString();
    // Being found does not use a mark up. Those of the first two movies are still in the folder
    // after the search.
    EXPECT_EQ(QDir(folder.path()).entryList({"*" + suffix}, QDir::Files).size(), 2);
}

// With the numbers switched off, the dots take their place and cannot end by themselves: 2 s pass
// without a recorder and the controller is still waiting. Only after the announcement does the
// recording go on to start.
TEST_F(VideoRecording, WithoutTheCountdownTheRecordingStartsWhenTheFirstDotsEndAfterTheConnection) {
    shared().setBool(false, QLatin1String(keySharedPref_ShowVideoCountdown));
    make();
    controller->videoCaptureRect(QRectF(100, 200, 640, 480), 1);
    clock.advance(2000ms);
    EXPECT_TRUE(controller->isWaiting()) << "the dots go on until the recorder is there";
    script->events.announced();
    // These steps reach the start but do not fix its exact moment; a start earlier within them
    // would pass too.
    clock.advance(2000ms);
    clock.advance(100ms);
    EXPECT_EQ(listener.events, QStringList{QStringLiteral("started")});
}

// The numbers show from Record on while the recorder starts. The recording begins as they end
// (0.1 s later, the controls' turn), or, with a recorder ready only after them, as soon as it
// is, the dots showing meanwhile.
TEST_F(VideoRecording, TheNumbersCountWhileTheRecorderStartsAndTheRecordingBeginsOnceBothAreDone) {
    // Both times count from the selection. With the recorder ready in time the start is due at
    // 3000 + 100 ms; with it ready at 4200 ms the start follows 100 ms later, at 4300.
    struct Case {
        const char* name;
        std::chrono::milliseconds announced, started;
    };
    for (const Case& c :
         {Case{"ready at once", 0ms, 3100ms}, Case{"ready during the numbers", 2500ms, 3100ms},
          Case{"ready after them", 4200ms, 4300ms}}) {
        SCOPED_TRACE(c.name);
        script = std::make_shared<FakeRecorderScript>();
        listener = Listener();
        make();
        controller->videoCaptureRect(QRectF(100, 200, 640, 480), 1);
        EXPECT_TRUE(controller->isCountingDown());
        clock.advance(c.announced);
        // The dots show only when the numbers have run out and the recorder is still missing,
        // which among these cases is true at 4200 ms alone.
        EXPECT_EQ(controller->isWaiting(), c.announced > 3000ms);
        script->events.announced();
        // Work queued on the event loop is run between the clock steps, so it is neither missed
        // nor taken for a late start.
        QCoreApplication::processEvents();
        // Stops 1 ms short of the expected start. For the recorder ready at 2500 ms this is 599
        // ms, which makes 3099 in all, and nothing may have been heard yet.
        clock.advance(c.started - c.announced - 1ms);
        QCoreApplication::processEvents();
        EXPECT_TRUE(listener.events.isEmpty());
        clock.advance(1ms);
        QCoreApplication::processEvents();
        EXPECT_EQ(listener.events, QStringList{QStringLiteral("started")});
        EXPECT_EQ(script->calls.last(), QStringLiteral("startRecording"));
    }
}

TEST_F(VideoRecording,
       CancelAndRestartAreIgnoredDuringTheCountdownButAnUnreachableRecorderCanBeGivenUp) {
    // The calls are made twice, right after the announcement and again 2 s into the numbers, and a
    // stop is tried as well. None of them may reach the listener or keep the recording from
    // starting.
    make();
    controller->videoCaptureRect(QRectF(100, 200, 640, 480), 1);
    script->events.announced();
    controller->cancelRecording();
    controller->redoRecording();
    clock.advance(2000ms);
    ASSERT_TRUE(controller->isCountingDown());
    controller->cancelRecording();
    controller->redoRecording();
    controller->stopRecording();
    EXPECT_TRUE(listener.events.isEmpty());
    clock.advance(3100ms);
    EXPECT_EQ(listener.events, QStringList{QStringLiteral("started")});

    script = std::make_shared<FakeRecorderScript>();
    // The recorder announces itself but cannot be connected to, which leaves the controller
    // waiting once the numbers are over.
    script->connect = RecorderLink::ConnectResult::NotYet;
    listener = Listener();
    make();
    controller->videoCaptureRect(QRectF(100, 200, 640, 480), 1);
    script->events.announced();
    // 3 s end the numbers but stay below the 5 s limit, so the wait is ended by the cancel and not
    // by a time-out.
    clock.advance(3000ms);
    ASSERT_TRUE(controller->isWaiting()) << "the numbers are over, the recorder is not there";
    controller->cancelRecording();
    EXPECT_EQ(listener.events, QStringList{QStringLiteral("cancelled")});
    EXPECT_EQ(script->terminations, 1);
}

TEST_F(VideoRecording, ACameraSwitchDuringTheNumbersStartsThemAgainFromThree) {
    make();
    controller->videoCaptureRect(QRectF(100, 200, 640, 480), 1);
    script->events.announced();
    clock.advance(2500ms);
    ASSERT_TRUE(controller->isCountingDown());
    // The switch comes at 2.5 s and begins a new count of 3 s. With the 0.1 s for the controls the
    // start is due at 5.6 s instead of 3.1 s.
    controller->webcamSwitched(true);
    clock.advance(2999ms);
    EXPECT_TRUE(listener.events.isEmpty()) << "3 s from the switch";
    clock.advance(1ms + 100ms);
    EXPECT_EQ(listener.events, QStringList{QStringLiteral("started")});

    // So they do while the recorder is still starting.
    script = std::make_shared<FakeRecorderScript>();
    listener = Listener();
    make();
    controller->videoCaptureRect(QRectF(100, 200, 640, 480), 1);
    // The switch is at 1.5 s and the announcement at 2 s. The next 2499 ms lead to 4.499 s, 1 ms
    // before the new numbers end, so connecting in between must not shorten the count.
    clock.advance(1500ms);
    controller->webcamSwitched(true);
    clock.advance(500ms);
    script->events.announced();
    clock.advance(2499ms);
    EXPECT_TRUE(listener.events.isEmpty()) << "3 s from the switch";
    clock.advance(1ms + 100ms);
    EXPECT_EQ(listener.events, QStringList{QStringLiteral("started")});
}

// The recorder is paused before the question is put, so the alert is not recorded. Either answer
// starts from that pause: "Resume" undoes it after 500 ms, "Delete" goes straight on to the
// cancel.
TEST_F(VideoRecording, CancelAsksWhilePausedDeleteCancelsAndResumeResumesHalfASecondLater) {
    startRecording();
    answer = Platform::Alert::kSecondButtonReturn; // "Resume"
    controller->cancelRecording();
    EXPECT_EQ(lastAlert(),
              QStringLiteral("Do you want to cancel and delete the current recording? / "));
    EXPECT_EQ(Platform::Alert::recordedAlerts().last().buttons,
              (QStringList{QStringLiteral("Delete"), QStringLiteral("Resume")}));
    EXPECT_TRUE(controller->isPaused());
    clock.advance(499ms);
    // The answer has been given, but 1 ms before the half second is over the recorder has still
    // been asked for nothing but the pause.
    EXPECT_EQ(script->calls, QStringList{QStringLiteral("pauseRecording")});
    clock.advance(1ms);
    EXPECT_EQ(script->calls.last(), QStringLiteral("resumeRecording"));
    EXPECT_FALSE(controller->isPaused());

    answer = Platform::Alert::kFirstButtonReturn; // "Delete"
    controller->cancelRecording();
    // Skips the pause and the resume of the first round.
    EXPECT_EQ(script->calls.mid(2),
              (QStringList{QStringLiteral("pauseRecording"), QStringLiteral("cancelRecording")}));
    // A pause is heard as "stopped" and a resume as "started", so "stopped" by itself does not
    // mean that the recording has ended. Only "cancelled" closes this one.
    EXPECT_EQ(listener.events, (QStringList{QStringLiteral("started"), QStringLiteral("stopped"),
                                            QStringLiteral("started"), QStringLiteral("stopped"),
                                            QStringLiteral("cancelled")}));
    EXPECT_FALSE(controller->isVideoRecordingActive());
}

// In contrast to a cancel, the question is asked without pausing, which is why its text warns that
// the message will appear in the recording.
TEST_F(VideoRecording, AQuitDuringTheRecordingAsksAndOnlyQuitAnywayDeletesItAndEndsTheRecorder) {
    struct Case {
        const char* what;
        int response;
        bool countingDown;
    } cases[] = {
        {"Cancel", Platform::Alert::kSecondButtonReturn, false},
        {"Quit Anyway", Platform::Alert::kFirstButtonReturn, false},
        // A countdown, which ignores a cancel, gives way to a quit.
        {"Quit Anyway during the numbers", Platform::Alert::kFirstButtonReturn, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // startRecording compares the whole list of events, so those of the previous case have to
        // go first.
        listener.events.clear();
        script = std::make_shared<FakeRecorderScript>();
        if (c.countingDown) {
            make();
            controller->videoCaptureRect(QRectF(100, 200, 640, 480), 1);
            script->events.announced();
            clock.advance(2500ms);
            ASSERT_TRUE(controller->isCountingDown());
        } else {
            startRecording();
        }
        // Needed for the case in the countdown, where the connecting and preparing calls are still
        // in the list; startRecording has already cleared its own.
        script->calls.clear();
        answer = c.response;
        // Optional, so that an answer of "do not quit" can be told from no answer at all.
        std::optional<bool> answered;
        // The callback writes to a local variable, and the check below expects it to have been
        // called before this call returns.
        controller->promptToQuitDuringVideoRecording([&](bool quit) { answered = quit; });
        EXPECT_EQ(lastAlert(),
                  QStringLiteral("Do you want to quit Vistrel and delete the current recording? / "
                                 "If you cancel, this message will appear in the recording."));
        EXPECT_EQ(Platform::Alert::recordedAlerts().last().buttons,
                  (QStringList{QStringLiteral("Quit Anyway"), QStringLiteral("Cancel")}));
        ASSERT_TRUE(answered.has_value());
        const bool quit = c.response == Platform::Alert::kFirstButtonReturn;
        EXPECT_EQ(*answered, quit);
        if (quit) {
            // A single call, with no pause in front of it, both for a running recording and during
            // the numbers.
            EXPECT_EQ(script->calls, QStringList{QStringLiteral("cancelRecording")});
            EXPECT_GT(script->terminations, 0);
            EXPECT_EQ(listener.events.last(), QStringLiteral("cancelled"));
            EXPECT_FALSE(controller->isVideoRecordingActive());
        } else {
            // Not even paused: the recording goes on as it was.
            EXPECT_TRUE(script->calls.isEmpty())
                << script->calls.join(QLatin1Char(',')).toStdString();
            EXPECT_TRUE(controller->isRecording());
            EXPECT_FALSE(controller->isPaused());
        }
        controller.reset();
    }
}

// The selection is reopened 50 ms after the recording was deleted, not at once. It gets the
// rectangle as first selected, with y at 200, and not the flipped 220 that a capture would carry.
TEST_F(VideoRecording, RestartDeletesTheRecordingAndReopensTheSelectionOnTheSameRectangle) {
    startRecording();
    answer = Platform::Alert::kFirstButtonReturn; // "Restart"
    controller->redoRecording();
    EXPECT_EQ(lastAlert(),
              QStringLiteral("Do you want to delete and restart the current recording? / "));
    EXPECT_EQ(script->calls,
              (QStringList{QStringLiteral("pauseRecording"), QStringLiteral("cancelRecording")}));
    clock.advance(49ms);
    EXPECT_FALSE(listener.events.last().startsWith(QStringLiteral("restart")));
    clock.advance(1ms);
    EXPECT_EQ(listener.events.last(), QStringLiteral("restart {{100, 200}, {640, 480}}"));
}

// When the recorder cannot pause, going on would risk the video, so the controller stops it and
// hands over what there is. The person is told, and the listener hears "finished" and not a
// failure.
TEST_F(VideoRecording, APauseTheRecorderCannotMakeIsSaidAndTheRecordingIsStoppedAndKept) {
    startRecording();
    script->pauseAnswer = false;
    controller->pauseRecording();
    EXPECT_EQ(lastAlert(),
              QStringLiteral(
                  "Vistrel is unable to pause recording / Recording must close and finalize to "
                  "avoid loss of video."));
    EXPECT_EQ(listener.events.last(), QStringLiteral("finished"));
    EXPECT_TRUE(script->calls.contains(QStringLiteral("stopRecording")));
}

// A recorded duration of zero turns the stop into a cancel: the recorder is told to cancel, and no
// capture is handed on.
TEST_F(VideoRecording, AStopBeforeAnythingWasRecordedIsACancel) {
    startRecording();
    script->duration = 0;
    controller->stopRecording();
    EXPECT_EQ(listener.events.last(), QStringLiteral("cancelled"));
    EXPECT_FALSE(listener.capture);
    EXPECT_TRUE(script->calls.contains(QStringLiteral("cancelRecording")));
}

// On a screen with two pixels to the point, scaling for Retina records at 1 / 2 = 0.5.
TEST_F(VideoRecording,
       ScaleForRetinaOnAScaleTwoScreenRecordsAtHalfScaleAndWithoutMicrophoneAccessNothingIsHeard) {
    shared().setBool(true, QLatin1String(keySharedPref_ScaleForRetina));
    microphoneAllowed = false;
    // The options ask for sound and name "mic-1", yet the recorder is prepared with no microphone
    // and muted, because the missing permission outweighs both.
    options->muted = false;
    make(2);
    controller->videoCaptureRect(QRectF(100, 200, 640, 480), 2);
    script->events.announced();
    EXPECT_EQ(script->calls.last(),
              QStringLiteral("prepare {{100, 200}, {640, 480}} scale 0.5 mic '' cursor 1 muted 1 "
                             "system 0/1"));
}

// The controller follows these settings while it records: each change reaches the recorder during
// setBool itself, with no step of the clock.
TEST_F(VideoRecording, TheSharedMuteAndSystemAudioKeysReachTheRunningRecording) {
    startRecording();
    shared().setBool(true, QLatin1String(keySharedPref_MuteAudio));
    shared().setBool(true, QLatin1String(keySharedPref_SystemAudioEnabled));
    EXPECT_EQ(script->calls, (QStringList{QStringLiteral("setMuted 1"),
                                          QStringLiteral("setSystemAudioEnabled 1")}));
    // The levels are brought up to date as the clock moves, so they are read only after this step.
    // The muted microphone then shows no level while system audio shows the recorder's.
    clock.advance(100ms);
    EXPECT_EQ(controller->peakAudioLevel(), VideoRecordingController::kNoLevel) << "muted";
    EXPECT_EQ(controller->peakSystemAudioLevel(), -30.0);
    shared().setBool(false, QLatin1String(keySharedPref_MuteAudio));
    EXPECT_EQ(script->calls.last(), QStringLiteral("setMuted 0"));
}

// The space is checked every 30 s against the movie's size plus a margin of 20 MB. A movie of 1000
// MB needs 1020: 1030 MB free are enough, 1010 are not.
TEST_F(VideoRecording, TheRecordingStopsAtTheNextCheckOnceTheMovieAndTheMarginNoLongerFit) {
    startRecording();
    movieSize = qint64(1000) * 1000 * 1000;
    free = qint64(1030) * 1000 * 1000;
    clock.advance(30s);
    EXPECT_EQ(listener.events.last(), QStringLiteral("started"))
        << "1.03 GB hold the movie and 20 MB";
    free = qint64(1010) * 1000 * 1000;
    // The space is already too low, but the second check is due only at 60 s, so the recording
    // still runs at 59.
    clock.advance(29s);
    EXPECT_EQ(listener.events.last(), QStringLiteral("started"));
    clock.advance(1s);
    EXPECT_EQ(listener.events.last(), QStringLiteral("finished"));
    EXPECT_EQ(
        lastAlert(),
        QStringLiteral("Video Capture Stopped / You do not have enough free disk space to continue "
                       "recording. Delete files before recording another video capture. "));
}

// With system audio as part of the recording, losing it ends everything. The listener hears a
// cancel and not a failure, and the reason follows in an alert.
TEST_F(VideoRecording, SystemAudioTakenByAnotherProgramCancelsAndThenSaysSo) {
    options->systemAudioEnabled = true;
    startRecording();
    script->events.systemAudioInUse();
    EXPECT_EQ(listener.events.last(), QStringLiteral("cancelled"));
    EXPECT_EQ(script->terminations, 1);
    // The alert comes after the cancel has been reported, so it is waited for.
    ASSERT_TRUE(
        TestSupport::waitUntil([] { return !Platform::Alert::recordedAlerts().isEmpty(); }));
    EXPECT_EQ(
        lastAlert(),
        QStringLiteral("System Audio Unavailable / Another application is using the Korvane Audio "
                       "Capture Component. Please quit that application and try again."));
}

// The same notice as in the test before, but with system audio off: the recording goes on, and
// only the controls learn that the toggle cannot be used.
TEST_F(VideoRecording, SystemAudioTakenWhileItIsOffOnlyDisablesTheControlsToggle) {
    options->systemAudioEnabled = false;
    startRecording();
    script->events.systemAudioInUse();
    // The controller gives out its controls by their general type. The cast reaches the fake's
    // flag and gives null if there are no controls, hence the ASSERT before it is used.
    auto* controls = dynamic_cast<FakeControls*>(controller->controls());
    ASSERT_NE(controls, nullptr);
    EXPECT_TRUE(controls->systemAudioTaken);
    EXPECT_TRUE(controller->isRecording()) << "nothing of the recording needed it";
    EXPECT_EQ(script->terminations, 0);
    EXPECT_EQ(listener.events, QStringList{QStringLiteral("started")});
}

} // namespace
