// The pairing record over the helper's own preferences and a keyring of the test's own.
#include "Libraries/KRVConnect/KRVConnectServer/KRVConnectServerDatabase.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Ipc/SecretStore.h"
#include "TestSupport/KeyringDaemon.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

TEST(ConnectKeyring, ASecretIsKeptInTheKeyringOnlyAndAPairingOutlivesTheRun) {
    {
        // No keyring runs yet: the pairing works for the run and is written nowhere.
        auto alone = KRVConnectServerDatabase::database();
        const auto runOnly = alone->addPairing();
        EXPECT_TRUE(runOnly.forThisRunOnly);
        EXPECT_FALSE(alone->pairingsPersist());
        EXPECT_TRUE(alone->hasQRCodeID(runOnly.identifier));
        EXPECT_FALSE(KRVConnectServerDatabase::database()->hasQRCodeID(runOnly.identifier));
    }
    TestSupport::KeyringDaemon keyring;
    ASSERT_TRUE(keyring.waitUntilReady());
    const auto keptSecret = [](const QString& identifier) {
        return Platform::SecretStore::load(QStringLiteral("Vistrel.krvconnect:") + identifier);
    };
    auto database = KRVConnectServerDatabase::database();
    const auto pairing = database->addPairing();
    // The code pairs at once; the keyring keeps its secret when it answers.
    EXPECT_TRUE(database->hasQRCodeID(pairing.identifier));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return keptSecret(pairing.identifier).has_value(); }));
    EXPECT_TRUE(database->pairingsPersist());
    database->confirm(pairing.identifier);
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        const QVariantList kept =
            Platform::UserDefaults::standardUserDefaults()
                .dictionaryForKey(QLatin1String(KRVConnectServerDatabase::kPreferenceKey))
                .value(QStringLiteral("pairings"))
                .toList();
        return !kept.isEmpty() && kept.first().toMap().value(QStringLiteral("confirmed")).toBool();
    }));
    // The preferences hold the identifier, never the secret; the keyring holds the secret.
    Platform::UserDefaults::standardUserDefaults().synchronize();
    EXPECT_FALSE(TestSupport::readFile(Platform::UserDefaults::standardUserDefaults().filePath())
                     .contains(pairing.secret));
    EXPECT_FALSE(TestSupport::readFile(Platform::UserDefaults::standardUserDefaults().filePath())
                     .contains(pairing.secret.toBase64()));
    EXPECT_EQ(keptSecret(pairing.identifier), pairing.secret);

    // The next run reads the pairing back; forgetting it empties the keyring of it.
    auto next = KRVConnectServerDatabase::database();
    EXPECT_EQ(next->serviceID(), database->serviceID());
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return next->secretFor(pairing.identifier) == pairing.secret; }));
    next->clearQRCodeIDs();
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return !keptSecret(pairing.identifier).has_value(); }));
    EXPECT_TRUE(Platform::UserDefaults::standardUserDefaults()
                    .dictionaryForKey(QLatin1String(KRVConnectServerDatabase::kPreferenceKey))
                    .value(QStringLiteral("pairings"))
                    .toList()
                    .isEmpty());
}

} // namespace

namespace {

QStringList recordedIdentifiers() {
    QStringList identifiers;
    const QVariantList kept =
        Platform::UserDefaults::standardUserDefaults()
            .dictionaryForKey(QLatin1String(KRVConnectServerDatabase::kPreferenceKey))
            .value(QStringLiteral("pairings"))
            .toList();
    for (const QVariant& each : kept)
        identifiers.append(each.toMap().value(QStringLiteral("identifier")).toString());
    return identifiers;
}

// A phone paired while the keyring was unlocked; at the next start the keyring is locked (as
// after a log-in that did not unlock it). The pairing pairs nothing this run, but it is not
// forgotten: the record still names it after it was written again.
TEST(ConnectKeyring, APairingALockedKeyringHoldsStaysInTheRecord) {
    QString paired;
    TestSupport::KeyringDaemon keyring(TestSupport::KeyringDaemon::Keyring::kLocked, [&] {
        auto database = KRVConnectServerDatabase::database();
        const auto pairing = database->addPairing();
        database->confirm(pairing.identifier);
        if (TestSupport::waitUntil(
                [&] { return recordedIdentifiers().contains(pairing.identifier); }, 20s))
            paired = pairing.identifier;
    });
    ASSERT_TRUE(keyring.waitUntilReady());
    ASSERT_FALSE(paired.isEmpty());
    const QString name = QStringLiteral("Vistrel.krvconnect:") + paired;
    Platform::Error error;
    EXPECT_FALSE(Platform::SecretStore::load(name, &error).has_value());
    EXPECT_EQ(error.code, Platform::SecretStore::kLocked) << error.description().toStdString();

    auto next = KRVConnectServerDatabase::database();
    // The keyring answers in order: once it answered this, it has answered the database.
    bool answered = false;
    Platform::SecretStore::loadAsync(
        name, [&](const std::optional<QByteArray>&, const Platform::Error&) { answered = true; },
        true);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return answered; }, 20s));
    EXPECT_FALSE(next->hasQRCodeID(paired));
    const auto runOnly = next->addPairing();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !next->pairingsPersist(); }, 20s));
    EXPECT_TRUE(next->hasQRCodeID(runOnly.identifier));
    next->confirm(runOnly.identifier);
    bool written = false;
    Platform::DispatchQueue::main()->async([&] { written = true; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return written; }));
    EXPECT_EQ(recordedIdentifiers(), QStringList{paired});
    EXPECT_EQ(keyring.prompter()->promptsBegun(), 0);
}

} // namespace
