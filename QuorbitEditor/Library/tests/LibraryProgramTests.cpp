// The library in the built editor under the test desktop: what Ctrl+L shows of a seeded
// library folder, a search narrowing it, a file copied in from outside appearing, and a
// double click opening a capture.
#include "Common/CaptureInfo/CaptureMetadata.h"
#include "Common/VistrelCommon/Files/FileTextAttributes.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/URLTagging.h"

#include "QuorbitEditor/Document/MediaDocument.h"
#include "QuorbitEditor/Sharing/BatchExporter.h"
#include "TestSupport/FakeNotifications.h"
#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

namespace {

using namespace EditorDesktop;

const QColor kRed(210, 40, 40);
const QColor kBlue(40, 70, 210);
const QColor kGreen(40, 170, 60);

void writePicture(const QString& path, const QColor& colour) {
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path));
}

bool near(QRgb pixel, const QColor& colour) {
    return std::abs(qRed(pixel) - colour.red()) < 8 &&
           std::abs(qGreen(pixel) - colour.green()) < 8 &&
           std::abs(qBlue(pixel) - colour.blue()) < 8;
}

// Where a colour shows in a picture: how many pixels and their centre.
struct Patch {
    int count = 0;
    QPoint centre;
};

Patch patchOf(const QImage& picture, const QColor& colour) {
    Patch patch;
    qint64 x = 0, y = 0;
    for (int row = 0; row < picture.height(); ++row)
        for (int column = 0; column < picture.width(); ++column)
            if (near(picture.pixel(column, row), colour)) {
                ++patch.count;
                x += column;
                y += row;
            }
    if (patch.count)
        patch.centre = QPoint(int(x / patch.count), int(y / patch.count));
    return patch;
}

// A thumbnail of a cell is a few thousand pixels of its capture's colour.
bool shows(const QColor& colour) {
    return patchOf(screenshot(), colour).count > 2000;
}

