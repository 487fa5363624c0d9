// Google Drive accounts where no secret service runs (these tests have no session bus).
#include "Platform/Core/UserDefaults.h"
#include "Platform/Ipc/SecretStore.h"
#include "QuorbitEditor/Import/GoogleImportBrowserManager.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

TEST(GoogleDriveWithoutKeyring, ASignInIsNotListedAndTheErrorSaysItLastsOnlyThisRun) {
    // The rest of the test rests on this: with a secret service running the stores would succeed.
    // The three calls also separate the answers, as store gives an error with its own code while
    // load just has no value.
    EXPECT_FALSE(Platform::SecretStore::isAvailable());
    Platform::Error stored;
    EXPECT_FALSE(Platform::SecretStore::store(QStringLiteral("x"), "secret", {}, &stored));
    EXPECT_EQ(stored.code, Platform::SecretStore::kUnavailable);
    EXPECT_FALSE(Platform::SecretStore::load(QStringLiteral("x")).has_value());

    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    const QString list = QString::fromLatin1(GoogleImportBrowserManager::kAccountListKey);
    // A list left from before would make the later check for an empty list say nothing about this
    // sign-in.
    defaults.removeObjectForKey(list);
    std::optional<bool> kept;
    Platform::Error error;
    GoogleImportBrowserManager::saveTokenToKeychain(
        {QStringLiteral("someone@example.com"), R"({"refresh_token":"r"})"},
        [&](bool done, const Platform::Error& refused) {
            kept = done;
            error = refused;
        });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return kept.has_value(); }));
    // The callback is called on failure as well, with false and the keyring's own error domain, so
    // a caller that waits for it is not left hanging.
    EXPECT_FALSE(*kept);
    EXPECT_EQ(error.domain, QString::fromLatin1(Platform::SecretStore::kErrorDomain));
    EXPECT_TRUE(error.message.contains(QStringLiteral("until Vistrel quits")))
        << error.message.toStdString();
    // Nothing listed that could not be kept, and a listed name without its item is dropped.
    EXPECT_TRUE(defaults.stringArrayForKey(list).isEmpty());
    // Put into the defaults directly, since saveTokenToKeychain lists nothing here.
    defaults.setObject(
        QStringList{GoogleImportBrowserManager::keychainItemName(QStringLiteral("a@example.com"))},
        list);
    // The optional matters here, as an empty list is the expected answer and must differ from no
    // answer.
    std::optional<QList<GoogleImportBrowserManager::Account>> accounts;
    GoogleImportBrowserManager::getAccountsFromKeychain(
        [&](const QList<GoogleImportBrowserManager::Account>& got) { accounts = got; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return accounts.has_value(); }));
    EXPECT_TRUE(accounts->isEmpty());
    EXPECT_TRUE(defaults.stringArrayForKey(list).isEmpty());
}
