// The video platform's output as its user meets it in the built editor: this build carries
// no uploader service, so Share ▸ Melvaro Drovel shows the uploader's status window in its
// error state after the share's failure alert with the uploader's error, and nobody is asked for a
// password.
#include "Common/Sharing/OutputManager.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Libraries/DrovelUploader/tests/FakeDrovelUploaderProcess.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace EditorDesktop;

namespace {

// A Melvaro Drovel output with one server, as the installer leaves it; the only output.
QString addDrovelOutput() {
    const QDir group(URLVistrelDirectories::vistrelSharedGroupContainerURL());
    QFile::remove(group.filePath(QStringLiteral("ShareButtonInfo")));
    QDir(group.filePath(QStringLiteral("PlugInProfiles"))).removeRecursively();
    OutputManager::Options options;
    options.groupFolder = group.path();
    options.pluginsFolder = OutputManager::pluginInstallPath();
    OutputManager outputs(options);
    const QString plugin = QString::fromLatin1(OutputManager::kDrovelPluginIdentifier);
    const QString guid = outputs.addOutputWithName(QStringLiteral("Lecture Server"), plugin);
    if (guid.isEmpty())
        return {};
    KRVSharingProfileRef profile = outputs.profileManager().profileForGuid(guid);
    profile->settings.insert(QStringLiteral("drovelServers"),
                             QVariantList{QVariantMap{{QStringLiteral("destinationUrl"),
                                                       QStringLiteral("https://drovel.invalid")},
                                                      {QStringLiteral("teamId"), QString()}}});
    outputs.profileManager().setProfile(*profile, plugin);
    outputs.profileManager().saveProfiles();
    return guid;
}

} // namespace

TEST(DrovelOutputProgram, ShareWithoutTheUploaderServiceShowsTheErrorStateAndFailsAskingNobody) {
    // The private bus stands for the system bus, where no uploader service runs.
    FakeDrovelUploaderProcess::usePrivateSystemBus();
    // A password prompt would go through pkexec: one on PATH that only tells it was asked.
    TestSupport::TemporaryFolder tools;
    const QString asked = tools.file(QStringLiteral("asked"));
    TestSupport::writeFile(
        tools.file(QStringLiteral("pkexec")),
        QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\nexit 126\n").arg(asked).toUtf8());
    QFile::setPermissions(tools.file(QStringLiteral("pkexec")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", tools.path().toLocal8Bit() + ':' + qgetenv("PATH"));
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    ASSERT_FALSE(addDrovelOutput().isEmpty()) << "the Melvaro Drovel plug-in is not in "
                                              << OutputManager::pluginInstallPath().toStdString();

    QuorbitDocument::registerAll();
    const QString name = QStringLiteral("2026-12-28_00-30-00");
    const QString autosave = AutoSaveDirectoryHelper::defaultAutoSaveDirectory();
    QDir().mkpath(autosave);
    const QString project = QDir(autosave).filePath(name + QStringLiteral(".vistproj"));
    ASSERT_TRUE(writePlainProject(project, QSize(320, 200), QColor(30, 140, 90)).isEmpty());
    EditorProcess editor({project}, false, true);
    quint32 window = 0;
    ASSERT_TRUE(waitFor([&] { return (window = windowNamed(editor.pid(), name)) != 0; }, 60s));

    // Share ▸ the first output (the only one).
    ASSERT_TRUE(chooseFromMenu(editor.pid(), window, QStringLiteral("alt+s")))
        << editor.log().toStdString();
    quint32 status = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            return (status =
                        windowNamed(editor.pid(), QStringLiteral("Korvane Drovel Uploader"))) != 0;
        },
        60s))
        << editor.log().toStdString();

    // The share's failure alert comes first, over the editor.
    quint32 alert = 0;
    QImage shot;
    QString said;
    ASSERT_TRUE(waitFor(
        [&] {
            alert = windowNamed(editor.pid(), QStringLiteral("Vistrel2019"));
            if (!alert)
                return false;
            shot = screenshot();
            said = recognisedText(shot.copy(windowGeometry(alert)));
            return said.contains(QStringLiteral("Internal Error"));
        },
        60s))
        << said.toStdString() << editor.log().toStdString()
        << (shot.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/drovel-no-alert.png")) ? "" : "");
    EXPECT_TRUE(said.contains(QStringLiteral("Korvane Drovel Recorder"))) << said.toStdString();
    // A click on OK, or Return where the reader misses the word: the status window brought
    // forward at the same time must leave the alert its keyboard.
    // The alert's place and its button are read again each time: the window manager may still
    // move it after it first showed.
    ASSERT_TRUE(waitFor(
        [&] {
            const QRect alertBox = windowGeometry(alert);
            const std::optional<QPoint> ok =
                placeOfWord(screenshot().copy(alertBox), QStringLiteral("OK"));
            if (ok) {
                clickOnScreen(alertBox.topLeft() + *ok);
            } else {
                xdotool({"windowactivate", "--sync", QString::number(alert)});
                xdotool({"key", "Return"});
            }
            return waitFor(
                [&] { return windowNamed(editor.pid(), QStringLiteral("Vistrel2019")) == 0; }, 3s);
        },
        30s))
        << editor.log().toStdString()
        << (screenshot().save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/drovel-alert-stays.png"))
                ? ""
                : "");

    // Then the uploader's status window in its error state.
    ASSERT_TRUE(waitFor(
        [&] {
            status = windowNamed(editor.pid(), QStringLiteral("Korvane Drovel Uploader"));
            if (!status)
                return false;
            shot = screenshot();
            said = recognisedText(shot.copy(windowGeometry(status)));
            return said.contains(QStringLiteral("Error Configuring"));
        },
        60s))
        << said.toStdString() << editor.log().toStdString()
        << (shot.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/drovel-uploader-not-error.png"))
                ? ""
                : "");
    EXPECT_TRUE(said.contains(QStringLiteral("Administrator"))) << said.toStdString();
    shot.copy(windowGeometry(status))
        .save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/drovel-uploader-error.png"));
    EXPECT_FALSE(QFile::exists(asked))
        << "nobody may be asked for a password without a service to install";

    // Got it closes the window.
    // Its button, found by its own blue.
    const QRect box = windowGeometry(status);
    const QRect button = boxOfColour(shot.copy(box), QColor(0, 90, 140));
    ASSERT_FALSE(button.isEmpty());
    EXPECT_GT(button.width(), 100);
    clickOnScreen(box.topLeft() + button.center());
    EXPECT_TRUE(waitFor(
        [&] { return windowNamed(editor.pid(), QStringLiteral("Korvane Drovel Uploader")) == 0; },
        15s));
    QFile::remove(project);
    EXPECT_TRUE(editor.quit(window));
}
