// The desktop's own screenshots and screencasts as a person meets them: the built helper on the
// test desktop, files written where the desktop's tools save them, and what becomes of them.
#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/CaptureInfo/VistrelImageCapture.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Common/VistrelLink/tests/CaptureHelperProcess.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Image/ImageCodecs.h"
#include "Platform/Media/tests/MovieFixtures.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"
#include "VistrelCapHelper/EnableGrabPrompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

void setShared(const QString& key, const QVariant& value) {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    shared.setObject(value, key);
    ASSERT_TRUE(shared.synchronize());
}

QStringList pendingCaptures() {
    return QDir(URLVistrelDirectories::vistrelPendingCapturesURL())
        .entryList({QStringLiteral("*.vistrelimagecapture")}, QDir::Files);
}

QImage screenshotPixels() {
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(0xff2a6fb0);
    QPainter painter(&image);
    painter.fillRect(10, 10, 50, 30, QColor(0xf0, 0xc0, 0x20));
    painter.fillRect(70, 40, 40, 30, Qt::black);
    return image;
}

// Written as the desktop's tool writes it: opened once, in two pieces, closed.
void writeInPieces(const QString& path, const QByteArray& data) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data.left(data.size() / 3));
    file.flush();
    file.write(data.mid(data.size() / 3));
    file.close();
}

QByteArray png(const QImage& image) {
    return Platform::ImageCodecs::write(Platform::Bitmap(image), Platform::BitmapFileType::PNG);
}

// The processes whose command line holds `argument`.
QList<qint64> processesWithArgument(const QString& argument) {
    QList<qint64> found;
    const QByteArray wanted = QFile::encodeName(argument);
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        if (cmdline.readAll().split('\0').contains(wanted))
            found << pid;
    }
    return found;
}

// The helper's windows titled as the offer is.
QList<quint32> promptWindows() {
    const QByteArray out = TestSupport::runTool(
        "xdotool",
        {"search", "--all", "--onlyvisible", "--name",
         QStringLiteral("^%1$").arg(QRegularExpression::escape(EnableGrabPrompt::title()))});
    QList<quint32> windows;
    for (const QByteArray& line : out.split('\n'))
        if (line.trimmed().toUInt() != 0)
            windows << line.trimmed().toUInt();
    return windows;
}

} // namespace

class GrabCaptureProgram : public ::testing::Test {
protected:
    void SetUp() override {
        QDir(URLVistrelDirectories::vistrelPendingCapturesURL()).removeRecursively();
        CaptureArchive::registerAll();
        answerKeepHelperRunningQuestionForTheEditor(true);
    }
    const QString screenshots = Platform::Paths::pictures() + QStringLiteral("/Screenshots");
    std::optional<CaptureHelperProcess> helper;
};

