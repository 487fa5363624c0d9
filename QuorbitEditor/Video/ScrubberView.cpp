/*
 * Turns mouse input on a time bar into playhead requests and a selected range, and paints the
 * result. A press finds the item under the mouse and stores it with its grab offset; moves and the
 * release then act on that stored item. Handle drags change the range here, while playhead moves
 * go out through the delegate and show once setCurrentValue() is called. The two tracking flags
 * steer nearly everything: they decide whether a value snaps, whether a handle follows the
 * playhead and whether a drag carries the playhead along. Drawing and hit testing share
 * positionForValue() and itemRect(), so they agree on where things are.
 */
#include "QuorbitEditor/Video/ScrubberView.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "QuorbitEditor/Video/PlaybackHUDArtwork.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
const QString kHead = QStringLiteral("PlaybackHUD_Playhead");
const QString kStart = QStringLiteral("PlaybackHUD_SelectionStart");
const QString kEnd = QStringLiteral("PlaybackHUD_SelectionEnd");

// A number from the state, or none for a missing or mistyped value.
std::optional<double> numberIn(const QVariantMap& state, const char* key) {
    const QVariant value = state.value(QString::fromLatin1(key));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const int type = value.metaType().id();
    if (type != QMetaType::Double && type != QMetaType::Float && type != QMetaType::Int &&
        type != QMetaType::LongLong && type != QMetaType::UInt && type != QMetaType::ULongLong &&
        type != QMetaType::Bool)
        return std::nullopt;
    const double number = value.toDouble();
    return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
}
} // namespace

ScrubberView::ScrubberView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ScrubberView"));
    setFixedHeight(kHeight);
    m_headSize = PlaybackHUDArtwork::pointSize(kHead);
    m_startSize = PlaybackHUDArtwork::pointSize(kStart);
    m_endSize = PlaybackHUDArtwork::pointSize(kEnd);
    // The side margins are as wide as the handles, since the start handle lies wholly left of its
    // value and the end handle wholly right of it. At the extremes both still fit inside the
    // widget.
    m_startOffset = m_startSize.width();
    m_endOffset = m_endSize.width();
}

// The part of the bar that stands for time. In a widget 216 points wide, with handles of 8, it
// runs from x 8 to x 208.
QRectF ScrubberView::internalSpan() const {
    return QRectF(m_startOffset, 0, width() - m_startOffset - m_endOffset, height());
}

QRectF ScrubberView::band() const {
    // The bar without its bottom 5 points.
    return QRectF(0, 0, width(), std::max(0, height() - 5));
}

// Maps a value to an x coordinate: with a range of 0 to 100 and a span from 8 to 208, the value 25
// lands at 25 / 100 * 200 + 8 = 58. A zero range gives the left edge instead of a division by
// zero. The upper bounds pass through std::max because std::clamp needs its low bound not to
// exceed its high one, and the span's width turns negative in a very narrow widget.
double ScrubberView::positionForValue(double value) const {
    const QRectF span = internalSpan();
    const double range = m_max - m_min;
    const double clamped = std::clamp(value, m_min, std::max(m_min, m_max));
    const double offset = range > 0 ? clamped / range * span.width() : 0.0;
    return std::clamp(offset, 0.0, std::max(0.0, span.width())) + span.left();
}

// The inverse of positionForValue(), after taking off the grab offset: x 58 gives 25 again in a
// range of 0 to 100. Left of the span the result is m_min, and from its right edge on it is m_max,
// so a drag may leave the bar.
double ScrubberView::valueFromPoint(const QPointF& point) const {
    const QRectF span = internalSpan();
    const double x = point.x() - m_xOffsetForDrag;
    if (x >= span.left() && x < span.right() && span.width() > 0)
        return (m_max - m_min) * (x - m_startOffset) / span.width();
    return x < m_startOffset ? m_min : m_max;
}

