// The built recorder on the Wayland test desktop: the screen comes from the desktop portal's
// screen-cast session, here the test portal (ScreenCastTestPortal, which takes the portal's
// name on the test's own bus before the desktop's would start) streaming a moving picture
// through the test desktop's PipeWire daemon. The wlroots portal of the test desktop cannot
// cast a screen without a GPU.
#include "Common/VistrelLink/RecorderOperations.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Platform/Desktop/Screens.h"
#include "Platform/Display/DisplayError.h"
#include "Platform/Display/DisplayServer.h"
#include "Platform/Ipc/DistributedNotificationCenter.h"
#include "TestSupport/ScreenCastPortal.h"
#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"
#include "VistrelRecorder/RealTimeRecorder.h"
#include "VistrelRecorder/tests/RecorderMovies.h"
#include "VistrelRecorder/tests/RecorderTestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

namespace Ops = RecorderOperations;
using RecorderMovies::decodedFrames;
using RecorderMovies::probe;
using RecorderMovies::streamOfType;

// The shared screen and the recorded part of it, in native pixels; the portal's pointer, in
// the stream's pixels.
constexpr int kStreamWidth = 640, kStreamHeight = 480;
const QRect kRegion(40, 40, 320, 240);
const QPoint kPointer(100, 60);

struct Rgb {
    int r, g, b;
};
Rgb pixelAt(const QByteArray& frames, int frame, int x, int y) {
    const qsizetype at = (qsizetype(frame) * kRegion.width() * kRegion.height() +
                          qsizetype(y) * kRegion.width() + x) *
                         3;
    return {uchar(frames[at]), uchar(frames[at + 1]), uchar(frames[at + 2])};
}
bool near(Rgb pixel, Rgb expected, int tolerance = 40) {
    return std::abs(pixel.r - expected.r) <= tolerance &&
           std::abs(pixel.g - expected.g) <= tolerance &&
           std::abs(pixel.b - expected.b) <= tolerance;
}

class RecorderWayland : public ::testing::Test {
protected:
    void SetUp() override {
        // The test desktop's pipewire, in the test's runtime folder.
        ASSERT_TRUE(QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") +
                                      QStringLiteral("/pipewire-0")));
        ASSERT_EQ(Platform::Display::DisplayServer::detect(),
                  Platform::Display::DisplayServer::Kind::Wayland);
        recorderEnvironment = QProcessEnvironment::systemEnvironment();
        recorderEnvironment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.path());
    }

    void startPortal(const QString& answer, QPoint position = {}, int frameScale = 1,
                     const QStringList& more = {}) {
        const QStringList options{QStringLiteral("--answer"),
                                  answer,
                                  QStringLiteral("--size"),
                                  QStringLiteral("%1x%2").arg(kStreamWidth).arg(kStreamHeight),
                                  QStringLiteral("--cursor"),
                                  QStringLiteral("%1,%2").arg(kPointer.x()).arg(kPointer.y()),
                                  QStringLiteral("--position"),
                                  QStringLiteral("%1,%2").arg(position.x()).arg(position.y()),
                                  QStringLiteral("--frame-scale"),
                                  QString::number(frameScale)};
        ASSERT_TRUE(portal.start(portalLog(), options + more)) << portal.output().toStdString();
    }
    QString portalLog() const { return logs.file("portal.log"); }
    QStringList portalEvents() const { return portal.events(); }

    // A recorder of its own for each recording, as the capture helper starts one.
    void startRecorder(RecorderProcess& recorder) {
        recorder.setEnvironment(recorderEnvironment);
        recorder.start({QStringLiteral("-recorderServerConnectionName"),
                        QStringLiteral("com.korvane.vistrel.recorderServer")});
        ASSERT_TRUE(recorder.waitForLaunch()) << recorder.log().toStdString();
        Platform::Error error;
        proxy = recorder.connect(QStringLiteral("com.korvane.vistrel.recorderServer"), &error);
        ASSERT_TRUE(proxy) << error.message.toStdString();
        ASSERT_TRUE(proxy->call(QStringLiteral("setDirectoryURL:"), {folder.path()}, &error))
            << error.message.toStdString();
    }
    std::optional<QVariant> call(const QString& selector, const QVariantList& arguments = {},
                                 Platform::Error* error = nullptr) {
        Platform::Error own;
        auto value = proxy->call(selector, arguments, error ? error : &own);
        if (!value && !error)
            ADD_FAILURE() << selector.toStdString() << ": " << own.message.toStdString();
        return value;
    }
    QVariantList prepareArguments(const QString& microphone = {},
                                  const QRect& region = kRegion) const {
        return {Ops::rectArgument(Platform::Screens::fromNativePixels(region)),
                1.0,
                microphone,
                true,
                false,
                true,
                !microphone.isEmpty()};
    }
    bool recordFor(double seconds) {
        return TestSupport::waitUntil(
            [&] { return call(QStringLiteral("duration")).value_or(0).toDouble() >= seconds; },
            60s);
    }
    QStringList moviesInFolder() const {
        return QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }

    TestSupport::TemporaryFolder logs;
    TestSupport::TemporaryFolder settings;
    TestSupport::TemporaryFolder folder;
    QProcessEnvironment recorderEnvironment;
    TestSupport::ScreenCastPortal portal;
    std::shared_ptr<Platform::RemoteObjectProxy> proxy;
};

