// The video platform's output from end to end in one process: the host loads the plug-in,
// the set-up installs the service through the installer's test twin (a runner in place of
// pkexec) while the status window shows, and a share hands the file and the account's token
// to the fake service on the test's private system bus; without account data the program's
// sign-in runs first.
#include "Common/Sharing/OutputManager.h"
#include "Libraries/DrovelUploader/FilePaths.h"
#include "Libraries/DrovelUploader/tests/FakeDrovelUploaderProcess.h"
#include "Libraries/KRVCloud/KRVAccount.h"
#include "Platform/Core/PropertyList.h"
#include "QuorbitEditor/Cloud/DrovelDestinationProvider.h"
#include "QuorbitEditor/Cloud/Uploader/UploaderInstaller.h"
#include "QuorbitEditor/Cloud/Uploader/UploaderStatusWindow.h"
#include "QuorbitEditor/Cloud/UserDestinations.h"
#include "TestSupport/TestSupport.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QUrl>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include <future>
#include <mutex>

using namespace std::chrono_literals;

namespace {

const QString kPayload = QStringLiteral(VISTREL_UPLOADER_TEST_PAYLOAD);
const QString kRoot = QStringLiteral(VISTREL_UPLOADER_TEST_ROOT);

// The service as a build carries it: the four files and their sums, only its owner may write.
void layOutPayload() {
    QDir(kPayload).removeRecursively();
    QDir().mkpath(kPayload);
    const QList<std::pair<QString, QByteArray>> files{
        {QStringLiteral("KorvaneDrovelUploader"), "#!/bin/sh\nexit 0\n"},
        {QStringLiteral("Uploader.plist"),
         Platform::PropertyList::serialize(
             QVariantMap{
                 {QStringLiteral("UploaderVersion"), QStringLiteral("2.1.1")},
                 {QStringLiteral("defaultServer"), QStringLiteral("https://drovel.test.invalid")}},
             Platform::PropertyListFormat::Xml)},
        {QStringLiteral("com.korvane.drovel.uploader.service"), "[Service]\n"},
        {QStringLiteral("com.korvane.drovel.uploader.conf"), "<busconfig/>\n"}};
    QByteArray sums;
    for (const auto& [name, data] : files) {
        sums += QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex() + "  " +
                name.toUtf8() + '\n';
        TestSupport::writeFile(kPayload + QLatin1Char('/') + name, data);
    }
    TestSupport::writeFile(kPayload + QStringLiteral("/SHA256SUMS"), sums);
    const QFile::Permissions readable =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    QFile::setPermissions(kPayload, readable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    for (const QString& name : QDir(kPayload).entryList(QDir::Files))
        QFile::setPermissions(kPayload + QLatin1Char('/') + name, readable);
}

// How the share ended, as the host hears it.
struct Outcome : KRVSharingProgressDelegate {
    bool shareUpdateProgress(float, const KRVSharingProfileRef&, const KRVSharingCaptureInfoRef&,
                             qint64, qint64) override {
        return true;
    }
    void shareCompletedSuccessfully(const KRVSharingProfileRef&, const KRVSharingCaptureInfoRef&,
                                    const std::optional<QString>&) override {
        end(QStringLiteral("done"));
    }
    void shareFailed(const KRVSharingProfileRef&, const KRVSharingCaptureInfoRef&,
                     const KRVSharingError& error) override {
        end(QStringLiteral("failed: ") + error.description);
    }
    void shareCancelled(const KRVSharingProfileRef&, const KRVSharingCaptureInfoRef&) override {
        end(QStringLiteral("cancelled"));
    }
    void end(const QString& how) {
        std::lock_guard lock(mutex);
        ends << how;
    }
    QStringList all() {
        std::lock_guard lock(mutex);
        return ends;
    }
    std::mutex mutex;
    QStringList ends;
};

// The program's sign-in: it "signs in" (or is cancelled) at once, from another thread.
struct ProgramSignIn : KRVSharingAuthDelegate {
    void authenticationRequiredForProfile(const KRVSharingProfileRef&,
                                          KRVSharingAuthCompletion callback) override {
        ++asked;
        std::thread([this, callback] {
            if (cancel) {
                callback({}, KRVSharingError{QStringLiteral("Sign in cancelled"),
                                             {},
                                             {},
                                             {},
                                             QStringLiteral("Vistrel"),
                                             -3});
                return;
            }
            signIn();
            callback({{QStringLiteral("signedIn"), true}}, std::nullopt);
        }).detach();
    }
    void authenticationSucceededForProfileDict(const QVariantMap&) override { ++succeeded; }
    void authenticationFailedForProfile(const KRVSharingProfileRef&,
                                        const KRVSharingError&) override {
        ++failed;
    }
    std::function<void()> signIn;
    bool cancel = false;
    std::atomic<int> asked{0}, succeeded{0}, failed{0};
};

} // namespace

TEST(DrovelShareIntegration, TheSetUpInstallsTheServiceAndAShareHandsItTheFileAndTheAccountsToken) {
    FakeDrovelUploaderProcess::usePrivateSystemBus();
    QDir(kRoot).removeRecursively();
    FilePaths::setSystemRoot(kRoot);
    layOutPayload();
    // In place of pkexec: runs the installer's test twin as it was named.
    UploaderInstaller::setInstallation(
        {{QStringLiteral("/usr/bin/env")}, QStringLiteral(VISTREL_UPLOADER_INSTALLER), kPayload});
    TestSupport::TemporaryFolder folder;
    FakeDrovelUploaderProcess::Fake service(
        {QStringLiteral("--deliver"), folder.file(QStringLiteral("delivered"))},
        folder.file(QStringLiteral("calls")));
    ASSERT_TRUE(service.running());

    // The host loads the plug-in from the build's plug-ins; the output is made as the
    // Outputs pane makes it.
    OutputManager& outputs = OutputManager::sharedOutputManager();
    const QString plugin = QString::fromLatin1(OutputManager::kDrovelPluginIdentifier);
    const QString guid = outputs.addOutputWithName(QStringLiteral("Lecture Server"), plugin);
    ASSERT_FALSE(guid.isEmpty()) << "the Melvaro Drovel plug-in is not in "
                                 << OutputManager::pluginInstallPath().toStdString();

    // The set-up, asked on the main thread as the share lookup asks: the window shows
    // "Configuring" at once, the install runs on a worker and the window closes.
    EXPECT_FALSE(UploaderInstaller::setUpUploader());
    UploaderStatusWindow* window = UploaderStatusWindow::existingStatusWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->currentState(), UploaderStatusWindow::Configuring);
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(TestSupport::waitUntil(
        [] {
            UploaderStatusWindow* now = UploaderStatusWindow::existingStatusWindow();
            return !now || !now->isVisible();
        },
        30s));
    EXPECT_TRUE(UploaderInstaller::isUploaderInstalled());
    EXPECT_TRUE(QFileInfo(kRoot + QStringLiteral(
                                      "/usr/local/libexec/korvane/recorder/KorvaneDrovelUploader"))
                    .isExecutable());

