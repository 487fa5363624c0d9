// The built editor as a person starts it: under the test desktop, with its own session bus.
#include "Common/CaptureInfo/CaptureMetadata.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Graphics/Bitmap.h"
#include "Platform/Image/GifWriter.h"
#include "Platform/Ipc/RemoteObjectServer.h"
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/App/SingleInstance.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Shell/IdentifierSpellingUpgrader.h"

#include "TestSupport/LocalHttpServer.h"
#include "TestSupport/QtPrinters.h"
#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QMimeData>
#include <QPixmap>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include <signal.h>
#include <sys/stat.h>

namespace {

const QColor kCanvasColour(30, 160, 90);

// A 600 × 400 project of one colour.
void writeProject(const QString& path, bool autoZoomToFit = false) {
    ASSERT_EQ(writePlainProject(path, QSize(600, 400), kCanvasColour, autoZoomToFit), QString());
}

QByteArray digest(const QString& path) {
    // Reading a FIFO or a device would never end.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Visible windows of a process whose name is `title` exactly (all when `title` is empty).
QList<quint32> windows(qint64 pid, const QString& title = QString()) {
    QStringList arguments = {"search", "--all", "--onlyvisible", "--pid", QString::number(pid)};
    if (!title.isEmpty())
        arguments << "--name" << QStringLiteral("^%1$").arg(QRegularExpression::escape(title));
    const QByteArray out = TestSupport::runTool("xdotool", arguments);
    QList<quint32> ids;
    for (const QByteArray& line : out.split('\n'))
        if (!line.trimmed().isEmpty())
            ids.append(line.trimmed().toUInt());
    return ids;
}

// Runs chattr; false when the file system or the user may not set the flag.
bool chattr(const QString& flag, const QString& path) {
    QProcess process;
    process.start(QStringLiteral("chattr"), {flag, path});
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

bool waitFor(const std::function<bool()>& condition) {
    return TestSupport::waitUntil(condition, std::chrono::seconds(20));
}

using Editor = EditorProcess;

} // namespace

TEST(EditorProgram, OpensAProjectInOneWindowTitledWithItsNameShowingItsCanvas) {
    QTemporaryDir dir;
    const QString project = dir.filePath("Screenshot 1.vistproj");
    writeProject(project);
    const QByteArray before = digest(project);
    Editor editor({project});
    QList<quint32> found;
    ASSERT_TRUE(waitFor([&] {
        found = windows(editor.pid(), "Screenshot 1");
        return !found.isEmpty();
    }));
    // The window may be mapped again while the document comes in: one window once it settles.
    EXPECT_TRUE(waitFor([&] { return windows(editor.pid()).size() == 1; }));
    // The canvas is painted: its colour fills the middle of the window.
    QImage shot;
    ASSERT_TRUE(waitFor([&] {
        shot = QGuiApplication::primaryScreen()->grabWindow(found.first()).toImage();
        return !shot.isNull() &&
               QColor(shot.pixel(shot.width() / 2, shot.height() / 2)) == kCanvasColour;
    })) << "centre pixel "
        << QColor(shot.pixel(shot.width() / 2, shot.height() / 2)).name().toStdString();
    ASSERT_TRUE(editor.quit(found.first()));
    EXPECT_EQ(digest(project), before) << "an unedited project is not written";
}

TEST(EditorProgram, AFileThatCannotBeReadShowsItsErrorAndWritesNothing) {
    QTemporaryDir dir;
    const QString damaged = dir.filePath("Damaged.vistproj");
    TestSupport::writeFile(damaged, QByteArray("bplist00 not really a project"));
    const QString missing = dir.filePath("Missing.vistproj");
    // A project stamped with a version after the one this editor writes: the version is a
    // binary property list real, 2.3 becomes 2.4.
    const QString tooNew = dir.filePath("Too New.vistproj");
    writeProject(tooNew);
    {
        QByteArray bytes = TestSupport::readFile(tooNew);
        const auto real = [](double value) {
            QByteArray out(1, char(0x23));
            quint64 bits;
            std::memcpy(&bits, &value, sizeof bits);
            for (int shift = 56; shift >= 0; shift -= 8)
                out.append(char((bits >> shift) & 0xff));
            return out;
        };
        ASSERT_EQ(bytes.count(real(2.3)), 1);
        bytes.replace(real(2.3), real(2.4));
        TestSupport::writeFile(tooNew, bytes);
    }
    // Files no reader may wait on or read to the end: a FIFO without a writer, and a link to
    // an endless device.
    const QString fifo = dir.filePath("shot.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString endless = dir.filePath("zero.png");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), endless));
    // The same under the names of a theme and of styles, which the themes import.
    const QString fifoTheme = dir.filePath("Mine.visttheme");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifoTheme).constData(), 0600), 0);
    const QString fifoStyles = dir.filePath("Mine.vistrelstyles");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifoStyles).constData(), 0600), 0);
    struct Row {
        const char* name;
        QString path;
    };
    for (const Row& row : {Row{"damaged", damaged}, Row{"missing", missing}, Row{"too new", tooNew},
                           Row{"FIFO", fifo}, Row{"link to a device", endless},
                           Row{"FIFO theme", fifoTheme}, Row{"FIFO styles", fifoStyles}}) {
        SCOPED_TRACE(row.name);
        const QByteArray before = digest(row.path);
        const QStringList entriesBefore =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        Editor editor({row.path});
        QList<quint32> main;
        ASSERT_TRUE(waitFor([&] {
            main = windows(editor.pid(), "Vistrel 2019");
            return !main.isEmpty() && windows(editor.pid()).size() >= 2;
        })) << "the editor window and the error on it";
        EXPECT_EQ(editor.process().state(), QProcess::Running);
        // The error answered, the window stays and takes keys. On a loaded machine the alert
        // may take the keyboard only after the first Return: it is pressed again until it goes.
        QElapsedTimer pressed;
        ASSERT_TRUE(waitFor([&] {
            if (windows(editor.pid()).size() == 1)
                return true;
            if (!pressed.isValid() || pressed.elapsed() > 2000) {
                TestSupport::runTool("xdotool", {"key", "Return"});
                pressed.start();
            }
            return false;
        }));
        ASSERT_TRUE(editor.quit(main.first()));
        EXPECT_EQ(editor.process().exitCode(), 0);
        EXPECT_EQ(digest(row.path), before);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  entriesBefore);
    }
}

TEST(EditorProgram, ASecondStartHandsItsFileToTheRunningEditor) {
    QTemporaryDir dir;
    const QString first = dir.filePath("First.vistproj");
    const QString second = dir.filePath("Second.vistproj");
    writeProject(first);
    writeProject(second);
    Editor editor({first});
    ASSERT_TRUE(waitFor([&] { return !windows(editor.pid(), "First").isEmpty(); }));
    Editor later({second});
    ASSERT_TRUE(later.process().waitForFinished(15000));
    EXPECT_EQ(later.process().exitCode(), 0);
    QList<quint32> shown;
    ASSERT_TRUE(waitFor([&] {
        shown = windows(editor.pid(), "Second");
        return !shown.isEmpty();
    }));
    EXPECT_EQ(windows(editor.pid()).size(), 1);
    ASSERT_TRUE(editor.quit(shown.first()));
}

