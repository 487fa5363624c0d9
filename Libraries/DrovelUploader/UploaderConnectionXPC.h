#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantList>

// The link to the video platform's uploader service on the system bus. One bus connection
// serves every call of the process: a new one per call would buy nothing on D-Bus, where the
// bus daemon routes each call to whoever owns the name at that moment.
class UploaderConnectionXPC {
public:
    static constexpr const char* kServiceName = "com.korvane.drovel.uploader";
    static constexpr const char* kObjectPath = "/com/korvane/drovel/uploader";
    static constexpr const char* kInterface = "com.korvane.drovel.Uploader";

    UploaderConnectionXPC();

    QDBusConnection xpcConnection() const { return m_connection; }
    // Whether the service answers on the bus at all: the bus is there and someone owns the
    // service's name.
    bool hasRootProxy() const;

    // A call that waits at most `timeoutMs` for its reply; the reply or the bus's error.
    QDBusMessage call(const QString& method, const QVariantList& arguments, int timeoutMs) const;
    // A call whose reply nobody waits for.
    bool send(const QString& method, const QVariantList& arguments) const;

private:
    QDBusMessage message(const QString& method, const QVariantList& arguments) const;
    QDBusConnection m_connection;
};
