/*
 * Shows a row of buttons with one selected, whose colours, border and sort arrow are held by the
 * control and read by the buttons as they paint. A click only records the segment and emits
 * segmentSwitch; the selection moves when segmentSelected or setSelectedSegment is called. A title
 * switched off in the user defaults blanks its segment instead of removing it, so the other
 * indices stay valid. The context menu writes those defaults and applies them at once.
 */
#include "Libraries/KorvaneKit/KRKSegmentedControl.h"

#include "Libraries/KorvaneKit/KRKColor.h"
#include "Platform/Core/UserDefaults.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kArrowWidth = 12;
constexpr int kPadding = 10;
} // namespace

// One button of the row; it draws itself in the control's colours.
class KRKSegment : public QAbstractButton {
public:
    KRKSegment(KRKSegmentedControl* control, int index)
        : QAbstractButton(control), m_control(control), m_index(index) {
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, control, [control, index] {
            // Stored before the signal, so that a listener can call segmentSelected from within it
            // to accept the click.
            control->m_clicked = index;
            emit control->segmentSwitch(index);
        });
    }

    // While the arrow is on, each segment reserves room for it, chosen or not, so widths do not
    // jump as the selection moves. A title 40 wide asks for 40 + 20 + 12 = 72, and a font 16 high
    // for 24.
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return QSize(metrics.horizontalAdvance(text()) + 2 * kPadding +
                         (m_control->m_showsArrow ? kArrowWidth : 0),
                     std::max(22, metrics.height() + 8));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool chosen = m_control->m_selected == m_index;
        // The half-pixel inset puts the one-pixel outline on pixel centres, so antialiasing does
        // not spread it over two rows.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.fillRect(rect(), chosen ? m_control->m_selectedBackground
                                        : m_control->m_unselectedBackground);
        if (m_control->m_drawsBorder) {
            painter.setPen(m_control->m_border);
            painter.drawRect(box);
        }
        if (hasFocus()) {
            painter.setPen(QPen(m_control->m_selectedBackground, 1, Qt::DotLine));
            painter.drawRect(box.adjusted(2, 2, -2, -2));
        }
        const QColor ink = chosen ? m_control->m_selectedText : m_control->m_unselectedText;
        painter.setPen(ink);
        QRect textBox = rect().adjusted(kPadding, 0, -kPadding, 0);
        if (m_control->m_showsArrow)
            textBox.setRight(textBox.right() - kArrowWidth);
        painter.drawText(textBox, Qt::AlignCenter, text());
        // In a segment 72 wide the text box ends at 49 and the arrow is centred at 57, within the
        // room sizeHint added.
        if (chosen && m_control->m_showsArrow) {
            // A small triangle beside the title: down for the first direction, up for the other.
            const QPointF centre(textBox.right() + kArrowWidth / 2.0 + 2, height() / 2.0);
            const double s = 3.5;
            QPainterPath arrow;
            if (m_control->m_arrowDown) {
                arrow.moveTo(centre.x() - s, centre.y() - s / 2);
                arrow.lineTo(centre.x() + s, centre.y() - s / 2);
                arrow.lineTo(centre.x(), centre.y() + s / 2 + 1);
            } else {
                arrow.moveTo(centre.x() - s, centre.y() + s / 2);
                arrow.lineTo(centre.x() + s, centre.y() + s / 2);
                arrow.lineTo(centre.x(), centre.y() - s / 2 - 1);
            }
            arrow.closeSubpath();
            painter.fillPath(arrow, ink);
        }
    }

private:
    KRKSegmentedControl* m_control;
    int m_index;
};

KRKSegmentedControl::KRKSegmentedControl(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("KRKSegmentedControl"));
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    setSegmentCount(2);
}

void KRKSegmentedControl::setSegmentCount(int count) {
    count = std::max(0, count);
    // Segments come and go only at the end, which keeps each one's stored index equal to its place
    // in the list.
    while (m_segments.size() > count)
        delete m_segments.takeLast();
    while (m_segments.size() < count) {
        auto* segment = new KRKSegment(this, int(m_segments.size()));
        segment->setObjectName(QStringLiteral("KRKSegment%1").arg(m_segments.size()));
        // Stays hidden until setLabel gives it a title.
        segment->hide();
        m_layout->addWidget(segment);
        m_segments.append(segment);
    }
    // A selection that was cut off falls back to the first segment, without a signal.
    if (m_selected >= count)
        m_selected = 0;
    restyle();
}

void KRKSegmentedControl::setLabel(const QString& title, int segment) {
    if (segment < 0)
        return;
    // Grows on demand: with two segments, a label for segment 4 creates 2 to 4, and 2 and 3 stay
    // hidden.
    if (segment >= m_segments.size())
        setSegmentCount(segment + 1);
    m_segments[segment]->setText(title);
    m_segments[segment]->setVisible(!title.isEmpty());
    m_segments[segment]->updateGeometry();
}

