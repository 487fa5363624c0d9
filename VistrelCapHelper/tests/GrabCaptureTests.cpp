// The desktop's own screenshots and screencasts taken in: which files count, how a screenshot
// becomes a capture, the watched folders, the offer to switch the import on and the wait for a
// screencast to be complete.
#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/CaptureInfo/VistrelImageCapture.h"
#include "Common/CapturePresets/CaptureProfile.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/ExtendedAttributes.h"
#include "Platform/Core/FileFaults.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Desktop/MemoryPasteboard.h"
#include "Platform/Image/ImageCodecs.h"
#include "TestSupport/TestSupport.h"
#include "VistrelCapHelper/CaptureProfileExecutor.h"
#include "VistrelCapHelper/EnableGrabPrompt.h"
#include "VistrelCapHelper/GrabCaptureHandler.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPushButton>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Kind = GrabCaptureHandler::Kind;

namespace {

// The helper's own preferences, as against the settings shared with the editor below. The tests
// write folder list, screenshot type, refusal and last prompt date here, and the handler under
// test reads them from the same store.
Platform::UserDefaults& own() {
    return Platform::UserDefaults::standardUserDefaults();
}

VistrelSharedUserDefaults& shared() {
    return VistrelSharedUserDefaults::standardUserDefaults();
}

// Settings as a fresh helper finds them.
void resetSettings() {
    // Keys are removed rather than set to a default, because an absent key is a state of its own:
    // with no last prompt date the offer may come at once, and with no folder list the user's
    // folders are watched.
    for (const char* key :
         {GrabCaptureHandler::kFoldersKey, GrabCaptureHandler::kScreenshotTypeKey,
          GrabCaptureHandler::kDismissedKey, GrabCaptureHandler::kLastPromptDateKey})
        own().removeObjectForKey(QLatin1String(key));
    shared().removeObjectForKey(QLatin1String(keySharedPref_GrabCaptureEnabled));
    shared().removeObjectForKey(QLatin1String(keySharedPref_KeepOriginalSystemCapture));
}

// A picture no two sizes share, so a capture shows which file it came from.
QImage pattern(int width, int height, QRgb tint) {
    // RGB32 is also the format the captures are converted to before they are compared, so equality
    // depends on size and pixels and not on how the archive or codec stores them.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(tint);
    QPainter painter(&image);
    // The two blocks lie off centre, so a mirrored or shifted picture compares unequal. At 40 by
    // 30 the black one covers 20 by 10 from the corner and the green one 20 by 10 from (13, 15).
    painter.fillRect(0, 0, width / 2, height / 3, Qt::black);
    painter.fillRect(width / 3, height / 2, width / 2, height / 3, QColor(0x20, 0xa0, 0x60));
    return image;
}

// A PNG of the pixels recording the resolution that makes them cover `points`.
QByteArray png(const QImage& pixels, QSizeF points = {}) {
    // Without a size in points the pixel size is taken, which records one point for each pixel and
    // reads back as scale 1. 64 by 48 pixels over 32 by 24 points read back as scale 2.
    return Platform::ImageCodecs::write(
        Platform::Bitmap(pixels, points.isEmpty() ? QSizeF(pixels.size()) : points),
        Platform::BitmapFileType::PNG);
}

// Written as a tool writes it: opened once, the bytes in two pieces, closed.
void writeInPieces(const QString& path, const QByteArray& data) {
    // A failed open ends just this function, not the calling test, which then fails at its next
    // wait.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data.left(data.size() / 2));
    // Puts the first half on disk while the file is still open, so a handler that read before the
    // close would meet half a PNG.
    file.flush();
    file.write(data.mid(data.size() / 2));
    file.close();
}

// One record for each hand-off, filled in during the call itself, because the screenshot may be
// gone as soon as the call has returned.
struct Handed {
    QImage pixels;
    double scale = 0;
    bool originalThere = false; // the screenshot file still existed at the hand-off
};

// A handler over test folders whose hand-off and prompt the test sees.
struct HandlerFixture {
    // The folder list is stored before the handler is built. Tests that pass no folders never turn
    // the watcher on; they report paths through presentedSubitemDidChange instead, so no real
    // folder is involved.
    explicit HandlerFixture(const QStringList& folders = {}) {
        resetSettings();
        if (!folders.isEmpty())
            own().setObject(folders, QLatin1String(GrabCaptureHandler::kFoldersKey));
        GrabCaptureHandler::Services services;
        // The services hold `this`, so the fixture must stay where it was built. Flags such as
        // inCapture are read at each call, which lets a test change them while the handler runs.
        services.inCapture = [this] { return inCapture; };
        services.captureFinished = [this](const std::shared_ptr<VistrelImageCapture>& capture) {
            // Whether the file exists is asked before the answer is returned, so originalThere
            // shows a removal that came too early.
            handed.append({capture->capture()->image().convertToFormat(QImage::Format_RGB32),
                           capture->scale(), QFile::exists(watchedFile)});
            // The handler's permission to remove the screenshot: false stands for an archive that
            // could not be written, and the file must then stay.
            return archiveWritten;
        };
        services.openRecording = [this](const QString& path) { opened << path; };
        // No window is shown. The completion is kept so that the test can answer the offer when it
        // chooses, and the returned pointer merely gives the handler something to hold as the
        // prompt.
        services.showPrompt = [this](std::function<void(bool)> completion) {
            prompts.append(std::move(completion));
            return std::make_shared<int>(0);
        };
        services.countEvent = [this](const QString& event, const QString& category) {
            events << event + " | " + category;
        };
        // Time for the handler moves only by advance(), so a day or a one-second tick costs no
        // waiting. The waits in the tests still run in real time.
        services.clock = &clock;
        handler = std::make_unique<GrabCaptureHandler>(std::move(services));
    }
    // Runs while the handler still exists and leaves no preference behind for the next test in
    // this process.
    ~HandlerFixture() { resetSettings(); }