TEST(LibraryProgram, ShowsTheFolderSearchesFollowsTheFolderAndOpensACapture) {
    ASSERT_TRUE(AutoSaveDirectoryHelper::createAutoSaveDirectory());
    const QDir library(AutoSaveDirectoryHelper::autoSaveDirectory());
    writePicture(library.filePath(QStringLiteral("Red sunset.png")), kRed);
    writePicture(library.filePath(QStringLiteral("Blue ocean.png")), kBlue);
    QTemporaryDir outside;
    const QString start = outside.filePath(QStringLiteral("Start.vistproj"));
    ASSERT_EQ(writePlainProject(start, QSize(400, 300), QColor(250, 250, 250)), QString());
    // The web browser the desktop's opener hands pages to: it notes what it was given.
    TestSupport::TemporaryFolder tools;
    const QString browser = tools.file(QStringLiteral("browser"));
    const QString opened = tools.file(QStringLiteral("opened"));
    TestSupport::writeFile(
        browser, QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(opened).toLocal8Bit());
    QFile::setPermissions(browser, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TestSupport::openWebAddressesWith(tools, browser);

    EditorProcess editor({start});
    const quint32 window = waitForWindowNamed(editor.pid(), QStringLiteral("Start"));
    ASSERT_NE(window, 0u);
    keyTo(window, QStringLiteral("ctrl+l"));
    ASSERT_TRUE(waitFor([&] { return windowName(window) == QStringLiteral("Vistrel Library"); }));
    ASSERT_TRUE(waitFor([] { return shows(kRed) && shows(kBlue); })) << "both captures in the grid";
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    screenshotOf(window).save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/library-light.png"));
    {
        // The type rows' counts sit on badges: patches of the text colour at half opacity at
        // the right end of the filter column (the first 200 pixels of the page).
        const QImage page = screenshotOf(window);
        const QColor ground = page.pixelColor(100, 400);
        const QColor ink(38, 41, 46);
        const QColor badge((ink.red() + ground.red()) / 2, (ink.green() + ground.green()) / 2,
                           (ink.blue() + ground.blue()) / 2);
        int badgePixels = 0;
        for (int y = 40; y < 260; ++y)
            for (int x = 140; x < 200; ++x)
                badgePixels += near(page.pixel(x, y), badge);
        EXPECT_GT(badgePixels, 300) << "the count badges";
    }

    // The bottom bar's help button, 12 from the bar's left end and 18 wide, opens the help:
    // online through the redirect service, offline the help document.
    {
        const QRect frame = windowGeometry(window);
        clickOnScreen(QPoint(frame.left() + 8 + 12 + 9, frame.bottom() - 15));
        QString page;
        ASSERT_TRUE(waitFor([&] {
            QFile log(opened);
            return log.open(QIODevice::ReadOnly) &&
                   !(page = QString::fromUtf8(log.readAll()).trimmed()).isEmpty();
        })) << "no page opened";
        EXPECT_TRUE(page.contains(QStringLiteral("HELP_VISTRELMAIN")) ||
                    page.contains(QStringLiteral("VistrelHelpOffline.pdf")))
            << page.toStdString();
    }

    // Search: the field takes the text typed after Ctrl+F.
    keyTo(window, QStringLiteral("ctrl+f"));
    TestSupport::runTool("xdotool", {"type", "--delay", "40", "ocean"});
    ASSERT_TRUE(waitFor([] { return !shows(kRed) && shows(kBlue); }))
        << "the search leaves the ocean";
    TestSupport::runTool("xdotool", {"key", "--delay", "40", "BackSpace", "BackSpace", "BackSpace",
                                     "BackSpace", "BackSpace"});
    ASSERT_TRUE(waitFor([] { return shows(kRed) && shows(kBlue); })) << "an empty search shows all";

    // A file copied in from outside appears without any action in the editor.
    const QString green = outside.filePath(QStringLiteral("Green field.png"));
    writePicture(green, kGreen);
    ASSERT_TRUE(QFile::copy(green, library.filePath(QStringLiteral("Green field.png"))));
    ASSERT_TRUE(waitFor([] { return shows(kGreen); })) << "the new file's cell";

    // Renamed from outside (mv): the cell takes the new name.
    ASSERT_TRUE(QFile::rename(library.filePath(QStringLiteral("Green field.png")),
                              library.filePath(QStringLiteral("Meadow.png"))));
    ASSERT_TRUE(waitFor([] {
        const QImage shot = screenshot();
        const Patch cell = patchOf(shot, kGreen);
        // The title is written under the thumbnail.
        const QRect title(cell.centre.x() - 90, cell.centre.y() + 82, 180, 36);
        return cell.count > 2000 &&
               recognisedText(shot.copy(title)).contains(QStringLiteral("Meadow"));
    })) << "the renamed cell";

    // Delete, answered "Delete" (the default button): the file goes to the trash.
    const Patch red = patchOf(screenshot(), kRed);
    clickOnScreen(red.centre);
    TestSupport::runTool("xdotool", {"key", "Delete"});
    quint32 alert = 0;
    ASSERT_TRUE(waitFor([&] {
        for (quint32 id : visibleWindows(editor.pid()))
            if (id != window)
                alert = id;
        return alert != 0;
    })) << "the delete warning";
    keyTo(alert, QStringLiteral("Return"));
    const QString trashed =
        QDir(Platform::FileSystem::trashFilesFolder()).filePath(QStringLiteral("Red sunset.png"));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(trashed); })) << trashed.toStdString();
    EXPECT_FALSE(QFile::exists(library.filePath(QStringLiteral("Red sunset.png"))));
    ASSERT_TRUE(waitFor([] { return !shows(kRed) && shows(kBlue) && shows(kGreen); }));

    // A double click opens the capture in the editor.
    const Patch blue = patchOf(screenshot(), kBlue);
    ASSERT_GT(blue.count, 2000);
    TestSupport::runTool("xdotool", {"mousemove", "--sync", QString::number(blue.centre.x()),
                                     QString::number(blue.centre.y())});
    TestSupport::runTool("xdotool", {"click", "--repeat", "2", "--delay", "60", "1"});
    ASSERT_TRUE(waitFor([&] { return windowName(window).contains(QStringLiteral("Blue ocean")); }))
        << windowName(window).toStdString();
    EXPECT_TRUE(editor.quit(window));
}

void clickAt(const QPoint& place, int button = 1) {
    TestSupport::runTool(
        "xdotool", {"mousemove", "--sync", QString::number(place.x()), QString::number(place.y())});
    TestSupport::runTool("xdotool", {"click", QString::number(button)});
}

// A window of the editor other than `main` (a pop-over or an alert), or 0.
quint32 otherWindow(qint64 pid, quint32 main) {
    for (quint32 id : visibleWindows(pid))
        if (id != main)
            return id;
    return 0;
}

