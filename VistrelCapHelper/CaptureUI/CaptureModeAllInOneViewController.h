#pragma once

#include "Platform/Core/Clock.h"
#include "VistrelCapHelper/CaptureUI/CaptureModeViewController.h"

#include <QLabel>
#include <QToolButton>

#include <chrono>

// The All-in-One tab: a region or the whole screen, shares that take images and videos, the
// editor, cursor and clipboard switches and a 5-second delay, the last two in an options
// area that folds away ("isAllInOneExpanded" in the helper's own preferences, folded at
// first). Outside editing it takes the microphone and system-audio flags from the shared
// preferences; it never writes them.
class CaptureModeAllInOneViewController : public CaptureModeViewController {
    Q_OBJECT
public:
    static constexpr double kCollapsedHeight = 133;
    static constexpr std::chrono::milliseconds kSlideDuration{200};
    static constexpr const char* kExpandedKey = "isAllInOneExpanded";

    CaptureModeAllInOneViewController(const CaptureProfileRef& profile,
                                      SizeUpdater sizeUpdaterBlock,
                                      ProfileChanged profileChangedBlock, QWidget* parent);
    ~CaptureModeAllInOneViewController() override;

    bool isExpanded() const override;
    // Where the options area's left edge stands: 0 out, minus its width folded away.
    double expandViewLeadingConstant() const { return m_leading; }
    QWidget* expandClipView() const { return m_expandClip; }
    KRKSwitch* fiveSecondDelaySwitch() const { return m_fiveSecondDelaySwitch; }
    KRKSwitch* cpyToClipboardSwitch() const { return m_cpyToClipboardSwitch; }
    QToolButton* expandButton() const { return m_expandButton; }
    QWidget* expandView() const { return m_expandView; }
    double collapsedHeightAmount() const { return m_collapsedHeightAmount; }

    void reloadShareMenuItems();
    void reloadItemsInView() override;
    void updatePopUpButtons() override;
    void updateProfile() override;
    CaptureProfileRef updatedProfile() override;
    void updateProfileBindings() override;
    void updateSwitches() override;
    void removeExtraNoneItems() override;
    void updateUIColors() override;
    void viewWillAppear() override;

    void expandButtonToggled();
    void expandControlsAnimated(bool animated);
    void collapseControlsAnimated(bool animated);
    void fiveSecondDelaySwitchChanged();
    void animateLayoutConstraint(double constant);
    void stackDidChangeHeightByAmount(StackablePopUpButtonController* controller,
                                      double amount) override;

protected:
    void loadView() override;
    void awakeFromNib() override;
    void viewDidLoad() override;
    void setupSelectionPopUpButton() override;
    void setupSharePopUpButton() override;

private:
    // The clock of the options area's slide; the system's when null. A test gives its own
    // through its accessor (CaptureUI/tests/CaptureModeTestAccess.h).
    friend struct CaptureModeTestAccess;
    static void setAnimationClock(Platform::Clock* clock);

    void setExpandedPreference(bool expanded);
    void setLeading(double constant);
    void slideTo(double constant, bool animated);
    void bindSwitchesToProfile();

    QPointer<KRKSwitch> m_fiveSecondDelaySwitch;
    QPointer<KRKSwitch> m_cpyToClipboardSwitch;
    QPointer<QToolButton> m_expandButton;
    QPointer<QWidget> m_expandView;
    QPointer<QWidget> m_expandClip;
    double m_leading = 0;
    Platform::Timer m_slide;
    QPointer<QWidget> m_shareStackablePopUpContainer;
    QList<QPointer<QLabel>> m_captions;
    double m_collapsedHeightAmount = 0;
    double m_expandedWidth = 0;
    double m_collapsedWidth = 0;
    bool m_bound = false;
};
