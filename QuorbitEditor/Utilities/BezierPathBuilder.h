#pragma once

#include "Platform/Graphics/BezierPath.h"

#include <QImage>
#include <QPointF>

// Outlines from masks and moves of paths, for the selection and cut-out tools.
class BezierPathBuilder {
public:
    BezierPathBuilder() = delete;

    // The outline the path builder traces from the mask, moved up by one point.
    static Platform::BezierPath pathFromMask(const QImage& mask);
    // A copy of the path moved so that its bounds start at the point.
    static Platform::BezierPath translatedPathToBounds(const Platform::BezierPath& path,
                                                       const QPointF& origin);
};