    // The file of the next hand-off, for `originalThere`.
    QString watchedFile;
    bool inCapture = false;
    bool archiveWritten = true;
    QList<Handed> handed;
    QStringList opened, events;
    QList<std::function<void(bool)>> prompts;
    Platform::ManualClock clock;
    // Declared last and so destroyed first, while the clock, flags and lists its services refer to
    // are still alive.
    std::unique_ptr<GrabCaptureHandler> handler;
};

} // namespace

TEST(GrabCapture, TheDesktopToolsNamesAndTypesMarkASystemCaptureThroughTheStringTable) {
    resetSettings();
    // Each rejected row misses on one point: the type's case, a foreign type, no type, a leading
    // dot, the first letter's case, or a prefix that is absent or not at the start. The accepted
    // rows cover the three spellings of each tool.
    struct Case {
        const char* name;
        Kind kind;
    } cases[] = {
        {"Screenshot from 2024-05-01 10-11-12.png", Kind::Screenshot},
        {"Screenshot From 2024-05-01 10-11-12.png", Kind::Screenshot},
        {"Screenshot_20240501_101112.png", Kind::Screenshot},
        {"Screencast from 2024-05-01 10-11-12.webm", Kind::Recording},
        {"Screencast From 2024-05-01 10-11-12.mp4", Kind::Recording},
        {"Screencast_20240501_101112.mkv", Kind::Recording},
        {"Screenshot from 2024-05-01 10-11-12.PNG", Kind::None}, // the type is compared exactly
        {"Screenshot from 2024-05-01 10-11-12.jpg", Kind::None},
        {"Screenshot from 2024-05-01 10-11-12.mov", Kind::None},
        {"Screenshot from 2024-05-01", Kind::None},
        {".Screenshot from 2024-05-01 10-11-12.png", Kind::None},
        {"screenshot from 2024-05-01 10-11-12.png", Kind::None},
        {"Holiday.png", Kind::None},
        {"My Screenshot from 2024.png", Kind::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GrabCaptureHandler::kindOfFileName(QString::fromUtf8(c.name)), c.kind) << c.name;

    // The helper's own type replaces png; screencasts keep theirs.
    own().setObject(QStringLiteral("jpg"), QLatin1String(GrabCaptureHandler::kScreenshotTypeKey));
    EXPECT_EQ(GrabCaptureHandler::kindOfFileName(QStringLiteral("Screenshot from 1.png")),
              Kind::None);
    EXPECT_EQ(GrabCaptureHandler::kindOfFileName(QStringLiteral("Screenshot from 1.jpg")),
              Kind::Screenshot);
    EXPECT_EQ(GrabCaptureHandler::kindOfFileName(QStringLiteral("Screencast from 1.webm")),
              Kind::Recording);
    // Back to png before the next part: its names end in .png and would count as None while jpg is
    // set.
    own().removeObjectForKey(QLatin1String(GrabCaptureHandler::kScreenshotTypeKey));

    // A language's table gives the names the tools use in it.
    const QString prefix = QStringLiteral("Screenshot from ");
    // The table's entry replaces the English prefix and does not add to it, so the English name
    // stops counting while this entry is registered.
    Platform::StringTables::registerBuiltIn(QStringLiteral("VistrelHelper"),
                                            {{prefix, QStringLiteral("Bildschirmfoto vom ")}});
    EXPECT_EQ(GrabCaptureHandler::kindOfFileName(
                  QStringLiteral("Bildschirmfoto vom 2024-05-01 10-11-12.png")),
              Kind::Screenshot);
    EXPECT_EQ(GrabCaptureHandler::kindOfFileName(
                  QStringLiteral("Screenshot from 2024-05-01 10-11-12.png")),
              Kind::None);
    // The table belongs to the whole process, so the prefix is mapped to itself again; otherwise
    // later tests that use English names would find no screenshots.
    Platform::StringTables::registerBuiltIn(QStringLiteral("VistrelHelper"), {{prefix, prefix}});
}

TEST(GrabCapture, AScreenshotsScaleIsItsPixelsOverItsPointsAndWhatCannotBeReadIsLeft) {
    // The ratio is cut down, not rounded: 2999 over 1000 gives 2 and 1500 over 1000 gives 1. Half
    // a point or none gives 1, so 100 over 0.5 does not become 200 and zero is never divided by.
    struct Scale {
        qint64 pixels;
        double points;
        int scale;
    } scales[] = {{2880, 1440, 2}, {1500, 1000, 1}, {2999, 1000, 2},
                  {4320, 1440, 3}, {100, 0.5, 1},   {0, 0, 1}};
    for (const Scale& s : scales)
        EXPECT_EQ(GrabCaptureHandler::scaleForWidth(s.pixels, s.points), s.scale)
            << s.pixels << "/" << s.points;

    TestSupport::TemporaryFolder folder;
    // The capture's size is its pixels divided by the whole scale, not the size the file records.
    // 80 by 40 at scale 2 becomes 40 by 20, while 60 by 40 recorded as 40 points wide has scale 1
    // and stays 60 by 40.
    struct File {
        const char* what;
        QImage pixels;
        QSizeF points; // as the file records it
        int scale;
        QSizeF captureSize;
    } files[] = {
        {"twice as many pixels as points", pattern(80, 40, 0xff3366cc), {40, 20}, 2, {40, 20}},
        {"one and a half", pattern(60, 40, 0xffcc6633), {40, 80.0 / 3}, 1, {60, 40}},
        {"no resolution", pattern(30, 20, 0xff999900), {}, 1, {30, 20}},
    };
    for (const File& f : files) {
        SCOPED_TRACE(f.what);
        // The last two files both have scale 1 and therefore the same name; opening for writing
        // truncates, so the third replaces the second after that one has been checked.
        const QString path = folder.file(QStringLiteral("Screenshot from %1.png").arg(f.scale));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(png(f.pixels, f.points));
        // Closed before it is read, since bytes still in QFile's buffer would be missing from the
        // PNG.
        out.close();
        const auto capture = GrabCaptureHandler::captureFromScreenshot(path);
        ASSERT_TRUE(capture);
        EXPECT_EQ(capture->scale(), f.scale);
        EXPECT_EQ(capture->capture()->size(), f.captureSize);
        // The resolution affects scale and size alone: the pixels must come through without any
        // resampling.
        EXPECT_EQ(capture->capture()->image().convertToFormat(QImage::Format_RGB32), f.pixels);
    }

    const QString good = folder.file(QStringLiteral("good.png"));
    {
        QFile out(good);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(png(pattern(10, 10, 0xff000000)));
    }
    // The link leads to a readable PNG, so it can be refused only for being a link and not for
    // what it holds.
    const QString link = folder.file(QStringLiteral("link.png"));
    ASSERT_EQ(::symlink(QFile::encodeName(good).constData(), QFile::encodeName(link).constData()),
              0);
    const QString fifo = folder.file(QStringLiteral("fifo.png"));
    // Nothing ever writes to this pipe. A plain blocking open for reading would wait without end,
    // so the refusal has to come without such an open.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString garbage = folder.file(QStringLiteral("garbage.png"));
    {
        QFile out(garbage);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(png(pattern(10, 10, 0xff000000)).left(40)); // a header and nothing after it
    }
    const QString unreadable =
        QStringLiteral("Vistrel GrabCapture - Error creating data from File: ");
    const QString undecodable =
        QStringLiteral("Vistrel GrabCapture - Error creating image from data");
    // The message tells the stage that failed. What cannot be read as a regular file is named with
    // its path; bytes that were read but do not decode give a message without one.
    struct Bad {
        QString path, message;
    } bad[] = {
        {link, unreadable + link},
        {fifo, unreadable + fifo},
        {folder.file(QStringLiteral("gone.png")),
         unreadable + folder.file(QStringLiteral("gone.png"))},
        {garbage, undecodable},
    };
    for (const Bad& b : bad) {
        QString message;
        EXPECT_FALSE(GrabCaptureHandler::captureFromScreenshot(b.path, &message))
            << b.path.toStdString();
        EXPECT_EQ(message, b.message);
    }
    // A picture that does not decode is left in place, so a failed import costs the person
    // nothing.
    EXPECT_TRUE(QFile::exists(garbage));
}

TEST(GrabCapture, TheDesktopsFoldersAreTheUserDirsOnesUnlessTheHelpersListReplacesThem) {
    resetSettings();
    const QString home = qEnvironmentVariable("HOME");
    EXPECT_EQ(GrabCaptureHandler::observedFolders(),
              (QStringList{home + "/Pictures/Screenshots", home + "/Pictures",
                           home + "/Videos/Screencasts"}));
    // The list replaces the three default folders as a whole. The trailing slash is dropped, and
    // the relative entry is ignored because it names no fixed place.
    own().setObject(QStringList{"/srv/shots/", "relative/shots"},
                    QLatin1String(GrabCaptureHandler::kFoldersKey));
    EXPECT_EQ(GrabCaptureHandler::observedFolders(), QStringList{"/srv/shots"});
    resetSettings();
}

// A screenshot closed in a watched folder is handed over with its pixels and goes only once
// the hand-off says its archive is written; hidden files, links, pipes, subfolders and
// foreign names are left; a folder made later is watched from then on.
TEST(GrabCapture,
     AScreenshotInAWatchedFolderIsHandedOverAndItsFileGoesOnlyOnceItsArchiveIsWritten) {
    // The watched folders lie below this root, which is not watched itself. Files can be prepared
    // in it and then renamed into place in one step.
    TestSupport::TemporaryFolder root;
    const QString shots = root.file(QStringLiteral("Shots"));
    const QString later = root.file(QStringLiteral("Later/Deep"));
    ASSERT_TRUE(QDir().mkpath(shots));
    HandlerFixture f({shots, later});
    // Must be on before the first file arrives; with the import off the screenshot would bring the
    // offer instead of a hand-off.
    shared().setBool(true, QLatin1String(keySharedPref_GrabCaptureEnabled));
    f.handler->turnOnFileWatcher();

    const QImage first = pattern(64, 48, 0xff4080c0);
    // Set before the file is written, because the hand-off looks at this path to fill in
    // originalThere.
    f.watchedFile = shots + QStringLiteral("/Screenshot from 2024-05-01 10-11-12.png");
    writeInPieces(f.watchedFile, png(first, {32, 24}));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return f.handed.size() == 1; }));
    EXPECT_EQ(f.handed[0].pixels, first);
    EXPECT_EQ(f.handed[0].scale, 2);
    EXPECT_TRUE(f.handed[0].originalThere);
    // A separate wait, since the file is removed after the hand-off has returned and so may still
    // be there when the record appears.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !QFile::exists(f.watchedFile); }));
    EXPECT_EQ(f.events, QStringList{"Grab Capture | Initiate Capture"});

    // None of these counts; the screenshot after them shows they have been looked at.
    ASSERT_TRUE(QDir().mkpath(shots + "/sub"));
    writeInPieces(shots + "/sub/Screenshot from 2024-05-01 10-11-13.png", png(first));
    writeInPieces(shots + "/.Screenshot from 2024-05-01 10-11-14.png", png(first));
    writeInPieces(shots + "/Photo.png", png(first));
    const QString outside = root.file(QStringLiteral("outside.png"));
    writeInPieces(outside, png(first));
    // The link and the pipe are made outside and renamed in. The last file of this part arrives by
    // rename too and is accepted, so these two are refused for what they are and not for how they
    // came.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(root.file("link")).constData()),
              0);
    ASSERT_TRUE(
        QFile::rename(root.file("link"), shots + "/Screenshot from 2024-05-01 10-11-15.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(root.file("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(
        QFile::rename(root.file("fifo"), shots + "/Screenshot from 2024-05-01 10-11-16.png"));
    // Another size and tint than the files that must be left, so handed[1] shows that none of them
    // took its place.
    const QImage second = pattern(50, 30, 0xffc04080);
    f.watchedFile = shots + QStringLiteral("/Screenshot_20240501_101117.png");
    // Moved in complete from elsewhere, as tools that write beside the folder do.
    writeInPieces(root.file("whole.png"), png(second));
    ASSERT_TRUE(QFile::rename(root.file("whole.png"), f.watchedFile));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return f.handed.size() == 2; }));
    EXPECT_EQ(f.handed[1].pixels, second);
    EXPECT_EQ(f.handed.size(), 2);
    for (const QString& left :
         {shots + "/sub/Screenshot from 2024-05-01 10-11-13.png",
          shots + "/.Screenshot from 2024-05-01 10-11-14.png", shots + "/Photo.png"})
        EXPECT_TRUE(QFile::exists(left)) << left.toStdString();

    // A failed archive keeps the file; so does the kept-originals setting.
    f.archiveWritten = false;
    f.watchedFile = shots + QStringLiteral("/Screenshot from 2024-05-01 10-11-18.png");
    writeInPieces(f.watchedFile, png(first));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return f.handed.size() == 3; }));
    f.archiveWritten = true;
    // Switched while the same handler keeps watching: the setting counts for the next screenshot
    // without a restart. It goes off again below so that the last file can be removed.
    shared().setBool(true, QLatin1String(keySharedPref_KeepOriginalSystemCapture));
    const QString kept = shots + QStringLiteral("/Screenshot from 2024-05-01 10-11-19.png");
    f.watchedFile = kept;
    writeInPieces(kept, png(first));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return f.handed.size() == 4; }));
    shared().setBool(false, QLatin1String(keySharedPref_KeepOriginalSystemCapture));
    // The folder made later, below one that did not exist either.
    ASSERT_TRUE(QDir().mkpath(later));
    f.watchedFile = later + QStringLiteral("/Screenshot from 2024-05-01 10-11-20.png");
    bool arrived = false;
    // Written until the watch of the new folder has begun: it starts once its parents are seen.
    for (int i = 0; i < 50 && !arrived; ++i) {
        writeInPieces(f.watchedFile, png(second));
        // Each round waits up to 200 ms, so 50 rounds give the new watch about ten seconds to
        // begin. At least five is asked, not exactly five, because more than one of the repeated
        // writes may be handed over.
        arrived = TestSupport::waitUntil([&] { return f.handed.size() >= 5; }, 200ms);
    }
    ASSERT_TRUE(arrived);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !QFile::exists(f.watchedFile); }));
    // Checked at the very end, after later screenshots have come and gone, so that a delayed
    // removal of either kept file would show as well.
    EXPECT_TRUE(QFile::exists(shots + QStringLiteral("/Screenshot from 2024-05-01 10-11-18.png")));
    EXPECT_TRUE(QFile::exists(kept));
}

