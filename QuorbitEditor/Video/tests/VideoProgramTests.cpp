// A movie as a person meets it in the built editor: opened from the command line, shown,
// copied to the clipboard, duplicated and saved as a copy.
#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/CaptureInfo/CaptureMetadata.h"
#include "Common/CaptureInfo/VistrelVideoCapture.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Platform/Core/ExtendedAttributes.h"
#include "Platform/Image/GifAnimation.h"
#include "Platform/Image/GifWriter.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Video/tests/VideoTestSupport.h"
#include "TestSupport/FakeNotifications.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QMimeData>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

bool waitUntil(const std::function<bool()>& condition, int seconds = 30) {
    return TestSupport::waitUntil(condition, std::chrono::seconds(seconds));
}

quint32 windowTitled(qint64 pid, const QString& pattern) {
    const QByteArray out =
        TestSupport::runTool("xdotool", {"search", "--all", "--onlyvisible", "--pid",
                                         QString::number(pid), "--name", pattern});
    return out.split('\n').value(0).trimmed().toUInt();
}

QString activeWindowName() {
    return QString::fromUtf8(
        TestSupport::runTool("xdotool", {"getactivewindow", "getwindowname"}).trimmed());
}

// The box of the fixture's grey (within a few levels): the rows whose longest grey run is
// the one most rows share, so that grey lines of the window frame do not count.
QRect boxOfGrey(const QImage& shot) {
    auto grey = [&](int x, int y) {
        const QColor c(shot.pixel(x, y));
        return std::abs(c.red() - 90) <= 3 && std::abs(c.green() - 90) <= 3 &&
               std::abs(c.blue() - 90) <= 3;
    };
    QHash<QPair<int, int>, QPair<int, QRect>> runs; // (start, length) -> how many rows, their box
    for (int y = 0; y < shot.height(); ++y) {
        int runStart = 0, bestStart = 0, best = 0;
        for (int x = 0; x <= shot.width(); ++x) {
            if (x < shot.width() && grey(x, y))
                continue;
            if (x - runStart > best) {
                best = x - runStart;
                bestStart = runStart;
            }
            runStart = x + 1;
        }
        if (best >= 100) {
            auto& rows = runs[{bestStart, best}];
            ++rows.first;
            rows.second |= QRect(bestStart, y, best, 1);
        }
    }
    QPair<int, QRect> most{0, {}};
    for (const auto& rows : runs)
        if (rows.first > most.first)
            most = rows;
    return most.second;
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// File ▸ Save As... in the editor's window, typing the file name of `saved` into the dialog; the
// keys are sent again while a window, just retitled, may not have had them. True once the file has
// bytes (or once `answered` holds, when given).
bool saveAsThroughTheDialog(qint64 pid, quint32 window, const QString& saved,
                            std::function<bool()> answered = {}) {
    if (!answered)
        answered = [&saved] { return QFileInfo(saved).size() > 0; };
    quint32 dialog = 0;
    if (!waitUntil(
            [&] {
                xdotool({"windowactivate", "--sync", QString::number(window)});
                xdotool({"key", "--clearmodifiers", "ctrl+shift+s"});
                return TestSupport::waitUntil(
                    [&] {
                        dialog = windowTitled(pid, QStringLiteral("^Save As$"));
                        return dialog != 0;
                    },
                    std::chrono::seconds(5));
            },
            60))
        return false;
    return waitUntil(
        [&] {
            if (windowTitled(pid, QStringLiteral("^Save As$")) != 0) {
                xdotool({"windowactivate", "--sync", QString::number(dialog)});
                if (!TestSupport::waitUntil(
                        [] { return activeWindowName() == QStringLiteral("Save As"); }))
                    return false;
                xdotool({"key", "--clearmodifiers", "ctrl+a"});
                xdotool({"type", "--delay", "20", QFileInfo(saved).fileName()});
                xdotool({"key", "Return"});
            }
            return TestSupport::waitUntil(answered, std::chrono::seconds(5));
        },
        60);
}

// FFmpeg and its codecs (some 80 libraries) are the plug-in's: an editor started without a
// movie maps none of them.
TEST(VideoInTheEditor, AnEditorWithoutAMovieMapsNoMovieCodec) {
    EditorProcess editor({});
    QList<quint32> windows;
    ASSERT_TRUE(waitUntil([&] {
        windows = visibleWindowsOfProcess(editor.pid());
        return !windows.isEmpty();
    })) << "the editor showed no window";
    // Nor Qt Multimedia, the movies' sound output's and the translation help videos' (their
    // plug-ins come with the first sound played or help video shown).
    for (const char* file : {"PlatformMediaCodecs.so", "libavcodec", "libavformat", "libswscale",
                             "QuorbitMovieSound.so", "QuorbitHelpVideo.so", "libQt6Multimedia"})
        EXPECT_FALSE(TestSupport::mapsFile(editor.pid(), file)) << file;
    EXPECT_TRUE(editor.quit(windows.first()));
}

TEST(VideoInTheEditor, AMovieOpensShowsItsFrameAndCopiesDuplicatesAndSavesAsACopy) {
    QTemporaryDir folder;
    const QString clip = folder.filePath("clip.mp4");
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(clip, 90, 30, true));
    Platform::ExtendedAttributes::setString(clip, "com.Vistrel.metaData.applicationName",
                                            "Recorder");
    Platform::UserDefaults editorDefaults(Platform::UserDefaults::standardPath());
    editorDefaults.setObject(folder.path(),
                             QString::fromLatin1(MediaDocument::kPreviousSaveFolderKey));
    editorDefaults.synchronize();

    EditorProcess editor({clip});
    quint32 window = 0;
    ASSERT_TRUE(waitUntil([&] {
        window = windowTitled(editor.pid(), QStringLiteral("clip"));
        return window != 0;
    })) << "no window shows the movie";

    // The video editor shows the first frame (all cells black on grey) at its own size: a
    // picture is never enlarged.
    QRect grey;
    QImage shot;
    ASSERT_TRUE(waitUntil([&] {
        shot = grabRoot();
        grey = boxOfGrey(shot);
        // 160 × 96 with the cells' 16 rows above the grey.
        return std::abs(grey.width() - 160) <= 2 && std::abs(grey.height() - 80) <= 2;
    })) << grey.width()
        << " x " << grey.height() << " at " << grey.x() << "," << grey.y();
    shot.copy(grey.adjusted(-40, -56, 40, 40))
        .save(QStringLiteral(VIDEO_SCREENSHOT_DIR "/video-document.png"));
    // The movie codecs came with the movie (an editor without one maps none of them).
    EXPECT_TRUE(TestSupport::mapsFile(editor.pid(), "PlatformMediaCodecs.so"));
    EXPECT_TRUE(TestSupport::mapsFile(editor.pid(), "libavcodec"));
    // The cells sit above the grey, along the frame's top.
    const QColor cell(shot.pixel(grey.left() + 8, grey.top() - 8));
    EXPECT_LT(cell.value(), 40) << "the first frame's cells are black";

    // Edit ▸ Copy: the movie's file on the clipboard.
    xdotool({"windowactivate", "--sync", QString::number(window)});
    xdotool({"key", "--clearmodifiers", "ctrl+c"});
    EXPECT_TRUE(waitUntil([&] {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data && data->urls().value(0) == QUrl::fromLocalFile(clip);
    })) << "the clipboard does not hold the movie";

    // Edit ▸ Duplicate: "clip copy.mp4" beside it, the same movie with its attributes.
    xdotool({"windowactivate", "--sync", QString::number(window)});
    xdotool({"key", "--clearmodifiers", "ctrl+d"});
    const QString copy = folder.filePath("clip copy.mp4");
    ASSERT_TRUE(waitUntil([&] { return bytesOf(copy) == bytesOf(clip); })) << "no duplicate";
    // The attributes follow the file in a later step: wait for them, not for the file.
    EXPECT_TRUE(waitUntil([&] {
        return Platform::ExtendedAttributes::string(copy, "com.Vistrel.metaData.applicationName") ==
               std::optional<QString>(QStringLiteral("Recorder"));
    }));
    ASSERT_TRUE(waitUntil([&] {
        return windowTitled(editor.pid(), QStringLiteral("clip copy")) != 0;
    })) << "the duplicate is not shown";

    // File ▸ Save As...: a copy under a new name, with the original's capture metadata.
    const QString saved = folder.filePath("Saved Movie.mp4");
    window = windowTitled(editor.pid(), QStringLiteral("clip copy"));
    ASSERT_TRUE(saveAsThroughTheDialog(editor.pid(), window, saved)) << "Save As wrote nothing";
    EXPECT_TRUE(waitUntil([&] { return MovieFixtures::frameCodesOf(saved).size() == 90; }));
    // The attributes are carried once the copy is in place: wait for them, not for the file.
    EXPECT_TRUE(waitUntil(
        [&] {
            return Platform::ExtendedAttributes::string(saved,
                                                        "com.Vistrel.metaData.applicationName") ==
                   std::optional<QString>(QStringLiteral("Recorder"));
        },
        60));
    EXPECT_EQ(Platform::ExtendedAttributes::string(saved, "com.Vistrel.metaData.applicationName"),
              "Recorder");

    window = windowTitled(editor.pid(), QStringLiteral("."));
    EXPECT_TRUE(editor.quit(window));
}

