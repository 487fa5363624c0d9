// The capture helper's command line on the Wayland test desktop, as a desktop shortcut runs it
// where no program may hold a key: the running helper takes the command's capture.
#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/CaptureInfo/VistrelImageCapture.h"
#include "Common/CapturePresets/CaptureProfile.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelLink/tests/CaptureHelperProcess.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Display/DisplayServer.h"
#include "TestSupport/LocalHttpServer.h"
#include "TestSupport/ScreenCastPortal.h"
#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/WaylandKeyboard.h"
#include "TestSupport/WaylandPointer.h"
#include "VistrelCapHelper/Recording/Panels/CaptureChoiceController.h"
#include "VistrelCapHelper/tests/RememberedCapture.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

using namespace std::chrono_literals;

namespace {

QStringList pendingCaptures() {
    return QDir(URLVistrelDirectories::vistrelPendingCapturesURL())
        .entryList({QStringLiteral("*.vistrelimagecapture")}, QDir::Files);
}

// The compositor's outputs in its layout, in its own order.
QList<QRect> outputs() {
    bool ok = false;
    const QByteArray json = TestSupport::runTool(
        QStringLiteral("swaymsg"),
        {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_outputs")}, &ok);
    QList<QRect> rects;
    for (const QJsonValue& output : QJsonDocument::fromJson(json).array()) {
        const QJsonObject rect = output.toObject().value(QLatin1String("rect")).toObject();
        rects << QRect(rect.value(QLatin1String("x")).toInt(),
                       rect.value(QLatin1String("y")).toInt(),
                       rect.value(QLatin1String("width")).toInt(),
                       rect.value(QLatin1String("height")).toInt());
    }
    return rects;
}

// Whether a window titled `title` is focused on the compositor, as sway's tree says.
bool focusedWindowNamed(const QString& title) {
    bool ok = false;
    const QByteArray json = TestSupport::runTool(
        QStringLiteral("swaymsg"),
        {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")}, &ok);
    std::function<bool(const QJsonObject&)> search = [&](const QJsonObject& node) {
        if (node.value(QLatin1String("name")).toString() == title &&
            node.value(QLatin1String("focused")).toBool())
            return true;
        for (const char* children : {"nodes", "floating_nodes"})
            for (const QJsonValue& child : node.value(QLatin1String(children)).toArray())
                if (search(child.toObject()))
                    return true;
        return false;
    };
    return ok && search(QJsonDocument::fromJson(json).object());
}

// Where the compositor shows the window of that title (its content, in the layout); empty
// while it shows none.
QRect windowOnScreen(const QString& title) {
    bool ok = false;
    const QByteArray json = TestSupport::runTool(
        QStringLiteral("swaymsg"),
        {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")}, &ok);
    const auto rectOf = [](const QJsonObject& rect) {
        return QRect(rect.value(QLatin1String("x")).toInt(), rect.value(QLatin1String("y")).toInt(),
                     rect.value(QLatin1String("width")).toInt(),
                     rect.value(QLatin1String("height")).toInt());
    };
    QList<QJsonObject> nodes{QJsonDocument::fromJson(json).object()};
    while (!nodes.isEmpty()) {
        const QJsonObject node = nodes.takeLast();
        if (node.value(QLatin1String("name")).toString() == title &&
            node.value(QLatin1String("visible")).toBool()) {
            const QRect frame = rectOf(node.value(QLatin1String("rect")).toObject());
            const QRect inner = rectOf(node.value(QLatin1String("window_rect")).toObject());
            return QRect(frame.topLeft() + inner.topLeft(), inner.size());
        }
        for (const char* children : {"nodes", "floating_nodes"})
            for (const QJsonValue& child : node.value(QLatin1String(children)).toArray())
                nodes << child.toObject();
    }
    return {};
}

// A document taller than the screen that no stretch of it repeats: blocks of many colours and
// sizes, as the stitching must find each frame's place by its content alone.
QImage tallDocument(QSize size) {
    QImage document(size, QImage::Format_RGB32);
    document.fill(Qt::white);
    QPainter painter(&document);
    QRandomGenerator random(109);
    for (int i = 0; i < size.width() * size.height() / 900; ++i) {
        const QRect block(random.bounded(size.width()), random.bounded(size.height()),
                          8 + random.bounded(60), 4 + random.bounded(30));
        painter.fillRect(block, QColor::fromRgb(random.generate() | 0xff000000));
    }
    painter.end();
    return document;
}

// Pixels of `image` that differ from the same place of `expected` by more than 2 in a channel.
qsizetype differingPixels(const QImage& image, const QImage& expected) {
    qsizetype differing = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb a = image.pixel(x, y), b = expected.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > 2 || std::abs(qGreen(a) - qGreen(b)) > 2 ||
                std::abs(qBlue(a) - qBlue(b)) > 2)
                ++differing;
        }
    return differing;
}

// The last capture, as the helper keeps it in its own settings: a panoramic one of `rect`
// (layout pixels) on the first output.
::testing::AssertionResult rememberPanoramicCapture(const QRect& rect, const QRect& first) {
    auto preset = CaptureProfile::profileWithCaptureType(CaptureProfile::Image);
    preset->setSelectionTask(
        SelectionTypeTask::taskWithSelectionType(SelectionTypeTask::Panoramic));
    preset->previewInEditor = false;
    auto last = RepeatLastCaptureProfile::withCaptureProfile(*preset);
    last->lastChoice = RepeatLastCaptureProfile::PanoramicChoice;
    // y-up points, one scale.
    last->lastRegions = {QRectF(rect.x() - first.x(), first.bottom() + 1 - rect.bottom() - 1,
                                rect.width(), rect.height())};
    return rememberLastCapture(CaptureProfileRef(last));
}

// Moves the pointer to `at`, and one point beside it every other time: a window mapped under a
// pointer that has not moved may not have heard where it is, and a move to where the pointer
// already stands tells nobody.
void moveOnto(TestSupport::WaylandPointer& pointer, const QPoint& at) {
    static int moves = 0;
    pointer.moveTo(at + QPoint(++moves % 2, 0));
}

// grim's picture of the desktop once it shows the pattern at `inPattern` (a layout point in
// its top-left quarter) and, with the pointer at `rest` over the pattern, the pattern's own
// pointer shape. A window mapped under a pointer that has not moved may go on showing the
// desktop's arrow until the pointer moves over it; a picture of that is never the desktop
// again once the overlay has gone. The layout starts at (0, 0) and the picture is
// `picture.width() / layout.width()` pixels a point (the outputs' highest scale). Null when
// the pattern and its pointer do not show within 30 s.
QImage patternUnderItsPointer(TestSupport::WaylandPointer& pointer, const QPoint& rest,
                              const QPoint& inPattern, const QRect& layout) {
    QImage picture;
    const auto shown = [&](const QPoint& at) {
        const int scale = picture.width() / layout.width();
        return QColor(picture.pixel(at * scale));
    };
    // Within the cursor's top half, which is all of one colour at any scale.
    const QPoint onPointer = rest + QPoint(2, -2);
    const bool painted = TestSupport::waitUntil(
        [&] {
            pointer.moveTo(rest + QPoint(1, 0));
            pointer.moveTo(rest);
            picture = TestSupport::compositorPicture();
            return !picture.isNull() && picture.width() >= layout.width() &&
                   shown(inPattern) == TestSupport::Pattern::kTopLeft &&
                   shown(onPointer) == TestSupport::Pattern::kCursorTop;
        },
        30s);
    return painted ? picture : QImage();
}

// Whether the desktop now shows something else in `area` than the picture `before`.
bool shownDiffers(const QImage& before, const QRect& area) {
    const QImage shown = TestSupport::compositorPicture();
    return !shown.isNull() && shown.copy(area) != before.copy(area);
}

// The key legend's corners: it starts in the bottom-left one and gets out of the pointer's way
// into the opposite one.
enum class Corner { BottomLeft, TopRight };

// A strip inside the key legend when it stands in that corner of `screen`, expanded or not,
// along the screen's edge, clear of the hint and buttons along the top.
QRect legendStrip(const QRect& screen, Corner corner) {
    return corner == Corner::BottomLeft ? QRect(screen.left() + 20, screen.bottom() - 30, 180, 14)
                                        : QRect(screen.right() - 200, screen.top() + 16, 180, 14);
}

// Whether the desktop shows the key legend in that corner, above the overlay of the screen
// `before` showed.
bool legendShownIn(const QImage& before, const QRect& screen, Corner corner) {
    return shownDiffers(before, legendStrip(screen, corner));
}

} // namespace

TEST(CaptureCommandOnWayland, TheRunningHelperTakesTheCommandsFullScreenAndRegionCaptures) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) << "not on the Wayland desktop";
    ASSERT_TRUE(qEnvironmentVariableIsEmpty("DISPLAY"));
    CaptureArchive::registerAll();
    CaptureHelperProcess::Options options;
    options.shared = {{QStringLiteral("editAfterCapture"), false}};
    CaptureHelperProcess helper(options);
    ASSERT_TRUE(helper.started) << helper.log().toStdString();

    // The whole output, through the desktop's screenshot service.
    const auto [fullExit, fullSaid] =
        runCaptureCommand({QStringLiteral("--capture"), QStringLiteral("fullscreen")});
    ASSERT_EQ(fullExit, 0) << fullSaid.toStdString();
    ASSERT_TRUE(TestSupport::waitUntil([] { return pendingCaptures().size() == 1; }, 60s))
        << helper.log().toStdString();
    Platform::Error error;
    const auto capture = std::dynamic_pointer_cast<VistrelImageCapture>(
        CaptureArchive::readFile(QDir(URLVistrelDirectories::vistrelPendingCapturesURL())
                                     .filePath(pendingCaptures().first()),
                                 {}, &error));
    ASSERT_TRUE(capture && capture->capture()) << error.message.toStdString();
    const QImage picture = capture->capture()->image();
    EXPECT_EQ(picture.size(), QSize(1920, 1080));
    // The test desktop's own background, in a corner no window covers.
    EXPECT_EQ(QColor(picture.pixel(picture.width() - 4, picture.height() - 4)),
              QColor(0x3a, 0x6e, 0xa5));
    EXPECT_TRUE(helper.waitForLog(QStringLiteral("Capture command: fullscreen")));

    // The region kind runs the region key's own handler.
    const auto [regionExit, regionSaid] =
        runCaptureCommand({QStringLiteral("--capture"), QStringLiteral("region")});
    ASSERT_EQ(regionExit, 0) << regionSaid.toStdString();
    EXPECT_TRUE(helper.waitForLog(QStringLiteral("Hot key: regionHotkeyPressed")))
        << helper.log().toStdString();
    EXPECT_TRUE(helper.running());
}

// The image kind's region on Wayland: the overlay is the desktop's screenshot, frozen, full
// screen on each output, a region dragged on it (by a pointer the compositor moves, as a hand
// does) is taken, and its pixels are that part of the screen as grim reads it. The pattern
// opens on the last output, the pointer rests at its corner. Registered once on one output and
// once on two of different sizes, where one region lies on the second output and one is drawn
// from the first into the second, and once more with those two at scale 2.
TEST(CaptureCommandOnWayland, ARegionDraggedOnTheFrozenScreenIsThatPartOfTheScreen) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) << "not on the Wayland desktop";
    CaptureArchive::registerAll();
    const QList<QRect> screens = outputs();
    ASSERT_FALSE(screens.isEmpty());
    const QRect first = screens.first();
    const QRect last = screens.last();
    // Across the middle of the pattern, where its quadrants meet; on two outputs also from the
    // first into the second across the edge they share, at a height both have: a drawn
    // rectangle is cut to the output where the drag began, as on X11.
    struct Region {
        const char* where;
        QRect dragged;
        QRect taken;
    };
    const QRect middle(last.center() - QPoint(100, 70), QSize(230, 150));
    QList<Region> regions = {{"on the last output", middle, middle}};
    if (screens.size() > 1) {
        const QRect edge = first.intersected(screens.at(1).adjusted(-1, 0, 0, 0));
        ASSERT_FALSE(edge.isEmpty()) << "the first two outputs share no edge";
        const QRect across(QPoint(edge.left() - 170, edge.center().y() - 90), QSize(310, 180));
        regions.append(
            {"from the first output into the second", across, across.intersected(first)});
    }
    // The pointer (which the compositor draws into its pictures) rests away from where the
    // overlay shows its hint and buttons; the pattern opens on the last output, focused.
    TestSupport::WaylandPointer pointer;
    ASSERT_TRUE(pointer.isValid());
    const QPoint rest = last.bottomRight() - QPoint(100, 60);
    pointer.moveTo(rest);
    bool focused = false;
    TestSupport::runTool(QStringLiteral("swaymsg"),
                         {QStringLiteral("focus"), QStringLiteral("output"),
                          QStringLiteral("HEADLESS-%1").arg(screens.size())},
                         &focused);
    ASSERT_TRUE(focused);
    TestSupport::PatternWindowProcess pattern;
    ASSERT_TRUE(pattern.waitUntilShown(30s));
    // grim's picture is the layout at its outputs' highest scale, as the desktop's
    // screenshot service gives it: layout pixels times that scale.
    QRect layout;
    for (const QRect& screen : screens)
        layout |= screen;
    const QImage before =
        patternUnderItsPointer(pointer, rest, last.topLeft() + QPoint(10, 10), layout);
    ASSERT_FALSE(before.isNull()) << "the pattern or its pointer does not show";
    const int scale = before.width() / layout.width();
    const auto inPicture = [&](const QRect& r) {
        return QRect(r.topLeft() * scale, r.size() * scale);
    };
    CaptureHelperProcess::Options options;
    options.shared = {{QStringLiteral("editAfterCapture"), false}};
    CaptureHelperProcess helper(options);
    ASSERT_TRUE(helper.started) << helper.log().toStdString();

