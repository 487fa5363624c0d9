#include "Platform/Desktop/PoofAnimation.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <cmath>

namespace Platform {

namespace {

// The cloud at one step of the animation, 0 at the start, 1 at the end: five puffs around
// the centre that move outwards and shrink.
QPainterPath cloudAt(double t) {
    const double half = PoofAnimation::kSize / 2.0;
    QPainterPath cloud;
    const double spread = 4 + 10 * t;
    const double radius = std::max(1.0, 9 * (1 - t) + 2);
    for (int i = 0; i < 5; ++i) {
        const double angle = (i * 72.0 - 90.0) * M_PI / 180.0;
        cloud.addEllipse(QPointF(half + spread * std::cos(angle), half + spread * std::sin(angle)),
                         radius, radius);
    }
    cloud.addEllipse(QPointF(half, half), radius * 0.8, radius * 0.8);
    return cloud.simplified();
}

// Drawn shaped rather than translucent: a desktop without a compositor shows it too.
class PoofWindow final : public QWidget {
public:
    PoofWindow()
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                               Qt::X11BypassWindowManagerHint) {
        setObjectName(QLatin1String(PoofAnimation::kObjectName));
        setWindowTitle(QLatin1String(PoofAnimation::kObjectName));
        setAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFixedSize(PoofAnimation::kSize, PoofAnimation::kSize);
        m_timer.setInterval(PoofAnimation::kFrameMs);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { step(); });
        applyFrame();
    }
    void start() {
        show();
        raise();
        m_timer.start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double t = double(m_frame) / PoofAnimation::kFrames;
        painter.fillRect(rect(), QColor(120, 120, 120));
        painter.fillPath(cloudAt(t), QColor(235, 235, 235));
    }

private:
    void applyFrame() {
        const double t = double(m_frame) / PoofAnimation::kFrames;
        setMask(QRegion(cloudAt(t).toFillPolygon().toPolygon()));
        update();
    }
    void step() {
        if (++m_frame >= PoofAnimation::kFrames) {
            m_timer.stop();
            close();
            return;
        }
        applyFrame();
    }

    QTimer m_timer;
    int m_frame = 0;
};

} // namespace

void PoofAnimation::show(const QPoint& globalPoint) {
    auto* window = new PoofWindow();
    window->move(globalPoint - QPoint(kSize / 2, kSize / 2));
    window->start();
}

} // namespace Platform