QRectF ScrubberView::itemRect(Item item) const {
    switch (item) {
    case Item::Head:
        return QRectF(headCentre() - m_headSize.width() / 2.0, 0, m_headSize.width(), height());
    case Item::Start:
        return QRectF(startCentre() - m_startSize.width() / 2.0, 0, m_startSize.width(), height());
    case Item::End:
        return QRectF(endCentre() - m_endSize.width() / 2.0, 0, m_endSize.width(), height());
    case Item::None:
        break;
    }
    return {};
}

ScrubberView::Item ScrubberView::findItemForPoint(const QPointF& point, double* xOffset) const {
    *xOffset = 0;
    if (!rect().contains(point.toPoint()))
        return Item::None;
    // From here on a point inside the widget never yields None: a miss becomes Head below. The
    // offset then stays 0, which is what makes the playhead jump to the click.
    Item hit = Item::None;
    // Front to back: the playhead, the start handle, the end handle.
    for (Item item : {Item::Head, Item::Start, Item::End}) {
        if (item != Item::Head && !m_allowSelection)
            continue;
        if (itemRect(item).contains(point)) {
            hit = item;
            break;
        }
    }
    if (hit == Item::Head) {
        // Only the playhead's own pixels take the mouse; through its clear parts a handle does.
        const QRectF head = itemRect(Item::Head);
        // At the default ratio of 1 a pixel is a point, so the offset within the item's rectangle
        // indexes the image directly. The tint does not matter as long as it is opaque, since
        // alpha alone is tested.
        const QImage image = PlaybackHUDArtwork::image(kHead, Qt::black);
        const QPoint inImage((point - head.topLeft()).toPoint());
        const bool opaque = image.rect().contains(inImage) && qAlpha(image.pixel(inImage)) > 0;
        if (!opaque && m_allowSelection) {
            if (itemRect(Item::Start).contains(point))
                hit = Item::Start;
            else if (itemRect(Item::End).contains(point))
                hit = Item::End;
        }
    }
    // Offsets are measured from the x that stands for the item's value, which for a handle is its
    // inner edge and not its centre. With the start value at x 58, a grab at 54 stores -4;
    // valueFromPoint() takes that off and gets 58 back, so the handle does not jump when the drag
    // begins.
    switch (hit) {
    case Item::None: // the bar: the playhead jumps to the click
        return Item::Head;
    case Item::Head:
        *xOffset = point.x() - headCentre();
        break;
    case Item::Start:
        *xOffset = point.x() - (startCentre() + m_startSize.width() / 2.0);
        break;
    case Item::End:
        *xOffset = point.x() - (endCentre() - m_endSize.width() / 2.0);
        break;
    }
    return hit;
}

// The flags are set before setCurrentValue() because a tracking handle does not attract the
// playhead; otherwise 0 could snap to a handle of the previous video. A maximum that is negative
// or not finite becomes 0, and the history becomes an empty list, which differs from none.
void ScrubberView::resetWithMax(double maximum) {
    m_min = 0;
    m_max = std::isfinite(maximum) ? std::max(0.0, maximum) : 0.0;
    m_startTracks = m_endTracks = true;
    setCurrentValue(0);
    m_cutHistory = QVector<double>();
    m_start = m_end = 0;
    update();
}

void ScrubberView::setCurrentValue(double value) {
    if (!std::isfinite(value))
        return;
    // Taken before m_current changes, as the comparison would fail afterwards. It lets a collapsed
    // selection travel with the playhead.
    const bool emptyOnPlayhead = m_current == m_start && m_current == m_end;
    m_current = std::clamp(value, m_min, std::max(m_min, m_max));
    // Snapping is judged in points, so its reach in seconds depends on the zoom. At 2 points a
    // second with the start handle at 25, the value 27 is 4 points away and becomes 25, while 27.5
    // is exactly 5 away and stays. The start handle wins when both are near.
    const double position = positionForValue(m_current);
    if (!m_startTracks && std::abs(position - positionForValue(m_start)) < kSnapDistance)
        m_current = m_start;
    else if (!m_endTracks && std::abs(position - positionForValue(m_end)) < kSnapDistance)
        m_current = m_end;
    if (m_startTracks && m_endTracks && emptyOnPlayhead)
        adjustCutMarkersToCurrentValue();
    update();
}

