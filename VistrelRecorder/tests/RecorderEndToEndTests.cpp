// The built recorder over a moving pattern on the test desktop, with a private sound server:
// a 440 Hz microphone and a 1000 Hz tone playing into the null sink whose monitor is the
// system audio.
#include "Common/VistrelLink/RecorderOperations.h"
#include "Libraries/KRVMetaData/MP4MetaData.h"
#include "Platform/Desktop/Screens.h"
#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"
#include "VistrelRecorder/tests/RecorderMovies.h"
#include "VistrelRecorder/tests/RecorderTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <vector>

using namespace std::chrono_literals;

namespace {

namespace Ops = RecorderOperations;
using RecorderMovies::decodedFrames;
using RecorderMovies::probe;
using RecorderMovies::streamOfType;

constexpr int kWidth = 640;
constexpr int kHeight = 360;

// The audio mixed down to mono floats at 44.1 kHz.
std::vector<float> decodedAudio(const QString& path) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                  QStringLiteral("-vn"), QStringLiteral("-ac"), QStringLiteral("1"),
                  QStringLiteral("-ar"), QStringLiteral("44100"), QStringLiteral("-f"),
                  QStringLiteral("f32le"), QStringLiteral("-")});
    ffmpeg.waitForFinished(120000);
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    std::vector<float> samples(std::size_t(bytes.size()) / sizeof(float));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
    return samples;
}

// The strength of one frequency in a run of samples (Goertzel), relative to the run's energy.
double toneShare(const std::vector<float>& samples, std::size_t from, std::size_t count,
                 double frequency) {
    const double w = 2 * M_PI * frequency / 44100.0;
    const double coefficient = 2 * std::cos(w);
    double s1 = 0, s2 = 0, energy = 0;
    for (std::size_t i = from; i < from + count && i < samples.size(); ++i) {
        const double s0 = samples[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
        energy += double(samples[i]) * samples[i];
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return energy > 0 ? power / (energy * double(count) / 2) : 0;
}

struct Rgb {
    int r, g, b;
};
Rgb pixelAt(const QByteArray& frames, int frame, int x, int y) {
    const qsizetype at = (qsizetype(frame) * kWidth * kHeight + qsizetype(y) * kWidth + x) * 3;
    return {uchar(frames[at]), uchar(frames[at + 1]), uchar(frames[at + 2])};
}
bool near(Rgb pixel, Rgb expected, int tolerance = 40) {
    return std::abs(pixel.r - expected.r) <= tolerance &&
           std::abs(pixel.g - expected.g) <= tolerance &&
           std::abs(pixel.b - expected.b) <= tolerance;
}
int tickOf(const QByteArray& frames, int frame) {
    int tick = 0;
    for (int bit = 0; bit < 16; ++bit) {
        const Rgb cell = pixelAt(frames, frame, bit * 16 + 8, kHeight - 8);
        if (cell.r + cell.g + cell.b < 3 * 128)
            tick |= 1 << bit;
    }
    return tick;
}

class RecorderEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pattern.waitUntilShown(20s)) << pattern.output().constData();
        geometry = TestSupport::windowGeometry(pattern.window());
        ASSERT_EQ(geometry.width, kWidth);
        recorder.start({QStringLiteral("-recorderServerConnectionName"),
                        QStringLiteral("com.korvane.vistrel.recorderServer")});
        ASSERT_TRUE(recorder.waitForLaunch()) << recorder.log().toStdString();
        Platform::Error error;
        proxy = recorder.connect(QStringLiteral("com.korvane.vistrel.recorderServer"), &error);
        ASSERT_TRUE(proxy) << error.message.toStdString();
        ASSERT_TRUE(call("setDirectoryURL:", {folder.path()}));
    }

    std::optional<QVariant> call(const QString& selector, const QVariantList& arguments = {},
                                 Platform::Error* error = nullptr) {
        Platform::Error own;
        auto value = proxy->call(selector, arguments, error ? error : &own);
        if (!value && !error)
            ADD_FAILURE() << selector.toStdString() << ": " << own.message.toStdString() << "\n"
                          << recorder.log().toStdString();
        return value;
    }
    std::optional<QVariant> call(const char* selector, const QVariantList& arguments = {},
                                 Platform::Error* error = nullptr) {
        return call(QString::fromLatin1(selector), arguments, error);
    }
    std::optional<QVariant> call(const Platform::RemoteOperation& operation,
                                 const QVariantList& arguments, Platform::Error* error = nullptr) {
        return call(operation.selector, arguments, error);
    }
    QVariant windowRect() const {
        return Ops::rectArgument(Platform::Screens::fromNativePixels(
            QRect(geometry.x, geometry.y, geometry.width, geometry.height)));
    }
    QVariantList prepareArguments(const QVariant& rect, const QVariant& scale,
                                  const QString& microphone) const {
        return {rect, scale, microphone, true, false, true, true};
    }
    bool recordFor(double seconds) {
        return TestSupport::waitUntil(
            [&] { return call("duration").value_or(0).toDouble() >= seconds; }, 30s);
    }

    TestSupport::PatternWindowProcess pattern{
        {QStringLiteral("--moving"), QStringLiteral("--geometry"),
         QStringLiteral("640x360+100+100"), QStringLiteral("--class"),
         QStringLiteral("VistrelMetaDataProbe")}};
    TestSupport::WindowGeometry geometry;
    RecorderProcess recorder;
    TestSupport::TemporaryFolder folder;
    std::shared_ptr<Platform::RemoteObjectProxy> proxy;
};

