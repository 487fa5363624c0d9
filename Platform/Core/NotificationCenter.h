#pragma once

#include "Platform/Core/Object.h"
#include "Platform/Core/ObserverToken.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace Platform {

struct Notification {
    QString name;
    // The sender's identity, which observers filter on; null for none.
    const void* object = nullptr;
    // The sender itself when it was posted as a model object.
    ObjectRef objectRef;
    QVariantMap userInfo;
};

// In-process notifications. Delivery is synchronous on the posting thread, in the order
// observers were added. An observer removed while a notification is being delivered, by
// itself or by another observer, is not called again, not even for that notification.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();

    // An empty name observes every notification; a null object observes every sender.
    ObserverToken addObserver(const QString& name, const void* object, Handler handler);
    // Delivers on the main queue: at once when posted on the main thread, otherwise queued
    // to it without making the poster wait.
    ObserverToken addObserverOnMainQueue(const QString& name, const void* object, Handler handler);

    void post(const Notification& notification);
    void post(const QString& name, const void* object = nullptr, const QVariantMap& userInfo = {});
    void post(const QString& name, const ObjectRef& object, const QVariantMap& userInfo = {});

    int observerCount() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace Platform
