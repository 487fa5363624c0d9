#pragma once

#include <QImage>
#include <QString>

// The onboarding's pictures by name, drawn for the current theme: the four check boxes
// ("editor-toolbarOnboardingCheckBox", "…CheckBoxPressed",
// "editor-toolbarOnboardingCheckboxUnchecked", "…UncheckedPressed") and the two banners
// ("onboarding-graphicGettingStarted", "onboarding-graphicWhatsNew"). An unknown name gives a null
// image.
namespace OnboardingArtwork {
QImage imageNamed(const QString& name, qreal devicePixelRatio = 1.0);
} // namespace OnboardingArtwork