TEST_F(RecorderEndToEnd, ARecordingWithPauseAndMuteIsAPlayableMovieOfTheScreenAndBothSounds) {
    // The 1000 Hz tone plays into the default sink, whose monitor is the system audio.
    bool ok = false;
    const QByteArray module =
        TestSupport::runTool(QStringLiteral("pactl"),
                             {QStringLiteral("load-module"), QStringLiteral("module-sine"),
                              QStringLiteral("sink=vistrel_out"), QStringLiteral("frequency=1000")},
                             &ok);
    ASSERT_TRUE(ok);
    const QPoint pointer(geometry.x + 100, geometry.y + 260);
    ASSERT_TRUE(TestSupport::movePointerTo(pointer));

    ASSERT_TRUE(call(Ops::prepareRecording,
                     prepareArguments(windowRect(), 1.0, QStringLiteral("vistrel_mic"))));
    ASSERT_TRUE(call("startRecording"));
    EXPECT_TRUE(call("isRecording").value_or(false).toBool());
    ASSERT_TRUE(recordFor(1.5));
    // The microphone's level is live before the mute.
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return call("peakAudioLevel").value_or(-1e9).toDouble() > -20; }, 10s));
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return call("peakSystemAudioLevel").value_or(-1e9).toDouble() > -20; }, 10s))
        << call("peakSystemAudioLevel").value_or(0).toDouble();
    ASSERT_TRUE(call("pauseRecording").value_or(false).toBool());
    EXPECT_EQ(call("peakAudioLevel").value_or(0).toDouble(), -100000000.0);
    const double pausedAt = call("duration").value_or(0).toDouble();
    // The clock stands still while paused: a second of the bus's own time later.
    QElapsedTimer pause;
    pause.start();
    TestSupport::waitUntil([&] { return pause.elapsed() >= 1000; }, 5s);
    EXPECT_DOUBLE_EQ(call("duration").value_or(0).toDouble(), pausedAt);
    ASSERT_TRUE(call("resumeRecording"));
    ASSERT_TRUE(call("setMuted:", {true}));
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return std::isinf(call("peakAudioLevel").value_or(0).toDouble()); }, 10s));
    ASSERT_TRUE(recordFor(3.0));
    ASSERT_TRUE(call("stopRecording"));
    const QString path = call("videoURL").value_or(QString()).toString();
    TestSupport::runTool(QStringLiteral("pactl"),
                         {QStringLiteral("unload-module"), QString::fromLatin1(module.trimmed())});

    // The dated name, in the folder given.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.mp4$"))
            .match(QFileInfo(path).fileName())
            .hasMatch())
        << path.toStdString();
    EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(folder.path()).absolutePath());
    ASSERT_TRUE(QFileInfo::exists(path));

    const QJsonObject info = probe(path);
    int videoStreams = 0, audioStreams = 0;
    const QJsonObject video = streamOfType(info, QStringLiteral("video"), &videoStreams);
    const QJsonObject audio = streamOfType(info, QStringLiteral("audio"), &audioStreams);
    ASSERT_EQ(videoStreams, 1);
    ASSERT_EQ(audioStreams, 1);
    EXPECT_EQ(video.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
    EXPECT_EQ(video.value(QStringLiteral("codec_tag_string")).toString(), QStringLiteral("avc1"));
    EXPECT_EQ(video.value(QStringLiteral("pix_fmt")).toString(), QStringLiteral("yuv420p"));
    EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), kWidth);
    EXPECT_EQ(video.value(QStringLiteral("height")).toInt(), kHeight);
    EXPECT_EQ(audio.value(QStringLiteral("codec_name")).toString(), QStringLiteral("aac"));
    EXPECT_EQ(audio.value(QStringLiteral("sample_rate")).toString(), QStringLiteral("44100"));
    EXPECT_EQ(audio.value(QStringLiteral("channels")).toInt(), 2);
    const double duration = video.value(QStringLiteral("duration")).toString().toDouble();
    EXPECT_NEAR(duration, 3.0, 0.15);
    const int frameCount = video.value(QStringLiteral("nb_read_frames")).toString().toInt();
    EXPECT_NEAR(frameCount, 90, 6);

    // The index comes before the media data.
    const QByteArray head = TestSupport::readFile(path).left(1 << 16);
    const qsizetype moov = head.indexOf("moov");
    const qsizetype mdat = head.indexOf("mdat");
    EXPECT_GE(moov, 0);
    EXPECT_TRUE(mdat < 0 || moov < mdat);

    // The frames show the screen: the quadrants, the pattern's cursor at the pointer and the
    // pattern's ticks rising.
    const QByteArray frames = decodedFrames(path);
    const int decoded = int(frames.size() / (kWidth * kHeight * 3));
    ASSERT_GE(decoded, 80);
    int previousTick = -1, rises = 0;
    for (int f = 0; f < decoded; f += 5) {
        SCOPED_TRACE(f);
        EXPECT_TRUE(near(pixelAt(frames, f, 80, 40), {255, 0, 0}));
        EXPECT_TRUE(near(pixelAt(frames, f, 400, 40), {0, 255, 0}));
        EXPECT_TRUE(near(pixelAt(frames, f, 200, 300), {0, 0, 255}));
        EXPECT_TRUE(near(pixelAt(frames, f, 500, 300), {255, 255, 255}));
        EXPECT_TRUE(near(pixelAt(frames, f, 100 - 3 + 8, 260 - 4 + 3), {255, 0, 255}, 60));
        EXPECT_TRUE(near(pixelAt(frames, f, 100 - 3 + 8, 260 - 4 + 12), {0, 255, 255}, 60));
        const int tick = tickOf(frames, f);
        EXPECT_GE(tick, previousTick);
        rises += tick > previousTick;
        previousTick = tick;
    }
    EXPECT_GE(rises, decoded / 5 - 2);

    // Both tones before the mute, only the system's after it.
    const std::vector<float> samples = decodedAudio(path);
    ASSERT_GE(samples.size(), std::size_t(44100 * 2.5));
    const std::size_t half = 22050;
    for (std::size_t from : {std::size_t(22050), std::size_t(44100)}) {
        SCOPED_TRACE(from);
        EXPECT_GT(toneShare(samples, from, half, 440), 0.05);
    }
    const std::size_t late = samples.size() - 2 * half;
    EXPECT_LT(toneShare(samples, late, half, 440), 0.01);
    // The system audio reaches the mix. The test's null sink hands its monitor audio over in
    // blocks of up to two seconds, so where in the track it lands is not checked here.
    double loudest = 0;
    for (std::size_t at = 0; at + 11025 <= samples.size(); at += 11025)
        loudest = std::max(loudest, toneShare(samples, at, 11025, 1000));
    EXPECT_GT(loudest, 0.3);

    EXPECT_DOUBLE_EQ(KRVMetaData::Util::recordingScaleForMP4AtPath(path.toStdString()), 1.0);
}