TEST(VideoInTheEditor,
     AQuickTimeRecordingWaitingInThePendingCapturesOpensConvertedWithItsSoundMixed) {
    const QString pending = URLVistrelDirectories::vistrelPendingCapturesURL();
    ASSERT_TRUE(QDir().mkpath(pending));
    QTemporaryDir scratch;
    const QString coded = scratch.filePath("coded.mp4");
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(coded, 90, 30, true));
    const QString mov = QDir(pending).filePath("Recording 1.mov");
    ASSERT_TRUE(
        MovieFixtures::ffmpeg({"-i", coded, "-f", "lavfi", "-i", "sine=frequency=1000:duration=3",
                               "-map", "0:v", "-map", "0:a", "-map", "1:a", "-c:v", "copy", "-c:a",
                               "aac", "-metadata:s:v:0", "rotate=90", mov}));
    Platform::Error error;
    ASSERT_TRUE(CaptureArchive::writePendingCapture(*VistrelVideoCapture::create(mov), &error))
        << error.message.toStdString();

    EditorProcess editor({});
    quint32 window = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            window = windowTitled(editor.pid(), QStringLiteral("Recording 1"));
            return window != 0;
        },
        60))
        << "the recording did not open";
    const QString library = AutoSaveDirectoryHelper::defaultAutoSaveDirectory();
    QString converted;
    ASSERT_TRUE(waitUntil([&] {
        const QStringList found = QDir(library).entryList({"Recording 1*.mp4"}, QDir::Files);
        converted = found.isEmpty() ? QString() : QDir(library).filePath(found.first());
        return !converted.isEmpty();
    }));
    EXPECT_FALSE(QFile::exists(mov)) << "the QuickTime movie stayed";
    // One sound track, the two mixed; every picture there.
    EXPECT_EQ(MovieFixtures::probe(converted, "stream=codec_name", "a"), "aac");
    EXPECT_EQ(MovieFixtures::frameCodesOf(converted).size(), 90u);
    EXPECT_TRUE(QDir(pending).entryList({"*.vistrelvideocapture"}, QDir::Files).isEmpty());
    EXPECT_TRUE(editor.quit(window));
}

