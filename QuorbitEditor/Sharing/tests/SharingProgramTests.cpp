// Sharing as a person meets it in the built editor: an output chosen in the Share menu
// writes the shown capture where the output says, and the desktop hears of it.
#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/CaptureInfo/CaptureTasks.h"
#include "Common/Sharing/OutputManager.h"
#include "Libraries/KRVSharing/ShareHistory.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "QuorbitEditor/App/EditorToolbar.h"
#include "QuorbitEditor/App/ToolbarItemFactory.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Sharing/ShareDestinationToolbarItem.h"
#include "QuorbitEditor/Utilities/FileDataHelper.h"
#include "TestSupport/FakeNotifications.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Core/Paths.h"

#include <QMap>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Plain projects are filled with this one colour. PNG loses nothing, so the shared pictures can be
// compared with it exactly.
const QColor kCanvasColour(200, 60, 40);
const QString kFilePlugin = QStringLiteral("com.korvane.shareplugin.FileSystem");

// The title is escaped and tied to the start, so its characters are taken literally and the window
// may add text after the document's name. Output with no window gives an empty first line, which
// converts to 0, so callers can poll for a value other than 0.
quint32 windowNamed(qint64 pid, const QString& title) {
    const QByteArray out = TestSupport::runTool(
        "xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid), "--name",
                    QStringLiteral("^%1$").arg(QRegularExpression::escape(title))});
    return out.split('\n').value(0).trimmed().toUInt();
}

// An output as the Outputs pane leaves it, with `settings` over the plug-in's defaults.
QString addOutput(const QString& name, const QString& plugin, const QVariantMap& settings) {
    // Works on the group folder the editor shares, from the test's own process. Call it before the
    // editor is started, so that the editor finds the output there.
    OutputManager::Options options;
    options.groupFolder = URLVistrelDirectories::vistrelSharedGroupContainerURL();
    options.pluginsFolder = OutputManager::pluginInstallPath();
    OutputManager outputs(options);
    const QString guid = outputs.addOutputWithName(name, plugin);
    if (guid.isEmpty())
        return {};
    KRVSharingProfileRef profile = outputs.profileManager().profileForGuid(guid);
    // Inserting a map replaces the keys it holds and leaves the others, so an empty map keeps the
    // plug-in's defaults. The default folder test depends on that.
    profile->settings.insert(settings);
    outputs.profileManager().setProfile(*profile, plugin);
    outputs.profileManager().saveProfiles();
    return guid;
}

// Each test starts with no outputs: the programs of one test binary share one home.
void removeOutputs() {
    // Both the list of buttons and the folder of profiles go, so neither is left referring to the
    // other. Results are ignored, because on a first run there is nothing to remove.
    const QDir group(URLVistrelDirectories::vistrelSharedGroupContainerURL());
    QFile::remove(group.filePath(QStringLiteral("ShareButtonInfo")));
    QDir(group.filePath(QStringLiteral("PlugInProfiles"))).removeRecursively();
}

QString addFileOutput(const QString& name, const QString& folder) {
    return addOutput(name, kFilePlugin, {{QStringLiteral("folder"), folder}});
}

// The editor on a plain capture of its autosave folder.
struct EditorOnCapture {
    // A constructor cannot use ASSERT macros, so it leaves its outcome in `written` and `window`.
    // A test has to check them before going on: `window` stays 0 if the editor showed no such
    // window within 30 seconds.
    explicit EditorOnCapture(const QString& name) : name(name) {
        QuorbitDocument::registerAll();
        autosave = AutoSaveDirectoryHelper::defaultAutoSaveDirectory();
        QDir().mkpath(autosave);
        project = QDir(autosave).filePath(name + QStringLiteral(".vistproj"));
        // writePlainProject reports success by returning something empty. The project must be on
        // disk before the editor starts, because its path is the editor's argument.
        written = writePlainProject(project, QSize(320, 200), kCanvasColour).isEmpty();
        editor = std::make_unique<EditorProcess>(QStringList{project});
        TestSupport::waitUntil(
            [&] {
                // The editor's window carries the document's name in its title, so a match also
                // shows that the project was opened.
                window = windowNamed(editor->pid(), name);
                return window != 0;
            },
            std::chrono::seconds(30));
    }
    // The editor is asked to quit before its folder is removed from under it. Removing the whole
    // folder keeps one test's captures from showing up in the next.
    ~EditorOnCapture() {
        if (editor && window)
            editor->quit(window);
        QDir(autosave).removeRecursively();
    }
    // Share ▸ the first output: the menu opens on its first item.
    bool shareToFirstOutput() {
        // The choice goes by position and not by name. A test gets its own output only if it has
        // called removeOutputs and then added that one.
        return chooseFromMenu(editor->pid(), window, QStringLiteral("alt+s"));
    }
    QString name, autosave, project;
    bool written = false;
    std::unique_ptr<EditorProcess> editor;
    quint32 window = 0;
};

