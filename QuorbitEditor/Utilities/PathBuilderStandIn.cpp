/*
 * Thresholds a mask into a padded byte buffer in the constructor and turns that buffer into an
 * outline on request. The outline reads pixels through isSet, which answers false for coordinates
 * in the row padding.
 */
#include "QuorbitEditor/Utilities/PathBuilderStandIn.h"

#include "Platform/Core/Limits.h"

#include <QRegion>

PathBuilderStandIn::PathBuilderStandIn(const QImage& mask) {
    // A refused mask leaves both sizes 0, so isSet answers false everywhere and path finds no
    // pixels.
    if (mask.isNull() || !Platform::Limits::imageSizeAllowed(mask.width(), mask.height()))
        return;
    const QImage grey = mask.convertToFormat(QImage::Format_Grayscale8);
    m_width = grey.width();
    m_height = grey.height();
    // Rounds up to a multiple of 16: width 16 stays 16, width 17 becomes 32.
    m_bytesPerRow = (m_width + 15) / 16 * 16;
    m_buffer = QByteArray(qsizetype(m_bytesPerRow) * m_height, '\0');
    for (int y = 0; y < m_height; ++y) {
        const uchar* row = grey.constScanLine(y);
        char* out = m_buffer.data() + qsizetype(y) * m_bytesPerRow;
        for (int x = 0; x < m_width; ++x)
            out[x] = row[x] >= 128 ? char(0xff) : 0;
    }
}

bool PathBuilderStandIn::isSet(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return false;
    return m_buffer.at(qsizetype(y) * m_bytesPerRow + x) != 0;
}

Platform::BezierPath PathBuilderStandIn::path() const {
    QRegion region;
    for (int y = 0; y < m_height; ++y) {
        int x = 0;
        while (x < m_width) {
            if (!isSet(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < m_width && isSet(x, y))
                ++x;
            region += QRect(start, y, x - start, 1);
        }
    }
    QPainterPath outline;
    outline.addRegion(region);
    // Simplifying merges the region's rectangles, so edges shared by neighbouring rows do not stay
    // in the outline.
    return Platform::BezierPath(outline.simplified());
}