TEST(VideoInTheEditor, AQuickTimeMovieOpenedFromTheCommandLineIsConvertedAfterTheQuestion) {
    QTemporaryDir folder;
    const QString coded = folder.filePath("coded.mp4");
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(coded, 90, 30, true));
    const QString mov = folder.filePath("clip.mov");
    ASSERT_TRUE(
        MovieFixtures::ffmpeg({"-i", coded, "-f", "lavfi", "-i", "sine=frequency=1000:duration=3",
                               "-map", "0:v", "-map", "0:a", "-map", "1:a", "-c:v", "copy", "-c:a",
                               "aac", "-metadata:s:v:0", "rotate=90", mov}));
    EditorProcess editor({mov});
    quint32 window = 0;
    ASSERT_TRUE(waitUntil([&] {
        window = windowTitled(editor.pid(), QStringLiteral("clip"));
        return window != 0;
    })) << "no window shows the movie";
    // The question comes as a window of its own; Return takes its first button, "Convert".
    const QString mp4 = folder.filePath("clip.mp4");
    ASSERT_TRUE(waitUntil(
        [&] {
            const QList<quint32> windows = visibleWindowsOfProcess(editor.pid());
            for (const quint32 shown : windows)
                if (shown != window && !QFileInfo::exists(mp4)) {
                    xdotool({"windowactivate", "--sync", QString::number(shown)});
                    xdotool({"key", "Return"});
                }
            return TestSupport::waitUntil(
                [&] { return MovieFixtures::frameCodesOf(mp4).size() == 90; },
                std::chrono::seconds(3));
        },
        90))
        << "the movie was not converted";
    EXPECT_EQ(MovieFixtures::probe(mp4, "stream=codec_name", "a"), "aac"); // one track: both mixed
    EXPECT_TRUE(QFileInfo::exists(mov)) << "the user's movie stays";
    EXPECT_TRUE(waitUntil([&] {
        return windowTitled(editor.pid(), QStringLiteral("clip\\.mp4")) != 0;
    })) << "the document did not move to the MPEG-4 file";
    EXPECT_TRUE(editor.quit(window));
}

