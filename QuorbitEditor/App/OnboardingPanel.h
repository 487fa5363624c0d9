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

using OnboardingPanelFactory = std::function<OnboardingPanel(std::function<void(const QColor&)> setPointerColor)>;

// The one way the panel's maker comes in: the editor registers it at launch. Until one is
// registered, `makeOnboardingPanel` makes the stand-in of OnboardingPanelStandIn.h.
void setOnboardingPanelFactory(OnboardingPanelFactory factory);
OnboardingPanel makeOnboardingPanel(std::function<void(const QColor&)> setPointerColor);