TEST(LibraryProgram, TagsFromTheBottomBarFilterTheLibraryAndStarsMarkFavourites) {
    ASSERT_TRUE(AutoSaveDirectoryHelper::createAutoSaveDirectory());
    const QDir library(AutoSaveDirectoryHelper::autoSaveDirectory());
    const QString receipt = library.filePath(QStringLiteral("Receipt.png"));
    const QString ocean = library.filePath(QStringLiteral("Blue ocean.png"));
    writePicture(receipt, kRed);
    writePicture(ocean, kBlue);
    ASSERT_TRUE(URLTagging::setTags(ocean, {QStringLiteral("Sea")}));
    QTemporaryDir outside;
    const QString start = outside.filePath(QStringLiteral("Start.vistproj"));
    ASSERT_EQ(writePlainProject(start, QSize(400, 300), QColor(250, 250, 250)), QString());
    // In the dark theme: every part of the library follows it.
    {
        Platform::UserDefaults defaults(Platform::UserDefaults::standardPath());
        defaults.setInteger(1, QStringLiteral("editorThemeMode402"));
        defaults.synchronize();
    }

    EditorProcess editor({start});
    const quint32 window = waitForWindowNamed(editor.pid(), QStringLiteral("Start"));
    ASSERT_NE(window, 0u);
    keyTo(window, QStringLiteral("ctrl+l"));
    ASSERT_TRUE(waitFor([] { return shows(kRed) && shows(kBlue); }));

    // The receipt selected, then the bottom bar's Tags: a pop-over to type a name into.
    clickOnScreen(patchOf(screenshot(), kRed).centre);
    const QRect frame = windowGeometry(window);
    const QRect bar(frame.left(), frame.bottom() - 40, frame.width() / 3, 41);
    std::optional<QPoint> tags;
    ASSERT_TRUE(waitFor([&] {
        return (tags = placeOfWord(screenshot().copy(bar), QStringLiteral("Tags"))).has_value();
    })) << "the bottom bar's Tags button";
    clickAt(bar.topLeft() + *tags);
    quint32 popover = 0;
    ASSERT_TRUE(waitFor([&] { return (popover = otherWindow(editor.pid(), window)) != 0; }))
        << "the tag pop-over";
    TestSupport::runTool("xdotool", {"type", "--delay", "40", "Receipts"});
    // Closing it (Escape) applies what it holds.
    TestSupport::runTool("xdotool", {"key", "Escape"});
    ASSERT_TRUE(waitFor([&] {
        return URLTagging::tags(receipt) == QStringList{QStringLiteral("Receipts")};
    })) << URLTagging::tags(receipt).join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(URLTagging::tags(ocean), QStringList{QStringLiteral("Sea")});

    // The Tags section lists it; choosing the row leaves the one cell.
    const QRect column(frame.left(), frame.top(), 210, frame.height() - 40);
    // The Tags section starts closed: a click on its title opens it.
    std::optional<QPoint> section;
    ASSERT_TRUE(waitFor([&] {
        return (section = placeOfWord(screenshot().copy(column), QStringLiteral("Tags")))
            .has_value();
    })) << recognisedText(screenshot().copy(column)).toStdString();
    clickAt(column.topLeft() + *section);
    std::optional<QPoint> row;
    std::optional<QPoint> sea;
    ASSERT_TRUE(waitFor([&] {
        const QImage shot = screenshot().copy(column);
        return (row = placeOfWord(shot, QStringLiteral("Receipts"))).has_value() &&
               (sea = placeOfWord(shot, QStringLiteral("Sea"))).has_value();
    })) << recognisedText(screenshot().copy(column)).toStdString();
    clickAt(column.topLeft() + *row);
    ASSERT_TRUE(waitFor([] { return shows(kRed) && !shows(kBlue); })) << "only the tagged capture";
    // Ctrl adds a second tag to the filter: no capture carries both.
    TestSupport::runTool("xdotool", {"keydown", "ctrl"});
    clickAt(column.topLeft() + *sea);
    TestSupport::runTool("xdotool", {"keyup", "ctrl"});
    ASSERT_TRUE(waitFor([] { return !shows(kRed) && !shows(kBlue); }))
        << "the captures carrying both tags: none";
    // A plain click chooses the one tag again.
    clickAt(column.topLeft() + *sea);
    ASSERT_TRUE(waitFor([] { return !shows(kRed) && shows(kBlue); }))
        << "only the capture tagged Sea";

    // Back to all files; the star of the ocean's cell, under the pointer, makes it a favourite.
    std::optional<QPoint> allFiles;
    ASSERT_TRUE(waitFor([&] {
        return (allFiles = placeOfWord(screenshot().copy(column), QStringLiteral("Files")))
            .has_value();
    }));
    clickAt(column.topLeft() + *allFiles);
    ASSERT_TRUE(waitFor([] { return shows(kRed) && shows(kBlue); }));
    const QImage shot = screenshot();
    const Patch blue = patchOf(shot, kBlue);
    // The thumbnail of a 300 x 200 picture fills its square's width; the star sits in the
    // square's top-right corner, above the picture.
    const int side = 160;
    const QPoint star(blue.centre.x() + side / 2 - 12, blue.centre.y() - side / 2 + 12);
    TestSupport::runTool("xdotool", {"mousemove", "--sync", QString::number(star.x() - 30),
                                     QString::number(star.y() + 30)});
    clickAt(star);
    ASSERT_TRUE(waitFor([&] {
        return URLTagging::tags(ocean) == QStringList({"Sea", "Vistrel Favorites"});
    })) << URLTagging::tags(ocean).join(QLatin1Char(',')).toStdString();

    // Get Info (Ctrl+I) of the selected capture shows its kind and byte count.
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    {
        // Dark: the filter column, the grid and the bottom bar have no light ground left.
        const QImage dark = screenshotOf(window);
        dark.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/library-dark.png"));
        int light = 0;
        for (const QPoint& p :
             {QPoint(100, dark.height() / 2), QPoint(dark.width() / 2, dark.height() - 60),
              QPoint(dark.width() - 40, dark.height() / 2),
              QPoint(dark.width() / 2, dark.height() - 8)})
            light += qGray(dark.pixel(p)) > 160;
        EXPECT_EQ(light, 0) << "a light ground in the dark theme";
    }

    const Patch cell = patchOf(screenshot(), kRed);
    clickOnScreen(cell.centre);
    keyTo(window, QStringLiteral("ctrl+i"));
    quint32 info = 0;
    ASSERT_TRUE(waitFor([&] { return (info = otherWindow(editor.pid(), window)) != 0; }))
        << "the Get Info pop-over";
    {
        // Beside the cell's right side, not over it.
        const QRect beside = windowGeometry(info);
        EXPECT_GT(beside.left(), cell.centre.x() + 50) << beside.left() << " " << cell.centre.x();
        EXPECT_TRUE(beside.top() < cell.centre.y() && cell.centre.y() < beside.bottom());
    }
    ASSERT_TRUE(waitFor([&] {
        const QString text = recognisedText(screenshotOf(info));
        return text.contains(QStringLiteral("bytes")) &&
               text.contains(QStringLiteral("Receipt.png"));
    })) << recognisedText(screenshotOf(info)).toStdString();
    TestSupport::runTool("xdotool", {"key", "Escape"});
    ASSERT_TRUE(waitFor([&] { return otherWindow(editor.pid(), window) == 0; }))
        << "Get Info closed";

    // Space: the preview window shows the selected capture, larger than its cell.
    const int cellPixels = patchOf(screenshot(), kRed).count;
    keyTo(window, QStringLiteral("space"));
    quint32 preview = 0;
    ASSERT_TRUE(waitFor([&] {
        preview = otherWindow(editor.pid(), window);
        return preview != 0 && patchOf(screenshotOf(preview), kRed).count > cellPixels;
    })) << "the preview window";
    keyTo(window, QStringLiteral("space"));
    ASSERT_TRUE(waitFor([&] { return otherWindow(editor.pid(), window) == 0; }))
        << "the preview closed";
    EXPECT_TRUE(editor.quit(window));
}

