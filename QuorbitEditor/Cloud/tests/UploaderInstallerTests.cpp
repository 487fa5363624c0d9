/*
 * Exercises the editor's side of the uploader set-up: deciding on an update, adding a server to
 * the output profile, showing the status window and starting the installer. No real installer is
 * started; a small shell script takes the place of the privileged runner, writes down its
 * arguments and refuses. The profile manager, the installation paths, the alert script and the
 * status window are process-wide, so what one test leaves set is seen by the next. Installs that
 * wait run on a worker thread while the main thread keeps handling events.
 */
#include "Common/Sharing/OutputManager.h"
#include "Libraries/DrovelUploader/FilePaths.h"
#include "Libraries/KorvaneKit/KRKButton.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Desktop/Alert.h"
#include "QuorbitEditor/Cloud/Uploader/UploaderInstaller.h"
#include "QuorbitEditor/Cloud/Uploader/UploaderStatusWindow.h"
#include "TestSupport/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>

#include <gtest/gtest.h>

#include <future>

using namespace std::chrono_literals;

namespace {

QString drovel() {
    return QString::fromLatin1(OutputManager::kDrovelPluginIdentifier);
}

QVariantList drovelServers() {
    const auto profiles =
        OutputManager::sharedOutputManager().profileManager().profilesForIdentifier(drovel());
    return profiles.isEmpty()
               ? QVariantList()
               : profiles.first()->settings.value(QStringLiteral("drovelServers")).toList();
}

} // namespace

TEST(UploaderInstaller, AnUpdateIsNeededOnlyForAGreaterCarriedVersionOfAnInstalledOne) {
    struct Row {
        const char* installed;
        const char* carried;
        bool needed;
    };
    // Parts compare as numbers: 2.10 is above 2.9 because 10 exceeds 9, though as text it would
    // sort below. A trailing zero adds nothing, so 2.1 and 2.1.0 are equal, and an empty installed
    // version means there is nothing to update, even to 9.0.
    const Row rows[] = {{"2.1", "2.1.1", true},
                        {"2.1", "2.1.0", false},
                        {"", "9.0", false},
                        {"2.1.1", "2.1", false},
                        {"2.9", "2.10", true}};
    for (const Row& row : rows)
        EXPECT_EQ(UploaderInstaller::versionNeedsUpdating(QString::fromLatin1(row.installed),
                                                          QString::fromLatin1(row.carried)),
                  row.needed)
            << row.installed << " against " << row.carried;
}

TEST(UploaderInstaller, AServerIsAddedToTheOutputsFirstProfileOnce) {
    KRVSharingProfileManager& profiles = OutputManager::sharedOutputManager().profileManager();
    KRVSharingProfile profile;
    profile.guid = QStringLiteral("DROVEL-1");
    profiles.setProfile(profile, drovel());

    UploaderInstaller::addServerToPluginDestinations({{QStringLiteral("ssl"), true}});
    EXPECT_TRUE(drovelServers().isEmpty()) << "no endpoint, nothing to add";

    UploaderInstaller::addServerToPluginDestinations(
        {{QStringLiteral("endpoint"), QStringLiteral("https://a.invalid")}});
    // The URL alone decides what counts as a duplicate: a.invalid is already listed, so this call
    // changes nothing, not even the team. The third call brings a new URL with the same team and
    // is added, which makes two entries.
    UploaderInstaller::addServerToPluginDestinations(
        {{QStringLiteral("endpoint"), QStringLiteral("https://a.invalid")},
         {QStringLiteral("teamId"), QStringLiteral("t2")}});
    UploaderInstaller::addServerToPluginDestinations(
        {{QStringLiteral("endpoint"), QStringLiteral("https://b.invalid")},
         {QStringLiteral("teamId"), QStringLiteral("t2")}});
    const QVariantList servers = drovelServers();
    ASSERT_EQ(servers.size(), 2);
    // The stored entry renames endpoint to destinationUrl and holds an empty teamId where none was
    // given.
    EXPECT_EQ(servers.at(0).toMap(),
              (QVariantMap{{QStringLiteral("destinationUrl"), QStringLiteral("https://a.invalid")},
                           {QStringLiteral("teamId"), QString()}}));
    EXPECT_EQ(servers.at(1).toMap().value(QStringLiteral("teamId")).toString(),
              QStringLiteral("t2"));

    // Saved: a second reader of the folder sees the same list.
    KRVSharingProfileManager reader;
    // Reads from the same folder on disk, so the comparison fails if the additions had only
    // changed the list in memory.
    reader.setSettingsPathOnDisk(profiles.settingsPathOnDisk());
    reader.loadProfiles();
    EXPECT_EQ(reader.profileForGuid(QStringLiteral("DROVEL-1"))
                  ->settings.value(QStringLiteral("drovelServers"))
                  .toList(),
              servers);
}

