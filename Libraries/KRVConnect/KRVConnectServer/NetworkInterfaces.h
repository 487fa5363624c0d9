#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The machine's IPv4 addresses a phone on the local network can reach: an address with a
// netmask, not loopback, not on a tunnel, VPN, point-to-point, container or virtual bridge
// interface. The preferred one lies on the interface of the default route.
namespace NetworkInterfaces {

struct Entry {
    QString interfaceName;
    QString address; // dotted IPv4, empty when the entry has none
    bool hasNetmask = false;
};

// The system's interface list, read afresh; empty when it cannot be read.
std::vector<Entry> systemEntries();
// The interface of the default route (/proc/net/route); empty when there is none.
QString defaultRouteInterface();

bool qualifies(const Entry& entry);
// The address on `preferredInterface` when there is one, else the first qualifying one.
std::optional<QString> stringWithIPAddress(const std::vector<Entry>& entries,
                                           const QString& preferredInterface);
QStringList allIPAddresses(const std::vector<Entry>& entries);

} // namespace NetworkInterfaces
