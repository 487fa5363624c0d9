/*
 * Checks the preferences store against real files in temporary folders: which layer answers a
 * read, how values convert, who hears of a change, when the file is written and what happens to a
 * damaged one. A change goes from a setter into the pending layer, and reaches the file through
 * synchronize(), the collection delay or the store's destructor. Tests that depend on time pass in
 * a ManualClock; the others run on the default clock and wait with waitUntil(). What was written
 * is read back with fileContents(), past the store, or with a second store on the same path.
 */
#include "Platform/Core/Clock.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/UserDefaults.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QPoint>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using Platform::UserDefaults;

namespace {

// Parses the file directly, so a check sees what is on disk and not what a store still holds as
// pending. A missing or damaged file gives an empty map, so a check that a key is absent means
// something only beside one that finds another key.
QVariantMap fileContents(const QString& path) {
    const auto parsed = Platform::PropertyList::parse(TestSupport::readFile(path));
    return parsed ? parsed->toMap() : QVariantMap();
}

QStringList entries(const QString& folder) {
    // Without QDir::Hidden the listing skips dot files. What remains is the preferences file and
    // any files set aside, sorted by name.
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot); // the lock file is hidden
}

} // namespace

TEST(UserDefaults, PendingChangeThenFileThenRegisteredDefault) {
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file(QStringLiteral("prefs/com.example.plist"));
    {
        // The seeding store lives in its own scope, so it is gone before the next store opens the
        // same file and reports it as already there.
        UserDefaults seed(path);
        EXPECT_FALSE(seed.wasPreExisting());
        seed.setObject(QStringLiteral("from file"), QStringLiteral("both"));
        seed.setObject(QStringLiteral("file only"), QStringLiteral("fileOnly"));
        ASSERT_TRUE(seed.synchronize());
    }
    UserDefaults defaults(path);
    EXPECT_TRUE(defaults.wasPreExisting());
    // The key fileOnly is registered too, in spite of its name. That lets the removal below show a
    // fall back to the registered value instead of no value at all.
    defaults.registerDefaults({{QStringLiteral("both"), QStringLiteral("registered")},
                               {QStringLiteral("registeredOnly"), 5},
                               {QStringLiteral("fileOnly"), QStringLiteral("registered")}});
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("both")), QStringLiteral("from file"));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("registeredOnly")), 5);

    defaults.setObject(QStringLiteral("pending"), QStringLiteral("both"));
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("both")), QStringLiteral("pending"));
    // A removal uncovers the registered default, not the file's old value.
    defaults.removeObjectForKey(QStringLiteral("fileOnly"));
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("fileOnly")), QStringLiteral("registered"));
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("neverSet")).isValid());

    ASSERT_TRUE(defaults.synchronize());
    const QVariantMap written = fileContents(path);
    EXPECT_EQ(written.value(QStringLiteral("both")), QVariant(QStringLiteral("pending")));
    EXPECT_FALSE(written.contains(QStringLiteral("fileOnly")));
    // Registered defaults live in memory only.
    EXPECT_FALSE(written.contains(QStringLiteral("registeredOnly")));
    EXPECT_TRUE(TestSupport::readFile(path).startsWith("<?xml"));
}

TEST(UserDefaults, TheArgumentDomainIsAboveEveryLayerAndIsNeverWritten) {
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file(QStringLiteral("com.example.plist"));
    UserDefaults defaults(path);
    defaults.registerDefaults({{QStringLiteral("name"), QStringLiteral("registered")}});
    defaults.setObject(QStringLiteral("stored"), QStringLiteral("name"));
    // A word with one dash takes the next word as its value. Neither --flag nor plain leaves an
    // entry, so the six words give two: name and ShowDebugUI.
    const auto arguments = UserDefaults::parseArguments(
        {QStringLiteral("-name"), QStringLiteral("given"), QStringLiteral("--flag"),
         QStringLiteral("plain"), QStringLiteral("-ShowDebugUI"), QStringLiteral("YES")});
    ASSERT_TRUE(arguments);
    EXPECT_EQ(arguments->size(), 2);
    defaults.setArgumentDomain(*arguments);
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("name")), QStringLiteral("given"));
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("ShowDebugUI")));
    ASSERT_TRUE(defaults.synchronize());
    // The argument covers the stored value for reads, but the file gets the value set underneath
    // it.
    EXPECT_EQ(fileContents(path).value(QStringLiteral("name")), QVariant(QStringLiteral("stored")));
    EXPECT_FALSE(fileContents(path).contains(QStringLiteral("ShowDebugUI")));

    Platform::Error error;
    // A name at the end of the list has no value to take, so the whole parse fails and the message
    // names the argument.
    EXPECT_FALSE(UserDefaults::parseArguments({QStringLiteral("-name")}, &error));
    EXPECT_EQ(error.message, QStringLiteral("The argument -name needs a value"));
}

