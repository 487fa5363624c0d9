// The capture helper's own shares: a capture no editor opens goes to its preset's outputs as
// a PNG of the capture's pixels, and the desktop hears how it went.
#include "Common/CaptureInfo/CaptureTasks.h"
#include "Common/CaptureInfo/VistrelImageCapture.h"
#include "Common/Sharing/OutputManager.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "TestSupport/TestSupport.h"
#include "VistrelCapHelper/CaptureProfileExecutor.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(HelperShares, APresetsShareTasksWriteThePNGOfTheCaptureToEachOutputAndSkipOtherTasks) {
    QTemporaryDir target;
    OutputManager::Options options;
    options.groupFolder = URLVistrelDirectories::vistrelSharedGroupContainerURL();
    options.pluginsFolder = OutputManager::pluginInstallPath();
    const QString guid = [&] {
        OutputManager outputs(options);
        const QString made = outputs.addOutputWithName(QStringLiteral("Shots"), QStringLiteral("com.korvane.shareplugin.FileSystem"));
        auto profile = outputs.profileManager().profileForGuid(made);
        profile->settings.insert(QStringLiteral("folder"), target.path());
        outputs.profileManager().setProfile(*profile, profile->pluginIdentifier);
        outputs.profileManager().saveProfiles();
        return made;
    }();
    ASSERT_FALSE(guid.isEmpty());

    QImage pixels(40, 30, QImage::Format_RGB32);
    pixels.fill(QColor(10, 120, 200));
    const auto capture = VistrelImageCapture::fromScreenImage(pixels, QRectF(100, 200, 40, 30), 1);
    const QString archive = QStringLiteral("/nowhere/2026-12-27_13-00-00.123.vistrelimagecapture");
    const CaptureTaskList tasks{ShareDestinationTask::taskWithShareGUID(QStringLiteral("NO-SUCH-OUTPUT"), QStringLiteral("Gone")),
                                ShareDestinationTask::taskWithShareGUID(guid, QStringLiteral("Shots"))};
    CaptureProfileExecutor::executeCaptureTasks(archive, *capture, tasks);

    ASSERT_TRUE(TestSupport::waitUntil([&] { return !QDir(target.path()).entryList(QDir::Files).isEmpty(); },
                                       std::chrono::seconds(20)));
    const QStringList written = QDir(target.path()).entryList(QDir::Files);
    EXPECT_EQ(written, QStringList{QStringLiteral("2026-12-27_13-00-00.123.png")});
    EXPECT_EQ(QImage(QDir(target.path()).filePath(written.first())).convertToFormat(QImage::Format_RGB32), pixels);
    EXPECT_TRUE(QFileInfo::exists(CaptureProfileExecutor::temporaryShareFilePath(archive)));
}
