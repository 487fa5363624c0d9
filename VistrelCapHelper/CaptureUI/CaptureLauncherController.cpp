/*
 * Runs a narrow capture strip that docks at the left or right edge of a screen, shrinks to a tab
 * when left alone and grows again when the pointer enters. CaptureLauncherGeometry works out
 * frames in y-up coordinates; setFrameYUp and animateFrame carry them out through applyFrame and
 * layOut, which place the strip and its side menu from m_expansion, m_orientation and
 * m_otherCapturesSize. Those fields must therefore be set before a frame is applied. Timers from
 * the clock service drive the resize, the collapse and the welcome's fade, while position,
 * orientation and the collapse count are kept in the user defaults.
 */
#include "VistrelCapHelper/CaptureUI/CaptureLauncherController.h"

#include "Common/CaptureInfo/CaptureTasks.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Libraries/KorvaneKit/KRKPopover.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Screens.h"
#include "Platform/Display/WindowServer.h"
#include "VistrelCapHelper/CaptureUI/CaptureOtherViewController.h"
#include "VistrelCapHelper/CaptureUI/VTToolTip.h"

#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

using namespace std::chrono_literals;
namespace G = CaptureLauncherGeometry;

namespace {
// The strip's places: the capture button 64 points round at the top, then the other-captures,
// options and editor buttons, 10 points apart.
constexpr QSize kSmallButtonSize(64, 24);
} // namespace