TEST_F(RecorderWayland, ATenSecondRecordingIsAMovieOfTheRegionOfTheSharedScreenWithItsPointer) {
    startPortal(QStringLiteral("grant"));
    RecorderProcess recorder;
    startRecorder(recorder);
    ASSERT_TRUE(
        call(Ops::prepareRecording.selector, prepareArguments(QStringLiteral("vistrel_mic"))))
        << recorder.log().toStdString();
    ASSERT_TRUE(call(QStringLiteral("startRecording")));
    ASSERT_TRUE(recordFor(10.0));
    ASSERT_TRUE(call(QStringLiteral("stopRecording"))) << recorder.log().toStdString();
    const QString path = call(QStringLiteral("videoURL")).value_or(QString()).toString();
    ASSERT_TRUE(QFileInfo::exists(path)) << recorder.log().toStdString();
    // The portal was asked for the pointer beside the frames (its only way here) and kept.
    EXPECT_TRUE(portalEvents().contains(QStringLiteral("dialog")));
    EXPECT_TRUE(portalEvents()
                    .filter(QStringLiteral("started"))
                    .value(0)
                    .endsWith(QStringLiteral("cursor 4")))
        << portalEvents().join(QLatin1Char('|')).toStdString();

    const QJsonObject info = probe(path);
    int videoStreams = 0, audioStreams = 0;
    const QJsonObject video = streamOfType(info, QStringLiteral("video"), &videoStreams);
    streamOfType(info, QStringLiteral("audio"), &audioStreams);
    ASSERT_EQ(videoStreams, 1);
    EXPECT_EQ(audioStreams, 1); // the microphone and the system audio, mixed as on X11
    EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), kRegion.width());
    EXPECT_EQ(video.value(QStringLiteral("height")).toInt(), kRegion.height());
    const double duration = video.value(QStringLiteral("duration")).toString().toDouble();
    EXPECT_NEAR(duration, 10.0, 0.3);
    // A frame missed on a loaded machine leaves its slot out; the others keep their times.
    const int frameCount = video.value(QStringLiteral("nb_read_frames")).toString().toInt();
    EXPECT_GE(frameCount, 240);
    EXPECT_LE(frameCount, 302);

    // The frames are the region of the stream: its grey ground, the pointer drawn from the
    // metadata where the portal put it, and the block moving along the middle row.
    const QByteArray frames = decodedFrames(path);
    const int decoded = int(frames.size() / (kRegion.width() * kRegion.height() * 3));
    ASSERT_GE(decoded, 240);
    const QPoint pointer = kPointer - kRegion.topLeft();
    const int row = kStreamHeight / 2 - kRegion.top();
    QSet<int> blockPlaces;
    for (int f = 0; f < decoded; f += 3) {
        SCOPED_TRACE(f);
        EXPECT_TRUE(near(pixelAt(frames, f, 300, 10), {32, 32, 32}));
        EXPECT_TRUE(near(pixelAt(frames, f, pointer.x() + 8, pointer.y() + 8), {255, 0, 255}, 60));
        for (int x = 0; x < kRegion.width(); ++x) {
            if (near(pixelAt(frames, f, x, row), {32, 192, 64}, 50)) {
                blockPlaces.insert(x);
                break;
            }
        }
    }
    EXPECT_GE(blockPlaces.size(), 20);
}

