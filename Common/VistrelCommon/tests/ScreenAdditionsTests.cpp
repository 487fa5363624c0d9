/*
 * Checks screen lookup by point, rectangle and id against a made-up layout of two screens, so the
 * results do not depend on the machine's real displays. A second test puts a recording workspace
 * in the shared slot and checks which paths the reveal helper passes on to it.
 */
#include "Common/VistrelCommon/Foundation/WorkspaceAdditions.h"
#include "Platform/Core/Paths.h"
#include "Platform/Desktop/ScreenAdditions.h"
#include "Platform/Desktop/Workspace.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Two screens side by side in y-up coordinates: the main one 1440 x 900, a second 1920 x 1080
// to its right, its bottom 100 points lower; panels take 25 points off the top of each.
QList<Platform::ScreenInfo> twoScreens() {
    Platform::ScreenInfo main;
    main.id = 11;
    main.frame = QRectF(0, 0, 1440, 900);
    // With y pointing up, a panel at the top lowers the height and leaves the origin alone.
    main.visibleFrame = QRectF(0, 0, 1440, 875);
    Platform::ScreenInfo side;
    side.id = 22;
    side.frame = QRectF(1440, -100, 1920, 1080);
    side.visibleFrame = QRectF(1440, -100, 1920, 1055);
    return {main, side};
}

struct RecordingWorkspace : Platform::Workspace {
    QStringList revealed;
    std::optional<qint64> launch(const QString&, const QStringList&, Platform::Error*) override {
        return std::nullopt;
    }
    QList<Platform::RunningProcess> runningProcesses(const QStringList&) override { return {}; }
    bool endProcess(qint64, const QString&, std::chrono::milliseconds, Platform::Error*) override {
        return false;
    }
    bool openUrl(const QUrl&) override { return false; }
    // The one override that keeps anything; the others return empty or failed answers to satisfy
    // the interface.
    void revealFile(const QString& path) override { revealed.append(path); }
};

} // namespace

TEST(ScreenAdditions, PointsRectanglesAndIds) {
    const auto screens = twoScreens();
    struct Case {
        QPointF point;
        std::optional<quint32> expected;
    } points[] = {
        {{0, 0}, 11},
        {{100, 900}, 11}, // the top edge belongs to the screen
        {{100, 901}, std::nullopt},
        {{1440, 0}, 22}, // the right edge does not
        {{1439.5, 899.5}, 11},
        {{2000, -100}, 22},
        {{2000, -100.5}, std::nullopt},
        {{-1, 10}, std::nullopt},
    };
    // A point on the shared edge x = 1440 goes to the right-hand screen, while the bottom and top
    // edges both count as inside, as y = -100 and y = 900 show.
    for (const Case& c : points) {
        const auto screen = ScreenAdditions::screenForPoint(c.point, screens);
        EXPECT_EQ(screen ? std::optional<quint32>(screen->id) : std::nullopt, c.expected)
            << c.point.x() << ", " << c.point.y();
    }
    EXPECT_EQ(ScreenAdditions::screenForDisplayID(22, screens)->frame,
              QRectF(1440, -100, 1920, 1080));
    // An unknown id gives no screen rather than falling back to the main one.
    EXPECT_FALSE(ScreenAdditions::screenForDisplayID(33, screens));

    EXPECT_EQ(ScreenAdditions::screenContainingRect(QRectF(10, 10, 100, 100), false, screens)->id,
              11u);
    // Spanning both screens: none.
    EXPECT_FALSE(ScreenAdditions::screenContainingRect(QRectF(1400, 10, 100, 100), false, screens));
    // Under the panel: in the frame, not in the visible frame.
    const QRectF underPanel(10, 880, 50, 15);
    EXPECT_TRUE(ScreenAdditions::screenContainingRect(underPanel, false, screens));
    EXPECT_FALSE(ScreenAdditions::screenContainingRect(underPanel, true, screens));
    // A rectangle without width is on no screen, although its corner lies inside the main one.
    EXPECT_FALSE(ScreenAdditions::screenContainingRect(QRectF(10, 10, 0, 5), false, screens));

    const auto main = screens.first();
    EXPECT_EQ(ScreenAdditions::width(main), 1440);
    EXPECT_EQ(ScreenAdditions::height(main), 900);
    EXPECT_EQ(ScreenAdditions::origin(screens.last()), QPointF(1440, -100));
    EXPECT_EQ(ScreenAdditions::displayID(main), 11u);
}

TEST(WorkspaceAdditions, RevealsOnlyFilesThatExist) {
    auto workspace = std::make_shared<RecordingWorkspace>();
    // Must be in place before the reveal calls. The test keeps its own pointer, so the record can
    // still be read once the slot is cleared.
    Platform::Workspace::setShared(workspace);
    TestSupport::TemporaryFolder folder;
    TestSupport::writeFile(folder.file("shot.png"), "x");
    WorkspaceAdditions::revealInFinderWithPath(folder.file("shot.png"));
    WorkspaceAdditions::revealInFinderWithPath(folder.file("missing.png"));
    // The tilde path must be expanded before the file is looked for, and the full path is what
    // gets recorded.
    const QString inHome = Platform::Paths::home() + "/reveal-me.txt";
    TestSupport::writeFile(inHome, "x");
    WorkspaceAdditions::revealInFinderWithPath("~/reveal-me.txt");
    // Cleared so that later tests do not reach this recorder.
    Platform::Workspace::setShared(nullptr);
    // The missing file leaves no entry, and the other two keep the order of the calls.
    EXPECT_EQ(workspace->revealed, QStringList({folder.file("shot.png"), inHome}));
}