// Builds the buttons and the side menu first, then restores the saved place, then starts to watch
// the screens. The order matters: setting the frame runs layOut, which uses m_view and
// m_otherCaptureView. The ownDefaults and clock services are required, as they are used without a
// check; the callbacks may be left empty.
CaptureLauncherController::CaptureLauncherController(Services services)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus),
      m_services(std::move(services)) {
    setObjectName(QStringLiteral("CaptureLauncher"));
    setWindowTitle(QStringLiteral("Vistrel Capture Window"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true);
    m_view = new VTToolTipView(this);
    auto* layout = new QVBoxLayout(m_view);
    layout->setContentsMargins(8, 12, 8, 12);
    layout->setSpacing(10);
    m_captureButton = new QToolButton(m_view);
    m_captureButton->setObjectName(QStringLiteral("captureButton"));
    m_captureButton->setText(QStringLiteral("\u25CF"));
    m_captureButton->setFixedSize(64, 64);
    m_captureButton->setToolTip(tr("Start a New Capture"));
    m_captureButton->setStyleSheet(
        QStringLiteral("QToolButton { background: rgb(223, 43, 42); color: white; border-radius: "
                       "32px; font-size: 28px; }"));
    connect(m_captureButton, &QToolButton::clicked, this, [this] { startCaptureForCurrentMode(); });
    layout->addWidget(m_captureButton, 0, Qt::AlignHCenter);
    m_editorButton = new QToolButton(m_view);
    m_editorButton->setObjectName(QStringLiteral("openEditorButton"));
    m_editorButton->setText(tr("Editor"));
    m_editorButton->setToolTip(tr("Open Vistrel Editor"));
    connect(m_editorButton, &QToolButton::clicked, this, [this] {
        m_view->dismissAllToolTips();
        if (m_services.showEditor)
            m_services.showEditor();
    });
    const QString small =
        QStringLiteral("QToolButton { color: rgb(200, 200, 200); background: rgb(52, 52, 52); "
                       "border-radius: 4px; padding: 2px 6px; }"
                       "QToolButton:checked { background: rgb(77, 126, 240); color: white; }");
    m_otherMenuButton = new QToolButton(m_view);
    m_otherMenuButton->setObjectName(QStringLiteral("otherCaptureTypesButton"));
    m_otherMenuButton->setText(tr("More"));
    m_otherMenuButton->setToolTip(tr("More Capture Types"));
    m_otherMenuButton->setCheckable(true);
    m_otherMenuButton->setStyleSheet(small);
    m_otherMenuButton->setFixedSize(kSmallButtonSize);
    // The toggled signal also fires when code changes the check state, so the places that uncheck
    // this button themselves block its signals first.
    connect(m_otherMenuButton, &QToolButton::toggled, this,
            [this](bool on) { toggleOtherCapturesView(on); });
    layout->addWidget(m_otherMenuButton, 0, Qt::AlignHCenter);
    m_settingsButton = new QToolButton(m_view);
    m_settingsButton->setObjectName(QStringLiteral("propertiesButton"));
    m_settingsButton->setText(QStringLiteral("\u22EF"));
    m_settingsButton->setToolTip(tr("Additional options and help"));
    m_settingsButton->setCheckable(true);
    m_settingsButton->setStyleSheet(small);
    m_settingsButton->setFixedSize(kSmallButtonSize);
    connect(m_settingsButton, &QToolButton::toggled, this, [this](bool on) { showSettings(on); });
    layout->addWidget(m_settingsButton, 0, Qt::AlignHCenter);
    // The editor button was created before the other two but enters the layout here, which puts it
    // below them.
    m_editorButton->setStyleSheet(small);
    m_editorButton->setFixedSize(kSmallButtonSize);
    layout->addWidget(m_editorButton, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    // These callbacks look up m_services when they are called, so a service that was left empty
    // makes the menu's entry do nothing.
    CaptureOtherViewController::Services other;
    other.startCaptureProfile = [this](const CaptureProfile& profile) {
        if (m_services.startCapture)
            m_services.startCapture(profile);
    };
    other.showMenuCaptureHUD = [this] {
        if (m_services.showMenuCaptureHUD)
            m_services.showMenuCaptureHUD();
    };
    other.showWebPageCaptureHUD = [this] {
        if (m_services.showWebPageCaptureHUD)
            m_services.showWebPageCaptureHUD();
    };
    // A child of the window and not of m_view: layOut places it beside the strip, and the strip's
    // own layout must not manage it.
    m_otherCaptureView = new CaptureOtherViewController(std::move(other), this);
    m_otherCaptureView->hide();
    m_view->setToolTipLevel(VTToolTip::kFloatingWindowLevel);
    m_view->awakeFromNib();

    Platform::UserDefaults& own = *m_services.ownDefaults;
    const auto screenList = screens();
    const G::Screen first = screenList.value(0);
    const QPointF fallback = G::defaultLocation(first);
    // Registered before the reads below, so that a first run finds a full set of values: the
    // default place, the orientation that belongs to it and a collapse count of 1.
    own.registerDefaults(
        {{QString::fromLatin1(kOriginKey), stringFromPoint(fallback)},
         {QString::fromLatin1(kOrientationKey), qint64(G::orientationForPoint(fallback, first))},
         {QString::fromLatin1(kHoveredCountKey), qint64(1)},
         {QString::fromLatin1(kCurrentCaptureModeKey), qint64(5)}});
    m_orientation = G::Orientation(own.integerForKey(QString::fromLatin1(kOrientationKey)));
    // A stored text that does not parse as a point counts as no stored place, and the default one
    // is used.
    const QPointF origin =
        pointFromString(own.stringForKey(QString::fromLatin1(kOriginKey))).value_or(fallback);
    // The orientation is already loaded, as layOut chooses the menu's side by it. The frame has to
    // be set before the validation, which starts from the window's current frame.
    setFrameYUp(QRectF(origin, QSizeF(G::kDockedWidth, kHeight)));
    validateLocationAndOrientation();
    setAcceptDrops(true);
    // Used for the screens present now and for those added later, so that a new screen's geometry
    // changes are followed too.
    const auto watch = [this](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, [this] { screensChanged(); });
        connect(screen, &QScreen::availableGeometryChanged, this, [this] { screensChanged(); });
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [this, watch](QScreen* screen) {
        watch(screen);
        screensChanged();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, [this] { screensChanged(); });
}

// Saves in every case, because validateLocationAndOrientation does not save when the place was
// reset or did not change.
void CaptureLauncherController::screensChanged() {
    validateLocationAndOrientation();
    persistLocation();
}

void CaptureLauncherController::showProgress(double fraction) {
    // Values outside the range are pulled in, so 1.3 fills the whole tab and never more. The fill
    // is painted while the tab shows; an expanded strip keeps the value without drawing it.
    m_progress = std::clamp(fraction, 0.0, 1.0);
    update();
}

void CaptureLauncherController::endProgress() {
    // An empty value, unlike 0, means that no progress is under way.
    m_progress.reset();
    update();
}

void CaptureLauncherController::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls() || QUrl(event->mimeData()->text().trimmed()).isValid())
        event->acceptProposedAction();
}

