#pragma once

#include "QuorbitEditor/Onboarding/OnboardingSubViewController.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class KRKSegmentedControl;
class OnboardingSubViewController;

// Who colours the pointer of the popover that holds the panel.
class OnboardingPointerColorDelegate {
public:
    virtual ~OnboardingPointerColorDelegate() = default;
    virtual void setPointerColorWithColor(const QColor& color) = 0;
};

// The onboarding panel, the content of the title bar's notifications popover: the
// "Getting Started" / "What's New?" segments over the checklist page of the chosen list. It
// opens on the list shown last (What's New first for an existing user). The popover makes a
// new panel at each opening.
class OnboardingViewController : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kIsExistingUser = "isExistingUser";
    static constexpr int kPanelWidth = 360;
    // The page area's height before any page fits it: the tallest list's.
    static constexpr int kInitialPageHeight = 520;

    explicit OnboardingViewController(
        OnboardingPointerColorDelegate* pointerColorDelegate = nullptr, QWidget* parent = nullptr);
    ~OnboardingViewController() override;

    KRKSegmentedControl* segmentedControl() const { return m_segmentedControl; }
    OnboardingSubViewController* subViewController() const { return m_subViewController; }
    void setPointerColorDelegate(OnboardingPointerColorDelegate* delegate) {
        m_pointerColorDelegate = delegate;
    }

    // Shows the list of the index (0 Getting Started, 1 What's New) and remembers it; any other
    // index does nothing.
    void loadViewForIndexWithIndex(int index);
    // The segmented control's action.
    void segmentSelected();
    // The page area's height now.
    int loadedViewHeight() const { return m_loadedViewHeight; }
    int loadedViewWidth() const { return kPanelWidth; }
    // Tells the delegate the pointer's colour for the list of the index.
    void updatePointerColor(int index);

private:
    void loadViewController(OnboardingSubViewController* controller);
    void matchConstraintsToSubviewFrame(int height);
    void updateFrame(int items);

    KRKSegmentedControl* m_segmentedControl = nullptr;
    QWidget* m_loadedView = nullptr;
    QPointer<OnboardingSubViewController> m_subViewController;
    OnboardingPointerColorDelegate* m_pointerColorDelegate = nullptr;
    int m_loadedViewHeight = kInitialPageHeight;
    int m_lastViewInTheList = 1;
};
