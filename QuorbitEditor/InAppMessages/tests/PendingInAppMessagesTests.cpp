/*
 * Exercises the queue that stores messages, picks the one to show and announces changes. Messages
 * come in from files or by appending, reports of trigger names count against them, and
 * messageToShow gives the eligible one with the lowest priority value. State lives in the queue
 * file and the user defaults, so making a second queue over the same folder plays the part of a
 * restart. Posts are delayed on a manual clock, and the tests advance it and reset the counter to
 * tell one post from another.
 */
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/InAppMessages/PendingInAppMessages.h"
#include "TestSupport/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Queues are made inside the tests and hold plain pointers to the defaults, clock and center kept
// here, which outlive them. posted counts the announcements seen by the observer.
class QueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        InAppMessage::registerArchiveClasses();
        defaults =
            std::make_unique<Platform::UserDefaults>(folder.file(QStringLiteral("editor.plist")));
        token = center.addObserver(
            QString::fromLatin1(PendingInAppMessages::bannerNotificationsChanged), nullptr,
            [this](const Platform::Notification&) { ++posted; });
    }

    // Calling this again in a test rereads the same file and defaults. Without a file location the
    // queue keeps no list, and messages() is null rather than empty.
    std::unique_ptr<PendingInAppMessages> makeQueue(bool withFile = true) {
        PendingInAppMessages::Services services;
        services.defaults = defaults.get();
        services.clock = &clock;
        services.center = &center;
        if (withFile)
            services.fileLocation = queueFile();
        return std::make_unique<PendingInAppMessages>(services);
    }
    QString queueFile() const { return folder.file(QStringLiteral("InAppMessages")); }

    // A JSON message file in the test's folder.
    QString messageFile(const QByteArray& json) {
        // The counter gives each message a file name of its own, so a later message does not
        // overwrite an earlier one.
        const QString path = folder.file(QStringLiteral("m%1.json").arg(++files));
        Platform::FileSystem::writeFileAtomically(path, json);
        return path;
    }
    std::shared_ptr<InAppMessage> queue(PendingInAppMessages& queue, const QByteArray& json) {
        EXPECT_TRUE(queue.loadMesssageFromFile(messageFile(json)));
        // A loaded message goes to the end, so last() is the one just added. It is the queue's own
        // object, which lets tests compare pointers and watch counts change.
        return queue.messages()->last();
    }

    TestSupport::TemporaryFolder folder;
    Platform::ManualClock clock{QDateTime(QDate(2026, 3, 10), QTime(9, 0))};
    Platform::NotificationCenter center;
    std::unique_ptr<Platform::UserDefaults> defaults;
    Platform::ObserverToken token;
    int posted = 0;
    int files = 0;
};

} // namespace

TEST_F(QueueTest, SettingsDecideWhetherAnyMessageIsOffered) {
    auto messages = makeQueue();
    EXPECT_EQ(messages->messageSetting(), 2);
    const auto tip = queue(*messages, R"({"text":"tip"})");
    // 1 and 2 allow messages; a stored value outside 0 to 2 reads back as 0, which is off.
    const std::pair<qint64, bool> cases[] = {
        {0, false}, {1, true}, {2, true}, {3, false}, {-1, false}};
    for (const auto& [setting, offered] : cases) {
        messages->setMessageSetting(setting);
        EXPECT_EQ(messages->messageToShow() == tip, offered) << setting;
        EXPECT_EQ(messages->messageSetting(), offered ? setting : 0);
    }
    // Switched off, reports still count.
    messages->setMessageSetting(0);
    const auto waiting = queue(*messages, R"({"text":"w","triggers":[{"TriggerName":"A"}]})");
    messages->triggerMessagesWithTrigger(QStringLiteral("A"));
    // The message became eligible while the setting was 0, so turning messages on later loses no
    // progress.
    EXPECT_FALSE(waiting->needsTriggering());
    // While remote messages load, nothing is offered.
    messages->setMessageSetting(2);
    // The tip is still queued and the setting allows it, so the null result comes from loading
    // alone.
    messages->setLoadingMessages(true);
    EXPECT_FALSE(messages->messageToShow());
}

TEST_F(QueueTest, LowestPriorityFirstEqualsInQueueOrderAndAFiredTriggerJumpsAhead) {
    auto messages = makeQueue();
    const auto five = queue(*messages, R"({"text":"five","priority":5})");
    const auto two = queue(*messages, R"({"text":"two","priority":2})");
    const auto seven =
        queue(*messages, R"({"text":"seven","priority":7,"triggers":[{"TriggerName":"Go"}]})");
    const auto alsoTwo = queue(*messages, R"({"text":"two again","priority":2})");
    // Both messages of priority 2 qualify; the one queued first wins. The message of priority 7 is
    // still waiting for its trigger.
    EXPECT_EQ(messages->messageToShow(), two);
    messages->triggerMessagesWithTrigger(QStringLiteral("Go"));
    EXPECT_EQ(seven->priority(), 0);
    EXPECT_EQ(messages->messageToShow(), seven);
    // Dismissed in the order they are offered: 0, then the first 2, the second 2 and last the 5.
    messages->dismissMessage(seven);
    messages->dismissMessage(two);
    EXPECT_EQ(messages->messageToShow(), alsoTwo);
    messages->dismissMessage(alsoTwo);
    EXPECT_EQ(messages->messageToShow(), five);
    // Dismissing what is not queued only saves.
    messages->dismissMessage(two);
    EXPECT_EQ(messages->messages()->size(), 1);
}

