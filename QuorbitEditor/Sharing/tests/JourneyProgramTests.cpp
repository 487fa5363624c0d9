// The whole journey of a capture through the built helper and editor on the test desktop:
// the capture key and a drag, the recent-captures tray, the library, a tag, the tag filter,
// and a share from the library's menu to a File output, recorded in the share history.
#include "Common/Sharing/OutputManager.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Libraries/KRVSharing/ShareHistory.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/URLTagging.h"
#include "TestSupport/FakeNotifications.h"
#include "TestSupport/TestDesktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <iostream>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace EditorDesktop;

namespace {

const QString kFilePlugin = QStringLiteral("com.korvane.shareplugin.FileSystem");
// A picture already in the library, in a colour the pattern window does not have.
const QColor kOrange(230, 140, 20);

// The output as the Outputs pane leaves it: a File output writing into `folder`.
QString addFileOutput(const QString& name, const QString& folder) {
    // The outputs live in files under the shared group folder, so this manager in the test's own
    // process can prepare one for the editor. It has to run before the editor starts, as the test
    // below does.
    OutputManager::Options options;
    options.groupFolder = URLVistrelDirectories::vistrelSharedGroupContainerURL();
    options.pluginsFolder = OutputManager::pluginInstallPath();
    OutputManager outputs(options);
    const QString guid = outputs.addOutputWithName(name, kFilePlugin);
    // An empty guid means the output was not added. The caller asserts on it, so a missing plug-in
    // shows up here and not as a Share menu without the entry.
    if (guid.isEmpty())
        return {};
    KRVSharingProfileRef profile = outputs.profileManager().profileForGuid(guid);
    // One key is set and the rest of the profile is left alone. The changed profile then goes back
    // through setProfile, and saveProfiles must follow, because the editor is another process and
    // reads what was saved.
    profile->settings.insert(QStringLiteral("folder"), folder);
    outputs.profileManager().setProfile(*profile, kFilePlugin);
    outputs.profileManager().saveProfiles();
    return guid;
}

// How many pixels of each of the pattern's red, green and blue a picture holds.
struct Quadrants {
    int red = 0, green = 0, blue = 0;
    // The limit is exclusive: all(50) needs at least 51 pixels of each colour, and one missing
    // colour is enough to fail.
    bool all(int least) const { return red > least && green > least && blue > least; }
};

Quadrants quadrantsIn(const QImage& picture) {
    Quadrants found;
    // RGB32 makes the alpha of each pixel opaque, as it is in the values qRgb builds. Without the
    // conversion a picture with an alpha channel could differ from them in alpha alone.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = rgb.pixel(x, y);
            // The comparison is exact and adds 0 or 1, so pixels blended at an edge or by scaling
            // count for no colour. The limits used by the callers therefore lie well below the
            // area of the picture.
            found.red += p == qRgb(255, 0, 0);
            found.green += p == qRgb(0, 255, 0);
            found.blue += p == qRgb(0, 0, 255);
        }
    return found;
}

// Where a colour shows in a picture: how many pixels and their centre.
std::pair<int, QPoint> patchOf(const QImage& picture, QRgb colour) {
    // The centre is the mean of the matching coordinates, rounded down: columns 10 to 19 sum to
    // 145 over 10 pixels and give 14. It lies on the colour when the matches form one solid patch.
    // The sums are 64 bits wide because a whole screen of coordinates can exceed an int.
    int count = 0;
    qint64 x = 0, y = 0;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < rgb.height(); ++row)
        for (int column = 0; column < rgb.width(); ++column)
            if (rgb.pixel(column, row) == colour) {
                ++count;
                x += column;
                y += row;
            }
    // Without a match the point is (0, 0), which is also a valid place, so the count tells the two
    // apart. The test also keeps the division from running on zero.
    return {count, count ? QPoint(int(x / count), int(y / count)) : QPoint()};
}

// Takes the first visible window of the process that is not `main` and is wider than 20 pixels,
// which leaves out tiny helper windows. Zero stands for none yet, so a caller can poll on it.
quint32 otherWindow(qint64 pid, quint32 main) {
    for (const quint32 id : visibleWindows(pid))
        if (id != main && windowGeometry(id).width() > 20)
            return id;
    return 0;
}

// A folder that does not exist gives an empty list, so callers can poll before anything is
// written. Sorting by name keeps the order the same from run to run.
QStringList picturesIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
}