// The Email output puts its picture here before the mail program is called. The quitting test
// watches this folder to learn that a share is under way.
QString EmailOutgoing() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
        .filePath(QStringLiteral("com.Korvane.Vistrel2019/Outgoing"));
}

// A folder that does not exist gives an empty list, so a test can poll a folder that the first
// share has yet to make. The order by name is what the comparisons of two files rely on.
QStringList picturesIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
}

// Where a colour covers at least `least` pixels of the window's band at `top` .. `top` +
// `height`: the centre on the screen; none elsewhere.
std::optional<QPoint> placeOfColour(quint32 window, int top, int height, const QColor& colour,
                                    int least = 40) {
    // The tool prints lines such as WIDTH=1280. Lines that do not split into exactly two parts are
    // skipped, and a missing key reads as 0, so a window that is gone gives an empty frame.
    QMap<QString, int> geometry;
    for (const QByteArray& line :
         TestSupport::runTool("xdotool", {"getwindowgeometry", "--shell", QString::number(window)})
             .split('\n'))
        if (const QList<QByteArray> pair = line.split('='); pair.size() == 2)
            geometry.insert(QString::fromLatin1(pair[0]), pair[1].toInt());
    const QRect frame(geometry.value(QStringLiteral("X")), geometry.value(QStringLiteral("Y")),
                      geometry.value(QStringLiteral("WIDTH")),
                      geometry.value(QStringLiteral("HEIGHT")));
    // `top` counts from the window's top: for a window at y 100, a top of 0 and a height of 90
    // give screen rows 100 to 189. Cutting the band to the root keeps it to pixels that exist when
    // a window reaches over the edge.
    const QRect band = QRect(frame.left(), frame.top() + top, frame.width(), height) &
                       QRect(QPoint(0, 0), grabRoot().size());
    const QImage shot = grabRoot().copy(band);
    int count = 0;
    qint64 x = 0, y = 0;
    for (int row = 0; row < shot.height(); ++row)
        for (int column = 0; column < shot.width(); ++column)
            if (shot.pixel(column, row) == colour.rgb()) {
                ++count;
                x += column;
                y += row;
            }
    // Too few pixels count as not there, so a few stray pixels of the same colour are not clicked.
    // With `least` at 1 or more this also keeps the divisions below from running on zero.
    if (count < least)
        return std::nullopt;
    // The mean is relative to the band, and adding the band's corner gives a place on the screen
    // that clickOnScreen can take as it is. For a solid button this lands in its middle.
    return band.topLeft() + QPoint(int(x / count), int(y / count));
}

void saveShot(const QString& name) {
    if (const QString shots = qEnvironmentVariable("VISTREL_SHOTS_DIR"); !shots.isEmpty())
        grabRoot().save(QDir(shots).filePath(name));
}

// The File plug-in draws its folder in this blue; the action bar's share button is the
// theme's blue and its Finish button green.
const QColor kFolderBlue(90, 150, 220);
// Serves as the sign that Finish is offered: it must be found before the click and be gone
// afterwards.
const QColor kFinishGreen(64, 191, 67);

} // namespace