TEST(UploaderStatusWindow, EachStateShowsItsTextsAndControls) {
    struct Row {
        quint32 state;
        const char* header;
        const char* subtext;
        bool icon;
        bool spinner;
        bool close;
    };
    const Row rows[] = {
        {0, "Configuring Vistrel", "", false, true, false},
        {2, "Error Configuring Korvane Drovel Uploader",
         "Please contact your Korvane Drovel Administrator", true, false, true},
        {3, "Vistrel's Korvane Drovel Uploader has an update",
         "Please enter the administrator credentials when prompted.", false, false, true},
        {1, "Korvane Drovel Uploader successfully configured!", "", true, false, true},
    };
    UploaderStatusWindow* window = UploaderStatusWindow::sharedStatusWindow();
    // A child widget reports itself visible only while its window is shown, so the isVisible()
    // checks need this first.
    window->showWindow();
    for (const Row& row : rows) {
        window->setViewState(row.state);
        SCOPED_TRACE(row.state);
        EXPECT_EQ(window->currentState(), row.state);
        EXPECT_EQ(window->headerLabel()->text(), QString::fromUtf8(row.header));
        EXPECT_EQ(window->subtextLabel()->text(), QString::fromUtf8(row.subtext));
        EXPECT_EQ(window->subtextLabel()->isVisible(), *row.subtext != 0);
        EXPECT_EQ(window->iconView()->isVisible(), row.icon);
        EXPECT_EQ(window->spinner()->isVisible(), row.spinner);
        EXPECT_EQ(window->closeButton()->isVisible(), row.close);
        EXPECT_EQ(window->subtextLabel()->font().pointSize(), row.state == 3 ? 16 : 18);
    }
    EXPECT_EQ(window->closeButton()->text(), QStringLiteral("Got it"));
    EXPECT_EQ(window->closeButton()->backgroundColor(),
              QColor::fromRgbF(0.0f, 90.0f / 255.0f, 140.0f / 255.0f, 1.0f));
    EXPECT_EQ(window->closeButton()->textColor(), QColor(Qt::white));
    // The header sits below the spinner while configuring, above the button otherwise.
    window->setViewState(0);
    // Labels and spinner get their new places only once the layout has run, which needs the event
    // loop.
    QApplication::processEvents();
    EXPECT_LT(window->spinner()->geometry().bottom(), window->headerLabel()->geometry().top());

    // Configured closes itself after a while; the next request makes a new window.
    window->setViewState(1);
    EXPECT_TRUE(TestSupport::waitUntil(
        [] { return UploaderStatusWindow::existingStatusWindow() == nullptr; }, 10s));
    // existingStatusWindow() only looks, while sharedStatusWindow() creates a window when there is
    // none, so this is a fresh one in state 0.
    EXPECT_EQ(UploaderStatusWindow::sharedStatusWindow()->currentState(), 0u);
    UploaderStatusWindow::sharedStatusWindow()->closeWindow();
}

