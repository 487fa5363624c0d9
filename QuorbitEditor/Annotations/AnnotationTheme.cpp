#include "QuorbitEditor/Annotations/AnnotationTheme.h"

Platform::Color AnnotationTheme::defaultShadowColor() {
    return Platform::Color::rgb(0, 0, 0, 0.5);
}

Platform::Color AnnotationTheme::vistrelBlueColor() {
    return Platform::Color::rgb(0.0, 122.0 / 255.0, 1.0);
}
