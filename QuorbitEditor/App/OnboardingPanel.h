#pragma once

#include <QColor>

#include <functional>

class QWidget;

// The content of the title bar's notifications pop-over: the onboarding panel. It opens on the
// page stored under "lastOnboardingViewIndex" (0 Getting Started, 1 What's New) and tells the
// pop-over the colour its pointer takes (the colour of the panel's top band) through
// `setPointerColor`. `showPage` selects a page while the panel is open.
struct OnboardingPanel {
    QWidget* view = nullptr; // owned by whoever shows it
    std::function<void(int page)> showPage;
};

using OnboardingPanelFactory =
    std::function<OnboardingPanel(std::function<void(const QColor&)> setPointerColor)>;

// `makeOnboardingPanel` makes the onboarding library's panel; a maker registered with
// `setOnboardingPanelFactory` (the title bar's tests use one) is asked instead.
void setOnboardingPanelFactory(OnboardingPanelFactory factory);
OnboardingPanel makeOnboardingPanel(std::function<void(const QColor&)> setPointerColor);