QString KRKSegmentedControl::labelForSegment(int segment) const {
    return segment >= 0 && segment < m_segments.size() ? m_segments[segment]->text() : QString();
}

// Goes by the title because isVisible() is false for each segment while the control itself is not
// shown.
bool KRKSegmentedControl::isSegmentShown(int segment) const {
    return segment >= 0 && segment < m_segments.size() && !m_segments[segment]->text().isEmpty();
}

void KRKSegmentedControl::setAllButtonsOrdered(const QStringList& titles) {
    // Kept apart from the labels, which applyConfiguration may blank and later has to restore by
    // title.
    m_titles = titles;
    setSegmentCount(int(titles.size()));
    for (int i = 0; i < titles.size(); ++i)
        setLabel(titles[i], i);
    applyConfiguration();
}

void KRKSegmentedControl::setConfigurationMenuItems(
    const QList<std::pair<QString, QString>>& titlesToKeys) {
    m_configuration = titlesToKeys;
    applyConfiguration();
}

void KRKSegmentedControl::applyConfiguration() {
    const Platform::UserDefaults& defaults = Platform::UserDefaults::standardUserDefaults();
    for (const auto& [title, key] : m_configuration) {
        // With the titles Name, Date and Size and a false key for Date, segment 1 is blanked and
        // Size stays at 2. A title not in the row is skipped, so the menu items may be set before
        // the buttons.
        const int segment = int(m_titles.indexOf(title));
        if (segment >= 0)
            setLabel(defaults.boolForKey(key) ? title : QString(), segment);
    }
}

void KRKSegmentedControl::setSelectedSegment(int segment) {
    if (segment < 0 || segment >= m_segments.size())
        return;
    m_selected = segment;
    restyle();
}

// Accepts the pending click, if there is one, and forgets it, so a second call changes nothing.
// setSelectedSegment ignores an index that has gone out of range since.
void KRKSegmentedControl::segmentSelected() {
    if (m_clicked >= 0)
        setSelectedSegment(m_clicked);
    m_clicked = -1;
}

void KRKSegmentedControl::setSortArrowState(bool down) {
    m_arrowDown = down;
    // Giving a direction also turns the arrow on; setShowsSortArrow(false) hides it again.
    m_showsArrow = true;
    restyle();
}

void KRKSegmentedControl::setShowsSortArrow(bool shows) {
    m_showsArrow = shows;
    restyle();
}

void KRKSegmentedControl::setTextColorWhenSelected(const QColor& color) {
    if (KRKColor::isEqualToColor(m_selectedText, color))
        return;
    m_selectedText = color;
    restyle();
}

void KRKSegmentedControl::setTextColorWhenUnSelected(const QColor& color) {
    if (KRKColor::isEqualToColor(m_unselectedText, color))
        return;
    m_unselectedText = color;
    restyle();
}

void KRKSegmentedControl::setBackgroundColorWhenSelected(const QColor& color) {
    if (KRKColor::isEqualToColor(m_selectedBackground, color))
        return;
    m_selectedBackground = color;
    restyle();
}

void KRKSegmentedControl::setBackgroundColorWhenUnSelected(const QColor& color) {
    if (KRKColor::isEqualToColor(m_unselectedBackground, color))
        return;
    m_unselectedBackground = color;
    restyle();
}

void KRKSegmentedControl::setBorderColor(const QColor& color) {
    if (KRKColor::isEqualToColor(m_border, color))
        return;
    m_border = color;
    restyle();
}

void KRKSegmentedControl::setDrawsBorderOutline(bool draws) {
    m_drawsBorder = draws;
    restyle();
}

void KRKSegmentedControl::restyle() {
    for (QAbstractButton* segment : std::as_const(m_segments)) {
        // The arrow changes the size hint, so the layout has to be told as well as the painting.
        segment->updateGeometry();
        segment->update();
    }
}

QList<QAction*> KRKSegmentedControl::configurationActions(QObject* parent) {
    QList<QAction*> actions;
    Platform::UserDefaults& defaults = Platform::UserDefaults::standardUserDefaults();
    for (const auto& [title, key] : m_configuration) {
        auto* action = new QAction(title, parent);
        action->setCheckable(true);
        // Set before the connection is made, so the initial state does not write the defaults.
        action->setChecked(defaults.boolForKey(key));
        // The action keeps its own copy of the key, as m_configuration may be replaced while the
        // action lives.
        const QString name = key;
        connect(action, &QAction::toggled, this, [this, name](bool on) {
            // Stored first, because applyConfiguration reads the key back from the defaults.
            Platform::UserDefaults::standardUserDefaults().setBool(on, name);
            applyConfiguration();
            emit configurationChanged();
        });
        actions.append(action);
    }
    return actions;
}

void KRKSegmentedControl::contextMenuEvent(QContextMenuEvent* event) {
    if (m_configuration.isEmpty())
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("KRKSegmentedControlMenu"));
    // The actions are children of this local menu and go with it once exec returns.
    menu.addActions(configurationActions(&menu));
    menu.exec(event->globalPos());
}
