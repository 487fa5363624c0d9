// The desktop's appearance through a settings portal the test serves on its own session bus.
#include "Platform/Desktop/SystemAppearance.h"
#include "TestSupport/TestSupport.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Plays the desktop's settings service. The class info sets the D-Bus interface name, and
// registering the object exports its slots and signals under it.
class FakeSettingsPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint scheme = 1;
public slots:
    QDBusVariant Read(const QString& nameSpace, const QString& key) {
        // The value is wrapped in two variants, so the reader has to unwrap twice. Other settings
        // get an empty string in the same wrapping instead of an error.
        if (nameSpace != QLatin1String("org.freedesktop.appearance") ||
            key != QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QString())));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
    }
signals:
    void SettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);
};

TEST(SystemAppearance, ThePortalsColorSchemeIsReadAndFollowedAndWithoutAPortalTheLookIsLight) {
    Platform::SystemAppearance& appearance = Platform::SystemAppearance::shared();
    // Has to come before the service is registered; the shared object starts out light.
    EXPECT_FALSE(appearance.isDark()) << "no portal yet";
    QSignalSpy changes(&appearance, &Platform::SystemAppearance::appearanceChanged);

    // The portal answers on a connection and a thread of its own, as another process would
    // while the appearance waits for its answer.
    QThread portalThread;
    portalThread.start();
    FakeSettingsPortal portal;
    portal.moveToThread(&portalThread);
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
    ASSERT_TRUE(
        bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    // Declared after the portal and its thread so that it is destroyed before them, also when a
    // later ASSERT returns early. It closes the connection and waits for the thread, since
    // destroying a QThread that is still running aborts the program.
    struct Stop {
        QThread& thread;
        ~Stop() {
            QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
            thread.quit();
            thread.wait();
        }
    } stop{portalThread};
    appearance.refresh();
    EXPECT_TRUE(appearance.isDark());
    // Light to dark is one change, and the signal carries the new state.
    ASSERT_EQ(changes.size(), 1);
    EXPECT_TRUE(changes.at(0).at(0).toBool());

    // A change of another setting is not one of the look; the look's own is followed.
    emit portal.SettingChanged("org.freedesktop.appearance", "accent-color", QDBusVariant(uint(2)));
    // The portal's own `scheme` is still 1, so turning light here has to come from the value in
    // the signal and not from another read. The signal travels over the bus, hence the wait.
    emit portal.SettingChanged("org.freedesktop.appearance", "color-scheme", QDBusVariant(uint(2)));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !appearance.isDark(); }, 5s));
    EXPECT_EQ(changes.size(), 2);

    // No preference reads as light; the portal gone reads as light.
    portal.scheme = 1;
    // Asks the portal again and gets 1, which restores the dark look that the final step has to
    // leave.
    appearance.refresh();
    EXPECT_TRUE(appearance.isDark());
    bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    // With the service gone the look falls back to light and does not keep the last known answer.
    appearance.refresh();
    EXPECT_FALSE(appearance.isDark());
}

TEST(SystemAppearance, OnlyTheSchemeOneIsDark) {
    struct Case {
        QVariant value;
        bool dark;
    };
    // Only the number 1 counts as dark; the text "dark" and an invalid variant both read as light.
    // The last row wraps the 1 in two variants, as the portal's reply above does.
    const Case cases[] = {
        {QVariant(uint(0)), false},
        {QVariant(uint(1)), true},
        {QVariant(uint(2)), false},
        {QVariant(QStringLiteral("dark")), false},
        {QVariant(), false},
        {QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(uint(1))))), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform::SystemAppearance::colorSchemeIsDark(c.value), c.dark)
            << c.value.typeName();
}

} // namespace

#include "SystemAppearanceTests.moc"