// Where a tone sounds in the track: the first and last of the runs of 50 ms in which it
// dominates, in seconds; -1 when it never does.
std::pair<double, double> toneSpan(const std::vector<float>& samples, double frequency) {
    constexpr std::size_t run = 2205;
    double first = -1, last = -1;
    for (std::size_t at = 0; at + run <= samples.size(); at += run) {
        if (toneShare(samples, at, run, frequency) > 0.25) {
            if (first < 0)
                first = double(at) / 44100;
            last = double(at + run) / 44100;
        }
    }
    return {first, last};
}

TEST_F(RecorderEndToEnd, TheSystemsSoundLandsInTheTrackWhenItPlayed) {
    // The null sink hands its monitor over in blocks of up to two seconds: a tone that starts
    // and stops while recording is heard in the movie where it played, not a block later.
    ASSERT_TRUE(call(Ops::prepareRecording,
                     prepareArguments(windowRect(), 1.0, QStringLiteral("vistrel_mic"))));
    ASSERT_TRUE(call("startRecording"));
    ASSERT_TRUE(recordFor(1.0));
    bool ok = false;
    const double beforeOn = call("duration").value_or(0).toDouble();
    const QByteArray module =
        TestSupport::runTool(QStringLiteral("pactl"),
                             {QStringLiteral("load-module"), QStringLiteral("module-sine"),
                              QStringLiteral("sink=vistrel_out"), QStringLiteral("frequency=1000")},
                             &ok);
    const double afterOn = call("duration").value_or(0).toDouble();
    ASSERT_TRUE(ok);
    ASSERT_TRUE(recordFor(afterOn + 1.5));
    const double beforeOff = call("duration").value_or(0).toDouble();
    TestSupport::runTool(QStringLiteral("pactl"),
                         {QStringLiteral("unload-module"), QString::fromLatin1(module.trimmed())});
    const double afterOff = call("duration").value_or(0).toDouble();
    ASSERT_TRUE(recordFor(afterOff + 1.5));
    ASSERT_TRUE(call("stopRecording"));
    const double recorded = call("duration").value_or(0).toDouble();
    const QString path = call("videoURL").value_or(QString()).toString();

    const std::vector<float> samples = decodedAudio(path);
    // As long as the picture (within the encoder's frames and the last block's stamp), the
    // microphone throughout. On a saturated machine the last frames before the stop may not be
    // taken while the sound runs on to it: the sound may then be a little longer.
    EXPECT_GT(double(samples.size()) / 44100, recorded - 0.15);
    EXPECT_LT(double(samples.size()) / 44100, recorded + 0.5);
    const auto [micFrom, micTo] = toneSpan(samples, 440);
    EXPECT_LT(micFrom, 0.3);
    EXPECT_GT(micTo, double(samples.size()) / 44100 - 0.3);
    const auto [from, to] = toneSpan(samples, 1000);
    // The sound server's own start-up, and the step its reported latency takes when a stream
    // joins or leaves the null sink (up to 0.3 s, measured, and a little more on a loaded
    // machine): well under the two-second block a late mix would be off by.
    constexpr double kSlack = 0.5;
    EXPECT_GT(from, beforeOn - kSlack) << from << " " << beforeOn << " " << afterOn;
    EXPECT_LT(from, afterOn + kSlack) << from << " " << beforeOn << " " << afterOn;
    EXPECT_GT(to, beforeOff - kSlack) << to << " " << beforeOff << " " << afterOff;
    EXPECT_LT(to, afterOff + kSlack) << to << " " << beforeOff << " " << afterOff;
}

