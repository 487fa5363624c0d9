#pragma once

#include <QWidget>

#include <functional>

class KRKSegmentedControl;

// Stand-in for the onboarding panel (the Getting Started and What's New task lists with their
// tutorials, which replace it): the two page titles, the page stored under
// "lastOnboardingViewIndex" chosen, and a click on the other title choosing and storing it.
class OnboardingPanelStandIn : public QWidget {
public:
    explicit OnboardingPanelStandIn(std::function<void(const QColor&)> setPointerColor, QWidget* parent = nullptr);

    int shownPage() const;
    void showPage(int page);

private:
    KRKSegmentedControl* m_pages = nullptr;
    std::function<void(const QColor&)> m_setPointerColor;
};
