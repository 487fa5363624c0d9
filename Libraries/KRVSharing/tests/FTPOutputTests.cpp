// The FTP output against servers of the test's own on 127.0.0.1: what arrives, the names it
// takes, how failures read, and the SFTP host-key rules.
#include "Libraries/KRVSharing/KRVSharingPluginManager.h"
#include "Libraries/KRVSharing/KRVSharingPlugins/FTP/FTPUpload.h"

#include "TestSupport/LocalFileServers.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

const QString kFTP = QStringLiteral("com.korvane.shareplugin.FTP");

// What one share told its delegate. An empty result means that none of the three endings was
// reported.
struct Outcome {
    QString result; // "done", "failed" or "cancelled"
    QString title;
    QString reason;
    int progressReports = 0;
    // Below any real progress, so that a first report of 0 passes the check that progress never
    // goes back.
    float lastProgress = -1;
};

// Gathers the handler's callbacks into one Outcome, and can cancel the share from within a
// progress report. A later ending overwrites an earlier one.
class RecordingDelegate : public KRVSharingProgressDelegate {
public:
    bool shareUpdateProgress(float progress, const KRVSharingProfileRef&,
                             const KRVSharingCaptureInfoRef& info, qint64, qint64) override {
        ++outcome.progressReports;
        EXPECT_GE(progress, outcome.lastProgress) << "progress never goes back";
        outcome.lastProgress = progress;
        // Strictly between 0 and 1, so the cancel falls where part of the file has gone and part
        // has not. Calling it from the report itself needs no timer or second thread.
        if (cancelDuringTransfer && progress > 0 && progress < 1 && handler)
            handler->cancelShare(info->guid);
        return true;
    }
    void shareCompletedSuccessfully(const KRVSharingProfileRef&, const KRVSharingCaptureInfoRef&,
                                    const std::optional<QString>&) override {
        outcome.result = QStringLiteral("done");
    }
    void shareFailed(const KRVSharingProfileRef&, const KRVSharingCaptureInfoRef&,
                     const KRVSharingError& error) override {
        outcome.result = QStringLiteral("failed");
        outcome.title = error.description;
        outcome.reason = error.failureReason;
    }
    void shareCancelled(const KRVSharingProfileRef&, const KRVSharingCaptureInfoRef&) override {
        outcome.result = QStringLiteral("cancelled");
    }
    Outcome outcome;
    bool cancelDuringTransfer = false;
    std::shared_ptr<KRVSharingShareHandler> handler;
};

// Loads the plug-ins, prepares a capture file and runs shares through the handler the plug-in
// manager gives out. Only the servers differ from test to test, and each test starts its own.
class FTPOutput : public ::testing::Test {
protected:
    void SetUp() override {
        plugins.loadAllBundles();
        // A fatal failure in SetUp keeps the test body from running, so a plug-in that did not
        // load is reported as such and not as a missing handler in share().
        ASSERT_TRUE(plugins.pluginForIdentifier(kFTP))
            << "the FTP output is built into DefaultPlugins";
        capture = work.file(QStringLiteral("shot.png"));
        // Random bytes in place of a real picture: a transfer that altered line ends or stopped at
        // a zero byte would show when the files are compared.
        QByteArray bytes(300 * 1024, '\0');
        for (char& byte : bytes)
            byte = char(QRandomGenerator::global()->bounded(256));
        TestSupport::writeFile(capture, bytes);
    }

    // Shares `file` to an output with these settings and password; the capture info after.
    Outcome share(const KRVSharingProfileRef& profile, const QString& title,
                  KRVSharingCaptureInfoRef* shared = nullptr, const QString& file = {},
                  bool cancel = false) {
        auto info = std::make_shared<KRVSharingCaptureInfo>();
        info->fileURL = file.isEmpty() ? capture : file;
        info->title = title;
        RecordingDelegate delegate;
        delegate.handler = plugins.shareHandlerForIdentifier(kFTP);
        delegate.cancelDuringTransfer = cancel;
        // The outcome is read as soon as this returns, and the delegate lives on this stack frame,
        // so the helper relies on the share having ended by then.
        delegate.handler->shareCapture(info, &delegate, profile);
        if (shared)
            *shared = info;
        return delegate.outcome;
    }

