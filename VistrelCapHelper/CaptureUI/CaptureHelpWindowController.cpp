/*
 * Shows a key legend as a frameless, translucent window that takes no focus. The constructor
 * builds the expanded and the collapsed view, measuring an unscaled trial legend first to choose
 * the text scale; neither view is in the window's layout until expandHelp puts one there, and a
 * later call swaps them. Frames come in and go out in y-up coordinates and are converted to Qt's
 * here, and one animation object carries the slides.
 */
#include "VistrelCapHelper/CaptureUI/CaptureHelpWindowController.h"

#include "Libraries/KRVRegionSelection/DesktopOverlayHost.h"
#include "Platform/Desktop/Screens.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWindow>

namespace {

// One line of the legend: the key, then what it does.
void addKey(QGridLayout* grid, const QString& key, const QString& meaning, double scale) {
    const int row = grid->rowCount();
    // Both labels start without a parent. Adding them to the grid below hands them to the widget
    // the grid lays out, which then owns and deletes them.
    auto* keyLabel = new QLabel(key);
    auto* meaningLabel = new QLabel(meaning);
    for (QLabel* label : {keyLabel, meaningLabel}) {
        QFont font = label->font();
        font.setPointSizeF(font.pointSizeF() * scale);
        label->setFont(font);
        label->setStyleSheet(QStringLiteral("color: white;"));
    }
    QFont bold = keyLabel->font();
    bold.setBold(true);
    keyLabel->setFont(bold);
    grid->addWidget(keyLabel, row, 0, Qt::AlignRight);
    grid->addWidget(meaningLabel, row, 1, Qt::AlignLeft);
}

} // namespace