// A document not shown lets its picture go after a while and decodes it when shown again:
// each switch draws that document's own picture.
TEST(EditorProgram, SwitchingToADocumentThatLetItsPictureGoDrawsItsPicture) {
    QTemporaryDir dir;
    const QString first = dir.filePath("First.vistproj");
    const QString second = dir.filePath("Second.vistproj");
    const QColor firstColour(200, 40, 120), secondColour(40, 90, 210);
    ASSERT_EQ(writePlainProject(first, QSize(600, 400), firstColour), QString());
    ASSERT_EQ(writePlainProject(second, QSize(600, 400), secondColour), QString());
    Editor editor({first}, false, true);
    ASSERT_TRUE(waitFor([&] { return !windows(editor.pid(), "First").isEmpty(); }));
    Editor later({second});
    ASSERT_TRUE(later.process().waitForFinished(15000));
    QList<quint32> shown;
    ASSERT_TRUE(waitFor([&] {
        shown = windows(editor.pid(), "Second");
        return !shown.isEmpty();
    }));
    const quint32 window = shown.first();
    const auto centreIs = [&](const QColor& colour) {
        QImage shot;
        const bool same = TestSupport::waitUntil(
            [&] {
                shot = QGuiApplication::primaryScreen()->grabWindow(window).toImage();
                return !shot.isNull() &&
                       QColor(shot.pixel(shot.width() / 2, shot.height() / 2)) == colour;
            },
            std::chrono::seconds(20));
        EXPECT_TRUE(same)
            << "centre pixel "
            << QColor(shot.pixel(shot.width() / 2, shot.height() / 2)).name().toStdString()
            << ", wanted " << colour.name().toStdString();
        return same;
    };
    ASSERT_TRUE(centreIs(secondColour));
    const auto lettingGo = [&] {
        return editor.log().count("Documents not shown let their pictures go");
    };
    // The tray's order decides which of the two keys leads to the other document.
    const auto switchTo = [&](const char* title) {
        bool forward = true;
        return TestSupport::waitUntil(
            [&] {
                if (EditorDesktop::windowName(window) == QLatin1String(title))
                    return true;
                EditorDesktop::keyTo(window, forward ? QStringLiteral("ctrl+Next")
                                                     : QStringLiteral("ctrl+Prior"));
                forward = !forward;
                return TestSupport::waitUntil(
                    [&] { return EditorDesktop::windowName(window) == QLatin1String(title); },
                    std::chrono::seconds(3));
            },
            std::chrono::seconds(30));
    };

    // The first document, out of sight, lets its picture go; shown again, it is drawn.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return lettingGo() >= 1; }, std::chrono::seconds(90)))
        << editor.log().toStdString();
    ASSERT_TRUE(switchTo("First"));
    EXPECT_TRUE(centreIs(firstColour));
    // And the second, which was shown until now, the same way.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return lettingGo() >= 2; }, std::chrono::seconds(90)))
        << editor.log().toStdString();
    ASSERT_TRUE(switchTo("Second"));
    EXPECT_TRUE(centreIs(secondColour));
    ASSERT_TRUE(editor.quit(window));
    EXPECT_FALSE(editor.log().contains("could not be decoded again"));
}

TEST(EditorProgram, AHandOverOfManyUnreadableFilesShowsOneAlertAndTheEditorStillAnswers) {
    QTemporaryDir dir;
    const QString first = dir.filePath("First.vistproj");
    writeProject(first);
    Editor editor({first});
    QList<quint32> main;
    ASSERT_TRUE(waitFor([&] {
        main = windows(editor.pid(), "First");
        return !main.isEmpty();
    }));
    QStringList damaged;
    for (int i = 0; i < 200; ++i) {
        damaged << dir.filePath(QStringLiteral("Damaged %1.vistproj").arg(i));
        TestSupport::writeFile(damaged.last(), QByteArray("bplist00 not really a project"));
    }
    Editor later(damaged);
    ASSERT_TRUE(later.process().waitForFinished(15000));
    EXPECT_EQ(later.process().exitCode(), 0);
    ASSERT_TRUE(waitFor([&] { return windows(editor.pid()).size() == 2; })) << "the alert";
    TestSupport::runTool("xdotool", {"key", "Return"});
    ASSERT_TRUE(waitFor([&] { return windows(editor.pid()).size() == 1; }));
    // No alert waits behind the one answered: the window takes the quit key at once.
    ASSERT_TRUE(editor.quit(main.first()));
    EXPECT_EQ(editor.process().exitCode(), 0);
}

// A FIFO handed over as a GIF or as a stamp pack is refused at once: each shows one alert,
// and the editor goes on taking files over its bus and keys in its window.
TEST(EditorProgram, AFIFOHandedOverAsAGIFOrAStampPackShowsOneAlertEachAndTheEditorAnswers) {
    QTemporaryDir dir;
    const QString first = dir.filePath("First.vistproj");
    writeProject(first);
    Editor editor({first});
    QList<quint32> main;
    ASSERT_TRUE(waitFor([&] {
        main = windows(editor.pid(), "First");
        return !main.isEmpty();
    }));
    struct Row {
        const char* name;
        QString path;
    };
    for (const Row& row : {Row{"GIF", dir.filePath("shot.gif")},
                           Row{"stamp pack", dir.filePath("pack.vistrelstamps")}}) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(::mkfifo(QFile::encodeName(row.path).constData(), 0600), 0);
        Editor later({row.path});
        ASSERT_TRUE(later.process().waitForFinished(15000)) << "the hand-over was not taken";
        EXPECT_EQ(later.process().exitCode(), 0);
        ASSERT_TRUE(waitFor([&] { return windows(editor.pid()).size() == 2; })) << "the alert";
        TestSupport::runTool("xdotool", {"key", "Return"});
        ASSERT_TRUE(waitFor([&] { return windows(editor.pid()).size() == 1; }));
        EXPECT_TRUE(QFileInfo(row.path).exists()) << "the FIFO stays as it was";
    }
    // Still answering: a project handed over now opens.
    const QString second = dir.filePath("Second.vistproj");
    writeProject(second);
    Editor later({second});
    ASSERT_TRUE(later.process().waitForFinished(15000));
    QList<quint32> shown;
    ASSERT_TRUE(waitFor([&] {
        shown = windows(editor.pid(), "Second");
        return !shown.isEmpty();
    }));
    EXPECT_EQ(windows(editor.pid()).size(), 1) << "no alert beyond the one of each";
    ASSERT_TRUE(editor.quit(shown.first()));
    EXPECT_EQ(editor.process().exitCode(), 0);
}

