#include "Platform/Ipc/DistributedNotificationCenter.h"

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/Log.h"
#include "Platform/Ipc/IpcError.h"
#include "Platform/Ipc/RemoteOperation.h"
#include "Platform/Ipc/WireFormat.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

#include <atomic>
#include <vector>

namespace Platform {

namespace {

struct Observer {
    QString name;
    DistributedNotificationCenter::Handler handler;
    std::atomic<bool> active{true};
};

} // namespace

struct DistributedNotificationCenter::State {
    // Touched on the main thread only: observers are added there and the bus delivers there.
    std::vector<std::shared_ptr<Observer>> observers;
    Receiver* receiver = nullptr;
    bool subscribed = false;
};

class DistributedNotificationCenter::Receiver : public QObject {
    Q_OBJECT
public:
    explicit Receiver(std::weak_ptr<State> state) : m_state(std::move(state)) {}

public Q_SLOTS:
    void onPost(const QDBusMessage& message) {
        const QList<QVariant> arguments = message.arguments();
        if (arguments.size() != 2 || arguments.at(0).metaType() != QMetaType::fromType<QString>() ||
            arguments.at(1).metaType() != QMetaType::fromType<QByteArray>()) {
            log(QStringLiteral("Dropped a distributed notification from %@: wrong arguments"),
                message.service());
            return;
        }
        DistributedNotification notification;
        notification.name = arguments.at(0).toString();
        notification.sender = message.service();
        auto state = m_state.lock();
        if (!state)
            return;
        // Every process on the bus receives every broadcast: user info is read only for the
        // names this process observes, so a hostile post under another name costs nothing.
        std::vector<std::shared_ptr<Observer>> matching;
        for (const auto& observer : state->observers) {
            if (observer->active &&
                (observer->name.isEmpty() || observer->name == notification.name))
                matching.push_back(observer);
        }
        if (matching.empty())
            return;
        const QByteArray data = arguments.at(1).toByteArray();
        if (data.size() > RemoteOperation::kMaxArgumentBytes) {
            log(QStringLiteral("Dropped the distributed notification %@: user info too large"),
                notification.name);
            return;
        }
        Error error;
        const std::optional<QVariant> userInfo = WireFormat::decode(data, &error);
        if (!userInfo ||
            (userInfo->isValid() && userInfo->metaType() != QMetaType::fromType<QVariantMap>())) {
            log(QStringLiteral("Dropped the distributed notification %@: unreadable user info"),
                notification.name);
            return;
        }
        notification.userInfo = userInfo->toMap();
        for (const auto& observer : matching) {
            if (observer->active)
                observer->handler(notification);
        }
    }

private:
    std::weak_ptr<State> m_state;
};

DistributedNotificationCenter::DistributedNotificationCenter()
    : m_state(std::make_shared<State>()) {}

DistributedNotificationCenter::~DistributedNotificationCenter() = default;

DistributedNotificationCenter& DistributedNotificationCenter::defaultCenter() {
    // Never destroyed: the receiver must not outlive the application object's thread rules
    // at exit.
    static auto* center = new DistributedNotificationCenter;
    return *center;
}

bool DistributedNotificationCenter::post(const QString& name, const QVariantMap& userInfo,
                                         Error* error) {
    if (name.isEmpty())
        return fail(error, IpcError::make(IpcError::InvalidArguments,
                                          QStringLiteral("A notification needs a name.")));
    const std::optional<QByteArray> data =
        WireFormat::encode(userInfo.isEmpty() ? QVariant() : QVariant(userInfo), error);
    if (!data)
        return false;
    if (data->size() > RemoteOperation::kMaxArgumentBytes)
        return fail(error, IpcError::make(IpcError::TooLarge,
                                          QStringLiteral("The user info is too large to send.")));
    QDBusConnection bus = WireFormat::sessionBus();
    if (!bus.isConnected())
        return fail(error, IpcError::make(IpcError::NotConnected,
                                          QStringLiteral("There is no session bus.")));
    QDBusMessage signal = QDBusMessage::createSignal(
        QLatin1String(kPath), QLatin1String(kInterface), QLatin1String(kSignal));
    signal << name << *data;
    if (!bus.send(signal))
        return fail(error, IpcError::make(IpcError::NotConnected,
                                          QStringLiteral("The notification could not be sent.")));
    return true;
}

ObserverToken DistributedNotificationCenter::addObserver(const QString& name, Handler handler) {
    if (!m_state->subscribed) {
        m_state->receiver = new Receiver(m_state);
        if (QCoreApplication* app = QCoreApplication::instance())
            m_state->receiver->moveToThread(app->thread());
        m_state->subscribed = WireFormat::sessionBus().connect(
            QString(), QLatin1String(kPath), QLatin1String(kInterface), QLatin1String(kSignal),
            m_state->receiver, SLOT(onPost(QDBusMessage)));
        if (!m_state->subscribed)
            log(QStringLiteral("Distributed notifications are not received: no session bus"));
    }
    auto observer = std::make_shared<Observer>();
    observer->name = name;
    observer->handler = std::move(handler);
    m_state->observers.push_back(observer);
    std::weak_ptr<State> weak = m_state;
    return ObserverToken([weak, observer] {
        observer->active = false;
        auto remove = [weak, observer] {
            if (auto state = weak.lock())
                std::erase(state->observers, observer);
        };
        auto queue = DispatchQueue::main();
        if (queue->isCurrent())
            remove();
        else
            queue->async(remove);
    });
}

} // namespace Platform

#include "DistributedNotificationCenter.moc"
