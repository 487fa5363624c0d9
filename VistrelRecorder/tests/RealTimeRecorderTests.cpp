// The recorder's own logic over the fake engine: the options it builds, its answers before a
// recording, pause and levels, the system-audio-in-use rebuild, the audio helpers and sleep.
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Libraries/KRVCapture/tests/FakeEngine.h"
#include "Platform/Core/Paths.h"
#include "Platform/Desktop/SleepWakeSource.h"
#include "TestSupport/TestSupport.h"
#include "VistrelRecorder/KRVCaptureErrorHandler.h"
#include "VistrelRecorder/RealTimeRecorder.h"
#include "VistrelRecorder/RecorderController.h"
#include "VistrelRecorder/VistrelAudioUtil.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using KRVCapture::FakeEngine;

namespace {

// Installs the fake engine for one test and collects the names of posted notifications. The tests
// declare it ahead of the recorder or controller, so those are destroyed while the fake is still
// installed.
class FakeEngineScope {
public:
    explicit FakeEngineScope(FakeEngine::Script script = {}) {
        FakeEngine::install(script);
        KRVCaptureErrorHandler::setPoster([this](const QString& name) { posted.append(name); });
    }
    ~FakeEngineScope() {
        // The poster captures this object, so it has to be replaced before the object is gone.
        KRVCaptureErrorHandler::setPoster({});
        FakeEngine::uninstall();
    }
    // Needs at least one engine: back() on an empty list is undefined, so call it after a
    // successful prepare.
    FakeEngine& last() { return *FakeEngine::made().back(); }
    QStringList posted;
};

// The fractional width is deliberate input for the options test, which expects 320.9 to be cut to
// 320 and not rounded to 321.
const QRectF kRect(0, 0, 320.9, 200);

// Fixes the rectangle, a scale of 1.0 and the cursor, leaving the audio settings to vary. No error
// object is passed, so a failure shows as false alone.
bool prepare(RealTimeRecorder& recorder, const QString& audioID, bool systemEnabled,
             bool systemAvailable, bool muted = false) {
    return recorder.prepareRecording(kRect, 1.0, audioID, true, muted, systemEnabled,
                                     systemAvailable);
}

TEST(RealTimeRecorder, AnswersNeutrallyBeforeAnyRecordingIsPrepared) {
    FakeEngineScope engines;
    RealTimeRecorder recorder;
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(recorder.paused());
    // With nothing prepared, pause, start and stop answer true although they do nothing; the empty
    // engine list at the end confirms that none of them built an engine.
    EXPECT_TRUE(recorder.pauseRecording());
    EXPECT_EQ(recorder.duration(), 0.0);
    EXPECT_EQ(recorder.peakAudioLevel(), RealTimeRecorder::kNoLevel);
    EXPECT_EQ(recorder.peakSystemAudioLevel(), RealTimeRecorder::kNoLevel);
    EXPECT_TRUE(recorder.startRecording());
    EXPECT_TRUE(recorder.stopRecording());
    recorder.resumeRecording();
    // There is no handler yet to receive the flag, so the recorder has to remember it itself.
    recorder.setMuted(true);
    EXPECT_TRUE(recorder.muted());
    EXPECT_TRUE(recorder.videoURL().startsWith(Platform::Paths::temporaryDirectory()));
    EXPECT_TRUE(recorder.videoURL().endsWith(QStringLiteral(".mp4")));
    EXPECT_TRUE(FakeEngine::made().empty());
}

TEST(RealTimeRecorder, BuildsTheEngineOptionsFromThePreparedSettings) {
    // The rows separate two influences. The sample rate, bits and channels depend on the
    // microphone alone, while available system audio gives mode 2 with or without one. Mode 1 is
    // the microphone by itself and 0 is neither.
    const struct {
        const char* name;
        QString audioID;
        bool systemAvailable;
        int mode;
        int sampleRate;
    } rows[] = {
        {"no microphone, no system audio", QString(), false, 0, 0},
        {"no microphone, system audio", QString(), true, 2, 0},
        {"microphone only", QStringLiteral("mic-1"), false, 1, 44100},
        {"microphone and system audio", QStringLiteral("mic-1"), true, 2, 44100},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new scope for each row reinstalls the fake, so last() and its call list belong to this
        // row's engine.
        FakeEngineScope engines;
        RealTimeRecorder recorder;
        // System audio is passed as not enabled in all four rows, so modes and
        // systemAudioComponent here follow from availability.
        ASSERT_TRUE(prepare(recorder, row.audioID, false, row.systemAvailable));
        const KRVCapture::CaptureOptions& options = engines.last().options();
        EXPECT_EQ(options.audioCaptureMode, row.mode);
        EXPECT_EQ(options.audioDeviceUniqueID, row.audioID.toStdString());
        EXPECT_EQ(options.audioSampleRate, row.sampleRate);
        EXPECT_EQ(options.audioBitsPerChannel, row.sampleRate ? 16 : 0);
        EXPECT_EQ(options.audioChannels, row.sampleRate ? 1 : 0);
        EXPECT_EQ(options.systemAudioComponent, row.systemAvailable);
        EXPECT_EQ(options.regionWidth, 320);
        EXPECT_EQ(options.regionHeight, 200);
        EXPECT_EQ(options.videoCodec, "avc1");
        EXPECT_EQ(options.frameRate, 30);
        EXPECT_EQ(options.screenCaptureMode, 1);
        EXPECT_EQ(options.metaDataCaptureMode, 1);
        EXPECT_EQ(options.outputPath, recorder.videoURL().toStdString());
        // Compared as a whole list, which also proves that preparing does not start the engine.
        EXPECT_EQ(engines.last().calls(), (std::vector<std::string>{"configure", "prepare"}));
        // The handler the engine took is the one whose levels the recorder reads.
        EXPECT_EQ(engines.last().handler(), recorder.handler());
    }
}

TEST(RealTimeRecorder, PauseResumeAndLevelsFollowTheEngine) {
    FakeEngineScope engines;
    RealTimeRecorder recorder;
    recorder.setMuted(true); // before prepare: only the flag, applied to the next handler
    ASSERT_TRUE(prepare(recorder, QStringLiteral("mic-1"), true, true, true));
    EXPECT_TRUE(recorder.handler()->isMuted());
    ASSERT_TRUE(recorder.startRecording());
    EXPECT_TRUE(recorder.isRecording());
    // Nothing heard yet: silence is minus infinity.
    EXPECT_TRUE(std::isinf(recorder.peakAudioLevel()) && recorder.peakAudioLevel() < 0);
    ASSERT_TRUE(recorder.pauseRecording());
    EXPECT_TRUE(recorder.paused());
    // While paused the level is the kNoLevel marker, not the minus infinity that a running but
    // silent recording gives.
    EXPECT_EQ(recorder.peakAudioLevel(), RealTimeRecorder::kNoLevel);
    // Already paused: YES without asking the engine again.
    EXPECT_TRUE(recorder.pauseRecording());
    recorder.resumeRecording();
    recorder.resumeRecording(); // not paused: nothing
    // Two pauses and two resumes were requested, yet one of each is listed: the repeated calls
    // were answered from the recorder's own state.
    EXPECT_EQ(engines.last().calls(),
              (std::vector<std::string>{"configure", "prepare", "start", "pause", "unpause"}));
    // The handler was muted by the preparation, so one toggle unmutes it, and the change reaches
    // the handler already in use without a new prepare.
    recorder.toggleMute();
    EXPECT_FALSE(recorder.handler()->isMuted());
}

TEST(RealTimeRecorder, APauseTheEngineCannotMakeAnswersNo) {
    FakeEngine::Script script;
    // The fake engine throws on pause. The recorder has to turn that into a false answer and still
    // report that it is recording.
    script.pauseThrows = true;
    FakeEngineScope engines(script);
    RealTimeRecorder recorder;
    ASSERT_TRUE(prepare(recorder, QString(), false, false));
    ASSERT_TRUE(recorder.startRecording());
    EXPECT_FALSE(recorder.pauseRecording());
    EXPECT_TRUE(recorder.isRecording());
}

// The engine finds the system audio in use during prepare. When the user wants system audio, the
// recorder keeps that engine in its SystemAudioInUse state; when it is off, it stops the engine
// and builds a second one. Both cases post the notification exactly once, so the rebuild does not
// announce it again.
TEST(RealTimeRecorder, SystemAudioInUseIsAnnouncedAndRebuiltWithoutItWhenItIsOff) {
    for (const bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        FakeEngine::Script script;
        script.systemAudioInUse = true;
        FakeEngineScope engines(script);
        RealTimeRecorder recorder;
        ASSERT_TRUE(prepare(recorder, QStringLiteral("mic-1"), enabled, true));
        EXPECT_EQ(engines.posted,
                  QStringList{QString::fromLatin1(VistrelProcesses::kRecorderSystemAudioInUse)});
        if (enabled) {
            ASSERT_EQ(FakeEngine::made().size(), 1u);
            EXPECT_EQ(recorder.engineRecorder()->state(), KRVCapture::Recorder::SystemAudioInUse);
        } else {
            ASSERT_EQ(FakeEngine::made().size(), 2u);
            // The first engine's last call must be stop, so the abandoned engine is not left
            // prepared beside its replacement.
            EXPECT_EQ(FakeEngine::made()[0]->calls().back(), "stop");
            // The rebuilt options have capture mode 0 but still carry the microphone's id.
            EXPECT_EQ(engines.last().options().audioCaptureMode, 0);
            EXPECT_EQ(engines.last().options().audioDeviceUniqueID, "mic-1");
            EXPECT_EQ(recorder.engineRecorder()->state(), KRVCapture::Recorder::Idle);
        }
    }
}

TEST(RealTimeRecorder, AStateTheHandlerDoesNotKnowIsReported) {
    FakeEngineScope engines;
    RealTimeRecorder recorder;
    ASSERT_TRUE(prepare(recorder, QString(), false, false));
    // Capture begins after prepare, so output from the preparation cannot mix with the message
    // expected from the forced state.
    testing::internal::CaptureStdout();
    engines.last().forceState(7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "KRVCaptureErrorHandler: state change not accounted for\n");
    EXPECT_TRUE(engines.posted.isEmpty());
}

TEST(RealTimeRecorder, BadSettingsAreRefusedBeforeAnEngineIsBuilt) {
    FakeEngineScope engines;
    RealTimeRecorder recorder;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The NaN rows matter because a comparison with NaN is false, so a test such as width <= 0
    // alone would let them through. A missing scale is a case apart from zero, and the last
    // rectangle has a valid size but lies far off the screens.
    const struct {
        const char* name;
        QRectF rect;
        std::optional<double> scale;
    } rows[] = {
        {"zero width", QRectF(0, 0, 0, 100), 1.0},
        {"negative height", QRectF(0, 0, 100, -1), 1.0},
        {"NaN width", QRectF(0, 0, nan, 100), 1.0},
        {"zero scale", kRect, 0.0},
        {"negative scale", kRect, -2.0},
        {"NaN scale", kRect, nan},
        {"no scale", kRect, std::nullopt},
        {"on no screen", QRectF(100000, 100000, 100, 100), 1.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Made anew for each row, so a message left by an earlier refusal cannot satisfy the
        // check.
        Platform::Error error;
        EXPECT_FALSE(recorder.prepareRecording(row.rect, row.scale, QString(), true, false, false,
                                               false, &error));
        EXPECT_FALSE(error.message.isEmpty());
    }
    EXPECT_TRUE(FakeEngine::made().empty());
}

// Plays through two collisions: a file that already exists when the folder is set, and one that
// appears between setting the folder and preparing. In both, the recorder must choose another
// name, and cancel must leave the foreign file's content as it was.
TEST(RealTimeRecorder, NamesAreNeverReusedAndCancelDeletesOnlyItsOwnFile) {
    FakeEngineScope engines;
    TestSupport::TemporaryFolder folder;
    RealTimeRecorder recorder;
    Platform::Error error;
    EXPECT_FALSE(recorder.setDirectoryURL(folder.file(QStringLiteral("missing")), &error));
    EXPECT_TRUE(error.message.contains(QStringLiteral("does not exist")));
    ASSERT_TRUE(recorder.setDirectoryURL(folder.path()));
    const QString first = recorder.videoURL();
    // The expected name is computed after the recorder chose its own, so a clock tick between the
    // two can make them differ.
    EXPECT_EQ(QFileInfo(first).fileName(),
              RealTimeRecorder::currentDateString() + QStringLiteral(".mp4"))
        << "unless the second changed in between";
    // Someone else's file under that name (another recording of the same second).
    TestSupport::writeFile(first, "theirs");
    // Setting the same folder again makes the recorder choose a name afresh, now with the first
    // one taken.
    ASSERT_TRUE(recorder.setDirectoryURL(folder.path()));
    EXPECT_NE(recorder.videoURL(), first);
    // Two outcomes are right. Within the same second the name gets the suffix (1); if the second
    // has changed, the stem itself differs. chopped(4) removes the .mp4 to compare stems.
    EXPECT_TRUE(recorder.videoURL().endsWith(QStringLiteral(" (1).mp4")) ||
                !recorder.videoURL().startsWith(first.chopped(4)));
    // Nothing has been prepared at this point, so cancel has no file of its own to delete.
    recorder.cancelRecording();
    EXPECT_EQ(TestSupport::readFile(first), QByteArray("theirs"));
    // The file appears after the folder was set: prepare moves to a free name.
    ASSERT_TRUE(recorder.setDirectoryURL(folder.path()));
    const QString taken = recorder.videoURL();
    TestSupport::writeFile(taken, "late");
    ASSERT_TRUE(prepare(recorder, QString(), false, false));
    EXPECT_NE(recorder.videoURL(), taken);
    recorder.cancelRecording();
    EXPECT_EQ(TestSupport::readFile(taken), QByteArray("late"));
}

TEST(VistrelAudioUtil, PeaksAreReadByTheFormatsSampleType) {
    // The largest magnitude is a negative sample in each array: -16384 / 32768 and -(1 << 30) /
    // 2^31 both have magnitude 0.5. A reader that skipped the absolute value would give 0.25 for
    // the integer rows.
    const std::int16_t s16[] = {100, -16384, 8192, 0};
    const float f32[] = {0.25f, -0.5f, std::numeric_limits<float>::quiet_NaN(), 0.1f};
    const std::int32_t s32[] = {1 << 29, -(1 << 30)};
    // The format's fields are sample rate, channels, bytes per frame, bits per channel and whether
    // samples are floats. The last four rows hold no whole readable frame and must give 0: one
    // byte is half of a 16-bit frame, and four 16-bit channels need 8 bytes where the format
    // declares 2.
    const struct {
        const char* name;
        const void* data;
        std::size_t length;
        KRVCapture::AudioStreamDescription format;
        float peak;
    } rows[] = {
        {"s16 mono", s16, sizeof s16, {44100, 1, 2, 16, false}, 0.5f},
        {"s16 stereo", s16, sizeof s16, {44100, 2, 4, 16, false}, 0.5f},
        {"float, NaN never counts", f32, sizeof f32, {44100, 1, 4, 32, true}, 0.5f},
        {"s32", s32, sizeof s32, {44100, 1, 4, 32, false}, 0.5f},
        {"zero bytes per frame", f32, sizeof f32, {44100, 1, 0, 32, true}, 0.0f},
        {"null data", nullptr, 16, {44100, 1, 4, 32, true}, 0.0f},
        {"partial frame only", s16, 1, {44100, 1, 2, 16, false}, 0.0f},
        {"frame too small for its channels", s16, sizeof s16, {44100, 4, 2, 16, false}, 0.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FLOAT_EQ(VistrelAudioUtil::calculatePeaksForSample(row.data, row.length, row.format),
                        row.peak);
    }
}

TEST(VistrelAudioUtil, ABufferInPiecesGivesTheLargestPeakAndAnEmptyPieceEndsTheWalk) {
    float first[] = {0.8f, -0.2f};
    float second[] = {0.3f, 0.1f};
    // Larger than the other samples on purpose: placed behind the empty piece, it would raise the
    // result from 0.8 to 0.95 if the walk went on.
    float third[] = {0.95f};
    KRVCapture::SampleBuffer buffer;
    buffer.format = {44100, 1, 4, 32, true};
    buffer.pieces = {std::as_writable_bytes(std::span(first)),
                     std::as_writable_bytes(std::span(second))};
    EXPECT_FLOAT_EQ(VistrelAudioUtil::calculatePeaksForSample(buffer), 0.8f);
    // The order becomes first, empty, second, and the next line adds third at the end.
    buffer.pieces.insert(buffer.pieces.begin() + 1, std::span<std::byte>());
    buffer.pieces.push_back(std::as_writable_bytes(std::span(third)));
    testing::internal::CaptureStdout();
    EXPECT_FLOAT_EQ(VistrelAudioUtil::calculatePeaksForSample(buffer), 0.8f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARNING:Invalid length in block buffer\n");
    // The empty piece is taken out again so that the zeroing is checked over three filled pieces.
    // The pieces are spans over the local arrays, so the zeros can be read from the arrays
    // directly.
    buffer.pieces.erase(buffer.pieces.begin() + 1);
    VistrelAudioUtil::zeroOutBuffer(buffer);
    EXPECT_EQ(first[0], 0.0f);
    EXPECT_EQ(third[0], 0.0f);
}

TEST(VistrelVideoCaptureHandler, AMutedInputReachesTheMixerAsZerosAndTheOtherIsUntouched) {
    VistrelVideoCaptureHandler handler("/nonexistent/movie.mp4", "/tmp", QSize(64, 64), 0, 1.0f,
                                       VistrelVideoCaptureHandler::kMPEG4AACFormat);
    EXPECT_EQ(handler.name(), "VistrelVideoCaptureHandler");
    KRVCapture::AudioInput microphone("Microphone");
    KRVCapture::AurixSystemAudioInput system("System Audio");
    const KRVCapture::AudioStreamDescription format{44100, 1, 2, 16, false};
    // Both inputs are registered with the mixer before their first event.
    handler.addInput(&microphone, format);
    handler.addInput(&system, format);
    // No event has arrived, so the stored peak is still 0 and its logarithm is infinite.
    EXPECT_TRUE(std::isinf(handler.systemAudioLevel()));
    const struct {
        const char* name;
        bool micMuted, systemMuted;
        bool micZeroed, systemZeroed;
    } rows[] = {
        {"nothing muted", false, false, false, false},
        {"microphone muted", true, false, true, false},
        {"system audio off", false, true, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        handler.setMute(row.micMuted);
        handler.setSystemAudioMute(row.systemMuted);
        std::int16_t mic[64], sys[64];
        // Refilled for each row, since a muted row leaves zeros in place. The two inputs get
        // different values, 16384 for a peak of 0.5 and 8192 for 0.25, so levels stored under the
        // wrong input would be noticed.
        std::fill(std::begin(mic), std::end(mic), std::int16_t(16384));
        std::fill(std::begin(sys), std::end(sys), std::int16_t(8192));
        handler.audioEvent(&microphone, mic, sizeof mic, format);
        handler.audioEvent(&system, sys, sizeof sys, format);
        // The caller's own array is inspected, because muting overwrites the samples in place; one
        // sample stands for the buffer.
        EXPECT_EQ(mic[10] == 0, row.micZeroed);
        EXPECT_EQ(sys[10] == 0, row.systemZeroed);
        EXPECT_FLOAT_EQ(handler.audioLevel(), row.micZeroed ? -INFINITY : 20 * std::log10(0.5f));
        EXPECT_FLOAT_EQ(handler.systemAudioLevel(),
                        row.systemZeroed ? -INFINITY : 20 * std::log10(0.25f));
        // A zero-length event changes no level.
        handler.audioEvent(&microphone, mic, 0, format);
        EXPECT_FLOAT_EQ(handler.audioLevel(), row.micZeroed ? -INFINITY : 20 * std::log10(0.5f));
    }
}

// Holds a single handler, so a second observe replaces the first. The token clears the handler
// through a captured this, so the source must outlive the token; the test declares it ahead of the
// controller.
class FakeSleepWake : public Platform::SleepWakeSource {
public:
    Platform::ObserverToken observe(Handler handler) override {
        m_handler = std::move(handler);
        return Platform::ObserverToken([this] { m_handler = nullptr; });
    }
    void fire(bool sleep) {
        if (m_handler)
            m_handler(sleep);
    }

private:
    Handler m_handler;
};

TEST(RecorderController, SleepPausesARunningRecordingAndWakeResumesIt) {
    FakeEngineScope engines;
    FakeSleepWake source;
    RecorderController controller;
    controller.observeSleepWake(source);
    source.fire(true); // before any recording: nothing
    EXPECT_FALSE(controller.didSleepPause());
    // A wake with no sleep pause before it, and no recording either, must pass without effect.
    source.fire(false);
    RealTimeRecorder& recorder = controller.realTimeRecorder();
    ASSERT_TRUE(prepare(recorder, QString(), false, false));
    ASSERT_TRUE(recorder.startRecording());
    source.fire(true);
    EXPECT_TRUE(recorder.paused());
    // This flag records that the pause came from sleep, which is what entitles the next wake to
    // resume.
    EXPECT_TRUE(controller.didSleepPause());
    source.fire(false);
    EXPECT_TRUE(recorder.isRecording());
    source.fire(false); // a second wake does nothing
    // Paused by the user: sleep and wake leave it paused.
    ASSERT_TRUE(recorder.pauseRecording());
    source.fire(true);
    source.fire(false);
    EXPECT_TRUE(recorder.paused());
    // The first pause and the unpause come from sleep and wake, the second pause from the user.
    // The sleep during the user's pause adds no call, and neither do the surplus wakes.
    EXPECT_EQ(engines.last().calls(), (std::vector<std::string>{"configure", "prepare", "start",
                                                                "pause", "unpause", "pause"}));
}

} // namespace
