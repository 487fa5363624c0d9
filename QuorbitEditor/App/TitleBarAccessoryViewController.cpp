#include "QuorbitEditor/App/TitleBarAccessoryViewController.h"

#include "Common/VistrelCommon/Settings/OnboardingConstants.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/KRVCloud/KRVAccountMenuController.h"
#include "Libraries/KorvaneKit/KRKImage.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Libraries/KorvaneKit/KRVPopover.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Onboarding/AnimatedTutorialLauncher.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

// The bell of the notifications button, drawn once in black and tinted by the theme.
QImage notificationsImage() {
    QImage image(18, 18, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath bell;
    bell.moveTo(3, 13);
    bell.cubicTo(5, 11, 4.5, 8, 5, 6.5);
    bell.cubicTo(5.5, 3.5, 12.5, 3.5, 13, 6.5);
    bell.cubicTo(13.5, 8, 13, 11, 15, 13);
    bell.closeSubpath();
    painter.fillPath(bell, Qt::black);
    painter.setBrush(Qt::black);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(9, 15), 2, 2);
    painter.drawEllipse(QPointF(9, 3), 1.2, 1.2);
    return image;
}

// The small arrow beside the account's name.
QImage arrowImage() {
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(1, 3);
    arrow.lineTo(9, 3);
    arrow.lineTo(5, 8);
    arrow.closeSubpath();
    painter.fillPath(arrow, Qt::black);
    return image;
}

bool signedIn(const std::shared_ptr<KRVAccountMenuController>& menu) {
    return menu && menu->account() && menu->account()->status() == KRVAccount::kStatusSignedIn;
}

QString signInText() {
    return QCoreApplication::translate("TitleBarAccessoryViewController", "Sign in");
}

} // namespace