void CaptureLauncherController::dropEvent(QDropEvent* event) {
    // URLs carried by the drop come first; its text, trimmed, is tried when there are none. Only
    // the first URL is used.
    QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() && event->mimeData()->hasText())
        urls << QUrl(event->mimeData()->text().trimmed());
    if (urls.isEmpty() || !urls.first().isValid() || !m_services.performDrop)
        return;
    Platform::log(QStringLiteral("The capture window takes a drop of %@"), urls.first().toString());
    // The drop is accepted only if the service took it, so the source learns of a refusal.
    if (m_services.performDrop(urls.first()))
        event->acceptProposedAction();
}

CaptureLauncherController::~CaptureLauncherController() = default;

// The point (1376.5, 240) becomes "{1376.5, 240}", the form that pointFromString reads back. The
// numbers do not follow the user's locale, so a changed language does not spoil a saved place.
QString CaptureLauncherController::stringFromPoint(const QPointF& point) {
    return QStringLiteral("{%1, %2}").arg(point.x()).arg(point.y());
}

// Spaces around the braces and numbers are allowed, and so are negative coordinates, which occur
// on screens left of or below the first. Text of another shape, the empty string included, gives
// nullopt.
std::optional<QPointF> CaptureLauncherController::pointFromString(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*\\{\\s*(-?[0-9.]+)\\s*,\\s*(-?[0-9.]+)\\s*\\}\\s*$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return QPointF(match.captured(1).toDouble(), match.captured(2).toDouble());
}

QList<G::Screen> CaptureLauncherController::screens() const {
    QList<G::Screen> list;
    for (const Platform::ScreenInfo& info : Platform::Screens::all())
        list << G::Screen{info.frame, info.visibleFrame};
    return list;
}

// Each frame is stretched by one point at its y-up top, so that a pointer on the topmost row still
// belongs to the screen. The first match wins where screens touch. A point outside all of them
// gets the first screen, and an empty list gives a default-constructed one.
G::Screen CaptureLauncherController::screenFor(const QPointF& point) const {
    const auto list = screens();
    for (const G::Screen& screen : list)
        if (screen.frame.adjusted(0, 0, 0, 1).contains(point))
            return screen;
    return list.value(0);
}

QRectF CaptureLauncherController::frameYUp() const {
    return Platform::Screens::fromQt(QRectF(geometry()));
}

void CaptureLauncherController::setFrameYUp(const QRectF& frame) {
    // A frame set outright ends a resize under way.
    m_animation.cancel();
    applyFrame(frame);
}

// Does not cancel the animation, unlike setFrameYUp, because the animation's own steps come
// through here and would otherwise stop after the first.
void CaptureLauncherController::applyFrame(const QRectF& frame) {
    setGeometry(Platform::Screens::toQt(frame).toRect());
    layOut();
}

