#pragma once

#include "Libraries/KRVCloudLibrary/KCLCore.h"
#include "Libraries/KRVCloudLibrary/KCLModels.h"
#include "Platform/Core/Error.h"

#include <QList>

#include <functional>
#include <mutex>
#include <optional>

// The destinations of the signed-in cloud-library account, as last read: reloaded when the
// account's status changes and when the video platform's output asks for a refresh. Any
// thread.
class UserDestinations {
public:
    using List = std::optional<QList<KCLDestination>>;
    using Completion = std::function<void(const List& destinations, const Platform::Error& error)>;
    // What the list is read from: the active account's status and its cloud library.
    struct Sources {
        std::function<int()> accountStatus;
        std::function<void(KCLCore::DestinationsBlock)> fetchDestinations;
    };

    static UserDestinations& sharedDestinations();
    explicit UserDestinations(Sources sources);

    // Signed in: asks the library; a good answer replaces the list, a failed one keeps it, and
    // the completion hears the answer as it came. Signed out: the list is dropped and the
    // completion hears nothing at once. Unknown: the completion hears the current list.
    void loadDestinations(Completion completion = {});
    // None before the first load and after a sign-out.
    List destinations() const;
    // Those whose valid actions hold `action`, in order; none when nothing is loaded.
    List destinationsWithAction(const QString& action) const;

private:
    Sources m_sources;
    mutable std::mutex m_mutex;
    List m_destinations;
};
