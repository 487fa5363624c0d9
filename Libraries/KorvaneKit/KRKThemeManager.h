#pragma once

#include "Platform/Graphics/Shadow.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPalette>
#include <QString>

#include <atomic>
#include <optional>

// Posted on the default notification centre, with no sender, after every change of theme.
inline constexpr const char* KRKThemeDidChangeNotification = "KRKThemeDidChangeNotification";

// The interface theme of both applications: a theme key ("Light" or "Dark") and the named
// colours of that theme. Main thread only.
class KRKThemeManager : public QObject {
    Q_OBJECT
public:
    static KRKThemeManager& sharedInstance();

    QString themeKey() const { return m_themeKey; }
    // Switches the theme; a key other than the current one posts the change notification
    // and emits themeDidChange. Any key whose lower case is not "dark" shows the light look.
    void setThemeKey(const QString& key);
    bool isCurrentThemeForKeyWithThemeKey(const QString& key) const;
    bool isDark() const;

    // A colour by its name ("textColor", "controlColor", ...); black for an unknown name.
    QColor color(const QString& name) const;
    // The colour of that name in the light or the dark theme, whichever is shown.
    static QColor colorInTheme(const QString& name, bool dark);

    QColor textColor() const { return color(QStringLiteral("textColor")); }
    QColor textFadedColor() const { return color(QStringLiteral("textFadedColor")); }
    QColor mainPanelColor() const { return color(QStringLiteral("mainPanelColor")); }
    QColor darkPanelColor() const { return color(QStringLiteral("darkPanelColor")); }
    QColor controlColor() const { return color(QStringLiteral("controlColor")); }
    QColor controlOutlineColor() const { return color(QStringLiteral("controlOutlineColor")); }
    QColor controlBackgroundColor() const {
        return color(QStringLiteral("controlBackgroundColor"));
    }
    QColor controlDarkColor() const { return color(QStringLiteral("controlDarkColor")); }
    QColor inputPrimaryColor() const { return color(QStringLiteral("inputPrimaryColor")); }
    QColor inputSecondaryColor() const { return color(QStringLiteral("inputSecondaryColor")); }
    QColor canvasBackgroundColor() const { return color(QStringLiteral("canvasBackgroundColor")); }
    QColor vistrelBlueColor() const { return color(QStringLiteral("vistrelBlueColor")); }
    QColor vistrelBrightColor() const { return color(QStringLiteral("vistrelBrightColor")); }
    // The accent's deep form: the frame around a chosen row.
    QColor vistrelDarkColor() const { return color(QStringLiteral("vistrelDarkColor")); }
    QColor switchInactiveBackgroundColor() const {
        return color(QStringLiteral("switchInactiveBackgroundColor"));
    }
    QColor productBrandingColor() const { return color(QStringLiteral("productBrandingColor")); }
    QColor popupBorderColor() const { return color(QStringLiteral("popupBorderColor")); }
    // The colour of the default drop shadow of annotation objects, which are also made
    // away from the main thread: safe to read on any thread.
    QColor defaultShadowColor() const;

    // The shadow that raised controls cast.
    Platform::Shadow defaultButtonShadow() const;
    // The palette of pop-up menus and pop-overs in this theme.
    QPalette popoverAppearance() const;
    // The small drop-down mark of tool property items.
    QImage dropdownIcon() const;

signals:
    void themeDidChange();

private:
    KRKThemeManager();
    QPalette makePopoverAppearance() const;
    QString m_themeKey;
    std::atomic<bool> m_dark{false};
    // popoverAppearance for the light theme [0] and the dark one [1].
    mutable std::optional<QPalette> m_popoverAppearance[2];
};
