/*
 * Checks UploaderProxy against a fake service running as a separate process on a private bus, and
 * then the error table and the file paths without any bus. A proxy test starts a Fake with the
 * options for its case, or none at all, makes its waiting calls through onWorker, and compares
 * what the proxy returns. Where the request itself matters, the test reads the fake's call log
 * afterwards. A Fake serves for as long as the object lives, so its scope decides when the
 * service's name is owned. The bus address must be set before the first bus use, which the fixture
 * does once for its suite.
 */
#include "Libraries/DrovelUploader/FilePaths.h"
#include "Libraries/DrovelUploader/UploaderErrors.h"
#include "Libraries/DrovelUploader/UploaderProxy.h"
#include "Libraries/DrovelUploader/tests/FakeDrovelUploaderProcess.h"
#include "TestSupport/TestSupport.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <future>

using FakeDrovelUploaderProcess::Fake;
using namespace std::chrono_literals;

namespace {

// The proxy's waiting calls belong on workers; run one there and hand back its result.
template <typename F> auto onWorker(F&& work) {
    // std::launch::async forces a new thread; a deferred task would run inside get() on the
    // calling thread, which the proxy refuses. get() blocks until the work is done, so lambdas may
    // capture the test's locals by reference and their results can be read right after.
    return std::async(std::launch::async, std::forward<F>(work)).get();
}

// Shared by the tests that talk to the bus. The error and path tests below need none and use plain
// TEST.
class UploaderProxyTest : public ::testing::Test {
protected:
    // Qt opens the system bus connection once and keeps it, so a later change of the address would
    // have no effect. Fakes started afterwards inherit the variable.
    static void SetUpTestSuite() { FakeDrovelUploaderProcess::usePrivateSystemBus(); }
    // gtest builds a new fixture for each test, so one test's call log does not run into the next
    // one's.
    TestSupport::TemporaryFolder folder;
    QString recordPath() const { return folder.file(QStringLiteral("calls.jsonl")); }
};

// No Fake is started here, so nobody owns the service's name.
TEST_F(UploaderProxyTest, WithoutTheServiceEveryCallGivesItsInitialValueAtOnce) {
    UploaderProxy proxy; // the real 5 s limit: an answer well before it shows nothing waited
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(onWorker([&] { return proxy.currentServerUrl(); }), std::nullopt);
    EXPECT_FALSE(onWorker([&] { return proxy.isConnected(); }));
    EXPECT_FALSE(onWorker([&] { return proxy.isValidAuthCode(QStringLiteral("code")); }));
    // The three calls together get 1 s, well under the 5 s that a single one would take if it
    // waited.
    EXPECT_LT(timer.elapsed(), 1000) << "no call may wait out its limit when nobody owns the name";
    EXPECT_FALSE(proxy.isUploaderAvailable());

    Platform::Error error;
    onWorker([&] { proxy.authenticateUserWithAccessToken(QStringLiteral("token"), &error); });
    // 10 is the code of uploaderUnavailableError. A service that is there but does not answer
    // gives 15 instead, as the silent test shows.
    EXPECT_EQ(error.code, 10);
    EXPECT_EQ(error.domain, QLatin1String(UploaderErrors::kDomain));

    // uploadFiles reports through its callback, and get() below blocks until that has run. The
    // main thread runs no event loop meanwhile, so the callback has to come from within
    // uploadFiles or from another thread. Waiting here also keeps the captured promise alive long
    // enough.
    std::promise<std::pair<bool, Platform::Error>> uploaded;
    proxy.uploadFiles({QStringLiteral("/nonexistent.mp4")}, {},
                      [&](bool success, const Platform::Error& failure) {
                          uploaded.set_value({success, failure});
                      });
    const auto [success, failure] = uploaded.get_future().get();
    EXPECT_FALSE(success);
    // The file does not exist either, but the missing service is what gets reported.
    EXPECT_EQ(failure.code, 10);
}

TEST_F(UploaderProxyTest, AnsweringServiceIsQueriedAndCommanded) {
    // The version differs from the fake's default of 2.1, so a match shows that the value came
    // through the option.
    Fake fake({QStringLiteral("--client-version"), QStringLiteral("2.1.1"),
               QStringLiteral("--team-id"), QStringLiteral("team-7"),
               QStringLiteral("--connected")},
              recordPath());
    // Fake's constructor also returns when the process has ended early, for instance because it
    // could not get the name, so this has to be checked before going on.
    ASSERT_TRUE(fake.running());
    UploaderProxy proxy;
    EXPECT_TRUE(proxy.isUploaderAvailable());
    EXPECT_EQ(onWorker([&] { return proxy.clientVersion(); }), QStringLiteral("2.1.1"));
    EXPECT_EQ(onWorker([&] { return proxy.teamId(); }), QStringLiteral("team-7"));
    EXPECT_TRUE(onWorker([&] { return proxy.isConnected(); }));
    EXPECT_TRUE(onWorker([&] { return proxy.isValidAuthCode(QStringLiteral("fake-auth-code")); }));
    EXPECT_FALSE(onWorker([&] { return proxy.isValidAuthCode(QStringLiteral("other")); }));
    onWorker([&] { proxy.changeServerUrl(QStringLiteral("https://video.example.invalid"), true); });
    EXPECT_EQ(onWorker([&] { return proxy.currentServerUrl(); }),
              QStringLiteral("https://video.example.invalid"));

    Platform::Error error;
    const auto profiles =
        onWorker([&] { return proxy.getProfilesForUser(QStringLiteral("ann"), &error); });
    ASSERT_TRUE(profiles.has_value());
    // The fake echoes the requested name under "user", so this checks the argument and the
    // returned map together.
    EXPECT_EQ(profiles->value(QStringLiteral("user")).toString(), QStringLiteral("ann"));
    EXPECT_TRUE(error.isNull());

    onWorker([&] { proxy.authenticateUserWithAccessToken(QStringLiteral("access-1"), &error); });
    EXPECT_TRUE(error.isNull()) << error.description().toStdString();
    // The log-in's reply stays readable in the proxy afterwards; the code is the fake's default.
    EXPECT_EQ(proxy.metaData().value(QStringLiteral("authCode")).toString(),
              QStringLiteral("fake-auth-code"));

    std::promise<bool> uploaded;
    // The quotes in the title and the space in the file name must reach the service unchanged,
    // which the log shows below.
    const QVariantMap attributes{{QStringLiteral("title"), QStringLiteral("A \"talk\"")},
                                 {QStringLiteral("teamId"), QString()}};
    // The file need not exist: without --deliver the fake copies nothing and answers true.
    proxy.uploadFiles({QStringLiteral("/tmp/a b.mp4")}, attributes,
                      [&](bool success, const Platform::Error&) { uploaded.set_value(success); });
    EXPECT_TRUE(uploaded.get_future().get());

    // Read only after the upload has been answered. The fake logs a call before replying to it, so
    // the upload's line is in the file by now.
    const QList<QJsonObject> calls = fake.calls();
    // Gives the arguments of the first call with that name. If there was none the array is empty,
    // and at() then yields an undefined value, so the comparisons below fail without a crash.
    const auto find = [&](const QString& method) {
        for (const QJsonObject& call : calls)
            if (call.value(QStringLiteral("method")).toString() == method)
                return call.value(QStringLiteral("arguments")).toArray();
        return QJsonArray();
    };
    EXPECT_EQ(find(QStringLiteral("newDrovelAuthenticateUserWithAccessToken")).at(0).toString(),
              QStringLiteral("access-1"));
    // The fake ignores the second argument, so only the log can show that it was sent.
    EXPECT_EQ(find(QStringLiteral("changeServerUrl")).at(1).toBool(), true);
    const QJsonArray upload = find(QStringLiteral("newDrovelUploadFiles"));
    // The file list is the first argument and the attributes are the second; the log holds them as
    // a JSON array and object.
    EXPECT_EQ(upload.at(0).toArray().at(0).toString(), QStringLiteral("/tmp/a b.mp4"));
    EXPECT_EQ(upload.at(1).toObject().value(QStringLiteral("title")).toString(),
              QStringLiteral("A \"talk\""));
}

// Calls the proxy directly instead of through onWorker. The service is running and would answer,
// so the empty result can only come from the refusal.
TEST_F(UploaderProxyTest, TheMainThreadIsRefusedWithoutAsking) {
    Fake fake({}, recordPath());
    ASSERT_TRUE(fake.running());
    UploaderProxy proxy;
    TestSupport::LogCapture log;
    EXPECT_EQ(proxy.clientVersion(), std::nullopt);
    EXPECT_TRUE(log.contains(
        QStringLiteral("clientVersion waits for the uploader and may not run on the main thread")));
    // The fake logs a call even before answering it, so an empty log means that no request
    // arrived.
    EXPECT_TRUE(fake.calls().isEmpty());
}

// One proxy lives through two services: the first logs it in, the second never replies.
TEST_F(UploaderProxyTest, SilentServiceGivesInitialValuesAfterTheLimitAndForgetsEarlierLogIn) {
    UploaderProxy proxy;
    proxy.setCallTimeout(200ms);
    {
        // The inner scope ends this fake, and its destructor waits for the process to exit, so the
        // name is free for the silent one to take.
        Fake answering({});
        Platform::Error error;
        onWorker([&] {
            proxy.authenticateUser(QStringLiteral("ann"), QStringLiteral("secret"), &error);
        });
        ASSERT_TRUE(error.isNull());
        ASSERT_TRUE(proxy.metaData().contains(QStringLiteral("authCode")));
    }
    Fake silent({QStringLiteral("--silent")});
    ASSERT_TRUE(silent.running());
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(onWorker([&] { return proxy.clientVersion(); }), std::nullopt);
    // It waited for the limit rather than giving up at once; the bus's timers may fire a few
    // percent early (189 ms was seen for the 200), so only most of the limit is asked for.
    EXPECT_GE(timer.elapsed(), 150);
    EXPECT_FALSE(onWorker([&] { return proxy.isConnected(); }));
    // The answering fake would accept this code, so false here is the initial value and not a
    // reply.
    EXPECT_FALSE(onWorker([&] { return proxy.isValidAuthCode(QStringLiteral("fake-auth-code")); }));

    Platform::Error error;
    onWorker([&] { proxy.authenticateUserWithAccessToken(QStringLiteral("token"), &error); });
    EXPECT_EQ(error.code, 15) << "a log-in that timed out is a network failure";
    // The proxy still held the first service's reply before this log-in; a failed attempt has to
    // clear it.
    EXPECT_TRUE(proxy.metaData().isEmpty()) << "the earlier log-in's code must not stand";
}

// The version reply is due at about 600 ms, but its caller gives up at 200. The team call starts
// then and has its own reply at about 800, so the late one arrives some 400 ms into its wait.
TEST_F(UploaderProxyTest, LateReplyIsDroppedAndTheNextCallGetsItsOwn) {
    Fake slow({QStringLiteral("--delay-ms"), QStringLiteral("600"), QStringLiteral("--team-id"),
               QStringLiteral("team-late")});
    ASSERT_TRUE(slow.running());
    UploaderProxy proxy;
    proxy.setCallTimeout(200ms);
    EXPECT_EQ(onWorker([&] { return proxy.clientVersion(); }), std::nullopt);
    // The limit must now exceed the fake's 600 ms delay, or the next calls would time out as well.
    proxy.setCallTimeout(5000ms);
    // The late version reply arrives while this call waits; it must not be taken for the team.
    EXPECT_EQ(onWorker([&] { return proxy.teamId(); }), QStringLiteral("team-late"));
    // Asking again gets a fresh reply, so the abandoned call has not blocked the method. 2.1 is
    // the fake's default version.
    EXPECT_EQ(onWorker([&] { return proxy.clientVersion(); }), QStringLiteral("2.1"));
}

TEST_F(UploaderProxyTest, AuthenticationRepliesMapToThePresentersErrors) {
    // replyCode is text because it goes onto the fake's command line. authCode says whether the
    // reply carries a code, and an expected value of 0 stands for no error.
    struct Row {
        const char* replyCode;
        bool authCode;
        qint64 expected;
    };
    // Two reply codes, 12 and 8, share the access level error 6. 99 has no error of its own, so
    // with an auth code present the log-in counts as successful, just as with 0. Without an auth
    // code even a reply of 0 fails, with 7 for a wrong name or password.
    const Row rows[] = {{"30004", true, 13}, {"12", true, 6}, {"8", true, 6},  {"13", true, 9},
                        {"30001", true, 15}, {"0", true, 0},  {"99", true, 0}, {"0", false, 7}};
    for (const Row& row : rows) {
        // The fake's options are fixed at its start, so each row needs its own process; the
        // previous one has exited by the end of its turn. The empty --auth-code must be passed
        // explicitly, since leaving the option out would bring back the default code.
        Fake fake({QStringLiteral("--auth-error"), QString::fromLatin1(row.replyCode),
                   QStringLiteral("--auth-code"),
                   row.authCode ? QStringLiteral("code-1") : QString()});
        ASSERT_TRUE(fake.running());
        UploaderProxy proxy;
        Platform::Error error;
        onWorker(
            [&] { proxy.authenticateUser(QStringLiteral("ann"), QStringLiteral("pw"), &error); });
        EXPECT_EQ(error.code, row.expected)
            << "reply code " << row.replyCode << " authCode " << row.authCode;
        // A row expecting 0 has no error whose domain could be checked.
        if (row.expected) {
            EXPECT_EQ(error.domain, QLatin1String(UploaderErrors::kDomain));
        }
    }
}

TEST(UploaderErrors, TheTwelveErrorsCarryTheirCodesAndTexts) {
    // Texts used by more than one row: codes 10 and 11 read the same to the user and differ only
    // in the number.
    const QString internal = QStringLiteral("Internal Error");
    const QString recorder =
        QStringLiteral("Korvane Drovel Recorder has experienced an error.\nPlease contact your "
                       "administrator or record as a guest.");
    const QString contact = QStringLiteral("Please contact your administrator.");
    struct Row {
        Platform::Error error;
        qint64 code;
        QString description;
        QString suggestion;
    };
    // The texts are compared character for character, double spaces and spelling included, so a
    // change of wording has to be made here too. The codes are not consecutive: 4, 5 and 8 do not
    // occur.
    const Row rows[] = {
        {UploaderErrors::presentationMissingAuthCodeOrPresenterNameError(), 2,
         QStringLiteral(
             "The presentation submited is missing an authcode or the presenters names."),
         contact},
        {UploaderErrors::presentationCopyFailedError(), 3,
         QStringLiteral("The uploader was unable to copy the presentation's files."), contact},
        {UploaderErrors::loginInvalidAccessLevelError(), 6, QStringLiteral("Invalid Access Level"),
         QStringLiteral("Please use a presenter account or record as a guest.")},
        {UploaderErrors::loginIncorrectUsernameOrPasswordError(), 7,
         QStringLiteral("You must enter a valid username and password to log in."),
         QStringLiteral("If you do not have a username or forgot your password, click Guest to log "
                        "in as a guest presenter.")},
        {UploaderErrors::loginAccountLockedError(), 9,
         QStringLiteral("Your account has been locked due to too many failed log in attempts."),
         QStringLiteral("Please wait a few minutes before trying to log in again.  If you have not "
                        "recently attempted to "
                        "log in, please contact your administrator.")},
        {UploaderErrors::uploaderUnavailableError(), 10, internal, recorder},
        {UploaderErrors::uploaderExceptionReachedError(), 11, internal, recorder},
        {UploaderErrors::uploaderUploadAuthInfoMissingError(), 12,
         QStringLiteral("Korvane Drovel Recorder cannot verify the presenter credentials."),
         QStringLiteral("Please log in and submit your presentation again.")},
        {UploaderErrors::uploaderSSLCertificateError(), 13, QStringLiteral("Unable to Log In"),
         QStringLiteral("The SSL Certificate of the server cannot be verified.  Korvane Drovel "
                        "Recorder will not send "
                        "your username and password to an untrusted server.  Please contact your "
                        "administrator.")},
        {UploaderErrors::uploaderFileCopyFailedError(), 14,
         QStringLiteral("Cannot submit presentation."),
         QStringLiteral("Korvane Drovel Recorder needs more temporary disk space to complete the "
                        "upload. Free up "
                        "additional disk space on your computer before trying again.")},
        {UploaderErrors::networkUnavailableError(), 15,
         QStringLiteral("Could not connect to the server."),
         QStringLiteral("Please try again or record as a Guest Presenter.")},
        {UploaderErrors::restResponseNilError(), 16, QStringLiteral("The rest response was nil"),
         contact},
    };
    for (const Row& row : rows) {
        // The domain is written out instead of taken from kDomain, so that a change of the
        // constant shows up here.
        EXPECT_EQ(row.error.domain, QStringLiteral("com.korvane.melvarodroveluploader"));
        EXPECT_EQ(row.error.code, row.code);
        EXPECT_EQ(row.error.message, row.description) << row.code;
        EXPECT_EQ(row.error.recoverySuggestion, row.suggestion) << row.code;
    }
    // An error made from a server's response passes the server's text on and offers no suggestion.
    const Platform::Error response =
        UploaderErrors::responseErrorWithCode(500, QStringLiteral("Server said no"));
    EXPECT_EQ(response.message, QStringLiteral("Server said no"));
    EXPECT_TRUE(response.recoverySuggestion.isEmpty());
}

TEST(FilePaths, PresentationsFolderIsPrivateAndMadeOnDemand) {
    TestSupport::TemporaryFolder folder;
    // The variable stays set for the rest of the process, so a test that depends on the data
    // folder has to set its own.
    qputenv("XDG_DATA_HOME", folder.path().toUtf8());
    const QString presentations = FilePaths::disasterRecoveryDirectory();
    EXPECT_EQ(presentations, folder.file(QStringLiteral("Korvane/Korvane Recorder/Presentations")));
    // Qt reports the owner's rights a second time as the current user's, hence both groups of
    // flags. Together they mean mode 0700, with nothing for group or others.
    EXPECT_EQ(QFileInfo(presentations).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                  QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    // A second call finds the folder already there and must give the same path.
    EXPECT_EQ(FilePaths::disasterRecoveryDirectory(), presentations);
    EXPECT_EQ(FilePaths::recordingSessionUrl().toLocalFile(),
              presentations + QStringLiteral("/RecordingSession.plist"));

    // A file where the folder should be: none, and the program goes on.
    TestSupport::TemporaryFolder blocked;
    TestSupport::writeFile(blocked.file(QStringLiteral("Korvane")), "not a folder");
    // The path has to be worked out anew on each call; one remembered from the first half of the
    // test would make the next checks fail.
    qputenv("XDG_DATA_HOME", blocked.path().toUtf8());
    EXPECT_TRUE(FilePaths::disasterRecoveryDirectory().isNull());
    EXPECT_TRUE(FilePaths::recordingSessionUrl().isEmpty());

    EXPECT_TRUE(FilePaths::krvAudioDriver().isEmpty());
    // These are fixed system paths, which XDG_DATA_HOME does not move.
    EXPECT_EQ(FilePaths::uploaderPlistPath(),
              QStringLiteral("/etc/korvane/recorder/Uploader.plist"));
    EXPECT_EQ(FilePaths::queuedDirectory(), QStringLiteral("/var/lib/korvane/recorder/Queued"));
}

} // namespace
