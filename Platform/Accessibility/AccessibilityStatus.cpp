/*
 * Reads and sets one D-Bus property with blocking calls on the session bus, each limited to two
 * seconds. Both functions build their message through the same helper and turn a failed call into
 * false.
 */
#include "Platform/Accessibility/AccessibilityStatus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace Platform::Accessibility {

namespace {

constexpr const char* kService = "org.a11y.Bus";
constexpr const char* kPath = "/org/a11y/bus";
constexpr const char* kStatus = "org.a11y.Status";
// Starting the bus launcher on first use takes a moment; a bus that takes longer is broken.
constexpr int kTimeoutMs = 2000;

// Only names the method: the caller appends the interface, the property and, for Set, the value,
// in that order.
QDBusMessage property(const char* method) {
    return QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                          QLatin1String(method));
}

} // namespace

bool isAccessibilityEnabled() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = property("Get");
    call << QLatin1String(kStatus) << QStringLiteral("IsEnabled");
    const QDBusMessage reply = bus.call(call, QDBus::Block, kTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // Get wraps the value in a variant, so it is unwrapped before the conversion; an argument that
    // is not a variant gives false.
    return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
}

bool enableAccessibility() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = property("Set");
    call << QLatin1String(kStatus) << QStringLiteral("IsEnabled")
         << QVariant::fromValue(QDBusVariant(true));
    // Success means the call was answered without an error; the property is not read back.
    return bus.call(call, QDBus::Block, kTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

} // namespace Platform::Accessibility
