#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Ipc/RemoteOperation.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

namespace Platform {

class BusCredentials;

// A remote object on the session bus: it owns one well-known name and exports its object at
// "/" with one method per operation of its protocol, on a bus connection of its own (so a
// process may serve several). Operations run on the main thread.
// Callers of another user are refused, and when a peer process is named, every other process
// too. Unknown operations, wrong arguments and oversized calls get an error reply; nothing a
// caller sends can end the server.
class RemoteObjectServer {
public:
    // Answers the call: a value (invalid for none or nil), or nothing with the error set,
    // which the caller receives as an OperationFailed error carrying it.
    using Handler =
        std::function<std::optional<QVariant>(const QVariantList& arguments, Error* error)>;

    explicit RemoteObjectServer(const QString& protocol);
    ~RemoteObjectServer();
    RemoteObjectServer(const RemoteObjectServer&) = delete;
    RemoteObjectServer& operator=(const RemoteObjectServer&) = delete;

    void addOperation(const RemoteOperation& operation, Handler handler);
    // Only this process may call; the recorder accepts its parent alone.
    void setAllowedCallerProcess(qint64 processId);
    // Only processes running this executable may call: the peer program, whichever process
    // of it runs now. Compared with the caller's /proc/<pid>/exe, canonical paths.
    void setAllowedCallerExecutable(const QString& executable);
    // The same for one operation alone, for any of these programs; a path ending in '/'
    // allows every program under that folder. The other operations stay open to every
    // process of the user.
    void setAllowedCallerExecutables(const QString& selector, const QStringList& executables);
    // Replaces the bus daemon's answers about callers; for tests.
    void setCredentials(std::shared_ptr<BusCredentials> credentials);

    // Owns `name` and starts serving. A name that is not a well-known bus name, or that
    // another process owns, is an error; the server never queues for a name.
    bool registerName(const QString& name, Error* error = nullptr);
    void unregister();
    QString name() const;
    QString interfaceName() const;

private:
    class Object;
    std::unique_ptr<Object> m_object;
    QString m_name;
    QString m_connectionName;
};

} // namespace Platform
