/*
 * Holds the current theme as a key and a dark flag, and answers colour questions from two constant
 * tables, one for each look. setThemeKey is the one place that changes the pair; it then tells the
 * notification centre and the Qt signal, in that order. The named colours, the pop-over palette
 * and the drop-down mark all follow the flag at the moment of the call, so a caller that keeps a
 * result asks again after a change.
 */
#include "Libraries/KorvaneKit/KRKThemeManager.h"

#include "Platform/Core/NotificationCenter.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace {

using Palette = QHash<QString, QColor>;

// Built at the first call and constant afterwards; C++ makes that first call exclusive, so threads
// may look names up together. A name has to stand in both tables: one missing here would turn
// black in the light theme alone.
const Palette& lightColors() {
    static const Palette colors = {
        {QStringLiteral("textColor"), QColor(38, 41, 46)},
        {QStringLiteral("textFadedColor"), QColor(120, 124, 132)},
        {QStringLiteral("mainPanelColor"), QColor(236, 237, 240)},
        {QStringLiteral("darkPanelColor"), QColor(214, 217, 222)},
        {QStringLiteral("controlColor"), QColor(250, 250, 252)},
        {QStringLiteral("controlOutlineColor"), QColor(191, 194, 201)},
        {QStringLiteral("controlBackgroundColor"), QColor(255, 255, 255)},
        {QStringLiteral("controlDarkColor"), QColor(160, 164, 172)},
        {QStringLiteral("inputPrimaryColor"), QColor(244, 245, 247)},
        {QStringLiteral("inputSecondaryColor"), QColor(228, 230, 234)},
        {QStringLiteral("canvasBackgroundColor"), QColor(200, 203, 209)},
        {QStringLiteral("vistrelBlueColor"), QColor(64, 111, 225)},
        {QStringLiteral("vistrelBrightColor"), QColor(88, 146, 255)},
        {QStringLiteral("vistrelDarkColor"), QColor(38, 72, 158)},
        {QStringLiteral("switchInactiveBackgroundColor"), QColor(205, 208, 214)},
        {QStringLiteral("productBrandingColor"), QColor(0, 146, 69)},
        {QStringLiteral("popupBorderColor"), QColor(221, 229, 248)},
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
        {QStringLiteral("controlDarkColor"), QColor(100, 104, 113)},
        {QStringLiteral("inputPrimaryColor"), QColor(40, 42, 47)},
        {QStringLiteral("inputSecondaryColor"), QColor(74, 77, 84)},
        {QStringLiteral("canvasBackgroundColor"), QColor(24, 25, 28)},
        {QStringLiteral("vistrelBlueColor"), QColor(77, 126, 240)},
        {QStringLiteral("vistrelBrightColor"), QColor(110, 160, 255)},
        {QStringLiteral("vistrelDarkColor"), QColor(20, 44, 104)},
        {QStringLiteral("switchInactiveBackgroundColor"), QColor(76, 80, 88)},
        {QStringLiteral("productBrandingColor"), QColor(40, 186, 104)},
        {QStringLiteral("popupBorderColor"), QColor(45, 57, 86)},
        {QStringLiteral("defaultShadowColor"), QColor(0, 0, 0, 160)},
    };
    return colors;
}

} // namespace

// The key and the flag, which starts as false, both say light, so a first setThemeKey with "Light"
// announces nothing.
KRKThemeManager::KRKThemeManager() : m_themeKey(QStringLiteral("Light")) {}

KRKThemeManager& KRKThemeManager::sharedInstance() {
    // Made at first use and left to live until the process ends, so objects destroyed late in the
    // shutdown can still ask for colours.
    static KRKThemeManager* manager = new KRKThemeManager;
    return *manager;
}

void KRKThemeManager::setThemeKey(const QString& key) {
    // The comparison is exact: going from "Dark" to "dark" is announced as a change although the
    // colours stay the same.
    if (key == m_themeKey)
        return;
    // Key and flag are both stored before anyone is told, because receivers read the new colours
    // from inside their handlers.
    m_themeKey = key;
    // Relaxed order is enough, since the flag stands alone: no other data is published through it,
    // and the tables guard their own construction.
    m_dark.store(key.compare(QLatin1String("dark"), Qt::CaseInsensitive) == 0,
                 std::memory_order_relaxed);
    Platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(KRKThemeDidChangeNotification));
    emit themeDidChange();
}

bool KRKThemeManager::isCurrentThemeForKeyWithThemeKey(const QString& key) const {
    // Compares keys, not looks: under a key such as "Blue" the light colours are shown, yet
    // "Light" does not match. isDark answers for the look.
    return key.compare(m_themeKey, Qt::CaseInsensitive) == 0;
}

bool KRKThemeManager::isDark() const {
    // Kept with the key by setThemeKey; every colour asks, so it is not worked out each time.
    return m_dark.load(std::memory_order_relaxed);
}