    const auto shownDiffers = [&](const QRect& area) {
        const QImage shown = TestSupport::compositorPicture();
        return !shown.isNull() && shown.copy(inPicture(area)) != before.copy(inPicture(area));
    };
    for (const Region& region : regions) {
        SCOPED_TRACE(region.where);
        const QStringList taken = pendingCaptures();
        const auto [exit, said] =
            runCaptureCommand({QStringLiteral("--capture"), QStringLiteral("image")});
        ASSERT_EQ(exit, 0) << said.toStdString();
        // With no other program's window to offer, the screen under the pointer is the
        // candidate and shows undarkened: the overlay is known by its hint and buttons along
        // the top.
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return shownDiffers(QRect(first.topLeft(), QSize(first.width(), 80))); }, 60s))
            << "no overlay\n"
            << helper.log().toStdString();
        // The overlay hears the pointer there once its magnifier shows below it (the pointer's
        // own picture is smaller).
        const QPoint start = region.dragged.topLeft();
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] {
                moveOnto(pointer, start);
                return shownDiffers(QRect(start + QPoint(-150, 40), QSize(300, 150)));
            },
            60s))
            << "the overlay does not follow the pointer\n"
            << helper.log().toStdString();
        pointer.drag(start, start + QPoint(region.dragged.width(), region.dragged.height()));
        QString name;
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] {
                for (const QString& file : pendingCaptures())
                    if (!taken.contains(file))
                        name = file;
                return !name.isEmpty();
            },
            60s))
            << helper.log().toStdString();
        Platform::Error error;
        const auto capture =
            std::dynamic_pointer_cast<VistrelImageCapture>(CaptureArchive::readFile(
                QDir(URLVistrelDirectories::vistrelPendingCapturesURL()).filePath(name), {},
                &error));
        ASSERT_TRUE(capture && capture->capture()) << error.message.toStdString();
        EXPECT_EQ(capture->capture()->image().convertToFormat(QImage::Format_RGB32),
                  before.copy(inPicture(region.taken)));
        // The overlay is gone: the screen is the pattern again.
        pointer.moveTo(rest);
        // The pointer is moved there again while waiting: the pattern's own pointer shape,
        // which grim's picture shows, comes back only with a motion over the window once the
        // overlay has gone.
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] {
                pointer.moveTo(rest);
                return TestSupport::compositorPicture() == before;
            },
            60s));
    }
    EXPECT_TRUE(helper.running());
}