// The tray entry's menu of a movie: "Import to Library" puts a copy of the file, with its
// capture metadata, into the library and shows the library.
TEST(VideoInTheEditor, AMovieImportsIntoTheLibraryFromItsTrayEntry) {
    QTemporaryDir folder;
    const QString clip = folder.filePath("outside.mp4");
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(clip, 30, 30, true));
    Platform::ExtendedAttributes::setString(clip, "com.Vistrel.metaData.applicationName",
                                            "Recorder");
    const QDir library(AutoSaveDirectoryHelper::defaultAutoSaveDirectory());
    {
        Platform::UserDefaults editorDefaults(Platform::UserDefaults::standardPath());
        editorDefaults.setBool(true, QStringLiteral("shouldShowRecentTray"));
        editorDefaults.synchronize();
    }

    EditorProcess editor({clip});
    quint32 window = 0;
    ASSERT_TRUE(waitUntil([&] {
        return (window = windowTitled(editor.pid(), QStringLiteral("outside"))) != 0;
    })) << "no window shows the movie";
    // The entry's thumbnail is the first frame: grey under a row of black cells, in the strip
    // along the window's bottom; rows of grey as wide as a thumbnail (the main area's first
    // frame is far wider).
    auto thumbnailInStrip = [&] {
        const QRect place = EditorDesktop::windowGeometry(window);
        const QImage band = grabRoot().copy(place.x(), place.bottom() - 170, place.width(), 170);
        QRect found;
        for (int y = 0; y < band.height(); ++y) {
            int start = -1;
            for (int x = 0; x <= band.width(); ++x) {
                const QColor c(x < band.width() ? band.pixel(x, y) : 0);
                const bool grey = x < band.width() && std::abs(c.red() - 90) <= 3 &&
                                  std::abs(c.green() - 90) <= 3 && std::abs(c.blue() - 90) <= 3;
                if (grey && start < 0)
                    start = x;
                if (!grey && start >= 0) {
                    if (x - start >= 60 && x - start <= 200)
                        found |= QRect(start, y, x - start, 1);
                    start = -1;
                }
            }
        }
        return found.height() > 20 ? found.translated(place.x(), place.bottom() - 170) : QRect();
    };
    QRect thumbnail;
    if (!waitUntil([&] { return !(thumbnail = thumbnailInStrip()).isEmpty(); })) {
        grabRoot().save(QStringLiteral(VIDEO_SCREENSHOT_DIR "/video-no-thumbnail.png"));
        FAIL() << "no thumbnail in the strip";
    }
    ASSERT_TRUE(EditorDesktop::chooseMenuItemNamed(
        editor.pid(),
        [&] {
            xdotool({"mousemove", "--sync", QString::number(thumbnail.center().x()),
                     QString::number(thumbnail.center().y())});
            xdotool({"click", "3"});
        },
        QStringLiteral("Import to Library")))
        << "the thumbnail's menu did not take Import to Library";
    QString copy;
    ASSERT_TRUE(waitUntil([&] {
        const QStringList found = library.entryList({"outside*.mp4"}, QDir::Files);
        copy = found.isEmpty() ? QString() : library.filePath(found.first());
        return !copy.isEmpty() && bytesOf(copy) == bytesOf(clip);
    })) << "nothing arrived in the library";
    EXPECT_TRUE(waitUntil([&] {
        return Platform::ExtendedAttributes::string(copy, "com.Vistrel.metaData.applicationName") ==
               std::optional<QString>(QStringLiteral("Recorder"));
    }));
    EXPECT_TRUE(QFile::exists(clip)) << "the original stays where it was";
    // The library shows in the window's place of the editor and its strip.
    EXPECT_TRUE(waitUntil([&] { return thumbnailInStrip().isEmpty(); }))
        << "the library is not shown";
    EditorDesktop::screenshotOf(window).save(
        QStringLiteral(VIDEO_SCREENSHOT_DIR "/video-imported-to-library.png"));
    EXPECT_TRUE(editor.quit(window));
}

} // namespace