TEST(GrabCapture, TheOfferComesWhenNoneIsHeldNoCaptureRunsItWasNotDeclinedAndADayHasPassed) {
    // Every refused row changes one condition of the first, accepted one. Exactly 86400 seconds is
    // already enough for a new offer, and a date one hour ahead counts as -3600 seconds passed,
    // which is less than a day.
    struct Case {
        const char* what;
        bool inCapture = false;
        bool dismissed = false;
        std::optional<qint64> lastPromptSecondsAgo;
        bool offered = false;
    } cases[] = {
        {"never asked", false, false, std::nullopt, true},
        {"a capture runs", true, false, std::nullopt, false},
        {"declined for good", false, true, std::nullopt, false},
        {"asked an hour ago", false, false, 3600, false},
        {"asked a day ago", false, false, 86400, true},
        {"a date in the future", false, false, -3600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each row clears the settings, so a refusal or date stored for one row
        // does not decide the next.
        HandlerFixture f;
        f.inCapture = c.inCapture;
        if (c.dismissed)
            own().setBool(true, QLatin1String(GrabCaptureHandler::kDismissedKey));
        // The date is counted from the manual clock the handler also uses, which makes the one-day
        // limit exact.
        if (c.lastPromptSecondsAgo)
            own().setObject(f.clock.now().addSecs(-*c.lastPromptSecondsAgo),
                            QLatin1String(GrabCaptureHandler::kLastPromptDateKey));
        EXPECT_EQ(f.handler->shouldShowGrabPrompt(), c.offered);
    }
}

// Accepting the offer takes in the screenshot that brought it, and only that one: the one
// taken while the offer was open is neither taken in nor offered again.
TEST(GrabCapture, AcceptingTheOfferImportsTheScreenshotThatBroughtItOnly) {
    TestSupport::TemporaryFolder folder;
    HandlerFixture f;
    // The log is the only sign that the second screenshot was looked at and refused; without
    // waiting for it, the count of one prompt would prove nothing.
    TestSupport::LogCapture log;
    const QString first = folder.file(QStringLiteral("Screenshot from 2024-05-01 10-11-12.png"));
    const QString second = folder.file(QStringLiteral("Screenshot from 2024-05-01 10-11-13.png"));
    const QImage pixels = pattern(40, 30, 0xff102030);
    writeInPieces(first, png(pixels));
    writeInPieces(second, png(pattern(20, 20, 0xffffffff)));
    // The import is off after the fixture's reset, so this screenshot brings the offer. The
    // handler remembers it until the completion is called.
    f.handler->presentedSubitemDidChange(first);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return f.prompts.size() == 1; }));
    EXPECT_TRUE(f.handler->isHoldingPrompt());
    f.handler->presentedSubitemDidChange(second);
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return log.contains(QStringLiteral("The system capture %1 is left as it is").arg(second));
    }));
    EXPECT_EQ(f.prompts.size(), 1);
    EXPECT_TRUE(f.handed.isEmpty());

    shared().setBool(
        true, QLatin1String(keySharedPref_GrabCaptureEnabled)); // as the prompt's button does
    f.watchedFile = first;
    f.prompts[0](true);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return f.handed.size() == 1; }));
    EXPECT_EQ(f.handed[0].pixels, pixels);
    EXPECT_FALSE(f.handler->isHoldingPrompt());
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !QFile::exists(first); }));
    // Still there although the import is on by now: the answer does not go back to screenshots
    // that were passed over while the offer was open.
    EXPECT_TRUE(QFile::exists(second));
}

