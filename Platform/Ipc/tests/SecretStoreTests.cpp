// The secret store against a real secret service: gnome-keyring-daemon, started by the test
// on the test's private session bus with a login keyring of its own (fresh and unlocked, or
// locked, or none yet) and, where it would ask for a password, a dialog that never answers.
#include "Platform/Ipc/SecretStore.h"
#include "TestSupport/KeyringDaemon.h"
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

using Platform::SecretStore;
using namespace std::chrono_literals;

TEST(SecretStore, SecretsAreKeptReplacedAndRemovedByNameAndNeverLogged) {
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty());
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    TestSupport::KeyringDaemon daemon;
    ASSERT_TRUE(daemon.waitUntilReady());
    EXPECT_TRUE(SecretStore::isAvailable());

    TestSupport::LogCapture log;
    const QByteArray binary("tok\0en\xff\x01", 8);
    const struct {
        const char* name;
        QByteArray secret;
    } secrets[] = {
        {"Vistrel.googledrive:someone@example.com", R"({"refresh_token":"1//refresh-abc"})"},
        {"Vistrel.googledrive:other@example.com", binary},
        {"Vistrel.googledrive:ünïcødé@example.com", "x"},
    };
    for (const auto& each : secrets) {
        Platform::Error error;
        ASSERT_TRUE(SecretStore::store(QString::fromUtf8(each.name), each.secret, {}, &error))
            << each.name << ": " << error.description().toStdString();
    }
    for (const auto& each : secrets) {
        Platform::Error error;
        const auto loaded = SecretStore::load(QString::fromUtf8(each.name), &error);
        ASSERT_TRUE(loaded.has_value()) << each.name << ": " << error.description().toStdString();
        EXPECT_EQ(*loaded, each.secret) << each.name;
    }
    // Storing again under a name replaces; a name that only begins the same is another.
    const QString first = QString::fromUtf8(secrets[0].name);
    ASSERT_TRUE(SecretStore::store(first, "second", QStringLiteral("Google Drive")));
    EXPECT_EQ(SecretStore::load(first).value_or(QByteArray()), QByteArray("second"));
    Platform::Error missing;
    EXPECT_FALSE(SecretStore::load(first + QStringLiteral("x"), &missing).has_value());
    EXPECT_TRUE(missing.isNull());

    // Removing takes only that name; removing again succeeds.
    ASSERT_TRUE(SecretStore::remove(first));
    EXPECT_FALSE(SecretStore::load(first).has_value());
    EXPECT_TRUE(SecretStore::remove(first));
    EXPECT_EQ(SecretStore::load(QString::fromUtf8(secrets[1].name)).value_or(QByteArray()), binary);

    // No secret in our log, and none in the clear in the files of the test's home.
    for (const char* word : {"refresh-abc", "second"})
        EXPECT_FALSE(log.contains(QString::fromLatin1(word))) << word;
    QDirIterator files(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.size() < 10'000'000 && file.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(file.readAll().contains("refresh-abc")) << file.fileName().toStdString();
        }
    }
}

TEST(SecretStore, TheAsynchronousCallsAnswerOnTheMainThreadInTheOrderTheyWereAsked) {
    TestSupport::KeyringDaemon daemon;
    ASSERT_TRUE(daemon.waitUntilReady());
    const QString name = QStringLiteral("Vistrel.krvconnect:ORDER");
    QStringList answers;
    const auto onMain = [] { return QThread::currentThread() == qApp->thread(); };
    SecretStore::storeAsync(name, "first", {}, [&](bool done, const Platform::Error& error) {
        EXPECT_TRUE(onMain());
        answers.append(done ? QStringLiteral("stored") : error.description());
    });
    SecretStore::loadAsync(name,
                           [&](const std::optional<QByteArray>& secret, const Platform::Error&) {
                               EXPECT_TRUE(onMain());
                               answers.append(QString::fromUtf8(secret.value_or("none")));
                           });
    SecretStore::removeAsync(name, [&](bool done, const Platform::Error&) {
        answers.append(done ? QStringLiteral("removed") : QStringLiteral("kept"));
    });
    SecretStore::loadAsync(
        name, [&](const std::optional<QByteArray>& secret, const Platform::Error& error) {
            answers.append(QString::fromUtf8(secret.value_or("none")));
            EXPECT_TRUE(error.isNull()) << error.description().toStdString();
        });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return answers.size() == 4; }, 20s))
        << answers.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(answers, (QStringList{QStringLiteral("stored"), QStringLiteral("first"),
                                    QStringLiteral("removed"), QStringLiteral("none")}));
}

// A person's keyring that would ask for a password: locked since the log-in, or never made (the
// first secret of the desktop asks "Choose password for new keyring"). Nothing waits on a dialog:
// each call answers at once, saying which of the two it is (what a person is told depends on
// it), and no dialog is opened.
TEST(SecretStore, AKeyringThatWouldAskForAPasswordRefusesAtOnceAndOpensNoDialog) {
    using Keyring = TestSupport::KeyringDaemon::Keyring;
    const struct {
        const char* name;
        Keyring keyring;
        qint64 refusal;
    } cases[] = {{"locked", Keyring::kLocked, SecretStore::kLocked},
                 {"none yet", Keyring::kNone, SecretStore::kNoDefaultKeyring}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        TestSupport::KeyringDaemon daemon(each.keyring);
        ASSERT_TRUE(daemon.waitUntilReady());
        const QString name = QStringLiteral("Vistrel.krvconnect:LOCKED");
        Platform::Error stored;
        EXPECT_FALSE(SecretStore::store(name, "secret", {}, &stored));
        EXPECT_EQ(stored.code, each.refusal) << stored.description().toStdString();
        Platform::Error loaded;
        EXPECT_FALSE(SecretStore::load(name, &loaded).has_value());
        // Nothing of ours is in a keyring that was never made; a locked one may hold it.
        EXPECT_TRUE(loaded.isNull() || loaded.code == SecretStore::kLocked)
            << loaded.description().toStdString();
        Platform::Error removed;
        EXPECT_TRUE(SecretStore::remove(name, &removed) || removed.code == SecretStore::kLocked)
            << removed.description().toStdString();
        bool answered = false;
        SecretStore::storeAsync(name, "secret", {}, [&](bool done, const Platform::Error& error) {
            EXPECT_FALSE(done);
            EXPECT_EQ(error.code, each.refusal);
            answered = true;
        });
        ASSERT_TRUE(TestSupport::waitUntil([&] { return answered; }, 20s));
        // A dialog would have held the first call for as long as it stood.
        EXPECT_EQ(daemon.prompter()->promptsBegun(), 0);
    }
}
