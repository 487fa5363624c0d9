/*
 * Paints one preset row and turns mouse and key input on it into delegate calls, passing itself so
 * that one delegate can serve many rows. Entering or moving over the row starts a tooltip wait and
 * posts a notification, on which the other rows drop their own wait and highlight. When the wait
 * ends, the delegate is asked to show the tooltip at the last mouse position; stopTooltipTimer
 * undoes both wait and tooltip. Renaming swaps the label for a field whose hidden state is the
 * only record of it. The row changes no preset itself: clicks, names and keys are reported for the
 * delegate to act on.
 */
#include "VistrelCapHelper/CaptureUI/CaptureProfileTableCellView.h"

#include "Common/CapturePresets/CaptureProfileHotkeys.h"
#include "Common/CapturePresets/CaptureProfileViewModelUtility.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelHotkeys/HotkeyManager.h"
#include "Common/VistrelHotkeys/ShortcutRecorder.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/NotificationCenter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

CaptureProfileTableCellView::CaptureProfileTableCellView(
    CaptureProfileTableCellViewDelegate& delegate, Platform::Clock& clock, QWidget* parent)
    : QWidget(parent), m_delegate(delegate), m_clock(clock) {
    // Without tracking, moves arrive only while a button is held, and the tooltip position would
    // stay where the pointer entered.
    setMouseTracking(true);
    setObjectName(QStringLiteral("presetRow"));
    setFixedHeight(kRowHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(6);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(24, 24);
    // Mouse events on the icon pass through to the row, so a click there counts as a click on the
    // row. The name label below does the same.
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_icon);
    m_captureButton = new QToolButton(this);
    m_captureButton->setObjectName(QStringLiteral("presetCaptureButton"));
    m_captureButton->setFixedSize(24, 24);
    m_captureButton->setAutoRaise(true);
    m_captureButton->setToolTip(tr("Capture"));
    // Icon and capture button are both 24 by 24 and take turns being visible, so swapping them
    // does not shift the name.
    m_captureButton->hide();
    layout->addWidget(m_captureButton);
    connect(m_captureButton, &QToolButton::clicked, this, [this] {
        // Tooltip and button are put away before the delegate is told, so neither lingers while it
        // acts.
        stopTooltipTimer();
        showCaptureButton(false);
        m_delegate.captureProfileCellCaptureButtonClicked(this);
    });
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("presetName"));
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_label, 1);
    m_renameField = new QLineEdit(this);
    m_renameField->setObjectName(QStringLiteral("presetRenameField"));
    m_renameField->hide();
    layout->addWidget(m_renameField, 1);
    // Only the row's own field ends its rename; other fields' editing is none of its business.
    connect(m_renameField, &QLineEdit::editingFinished, this, [this] {
        // The field finishes editing on Return and on losing focus, and hiding it in endRename can
        // cause that as well. The test drops a signal that comes once the field is hidden, so an
        // ended rename is not reported again.
        if (isRenaming())
            m_delegate.captureProfileCellTextFieldDidEndRenaming(this, m_renameField->text());
    });
    m_recorder = new ShortcutRecorder(this);
    m_recorder->setObjectName(QStringLiteral("presetHotkeyRecorder"));
    m_recorder->setFixedWidth(120);
    m_recorder->recordingEnded = [this](ShortcutRecorder* recorder) {
        m_delegate.captureProfileCellRecordingEnded(this, recorder);
    };
    layout->addWidget(m_recorder);
    m_settingsButton = new QToolButton(this);
    m_settingsButton->setObjectName(QStringLiteral("presetSettingsButton"));
    m_settingsButton->setText(QStringLiteral("\u2026"));
    m_settingsButton->setAutoRaise(true);
    m_settingsButton->setFixedSize(24, 24);
    m_settingsButton->setToolTip(tr("Preset settings"));
    connect(m_settingsButton, &QToolButton::clicked, this, [this] {
        stopTooltipTimer();
        m_delegate.captureProfileCellSettingsButtonClicked(this, m_settingsButton);
    });
    // Resting on the key field or the settings button brings no tooltip.
    m_recorder->installEventFilter(this);
    m_settingsButton->installEventFilter(this);
    layout->addWidget(m_settingsButton);

    // A preset's hot key changed: the row whose preset it is shows it. A capture mode's key
    // carries a number, not a preset's identifier, and is none of the rows' business.
    m_hotkeyObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(HotkeyManager::kNewCaptureHotkeyNotification), nullptr,
        [this](const Platform::Notification& notification) {
            // Each row that hears this passes the identifier on without comparing it; deciding
            // whether it belongs to this row is left to the delegate.
            const QVariant id = notification.userInfo.value(
                QString::fromLatin1(HotkeyManager::kHotkeyCaptureModeKey));
            if (id.typeId() == QMetaType::QString)
                m_delegate.captureProfileCellNewHotkeyRegistered(this, m_recorder, id.toString());
        });
    // Another row started waiting: only one row at a time is lit and waits.
    m_tooltipObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(kTooltipTimerStartedNotification), nullptr,
        [this](const Platform::Notification& notification) {
            // The row also hears its own post. Without this test it would cancel the wait it has
            // just begun: when row A starts, A returns here, while row B stops its timer and loses
            // its highlight.
            if (notification.object == this && m_shouldShowTooltip)
                return;
            stopTooltipTimer();
            m_hovered = false;
            update();
        });
    updateUIColors();
}