// The desktop stopping its share mid-recording, by taking its stream away or by closing the
// session while the stream runs on: the recording ends there by itself, tells the helper so
// (which then stops it as Stop would), and the movie holds what came before, its picture not
// frozen on to the stop. The next recording asks the desktop anew.
TEST_F(RecorderWayland, AShareTheDesktopEndsEndsTheRecordingThereAndKeepsItsMovie) {
    for (const char* endBy : {"stream", "session"}) {
        SCOPED_TRACE(endBy);
        QFile::remove(portalLog());
        // Six seconds of the stream, from the recorder's prepare on.
        startPortal(QStringLiteral("grant"), {}, 1,
                    {QStringLiteral("--end-after-frames"), QStringLiteral("180"),
                     QStringLiteral("--end-by"), QString::fromLatin1(endBy)});
        int told = 0;
        const Platform::ObserverToken observer =
            Platform::DistributedNotificationCenter::defaultCenter().addObserver(
                QString::fromLatin1(VistrelProcesses::kRecorderShareEnded),
                [&](const Platform::DistributedNotification&) { ++told; });
        RecorderProcess recorder;
        startRecorder(recorder);
        ASSERT_TRUE(call(Ops::prepareRecording.selector, prepareArguments()))
            << recorder.log().toStdString();
        ASSERT_TRUE(call(QStringLiteral("startRecording")));
        ASSERT_TRUE(TestSupport::waitUntil([&] { return told == 1; }, 60s))
            << recorder.log().toStdString();
        EXPECT_FALSE(call(QStringLiteral("isRecording")).value_or(true).toBool());
        EXPECT_TRUE(portal.waitForEvent(QStringLiteral("ended")));
        // The seconds between the end and the helper's stop are not recorded.
        const double recorded = call(QStringLiteral("duration")).value_or(0).toDouble();
        EXPECT_GT(recorded, 0.5);
        EXPECT_LT(recorded, 6.5) << "no more than the stream shared";
        ASSERT_TRUE(call(QStringLiteral("stopRecording"))) << recorder.log().toStdString();
        EXPECT_TRUE(recorder.log().contains(QStringLiteral("The desktop stopped sharing")))
            << recorder.log().toStdString();
        const QString path = call(QStringLiteral("videoURL")).value_or(QString()).toString();
        ASSERT_TRUE(QFileInfo::exists(path)) << recorder.log().toStdString();
        int videoStreams = 0;
        const QJsonObject video = streamOfType(probe(path), QStringLiteral("video"), &videoStreams);
        EXPECT_EQ(videoStreams, 1);
        EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), kRegion.width());
        const double duration = video.value(QStringLiteral("duration")).toString().toDouble();
        EXPECT_NEAR(duration, recorded, 0.3) << "not the time until the stop";
        EXPECT_GE(video.value(QStringLiteral("nb_read_frames")).toString().toInt(),
                  int(recorded * 30 / 2));

        // A new share for the next recording, not the ended one.
        ASSERT_TRUE(call(Ops::prepareRecording.selector, prepareArguments()))
            << recorder.log().toStdString();
        EXPECT_EQ(portalEvents().filter(QStringLiteral("started")).size(), 2)
            << portalEvents().join(QLatin1Char('|')).toStdString();
        call(QStringLiteral("cancelRecording"));
        for (const QString& movie : moviesInFolder())
            QFile::remove(QDir(folder.path()).filePath(movie));
    }
}

// A stream that lies elsewhere in the layout, or whose frames are larger than its logical size
// (a scaled output), gives the same part of its picture for the region over that part.
TEST_F(RecorderWayland, TheRegionIsCroppedAtTheStreamsPlaceInTheLayoutAndItsScale) {
    const struct {
        QPoint position;
        int frameScale;
        QRect region; // native pixels of the layout over the stream's pixels 40,40 320 x 240
    } cases[] = {
        {{100, 50}, 1, QRect(140, 90, 320, 240)},
        {{100, 50}, 2, QRect(240, 140, 320, 240)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frameScale);
        startPortal(QStringLiteral("grant"), c.position, c.frameScale);
        RecorderProcess recorder;
        startRecorder(recorder);
        ASSERT_TRUE(call(Ops::prepareRecording.selector, prepareArguments({}, c.region)))
            << recorder.log().toStdString();
        ASSERT_TRUE(call(QStringLiteral("startRecording")));
        ASSERT_TRUE(recordFor(1.0));
        ASSERT_TRUE(call(QStringLiteral("stopRecording")));
        const QString path = call(QStringLiteral("videoURL")).value_or(QString()).toString();
        recorder.end();
        const QByteArray frames = decodedFrames(path);
        ASSERT_GE(frames.size(), kRegion.width() * kRegion.height() * 3 * 10);
        // The pointer at its place in the stream's pixels, the ground around it.
        const QPoint pointer = kPointer - QPoint(40, 40);
        EXPECT_TRUE(near(pixelAt(frames, 5, pointer.x() + 8, pointer.y() + 8), {255, 0, 255}, 60));
        EXPECT_TRUE(near(pixelAt(frames, 5, pointer.x() - 8, pointer.y() + 8), {32, 32, 32}));
        EXPECT_TRUE(near(pixelAt(frames, 5, pointer.x() + 8, pointer.y() - 8), {32, 32, 32}));
        QFile::remove(path);
    }
}