namespace {

// The box of a pure colour in a screenshot, one of the GIF fixture's frames: the rows holding
// a run of at least 200 such pixels, so that the tray's thumbnail (at most 133 wide) does not
// count.
QRect wideBoxOf(const QImage& shot, const QColor& pure) {
    QRect box;
    const auto near = [](int a, int b) { return std::abs(a - b) < 16; };
    for (int y = 0; y < shot.height(); ++y) {
        int run = 0, bestStart = 0, best = 0;
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c(shot.pixel(x, y));
            run = (near(c.red(), pure.red()) && near(c.green(), pure.green()) &&
                   near(c.blue(), pure.blue()))
                      ? run + 1
                      : 0;
            if (run > best) {
                best = run;
                bestStart = x - run + 1;
            }
        }
        if (best >= 200)
            box |= QRect(bestStart, y, best, 1);
    }
    return box;
}

} // namespace

TEST(VideoInTheEditor, AnAnimatedGifFromTheCommandLineOpensAsAGifDocumentWhoseSaveAsIsACopy) {
    QTemporaryDir folder;
    const QString gif = folder.filePath("Anim.gif");
    {
        QVector<Platform::GifWriter::Frame> frames;
        for (const QColor& colour : {QColor(255, 0, 0), QColor(0, 0, 255), QColor(0, 255, 0)}) {
            QImage image(QSize(320, 160), QImage::Format_ARGB32);
            image.fill(colour);
            frames.push_back({image, 0.5});
        }
        QFile file(gif);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Platform::GifWriter::write(frames, 0, false));
    }
    Platform::ExtendedAttributes::setString(gif, "com.Vistrel.metaData.applicationName",
                                            "Recorder");
    Platform::UserDefaults editorDefaults(Platform::UserDefaults::standardPath());
    editorDefaults.setObject(folder.path(),
                             QString::fromLatin1(MediaDocument::kPreviousSaveFolderKey));
    editorDefaults.synchronize();

    EditorProcess editor({gif});
    quint32 window = 0;
    ASSERT_TRUE(waitUntil([&] {
        window = windowTitled(editor.pid(), QStringLiteral("Anim"));
        return window != 0;
    })) << "no window shows the GIF";
    // The main area shows the GIF's own frames at their size, not the placeholder movie. It
    // plays as it opens, so on a slow machine the first look may already find a later frame.
    QRect frame;
    QImage shot;
    ASSERT_TRUE(waitUntil([&] {
        shot = grabRoot();
        for (const QColor& colour : {QColor(255, 0, 0), QColor(0, 0, 255), QColor(0, 255, 0)}) {
            frame = wideBoxOf(shot, colour);
            if (std::abs(frame.width() - 320) <= 2 && std::abs(frame.height() - 160) <= 2)
                return true;
        }
        return false;
    })) << frame.width()
        << " x " << frame.height()
        << (shot.save(QStringLiteral(VIDEO_SCREENSHOT_DIR "/gif-document-failed.png"))
                ? " (screen saved)"
                : "");
    shot.copy(frame.adjusted(-40, -60, 40, 40))
        .save(QStringLiteral(VIDEO_SCREENSHOT_DIR "/gif-document.png"));

    // File ▸ Save As...: the only type offered is GIF, and the file is copied as it is.
    const QString saved = folder.filePath("Saved Anim.gif");
    ASSERT_TRUE(saveAsThroughTheDialog(editor.pid(), window, saved)) << "Save As wrote nothing";
    EXPECT_TRUE(waitUntil([&] { return bytesOf(saved) == bytesOf(gif); })) << "not a byte copy";
    EXPECT_EQ(Platform::ExtendedAttributes::string(saved, "com.Vistrel.metaData.applicationName"),
              "Recorder");
    window = windowTitled(editor.pid(), QStringLiteral("."));
    EXPECT_TRUE(editor.quit(window));
}

