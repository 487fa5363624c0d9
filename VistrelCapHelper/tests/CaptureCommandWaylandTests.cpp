// The capture helper's command line on the Wayland test desktop, as a desktop shortcut runs it
// where no program may hold a key: the running helper takes the command's capture.
#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/CaptureInfo/VistrelImageCapture.h"
#include "Common/CapturePresets/CaptureProfile.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelLink/tests/CaptureHelperProcess.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Core/UserDefaults.h"
#include "TestSupport/ScreenCastPortal.h"
#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/WaylandPointer.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>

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
    Platform::Error error;
    const QByteArray archived =
        Platform::KeyedArchiver::archivedData(Platform::toVariant(last), &error);
    if (archived.isEmpty())
        return ::testing::AssertionFailure() << error.message.toStdString();
    Platform::UserDefaults own(CaptureHelperProcess::ownPreferencesPath());
    own.setObject(archived, QStringLiteral("lastCaptureProfile"));
    if (!own.synchronize())
        return ::testing::AssertionFailure() << "the helper's settings were not written";
    return ::testing::AssertionSuccess();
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
// does) is taken, and its pixels are that part of the screen as grim reads it. The region and
// the pattern are on the last output, the pointer rests at its corner.
TEST(CaptureCommandOnWayland, ARegionDraggedOnTheFrozenScreenIsThatPartOfTheScreen) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) << "not on the Wayland desktop";
    CaptureArchive::registerAll();
    const QList<QRect> screens = outputs();
    ASSERT_FALSE(screens.isEmpty());
    const QRect first = screens.first();
    const QRect last = screens.last();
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
    QImage before;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            before = grimPicture();
            return !before.isNull() && QColor(before.pixel(last.topLeft() + QPoint(10, 10))) ==
                                           TestSupport::Pattern::kTopLeft;
        },
        30s));
    CaptureHelperProcess::Options options;
    options.shared = {{QStringLiteral("editAfterCapture"), false}};
    CaptureHelperProcess helper(options);
    ASSERT_TRUE(helper.started) << helper.log().toStdString();

    const auto shownDiffers = [&](const QRect& area) {
        const QImage shown = grimPicture();
        return !shown.isNull() && shown.copy(area) != before.copy(area);
    };
    const auto [exit, said] =
        runCaptureCommand({QStringLiteral("--capture"), QStringLiteral("image")});
    ASSERT_EQ(exit, 0) << said.toStdString();
    // With no other program's window to offer, the screen under the pointer is the candidate
    // and shows undarkened: the overlay is known by its hint and buttons along the top.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return shownDiffers(QRect(first.topLeft(), QSize(first.width(), 80))); }, 60s))
        << "no overlay\n"
        << helper.log().toStdString();
    // Across the middle of the pattern, where its quadrants meet. The overlay hears the
    // pointer there once its magnifier shows below it (the pointer's own picture is smaller).
    const QRect dragged(last.center() - QPoint(100, 70), QSize(230, 150));
    const QPoint start = dragged.topLeft();
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            pointer.moveTo(start);
            return shownDiffers(QRect(start + QPoint(-150, 40), QSize(300, 150)));
        },
        60s))
        << "the overlay does not follow the pointer\n"
        << helper.log().toStdString();
    pointer.drag(start, start + QPoint(dragged.width(), dragged.height()));
    ASSERT_TRUE(TestSupport::waitUntil([] { return pendingCaptures().size() == 1; }, 60s))
        << helper.log().toStdString();
    Platform::Error error;
    const auto capture = std::dynamic_pointer_cast<VistrelImageCapture>(
        CaptureArchive::readFile(QDir(URLVistrelDirectories::vistrelPendingCapturesURL())
                                     .filePath(pendingCaptures().first()),
                                 {}, &error));
    ASSERT_TRUE(capture && capture->capture()) << error.message.toStdString();
    EXPECT_EQ(capture->capture()->image().convertToFormat(QImage::Format_RGB32),
              before.copy(dragged));
    // The overlay is gone: the screen is the pattern again.
    pointer.moveTo(rest);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return grimPicture() == before; }, 30s));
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
        const QImage shown = hud.isEmpty() ? QImage() : grimPicture();
        return !shown.isNull() &&
               QColor(shown.pixel(hud.topLeft() + QPoint(52, 32))) != QColor(0x3a, 0x6e, 0xa5);
    };
    ASSERT_TRUE(TestSupport::waitUntil(hudDrawn, 60s)) << helper.log().toStdString();
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    grimPicture().save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/wayland-panoramic-start.png"));
    pointer.click(hud.topLeft() + QPoint(52, 32));
    ASSERT_TRUE(helper.waitForLog(QStringLiteral("Panoramic capture started")))
        << helper.log().toStdString();
    // The person scrolls step by step, each once the HUD's live preview has taken the last in.
    QRect preview;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return !(preview = windowOnScreen(QStringLiteral("Panoramic Preview"))).isEmpty(); },
        30s))
        << helper.log().toStdString();
    const auto shown = [&] { return grimPicture().copy(preview); };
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
    grimPicture().save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/wayland-panoramic-hud.png"));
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