CaptureProfileTableCellView::~CaptureProfileTableCellView() = default;

void CaptureProfileTableCellView::setShouldShowTooltip(bool show) {
    m_shouldShowTooltip = show;
    // Turning tooltips off also ends a wait in progress, hides a tooltip on show and clears the
    // highlight; turning them on waits for the next mouse event.
    if (!show) {
        stopTooltipTimer();
        m_hovered = false;
        update();
    }
}

void CaptureProfileTableCellView::startTooltipTimer() {
    // Each mouse move comes through here, and the flag makes all but the first do nothing, so the
    // delay runs from the first event and not from the last move. The flag stays set after the
    // timer fires, so the tooltip is not requested again until stopTooltipTimer clears it.
    if (m_tooltipTimerStarted || !m_shouldShowTooltip)
        return;
    m_tooltipTimerStarted = true;
    m_tooltipTimer = m_clock.schedule(kTooltipDelay, [this] { requestToShowTooltip(); });
    // Posted after the flag and the timer are set, so whoever receives it finds this row already
    // waiting.
    Platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kTooltipTimerStartedNotification), this);
}

void CaptureProfileTableCellView::stopTooltipTimer() {
    // This can run with nothing pending, for example when the pointer leaves the row from the
    // settings button; the hide request then returns early.
    m_tooltipTimer.cancel();
    m_tooltipTimerStarted = false;
    requestToHideTooltip();
}

void CaptureProfileTableCellView::requestToShowTooltip() {
    // m_tooltipIsShowing pairs each show with one hide, so the delegate gets no second show in a
    // row and no hide without a show.
    if (m_tooltipIsShowing || !m_shouldShowTooltip)
        return;
    m_tooltipIsShowing = true;
    m_delegate.captureProfileCellShowTooltipAtGlobalLocation(this, m_lastGlobalMousePosition);
}

void CaptureProfileTableCellView::requestToHideTooltip() {
    if (!m_tooltipIsShowing)
        return;
    m_tooltipIsShowing = false;
    m_delegate.hideTooltipForCaptureProfileCell(this);
}

bool CaptureProfileTableCellView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_recorder || watched == m_settingsButton) {
        // Entering one of these children does not leave the row, so leaveEvent would not stop the
        // wait. Going back to the row starts a new one; if the pointer leaves the row as well,
        // leaveEvent ends it.
        if (event->type() == QEvent::Enter)
            stopTooltipTimer();
        else if (event->type() == QEvent::Leave && underMouse())
            startTooltipTimer();
    }
    // The event is only watched, not consumed, so the recorder and the button still handle it.
    return QWidget::eventFilter(watched, event);
}

void CaptureProfileTableCellView::mouseMoveEvent(QMouseEvent* event) {
    m_lastGlobalMousePosition = event->globalPosition().toPoint();
    startTooltipTimer();
    QWidget::mouseMoveEvent(event);
}