TEST(UploaderInstaller, WithoutAServiceInTheBuildTheSetUpShowsTheErrorAndAsksNobody) {
    // Needs the installation to be unset. Other tests set one for the whole process and clear it
    // at their end, so a missed clean-up there shows up here.
    ASSERT_TRUE(UploaderInstaller::payloadDirectory().isEmpty());
    TestSupport::LogCapture log;
    // On the main thread: the window appears and the answer comes at once.
    EXPECT_FALSE(UploaderInstaller::setUpUploader());
    ASSERT_NE(UploaderStatusWindow::existingStatusWindow(), nullptr);
    EXPECT_TRUE(TestSupport::waitUntil([] {
        return UploaderStatusWindow::existingStatusWindow() &&
               UploaderStatusWindow::existingStatusWindow()->currentState() ==
                   UploaderStatusWindow::Error;
    }));
    // Closed so that the error awaited further down comes from the worker's run and not from this
    // one.
    UploaderStatusWindow::existingStatusWindow()->closeWindow();

    // On a worker the answer waits for the install.
    auto answer = std::async(std::launch::async, [] { return UploaderInstaller::setUpUploader(); });
    // Only the main thread may touch widgets, so it must go on handling events while the worker
    // waits. Calling get() straight away would block it, and the two could wait for each other.
    // wait_for(0ms) merely asks whether the answer is there, and each turn spends up to 10 ms on
    // events.
    while (answer.wait_for(0ms) != std::future_status::ready)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(answer.get());
    EXPECT_TRUE(TestSupport::waitUntil([] {
        return UploaderStatusWindow::existingStatusWindow() &&
               UploaderStatusWindow::existingStatusWindow()->currentState() ==
                   UploaderStatusWindow::Error;
    }));
    EXPECT_TRUE(log.contains(QStringLiteral("This build carries no uploader service to install")));
}