TEST(EditorProgram, LargeFilesAreReadOffTheWindowsThreadWhichAnswersWhileTheDiskIsSlow) {
    QTemporaryDir dir;
    const QString first = dir.filePath("First.vistproj");
    const QString second = dir.filePath("Second.vistproj");
    writeProject(first);
    writeProject(second);
    // Noise does not compress: a picture of a few megabytes, and a damaged file as large.
    QImage noise(900, 900, QImage::Format_RGB32);
    QRandomGenerator random(54);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random.generate() | 0xff000000u);
    const QString large = dir.filePath("Large.slow.png");
    ASSERT_TRUE(noise.save(large, "PNG"));
    const QString damaged = dir.filePath("Damaged.slow.png");
    TestSupport::writeFile(damaged, QByteArray(3 * 1024 * 1024, 'x'));
    const QString smallDamaged = dir.filePath("Small Damaged.vistproj");
    TestSupport::writeFile(smallDamaged, QByteArray("bplist00 not really a project"));
    // A still GIF is read as the other pictures are (whether it is animated is looked into on
    // the worker too).
    const QString largeGIF = dir.filePath("Large.slow.gif");
    {
        QImage gifNoise(1400, 1400, QImage::Format_RGB32);
        for (int y = 0; y < gifNoise.height(); ++y)
            for (int x = 0; x < gifNoise.width(); ++x)
                gifNoise.setPixel(x, y, random.generate() | 0xff000000u);
        const QByteArray gif = Platform::GifWriter::write({{gifNoise, std::nullopt}}, {}, false);
        ASSERT_FALSE(gif.isEmpty());
        TestSupport::writeFile(largeGIF, gif);
    }
    for (const QString& path : {large, damaged, largeGIF})
        ASSERT_GT(QFileInfo(path).size(), EditorDocumentController::kLargestFileReadInPlace);

    // Reads of the two large files wait, as on a stalled disk, until the test lets them go.
    qputenv("LD_PRELOAD", SLOW_READS_LIBRARY);
    Editor editor({first});
    qunsetenv("LD_PRELOAD");
    QList<quint32> main;
    ASSERT_TRUE(waitFor([&] {
        main = windows(editor.pid(), "First");
        return !main.isEmpty();
    }));
    Editor later({large, largeGIF, damaged, smallDamaged});
    ASSERT_TRUE(later.process().waitForFinished(15000));
    EXPECT_EQ(later.process().exitCode(), 0);
    ASSERT_TRUE(waitFor([&] {
        return QFile::exists(large + ".waiting") && QFile::exists(damaged + ".waiting") &&
               QFile::exists(largeGIF + ".waiting");
    })) << "the three reads began";

    // Meanwhile the window answers: a file handed over now opens and shows at once, and the
    // small damaged file's alert waits for the others of its hand-over.
    Editor third({second});
    ASSERT_TRUE(third.process().waitForFinished(15000));
    ASSERT_TRUE(waitFor([&] { return !windows(editor.pid(), "Second").isEmpty(); }));
    EXPECT_EQ(windows(editor.pid()).size(), 1);
    EXPECT_FALSE(QFile::exists(large + ".main")) << "read on the main thread";
    EXPECT_FALSE(QFile::exists(damaged + ".main")) << "read on the main thread";
    EXPECT_FALSE(QFile::exists(largeGIF + ".main")) << "read on the main thread";

    // The GIF, let go first, opens as a picture.
    TestSupport::writeFile(largeGIF + ".go", {});
    ASSERT_TRUE(waitFor([&] { return !windows(editor.pid(), "Large.slow.gif").isEmpty(); }));
    EXPECT_EQ(windows(editor.pid()).size(), 1);

    // Once in, the picture opens and one alert names the two damaged files.
    TestSupport::writeFile(large + ".go", {});
    TestSupport::writeFile(damaged + ".go", {});
    ASSERT_TRUE(waitFor([&] { return !windows(editor.pid(), "Large.slow.png").isEmpty(); }));
    ASSERT_TRUE(waitFor([&] { return windows(editor.pid()).size() == 2; })) << "the alert";
    TestSupport::runTool("xdotool", {"key", "Return"});
    ASSERT_TRUE(waitFor([&] { return windows(editor.pid()).size() == 1; }));
    main = windows(editor.pid(), "Large.slow.png");
    ASSERT_FALSE(main.isEmpty());
    ASSERT_TRUE(editor.quit(main.first()));
    EXPECT_EQ(editor.process().exitCode(), 0);
}

TEST(EditorProgram, ALargeAnimatedGIFIsReadOffTheWindowsThreadAndOpensToPlay) {
    QTemporaryDir dir;
    const QString first = dir.filePath("First.vistproj");
    const QString second = dir.filePath("Second.vistproj");
    writeProject(first);
    writeProject(second);
    // Frames of noise, which does not compress: an animated GIF of a few megabytes.
    QRandomGenerator random(77);
    QVector<Platform::GifWriter::Frame> frames;
    for (int i = 0; i < 3; ++i) {
        QImage noise(800, 800, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, random.generate() | 0xff000000u);
        frames.append({noise, 0.5});
    }
    const QString gif = dir.filePath("Animated.slow.gif");
    TestSupport::writeFile(gif, Platform::GifWriter::write(frames, {}, false));
    ASSERT_GT(QFileInfo(gif).size(), EditorDocumentController::kLargestFileReadInPlace);

    qputenv("LD_PRELOAD", SLOW_READS_LIBRARY);
    Editor editor({first});
    qunsetenv("LD_PRELOAD");
    ASSERT_TRUE(waitFor([&] { return !windows(editor.pid(), "First").isEmpty(); }));
    Editor later({gif});
    ASSERT_TRUE(later.process().waitForFinished(15000));
    EXPECT_EQ(later.process().exitCode(), 0);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(gif + ".waiting"); })) << "the read began";

    // While the disk holds the GIF, the window answers: a project handed over shows at once.
    Editor third({second});
    ASSERT_TRUE(third.process().waitForFinished(15000));
    ASSERT_TRUE(waitFor([&] { return !windows(editor.pid(), "Second").isEmpty(); }));

    // Let go, it opens as a GIF to play; no read of it, to open or to show it, was on the
    // window's thread.
    TestSupport::writeFile(gif + ".go", {});
    QList<quint32> shown;
    ASSERT_TRUE(waitFor([&] {
        shown = windows(editor.pid(), "Animated.slow.gif");
        return !shown.isEmpty();
    }));
    EXPECT_EQ(windows(editor.pid()).size(), 1) << "no alert";
    EXPECT_FALSE(QFile::exists(gif + ".main")) << "read on the main thread";
    ASSERT_TRUE(editor.quit(shown.first()));
    EXPECT_EQ(editor.process().exitCode(), 0);
}

namespace {

// Puts the file on the clipboard as a file manager copies it; this process serves it.
void copyFile(const QString& path) {
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(path)});
    QGuiApplication::clipboard()->setMimeData(mime);
}

