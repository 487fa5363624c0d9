/*
 * Builds method calls for one fixed service, object and interface and passes them to the system
 * bus, either blocking for the reply or not. Both call and send take their request from message
 * and test the connection first.
 */
#include "Libraries/DrovelUploader/UploaderConnectionXPC.h"

#include <QDBusConnectionInterface>

UploaderConnectionXPC::UploaderConnectionXPC() : m_connection(QDBusConnection::systemBus()) {}

// Asks the bus daemon who is registered at this moment; the owner may leave right after, so a
// later call can still fail.
bool UploaderConnectionXPC::hasRootProxy() const {
    if (!m_connection.isConnected() || !m_connection.interface())
        return false;
    const QDBusReply<bool> owned =
        m_connection.interface()->isServiceRegistered(QString::fromLatin1(kServiceName));
    return owned.isValid() && owned.value();
}

QDBusMessage UploaderConnectionXPC::message(const QString& method,
                                            const QVariantList& arguments) const {
    QDBusMessage request = QDBusMessage::createMethodCall(QString::fromLatin1(kServiceName),
                                                          QString::fromLatin1(kObjectPath),
                                                          QString::fromLatin1(kInterface), method);
    request.setArguments(arguments);
    // The service is started by its system unit, never by the bus on a client's call.
    request.setAutoStartService(false);
    return request;
}

QDBusMessage UploaderConnectionXPC::call(const QString& method, const QVariantList& arguments,
                                         int timeoutMs) const {
    // A missing bus comes back as an ordinary error message, so callers need to test only the
    // reply's type.
    if (!m_connection.isConnected())
        return QDBusMessage::createError(QDBusError::Disconnected, QStringLiteral("No system bus"));
    return m_connection.call(message(method, arguments), QDBus::Block, timeoutMs);
}

bool UploaderConnectionXPC::send(const QString& method, const QVariantList& arguments) const {
    if (!m_connection.isConnected())
        return false;
    // True means the message was queued, not that the service acted on it.
    return m_connection.send(message(method, arguments));
}