TEST(LibraryProgram, APictureDraggedInBecomesAProjectAndACellDraggedOutDeliversItsFile) {
    ASSERT_TRUE(AutoSaveDirectoryHelper::createAutoSaveDirectory());
    const QDir library(AutoSaveDirectoryHelper::autoSaveDirectory());
    for (const QString& name : library.entryList(QDir::Files))
        QFile::remove(library.filePath(name));
    const QString green = library.filePath(QStringLiteral("Green field.png"));
    writePicture(green, kGreen);
    QTemporaryDir outside;
    const QString start = outside.filePath(QStringLiteral("Start.vistproj"));
    ASSERT_EQ(writePlainProject(start, QSize(400, 300), QColor(250, 250, 250)), QString());
    const QString orangePath = outside.filePath(QStringLiteral("Orange.png"));
    const QColor orange(255, 128, 0);
    writePicture(orangePath, orange);

    EditorProcess editor({start});
    const quint32 window = waitForWindowNamed(editor.pid(), QStringLiteral("Start"));
    ASSERT_NE(window, 0u);
    TestSupport::runTool("xdotool", {"windowmove", QString::number(window), "0", "0"});
    keyTo(window, QStringLiteral("ctrl+l"));
    ASSERT_TRUE(waitFor([] { return shows(kGreen); }));
    const QRect frame = windowGeometry(window);

    // From another program onto the grid: the picture joins the library as a project, and
    // its cell shows.
    TestSupport::PatternWindowProcess source({QStringLiteral("--geometry"),
                                              QStringLiteral("200x150+1400+100"),
                                              QStringLiteral("--drag-file"), orangePath});
    ASSERT_TRUE(source.waitUntilShown());
    const QString project = library.filePath(QStringLiteral("Orange.vistproj"));
    bool arrived = false;
    for (int attempt = 0; attempt < 3 && !arrived; ++attempt) {
        dragAcross({1500, 175}, frame.center());
        arrived =
            TestSupport::waitUntil([&] { return QFile::exists(project); }, std::chrono::seconds(5));
    }
    ASSERT_TRUE(arrived) << library.entryList(QDir::Files).join(", ").toStdString();
    EXPECT_TRUE(QFile::exists(orangePath)) << "the dragged file stays where it was";
    ASSERT_TRUE(waitFor([&] { return patchOf(screenshotOf(window), orange).count > 2000; }))
        << "its cell";

    // A cell dragged out to another program delivers its file.
    TestSupport::PatternWindowProcess target({QStringLiteral("--geometry"),
                                              QStringLiteral("300x200+1400+600"),
                                              QStringLiteral("--drop-target")});
    ASSERT_TRUE(target.waitUntilShown());
    bool delivered = false;
    for (int attempt = 0; attempt < 3 && !delivered; ++attempt) {
        dragAcross(patchOf(screenshot(), kGreen).centre, {1550, 700});
        delivered = TestSupport::waitUntil(
            [&] { return target.output().contains(QByteArray("dropped ") + green.toLocal8Bit()); },
            std::chrono::seconds(5));
    }
    EXPECT_TRUE(delivered) << target.output().toStdString();
    EXPECT_TRUE(editor.quit(window));
}