// A picture of one colour that its PNG does not compress: the file is as large as its pixels.
void writeUncompressedPicture(const QString& path, QSize size, const QColor& colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QImageWriter writer(path, "png");
    writer.setQuality(100);
    ASSERT_TRUE(writer.write(image)) << writer.errorString().toStdString();
}

// Where the window shows the colour, give or take the rounding of a blend.
QRect boxNear(const QImage& shot, const QColor& colour) {
    QRect box;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c(shot.pixel(x, y));
            if (std::abs(c.red() - colour.red()) <= 2 &&
                std::abs(c.green() - colour.green()) <= 2 &&
                std::abs(c.blue() - colour.blue()) <= 2)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

} // namespace

TEST(EditorProgram, ALargePictureFilePastedIsReadOffTheWindowsThreadAndLandsInTheOrderOfThePastes) {
    const QColor large(200, 40, 160);
    const QColor small(240, 200, 20);
    QTemporaryDir dir;
    const QString project = dir.filePath("Pasted Into.vistproj");
    writeProject(project);
    const QString largePicture = dir.filePath("Large.slow.png");
    writeUncompressedPicture(largePicture, QSize(800, 600), large);
    const QString smallPicture = dir.filePath("Small.png");
    writeUncompressedPicture(smallPicture, QSize(100, 80), small);
    const QString broken = dir.filePath("Broken.slow.png");
    TestSupport::writeFile(broken, QByteArray(3 * 1024 * 1024, 'x'));
    for (const QString& path : {largePicture, broken})
        ASSERT_GT(QFileInfo(path).size(), EditorDocumentController::kLargestFileReadInPlace);

    qputenv("LD_PRELOAD", SLOW_READS_LIBRARY);
    Editor editor({project});
    qunsetenv("LD_PRELOAD");
    QList<quint32> found;
    ASSERT_TRUE(waitFor([&] {
        found = windows(editor.pid(), "Pasted Into");
        return !found.isEmpty();
    }));
    const quint32 window = found.first();
    auto shot = [&] { return QGuiApplication::primaryScreen()->grabWindow(window).toImage(); };
    QImage before;
    ASSERT_TRUE(waitFor([&] {
        before = shot();
        return !before.isNull() &&
               QColor(before.pixel(before.width() / 2, before.height() / 2)) == kCanvasColour;
    }));
    const QPoint centre(before.width() / 2, before.height() / 2);
    // A paste lands where the pointer is.
    xdotool({"windowactivate", "--sync", QString::number(window)});
    xdotool({"mousemove", "--window", QString::number(window), "--sync",
             QString::number(centre.x()), QString::number(centre.y())});
    auto pasteFile = [&](const QString& path) {
        copyFile(path);
        xdotool({"windowactivate", "--sync", QString::number(window)});
        xdotool({"key", "ctrl+v"});
    };

    // The large picture's read waits, as on a stalled disk; a small one pasted after it waits
    // its turn, and meanwhile the window answers its keys.
    pasteFile(largePicture);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(largePicture + ".waiting"); }));
    pasteFile(smallPicture);
    const QList<quint32> alone = windows(editor.pid());
    xdotool({"key", "ctrl+comma"});
    ASSERT_TRUE(waitFor([&] { return !windows(editor.pid(), "General").isEmpty(); }))
        << "the preferences did not open while the read waited";
    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitFor([&] { return windows(editor.pid(), "General").isEmpty(); }));
    EXPECT_FALSE(QFile::exists(largePicture + ".main")) << "read on the main thread";
    EXPECT_EQ(QColor(shot().pixel(centre)), kCanvasColour) << "the small picture went first";

    // Once in, the large picture lands, the small one on top of it, both around the pointer.
    TestSupport::writeFile(largePicture + ".go", {});
    QImage after;
    ASSERT_TRUE(waitFor([&] {
        after = shot();
        return boxNear(after, small).contains(centre) && !boxNear(after, large).isEmpty();
    })) << "centre "
        << QColor(after.pixel(centre)).name().toStdString();
    const QRect largeBox = boxNear(after, large);
    EXPECT_TRUE(largeBox.contains(boxNear(after, small))) << "the small picture is not on top";

    // A read the disk fails shows its error and places nothing.
    pasteFile(broken);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(broken + ".waiting"); }));
    TestSupport::writeFile(broken + ".fail", {});
    ASSERT_TRUE(waitFor([&] { return windows(editor.pid()).size() > alone.size(); }))
        << "the alert";
    xdotool({"key", "Return"});
    ASSERT_TRUE(waitFor([&] { return windows(editor.pid()).size() == alone.size(); }));
    const QImage last = shot();
    EXPECT_EQ(boxNear(last, large), largeBox);
    EXPECT_TRUE(boxNear(last, small).contains(centre));

    // Saved, the project holds the two pictures in the order of the pastes.
    QList<std::shared_ptr<ImageGraphic>> images;
    ASSERT_TRUE(waitFor([&] {
        saveAndWaitForWrite(
            [&] {
                xdotool({"windowactivate", "--sync", QString::number(window)});
                xdotool({"key", "ctrl+s"});
            },
            project);
        images = savedObjectsOf<ImageGraphic>(project);
        return images.size() == 2;
    })) << images.size();
    EXPECT_GT(images[0]->rotatedBoundingBox().width(), images[1]->rotatedBoundingBox().width())
        << "the small picture was placed first";
    ASSERT_TRUE(editor.quit(window));
    EXPECT_EQ(editor.process().exitCode(), 0);
}

TEST(EditorProgram, AStrangerOwningTheHandOverNameGetsNoFilesAndTheStartOpensThemItself) {
    // This test program takes the editor's hand-over name and would take the files.
    QStringList received;
    Platform::RemoteObjectServer impostor(QString::fromLatin1(SingleInstance::kProtocol));
    impostor.addOperation({QString::fromLatin1(SingleInstance::kOpenFilesSelector),
                           {Platform::ArgumentKind::Array},
                           false,
                           false},
                          [&received](const QVariantList& arguments, Platform::Error*) {
                              for (const QVariant& value : arguments.value(0).toList())
                                  received << value.toString();
                              return std::optional<QVariant>(QVariant());
                          });
    ASSERT_TRUE(impostor.registerName(QString::fromLatin1(SingleInstance::kBusName)));
    QTemporaryDir dir;
    const QString project = dir.filePath("Mine.vistproj");
    writeProject(project);
    Editor editor({project});
    QList<quint32> shown;
    ASSERT_TRUE(waitFor([&] {
        shown = windows(editor.pid(), "Mine");
        return !shown.isEmpty() || editor.process().state() != QProcess::Running;
    }));
    ASSERT_FALSE(shown.isEmpty()) << "the start handed its file over and ended";
    EXPECT_EQ(received, QStringList());
    ASSERT_TRUE(editor.quit(shown.first()));
}