TEST(SharingProgram, ShareMenuFileOutputWritesTheShownCaptureIntoItsFolderAndNotifies) {
    // Done before the output is added, because shareToFirstOutput takes whatever comes first in
    // the menu.
    removeOutputs();
    TestSupport::FakeNotifications notifications;
    ASSERT_TRUE(notifications.start());
    QTemporaryDir target;
    // Tells a missing plug-in from a failing share: without the plug-in no output can be added,
    // and the message names the folder that was searched.
    ASSERT_FALSE(addFileOutput(QStringLiteral("Shots Folder"), target.path()).isEmpty())
        << "the File plug-in is not in " << OutputManager::pluginInstallPath().toStdString();

    // The document's name becomes the name of the shared picture, so it is kept for the checks on
    // the written file.
    const QString name = QStringLiteral("2026-12-27_12-00-00");
    EditorOnCapture shown(name);
    ASSERT_TRUE(shown.written);
    ASSERT_NE(shown.window, 0u);
    const auto shareOnce = [&] { return shown.shareToFirstOutput(); };
    ASSERT_TRUE(shareOnce()) << "the Share menu did not open";
    // The share runs in the editor's process after the menu has closed, so the folder is polled
    // until the picture is there.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return picturesIn(target.path()).size() == 1; },
                                       std::chrono::seconds(30)))
        << picturesIn(target.path()).join(", ").toStdString();
    const QString written = QDir(target.path()).filePath(picturesIn(target.path()).first());
    EXPECT_EQ(QFileInfo(written).fileName(), name + QStringLiteral(".png"));
    const QImage image(written);
    ASSERT_EQ(image.size(), QSize(320, 200));
    // Two opposite corners and the centre of the 320 by 200 picture: (319, 199) is its last pixel,
    // so a border or a shifted canvas would show.
    for (const QPoint at : {QPoint(0, 0), QPoint(160, 100), QPoint(319, 199)})
        EXPECT_EQ(image.pixelColor(at).rgb(), kCanvasColour.rgb()) << at.x() << "," << at.y();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !notifications.shown.isEmpty(); },
                                       std::chrono::seconds(10)));
    // The text starts with "File" although the output is called "Shots Folder", so here it is the
    // plug-in's name that leads.
    EXPECT_TRUE(notifications.shown.first().startsWith(QStringLiteral("File | ")))
        << notifications.shown.first().toStdString();
    EXPECT_TRUE(notifications.shown.first().contains(name + QStringLiteral(".png")));

    // A second share never replaces the first file.
    ASSERT_TRUE(shareOnce());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return picturesIn(target.path()).size() == 2; },
                                       std::chrono::seconds(30)));
    // The second picture gets " (2)" before its suffix. It is listed first because a space sorts
    // before a dot.
    EXPECT_EQ(picturesIn(target.path()),
              (QStringList{name + QStringLiteral(" (2).png"), name + QStringLiteral(".png")}));
    // The first file is read again by its old path, to see that the second share left a whole
    // picture there.
    EXPECT_EQ(QImage(written).size(), QSize(320, 200));
}

// A home without a pictures folder: the File output's own folder is the user's pictures
// folder, made at the first share as the desktop's own tools make it.
TEST(SharingProgram, TheFileOutputWithItsDefaultFolderMakesThePicturesFolderWhenItIsMissing) {
    removeOutputs();
    const QString pictures = Platform::Paths::pictures();
    // The test means something only if the folder is missing at the start, which the next line
    // makes sure of.
    QDir(pictures).removeRecursively();
    ASSERT_FALSE(QFileInfo::exists(pictures));
    // No settings are given, so the folder is the one the plug-in chooses by itself.
    ASSERT_FALSE(addOutput(QStringLiteral("File"), kFilePlugin, {}).isEmpty());
    const QString name = QStringLiteral("2026-12-28_11-00-00");
    EditorOnCapture shown(name);
    ASSERT_NE(shown.window, 0u);
    ASSERT_TRUE(shown.shareToFirstOutput()) << "the Share menu did not open";
    EXPECT_TRUE(TestSupport::waitUntil([&] { return picturesIn(pictures).size() == 1; },
                                       std::chrono::seconds(30)))
        << "nothing in " << pictures.toStdString();
    EXPECT_EQ(picturesIn(pictures), QStringList{name + QStringLiteral(".png")});
}

