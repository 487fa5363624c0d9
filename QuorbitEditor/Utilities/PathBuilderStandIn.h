#pragma once

#include "Platform/Graphics/BezierPath.h"

#include <QByteArray>
#include <QImage>

// Stand-in for the annotation objects' path builder until it is built: copies a mask into an
// 8-bit grey buffer (rows padded to 16 bytes, white where the mask is set) and outlines the
// set area as closed paths of line segments in the mask's pixel coordinates.
class PathBuilderStandIn {
public:
    explicit PathBuilderStandIn(const QImage& mask);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int bytesPerRow() const { return m_bytesPerRow; }
    bool isSet(int x, int y) const;

    Platform::BezierPath path() const;

private:
    int m_width = 0;
    int m_height = 0;
    int m_bytesPerRow = 0;
    QByteArray m_buffer;
};