TEST(EditorProgram, AnImageAddressHandedToTheEditorOpensAsANewDocument) {
    TestSupport::LocalHttpServer server;
    QImage picture(9, 7, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    server.route("/Shot.png", {png, "image/png"});
    QTemporaryDir dir;
    const QString first = dir.filePath("First.vistproj");
    writeProject(first);
    Editor editor({first});
    ASSERT_TRUE(waitFor([&] { return !windows(editor.pid(), "First").isEmpty(); }));
    // The running editor answers its bus before the second start hands the address over: a
    // launch still busy with its helper would let the hand-over's wait run out.
    ASSERT_TRUE(waitFor([] {
        return !ProcessPresence::versionOf(
                    QString::fromLatin1(VistrelProcesses::kEditor.identifier))
                    .isEmpty();
    }));
    // What the desktop runs for an address the editor opens: the program with the address.
    Editor later({server.url("/Shot.png").toString()});
    ASSERT_TRUE(later.process().waitForFinished(15000));
    EXPECT_EQ(later.process().exitCode(), 0);
    ASSERT_TRUE(waitFor([&] { return server.requestCount("/Shot.png") == 1; }));
    // The downloaded image is the new, selected document: the window shows it (titled with
    // its dated name), not the project.
    static const QRegularExpression dated(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}$"));
    QList<quint32> shown;
    ASSERT_TRUE(waitFor([&] {
        shown = windows(editor.pid());
        return shown.size() == 1 &&
               dated
                   .match(QString::fromUtf8(
                              TestSupport::runTool(
                                  "xdotool", {"getwindowname", QString::number(shown.first())}))
                              .trimmed())
                   .hasMatch();
    }));
    ASSERT_TRUE(editor.quit(shown.first()));
}

// The project of the autosave folder whose capture came from `address`; empty when none.
static QString captureProjectOf(const QUrl& address) {
    const QDir autosave(AutoSaveDirectoryHelper::defaultAutoSaveDirectory());
    for (const QString& name : autosave.entryList({QStringLiteral("*.vistproj")}, QDir::Files)) {
        const auto metadata = CaptureMetadata::fromFile(autosave.filePath(name));
        if (metadata && metadata->webURL() == address.toString(QUrl::FullyEncoded))
            return autosave.filePath(name);
    }
    return {};
}

TEST(EditorProgram, AWebAddressOpensThePageAsACaptureAndOneArrivingMeanwhileIsIgnored) {
    // A 200 x 100 block at the top left of a page of another colour.
    const QByteArray page = "<!DOCTYPE html><html><body style=\"margin:0;background:#c83c28\">"
                            "<div style=\"width:200px;height:100px;background:#2850c8\"></div>"
                            "</body></html>";
    TestSupport::LocalHttpServer server;
    TestSupport::LocalHttpServer::Response held{page};
    // Held at its first read, so the next address surely arrives while the capture runs.
    held.kind = TestSupport::LocalHttpServer::Response::Kind::Held;
    server.route("/page.html", held);
    server.route("/meanwhile.html", {page});
    server.route("/after.html", {page});
    // What the desktop runs for an address the editor opens: the program with the address,
    // which starts the editor or hands the address to the one running.
    Editor editor({server.url("/page.html").toString()});
    ASSERT_TRUE(waitFor([&] { return server.requestCount("/page.html") == 1; }));
    const auto handOver = [&](const char* path) {
        Editor later({server.url(QString::fromLatin1(path)).toString()});
        ASSERT_TRUE(later.process().waitForFinished(15000));
        EXPECT_EQ(later.process().exitCode(), 0) << path;
    };
    handOver("/meanwhile.html");
    server.release("/page.html");
    QString project;
    ASSERT_TRUE(waitFor([&] {
        project = captureProjectOf(server.url("/page.html"));
        return !project.isEmpty();
    })) << "the page never opened as a capture";
    // One address after it: had the one that came meanwhile been queued, it would run first.
    handOver("/after.html");
    ASSERT_TRUE(waitFor([&] { return !captureProjectOf(server.url("/after.html")).isEmpty(); }));
    EXPECT_EQ(server.requestCount("/meanwhile.html"), 0);
    EXPECT_EQ(captureProjectOf(server.url("/meanwhile.html")), QString());

    // The capture shows the page: the block over the page's ground, the web view's width.
    const auto read = readProject(project);
    ASSERT_NE(read, nullptr);
    Platform::Error error;
    const QImage shot = QImage::fromData(
        read->dataOfType(QString::fromLatin1(DocumentFileTypes::kPNGType), &error));
    ASSERT_FALSE(shot.isNull()) << error.message.toStdString();
    EXPECT_EQ(shot.width(), 1024);
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                   std::abs(a.blue() - b.blue()) <=
               12;
    };
    EXPECT_TRUE(near(shot.pixelColor(100, 50), QColor(0x28, 0x50, 0xc8)))
        << shot.pixelColor(100, 50).name().toStdString();
    EXPECT_TRUE(near(shot.pixelColor(600, 300), QColor(0xc8, 0x3c, 0x28)))
        << shot.pixelColor(600, 300).name().toStdString();
    EXPECT_TRUE(near(shot.pixelColor(100, 150), QColor(0xc8, 0x3c, 0x28)))
        << shot.pixelColor(100, 150).name().toStdString();

    const QList<quint32> shown = windows(editor.pid());
    ASSERT_FALSE(shown.isEmpty());
    ASSERT_TRUE(editor.quit(shown.first()));
    QFile::remove(project);
    QFile::remove(captureProjectOf(server.url("/after.html")));
}

TEST(EditorProgram, AStartMovesWhatTheFormerSpellingOfItsIdentifierLeft) {
    const QString former = QLatin1String(IdentifierSpellingUpgrader::kFormerIdentifier);
    const QString current = Platform::Bundle::main().identifier();
    const QString oldPreferences = Platform::Paths::configHome() + "/" + former + ".plist";
    const QString oldCaches = Platform::Paths::cacheHome() + "/" + former;
    TestSupport::writeFile(oldPreferences, Platform::PropertyList::serialize(
                                               QVariantMap{{"formerSpellingProbe", "kept"}},
                                               Platform::PropertyListFormat::Xml));
    ASSERT_TRUE(QDir().mkpath(oldCaches + "/Probe"));
    TestSupport::writeFile(oldCaches + "/Probe/probe.txt", "probe");
    QTemporaryDir dir;
    const QString first = dir.filePath("First.vistproj");
    writeProject(first);
    Editor editor({first});
    QList<quint32> shown;
    ASSERT_TRUE(waitFor([&] {
        shown = windows(editor.pid(), "First");
        return !shown.isEmpty();
    }));
    ASSERT_TRUE(editor.quit(shown.first()));

    EXPECT_FALSE(QFileInfo::exists(oldPreferences));
    EXPECT_FALSE(QFileInfo::exists(oldCaches));
    Platform::UserDefaults own(Platform::UserDefaults::standardPath());
    EXPECT_EQ(own.stringForKey("formerSpellingProbe"), "kept");
    EXPECT_EQ(
        TestSupport::readFile(Platform::Paths::cacheHome() + "/" + current + "/Probe/probe.txt"),
        "probe");
}

