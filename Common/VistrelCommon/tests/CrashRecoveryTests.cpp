/*
 * Exercises the path from a crash to the decision to recover: a handler writes a report whose name
 * carries a UTC time, and a later evaluation of the folder counts such names. The table test feeds
 * made-up names, a stored recovery date and a fixed clock to CrashRecovery::evaluate, while the
 * last two tests let a forked child really die by a signal and evaluate what it left behind. A yes
 * from evaluate also stores the current time in the preferences, so the order of calls on one
 * preferences file matters.
 */
#include "Common/VistrelCommon/Diagnostics/CrashReports.h"

#include "Platform/Core/UserDefaults.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Goes through the parser under test, so a mistyped time in a table fails here with its text
// instead of passing on as an invalid time. It can only use EXPECT, since the ASSERT macros return
// without a value.
QDateTime utc(const char* text) {
    const QDateTime time = CrashReports::parseTime(QString::fromLatin1(text));
    EXPECT_TRUE(time.isValid()) << text;
    return time;
}

// Only the time varies. Underscores separate program, time and host: "2026-06-01-120030" gives
// "Vistrel 2019_2026-06-01-120030_host.crash".
QString editorReport(const char* time) {
    return QStringLiteral("Vistrel 2019_%1_host.crash").arg(QLatin1String(time));
}

} // namespace

TEST(CrashReports, TimesAreCalendarYearsInUtcWhateverTheLocalZone) {
    // Around New Year the week-based year differs from the calendar year: 2026-12-31 lies in
    // week 53 of 2026 but 2024-12-30 in week 1 of 2025, and 2027-01-01 in week 53 of 2026.
    for (const char* text :
         {"2024-12-30-235959", "2026-12-31-120000", "2027-01-01-000005", "2028-02-29-010203"}) {
        // The text goes to a time and back. Formatting with the week-based year would turn
        // 2024-12-30 into 2025-12-30 and 2027-01-01 into 2026-01-01, and the comparison would
        // fail.
        const QDateTime time = utc(text);
        EXPECT_EQ(CrashReports::timeText(time), QString::fromLatin1(text));
        EXPECT_EQ(time.timeSpec(), Qt::UTC);
    }
    // A round trip alone would still pass if parser and formatter shared a mistake, so each is
    // also checked by itself against dates built from numbers.
    EXPECT_EQ(utc("2027-01-01-000005").date(), QDate(2027, 1, 1));
    EXPECT_EQ(CrashReports::timeText(QDateTime(QDate(2024, 12, 30), QTime(22, 0), Qt::UTC)),
              QStringLiteral("2024-12-30-220000"));

    // Each text breaks the form in its own way, from a missing time to 30 February and hour 25.
    // The last two have the right length and would slip through a plain number conversion, which
    // accepts a leading plus sign or space.
    for (const char* bad : {"", "2027-01-01", "2027-13-01-000000", "2027-02-30-000000",
                            "2027-01-01-250000", "2027-01-01-00000x", "2027_01-01-000000",
                            "2027-01-01-0000005", "+027-01-01-000000", "2027-01-01-00 0 0"})
        EXPECT_FALSE(CrashReports::parseTime(QString::fromLatin1(bad)).isValid()) << bad;

    EXPECT_EQ(CrashReports::fileName(QStringLiteral("Vistrel 2019"), utc("2027-01-01-000005"),
                                     QStringLiteral("box")),
              QStringLiteral("Vistrel 2019_2027-01-01-000005_box.crash"));
}

