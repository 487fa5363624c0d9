/*
 * Draws small vector pictures with QPainter, choosing both the canvas size and the shapes by
 * comparing the name with fixed strings. image() asks pointSize() for the canvas, sets up an
 * antialiased painter with a tinted brush and no pen, and then runs the one branch that matches
 * the name. The branches work in points from the top left corner, whatever the pixel ratio.
 * Nothing is cached, so each call with a known name paints a new image.
 */
#include "QuorbitEditor/Video/PlaybackHUDArtwork.h"

#include <QPainter>
#include <QPainterPath>

namespace PlaybackHUDArtwork {

// A name without a size of its own gets 24 by 24, and so does an unknown one; it is the last
// branch of image() that turns unknown names away.
QSize pointSize(const QString& name) {
    if (name == QLatin1String("PlaybackHUD_Playhead"))
        return {11, 22};
    if (name == QLatin1String("PlaybackHUD_SelectionStart") ||
        name == QLatin1String("PlaybackHUD_SelectionEnd"))
        return {8, 22};
    if (name == QLatin1String("PlaybackHUD_cutting_button_bg"))
        return {120, 30};
    return {24, 24};
}

QImage image(const QString& name, const QColor& tint, qreal devicePixelRatio) {
    const QSize points = pointSize(name);
    QImage picture(points * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is made, so that the branches can draw in points. At ratio 2 the
    // playhead has 22 by 44 pixels but is still drawn as 11 by 22.
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    const qreal w = points.width(), h = points.height();
    auto polygon = [&](std::initializer_list<QPointF> corners) {
        painter.drawPolygon(QPolygonF(corners));
    };
    if (name == QLatin1String("PlaybackHUD_Play_Enabled"))
        polygon({{7, 5}, {19, 12}, {7, 19}});
    else if (name == QLatin1String("PlaybackHUD_Pause_Enabled")) {
        painter.drawRect(QRectF(7, 5, 4, 14));
        painter.drawRect(QRectF(13, 5, 4, 14));
    } else if (name == QLatin1String("PlaybackHUD_PreviousFrame_Enabled")) {
        painter.drawRect(QRectF(6, 6, 2, 12));
        polygon({{18, 6}, {9, 12}, {18, 18}});
    } else if (name == QLatin1String("PlaybackHUD_NextFrame_Enabled")) {
        painter.drawRect(QRectF(16, 6, 2, 12));
        polygon({{6, 6}, {15, 12}, {6, 18}});
    } else if (name == QLatin1String("PlaybackHUD_GIFOutput") ||
               name == QLatin1String("PlaybackHUD_PNGOutput")) {
        // The frame and the letters need a pen, which was switched off above; the brush is dropped
        // so that the frame stays hollow.
        painter.setPen(QPen(tint, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(1.5, 5.5, 21, 13), 2, 2);
        QFont font = painter.font();
        font.setPixelSize(8);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(QRectF(1, 5, 22, 14), Qt::AlignCenter,
                         name.contains(QLatin1String("GIF")) ? QStringLiteral("GIF")
                                                             : QStringLiteral("PNG"));
    } else if (name == QLatin1String("PlaybackHUD_Audio_Level0") ||
               name == QLatin1String("PlaybackHUD_Audio_Level100")) {
        polygon({{4, 9}, {8, 9}, {13, 5}, {13, 19}, {8, 15}, {4, 15}});
        if (name.endsWith(QLatin1String("100"))) {
            painter.setPen(QPen(tint, 1.5));
            painter.setBrush(Qt::NoBrush);
            // Angles count sixteenths of a degree from three o'clock, so this runs from -60 to 60
            // degrees and the wave bulges to the right, away from the speaker.
            painter.drawArc(QRectF(11, 8, 6, 8), -60 * 16, 120 * 16);
            painter.drawArc(QRectF(11, 5, 10, 14), -60 * 16, 120 * 16);
        }
    } else if (name == QLatin1String("PlaybackHUD_Playhead")) {
        // A knob on a thin line: only these pixels take the mouse.
        polygon({{0, 0}, {w, 0}, {w, 5}, {w / 2, 9}, {0, 5}});
        // With w = 11 and h = 22 the line covers x 4.5 to 6.5 and y 8 to 22, overlapping the
        // knob's tip at y 9 so that the two join. ScrubberView tests clicks against this picture's
        // alpha, so a new shape also changes where the playhead can be grabbed.
        painter.drawRect(QRectF(w / 2 - 1, 8, 2, h - 8));
    } else if (name == QLatin1String("PlaybackHUD_SelectionStart")) {
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, w, h), 2, 2);
        painter.drawPath(path);
        painter.fillRect(QRectF(w / 2 - 0.5, 6, 1, h - 12), QColor(255, 255, 255, 160));
    } else if (name == QLatin1String("PlaybackHUD_SelectionEnd")) {
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, w, h), 2, 2);
        painter.drawPath(path);
        painter.fillRect(QRectF(w / 2 - 0.5, 6, 1, h - 12), QColor(255, 255, 255, 160));
    } else if (name == QLatin1String("PlaybackHUD_cutting_button_bg")) {
        painter.drawRoundedRect(QRectF(0, 0, w, h - 6), 4, 4);
        // The body is 24 points high and the pointer fills the last 6: x 54 to 66, with its tip at
        // (60, 30).
        polygon({{w / 2 - 6, h - 6}, {w / 2, h}, {w / 2 + 6, h - 6}});
    } else
        return {};
    return picture;
}

} // namespace PlaybackHUDArtwork
