// The feed in a program whose plug-ins folder lacks the digests' plug-in: a feed is refused with
// its reason and nothing is queued or marked offered, so a later read with the plug-in back
// takes the same messages. Its own program: the plug-in is looked for once per process.
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Core/tests/BundleTestAccess.h"
#include "QuorbitEditor/InAppMessages/PendingInAppMessages.h"
#include "QuorbitEditor/InAppMessages/RemoteMessageFeed.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

TEST(FeedWithoutItsDigests, IsRefusedWithItsReasonAndMarksNothingOffered) {
    TestSupport::TemporaryFolder folder;
    Platform::BundleTestAccess::setMainRoot(folder.file(QStringLiteral("bundle-without-plug-ins")));
    InAppMessage::registerArchiveClasses();
    Platform::UserDefaults defaults(folder.file(QStringLiteral("editor.plist")));
    Platform::ManualClock clock{QDateTime(QDate(2026, 6, 1), QTime(10, 0))};
    Platform::NotificationCenter center;
    PendingInAppMessages::Services queueServices;
    queueServices.defaults = &defaults;
    queueServices.clock = &clock;
    queueServices.center = &center;
    queueServices.fileLocation = folder.file(QStringLiteral("InAppMessages"));
    PendingInAppMessages queue(queueServices);
    RemoteMessageFeed::Services services;
    services.defaults = &defaults;
    services.clock = &clock;
    services.queue = &queue;
    RemoteMessageFeed feed(services);

    TestSupport::LogCapture log;
    EXPECT_EQ(feed.takeMessages(R"([{"text":"A remote tip"},{"text":"Another"}])"), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("its digests' plug-in is missing")))
        << log.messages().join(u'\n').toStdString();
    EXPECT_TRUE(!queue.messages() || queue.messages()->isEmpty());
    EXPECT_TRUE(
        defaults.stringArrayForKey(QString::fromLatin1(RemoteMessageFeed::kOfferedKey)).isEmpty());
}
