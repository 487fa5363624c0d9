#include "VistrelCapHelper/CapturePresetPopover.h"

#include "Common/CapturePresets/CaptureProfileArchiver.h"
#include "Common/VistrelCommon/Help/HelpLauncher.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/Log.h"
#include "Platform/Display/WindowServer.h"
#include "VistrelCapHelper/HelperCaptureActions.h"
#include "VistrelCapHelper/VistrelCapHelperServer.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

CapturePresetPopover::CapturePresetPopover(HelperCaptureActions& actions)
    : CapturePresetPopover(actions, CaptureProfilesPanelServices::shared()) {}

CapturePresetPopover::CapturePresetPopover(HelperCaptureActions& actions,
                                           CaptureProfilesPanelServices services)
    : QWidget(nullptr, Qt::Window), m_actions(actions) {
    setObjectName(QStringLiteral("CapturePresetPopover"));
    setWindowTitle(QString::fromLatin1(kWindowTitle));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSizeConstraint(QLayout::SetFixedSize);
    CaptureProfileArchiver& archiver =
        services.archiver ? *services.archiver : CaptureProfileArchiver::sharedArchiver();
    m_panel = new CaptureProfilesViewController(archiver.currentCaptureProfile(),
                                                servicesFor(std::move(services)), false, this);
    m_panel->setDelegate(this);
    m_layout->addWidget(m_panel);
    m_stop = new QPushButton(tr("Stop Countdown"), this);
    m_stop->setObjectName(QStringLiteral("stopCountdown"));
    m_stop->hide();
    connect(m_stop, &QPushButton::clicked, this, [this] {
        Platform::log(QStringLiteral("The pop-over stops the countdown"));
        hide();
        m_actions.stopCountdown();
    });
    m_layout->addWidget(m_stop);
}

CapturePresetPopover::~CapturePresetPopover() = default;

CaptureProfilesPanelServices
CapturePresetPopover::servicesFor(CaptureProfilesPanelServices services) {
    const CaptureProfilesPanelServices shared = CaptureProfilesPanelServices::shared();
    if (!services.archiver)
        services = shared;
    services.startCapture = [this](const CaptureProfile& profile) {
        // The panel would be in its own capture: gone first unless the user keeps it.
        const auto hide = VistrelSharedUserDefaults::standardUserDefaults().objectForKey(
            QString::fromLatin1(keySharedPref_HideDuringCapture));
        if (!hide.isValid() || hide.toBool())
            this->hide();
        m_actions.startProfile(profile);
    };
    services.showCapturePreferences = [] {
        if (auto* server = VistrelCapHelperServer::sharedInstance())
            server->showCapturePreferences();
    };
    services.checkForUpdates = [] {
        if (auto* server = VistrelCapHelperServer::sharedInstance())
            server->checkForUpdates();
    };
    services.showEditor = [this] {
        hide();
        if (auto* server = VistrelCapHelperServer::sharedInstance())
            server->showEditor();
    };
    services.openCapturePopover = [this] {
        if (m_open)
            m_open();
    };
    services.quit = [this] { quitAskingFirst(); };
    services.launchHelp = [](const QString& tag) {
        HelpLauncher::shared().launchHelpWithRedirect(tag);
    };
    return services;
}

void CapturePresetPopover::quitAskingFirst() {
    hide();
    Platform::log(QStringLiteral("The capture panel quits the helper"));
    if (auto* server = VistrelCapHelperServer::sharedInstance())
        server->quitHelper();
    else
        QCoreApplication::quit();
}

void CapturePresetPopover::reloadPresets() {
    if (m_actions.isCountingDown()) {
        // No preset can start while a capture counts down; the one thing to do is stop it.
        m_panel->hide();
        m_stop->show();
        adjustSize();
        return;
    }
    m_stop->hide();
    m_panel->show();
    m_panel->profileManagementViewController()->reloadSavedProfilesTable();
    m_panel->updatePresetsState(m_panel->presetsShown());
    m_panel->viewWillAppear();
    adjustSize();
}

void CapturePresetPopover::captureProfileViewControllerDidBeginEditingProfile(
    CaptureProfilesViewController*, const CaptureProfileRef&) {
    hide();
}

void CapturePresetPopover::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_panel->profileManagementViewController()->endRenamingIfNecessary();
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CapturePresetPopover::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    if (isActiveWindow())
        m_heldByWindowManager = false;
    if (isActiveWindow() || !isVisible())
        return;
    // The window manager takes the focus away for a moment while it frames and places a
    // window: only a deactivation that lasts closes it.
    QPointer<CapturePresetPopover> self(this);
    m_deactivationCheck =
        Platform::Clock::system().schedule(std::chrono::milliseconds(250), [self] {
            if (self)
                self->closeIfDeactivated();
        });
}

