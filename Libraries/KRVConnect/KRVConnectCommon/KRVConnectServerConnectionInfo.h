#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <limits>
#include <optional>

// Where a phone finds the server and what it presents: the host entries ("address:port",
// IPv6 in brackets), newest first, at most 12, the pairing identifier and its secret. The
// pairing code's text is "2:<first host>:<identifier>:<secret, base64url without padding>".
class KRVConnectServerConnectionInfo {
public:
    static constexpr int kQRTextFormat = 2;
    static constexpr int kMaxHosts = 12;

    QString qrCodeID;
    QByteArray secret;

    const QStringList& hosts() const { return m_hosts; }
    void addHost(const QString& address, quint64 port);
    QString currentHost() const { return m_hosts.value(0); }
    QString qrCodeString() const;
    // Parses a pairing code's text; none when it is not one of this format.
    static std::optional<KRVConnectServerConnectionInfo> fromQRCodeString(const QString& text);

    // The hosts in turn for a client that tries them: `lastOfPass` marks the last of a pass.
    QString nextAvailableHost(bool* lastOfPass = nullptr);
    void restartHostEnumeration() { m_index = kNotStarted; }

    static void splitIPAddressAndPort(const QString& entry, QString* address,
                                      std::optional<quint16>* port);

private:
    static constexpr qint64 kNotStarted = std::numeric_limits<qint64>::max();
    QStringList m_hosts;
    qint64 m_index = kNotStarted;
};