// The overlay over the pattern on the first output: grim's picture of the pattern, the helper,
// `--capture <kind>`, until the overlay shows its hint and buttons along the top.
struct OverlayOnPattern {
    TestSupport::WaylandPointer pointer;
    TestSupport::PatternWindowProcess pattern;
    std::unique_ptr<CaptureHelperProcess> helper;
    QRect first;
    QPoint rest;
    QImage before;

    // Fatal failures are the caller's to check (ASSERT_NO_FATAL_FAILURE).
    void open(const QString& kind) {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            << "not on the Wayland desktop";
        CaptureArchive::registerAll();
        const QList<QRect> screens = outputs();
        ASSERT_FALSE(screens.isEmpty());
        first = screens.first();
        ASSERT_TRUE(pointer.isValid());
        // The pointer rests above the middle, away from the hint and buttons along the top and
        // from the key legend in its corners.
        rest = first.center() - QPoint(0, 250);
        pointer.moveTo(rest);
        ASSERT_TRUE(pattern.waitUntilShown(30s));
        QRect layout;
        for (const QRect& screen : screens)
            layout |= screen;
        before = patternUnderItsPointer(pointer, rest, first.topLeft() + QPoint(10, 10), layout);
        ASSERT_FALSE(before.isNull()) << "the pattern or its pointer does not show";
        CaptureHelperProcess::Options options;
        options.shared = {{QStringLiteral("editAfterCapture"), false}};
        helper = std::make_unique<CaptureHelperProcess>(options);
        ASSERT_TRUE(helper->started) << helper->log().toStdString();

        const auto [exit, said] = runCaptureCommand({QStringLiteral("--capture"), kind});
        ASSERT_EQ(exit, 0) << said.toStdString();
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return shownDiffers(QRect(first.topLeft(), QSize(first.width(), 80))); }, 60s))
            << "no overlay\n"
            << helper->log().toStdString();
    }

    bool shownDiffers(const QRect& area) const { return ::shownDiffers(before, area); }
};