TEST(GrabCapture,
     ThePromptsButtonsSwitchTheImportOnAskAgainLaterOrNeverAndEveryCloseStampsTheDate) {
    // Accepting sets the import, declining sets the lasting refusal, and the later button sets
    // neither, so that after it just the stamped date holds the next offer back.
    struct Case {
        const char* button;
        bool accepted, enabled, dismissed;
        QStringList events;
    } cases[] = {
        {"openInVistrel", true, true, false, {"Enabled Grab Capture | Editor"}},
        {"remindMeLater", false, false, false, {}},
        {"noThanks", false, false, true, {"Disabled Grab Capture | Editor"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        resetSettings();
        Platform::ManualClock clock;
        QStringList events;
        EnableGrabPrompt prompt(clock, [&](const QString& event, const QString& category) {
            events << event + " | " + category;
        });
        // Optional, so that a completion that was never called differs from one called with false.
        std::optional<bool> told;
        prompt.show([&](bool accepted) { told = accepted; });
        ASSERT_TRUE(prompt.isShown());
        EXPECT_EQ(prompt.window()->windowTitle(), EnableGrabPrompt::title());
        // Found by object name, which does not depend on the caption's language.
        auto* button = prompt.window()->findChild<QPushButton*>(QString::fromLatin1(c.button));
        ASSERT_TRUE(button);
        // Moves the clock between showing and clicking, so the date compared below can only be
        // that of the close and not of the showing.
        clock.advance(5s);
        button->click();
        EXPECT_EQ(told, c.accepted);
        EXPECT_FALSE(prompt.isShown());
        EXPECT_EQ(shared().boolForKey(QLatin1String(keySharedPref_GrabCaptureEnabled)), c.enabled);
        EXPECT_EQ(own().boolForKey(QLatin1String(GrabCaptureHandler::kDismissedKey)), c.dismissed);
        EXPECT_EQ(
            own().objectForKey(QLatin1String(GrabCaptureHandler::kLastPromptDateKey)).toDateTime(),
            clock.now());
        EXPECT_EQ(events, c.events);
    }
    // Closed by the window's own close: dated, and nothing told.
    resetSettings();
    Platform::ManualClock clock;
    EnableGrabPrompt prompt(clock);
    bool told = false;
    prompt.show([&](bool) { told = true; });
    prompt.window()->close();
    EXPECT_FALSE(told);
    EXPECT_EQ(
        own().objectForKey(QLatin1String(GrabCaptureHandler::kLastPromptDateKey)).toDateTime(),
        clock.now());
    resetSettings();
}

// A closed screencast is measured every second; the editor gets it at the first tick its size
// equals the last one's, marked as the desktop's, and the file stays.
TEST(GrabCapture, AScreencastOpensInTheEditorOnceItsSizeHeldForASecondAfterItWasClosed) {
    TestSupport::TemporaryFolder folder;
    HandlerFixture f;
    shared().setBool(true, QLatin1String(keySharedPref_GrabCaptureEnabled));
    const QString path = folder.file(QStringLiteral("Screencast from 2024-05-01 10-11-12.webm"));
    // Kept open for the whole test so that it can grow between two measures. The direct call to
    // the handler takes the place of the notice that the file was closed.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1000, 'a'));
    file.flush();
    f.handler->presentedSubitemDidChange(path);
    // The pending timer shows that measuring has been scheduled. Advancing the clock before that
    // would fire nothing and shift every tick that follows.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return f.clock.pendingTimerCount() == 1; }));
    // The ticks see 1000, 1500 and 1500 bytes. The first has nothing to compare with, the second
    // differs from it, and the third equals the second and opens the file.
    f.clock.advance(1s); // first measure
    file.write(QByteArray(500, 'b'));
    file.flush();
    f.clock.advance(1s); // it grew
    EXPECT_TRUE(f.opened.isEmpty());
    f.clock.advance(1s); // it held
    EXPECT_EQ(f.opened, QStringList{path});
    EXPECT_EQ(f.clock.pendingTimerCount(), 0);
    // The mark stays on the file itself, and it is what keeps a later notice about the same path
    // from opening it again.
    EXPECT_EQ(Platform::ExtendedAttributes::string(
                  path, QString::fromLatin1(GrabCaptureHandler::kSystemRecordingAttribute)),
              QStringLiteral("1"));
    f.clock.advance(5s);
    EXPECT_EQ(f.opened.size(), 1);
    EXPECT_TRUE(QFile::exists(path));
}

// A screencast that goes while it is measured stops being measured; one already marked (handed
// over before, or the editor's MPEG-4 copy written beside the original) is not handed over again.
TEST(GrabCapture, AScreencastThatWentOrIsMarkedAlreadyIsNotHandedOver) {
    struct Case {
        const char* name;
        bool removed;
        bool marked;
    } cases[] = {{"removed while measured", true, false}, {"marked already", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TemporaryFolder folder;
        HandlerFixture f;
        shared().setBool(true, QLatin1String(keySharedPref_GrabCaptureEnabled));
        const QString path = folder.file(QStringLiteral("Screencast from 2024-05-01 10-11-12.mp4"));
        TestSupport::writeFile(path, QByteArray(1000, 'a'));
        if (c.marked) {
            ASSERT_TRUE(Platform::ExtendedAttributes::setString(
                path, QString::fromLatin1(GrabCaptureHandler::kSystemRecordingAttribute),
                QStringLiteral("1")));
        }
        TestSupport::LogCapture log;
        f.handler->presentedSubitemDidChange(path);
        // Holds for both rows: the marked file gets a timer too, so it is turned away during
        // measuring and not on arrival.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return f.clock.pendingTimerCount() == 1; }));
        f.clock.advance(1s); // first measure
        if (c.removed) {
            ASSERT_TRUE(QFile::remove(path));
        }
        // For the marked file the size has now held, 1000 bytes twice, which is the tick at which
        // an unmarked one would be opened.
        f.clock.advance(1s);
        f.clock.advance(5s);
        EXPECT_TRUE(f.opened.isEmpty());
        EXPECT_EQ(f.clock.pendingTimerCount(), 0);
        // A file that disappears is an ordinary end of measuring and must not be logged as an
        // error.
        EXPECT_FALSE(log.contains(QStringLiteral("cannot be measured")));
    }
}

// With the real hand-off: a full disk under the pending folder is "Capture Failed" and the
// screenshot stays; once there is room the next one is an archive and its file is gone.
TEST(GrabCapture, AnArchiveThatCannotBeWrittenFailsAsEveryCaptureDoesAndKeepsTheScreenshot) {
    // The executor writes real archives here, so the archive classes and capture profiles have to
    // be registered before it takes its first capture.
    CaptureArchive::registerAll();
    CaptureProfiles::registerAll();
    TestSupport::TemporaryFolder folder;
    resetSettings();
    own().setObject(QStringList{folder.path()}, QLatin1String(GrabCaptureHandler::kFoldersKey));
    shared().setBool(true, QLatin1String(keySharedPref_GrabCaptureEnabled));
    // Answers every alert at once, since no person is there to close it. Recorded alerts belong to
    // the process, so those of earlier tests are cleared before any are counted.
    Platform::Alert::setTestScript(
        [](const Platform::Alert&) { return Platform::Alert::Answer{}; });
    Platform::Alert::clearRecordedAlerts();
    const QString pending = URLVistrelDirectories::vistrelPendingCapturesURL();
    // Archives left by other tests would spoil the count of one below. The folder is made again at
    // once, so the injected fault is what fails and not a missing folder.
    QDir(pending).removeRecursively();
    QDir().mkpath(pending);
    Platform::MemoryPasteboard pasteboard;
    CaptureProfileExecutor::Services services;
    // Keeps the desktop's clipboard out of the test. It is declared before the executor, which
    // holds a pointer to it, and therefore outlives it.
    services.pasteboard = &pasteboard;
    CaptureProfileExecutor executor(services);
    executor.turnOnFileWatcher();
    {
        // The fault lasts until this block ends and covers only paths under the pending folder, so
        // the screenshot itself can still be written to its own folder.
        Platform::ScopedFileFaults faults;
        Platform::FileFaults::inject(Platform::FileOperation::Write, ENOSPC, pending);
        const QString first =
            folder.file(QStringLiteral("Screenshot from 2024-05-01 10-11-12.png"));
        writeInPieces(first, png(pattern(40, 30, 0xff336699)));
        ASSERT_TRUE(
            TestSupport::waitUntil([] { return !Platform::Alert::recordedAlerts().isEmpty(); }));
        EXPECT_EQ(Platform::Alert::recordedAlerts()[0].messageText,
                  QStringLiteral("Capture Failed"));
        EXPECT_TRUE(QFile::exists(first));
        // Hidden files are listed as well, so a partly written archive left under a temporary name
        // would be noticed.
        EXPECT_TRUE(QDir(pending).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    const QString second = folder.file(QStringLiteral("Screenshot from 2024-05-01 10-11-13.png"));
    const QImage pixels = pattern(40, 30, 0xff996633);
    writeInPieces(second, png(pixels));
    // Waiting for the screenshot to go is enough: it is removed after its archive is written, so
    // the archive can be listed right away.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !QFile::exists(second); }));
    const QStringList archives =
        QDir(pending).entryList({QStringLiteral("*.vistrelimagecapture")}, QDir::Files);
    // One and not two: the screenshot whose archive failed is not tried again when there is room.
    ASSERT_EQ(archives.size(), 1);
    Platform::Error error;
    const auto read = std::dynamic_pointer_cast<VistrelImageCapture>(
        CaptureArchive::readFile(QDir(pending).filePath(archives[0]), {}, &error));
    ASSERT_TRUE(read) << error.description().toStdString();
    EXPECT_EQ(read->capture()->image().convertToFormat(QImage::Format_RGB32), pixels);
    // Still the single alert from the full disk; the capture that succeeded added none.
    EXPECT_EQ(Platform::Alert::recordedAlerts().size(), 1);
    Platform::Alert::setTestScript({});
    resetSettings();
}
