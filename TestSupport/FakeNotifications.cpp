/*
 * Plays the desktop's notification service on the session bus: each Notify call adds one entry to
 * both public lists, and invoke() sends a click back as a signal. Calls from clients arrive once
 * start() has succeeded, and the destructor gives up the name and the path.
 */
#include "TestSupport/FakeNotifications.h"

#include <QDBusConnection>

namespace TestSupport {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

FakeNotifications::~FakeNotifications() {
    QDBusConnection::sessionBus().unregisterService(kService);
    QDBusConnection::sessionBus().unregisterObject(kPath);
}

bool FakeNotifications::start() {
    auto bus = QDBusConnection::sessionBus();
    // The object is exported before the name is claimed, so a client that sees the name finds the
    // object answering.
    return bus.registerObject(
               kPath, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) &&
           bus.registerService(kService);
}

quint32 FakeNotifications::Notify(const QString&, quint32, const QString&, const QString& title,
                                  const QString& body, const QStringList& actions,
                                  const QVariantMap&, int) {
    shown << title + QStringLiteral(" | ") + body;
    QStringList keys;
    // Actions come as key and label in turn: {"open", "Open", "x"} keeps "open" and passes over
    // the unpaired "x".
    for (qsizetype i = 0; i + 1 < actions.size(); i += 2)
        keys << actions.at(i);
    actionKeys << keys;
    // Read after the append, so the first notification gets 1.
    return quint32(shown.size());
}

void FakeNotifications::CloseNotification(quint32) {}

void FakeNotifications::invoke(quint32 number, const QString& key) {
    emit ActionInvoked(number, key);
}

} // namespace TestSupport