TEST_F(RecorderEndToEnd, ASystemAudioThatDeliversNothingGivesASilentTrackAsLongAsThePicture) {
    // A suspended sink's monitor hands nothing over; it is the recording's only sound.
    bool ok = false;
    TestSupport::runTool(
        QStringLiteral("pactl"),
        {QStringLiteral("suspend-sink"), QStringLiteral("vistrel_out"), QStringLiteral("1")}, &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(call(Ops::prepareRecording, prepareArguments(windowRect(), 1.0, QString())));
    ASSERT_TRUE(call("startRecording"));
    ASSERT_TRUE(recordFor(1.5));
    ASSERT_TRUE(call("stopRecording"));
    const QString path = call("videoURL").value_or(QString()).toString();
    TestSupport::runTool(
        QStringLiteral("pactl"),
        {QStringLiteral("suspend-sink"), QStringLiteral("vistrel_out"), QStringLiteral("0")});

    const QJsonObject info = probe(path);
    int videoStreams = 0, audioStreams = 0;
    const QJsonObject video = streamOfType(info, QStringLiteral("video"), &videoStreams);
    const QJsonObject audio = streamOfType(info, QStringLiteral("audio"), &audioStreams);
    ASSERT_EQ(videoStreams, 1);
    ASSERT_EQ(audioStreams, 1) << recorder.log().toStdString();
    const double videoSeconds = video.value(QStringLiteral("duration")).toString().toDouble();
    EXPECT_NEAR(videoSeconds, 1.5, 0.15);
    EXPECT_NEAR(audio.value(QStringLiteral("duration")).toString().toDouble(), videoSeconds, 0.1);
    const std::vector<float> samples = decodedAudio(path);
    ASSERT_GE(samples.size(), std::size_t(44100));
    float loudest = 0;
    for (float sample : samples)
        loudest = std::max(loudest, std::abs(sample));
    EXPECT_LT(loudest, 0.001f);
}

TEST_F(RecorderEndToEnd, ACancelledRecordingLeavesNoFileAndAScaledOneHasTheScaledSize) {
    ASSERT_TRUE(call(Ops::prepareRecording, prepareArguments(windowRect(), 0.5, QString())));
    ASSERT_TRUE(call("startRecording"));
    ASSERT_TRUE(recordFor(0.5));
    const QString cancelled = call("videoURL").value_or(QString()).toString();
    ASSERT_TRUE(call("cancelRecording"));
    EXPECT_FALSE(QFileInfo::exists(cancelled));

    // A scale of a half: the movie is half the area's pixels, and says so in its metadata.
    ASSERT_TRUE(call("setDirectoryURL:", {folder.path()}));
    ASSERT_TRUE(call(Ops::prepareRecording, prepareArguments(windowRect(), 0.5, QString())));
    ASSERT_TRUE(call("startRecording"));
    ASSERT_TRUE(recordFor(0.5));
    ASSERT_TRUE(call("stopRecording"));
    const QString path = call("videoURL").value_or(QString()).toString();
    int videoStreams = 0, audioStreams = 0;
    const QJsonObject info = probe(path);
    const QJsonObject video = streamOfType(info, QStringLiteral("video"), &videoStreams);
    streamOfType(info, QStringLiteral("audio"), &audioStreams);
    EXPECT_EQ(videoStreams, 1);
    // System audio is available, so the movie has its track even without a microphone.
    EXPECT_EQ(audioStreams, 1) << recorder.log().toStdString();
    EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), kWidth / 2);
    EXPECT_EQ(video.value(QStringLiteral("height")).toInt(), kHeight / 2);
    EXPECT_DOUBLE_EQ(KRVMetaData::Util::recordingScaleForMP4AtPath(path.toStdString()), 0.5);
}

