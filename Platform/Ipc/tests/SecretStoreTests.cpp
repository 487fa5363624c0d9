// The secret store against a real secret service: gnome-keyring-daemon, started by the test
// on the test's private session bus with a fresh, unlocked login keyring in the test's HOME.
#include "Platform/Ipc/SecretStore.h"
#include "TestSupport/KeyringDaemon.h"
#include "TestSupport/TestSupport.h"

#include <QDBusConnection>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

using Platform::SecretStore;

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