TEST(UserDefaults, TypedGettersConvertAsThePlatformDoes) {
    TestSupport::TemporaryFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("typed.plist")));
    // One value and what each typed getter must make of it.
    struct Case {
        QVariant value;
        bool asBool;
        qint64 asInteger;
        double asDouble;
        QString asString;
    };
    // Numbers lose their fraction when read as integers, so 2.75 gives 2. Text is read as a number
    // from its leading part: " 12abc" gives 12, while YES gives 0 although it counts as true.
    // Bytes and a missing value give false, zero and an empty string.
    const Case cases[] = {
        {true, true, 1, 1.0, QStringLiteral("1")},
        {false, false, 0, 0.0, QStringLiteral("0")},
        {qlonglong(4608), true, 4608, 4608.0, QStringLiteral("4608")},
        {2.75, true, 2, 2.75, QStringLiteral("2.75")},
        {QStringLiteral("YES"), true, 0, 0.0, QStringLiteral("YES")},
        {QStringLiteral("no"), false, 0, 0.0, QStringLiteral("no")},
        {QStringLiteral(" 12abc"), true, 12, 12.0, QStringLiteral(" 12abc")},
        {QStringLiteral("0"), false, 0, 0.0, QStringLiteral("0")},
        {QByteArray("x"), false, 0, 0.0, QString()},
        {QVariant(), false, 0, 0.0, QString()},
    };
    for (const Case& c : cases) {
        // The rows share one key, so each value has to replace the one before it.
        defaults.setObject(c.value, QStringLiteral("k"));
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(defaults.boolForKey(QStringLiteral("k")), c.asBool);
        EXPECT_EQ(defaults.integerForKey(QStringLiteral("k")), c.asInteger);
        EXPECT_DOUBLE_EQ(defaults.doubleForKey(QStringLiteral("k")), c.asDouble);
        EXPECT_EQ(defaults.stringForKey(QStringLiteral("k")), c.asString);
    }
    defaults.setObject(QVariantList{QStringLiteral("a"), QStringLiteral("b")},
                       QStringLiteral("list"));
    EXPECT_EQ(defaults.stringArrayForKey(QStringLiteral("list")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // A getter for a container of another kind gives an empty one; it does not convert.
    EXPECT_TRUE(defaults.dictionaryForKey(QStringLiteral("list")).isEmpty());
    defaults.setObject(QVariantList{QStringLiteral("a"), 1}, QStringLiteral("mixed"));
    // One number among the strings empties the whole string list, it is not skipped or converted.
    // arrayForKey() still returns both elements.
    EXPECT_TRUE(defaults.stringArrayForKey(QStringLiteral("mixed")).isEmpty());
    EXPECT_EQ(defaults.arrayForKey(QStringLiteral("mixed")).size(), 2);
}

TEST(UserDefaults, ValuesThatAreNotPropertyListsAreRefused) {
    TestSupport::TemporaryFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("refuse.plist")));
    defaults.setInteger(3, QStringLiteral("k"));
    TestSupport::LogCapture logs;
    Platform::Error error;
    // A QPoint fits into a QVariant but has no property list form, so it has to be refused when it
    // is set, before it can reach a file write.
    EXPECT_FALSE(defaults.setObject(QPoint(1, 2), QStringLiteral("k"), &error));
    EXPECT_EQ(error.code, EINVAL);
    // The check has to go down into containers: here the map is fine and the value inside it is
    // not.
    EXPECT_FALSE(defaults.setObject(QVariantMap{{QStringLiteral("inner"), QPoint(1, 2)}},
                                    QStringLiteral("k")));
    // Both refused calls leave the earlier value in place.
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("k")), 3);
}