TEST(VideoInTheEditor, AMovieSavedAsGifIsExportedWithTheStoredSettingsAndOpensAsAGifDocument) {
    QTemporaryDir folder;
    const QString clip = folder.filePath("clip.mp4");
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(clip, 30, 30)); // one second
    auto metadata = CaptureMetadata::create();
    metadata->setAppName(QStringLiteral("Recorder"));
    ASSERT_TRUE(metadata->writeMetadataToURL(clip));
    Platform::UserDefaults editorDefaults(Platform::UserDefaults::standardPath());
    editorDefaults.setObject(folder.path(),
                             QString::fromLatin1(MediaDocument::kPreviousSaveFolderKey));
    editorDefaults.setObject(
        1, QStringLiteral("VideoDialogOptimizationType")); // high motion: 40 %, 15 fps
    editorDefaults.synchronize();

    TestSupport::FakeNotifications notifications;
    ASSERT_TRUE(notifications.start());
    EditorProcess editor({clip});
    quint32 window = 0;
    ASSERT_TRUE(waitUntil([&] {
        window = windowTitled(editor.pid(), QStringLiteral("clip"));
        return window != 0;
    })) << "no window shows the movie";
    const QString saved = folder.filePath("clip.gif");
    ASSERT_TRUE(saveAsThroughTheDialog(editor.pid(), window, saved)) << "Save As wrote no GIF";
    // The GIF is put in place whole, then marked, given the movie's metadata and opened.
    ASSERT_TRUE(waitUntil(
        [&] { return CaptureMetadata::fromFile(saved)->appName() == metadata->appName(); }, 60))
        << "no capture metadata on the GIF";
    EXPECT_EQ(Platform::ExtendedAttributes::string(saved, "com.Vistrel.isAnimatedGIF"), "yes");
    Platform::Error error;
    auto gif = Platform::GifAnimation::open(saved, &error);
    ASSERT_TRUE(gif) << error.message.toStdString();
    EXPECT_EQ(gif->size(), QSize(64, 38)) << "40 % of 160 × 96";
    EXPECT_EQ(gif->loopCount(), 0) << "loops for ever";
    double total = 0;
    for (int i = 0; i < gif->frameCount(); ++i)
        total += gif->frameInfo(i).storedDelay.value_or(0);
    EXPECT_NEAR(total, 1.0, 0.011) << "15 frames at 15 fps";
    EXPECT_TRUE(bytesOf(saved).contains("Created with Korvane Vistrel for Mac"));
    EXPECT_TRUE(waitUntil([&] {
        return notifications.shown.contains(QStringLiteral(
            "File Complete | The GIF file is now available in the Vistrel Editor tray."));
    })) << notifications.shown.join(QLatin1Char('\n')).toStdString();
    // The GIF document opens in front: the window shows its first frame at the GIF's size.
    QImage shot;
    // The movie's grey at 40 %: rows whose longest grey run is about 64 pixels.
    auto rowsOfGifWidth = [](const QImage& image) {
        int rows = 0;
        for (int y = 0; y < image.height(); ++y) {
            int run = 0, best = 0;
            for (int x = 0; x < image.width(); ++x) {
                const QColor c(image.pixel(x, y));
                const bool grey = std::abs(c.red() - 90) <= 12 && std::abs(c.green() - 90) <= 12 &&
                                  std::abs(c.blue() - 90) <= 12;
                run = grey ? run + 1 : 0;
                best = std::max(best, run);
            }
            rows += std::abs(best - 64) <= 3 ? 1 : 0;
        }
        return rows;
    };
    EXPECT_TRUE(waitUntil(
        [&] {
            shot = grabRoot();
            return rowsOfGifWidth(shot) >= 10;
        },
        60))
        << "the GIF document is not shown"
        << (shot.save(QStringLiteral(VIDEO_SCREENSHOT_DIR "/gif-export-failed.png"))
                ? " (screen saved)"
                : "");
    shot.save(QStringLiteral(VIDEO_SCREENSHOT_DIR "/gif-exported.png"));
    window = windowTitled(editor.pid(), QStringLiteral("."));
    EXPECT_TRUE(editor.quit(window));
}

