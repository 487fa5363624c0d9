#include "QuorbitEditor/App/OnboardingPanel.h"

#include "Libraries/KorvaneKit/KRKSegmentedControl.h"
#include "QuorbitEditor/Onboarding/OnboardingViewController.h"

#include <QMetaObject>
#include <QPointer>

namespace {

OnboardingPanelFactory& registeredFactory() {
    static OnboardingPanelFactory factory;
    return factory;
}

// Hands the panel's pointer colours to the pop-over that shows it.
struct PointerColours : OnboardingPointerColorDelegate {
    std::function<void(const QColor&)> setPointerColor;
    void setPointerColorWithColor(const QColor& color) override {
        if (setPointerColor)
            setPointerColor(color);
    }
};

class PointerColouredPanel : public OnboardingViewController {
public:
    explicit PointerColouredPanel(std::unique_ptr<PointerColours> colours)
        : OnboardingViewController(colours.get()), m_colours(std::move(colours)) {}

private:
    std::unique_ptr<PointerColours> m_colours;
};

} // namespace

void setOnboardingPanelFactory(OnboardingPanelFactory factory) {
    registeredFactory() = std::move(factory);
}

OnboardingPanel makeOnboardingPanel(std::function<void(const QColor&)> setPointerColor) {
    if (registeredFactory())
        return registeredFactory()(std::move(setPointerColor));
    auto colours = std::make_unique<PointerColours>();
    PointerColours* delegate = colours.get();
    auto* panel = new PointerColouredPanel(std::move(colours));
    // The pop-over that shows the panel is made after it: it learns the first page's colour
    // once it exists.
    delegate->setPointerColor = setPointerColor;
    QMetaObject::invokeMethod(
        panel, [panel] { panel->updatePointerColor(panel->segmentedControl()->selectedSegment()); },
        Qt::QueuedConnection);
    return {panel, [view = QPointer<OnboardingViewController>(panel)](int page) {
                if (!view || (page != 0 && page != 1))
                    return;
                view->segmentedControl()->setSelectedSegment(page);
                view->updatePointerColor(page);
                view->loadViewForIndexWithIndex(page);
            }};
}