// An All-in-One region selection under way: the pattern on the first output and grim's picture
// of it, the helper, `--capture region` and a drag across the pattern's quadrants, until the
// choice panel (image, video or panoramic) stands beside the selection above the frozen screen.
struct AllInOneRegion : OverlayOnPattern {
    QRect region;

    // Fatal failures are the caller's to check (ASSERT_NO_FATAL_FAILURE).
    void start() {
        ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("region")));
        region = QRect(first.center() - QPoint(100, 70), QSize(230, 150));
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] {
                moveOnto(pointer, region.topLeft());
                return shownDiffers(QRect(region.topLeft() + QPoint(-150, 40), QSize(300, 150)));
            },
            60s))
            << "the overlay does not follow the pointer\n"
            << helper->log().toStdString();
        pointer.drag(region.topLeft(), region.topLeft() + QPoint(region.width(), region.height()));
    }

    // Where grim shows the choice panel's top-left corner, none while it shows none. The panel
    // is known by its opaque background across its whole width: the top rows above its size
    // fields, where nothing else of the overlay is that one colour.
    std::optional<QPoint> panelOnScreen() const {
        const QColor background(33, 33, 33);
        const int width = CaptureChoiceController::kPanelSize.width();
        const QImage shown = TestSupport::compositorPicture().convertToFormat(QImage::Format_RGB32);
        if (shown.isNull())
            return std::nullopt;
        for (int y = first.top(); y <= first.bottom(); ++y) {
            int run = 0;
            for (int x = first.left(); x <= first.right(); ++x) {
                const QColor c(shown.pixel(x, y));
                const bool same = std::abs(c.red() - background.red()) <= 2 &&
                                  std::abs(c.green() - background.green()) <= 2 &&
                                  std::abs(c.blue() - background.blue()) <= 2;
                run = same ? run + 1 : 0;
                if (run == width - 4)
                    return QPoint(x - run + 1 - 2, y);
            }
        }
        return std::nullopt;
    }

    QPoint waitForPanel() const {
        std::optional<QPoint> panel;
        EXPECT_TRUE(TestSupport::waitUntil([&] { return bool(panel = panelOnScreen()); }, 60s))
            << "no choice panel above the overlay\n"
            << helper->log().toStdString();
        return panel.value_or(QPoint(-1, -1));
    }

    // Clicks Image where the panel shows; the one pending capture it becomes.
    std::shared_ptr<VistrelImageCapture> takeImage(const QPoint& panel) {
        pointer.click(panel + CaptureChoiceController::kImageFrame.center());
        EXPECT_TRUE(TestSupport::waitUntil([] { return pendingCaptures().size() == 1; }, 60s))
            << helper->log().toStdString();
        if (pendingCaptures().size() != 1)
            return nullptr;
        // Its line may still be on its way when the file is there.
        EXPECT_TRUE(helper->waitForLog(QStringLiteral("The choice: an image")));
        Platform::Error error;
        auto capture = std::dynamic_pointer_cast<VistrelImageCapture>(
            CaptureArchive::readFile(QDir(URLVistrelDirectories::vistrelPendingCapturesURL())
                                         .filePath(pendingCaptures().first()),
                                     {}, &error));
        EXPECT_TRUE(capture && capture->capture()) << error.message.toStdString();
        return capture && capture->capture() ? capture : nullptr;
    }

    // The overlay and its panel are gone, the helper still runs.
    void expectTheDesktopBack() {
        EXPECT_TRUE(TestSupport::waitUntil(
            [&] {
                pointer.moveTo(rest);
                return TestSupport::compositorPicture() == before;
            },
            30s));
        EXPECT_TRUE(helper->running());
    }
};

// The All-in-One region, a person's default capture key: after the drag the choice panel
// (image, video or panoramic) stands beside the selection above the frozen screen, and its
// Image button, clicked where the panel shows, takes the region's pixels.
TEST(CaptureCommandOnWayland, AnAllInOneRegionShowsItsChoicePanelWhoseImageButtonTakesTheRegion) {
    AllInOneRegion selection;
    ASSERT_NO_FATAL_FAILURE(selection.start());
    const QPoint panel = selection.waitForPanel();
    ASSERT_NE(panel, QPoint(-1, -1));
    // Nothing is taken before the choice.
    EXPECT_TRUE(pendingCaptures().isEmpty());
    EXPECT_FALSE(selection.region.intersects(QRect(panel, CaptureChoiceController::kPanelSize)));
    const auto capture = selection.takeImage(panel);
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->capture()->image().convertToFormat(QImage::Format_RGB32),
              selection.before.copy(selection.region));
    selection.expectTheDesktopBack();
}

