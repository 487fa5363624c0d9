#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Core/ObserverToken.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace Platform {

struct DistributedNotification {
    QString name;
    QVariantMap userInfo;
    // The unique bus name of the poster, for observers that accept only one peer.
    QString sender;
};

// Notifications between the processes of one user, over the session bus. Observers run on
// the main queue in the order they were added; a notification whose user info cannot be read
// is dropped and logged.
class DistributedNotificationCenter {
public:
    using Handler = std::function<void(const DistributedNotification&)>;

    static DistributedNotificationCenter& defaultCenter();

    // The user info must hold property-list values only.
    bool post(const QString& name, const QVariantMap& userInfo = {}, Error* error = nullptr);
    // An empty name observes every notification. Call on the main thread.
    ObserverToken addObserver(const QString& name, Handler handler);

    static constexpr const char* kInterface = "com.korvane.vistrel.Notifications";
    static constexpr const char* kPath = "/com/korvane/vistrel/Notifications";
    static constexpr const char* kSignal = "Post";

    DistributedNotificationCenter(const DistributedNotificationCenter&) = delete;
    DistributedNotificationCenter& operator=(const DistributedNotificationCenter&) = delete;

private:
    DistributedNotificationCenter();
    ~DistributedNotificationCenter();
    class Receiver;
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace Platform
