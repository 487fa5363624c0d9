#include "Libraries/KorvaneKit/KRKImage.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/NotificationCenter.h"

#include <QMenu>

#include <gtest/gtest.h>

namespace {

// The brightest grey level among the pixels of `rect` in `image`.
int brightest(const QImage& image, const QRect& rect) {
    int level = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            level = std::max(level, qGray(image.pixel(x, y)));
    return level;
}

} // namespace

TEST(KRKThemeManager, ThemeChangesAreAnnouncedOnceAndSwitchTheColours) {
    KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    theme.setThemeKey(QStringLiteral("Light"));
    const QColor lightText = theme.textColor();
    int posted = 0;
    auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(KRKThemeDidChangeNotification), nullptr,
        [&](const Platform::Notification&) { ++posted; });
    theme.setThemeKey(QStringLiteral("Dark"));
    theme.setThemeKey(QStringLiteral("Dark"));
    EXPECT_EQ(posted, 1);
    EXPECT_TRUE(theme.isDark());
    EXPECT_TRUE(theme.isCurrentThemeForKeyWithThemeKey(QStringLiteral("dark")));
    EXPECT_NE(theme.textColor(), lightText);
    theme.setThemeKey(QStringLiteral("Light"));
    EXPECT_EQ(theme.textColor(), lightText);
}

TEST(KRKImage, TintingKeepsTheShapeAndTheKnownNamesHaveArtwork) {
    const QImage gear = KRKImage::themedImageWithName(QStringLiteral("settings.gear"));
    ASSERT_FALSE(gear.isNull());
    EXPECT_TRUE(KRKImage::themedImageWithName(QStringLiteral("no-such-image")).isNull());
    const QImage red = KRKImage::imageTintedWithColor(gear, Qt::red);
    for (int y = 0; y < gear.height(); ++y)
        for (int x = 0; x < gear.width(); ++x) {
            EXPECT_EQ(qAlpha(red.pixel(x, y)), qAlpha(gear.pixel(x, y)));
            if (qAlpha(red.pixel(x, y)) == 255) {
                EXPECT_EQ(QColor(red.pixel(x, y)), QColor(Qt::red));
            }
        }
}

TEST(KRKThemeManager, PopoverPalettesSetEveryRoleOfEveryGroup) {
    KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    for (const QString& key : {QStringLiteral("Light"), QStringLiteral("Dark")}) {
        theme.setThemeKey(key);
        const QPalette palette = theme.popoverAppearance();
        for (const QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            for (int role = 0; role < QPalette::NColorRoles; ++role) {
                if (role == QPalette::NoRole)
                    continue;
                EXPECT_TRUE(palette.isBrushSet(group, QPalette::ColorRole(role)))
                    << key.toStdString() << " group " << group << " role " << role;
            }
        // Disabled text is the faded colour, in both themes.
        EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::Text), theme.textFadedColor());
    }
    theme.setThemeKey(QStringLiteral("Light"));
}

// A disabled entry of a dark menu must read as disabled: no part of it, etching included,
// as bright as an enabled entry's text.
TEST(KRKThemeManager, DarkMenusDrawDisabledEntriesDimmed) {
    KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    theme.setThemeKey(QStringLiteral("Dark"));
    QMenu menu;
    menu.setPalette(theme.popoverAppearance());
    QAction* enabled = menu.addAction(QStringLiteral("Clipboard"));
    QAction* disabled = menu.addAction(QStringLiteral("Clipboard"));
    disabled->setEnabled(false);
    menu.popup(QPoint(0, 0));
    const QImage picture = menu.grab().toImage();
    menu.close();
    theme.setThemeKey(QStringLiteral("Light"));
    const int enabledLevel = brightest(picture, menu.actionGeometry(enabled));
    const int disabledLevel = brightest(picture, menu.actionGeometry(disabled));
    EXPECT_GE(enabledLevel, 180) << "the enabled entry's light text is drawn";
    EXPECT_LE(disabledLevel, enabledLevel - 50) << enabledLevel << " " << disabledLevel;
}
