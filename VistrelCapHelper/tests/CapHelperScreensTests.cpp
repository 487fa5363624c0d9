// The screen-change watcher and the remembered regions, on screen lists made by the test.
#include "TestSupport/TestSupport.h"
#include "VistrelCapHelper/RegionDescriptors.h"
#include "VistrelCapHelper/ScreenChangeManager.h"
#include "VistrelCapHelper/tests/HelperTestScreens.h"

#include <gtest/gtest.h>

using Platform::ScreenInfo;

namespace {

using HelperTest::screen;

// Turns each delegate callback into one string, so a single list comparison checks which callbacks
// came, how many and in what order: a screen is kept as its id, such as "2", and the loss of all
// screens as "none".
struct Recorder : ScreenChangedManagerDelegate {
    void screenChangedWithScreen(const ScreenInfo& s) override { reports << QString::number(s.id); }
    void screenChangedToNoScreen() override { reports << QStringLiteral("none"); }
    QStringList reports;
};

} // namespace

// Each case starts with screens a and b, b being the recorded one, then swaps the list and
// notifies the watcher by hand. When b is replaced by a third screen the list still holds two, and
// the expected result is UnknownChange with a report of "2", the id of the screen that left.
TEST(ScreenChangeWatcher, ClassifiesEachKindOfChange) {
    const ScreenInfo a = screen(1, {0, 0, 1440, 900});
    const ScreenInfo b = screen(2, {1440, 0, 1920, 1080});
    const ScreenInfo other = screen(3, {3360, 0, 1280, 1024});
    struct Case {
        const char* what;
        QList<ScreenInfo> after;
        ScreenChangeKind kind;
        QString report;
    } cases[] = {
        {"nothing changed", {a, b}, ScreenChangeKind::UnknownChange, QStringLiteral("2")},
        {"resolution of the recorded screen",
         {a, screen(2, {1440, 0, 2560, 1440})},
         ScreenChangeKind::ResolutionChanged,
         QStringLiteral("2")},
        {"recorded screen removed, another left",
         {a},
         ScreenChangeKind::ScreenChanged,
         QStringLiteral("1")},
        {"removed and another added",
         {a, other},
         ScreenChangeKind::UnknownChange,
         QStringLiteral("2")},
        {"no screen left", {}, ScreenChangeKind::NoScreen, QStringLiteral("none")},
    };
    for (const Case& c : cases) {
        QList<ScreenInfo> current = {a, b};
        // The lambda holds `current` by reference, so the later assignment to it is what the
        // watcher reads as the new screen list.
        ScreenChangeManager watcher(
            b, [&current] { return current; }, false);
        auto recorder = std::make_shared<Recorder>();
        watcher.setDelegate(recorder);
        current = c.after;
        EXPECT_EQ(watcher.applicationDidChangeScreenParameters(), c.kind) << c.what;
        // Comparing with a one-element list also proves that exactly one callback comes per
        // notification, even when nothing changed.
        EXPECT_EQ(recorder->reports, QStringList{c.report}) << c.what;
        // The count stays at the two screens present at construction, although some cases leave
        // one screen or none.
        EXPECT_EQ(watcher.currentNumberOfScreens(), 2) << c.what;
    }
    // A delegate that has gone is not called.
    QList<ScreenInfo> current = {a, b};
    ScreenChangeManager watcher(
        b, [&current] { return current; }, false);
    // The test keeps no pointer of its own to this recorder, so it lives past this statement only
    // if the watcher owns it.
    watcher.setDelegate(std::make_shared<Recorder>());
    current = {};
    EXPECT_EQ(watcher.applicationDidChangeScreenParameters(), ScreenChangeKind::NoScreen);
    EXPECT_FALSE(watcher.currentScreen());
    EXPECT_EQ(watcher.currentResolution(), QSizeF(0, 0));
}