TEST(EditorProgram, AProjectThatCannotBeWrittenIsTitledViewOnlyAndLeftAsItIs) {
    // The sandbox's temporary folders may be on tmpfs, which has no immutable flag; the build
    // tree is a real disk. Running as root ignores the file's mode, not the flag.
    const QString folder = QStringLiteral(EDITOR_SCRATCH_DIR) + QStringLiteral("/view-only-") +
                           QString::number(QCoreApplication::applicationPid());
    QDir().mkpath(folder);
    const QString project = folder + QStringLiteral("/Locked.vistproj");
    writeProject(project);
    QFile::setPermissions(project, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    chattr(QStringLiteral("+i"), project);
    struct Unlock {
        QString folder;
        QString project;
        ~Unlock() {
            chattr(QStringLiteral("-i"), project);
            QDir(folder).removeRecursively();
        }
    } unlock{folder, project};
    if (QFileInfo(project).isWritable())
        GTEST_SKIP() << "neither the mode nor chattr +i keeps this user from writing the file";
    const QByteArray before = digest(project);
    Editor editor({project});
    QList<quint32> found;
    ASSERT_TRUE(waitFor([&] {
        found = windows(editor.pid(), "Locked (view only)");
        return !found.isEmpty();
    }));
    EXPECT_EQ(windows(editor.pid()).size(), 1);
    ASSERT_TRUE(editor.quit(found.first()));
    EXPECT_EQ(digest(project), before);
}

TEST(EditorProgram, QuittingWritesAnEditedProjectOfTheAutosaveFolder) {
    // A project in the autosave folder is one the editor writes itself; zooming in turns its
    // stored zoom-to-fit off, which is a change of the project. The Quit key and a SIGTERM
    // (a session ending) both write it.
    for (const bool bySignal : {false, true}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "Quit key");
        const QString autosave = AutoSaveDirectoryHelper::defaultAutoSaveDirectory();
        ASSERT_TRUE(QDir().mkpath(autosave));
        const QString project = QDir(autosave).filePath("2026-12-19_10-00-00.vistproj");
        writeProject(project, true);
        const QByteArray before = digest(project);
        Editor editor({project});
        QList<quint32> found;
        ASSERT_TRUE(waitFor([&] {
            found = windows(editor.pid(), "2026-12-19_10-00-00");
            return !found.isEmpty();
        }));
        // The canvas's share of the window, which the zoom enlarges.
        const auto canvasPixels = [&] {
            const QImage shot =
                QGuiApplication::primaryScreen()->grabWindow(found.first()).toImage();
            int count = 0;
            for (int y = 0; y < shot.height(); y += 4)
                for (int x = 0; x < shot.width(); x += 4)
                    count += QColor(shot.pixel(x, y)) == kCanvasColour;
            return count;
        };
        TestSupport::runTool("xdotool",
                             {"windowactivate", "--sync", QString::number(found.first())});
        const int fitted = canvasPixels();
        TestSupport::runTool("xdotool", {"key", "ctrl+plus"});
        if (bySignal) {
            // The key is read from the display's connection, the signal from another channel:
            // the signal waits until the zoom shows.
            ASSERT_TRUE(waitFor([&] { return canvasPixels() > fitted; }))
                << "the zoom never showed";
            ::kill(static_cast<pid_t>(editor.pid()), SIGTERM);
            ASSERT_TRUE(editor.process().waitForFinished(15000));
        } else {
            ASSERT_TRUE(editor.quit(found.first()));
        }
        EXPECT_EQ(editor.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(editor.process().exitCode(), 0);
        EXPECT_NE(digest(project), before) << "the edited project was written at quit";
        auto read = std::make_shared<ImageDocument>();
        Platform::Error error;
        ASSERT_TRUE(read->initWithContentsOfURL(project, DocumentFileTypes::kProjectType, &error))
            << error.message.toStdString();
        EXPECT_FALSE(read->shouldAutoZoomToFit());
        QFile::remove(project);
    }
}

// Closing the window asks whether the helper keeps running; Cancel there keeps the editor.
// Every way of quitting still ends it afterwards: the Quit key answered with Quit, File ▸ Quit,
// and a SIGTERM (a session ending).
TEST(EditorProgram, AfterTheQuitQuestionIsCancelledTheQuitKeyTheMenuAndSigtermStillEndTheEditor) {
    EditorProcess::asksWhetherTheHelperKeepsRunning = true;
    const struct Case {
        const char* name;
        std::function<void(EditorProcess&, quint32)> quit;
    } cases[] = {
        {"the Quit key",
         [](EditorProcess&, quint32 main) { EditorDesktop::keyTo(main, "ctrl+q"); }},
        {"File > Quit",
         [](EditorProcess& editor, quint32 main) {
             chooseFromEditorMenu(editor.pid(), main, "File", "Quit");
         }},
        {"SIGTERM",
         [](EditorProcess& editor, quint32) { ::kill(static_cast<pid_t>(editor.pid()), SIGTERM); }},
    };
    // The question's window: the one the editor shows besides `main`, answered with `button`.
    const auto answer = [](EditorProcess& editor, quint32 main, const QString& button) {
        quint32 question = 0;
        QPoint place;
        const bool found = EditorDesktop::waitFor(
            [&] {
                for (const quint32 id : visibleWindowsOfProcess(editor.pid()))
                    if (id != main)
                        question = id;
                if (!question)
                    return false;
                const auto at =
                    EditorDesktop::placeOfWord(EditorDesktop::screenshotOf(question), button);
                if (at)
                    place = *at;
                return at.has_value();
            },
            std::chrono::seconds(60));
        if (!found)
            return false;
        const QRect shown = EditorDesktop::windowGeometry(question);
        clickOnScreen(shown.topLeft() + place);
        return EditorDesktop::waitFor(
            [&] { return !visibleWindowsOfProcess(editor.pid()).contains(question); });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor editor({});
        quint32 main = EditorDesktop::waitForMainWindow(editor.pid());
        ASSERT_NE(main, 0u);
        ASSERT_TRUE(TestSupport::closeThroughWindowManager(main));
        ASSERT_TRUE(answer(editor, main, QStringLiteral("Cancel"))) << "no question at the close";
        // The window comes back, and the editor still runs.
        ASSERT_TRUE(waitFor([&] {
            main = EditorDesktop::largestWindow(editor.pid());
            return main != 0;
        }));
        EXPECT_EQ(editor.process().state(), QProcess::Running);
        c.quit(editor, main);
        if (std::string(c.name) != "SIGTERM") {
            ASSERT_TRUE(answer(editor, main, QStringLiteral("Quit"))) << "no question at the quit";
        }
        EXPECT_TRUE(editor.process().waitForFinished(20000)) << "the editor did not end";
        EXPECT_EQ(editor.process().exitStatus(), QProcess::NormalExit);
    }
    EditorProcess::asksWhetherTheHelperKeepsRunning = false;
}

TEST(EditorProgram, TheFontMenusBoldTogglesTheSelectedTextsTypefaceByItsMark) {
    QTemporaryDir dir;
    const QString project = dir.filePath("Texts.vistproj");
    {
        QuorbitAnnotations::registerAll();
        QuorbitDocument::registerAll();
        auto document = std::make_shared<ImageDocument>();
        QImage image(QSize(600, 400), QImage::Format_ARGB32_Premultiplied);
        image.fill(kCanvasColour);
        document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(600, 400)));
        document->setCanvasSize(QSizeF(600, 400));
        auto text = std::make_shared<TextGraphic>();
        text->updatePointsForRect({40, 40, 300, 60});
        text->setFontName(QStringLiteral("Liberation Sans"));
        text->setCurrentText(Platform::AttributedString(
            QStringLiteral("Plain words"), text->currentTextAttributesFromGraphicProperties()));
        document->addObject(text);
        Platform::Error error;
        ASSERT_TRUE(document->writeToURL(project, DocumentFileTypes::kProjectType, &error))
            << error.description().toStdString();
    }
    Editor editor({project});
    QList<quint32> found;
    ASSERT_TRUE(waitFor([&] { return !(found = windows(editor.pid(), "Texts")).isEmpty(); }));
    const auto key = [&](const char* keys) {
        TestSupport::runTool("xdotool",
                             {"windowactivate", "--sync", QString::number(found.first())});
        TestSupport::runTool("xdotool", {"key", "--clearmodifiers", QString::fromLatin1(keys)});
    };
    const auto savedFont = [&] {
        saveAndWaitForWrite([&] { key("ctrl+s"); }, project);
        const auto texts = savedObjectsOf<TextGraphic>(project);
        return texts.size() == 1 ? texts.first()->fontName() : QString();
    };
    // The one text selected: Bold is unmarked, so it makes the text bold; marked now, the
    // second Bold takes it off again.
    key("ctrl+a");
    key("ctrl+b");
    EXPECT_TRUE(waitFor([&] { return savedFont() == QLatin1String("Liberation Sans-Bold"); }))
        << savedFont().toStdString();
    key("ctrl+b");
    EXPECT_TRUE(waitFor([&] { return savedFont() == QLatin1String("Liberation Sans"); }))
        << savedFont().toStdString();
    ASSERT_TRUE(editor.quit(found.first()));
}

