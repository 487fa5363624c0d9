/*
 * Pins down how a message is read from JSON, how its triggers count and fire, when it expires and
 * what an archive keeps of it. Reading is tolerant: without a string under "text" there is no
 * message, while any other field of a wrong type falls back to its default. Reported names then
 * move the triggers: a show trigger makes the message eligible and sets its priority to 0, a
 * delete trigger asks for its removal. Times are passed in, so results do not hang on the day the
 * tests run.
 */
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "QuorbitEditor/InAppMessages/InAppMessage.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

const QDateTime kNow(QDate(2026, 3, 10), QTime(9, 30));

// now is the moment from which trigger intervals are measured, so the dates expected below are
// offsets from kNow.
std::shared_ptr<InAppMessage> read(const char* json, const QDateTime& now = kNow) {
    return InAppMessage::fromJSON(QByteArray(json), now);
}

} // namespace

TEST(InAppMessage, HostileAndPartialJsonReadsSafely) {
    // Numbers expected for location are 1 for popup and 2 for list, and for type 1 for
    // promotional; another spelling or value gives 0. A priority may be a number or digits in a
    // string, so "12" gives 12, while "high", an array and 1e300 give 0. A colour needs
    // hexadecimal digits, with or without the leading #.
    struct Case {
        const char* json;
        bool exists;
        const char* text;
        qint64 priority;
        int location;
        int type;
        bool hasColor;
    };
    const Case cases[] = {
        {"", false, "", 0, 0, 0, false},
        {"not json", false, "", 0, 0, 0, false},
        {"[{\"text\":\"a\"}]", false, "", 0, 0, 0, false}, // top level an array
        {"\"text\"", false, "", 0, 0, 0, false},
        {"{}", false, "", 0, 0, 0, false},           // no text
        {"{\"text\":7}", false, "", 0, 0, 0, false}, // text of another type
        {"{\"text\":null}", false, "", 0, 0, 0, false},
        {"{\"Text\":\"a\"}", false, "", 0, 0, 0, false}, // keys are case-sensitive
        {"{\"text\":\"\"}", true, "", 0, 0, 0, false},   // an empty text is a text
        {"{\"text\":\"Hi\"}", true, "Hi", 0, 0, 0, false},
        {"{\"text\":\"Hi\",\"priority\":4,\"location\":\"popup\",\"messagetype\":\"promotional\","
         "\"color\":\"#3366cc\"}",
         true, "Hi", 4, 1, 1, true},
        {"{\"text\":\"Hi\",\"priority\":\"12\",\"location\":\"list\"}", true, "Hi", 12, 2, 0,
         false},
        {"{\"text\":\"Hi\",\"location\":\"Popup\",\"messagetype\":\"promo\"}", true, "Hi", 0, 0, 0,
         false},
        {"{\"text\":\"Hi\",\"priority\":[1],\"location\":5,\"messagetype\":{},\"color\":12,"
         "\"expirationdate\":{}}",
         true, "Hi", 0, 0, 0, false},
        {"{\"text\":\"Hi\",\"priority\":\"high\",\"color\":\"red\"}", true, "Hi", 0, 0, 0, false},
        {"{\"text\":\"Hi\",\"priority\":1e300,\"color\":\"#zzzzzz\"}", true, "Hi", 0, 0, 0, false},
        {"{\"text\":\"Hi\",\"buttons\":\"no\",\"triggers\":{\"a\":1}}", true, "Hi", 0, 0, 0, false},
        {"{\"text\":\"Hi\",\"color\":\"3366CC\"}", true, "Hi", 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto message = read(c.json);
        ASSERT_EQ(message != nullptr, c.exists);
        // A refused text gives a null pointer, so there are no fields to check.
        if (!message)
            continue;
        EXPECT_EQ(message->message(), QString::fromUtf8(c.text));
        EXPECT_EQ(message->location(), c.location);
        EXPECT_EQ(message->messageType(), c.type);
        EXPECT_EQ(message->color().has_value(), c.hasColor);
        // Triggers that are not a list count as none, so such a message is eligible at once.
        EXPECT_FALSE(message->needsTriggering());
        EXPECT_FALSE(message->hasExpired(kNow));
        EXPECT_EQ(message->priority(), c.priority);
    }
    // The table checks just that a colour is present; this checks that its channels land in the
    // right places.
    EXPECT_EQ(read("{\"text\":\"a\",\"color\":\"#3366cc\"}")->color()->name(),
              QStringLiteral("#3366cc"));
}

TEST(InAppMessage, ButtonsKeepOrderAndDropThoseWithoutAnAction) {
    const auto message = read(R"({"text":"t","buttons":[
        {"text":"One","actiontype":"url","data":"https://tips.vistrel.invalid/"},
        {"text":"Dropped"},
        {"text":"Bad","actiontype":3},
        7,
        {"actiontype":"switchtool","data":"Wand"},
        {"text":"Three","actiontype":"grabtext","data":["x"]}]})");
    ASSERT_TRUE(message);
    const auto buttons = message->buttons();
    // Of six entries three remain: one has no action type, one has a number for it and one is not
    // an object. The indexes below rely on this count.
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("One"));
    EXPECT_EQ(buttons[0]->data(), QStringLiteral("https://tips.vistrel.invalid/"));
    // A missing title does not drop a button, since the action is what makes it usable.
    EXPECT_TRUE(buttons[1]->text().isEmpty());
    EXPECT_EQ(buttons[1]->action(), QStringLiteral("switchtool"));
    EXPECT_EQ(buttons[2]->action(), QStringLiteral("grabtext"));
    EXPECT_TRUE(buttons[2]->data().isEmpty());
}