// A longer export shows "Creating GIF" with its bar on a sheet; its Cancel stops the export:
// no GIF, no file left behind, nothing announced, and the movie stays open.
TEST(VideoInTheEditor, AGifExportShowsItsProgressAndItsCancelStopsIt) {
    QTemporaryDir folder;
    const QString clip = folder.filePath("long.mp4");
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(clip, 840, 30, false,
                                               QSize(640, 384))); // 28 s: no long-GIF question
    Platform::UserDefaults editorDefaults(Platform::UserDefaults::standardPath());
    editorDefaults.setObject(folder.path(),
                             QString::fromLatin1(MediaDocument::kPreviousSaveFolderKey));
    editorDefaults.setObject(
        2, QStringLiteral("VideoDialogOptimizationType")); // custom: 100 %, 30 fps
    editorDefaults.setObject(1, QStringLiteral("VideoDialogUnitType"));
    editorDefaults.setObject(100.0, QStringLiteral("VideoDialogLastWidth"));
    editorDefaults.setObject(100.0, QStringLiteral("VideoDialogLastHeight"));
    editorDefaults.setObject(30.0, QStringLiteral("VideoDialogFramePerSecond"));
    editorDefaults.synchronize();

    TestSupport::FakeNotifications notifications;
    ASSERT_TRUE(notifications.start());
    EditorProcess editor({clip});
    quint32 window = 0;
    ASSERT_TRUE(waitUntil([&] {
        return (window = windowTitled(editor.pid(), QStringLiteral("long"))) != 0;
    })) << "no window shows the movie";
    const QString saved = folder.filePath("long.gif");
    // The sheet: a window of the editor's 420 pixels wide beside its main window.
    quint32 sheet = 0;
    auto sheetShown = [&] {
        for (const quint32 shown : visibleWindowsOfProcess(editor.pid()))
            if (shown != window &&
                std::abs(EditorDesktop::windowGeometry(shown).width() - 420) <= 2) {
                sheet = shown;
                return true;
            }
        return false;
    };
    ASSERT_TRUE(saveAsThroughTheDialog(editor.pid(), window, saved, sheetShown))
        << "no progress sheet";
    const QImage shot = EditorDesktop::screenshotOf(sheet);
    shot.save(QStringLiteral(VIDEO_SCREENSHOT_DIR "/gif-export-progress.png"));
    ASSERT_FALSE(QFileInfo::exists(saved)) << "the GIF is not put in place before it is whole";
    // Return presses the sheet's only button, Cancel; a key lost before the sheet held the
    // keyboard is pressed again.
    const auto sheetGone = [&] { return !visibleWindowsOfProcess(editor.pid()).contains(sheet); };
    for (int attempt = 0; attempt < 10 && !sheetGone(); ++attempt) {
        xdotool({"windowactivate", "--sync", QString::number(sheet)});
        xdotool({"key", "Return"});
        waitUntil(sheetGone, 1);
    }
    ASSERT_TRUE(waitUntil(sheetGone)) << "the sheet stayed";
    // The export's own temporary file goes once the background work has seen the cancel.
    EXPECT_TRUE(waitUntil([&] {
        return QDir(folder.path()).entryList({"*.gif"}, QDir::Files | QDir::Hidden).isEmpty();
    })) << QDir(folder.path())
               .entryList({"*.gif"}, QDir::Files | QDir::Hidden)
               .join(' ')
               .toStdString();
    EXPECT_TRUE(notifications.shown.filter(QStringLiteral("File Complete")).isEmpty());
    EXPECT_NE(windowTitled(editor.pid(), QStringLiteral("long")), 0u) << "the movie stays open";
    EXPECT_TRUE(editor.quit(window));
}