// The lines `krvmetadata-tool` prints for the file: `list`, or `dump` of one stream.
QStringList metadataTool(const QStringList& arguments) {
    bool ok = false;
    const QByteArray out =
        TestSupport::runTool(QStringLiteral(VISTREL_METADATA_TOOL), arguments, &ok);
    EXPECT_TRUE(ok) << arguments.join(QLatin1Char(' ')).toStdString();
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The entries of one stream: its time and its value as the tool writes them.
std::vector<std::pair<double, QString>> dumped(const QString& path, const char* id) {
    std::vector<std::pair<double, QString>> entries;
    for (const QString& line :
         metadataTool({QStringLiteral("dump"), path, QString::fromLatin1(id)})) {
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        entries.emplace_back(line.left(space).toDouble(), line.mid(space + 1));
    }
    return entries;
}

TEST_F(RecorderEndToEnd, ItsMetadataFollowsThePointerTheClickTheKeyAndTheFrontWindow) {
    // The test's own window is the active one when the recording starts.
    TestSupport::runTool(QStringLiteral("xdotool"),
                         {QStringLiteral("windowactivate"), QString::number(pattern.window())});
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            return TestSupport::runTool(QStringLiteral("xdotool"),
                                        {QStringLiteral("getactivewindow")})
                       .trimmed()
                       .toULongLong() == pattern.window();
        },
        20s));
    ASSERT_TRUE(TestSupport::movePointerTo(QPoint(geometry.x + 20, geometry.y + 20)));
    ASSERT_TRUE(call(Ops::prepareRecording, prepareArguments(windowRect(), 1.0, QString())));
    ASSERT_TRUE(call("startRecording"));
    ASSERT_TRUE(recordFor(0.3));

    // Each move is held a while of the recording's time, so that it is sampled.
    const QPoint moves[] = {{100, 80}, {420, 200}, {250, 300}};
    double heldUntil = 0.3;
    for (const QPoint& to : moves) {
        ASSERT_TRUE(TestSupport::movePointerTo(QPoint(geometry.x, geometry.y) + to));
        heldUntil = call("duration").value_or(0).toDouble() + 0.3;
        ASSERT_TRUE(recordFor(heldUntil));
    }
    bool ok = false;
    TestSupport::runTool(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")},
                         &ok);
    ASSERT_TRUE(ok);
    TestSupport::runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("a")},
                         &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(recordFor(heldUntil + 0.5));
    // A pause is a cut of the recording's time.
    ASSERT_TRUE(call("pauseRecording").value_or(false).toBool());
    ASSERT_TRUE(call("resumeRecording"));
    ASSERT_TRUE(recordFor(heldUntil + 0.8));
    ASSERT_TRUE(call("stopRecording"));
    const QString path = call("videoURL").value_or(QString()).toString();
    ASSERT_TRUE(QFileInfo::exists(path));

    // Every stream of the recording is listed: the buttons, the pointer, the cuts, the keys,
    // the recorded area, the front window's class and title, the scale and the presentation.
    const QStringList listed = metadataTool({QStringLiteral("list"), path});
    const char* const streams[] = {
        "2b7b6aef", "2b7b6af2", "2b7b6af3", "2b7b6af5", "2b7b6af6",
        "2b7b6af8", "2b7b6af9", "2b7b6afb", "2b7b6a00",
    };
    for (const char* id : streams) {
        SCOPED_TRACE(id);
        EXPECT_EQ(listed.filter(QString::fromLatin1(id) + QStringLiteral("-7a1f-11e2")).size(), 1)
            << listed.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_TRUE(listed.filter(QStringLiteral("2b7b6afc")).isEmpty()); // no system data
    const auto id = [](const char* head) {
        return QByteArray(head).append("-7a1f-11e2-83d0-0017f200be7f");
    };

    // The pointer's places in the movie, in the order of the moves, where the test put it.
    const auto locations = dumped(path, id("2b7b6af2").constData());
    ASSERT_FALSE(locations.empty()) << recorder.log().toStdString();
    std::size_t at = 0;
    double previous = -1;
    for (const QPoint& to : moves) {
        SCOPED_TRACE(testing::Message() << to.x() << "," << to.y());
        const QString expected = QStringLiteral("(%1,%2)").arg(to.x()).arg(to.y());
        while (at < locations.size() && locations[at].second != expected)
            ++at;
        ASSERT_LT(at, locations.size());
        EXPECT_GE(locations[at].first, previous);
        previous = locations[at].first;
    }
    // The click at the last place, pressed and released.
    const auto actions = dumped(path, id("2b7b6aef").constData());
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].second, QStringLiteral("1"));
    EXPECT_EQ(actions[1].second, QStringLiteral("257"));
    EXPECT_GE(actions[0].first, previous);
    // The key: "a" down and up, no modifier held.
    const auto keys = dumped(path, id("2b7b6af5").constData());
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].second, QStringLiteral("(97,0)"));
    EXPECT_EQ(keys[1].second, QStringLiteral("(97,256)"));
    EXPECT_GE(keys[0].first, actions[1].first);
    // The front window is the test's own, by its class.
    const auto classes = dumped(path, id("2b7b6af8").constData());
    ASSERT_FALSE(classes.empty());
    EXPECT_EQ(classes.front().second, QStringLiteral("\"VistrelMetaDataProbe\""));
    // Heard before anything the test did in the recording.
    EXPECT_LE(classes.front().first, locations.front().first);
    // The recorded area, and one cut.
    const auto region = dumped(path, id("2b7b6af6").constData());
    ASSERT_EQ(region.size(), 1u);
    EXPECT_EQ(region[0].second, QStringLiteral("(%1,%2,%3,%4)")
                                    .arg(geometry.x)
                                    .arg(geometry.y)
                                    .arg(geometry.width)
                                    .arg(geometry.height));
    EXPECT_EQ(dumped(path, id("2b7b6af3").constData()).size(), 1u);

    // The editor's cut of the video keeps every stream, the pointer's entries after the cut
    // earlier by its length.
    const QString cutPath = folder.path() + QStringLiteral("/cut.mp4");
    metadataTool(
        {QStringLiteral("cut"), path, QStringLiteral("0.05"), QStringLiteral("0.1"), cutPath});
    const QStringList cutListed = metadataTool({QStringLiteral("list"), cutPath});
    for (const char* stream : streams)
        EXPECT_EQ(cutListed.filter(QString::fromLatin1(stream)).size(), 1) << stream;
    const auto timeOf = [](const std::vector<std::pair<double, QString>>& entries,
                           const QString& value) {
        for (const auto& [time, text] : entries)
            if (text == value)
                return time;
        return -1.0;
    };
    const QString firstMove = QStringLiteral("(%1,%2)").arg(moves[0].x()).arg(moves[0].y());
    const double before = timeOf(locations, firstMove);
    ASSERT_GT(before, 0.15);
    EXPECT_NEAR(timeOf(dumped(cutPath, id("2b7b6af2").constData()), firstMove), before - 0.1, 1e-6);
}