TEST(InAppMessage, ActionNamesAreExact) {
    // Matching is exact: other letter case or a trailing space gives 0, the number for no action.
    const std::pair<const char*, int> cases[] = {
        {"url", 1},           {"movetool", 2}, {"smartmove", 3},  {"steptool", 4},
        {"selectiontool", 5}, {"grabtext", 6}, {"switchtool", 7}, {"URL", 0},
        {"Url", 0},           {"", 0},         {"grabtext ", 0},  {"open", 0},
    };
    for (const auto& [name, number] : cases)
        EXPECT_EQ(InAppMessageActionTypes::actionForType(QString::fromLatin1(name)), number)
            << name;
    // A null string, as opposed to the empty one in the table, gives 0 as well.
    EXPECT_EQ(InAppMessageActionTypes::actionForType(QString()), 0);
}

TEST(InAppMessage, ShowAndDeleteTriggersCountAsTheRulesSay) {
    // The report on which the message becomes eligible (show) or is deleted; 0 never within 6.
    struct Case {
        const char* trigger;
        int firesOn;
        bool deletes;
    };
    // TriggerMin is the report that fires, with 1 as the least, so 0 and a missing value both fire
    // on the first. TriggerMax is how many reports may pass: with 2 the first and second are
    // counted and the third deletes. Where both are given, TriggerMax decides and the trigger
    // deletes.
    const Case cases[] = {
        {R"({"TriggerName":"A","TriggerMin":3})", 3, false},
        {R"({"TriggerName":"A"})", 1, false},
        {R"({"TriggerName":"A","TriggerMin":0})", 1, false},
        {R"({"TriggerName":"A","TriggerMin":1})", 1, false},
        {R"({"TriggerName":"A","TriggerMin":"2"})", 2, false},
        {R"({"TriggerName":"A","TriggerMax":0})", 1, true},
        {R"({"TriggerName":"A","TriggerMax":2})", 3, true},
        {R"({"TriggerName":"A","TriggerMax":3,"TriggerMin":1})", 4, true},
        {R"({"TriggerName":"a","TriggerMin":1})", 0, false}, // names are exact
        {R"({"TriggerMin":1})", 0, false},                   // no name matches nothing
        {R"({"TriggerName":7,"TriggerMin":1})", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger);
        // The priority starts at 9 so that its drop to 0 on firing can be seen.
        const QByteArray json =
            "{\"text\":\"t\",\"priority\":9,\"triggers\":[" + QByteArray(c.trigger) + "]}";
        const auto message = InAppMessage::fromJSON(json, kNow);
        ASSERT_TRUE(message);
        ASSERT_TRUE(message->needsTriggering());
        int firedOn = 0;
        for (int report = 1; report <= 6 && !firedOn; ++report) {
            // This is more than a question: it also counts the report against the delete triggers,
            // so it is called once per report. Deletion is asked about before the show triggers
            // are applied.
            if (message->shouldDeleteForTrigger(QStringLiteral("A"))) {
                EXPECT_TRUE(c.deletes);
                firedOn = report;
                break;
            }
            message->applyTrigger(QStringLiteral("A"), kNow);
            if (!message->needsTriggering()) {
                EXPECT_FALSE(c.deletes);
                EXPECT_EQ(message->priority(), 0);
                firedOn = report;
            }
        }
        // firedOn is still 0 if six reports passed without effect, which is what the rows with 0
        // expect.
        EXPECT_EQ(firedOn, c.firesOn);
    }
}

