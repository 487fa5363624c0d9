#include "Libraries/KorvaneKit/KRKImage.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/NotificationCenter.h"

#include <gtest/gtest.h>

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