// Clamps to the whole range but not against the end value; the drag code keeps the two in order. A
// snap copies m_current exactly, and mouseReleaseEvent() relies on that when it compares with ==.
void ScrubberView::setStartValue(double value) {
    if (!std::isfinite(value))
        return;
    m_start = std::clamp(value, m_min, std::max(m_min, m_max));
    if (!m_startTracks && std::abs(positionForValue(m_start) - headCentre()) < kSnapDistance)
        m_start = m_current;
    update();
}

void ScrubberView::setEndValue(double value) {
    if (!std::isfinite(value))
        return;
    m_end = std::clamp(value, m_min, std::max(m_min, m_max));
    if (!m_endTracks && std::abs(positionForValue(m_end) - headCentre()) < kSnapDistance)
        m_end = m_current;
    update();
}

void ScrubberView::adjustCutMarkersToCurrentValue() {
    if (m_startTracks)
        m_start = m_current;
    if (m_endTracks)
        m_end = m_current;
}

// Collapses the range onto the playhead and ties both handles to it, which is the state for
// nothing selected. The delegate is not told.
void ScrubberView::cancelRangeSelection() {
    m_startTracks = m_endTracks = false;
    setStartValue(m_current);
    setEndValue(m_current);
    m_startTracks = m_endTracks = true;
    update();
}

void ScrubberView::setAllowSelection(bool allow) {
    m_allowSelection = allow;
    update();
}

void ScrubberView::setCutHistory(std::optional<QVector<double>> history) {
    m_cutHistory = std::move(history);
    update();
}

// Sends a request and leaves m_current alone. Without a delegate, dragging the playhead has no
// effect.
void ScrubberView::indirectlySetCurrentValue(double value) {
    if (m_delegate)
        m_delegate->scrubberValueChanged(value);
}

QVariantMap ScrubberView::scrubberState() const {
    // Stays an invalid variant when there is no history, which setScrubberState() reads back as
    // none; an empty list comes back as an empty list.
    QVariant history;
    if (m_cutHistory) {
        QVariantList list;
        for (double mark : *m_cutHistory)
            list.append(mark);
        history = list;
    }
    return {{QStringLiteral("minValue"), m_min},
            {QStringLiteral("maxValue"), m_max},
            {QStringLiteral("startTime"), m_start},
            {QStringLiteral("endTime"), m_end},
            {QStringLiteral("currentTime"), m_current},
            {QStringLiteral("cutHistory"), history},
            {QStringLiteral("startTracksPlayhead"), m_startTracks},
            {QStringLiteral("endTracksPlayhead"), m_endTracks}};
}

// The marks as they lie once the selection is gone. With a selection of 10 to 15, marks at 5, 12
// and 20 give 5, 15 and 10: the first is kept, 12 is dropped, 20 moves back by 5, and the new join
// at 10 is added last. The result is therefore not sorted. Marks exactly on either end are dropped
// too.
QVector<double> ScrubberView::adjustedCutHistory() const {
    const double length = m_end - m_start;
    QVector<double> adjusted;
    if (m_cutHistory)
        for (double mark : *m_cutHistory) {
            if (mark < m_start)
                adjusted.append(mark);
            else if (mark > m_end)
                adjusted.append(mark - length);
        }
    adjusted.append(m_start);
    return adjusted;
}

// Computes the state without applying it. The maximum shrinks by the length of the selection, and
// the playhead and both handles meet at the join.
QVariantMap ScrubberView::postScrubberState() const {
    QVariantList history;
    for (double mark : adjustedCutHistory())
        history.append(mark);
    return {{QStringLiteral("minValue"), m_min},
            {QStringLiteral("maxValue"), m_max - (m_end - m_start)},
            {QStringLiteral("startTime"), m_start},
            {QStringLiteral("endTime"), m_start},
            {QStringLiteral("currentTime"), m_start},
            {QStringLiteral("cutHistory"), history},
            {QStringLiteral("startTracksPlayhead"), true},
            {QStringLiteral("endTracksPlayhead"), true}};
}

