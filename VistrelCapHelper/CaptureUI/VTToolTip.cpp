/*
 * Opens and closes the small text boxes that describe a panel's subviews. VTToolTipView takes the
 * texts from its subviews, installs itself as event filter on those not hidden, and asks for a
 * tooltip after a delay when the pointer enters one. Two counters tell whether a delayed request
 * is still the newest when its time comes. A VTToolTip shows itself in its constructor and is
 * deleted by being closed, so the view refers to it only through QPointer. The delayed steps
 * likewise check that the view and its widgets still exist.
 */
#include "VistrelCapHelper/CaptureUI/VTToolTip.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {
const QColor kToolTipGrey(216, 214, 215);
}

VTToolTip::VTToolTip(const QString& text, QWidget* view, int windowLevel)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_level(windowLevel) {
    setObjectName(QStringLiteral("VTToolTip"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kToolTipGrey);
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);
    m_label = new QLabel(text, this);
    m_label->setFont(toolTipFont());
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setPalette(palette);
    m_label->adjustSize();
    // One point of grey below the text, two above.
    m_label->move(0, 2);
    const QRect described(view->mapToGlobal(QPoint(0, 0)), view->size());
    QScreen* screen = view->screen() ? view->screen() : QGuiApplication::primaryScreen();
    const QRect frame =
        windowRect(m_label->size(), described, screen ? screen->geometry() : QRect());
    setGeometry(frame);
    show();
    if (m_level >= kMaximumWindowLevel)
        raise();
}

VTToolTip::~VTToolTip() = default;

QFont VTToolTip::toolTipFont() {
    QFont font = QGuiApplication::font();
    font.setPointSize(11);
    return font;
}

QString VTToolTip::text() const {
    return m_label->text();
}

QRect VTToolTip::windowRect(const QSize& textSize, const QRect& described, const QRect& screen) {
    const int w = textSize.width();
    // QRect::bottom() is one less than the true edge, hence the + 1: a view at y 100 and 20 high
    // has bottom 119, and the tooltip starts at 120.
    QRect rect(described.left(), described.bottom() + 1, w, textSize.height() + 3);
    if (screen.isEmpty())
        return rect;
    const int right = screen.right() + 1;
    // On a screen 1440 wide starting at 0, a text 100 wide at 1400 would need 1510, so it moves to
    // 1330.
    if (rect.left() + w + 10 > right)
        rect.moveLeft(right - w - 10);
    // Tested last, so the left edge wins for a text wider than the screen: one 1500 wide is first
    // put at -70, then at 10.
    if (screen.left() > rect.left())
        rect.moveLeft(screen.left() + 10);
    return rect;
}

void VTToolTip::animatedClose() {
    // A tooltip may be told to close twice, by a newer one and by its own six-second timer; the
    // second call must not start another fade.
    if (m_hiding)
        return;
    m_hiding = true;
    auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
    fade->setDuration(kFadeMilliseconds);
    fade->setStartValue(windowOpacity());
    fade->setEndValue(0.0);
    // A faded tooltip would otherwise stay mapped, clear, over whatever lies below.
    connect(fade, &QPropertyAnimation::finished, this, [this] { close(); });
    fade->start();
}

void VTToolTip::hideNow() {
    m_hiding = true;
    setWindowOpacity(0);
    close();
}

// --- the view -----------------------------------------------------------------------------------

VTToolTipView::VTToolTipView(QWidget* parent) : QWidget(parent) {}

VTToolTipView::~VTToolTipView() {
    // Tooltips are windows without a parent, and their timers do nothing once the view is gone, so
    // one still open would stay on the screen.
    dismissAllToolTips();
}

void VTToolTipView::setBackgroundFillColor(const QColor& color) {
    m_backgroundFillColor = color;
    update();
}

QMap<QString, QPointer<QWidget>> VTToolTipView::createToolTipsFromSubViews() {
    QMap<QString, QPointer<QWidget>> found;
    std::function<void(QWidget*)> collect = [&](QWidget* view) {
        for (QObject* child : view->children()) {
            auto* subview = qobject_cast<QWidget*>(child);
            if (!subview || subview->isWindow())
                continue;
            collect(subview);
            if (!subview->toolTip().isEmpty()) {
                found.insert(subview->toolTip(), subview);
                subview->setToolTip(QString());
            }
        }
    };
    collect(this);
    return found;
}

void VTToolTipView::awakeFromNib() {
    // Collecting clears the subviews' own tooltips, so a second call would replace the map with
    // only the texts set since the first.
    setupSubViewsAndToolTips(createToolTipsFromSubViews());
}

void VTToolTipView::setupSubViewsAndToolTips(const QMap<QString, QPointer<QWidget>>& toolTips) {
    m_subViewsAndToolTips = toolTips;
    resetTrackingAreas();
}

void VTToolTipView::resetTrackingAreas() {
    // Removal comes first because it walks the list of the last pass: a subview hidden since then
    // loses its filter and is not added again.
    removeTrackingAreasForSubViewsAndToolTips();
    addTrackingAreasForSubViewsAndToolTips();
}