    // The password goes among the secrets and not into the settings, the same division that
    // KRVSharingProfileManager::setProfile makes. An empty password adds no entry at all.
    static KRVSharingProfileRef profile(const QVariantMap& settings, const QString& password = {}) {
        KRVSharingProfile made{QStringLiteral("P"), kFTP, settings, {}};
        if (!password.isEmpty())
            made.secrets.insert(QStringLiteral("password"), password);
        return std::make_shared<KRVSharingProfile>(made);
    }

    KRVSharingPluginManager plugins{QStringLiteral(DEFAULT_PLUGINS)};
    TestSupport::TemporaryFolder work;
    QString capture;
};

// Port 0 lets the system choose a free port. The probe closes on return, which leaves a number
// where nothing listens any more.
int closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

TEST_F(FTPOutput, UploadsIntoNewFoldersNeverOverAFileAndNamesTheWebAddress) {
    const QString root = work.file(QStringLiteral("ftproot"));
    QDir().mkpath(root);
    TestSupport::LocalFtpServer server(root, QStringLiteral("ada"), QStringLiteral("pass word"));
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    // Neither "drops" nor "weekly" exists on the server yet, so the upload has to create both
    // levels.
    const auto output = profile({{"protocol", "ftp"},
                                 {"host", "127.0.0.1"},
                                 {"port", server.port()},
                                 {"user", "ada"},
                                 {"folder", "drops/weekly"},
                                 {"webAddress", "https://example.invalid/shots"}},
                                QStringLiteral("pass word"));
    KRVSharingCaptureInfoRef info;
    Outcome first = share(output, QStringLiteral("Weekly Report"), &info);
    ASSERT_EQ(first.result, "done") << first.reason.toStdString();
    EXPECT_EQ(TestSupport::readFile(root + "/drops/weekly/Weekly Report.png"),
              TestSupport::readFile(capture));
    // The web address is joined with the name the file really got, with its space percent-encoded.
    EXPECT_EQ(info->uploadURL, QStringLiteral("https://example.invalid/shots/Weekly%20Report.png"));
    // At least two reports, the last of them exactly 1, show that the delegate heard more than the
    // end of the transfer.
    EXPECT_GE(first.progressReports, 2);
    EXPECT_FLOAT_EQ(first.lastProgress, 1.0f);

    // The same title once more: the number goes before the extension, and the first file has to
    // stay.
    Outcome second = share(output, QStringLiteral("Weekly Report"), &info);
    ASSERT_EQ(second.result, "done") << second.reason.toStdString();
    EXPECT_EQ(TestSupport::readFile(root + "/drops/weekly/Weekly Report (2).png"),
              TestSupport::readFile(capture));
    EXPECT_EQ(TestSupport::readFile(root + "/drops/weekly/Weekly Report.png"),
              TestSupport::readFile(capture));
    // The address follows the new name, not the title. The space is encoded and the parentheses
    // stay as they are.
    EXPECT_EQ(info->uploadURL,
              QStringLiteral("https://example.invalid/shots/Weekly%20Report%20(2).png"));

    // A title that would climb out of the folder stays one name in it.
    ASSERT_EQ(share(output, QStringLiteral("../../escape")).result, "done");
    // The slashes have become hyphens, which turns "../../escape" into "..-..-escape", and
    // "Capture" stands in front so that the name does not begin with a dot.
    EXPECT_TRUE(QFileInfo::exists(root + "/drops/weekly/Capture..-..-escape.png"));
    EXPECT_FALSE(QFileInfo::exists(work.file("escape.png")));
    EXPECT_FALSE(output->settings.contains("password")) << "the password stays among the secrets";
}