// How many connections the process holds to the X server, by X-Resource's client ids.
int xConnectionsOf(qint64 pid) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    int count = 0;
    xcb_res_client_id_spec_t wanted{0, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    if (auto* reply =
            xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &wanted), nullptr)) {
        for (auto it = xcb_res_query_client_ids_ids_iterator(reply); it.rem;
             xcb_res_client_id_value_next(&it))
            if (xcb_res_client_id_value_value_length(it.data) == 1 &&
                qint64(*xcb_res_client_id_value_value(it.data)) == pid)
                ++count;
        std::free(reply);
    }
    xcb_disconnect(c);
    return count;
}

TEST_F(RecorderEndToEnd, ARecordingThatFailsStopsListeningToTheDesktopThere) {
    // The real engine under a file size limit: its writes fail as on a full disk.
    RecorderProcess full;
    const QString name = QStringLiteral("com.korvane.vistrel.recorderServer.full");
    full.startTestBuild(QStringLiteral("file-size-limit=60000"),
                        {QStringLiteral("-recorderServerConnectionName"), name});
    ASSERT_TRUE(full.waitForLaunch()) << full.log().toStdString();
    Platform::Error error;
    auto link = full.connect(name, &error);
    ASSERT_TRUE(link) << error.message.toStdString();
    const auto ask = [&](const QString& selector, const QVariantList& arguments = {}) {
        Platform::Error failed;
        auto value = link->call(selector, arguments, &failed);
        return std::make_pair(value, failed);
    };
    ASSERT_TRUE(ask(QStringLiteral("setDirectoryURL:"), {folder.path()}).first);
    ASSERT_TRUE(
        ask(Ops::prepareRecording.selector, prepareArguments(windowRect(), 1.0, QString())).first);
    const qint64 pid = full.process().processId();
    const int before = xConnectionsOf(pid);
    ASSERT_GE(before, 1);
    ASSERT_TRUE(ask(QStringLiteral("startRecording")).first);
    // The listener's own connection while it records, typed at; gone once the write failed.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return xConnectionsOf(pid) == before + 1; }, 20s));
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            TestSupport::runTool(QStringLiteral("xdotool"),
                                 {QStringLiteral("key"), QStringLiteral("x")});
            return !ask(QStringLiteral("isRecording")).first.value_or(true).toBool();
        },
        120s));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return xConnectionsOf(pid) == before; }, 20s))
        << xConnectionsOf(pid) << " connections, " << before << " before";
    // The stop answers the write's error (not the metadata's append that the same limit
    // refuses), and what was written is there.
    const QString path = ask(QStringLiteral("videoURL")).first.value_or(QString()).toString();
    const auto stopped = ask(QStringLiteral("stopRecording"));
    EXPECT_FALSE(stopped.first);
    EXPECT_TRUE(stopped.second.message.contains(QStringLiteral("File too large")))
        << stopped.second.message.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST_F(RecorderEndToEnd, BadInputIsAnErrorReplyAndRecordsNothing) {
    const QVariant good = windowRect();
    using Ops::rectArgument;
    const QVariantMap noHeight{
        {QStringLiteral("X"), 100}, {QStringLiteral("Y"), 100}, {QStringLiteral("Width"), 50}};
    QVariantMap textHeight = noHeight;
    textHeight.insert(QStringLiteral("Height"), QStringLiteral("50"));
    const struct {
        const char* name;
        QVariant rect;
        QVariant scale;
        QString microphone;
        QString expected;
    } rows[] = {
        {"no width", rectArgument(QRectF(100, 100, 0, 50)), 1.0, QString(),
         QStringLiteral("has no size")},
        {"negative height", rectArgument(QRectF(100, 100, 50, -5)), 1.0, QString(),
         QStringLiteral("has no size")},
        {"NaN width", rectArgument(QRectF(100, 100, std::nan(""), 50)), 1.0, QString(),
         QStringLiteral("")},
        {"zero scale", good, 0.0, QString(), QStringLiteral("not a positive number")},
        {"NaN scale", good, std::nan(""), QString(), QStringLiteral("not a positive number")},
        {"off every screen", rectArgument(QRectF(50000, 50000, 100, 100)), 1.0, QString(),
         QStringLiteral("lies on no screen")},
        {"not a rectangle", noHeight, 1.0, QString(), QStringLiteral("is not a rectangle")},
        {"a number as text", textHeight, 1.0, QString(), QStringLiteral("is not a rectangle")},
        {"a rectangle as text", QStringLiteral("{{100, 100}, {50, 50}}"), 1.0, QString(),
         QStringLiteral("has the wrong kind")},
        {"unknown microphone", good, 1.0, QStringLiteral("no-such-source"),
         QStringLiteral("could not be opened")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Platform::Error error;
        EXPECT_FALSE(call(Ops::prepareRecording,
                          prepareArguments(row.rect, row.scale, row.microphone), &error));
        EXPECT_TRUE(error.message.contains(row.expected)) << error.message.toStdString();
        EXPECT_FALSE(call("isRecording").value_or(true).toBool());
    }
    const struct {
        const char* name;
        QString folder;
        QString expected;
    } folders[] = {
        {"missing", folder.path() + QStringLiteral("/missing"), QStringLiteral("does not exist")},
        {"a file", RecorderProcess::program(), QStringLiteral("does not exist")},
    };
    for (const auto& row : folders) {
        SCOPED_TRACE(row.name);
        Platform::Error error;
        EXPECT_FALSE(call("setDirectoryURL:", {row.folder}, &error));
        EXPECT_TRUE(error.message.contains(row.expected)) << error.message.toStdString();
    }
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(RecorderEndToEnd, AskedToEndAfterItsRecordingItEndsCleanly) {
    // The helper ends its recorder with SIGTERM once a recording is over, whichever way.
    struct Case {
        const char* what;
        const char* ending; // the last call before the signal; none while recording
    } cases[] = {
        {"after a cancel", "cancelRecording"},
        {"after a stop", "stopRecording"},
        {"while recording", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (recorder.process().state() == QProcess::NotRunning) {
            const int launched = recorder.launches();
            recorder.start({QStringLiteral("-recorderServerConnectionName"),
                            QStringLiteral("com.korvane.vistrel.recorderServer")});
            ASSERT_TRUE(TestSupport::waitUntil([&] { return recorder.launches() > launched; }, 20s))
                << recorder.log().toStdString();
            Platform::Error error;
            proxy = recorder.connect(QStringLiteral("com.korvane.vistrel.recorderServer"), &error);
            ASSERT_TRUE(proxy) << error.message.toStdString();
            ASSERT_TRUE(call("setDirectoryURL:", {folder.path()}));
        }
        ASSERT_TRUE(call(Ops::prepareRecording,
                         prepareArguments(windowRect(), 1.0, QStringLiteral("vistrel_mic"))));
        ASSERT_TRUE(call("startRecording"));
        ASSERT_TRUE(recordFor(0.5));
        if (c.ending) {
            ASSERT_TRUE(call(c.ending));
        }
        recorder.process().terminate();
        ASSERT_TRUE(recorder.waitForExit()) << recorder.log().toStdString();
        EXPECT_EQ(recorder.process().exitStatus(), QProcess::NormalExit)
            << recorder.log().toStdString();
        EXPECT_EQ(recorder.process().exitCode(), 0) << recorder.log().toStdString();
        EXPECT_FALSE(recorder.log().contains(QStringLiteral("double free")));
    }
}

TEST_F(RecorderEndToEnd, ARecorderKilledMidwayLeavesAMovieThatPlaysUpToItsLastFragment) {
    ASSERT_TRUE(call(Ops::prepareRecording,
                     prepareArguments(windowRect(), 1.0, QStringLiteral("vistrel_mic"))));
    ASSERT_TRUE(call("startRecording"));
    ASSERT_TRUE(recordFor(2.0));
    const QString path = call("videoURL").value_or(QString()).toString();
    ::kill(pid_t(recorder.process().processId()), SIGKILL);
    ASSERT_TRUE(recorder.waitForExit());
    ASSERT_TRUE(QFileInfo::exists(path));
    int videoStreams = 0;
    const QJsonObject video = streamOfType(probe(path), QStringLiteral("video"), &videoStreams);
    ASSERT_EQ(videoStreams, 1);
    EXPECT_GE(video.value(QStringLiteral("nb_read_frames")).toString().toInt(), 30);
}

} // namespace

namespace {

quint32 windowOf(RecorderProcess& recorder) {
    bool ok = false;
    const QByteArray found = TestSupport::runTool(
        QStringLiteral("xdotool"),
        {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
         QStringLiteral("--pid"), QString::number(recorder.process().processId()),
         QStringLiteral("--name"), QStringLiteral("Vistrel Recorder")},
        &ok);
    return ok ? found.trimmed().split('\n').value(0).toUInt() : 0;
}

TEST(RecorderDebugWindow, ShowsOnlyWhenTheCommandLineAsksForIt) {
    RecorderProcess plain;
    plain.start({QStringLiteral("-recorderServerConnectionName"),
                 QStringLiteral("com.korvane.vistrel.plain")});
    ASSERT_TRUE(plain.waitForLaunch()) << plain.log().toStdString();
    RecorderProcess debug;
    debug.start({QStringLiteral("-recorderServerConnectionName"),
                 QStringLiteral("com.korvane.vistrel.debug"), QStringLiteral("-ShowDebugUI"),
                 QStringLiteral("YES")});
    ASSERT_TRUE(debug.waitForLaunch()) << debug.log().toStdString();
    quint32 window = 0;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return (window = windowOf(debug)) != 0; }, 20s))
        << debug.log().toStdString();
    EXPECT_TRUE(TestSupport::windowGeometry(window).mapped);
    // The plain one, up just as long, has shown nothing.
    EXPECT_EQ(windowOf(plain), 0u);
}

} // namespace

