/*
 * Pins how a free file name is found and how numbers in names are read, written and compared. The
 * incrementor asks a callable whether a path exists, so its table runs on a plain set of names,
 * while a second test uses real files and a dangling link. The FileNumbering checks cover the
 * single steps of taking a name apart, parsing its number and putting a new one on. The
 * QuilletHelpers checks cover choosing a numbered item from a list, listing a folder by prefix and
 * the corners of a rectangle.
 */
#include "Common/VistrelCommon/Files/FileNameIncrementor.h"
#include "Common/VistrelCommon/Files/FileNumbering.h"
#include "Common/VistrelCommon/Files/NumberedFolderItems.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// A file system of the names in `taken`, for the incrementor's existence test.
FileNameIncrementor::FileExists takenIn(const QStringList& taken) {
    // The lambda owns its set, so the returned function stays valid after `taken` is gone.
    return [set = QSet<QString>(taken.begin(), taken.end())](const QString& path) {
        return set.contains(path);
    };
}

} // namespace

TEST(FileNameIncrementor, FreeNamesTable) {
    struct Case {
        const char* path;
        // Full paths, since the existence test is asked about the whole path and not the bare
        // name.
        QStringList taken;
        // When set, the result must carry a number even if the path is free: Report.png gives
        // Report (1).png, while a free Report (3).png already has one and is kept. When not set, a
        // free path comes back unchanged.
        bool always;
        const char* expected;
    } cases[] = {
        {"/d/Report.png", {}, false, "/d/Report.png"},
        {"/d/Report.png", {}, true, "/d/Report (1).png"},
        {"/d/Report.png", {"/d/Report.png"}, false, "/d/Report (1).png"},
        {"/d/Report.png", {"/d/Report.png", "/d/Report (1).png"}, false, "/d/Report (2).png"},
        // A numbered name first tries the bare name, then counts on from its own number.
        {"/d/Report (3).png", {"/d/Report (3).png"}, false, "/d/Report.png"},
        {"/d/Report (3).png", {"/d/Report (3).png", "/d/Report.png"}, false, "/d/Report (4).png"},
        {"/d/Report (3).png", {}, true, "/d/Report (3).png"},
        {"/d/Report (-2).png",
         {"/d/Report (-2).png", "/d/Report.png"},
         false,
         "/d/Report (-1).png"},
        {"/d/Report (+7).png", {}, true, "/d/Report (7).png"},
        // Not numbers: plain names.
        {"/d/Report (x).png", {}, true, "/d/Report (x) (1).png"},
        {"/d/Report (x).png", {"/d/Report (x) (1).png"}, true, "/d/Report (x) (2).png"},
        {"/d/Report ().png", {}, true, "/d/Report () (1).png"},
        {"/d/Report (99999999999999999999).png",
         {},
         true,
         "/d/Report (99999999999999999999) (1).png"},
        // Only the last extension counts; no extension, no dot.
        {"/d/a.tar.gz", {"/d/a.tar.gz"}, false, "/d/a.tar (1).gz"},
        {"/d/notes", {"/d/notes"}, false, "/d/notes (1)"},
        {"/d/.profile", {"/d/.profile"}, false, "/d/.profile (1)"},
        // A name that is nothing but a number stays in its folder and counts on.
        {"/d/(3).png", {"/d/(3).png"}, false, "/d/(4).png"},
        {"/d/(3).png", {}, true, "/d/(3).png"},
        {"/d/(3).png", {"/d/(3).png", "/d/(4).png"}, true, "/d/(5).png"},
        // The largest number taken: counting goes on from 1, never gives up while names
        // are free.
        {"/d/Report (9223372036854775807).png",
         {"/d/Report (9223372036854775807).png", "/d/Report.png"},
         false,
         "/d/Report (1).png"},
        {"/d/Report (9223372036854775807).png",
         {"/d/Report (9223372036854775807).png", "/d/Report (1).png"},
         true,
         "/d/Report (2).png"},
        {"/d/Report (9223372036854775806).png",
         {"/d/Report (9223372036854775806).png", "/d/Report (9223372036854775807).png",
          "/d/Report.png"},
         false,
         "/d/Report (1).png"},
    };
    const FileNameIncrementor incrementor;
    for (const Case& c : cases) {
        // Several rows share a path, so the message also tells which mode was asked for.
        EXPECT_EQ(incrementor.increment(QString::fromUtf8(c.path), takenIn(c.taken), c.always),
                  QString::fromUtf8(c.expected))
            << c.path << (c.always ? " always" : "");
    }
}

TEST(FileNameIncrementor, OverrideOfTheCoreReachesEveryFormAndRealFilesCount) {
    // Overrides only the three-argument form. The using line brings back the shorter overloads,
    // which the override would otherwise hide from calls on this type.
    struct Counting : FileNameIncrementor {
        // Mutable because increment is const.
        mutable int calls = 0;
        using FileNameIncrementor::increment;
        QString increment(const QString& path, const FileExists& exists,
                          bool always) const override {
            ++calls;
            // The qualified name calls the base version; without it the override would call itself
            // without end.
            return FileNameIncrementor::increment(path, exists, always);
        }
    } counting;
    TestSupport::TemporaryFolder folder;
    const QString report = folder.file(QStringLiteral("Report.png"));
    // Nothing has been written yet, so the path is free and comes back as it is.
    EXPECT_EQ(counting.increment(report), report);
    TestSupport::writeFile(report, "x");
    EXPECT_EQ(counting.increment(report), folder.file(QStringLiteral("Report (1).png")));
    EXPECT_EQ(counting.increment(report, true), folder.file(QStringLiteral("Report (1).png")));
    // One call for each of the three above: every short form passes through the overridden core
    // exactly once.
    EXPECT_EQ(counting.calls, 3);

    // A dangling link is something there: a free name never leads through it.
    const QString link = folder.file(QStringLiteral("Link.png"));
    // The target is never created. QFile::exists follows links and reports false for such a link,
    // so that test alone would take the name for free.
    ASSERT_TRUE(QFile::link(folder.file(QStringLiteral("missing")), link));
    EXPECT_EQ(FileNameIncrementor().increment(link), folder.file(QStringLiteral("Link (1).png")));
}

