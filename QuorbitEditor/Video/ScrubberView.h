#pragma once

#include <QImage>
#include <QPointer>
#include <QVariantMap>
#include <QVector>
#include <QWidget>

#include <optional>

class QMouseEvent;

// What the scrubber asks of the controller: it never moves the playhead itself.
class VideoControllerDelegateProtocol {
public:
    virtual ~VideoControllerDelegateProtocol() = default;
    // The playhead should move to `seconds`.
    virtual void scrubberValueChanged(double seconds) = 0;
    virtual void scrubberMouseDown(QMouseEvent* event) = 0;
    virtual void scrubberMouseDrag(QMouseEvent* event) = 0;
    virtual void scrubberMouseUp(QMouseEvent* event) = 0;
    // A double click on the playhead or the bar.
    virtual void scrubberCancel(QMouseEvent* event) = 0;
};

// The time bar under the video: the playhead, the start and end handles of the range about to
// be cut, and a mark where each earlier cut joined the video. Values are seconds from 0 to the
// maximum (the duration). Two tracking flags tie the handles to the playhead; both set means
// nothing is selected. The whole state reads and restores as one dictionary.
class ScrubberView : public QWidget {
public:
    static constexpr double kSnapDistance = 5; // points, strictly less snaps
    static constexpr int kHeight = 22;
    enum class Item { None, Head, Start, End };

    explicit ScrubberView(QWidget* parent = nullptr);

    void setVideoControllerDelegate(VideoControllerDelegateProtocol* delegate) {
        m_delegate = delegate;
    }

    double minValue() const { return m_min; }
    double maxValue() const { return m_max; }
    double currentValue() const { return m_current; }
    double startValue() const { return m_start; }
    double endValue() const { return m_end; }
    bool startTracksPlayhead() const { return m_startTracks; }
    bool endTracksPlayhead() const { return m_endTracks; }
    // None when there is no cut history (the null object of the state).
    const std::optional<QVector<double>>& cutHistory() const { return m_cutHistory; }
    bool allowSelection() const { return m_allowSelection; }

    void resetWithMax(double maximum);
    void setCurrentValue(double value);
    void setStartValue(double value);
    void setEndValue(double value);
    void cancelRangeSelection();
    void setAllowSelection(bool allow);
    void setCutHistory(std::optional<QVector<double>> history);

    // The eight keys: "minValue", "maxValue", "startTime", "endTime", "currentTime",
    // "cutHistory" (a list, or a null value for none), "startTracksPlayhead", "endTracksPlayhead".
    QVariantMap scrubberState() const;
    // The state after the selection is cut out.
    QVariantMap postScrubberState() const;
    // Missing or mistyped keys leave their value; values outside the range are clamped.
    void setScrubberState(const QVariantMap& state);
    QVector<double> adjustedCutHistory() const;

    double draggingObjectValue() const;
    Item hitItem() const { return m_hit; }
    double positionForValue(double value) const;
    double positionForCurrentValue() const { return positionForValue(m_current); }
    // The handle or playhead under a point (the bar counts as the playhead), and the grab offset.
    Item findItemForPoint(const QPointF& point, double* xOffset) const;
    // The centre of each item, in view coordinates.
    double headCentre() const { return positionForValue(m_current); }
    double startCentre() const { return positionForValue(m_start) - m_startSize.width() / 2.0; }
    double endCentre() const { return positionForValue(m_end) + m_endSize.width() / 2.0; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF internalSpan() const;
    QRectF band() const;
    QRectF itemRect(Item item) const;
    double valueFromPoint(const QPointF& point) const;
    void respondToMouseEvent(QMouseEvent* event, bool drag);
    void setStartValueFromEvent(QMouseEvent* event);
    void setEndValueFromEvent(QMouseEvent* event);
    void adjustCutMarkersToCurrentValue();
    void indirectlySetCurrentValue(double value);
    void press(QMouseEvent* event, int clickCount);

    VideoControllerDelegateProtocol* m_delegate = nullptr;
    double m_min = 0, m_max = 0, m_current = 0, m_start = 0, m_end = 0;
    bool m_startTracks = true, m_endTracks = true;
    std::optional<QVector<double>> m_cutHistory = QVector<double>();
    bool m_allowSelection = true;
    QSize m_headSize, m_startSize, m_endSize; // points
    int m_startOffset = 0, m_endOffset = 0;
    Item m_hit = Item::None;
    bool m_didDrag = false;
    int m_clickCount = 0;
    double m_xOffsetForDrag = 0;
};