// With the import on, a screenshot the desktop's tool saves becomes one pending capture of its
// pixels; its file goes once that archive is there, never before; the editor the helper starts
// opens it. With the originals kept, the next one's file stays.
TEST_F(GrabCaptureProgram,
       AScreenshotTheDesktopSavesOpensInTheEditorAndItsFileGoesOnlyAfterItsArchive) {
    QuorbitDocument::registerAll();
    setShared(QLatin1String(keySharedPref_GrabCaptureEnabled), true);
    setShared(QStringLiteral("editAfterCapture"), true);
    helper.emplace();
    ASSERT_TRUE(helper->started) << helper->log().toStdString();
    // The folder is made after the helper started, as the tool makes it at its first shot
    // (once the helper waits for it: what a folder holds before that is older than the helper).
    ASSERT_TRUE(helper->waitForLog(QStringLiteral("until %1 is made").arg(screenshots), 10s))
        << helper->log().toStdString();
    ASSERT_TRUE(QDir().mkpath(screenshots));
    const QString shot = screenshots + QStringLiteral("/Screenshot from 2024-05-01 10-11-12.png");
    const QImage pixels = screenshotPixels();
    writeInPieces(shot, png(pixels));

    // Each pending archive is linked aside at once, so the editor taking it in loses nothing.
    const QDir pending(URLVistrelDirectories::vistrelPendingCapturesURL());
    const QString kept = QDir(pending.filePath(QStringLiteral("..")))
                             .absoluteFilePath(QStringLiteral("grabbed.vistrelimagecapture"));
    QFile::remove(kept);
    bool archived = false, goneFirst = false;
    const bool gone = TestSupport::waitUntil(
        [&] {
            const QStringList files = pendingCaptures();
            if (!archived && !files.isEmpty())
                archived = ::link(QFile::encodeName(pending.filePath(files.first())).constData(),
                                  QFile::encodeName(kept).constData()) == 0;
            const bool there = QFile::exists(shot);
            if (!there && !archived && pendingCaptures().isEmpty())
                goneFirst = true;
            return !there && archived;
        },
        20s);
    ASSERT_TRUE(gone) << helper->log().toStdString();
    EXPECT_FALSE(goneFirst) << "the screenshot went before its archive was there";
    Platform::Error error;
    const auto capture =
        std::dynamic_pointer_cast<VistrelImageCapture>(CaptureArchive::readFile(kept, {}, &error));
    ASSERT_TRUE(capture) << error.description().toStdString();
    EXPECT_EQ(capture->capture()->image().convertToFormat(QImage::Format_RGB32), pixels);
    QFile::remove(kept);

    // The editor the helper starts makes it a document of those pixels.
    const QString autosave = AutoSaveDirectoryHelper::defaultAutoSaveDirectory();
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            if (!pendingCaptures().isEmpty())
                return false;
            for (const QString& project :
                 QDir(autosave).entryList({QStringLiteral("*.vistproj")}, QDir::Files)) {
                ImageDocument read;
                if (read.initWithContentsOfURL(QDir(autosave).filePath(project),
                                               DocumentFileTypes::kProjectType, nullptr) &&
                    read.backgroundImageRep() &&
                    read.backgroundImageRep()->image().convertToFormat(QImage::Format_RGB32) ==
                        pixels)
                    return true;
            }
            return false;
        },
        30s))
        << helper->log().toStdString();

    // Kept: the next screenshot comes in and its file stays.
    setShared(QLatin1String(keySharedPref_KeepOriginalSystemCapture), true);
    const QString second = screenshots + QStringLiteral("/Screenshot from 2024-05-01 10-11-13.png");
    writeInPieces(second, png(pixels.mirrored()));
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return helper->log().count(QStringLiteral("Capture written to")) == 2; }, 10s))
        << helper->log().toStdString();
    EXPECT_TRUE(QFile::exists(second));

    const qint64 editor = ownerPid(VistrelProcesses::kEditor.identifier);
    ASSERT_GT(editor, 0);
    ::kill(pid_t(editor), SIGTERM);
    EXPECT_TRUE(TestSupport::waitUntil(
        [] { return ownerPid(VistrelProcesses::kEditor.identifier) == 0; }, 20s));
}

// With the import off, the screenshot brings the offer and stays; "No Thanks" keeps the offer
// away, also from the next start of the helper.
TEST_F(GrabCaptureProgram, WithTheImportOffTheOfferAppearsAndNoThanksKeepsItAwayAfterARestart) {
    setShared(QLatin1String(keySharedPref_GrabCaptureEnabled), false);
    ASSERT_TRUE(QDir().mkpath(screenshots));
    helper.emplace();
    ASSERT_TRUE(helper->started) << helper->log().toStdString();
    ASSERT_TRUE(helper->waitForLog(
        QStringLiteral("Watching %1 for system screenshots").arg(screenshots), 10s))
        << helper->log().toStdString();
    const QString shot = screenshots + QStringLiteral("/Screenshot from 2024-05-01 10-11-12.png");
    writeInPieces(shot, png(screenshotPixels()));
    QList<quint32> prompt;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !(prompt = promptWindows()).isEmpty(); }, 10s))
        << helper->log().toStdString();
    // Pressed again while a just-mapped window may not hold the keyboard yet.
    bool closed = false;
    for (int press = 0; press < 10 && !closed; ++press) {
        xdotool({"windowactivate", "--sync", QString::number(prompt.first())});
        xdotool({"key", "--clearmodifiers", "alt+n"});
        closed = TestSupport::waitUntil([] { return promptWindows().isEmpty(); }, 2s);
    }
    ASSERT_TRUE(closed) << helper->log().toStdString();
    EXPECT_TRUE(QFile::exists(shot));
    EXPECT_TRUE(pendingCaptures().isEmpty());
    ASSERT_TRUE(helper->terminate());

    helper.emplace();
    ASSERT_TRUE(helper->started) << helper->log().toStdString();
    ASSERT_TRUE(helper->waitForLog(
        QStringLiteral("Watching %1 for system screenshots").arg(screenshots), 10s));
    const QString next = screenshots + QStringLiteral("/Screenshot from 2024-05-02 10-11-12.png");
    writeInPieces(next, png(screenshotPixels()));
    ASSERT_TRUE(
        helper->waitForLog(QStringLiteral("The system capture %1 is left as it is").arg(next), 10s))
        << helper->log().toStdString();
    EXPECT_TRUE(promptWindows().isEmpty());
    EXPECT_TRUE(QFile::exists(next));
}

