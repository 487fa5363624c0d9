/*
 * Turns the stored theme number into a key on the shared KRKThemeManager: 0 sets "Light", 1 sets
 * "Dark", and a number such as 2 makes no call.
 */
#include "QuorbitEditor/App/VistrelThemeManager.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/UserDefaults.h"

void VistrelThemeManager::applyCurrentTheme() {
    setThemeForIndex(Platform::UserDefaults::standardUserDefaults().integerForKey(
        QStringLiteral("editorThemeMode402")));
}

void VistrelThemeManager::setThemeForIndex(qint64 index) {
    if (index == kLight)
        KRKThemeManager::sharedInstance().setThemeKey(QStringLiteral("Light"));
    else if (index == kDark)
        KRKThemeManager::sharedInstance().setThemeKey(QStringLiteral("Dark"));
}
