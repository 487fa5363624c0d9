#include "QuorbitEditor/Onboarding/AnimatedTutorialLauncher.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"

#include <QDir>
#include <QEvent>
#include <QPainter>

OnboardingOrbWindowController*
OnboardingOrbWindowController::controllerWithParentWindow(QWidget* window) {
    auto* controller = new OnboardingOrbWindowController(window);
    controller->show();
    controller->raise();
    return controller;
}

OnboardingOrbWindowController::OnboardingOrbWindowController(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("OnboardingOrbWindow"));
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    resize(AnimatedTutorialLauncher::kSize, AnimatedTutorialLauncher::kSize);
}

AnimatedTutorialLauncher::AnimatedTutorialLauncher(std::function<void()> actionBlock,
                                                   const QString& framesFolder)
    : m_buttonActionBlock(std::move(actionBlock)) {
    setObjectName(QStringLiteral("AnimatedTutorialLauncher"));
    setGeometry(0, 0, kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    populateAnimationImages(framesFolder.isEmpty() ? defaultFramesFolder() : framesFolder);
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0);
    m_animation->setEndValue(kFrameCount);
    m_animation->setDuration(kLoopMilliseconds);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const int frame = std::min(value.toInt(), kFrameCount - 1);
        if (frame != m_frame) {
            m_frame = frame;
            update();
        }
    });
    connect(this, &QAbstractButton::clicked, this, [this] { buttonPressed(); });
}

AnimatedTutorialLauncher::~AnimatedTutorialLauncher() {
    stopObserving();
    if (m_onboardingOrbController) {
        setParent(nullptr);
        delete m_onboardingOrbController;
    }
}

QStringList AnimatedTutorialLauncher::frameNames() {
    QStringList names;
    for (int frame = 0; frame < kFrameCount; ++frame)
        names << QStringLiteral("attention_%1.png").arg(frame, 3, 10, QLatin1Char('0'));
    return names;
}

QString AnimatedTutorialLauncher::defaultFramesFolder() {
    return Platform::Bundle::main().resourcePath(QStringLiteral("onboarding/attention"));
}

void AnimatedTutorialLauncher::populateAnimationImages(const QString& folder) {
    QStringList missing;
    QList<QImage> frames;
    for (const QString& name : frameNames()) {
        QImage frame(QDir(folder).filePath(name));
        if (frame.isNull())
            missing << name;
        else
            frames << frame;
    }
    if (!missing.isEmpty()) {
        Platform::log("The hint orb is not shown: frames missing in %@: %@", folder,
                      missing.join(QStringLiteral(", ")));
        return;
    }
    m_animationImages = frames;
}

void AnimatedTutorialLauncher::showOnView(QWidget* view) {
    if (!view || !hasAllFrames())
        return;
    m_attachedToView = view;
    QWidget* window = view->window();
    if (m_onboardingOrbController) {
        setParent(nullptr);
        delete m_onboardingOrbController;
    }
    m_onboardingOrbController = OnboardingOrbWindowController::controllerWithParentWindow(window);
    setParent(m_onboardingOrbController);
    move(0, 0);
    show();
    m_onboardingOrbController->move(computeFrameLocation().topLeft());
    m_onboardingOrbController->raise();
    m_animation->start();
    if (m_observedWindow != window) {
        stopObserving();
        m_observedWindow = window;
        m_fullScreen = window->isFullScreen();
        window->installEventFilter(this);
    }
}

void AnimatedTutorialLauncher::hideFromView() {
    m_animation->stop();
    hide();
    if (m_onboardingOrbController) {
        setParent(nullptr);
        delete m_onboardingOrbController;
    }
}

QRect AnimatedTutorialLauncher::computeFrameLocation() const {
    if (!m_attachedToView)
        return QRect(QPoint(0, 0), size());
    const QWidget* window = m_attachedToView->window();
    const QRect r(m_attachedToView->mapTo(window, QPoint(0, 0)), m_attachedToView->size());
    const QPoint origin(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
    return QRect(origin, size());
}

void AnimatedTutorialLauncher::updateFrameLocation() {
    if (!m_onboardingOrbController)
        return;
    m_onboardingOrbController->setGeometry(computeFrameLocation());
    m_onboardingOrbController->raise();
    ++m_moves;
}

void AnimatedTutorialLauncher::enterFullscreen() {
    hideFromView();
}

void AnimatedTutorialLauncher::exitFullscreen() {
    showOnView(m_attachedToView);
}

void AnimatedTutorialLauncher::buttonPressed() {
    hideFromView();
    stopObserving();
    if (m_buttonActionBlock)
        m_buttonActionBlock();
}

void AnimatedTutorialLauncher::stopObserving() {
    if (m_observedWindow)
        m_observedWindow->removeEventFilter(this);
    m_observedWindow = nullptr;
}

bool AnimatedTutorialLauncher::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_observedWindow) {
        if (event->type() == QEvent::Resize) {
            // The attached view is laid out anew after the window's resize; resizes that come
            // together move the orb once.
            if (!m_updatePending) {
                m_updatePending = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        m_updatePending = false;
                        updateFrameLocation();
                    },
                    Qt::QueuedConnection);
            }
        } else if (event->type() == QEvent::WindowStateChange) {
            const bool fullScreen = m_observedWindow->isFullScreen();
            if (fullScreen != m_fullScreen) {
                m_fullScreen = fullScreen;
                fullScreen ? enterFullscreen() : exitFullscreen();
            }
        }
    }
    return QAbstractButton::eventFilter(watched, event);
}

void AnimatedTutorialLauncher::paintEvent(QPaintEvent*) {
    if (m_animationImages.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), m_animationImages.at(m_frame));
}