TEST_F(QueueTest, ReportsDeleteSaveAndAnnounce) {
    auto messages = makeQueue();
    // Lets the report that follows a second after loading pass, so it cannot mix with the one
    // tested.
    clock.advance(1s);
    const auto doomed =
        queue(*messages, R"({"text":"d","triggers":[{"TriggerName":"Copy","TriggerMax":0}]})");
    // Lets the delayed post from saving the new message go out before the counter is reset.
    clock.advance(2s);
    posted = 0;
    messages->triggerMessagesWithTrigger(QStringLiteral("Copy"));
    EXPECT_FALSE(messages->messages()->contains(doomed));
    EXPECT_EQ(posted, 1); // at once; the save's own post waits a second and needs a message left
    clock.advance(2s);
    EXPECT_EQ(posted, 1);
    // A fresh queue finds nothing, so the deletion reached the file and not just the list in
    // memory.
    EXPECT_TRUE(makeQueue()->messages()->isEmpty());
}

TEST_F(QueueTest, TheEmptyReportASecondAfterLoadingFiresPassedDates) {
    {
        auto messages = makeQueue();
        queue(*messages,
              R"({"text":"later","triggers":[{"TriggerName":"never","TriggerInterval":60}]})");
    }
    // The trigger date is 60 minutes after the message was read, so it passes while no queue
    // exists. The inner scope has ended the first one.
    clock.advance(61min);
    auto messages = makeQueue();
    ASSERT_EQ(messages->messages()->size(), 1);
    // Loading by itself does not fire a passed date; that waits for the report one second later.
    EXPECT_FALSE(messages->messageToShow());
    posted = 0;
    // Stopping a millisecond short shows that the report waits the full second.
    clock.advance(999ms);
    EXPECT_EQ(posted, 0);
    clock.advance(1ms);
    // A lower bound, since the report and its save may both announce; the exact count is checked
    // from here on.
    EXPECT_GE(posted, 1);
    ASSERT_TRUE(messages->messageToShow());
    EXPECT_EQ(messages->messageToShow()->message(), QStringLiteral("later"));
    // The save that went with the report announces once more a second later.
    const int before = posted;
    clock.advance(1s);
    EXPECT_EQ(posted, before + 1);
}