TEST_F(RecorderWayland, ARefusedOrCancelledShareSaysSoAndWritesNothing) {
    const struct {
        const char* answer;
        const char* says;
    } cases[] = {{"refuse", "refused to share the screen"}, {"cancel", "cancelled"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        startPortal(QString::fromLatin1(c.answer));
        RecorderProcess recorder;
        startRecorder(recorder);
        Platform::Error error;
        EXPECT_FALSE(call(Ops::prepareRecording.selector, prepareArguments(), &error));
        EXPECT_TRUE(error.message.contains(QString::fromLatin1(c.says)))
            << error.message.toStdString();
        EXPECT_TRUE(error.message.contains(QStringLiteral("Nothing was recorded")));
        // Asked to record anyway, it records nothing.
        call(QStringLiteral("startRecording"), {}, &error);
        call(QStringLiteral("stopRecording"), {}, &error);
        EXPECT_TRUE(moviesInFolder().isEmpty())
            << moviesInFolder().join(QLatin1Char(' ')).toStdString();
        // The half-made session is closed again.
        EXPECT_TRUE(TestSupport::waitUntil(
            [&] { return portalEvents().contains(QStringLiteral("closed")); }, 20s));
        EXPECT_TRUE(portalEvents().filter(QStringLiteral("started")).isEmpty());
        recorder.end();
        QFile::remove(portalLog());
    }
}

// The test desktop's own portal (wlroots, started on demand when no test portal holds the
// name) offers ScreenCast but refuses it without a GPU, asking nobody: the recorder says the
// desktop refused, with what may be the cause, and writes nothing.
TEST_F(RecorderWayland, TheDesktopsOwnPortalRefusingWithoutAGraphicsCardIsSaidAndWritesNothing) {
    RecorderProcess recorder;
    startRecorder(recorder);
    Platform::Error error;
    EXPECT_FALSE(call(Ops::prepareRecording.selector, prepareArguments(), &error));
    EXPECT_EQ(error.domain, QString::fromLatin1(Platform::Display::kDisplayErrorDomain));
    EXPECT_TRUE(error.message.contains(QStringLiteral("refused to share the screen")))
        << error.message.toStdString();
    EXPECT_TRUE(error.recoverySuggestion.contains(QStringLiteral("graphics card")));
    call(QStringLiteral("startRecording"), {}, &error);
    call(QStringLiteral("stopRecording"), {}, &error);
    EXPECT_TRUE(moviesInFolder().isEmpty());
}

TEST_F(RecorderWayland, TheSecondRecordingStartsWithTheFirstOnesAnswerAndAsksNothing) {
    startPortal(QStringLiteral("grant"));
    for (int recording = 0; recording < 2; ++recording) {
        SCOPED_TRACE(recording);
        RecorderProcess recorder;
        startRecorder(recorder);
        ASSERT_TRUE(call(Ops::prepareRecording.selector, prepareArguments()))
            << recorder.log().toStdString();
        ASSERT_TRUE(call(QStringLiteral("startRecording")));
        ASSERT_TRUE(recordFor(1.0));
        ASSERT_TRUE(call(QStringLiteral("stopRecording")));
        recorder.end();
        // The desktop stops sharing when the recording's session closes.
        EXPECT_TRUE(TestSupport::waitUntil(
            [&] { return portalEvents().count(QStringLiteral("closed")) == recording + 1; }, 20s));
    }
    EXPECT_EQ(moviesInFolder().size(), 2);
    // The person was asked once; the second session came back with the token the first one
    // got, kept in the recorder's settings.
    EXPECT_EQ(portalEvents().filter(QStringLiteral("dialog")).size(), 1)
        << portalEvents().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(portalEvents().filter(QStringLiteral("restored")).size(), 1);
    bool kept = false;
    for (QDirIterator it(settings.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        kept = kept || TestSupport::readFile(it.next()).contains(
                           RealTimeRecorder::kScreenCastRestoreTokenKey);
    EXPECT_TRUE(kept);
}

} // namespace