// A folder setting that climbs out of itself is refused before anything reaches the server;
// the name the upload is given is one segment whatever the transfer decodes.
TEST_F(FTPOutput, AFolderOrANameThatLeadsOutOfTheOutputsFolderIsRefused) {
    const QString root = work.file(QStringLiteral("ftproot"));
    QDir().mkpath(root + QStringLiteral("/home/inbox"));
    // The server is rooted one level below the folder searched at the end. A file that climbed out
    // of "home" would still lie under `root` and be found there.
    TestSupport::LocalFtpServer server(root + QStringLiteral("/home"), QStringLiteral("ada"),
                                       QStringLiteral("secret"));
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    // These climb in different ways: after going down first, at once, by more than one level, and
    // from a leading slash.
    for (const char* folder : {"inbox/../..", "..", "inbox/../../..", "/../etc"}) {
        SCOPED_TRACE(folder);
        const Outcome outcome = share(profile({{"protocol", "ftp"},
                                               {"host", "127.0.0.1"},
                                               {"port", server.port()},
                                               {"user", "ada"},
                                               {"folder", folder}},
                                              QStringLiteral("secret")),
                                      QStringLiteral("Escape"));
        EXPECT_EQ(outcome.result, "failed");
        // The reason has to name the ".." itself. A mere "failed" could also come from a sign-in
        // or connection that went wrong.
        EXPECT_TRUE(outcome.reason.contains(QStringLiteral("“..”")))
            << outcome.reason.toStdString();
    }
    // The upload is called directly here. Through share(), a title like "../../escape" would
    // already have been made into one name, and the upload's own check would not be reached.
    for (const char* name : {"../../escape", "a/../../b", "..", "."}) {
        SCOPED_TRACE(name);
        QVariantMap settings{{"protocol", "ftp"},
                             {"host", "127.0.0.1"},
                             {"port", server.port()},
                             {"user", "ada"},
                             {"folder", "inbox"}};
        std::atomic_bool cancelled = false;
        const auto result =
            FTPUpload::upload(capture, QString::fromUtf8(name), settings, {{"password", "secret"}},
                              cancelled, [](float, qint64, qint64) { return true; });
        EXPECT_EQ(result.outcome, FTPUpload::Result::Outcome::Failed);
        EXPECT_TRUE(result.error.failureReason.contains(QStringLiteral("not one file name")))
            << result.error.failureReason.toStdString();
    }
    QStringList everything;
    // Only files are gathered, because the folders "home" and "inbox" were made by the test
    // itself.
    for (QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        everything << it.next();
    EXPECT_TRUE(everything.isEmpty()) << everything.join(' ').toStdString();
}

TEST_F(FTPOutput, RefusedSignInsUnreachableServersAndCancelsEndTheShareWithoutAFileLeft) {
    const QString root = work.file(QStringLiteral("ftproot"));
    QDir().mkpath(root);
    TestSupport::LocalFtpServer server(root, QStringLiteral("ada"), QStringLiteral("secret"));
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    // Settings that fit the running server. Each case below changes one thing about them or about
    // the password, so the reason it gets can be put down to that change.
    const QVariantMap settings{
        {"protocol", "ftp"}, {"host", "127.0.0.1"}, {"port", server.port()}, {"user", "ada"}};

    struct Case {
        const char* what;
        QVariantMap settings;
        QString password;
        QString reason;
    };
    QVariantMap unreachable = settings;
    // The port is chosen only now, just before the cases run, which leaves little time for
    // something else to start listening on it.
    unreachable.insert("port", closedPort());
    QVariantMap unknownProtocol = settings;
    unknownProtocol.insert("protocol", "gopher");
    QVariantMap noServer = settings;
    // The host field takes a host alone. A value with a user and a path in it must be refused as a
    // whole, not taken apart.
    noServer.insert("host", "user@127.0.0.1/x");
    const Case cases[] = {
        {"wrong password", settings, "guess", "The server refused the user name or password."},
        {"nothing listens", unreachable, "secret",
         "The server “127.0.0.1” could not be reached or refused the connection."},
        {"unknown protocol", unknownProtocol, "secret",
         "The output's protocol “gopher” is not known."},
        {"a host that is an address", noServer, "secret", "The output names no server."},
    };
    // The title is the same in all four cases, so the exact reason is what tells them apart.
    for (const Case& c : cases) {
        const Outcome outcome = share(profile(c.settings, c.password), QStringLiteral("Refused"));
        EXPECT_EQ(outcome.result, "failed") << c.what;
        EXPECT_EQ(outcome.title, QStringLiteral("The capture could not be uploaded")) << c.what;
        EXPECT_EQ(outcome.reason, c.reason) << c.what;
    }
    EXPECT_TRUE(QDir(root).entryList(QDir::Files).isEmpty());

    // Cancelled part-way: the share says so and the server keeps no half file.
    const QString large = work.file(QStringLiteral("large.png"));
    // Large enough to report progress between 0 and 1, which is where the delegate cancels. A
    // small file could be through before such a report.
    TestSupport::writeFile(large, QByteArray(24 * 1024 * 1024, 'x'));
    const Outcome cancelled =
        share(profile(settings, "secret"), QStringLiteral("Large"), nullptr, large, true);
    EXPECT_EQ(cancelled.result, "cancelled");
    // Waited for and not checked at once, because the server works on its own and may still be
    // dealing with the partial file when the share returns.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return QDir(root).entryList(QDir::Files).isEmpty(); }))
        << QDir(root).entryList(QDir::Files).join(", ").toStdString();
}

TEST_F(FTPOutput, FtpOverTlsVerifiesTheServersCertificateAndNeverFallsBackToTheClear) {
    const QString pem = work.file(QStringLiteral("server.pem"));
    const QString certificate = work.file(QStringLiteral("server.crt"));
    // The server gets the .pem file. The .crt file is held back until the second share, where the
    // output names it as its authority.
    ASSERT_TRUE(TestSupport::makeLocalCertificate(pem, certificate));
    const QString root = work.file(QStringLiteral("ftproot"));
    QDir().mkpath(root);
    TestSupport::LocalFtpServer server(root, QStringLiteral("ada"), QStringLiteral("secret"), pem);
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    QVariantMap settings{
        {"protocol", "ftps"}, {"host", "127.0.0.1"}, {"port", server.port()}, {"user", "ada"}};

    // Signed by no authority this computer trusts: nothing is sent.
    const Outcome untrusted = share(profile(settings, "secret"), QStringLiteral("Secure"));
    EXPECT_EQ(untrusted.result, "failed");
    // The reason must begin with the certificate. Otherwise a failed sign-in or connection would
    // pass for the refusal meant here.
    EXPECT_TRUE(untrusted.reason.startsWith(
        QStringLiteral("The certificate of “127.0.0.1” could not be verified")))
        << untrusted.reason.toStdString();
    EXPECT_TRUE(QDir(root).entryList(QDir::Files).isEmpty());

    // With the server's own authority named, the certificate passes and the share goes on to
    // the data connection (which this test server cannot secure for libcurl's client).
    settings.insert("certificateAuthority", certificate);
    const Outcome trusted = share(profile(settings, "secret"), QStringLiteral("Secure"));
    // No "done" is expected. The two checks show how far the share came: past the certificate, and
    // not turned away at the sign-in.
    EXPECT_FALSE(trusted.reason.startsWith(QStringLiteral("The certificate")))
        << trusted.reason.toStdString();
    EXPECT_NE(trusted.reason, QStringLiteral("The server refused the user name or password."));

    // A plain FTP output does not fall back to the clear when the server asks for TLS.
    settings.insert("protocol", "ftp");
    // The authority and the password are still the right ones, so only the protocol differs from
    // the share before.
    EXPECT_EQ(share(profile(settings, "secret"), QStringLiteral("Clear")).result, "failed");
}

TEST_F(FTPOutput, SftpSendsOnlyToAKnownOrAcceptedHostKeyAndRefusesAChangedOne) {
    const QString keys = work.file(QStringLiteral("keys"));
    QDir().mkpath(keys);
    const QString hostKey = keys + "/host_ed25519";
    const QString clientKey = keys + "/client_ed25519";
    ASSERT_TRUE(TestSupport::makeSshKey(hostKey, "ed25519"));
    ASSERT_TRUE(TestSupport::makeSshKey(clientKey, "ed25519"));
    // The server gets its own host key and the public half of the client's key. The output signs
    // in with the private half, which is why its profile has no password.
    auto server = std::make_unique<TestSupport::LocalSshServer>(keys, hostKey, clientKey + ".pub");
    ASSERT_TRUE(server->started()) << server->error().toStdString();
    const int port = server->port();
    const QString remote = work.file(QStringLiteral("remote"));
    QDir().mkpath(remote);
    // The test signs in as the account it runs under, with "root" assumed where USER is not set.
    const QString user =
        QString::fromLocal8Bit(qgetenv("USER").isEmpty() ? QByteArray("root") : qgetenv("USER"));
    // The folder is a full path here, whereas the FTP tests name one relative to the server's
    // root. One profile serves all the shares below, because each step builds on what the last one
    // left in its settings.
    const auto output = profile({{"protocol", "sftp"},
                                 {"host", "127.0.0.1"},
                                 {"port", port},
                                 {"user", user},
                                 {"keyFile", clientKey},
                                 {"folder", remote + "/inbox"}});
    const QString knownHosts = QDir::home().filePath(".ssh/known_hosts");
    // The first share has to meet a host that is not recorded. An entry left by an earlier run
    // would spoil that.
    QFile::remove(knownHosts);

    // Never seen: refused, its fingerprint told and kept for the settings to accept.
    const QString fingerprint = TestSupport::sshFingerprint(hostKey + ".pub");
    ASSERT_FALSE(fingerprint.isEmpty());
    const Outcome unknown = share(output, QStringLiteral("Secret Plans"));
    EXPECT_EQ(unknown.result, "failed");
    EXPECT_EQ(unknown.title, QStringLiteral("The server is not known yet"));
    EXPECT_TRUE(unknown.reason.contains(fingerprint)) << unknown.reason.toStdString();
    // The handler writes the offered key into the very profile it was given, so the test can read
    // it back from `output`.
    EXPECT_EQ(output->settings.value("offeredHostKey").toString(), fingerprint);
    EXPECT_EQ(output->settings.value("offeredHostKeyServer").toString(),
              QStringLiteral("127.0.0.1:%1").arg(port));
    // The folder was not even created, so the refusal came before any work on the server.
    EXPECT_FALSE(QFileInfo::exists(remote + "/inbox"));

    // Accepted for another server: still refused.
    output->settings.insert("acceptedHostKey", fingerprint);
    // The fingerprint is the right one and only the port is off by one. An acceptance counts for
    // one host and port together.
    output->settings.insert("acceptedHostKeyServer", QStringLiteral("127.0.0.1:%1").arg(port + 1));
    EXPECT_EQ(share(output, QStringLiteral("Secret Plans")).result, "failed");

    // Accepted for this one: sent, and the key joins known_hosts.
    output->settings.insert("acceptedHostKeyServer",
                            output->settings.value("offeredHostKeyServer"));
    const Outcome accepted = share(output, QStringLiteral("Secret Plans"));
    ASSERT_EQ(accepted.result, "done") << accepted.reason.toStdString();
    EXPECT_EQ(TestSupport::readFile(remote + "/inbox/Secret Plans.png"),
              TestSupport::readFile(capture));
    EXPECT_TRUE(TestSupport::readFile(knownHosts).contains("127.0.0.1 ssh-ed25519 "));

    // Known now, without the acceptance; a taken name gets the next one.
    output->settings.remove("acceptedHostKey");
    const Outcome known = share(output, QStringLiteral("Secret Plans"));
    ASSERT_EQ(known.result, "done") << known.reason.toStdString();
    EXPECT_EQ(TestSupport::readFile(remote + "/inbox/Secret Plans (2).png"),
              TestSupport::readFile(capture));

    // The same server with another key: refused, even when that key was "accepted".
    server.reset();
    const QString otherKey = keys + "/other_ed25519";
    ASSERT_TRUE(TestSupport::makeSshKey(otherKey, "ed25519"));
    // The same address, port and client key as before, so the host key is all that has changed.
    server =
        std::make_unique<TestSupport::LocalSshServer>(keys, otherKey, clientKey + ".pub", port);
    ASSERT_TRUE(server->started()) << server->error().toStdString();
    // acceptedHostKeyServer still names this host and port, so the acceptance is complete and
    // would do for an unknown host. The key recorded in known_hosts has to outweigh it.
    output->settings.insert("acceptedHostKey", TestSupport::sshFingerprint(otherKey + ".pub"));
    const Outcome changed = share(output, QStringLiteral("Secret Plans"));
    EXPECT_EQ(changed.result, "failed");
    EXPECT_EQ(changed.title, QStringLiteral("The server's identity has changed"));
    // The plain name and "(2)" are taken by now, so an upload that went through would have
    // received "(3)".
    EXPECT_FALSE(QFileInfo::exists(remote + "/inbox/Secret Plans (3).png"));
}
