/*
 * Paints one picker cell in y-up coordinates. A selected cell gets a fill and an upright check
 * mark; an unselected one erases its area instead, so the result depends on the order in which
 * overlapping cells are drawn. Either way the outline is stroked last.
 */
#include "Common/VistrelCommon/Controls/ShadowPickerBezierPart.h"

#include "Libraries/KorvaneKit/KRKImage.h"

#include <QLinearGradient>
#include <QPainter>

QImage ShadowPickerBezierPart::enabledImage() {
    // Loaded at the first call and kept for the rest of the process.
    static const QImage image =
        KRKImage::themedImageWithName(QStringLiteral("editor-shadowControlCheck"));
    return image;
}

QColor ShadowPickerBezierPart::enabledGradientColor() {
    return QColor::fromRgbF(64 / 255.0, 111 / 255.0, 225 / 255.0, 1.0);
}

QColor ShadowPickerBezierPart::disabledGradientColor() {
    return QColor::fromRgbF(169 / 255.0, 169 / 255.0, 169 / 255.0, 0.5);
}

void ShadowPickerBezierPart::drawEnabled(QPainter& painter, bool enabled) const {
    painter.save();
    const QColor stroke = enabled ? QColor::fromRgbF(0.749, 0.761, 0.788, 1.0)
                                  : QColor::fromRgbF(0.555, 0.555, 0.555, 1.0);
    if (isSelected) {
        // A gradient from one colour to the same colour, at 270 degrees.
        const QRectF box = path.boundingRect();
        QLinearGradient gradient(box.center().x(), box.bottom(), box.center().x(), box.top());
        const QColor fill = enabled ? enabledGradientColor() : disabledGradientColor();
        gradient.setColorAt(0, fill);
        gradient.setColorAt(1, fill);
        painter.fillPath(path, gradient);
        const QImage check = enabledImage();
        if (!check.isNull()) {
            // The painter is y-up; the image is drawn upright.
            const QRectF target = enabledImageRect.adjusted(3, 3, -3, -3);
            painter.save();
            // Moves the origin to the larger y edge and flips the axis: for a target from y 23 to
            // 43, the image's first row lands at 43, which is the top in y-up coordinates.
            painter.translate(target.left(), target.bottom());
            painter.scale(1, -1);
            painter.drawImage(QRectF(0, 0, target.width(), target.height()), check);
            painter.restore();
        }
    } else {
        // Clear mode removes the pixels already on the device, so the painter should target a
        // separate layer with an alpha channel. Drawn straight onto the view, it would also wipe
        // the background.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillPath(path, Qt::transparent);
        // Without this reset the outline below would erase as well instead of being drawn.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    painter.setPen(QPen(stroke, 1));
    painter.drawPath(path);
    painter.restore();
}
