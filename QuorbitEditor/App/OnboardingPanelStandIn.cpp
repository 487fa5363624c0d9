#include "QuorbitEditor/App/OnboardingPanelStandIn.h"

#include "QuorbitEditor/App/OnboardingPanel.h"

#include "Common/VistrelCommon/Settings/OnboardingConstants.h"
#include "Libraries/KorvaneKit/KRKSegmentedControl.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/UserDefaults.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

OnboardingPanelFactory& registeredFactory() {
    static OnboardingPanelFactory factory;
    return factory;
}

QString pageKey() { return QString::fromLatin1(OnboardingConstants::lastOnboardingViewPrefName); }

} // namespace

void setOnboardingPanelFactory(OnboardingPanelFactory factory) { registeredFactory() = std::move(factory); }

OnboardingPanel makeOnboardingPanel(std::function<void(const QColor&)> setPointerColor) {
    if (registeredFactory())
        return registeredFactory()(std::move(setPointerColor));
    auto* standIn = new OnboardingPanelStandIn(std::move(setPointerColor));
    return {standIn, [panel = QPointer<OnboardingPanelStandIn>(standIn)](int page) {
                if (panel)
                    panel->showPage(page);
            }};
}

OnboardingPanelStandIn::OnboardingPanelStandIn(std::function<void(const QColor&)> setPointerColor, QWidget* parent)
    : QWidget(parent), m_setPointerColor(std::move(setPointerColor)) {
    setObjectName(QStringLiteral("OnboardingPanelStandIn"));
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    auto* layout = new QVBoxLayout(this);
    m_pages = new KRKSegmentedControl(this);
    m_pages->setObjectName(QStringLiteral("segmentedControl"));
    m_pages->setButtontitle1(QCoreApplication::translate("Onboarding", "Getting Started"));
    m_pages->setButtontitle2(QCoreApplication::translate("Onboarding", "What's New?"));
    m_pages->setTextColorWhenSelected(theme.textColor());
    m_pages->setTextColorWhenUnSelected(theme.textFadedColor());
    layout->addWidget(m_pages);
    auto* placeholder = new QLabel(this);
    placeholder->setMinimumSize(320, 120);
    layout->addWidget(placeholder);
    connect(m_pages, &KRKSegmentedControl::segmentSwitch, this, [this](int page) { showPage(page); });
    showPage(int(Platform::UserDefaults::standardUserDefaults().integerForKey(pageKey())));
}

int OnboardingPanelStandIn::shownPage() const { return m_pages->selectedSegment(); }

void OnboardingPanelStandIn::showPage(int page) {
    page = std::clamp(page, 0, 1);
    m_pages->setSelectedSegment(page);
    Platform::UserDefaults::standardUserDefaults().setInteger(page, pageKey());
    if (m_setPointerColor)
        m_setPointerColor(KRKThemeManager::sharedInstance().inputPrimaryColor());
}
