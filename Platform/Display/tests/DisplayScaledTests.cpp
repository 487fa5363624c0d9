// Two 1440 x 1800 monitors at a scale of 2: the screens in points have no hole where Qt
// keeps the native origin of the second screen.
#include "Platform/Desktop/Screens.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace Platform;

namespace {
// Before the test main makes the application.
const bool kScaled = qputenv("QT_SCALE_FACTOR", "2");
} // namespace

TEST(ScaledScreens, FramesAreContiguousPointsAndRegionsDoubleInPixels) {
    ASSERT_TRUE(kScaled);
    ASSERT_EQ(Screens::uniformScale(), 2);
    const QList<ScreenInfo> screens = Screens::all();
    ASSERT_EQ(screens.size(), 2);
    EXPECT_EQ(screens[0].frame, QRectF(0, 0, 720, 900));
    EXPECT_EQ(screens[1].frame, QRectF(720, 0, 720, 900));
    EXPECT_EQ(screens[1].backingScale, 2);
    // A 100 x 50 point region is 200 x 100 pixels, at the doubled native position.
    EXPECT_EQ(Screens::toNativePixels(QRectF(730, 800, 100, 50)), QRect(1460, 100, 200, 100));
    EXPECT_EQ(Screens::fromNativePixels(QRect(1460, 100, 200, 100)), QRectF(730, 800, 100, 50));
    // Qt's own coordinates of the second screen map onto its frame in points.
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == screens[1].name) {
            EXPECT_EQ(Screens::fromQt(QRectF(screen->geometry())), screens[1].frame);
        }
    }
    EXPECT_EQ(Screens::toQt(screens[1].frame).topLeft(), QPointF(1440, 0));
}
