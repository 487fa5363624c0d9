#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QVariantAnimation>

#include <functional>

// The overlay that carries the hint orb: a child of the editor window raised over everything
// else (a transparent top-level window paints black without a compositor). A new one is made
// at each showing.
class OnboardingOrbWindowController : public QWidget {
    Q_OBJECT
public:
    static OnboardingOrbWindowController* controllerWithParentWindow(QWidget* window);

private:
    explicit OnboardingOrbWindowController(QWidget* window);
};

// The pulsing hint orb, 52 × 52 points, centred over the view it is attached to. It follows the
// window's resizes, hides in full screen and shows once again after it; pressing it hides it,
// stops following and runs its action. Main thread.
class AnimatedTutorialLauncher : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSize = 52;
    static constexpr int kFrameCount = 42;
    static constexpr int kLoopMilliseconds = 3000;

    // The frames come from the folder ("attention_000.png" …), the bundle's unless given.
    explicit AnimatedTutorialLauncher(std::function<void()> actionBlock,
                                      const QString& framesFolder = {});
    ~AnimatedTutorialLauncher() override;

    // Every frame's file name.
    static QStringList frameNames();
    // The bundle's frame folder.
    static QString defaultFramesFolder();
    // Whether all frames loaded; without them the orb is never shown.
    bool hasAllFrames() const { return m_animationImages.size() == kFrameCount; }

    void showOnView(QWidget* view);
    void hideFromView();
    // The orb's rectangle in the attached view's window.
    QRect computeFrameLocation() const;
    void updateFrameLocation();
    void enterFullscreen();
    void exitFullscreen();

    QWidget* attachedToView() const { return m_attachedToView; }
    OnboardingOrbWindowController* onboardingOrbController() const {
        return m_onboardingOrbController;
    }
    int currentFrame() const { return m_frame; }
    QVariantAnimation* animation() const { return m_animation; }
    // How often the overlay was moved, for the window's events.
    int moves() const { return m_moves; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buttonPressed();
    void populateAnimationImages(const QString& folder);
    void stopObserving();

    std::function<void()> m_buttonActionBlock;
    QPointer<OnboardingOrbWindowController> m_onboardingOrbController;
    QPointer<QWidget> m_attachedToView;
    QPointer<QWidget> m_observedWindow;
    QList<QImage> m_animationImages;
    QVariantAnimation* m_animation = nullptr;
    int m_frame = 0;
    int m_moves = 0;
    bool m_fullScreen = false;
    bool m_updatePending = false;
};