    // The account as the editor's provider hands it: signed out until the program's sign-in.
    UserDestinations destinations{
        UserDestinations::Sources{[] { return int(KRVAccount::kStatusSignedIn); },
                                  [](KCLCore::DestinationsBlock block) { block({}, {}); }}};
    std::mutex accountMutex;
    std::optional<KRVSharingUserInfo> user;
    KRVSharingProfileRef profile = outputs.profileManager().profileForGuid(guid);
    ASSERT_TRUE(profile);
    profile->settings.insert(QStringLiteral("destinationId"), QStringLiteral("channel-7"));
    profile->destinationProvider = std::make_shared<DrovelDestinationProvider>(destinations, [&] {
        std::lock_guard lock(accountMutex);
        return user;
    });
    ProgramSignIn signIn;
    signIn.signIn = [&] {
        std::lock_guard lock(accountMutex);
        user = KRVSharingUserInfo{QStringLiteral("token-42"), QStringLiteral("Ada"),
                                  QStringLiteral("ada@example.com")};
    };

    const QString picture = folder.file(QStringLiteral("Lecture 1.png"));
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(picture));
    auto capture = std::make_shared<KRVSharingCaptureInfo>();
    capture->fileURL = QUrl::fromLocalFile(picture).toString();
    const std::shared_ptr<KRVSharingShareHandler> handler =
        outputs.pluginManager().shareHandlerForIdentifier(plugin);
    ASSERT_TRUE(handler);
    const auto share = [&](Outcome& outcome) {
        // Shares run on a worker: the service is never waited for on the main thread.
        auto started = std::async(std::launch::async, [&] {
            handler->shareCaptureWithAuthDelegate(capture, &outcome, &signIn, profile);
        });
        EXPECT_TRUE(TestSupport::waitUntil([&] { return !outcome.all().isEmpty(); }, 30s));
        started.wait();
    };

    // A cancelled sign-in fails the share; nothing reached the service.
    signIn.cancel = true;
    Outcome cancelled;
    share(cancelled);
    EXPECT_EQ(cancelled.all(), QStringList{"failed: Sign in cancelled"});
    EXPECT_EQ(signIn.failed, 1);

    signIn.cancel = false;
    Outcome outcome;
    share(outcome);
    EXPECT_EQ(outcome.all(), QStringList{"done"});
    EXPECT_EQ(signIn.asked, 2);
    EXPECT_EQ(signIn.succeeded, 1);
    EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("delivered/Lecture 1.png"))));
    QStringList methods;
    QJsonArray login;
    QJsonArray upload;
    for (const QJsonObject& call : service.calls()) {
        const QString method = call.value(QStringLiteral("method")).toString();
        methods << method;
        if (method == QStringLiteral("newDrovelAuthenticateUserWithAccessToken"))
            login = call.value(QStringLiteral("arguments")).toArray();
        if (method == QStringLiteral("newDrovelUploadFiles"))
            upload = call.value(QStringLiteral("arguments")).toArray();
    }
    EXPECT_TRUE(login.contains(QJsonValue(QStringLiteral("token-42"))))
        << methods.join(u' ').toStdString();
    const QJsonObject attributes = upload.at(1).toObject();
    EXPECT_EQ(attributes.value(QStringLiteral("title")).toString(), QStringLiteral("Lecture 1"));
    EXPECT_EQ(attributes.value(QStringLiteral("destinationId")).toString(),
              QStringLiteral("channel-7"));
    // The program's sign-in runs the plug-in's own flow, the account's: in a build that
    // cannot sign in it ends at once, saying so, instead of leaving the wait open.
    std::optional<KRVSharingError> signInError;
    EXPECT_EQ(
        outputs.pluginManager().pluginForIdentifier(plugin)->authFlowWithCompletionHandler(
            profile, [&](const QVariantMap&,
                         const std::optional<KRVSharingError>& error) { signInError = error; }),
        nullptr);
    ASSERT_TRUE(signInError.has_value());
    EXPECT_EQ(signInError->failureReason,
              QStringLiteral("Signing in is not set up in this build."));

    UploaderInstaller::setInstallation({});
    FilePaths::setSystemRoot({});
    QDir(kRoot).removeRecursively();
    QDir(kPayload).removeRecursively();
}