void ScrubberView::setScrubberState(const QVariantMap& state) {
    if (state.isEmpty())
        return;
    // With the flags off, the setters below cannot drag the handles along with the playhead. The
    // range is read first because the setters and the marks are clamped to it.
    m_startTracks = m_endTracks = false;
    if (const auto minimum = numberIn(state, "minValue"))
        m_min = std::max(0.0, *minimum);
    if (const auto maximum = numberIn(state, "maxValue"))
        m_max = std::max(m_min, *maximum);
    setStartValue(numberIn(state, "startTime").value_or(m_start));
    setEndValue(numberIn(state, "endTime").value_or(m_end));
    setCurrentValue(numberIn(state, "currentTime").value_or(m_current));
    // An absent key or a value that is neither null nor a list leaves the history alone, a null
    // clears it, and a list replaces it, less any entries that are not finite numbers.
    const QVariant history = state.value(QStringLiteral("cutHistory"));
    if (state.contains(QStringLiteral("cutHistory"))) {
        if (history.isNull() || !history.isValid())
            m_cutHistory.reset();
        else if (history.canConvert<QVariantList>() &&
                 history.metaType().id() == QMetaType::QVariantList) {
            QVector<double> marks;
            for (const QVariant& mark : history.toList())
                if (const double value = mark.toDouble();
                    mark.canConvert<double>() && std::isfinite(value))
                    marks.append(std::clamp(value, m_min, m_max));
            m_cutHistory = marks;
        }
    }
    // Written last, since the setters above depend on the flags being off. A missing or mistyped
    // flag counts as set.
    m_startTracks = numberIn(state, "startTracksPlayhead").value_or(1.0) != 0;
    m_endTracks = numberIn(state, "endTracksPlayhead").value_or(1.0) != 0;
    update();
}

// m_hit is not cleared on release, so this answers for the item last pressed until the next press.
// It is 0 if there was none.
double ScrubberView::draggingObjectValue() const {
    switch (m_hit) {
    case Item::Head:
        return m_current;
    case Item::Start:
        return m_start;
    case Item::End:
        return m_end;
    case Item::None:
        break;
    }
    return 0;
}

// m_endTracks doubles as the mark that the end is being pushed. With a range of 10 to 20 and the
// playhead far off, dragging the start to 25 sets it and moves both handles to 25; dragging back
// to 22 clears it and leaves the end at 25. If the start itself is tied to the playhead, the
// playhead is asked to follow.
void ScrubberView::setStartValueFromEvent(QMouseEvent* event) {
    if (!(event->buttons() & (Qt::LeftButton | Qt::RightButton)))
        return;
    const double value = valueFromPoint(event->position());
    // Past the end handle it pushes the end along.
    m_endTracks = value > m_end;
    setStartValue(value);
    if (m_endTracks)
        setEndValue(value);
    if (m_startTracks)
        indirectlySetCurrentValue(value);
}

// The mirror image: below the start value, the end pushes the start back with it.
void ScrubberView::setEndValueFromEvent(QMouseEvent* event) {
    if (!(event->buttons() & (Qt::LeftButton | Qt::RightButton)))
        return;
    const double value = valueFromPoint(event->position());
    m_startTracks = value < m_start;
    setEndValue(value);
    if (m_startTracks)
        setStartValue(value);
    if (m_endTracks)
        indirectlySetCurrentValue(value);
}

// A bare press on a handle changes no value; mouseReleaseEvent() deals with it as a click. For the
// playhead the delegate is called first, so that tied markers pick up a value it sets during the
// call.
void ScrubberView::respondToMouseEvent(QMouseEvent* event, bool drag) {
    if (m_hit == Item::Start) {
        if (drag)
            setStartValueFromEvent(event);
        return;
    }
    if (m_hit == Item::End) {
        if (drag)
            setEndValueFromEvent(event);
        return;
    }
    indirectlySetCurrentValue(valueFromPoint(event->position()));
    if (m_startTracks && m_endTracks)
        adjustCutMarkersToCurrentValue();
}

