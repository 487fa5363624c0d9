/*
 * Answers the sharing library's requests for sign-in data and destinations from two sources: a
 * callback giving the signed-in user and a UserDestinations store. The default constructor uses
 * the shared store and the active account, while the other takes both from its caller. A forced
 * refresh loads the store first and then goes through the ordinary read, so both requests deliver
 * lists of the same form.
 */
#include "QuorbitEditor/Cloud/DrovelDestinationProvider.h"

#include "Libraries/KRVCloud/KRVAccount.h"
#include "Libraries/KRVCloudServices/KRVCloudServices.h"
#include "QuorbitEditor/Cloud/UserDestinations.h"

namespace {

// Looks the account up at every call, so a sign-in or sign-out shows at the next request. No
// account and an account in any other state both give no user.
std::optional<KRVSharingUserInfo> activeSignedInUser() {
    const auto account = KRVCloudServices::activeAccount();
    if (!account || account->status() != KRVAccount::kStatusSignedIn)
        return std::nullopt;
    return KRVSharingUserInfo{account->accessToken(), account->userName(), account->emailAddress()};
}

} // namespace

DrovelDestinationProvider::DrovelDestinationProvider()
    : DrovelDestinationProvider(UserDestinations::sharedDestinations(), &activeSignedInUser) {}

// The store is held by reference and must outlive the provider. An empty callback counts as nobody
// signed in.
DrovelDestinationProvider::DrovelDestinationProvider(UserDestinations& destinations,
                                                     SignedInUser signedInUser)
    : m_destinations(destinations), m_signedInUser(std::move(signedInUser)) {}

void DrovelDestinationProvider::requestOAuthInformation(
    const std::function<void(const std::optional<KRVSharingUserInfo>&)>& block) {
    // The block is also called when nobody is signed in, with no value, so the requester gets an
    // answer either way.
    if (block)
        block(m_signedInUser ? m_signedInUser() : std::nullopt);
}

bool DrovelDestinationProvider::canRefreshList() {
    return m_signedInUser && m_signedInUser().has_value();
}

void DrovelDestinationProvider::getDrovelDestinations(
    const std::function<void(const QVariantList&)>& block) {
    if (!block)
        return;
    const UserDestinations::List list =
        m_destinations.destinationsWithAction(QStringLiteral("isDrovel"));
    // A missing list is passed on as an empty one.
    block(pluginSafeDestinations(list.value_or(QList<KCLDestination>())));
}

void DrovelDestinationProvider::forceRefreshDrovelDestinations(
    std::function<void(const QVariantList&)> block) {
    // The load's own result and error are not passed on: the block gets whatever the store holds
    // afterwards. Without a block the load still runs.
    m_destinations.loadDestinations(
        [this, block = std::move(block)](const UserDestinations::List&, const Platform::Error&) {
            getDrovelDestinations(block);
        });
}

QVariantList
DrovelDestinationProvider::pluginSafeDestinations(const QList<KCLDestination>& destinations) {
    QVariantList safe;
    for (const KCLDestination& destination : destinations) {
        // A destination the service sent without attributes still shows, by its description.
        QVariantMap entry = destination.attributes.value_or(QVariantMap());
        // Inserted after the attributes, so it replaces an attribute of the same name.
        entry.insert(QStringLiteral("description"), destination.destinationDescription);
        safe << entry;
    }
    return safe;
}