// The panel's size fields take typed numbers although its pop-up never holds the keyboard:
// a click on the width field, a new width, Tab to the height and a new one there, Return; the
// selection takes each size, the overlay does not take the region at the Return, and Image
// then takes the new size's pixels.
TEST(CaptureCommandOnWayland, TheChoicePanelsSizeFieldsTakeTypedSizesAndImageTakesThatSize) {
    AllInOneRegion selection;
    ASSERT_NO_FATAL_FAILURE(selection.start());
    const QPoint panel = selection.waitForPanel();
    ASSERT_NE(panel, QPoint(-1, -1));
    // The width field is the first of the row, 56 points wide.
    selection.pointer.click(panel + CaptureChoiceController::kDimensionsFrame.topLeft() +
                            QPoint(28, CaptureChoiceController::kDimensionsFrame.height() / 2));
    // In one wtype: a second one is a keyboard new to the compositor, whose first key is lost.
    bool typed = false;
    TestSupport::runTool(QStringLiteral("wtype"),
                         {QStringLiteral("-s"), QStringLiteral("50"), QStringLiteral("-M"),
                          QStringLiteral("ctrl"), QStringLiteral("a"), QStringLiteral("-m"),
                          QStringLiteral("ctrl"), QStringLiteral("300"), QStringLiteral("-k"),
                          QStringLiteral("Tab"), QStringLiteral("120"), QStringLiteral("-k"),
                          QStringLiteral("Return")},
                         &typed, 60s);
    ASSERT_TRUE(typed);
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            return selection.helper->log().contains(QStringLiteral("The selection is 300 x 120"));
        },
        60s))
        << selection.helper->log().toStdString();
    EXPECT_TRUE(selection.helper->log().contains(QStringLiteral("The selection is 300 x 150")));
    EXPECT_TRUE(pendingCaptures().isEmpty()) << "the Return took the region";
    // The selection keeps its bottom-left corner, its origin in y-up points.
    const QRect resized(selection.region.bottomLeft() - QPoint(0, 119), QSize(300, 120));
    // The panel follows the selection's new size: still centred under it, so 35 points to the
    // right of where it stood; it is clicked where it shows then.
    const QPoint following = panel + QPoint((resized.width() - selection.region.width()) / 2, 0);
    std::optional<QPoint> moved;
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            moved = selection.panelOnScreen();
            return moved == following && selection.panelOnScreen() == moved;
        },
        60s))
        << "the panel shows at " << moved.value_or(QPoint(-1, -1)).x() << ","
        << moved.value_or(QPoint(-1, -1)).y() << ", not " << following.x() << "," << following.y()
        << "\n"
        << selection.helper->log().toStdString();
    ASSERT_TRUE(moved);
    EXPECT_FALSE(resized.intersects(QRect(*moved, CaptureChoiceController::kPanelSize)));
    const auto capture = selection.takeImage(*moved);
    ASSERT_TRUE(capture);
    const QImage taken = capture->capture()->image().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(taken.size(), resized.size());
    EXPECT_EQ(taken, selection.before.copy(resized));
    selection.expectTheDesktopBack();
}

// Escape typed into a size field goes back to the selection, as a key the field has no use
// for: the overlay ends without a capture and the desktop shows again.
TEST(CaptureCommandOnWayland, EscapeInTheChoicePanelsSizeFieldCancelsTheSelection) {
    AllInOneRegion selection;
    ASSERT_NO_FATAL_FAILURE(selection.start());
    const QPoint panel = selection.waitForPanel();
    ASSERT_NE(panel, QPoint(-1, -1));
    selection.pointer.click(panel + CaptureChoiceController::kDimensionsFrame.topLeft() +
                            QPoint(28, CaptureChoiceController::kDimensionsFrame.height() / 2));
    bool typed = false;
    TestSupport::runTool(QStringLiteral("wtype"),
                         {QStringLiteral("-s"), QStringLiteral("50"), QStringLiteral("4"),
                          QStringLiteral("-k"), QStringLiteral("Escape")},
                         &typed, 60s);
    ASSERT_TRUE(typed);
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            return selection.helper->log().contains(
                QStringLiteral("The panel passes a key to the selection"));
        },
        60s))
        << selection.helper->log().toStdString();
    selection.expectTheDesktopBack();
    EXPECT_TRUE(pendingCaptures().isEmpty());
    // The typed digit never became a size.
    EXPECT_FALSE(selection.helper->log().contains(QStringLiteral("The selection is 4 x")));
}

