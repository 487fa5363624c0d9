#pragma once

#include <QList>
#include <QRectF>
#include <QWidget>

#include <array>
#include <memory>

// One piece of the band around a recording: it ignores input, and without a compositor only
// its 1-point orange line along the recorded rectangle's edge is drawn (a translucent shadow
// would show black).
class VideoFrameView : public QWidget {
public:
    VideoFrameView(int position, const QRectF& frame);
    int position() const { return m_position; }
    int sideValue() const { return m_side; }
    int topValue() const { return m_top; }
    QRectF pieceFrame() const { return m_frame; }
    // The line inside the piece, in the piece's own (y-down) pixels; empty for a corner.
    QRect lineRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_position;
    int m_side;
    int m_top;
    QRectF m_frame;
};

// The 30-point band of eight click-through pieces around a recorded rectangle (y-up points),
// wholly outside it.
class VideoFrameWindow {
public:
    static constexpr double kBand = 30;

    explicit VideoFrameWindow(const QRectF& recorded);
    ~VideoFrameWindow();

    // The frame of each piece by position (0 to 8 row by row from the top left; 4 has none).
    static QRectF frameForPosition(int position, const QRectF& recorded);
    void showWindows();
    void closeWindows();
    // The band's outer rectangle: (x − 30, y − 30, w + 60, h + 60).
    QRectF windowFrame() const;
    const QList<VideoFrameView*>& pieces() const { return m_pieces; }

private:
    QRectF m_recorded;
    QList<VideoFrameView*> m_pieces;
};
