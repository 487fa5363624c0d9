/*
 * Runs the cloud configuration against the standard shared preferences and checks what it leaves
 * behind: the active environment, the remembered identifier, the log, the OAuth client and the
 * redirect links. A table covers known, unknown and unusable environments, and a custom one with
 * its own client id follows. A separate test covers the reading of URL parameters.
 */
#include "Common/Cloud/VistrelCloud.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/KRVCloud/KRVRedirectBuilder.h"
#include "TestSupport/TestSupport.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

TEST(VistrelCloud, TheRememberedEnvironmentItsKeychainNameAndClient) {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    const VistrelCloud::ProgramInfo program{QStringLiteral("19.1.8"), QStringLiteral("1234")};
    // Each row gives the identifier stored beforehand, the environment expected to become active
    // and the keychain name that goes with it. Rows whose first two values differ are the ones
    // that fall back to live.
    const struct {
        const char* remembered;
        const char* active;
        const char* keychain;
    } cases[] = {
        {"live", "live", "Korvane Account - Vistrel 2019"},
        {"stage", "stage", "Korvane Account - Vistrel 2019 - stage"},
        {"dev", "dev", "Korvane Account - Vistrel 2019 - dev"},
        {"moon", "live", "Korvane Account - Vistrel 2019"},
        // "custom" without usable hosts is not usable either.
        {"custom", "live", "Korvane Account - Vistrel 2019"},
    };
    for (const auto& each : cases) {
        shared.setObject(QString::fromLatin1(each.remembered),
                         QLatin1String(VistrelCloud::kLastUsedEnvironmentKey));
        // Created anew in each round, so it holds only the messages of this configuration.
        TestSupport::LogCapture log;
        const auto environment = VistrelCloud::configureCloud(shared, program);
        ASSERT_TRUE(environment) << each.remembered;
        EXPECT_EQ(environment->identifier(), QString::fromLatin1(each.active)) << each.remembered;
        // The preference is corrected as well: "moon" has become "live" by now.
        EXPECT_EQ(shared.stringForKey(QLatin1String(VistrelCloud::kLastUsedEnvironmentKey)),
                  QString::fromLatin1(each.active));
        // Something is logged exactly when the remembered environment was not the one used.
        // QByteArray makes this a comparison of texts; two plain char pointers would compare
        // addresses.
        EXPECT_EQ(log.messages().isEmpty(), QByteArray(each.remembered) == each.active)
            << each.remembered;
        const auto client = environment->oauth2ClientConfiguration();
        ASSERT_TRUE(client);
        EXPECT_EQ(client->keychainName, QString::fromLatin1(each.keychain));
        EXPECT_EQ(client->serviceName, QString::fromLatin1(each.keychain));
        EXPECT_EQ(client->redirectURI, QStringLiteral("com.korvane.vistrel2019://"));
        EXPECT_TRUE(
            client->scope.startsWith(QStringLiteral("krv.default,krv.identity.survey.read,")));
        // Holds only in a build that leaves VISTREL_KRV_OAUTH_CLIENT_ID empty. Without a client id
        // an account is still there, but a sign-in cannot start.
        EXPECT_TRUE(client->clientID.isEmpty()) << "no client id is built in";
        EXPECT_FALSE(VistrelCloud::isSignInConfigured());
        EXPECT_EQ(VistrelCloud::activeAccount()->accountConfigurationIdentifier(),
                  QString::fromLatin1(each.keychain));
    }
    // The redirect links name the program.
    const QUrlQuery query(
        KRVRedirectBuilder::defaultBuilder().redirectURLWithTarget(QStringLiteral("prodsupport")));
    // The last row fell back to live, so these values come from the redirect configuration
    // registered then, with the revision taken from `program`.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("product")), QStringLiteral("vistrelmac"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("language")), QStringLiteral("enu"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("revision")), QStringLiteral("1234"));

    // A custom environment on this machine names its own client.
    shared.setObject(
        QVariantMap{{QStringLiteral("accountURL"), QStringLiteral("http://127.0.0.1:9")},
                    {QStringLiteral("storageURL"), QStringLiteral("http://127.0.0.1:9")},
                    {QStringLiteral("libraryURL"), QStringLiteral("http://127.0.0.1:9")},
                    {QStringLiteral("clientID"), QStringLiteral("client-7")}},
        QLatin1String(VistrelCloud::kCustomEnvironmentKey));
    // The custom settings must be stored before this call, which reads them from the preferences.
    const auto custom =
        VistrelCloud::configureWithEnvironment(shared, QStringLiteral("custom"), program);
    EXPECT_EQ(custom->identifier(), QStringLiteral("custom"));
    // The id from the custom settings replaces the empty one of the build, and that alone makes a
    // sign-in possible below.
    EXPECT_EQ(custom->oauth2ClientConfiguration()->clientID, QStringLiteral("client-7"));
    EXPECT_EQ(custom->oauth2ClientConfiguration()->keychainName,
              QStringLiteral("Korvane Account - Vistrel 2019 - custom"));
    EXPECT_TRUE(VistrelCloud::isSignInConfigured());
    // These preferences are shared by the whole process, so the custom hosts would otherwise still
    // be there for later tests.
    shared.removeObjectForKey(QLatin1String(VistrelCloud::kCustomEnvironmentKey));
}

TEST(VistrelCloud, ParametersFromURLKeepTheLaterValue) {
    const QVariantMap parameters = VistrelCloud::parametersFromURL(QUrl(
        QStringLiteral("com.korvane.vistrel2019://?code=first&state=s%201&code=second&empty=")));
    EXPECT_EQ(parameters.value(QStringLiteral("code")).toString(), QStringLiteral("second"));
    EXPECT_EQ(parameters.value(QStringLiteral("state")).toString(), QStringLiteral("s 1"));
    // A null and an empty QString compare equal, so this would also pass if the item were missing.
    // The size below settles it: four items with "code" given twice leave three names, "empty"
    // among them.
    EXPECT_EQ(parameters.value(QStringLiteral("empty")).toString(), QString());
    EXPECT_EQ(parameters.size(), 3);
}
