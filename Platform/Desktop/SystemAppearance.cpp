#include "Platform/Desktop/SystemAppearance.h"

#include "Platform/Core/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace Platform {

SystemAppearance& SystemAppearance::shared() {
    static SystemAppearance* appearance = new SystemAppearance(); // lives as long as the process
    return *appearance;
}

SystemAppearance::SystemAppearance() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // From whoever owns the portal's name now or later: a portal started after this program, or
    // restarted, is heard too.
    if (bus.isConnected())
        bus.connect(QString(), QString::fromLatin1(kPortalPath),
                    QString::fromLatin1(kSettingsInterface), QStringLiteral("SettingChanged"), this,
                    SLOT(settingChanged(QDBusMessage)));
    refresh();
}

bool SystemAppearance::colorSchemeIsDark(const QVariant& value) {
    QVariant inner = value;
    // The portal wraps the value in a variant, and Read in one more.
    while (inner.canConvert<QDBusVariant>() && inner.userType() == qMetaTypeId<QDBusVariant>())
        inner = inner.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = inner.toUInt(&ok);
    return ok && scheme == 1;
}

void SystemAppearance::refresh() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        setDark(false);
        return;
    }
    QDBusMessage read = QDBusMessage::createMethodCall(
        QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
        QString::fromLatin1(kSettingsInterface), QStringLiteral("Read"));
    read << QString::fromLatin1(kAppearanceNamespace) << QString::fromLatin1(kColorSchemeKey);
    // A desktop without the portal answers at once that there is none.
    const QDBusMessage reply = bus.call(read, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        setDark(false);
        return;
    }
    setDark(colorSchemeIsDark(reply.arguments().first()));
}

void SystemAppearance::settingChanged(const QDBusMessage& signal) {
    const QVariantList arguments = signal.arguments();
    if (arguments.size() < 3 || arguments.at(0).toString() != QLatin1String(kAppearanceNamespace) ||
        arguments.at(1).toString() != QLatin1String(kColorSchemeKey))
        return;
    setDark(colorSchemeIsDark(arguments.at(2)));
}

void SystemAppearance::setDark(bool dark) {
    if (dark == m_dark)
        return;
    m_dark = dark;
    Platform::log(QStringLiteral("The desktop asks for the %@ appearance"),
                  dark ? QStringLiteral("dark") : QStringLiteral("light"));
    emit appearanceChanged(dark);
}

} // namespace Platform