// Interpolates each coordinate linearly from the frame at the time of the call, so a collapse that
// interrupts an expansion starts from the width reached so far. Going from a width of 20 to 80,
// half the time gives 50.
void CaptureLauncherController::animateFrame(const QRectF& target) {
    m_animation.cancel();
    const QRectF from = frameYUp();
    const auto start = m_services.clock->monotonicNow();
    const auto step = [this, from, target, start] {
        // Progress is taken from the clock and not from a count of steps, so late ticks do not
        // lengthen the resize. The cap at 1 keeps the last step from overshooting the target.
        const double t = std::min(1.0, double((m_services.clock->monotonicNow() - start).count()) /
                                           double(kResizeAnimation.count()));
        const auto mix = [t](double a, double b) { return a + (b - a) * t; };
        applyFrame(
            QRectF(QPointF(mix(from.left(), target.left()), mix(from.top(), target.top())),
                   QSizeF(mix(from.width(), target.width()), mix(from.height(), target.height()))));
        if (t >= 1)
            m_animation.cancel();
    };
    m_animation = m_services.clock->schedule(kAnimationFrame, step, true);
}

// Splits the window between strip and menu. With a menu of 200 in a window of 280 docked right,
// the menu covers 0 to 200 and the strip the 80 after it; docked left, the strip comes first and
// the menu starts at 80. A collapsed window hides both but keeps m_otherCapturesSize, so that
// expand can make room for the menu again.
void CaptureLauncherController::layOut() {
    const bool collapsed = m_expansion == G::Collapsed;
    m_view->setVisible(!collapsed);
    const bool menu = m_otherCapturesSize > 0 && !collapsed;
    // The menu goes on the screen's side of the strip: right of it at the left edge, left of
    // it otherwise.
    const int stripX = menu && m_orientation != G::Left ? m_otherCapturesSize : 0;
    m_view->setGeometry(stripX, 0, width() - (menu ? m_otherCapturesSize : 0), height());
    m_otherCaptureView->setVisible(menu);
    if (menu) {
        m_otherCaptureView->setGeometry(m_orientation == G::Left ? width() - m_otherCapturesSize
                                                                 : 0,
                                        0, m_otherCapturesSize, height());
        m_otherCaptureView->raise();
    }
    update();
}

void CaptureLauncherController::toggleOtherCapturesView(bool on) {
    m_view->dismissAllToolTips();
    if (!on)
        return turnOffOtherMenuButton();
    if (m_otherCapturesSize == CaptureOtherViewController::kWidth)
        return;
    // Set before the frame, because layOut reads it to decide whether the menu shows and how wide
    // the strip is.
    m_otherCapturesSize = CaptureOtherViewController::kWidth;
    // Docked again at the new width, without a collapse of its own.
    const G::Screen screen = screenFor(frameYUp().center());
    setFrameYUp(G::frameOnScreen(frameYUp(),
                                 m_orientation == G::Floating ? G::Right : m_orientation,
                                 screen.visibleFrame, true, m_otherCapturesSize));
    Platform::log(QStringLiteral("The other-captures menu is open"));
}

// Reached from the button's own toggle and callable directly. Unchecking with signals blocked
// keeps a direct call from coming back here through toggled; when the menu is already closed,
// nothing but the check state is touched.
void CaptureLauncherController::turnOffOtherMenuButton() {
    {
        const QSignalBlocker quiet(m_otherMenuButton);
        m_otherMenuButton->setChecked(false);
    }
    if (m_otherCapturesSize == 0)
        return;
    m_otherCapturesSize = 0;
    const G::Screen screen = screenFor(frameYUp().center());
    setFrameYUp(G::frameOnScreen(frameYUp(),
                                 m_orientation == G::Floating ? G::Right : m_orientation,
                                 screen.visibleFrame, true, 0));
    Platform::log(QStringLiteral("The other-captures menu is closed"));
}