TEST(SharingProgram, AnOutputsKeySharesTheShownCapture) {
    removeOutputs();
    QTemporaryDir target;
    const QString guid = addFileOutput(QStringLiteral("Keyed"), target.path());
    ASSERT_FALSE(guid.isEmpty());
    {
        // The block ends this manager before the editor starts. It loads the output that
        // addFileOutput saved and adds the key to it.
        OutputManager::Options options;
        options.groupFolder = URLVistrelDirectories::vistrelSharedGroupContainerURL();
        options.pluginsFolder = OutputManager::pluginInstallPath();
        OutputManager outputs(options);
        // Ctrl+Shift+P: key code 35 with the command and shift bits.
        ASSERT_TRUE(outputs.setHotkey(guid, Platform::Display::KeyCombo{35, 256 | 512}));
        // Setting the key changes this manager alone; the save is what lets the editor, as another
        // process, find it.
        ASSERT_TRUE(outputs.saveProfileNames());
    }
    const QString name = QStringLiteral("2026-12-27_12-15-00");
    EditorOnCapture shown(name);
    ASSERT_NE(shown.window, 0u);
    // The window may be there before the editor reacts to keys, so activation and key press are
    // repeated. Each round gives the share 3 seconds, and the rounds go on for up to 40 seconds: a
    // press that comes too early costs one round and not the test.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            xdotool({"windowactivate", "--sync", QString::number(shown.window)});
            xdotool({"key", "--clearmodifiers", "ctrl+shift+p"});
            return TestSupport::waitUntil([&] { return !picturesIn(target.path()).isEmpty(); },
                                          std::chrono::seconds(3));
        },
        std::chrono::seconds(40)));
    EXPECT_EQ(picturesIn(target.path()).first(), name + QStringLiteral(".png"));
    EXPECT_EQ(QImage(QDir(target.path()).filePath(picturesIn(target.path()).first()))
                  .pixelColor(10, 10)
                  .rgb(),
              kCanvasColour.rgb());
}

TEST(SharingProgram, QuittingWhileAShareRunsAsksFirstAndCancelKeepsTheEditor) {
    // A mail program that takes its time: xdg-email waits until the test lets it go.
    QTemporaryDir bin;
    // Just a path for now. The script loops while no file is there, so creating it later is what
    // ends the share.
    const QString release = bin.filePath(QStringLiteral("release"));
    {
        QFile script(bin.filePath(QStringLiteral("xdg-email")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nwhile [ ! -e '" + release.toUtf8() + "' ]; do sleep 0.05; done\n");
        // Without the execute permission the search through PATH would pass this script over and
        // could find the system's own xdg-email.
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    // The script's folder goes in front, so its xdg-email is found first, and the old path stays
    // behind it for the other tools.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8() + ":" + path);
    removeOutputs();
    ASSERT_FALSE(
        addOutput(QStringLiteral("Mail"), QStringLiteral("com.korvane.shareplugin.Email"), {})
            .isEmpty());
    EditorOnCapture shown(QStringLiteral("2026-12-27_12-30-00"));
    // The editor got its copy of the environment when it was started, so it keeps finding the
    // script. The test's own process, and the programs it starts later, go back to the usual path.
    qputenv("PATH", path);
    ASSERT_NE(shown.window, 0u);
    ASSERT_TRUE(shown.shareToFirstOutput());
    // A picture in this folder shows that the share has begun. From then on the script holds it
    // open, so the Quit below is sure to come in the middle of a share.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return !QDir(EmailOutgoing()).entryList({QStringLiteral("*.png")}).isEmpty(); },
        std::chrono::seconds(30)))
        << "the share did not start";

    // Quit: the question shows, and Cancel keeps the editor running.
    const QList<quint32> before = visibleWindowsOfProcess(shown.editor->pid());
    xdotool({"windowactivate", "--sync", QString::number(shown.window)});
    xdotool({"key", "--clearmodifiers", "ctrl+q"});
    // The question is recognised as a window that was not in the list taken just before the key.
    ASSERT_TRUE(waitForAnotherWindow(shown.editor->pid(), before)) << "no question before quitting";
    xdotool({"key", "Escape"});
    // Escape answers with Cancel. The test waits until the number of windows is back to what it
    // was, so that the check of the process comes after the question is closed.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return visibleWindowsOfProcess(shown.editor->pid()).size() == before.size(); },
        std::chrono::seconds(10)));
    EXPECT_EQ(shown.editor->process().state(), QProcess::Running);

    // Once the share is over, Quit quits. On a loaded machine the share's end (its message,
    // the history, the profile) may come after a Quit: that Quit asks again, and is answered.
    QFile(release).open(QIODevice::WriteOnly);
    // The release file now exists, so the script ends at its next look, at most about 0.05 seconds
    // later. The editor still needs some time of its own to finish the share.
    QProcess& editor = shown.editor->process();
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            if (editor.state() == QProcess::NotRunning)
                return true;
            // More windows than before means that the question or the share's message is up. It is
            // closed and the round ends there, so that the next Ctrl+Q reaches the editor's window
            // and not a dialog.
            if (visibleWindowsOfProcess(shown.editor->pid()).size() > before.size()) {
                xdotool({"key", "Escape"});
                return false;
            }
            xdotool({"windowactivate", "--sync", QString::number(shown.window)});
            xdotool({"key", "--clearmodifiers", "ctrl+q"});
            // Gives each Quit 1.5 seconds to take effect. If the process is still running, the
            // next round looks at the windows again and repeats the key.
            return editor.waitForFinished(1500);
        },
        std::chrono::seconds(90)));
    // The loop is also content with a process that crashed; this tells that from a proper end.
    EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit);
}