TEST_F(QueueTest, ARestartKeepsProgressAndDropsTheExpired) {
    {
        auto messages = makeQueue();
        queue(
            *messages,
            R"({"text":"a","priority":4,"triggers":[{"TriggerName":"S","TriggerMin":3},{"TriggerName":"D","TriggerMax":9}]})");
        // The clock starts at 9:00 on 10 March, so this message is still valid when queued. A day
        // later it is 9:00 on the 11th, past the midnight at which it expires.
        queue(*messages, R"({"text":"old","expirationdate":"2026-03-11"})");
        queue(
            *messages,
            R"({"text":"b","color":"#112233","buttons":[{"text":"x","actiontype":"url"},{"actiontype":"steptool"}]})");
        messages->triggerMessagesWithTrigger(QStringLiteral("S"));
        messages->triggerMessagesWithTrigger(QStringLiteral("D"));
    }
    clock.advance(24h);
    auto messages = makeQueue();
    ASSERT_EQ(messages->messages()->size(), 2);
    const auto a = messages->messages()->at(0);
    // One report of the three needed has not fired the trigger, so the priority is still 4 and not
    // 0.
    EXPECT_EQ(a->priority(), 4);
    EXPECT_EQ(a->triggers()[0]->currentCount(), 1);
    EXPECT_EQ(a->triggers()[1]->currentCount(), 1);
    EXPECT_TRUE(a->triggers()[1]->isDeleteTrigger());
    // The expired message stood between the two, so b moves up to index 1 and the order is kept.
    const auto b = messages->messages()->at(1);
    EXPECT_EQ(b->message(), QStringLiteral("b"));
    EXPECT_EQ(b->color()->name(), QStringLiteral("#112233"));
    EXPECT_EQ(b->buttons()[1]->action(), QStringLiteral("steptool"));
}

TEST_F(QueueTest, DamagedOrOversizedQueueFilesLoadEmptyAndAreMovedAside) {
    // Two of the cases are well-formed archives with the wrong content: a list holding a string,
    // and a string where the list should be.
    const QByteArray notMessages =
        Platform::KeyedArchiver::archivedData(QVariantList{QStringLiteral("x")});
    const QByteArray notAList = Platform::KeyedArchiver::archivedData(QStringLiteral("x"));
    const QByteArray cases[] = {QByteArray("garbage"), notMessages, notAList,
                                QByteArray(PendingInAppMessages::kMaxQueueFileBytes + 1, 'b')};
    for (const QByteArray& contents : cases) {
        ASSERT_TRUE(Platform::FileSystem::writeFileAtomically(queueFile(), contents));
        auto messages = makeQueue();
        // A bad file still gives a list, though an empty one; null would mean the queue keeps
        // nothing.
        ASSERT_TRUE(messages->messages());
        EXPECT_TRUE(messages->messages()->isEmpty());
        // The file is renamed, not deleted, so its contents remain available under the other name.
        EXPECT_FALSE(QFile::exists(queueFile()));
        EXPECT_TRUE(QFile::exists(queueFile() + QStringLiteral(".unreadable")));
        // The queue goes on working and saves a good file.
        queue(*messages, R"({"text":"fresh"})");
        EXPECT_EQ(makeQueue()->messages()->size(), 1);
        // Clears the good file for the next case. The one moved aside stays, so from the second
        // case on the queue has to cope with an earlier one of that name.
        QFile::remove(queueFile());
    }
}

TEST_F(QueueTest, WithoutAFileNothingIsKeptAndBadMessageFilesAreRefused) {
    auto none = makeQueue(false);
    EXPECT_FALSE(none->messages());
    // The file holds a valid message; it is refused because there is no list to put it in.
    EXPECT_FALSE(none->loadMesssageFromFile(messageFile(R"({"text":"x"})")));
    none->triggerMessagesWithTrigger(QStringLiteral("A"));
    EXPECT_EQ(posted, 0);

    auto messages = makeQueue();
    // In turn: a top level that is not an object, a text that is not a string, and an empty file.
    for (const QByteArray& json : {QByteArray("[1]"), QByteArray("{\"text\":1}"), QByteArray()})
        EXPECT_FALSE(messages->loadMesssageFromFile(messageFile(json)));
    EXPECT_FALSE(messages->loadMesssageFromFile(folder.file(QStringLiteral("missing.json"))));
    // A folder given as the path is refused like a missing file.
    EXPECT_FALSE(messages->loadMesssageFromFile(folder.path()));
    EXPECT_TRUE(messages->messages()->isEmpty());
    // An expired message from a file stays until the next start drops it.
    EXPECT_TRUE(messages->loadMesssageFromFile(
        messageFile(R"({"text":"x","expirationdate":"2001-01-01"})")));
    EXPECT_TRUE(makeQueue()->messages()->isEmpty());
}

TEST_F(QueueTest, TheQueueKeepsAtMostItsLimitDroppingWaitingMessagesFirst) {
    auto messages = makeQueue();
    const auto eligible = queue(*messages, R"({"text":"first eligible"})");
    const auto waiting =
        queue(*messages, R"({"text":"first waiting","triggers":[{"TriggerName":"A"}]})");
    // Starts at 2 because two messages are already queued, which brings the queue exactly to its
    // limit.
    for (int i = 2; i < PendingInAppMessages::kMaxMessages; ++i)
        ASSERT_TRUE(messages->appendMessage(InAppMessage::fromJSON("{\"text\":\"n\"}")));
    ASSERT_EQ(messages->messages()->size(), PendingInAppMessages::kMaxMessages);
    messages->appendMessage(InAppMessage::fromJSON("{\"text\":\"over\"}"));
    EXPECT_EQ(messages->messages()->size(), PendingInAppMessages::kMaxMessages);
    // The waiting message goes although the eligible one is older.
    EXPECT_FALSE(messages->messages()->contains(waiting));
    messages->appendMessage(InAppMessage::fromJSON("{\"text\":\"over again\"}"));
    // With no waiting message left, the oldest eligible one makes room.
    EXPECT_FALSE(messages->messages()->contains(eligible));
}

TEST_F(QueueTest, AnEarlierSettingIsCarriedOverOnceAndTheFileLocationRecorded) {
    defaults->setInteger(1, QString::fromLatin1(PendingInAppMessages::kFormerMessageSettingKey));
    auto messages = makeQueue();
    EXPECT_EQ(messages->messageSetting(), 1);
    // The former key is removed once its value is taken over, so it cannot be applied a second
    // time.
    EXPECT_FALSE(
        defaults->objectForKey(QString::fromLatin1(PendingInAppMessages::kFormerMessageSettingKey))
            .isValid());
    // The location is recorded as a file URL in text form, not as a plain path.
    EXPECT_EQ(defaults->stringForKey(
                  QString::fromLatin1(PendingInAppMessages::inAppMessagesFileLocation)),
              QUrl::fromLocalFile(queueFile()).toString());
    // An explicit new setting wins over a former one found later.
    messages->setMessageSetting(0);
    defaults->setInteger(2, QString::fromLatin1(PendingInAppMessages::kFormerMessageSettingKey));
    // A stored 0 counts as a choice, unlike a missing value, which would let the former setting or
    // the default of 2 apply.
    EXPECT_EQ(makeQueue()->messageSetting(), 0);
}