// The sort control's buttons: a click on "Name" puts A first, a second click Z first, and the
// control's menu takes a button away.
TEST(LibraryProgram, TheSortButtonsOrderTheGridAndTheirMenuHidesOne) {
    ASSERT_TRUE(AutoSaveDirectoryHelper::createAutoSaveDirectory());
    const QDir library(AutoSaveDirectoryHelper::autoSaveDirectory());
    for (const QString& name : library.entryList(QDir::Files))
        QFile::remove(library.filePath(name));
    writePicture(library.filePath(QStringLiteral("Alpha.png")), kBlue);
    writePicture(library.filePath(QStringLiteral("Zulu.png")), kRed);
    {
        // Alpha is the older: by date the red Zulu comes first.
        QFile alpha(library.filePath(QStringLiteral("Alpha.png")));
        ASSERT_TRUE(alpha.open(QIODevice::ReadWrite));
        ASSERT_TRUE(alpha.setFileTime(QDateTime::currentDateTime().addSecs(-600),
                                      QFileDevice::FileModificationTime));
    }
    // Alpha's text is German; Zulu's language is not known.
    URLVistrelCommon1::setMetadataStringValue(
        library.filePath(QStringLiteral("Alpha.png")), QStringLiteral("de"),
        QString::fromLatin1(CaptureMetadata::kLanguageCodeAttribute));
    QTemporaryDir outside;
    const QString start = outside.filePath(QStringLiteral("Start.vistproj"));
    ASSERT_EQ(writePlainProject(start, QSize(400, 300), QColor(250, 250, 250)), QString());

    EditorProcess editor({start});
    const quint32 window = waitForWindowNamed(editor.pid(), QStringLiteral("Start"));
    ASSERT_NE(window, 0u);
    keyTo(window, QStringLiteral("ctrl+l"));
    const auto redFirst = [] {
        const QImage shot = screenshot();
        const Patch red = patchOf(shot, kRed), blue = patchOf(shot, kBlue);
        // In reading order: groups by name put each cell on a row of its own.
        const auto before = [](QPoint a, QPoint b) {
            return a.y() < b.y() - 20 || (std::abs(a.y() - b.y()) <= 20 && a.x() < b.x());
        };
        return red.count > 2000 && blue.count > 2000
                   ? std::optional<bool>(before(red.centre, blue.centre))
                   : std::nullopt;
    };
    ASSERT_TRUE(waitFor([&] { return redFirst() == true; })) << "newest first by date";
    const QRect frame = windowGeometry(window);
    std::optional<QPoint> name;
    ASSERT_TRUE(waitFor([&] {
        return (name = placeOfWord(screenshotOf(window), QStringLiteral("Name"))).has_value();
    })) << "the Name button";
    ASSERT_TRUE(placeOfWord(screenshotOf(window), QStringLiteral("Size"))) << "the Size button";
    clickOnScreen(frame.topLeft() + *name);
    ASSERT_TRUE(waitFor([&] { return redFirst() == false; })) << "A to Z";
    clickOnScreen(frame.topLeft() + *name);
    ASSERT_TRUE(waitFor([&] { return redFirst() == true; })) << "a second click turns the order";

    // The control's own menu: "Size" switched off leaves the control without it.
    TestSupport::runTool("xdotool",
                         {"mousemove", "--sync", QString::number(frame.left() + name->x()),
                          QString::number(frame.top() + name->y())});
    TestSupport::runTool("xdotool", {"click", "3"});
    quint32 menu = 0;
    ASSERT_TRUE(waitFor([&] { return (menu = otherWindow(editor.pid(), window)) != 0; }))
        << "the control's menu";
    std::optional<QPoint> size;
    ASSERT_TRUE(waitFor([&] {
        return (size = placeOfWord(screenshotOf(menu), QStringLiteral("Size"))).has_value();
    }));
    clickOnScreen(windowGeometry(menu).topLeft() + *size);
    ASSERT_TRUE(waitFor([&] {
        return otherWindow(editor.pid(), window) == 0 &&
               !placeOfWord(screenshotOf(window), QStringLiteral("Size")) &&
               placeOfWord(screenshotOf(window), QStringLiteral("Modified"));
    })) << "the Size button is gone";

    // "Language" switched on through the same menu groups the captures under language names.
    TestSupport::runTool("xdotool",
                         {"mousemove", "--sync", QString::number(frame.left() + name->x()),
                          QString::number(frame.top() + name->y())});
    TestSupport::runTool("xdotool", {"click", "3"});
    ASSERT_TRUE(waitFor([&] { return (menu = otherWindow(editor.pid(), window)) != 0; }))
        << "the control's menu";
    std::optional<QPoint> language;
    ASSERT_TRUE(waitFor([&] {
        return (language = placeOfWord(screenshotOf(menu), QStringLiteral("Language"))).has_value();
    }));
    clickOnScreen(windowGeometry(menu).topLeft() + *language);
    ASSERT_TRUE(waitFor([&] {
        return otherWindow(editor.pid(), window) == 0 &&
               (language = placeOfWord(screenshotOf(window), QStringLiteral("Language")))
                   .has_value();
    })) << "the Language button";
    clickOnScreen(frame.topLeft() + *language);
    ASSERT_TRUE(waitFor([&] {
        return placeOfWord(screenshotOf(window), QStringLiteral("German")).has_value();
    })) << recognisedText(screenshotOf(window)).toStdString();
    EXPECT_TRUE(editor.quit(window));
}

