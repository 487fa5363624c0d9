#pragma once

#include <QObject>

class QDBusMessage;

namespace Platform {

// Whether the desktop asks for a light or a dark look: the settings portal's
// "org.freedesktop.appearance" "color-scheme" (1 dark, 2 light, 0 no preference), read at the
// first question and followed through its SettingChanged signal. Light without a portal, and
// for no preference. Main thread.
class SystemAppearance : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
    static constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
    static constexpr const char* kAppearanceNamespace = "org.freedesktop.appearance";
    static constexpr const char* kColorSchemeKey = "color-scheme";

    static SystemAppearance& shared();

    bool isDark() const { return m_dark; }
    // Asks the portal again.
    void refresh();
    // The portal's color-scheme value as a look: only 1 is dark.
    static bool colorSchemeIsDark(const QVariant& value);

signals:
    void appearanceChanged(bool dark);

private:
    SystemAppearance();
    void setDark(bool dark);
    Q_SLOT void settingChanged(const QDBusMessage& signal);

    bool m_dark = false;
};

} // namespace Platform
