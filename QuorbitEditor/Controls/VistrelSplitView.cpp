/*
 * The divider's position is kept in m_lastPosition and, when there is a key, in the user defaults.
 * awakeFromNib reads it, a drag stores it again through constrainSplitPosition, and resizeEvent
 * turns it into pane sizes through positionForHeight. The divider handle and the strip over the
 * gallery are separate widgets that ask the view for titles and offsets while painting. The help
 * button is a sibling of the view or a child of the handle, so placeHelpButton moves it after each
 * layout change. The owner has to set key, titles and gallery flag and add the panes before
 * awakeFromNib.
 */
#include "QuorbitEditor/Controls/VistrelSplitView.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Controls/HelpButton.h"

#include <QPainter>
#include <QSplitterHandle>

#include <cmath>

namespace {

// The height of the theme chooser above a gallery, which the divider must not cover.
constexpr double kThemeChooserViewHeight = 35.0;

class DividerHandle : public QSplitterHandle {
public:
    DividerHandle(Qt::Orientation orientation, VistrelSplitView* parent)
        : QSplitterHandle(orientation, parent), m_view(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        m_view->drawDividerInRect(painter, QRectF(rect()));
    }

private:
    VistrelSplitView* m_view;
};

class TopStrip : public QWidget {
public:
    explicit TopStrip(VistrelSplitView* view) : m_view(view) {
        // The strip covers part of the gallery pane, so clicks on it have to pass through to the
        // pane.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
        painter.fillRect(rect(), theme.darkPanelColor());
        // Size and weight must stay equal to those in titleFont(), or the top and bottom titles
        // would look different.
        QFont font;
        font.setPointSizeF(14);
        font.setWeight(QFont::Medium);
        painter.setFont(font);
        painter.setPen(theme.textColor());
        const QSizeF size = QFontMetricsF(font).size(Qt::TextSingleLine, m_view->topTitle());
        // In the first pane's own coordinates.
        const double w0 = width();
        painter.drawText(
            QRectF(QPointF((w0 - size.width()) / 2, m_view->textOffsetFromTop()), size),
            m_view->topTitle());
    }

private:
    VistrelSplitView* m_view;
};

} // namespace

VistrelSplitView::VistrelSplitView(QWidget* parent) : QSplitter(Qt::Vertical, parent) {
    setHandleWidth(int(dividerThickness()));
    setChildrenCollapsible(false);
    connect(this, &QSplitter::splitterMoved, this, [this](int pos, int) {
        const double minimum = constrainMinCoordinate(0);
        if (pos < minimum) {
            moveSplitter(int(minimum), 0);
            return;
        }
        // Only a position at or above the minimum gets this far and is stored.
        constrainSplitPosition(pos);
        placeHelpButton();
    });
}

VistrelSplitView::~VistrelSplitView() = default;

// QSplitter calls this when a pane is added and owns the handle as its parent.
QSplitterHandle* VistrelSplitView::createHandle() {
    return new DividerHandle(orientation(), this);
}

QFont VistrelSplitView::titleFont() const {
    QFont font;
    font.setPointSizeF(14);
    // A light-medium weight, as the system's 0.25.
    font.setWeight(QFont::Medium);
    return font;
}

void VistrelSplitView::awakeFromNib() {
    // This replaces any position set earlier, and an empty key resets it to 0.
    m_lastPosition =
        m_userDefaultsKey.isEmpty()
            ? 0.0
            : double(Platform::UserDefaults::standardUserDefaults().floatForKey(m_userDefaultsKey));
    m_helpButton = new HelpButton(QRect(0, 0, 18, 18), QStringLiteral("editor-helpIcon"));
    m_helpButton->awakeFromNib();
    // A click should reach helpButtonPressed() of this view alone, so the button's own handler is
    // disconnected once its awakeFromNib has run.
    disconnect(m_helpButton, &QPushButton::clicked, m_helpButton, &HelpButton::buttonPressed);
    connect(m_helpButton, &QPushButton::clicked, this, [this] { helpButtonPressed(); });
    // The button lives in the view's superview, over the divider.
    if (parentWidget())
        m_helpButton->setParent(parentWidget());
    else if (handle(1))
        m_helpButton->setParent(handle(1));
    // setParent hides a widget, so the button has to be shown again before it is raised over its
    // siblings.
    m_helpButton->show();
    m_helpButton->raise();
    // The top strip lies over the top of the gallery pane (a child of the split view itself
    // would become a pane of its own).
    if (m_hasGallery && widget(0)) {
        m_topStrip = new TopStrip(this);
        m_topStrip->setParent(widget(0));
        m_topStrip->setGeometry(0, 0, widget(0)->width(), int(dividerThickness()));
        m_topStrip->show();
        m_topStrip->raise();
    }
    m_themeObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(KRKThemeDidChangeNotification), nullptr,
        [this](const Platform::Notification&) { refreshUI(); });
    m_redrawObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("kRedrawSplitViewNotification"), nullptr,
        [this](const Platform::Notification&) { refreshUI(); });
}