// A cell's Rename..., a new name typed and Return, as a person renames, in both looks: the
// file takes the name, its extension kept.
TEST(LibraryProgram, RenameFromACellsMenuTakesTheNameTypedWhenReturnIsPressed) {
    ASSERT_TRUE(AutoSaveDirectoryHelper::createAutoSaveDirectory());
    const QDir library(AutoSaveDirectoryHelper::autoSaveDirectory());
    for (const QString& name : library.entryList(QDir::Files))
        QFile::remove(library.filePath(name));
    QTemporaryDir outside;
    const QString start = outside.filePath(QStringLiteral("Start.vistproj"));
    ASSERT_EQ(writePlainProject(start, QSize(400, 300), QColor(250, 250, 250)), QString());
    for (const auto& [dark, from, to] :
         {std::tuple(false, "Red sunset", "Evening"), std::tuple(true, "Evening", "Dusk")}) {
        SCOPED_TRACE(to);
        if (!QFile::exists(library.filePath(QString::fromLatin1(from) + ".png")))
            writePicture(library.filePath(QString::fromLatin1(from) + ".png"), kRed);
        Platform::UserDefaults defaults(Platform::UserDefaults::standardPath());
        defaults.setInteger(dark ? 1 : 0, QStringLiteral("editorThemeMode402"));
        defaults.synchronize();
        EditorProcess editor({start});
        const quint32 window = waitForWindowNamed(editor.pid(), QStringLiteral("Start"));
        ASSERT_NE(window, 0u);
        keyTo(window, QStringLiteral("ctrl+l"));
        ASSERT_TRUE(waitFor([] { return shows(kRed); }));
        clickAt(patchOf(screenshot(), kRed).centre, 3);
        quint32 menu = 0;
        ASSERT_TRUE(waitFor([&] { return (menu = otherWindow(editor.pid(), window)) != 0; }))
            << "the cell's menu";
        std::optional<QPoint> rename;
        ASSERT_TRUE(waitFor([&] {
            return (rename = placeOfWord(screenshotOf(menu), QStringLiteral("Rename"), true))
                .has_value();
        })) << recognisedText(screenshotOf(menu)).toStdString();
        clickOnScreen(windowGeometry(menu).topLeft() + *rename);
        const quint32 sheet = waitForWindowNamed(editor.pid(), QStringLiteral("Rename"));
        ASSERT_NE(sheet, 0u) << "no Rename sheet";
        // The present name is chosen in the field: what is typed replaces it.
        TestSupport::runTool("xdotool", {"windowactivate", "--sync", QString::number(sheet)});
        TestSupport::runTool("xdotool", {"type", "--delay", "40", to});
        ASSERT_TRUE(waitFor([&] {
            return recognisedText(screenshotOf(sheet)).contains(QString::fromLatin1(to));
        })) << "the typed name";
        QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
        screenshotOf(sheet).save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/library-rename-%1.png")
                                     .arg(dark ? "dark" : "light"));
        TestSupport::runTool("xdotool", {"key", "Return"});
        EXPECT_TRUE(waitFor([&] {
            return QFile::exists(library.filePath(QString::fromLatin1(to) + ".png")) &&
                   !QFile::exists(library.filePath(QString::fromLatin1(from) + ".png"));
        })) << library.entryList(QDir::Files).join(", ").toStdString();
        EXPECT_TRUE(waitFor([&] {
            return windowNamed(editor.pid(), QStringLiteral("Rename")) == 0;
        })) << "the sheet stays";
        EXPECT_TRUE(editor.quit(window));
    }
}

