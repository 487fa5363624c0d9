#include "Platform/Ipc/RemoteObjectProxy.h"

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Ipc/BusCredentials.h"
#include "Platform/Ipc/IpcError.h"
#include "Platform/Ipc/WireFormat.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <mutex>
#include <vector>

#include <unistd.h>

namespace Platform {

namespace {

constexpr const char* kObjectPath = "/";

struct InvalidationObserver {
    std::function<void()> handler;
    std::atomic<bool> active{true};
};

} // namespace

class RemoteObjectProxy::State {
public:
    QString name;
    QString uniqueName;
    QString interface;
    Options options;
    std::atomic<bool> valid{true};
    // Lives on the main thread, where the bus tells it of owner changes.
    QDBusServiceWatcher* watcher = nullptr;

    std::mutex mutex;
    std::vector<std::shared_ptr<InvalidationObserver>> observers;

    ~State() {
        if (watcher)
            watcher->deleteLater();
    }

    void invalidate() {
        if (!valid.exchange(false))
            return;
        std::vector<std::shared_ptr<InvalidationObserver>> current;
        {
            std::lock_guard lock(mutex);
            current = observers;
        }
        for (const auto& observer : current) {
            if (observer->active)
                observer->handler();
        }
    }

    QDBusMessage message(const QString& selector, const QVariantList& arguments,
                         Error* error) const {
        QVariantList encoded;
        qint64 total = 0;
        for (const QVariant& argument : arguments) {
            std::optional<QByteArray> data = WireFormat::encode(argument, error);
            if (!data)
                return {};
            total += data->size();
            encoded << *data;
        }
        // Checked here too: the bus library aborts on arrays over 64 MiB instead of failing.
        if (total > RemoteOperation::kMaxArgumentBytes) {
            fail(error, IpcError::make(IpcError::TooLarge,
                                       QStringLiteral("The arguments are too large to send.")));
            return {};
        }
        QDBusMessage call =
            QDBusMessage::createMethodCall(uniqueName, QLatin1String(kObjectPath), interface,
                                           RemoteOperation::memberName(selector));
        call.setArguments(encoded);
        return call;
    }

    Result resultOf(const QDBusMessage& reply, qint64 elapsedMs) const {
        Result result;
        if (reply.type() == QDBusMessage::ReplyMessage) {
            const QList<QVariant> arguments = reply.arguments();
            if (arguments.isEmpty()) {
                result.value = QVariant();
            } else if (arguments.constFirst().metaType() == QMetaType::fromType<QByteArray>()) {
                result.value =
                    WireFormat::decode(arguments.constFirst().toByteArray(), &result.error);
            } else {
                result.error =
                    IpcError::make(IpcError::InvalidArguments,
                                   QStringLiteral("The server's answer is not a property list."));
            }
            return result;
        }
        result.error = WireFormat::errorFromReply(reply, elapsedMs, options.timeout.count());
        return result;
    }

