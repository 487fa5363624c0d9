// The capture helper's command line on the Wayland test desktop, as a desktop shortcut runs it
// where no program may hold a key: the running helper takes the command's capture.
#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/CaptureInfo/VistrelImageCapture.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelLink/tests/CaptureHelperProcess.h"
#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/WaylandPointer.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

QStringList pendingCaptures() {
    return QDir(URLVistrelDirectories::vistrelPendingCapturesURL())
        .entryList({QStringLiteral("*.vistrelimagecapture")}, QDir::Files);
}

// The whole layout as grim reads it off the compositor.
QImage grimPicture() {
    bool ok = false;
    const QByteArray png = TestSupport::runTool(
        QStringLiteral("grim"), {QStringLiteral("-t"), QStringLiteral("png"), QStringLiteral("-")},
        &ok);
    return ok ? QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32) : QImage();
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
    EXPECT_TRUE(helper.log().contains(QStringLiteral("Capture command: fullscreen")));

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
    QImage before;
    int scale = 1;
    const auto inPicture = [&](const QRect& r) {
        return QRect(r.topLeft() * scale, r.size() * scale);
    };
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            before = grimPicture();
            scale = before.isNull() ? 1 : before.width() / layout.width();
            return !before.isNull() &&
                   QColor(before.pixel(
                       inPicture(QRect(last.topLeft() + QPoint(10, 10), QSize(1, 1))).topLeft())) ==
                       TestSupport::Pattern::kTopLeft;
        },
        30s));
    CaptureHelperProcess::Options options;
    options.shared = {{QStringLiteral("editAfterCapture"), false}};
    CaptureHelperProcess helper(options);
    ASSERT_TRUE(helper.started) << helper.log().toStdString();

    const auto shownDiffers = [&](const QRect& area) {
        const QImage shown = grimPicture();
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
                pointer.moveTo(start);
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
                return grimPicture() == before;
            },
            60s));
    }
    EXPECT_TRUE(helper.running());
}