// The library folder moved through Preferences ▸ Advanced ▸ Change...: the captures go to the
// chosen folder, and the library shows and follows them there.
TEST(LibraryProgram, TheLibraryFollowsItsFolderMovedFromThePreferences) {
    ASSERT_TRUE(AutoSaveDirectoryHelper::createAutoSaveDirectory());
    const QDir library(AutoSaveDirectoryHelper::autoSaveDirectory());
    for (const QString& name : library.entryList(QDir::Files))
        QFile::remove(library.filePath(name));
    writePicture(library.filePath(QStringLiteral("Red sunset.png")), kRed);
    QTemporaryDir outside;
    const QString start = outside.filePath(QStringLiteral("Start.vistproj"));
    ASSERT_EQ(writePlainProject(start, QSize(400, 300), QColor(250, 250, 250)), QString());
    const QString destination = outside.filePath(QStringLiteral("Elsewhere"));
    ASSERT_TRUE(QDir().mkpath(destination));
    const QString moved = QDir(destination).filePath(library.dirName());

    EditorProcess editor({start});
    const quint32 window = waitForWindowNamed(editor.pid(), QStringLiteral("Start"));
    ASSERT_NE(window, 0u);
    keyTo(window, QStringLiteral("ctrl+l"));
    ASSERT_TRUE(waitFor([] { return shows(kRed); })) << "the capture in its first folder";

    keyTo(window, QStringLiteral("ctrl+comma"));
    quint32 preferences = 0;
    ASSERT_TRUE(waitFor([&] { return (preferences = otherWindow(editor.pid(), window)) != 0; }))
        << "the preferences";
    std::optional<QPoint> advanced;
    ASSERT_TRUE(waitFor([&] {
        return (advanced = placeOfWord(screenshotOf(preferences), QStringLiteral("Advanced")))
            .has_value();
    }));
    clickOnScreen(windowGeometry(preferences).topLeft() + *advanced);
    ASSERT_TRUE(waitFor([&] { return windowName(preferences) == QStringLiteral("Advanced"); }))
        << windowName(preferences).toStdString();
    std::optional<QPoint> change;
    ASSERT_TRUE(waitFor([&] {
        return (change = placeOfWord(screenshotOf(preferences), QStringLiteral("Change...")))
            .has_value();
    })) << recognisedText(screenshotOf(preferences)).toStdString();
    clickOnScreen(windowGeometry(preferences).topLeft() + *change);
    // First the question whether to change the path ("Change Path" is the default), then the
    // chooser.
    const auto newWindow = [&](const QList<quint32>& known) {
        quint32 found = 0;
        waitFor([&] {
            for (quint32 id : visibleWindows(editor.pid()))
                if (!known.contains(id))
                    found = id;
            return found != 0;
        });
        return found;
    };
    const quint32 question = newWindow({window, preferences});
    ASSERT_NE(question, 0u) << "the question before the change";
    keyTo(question, QStringLiteral("Return"));
    const quint32 chooser = newWindow({window, preferences, question});
    ASSERT_NE(chooser, 0u) << "the folder chooser";
    // The chooser's name field takes the folder typed into it.
    TestSupport::runTool("xdotool", {"windowactivate", "--sync", QString::number(chooser)});
    TestSupport::runTool("xdotool", {"key", "ctrl+a"});
    TestSupport::runTool("xdotool", {"type", "--delay", "20", destination});
    TestSupport::runTool("xdotool", {"key", "Return"});
    ASSERT_TRUE(waitFor([&] {
        return QFile::exists(QDir(moved).filePath(QStringLiteral("Red sunset.png")));
    })) << "the capture moved to "
        << moved.toStdString();
    EXPECT_FALSE(QFile::exists(library.filePath(QStringLiteral("Red sunset.png"))));
    // An Escape that comes while the chooser is still going away can miss the preferences: it
    // is given again until they close.
    QElapsedTimer sinceEscape;
    ASSERT_TRUE(waitFor([&] {
        const quint32 open = otherWindow(editor.pid(), window);
        if (open == 0)
            return true;
        if (!sinceEscape.isValid() || sinceEscape.elapsed() > 500) {
            keyTo(open, QStringLiteral("Escape"));
            sinceEscape.start();
        }
        return false;
    })) << "the preferences closed";

    // The library again: it shows the folder's new place and follows it.
    if (windowName(window) == QStringLiteral("Vistrel Library"))
        keyTo(window, QStringLiteral("ctrl+l"));
    ASSERT_TRUE(waitFor([&] { return windowName(window) != QStringLiteral("Vistrel Library"); }));
    keyTo(window, QStringLiteral("ctrl+l"));
    ASSERT_TRUE(waitFor([&] { return windowName(window) == QStringLiteral("Vistrel Library"); }));
    ASSERT_TRUE(waitFor([] { return shows(kRed); })) << "the moved capture";
    writePicture(QDir(moved).filePath(QStringLiteral("Green field.png")), kGreen);
    ASSERT_TRUE(waitFor([] { return shows(kGreen); })) << "a file arriving in the new place";
    EXPECT_TRUE(editor.quit(window));
}

} // namespace

