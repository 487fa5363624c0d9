// The account's destination list as the outputs read it: what a load keeps, what a sign-out
// drops, and what the video platform's provider hands its plug-in.
#include "QuorbitEditor/Cloud/DrovelDestinationProvider.h"
#include "QuorbitEditor/Cloud/DrovelPluginHelpers.h"
#include "QuorbitEditor/Cloud/UserDestinations.h"

#include "Libraries/KRVCloud/KRVAccount.h"

#include <gtest/gtest.h>

namespace {

// Name and description are derived from the id, so the id a gives the description "about a", the
// text the provider test expects. Leaving attributes out means none at all, which is not the same
// as an empty map.
KCLDestination destination(const QString& id, QVariantList actions,
                           std::optional<QVariantMap> attributes = {}) {
    KCLDestination d;
    d.destinationID = id;
    d.name = id;
    d.destinationDescription = QStringLiteral("about ") + id;
    d.validActions = std::move(actions);
    d.attributes = std::move(attributes);
    return d;
}

// The library's answers, one per load, and the account's status, as the test sets them.
struct FakeLibrary {
    int status = KRVAccount::kStatusSignedIn;
    QList<KCLDestination> answer;
    Platform::Error error;
    int requests = 0;
    // The two sources capture this, so the object must stay where it was built: a copy or a move
    // would go on reading the first one's fields.
    UserDestinations destinations{
        UserDestinations::Sources{[this] { return status; },
                                  [this](KCLCore::DestinationsBlock block) {
                                      ++requests;
                                      // Answers before returning, and hands over the list even
                                      // together with an error, which lets a test tell what the
                                      // caller hears from what is kept.
                                      block(answer, error);
                                  }}};
};

// A list that was never loaded and a loaded empty one both come out as no ids, so has_value() is
// checked where the difference counts.
QStringList ids(const UserDestinations::List& list) {
    QStringList out;
    for (const KCLDestination& d : list.value_or(QList<KCLDestination>()))
        out << d.destinationID;
    return out;
}

} // namespace

TEST(UserDestinations, ALoadKeepsTheGoodAnswerAFailedOneKeepsThePreviousAndASignOutDropsIt) {
    FakeLibrary library;
    EXPECT_FALSE(
        library.destinations.destinationsWithAction(QStringLiteral("isDrovel")).has_value())
        << "nothing loaded yet";

    // b lacks isDrovel and falls out of the filter below, c passes with it as its second action,
    // and the order of the answer is kept.
    library.answer = {destination("a", {"isDrovel"}), destination("b", {"upload"}),
                      destination("c", {"upload", "isDrovel"})};
    int heard = 0;
    library.destinations.loadDestinations(
        [&](const UserDestinations::List& list, const Platform::Error& error) {
            ++heard;
            EXPECT_EQ(ids(list), (QStringList{"a", "b", "c"}));
            EXPECT_TRUE(error.isNull());
        });
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(ids(library.destinations.destinationsWithAction(QStringLiteral("isDrovel"))),
              (QStringList{"a", "c"}));
    // After a load, an action nobody offers gives an empty list, whereas before the first load
    // there was no list at all.
    ASSERT_TRUE(library.destinations.destinationsWithAction(QStringLiteral("none")).has_value());
    EXPECT_TRUE(library.destinations.destinationsWithAction(QStringLiteral("none"))->isEmpty());

    // A failed load: the caller hears the failure, the list stays.
    library.answer = {destination("x", {})};
    // From here on x arrives along with the error: the callback is given x and code 500, while the
    // stored list stays at a, b and c.
    library.error = Platform::Error{
        QStringLiteral("com.korvane.KRVCloudLibrary"), 500, QStringLiteral("down"), {}, {}};
    library.destinations.loadDestinations(
        [&](const UserDestinations::List& list, const Platform::Error& error) {
            ++heard;
            EXPECT_EQ(ids(list), QStringList{"x"});
            EXPECT_EQ(error.code, 500);
        });
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(ids(library.destinations.destinations()), (QStringList{"a", "b", "c"}));

    // Unknown status: the current list at once, nothing asked.
    library.status = KRVAccount::kStatusUnknown;
    library.destinations.loadDestinations(
        [&](const UserDestinations::List& list, const Platform::Error& error) {
            ++heard;
            EXPECT_EQ(ids(list), (QStringList{"a", "b", "c"}));
            EXPECT_TRUE(error.isNull());
        });
    // Still two, one for each of the signed-in loads; the load with unknown status never reached
    // the library.
    EXPECT_EQ(library.requests, 2);

    // Signed out: dropped, even though it held destinations.
    library.status = KRVAccount::kStatusSignedOut;
    library.destinations.loadDestinations(
        [&](const UserDestinations::List& list, const Platform::Error& error) {
            ++heard;
            EXPECT_FALSE(list.has_value());
            EXPECT_TRUE(error.isNull());
        });
    EXPECT_EQ(heard, 4);
    EXPECT_EQ(library.requests, 2);
    EXPECT_FALSE(library.destinations.destinations().has_value());
    EXPECT_FALSE(
        library.destinations.destinationsWithAction(QStringLiteral("isDrovel")).has_value());
}