// A damaged GIF from the command line opens no document: the editor says it cannot be read
// and keeps running.
TEST(VideoInTheEditor, DamagedGifsFromTheCommandLineOpenNothingAndSayWhy) {
    QTemporaryDir folder;
    QByteArray whole;
    {
        QVector<Platform::GifWriter::Frame> frames;
        for (const QColor& colour : {QColor(255, 0, 0), QColor(0, 0, 255)}) {
            QImage image(QSize(64, 32), QImage::Format_ARGB32);
            image.fill(colour);
            frames.push_back({image, 0.5});
        }
        whole = Platform::GifWriter::write(frames, 0, false);
    }
    // The header and screen of a 10 × 10 GIF, then the trailer; the same with no size.
    const QByteArray noFrames =
        QByteArray("GIF89a") + QByteArray::fromHex("0a000a00000000") + QByteArray(";");
    const QByteArray noSize =
        QByteArray("GIF89a") + QByteArray::fromHex("00000000000000") + QByteArray(";");
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    for (const Case& c :
         {Case{"no-frames", noFrames}, Case{"no-size", noSize}, Case{"cut-off", whole.left(40)}}) {
        SCOPED_TRACE(c.name);
        const QString path =
            folder.filePath(QStringLiteral("%1.gif").arg(QString::fromLatin1(c.name)));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes);
        }
        EditorProcess editor({path});
        // The alert comes as a window of its own beside the empty main window ("Vistrel 2019").
        quint32 alert = 0;
        ASSERT_TRUE(waitUntil([&] {
            for (const quint32 shown : visibleWindowsOfProcess(editor.pid()))
                if (EditorDesktop::windowName(shown) != QStringLiteral("Vistrel 2019"))
                    alert = shown;
            return alert != 0;
        })) << "no alert";
        EditorDesktop::screenshotOf(alert).save(
            QStringLiteral(VIDEO_SCREENSHOT_DIR "/gif-damaged-%1.png")
                .arg(QString::fromLatin1(c.name)));
        EXPECT_EQ(windowTitled(editor.pid(), QString::fromLatin1(c.name)), 0u)
            << "a document opened";
        // Return answers OK; the editor goes on, its window empty.
        xdotool({"windowactivate", "--sync", QString::number(alert)});
        xdotool({"key", "Return"});
        EXPECT_TRUE(
            waitUntil([&] { return !visibleWindowsOfProcess(editor.pid()).contains(alert); }));
        EXPECT_EQ(editor.process().state(), QProcess::Running) << "the editor ended";
        const quint32 window = windowTitled(editor.pid(), QStringLiteral("^Vistrel 2019$"));
        EXPECT_TRUE(editor.quit(window));
    }
}
