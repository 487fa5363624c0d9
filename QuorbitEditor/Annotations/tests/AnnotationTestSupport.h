#pragma once

#include "QuorbitEditor/Annotations/ShapeGraphic.h"

#include <QPointF>
#include <QRectF>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

inline std::shared_ptr<ShapeGraphic> makeGraphic(const QRectF& rect) {
    auto g = std::make_shared<ShapeGraphic>();
    g->updatePointsForRect(rect);
    return g;
}

inline ::testing::AssertionResult rectNear(const QRectF& a, const QRectF& b, double tol = 1e-5) {
    if (std::abs(a.x() - b.x()) <= tol && std::abs(a.y() - b.y()) <= tol &&
        std::abs(a.width() - b.width()) <= tol && std::abs(a.height() - b.height()) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x() << ", " << a.y() << ", " << a.width()
                                         << ", " << a.height() << ") is not (" << b.x() << ", "
                                         << b.y() << ", " << b.width() << ", " << b.height() << ")";
}