namespace {

// The outputs that bring the network libraries (curl and TLS, the cloud's), and curl itself.
const char* const kNetworkOutputFiles[] = {"FTP.so", "Plendor.so", "MelvaroDrovel.so", "libcurl"};

// Goes through the files in the order of the array, so the result can be compared with a fixed
// list: an editor that has loaded the FTP output gives FTP.so and then libcurl.
QStringList mappedNetworkOutputFiles(qint64 pid) {
    QStringList mapped;
    for (const char* file : kNetworkOutputFiles)
        if (TestSupport::mapsFile(pid, file))
            mapped << QString::fromLatin1(file);
    return mapped;
}

} // namespace

// A first start makes the default outputs, and the menus and the toolbar show them, without
// loading their plug-ins: those wait for their first share.
TEST(SharingProgram, AFirstStartsDefaultOutputsLoadNoNetworkPlugIn) {
    // No output is added afterwards, unlike in the other tests: with none stored, the editor has
    // to make its default ones.
    removeOutputs();
    EditorOnCapture shown(QStringLiteral("2026-12-29_09-00-00"));
    ASSERT_NE(shown.window, 0u);
    OutputManager::Options options;
    options.groupFolder = URLVistrelDirectories::vistrelSharedGroupContainerURL();
    options.pluginsFolder = OutputManager::pluginInstallPath();
    QStringList made;
    // The editor writes the outputs in its own process, so each poll builds a new manager that
    // reads them again. `made` is cleared in each round and so ends up with the latest list, which
    // the message prints if the wait fails.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            made.clear();
            for (const ProfileButtonModel& button : OutputManager(options).allButtons())
                made << button.pluginIdentifier;
            return made.contains(QStringLiteral("com.korvane.shareplugin.FTP"));
        },
        std::chrono::seconds(30)))
        << made.join(", ").toStdString();
    EXPECT_TRUE(made.contains(QStringLiteral("com.korvane.shareplugin.Plendor")));
    // The Share menu lists them, with their icons.
    const QList<quint32> before = visibleWindowsOfProcess(shown.editor->pid());
    // The key is sent directly, because shareToFirstOutput would also choose an item and so start
    // a share, which may load a plug-in.
    xdotool({"windowactivate", "--sync", QString::number(shown.window)});
    xdotool({"key", "--clearmodifiers", "alt+s"});
    ASSERT_TRUE(waitForAnotherWindow(shown.editor->pid(), before)) << "the Share menu did not open";
    saveShot(QStringLiteral("share-menu-default-outputs.png"));
    // Checked while the menu is still open, after the editor had to draw its entries. The outputs
    // are known to exist by now, so an empty list means that they are shown without their
    // libraries being mapped.
    EXPECT_EQ(mappedNetworkOutputFiles(shown.editor->pid()), QStringList());
    xdotool({"key", "Escape"});
}