// Theme colours are read during painting, so a repaint is enough to take on a new theme. The
// handles and the strip paint themselves and get their own updates.
void VistrelSplitView::refreshUI() {
    update();
    for (int i = 0; i < count(); ++i)
        if (QSplitterHandle* h = handle(i))
            h->update();
    if (m_topStrip)
        m_topStrip->update();
}

// Leaves room for the divider and one more pixel: at height 360 the limit is 326 and a stored 150
// stays 150, while at height 100 it becomes 66. m_lastPosition itself is untouched, so the old
// position returns when the view grows. A height below 34 gives a negative result, which
// resizeEvent raises to 0.
int VistrelSplitView::positionForHeight(double height) const {
    const double limit = height - dividerThickness() - 1;
    const double position = m_lastPosition < limit ? m_lastPosition : limit;
    return int(std::trunc(position));
}

// Stores the value as given; the minimum is checked by the splitterMoved handler before it calls
// this.
double VistrelSplitView::constrainSplitPosition(double proposed) {
    m_lastPosition = proposed;
    if (!m_userDefaultsKey.isEmpty())
        Platform::UserDefaults::standardUserDefaults().setObject(QVariant(float(proposed)),
                                                                 m_userDefaultsKey);
    return proposed;
}

// For a proposed 0 the answer is 0 without a gallery and 35 + 33 = 68 with one.
double VistrelSplitView::constrainMinCoordinate(double proposedMinimum) const {
    if (proposedMinimum + (m_hasGallery ? 1 : 0) == 0)
        return 0;
    return kThemeChooserViewHeight + dividerThickness();
}

void VistrelSplitView::resizeEvent(QResizeEvent* event) {
    QSplitter::resizeEvent(event);
    if (count() >= 2) {
        const int position = std::max(0, positionForHeight(height()));
        const int rest = std::max(0, height() - position - handleWidth());
        // Signals stay blocked so that a position shortened to fit cannot come back through
        // splitterMoved and overwrite the stored one.
        const QSignalBlocker blocker(this);
        setSizes({position, rest});
    }
    if (m_topStrip && m_topStrip->parentWidget())
        m_topStrip->setGeometry(0, 0, m_topStrip->parentWidget()->width(), int(dividerThickness()));
    placeHelpButton();
}

void VistrelSplitView::paintEvent(QPaintEvent* event) {
    QSplitter::paintEvent(event);
}

void VistrelSplitView::placeHelpButton() {
    if (!m_helpButton)
        return;
    const QWidget* first = widget(0);
    const double h0 = first ? first->height() : 0;
    const int bw = m_helpButton->width();
    const int bh = m_helpButton->height();
    // In the superview the offset of the split view counts too: a view at 0, 0 that is 280 wide,
    // with a first pane 150 high and an 18 pixel button, puts it at 254, 157. Inside the handle
    // only the handle's own coordinates apply.
    if (m_helpButton->parentWidget() == parentWidget() && parentWidget()) {
        m_helpButton->move(x() + width() - bw - 8, int(y() + h0 + (dividerThickness() - bh) / 2));
    } else {
        m_helpButton->move(width() - bw - 8, int((dividerThickness() - bh) / 2));
    }
}

void VistrelSplitView::drawDividerInRect(QPainter& painter, const QRectF& rect) {
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    painter.fillRect(rect, theme.darkPanelColor());
    const QWidget* first = widget(0);
    const double x0 = first ? first->x() : 0;
    const double w0 = first ? first->width() : 0;
    const QFont font = titleFont();
    painter.setFont(font);
    painter.setPen(theme.textColor());
    const QSizeF size = QFontMetricsF(font).size(Qt::TextSingleLine, m_bottomTitle);
    // In the handle's own coordinates the divider starts at the first pane's height.
    painter.drawText(QRectF(QPointF(x0 + (w0 - size.width()) / 2, textOffsetFromTop()), size),
                     m_bottomTitle);
    // Placing the button here as well lets it follow a layout change that came without a drag or a
    // resize of the view.
    placeHelpButton();
}
