// The translation help in a program whose plug-ins folder lacks the help videos' plug-in: a page
// with a video shows its steps with the player area empty, and the loader says why. Its own
// program: the plug-in is looked for once per process.
#include "Platform/Core/tests/BundleTestAccess.h"
#include "QuorbitEditor/Translation/TranslationOnboarding.h"
#include "TestSupport/TestSupport.h"

#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(HelpWithoutItsVideos, ShowsTheStepsWithAnEmptyPlayerAndSaysWhy) {
    QTemporaryDir work;
    Platform::BundleTestAccess::setMainRoot(
        work.filePath(QStringLiteral("bundle-without-plug-ins")));
    QFile video(work.filePath(QStringLiteral("ExtractMAC.mp4")));
    ASSERT_TRUE(video.open(QIODevice::WriteOnly));
    video.write("a movie's place");
    video.close();
    TranslationOnboardingContentController::setVideoFolder(work.path());
    TestSupport::LogCapture log;
    TranslationOnboardingViewController list;
    list.show();
    TranslationOnboardingContentController page(&list);
    page.setCurrentOnboardingContent(0);
    page.show();
    EXPECT_FALSE(page.player());
    EXPECT_GT(page.tableView()->rowCount(), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("QuorbitHelpVideo.so could not be loaded")))
        << log.messages().join(u'\n').toStdString();
    page.setCurrentOnboardingContent(1);
    page.dismiss();
}