TEST(UploaderInstaller,
     TheInstallerIsStartedThroughTheRunnerWithItsNameAloneAndAFailedRunShowsTheError) {
    TestSupport::TemporaryFolder folder;
    QDir().mkpath(folder.file(QStringLiteral("Uploader")));
    // An empty sums file is enough here: with it the folder counts as a payload, as the assert on
    // payloadDirectory() shows, and the script never looks inside.
    TestSupport::writeFile(folder.file(QStringLiteral("Uploader/SHA256SUMS")), "");
    const QString asked = folder.file(QStringLiteral("argv"));
    const QString runner = folder.file(QStringLiteral("runner"));
    // Records each argument on a line of its own and refuses, as pkexec does when the
    // person cancels.
    TestSupport::writeFile(
        runner,
        QStringLiteral(
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\nexit 126\n")
            .arg(asked)
            .toUtf8());
    QFile::setPermissions(runner, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The first member is the command the installer is started through, the second the installer
    // path handed to it, the third the payload folder. The path need not exist, because the script
    // only writes it down.
    UploaderInstaller::setInstallation(
        {{runner},
         QStringLiteral("/opt/vistrel/libexec/vistrel-uploader-install"),
         folder.file(QStringLiteral("Uploader"))});
    ASSERT_FALSE(UploaderInstaller::payloadDirectory().isEmpty());

    auto answer = std::async(std::launch::async, [] { return UploaderInstaller::setUpUploader(); });
    while (answer.wait_for(0ms) != std::future_status::ready)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(answer.get());
    // One argument gives one line, so a payload path passed along, or another extra argument,
    // would show up as a second line.
    EXPECT_EQ(TestSupport::readFile(asked),
              QByteArray("/opt/vistrel/libexec/vistrel-uploader-install\n"));
    EXPECT_TRUE(TestSupport::waitUntil([] {
        return UploaderStatusWindow::existingStatusWindow() &&
               UploaderStatusWindow::existingStatusWindow()->currentState() ==
                   UploaderStatusWindow::Error;
    }));
    // The setting outlives the test and would still name this test's runner and folder.
    UploaderInstaller::setInstallation({});
}

TEST(UploaderInstaller, CertificateErrorsAreIgnoredAgainOnlyWhenThePersonSaysYes) {
    TestSupport::TemporaryFolder folder;
    // Set before the path is asked for, so that the settings used here lie in the temporary folder
    // and not in the real system.
    FilePaths::setSystemRoot(folder.file(QStringLiteral("root")));
    const QString settings = FilePaths::uploaderPlistPath();
    QDir().mkpath(QFileInfo(settings).path());
    QDir().mkpath(folder.file(QStringLiteral("Uploader")));
    TestSupport::writeFile(folder.file(QStringLiteral("Uploader/SHA256SUMS")), "");
    const QString asked = folder.file(QStringLiteral("argv"));
    const QString runner = folder.file(QStringLiteral("runner"));
    // Unlike the runner above, this one puts the whole argument list on one line with $*, so three
    // runs leave three lines, in order.
    TestSupport::writeFile(
        runner,
        QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '%1'\nexit 126\n").arg(asked).toUtf8());
    QFile::setPermissions(runner, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    UploaderInstaller::setInstallation(
        {{runner},
         QStringLiteral("/opt/vistrel/libexec/vistrel-uploader-install"),
         folder.file(QStringLiteral("Uploader"))});
    QList<int> answers;
    Platform::Alert::clearRecordedAlerts();
    // Takes the prepared answers from the front and falls back to the first button when none are
    // left. It holds references to locals of this test, so it has to be removed before they go out
    // of scope.
    Platform::Alert::setTestScript([&](const Platform::Alert&) {
        return Platform::Alert::Answer{answers.isEmpty() ? Platform::Alert::kFirstButtonReturn
                                                         : answers.takeFirst()};
    });
    // The runner exits with 126 each time, so install() reports false whatever was answered; the
    // recorded arguments tell the runs apart.
    const auto installFromAWorker = [] {
        auto answer = std::async(std::launch::async, [] { return UploaderInstaller::install(); });
        while (answer.wait_for(0ms) != std::future_status::ready)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        return answer.get();
    };
    const auto writeSettings = [&](bool ignoring) {
        TestSupport::writeFile(
            settings, Platform::PropertyList::serialize(
                          QVariantMap{{QStringLiteral("defaultServer"),
                                       QStringLiteral("https://video.example.invalid")},
                                      {QStringLiteral("IgnoreSslCertificateErrors"), ignoring}},
                          Platform::PropertyListFormat::Xml));
    };

    // The default answer (the first button, No) keeps the checks.
    writeSettings(true);
    EXPECT_FALSE(installFromAWorker());
    // Yes carries the setting over.
    answers = {Platform::Alert::kSecondButtonReturn};
    // The settings still hold the flag, because the refused run before installed nothing that
    // could replace them.
    EXPECT_FALSE(installFromAWorker());
    // Nothing to carry over: nobody is asked.
    writeSettings(false);
    EXPECT_FALSE(installFromAWorker());

    const QList<Platform::Alert> alerts = Platform::Alert::recordedAlerts();
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_EQ(alerts.at(0).informativeText,
              QStringLiteral("The previous uploader ignored certificate errors for "
                             "https://video.example.invalid. Keep ignoring them?"));
    EXPECT_EQ(alerts.at(0).buttons, (QStringList{"No", "Yes"}));
    // Only the second run, answered with Yes, passes the option; the declined one and the unasked
    // one look the same to the installer.
    EXPECT_EQ(
        TestSupport::readFile(asked),
        QByteArray(
            "/opt/vistrel/libexec/vistrel-uploader-install\n"
            "/opt/vistrel/libexec/vistrel-uploader-install --keep-ignoring-certificate-errors\n"
            "/opt/vistrel/libexec/vistrel-uploader-install\n"));
    Platform::Alert::setTestScript({});
    UploaderInstaller::setInstallation({});
    FilePaths::setSystemRoot({});
}

TEST(UploaderStatusWindow, ItOpensOverTheWorkingWindowNotOverAnAlertThatIsActive) {
    QWidget editor;
    editor.resize(400, 300);
    editor.show();
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Vistrel2019"),
                                  QStringLiteral("Internal Error"), QMessageBox::Ok, &editor);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->open();
    alert->activateWindow();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return QApplication::activeWindow() == alert; }, 10s));

    // A window that already exists would be handed back with the parent it got earlier, so the
    // choice of parent would go untested.
    if (UploaderStatusWindow* old = UploaderStatusWindow::existingStatusWindow())
        old->closeWindow();
    QPointer<UploaderStatusWindow> window = UploaderStatusWindow::sharedStatusWindow();
    // A window owned by the alert would be destroyed together with it, since a Qt parent deletes
    // its children.
    EXPECT_EQ(window->parentWidget(), &editor);
    window->setViewState(UploaderStatusWindow::Error);
    window->showWindow();
    // The alert answered and gone, the window stays.
    alert->accept();
    QApplication::processEvents();
    // WA_DeleteOnClose only schedules the deletion, and processEvents() may not carry it out, so
    // it is forced here. If the alert still existed, the check below would prove nothing.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    window->closeWindow();
}