TEST(UserDefaults, ObserversHearTheirKeyUntilTheTokenGoes) {
    TestSupport::TemporaryFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("observe.plist")));
    defaults.registerDefaults({{QStringLiteral("krvConnect"), false}});
    QList<UserDefaults::Change> seen;
    // The token is the handle that ends the observation, so it is kept in a variable for remove()
    // below.
    auto token = defaults.addObserver(QStringLiteral("krvConnect"),
                                      [&](const UserDefaults::Change& c) { seen.append(c); });
    defaults.setBool(true, QStringLiteral("krvConnect"));
    defaults.setBool(true, QStringLiteral("other"));
    defaults.removeObjectForKey(QStringLiteral("krvConnect"));
    // Three changes were made, two of them to the observed key. There is no wait before this
    // check, so the observer must have run by the time each setter returned.
    ASSERT_EQ(seen.size(), 2);
    // The old value is the registered default, though nothing was ever stored for the key: a
    // change reports what a reader would have seen before and after.
    EXPECT_EQ(seen[0].oldValue, QVariant(false));
    EXPECT_EQ(seen[0].newValue, QVariant(true));
    EXPECT_FALSE(seen[0].fromOtherProcess);
    EXPECT_EQ(seen[1].newValue, QVariant(false)); // the registered default again
    token.remove();
    defaults.setBool(true, QStringLiteral("krvConnect"));
    EXPECT_EQ(seen.size(), 2);
}

TEST(UserDefaults, ManyWritesAreCollectedIntoFewFileWrites) {
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file(QStringLiteral("burst.plist"));
    UserDefaults defaults(path);
    for (int i = 0; i < 1000; ++i)
        defaults.setInteger(i, QStringLiteral("counter"));
    // waitUntil() gives the store time to write by itself; nothing here calls synchronize().
    ASSERT_TRUE(TestSupport::waitUntil([&] { return defaults.fileWriteCount() > 0; }));
    // Let any late flush happen before counting.
    TestSupport::waitUntil([] { return false; }, UserDefaults::kCoalescingDelay * 3);
    // The limit leaves room for a loop that outlasts one collection delay. What matters is that
    // 1000 changes do not make 1000 writes, and that the last value, 999, is the one on disk.
    EXPECT_LE(defaults.fileWriteCount(), 3);
    EXPECT_EQ(fileContents(path).value(QStringLiteral("counter")).toLongLong(), 999);
}

TEST(UserDefaults, WritesWaitForTheCollectionDelay) {
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file(QStringLiteral("manual.plist"));
    // The store measures its delay on this clock, which moves only through advance(). The test can
    // therefore stop one millisecond short of the deadline.
    Platform::ManualClock clock;
    UserDefaults defaults(path, UserDefaults::Sharing::Private, clock);
    defaults.setBool(true, QStringLiteral("a"));
    clock.advance(UserDefaults::kCoalescingDelay - std::chrono::milliseconds(1));
    // Real time passes here while the manual clock stands still, so a write that went by real time
    // would show up in the next check.
    TestSupport::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(QFileInfo::exists(path));
    // A second change inside the delay must not start it again: one more millisecond completes the
    // delay counted from the first change, and both keys go out in a single write.
    defaults.setBool(true, QStringLiteral("b"));
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return defaults.fileWriteCount() == 1; }));
    EXPECT_EQ(fileContents(path).size(), 2);
}

TEST(UserDefaults, PendingChangesAreWrittenWhenTheStoreGoes) {
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file(QStringLiteral("closing.plist"));
    // This clock is never advanced, so the collection delay cannot run out. The file can only come
    // from the store's destructor at the end of the inner scope.
    Platform::ManualClock clock;
    {
        UserDefaults defaults(path, UserDefaults::Sharing::Private, clock);
        defaults.setObject(QStringLiteral("kept"), QStringLiteral("k"));
    }
    EXPECT_EQ(fileContents(path).value(QStringLiteral("k")), QVariant(QStringLiteral("kept")));
}

