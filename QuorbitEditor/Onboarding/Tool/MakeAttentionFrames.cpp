// Draws the hint orb's 42 frames, "attention_000.png" … "attention_041.png", into a folder: a
// blue dot with two rings swelling out of it and fading, half a cycle apart, at twice the
// orb's 52-point size.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
    // Exit codes: 2 for a wrong call, 1 when the folder or a frame cannot be written, 0 once all
    // frames are saved.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-attention-frames <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    constexpr int kFrames = 42;
    constexpr int kSize = 104;
    const QColor blue(64, 111, 225);
    for (int frame = 0; frame < kFrames; ++frame) {
        QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels until it is filled.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(kSize / 2.0, kSize / 2.0);
        for (double offset : {0.0, 0.5}) {
            // Dividing by 42, not 41, lets frame 0 follow frame 41 without a repeated picture.
            // Frame 30 with offset 0.5 gives 1.214, wrapped to 0.214 below.
            double phase = double(frame) / kFrames + offset;
            phase -= int(phase);
            QColor ring = blue;
            ring.setAlphaF(float(0.85 * (1.0 - phase)));
            painter.setPen(QPen(ring, 5.0 - 3.0 * phase));
            painter.setBrush(Qt::NoBrush);
            // The radius runs from 16 towards 48 while the pen thins from 5 to 2, so the ring
            // stays within the 52 pixels from centre to edge.
            const double radius = 16.0 + 32.0 * phase;
            painter.drawEllipse(QPointF(0, 0), radius, radius);
        }
        // Drawn last, so the dot covers the inner edge of a ring that has just started.
        painter.setPen(QPen(Qt::white, 3));
        painter.setBrush(blue);
        painter.drawEllipse(QPointF(0, 0), 14.0, 14.0);
        painter.end();
        const QString name = QStringLiteral("attention_%1.png").arg(frame, 3, 10, QLatin1Char('0'));
        if (!image.save(QDir(folder).filePath(name))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            return 1;
        }
    }
    return 0;
}
