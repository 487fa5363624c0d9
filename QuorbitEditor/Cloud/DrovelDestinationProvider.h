#pragma once

#include "Libraries/KRVCloudLibrary/KCLModels.h"
#include "Libraries/KRVSharing/KRVSharingPlugin.h"

#include <functional>

class UserDestinations;

// The video platform output's view of the account: its sign-in data and its destinations
// for that platform ("isDrovel"), answered on the caller's thread.
class DrovelDestinationProvider : public KRVSharingDestinationList {
public:
    // The signed-in account's data, none unless signed in.
    using SignedInUser = std::function<std::optional<KRVSharingUserInfo>()>;
    DrovelDestinationProvider();
    DrovelDestinationProvider(UserDestinations& destinations, SignedInUser signedInUser);

    void requestOAuthInformation(
        const std::function<void(const std::optional<KRVSharingUserInfo>&)>& block) override;
    bool canRefreshList() override;
    void getDrovelDestinations(
        const std::function<void(const QVariantList& destinations)>& block) override;
    void forceRefreshDrovelDestinations(
        std::function<void(const QVariantList& destinations)> block) override;

    // One dictionary per destination: its attributes and its "description".
    static QVariantList pluginSafeDestinations(const QList<KCLDestination>& destinations);

private:
    UserDestinations& m_destinations;
    SignedInUser m_signedInUser;
};