// A yes takes two reports of the editor itself that are recent and later than the stored recovery
// date. At 12:00:40, reports of 12:00:30 and 12:00:35 are 10 and 5 seconds old and give yes; those
// of 11:00:30 and 11:00:35 are an hour old and give no.
TEST(CrashRecovery, CountsTheEditorsReportsOfTheLastMinuteAfterTheLastRecovery) {
    struct Case {
        const char* what;
        QStringList reports;
        const char* storedDate; // nullptr: none
        const char* now;
        bool answer;
    };
    // Across New Year the two reports are 30 and 15 seconds old. A stored 23:59:40 lies before
    // both, so both count; a stored 23:59:55 lies after the first and leaves only one. Where
    // foreign, broken or hidden names must not count, one good report stands beside them, so a
    // single name wrongly counted would make two and flip the answer.
    const Case cases[] = {
        {"one report", {editorReport("2026-06-01-120030")}, nullptr, "2026-06-01-120040", false},
        {"two reports",
         {editorReport("2026-06-01-120030"), editorReport("2026-06-01-120035")},
         nullptr,
         "2026-06-01-120040",
         true},
        {"two reports across New Year",
         {editorReport("2026-12-31-235950"), editorReport("2027-01-01-000005")},
         nullptr,
         "2027-01-01-000020",
         true},
        {"two reports across New Year, a recovery on New Year's Eve before them",
         {editorReport("2026-12-31-235950"), editorReport("2027-01-01-000005")},
         "2026-12-31-235940",
         "2027-01-01-000020",
         true},
        {"the recovery after the first of them",
         {editorReport("2026-12-31-235950"), editorReport("2027-01-01-000005")},
         "2026-12-31-235955",
         "2027-01-01-000020",
         false},
        {"two reports of an hour ago",
         {editorReport("2026-06-01-110030"), editorReport("2026-06-01-110035")},
         nullptr,
         "2026-06-01-120040",
         false},
        {"two old reports and a stored date older still",
         {editorReport("2026-06-01-110030"), editorReport("2026-06-01-110035")},
         "2020-01-01-000000",
         "2026-06-01-120040",
         false},
        {"reports of a year ago on the same day and time",
         {editorReport("2025-12-31-235950"), editorReport("2026-01-01-000005")},
         nullptr,
         "2027-01-01-000020",
         false},
        {"a stored date that does not parse counts as none",
         {editorReport("2026-06-01-120030"), editorReport("2026-06-01-120035")},
         "yesterday",
         "2026-06-01-120040",
         true},
        {"other programs' reports",
         {QStringLiteral("Other App_2026-06-01-120030_host.crash"),
          QStringLiteral("Vistrel 2018_2026-06-01-120035_host.crash"),
          editorReport("2026-06-01-120036")},
         nullptr,
         "2026-06-01-120040",
         false},
        {"the bundle name percent-escaped in the name",
         {QStringLiteral("Vistrel%202019_2026-06-01-120030_host.crash"),
          editorReport("2026-06-01-120035")},
         nullptr,
         "2026-06-01-120040",
         true},
        {"names with broken escapes, too few fields or bad times count for nothing",
         {QStringLiteral("Vistrel 2019%zz_2026-06-01-120030_host.crash"),
          QStringLiteral("Vistrel 2019.crash"), QStringLiteral("Vistrel 2019_soon_host.crash"),
          QStringLiteral("Vistrel 2019_2026-06-31-120030_host.crash"),
          QStringLiteral("Vistrel 2019__2026-06-01-120030.crash"),
          editorReport("2026-06-01-120035")},
         nullptr,
         "2026-06-01-120040",
         false},
        {"hidden files",
         {QStringLiteral(".Vistrel 2019_2026-06-01-120030_host.crash"),
          editorReport("2026-06-01-120035")},
         nullptr,
         "2026-06-01-120040",
         false},
    };
    for (const Case& c : cases) {
        // Each case gets its own folder and preferences, because a yes writes to the preferences
        // and would change the answer of the next case.
        TestSupport::TemporaryFolder folder;
        for (const QString& name : c.reports)
            TestSupport::writeFile(folder.file(name), "report");
        Platform::UserDefaults preferences(folder.file("prefs/editor.plist"));
        // Left unset for nullptr, so that no date and a date that does not parse are tested as two
        // different states.
        if (c.storedDate)
            preferences.setObject(QString::fromLatin1(c.storedDate),
                                  QLatin1String(CrashRecovery::kLastRecoveryDateKey));
        const QDateTime now = utc(c.now);
        EXPECT_EQ(CrashRecovery::evaluate(folder.path(), preferences, now), c.answer) << c.what;
        const QString stored =
            preferences.stringForKey(QLatin1String(CrashRecovery::kLastRecoveryDateKey));
        // A yes has to store `now`, which uses the reports up. Ten seconds later they are still
        // less than a minute old, so only the stored date keeps the same two crashes from causing
        // another recovery.
        if (c.answer) {
            EXPECT_EQ(stored, QString::fromLatin1(c.now)) << c.what;
            // Ten seconds later the same reports lie before the stored date.
            EXPECT_FALSE(CrashRecovery::evaluate(folder.path(), preferences, now.addSecs(10)))
                << c.what;
        } else {
            // A no must not write. If it stored the time, the check after a first crash would
            // already hide that crash, and a second one soon after would not make two.
            EXPECT_EQ(stored, c.storedDate ? QString::fromLatin1(c.storedDate) : QString())
                << c.what;
        }
    }
}

TEST(CrashRecovery, AMissingOrUnreadableFolderAnswersNo) {
    TestSupport::TemporaryFolder folder;
    Platform::UserDefaults preferences(folder.file("prefs/editor.plist"));
    const QDateTime now = utc("2026-06-01-120040");
    EXPECT_FALSE(CrashRecovery::evaluate(folder.file("missing"), preferences, now));
    // QDir takes an empty path for the current directory, so without an answer of its own this
    // case would depend on where the tests run.
    EXPECT_FALSE(CrashRecovery::evaluate(QString(), preferences, now));
    // A file where the folder should be.
    TestSupport::writeFile(folder.file("file"), "x");
    EXPECT_FALSE(CrashRecovery::evaluate(folder.file("file"), preferences, now));
}

