/*
 * Keeps the list of server hosts, converts pairing details to and from the pairing code's text,
 * and hands out hosts in rotation. The front of the list is the current host, so enumerating also
 * changes which host the pairing text names.
 */
#include "Libraries/KRVConnect/KRVConnectCommon/KRVConnectServerConnectionInfo.h"

#include "Libraries/KRVConnect/KRVConnectCommon/ConnectRequestSigning.h"

void KRVConnectServerConnectionInfo::addHost(const QString& address, quint64 port) {
    // Brackets keep an IPv6 address apart from its port: "::1" with port 80 becomes "[::1]:80".
    const QString entry = address.contains(QLatin1Char(':'))
                              ? QStringLiteral("[%1]:%2").arg(address).arg(port)
                              : QStringLiteral("%1:%2").arg(address).arg(port);
    // A known entry keeps its place and leaves a running enumeration undisturbed.
    if (m_hosts.contains(entry))
        return;
    m_hosts.prepend(entry);
    while (m_hosts.size() > kMaxHosts)
        m_hosts.removeLast();
    restartHostEnumeration();
}

QString KRVConnectServerConnectionInfo::qrCodeString() const {
    return QStringLiteral("%1:%2:%3:%4")
        .arg(kQRTextFormat)
        .arg(currentHost(), qrCodeID,
             QString::fromLatin1(
                 secret.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
}

std::optional<KRVConnectServerConnectionInfo>
KRVConnectServerConnectionInfo::fromQRCodeString(const QString& text) {
    // The host may hold colons (a bracketed IPv6 address): the identifier and the secret are
    // the last two fields.
    const qsizetype secretColon = text.lastIndexOf(QLatin1Char(':'));
    const qsizetype idColon =
        secretColon > 0 ? text.lastIndexOf(QLatin1Char(':'), secretColon - 1) : -1;
    const QString prefix = QStringLiteral("%1:").arg(kQRTextFormat);
    // An idColon of 1 is the prefix's own colon, meaning a field is missing; 2 means an empty
    // host.
    if (!text.startsWith(prefix) || idColon <= prefix.size())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(
        text.mid(secretColon + 1).toLatin1(),
        QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != ConnectRequestSigning::kSecretBytes)
        return std::nullopt;
    KRVConnectServerConnectionInfo info;
    // The field already includes its port, so it bypasses addHost.
    info.m_hosts.append(text.mid(prefix.size(), idColon - prefix.size()));
    info.qrCodeID = text.mid(idColon + 1, secretColon - idColon - 1);
    info.secret = decoded.decoded;
    return info;
}

QString KRVConnectServerConnectionInfo::nextAvailableHost(bool* lastOfPass) {
    if (m_hosts.isEmpty())
        return {};
    if (m_index == kNotStarted) {
        // A single host is a whole pass by itself, and the index stays at its start value.
        const bool only = m_hosts.size() == 1;
        if (!only)
            m_index = 1;
        if (lastOfPass)
            *lastOfPass = only;
        return m_hosts.first();
    }
    // With hosts A, B, C the first call returns A and sets the index to 1. The next rotates to B
    // with index 2, then to C with index 0, which marks the pass's end.
    m_hosts.append(m_hosts.takeFirst());
    m_index = (m_index + 1) % m_hosts.size();
    if (lastOfPass)
        *lastOfPass = m_index == 0;
    return m_hosts.first();
}

void KRVConnectServerConnectionInfo::splitIPAddressAndPort(const QString& entry, QString* address,
                                                           std::optional<quint16>* port) {
    const QStringList pieces = entry.split(QLatin1Char(':'));
    if (address)
        *address = pieces.value(0);
    if (port)
        *port = pieces.size() > 1 ? std::optional<quint16>(pieces.at(1).toUShort()) : std::nullopt;
}