// The FTP output loads at its first share, which fails at once here (nothing listens).
TEST(SharingProgram, AnFTPOutputsPlugInLoadsAtItsFirstShare) {
    removeOutputs();
    int closedPort = 0;
    {
        // Listening on port 0 makes the system pick a free port. The server closes at the end of
        // the block, so a connection to that port is refused at once instead of running into a
        // timeout.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    ASSERT_FALSE(addOutput(QStringLiteral("Uploads"), QStringLiteral("com.korvane.shareplugin.FTP"),
                           {{QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                            {QStringLiteral("port"), closedPort},
                            {QStringLiteral("user"), QStringLiteral("ada")}})
                     .isEmpty());
    EditorOnCapture shown(QStringLiteral("2026-12-29_09-30-00"));
    ASSERT_NE(shown.window, 0u);
    // The state before the share. Without it, the check further down could not tell a library
    // loaded by the share from one that was there from the start.
    EXPECT_EQ(mappedNetworkOutputFiles(shown.editor->pid()), QStringList());

    const QList<quint32> before = visibleWindowsOfProcess(shown.editor->pid());
    ASSERT_TRUE(shown.shareToFirstOutput()) << "the Share menu did not open";
    // The failure's own window marks the end of the attempt. By then the plug-in must have been
    // loaded, so the check that follows needs no wait.
    ASSERT_TRUE(waitForAnotherWindow(shown.editor->pid(), before)) << "the failure was not shown";
    // The FTP output brings its own file and libcurl. The exact list also shows that the other
    // network outputs stayed out.
    EXPECT_EQ(mappedNetworkOutputFiles(shown.editor->pid()),
              (QStringList{QStringLiteral("FTP.so"), QStringLiteral("libcurl")}));
    xdotool({"key", "Escape"});
}

TEST(SharingProgram, ShareHistoryShowsTheArchivedRecordAndRemoveTakesItOut) {
    ShareHistoryArchiver archiver = ShareHistoryArchiver::archiverWithUrl(
        URLVistrelDirectories::vistrelSharedGroupContainerURL());
    // The archive is emptied so that the record added next is the first row, the one clicked
    // below, and so that an empty archive at the end means it was removed.
    ASSERT_TRUE(archiver.deleteAllShareHistoryItems());
    ASSERT_TRUE(
        archiver.archiveShareHistoryItemModel(ShareHistoryItemModel::itemWithShareDestinationName(
            QStringLiteral("Team Site"), QStringLiteral("/tmp/Quarterly.png"),
            QStringLiteral("https://localhost/q"), QDateTime::currentDateTimeUtc(),
            QStringLiteral("history-guid-1"), QImage())));

    EditorOnCapture shown(QStringLiteral("2026-12-27_13-00-00"));
    ASSERT_TRUE(shown.written);
    ASSERT_NE(shown.window, 0u);
    xdotool({"windowactivate", "--sync", QString::number(shown.window)});
    xdotool({"key", "--clearmodifiers", "shift+alt+s"});
    quint32 history = 0;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            // Every visible window of that title: the last one is the history's own.
            const QList<QByteArray> found =
                TestSupport::runTool("xdotool", {"search", "--onlyvisible", "--name",
                                                 QStringLiteral("^Share History$")})
                    .trimmed()
                    .split('\n');
            // Splitting empty output still gives one empty piece, so last() is valid while no
            // window is found. The piece converts to 0 and the wait goes on.
            history = found.last().trimmed().toUInt();
            return history != 0;
        },
        std::chrono::seconds(20)))
        << "Shift+Alt+S opened no Share History window";
    if (const QString shots = qEnvironmentVariable("VISTREL_SHOTS_DIR"); !shots.isEmpty())
        grabRoot().save(QDir(shots).filePath(QStringLiteral("share-history.png")));

    // A click on the first row selects it, a click on "Remove" (left of "Remove all" at the
    // window's bottom right) takes it out of the history. The window's own layout places them.
    // Beside the editor, whose window the window manager may keep above it.
    xdotool({"windowmove", "--sync", QString::number(history), "1200", "200"});
    xdotool({"windowraise", QString::number(history)});
    // Read after the window was moved and raised. Just the width and height are used, since the
    // clicks below are given relative to the window.
    QMap<QString, int> geometry;
    for (const QByteArray& line :
         TestSupport::runTool("xdotool", {"getwindowgeometry", "--shell", QString::number(history)})
             .split('\n'))
        if (const QList<QByteArray> pair = line.split('='); pair.size() == 2)
            geometry.insert(QString::fromLatin1(pair[0]), pair[1].toInt());
    const int width = geometry.value(QStringLiteral("WIDTH")),
              height = geometry.value(QStringLiteral("HEIGHT"));
    // Catches a failed reading, which would give 0, before it turns into clicks at negative
    // places.
    ASSERT_GT(width, 300);
    // The coordinates count from the window's own corner, so the clicks do not depend on where the
    // window manager put it.
    const auto click = [&](int x, int y) {
        xdotool({"mousemove", "--window", QString::number(history), QString::number(x),
                 QString::number(y)});
        xdotool({"click", "1"});
    };
    // Height 98 lies in the first row, below the window's upper controls. The row has to be
    // selected first, since Remove acts on the selection.
    click(width / 2, 98);
    if (const QString shots = qEnvironmentVariable("VISTREL_SHOTS_DIR"); !shots.isEmpty())
        grabRoot().save(QDir(shots).filePath(QStringLiteral("share-history-selected.png")));
    // Measured from the right and bottom edges because the buttons keep to that corner: a window
    // of 800 by 500 is clicked at (661, 477). A change to the window's bottom row calls for new
    // offsets here.
    click(width - 139, height - 23);
    // The record is removed by the editor's process, so the archive is polled from here until it
    // reads as empty.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return archiver.shareHistoryItems().isEmpty(); },
                                       std::chrono::seconds(20)))
        << archiver.shareHistoryItems().size() << " records left";
}