// A window's pixels from the whole root: the editor sits on the second monitor.
QImage shotOf(quint32 window) {
    return grabRoot().copy(windowGeometry(window));
}

// Does nothing unless VISTREL_SHOTS_DIR is set. The result of the save is not checked, so a
// picture that cannot be written does not fail a test.
void saveShot(const QString& name) {
    if (const QString shots = qEnvironmentVariable("VISTREL_SHOTS_DIR"); !shots.isEmpty())
        grabRoot().save(QDir(shots).filePath(name));
}

} // namespace

TEST(Journey, ACaptureGoesFromTheKeyThroughTrayLibraryAndTagToAFileOutputAndTheHistory) {
    TestSupport::FakeNotifications notifications;
    ASSERT_TRUE(notifications.start());
    // The pattern is asked for at x 200 to 499 and y 150 to 349. The drag below, from (190, 140)
    // to (510, 360), encloses it with about 10 pixels to spare on each side, so changing one means
    // changing the other.
    TestSupport::PatternWindowProcess pattern(
        {QStringLiteral("--geometry"), QStringLiteral("300x200+200+150")});
    ASSERT_TRUE(pattern.waitUntilShown());
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    // Preferences are written and synchronised before the editor is started further down, because
    // it is a separate process and meets them at its start.
    shared.setObject(true, QStringLiteral("editAfterCapture"));
    shared.synchronize();
    {
        Platform::UserDefaults editor(Platform::UserDefaults::standardPath());
        editor.setBool(true, QStringLiteral("shouldShowRecentTray"));
        editor.synchronize();
    }
    ASSERT_TRUE(AutoSaveDirectoryHelper::createAutoSaveDirectory());
    const QDir library(AutoSaveDirectoryHelper::autoSaveDirectory());
    {
        // This picture is saved before `before` is listed, so it is not mistaken for the capture.
        // Its orange also lets patchOf tell its cell from the capture's red, green and blue one.
        QImage other(300, 200, QImage::Format_RGB32);
        other.fill(kOrange);
        ASSERT_TRUE(other.save(library.filePath(QStringLiteral("Orange.png"))));
    }
    QTemporaryDir target;
    ASSERT_FALSE(addFileOutput(QStringLiteral("Journey"), target.path()).isEmpty());
    ShareHistoryArchiver history = ShareHistoryArchiver::archiverWithUrl(
        URLVistrelDirectories::vistrelSharedGroupContainerURL());
    // Emptied first, so that the first item found at the end can come only from this run's share.
    ASSERT_TRUE(history.deleteAllShareHistoryItems());

    EditorProcess editor({});
    ASSERT_TRUE(
        TestSupport::waitUntil([] { return ownerPid(VistrelProcesses::kCaptureServer) > 0; }, 20s));
    quint32 window = 0;
    // The assignment inside the condition keeps the id that ended the wait. Zero means that the
    // editor has no window yet.
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return (window = largestWindow(editor.pid())) != 0; }, 20s));
    // On the second monitor, away from the region.
    xdotool({QStringLiteral("windowmove"), QString::number(window), QStringLiteral("1600"),
             QStringLiteral("100")});
    // The window manager carries out the move in its own time, so the geometry is polled. Any x
    // from 1440 on is accepted rather than exactly 1600, which leaves room for where the frame
    // ends up.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return windowGeometry(window).x() >= 1440; }, 5s));
    // The capture is later recognised as the file that is not in this list, so the list must be
    // taken after Orange.png is written and before the key is pressed.
    const QStringList before = library.entryList(QDir::Files);

    // Super+Shift+S and a drag over the pattern: the capture arrives in the tray.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("480"),
             QStringLiteral("330")});
    // Grabbed once, before the overlay covers the desktop. Both overlay helpers get this same
    // picture.
    const QImage still = grabRoot();
    ASSERT_TRUE(openOverlay(still, {700, 1500}));
    dragOnOverlay({190, 140}, {510, 360}, still);
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            // Looked up again in each poll, since the largest window may have changed since the
            // start. The id that ends this wait is the one the rest of the test works with.
            window = largestWindow(editor.pid());
            const QRect frame = windowGeometry(window);
            // The tray is looked for in a band of 170 rows at the window's bottom, so a large view
            // of the capture higher up does not count. For a frame with top 100 and height 800,
            // bottom() is 899 and the band covers rows 729 to 898.
            return window &&
                   quadrantsIn(grabRoot().copy(frame.x(), frame.bottom() - 170, frame.width(), 170))
                       .all(50);
        },
        15s))
        << "the capture is not in the tray";
    QString capture;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            // The file may arrive after the tray's picture, hence a wait of its own. The full path
            // is kept because the tag checks read this file and the later checks compare its name.
            for (const QString& file : library.entryList(QDir::Files))
                if (!before.contains(file))
                    capture = library.filePath(file);
            return !capture.isEmpty();
        },
        15s))
        << "no file of the capture in the library's folder";
    saveShot(QStringLiteral("journey-tray.png"));

    // Ctrl+L: its cell in the library, beside the picture that was there.
    keyTo(window, QStringLiteral("ctrl+l"));
    // Grabs the screen anew at each call, so the polls below see the present state and not a stale
    // picture.
    const auto editorShot = [&] { return grabRoot().copy(windowGeometry(window)); };
    ASSERT_TRUE(waitFor([&] {
        // Both pictures must show: the capture by its three colours, the other by more than 2000
        // orange pixels, enough to mean a cell and not a few stray pixels.
        return quadrantsIn(editorShot()).all(100) &&
               patchOf(editorShot(), kOrange.rgb()).first > 2000;
    })) << "the library shows not both cells";

    // The cell chosen, the bottom bar's Tags, "Receipts".
    const QRect frame = windowGeometry(window);
    // The centre of the red patch lies inside the capture's cell, so the click selects it wherever
    // the library has placed it. patchOf answers relative to the window, and the frame's corner
    // turns that into a place on the screen.
    clickOnScreen(frame.topLeft() + patchOf(editorShot(), qRgb(255, 0, 0)).second);
    // The search is limited to the left third of the last 41 rows, because the library's side
    // column also has a "Tags" heading that the text recognition could find first.
    const QRect bar(frame.left(), frame.bottom() - 40, frame.width() / 3, 41);
    std::optional<QPoint> tags;
    ASSERT_TRUE(waitFor([&] {
        // The place is relative to the grabbed piece, which is why the click adds the piece's top
        // left corner. Reading the screen again in each poll lets the bar appear late.
        return (tags = placeOfWord(grabRoot().copy(bar), QStringLiteral("Tags"))).has_value();
    })) << "the bottom bar's Tags button";
    clickOnScreen(bar.topLeft() + *tags);
    // The pop-over is a top-level window of its own, so it is found among the editor's windows and
    // not inside the main one.
    quint32 popover = 0;
    ASSERT_TRUE(waitFor([&] { return (popover = otherWindow(editor.pid(), window)) != 0; }))
        << "the tag pop-over";
    TestSupport::runTool("xdotool", {"type", "--delay", "40", "Receipts"});
    TestSupport::runTool("xdotool", {"key", "Escape"});
    ASSERT_TRUE(waitFor([&] {
        return URLTagging::tags(capture) == QStringList{QStringLiteral("Receipts")};
    })) << URLTagging::tags(capture).join(QLatin1Char(',')).toStdString();
    // Reads the extended attribute with an outside tool, so the check does not rest on URLTagging
    // agreeing with itself: the tag must really be on the file under that name.
    EXPECT_EQ(QString::fromUtf8(TestSupport::runTool(
                                    "getfattr", {"--only-values", "-n", "user.xdg.tags", capture})
                                    .trimmed()),
              QStringLiteral("Receipts"));

    // The "Receipts" row of the Tags section leaves the capture's one cell.
    const QRect column(frame.left(), frame.top(), 210, frame.height() - 40);
    std::optional<QPoint> section;
    ASSERT_TRUE(waitFor([&] {
        return (section = placeOfWord(grabRoot().copy(column), QStringLiteral("Tags"))).has_value();
    }));
    // The click on the heading comes before the search for the "Receipts" row, so the section has
    // its chance to unfold.
    clickOnScreen(column.topLeft() + *section);
    std::optional<QPoint> row;
    ASSERT_TRUE(waitFor([&] {
        return (row = placeOfWord(grabRoot().copy(column), QStringLiteral("Receipts"))).has_value();
    })) << recognisedText(grabRoot().copy(column)).toStdString();
    clickOnScreen(column.topLeft() + *row);
    // Both halves are needed. Without the first, an empty library would pass; without the second,
    // a filter that does nothing would.
    ASSERT_TRUE(waitFor([&] {
        return quadrantsIn(editorShot()).all(100) &&
               patchOf(editorShot(), kOrange.rgb()).first == 0;
    })) << "the filter leaves more than the capture";
    saveShot(QStringLiteral("journey-library-filtered.png"));

    // Right-click ▸ Share ▸ Journey.
    const QPoint cell = frame.topLeft() + patchOf(editorShot(), qRgb(255, 0, 0)).second;
    // Selects the cell and leaves the pointer on it. The right click that follows names no place
    // and lands where the pointer is.
    clickOnScreen(cell);
    xdotool({"click", "3"});
    // The context menu: of the editor's other windows, the one that reads "Share".
    quint32 menu = 0;
    std::optional<QPoint> shareRow;
    // The result is kept instead of asserted at once, so that the screenshot and the list of
    // windows with their recognised text come out before the test stops.
    const bool hasShare = waitFor([&] {
        for (const quint32 id : visibleWindows(editor.pid()))
            if (id != window && (shareRow = placeOfWord(shotOf(id), QStringLiteral("Share")))) {
                menu = id;
                return true;
            }
        return false;
    });
    saveShot(QStringLiteral("journey-context-menu.png"));
    if (!hasShare)
        for (const quint32 id : visibleWindows(editor.pid())) {
            const QRect g = windowGeometry(id);
            std::cerr << "window " << id << " " << g.x() << "," << g.y() << " " << g.width() << "x"
                      << g.height() << ": " << recognisedText(shotOf(id)).left(200).toStdString()
                      << "\n";
        }
    ASSERT_TRUE(hasShare) << "no context menu with Share";
    const QRect menuFrame = windowGeometry(menu);
    // The pointer is only moved onto the Share row: hovering opens the submenu, which is then
    // looked for as a third window. With --sync the tool waits until the pointer has moved.
    xdotool({"mousemove", "--sync", QString::number(menuFrame.left() + shareRow->x()),
             QString::number(menuFrame.top() + shareRow->y())});
    std::optional<QPoint> output;
    quint32 submenu = 0;
    ASSERT_TRUE(waitFor([&] {
        // The main window and the first menu are skipped, so the name can match only in another
        // window, the submenu.
        for (const quint32 id : visibleWindows(editor.pid()))
            if (id != window && id != menu &&
                (output = placeOfWord(shotOf(id), QStringLiteral("Journey")))) {
                submenu = id;
                return true;
            }
        return false;
    })) << "the Share submenu lists no Journey output";
    saveShot(QStringLiteral("journey-share-menu.png"));
    // Started as soon as the click returns and read when a poll first sees the file, so the time
    // includes up to one polling interval. The 20 second wait decides whether the share works at
    // all; the limit of 2000 ms is a separate check that does not stop the test.
    QElapsedTimer shared_in;
    clickOnScreen(windowGeometry(submenu).topLeft() + *output);
    shared_in.start();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return picturesIn(target.path()).size() == 1; }, 20s))
        << "the output's folder stayed empty";
    const qint64 elapsed = shared_in.elapsed();
    EXPECT_LE(elapsed, 2000) << "the share took " << elapsed << " ms";
    const QImage written(QDir(target.path()).filePath(picturesIn(target.path()).first()));
    // Names are compared without their last suffix, so the library's file and the shared PNG may
    // differ in type: "a.b.png" counts as "a.b".
    EXPECT_EQ(QFileInfo(picturesIn(target.path()).first()).completeBaseName(),
              QFileInfo(capture).completeBaseName());
    EXPECT_TRUE(quadrantsIn(written).all(1000))
        << "the shared file does not hold the capture's pixels";

    // The share history lists it.
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return !history.shareHistoryItems().isEmpty(); }, 10s));
    EXPECT_EQ(QFileInfo(history.shareHistoryItems().first().filename()).completeBaseName(),
              QFileInfo(capture).completeBaseName());
    ASSERT_TRUE(waitFor([&] { return !notifications.shown.isEmpty(); }, 10s));
    // The text before the bar may be the plug-in's name or the output's own; either is accepted.
    EXPECT_TRUE(notifications.shown.first().startsWith(QStringLiteral("File | ")) ||
                notifications.shown.first().startsWith(QStringLiteral("Journey | ")))
        << notifications.shown.first().toStdString();
    // The window is looked up once more because the largest one is what quit is given, and an
    // editor that does not quit fails the test.
    EXPECT_TRUE(editor.quit(largestWindow(editor.pid())));
}
