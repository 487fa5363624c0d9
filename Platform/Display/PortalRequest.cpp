/*
 * Listens for the Response of one portal Request at a time and passes it on once. m_path is the
 * whole state: listen() sets it and subscribes, stop() unsubscribes from that same path and clears
 * it, and an empty path means nothing is pending. The token from start() goes into the call, so
 * start() comes before sending and follow() after the reply.
 */
#include "Platform/Display/PortalRequest.h"

#include <QDBusConnection>
#include <QRandomGenerator>

namespace Platform::Display {

PortalRequest::PortalRequest(QObject* parent) : QObject(parent) {}

PortalRequest::~PortalRequest() {
    stop();
}

QString PortalRequest::newToken() {
    return QStringLiteral("vistrel%1").arg(QRandomGenerator::global()->generate());
}

QString PortalRequest::start() {
    stop();
    const QString token = newToken();
    // The portal names a caller's Requests after its unique bus name without the colon and
    // with its dots as underscores.
    QString sender = QDBusConnection::sessionBus().baseService().mid(1);
    // A bus name of ":1.42" becomes "1_42" in the path.
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    listen(QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token));
    return token;
}

void PortalRequest::follow(const QString& path) {
    if (!isPending() || path.isEmpty() || path == m_path)
        return;
    stop();
    listen(path);
}

void PortalRequest::listen(const QString& path) {
    m_path = path;
    QDBusConnection::sessionBus().connect(
        QString::fromLatin1(kService), m_path, QString::fromLatin1(kRequestInterface),
        QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
}

void PortalRequest::stop() {
    if (m_path.isEmpty())
        return;
    QDBusConnection::sessionBus().disconnect(
        QString::fromLatin1(kService), m_path, QString::fromLatin1(kRequestInterface),
        QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
    m_path.clear();
}

void PortalRequest::onResponse(uint response, const QVariantMap& results) {
    if (!isPending())
        return;
    // Stopping first lets a slot of answered() call start() without losing its new subscription
    // here.
    stop();
    Q_EMIT answered(response, results);
}

} // namespace Platform::Display