TEST(EditorProgram, EveryLaunchWindowValueOpensTheEditorWindow) {
    // The capture helper asks for a window with one argument: each request shows the editor,
    // the preference requests the preferences window on their pane as well.
    const struct {
        QString value;
        QString paneWindow;
    } rows[] = {{QStringLiteral("Editor"), {}},
                {QStringLiteral("CapturePreferences"), QStringLiteral("Capture")},
                {QStringLiteral("SharingPreferences p-1"), QStringLiteral("Outputs")},
                {QStringLiteral("CheckForUpdates"), {}},
                {QStringLiteral("Unknown"), {}}};
    for (const auto& row : rows) {
        const QString& value = row.value;
        SCOPED_TRACE(value.toStdString());
        Editor editor({QStringLiteral("-launchWindow ") + value});
        // The editor's windows told apart by name: its own window (titled by the document it
        // starts with) and the pane's.
        const auto nameOf = [](quint32 id) {
            return QString::fromUtf8(
                TestSupport::runTool("xdotool", {"getwindowname", QString::number(id)}).trimmed());
        };
        const auto named = [&](const QString& title) {
            QList<quint32> ids;
            for (quint32 id : windows(editor.pid()))
                if (nameOf(id) == title)
                    ids.append(id);
            return ids;
        };
        QList<quint32> found;
        ASSERT_TRUE(waitFor([&] {
            found.clear();
            for (quint32 id : windows(editor.pid()))
                if (row.paneWindow.isEmpty() || nameOf(id) != row.paneWindow)
                    found.append(id);
            return !found.isEmpty();
        }));
        if (!row.paneWindow.isEmpty()) {
            ASSERT_TRUE(waitFor([&] { return !named(row.paneWindow).isEmpty(); }));
            // The preferences window closes with Escape, leaving the editor's window alone. On
            // a loaded machine the key may come before the window manager made the pane
            // active, so it is given to the pane until the pane goes.
            // A search that meets a window while it is being destroyed can come back empty,
            // so the editor's own window must be seen again before the pane counts as gone.
            EXPECT_TRUE(waitFor([&] {
                const QList<quint32> pane = named(row.paneWindow);
                if (!pane.isEmpty()) {
                    TestSupport::runTool(
                        "xdotool", {"windowactivate", "--sync", QString::number(pane.first())});
                    TestSupport::runTool("xdotool", {"key", "Escape"});
                }
                found = windows(editor.pid());
                return found.size() == 1 && named(row.paneWindow).isEmpty();
            }));
        }
        EXPECT_TRUE(waitFor([&] { return windows(editor.pid()).size() == 1; }));
        ASSERT_TRUE(editor.quit(found.first()));
        EXPECT_EQ(editor.process().exitCode(), 0);
    }
}

TEST(EditorProgram, MinimiseTakesTheWindowAwayAndAnotherStartBringsItBack) {
    Editor editor({});
    QList<quint32> found;
    // The editor's one window, titled by the document it starts with.
    ASSERT_TRUE(waitFor([&] {
        found = windows(editor.pid());
        return !found.isEmpty();
    }));
    TestSupport::runTool("xdotool", {"windowactivate", "--sync", QString::number(found.first())});
    TestSupport::runTool("xdotool", {"key", "ctrl+m"});
    ASSERT_TRUE(waitFor([&] { return windows(editor.pid()).isEmpty(); }))
        << "hiding the application minimises its window";
    EXPECT_EQ(editor.process().state(), QProcess::Running);
    Editor later({});
    ASSERT_TRUE(later.process().waitForFinished(15000));
    EXPECT_EQ(later.process().exitCode(), 0);
    ASSERT_TRUE(waitFor([&] {
        found = windows(editor.pid());
        return !found.isEmpty();
    }));
    ASSERT_TRUE(editor.quit(found.first()));
}

