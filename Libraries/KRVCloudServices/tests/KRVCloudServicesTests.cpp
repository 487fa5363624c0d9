/*
 * Checks the active cloud from first configuration to clearing, in one test that shares
 * process-wide state across its steps. An observer on the default notification center collects the
 * changes, and later steps build on the cloud that earlier ones left active, so their order
 * matters. Environments are made with and without hosts to see which services a cloud then has.
 */
#include "Libraries/KRVCloud/KRVEnvironmentHosts.h"
#include "Libraries/KRVCloudServices/KRVCloudServices.h"
#include "Platform/Core/NotificationCenter.h"

#include <gtest/gtest.h>

namespace {
// Gives an environment account, storage and library URLs, so that a cloud built from it has a
// storage and a library core. The identifier varies by caller.
std::shared_ptr<KRVEnvironment> hosted(const char* identifier) {
    return KRVEnvironment::customEnvironment(
        {{QStringLiteral("accountURL"), QStringLiteral("https://account.invalid")},
         {QStringLiteral("storageURL"), QStringLiteral("https://storage.invalid")},
         {QStringLiteral("libraryURL"), QStringLiteral("https://library.invalid")}},
        nullptr, QString::fromLatin1(identifier));
}
} // namespace

TEST(KRVCloudServices, TheActiveCloudItsNotificationsAndWhatAnEnvironmentLacks) {
    QList<Platform::Notification> posted;
    const auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(KRVCloudDidChangeNotification), nullptr,
        [&](const Platform::Notification& note) { posted.append(note); });
    const auto cloudOf = [](const Platform::Notification& note, const char* key) {
        return note.userInfo.value(QString::fromLatin1(key)).value<KRVCloudServicesRef>();
    };

    // The first configure posts without an old cloud; the same environment again posts again.
    const auto environment = hosted("stage");
    KRVCloudServices::configureWithEnvironment(environment);
    const auto first = KRVCloudServices::activeCloud();
    // A configure call makes a new cloud even for the same environment, so the pointers differ and
    // a second notification follows.
    KRVCloudServices::configureWithEnvironment(environment);
    const auto second = KRVCloudServices::activeCloud();
    // An assertion that ends the test, since the lines below index both entries.
    ASSERT_EQ(posted.size(), 2);
    EXPECT_EQ(cloudOf(posted[0], KRVCloudNewCloudKey), first);
    // Holds only if no cloud was active when the test began; a null previous cloud leaves its key
    // out of the map.
    EXPECT_FALSE(posted[0].userInfo.contains(QString::fromLatin1(KRVCloudOldCloudKey)));
    EXPECT_EQ(cloudOf(posted[1], KRVCloudNewCloudKey), second);
    EXPECT_EQ(cloudOf(posted[1], KRVCloudOldCloudKey), first);
    KRVCloudServices::setActiveCloud(second);
    EXPECT_EQ(posted.size(), 2) << "the same cloud again changes nothing";

    // Both clouds of one account configuration share its account and storage.
    EXPECT_EQ(first->account(), second->account());
    ASSERT_TRUE(first->storage());
    EXPECT_EQ(first->storage(), second->storage());
    EXPECT_EQ(KRVCloudServices::activeStorage(), second->storage());
    ASSERT_TRUE(KRVCloudServices::activeCloudLibraryCore());
    EXPECT_EQ(KRVCloudServices::activeCloudLibraryCore()->endPoint()->baseURL(),
              QUrl(QStringLiteral("https://library.invalid/api/v1")));

    // Without a redirect configuration no redirect builder; without a library no core.
    EXPECT_FALSE(second->redirectBuilder());
    // The configuration is added after `second` was built, and a cloud reads its environment only
    // during construction. A fresh cloud is therefore needed to see the builders appear.
    environment->registerConfiguration(KRVRedirectConfiguration::configurationWithProductIdentifier(
        QStringLiteral("vistrelmac"), QStringLiteral("enu"), QStringLiteral("19.1.8"),
        QStringLiteral("1")));
    const KRVCloudServices redirected(environment);
    ASSERT_TRUE(redirected.redirectBuilder());
    EXPECT_TRUE(redirected.authenticatedRedirectBuilder());
    const auto bare = std::make_shared<KRVEnvironment>(QStringLiteral("bare"));
    bare->registerConfiguration(
        KRVRedirectConfiguration::configurationWithProductIdentifier({}, {}, {}, {}));
    // Constructed directly, this cloud never becomes the active one. Its environment has a
    // redirect configuration but no host, which separates the two conditions for a builder.
    const KRVCloudServices empty(bare);
    EXPECT_FALSE(empty.cloudLibraryCore());
    EXPECT_FALSE(empty.redirectBuilder()) << "a redirect configuration without a host";
    EXPECT_FALSE(empty.storage());
    EXPECT_FALSE(empty.profileClient());

    // Merging fills in what the new environment lacks; without merging it stays as it was.
    const auto plain = std::make_shared<KRVEnvironment>(QStringLiteral("dev"));
    KRVCloudServices::configureWithEnvironment(plain, false);
    EXPECT_FALSE(plain->profileEndpoint());
    const auto merged = std::make_shared<KRVEnvironment>(QStringLiteral("dev"));
    // The hosted environment must be active before the next call, because merging takes its values
    // from whichever environment is active then. The previous one, `plain`, has no profile
    // endpoint to give.
    KRVCloudServices::configureWithEnvironment(hosted("live"));
    KRVCloudServices::configureWithEnvironment(merged, true);
    // The endpoint shows up on the caller's own object, since the merge changes the new
    // environment in place.
    EXPECT_TRUE(merged->profileEndpoint());

    // The asset store by the active environment's identifier.
    const struct {
        const char* identifier;
        const char* store;
    } stores[] = {{"live", KRVEnvironmentHosts::kLive.assets},
                  {"stage", KRVEnvironmentHosts::kStage.assets},
                  {"dev", KRVEnvironmentHosts::kDev.assets},
                  {"custom", KRVEnvironmentHosts::kLive.assets}};
    for (const auto& each : stores) {
        KRVCloudServices::configureWithEnvironment(
            std::make_shared<KRVEnvironment>(QString::fromLatin1(each.identifier)));
        EXPECT_EQ(KRVCloudServices::assetStoreURL(), QUrl(QString::fromLatin1(each.store)))
            << each.identifier;
    }
    // Clears the process-wide cloud, so that nothing stays active after the test, and lets the
    // accessors be checked for null.
    KRVCloudServices::setActiveCloud(nullptr);
    EXPECT_FALSE(KRVCloudServices::activeAccount());
    EXPECT_FALSE(KRVCloudServices::activeCloudLibraryCore());
}