TEST(InAppMessage, AFiringShowTriggerClearsDeleteTriggersAndDatesFireOnAnyName) {
    const auto message = read(R"({"text":"t","priority":7,"triggers":[
        {"TriggerName":"Gone","TriggerMax":0},
        {"TriggerName":"Show","TriggerMin":2},
        {"TriggerName":"Later","TriggerInterval":60}]})");
    ASSERT_TRUE(message);
    ASSERT_EQ(message->triggers().size(), 3);
    // TriggerInterval is in minutes: 60 becomes 3600 seconds after the moment of reading.
    EXPECT_EQ(message->triggers()[2]->triggerDate(), kNow.addSecs(3600));
    // Before the date, another name counts nothing and fires nothing.
    message->applyTrigger(QStringLiteral("Other"), kNow.addSecs(3599));
    EXPECT_TRUE(message->needsTriggering());
    EXPECT_EQ(message->triggers()[1]->currentCount(), 0);
    // The date has passed, so a report of an unrelated name makes the message eligible, although
    // Show still stands at 0 of 2.
    message->applyTrigger(QStringLiteral("Other"), kNow.addSecs(3601));
    EXPECT_FALSE(message->needsTriggering());
    EXPECT_EQ(message->priority(), 0);
    // With a TriggerMax of 0 this would delete on its first report; firing has removed it, so a
    // message that became eligible is no longer deleted by it.
    EXPECT_FALSE(message->shouldDeleteForTrigger(QStringLiteral("Gone")));

    // An interval of 0 or below sets no date.
    const auto none = read(R"({"text":"t","triggers":[{"TriggerName":"x","TriggerInterval":0},
        {"TriggerName":"x","TriggerInterval":-5},{"TriggerName":"x","TriggerInterval":99999999999999}]})");
    EXPECT_FALSE(none->triggers()[0]->triggerDate().isValid());
    EXPECT_FALSE(none->triggers()[1]->triggerDate().isValid());
    // The huge interval is about 6e18 milliseconds, still below the 9.2e18 that a signed 64-bit
    // count can hold. The test asks for a valid date, not for a particular one.
    EXPECT_TRUE(none->triggers()[2]->triggerDate().isValid());
}

// The message is read with kNow, years after its date, and is still created: expiry is a separate
// question and does not stop reading.
TEST(InAppMessage, ExpiresFromTheFirstMomentOfTheNamedDayLocally) {
    const auto message = read(R"({"text":"t","expirationdate":"2019-06-01"})");
    const QDateTime midnight(QDate(2019, 6, 1), QTime(0, 0));
    // One millisecond to either side of local midnight is checked; the exact moment is left open.
    EXPECT_FALSE(message->hasExpired(midnight.addMSecs(-1)));
    EXPECT_TRUE(message->hasExpired(midnight.addMSecs(1)));
    // A date that is empty, malformed, impossible or not a string means no expiry, even when asked
    // about 2099.
    for (const char* json :
         {R"({"text":"t","expirationdate":""})", R"({"text":"t","expirationdate":"June"})",
          R"({"text":"t","expirationdate":"2019-13-40"})",
          R"({"text":"t","expirationdate":20190601})"})
        EXPECT_FALSE(read(json)->hasExpired(QDateTime(QDate(2099, 1, 1), QTime(0, 0)))) << json;
}