// A file handed to the editor while the capture overlay is up opens, but its window stays off
// the screen until the capture ends: mapped under the overlay it would stand in the window list
// the selection reads, though the frozen screen does not show it, and a click on the window
// beneath it would capture the editor's frame.
TEST(EditorProgram, AFileHandedOverDuringACaptureShowsTheWindowOnlyOnceTheCaptureEnds) {
    QTemporaryDir dir;
    const QString first = dir.filePath("First.vistproj");
    const QString second = dir.filePath("Second.vistproj");
    writeProject(first);
    writeProject(second);
    Editor editor({first}, false, true);
    ASSERT_TRUE(waitFor([&] { return !windows(editor.pid(), "First").isEmpty(); }));
    ASSERT_TRUE(waitFor([] { return ownerPid(VistrelProcesses::kCaptureServer) > 0; }));
    // The overlay: a window of the helper over the whole screen.
    const qint64 helper = ownerPid(VistrelProcesses::kCaptureServer);
    const auto overlayShown = [&] {
        for (const quint32 id : EditorDesktop::visibleWindows(helper))
            if (EditorDesktop::windowGeometry(id) == QRect(0, 0, 1920, 1080))
                return true;
        return false;
    };
    ASSERT_TRUE(waitFor([&] {
        TestSupport::runTool("xdotool", {"key", "super+shift+s"});
        return TestSupport::waitUntil(overlayShown, std::chrono::seconds(1));
    })) << "the capture key opened no overlay";
    ASSERT_TRUE(windows(editor.pid()).isEmpty()) << "the editor stayed on the screen";

    Editor later({second});
    ASSERT_TRUE(later.process().waitForFinished(15000));
    EXPECT_EQ(later.process().exitCode(), 0);
    // The editor has opened the file when it says the window waits, or shows the window.
    ASSERT_TRUE(waitFor([&] {
        return editor.log().contains("waits for its end") || !windows(editor.pid()).isEmpty();
    }));
    EXPECT_TRUE(windows(editor.pid()).isEmpty()) << "the window came during the capture";
    EXPECT_TRUE(overlayShown()) << "the capture ended before its Escape";

    TestSupport::runTool("xdotool", {"key", "Escape"});
    QList<quint32> shown;
    ASSERT_TRUE(waitFor([&] {
        shown = windows(editor.pid(), "Second");
        return !shown.isEmpty();
    })) << "the window never came back";
    ASSERT_TRUE(editor.quit(shown.first()));
}

// The window comes back as the person left it at the last quit: at its place and size, or
// maximised (then over the whole work area again, not at the size it had before).
TEST(EditorProgram, ARestartBringsTheWindowBackAtItsPlaceAndSizeOrMaximised) {
    const struct Case {
        const char* name;
        bool maximise;
    } cases[] = {{"moved and resized", false}, {"maximised", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QRect left;
        {
            Editor editor({});
            const quint32 main = EditorDesktop::waitForMainWindow(editor.pid());
            ASSERT_NE(main, 0u);
            const QRect first = EditorDesktop::windowGeometry(main);
            if (c.maximise) {
                ASSERT_TRUE(TestSupport::maximiseThroughWindowManager(main));
                ASSERT_TRUE(waitFor([&] {
                    return TestSupport::isMaximised(main) &&
                           EditorDesktop::windowGeometry(main).width() > first.width();
                }));
            } else {
                const QString id = QString::number(main);
                TestSupport::runTool("xdotool", {"windowsize", "--sync", id, "900", "640"});
                TestSupport::runTool("xdotool", {"windowmove", "--sync", id, "230", "170"});
                ASSERT_TRUE(waitFor([&] {
                    const QRect now = EditorDesktop::windowGeometry(main);
                    return now.size() == QSize(900, 640) && now.topLeft() != first.topLeft();
                })) << "the window manager never moved the window";
            }
            left = EditorDesktop::windowGeometry(main);
            ASSERT_TRUE(editor.quit(main));
        }
        Editor again({});
        const quint32 main = EditorDesktop::waitForMainWindow(again.pid());
        ASSERT_NE(main, 0u);
        EXPECT_TRUE(waitFor([&] { return EditorDesktop::windowGeometry(main) == left; }))
            << "left at " << left.x() << "," << left.y() << " " << left.width() << " × "
            << left.height();
        EXPECT_EQ(TestSupport::isMaximised(main), c.maximise);
        ASSERT_TRUE(again.quit(main));
    }
}

namespace {

// The remote ends of the process's internet sockets that lead outside this machine, as
// "tcp 5DB8D822:01BB" (the kernel's own notation); loopback ends and unconnected sockets are
// left out.
QStringList outsideRemoteEnds(qint64 pid) {
    QSet<QString> inodes;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
        const QString target =
            fd.symLinkTarget().isEmpty() ? QFile::symLinkTarget(fd.filePath()) : fd.symLinkTarget();
        const QString name = QFileInfo(target).fileName();
        if (name.startsWith(QStringLiteral("socket:[")))
            inodes << name.mid(8, name.size() - 9);
    }
    QStringList outside;
    for (const char* table : {"tcp", "tcp6", "udp", "udp6"}) {
        QFile file(QStringLiteral("/proc/%1/net/%2").arg(pid).arg(QLatin1String(table)));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines[i].simplified().split(' ');
            if (fields.size() < 10 || !inodes.contains(QString::fromLatin1(fields[9])))
                continue;
            const QByteArray address = fields[2].split(':').value(0);
            const bool none = address.count('0') == address.size();
            // IPv4 127/8 in the kernel's byte order, ::1, and 127/8 mapped into IPv6.
            const bool loopback =
                (address.size() == 8 && address.endsWith("7F")) ||
                address == "00000000000000000000000001000000" ||
                (address.size() == 32 && address.startsWith("0000000000000000FFFF0000") &&
                 address.endsWith("7F"));
            if (!none && !loopback)
                outside << QStringLiteral("%1 %2").arg(QLatin1String(table),
                                                       QString::fromLatin1(fields[2]));
        }
    }
    return outside;
}

} // namespace

// The editor reads its update feed a second after every start. Under the test sandbox only
// this machine's addresses may be reached, so that read fails at once, and no socket of the
// editor leads outside while it starts and reads.
TEST(EditorProgram, UnderTheTestSandboxTheStartedEditorOpensNoConnectionOutsideThisMachine) {
    ASSERT_EQ(qgetenv("VISTREL_REACHABLE_HOSTS"), QByteArray("127.0.0.1,localhost,::1"));
    answerKeepHelperRunningQuestionForTheEditor(true);
    answerUsageDataQuestionForTheEditor();
    QProcess editor;
    editor.setProgram(EditorProcess::path());
    editor.setProcessChannelMode(QProcess::SeparateChannels);
    editor.start();
    ASSERT_TRUE(editor.waitForStarted());
    QByteArray log;
    QStringList outside;
    const bool read = waitFor([&] {
        log += editor.readAllStandardError();
        outside += outsideRemoteEnds(editor.processId());
        return log.contains("The upgrade check did not read the feed");
    });
    EXPECT_TRUE(read) << log.toStdString();
    EXPECT_TRUE(log.contains("The upgrade check reads the feed at https://")) << log.toStdString();
    EXPECT_TRUE(log.contains("is on a host this process may not reach")) << log.toStdString();
    // Watched a little longer: the result does not hang on how long, only on what is seen.
    TestSupport::waitUntil(
        [&] {
            outside += outsideRemoteEnds(editor.processId());
            return false;
        },
        std::chrono::seconds(2));
    EXPECT_TRUE(outside.isEmpty()) << outside.join(", ").toStdString();
    editor.kill();
    editor.waitForFinished(5000);
}
