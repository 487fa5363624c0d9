/*
 * A combo box that takes its palette from the shared theme manager, once when built and again on
 * each theme change.
 */
#include "Libraries/KorvaneKit/KRKPopUpButton.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"

KRKPopUpButton::KRKPopUpButton(QWidget* parent) : QComboBox(parent) {
    applyTheme();
    connect(&KRKThemeManager::sharedInstance(), &KRKThemeManager::themeDidChange, this,
            &KRKPopUpButton::applyTheme);
}

bool KRKPopUpButton::selectItemWithTitle(const QString& title) {
    // Among equal titles the first one is found.
    const int index = findText(title, Qt::MatchExactly);
    if (index < 0)
        return false;
    setCurrentIndex(index);
    return true;
}

void KRKPopUpButton::applyTheme() {
    setPalette(KRKThemeManager::sharedInstance().popoverAppearance());
    update();
}
