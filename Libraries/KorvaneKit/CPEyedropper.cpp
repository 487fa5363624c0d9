/*
 * Lets the user pick a colour from frozen pictures of the screens. showEyedropperWithDelegate
 * fills m_grabs, then opens one overlay per usable grab; the overlays turn mouse and keyboard
 * input into pointerMoved and picked, and the colours passed to the delegate are looked up in
 * m_grabs. A pick does not end the session while a delegate is set: closeMagnifiers does, and it
 * forgets the delegate first.
 */
#include "Libraries/KorvaneKit/CPEyedropper.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace {

// One screen's window: the frozen grab, and the magnifier around the pointer.
class EyedropperOverlay : public QWidget {
public:
    EyedropperOverlay(CPEyedropper* owner, const QRect& geometry, const QImage& grab)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::BypassWindowManagerHint),
          m_owner(owner), m_grab(grab) {
        // Closing deletes the window, which is why the owner keeps QPointers and tests each before
        // use.
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QObject::tr("Pick a Colour"));
        setObjectName(QStringLiteral("CPEyedropperOverlay"));
        setMouseTracking(true);
        setCursor(Qt::CrossCursor);
        setGeometry(geometry);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(rect(), m_grab);
        if (!m_pointer)
            return;
        const QPoint local = *m_pointer;
        const QPoint pixel = devicePixel(local);
        const int n = CPEyedropper::kMagnifiedPixels;
        const int side = n * CPEyedropper::kMagnification;
        // Below right of the pointer, flipped to the other side near an edge.
        QRect loupe(local + QPoint(24, 24), QSize(side, side));
        // The magnifier is 110 wide, so its right edge is 133 past the pointer: in a window 1920
        // wide, x = 1800 gives 1933, and the square moves left to end at 1776.
        if (loupe.right() > width())
            loupe.moveRight(local.x() - 24);
        if (loupe.bottom() > height())
            loupe.moveBottom(local.y() - 24);
        const QRect source(pixel - QPoint(n / 2, n / 2), QSize(n, n));
        painter.fillRect(loupe, Qt::black);
        painter.drawImage(loupe, m_grab.copy(source));
        painter.setPen(QPen(Qt::white, 1));
        const int k = CPEyedropper::kMagnification;
        // Integer halves: 11 / 2 * 10 = 50, so the frame marks the sixth cell of the sixth row,
        // where the pointer's own pixel lands.
        const QRect centre(loupe.topLeft() + QPoint(n / 2 * k, n / 2 * k), QSize(k, k));
        painter.drawRect(centre.adjusted(0, 0, -1, -1));
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(loupe.adjusted(0, 0, -1, -1));
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        m_pointer = event->position().toPoint();
        update();
        m_owner->pointerMoved(event->globalPosition().toPoint());
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            m_owner->picked(m_owner->colorAtGlobalPoint(event->globalPosition().toPoint()));
        else
            m_owner->picked(std::nullopt);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape)
            m_owner->picked(std::nullopt);
        else
            QWidget::keyPressEvent(event);
    }

private:
    // Scales by the sizes of grab and window rather than by a stated pixel ratio: with a grab 3840
    // wide in a window 1920 wide, x = 100 becomes 200.
    QPoint devicePixel(const QPoint& local) const {
        const double sx = width() > 0 ? double(m_grab.width()) / width() : 1;
        const double sy = height() > 0 ? double(m_grab.height()) / height() : 1;
        return QPoint(int(local.x() * sx), int(local.y() * sy));
    }

    CPEyedropper* m_owner;
    QImage m_grab;
    std::optional<QPoint> m_pointer;
};

} // namespace

CPEyedropper::CPEyedropper(QObject* parent) : QObject(parent) {}

CPEyedropper::~CPEyedropper() {
    closeMagnifiers();
}

void CPEyedropper::showEyedropperWithDelegate(CPEyedropperDelegate* delegate) {
    // Must precede the assignment below, because it resets m_delegate.
    closeMagnifiers();
    m_delegate = delegate;
    m_grabs.clear();
    // Every screen is grabbed before any window covers one.
    for (QScreen* screen : QGuiApplication::screens())
        m_grabs.append({screen->geometry(), screen->grabWindow(0).toImage()});
    for (const Grab& grab : m_grabs) {
        if (grab.image.isNull())
            continue;
        auto* overlay = new EyedropperOverlay(this, grab.geometry, grab.image);
        m_overlays.append(overlay);
        overlay->show();
        overlay->raise();
        overlay->activateWindow();
        // Lets Escape arrive without a click first; only one widget holds the keyboard grab, so
        // with several screens the last window opened has it.
        overlay->grabKeyboard();
    }
}

void CPEyedropper::closeMagnifiers() {
    m_delegate = nullptr;
    // The list is emptied before any window closes, so isShowing() is already false in whatever
    // the closing sets off. m_grabs stays, and colorAtGlobalPoint keeps answering from it until
    // the next showing.
    const auto overlays = m_overlays;
    m_overlays.clear();
    for (const QPointer<QWidget>& overlay : overlays)
        if (overlay) {
            overlay->releaseKeyboard();
            overlay->close();
        }
}

QList<QWidget*> CPEyedropper::overlays() const {
    QList<QWidget*> list;
    for (const QPointer<QWidget>& overlay : m_overlays)
        if (overlay)
            list.append(overlay);
    return list;
}

std::optional<QColor> CPEyedropper::colorAtGlobalPoint(const QPoint& point) const {
    for (const Grab& grab : m_grabs) {
        if (!grab.geometry.contains(point) || grab.image.isNull())
            continue;
        // contains() guarantees a non-zero size to divide by. On a screen starting at x = 1920
        // with scale 2, global 2020 is local 100 and image column 200.
        const QPoint local = point - grab.geometry.topLeft();
        const double sx = double(grab.image.width()) / grab.geometry.width();
        const double sy = double(grab.image.height()) / grab.geometry.height();
        const QPoint pixel(qBound(0, int(local.x() * sx), grab.image.width() - 1),
                           qBound(0, int(local.y() * sy), grab.image.height() - 1));
        QColor colour = grab.image.pixelColor(pixel);
        colour.setAlpha(255); // the screen is opaque
        return colour;
    }
    return std::nullopt;
}

void CPEyedropper::pointerMoved(const QPoint& global) {
    if (m_delegate)
        m_delegate->magnifierColorPolled(colorAtGlobalPoint(global));
}

void CPEyedropper::picked(const std::optional<QColor>& color) {
    // The delegate usually closes the picker from inside the callback.
    if (CPEyedropperDelegate* delegate = m_delegate)
        delegate->magnifierColorSelected(color);
    else
        closeMagnifiers();
}