void CaptureLauncherController::showSettings(bool on) {
    m_view->dismissAllToolTips();
    if (!on) {
        if (m_settingsPopover)
            m_settingsPopover->close();
        return;
    }
    if (m_settingsPopover)
        return;
    CapturePreferencesViewController::Services services;
    services.showCapturePreferences = m_services.showCapturePreferences;
    services.launchHelp = m_services.launchHelp;
    services.quit = m_services.quit;
    auto* content = new CapturePreferencesViewController(std::move(services));
    content->setCapturePreferenceDelegate(this);
    m_settingsPopover = KRKPopover::popoverForViewController(content);
    // The pop-over can close without a click on the button. This unchecks the button then, with
    // signals blocked so that showSettings is not asked to close it a second time.
    m_settingsPopover->setWillClose([this] {
        const QSignalBlocker quiet(m_settingsButton);
        m_settingsButton->setChecked(false);
    });
    m_settingsPopover->showRelativeToRect(m_settingsButton->geometry(), m_view,
                                          KRKPopover::Edge::MaxX);
    // The kit keeps a pop-over inside its window, and the strip is narrower than this one: it
    // goes beside the whole window, on the screen's side, level with the button.
    const QRect window = geometry();
    const int centre = mapToGlobal(m_settingsButton->geometry().center()).y() + m_view->y();
    // Both sides leave a gap of 4 pixels, since right() is the last pixel inside the window. A
    // window from 0 with a width of 80 has right() at 79 and the pop-over at 84; for a window at
    // 1360 and a pop-over of 300 the result is 1056, whose last pixel is 1355.
    const int x = m_orientation == G::Left ? window.right() + 5
                                           : window.left() - 4 - m_settingsPopover->width();
    m_settingsPopover->move(x, centre - m_settingsPopover->height() / 2);
    Platform::log(QStringLiteral("The options pop-over is open"));
}

bool CaptureLauncherController::isSettingsPopoverVisible() const {
    return m_settingsPopover && m_settingsPopover->isShown();
}

CapturePreferencesViewController* CaptureLauncherController::preferencesView() const {
    return m_settingsPopover ? qobject_cast<CapturePreferencesViewController*>(
                                   m_settingsPopover->contentViewController())
                             : nullptr;
}

void CaptureLauncherController::shouldDismissPrefencesView() {
    if (m_settingsPopover)
        m_settingsPopover->close();
}

// Brings the strip back into line with the screens there are now. The orientation is taken over
// even when the frame stays. A corrected place is saved and a collapse scheduled, but after a
// reset neither happens here.
void CaptureLauncherController::validateLocationAndOrientation() {
    const G::Validated validated = G::validate(frameYUp(), m_orientation, screens());
    m_orientation = validated.orientation;
    if (!validated.changed)
        return;
    setFrameYUp(validated.frame);
    if (!validated.reset) {
        persistLocation();
        scheduleCollapse(750ms);
    }
}

void CaptureLauncherController::persistLocation() {
    Platform::UserDefaults& own = *m_services.ownDefaults;
    // In y-up coordinates topLeft of the rectangle is the corner with the lowest y, which is the
    // lower left one on the screen. The constructor reads it back as the origin.
    own.setObject(stringFromPoint(frameYUp().topLeft()), QString::fromLatin1(kOriginKey));
    own.setInteger(qint64(m_orientation), QString::fromLatin1(kOrientationKey));
    Platform::log(QStringLiteral("The capture window is docked %@ at %@"),
                  m_orientation == G::Left ? QStringLiteral("left") : QStringLiteral("right"),
                  stringFromPoint(frameYUp().topLeft()));
}

// Unless forced, the welcome needs both a low collapse count and an animated display. It holds the
// strip open for 10 seconds instead of 1, to leave time for reading. The collapse is scheduled
// after expand, which sets a timer of its own in the same field.
void CaptureLauncherController::displayCaptureWindow(bool animate, bool forceWelcomeWindow) {
    show();
    raise();
    if (animate)
        expand();
    if ((shouldShowWelcomeWindow() && animate) || forceWelcomeWindow) {
        showWelcomeWindow();
        scheduleCollapse(10s);
    } else {
        scheduleCollapse(1s);
    }
}

bool CaptureLauncherController::shouldShowWelcomeWindow() const {
    // The count starts at 1 and collapse adds 1 each time it goes through: the welcome shows at 1,
    // 2 and 3, and after the third collapse the count is 4 and it stays away.
    return m_services.ownDefaults->integerForKey(QString::fromLatin1(kHoveredCountKey)) < 4;
}