TEST(UserDefaults, ADamagedFileReadsAsEmptyAndIsKeptAside) {
    // Four kinds of damage: no property list at all, sound XML whose root is an array instead of a
    // dictionary, XML cut off in the middle, and an empty file.
    const QByteArray damaged[] = {
        "not a property list at all",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x</string></array></plist>",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>",
        QByteArray(),
    };
    for (const QByteArray& contents : damaged) {
        SCOPED_TRACE(contents.toStdString());
        TestSupport::TemporaryFolder folder;
        const QString path = folder.file(QStringLiteral("com.korvane.vistrel.plist"));
        TestSupport::writeFile(path, contents);
        TestSupport::LogCapture logs;
        // A fixed time makes the name of the file set aside predictable: 14:05:09 UTC on 7 March
        // 2026 becomes 20260307T140509Z.
        Platform::ManualClock clock(QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9), Qt::UTC));
        UserDefaults defaults(path, UserDefaults::Sharing::AppGroup, clock);
        EXPECT_TRUE(defaults.dictionaryRepresentation().isEmpty());
        const QString aside = path + QStringLiteral(".corrupt-20260307T140509Z");
        // The damaged bytes must survive unchanged, including the case where there are none.
        EXPECT_EQ(TestSupport::readFile(aside), contents);
        EXPECT_TRUE(logs.contains(QStringLiteral("moved it aside to ") + aside));

        // The store stays usable after the damage, and its next write creates a fresh file at the
        // old path.
        defaults.setBool(true, QStringLiteral("useCaptureMenu"));
        ASSERT_TRUE(defaults.synchronize());
        EXPECT_EQ(fileContents(path).value(QStringLiteral("useCaptureMenu")), QVariant(true));
        // A second damaged file gets a name of its own; the first stays as it was.
        TestSupport::writeFile(path, "damaged again");
        // Nothing is pending, yet synchronize() reads the file again and finds the damage. The
        // clock has not moved, so the time stamp gives the same name as before and the suffix -2
        // has to keep the two files apart.
        ASSERT_TRUE(defaults.synchronize());
        EXPECT_EQ(TestSupport::readFile(aside), contents);
        EXPECT_EQ(TestSupport::readFile(aside + QStringLiteral("-2")), QByteArray("damaged again"));
        // With nothing pending, nothing new is written in its place.
        EXPECT_EQ(entries(folder.path()).size(), 2)
            << entries(folder.path()).join(' ').toStdString();
    }
}

TEST(UserDefaults, TwoStoresOnOneFileMergeInsteadOfOverwriting) {
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file(QStringLiteral("shared.plist"));
    // Two stores in one process stand in for two programs that share a file. Each holds a key the
    // other has not set, so a store that wrote only its own contents would lose one of them.
    UserDefaults first(path, UserDefaults::Sharing::AppGroup);
    UserDefaults second(path, UserDefaults::Sharing::AppGroup);
    QList<UserDefaults::Change> heard;
    auto token = second.addObserver(QStringLiteral("fromFirst"),
                                    [&](const UserDefaults::Change& c) { heard.append(c); });
    int notifications = 0;
    auto posted = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(UserDefaults::kDidChangeNotification), &second,
        [&](const Platform::Notification& n) {
            // The store second also sets fromSecond itself, and that change must not enter the
            // count.
            if (n.userInfo.value(QStringLiteral("key")) == QStringLiteral("fromFirst"))
                ++notifications;
        });
    first.setInteger(1, QStringLiteral("fromFirst"));
    second.setInteger(2, QStringLiteral("fromSecond"));
    ASSERT_TRUE(first.synchronize());
    // By now the file holds fromFirst, written after second was opened. This call has to take it
    // in and add fromSecond to it.
    ASSERT_TRUE(second.synchronize());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !heard.isEmpty(); }));
    EXPECT_EQ(heard[0].newValue.toLongLong(), 1);
    EXPECT_TRUE(heard[0].fromOtherProcess);
    // The observer and the notification center are separate routes for the same change, and the
    // center must post it once, not again for a later look at the file.
    EXPECT_EQ(notifications, 1);
    // The store first is not synchronized again, so it has to notice the other store's write by
    // itself.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return first.integerForKey(QStringLiteral("fromSecond")) == 2; }));
    const QVariantMap contents = fileContents(path);
    EXPECT_EQ(contents.value(QStringLiteral("fromFirst")).toLongLong(), 1);
    EXPECT_EQ(contents.value(QStringLiteral("fromSecond")).toLongLong(), 2);
}

TEST(UserDefaults, UsableFromManyThreads) {
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file(QStringLiteral("threads.plist"));
    {
        UserDefaults defaults(path);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // The thread number is captured by value because the loop goes on changing it. The
            // store is captured by reference, which holds because the threads are joined before
            // its scope ends.
            threads.emplace_back([&defaults, t] {
                for (int i = 0; i < 250; ++i) {
                    // The keys differ for each thread and step, t0-0 to t3-249, so 4 times 250
                    // writes must leave 1000 entries. The read beside it goes to a key that the
                    // same thread has already written.
                    defaults.setInteger(i, QStringLiteral("t%1-%2").arg(t).arg(i));
                    (void)defaults.integerForKey(QStringLiteral("t%1-%2").arg(t).arg(i / 2));
                }
            });
        }
        // Destroying a std::thread that has not been joined ends the program, and synchronize()
        // below must come after the last write.
        for (auto& thread : threads)
            thread.join();
        ASSERT_TRUE(defaults.synchronize());
    }
    EXPECT_EQ(fileContents(path).size(), 1000);
}