// Two captures chosen in the grid and the bottom bar's Export: the folder panel, the folder
// typed and Return; a picture and a project land as PNGs with their pixels, a name already
// taken in the folder gets " (2)" and the file there stays, and the notification counts both.
TEST(LibraryProgram, TheBottomBarsExportWritesTheChosenCapturesIntoTheFolder) {
    ASSERT_TRUE(AutoSaveDirectoryHelper::createAutoSaveDirectory());
    const QDir library(AutoSaveDirectoryHelper::autoSaveDirectory());
    for (const QString& name : library.entryList(QDir::Files))
        QFile::remove(library.filePath(name));
    writePicture(library.filePath(QStringLiteral("Red sunset.png")), kRed);
    ASSERT_EQ(writePlainProject(library.filePath(QStringLiteral("Green hill.vistproj")),
                                QSize(300, 200), kGreen),
              QString());
    QTemporaryDir outside, out;
    const QString start = outside.filePath(QStringLiteral("Start.vistproj"));
    ASSERT_EQ(writePlainProject(start, QSize(400, 300), QColor(250, 250, 250)), QString());
    const QString taken = QDir(out.path()).filePath(QStringLiteral("Red sunset.png"));
    TestSupport::writeFile(taken, "someone else's");
    {
        Platform::UserDefaults defaults(Platform::UserDefaults::standardPath());
        defaults.setObject(outside.path(),
                           QString::fromLatin1(MediaDocument::kPreviousSaveFolderKey));
        defaults.setObject(QStringLiteral("public.png"),
                           QString::fromLatin1(BatchExporter::kPreviousExportFileTypeKey));
        defaults.synchronize();
    }
    TestSupport::FakeNotifications notifications;
    ASSERT_TRUE(notifications.start());

    EditorProcess editor({start});
    const quint32 window = waitForWindowNamed(editor.pid(), QStringLiteral("Start"));
    ASSERT_NE(window, 0u);
    keyTo(window, QStringLiteral("ctrl+l"));
    ASSERT_TRUE(waitFor([] { return shows(kRed) && shows(kGreen); }));
    clickAt(patchOf(screenshot(), kRed).centre);
    TestSupport::runTool("xdotool", {"keydown", "ctrl"});
    clickAt(patchOf(screenshot(), kGreen).centre);
    TestSupport::runTool("xdotool", {"keyup", "ctrl"});

    const QRect frame = windowGeometry(window);
    const QRect bar(frame.left() + frame.width() * 2 / 3, frame.bottom() - 40, frame.width() / 3,
                    41);
    std::optional<QPoint> button;
    ASSERT_TRUE(waitFor([&] {
        return (button = placeOfWord(screenshot().copy(bar), QStringLiteral("Export"))).has_value();
    })) << "the bottom bar's Export button";
    clickAt(bar.topLeft() + *button);
    quint32 panel = 0;
    ASSERT_TRUE(waitFor([&] {
        return (panel = windowNamed(editor.pid(), QStringLiteral("Export"))) != 0;
    })) << "the export panel";
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    screenshotOf(panel).save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/library-export-panel.png"));

    const QString red = QDir(out.path()).filePath(QStringLiteral("Red sunset (2).png"));
    const QString green = QDir(out.path()).filePath(QStringLiteral("Green hill.png"));
    // The folder typed again while the panel, just mapped, may not have had the keys.
    ASSERT_TRUE(waitFor(
        [&] {
            if (windowNamed(editor.pid(), QStringLiteral("Export")) != 0) {
                keyTo(panel, QStringLiteral("ctrl+a"));
                TestSupport::runTool("xdotool", {"type", "--delay", "20", out.path()});
                TestSupport::runTool("xdotool", {"key", "Return"});
            }
            return TestSupport::waitUntil(
                [&] { return !QImage(red).isNull() && !QImage(green).isNull(); },
                std::chrono::seconds(5));
        },
        std::chrono::seconds(60)))
        << QDir(out.path()).entryList(QDir::Files).join(", ").toStdString();
    EXPECT_EQ(TestSupport::readFile(taken), QByteArray("someone else's"));
    for (const auto& [path, colour] : {std::pair{red, kRed}, std::pair{green, kGreen}}) {
        const QImage image(path);
        EXPECT_TRUE(TestSupport::readFile(path).startsWith("\x89PNG")) << path.toStdString();
        ASSERT_EQ(image.size(), QSize(300, 200)) << path.toStdString();
        for (const QPoint at : {QPoint(0, 0), QPoint(150, 100), QPoint(299, 199)})
            EXPECT_TRUE(near(image.pixel(at), colour))
                << path.toStdString() << " at " << at.x() << "," << at.y();
    }
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !notifications.shown.isEmpty(); },
                                       std::chrono::seconds(20)));
    EXPECT_EQ(notifications.shown.last(), QStringLiteral("Export Complete | Exported 2 files."));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 3)
        << "nothing partial";
    EXPECT_TRUE(editor.quit(window));
    // The next export starts in the folder chosen.
    EXPECT_EQ(Platform::UserDefaults(Platform::UserDefaults::standardPath())
                  .stringForKey(QString::fromLatin1(MediaDocument::kPreviousSaveFolderKey)),
              out.path());
}