    Result notConnected() const {
        Result result;
        result.error = IpcError::make(IpcError::PeerGone,
                                      QStringLiteral("The server \"%1\" is gone.").arg(name));
        return result;
    }
};

std::shared_ptr<RemoteObjectProxy>
RemoteObjectProxy::connect(const QString& name, const QString& protocol, Error* error) {
    return connect(name, protocol, Options(), error);
}

std::shared_ptr<RemoteObjectProxy> RemoteObjectProxy::connect(const QString& name,
                                                              const QString& protocol,
                                                              const Options& options,
                                                              Error* error) {
    if (!RemoteOperation::isValidBusName(name)) {
        fail(error, IpcError::make(IpcError::InvalidName,
                                   QStringLiteral("\"%1\" is not a bus name.").arg(name)));
        return nullptr;
    }
    QDBusConnection bus = WireFormat::sessionBus();
    if (!bus.isConnected()) {
        fail(error,
             IpcError::make(IpcError::NotConnected, QStringLiteral("There is no session bus.")));
        return nullptr;
    }
    auto state = std::make_shared<State>();
    state->name = name;
    state->interface = RemoteOperation::interfaceName(protocol);
    state->options = options;
    if (!state->options.credentials)
        state->options.credentials = BusCredentials::session();

    // Watching starts before the look-up, so a change of owner right after it is not missed.
    state->watcher = new QDBusServiceWatcher(name, bus, QDBusServiceWatcher::WatchForOwnerChange);
    if (QCoreApplication* app = QCoreApplication::instance())
        state->watcher->moveToThread(app->thread());
    std::weak_ptr<State> weak = state;
    QObject::connect(state->watcher, &QDBusServiceWatcher::serviceOwnerChanged, state->watcher,
                     [weak](const QString&, const QString&, const QString& newOwner) {
                         auto locked = weak.lock();
                         if (locked && newOwner != locked->uniqueName)
                             locked->invalidate();
                     });

    QDBusMessage lookup = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    lookup << name;
    const QDBusMessage reply =
        bus.call(lookup, QDBus::Block, static_cast<int>(options.timeout.count()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        fail(error, IpcError::make(IpcError::NotConnected,
                                   QStringLiteral("No server is registered as \"%1\".").arg(name)));
        return nullptr;
    }
    state->uniqueName = reply.arguments().constFirst().toString();

    const std::optional<quint32> uid = state->options.credentials->unixUser(state->uniqueName);
    if (!uid || *uid != static_cast<quint32>(::getuid())) {
        fail(error, IpcError::make(
                        IpcError::AccessDenied,
                        QStringLiteral("The server \"%1\" belongs to another user.").arg(name)));
        return nullptr;
    }
    if (options.expectedProcessId &&
        state->options.credentials->processId(state->uniqueName) != options.expectedProcessId) {
        fail(error,
             IpcError::make(
                 IpcError::AccessDenied,
                 QStringLiteral("The server \"%1\" is not the expected process.").arg(name)));
        return nullptr;
    }
    return std::shared_ptr<RemoteObjectProxy>(new RemoteObjectProxy(std::move(state)));
}

RemoteObjectProxy::RemoteObjectProxy(std::shared_ptr<State> state) : m_state(std::move(state)) {}

RemoteObjectProxy::~RemoteObjectProxy() = default;

std::optional<QVariant> RemoteObjectProxy::call(const QString& selector,
                                                const QVariantList& arguments, Error* error) {
    if (!m_state->valid) {
        fail(error, m_state->notConnected().error);
        return std::nullopt;
    }
    const QDBusMessage message = m_state->message(selector, arguments, error);
    if (message.type() == QDBusMessage::InvalidMessage)
        return std::nullopt;
    QElapsedTimer elapsed;
    elapsed.start();
    const QDBusMessage reply = WireFormat::sessionBus().call(
        message, QDBus::Block, static_cast<int>(m_state->options.timeout.count()));
    Result result = m_state->resultOf(reply, elapsed.elapsed());
    if (!result.ok())
        fail(error, result.error);
    return result.value;
}

void RemoteObjectProxy::callAsync(const QString& selector, const QVariantList& arguments,
                                  Completion completion) {
    auto mainQueue = DispatchQueue::main();
    if (!mainQueue->isCurrent()) {
        // The pending call's watcher must belong to the main thread, where results arrive.
        auto self = m_state;
        mainQueue->async([self, selector, arguments, completion] {
            RemoteObjectProxy proxy(self);
            proxy.callAsync(selector, arguments, completion);
        });
        return;
    }
    if (!m_state->valid) {
        Result result = m_state->notConnected();
        mainQueue->async([completion, result] { completion(result); });
        return;
    }
    Error error;
    const QDBusMessage message = m_state->message(selector, arguments, &error);
    if (message.type() == QDBusMessage::InvalidMessage) {
        Result result;
        result.error = error;
        mainQueue->async([completion, result] { completion(result); });
        return;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    QDBusPendingCall pending = WireFormat::sessionBus().asyncCall(
        message, static_cast<int>(m_state->options.timeout.count()));
    auto* watcher = new QDBusPendingCallWatcher(pending);
    std::shared_ptr<State> state = m_state;
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [state, completion, elapsed](QDBusPendingCallWatcher* finished) {
                         const Result result =
                             state->resultOf(finished->reply(), elapsed.elapsed());
                         finished->deleteLater();
                         completion(result);
                     });
}

bool RemoteObjectProxy::send(const QString& selector, const QVariantList& arguments, Error* error) {
    if (!m_state->valid)
        return fail(error, m_state->notConnected().error);
    const QDBusMessage message = m_state->message(selector, arguments, error);
    if (message.type() == QDBusMessage::InvalidMessage)
        return false;
    // Sent as a method call that expects no reply, so the server sends none.
    if (!WireFormat::sessionBus().send(message))
        return fail(error, IpcError::make(IpcError::NotConnected,
                                          QStringLiteral("The call could not be sent.")));
    return true;
}

bool RemoteObjectProxy::isValid() const {
    return m_state->valid;
}

ObserverToken RemoteObjectProxy::onInvalidated(std::function<void()> handler) {
    auto observer = std::make_shared<InvalidationObserver>();
    observer->handler = std::move(handler);
    {
        std::lock_guard lock(m_state->mutex);
        m_state->observers.push_back(observer);
    }
    if (!m_state->valid) {
        DispatchQueue::main()->async([observer] {
            if (observer->active)
                observer->handler();
        });
    }
    std::weak_ptr<State> weak = m_state;
    return ObserverToken([weak, observer] {
        observer->active = false;
        if (auto state = weak.lock()) {
            std::lock_guard lock(state->mutex);
            std::erase(state->observers, observer);
        }
    });
}

QString RemoteObjectProxy::name() const {
    return m_state->name;
}

QString RemoteObjectProxy::uniqueName() const {
    return m_state->uniqueName;
}

std::chrono::milliseconds RemoteObjectProxy::timeout() const {
    return m_state->options.timeout;
}

} // namespace Platform
