/*
 * Draws path builders into a grid of cells on one image, adds a row of line styles, saves the
 * picture to VISTREL_GALLERY_PNG and then counts the pixels that are not white around each shape.
 * Each shape's rectangle is laid out in y-up space, painted through a flipped painter and stored
 * in image pixels for the later count. The line styles are drawn for viewing only and are not
 * counted.
 */
#include "Common/VistrelCommon/Geometry/BezierPathAdditions.h"
#include "Common/VistrelCommon/Geometry/TextArrowPaths.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

using namespace BezierPathAdditions;
using namespace BezierPathVistrelCommon;
using Platform::BezierPath;

// Every builder drawn once into a PNG in the build tree, for a person to look at; the test
// itself checks that each cell received ink. The model is y-up, so the painter flips once.
TEST(PathGallery, DrawsEveryBuilder) {
    const QPointF cp(0.7, 0.7);
    // Order matters: the position in this list picks the cell and also decides below whether the
    // shape is filled. A new entry before the open lines at the end shifts the index that test
    // relies on.
    const std::vector<std::function<BezierPath(const QRectF&)>> shapes{
        [&](const QRectF& r) { return bezierPathWithRoundedRect(r, cp); },
        [&](const QRectF& r) { return bezierPathWithArrowHeadInRect(r, cp); },
        [](const QRectF& r) { return bezierPathWithArrowHeadInRect(r); },
        [&](const QRectF& r) { return bezierPathWithArrowInRect(r, cp); },
        [&](const QRectF& r) { return bezierPathWithIndentedArrowInRect(r, cp); },
        [&](const QRectF& r) { return bezierPathWithNarrowingArrowInRect(r, cp); },
        [&](const QRectF& r) { return bezierPathWithDoubleEndedArrowInRect(r, cp); },
        [&](const QRectF& r) { return bezierPathWithCurvyArrowInRect(r, cp); },
        [&](const QRectF& r) { return bezierPathWithNoteInRect(r, QPointF(0.8, 0.75)); },
        [](const QRectF& r) { return bezierPathWithPowInRect(r); },
        [](const QRectF& r) { return bezierPathWithCloudInRect(r); },
        [](const QRectF& r) { return bezierPathWithBasicThoughtBubbleInRect(r); },
        [](const QRectF& r) { return bezierPathWithBasicSpeechBubble2InRect(r); },
        [](const QRectF& r) { return bezierPathWithBasicTextArrow1InRect(r); },
        [](const QRectF& r) { return bezierPathWithBasicTextArrow2InRect(r); },
        [](const QRectF& r) { return pathForPolygonStyle(1, r, 12, 12); },
        [](const QRectF& r) {
            // In y-up space r.top() is the smaller y, so it is the lower edge in the picture.
            return bezierPathWithSmoothedLineFromPoints(
                {r.topLeft(), QPointF(r.center().x(), r.bottom()), r.bottomRight() - QPointF(0, 40),
                 QPointF(r.right(), r.top())},
                0.2f);
        },
        [](const QRectF& r) {
            BezierPath p;
            p.moveTo(QPointF(r.left(), r.center().y()));
            waveToPoint(p, QPointF(r.right(), r.center().y() + 20), 10);
            return p;
        },
        [](const QRectF& r) {
            BezierPath p;
            p.moveTo(QPointF(r.left(), r.center().y()));
            sharkToothToPoint(p, QPointF(r.right(), r.center().y() - 20), 12);
            return p;
        },
        [](const QRectF& r) {
            BezierPath p;
            p.moveTo(QPointF(r.left(), r.center().y()));
            tornEdgeToPoint(p, QPointF(r.right(), r.center().y()), 40, 2019);
            return p;
        },
    };
    const int columns = 5, cellW = 180, cellH = 130;
    const int lineRows = 1;
    // Rounds up to whole rows: 20 shapes in 5 columns give 24 / 5 = 4, plus one for the line
    // styles, so the image is 900 x 650.
    const int rows = static_cast<int>((shapes.size() + columns - 1) / columns) + lineRows;
    QImage image(columns * cellW, rows * cellH, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    std::vector<QRect> cells;
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The translation must come before the flip: together they send y to height - y, while the
        // other order would put the drawing outside the image.
        painter.translate(0, image.height());
        painter.scale(1, -1);
        auto cellRect = [&](int index) {
            // Cell 0 at the top left of the picture, which is the top of the y-up space.
            const int col = index % columns, row = index / columns;
            // For cell 0 the rectangle runs from y 545 to 625, which the flip turns into image
            // rows 25 to 105.
            return QRectF(col * cellW + 30, image.height() - (row + 1) * cellH + 25, cellW - 60,
                          cellH - 50);
        };
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            const QRectF r = cellRect(static_cast<int>(i));
            BezierPath path = shapes[i](r);
            path.setLineWidth(2);
            // The two arrow heads and the lines from index 16 on are open paths; a brush would
            // fill them as if they were closed.
            const bool open = i == 1 || i == 2 || i >= 16;
            painter.setBrush(open ? QBrush(Qt::NoBrush) : QBrush(QColor(255, 220, 120)));
            painter.setPen(QPen(QColor(40, 60, 160)));
            fillStroke(path, painter);
            // Converted while the painter's transform is at hand, since the count below works in
            // image pixels.
            cells.push_back(painter.transform().mapRect(r).toAlignedRect());
        }
        // The line styles, none to dash-dot-dot, in the last row.
        const int first = (rows - 1) * columns;
        // Six styles share five columns, so style 4 wraps round to the first cell, beside style
        // -1, which paints nothing.
        for (int style = -1; style <= 4; ++style) {
            const QRectF r = cellRect(first + (style + 1) % columns);
            BezierPath line;
            // Each style sits 12 points further up than the one before; style 4 gets 10 more and
            // lands at 70 of the cell's 80 points.
            const double y = r.top() + (style + 1) * 12 + (style >= 4 ? 10 : 0);
            line.moveTo(QPointF(r.left(), y));
            line.lineTo(QPointF(r.right(), y));
            line.setLineWidth(3);
            setLineStyle(line, style);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(Qt::black));
            fillStroke(line, painter);
        }
    }
    ASSERT_TRUE(image.save(QStringLiteral(VISTREL_GALLERY_PNG)));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        int ink = 0;
        // The margin takes in strokes that run past the rectangle, and the intersection keeps
        // pixel() inside the image.
        const QRect c = cells[i].adjusted(-5, -5, 5, 5).intersected(image.rect());
        for (int y = c.top(); y <= c.bottom(); ++y)
            for (int x = c.left(); x <= c.right(); ++x)
                ink += image.pixel(x, y) != qRgb(255, 255, 255);
        EXPECT_GT(ink, 50) << "cell " << i;
    }
}
