#pragma once

// Where the toolbar's buttons are on the screen, found by their pictures.
#include "QuorbitEditor/App/ToolbarArtwork.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>

#include <cstdlib>

// Where a picture of the toolbar's art shows on the screen: every opaque pixel of it in its
// colour and every empty one in another. The centre, or a null point.
inline QPoint findPicture(const QImage& shot, const QString& name, int size, const QRect& area,
                          const QColor& ink) {
    const auto inInk = [&](QRgb pixel) {
        return std::abs(qRed(pixel) - ink.red()) <= 40 &&
               std::abs(qGreen(pixel) - ink.green()) <= 40 &&
               std::abs(qBlue(pixel) - ink.blue()) <= 40;
    };
    const QImage icon =
        ToolbarArtwork::imageNamed(name, size, ink).convertToFormat(QImage::Format_ARGB32);
    QList<QPoint> opaque;
    QList<QPoint> empty;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) {
            const int alpha = qAlpha(icon.pixel(x, y));
            if (alpha >= 250)
                opaque << QPoint(x, y);
            else if (alpha == 0)
                empty << QPoint(x, y);
        }
    const QRect within = area.intersected(shot.rect());
    for (int y = within.top(); y + size <= within.bottom(); ++y)
        for (int x = within.left(); x + size <= within.right(); ++x) {
            bool match = true;
            for (const QPoint& p : opaque)
                if (!inInk(shot.pixel(x + p.x(), y + p.y()))) {
                    match = false;
                    break;
                }
            if (!match)
                continue;
            for (const QPoint& p : empty)
                if (inInk(shot.pixel(x + p.x(), y + p.y()))) {
                    match = false;
                    break;
                }
            if (match)
                return QPoint(x + size / 2, y + size / 2);
        }
    return {};
}
