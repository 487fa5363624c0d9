/*
 * Builds the onboarding panel and swaps the checklist page under its two segments. The constructor
 * and a segment click both end in loadViewForIndexWithIndex, which makes a page for the list, puts
 * it in the page area in place of the old one, fits the height and stores the index for the next
 * opening. The area's height is carried from page to page in m_loadedViewHeight. The segment
 * colours must be set before the pointer's colour, which is read back from them.
 */
#include "QuorbitEditor/Onboarding/OnboardingViewController.h"

#include "Common/VistrelCommon/Settings/OnboardingConstants.h"
#include "Libraries/KorvaneKit/KRKSegmentedControl.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Onboarding/OnboardingSubViewController.h"
#include "QuorbitEditor/Onboarding/OnboardingTasks.h"

#include <QCoreApplication>
#include <QVBoxLayout>

OnboardingViewController::OnboardingViewController(
    OnboardingPointerColorDelegate* pointerColorDelegate, QWidget* parent)
    : QWidget(parent), m_pointerColorDelegate(pointerColorDelegate) {
    setObjectName(QString::fromLatin1(onboardingViewControllerNibNameString));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_segmentedControl = new KRKSegmentedControl(this);
    m_segmentedControl->setObjectName(QStringLiteral("segmentedControl"));
    //: Left most onboarding tab
    m_segmentedControl->setButtontitle1(
        QCoreApplication::translate("Onboarding", "Getting Started"));
    //: Center onboarding tab
    m_segmentedControl->setButtontitle2(QCoreApplication::translate("Onboarding", "What's New?"));
    m_segmentedControl->setDrawsBorderOutline(false);
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    m_segmentedControl->setTextColorWhenSelected(theme.textColor());
    m_segmentedControl->setTextColorWhenUnSelected(theme.textColor());
    m_segmentedControl->setBackgroundColorWhenSelected(theme.mainPanelColor());
    m_segmentedControl->setBorderColor(theme.mainPanelColor());
    m_segmentedControl->setBackgroundColorWhenUnSelected(theme.darkPanelColor());
    connect(m_segmentedControl, &KRKSegmentedControl::segmentSwitch, this,
            [this] { segmentSelected(); });
    layout->addWidget(m_segmentedControl);

    m_loadedView = new QWidget(this);
    m_loadedView->setObjectName(QStringLiteral("loadedView"));
    m_loadedView->setFixedSize(kPanelWidth, m_loadedViewHeight);
    layout->addWidget(m_loadedView);

    // Without a store the panel opens on Getting Started and the choice is not remembered.
    Platform::UserDefaults* defaults = OnboardingServices::current().defaults;
    const int index = defaults ? Onboarding::initialViewIndex(*defaults) : int(GettingStartedIndex);
    m_segmentedControl->setSelectedSegment(index);
    // The delegate is called while the panel is still being constructed, so it must be ready by
    // then.
    updatePointerColor(index);
    loadViewForIndexWithIndex(index);
}

OnboardingViewController::~OnboardingViewController() = default;

void OnboardingViewController::loadViewForIndexWithIndex(int index) {
    // Another index would get an empty list, which would replace the page on show and be stored as
    // the last one.
    if (index != GettingStartedIndex && index != WhatsNewIndex)
        return;
    const OnboardingList list = Onboarding::listForIndex(index);
    auto* page = new OnboardingSubViewController(list);
    loadViewController(page);
    updateFrame(int(list.tasks.size()));
    // The constructor's load writes too: a stored 5 opens as list 1 and is stored back as 1.
    if (Platform::UserDefaults* defaults = OnboardingServices::current().defaults)
        defaults->setInteger(index,
                             QString::fromLatin1(OnboardingConstants::lastOnboardingViewPrefName));
}

void OnboardingViewController::segmentSelected() {
    m_segmentedControl->segmentSelected();
    const int index = m_segmentedControl->selectedSegment();
    updatePointerColor(index);
    loadViewForIndexWithIndex(index);
}

void OnboardingViewController::loadViewController(OnboardingSubViewController* controller) {
    // Without this check a page loaded twice would be hidden and deleted as its own predecessor.
    if (controller == m_subViewController)
        return;
    // The page takes the page area as it is; the old one goes at once, as a transition
    // without animation would leave it.
    OnboardingSubViewController* old = m_subViewController;
    // The page was made without a parent; from here the page area owns it. Changing the parent
    // leaves a widget hidden, hence the show() below.
    controller->setParent(m_loadedView);
    controller->setGeometry(0, 0, kPanelWidth, m_loadedViewHeight);
    controller->show();
    m_subViewController = controller;
    if (old) {
        old->hide();
        // Deleted from the event loop, not in the middle of the event that caused the switch.
        old->deleteLater();
    }
    // The height is read back because a page with a larger minimum height does not take the one
    // asked for.
    matchConstraintsToSubviewFrame(controller->height());
}

// Keeps the stored height, the page area and the page equal; the area has no layout that would
// size the page. The panel then shrinks or grows around them.
void OnboardingViewController::matchConstraintsToSubviewFrame(int height) {
    m_loadedViewHeight = height;
    m_loadedView->setFixedSize(kPanelWidth, height);
    if (m_subViewController)
        m_subViewController->setGeometry(0, 0, kPanelWidth, height);
    adjustSize();
}

void OnboardingViewController::updateFrame(int items) {
    if (!m_subViewController)
        return;
    // The present height is the upper limit, so a panel shrunk for a short list keeps that height
    // for a longer one.
    matchConstraintsToSubviewFrame(Onboarding::fittedPageHeight(items, m_loadedViewHeight));
}

// Index 1 gives the selected segment's background, index 0 the unselected one's. The delegate is
// not owned: it must outlive the panel or be replaced with null.
void OnboardingViewController::updatePointerColor(int index) {
    if (!m_pointerColorDelegate)
        return;
    m_pointerColorDelegate->setPointerColorWithColor(
        index == m_lastViewInTheList ? m_segmentedControl->backgroundColorWhenSelected()
                                     : m_segmentedControl->backgroundColorWhenUnSelected());
}
