/*
 * Helpers that build two-point controls for the geometry tests and compare Qt points and
 * rectangles within a tolerance. The comparisons return an AssertionResult, so a failed
 * EXPECT_TRUE shows both values, and the printers do the same for EXPECT_EQ.
 */
#pragma once

#include "QuorbitEditor/CanvasGeometry/ResizableKnobControl.h"

#include <QPointF>
#include <QRectF>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// GoogleTest finds this by argument-dependent lookup, so it must share a namespace with QPointF;
// otherwise failures print raw bytes.
inline void PrintTo(const QPointF& p, std::ostream* out) {
    *out << '(' << p.x() << ", " << p.y() << ')';
}
inline void PrintTo(const QRectF& r, std::ostream* out) {
    *out << '(' << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ')';
}

// The order is kept: first becomes points()[0], even when it lies above or to the right of second.
inline std::shared_ptr<ResizableKnobControl> makeControl(QPointF first, QPointF second) {
    return std::make_shared<ResizableKnobControl>(QList<QPointF>{first, second});
}

// Spans x0..x1 on the x axis and y0..y1 on the y axis.
inline std::shared_ptr<ResizableKnobControl> makeBox(double x0, double x1, double y0 = 0,
                                                     double y1 = 20) {
    return makeControl(QPointF(x0, y0), QPointF(x1, y1));
}

inline ::testing::AssertionResult near(const QPointF& actual, const QPointF& expected,
                                       double tolerance = 1e-9) {
    // A NaN coordinate makes its comparison false, so it ends as a failure and cannot slip
    // through.
    if (std::abs(actual.x() - expected.x()) <= tolerance &&
        std::abs(actual.y() - expected.y()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x() << ", " << actual.y() << ") is not ("
                                         << expected.x() << ", " << expected.y() << ")";
}

inline ::testing::AssertionResult near(const QRectF& actual, const QRectF& expected,
                                       double tolerance = 1e-9) {
    // Width and height are wrapped in points to reuse the overload above, so the tolerance applies
    // to the size and not to the far edges.
    if (near(actual.topLeft(), expected.topLeft(), tolerance) &&
        near(QPointF(actual.width(), actual.height()), QPointF(expected.width(), expected.height()),
             tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.x() << ", " << actual.y() << ", " << actual.width() << ", "
           << actual.height() << ") is not (" << expected.x() << ", " << expected.y() << ", "
           << expected.width() << ", " << expected.height() << ")";
}