// A web page needs no screen: under Wayland the repeat of a web-page capture opens the web-page
// window as on X11, and the address typed into it becomes a pending capture of the page as the
// helper renders it, with its address. A local server stands in for the web.
TEST(CaptureCommandOnWayland, ARepeatedWebPageCaptureOpensItsWindowAndTheTypedPageIsTheCapture) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) << "not on the Wayland desktop";
    TestSupport::LocalHttpServer server;
    server.route("/page.html",
                 {QByteArray("<!DOCTYPE html><html><body style='margin:0;background:#00ff00'>"
                             "<div style='height:900px'></div></body></html>")});
    CaptureArchive::registerAll();
    CaptureProfiles::registerAll();
    // The last capture was a web page's.
    auto preset = CaptureProfile::profileWithCaptureType(CaptureProfile::Image);
    preset->setSelectionTask(SelectionTypeTask::taskWithSelectionType(SelectionTypeTask::Webpage));
    preset->previewInEditor = false;
    ASSERT_TRUE(rememberLastCapture(
        CaptureProfileRef(RepeatLastCaptureProfile::withCaptureProfile(*preset))));
    CaptureHelperProcess::Options options;
    options.shared = {{QStringLiteral("editAfterCapture"), false}};
    CaptureHelperProcess helper(options);
    ASSERT_TRUE(helper.started) << helper.log().toStdString();

    const auto [exit, said] =
        runCaptureCommand({QStringLiteral("--capture"), QStringLiteral("repeat")});
    ASSERT_EQ(exit, 0) << said.toStdString();
    ASSERT_TRUE(TestSupport::waitUntil(
        [] { return focusedWindowNamed(QStringLiteral("Web Page Capture")); }, 60s))
        << helper.log().toStdString();
    // Typed into the window's field, without its scheme, and taken with Return.
    const QString address =
        server.url("/page.html").toString().mid(QStringLiteral("http://").size());
    // In one wtype: a Return from a second one, a keyboard new to the compositor, was lost.
    bool typed = false;
    TestSupport::runTool(QStringLiteral("wtype"),
                         {QStringLiteral("-s"), QStringLiteral("50"), address, QStringLiteral("-k"),
                          QStringLiteral("Return")},
                         &typed, 60s);
    ASSERT_TRUE(typed);
    ASSERT_TRUE(TestSupport::waitUntil([] { return pendingCaptures().size() == 1; }, 60s))
        << helper.log().toStdString();
    Platform::Error error;
    const auto page = std::dynamic_pointer_cast<VistrelImageCapture>(
        CaptureArchive::readFile(QDir(URLVistrelDirectories::vistrelPendingCapturesURL())
                                     .filePath(pendingCaptures().first()),
                                 {}, &error));
    ASSERT_TRUE(page && page->capture()) << error.message.toStdString();
    EXPECT_GE(page->capture()->image().height(), 900);
    EXPECT_EQ(page->capture()->image().pixelColor(10, 10), QColor(0, 255, 0));
    ASSERT_TRUE(page->captureMetadata());
    EXPECT_EQ(page->captureMetadata()->webURL().value_or(QString()),
              server.url("/page.html").toString());
    // The desktop's screenshot service was never asked: the helper says what Wayland cannot do
    // the first time it asks.
    EXPECT_FALSE(helper.log().contains(Platform::Display::DisplayServer::waylandLimitationText()))
        << helper.log().toStdString();
    EXPECT_TRUE(helper.running());
}

// The overlay with its key legend over it; Ctrl held (on a keyboard of the test's own, while
// the pointer drags, as two hands do) over two drags on the frozen screen: the capture is one
// picture of the rectangle enclosing both, each region its own piece, with the pixels of that part
// of the screen, placed where it lay.
TEST(CaptureCommandOnWayland,
     UnderItsKeyLegendTwoRegionsDraggedWithCtrlHeldAreOneCaptureOfTheirPixels) {
    OverlayOnPattern overlay;
    ASSERT_NO_FATAL_FAILURE(overlay.open(QStringLiteral("image")));
    TestSupport::WaylandPointer& pointer = overlay.pointer;
    const QRect& first = overlay.first;
    const QPoint& rest = overlay.rest;
    const QImage& before = overlay.before;
    CaptureHelperProcess& helper = *overlay.helper;
    // The key legend stands in a bottom corner of the first screen, above the overlay.
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            return legendShownIn(before, first, Corner::BottomLeft) ||
                   legendShownIn(before, first, Corner::TopRight);
        },
        30s))
        << "no key legend";
    // One region across the pattern's quadrants, one inside its white quarter.
    const QRect one(first.center() - QPoint(100, 70), QSize(230, 150));
    const QRect two(first.center() + QPoint(200, 150), QSize(120, 80));
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            moveOnto(pointer, one.topLeft());
            return shownDiffers(before, QRect(one.topLeft() + QPoint(-150, 40), QSize(300, 150)));
        },
        60s))
        << "the overlay does not follow the pointer\n"
        << helper.log().toStdString();
    TestSupport::WaylandKeyboard keyboard;
    ASSERT_TRUE(keyboard.isValid());
    keyboard.press(KEY_LEFTCTRL);
    pointer.drag(one.topLeft(), one.topLeft() + QPoint(one.width(), one.height()));
    pointer.drag(two.topLeft(), two.topLeft() + QPoint(two.width(), two.height()));
    // Nothing is taken while Ctrl is down; letting it go takes both.
    EXPECT_TRUE(pendingCaptures().isEmpty());
    keyboard.release(KEY_LEFTCTRL);
    ASSERT_TRUE(TestSupport::waitUntil([] { return pendingCaptures().size() == 1; }, 60s))
        << helper.log().toStdString();
    Platform::Error error;
    const auto capture = std::dynamic_pointer_cast<VistrelImageCapture>(
        CaptureArchive::readFile(QDir(URLVistrelDirectories::vistrelPendingCapturesURL())
                                     .filePath(pendingCaptures().first()),
                                 {}, &error));
    ASSERT_TRUE(capture) << error.message.toStdString();
    const QRect enclosing = one.united(two);
    EXPECT_EQ(capture->frameRect().size(), QSizeF(enclosing.size()));
    // Each region where it lay in the enclosing rectangle (its lower-left corner, y up).
    const QList<CaptureChunkRef> pieces = capture->captureImages();
    for (const QRect& region : {one, two}) {
        SCOPED_TRACE(region.width());
        const QPointF origin(region.x() - enclosing.x(), enclosing.bottom() - region.bottom());
        CaptureChunkRef found;
        for (const CaptureChunkRef& piece : pieces)
            if (piece->origin() == origin && piece->image().size() == QSizeF(region.size()))
                found = piece;
        ASSERT_TRUE(found) << "no piece at " << origin.x() << "," << origin.y() << " among "
                           << pieces.size();
        EXPECT_EQ(found->image().image().convertToFormat(QImage::Format_RGB32),
                  before.copy(region));
    }
    pointer.moveTo(rest);
    EXPECT_TRUE(
        TestSupport::waitUntil([&] { return TestSupport::compositorPicture() == before; }, 30s));
    EXPECT_TRUE(helper.running());
}