TEST(CrashRecovery, ACrashWritesAReportThatTheNextLaunchCounts) {
    TestSupport::TemporaryFolder folder;
    const QString reports = folder.file("reports");
    // Report names hold whole seconds, so a time read from one can lie just before the crash. With
    // a start at 12:00:00.8 a report may say 12:00:00; the second taken off puts the bound at
    // 11:59:59.8, and the report still passes.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    for (int crash = 0; crash < 2; ++crash) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The signal ends the process, so the crash needs a child. The child leaves by _exit and
        // never returns into the test runner, where it would run the remaining tests a second
        // time. Status 3 tells that the handler was not installed, 4 that the signal did not kill.
        if (child == 0) {
            if (!CrashReports::installHandler(QStringLiteral("Vistrel 2019"), reports))
                _exit(3);
            std::raise(crash == 0 ? SIGSEGV : SIGABRT);
            _exit(4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The process still ends by its signal, as it would have without the handler.
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), crash == 0 ? SIGSEGV : SIGABRT);
        // Names carry the time to the second: the second report needs a second of its own.
        if (crash == 0)
            sleep(1);
    }
    const QStringList names = QDir(reports).entryList(QDir::Files);
    ASSERT_EQ(names.size(), 2) << names.join(", ").toStdString();
    for (const QString& name : names) {
        const QStringList fields = name.split(QLatin1Char('_'));
        ASSERT_EQ(fields.size(), 3) << name.toStdString();
        EXPECT_EQ(fields.at(0), QStringLiteral("Vistrel 2019"));
        const QDateTime time = CrashReports::parseTime(fields.at(1));
        EXPECT_TRUE(time >= before && time <= QDateTime::currentDateTimeUtc())
            << name.toStdString();
        EXPECT_TRUE(fields.at(2).endsWith(QStringLiteral(".crash")));
        EXPECT_TRUE(TestSupport::readFile(QDir(reports).filePath(name)).contains("Signal: "));
    }
    // The program name given to the handler is the one evaluate looks for, and both crashes are
    // only moments old. This ties the names the handler writes to those the evaluation reads.
    Platform::UserDefaults preferences(folder.file("prefs/editor.plist"));
    EXPECT_TRUE(CrashRecovery::evaluate(reports, preferences, QDateTime::currentDateTimeUtc()));
}

TEST(CrashRecovery, ACrashInTheSecondOfAnEarlierReportKeepsBothAndBothCount) {
    TestSupport::TemporaryFolder folder;
    const QString reports = folder.file("reports");
    ASSERT_TRUE(QDir().mkpath(reports));
    // Reports of this second and the next few are there already, as after a crash a moment ago.
    QString host = QSysInfo::machineHostName();
    // An underscore would add a field to the report name and a slash a folder to its path, so
    // "my_box/1" becomes "my-box-1". The result must equal the handler's own host part, or the
    // prepared names would not collide with the new report.
    host.replace(QLatin1Char('_'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('-'));
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QStringList earlier;
    // The child crashes at a time of its own, a little after `now`. With five seconds in a row
    // taken, the usual name is in use whichever of them it hits.
    for (int second = 0; second < 5; ++second) {
        earlier << CrashReports::fileName(QStringLiteral("Vistrel 2019"), now.addSecs(second),
                                          host);
        TestSupport::writeFile(QDir(reports).filePath(earlier.last()), "earlier");
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!CrashReports::installHandler(QStringLiteral("Vistrel 2019"), reports))
            _exit(3);
        std::raise(SIGSEGV);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    QStringList names = QDir(reports).entryList(QDir::Files);
    // Unchanged contents show that no earlier report was overwritten or appended to. Taking their
    // names off the list leaves just what the child added.
    for (const QString& name : earlier) {
        EXPECT_EQ(TestSupport::readFile(QDir(reports).filePath(name)), QByteArray("earlier"))
            << name.toStdString();
        names.removeOne(name);
    }
    ASSERT_EQ(names.size(), 1) << "the new report was not kept beside the earlier one";
    const QStringList fields = names.first().split(QLatin1Char('_'));
    ASSERT_EQ(fields.size(), 3) << names.first().toStdString();
    EXPECT_TRUE(CrashReports::parseTime(fields.at(1)).isValid());
    // When the name is taken, the process id goes behind the host with a hyphen: child 4711 on
    // "box" gives "box-4711.crash". The name so keeps its three fields and can still be read.
    EXPECT_EQ(fields.at(2), host + QStringLiteral("-%1.crash").arg(child));
    // Only the new one and one earlier one are left: the two still make a recovery.
    for (const QString& name : earlier.mid(1))
        QFile::remove(QDir(reports).filePath(name));
    // The earlier report that stays bears the time from before the fork. The removed ones might
    // have made up the two by themselves, and the new name would then not be tested.
    Platform::UserDefaults preferences(folder.file("prefs/editor.plist"));
    EXPECT_TRUE(CrashRecovery::evaluate(reports, preferences, QDateTime::currentDateTimeUtc()));
}
