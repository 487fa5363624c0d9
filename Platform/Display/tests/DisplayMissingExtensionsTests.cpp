// Under an X server without MIT-SHM, Composite, XFIXES and RandR.
#include "Platform/Desktop/Screens.h"
#include "Platform/Display/tests/DesktopFixture.h"

using namespace Platform;
using namespace Platform::Display;
using namespace DisplayTests;

TEST(MissingExtensions, EachIsNamedAndTheLayerDegrades) {
    TestSupport::LogCapture log;
    auto connection = XConnection::open();
    ASSERT_TRUE(connection);
    for (const char* name : {"MIT-SHM", "Composite", "XFIXES", "RANDR"})
        EXPECT_TRUE(log.contains(
            QStringLiteral("The X server lacks the %1 extension.").arg(QLatin1String(name))))
            << name;

    // Grabs fall back to GetImage.
    XScreenGrabber grabber(connection);
    EXPECT_FALSE(grabber.usesSharedMemory());
    TestSupport::PatternWindowProcess window(
        {QStringLiteral("--geometry"), QStringLiteral("200x160+100+100")});
    ASSERT_TRUE(window.waitUntilShown());
    Error error;
    const QImage image = grabber.grab(QRect(0, 0, 1920, 1080), &error);
    ASSERT_FALSE(image.isNull()) << error.message.toStdString();
    EXPECT_EQ(pixel(image, 110, 110), TestSupport::Pattern::kTopLeft);

    // No covered-window images and no pointer image, each saying why.
    XWindowServer server(connection);
    EXPECT_FALSE(server.startRedirection(&error));
    EXPECT_EQ(error.code, kMissingExtension);
    EXPECT_TRUE(error.message.contains(QStringLiteral("Composite")));
    EXPECT_FALSE(server.hasCoveredWindowImages());
    EXPECT_FALSE(server.cursorImage(&error));
    EXPECT_TRUE(error.message.contains(QStringLiteral("XFIXES")));
    // The window list does not need them.
    EXPECT_TRUE(findRecord(server.windowList(), window.window()));

    // Without RandR the whole root is the one screen.
    const QList<ScreenInfo> screens = Screens::all();
    ASSERT_EQ(screens.size(), 1);
    EXPECT_EQ(screens[0].frame, QRectF(0, 0, 1920, 1080));
}
