/*
 * Supplies annotation colours: the shadow colour comes from the shared theme manager, the blue is
 * a constant.
 */
#include "QuorbitEditor/Annotations/AnnotationTheme.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"

Platform::Color AnnotationTheme::defaultShadowColor() {
    return Platform::Color::fromQColor(KRKThemeManager::sharedInstance().defaultShadowColor());
}

Platform::Color AnnotationTheme::vistrelBlueColor() {
    return Platform::Color::rgb(0.0, 122.0 / 255.0, 1.0);
}