void VTToolTipView::addTrackingAreasForSubViewsAndToolTips() {
    for (auto it = m_subViewsAndToolTips.cbegin(); it != m_subViewsAndToolTips.cend(); ++it) {
        QWidget* subview = it.value();
        // Only the subview's own hidden state counts, as it did when the areas were made.
        if (!subview || subview->isHidden())
            continue;
        subview->installEventFilter(this);
        m_trackingAreas.insert(subview, it.key());
    }
}

void VTToolTipView::removeTrackingAreasForSubViewsAndToolTips() {
    for (auto it = m_trackingAreas.cbegin(); it != m_trackingAreas.cend(); ++it)
        it.key()->removeEventFilter(this);
    m_trackingAreas.clear();
}

void VTToolTipView::setToolTipForSubView(const QString& text, QWidget* subview) {
    QMap<QString, QPointer<QWidget>> renamed;
    // The texts are the keys, so a new text means building the map anew; if another subview
    // already has that text, the two end up as one entry.
    for (auto it = m_subViewsAndToolTips.cbegin(); it != m_subViewsAndToolTips.cend(); ++it)
        renamed.insert(it.value() == subview ? text : it.key(), it.value());
    m_subViewsAndToolTips = renamed;
    // Also stops a request still waiting with the old text.
    dismissAllToolTips();
    resetTrackingAreas();
}

bool VTToolTipView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter) {
        auto* subview = qobject_cast<QWidget*>(watched);
        const auto it = m_trackingAreas.constFind(subview);
        if (it != m_trackingAreas.cend())
            showToolTipWithText(it.value(), subview, m_toolTipLevel);
    }
    // The tracking map holds bare pointers that the next removal dereferences, so a subview being
    // destroyed has to leave it here.
    if (event->type() == QEvent::Destroy)
        m_trackingAreas.remove(static_cast<QWidget*>(watched));
    return QWidget::eventFilter(watched, event);
}

void VTToolTipView::showToolTipWithText(const QString& text, QWidget* view) {
    showToolTipWithText(text, view, VTToolTip::kFloatingWindowLevel);
}

void VTToolTipView::showToolTipWithText(const QString& text, QWidget* view, int windowLevel) {
    m_lastToolTipView = view;
    ++m_toolTipsRequested;
    QPointer<VTToolTipView> self(this);
    QPointer<QWidget> described(view);
    m_clock->after(500ms, [self, described, text, windowLevel] {
        if (!self)
            return;
        // Counted even when nothing will open, so that the counters stay in step. Requests at 0
        // and 200 ms make m_toolTipsRequested 2; the step at 500 ms counts 1 and stops, the one at
        // 700 ms counts 2 and opens.
        ++self->m_nowServing;
        // A newer request will be served by its own step; a dismissal cancels them all. A panel
        // hidden in the half second (a capture started, a recording ended) keeps its tooltip
        // from opening alone over the desktop.
        if (self->m_nowServing != self->m_toolTipsRequested || !self->m_lastToolTipView ||
            !described)
            return;
        if (!self->isVisible() || !described->isVisible())
            return;
        auto* toolTip = new VTToolTip(text, described, windowLevel);
        // The old tooltip is let go before the new one is stored, since startHidingToolTip clears
        // m_lastToolTip.
        if (self->m_lastToolTip)
            self->startHidingToolTip(self->m_lastToolTip);
        self->m_lastToolTip = toolTip;
        self->scheduleHideToolTip(toolTip);
    });
}

void VTToolTipView::scheduleHideToolTip(VTToolTip* toolTip) {
    QPointer<VTToolTipView> self(this);
    QPointer<VTToolTip> shown(toolTip);
    m_clock->after(6s, [self, shown] {
        if (self && shown)
            self->startHidingToolTip(shown);
    });
}

void VTToolTipView::startHidingToolTip(VTToolTip* toolTip) {
    if (!toolTip)
        return;
    toolTip->animatedClose();
    if (toolTip == m_lastToolTip)
        m_lastToolTip = nullptr;
}

// The counters stay untouched, because steps still waiting will count themselves; the cleared
// m_lastToolTipView, or a newer request, makes them stop.
void VTToolTipView::dismissAllToolTips() {
    if (m_lastToolTip)
        m_lastToolTip->hideNow();
    m_lastToolTip = nullptr;
    m_lastToolTipView = nullptr;
}

void VTToolTipView::hideEvent(QHideEvent* event) {
    // Hiding the panel (or the window it is the content of) takes its tooltips with it, even
    // when the owner forgot to dismiss them first.
    dismissAllToolTips();
    QWidget::hideEvent(event);
}

void VTToolTipView::paintEvent(QPaintEvent*) {
    if (!m_backgroundFillColor.isValid())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_backgroundFillColor);
}

VTToolTipView* toolTipController(QWidget* windowOrView) {
    if (!windowOrView)
        return nullptr;
    if (auto* view = qobject_cast<VTToolTipView*>(windowOrView))
        return view;
    // Direct children only, so a tooltip view nested deeper is not taken for this widget's own.
    return windowOrView->findChild<VTToolTipView*>(QString(), Qt::FindDirectChildrenOnly);
}