TEST(DrovelDestinationProvider,
     HandsTheSignedInAccountAndThePlatformsDestinationsAsPlainDictionaries) {
    FakeLibrary library;
    std::optional<KRVSharingUserInfo> user;
    // The provider asks for the user through this lambda, so assigning user further down is seen
    // without building a new provider.
    DrovelDestinationProvider provider(library.destinations, [&] { return user; });

    // Signed out, nothing loaded: no sign-in data, no refresh, an empty list.
    int calls = 0;
    provider.requestOAuthInformation([&](const std::optional<KRVSharingUserInfo>& info) {
        ++calls;
        EXPECT_FALSE(info.has_value());
    });
    // The library's status is signed in throughout, so the later change to true comes from the
    // user alone.
    EXPECT_FALSE(provider.canRefreshList());
    provider.getDrovelDestinations([&](const QVariantList& list) {
        ++calls;
        EXPECT_TRUE(list.isEmpty());
    });
    EXPECT_EQ(calls, 2) << "the blocks run before the calls return";

    user = KRVSharingUserInfo{QStringLiteral("token-1"), QStringLiteral("Ada"),
                              QStringLiteral("ada@example.com")};
    provider.requestOAuthInformation([&](const std::optional<KRVSharingUserInfo>& info) {
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->accessToken, QStringLiteral("token-1"));
        EXPECT_EQ(info->userName, QStringLiteral("Ada"));
        EXPECT_EQ(info->emailAddress, QStringLiteral("ada@example.com"));
    });
    EXPECT_TRUE(provider.canRefreshList());

    library.answer = {destination("a", {"isDrovel"}, QVariantMap{{"channel", "main"}}),
                      destination("b", {"upload"}), destination("c", {"isDrovel"})};
    QVariantList got;
    // The list is there as soon as the call returns, because the fake library answers at once.
    // Each entry is the destination's attributes with its description added under the key
    // description.
    provider.forceRefreshDrovelDestinations([&](const QVariantList& list) { got = list; });
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].toMap(), (QVariantMap{{"channel", "main"}, {"description", "about a"}}));
    // Without attributes the destination still reaches the plug-in, by its description.
    EXPECT_EQ(got[1].toMap(), (QVariantMap{{"description", "about c"}}));
    // The refresh hands the list even when the load failed (the previous list then).
    library.error = Platform::Error{QStringLiteral("x"), 1, QStringLiteral("down"), {}, {}};
    // Emptied so that the two entries counted next must come from the second refresh.
    got.clear();
    provider.forceRefreshDrovelDestinations([&](const QVariantList& list) { got = list; });
    EXPECT_EQ(got.size(), 2);
}

namespace {

// A plug-in whose only variable answer is whether it wants a destination provider. It makes no
// share handler, so it serves for questions about the plug-in and not for sharing.
class PlainPlugin : public KRVSharingPlugin {
public:
    explicit PlainPlugin(bool wants) : m_wants(wants) {}
    QString identifier() const override { return QStringLiteral("com.korvane.shareplugin.Test"); }
    QString pluginName() const override { return QStringLiteral("Test"); }
    QString humanReadableDescription() const override { return {}; }
    QStringList supportedUTITypes() const override { return {}; }
    bool wantsDestinationProvider() const override { return m_wants; }
    std::shared_ptr<KRVSharingShareHandler> createShareHandler() override { return nullptr; }

private:
    bool m_wants;
};

class CountingUploader : public UploaderConfiguring {
public:
    // Counts and agrees in one step: the first call makes calls 1, and 1 > 0 is true.
    bool configureUploader() override { return ++calls > 0; }
    int calls = 0;
};

} // namespace

TEST(DrovelPluginHelpers,
     AProviderGoesToProfilesThatAskAndTheUploaderIsConfiguredOnlyWhereSomethingCan) {
    const PlainPlugin asks(true), silent(false);
    auto profile = std::make_shared<KRVSharingProfile>();
    // The same profile is used for both plug-ins, and the silent one goes first: after the asking
    // one the provider would already be set and the check for none could not hold.
    DrovelPluginHelpers::addDestinationProviderToProfile(profile, &silent);
    EXPECT_FALSE(profile->destinationProvider);
    DrovelPluginHelpers::addDestinationProviderToProfile(profile, &asks);
    EXPECT_TRUE(profile->destinationProvider);

    EXPECT_TRUE(DrovelPluginHelpers::isDrovelPlugin(
        QStringLiteral("com.korvane.shareplugin.MelvaroDrovel")));
    EXPECT_FALSE(
        DrovelPluginHelpers::isDrovelPlugin(QStringLiteral("com.korvane.shareplugin.Plendor")));

    // The shared uploader is process-wide, so it is cleared explicitly before testing the case
    // without one.
    UploaderConfiguring::setShared(nullptr);
    EXPECT_FALSE(DrovelPluginHelpers::configurePlugin()) << "no uploader in this build";
    auto uploader = std::make_shared<CountingUploader>();
    UploaderConfiguring::setShared(uploader);
    EXPECT_TRUE(DrovelPluginHelpers::configurePlugin());
    EXPECT_EQ(uploader->calls, 1);
    // The shared pointer would otherwise keep this counter in place for the tests that follow.
    UploaderConfiguring::setShared(nullptr);
}