quint32 activeWindow() {
    return TestSupport::runTool("xdotool", {"getactivewindow"}).trimmed().toUInt();
}

void closeThroughTheWindowManager(quint32 window) {
    EXPECT_TRUE(TestSupport::closeThroughWindowManager(window)) << "the server refused the close";
}

// The offer comes up over the window the person works in; however it closes, by its button or
// by the window manager's close, that window is active again, also when another one was active
// while it showed (which the window manager would otherwise take).
TEST_F(GrabCaptureProgram, ClosingTheOfferMakesTheWindowThatWasActiveBeforeItActiveAgain) {
    setShared(QLatin1String(keySharedPref_GrabCaptureEnabled), false);
    ASSERT_TRUE(QDir().mkpath(screenshots));
    TestSupport::PatternWindowProcess working({"--geometry", "400x300+100+100"});
    TestSupport::PatternWindowProcess other({"--geometry", "400x300+700+100"});
    ASSERT_TRUE(working.waitUntilShown(20s)) << working.output().constData();
    ASSERT_TRUE(other.waitUntilShown(20s)) << other.output().constData();
    const struct {
        const char* name;
        const char* shot;
        bool button; // "Remind Me Later", else the window manager's close
    } ways[] = {
        {"Remind Me Later", "/Screenshot from 2024-05-01 10-11-12.png", true},
        {"the window manager's close", "/Screenshot from 2024-05-01 10-11-13.png", false},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // Due again at once: the last showing's date is taken away while no helper runs.
        if (helper) {
            ASSERT_TRUE(helper->terminate());
        }
        {
            Platform::UserDefaults own(CaptureHelperProcess::ownPreferencesPath());
            own.removeObjectForKey(QStringLiteral("lastPromptDate"));
            own.synchronize();
        }
        helper.emplace();
        ASSERT_TRUE(helper->started) << helper->log().toStdString();
        ASSERT_TRUE(helper->waitForLog(
            QStringLiteral("Watching %1 for system screenshots").arg(screenshots), 10s))
            << helper->log().toStdString();
        xdotool({"windowactivate", "--sync", QString::number(working.window())});
        ASSERT_TRUE(
            TestSupport::waitUntil([&] { return activeWindow() == working.window(); }, 10s));
        writeInPieces(screenshots + QString::fromLatin1(way.shot), png(screenshotPixels()));
        QList<quint32> prompt;
        ASSERT_TRUE(
            TestSupport::waitUntil([&] { return !(prompt = promptWindows()).isEmpty(); }, 10s))
            << helper->log().toStdString();
        EXPECT_TRUE(TestSupport::waitUntil([&] { return activeWindow() == prompt.first(); }, 10s))
            << "above the others";
        xdotool({"windowactivate", "--sync", QString::number(other.window())});
        ASSERT_TRUE(TestSupport::waitUntil([&] { return activeWindow() == other.window(); }, 10s));
        // Pressed again while the prompt may not hold the keyboard yet.
        bool closed = false;
        for (int press = 0; press < 10 && !closed; ++press) {
            if (way.button) {
                xdotool({"windowactivate", "--sync", QString::number(prompt.first())});
                xdotool({"key", "--clearmodifiers", "alt+r"});
            } else {
                closeThroughTheWindowManager(prompt.first());
            }
            closed = TestSupport::waitUntil([] { return promptWindows().isEmpty(); }, 2s);
        }
        ASSERT_TRUE(closed) << helper->log().toStdString();
        EXPECT_TRUE(TestSupport::waitUntil([&] { return activeWindow() == working.window(); }, 10s))
            << std::hex << activeWindow() << " instead of " << working.window();
    }
}

