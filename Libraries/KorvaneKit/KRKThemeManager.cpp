#include "Libraries/KorvaneKit/KRKThemeManager.h"

#include "Platform/Core/NotificationCenter.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace {

using Palette = QHash<QString, QColor>;

const Palette& lightColors() {
    static const Palette colors = {
        {QStringLiteral("textColor"), QColor(38, 41, 46)},
        {QStringLiteral("textFadedColor"), QColor(120, 124, 132)},
        {QStringLiteral("mainPanelColor"), QColor(236, 237, 240)},
        {QStringLiteral("darkPanelColor"), QColor(214, 217, 222)},
        {QStringLiteral("controlColor"), QColor(250, 250, 252)},
        {QStringLiteral("controlOutlineColor"), QColor(191, 194, 201)},
        {QStringLiteral("controlBackgroundColor"), QColor(255, 255, 255)},
        {QStringLiteral("inputSecondaryColor"), QColor(228, 230, 234)},
        {QStringLiteral("canvasBackgroundColor"), QColor(200, 203, 209)},
        {QStringLiteral("vistrelBlueColor"), QColor(64, 111, 225)},
        {QStringLiteral("vistrelBrightColor"), QColor(88, 146, 255)},
        {QStringLiteral("switchInactiveBackgroundColor"), QColor(205, 208, 214)},
        {QStringLiteral("productBrandingColor"), QColor(0, 146, 69)},
        {QStringLiteral("defaultShadowColor"), QColor::fromRgbF(0, 0, 0, 0.5f)},
    };
    return colors;
}

const Palette& darkColors() {
    static const Palette colors = {
        {QStringLiteral("textColor"), QColor(228, 230, 234)},
        {QStringLiteral("textFadedColor"), QColor(140, 144, 152)},
        {QStringLiteral("mainPanelColor"), QColor(46, 48, 53)},
        {QStringLiteral("darkPanelColor"), QColor(30, 32, 36)},
        {QStringLiteral("controlColor"), QColor(64, 67, 74)},
        {QStringLiteral("controlOutlineColor"), QColor(88, 92, 101)},
        {QStringLiteral("controlBackgroundColor"), QColor(56, 59, 65)},
        {QStringLiteral("inputSecondaryColor"), QColor(74, 77, 84)},
        {QStringLiteral("canvasBackgroundColor"), QColor(24, 25, 28)},
        {QStringLiteral("vistrelBlueColor"), QColor(77, 126, 240)},
        {QStringLiteral("vistrelBrightColor"), QColor(110, 160, 255)},
        {QStringLiteral("switchInactiveBackgroundColor"), QColor(76, 80, 88)},
        {QStringLiteral("productBrandingColor"), QColor(40, 186, 104)},
        {QStringLiteral("defaultShadowColor"), QColor(0, 0, 0, 160)},
    };
    return colors;
}

} // namespace

KRKThemeManager::KRKThemeManager() : m_themeKey(QStringLiteral("Light")) {}

KRKThemeManager& KRKThemeManager::sharedInstance() {
    static KRKThemeManager* manager = new KRKThemeManager;
    return *manager;
}

void KRKThemeManager::setThemeKey(const QString& key) {
    if (key == m_themeKey)
        return;
    m_themeKey = key;
    m_dark.store(isDark(), std::memory_order_relaxed);
    Platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(KRKThemeDidChangeNotification));
    emit themeDidChange();
}

bool KRKThemeManager::isCurrentThemeForKeyWithThemeKey(const QString& key) const {
    return key.compare(m_themeKey, Qt::CaseInsensitive) == 0;
}

bool KRKThemeManager::isDark() const {
    return m_themeKey.toLower() == QLatin1String("dark");
}

QColor KRKThemeManager::color(const QString& name) const {
    const Palette& colors = isDark() ? darkColors() : lightColors();
    return colors.value(name, QColor(Qt::black));
}

QColor KRKThemeManager::defaultShadowColor() const {
    const Palette& colors = m_dark.load(std::memory_order_relaxed) ? darkColors() : lightColors();
    return colors.value(QStringLiteral("defaultShadowColor"));
}

Platform::Shadow KRKThemeManager::defaultButtonShadow() const {
    return Platform::Shadow(QPointF(0, -1), 2.0, Platform::Color::fromQColor(defaultShadowColor()));
}

QPalette KRKThemeManager::popoverAppearance() const {
    QPalette palette;
    palette.setColor(QPalette::Window, mainPanelColor());
    palette.setColor(QPalette::Base, controlBackgroundColor());
    palette.setColor(QPalette::Button, controlColor());
    palette.setColor(QPalette::WindowText, textColor());
    palette.setColor(QPalette::Text, textColor());
    palette.setColor(QPalette::ButtonText, textColor());
    palette.setColor(QPalette::Highlight, vistrelBlueColor());
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::Text, textFadedColor());
    palette.setColor(QPalette::Disabled, QPalette::WindowText, textFadedColor());
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, textFadedColor());
    return palette;
}

QImage KRKThemeManager::dropdownIcon() const {
    QImage image(9, 5, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(0.5, 0.5);
    path.lineTo(8.5, 0.5);
    path.lineTo(4.5, 4.5);
    path.closeSubpath();
    painter.fillPath(path, textColor());
    return image;
}