void ScrubberView::press(QMouseEvent* event, int clickCount) {
    m_didDrag = false;
    m_clickCount = clickCount;
    m_hit = findItemForPoint(event->position(), &m_xOffsetForDrag);
    // If either handle is untied, both become so, and the playhead can then leave the selection
    // without taking a handle along. This must precede respondToMouseEvent(), which reads the
    // flags.
    if (m_hit == Item::Head && !(m_startTracks && m_endTracks))
        m_startTracks = m_endTracks = false;
    respondToMouseEvent(event, false);
    update();
    if (m_delegate)
        m_delegate->scrubberMouseDown(event);
}

void ScrubberView::mousePressEvent(QMouseEvent* event) {
    press(event, 1);
}

// Qt sends this in place of the second press, so the count of 2 is still there when the second
// release looks for a double click.
void ScrubberView::mouseDoubleClickEvent(QMouseEvent* event) {
    press(event, 2);
}

void ScrubberView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & (Qt::LeftButton | Qt::RightButton)))
        return;
    m_didDrag = true;
    respondToMouseEvent(event, true);
    update();
    if (m_delegate)
        m_delegate->scrubberMouseDrag(event);
}

void ScrubberView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_delegate)
        m_delegate->scrubberMouseUp(event);
    // After a drag, a handle resting exactly on the playhead is tied to it again. A range squeezed
    // to nothing elsewhere is no selection: the playhead is asked to go there and both handles are
    // tied.
    if (m_didDrag) {
        if (m_end == m_current)
            m_endTracks = true;
        if (m_start == m_current)
            m_startTracks = true;
        if (m_start == m_end && m_start != m_current) {
            indirectlySetCurrentValue(m_start);
            m_startTracks = m_endTracks = true;
        }
    } else if (m_hit == Item::End) {
        if (!m_endTracks) {
            setCurrentValue(m_end);
            m_endTracks = true;
            indirectlySetCurrentValue(m_end);
        }
    } else if (m_hit == Item::Start) {
        if (!m_startTracks) {
            setCurrentValue(m_start);
            m_startTracks = true;
            indirectlySetCurrentValue(m_start);
        }
    } else if (m_clickCount == 2 && m_hit == Item::Head) {
        if (m_delegate)
            m_delegate->scrubberCancel(event);
    }
    m_xOffsetForDrag = 0;
    update();
}

void ScrubberView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    const QRectF span = internalSpan();
    const QRectF bar = band();
    QColor faded = theme.textColor();
    faded.setAlphaF(0.5f);
    painter.fillRect(QRectF(span.left(), bar.top(), span.width(), bar.height()), faded);
    const double start = positionForValue(m_start), end = positionForValue(m_end);
    // Painted over the faded bar, so the part before the selection shows at full strength.
    painter.fillRect(QRectF(span.left(), bar.top(), start - span.left(), bar.height()),
                     theme.textColor());
    if (m_start != m_end)
        painter.fillRect(QRectF(start, bar.top(), end - start, bar.height()),
                         theme.vistrelBlueColor());
    // Marks are 2 points wide and centred on their time: one at x 58 covers 57 to 59.
    if (m_cutHistory)
        for (double mark : *m_cutHistory)
            painter.fillRect(QRectF(positionForValue(mark) - 1, 0, 2, bar.height()),
                             QColor(255, 190, 59));
    const qreal ratio = devicePixelRatioF();
    // Back to front: the end handle, the start handle, the playhead.
    if (m_allowSelection) {
        painter.drawImage(itemRect(Item::End).topLeft(),
                          PlaybackHUDArtwork::image(kEnd, theme.textColor(), ratio));
        painter.drawImage(itemRect(Item::Start).topLeft(),
                          PlaybackHUDArtwork::image(kStart, theme.textColor(), ratio));
    }
    painter.drawImage(itemRect(Item::Head).topLeft(),
                      PlaybackHUDArtwork::image(kHead, theme.vistrelBlueColor(), ratio));
}