// The key legend gets out of the pointer's way, although under Wayland it is a surface of its
// own above the overlay: the pointer moved onto it sends it to the opposite corner, and
// following it there sends it back.
TEST(CaptureCommandOnWayland, ThePointerMovedOntoTheKeyLegendSendsItToTheOtherCorner) {
    OverlayOnPattern overlay;
    ASSERT_NO_FATAL_FAILURE(overlay.open(QStringLiteral("image")));
    TestSupport::WaylandPointer& pointer = overlay.pointer;
    const QRect& first = overlay.first;
    const QPoint& rest = overlay.rest;
    const QImage& before = overlay.before;
    CaptureHelperProcess& helper = *overlay.helper;
    Corner at = Corner::BottomLeft;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            for (const Corner corner : {Corner::BottomLeft, Corner::TopRight})
                if (legendShownIn(before, first, corner)) {
                    at = corner;
                    return true;
                }
            return false;
        },
        30s))
        << "no key legend";
    for (int trip = 1; trip <= 2; ++trip) {
        SCOPED_TRACE(trip);
        const Corner other = at == Corner::BottomLeft ? Corner::TopRight : Corner::BottomLeft;
        ASSERT_FALSE(legendShownIn(before, first, other)) << "a key legend in both corners";
        // Well inside the legend, beside the strip that shows it, away from the screen's edge:
        // the pointer's lines then cross no other corner's strip.
        const QRect strip = legendStrip(first, at);
        pointer.moveTo(QPoint(strip.center().x(),
                              at == Corner::BottomLeft ? strip.top() - 16 : strip.bottom() + 16));
        EXPECT_TRUE(
            TestSupport::waitUntil([&] { return legendShownIn(before, first, other); }, 30s))
            << "the key legend stayed under the pointer\n"
            << helper.log().toStdString();
        // Gone from under the pointer: with the pointer (and its lines) back at rest, the
        // corner shows the frozen screen again.
        pointer.moveTo(rest);
        EXPECT_TRUE(TestSupport::waitUntil([&] { return !legendShownIn(before, first, at); }, 30s))
            << "the key legend is still in the corner it left\n"
            << helper.log().toStdString();
        at = other;
    }
    // The legend's moves took nothing: Escape ends the selection without a capture.
    TestSupport::WaylandKeyboard keyboard;
    ASSERT_TRUE(keyboard.isValid());
    keyboard.tap(KEY_ESC);
    EXPECT_TRUE(
        TestSupport::waitUntil([&] { return TestSupport::compositorPicture() == before; }, 30s));
    EXPECT_TRUE(pendingCaptures().isEmpty());
    EXPECT_TRUE(helper.running());
}

// A panoramic capture repeated on Wayland: the helper asks the desktop to share the screen,
// and while the person scrolls a document by hand under the remembered rectangle the frames of
// that rectangle come from the shared screen's stream and are stitched; Stop in the HUD gives
// one picture of the document from the rectangle's top row down as far as it was scrolled.
TEST(CaptureCommandOnWayland, ARepeatedPanoramicCaptureStitchesTheSharedScreenAsItIsScrolled) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) << "not on the Wayland desktop";
    CaptureArchive::registerAll();
    CaptureProfiles::registerAll();
    const QList<QRect> screens = outputs();
    ASSERT_FALSE(screens.isEmpty());
    const QRect first = screens.first();
    // The shared screen shows the document from its top at the layout's top-left; the
    // rectangle lies inside it, in the layout's pixels.
    TestSupport::TemporaryFolder folder;
    const QSize shared(800, 600);
    const QImage document = tallDocument(QSize(shared.width(), 1600));
    ASSERT_TRUE(document.save(folder.file(QStringLiteral("document.png"))));
    const QRect rect(200, 150, 400, 300);
    TestSupport::ScreenCastPortal portal;
    ASSERT_TRUE(portal.start(
        folder.file(QStringLiteral("portal.log")),
        {QStringLiteral("--size"), QStringLiteral("%1x%2").arg(shared.width()).arg(shared.height()),
         QStringLiteral("--answer"), QStringLiteral("grant"), QStringLiteral("--picture"),
         folder.file(QStringLiteral("document.png")), QStringLiteral("--scroll-rows"),
         QStringLiteral("40")}))
        << portal.output().toStdString();

    ASSERT_TRUE(rememberPanoramicCapture(rect, first));
    CaptureHelperProcess::Options options;
    options.shared = {{QStringLiteral("editAfterCapture"), false}};
    CaptureHelperProcess helper(options);
    ASSERT_TRUE(helper.started) << helper.log().toStdString();

    const auto [exit, said] =
        runCaptureCommand({QStringLiteral("--capture"), QStringLiteral("repeat")});
    ASSERT_EQ(exit, 0) << said.toStdString();
    ASSERT_TRUE(portal.waitForEvent(QStringLiteral("started"))) << helper.log().toStdString();
    // The overlay shows the remembered rectangle with the HUD beside it: its button at its
    // left starts the frames.
    TestSupport::WaylandPointer pointer;
    ASSERT_TRUE(pointer.isValid());
    QRect hud;
    // Shown, and drawn: its button is no part of the desktop's plain background.
    const auto hudDrawn = [&] {
        hud = windowOnScreen(QStringLiteral("Panoramic Capture"));
        const QImage shown = hud.isEmpty() ? QImage() : TestSupport::compositorPicture();
        return !shown.isNull() &&
               QColor(shown.pixel(hud.topLeft() + QPoint(52, 32))) != QColor(0x3a, 0x6e, 0xa5);
    };
    ASSERT_TRUE(TestSupport::waitUntil(hudDrawn, 60s)) << helper.log().toStdString();
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    TestSupport::compositorPicture().save(
        QStringLiteral(VISTREL_SCREENSHOT_DIR "/wayland-panoramic-start.png"));
    pointer.click(hud.topLeft() + QPoint(52, 32));
    ASSERT_TRUE(helper.waitForLog(QStringLiteral("Panoramic capture started")))
        << helper.log().toStdString();
    // The person scrolls step by step, each once the HUD's live preview has taken the last in.
    QRect preview;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return !(preview = windowOnScreen(QStringLiteral("Panoramic Preview"))).isEmpty(); },
        30s))
        << helper.log().toStdString();
    const auto shown = [&] { return TestSupport::compositorPicture().copy(preview); };
    // The first frame in the preview before the first step.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            const QImage now = shown();
            return !now.isNull() && QColor(now.pixel(20, 20)) != QColor(Qt::black);
        },
        30s))
        << helper.log().toStdString();
    const int steps = 10;
    for (int step = 1; step <= steps; ++step) {
        const QImage before = shown();
        ASSERT_TRUE(portal.scroll());
        ASSERT_TRUE(portal.waitForEvent(QStringLiteral("scrolled %1").arg(step * 40)));
        ASSERT_TRUE(TestSupport::waitUntil([&] { return shown() != before; }, 30s))
            << "step " << step << "\n"
            << helper.log().toStdString();
    }
    TestSupport::compositorPicture().save(
        QStringLiteral(VISTREL_SCREENSHOT_DIR "/wayland-panoramic-hud.png"));
    // Stop: the same button, wherever the compositor shows the HUD now.
    ASSERT_TRUE(TestSupport::waitUntil(hudDrawn, 60s)) << helper.log().toStdString();
    pointer.click(hud.topLeft() + QPoint(52, 32));
    ASSERT_TRUE(TestSupport::waitUntil([] { return pendingCaptures().size() == 1; }, 60s))
        << helper.log().toStdString();
    Platform::Error error;
    const auto capture = std::dynamic_pointer_cast<VistrelImageCapture>(
        CaptureArchive::readFile(QDir(URLVistrelDirectories::vistrelPendingCapturesURL())
                                     .filePath(pendingCaptures().first()),
                                 {}, &error));
    ASSERT_TRUE(capture && capture->capture()) << error.message.toStdString();
    const QImage image = capture->capture()->image().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(image.width(), rect.width());
    EXPECT_EQ(image.height(), rect.height() + steps * 40) << helper.log().toStdString();
    EXPECT_EQ(differingPixels(image, document.copy(QRect(rect.topLeft(), image.size()))), 0);
    // The share ends with the capture.
    EXPECT_TRUE(portal.waitForEvent(QStringLiteral("closed")));
    EXPECT_TRUE(helper.running());
}