void CaptureLauncherController::showWelcomeWindow() {
    if (m_orientation != G::Left && m_orientation != G::Right)
        return;
    // Built at the first use and kept hidden afterwards. As a child of the strip it is deleted
    // with it.
    if (!m_welcomeWindow) {
        auto* window =
            new QWidget(this, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                  Qt::WindowDoesNotAcceptFocus);
        window->setObjectName(QStringLiteral("CaptureWelcomeWindow"));
        window->setWindowTitle(QStringLiteral("Vistrel Welcome"));
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->setAutoFillBackground(true);
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, QColor(34, 34, 34));
        window->setPalette(palette);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(16, 14, 16, 14);
        auto* title = new QLabel(QStringLiteral("Vistrel<sup>\u00AE</sup>"), window);
        title->setObjectName(QStringLiteral("text_Vistrel"));
        title->setStyleSheet(QStringLiteral("color: white; font-size: 20px; font-weight: bold;"));
        auto* message =
            new QLabel(tr("Click the red button to capture, or use More for other kinds of "
                          "capture. Move the pointer to the screen's edge to bring this "
                          "window back."),
                       window);
        message->setObjectName(QStringLiteral("text_Message"));
        message->setWordWrap(true);
        message->setStyleSheet(QStringLiteral("color: rgb(200, 200, 200);"));
        layout->addWidget(title);
        layout->addWidget(message);
        window->setFixedSize(260, 130);
        m_welcomeWindow = window;
    }
    // A fade still running would go on lowering the opacity and then hide the window that is about
    // to be shown.
    m_welcomeFade.cancel();
    auto* message = m_welcomeWindow->findChild<QLabel*>(QStringLiteral("text_Message"));
    message->setAlignment(m_orientation == G::Left ? Qt::AlignLeft : Qt::AlignRight);
    // Beside the strip's edge, its lower edge 245 points below the strip's (y-up).
    const QRectF strip = frameYUp();
    const double x =
        m_orientation == G::Right ? strip.right() - m_welcomeWindow->width() + 6 : strip.left() - 6;
    // The window is 130 high, so its upper edge lies 115 points below the strip's lower one. It
    // reaches 6 points beyond the strip at the docked side: with the strip's right edge at 1440
    // and a width of 260, x is 1186 and the right edge 1446.
    const QRectF place(x, strip.y() - 245, m_welcomeWindow->width(), m_welcomeWindow->height());
    m_welcomeWindow->move(Platform::Screens::toQt(place).topLeft().toPoint());
    // An earlier fade leaves the window nearly transparent, so the opacity has to be restored
    // before it is shown.
    m_welcomeWindow->setWindowOpacity(1);
    m_welcomeWindow->show();
    m_welcomeWindow->raise();
    raise();
    Platform::log(QStringLiteral("The capture window's welcome shows"));
}

void CaptureLauncherController::closeWelcomeWindowWithDelay(bool animated) {
    if (!m_welcomeWindow || !m_welcomeWindow->isVisible())
        return;
    m_welcomeFade.cancel();
    if (!animated) {
        m_welcomeWindow->hide();
        return;
    }
    const auto start = m_services.clock->monotonicNow();
    // The opacity falls in a straight line over 250 counts of the clock: after 100 of them t is
    // 0.4 and the opacity 0.6. A further call during the fade starts it over from full opacity.
    m_welcomeFade = m_services.clock->schedule(
        kAnimationFrame,
        [this, start] {
            const double t = double((m_services.clock->monotonicNow() - start).count()) / 250.0;
            if (t >= 1) {
                m_welcomeFade.cancel();
                m_welcomeWindow->hide();
                Platform::log(QStringLiteral("The capture window's welcome is gone"));
                return;
            }
            m_welcomeWindow->setWindowOpacity(1 - t);
        },
        true);
}

