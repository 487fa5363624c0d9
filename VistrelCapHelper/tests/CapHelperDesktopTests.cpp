// Under the test desktop: 1920 x 1080 and 1280 x 1024 side by side, tops aligned.
#include "Platform/Desktop/Screens.h"
#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"
#include "VistrelCapHelper/ScreenChangeManager.h"

#include <gtest/gtest.h>

using Platform::ScreenInfo;
using Platform::Screens;

namespace {

struct Recorder : ScreenChangedManagerDelegate {
    void screenChangedWithScreen(const ScreenInfo& s) override { screens << s; }
    void screenChangedToNoScreen() override { ++none; }
    QList<ScreenInfo> screens;
    int none = 0;
};

} // namespace

TEST(DesktopScreenChanges, ShorterScreenSitsHigherAndRemovalIsReported) {
    const QList<ScreenInfo> screens = Screens::all();
    ASSERT_EQ(screens.size(), 2);
    EXPECT_EQ(screens[0].frame, QRectF(0, 0, 1920, 1080));
    EXPECT_EQ(screens[1].frame, QRectF(1920, 56, 1280, 1024));

    ScreenChangeManager watcher(screens[1]);
    auto recorder = std::make_shared<Recorder>();
    watcher.setDelegate(recorder);
    bool ok = false;
    TestSupport::runTool(QStringLiteral("xrandr"),
                         {QStringLiteral("--delmonitor"), QStringLiteral("VISTREL-2")}, &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !recorder->screens.isEmpty(); }));
    EXPECT_EQ(recorder->screens.constLast().id, screens[0].id);
    EXPECT_EQ(recorder->none, 0);
    EXPECT_EQ(Screens::all().size(), 1);
}