// A screencast written in three chunks over two seconds starts the editor once, with its path,
// after it was closed and held its size. The editor shows it as a movie, its MPEG-4 copy goes to
// the library without a question, and the original goes.
TEST_F(GrabCaptureProgram,
       AScreencastWrittenInChunksOpensInTheEditorOnceAsAMovieCopiedIntoTheLibrary) {
    setShared(QLatin1String(keySharedPref_GrabCaptureEnabled), true);
    TestSupport::TemporaryFolder scratch;
    const QString made = scratch.file(QStringLiteral("made.webm"));
    ASSERT_TRUE(MovieFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x96:rate=15", "-t",
                                       "2", "-c:v", "libvpx", "-deadline", "realtime", "-cpu-used",
                                       "8", "-b:v", "300k", made}));
    QFile source(made);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray movie = source.readAll();
    const QString folder = Platform::Paths::videos() + QStringLiteral("/Screencasts");
    ASSERT_TRUE(QDir().mkpath(folder));
    helper.emplace();
    ASSERT_TRUE(helper->started) << helper->log().toStdString();
    ASSERT_TRUE(
        helper->waitForLog(QStringLiteral("Watching %1 for system screenshots").arg(folder), 10s));
    const QString cast = folder + QStringLiteral("/Screencast from 2024-05-01 10-11-12.webm");
    {
        QFile file(cast);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const qsizetype third = movie.size() / 3 + 1;
        for (int chunk = 0; chunk < 3; ++chunk) {
            file.write(movie.mid(chunk * third, third));
            file.flush();
            // The recorder's pace: while it writes, nothing is opened.
            if (chunk < 2) {
                EXPECT_FALSE(TestSupport::waitUntil(
                    [&] { return !processesWithArgument(cast).isEmpty(); }, 1s));
            }
        }
    }
    QList<qint64> editors;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return !(editors = processesWithArgument(cast)).isEmpty(); }, 15s))
        << helper->log().toStdString();
    EXPECT_FALSE(
        TestSupport::waitUntil([&] { return processesWithArgument(cast).size() > 1; }, 2500ms));
    EXPECT_EQ(processesWithArgument(cast).size(), 1);

    const QDir library(AutoSaveDirectoryHelper::defaultAutoSaveDirectory());
    const QStringList copies{QStringLiteral("Screencast from 2024-05-01 10-11-12*.mp4")};
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return !library.entryList(copies, QDir::Files).isEmpty(); }, 60s))
        << helper->log().toStdString();
    const QStringList copied = library.entryList(copies, QDir::Files);
    ASSERT_EQ(copied.size(), 1) << copied.join(QLatin1Char(' ')).toStdString();
    const QString copy = library.filePath(copied.first());
    EXPECT_EQ(MovieFixtures::probe(copy, QStringLiteral("stream=codec_name"), QStringLiteral("v")),
              QStringLiteral("h264"));
    EXPECT_EQ(
        MovieFixtures::probe(copy, QStringLiteral("stream=width,height"), QStringLiteral("v")),
        QStringLiteral("160\n96"));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !QFile::exists(cast); }, 10s))
        << "the original stays";
    // Its window now shows the copy; the copy, written beside the original first, is no new
    // screencast of the desktop's.
    const qint64 editor = ownerPid(VistrelProcesses::kEditor.identifier);
    ASSERT_GT(editor, 0);
    const auto movieWindow = [&] {
        return TestSupport::runTool("xdotool", {"search", "--all", "--onlyvisible", "--pid",
                                                QString::number(editor), "--name",
                                                QRegularExpression::escape(copied.first())})
            .trimmed();
    };
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !movieWindow().isEmpty(); }, 20s))
        << "no window shows the movie";
    EXPECT_FALSE(
        TestSupport::waitUntil([&] { return !processesWithArgument(copy).isEmpty(); }, 2500ms));
    EXPECT_EQ(library.entryList(copies, QDir::Files).size(), 1);
    for (const qint64 pid : editors)
        ::kill(pid_t(pid), SIGTERM);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return processesWithArgument(cast).isEmpty(); }, 20s));
}