// One list nested in itself twice per level: small in memory, 2^41 values to walk.
TEST(UserDefaults, AValueThatSharesItsListsEndsWithAnError) {
    TestSupport::TemporaryFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("shared.plist")));
    QVariant vast = QStringLiteral("x");
    // Each round puts two references to the previous value into a new list. Two rounds give 3
    // lists and 4 strings to walk, 7 values; forty rounds give 2^41 - 1, while memory holds only
    // forty small lists.
    for (int i = 0; i < 40; ++i)
        vast = QVariantList{vast, vast};
    Platform::Error error;
    // The call has to give up after a bounded amount of work, since a full walk would not end in
    // useful time.
    EXPECT_FALSE(defaults.setObject(vast, QStringLiteral("k"), &error));
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("k")).isValid());
    // The refused value must not stay behind as a pending change that blocks later writes.
    EXPECT_TRUE(defaults.synchronize());
}

TEST(UserDefaults, DatesOfEveryFormAreWrittenAsIsoDatesAndReadBack) {
    const QDateTime utc(QDate(2026, 12, 28), QTime(7, 17, 35), Qt::UTC);
    struct Case {
        const char* name;
        QDateTime date;
        QDateTime readBack; // whole seconds in UTC, as the XML form holds them
        QByteArray written;
    };
    // The first four rows are the same instant in different forms; 12:47:35 at +05:30 is 07:17:35
    // in UTC. Milliseconds are cut off, not rounded: 35.987 seconds stay 35. In the row past the
    // year 9999, 23:00 at 14 hours behind UTC is 13:00 on the first day of the year 10000, so it
    // is held at the last second of 9999.
    const Case cases[] = {
        {"UTC", utc, utc, "2026-12-28T07:17:35Z"},
        {"local time", utc.toLocalTime(), utc, "2026-12-28T07:17:35Z"},
        {"offset from UTC", utc.toOffsetFromUtc(5 * 3600 + 1800), utc, "2026-12-28T07:17:35Z"},
        {"time zone", utc.toTimeZone(QTimeZone("America/Chicago")), utc, "2026-12-28T07:17:35Z"},
        {"milliseconds", utc.addMSecs(987), utc, "2026-12-28T07:17:35Z"},
        // Outside the four-digit years Qt has no ISO text; the nearest date the form holds.
        {"past the year 9999 once in UTC",
         QDateTime(QDate(9999, 12, 31), QTime(23, 0), QTimeZone(-14 * 3600)),
         QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC), "9999-12-31T23:59:59Z"},
        {"before the year 1", QDateTime(QDate(-40, 3, 15), QTime(12, 0), Qt::UTC),
         QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC), "0001-01-01T00:00:00Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TemporaryFolder folder;
        const QString path = folder.file(QStringLiteral("com.korvane.vistrel.plist"));
        {
            UserDefaults defaults(path);
            ASSERT_TRUE(defaults.setObject(c.date, QStringLiteral("lastRemindDateKey")));
            // The same date inside a list has to go through the same conversion as one stored
            // directly under a key.
            defaults.setObject(QVariantList{c.date}, QStringLiteral("nested"));
            defaults.setBool(true, QStringLiteral("other"));
            ASSERT_TRUE(defaults.synchronize());
        }
        const QByteArray file = TestSupport::readFile(path);
        // One match is the date under its own key, the other is the one in the list.
        EXPECT_EQ(file.count("<date>" + c.written + "</date>"), 2) << file.toStdString();
        UserDefaults reopened(path);
        EXPECT_TRUE(reopened.boolForKey(QStringLiteral("other")));
        const QVariant back = reopened.objectForKey(QStringLiteral("lastRemindDateKey"));
        // The value must come back as a date, not as text that happens to convert to one.
        EXPECT_EQ(back.metaType().id(), QMetaType::QDateTime);
        EXPECT_EQ(back.toDateTime(), c.readBack);
        EXPECT_EQ(reopened.arrayForKey(QStringLiteral("nested")), QVariantList{c.readBack});
        // Nothing was set aside.
        EXPECT_EQ(entries(folder.path()), QStringList{QStringLiteral("com.korvane.vistrel.plist")});
    }

    // An invalid date has no form at all: refused, the key keeps its value.
    TestSupport::TemporaryFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("com.korvane.vistrel.plist")));
    defaults.setObject(utc, QStringLiteral("lastRemindDateKey"));
    TestSupport::LogCapture logs;
    Platform::Error error;
    // The refusal is told in two ways, through the error and through a log line that names the
    // key.
    EXPECT_FALSE(defaults.setObject(QDateTime(), QStringLiteral("lastRemindDateKey"), &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_TRUE(logs.contains(QStringLiteral("An invalid date for the key lastRemindDateKey")));
    EXPECT_EQ(defaults.objectForKey(QStringLiteral("lastRemindDateKey")), QVariant(utc));
    // Inside a list it still never makes an empty <date>: the binary form's reference date.
    const QByteArray xml = Platform::PropertyList::serialize(QVariantList{QDateTime()},
                                                             Platform::PropertyListFormat::Xml);
    EXPECT_TRUE(xml.contains("<date>2001-01-01T00:00:00Z</date>")) << xml.toStdString();
}

TEST(UserDefaults, AnUnreadableValueCostsOnlyItsOwnKey) {
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file(QStringLiteral("com.korvane.vistrel.plist"));
    // Sound XML with single values that do not parse: a date without text, a number with trailing
    // letters, and bad values inside an array and inside a dictionary.
    const QByteArray contents =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        "\t<key>before</key>\n\t<string>kept</string>\n"
        "\t<key>emptyDate</key>\n\t<date></date>\n"
        "\t<key>badNumber</key>\n\t<integer>12abc</integer>\n"
        "\t<key>listWithBadDate</key>\n\t<array><integer>1</integer><date>soon</date><true/></"
        "array>\n"
        "\t<key>inner</key>\n\t<dict><key>bad</key><real>x</real><key>good</key><integer>7</"
        "integer></dict>\n"
        "\t<key>after</key>\n\t<date>2026-12-28T07:17:35Z</date>\n"
        "</dict>\n</plist>\n";
    TestSupport::writeFile(path, contents);
    TestSupport::LogCapture logs;
    UserDefaults defaults(path);
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("before")), QStringLiteral("kept"));
    EXPECT_EQ(defaults.objectForKey(QStringLiteral("after")).toDateTime(),
              QDateTime(QDate(2026, 12, 28), QTime(7, 17, 35), Qt::UTC));
    // A dictionary loses just the bad entry and keeps the rest.
    EXPECT_EQ(defaults.dictionaryForKey(QStringLiteral("inner")),
              (QVariantMap{{QStringLiteral("good"), 7}}));
    // An array with one bad element is dropped whole, unlike a dictionary: leaving out the element
    // alone would shift the ones after it.
    for (const char* dropped : {"emptyDate", "badNumber", "listWithBadDate"}) {
        EXPECT_FALSE(defaults.objectForKey(QString::fromLatin1(dropped)).isValid()) << dropped;
        EXPECT_TRUE(logs.contains(QStringLiteral("left out: ") + QString::fromLatin1(dropped)))
            << dropped;
    }
    // Nothing is set aside, and the next write keeps what did read.
    EXPECT_EQ(entries(folder.path()), QStringList{QStringLiteral("com.korvane.vistrel.plist")});
    defaults.setBool(true, QStringLiteral("new"));
    ASSERT_TRUE(defaults.synchronize());
    const QVariantMap written = fileContents(path);
    EXPECT_EQ(written.value(QStringLiteral("before")), QVariant(QStringLiteral("kept")));
    EXPECT_EQ(written.value(QStringLiteral("new")), QVariant(true));
    // The four are before, inner, after and new; the three dropped keys are gone from the file
    // after this write.
    EXPECT_EQ(written.size(), 4);

    // Broken XML is still a damaged file: nothing of it is trusted.
    TestSupport::writeFile(path, "<?xml version=\"1.0\"?><plist><dict><key>a</key><date></date>"
                                 "<key>b</key><string>x</dict></plist>");
    // Asking for the dropped keys does not make the parser accept broken markup. The empty date
    // alone would cost only the key a, but the string element that is never closed makes the whole
    // parse fail.
    QStringList droppedKeys;
    EXPECT_FALSE(
        Platform::PropertyList::parse(TestSupport::readFile(path), nullptr, nullptr, &droppedKeys));
}