TEST(FileNumbering, ComponentsAndNumbers) {
    EXPECT_EQ(FileNumbering::numberingComponent(QStringLiteral("/d/Report (3)")), "(3)");
    // Without a number the whole file name comes back, so a result here does not yet prove that
    // there is a number; componentNumberValue decides that.
    EXPECT_EQ(FileNumbering::numberingComponent(QStringLiteral("/d/Report")), "Report");
    EXPECT_EQ(FileNumbering::appendIndex(QStringLiteral("/d/Report"), 4), "/d/Report (4)");
    // The blank before the suffix goes too, leaving "Report" and not "Report ". appendIndex puts
    // its own blank back, so the two can follow each other.
    EXPECT_EQ(FileNumbering::removeSuffix(QStringLiteral("Report (3)"), QStringLiteral("(3)")),
              "Report");
    EXPECT_EQ(FileNumbering::componentNumberValue(QStringLiteral("(12)")), 12);
    EXPECT_EQ(FileNumbering::componentNumberValue(QStringLiteral("()")), std::nullopt);
    EXPECT_EQ(FileNumbering::componentNumberValue(QStringLiteral("(1 2)")), std::nullopt);
    // The smallest qint64 must parse, although its digits without the sign are one more than the
    // largest qint64 can hold. The same digits without the minus are refused on the next line.
    EXPECT_EQ(FileNumbering::parseInteger(QStringLiteral("-9223372036854775808")),
              std::numeric_limits<qint64>::min());
    EXPECT_EQ(FileNumbering::parseInteger(QStringLiteral("9223372036854775808")), std::nullopt);
    // One sign at most, and it needs digits after it; blanks are not skipped.
    EXPECT_EQ(FileNumbering::parseInteger(QStringLiteral("+-1")), std::nullopt);
    EXPECT_EQ(FileNumbering::parseInteger(QStringLiteral("+")), std::nullopt);
    EXPECT_EQ(FileNumbering::parseInteger(QStringLiteral(" 1")), std::nullopt);
    EXPECT_EQ(FileNumbering::stringByRemovingPrefix(QStringLiteral("app4"), QStringLiteral("app")),
              "4");
    // The comparison is case-sensitive, and text without the prefix comes back whole.
    EXPECT_EQ(FileNumbering::stringByRemovingPrefix(QStringLiteral("App4"), QStringLiteral("app")),
              "App4");
}

TEST(QuilletHelpers, OlderNumberedItemIsTheLastQualifyingOne) {
    const QStringList names = {"app.plist", "app4.plist", "app9.plist", "app2.plist"};
    // With a limit of 5, app9 is out while app4 and app2 qualify. The last of them in list order
    // wins, not the highest number, so the order of the list matters to the caller.
    EXPECT_EQ(QuilletHelpers::newestItemInList(names, "app", 5), "app2.plist");
    // A name without a number qualifies under a limit of 1 but not under 0.
    EXPECT_EQ(QuilletHelpers::newestItemInList({"app.plist"}, "app", 1), "app.plist");
    EXPECT_EQ(QuilletHelpers::newestItemInList({"app.plist"}, "app", 0), std::nullopt);
    EXPECT_EQ(QuilletHelpers::newestItemInList({}, "app", 5), std::nullopt);
    // Not integers: skipped; a name without the prefix keeps its whole text.
    EXPECT_EQ(QuilletHelpers::newestItemInList({"appx.plist", "3.plist", "app-1.plist"}, "app", 5),
              "app-1.plist");
    // "3" is read as the number 3 and qualifies; appx comes later in the list but has no number,
    // so it does not displace it.
    EXPECT_EQ(QuilletHelpers::newestItemInList({"3.plist", "appx.plist"}, "app", 5), "3.plist");

    TestSupport::TemporaryFolder folder;
    for (const char* name : {"com.a.2018.plist", ".com.a.hidden", "other.plist"})
        TestSupport::writeFile(folder.file(QString::fromUtf8(name)), "x");
    QStringList listed = QuilletHelpers::getFilesInDirectory(folder.path(), "com.a");
    // Sorted so that the check does not depend on the order in which the folder is listed.
    listed.sort();
    EXPECT_EQ(listed, QStringList({"com.a.2018.plist"}));
    // Hidden files are listed as well, but the prefix has to match from the leading dot; that is
    // why "com.a" did not find this one.
    listed = QuilletHelpers::getFilesInDirectory(folder.path(), ".com");
    EXPECT_EQ(listed, QStringList({".com.a.hidden"}));
    // A folder that does not exist gives an empty list.
    EXPECT_TRUE(QuilletHelpers::getFilesInDirectory(folder.file("missing"), "").isEmpty());

    // Right is 10 + 30 = 40 and bottom is 20 + 40 = 60. The corners come row by row, left before
    // right, and not in a circle around the outline.
    EXPECT_EQ(QuilletHelpers::controlPointsFromRect(QRectF(10, 20, 30, 40)),
              QVector<QPointF>({{10, 20}, {40, 20}, {10, 60}, {40, 60}}));
}
