// Under the test desktop: two 1440 x 1800 monitors side by side and a pattern window.
#include "Libraries/KRVRegionSelection/StaticScreenCapture.h"
#include "Platform/Desktop/Screens.h"
#include "Platform/Display/ScreenGrabber.h"
#include "Platform/Display/XConnection.h"
#include "TestSupport/TestDesktop.h"

#include <gtest/gtest.h>

using namespace Platform;

TEST(StaticScreenCaptureDesktop, EachScreenEqualsAPlainRootGrab) {
    TestSupport::PatternWindowProcess window(
        {QStringLiteral("--geometry"), QStringLiteral("300x200+1300+600")});
    ASSERT_TRUE(window.waitUntilShown());
    Display::XScreenGrabber plain(Display::XConnection::forProcess());
    plain.setSharedMemoryAllowed(false);
    const QImage root = plain.grab(QRect(0, 0, 2880, 1800));
    ASSERT_FALSE(root.isNull());
    const QList<ScreenInfo> screens = Screens::all();
    ASSERT_EQ(screens.size(), 2);
    const QRect pixels[] = {QRect(0, 0, 1440, 1800), QRect(1440, 0, 1440, 1800)};
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QImage image = StaticScreenCapture::createScreenBitmapRepWithRect(screens[i].frame);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image, root.copy(pixels[i])) << i;
    }
    // A rectangle in y-up points: 100 points above the bottom of the first screen.
    const QImage part =
        StaticScreenCapture::createScreenBitmapRepWithRect(QRectF(1350, 1000, 100, 50));
    EXPECT_EQ(part, root.copy(1350, 1800 - 1000 - 50, 100, 50));
}