TEST(SharingProgram, TheToolbarsOutputButtonAndTheActionBarsShareButtonShareTheShownCapture) {
    removeOutputs();
    QTemporaryDir target;
    const QString guid = addFileOutput(QStringLiteral("Shots Folder"), target.path());
    ASSERT_FALSE(guid.isEmpty());
    // The output's button put into the image toolbar after the Library item, as the
    // customisation palette leaves it.
    {
        // The toolbar's layout is written before the editor starts, so the editor finds it when it
        // builds its toolbar.
        Platform::UserDefaults editor(Platform::UserDefaults::standardPath());
        QVariantList identifiers;
        for (const QString& identifier : ToolbarItemFactory::imageEditorDefaultItemIdentifiers())
            identifiers << identifier;
        // Index 1 is the second place. The default identifiers are kept around it, so the rest of
        // the toolbar stays as usual. The identifier is made from the output's guid, which is why
        // the output has to be added first.
        identifiers.insert(1,
                           ShareDestinationToolbarItem::identiferForShareDestinationWithGUID(guid));
        editor.setObject(QVariantMap{{QStringLiteral("TB Item Identifiers"), identifiers}},
                         EditorToolbar::configurationKey(ToolbarItemFactory::kImageEditorToolbar));
        editor.synchronize();
    }
    const QString name = QStringLiteral("2026-12-27_14-00-00");
    EditorOnCapture shown(name);
    ASSERT_TRUE(shown.written);
    ASSERT_NE(shown.window, 0u);
    xdotool({"windowactivate", "--sync", QString::number(shown.window)});
    std::optional<QPoint> button;
    // The button is recognised by the folder's blue within the window's top 90 rows, where the
    // toolbar is. Its place is not worked out from the layout.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return (button = placeOfColour(shown.window, 0, 90, kFolderBlue)).has_value(); },
        std::chrono::seconds(20)))
        << "no output button in the toolbar";
    saveShot(QStringLiteral("toolbar-share-button.png"));
    clickOnScreen(*button);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return picturesIn(target.path()).size() == 1; },
                                       std::chrono::seconds(30)))
        << "the toolbar's button shared nothing";
    // The size and the middle pixel show that the button shared the capture itself and not a
    // picture of the window.
    const QImage first(QDir(target.path()).filePath(picturesIn(target.path()).first()));
    EXPECT_EQ(first.size(), QSize(320, 200));
    EXPECT_EQ(first.pixelColor(160, 100).rgb(), kCanvasColour.rgb());

    // The action bar's Share opens the Share menu under it; its output, chosen by its name,
    // shares again.
    const QColor blue = KRKThemeManager::colorInTheme(QStringLiteral("vistrelBlueColor"), false);
    std::optional<QPoint> share;
    // At least 200 pixels are asked for here, against the default of 40 used for the small folder
    // icon, so that the share button's face is found and not some thin blue detail.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return (share = placeOfColour(shown.window, 0, 90, blue, 200)).has_value(); },
        std::chrono::seconds(20)))
        << "no share button in the action bar";
    ASSERT_TRUE(EditorDesktop::chooseMenuItemNamed(
        shown.editor->pid(),
        [&] {
            // The list is taken inside the function, just before the click, so it is up to date
            // whenever the helper runs the function. A menu that does not open is not asserted
            // here; the failed choice by name reports it.
            const QList<quint32> before = visibleWindowsOfProcess(shown.editor->pid());
            clickOnScreen(*share);
            if (waitForAnotherWindow(shown.editor->pid(), before))
                saveShot(QStringLiteral("action-bar-share-menu.png"));
        },
        QStringLiteral("Shots Folder")))
        << "the Share menu did not take Shots Folder";
    ASSERT_TRUE(TestSupport::waitUntil([&] { return picturesIn(target.path()).size() == 2; },
                                       std::chrono::seconds(30)))
        << picturesIn(target.path()).join(", ").toStdString();
    // The same output is used a second time, so the name is taken and the new file gets " (2)", as
    // with two shares from the menu.
    EXPECT_EQ(picturesIn(target.path()),
              (QStringList{name + QStringLiteral(" (2).png"), name + QStringLiteral(".png")}));
}

