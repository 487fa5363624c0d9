/*
 * Paints the toolbar icons and the status lights at run time with QPainter. icon looks a name up
 * in a fixed table and has drawIcon paint that row's colour and glyph at several sizes, while orb
 * picks a colour by name and paints a shaded disc. Neither keeps its result, so a repeated call
 * paints anew.
 */
#include "QuorbitEditor/Preferences/PreferenceImages.h"

#include <QPainter>
#include <QPainterPath>

namespace PreferenceImages {

namespace {

struct IconRow {
    const char* name;
    QColor colour;
    const char* glyph;
};

const IconRow kIcons[] = {
    {"GeneralPreferences", QColor(0x6d, 0x75, 0x80), "\u2699"},
    {"Capture", QColor(0xd9, 0x4f, 0x3d), "\u25ce"},
    {"OutputPreferences", QColor(0x2f, 0x8f, 0x4e), "\u21e7"},
    {"KeyboardPreferences", QColor(0x3d, 0x6f, 0xd9), "\u2328"},
    {"AdvancedPreferences", QColor(0x8a, 0x5c, 0xc7), "\u2692"},
};

// Corners and glyph scale with the size: at 32 the corner radius is 7.04 and the glyph's pixel
// size is int(19.84), so 19.
QPixmap drawIcon(const IconRow& row, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(row.colour);
    painter.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size * 0.22, size * 0.22);
    QFont font = painter.font();
    font.setPixelSize(int(size * 0.62));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QString::fromUtf8(row.glyph));
    return pixmap;
}

} // namespace

QIcon icon(const QString& name) {
    for (const IconRow& row : kIcons) {
        if (name != QLatin1String(row.name))
            continue;
        QIcon icon;
        // Each size is painted on its own, so small icons need not be scaled down from a large
        // one.
        for (int size : {16, 24, 32, 48})
            icon.addPixmap(drawIcon(row, size));
        return icon;
    }
    return {};
}

QPixmap orb(const QString& name) {
    QColor colour;
    if (name == QLatin1String("orbGray"))
        colour = QColor(0x9a, 0x9a, 0x9a);
    else if (name == QLatin1String("orbGreen"))
        colour = QColor(0x3c, 0xb3, 0x4a);
    else if (name == QLatin1String("orbRed"))
        colour = QColor(0xd9, 0x3a, 0x2e);
    else if (name == QLatin1String("orbYellow"))
        colour = QColor(0xe8, 0xb9, 0x1c);
    else
        return {};
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The gradient's centre at (5, 5) lies up and left of the disc's centre at (7, 7), so the disc
    // looks lit from that side.
    QRadialGradient gradient(QPointF(5, 5), 8);
    gradient.setColorAt(0, colour.lighter(150));
    gradient.setColorAt(1, colour);
    painter.setBrush(gradient);
    painter.setPen(colour.darker(130));
    painter.drawEllipse(QRectF(1, 1, 12, 12));
    return pixmap;
}

} // namespace PreferenceImages