namespace {

// The movie the recorder is writing under the runtime folder, once at least one fragment of
// it is on disk.
QString movieBeingWritten() {
    QDirIterator it(qEnvironmentVariable("XDG_RUNTIME_DIR"), {QStringLiteral("*.mp4")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        if (file.size() > 20000)
            return file.filePath();
    }
    return {};
}

TEST(RecorderDebugWindow, ItsButtonsRecordTheScreenByHand) {
    RecorderProcess debug;
    debug.start({QStringLiteral("-recorderServerConnectionName"),
                 QStringLiteral("com.korvane.vistrel.debug"), QStringLiteral("-ShowDebugUI"),
                 QStringLiteral("YES")});
    ASSERT_TRUE(debug.waitForLaunch()) << debug.log().toStdString();
    quint32 window = 0;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return (window = windowOf(debug)) != 0; }, 20s))
        << debug.log().toStdString();
    TestSupport::runTool(
        QStringLiteral("xdotool"),
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)});
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            return TestSupport::runTool(QStringLiteral("xdotool"),
                                        {QStringLiteral("getactivewindow")})
                       .trimmed()
                       .toUInt() == window;
        },
        20s));
    // A click in the first field (its row is the window's top one, its box on the right), then
    // on as a keyboard user goes: past the area and the scale to the system-audio switch,
    // which it turns on, then to Start.
    const TestSupport::WindowGeometry shown = TestSupport::windowGeometry(window);
    ASSERT_TRUE(TestSupport::movePointerTo(QPoint(shown.x + shown.width * 3 / 4, shown.y + 20)));
    TestSupport::runTool(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")});
    const auto keys = [](const QStringList& names) {
        for (const QString& name : names)
            TestSupport::runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), name});
    };
    keys({"Tab", "Tab", "Tab", "Tab", "Tab", "space", "Tab", "space"});
    QString writing;
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return !(writing = movieBeingWritten()).isEmpty(); }, 30s))
        << debug.log().toStdString();
    // Stop is next to Start.
    keys({"Tab", "space"});
    const QRegularExpression recorded(QStringLiteral("Recorded (\\S+\\.mp4)"));
    QString path;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            const auto match = recorded.match(debug.log());
            path = match.hasMatch() ? match.captured(1) : QString();
            return !path.isEmpty();
        },
        30s))
        << debug.log().toStdString();
    EXPECT_EQ(path, writing);

    const QJsonObject info = probe(path);
    int videoStreams = 0, audioStreams = 0;
    const QJsonObject video = streamOfType(info, QStringLiteral("video"), &videoStreams);
    streamOfType(info, QStringLiteral("audio"), &audioStreams);
    ASSERT_EQ(videoStreams, 1);
    EXPECT_EQ(audioStreams, 1);
    // The window's area: 1024 x 768 at the origin.
    EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), 1024);
    EXPECT_EQ(video.value(QStringLiteral("height")).toInt(), 768);
    EXPECT_GT(video.value(QStringLiteral("duration")).toString().toDouble(), 0.5);
}

} // namespace
