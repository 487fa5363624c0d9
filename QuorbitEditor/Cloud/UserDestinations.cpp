#include "QuorbitEditor/Cloud/UserDestinations.h"

#include "Libraries/KRVCloud/KRVAccount.h"
#include "Libraries/KRVCloudServices/KRVCloudServices.h"

UserDestinations& UserDestinations::sharedDestinations() {
    static auto* destinations = new UserDestinations(
        Sources{[] {
                    const auto account = KRVCloudServices::activeAccount();
                    return account ? account->status() : int(KRVAccount::kStatusUnknown);
                },
                [](KCLCore::DestinationsBlock block) {
                    if (const auto core = KRVCloudServices::activeCloudLibraryCore())
                        core->destinationsWithBlock(std::move(block));
                    else
                        block({}, Platform::Error{QString::fromLatin1(kKCLErrorDomain),
                                                  1,
                                                  QStringLiteral("No cloud library is configured."),
                                                  {},
                                                  {}});
                }});
    return *destinations;
}

UserDestinations::UserDestinations(Sources sources) : m_sources(std::move(sources)) {}

void UserDestinations::loadDestinations(Completion completion) {
    const int status =
        m_sources.accountStatus ? m_sources.accountStatus() : int(KRVAccount::kStatusUnknown);
    if (status == KRVAccount::kStatusSignedIn && m_sources.fetchDestinations) {
        m_sources.fetchDestinations(
            [this, completion](const QList<KCLDestination>& list, const Platform::Error& error) {
                if (error.isNull()) {
                    std::lock_guard lock(m_mutex);
                    m_destinations = list;
                }
                if (completion)
                    completion(list, error);
            });
        return;
    }
    List current;
    {
        std::lock_guard lock(m_mutex);
        if (status == KRVAccount::kStatusSignedOut)
            m_destinations.reset();
        current = m_destinations;
    }
    if (completion)
        completion(status == KRVAccount::kStatusSignedOut ? List() : current, {});
}

UserDestinations::List UserDestinations::destinations() const {
    std::lock_guard lock(m_mutex);
    return m_destinations;
}

UserDestinations::List UserDestinations::destinationsWithAction(const QString& action) const {
    std::lock_guard lock(m_mutex);
    if (!m_destinations)
        return std::nullopt;
    QList<KCLDestination> matching;
    for (const KCLDestination& destination : *m_destinations)
        if (destination.validActions.contains(action))
            matching << destination;
    return matching;
}
