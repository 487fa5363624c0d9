#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace Platform {

// Who is behind a connection on the session bus, as the bus daemon tells it. Servers check
// their callers and clients their servers through this, so tests can pose as another user.
class BusCredentials {
public:
    virtual ~BusCredentials();

    // The user id and process id of the connection `busName` (unique or well-known), or none
    // when the daemon does not know it or does not answer in time.
    virtual std::optional<quint32> unixUser(const QString& busName) = 0;
    virtual std::optional<qint64> processId(const QString& busName) = 0;

    // Asks the session bus daemon.
    static std::shared_ptr<BusCredentials> session();
};

} // namespace Platform