void CaptureLauncherController::startCaptureForCurrentMode() {
    m_view->dismissAllToolTips();
    DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Red Button Start"),
                                                      QStringLiteral("Initiate Capture"));
    // The mode is read at each click, so a change in the defaults takes effect without a restart.
    // The selection is set to a region whatever the mode is.
    const qint64 mode =
        m_services.ownDefaults->integerForKey(QString::fromLatin1(kCurrentCaptureModeKey));
    auto profile = CaptureProfile::profileWithCaptureType(qint32(mode));
    profile->setSelectionTask(SelectionTypeTask::taskWithSelectionType(SelectionTypeTask::Region));
    Platform::log(QStringLiteral("The capture window starts a capture of type %@"),
                  QString::number(mode));
    if (m_services.startCapture)
        m_services.startCapture(*profile);
}

void CaptureLauncherController::expand() {
    // A pointer that returns before a scheduled collapse has fired stops it here, so the strip
    // does not shrink under it.
    m_collapseTimer.cancel();
    if (m_orientation != G::Floating && m_expansion == G::Collapsed) {
        // Switched before the animation starts, so that its first step already shows the strip
        // again. A strip that is expanded or floating keeps its frame, and just the timer below is
        // renewed.
        m_expansion = G::Expanded;
        const G::Screen screen = screenFor(frameYUp().center());
        animateFrame(G::resizedFrame(frameYUp(), G::kDockedWidth + m_otherCapturesSize,
                                     m_orientation, screen.visibleFrame));
        Platform::log(QStringLiteral("The capture window expands"));
    }
    m_collapseTimer = m_services.clock->schedule(2s, [this] { stayOpenCheck(); });
}

// Asks for the pointer's position every 2 seconds while it rests on the strip. The collapse
// therefore comes even if no leave event arrives; it follows 500 ms after the first check that
// finds the pointer gone.
void CaptureLauncherController::stayOpenCheck() {
    if (QRectF(geometry()).contains(QCursor::pos()))
        m_collapseTimer = m_services.clock->schedule(2s, [this] { stayOpenCheck(); });
    else
        scheduleCollapse(500ms);
}

void CaptureLauncherController::scheduleCollapse(std::chrono::milliseconds after) {
    m_collapseTimer = m_services.clock->schedule(after, [this] { collapse(); });
}

void CaptureLauncherController::collapse() {
    // A collapse that comes due during a drag is dropped, not put off: docking at the end of the
    // drag schedules a new one.
    if (m_dragging || m_orientation == G::Floating)
        return;
    // An open pop-over holds it open; tried again until the pop-over is gone.
    if (isSettingsPopoverVisible()) {
        scheduleCollapse(500ms);
        return;
    }
    Platform::UserDefaults& own = *m_services.ownDefaults;
    // Counted after the checks above, so attempts that were refused or put off do not use up the
    // welcome's showings.
    own.setInteger(own.integerForKey(QString::fromLatin1(kHoveredCountKey)) + 1,
                   QString::fromLatin1(kHoveredCountKey));
    m_view->dismissAllToolTips();
    // Set before the animation, so layOut hides the buttons at its first step and they are not
    // squeezed while the window narrows. The menu's width is left out of the target for the same
    // reason.
    m_expansion = G::Collapsed;
    closeWelcomeWindowWithDelay(true);
    const G::Screen screen = screenFor(frameYUp().center());
    animateFrame(
        G::resizedFrame(frameYUp(), G::kCollapsedWidth, m_orientation, screen.visibleFrame));
    Platform::log(QStringLiteral("The capture window collapses"));
}

void CaptureLauncherController::enterEvent(QEnterEvent*) {
    expand();
}

void CaptureLauncherController::leaveEvent(QEvent*) {
    if (m_dragging)
        return;
    // A leave event can arrive while the pointer is still inside the window. For an expanded strip
    // the real position decides, so such an event does not start a collapse.
    if (m_expansion == G::Expanded && rect().contains(mapFromGlobal(QCursor::pos())))
        return;
    scheduleCollapse(250ms);
}

