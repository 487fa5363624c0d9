/*
 * Lists the machine's IPv4 addresses and picks the one to announce to a phone. systemEntries takes
 * a fresh snapshot from the system, and defaultRouteInterface names the interface that carries the
 * default route. The two selection functions work purely on the entries passed in, so they can run
 * on made-up lists, and both filter through qualifies. No state is kept between calls.
 */
#include "Libraries/KRVConnect/KRVConnectServer/NetworkInterfaces.h"

#include <QFile>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

namespace NetworkInterfaces {

std::vector<Entry> systemEntries() {
    std::vector<Entry> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return out;
    for (ifaddrs* item = list; item; item = item->ifa_next) {
        // An interface without an address has a null ifa_addr, so that test must come before the
        // family is read.
        if (!item->ifa_addr || item->ifa_addr->sa_family != AF_INET)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(item->ifa_addr);
        inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
        out.push_back({QString::fromLocal8Bit(item->ifa_name), QString::fromLatin1(text),
                       item->ifa_netmask && item->ifa_netmask->sa_family == AF_INET});
    }
    freeifaddrs(list);
    return out;
}

QString defaultRouteInterface() {
    QFile routes(QStringLiteral("/proc/net/route"));
    if (!routes.open(QIODevice::ReadOnly))
        return {};
    // Iface Destination Gateway Flags ...: the default route has destination 0.
    const QList<QByteArray> lines = routes.read(1 << 20).split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        if (fields.size() > 2 && fields.at(1) == "00000000")
            return QString::fromLocal8Bit(fields.at(0));
    }
    return {};
}

bool qualifies(const Entry& entry) {
    if (entry.address.isEmpty() || !entry.hasNetmask ||
        entry.address.startsWith(QLatin1String("127.")))
        return false;
    // These are matched as prefixes: "tun" drops tun0, while "br-" drops br-1a2b but lets a plain
    // br0 through.
    static const char* const excluded[] = {"lo",     "tun", "tap",   "wg",   "ppp",
                                           "docker", "br-", "virbr", "veth", "utun"};
    for (const char* prefix : excluded) {
        if (entry.interfaceName.startsWith(QLatin1String(prefix)))
            return false;
    }
    return true;
}

std::optional<QString> stringWithIPAddress(const std::vector<Entry>& entries,
                                           const QString& preferredInterface) {
    std::optional<QString> any;
    for (const Entry& entry : entries) {
        if (!qualifies(entry))
            continue;
        if (!preferredInterface.isEmpty() && entry.interfaceName == preferredInterface)
            return entry.address;
        // Remembers only the first qualifying address, as the fallback when the loop ends without
        // meeting the preferred interface.
        if (!any)
            any = entry.address;
    }
    return any;
}

QStringList allIPAddresses(const std::vector<Entry>& entries) {
    QStringList out;
    for (const Entry& entry : entries) {
        if (qualifies(entry))
            out.append(entry.address);
    }
    return out;
}

} // namespace NetworkInterfaces