void CapturePresetPopover::closeIfDeactivated() {
    if (!isVisible() || isActiveWindow())
        return;
    // While the window manager moves or resizes it, it holds the keyboard and Qt hears the
    // panel deactivated, yet the panel is still the active window: asked again later, so
    // that only another window becoming active closes it.
    const auto server = Platform::Display::WindowServer::current();
    if (server && server->activeWindow() == quint32(winId())) {
        if (!m_heldByWindowManager)
            Platform::log(QStringLiteral("The capture panel stays open while the window "
                                         "manager holds the keyboard"));
        m_heldByWindowManager = true;
        QPointer<CapturePresetPopover> self(this);
        m_deactivationCheck =
            Platform::Clock::system().schedule(std::chrono::milliseconds(250), [self] {
                if (self)
                    self->closeIfDeactivated();
            });
        return;
    }
    m_heldByWindowManager = false;
    // Our own windows (the preset editor, an alert) and menus keep it; another program's
    // window does not.
    if (QApplication::activeWindow() || QApplication::activePopupWidget() ||
        QApplication::activeModalWidget())
        return;
    m_panel->profileManagementViewController()->endRenamingIfNecessary();
    hide();
    Platform::log(QStringLiteral("The capture panel closes as another window became active"));
}

QPoint CapturePresetPopover::placement(const QSize& size, const QRect& anchor,
                                       const QPoint& pointer, const QRect& screen) {
    QPoint at;
    if (anchor.isEmpty()) {
        at = screen.isEmpty() ? pointer
                              : screen.center() - QPoint(size.width() / 2, size.height() / 2);
    } else {
        // Centred under the item, or over it when the tray sits at the bottom.
        at = QPoint(anchor.center().x() - size.width() / 2, anchor.bottom() + 1);
        if (at.y() + size.height() > screen.bottom() + 1)
            at.setY(anchor.top() - size.height());
    }
    if (screen.isEmpty())
        return at;
    at.setX(std::clamp(at.x(), screen.left(),
                       std::max(screen.left(), screen.right() + 1 - size.width())));
    at.setY(std::clamp(at.y(), screen.top(),
                       std::max(screen.top(), screen.bottom() + 1 - size.height())));
    return at;
}

void CapturePresetPopover::showRelativeTo(const QRect& anchor, const QPoint& pointer) {
    const QPoint reference = anchor.isEmpty() ? pointer : anchor.center();
    QScreen* screen = QGuiApplication::screenAt(reference);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    m_place = Place{anchor, pointer, area};
    m_area = area;
    // A deactivation the last showing heard must not close this one before the window
    // manager gave it the keyboard.
    m_deactivationCheck.cancel();
    adjustSize();
    place();
    show();
    // The tab's pop-up stacks size themselves when they are shown: the window takes its
    // final size and place before it is drawn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    adjustSize();
    place();
    raise();
    activateWindow();
}

void CapturePresetPopover::place() {
    if (!m_place)
        return;
    // The frame counts: the whole window, title bar and all, sits beside the item.
    const QMargins frame(geometry().left() - frameGeometry().left(),
                         geometry().top() - frameGeometry().top(),
                         frameGeometry().right() - geometry().right(),
                         frameGeometry().bottom() - geometry().bottom());
    const QSize whole = size().grownBy(frame);
    const QPoint at = placement(whole, m_place->anchor, m_place->pointer, m_place->area);
    // Over a tray at the bottom it grows upwards, so its bottom row stays clear of the tray.
    m_growsUpwards = !m_place->anchor.isEmpty() && at.y() < m_place->anchor.top();
    move(at);
}

void CapturePresetPopover::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!isVisible())
        return;
    // Grown or shrunk by its list or its tab: the edge beside the tray item stays where it
    // is, and the whole window on its screen.
    const QRect frame = frameGeometry();
    QPoint at = frame.topLeft();
    if (m_growsUpwards && event->oldSize().isValid())
        at.ry() -= event->size().height() - event->oldSize().height();
    if (m_area.isEmpty()) {
        if (at != frame.topLeft())
            move(at);
        return;
    }
    at.setX(std::clamp(at.x(), m_area.left(),
                       std::max(m_area.left(), m_area.right() + 1 - frame.width())));
    at.setY(std::clamp(at.y(), m_area.top(),
                       std::max(m_area.top(), m_area.bottom() + 1 - frame.height())));
    if (at != frame.topLeft())
        move(at);
}

void CapturePresetPopover::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // The window manager framed it: placed once more with the frame's size, then left where
    // the user puts it.
    if (m_place && frameGeometry() != geometry()) {
        place();
        m_place.reset();
    }
}
