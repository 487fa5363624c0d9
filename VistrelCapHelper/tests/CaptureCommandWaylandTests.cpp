// The capture helper's command line on the Wayland test desktop, as a desktop shortcut runs it
// where no program may hold a key: the running helper takes the command's capture.
#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/CaptureInfo/VistrelImageCapture.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelLink/tests/CaptureHelperProcess.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

QStringList pendingCaptures() {
    return QDir(URLVistrelDirectories::vistrelPendingCapturesURL())
        .entryList({QStringLiteral("*.vistrelimagecapture")}, QDir::Files);
}

// The command to its end: its exit code (-1 when it crashed or never ended) and its stderr.
std::pair<int, QString> runCaptureCommand(const QStringList& arguments) {
    QProcess command;
    command.start(CaptureHelperProcess::path(), arguments);
    if (!command.waitForFinished(60000)) {
        command.kill();
        command.waitForFinished(5000);
        return {-1, QStringLiteral("did not end")};
    }
    return {command.exitStatus() == QProcess::NormalExit ? command.exitCode() : -1,
            QString::fromLocal8Bit(command.readAllStandardError())};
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
