#pragma once

#include <QRectF>
#include <QString>

// One frame's part and where it goes in a stitched picture. Destination rectangles have their
// origin at the bottom left of the whole picture with y pointing up (a frame taken at the top
// of the content lies at y = height − frame height); source rectangles are in the frame's
// pixels from its top left. An empty destination means "no position known".
struct Placement {
    QRectF sourceRect;
    QRectF destinationRect;

    bool operator==(const Placement& other) const = default;
    QString description() const {
        const auto text = [](const QRectF& r) {
            return QStringLiteral("{{%1, %2}, {%3, %4}}")
                .arg(r.x())
                .arg(r.y())
                .arg(r.width())
                .arg(r.height());
        };
        return QStringLiteral("source Rect - %1   Destination Rect - %2")
            .arg(text(sourceRect), text(destinationRect));
    }
};