TEST(SharingProgram, FinishSharesTheCapturesPendingTaskOnceAndTheBarTurnsBack) {
    removeOutputs();
    QTemporaryDir target;
    const QString guid = addFileOutput(QStringLiteral("Preset Folder"), target.path());
    ASSERT_FALSE(guid.isEmpty());
    // Both registrations come before the task is turned into a variant below, so that the types it
    // is stored with are known by then.
    QuorbitDocument::registerAll();
    CaptureArchive::registerAll();
    const QString name = QStringLiteral("2026-12-27_14-30-00");
    const QString autosave = AutoSaveDirectoryHelper::defaultAutoSaveDirectory();
    QDir().mkpath(autosave);
    // The task is filed under this path, so it must be exactly the one EditorOnCapture builds from
    // the same name. Otherwise the editor would open the capture without a pending task.
    const QString project = QDir(autosave).filePath(name + QStringLiteral(".vistproj"));
    // What the editor kept of the preset that made the capture: one share to the output.
    {
        Platform::UserDefaults editor(Platform::UserDefaults::standardPath());
        // Stored before the project file itself exists, since EditorOnCapture writes that
        // afterwards. The data belongs to the path, and the task refers to the output by its guid.
        ASSERT_TRUE(FileDataHelper::storeFileData(
            QVariantList{Platform::toVariant(
                ShareDestinationTask::taskWithShareGUID(guid, QStringLiteral("Preset Folder")))},
            project, QString::fromLatin1(FileDataHelper::kCaptureTasksKey), editor));
        editor.synchronize();
    }
    EditorOnCapture shown(name);
    ASSERT_TRUE(shown.written);
    ASSERT_NE(shown.window, 0u);
    xdotool({"windowactivate", "--sync", QString::number(shown.window)});
    std::optional<QPoint> finish;
    // Finish shows up because the opened capture has a task waiting. Its green is searched for in
    // the top 90 rows, with 200 pixels as the least.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            return (finish = placeOfColour(shown.window, 0, 90, kFinishGreen, 200)).has_value();
        },
        std::chrono::seconds(20)))
        << "the action bar offers no Finish";
    saveShot(QStringLiteral("action-bar-finish.png"));
    // Opening the capture must not run the task by itself. The check has to come before the click
    // to mean anything.
    EXPECT_TRUE(picturesIn(target.path()).isEmpty()) << "nothing is shared before Finish";
    clickOnScreen(*finish);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return picturesIn(target.path()).size() == 1; },
                                       std::chrono::seconds(30)))
        << "Finish shared nothing";
    EXPECT_EQ(picturesIn(target.path()).first(), name + QStringLiteral(".png"));
    EXPECT_EQ(QImage(QDir(target.path()).filePath(picturesIn(target.path()).first()))
                  .pixelColor(10, 10)
                  .rgb(),
              kCanvasColour.rgb());
    // The bar is back on Copy All and Share: a second click there finds no Finish.
    const QColor blue = KRKThemeManager::colorInTheme(QStringLiteral("vistrelBlueColor"), false);
    // Green must be gone and blue must be back. The first alone would also hold for a bar that is
    // empty or still being drawn.
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            return !placeOfColour(shown.window, 0, 90, kFinishGreen, 200) &&
                   placeOfColour(shown.window, 0, 90, blue, 200);
        },
        std::chrono::seconds(10)));
    saveShot(QStringLiteral("action-bar-after-finish.png"));
    // Counted once more after the bar has changed back, so a task that ran twice would show as a
    // second file.
    EXPECT_EQ(picturesIn(target.path()).size(), 1);
}