void CaptureLauncherController::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    // Kept in the widget's own coordinates, which count downwards from its top; mouseMoveEvent
    // allows for that.
    m_dragAnchor = event->position();
}

void CaptureLauncherController::mouseMoveEvent(QMouseEvent* event) {
    // Mouse tracking is on, so moves arrive without a pressed button as well.
    if (!m_dragging)
        return;
    // With a strip 300 high pressed 40 below its top and the pointer at y-up 900, the origin goes
    // to 900 - (300 - 40) = 640. The top is then at 940, again 40 above the pointer.
    const QPointF pointer = Platform::Screens::fromQt(event->globalPosition());
    QRectF frame = frameYUp();
    // The origin follows the pointer, less where it was pressed (y-up: from the top).
    frame.moveTopLeft(
        QPointF(pointer.x() - m_dragAnchor.x(), pointer.y() - (frame.height() - m_dragAnchor.y())));
    const G::Screen screen = screenFor(pointer);
    const G::Orientation old = m_orientation;
    m_orientation = G::orientationForDrag(frame, pointer, screen.visibleFrame, old);
    // On the move that changes the orientation to a docked one the frame stays where it is. The
    // next move finds old and new equal and places it.
    if (m_orientation != G::Floating && m_orientation != old)
        return;
    setFrameYUp(
        G::frameOnScreen(frame, m_orientation, screen.visibleFrame, false, m_otherCapturesSize));
}

void CaptureLauncherController::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    // Must be cleared for the strip to shrink again, as collapse does nothing while it is set.
    m_dragging = false;
    if (isSettingsPopoverVisible())
        return;
    forceWindowToDock();
}

// Chooses the edge by where the pointer is, not by where the strip lies, then docks, saves the
// place and lets the strip collapse soon after.
void CaptureLauncherController::forceWindowToDock() {
    const QPointF pointer = Platform::Screens::fromQt(QPointF(QCursor::pos()));
    const G::Screen screen = screenFor(pointer);
    m_orientation = G::orientationForRelease(pointer, screen.visibleFrame);
    // A drag and release closes the other-captures menu.
    if (m_otherCapturesSize > 0) {
        // Blocked so that turnOffOtherMenuButton does not run: it would dock the strip once by
        // itself, before the frame is set below.
        const QSignalBlocker quiet(m_otherMenuButton);
        m_otherMenuButton->setChecked(false);
        m_otherCapturesSize = 0;
    }
    setFrameYUp(G::frameOnScreen(frameYUp(), m_orientation, screen.visibleFrame, true, 0));
    persistLocation();
    scheduleCollapse(750ms);
}

void CaptureLauncherController::paintEvent(QPaintEvent*) {
    // On every desktop: the window manager reads that request of a window it has mapped
    // only, and the first paint follows the map.
    if (!m_stickyAsked) {
        // Set before the request, so it is made once at most; without a window server the later
        // paints do not try again.
        m_stickyAsked = true;
        if (auto server = Platform::Display::WindowServer::current())
            server->keepOnAllDesktops(quint32(winId()));
    }
    QPainter painter(this);
    // Without a compositor the strip and its tab are opaque. The tab shows late in a
    // collapse and hides early in an expansion.
    const bool tab = !G::tabHidden(m_expansion, m_orientation, width());
    painter.fillRect(rect(), tab ? QColor(60, 60, 60) : QColor(34, 34, 34));
    if (tab && m_progress) {
        // Files coming in: the tab fills from the bottom.
        const int filled = int(std::lround(height() * *m_progress));
        painter.fillRect(QRect(0, height() - filled, width(), filled), QColor(77, 126, 240));
    }
    if (tab) {
        // Drawn after the fill, so that the mark of 12 pixels to each side of the middle stays
        // visible over it.
        painter.setPen(QColor(223, 43, 42));
        painter.drawLine(width() / 2, height() / 2 - 12, width() / 2, height() / 2 + 12);
    }
}