TEST(RegionDescriptors, TitlesValidityAndOffsets) {
    const QList<ScreenInfo> retina = {screen(1, {0, 0, 1440, 900}, 2),
                                      screen(2, {1440, 0, 1440, 900})};
    const auto region = RegionDescriptor::withFrame({10, 10, 100, 50}, retina);
    // The title is in pixels: 100 x 50 points on a screen of scale 2 give 200 x 100.
    EXPECT_EQ(region->menuItemTitle(retina), QStringLiteral("200 x 100"));
    // The index counts from 0, while the description below shows the same screen as "num:1".
    EXPECT_EQ(region->screenIndex, 0u);
    EXPECT_EQ(region->screenCount, 2u);
    EXPECT_TRUE(region->isValid(retina));
    EXPECT_EQ(region->description(),
              QStringLiteral("screenName:Screen 1 num:1 of 2 origin:10.000000, 10.000000 "
                             "size:100.000000 x 50.000000"));

    TestSupport::LogCapture log;
    // Spans x from 1400 to 1500 across the border at 1440, so neither screen contains it whole.
    const auto crossing = RegionDescriptor::withFrame({1400, 10, 100, 50}, retina);
    EXPECT_FALSE(crossing->isValid(retina));
    EXPECT_FALSE(crossing->screen(retina));
    EXPECT_TRUE(log.contains(QStringLiteral("[RegionDescriptor screen] == nil")));

    // A region of a pixel size sits at the screen's top-left corner.
    const auto top = RegionDescriptor::withPixelSize({200, 100}, retina[0], retina);
    // 200 x 100 pixels at scale 2 are 100 x 50 points. With y growing upwards, the top edge at 900
    // puts the origin at 900 - 50 = 850.
    EXPECT_EQ(top->frame, QRectF(0, 850, 100, 50));

    EXPECT_EQ(ScreenOperations::calcOriginOffset({screen(1, {0, 0, 100, 100})}), QPointF(0, 0));
    // The offset negates the lowest x and y of all screens, here -1280 and -768, which come from
    // two different screens.
    EXPECT_EQ(ScreenOperations::calcOriginOffset({screen(1, {0, 0, 100, 100}),
                                                  screen(2, {-1280, 0, 1280, 1024}),
                                                  screen(3, {0, -768, 1024, 768})}),
              QPointF(1280, 768));
    EXPECT_EQ(ScreenOperations::desktopRect(retina), QRectF(0, 0, 2880, 900));
    EXPECT_EQ(ScreenOperations::screenWithName(QStringLiteral("Screen 2"), retina)->id, 2u);
    EXPECT_EQ(ScreenOperations::pointFromPixelPoint(retina[0], {200, 100}), QPointF(100, 50));
}

TEST(RegionDescriptors, KeeperRemembersNewestFirstAndArchivesThree) {
    RegionKeeper::registerArchiveClass();
    const QList<ScreenInfo> one = {screen(1, {0, 0, 1920, 1080})};
    auto keeper = RegionKeeper::emptyRegionKeeper();
    const auto first = RegionDescriptor::withFrame({0, 0, 100, 100}, one);
    // Equal in frame to `first` but a separate object, so the checks below can tell replacing from
    // keeping.
    const auto again = RegionDescriptor::withFrame({0, 0, 100, 100}, one);
    keeper->rememberRegion(first);
    keeper->rememberRegion(again);
    ASSERT_EQ(keeper->regionDescriptors.size(), 1);
    // Pointers compare by identity: the newer object has taken the older one's place.
    EXPECT_EQ(keeper->regionDescriptors.first(), again);
    EXPECT_TRUE(keeper->alreadyKnowAboutThisRegion(*first));

    for (int i = 1; i <= 4; ++i)
        keeper->rememberRegion(RegionDescriptor::withFrame({qreal(i * 10), 0, 100, 100}, one));
    // Four new frames join the one already there; the limit of three applies to the archive, not
    // to the list in memory.
    ASSERT_EQ(keeper->regionDescriptors.size(), 5);
    const QByteArray data = keeper->archive();
    const auto read = RegionKeeper::unarchive(data);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->regionDescriptors.size(), 3);
    // Newest first, the archive keeps x = 40, 30 and 20 and drops 10 and 0.
    EXPECT_EQ(read->regionDescriptors[0]->frame, QRectF(40, 0, 100, 100));
    EXPECT_EQ(read->regionDescriptors[2]->frame, QRectF(20, 0, 100, 100));
    EXPECT_EQ(read->regionDescriptors[0]->screenName, QStringLiteral("Screen 1"));
    EXPECT_EQ(read->regionDescriptors[0]->screenCount, 1u);
    // Bad input: not an archive.
    EXPECT_FALSE(RegionKeeper::unarchive(QByteArray("not an archive")));
}