QColor KRKThemeManager::colorInTheme(const QString& name, bool dark) {
    return (dark ? darkColors() : lightColors()).value(name, QColor(Qt::black));
}

QColor KRKThemeManager::color(const QString& name) const {
    const Palette& colors = isDark() ? darkColors() : lightColors();
    return colors.value(name, QColor(Qt::black));
}

QColor KRKThemeManager::defaultShadowColor() const {
    // Touches just the atomic flag and a constant table, not m_themeKey, which setThemeKey may be
    // writing on the main thread. Reading the key here would end the promise that other threads
    // may call this.
    const Palette& colors = m_dark.load(std::memory_order_relaxed) ? darkColors() : lightColors();
    return colors.value(QStringLiteral("defaultShadowColor"));
}

Platform::Shadow KRKThemeManager::defaultButtonShadow() const {
    return Platform::Shadow(QPointF(0, -1), 2.0, Platform::Color::fromQColor(defaultShadowColor()));
}

namespace {

// The shades that styles draw bevels, frames and etched text with. Left to the application
// palette they are the light desktop's, which in the dark theme etch every disabled entry in
// near white, so each theme names its own.
struct BevelShades {
    QColor light, midlight, mid, dark, shadow;
};

// The values are matched to the fields by position, from the brightest to the darkest: light 255,
// 245, 191, 160 and 112 in red for the light theme, 78 down to 16 for the dark one. Reordering the
// struct means reordering both lists.
BevelShades bevelShades(bool dark) {
    if (dark)
        return {QColor(78, 82, 90), QColor(70, 73, 81), QColor(52, 55, 61), QColor(36, 38, 43),
                QColor(16, 17, 19)};
    return {QColor(255, 255, 255), QColor(245, 246, 248), QColor(191, 194, 201),
            QColor(160, 164, 172), QColor(112, 116, 124)};
}

} // namespace

QPalette KRKThemeManager::popoverAppearance() const {
    // Every pop-up button of every capture tab takes it as it is made: one palette per theme,
    // made at its first use (widgets, so the main thread only).
    std::optional<QPalette>& kept = m_popoverAppearance[isDark() ? 1 : 0];
    // A kept palette is not dropped when the theme changes: it depends on nothing but the flag
    // that chose its slot, so it is right again when that theme returns.
    if (!kept)
        kept = makePopoverAppearance();
    return *kept;
}

// Takes its colours from the theme shown now, so it has to run while isDark still gives the answer
// that picked the slot in popoverAppearance.
QPalette KRKThemeManager::makePopoverAppearance() const {
    const BevelShades bevel = bevelShades(isDark());
    const QColor text = textColor();
    const QColor faded = textFadedColor();
    QPalette palette;
    // Every role of every group is set, so that nothing falls back to the desktop's palette.
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        // Disabled entries keep the roles but lose the contrast. In the dark theme a chosen entry
        // is white on (77, 126, 240), while a disabled one is (140, 144, 152) on (88, 92, 101).
        const QColor shownText = disabled ? faded : text;
        palette.setColor(group, QPalette::Window, mainPanelColor());
        palette.setColor(group, QPalette::WindowText, shownText);
        palette.setColor(group, QPalette::Base,
                         disabled ? mainPanelColor() : controlBackgroundColor());
        palette.setColor(group, QPalette::AlternateBase, inputSecondaryColor());
        palette.setColor(group, QPalette::ToolTipBase, controlBackgroundColor());
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::PlaceholderText, faded);
        palette.setColor(group, QPalette::Text, shownText);
        palette.setColor(group, QPalette::Button, controlColor());
        palette.setColor(group, QPalette::ButtonText, shownText);
        palette.setColor(group, QPalette::BrightText, disabled ? faded : QColor(Qt::white));
        palette.setColor(group, QPalette::Light, bevel.light);
        palette.setColor(group, QPalette::Midlight, bevel.midlight);
        palette.setColor(group, QPalette::Mid, bevel.mid);
        palette.setColor(group, QPalette::Dark, bevel.dark);
        palette.setColor(group, QPalette::Shadow, bevel.shadow);
        palette.setColor(group, QPalette::Highlight,
                         disabled ? controlOutlineColor() : vistrelBlueColor());
        palette.setColor(group, QPalette::HighlightedText, disabled ? faded : QColor(Qt::white));
        palette.setColor(group, QPalette::Link, disabled ? faded : vistrelBlueColor());
        palette.setColor(group, QPalette::LinkVisited, disabled ? faded : vistrelBrightColor());
    }
    return palette;
}

QImage KRKThemeManager::dropdownIcon() const {
    QImage image(9, 5, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The corners lie on pixel centres, so the triangle is 8 wide and 4 high inside the 9 by 5
    // image and its edges are smoothed without being cut off.
    path.moveTo(0.5, 0.5);
    path.lineTo(8.5, 0.5);
    path.lineTo(4.5, 4.5);
    path.closeSubpath();
    painter.fillPath(path, textColor());
    return image;
}