// A share the desktop refuses says so and takes nothing; one the person cancels in the
// desktop's dialog ends the capture quietly, as a cancelled screenshot does. Neither opens the
// overlay nor writes a capture.
TEST(CaptureCommandOnWayland, APanoramicCaptureWhoseShareIsRefusedOrCancelledTakesNothing) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) << "not on the Wayland desktop";
    CaptureArchive::registerAll();
    CaptureProfiles::registerAll();
    const QList<QRect> screens = outputs();
    ASSERT_FALSE(screens.isEmpty());
    ASSERT_TRUE(rememberPanoramicCapture(QRect(200, 150, 400, 300), screens.first()));
    struct Case {
        QString answer;
        QString said; // in the helper's log; empty for nothing said
    } cases[] = {
        {QStringLiteral("refuse"),
         QStringLiteral(
             "Capture failed: Capture Failed The desktop refused to share the screen for "
             "the panoramic capture. Nothing was captured.")},
        {QStringLiteral("cancel"), QString()},
    };
    TestSupport::TemporaryFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        TestSupport::ScreenCastPortal portal;
        ASSERT_TRUE(portal.start(folder.file(c.answer + QStringLiteral(".log")),
                                 {QStringLiteral("--answer"), c.answer}))
            << portal.output().toStdString();
        CaptureHelperProcess::Options options;
        options.shared = {{QStringLiteral("editAfterCapture"), false}};
        CaptureHelperProcess helper(options);
        ASSERT_TRUE(helper.started) << helper.log().toStdString();
        const auto [exit, said] =
            runCaptureCommand({QStringLiteral("--capture"), QStringLiteral("repeat")});
        ASSERT_EQ(exit, 0) << said.toStdString();
        ASSERT_TRUE(helper.waitForLog(QStringLiteral("Panoramic capture: no screen-cast stream")))
            << helper.log().toStdString();
        if (c.said.isEmpty()) {
            // The cancelled capture has ended: the next one asks the desktop again.
            const auto [again, againSaid] =
                runCaptureCommand({QStringLiteral("--capture"), QStringLiteral("repeat")});
            ASSERT_EQ(again, 0) << againSaid.toStdString();
            ASSERT_TRUE(TestSupport::waitUntil(
                [&] {
                    return helper.log().count(
                               QStringLiteral("Panoramic capture: no screen-cast stream")) == 2;
                },
                60s))
                << helper.log().toStdString();
            EXPECT_FALSE(helper.log().contains(QStringLiteral("Capture failed")))
                << helper.log().toStdString();
        } else {
            EXPECT_TRUE(helper.waitForLog(c.said)) << helper.log().toStdString();
        }
        EXPECT_FALSE(helper.log().contains(QStringLiteral("Panoramic capture started")));
        EXPECT_TRUE(windowOnScreen(QStringLiteral("Vistrel selection overlay")).isEmpty());
        EXPECT_TRUE(pendingCaptures().isEmpty());
        EXPECT_TRUE(helper.running());
    }
}
