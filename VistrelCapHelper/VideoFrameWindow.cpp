/*
 * Draws a thin orange outline around a recorded rectangle with separate top-level windows. The
 * constructor computes a y-up frame for each position and creates the pieces hidden; showWindows
 * maps those that have a line. Each piece masks itself to that line and paints the same rectangle,
 * so lineRect decides both shape and drawing.
 */
#include "VistrelCapHelper/VideoFrameWindow.h"

#include "Platform/Desktop/Screens.h"

#include <QPainter>
#include <QRegion>

namespace {

// Side and top values by position, row by row from the top left.
constexpr int kSides[9] = {-1, 0, 1, -1, 0, 1, -1, 0, 1};
constexpr int kTops[9] = {1, 1, 1, 0, 0, 0, -1, -1, -1};

const QColor kOrange(255, 128, 0);

} // namespace

// The position indexes both tables unchecked, so it must be 0 to 8.
VideoFrameView::VideoFrameView(int position, const QRectF& frame)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput |
                           Qt::WindowDoesNotAcceptFocus),
      m_position(position), m_side(kSides[position]), m_top(kTops[position]), m_frame(frame) {
    setObjectName(QStringLiteral("VideoFrameView%1").arg(position));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Only the window geometry is converted to Qt's y-down coordinates; m_frame stays y-up, which
    // lineRect can ignore because it reads just the width and height.
    setGeometry(Platform::Screens::toQt(frame).toRect());
    const QRect line = lineRect();
    if (!line.isEmpty())
        setMask(QRegion(line));
}

// For a recording at (100, 100) sized 400 x 300, the left piece is 30 x 300 and its line is (29,
// 0, 1, 300), the column next to the recording.
QRect VideoFrameView::lineRect() const {
    const int w = int(m_frame.width());
    const int h = int(m_frame.height());
    // The edge that touches the recorded rectangle: the bottom of the top piece, the right of
    // the left piece, the left of the right piece, the top of the bottom piece.
    if (m_side == 0 && m_top == 1)
        return QRect(0, h - 1, w, 1);
    if (m_side == 0 && m_top == -1)
        return QRect(0, 0, w, 1);
    if (m_top == 0 && m_side == -1)
        return QRect(w - 1, 0, 1, h);
    if (m_top == 0 && m_side == 1)
        return QRect(0, 0, 1, h);
    return {};
}

void VideoFrameView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(lineRect(), kOrange);
}

// Y grows upward, so the top row starts at r.y() + r.height() and the bottom row at r.y() - b.
QRectF VideoFrameWindow::frameForPosition(int position, const QRectF& r) {
    const double b = kBand;
    switch (position) {
    case 0:
        return QRectF(r.x() - b, r.y() + r.height(), b, b);
    case 1:
        return QRectF(r.x(), r.y() + r.height(), r.width(), b);
    case 2:
        return QRectF(r.x() + r.width(), r.y() + r.height(), b, b);
    case 3:
        return QRectF(r.x() - b, r.y(), b, r.height());
    case 5:
        return QRectF(r.x() + r.width(), r.y(), b, r.height());
    case 6:
        return QRectF(r.x() - b, r.y() - b, b, b);
    case 7:
        return QRectF(r.x(), r.y() - b, r.width(), b);
    case 8:
        return QRectF(r.x() + r.width(), r.y() - b, b, b);
    default:
        return {};
    }
}

VideoFrameWindow::VideoFrameWindow(const QRectF& recorded) : m_recorded(recorded) {
    // Skipping the centre shifts the list: index 4 holds position 5.
    for (int position = 0; position < 9; ++position)
        if (position != 4)
            m_pieces << new VideoFrameView(position, frameForPosition(position, recorded));
}

// The pieces have no Qt parent, so they must be deleted here.
VideoFrameWindow::~VideoFrameWindow() {
    qDeleteAll(m_pieces);
}

void VideoFrameWindow::showWindows() {
    for (VideoFrameView* piece : m_pieces) {
        // A corner has no line: with nothing to draw it stays unmapped.
        if (piece->lineRect().isEmpty())
            continue;
        piece->show();
        piece->raise();
    }
}

// Hiding keeps the pieces alive, so showWindows can map them again.
void VideoFrameWindow::closeWindows() {
    for (VideoFrameView* piece : m_pieces)
        piece->hide();
}

QRectF VideoFrameWindow::windowFrame() const {
    return QRectF(m_recorded.x() - kBand, m_recorded.y() - kBand, m_recorded.width() + 2 * kBand,
                  m_recorded.height() + 2 * kBand);
}