void CaptureProfileTableCellView::setObjectValue(const CaptureProfileRef& profile) {
    // A null preset changes nothing: the row goes on showing the one it had.
    if (!profile)
        return;
    m_profile = profile;
    // A name stored in the preset wins; without one the title is derived from the preset's
    // contents.
    m_label->setText(profile->profileName
                         ? *profile->profileName
                         : CaptureProfileViewModelUtility::titleForCaptureProfile(*profile));
    const QColor text = KRKThemeManager::sharedInstance().textColor();
    // The icon is made in the text colour of this moment, so showing it in another colour takes a
    // new call of this method.
    const QImage icon = CaptureProfileViewModelUtility::imageForProfile(*profile, text);
    // Scaling keeps the proportions within 24 by 24: a picture of 48 by 32 becomes 24 by 16.
    m_icon->setPixmap(icon.isNull() ? QPixmap()
                                    : QPixmap::fromImage(icon.scaled(24, 24, Qt::KeepAspectRatio,
                                                                     Qt::SmoothTransformation)));
    const QImage capture = CaptureProfileViewModelUtility::captureImageForProfile(*profile);
    m_captureButton->setIcon(capture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(capture)));
    if (capture.isNull())
        m_captureButton->setText(QStringLiteral("\u25CF"));
    // A preset without a hot key passes an explicit cleared combination, so the recorder does not
    // keep the key of a preset shown before.
    CaptureProfileHotkeys::updateKeyCombo(
        *m_recorder, profile->hotkeyCombo.value_or(Platform::Display::KeyCombo::clear()));
}

void CaptureProfileTableCellView::showRenameView() {
    // Brings the icon back first, since the row may be hovered and showing the capture button.
    showCaptureButton(false);
    m_label->hide();
    m_renameField->setText(m_label->text());
    m_renameField->show();
    m_renameField->selectAll();
    // The focus is needed for more than typing: losing it is one of the ways the rename ends.
    m_renameField->setFocus(Qt::OtherFocusReason);
}

bool CaptureProfileTableCellView::isRenaming() const {
    // isHidden looks at the field's own state, so a rename still counts while the window around it
    // is not visible.
    return !m_renameField->isHidden();
}

QString CaptureProfileTableCellView::currentRenameText() const {
    return m_renameField->text();
}

void CaptureProfileTableCellView::endRename() {
    // Only swaps the widgets back. The typed text is not copied to the label, which changes with
    // the next setObjectValue.
    m_renameField->hide();
    m_label->show();
}

void CaptureProfileTableCellView::showCaptureButton(bool show) {
    m_captureButton->setVisible(show);
    m_icon->setVisible(!show);
}

void CaptureProfileTableCellView::resetUI() {
    // Leaves the tooltip wait alone, which is why leaveEvent stops that separately.
    m_hovered = false;
    showCaptureButton(false);
    update();
}

void CaptureProfileTableCellView::updateUIColors() {
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, KRKThemeManager::sharedInstance().textColor());
    m_label->setPalette(palette);
    update();
}

void CaptureProfileTableCellView::enterEvent(QEnterEvent* event) {
    // The position is stored before the wait starts, so a pointer that enters and then rests still
    // has a place for its tooltip.
    m_lastGlobalMousePosition = event->globalPosition().toPoint();
    m_hovered = true;
    startTooltipTimer();
    // While the name is edited the icon stays: the capture button would sit under the field.
    if (!isRenaming())
        showCaptureButton(true);
    update();
}

void CaptureProfileTableCellView::leaveEvent(QEvent*) {
    stopTooltipTimer();
    resetUI();
}

void CaptureProfileTableCellView::mouseReleaseEvent(QMouseEvent* event) {
    // After a press Qt sends the release to the same widget even when the pointer has moved away,
    // so releasing outside the row cancels the click.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    const QString name = QStringLiteral("Preset List");
    const QString category = QStringLiteral("Initiate Capture");
    DataCollector::sharedDataCollector().incrementKey(name, category);
    // The trigger is the category followed by the name: "Initiate Capture: Preset List".
    DataCollector::incrementInAppMessageWithTrigger(QStringLiteral("%1: %2").arg(category, name));
    m_delegate.captureProfileCellBackgroundButtonClicked(this);
}

void CaptureProfileTableCellView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    // m_hovered picks the colour, so code that changes it must also call update() for the row to
    // be repainted.
    painter.fillRect(rect(), m_hovered ? theme.mainPanelColor() : theme.darkPanelColor());
}