TEST(InAppMessage, ArchiveRoundTripKeepsCountsDatesFlagsPriorityAndOrder) {
    InAppMessage::registerArchiveClasses();
    auto message = read(R"({"text":"Tip","priority":3,"location":"list","messagetype":"promotional",
        "color":"#80336699","expirationdate":"2030-01-01",
        "buttons":[{"text":"A","actiontype":"url","data":"https://a.invalid/"},{"actiontype":"steptool"}],
        "triggers":[{"TriggerName":"D","TriggerMax":5},{"TriggerName":"S","TriggerMin":4,"TriggerInterval":30}]})");
    ASSERT_TRUE(message);
    // Two reports of the four needed leave the message waiting. Firing would set the priority to 0
    // and drop the delete trigger, and the checks below need both as they were.
    message->applyTrigger(QStringLiteral("S"), kNow);
    message->applyTrigger(QStringLiteral("S"), kNow);
    // Called for its side effect: it raises the count of D to 1, which is checked after the round
    // trip.
    message->shouldDeleteForTrigger(QStringLiteral("D"));

    Platform::Error error;
    const QByteArray data =
        Platform::KeyedArchiver::archivedData(QVariantList{Platform::toVariant(message)}, &error);
    ASSERT_FALSE(data.isEmpty()) << error.message.toStdString();
    Platform::KeyedUnarchiver::Options options;
    options.allowedClasses = InAppMessage::archiveClasses();
    // Together with the list of allowed classes this makes the reader fail on a foreign class.
    options.refusesClassesOutsideAllowed = true;
    const auto root = Platform::KeyedUnarchiver::unarchivedObject(data, options, &error);
    ASSERT_TRUE(root) << error.message.toStdString();
    // value(0) gives an invalid variant for an empty list, so a lost message ends in the assertion
    // below and not in a bad index.
    const auto back = Platform::objectFromVariantAs<InAppMessage>(root->toList().value(0));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->message(), QStringLiteral("Tip"));
    EXPECT_EQ(back->priority(), 3);
    EXPECT_EQ(back->location(), 2);
    EXPECT_EQ(back->messageType(), 1);
    EXPECT_EQ(back->expirationDate(), QStringLiteral("2030-01-01"));
    ASSERT_TRUE(back->color());
    // Compared with alpha included, because the colour was given with eight digits and name()
    // would leave the alpha out.
    EXPECT_EQ(back->color()->rgba(), message->color()->rgba());
    ASSERT_EQ(back->buttons().size(), 2);
    EXPECT_EQ(back->buttons()[0]->data(), QStringLiteral("https://a.invalid/"));
    EXPECT_EQ(back->buttons()[1]->action(), QStringLiteral("steptool"));
    // The missing title comes back null, not merely empty, so the archive keeps the difference.
    EXPECT_TRUE(back->buttons()[1]->text().isNull());
    ASSERT_EQ(back->triggers().size(), 2);
    EXPECT_TRUE(back->triggers()[0]->isDeleteTrigger());
    EXPECT_EQ(back->triggers()[0]->threshold(), 5);
    EXPECT_EQ(back->triggers()[0]->currentCount(), 1);
    EXPECT_FALSE(back->triggers()[1]->isDeleteTrigger());
    EXPECT_EQ(back->triggers()[1]->currentCount(), 2);
    // The date is stored as a moment, 30 minutes after kNow, so loading later does not start the
    // interval afresh.
    EXPECT_EQ(back->triggers()[1]->triggerDate(), kNow.addSecs(1800));

    // A class outside the three and their values is refused whole.
    options.allowedClasses.remove(QStringLiteral("InAppMessageTrigger"));
    // The bytes are those read successfully above, so the refusal comes from the removed class
    // alone.
    EXPECT_FALSE(Platform::KeyedUnarchiver::unarchivedObject(data, options, &error));
}
