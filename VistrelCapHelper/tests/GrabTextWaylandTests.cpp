// Grab Text's region on the Wayland test desktop: the region is chosen on the screenshot
// portal's frozen picture, as an image's is, and the editor the helper starts reads its words.
#include "Common/CapturePresets/CaptureProfile.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Common/VistrelLink/tests/CaptureHelperProcess.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "TestSupport/MenuReading.h"
#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/WaylandPointer.h"
#include "VistrelCapHelper/tests/RememberedCapture.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include <signal.h>

using namespace std::chrono_literals;

namespace {

// Where sway shows the window titled `title`, in layout pixels; none while it shows none.
std::optional<QRect> placeOfWindowNamed(const QString& title) {
    bool ok = false;
    const QByteArray json = TestSupport::runTool(
        QStringLiteral("swaymsg"),
        {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")}, &ok);
    std::optional<QRect> found;
    std::function<void(const QJsonObject&)> search = [&](const QJsonObject& node) {
        if (node.value(QLatin1String("name")).toString() == title &&
            node.value(QLatin1String("visible")).toBool()) {
            const QJsonObject rect = node.value(QLatin1String("rect")).toObject();
            found = QRect(rect.value(QLatin1String("x")).toInt(),
                          rect.value(QLatin1String("y")).toInt(),
                          rect.value(QLatin1String("width")).toInt(),
                          rect.value(QLatin1String("height")).toInt());
        }
        for (const char* children : {"nodes", "floating_nodes"})
            for (const QJsonValue& child : node.value(QLatin1String(children)).toArray())
                search(child.toObject());
    };
    if (ok)
        search(QJsonDocument::fromJson(json).object());
    return found;
}

} // namespace

// The last capture grabbed text: the capture command's repeat opens the overlay on the
// portal's picture again, the region dragged over two lines of print goes to the
// editor, and its Grab Text window shows their words.
TEST(GrabTextOnWayland, ARegionDraggedOnTheFrozenScreenIsReadByTheEditorsGrabText) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) << "not on the Wayland desktop";
    CaptureProfiles::registerAll();
    // The editor the helper starts for the capture shows nothing of a first start.
    EditorProcess::prepareStart();
    auto preset = CaptureProfile::profileWithCaptureType(CaptureProfile::Image);
    preset->profileName = QStringLiteral("Words");
    preset->setSelectionTask(
        SelectionTypeTask::taskWithSelectionType(SelectionTypeTask::GrabTextSelection));
    preset->captureCursor = false;
    preset->previewInEditor = true;
    // The last capture was a Grab Text one: the repeat opens its overlay again.
    ASSERT_TRUE(rememberLastCapture(
        CaptureProfileRef(RepeatLastCaptureProfile::withCaptureProfile(*preset))));

    // Two lines of print below the overlay's hint, on the window sway tiles over the output.
    QTemporaryDir dir;
    const QString words = dir.filePath(QStringLiteral("Words.png"));
    {
        QImage page(1000, 600, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(36);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(130, 345, QStringLiteral("Harvest notes from the orchard"));
        painter.drawText(130, 405, QStringLiteral("mention a quiet pelican"));
        painter.end();
        ASSERT_TRUE(page.save(words));
    }
    TestSupport::WaylandPointer pointer;
    ASSERT_TRUE(pointer.isValid());
    const QPoint rest(1500, 900);
    pointer.moveTo(rest);
    TestSupport::PatternWindowProcess window({QStringLiteral("--image"), words});
    ASSERT_TRUE(window.waitUntilShown(30s));
    QImage before;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            before = TestSupport::compositorPicture();
            return !before.isNull() && QColor(before.pixel(140, 330)) != QColor(Qt::white);
        },
        30s))
        << "the print is not on the screen";

    CaptureHelperProcess helper;
    ASSERT_TRUE(helper.started) << helper.log().toStdString();
    const auto shownDiffers = [&](const QRect& area) {
        const QImage shown = TestSupport::compositorPicture();
        return !shown.isNull() && shown.copy(area) != before.copy(area);
    };
    const auto [exit, said] =
        runCaptureCommand({QStringLiteral("--capture"), QStringLiteral("repeat")});
    ASSERT_EQ(exit, 0) << said.toStdString();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return shownDiffers(QRect(0, 0, 1920, 80)); }, 60s))
        << "no overlay\n"
        << helper.log().toStdString();
    const QPoint start(100, 290);
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            pointer.moveTo(start);
            return shownDiffers(QRect(start + QPoint(-90, 40), QSize(300, 150)));
        },
        60s))
        << "the overlay does not follow the pointer\n"
        << helper.log().toStdString();
    pointer.drag(start, QPoint(900, 440));

    // The editor the helper starts reads the region: its Grab Text window shows the words.
    const QString title = QStringLiteral("Grab Text");
    std::optional<QRect> results;
    QString seen;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            results = placeOfWindowNamed(title);
            if (!results)
                return false;
            const QImage shown = TestSupport::compositorPicture().copy(*results);
            return TestSupport::placeOfLine(shown, QStringLiteral("orchard")).has_value() &&
                   TestSupport::placeOfLine(shown, QStringLiteral("pelican")).has_value();
        },
        180s))
        << (results ? "the Grab Text window shows other words" : "no Grab Text window") << "\n"
        << helper.log().toStdString();
    EXPECT_TRUE(helper.running());
    // The editor the helper started, asked to quit the ordinary way, by its id.
    if (const qint64 editor = ownerPid(VistrelProcesses::kEditor.identifier); editor > 0) {
        ::kill(pid_t(editor), SIGTERM);
        EXPECT_TRUE(TestSupport::waitUntil(
            [] { return ownerPid(VistrelProcesses::kEditor.identifier) == 0; }, 60s));
    }
}