CaptureHelpWindowController::CaptureHelpWindowController(Form form)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus),
      m_form(form) {
    setObjectName(QStringLiteral("CaptureHelpWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window takes the size hint of whichever view is in the layout, so swapping views is
    // enough to resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The unscaled legend first: its width decides its scale on the first screen.
    const auto buildExpanded = [this](double scale) {
        auto* view = new QWidget(this);
        auto* grid = new QGridLayout(view);
        grid->setContentsMargins(int(14 * scale), int(10 * scale), int(14 * scale),
                                 int(10 * scale));
        grid->setHorizontalSpacing(int(12 * scale));
        // A panoramic capture has the video form's keys, but it takes a picture: nothing in it
        // is recorded.
        const bool video = m_form != Form::Image;
        // For Panoramic, video is true and records is false: its Drag line reads "Select the area
        // to capture", and the Ctrl and D / R / X lines are left out as they are for Video.
        const bool records = m_form == Form::Video;
        addKey(grid, tr("Drag"),
               records ? tr("Select the area to record")
               : video ? tr("Select the area to capture")
                       : tr("Select an area"),
               scale);
        addKey(grid, tr("Click"),
               records ? tr("Record the window under the pointer")
                       : tr("Capture the window under the pointer"),
               scale);
        addKey(grid, tr("Space"), tr("Start or end a selection from the pointer"), scale);
        addKey(grid, tr("Arrows"), tr("Move the pointer one point"), scale);
        addKey(grid, tr("Shift"), tr("Keep the selection's proportions"), scale);
        if (!video)
            addKey(grid, tr("Ctrl"), tr("Hold to select several areas"), scale);
        addKey(grid, QStringLiteral("F"),
               records ? tr("Record the full screen") : tr("Capture the full screen"), scale);
        if (!video)
            addKey(grid, QStringLiteral("D / R / X"), tr("Scroll down, right or both ways"), scale);
        addKey(grid, QStringLiteral("M"), tr("Show or hide the magnifier"), scale);
        addKey(grid, QStringLiteral("H"), tr("Hide this help"), scale);
        addKey(grid, tr("Return"), tr("Finish the selection"), scale);
        addKey(grid, tr("Esc"), tr("Cancel"), scale);
        return view;
    };
    // The trial legend never enters the layout. It is a child of this window, so it is deleted by
    // hand once measured; otherwise it would live on beside the real one.
    QWidget* probe = buildExpanded(1);
    probe->adjustSize();
    QScreen* first = QGuiApplication::screens().value(0);
    // With no screen at all the width passed is 0, which scaleForLegendWidth answers with 1.
    m_scale = scaleForLegendWidth(probe->width(), first ? first->geometry().width() : 0);
    delete probe;
    m_expandedView = buildExpanded(m_scale);
    m_expandedView->adjustSize();
    m_expandedView->hide();

    m_collapsedView = new QWidget(this);
    auto* collapsed = new QGridLayout(m_collapsedView);
    collapsed->setContentsMargins(12, 8, 12, 8);
    addKey(collapsed, QStringLiteral("H"), tr("Show the keys"), 1);
    m_guideLabel = new QLabel(tr("to toggle size guides on"), m_collapsedView);
    m_guideLabel->setStyleSheet(QStringLiteral("color: white;"));
    auto* guideKey = new QLabel(QStringLiteral("G"), m_collapsedView);
    guideKey->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    collapsed->addWidget(guideKey, 1, 0, Qt::AlignRight);
    collapsed->addWidget(m_guideLabel, 1, 1, Qt::AlignLeft);
    // Only sessions that allow size guides show the line; captureGuidesToggled brings it.
    guideKey->setVisible(false);
    m_guideLabel->setVisible(false);
    // The key label has no field of its own. Its pointer travels as a property of the text label,
    // so that captureGuidesToggled can show the two together.
    m_guideLabel->setProperty("guideKey", QVariant::fromValue(static_cast<QObject*>(guideKey)));
    m_collapsedView->adjustSize();
    m_collapsedView->hide();

    m_move = new QVariantAnimation(this);
    m_move->setDuration(kAnimationMilliseconds);
    connect(m_move, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { move(value.toPoint()); });
}

CaptureHelpWindowController::~CaptureHelpWindowController() = default;

// A legend 700 wide on a screen of 1440 takes about 0.49 of it and gets 0.6; one 500 wide takes
// about 0.35 and stays at 1. Exactly 40 %, such as 576 of 1440, also stays at 1, because the
// comparison is strict.
double CaptureHelpWindowController::scaleForLegendWidth(double legendWidth, double screenWidth) {
    if (screenWidth <= 0)
        return 1;
    const float ratio = float(legendWidth) / float(screenWidth);
    return ratio > 0.4f ? 0.6 : 1.0;
}

// The layout holds one view at a time, since its size hint sets the window's size. The flag is
// stored as well because contentSize picks the view to measure by it.
void CaptureHelpWindowController::expandHelp(bool expand) {
    m_expanded = expand;
    QWidget* shown = expand ? m_expandedView : m_collapsedView;
    QWidget* other = expand ? m_collapsedView : m_expandedView;
    layout()->removeWidget(other);
    other->hide();
    // Taken out first so that a repeated call with the same value does not add a view the layout
    // already holds.
    layout()->removeWidget(shown);
    layout()->addWidget(shown);
    shown->show();
    adjustSize();
}

// Switching the guides off changes the wording but keeps the line: from the first call on,
// whichever value it brings, the G key and its text stay visible. The collapsed view is resized
// even while hidden, so that contentSize is right when it is next shown.
void CaptureHelpWindowController::captureGuidesToggled(bool on) {
    m_guideLabel->setText(on ? tr("to toggle size guides off") : tr("to toggle size guides on"));
    m_guideLabel->setVisible(true);
    if (auto* key = qobject_cast<QWidget*>(m_guideLabel->property("guideKey").value<QObject*>()))
        key->setVisible(true);
    m_collapsedView->adjustSize();
    adjustSize();
}

QSizeF CaptureHelpWindowController::contentSize() const {
    const QWidget* shown = m_expanded ? m_expandedView : m_collapsedView;
    // The larger of hint and actual size is taken for width and height separately: a hint of 200
    // by 60 and a size of 180 by 70 give 200 by 70.
    return shown->sizeHint().expandedTo(shown->size());
}

QRectF CaptureHelpWindowController::windowFrame() const {
    return Platform::Screens::fromQt(QRectF(geometry()));
}

void CaptureHelpWindowController::setWindowFrame(const QRectF& frame, bool animate) {
    const QRect target = Platform::Screens::toQt(frame).toRect();
    resize(target.size());
    if (DesktopOverlayHost::panelsArePopups() && isVisible()) {
        // A shown pop-up cannot slide: it is shown again at its new place.
        m_move->stop();
        DesktopOverlayHost::placePanel(this, target);
        return;
    }
    if (!animate || !isVisible()) {
        // A slide still running would go on calling move and carry the window away from the place
        // set here.
        m_move->stop();
        move(target.topLeft());
        return;
    }
    m_move->stop();
    // Starting from the current position lets a new target take over in the middle of a slide
    // without a jump.
    m_move->setStartValue(pos());
    m_move->setEndValue(target.topLeft());
    m_move->start();
}

void CaptureHelpWindowController::orderFront() {
    DesktopOverlayHost::showPanel(this);
}

// Hides the window without destroying it, so orderFront can show it again. While it is hidden,
// setWindowFrame places it at once, even when asked to animate.
void CaptureHelpWindowController::close() {
    m_move->stop();
    hide();
}

void CaptureHelpWindowController::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The brush is partly transparent; the desktop shows through because the constructor asked for
    // a translucent background.
    painter.setBrush(QColor(30, 30, 30, 215));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

void CaptureHelpWindowController::showEvent(QShowEvent* event) {
    // As the overlay's pop-up the legend would take the pointer from the overlay, which then
    // could not send the legend out of its way (under X11 the overlay's grab keeps it). Its
    // input region is one pixel in its corner, where the pointer never sends it away.
    if (DesktopOverlayHost::panelsArePopups() && windowHandle())
        windowHandle()->setMask(QRegion(0, 0, 1, 1));
    QWidget::showEvent(event);
}