TitleBarAccessoryViewController::TitleBarAccessoryViewController(Services services)
    : m_services(std::move(services)) {
    setObjectName(QStringLiteral("TitleBarAccessoryViewController"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_notifications = new QToolButton(this);
    m_notifications->setObjectName(QStringLiteral("inProductNotificationButton"));
    m_notifications->setAutoRaise(true);
    m_notifications->setFixedSize(26, 22);
    m_notifications->setToolTip(
        QCoreApplication::translate("TitleBarAccessoryViewController", "Notifications"));
    connect(m_notifications, &QToolButton::clicked, this,
            [this] { showInProductNotifications(m_notifications); });
    layout->addWidget(m_notifications);
    m_identityButton = new QWidget(this);
    m_identityButton->setObjectName(QStringLiteral("identityButton"));
    m_identityButton->setCursor(Qt::PointingHandCursor);
    m_identityButton->installEventFilter(this);
    auto* identity = new QHBoxLayout(m_identityButton);
    identity->setContentsMargins(0, 0, 0, 0);
    identity->setSpacing(4);
    m_identityLabel = new QLabel(signInText(), m_identityButton);
    m_identityLabel->setObjectName(QStringLiteral("identityLabel"));
    m_arrowImage = new QLabel(m_identityButton);
    m_arrowImage->setObjectName(QStringLiteral("arrowImage"));
    identity->addWidget(m_identityLabel);
    identity->addWidget(m_arrowImage);
    layout->addWidget(m_identityButton, 1);
}

TitleBarAccessoryViewController::~TitleBarAccessoryViewController() {
    windowIsClosing();
    if (m_messagingPopover)
        m_messagingPopover->close();
    if (m_identityPopover)
        m_identityPopover->close();
}

void TitleBarAccessoryViewController::installTitlebarAccessoryViewControllerIntoWindow(
    QMainWindow& window) {
    if (m_installed)
        return;
    window.menuBar()->setCornerWidget(this, Qt::TopRightCorner);
    m_window = &window;
    window.installEventFilter(this);
    m_installed = true;
    show();
    auto& center = Platform::NotificationCenter::defaultCenter();
    m_themeObservation =
        center.addObserver(QString::fromLatin1(KRKThemeDidChangeNotification), nullptr,
                           [this](const Platform::Notification&) { updateUI(); });
    m_accountObservation = center.addObserver(
        QString::fromLatin1(KRVAccountMenuController::kDidUpdateViewsNotification), nullptr,
        [this](const Platform::Notification&) { updateIdentitySigninStatus(); });
    updateIdentitySigninStatus();
    updateUI();
}

void TitleBarAccessoryViewController::uninstallTitlebarAccessoryViewController() {
    if (!m_installed)
        return;
    if (auto* bar = qobject_cast<QMenuBar*>(parentWidget());
        bar && bar->cornerWidget(Qt::TopRightCorner) == this)
        bar->setCornerWidget(nullptr, Qt::TopRightCorner);
    hide();
    m_installed = false;
    m_themeObservation.remove();
    m_accountObservation.remove();
    if (m_window)
        m_window->removeEventFilter(this);
    windowIsClosing();
}

void TitleBarAccessoryViewController::showEvent(QShowEvent* event) {
    // After the menu bar has laid its corner out, so the orb lands on the button.
    if (m_installed)
        QMetaObject::invokeMethod(
            this, [this] { displayAttentionOrbIfNeeded(); }, Qt::QueuedConnection);
    QWidget::showEvent(event);
}

void TitleBarAccessoryViewController::displayAttentionOrbIfNeeded() {
    if (m_animatedTutorialButton || !m_notifications || !isVisible())
        return;
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    const QString versionKey = QString::fromLatin1(OnboardingConstants::lastViewedVersionPref);
    if (!(OnboardingConstants::currentVersion > defaults.floatForKey(versionKey)) ||
        !VistrelSharedUserDefaults::standardUserDefaults().boolForKey(
            QLatin1String(keySharedPref_AutoShowOnboarding)))
        return;
    m_animatedTutorialButton = std::make_unique<AnimatedTutorialLauncher>([this, versionKey] {
        displayPopover();
        // Dropped once its press is over.
        m_animatedTutorialButton.release()->deleteLater();
        auto& store = Platform::UserDefaults::standardUserDefaults();
        store.setDouble(float(OnboardingConstants::currentVersion), versionKey);
        store.synchronize();
    });
    m_animatedTutorialButton->showOnView(m_notifications);
}

void TitleBarAccessoryViewController::windowIsClosing() {
    if (m_animatedTutorialButton)
        m_animatedTutorialButton->hideFromView();
    m_animatedTutorialButton.reset();
}

QColor TitleBarAccessoryViewController::panelBackgroundColor() const {
    return KRKThemeManager::sharedInstance().inputPrimaryColor();
}

void TitleBarAccessoryViewController::updateUI() {
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    if (m_messagingPopover)
        m_messagingPopover->setFillColor(panelBackgroundColor());
    QPalette palette = m_identityLabel->palette();
    palette.setColor(QPalette::WindowText, theme.textColor());
    m_identityLabel->setPalette(palette);
    m_arrowImage->setPixmap(
        QPixmap::fromImage(KRKImage::imageTintedWithColor(arrowImage(), theme.textColor())));
    m_notifications->setIcon(QIcon(QPixmap::fromImage(
        KRKImage::imageTintedWithColor(notificationsImage(), theme.textColor()))));
    m_notifications->setIconSize(QSize(18, 18));
}

void TitleBarAccessoryViewController::updateIdentitySigninStatus() {
    const auto menu = m_services.menuForIdentity ? m_services.menuForIdentity() : nullptr;
    if (signedIn(menu) && menu->profileMenuItem()) {
        m_identityLabel->setText(menu->profileMenuItem()->text());
    } else {
        closePopOver();
        m_identityLabel->setText(signInText());
    }
    setFixedWidth(m_identityLabel->sizeHint().width() + 50);
}

void TitleBarAccessoryViewController::identityPressed() {
    const auto menu = m_services.menuForIdentity ? m_services.menuForIdentity() : nullptr;
    if (!menu || !menu->profileMenuItem())
        return;
    if (!signedIn(menu)) {
        // The account framework's sign-in, started after this click has been handled.
        QMetaObject::invokeMethod(menu->profileMenuItem(), &QAction::trigger, Qt::QueuedConnection);
        return;
    }
    if (m_identityPopover && m_identityPopover->isShown())
        return;
    if (!m_identityPopover) {
        auto* content = new IdentityPopoverViewController(menu, m_services.redirect);
        content->delegate = this;
        m_identityPopover = KRVPopover::popoverForViewController(content);
        m_identityPopover->setCornerRadius(5);
        m_identityPopover->setFillColor(KRKThemeManager::sharedInstance().mainPanelColor());
        m_identityPopover->setPointerColor(KRKThemeManager::sharedInstance().mainPanelColor());
        m_identityPopover->setDidClose([this] { popoverDidClose(); });
    }
    window()->activateWindow();
    m_identityPopover->showRelativeToRect(m_identityButton->rect(), m_identityButton,
                                          KRKPopover::Edge::MinY);
}

void TitleBarAccessoryViewController::showInProductNotifications(QWidget* sender) {
    if (m_messagingPopover && m_messagingPopover->isShown())
        return;
    if (!m_messagingPopover) {
        if (!m_onboarding.view)
            m_onboarding = makeOnboardingPanel(
                [this](const QColor& color) { setPointerColorWithColor(color); });
        m_messagingPopover = KRVPopover::popoverForViewController(m_onboarding.view);
        m_messagingPopover->setObjectName(QStringLiteral("inProductMessagingPopover"));
        m_messagingPopover->setCornerRadius(0);
        m_messagingPopover->setFillColor(panelBackgroundColor());
        m_messagingPopover->setDidClose([this] { popoverDidClose(); });
    }
    window()->activateWindow();
    QWidget* anchor = sender ? sender : m_notifications;
    m_messagingPopover->showRelativeToRect(sender ? sender->rect() : QRect(), anchor,
                                           KRKPopover::Edge::MinY);
}

void TitleBarAccessoryViewController::displayPopoverForSegment(int page) {
    Platform::UserDefaults::standardUserDefaults().setInteger(
        page, QString::fromLatin1(OnboardingConstants::lastOnboardingViewPrefName));
    if (m_messagingPopover && m_messagingPopover->isShown() && m_onboarding.showPage)
        m_onboarding.showPage(page);
    showInProductNotifications(m_notifications);
}

void TitleBarAccessoryViewController::setPointerColorWithColor(const QColor& color) {
    if (m_messagingPopover)
        m_messagingPopover->setPointerColor(color);
}

void TitleBarAccessoryViewController::closePopOver() {
    if (m_identityPopover)
        m_identityPopover->close();
}

void TitleBarAccessoryViewController::popoverDidClose() {
    // Both are made anew at the next opening.
    const QPointer<KRVPopover> messaging = m_messagingPopover;
    const QPointer<KRVPopover> identity = m_identityPopover;
    m_messagingPopover = nullptr;
    m_identityPopover = nullptr;
    m_onboarding = {};
    if (messaging)
        messaging->close();
    if (identity)
        identity->close();
}

bool TitleBarAccessoryViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::Close)
        windowIsClosing();
    if (watched == m_identityButton && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        m_identityButton->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        identityPressed();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
