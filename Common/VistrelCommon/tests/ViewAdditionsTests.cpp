/*
 * Checks that the conversions between points and backing pixels follow the scale of the widget's
 * window, and fall back to a factor of 1 for a null widget or one whose window has not been shown
 * yet.
 */
#include "Common/VistrelCommon/Controls/ViewAdditions.h"
#include "PathTestSupport.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace ViewAdditions;

// This program runs with QT_SCALE_FACTOR=2: a shown window has two pixels per point.
TEST(ViewAdditions, ConvertsThroughTheWindowsScale) {
    // Declared before the child so that the child is destroyed first and leaves its parent;
    // otherwise the window would delete an object on the stack.
    QWidget window;
    window.resize(100, 80);
    QWidget child(&window);
    EXPECT_EQ(backingScaleFactor_SI(&child), 1) << "not in a window yet";
    EXPECT_EQ(backingScaleFactor_SI(nullptr), 1);
    EXPECT_EQ(convertRectToBacking_SI(&child, QRectF(1, 2, 3, 4)), QRectF(1, 2, 3, 4));

    // Showing creates the native window, from which point the same child converts at 2.
    window.show();
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_EQ(backingScaleFactor_SI(&child), 2);
    EXPECT_EQ(convertRectToBacking_SI(&child, QRectF(1, 2, 3, 4)), QRectF(2, 4, 6, 8));
    EXPECT_EQ(convertRectFromBacking_SI(&child, QRectF(2, 4, 6, 8)), QRectF(1, 2, 3, 4));
    EXPECT_EQ(convertPointToBacking_SI(&child, QPointF(-1.5, 3)), QPointF(-3, 6));
    EXPECT_EQ(convertPointFromBacking_SI(&child, QPointF(-3, 6)), QPointF(-1.5, 3));
    EXPECT_EQ(convertSizeToBacking_SI(&child, QSizeF(5, 7)), QSizeF(10, 14));
    EXPECT_EQ(convertSizeFromBacking_SI(&child, QSizeF(10, 14)), QSizeF(5, 7));
    EXPECT_EQ(convertRectsFromBacking_SI(&child, {QRectF(0, 0, 2, 2), QRectF(4, 4, 8, 8)}),
              (QVector<QRectF>{QRectF(0, 0, 1, 1), QRectF(2, 2, 4, 4)}));
    EXPECT_EQ(toScaleTransform(&child).m11(), 2);
    EXPECT_EQ(fromScaleTransform(&child).m22(), 0.5);
}
