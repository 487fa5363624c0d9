// The library's model: search, filters, tags, sorts and groups over real files in a folder.
#include "Common/CaptureInfo/CaptureMetadata.h"
#include "Platform/Core/ExtendedAttributes.h"
#include "QuorbitEditor/Document/URLTagging.h"
#include "QuorbitEditor/Library/CaptureBrowserController.h"

#include "Platform/Core/Clock.h"
#include "TestSupport/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// A temporary folder of real files with a browser over them. The clock is declared before the
// browser because the browser is constructed from it. add puts an item in loadedFiles only, so a
// test runs a sort, a filter or a search before it looks at shown() or groupTitles().
struct Library {
    QTemporaryDir dir;
    Platform::ManualClock clock;
    CaptureBrowserController browser{clock};

    CaptureBrowserController::ItemRef add(const QString& name, qint64 size = 10,
                                          const QStringList& tags = {}) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Sets the length without writing contents, which is enough for the size tests and keeps
        // the 25 MB files cheap to make.
        EXPECT_TRUE(file.resize(size));
        file.close();
        // The tags are on the file before its item is made, so the test doesn't depend on when the
        // item reads them.
        if (!tags.isEmpty()) {
            EXPECT_TRUE(URLTagging::setTags(path, tags));
        }
        auto item = std::make_shared<CaptureBrowserItem>(path);
        browser.loadedFiles.append(item);
        return item;
    }
    // File names in display order; the part after the last slash drops the temporary folder, whose
    // name differs on each run.
    QStringList shown() const {
        QStringList titles;
        for (const auto& item : browser.currentFiles())
            titles.append(item->fileURL().section(QLatin1Char('/'), -1));
        return titles;
    }
    // The number is the group's end, the index after its last item, and not its size: "A:3"
    // followed by "B:4" means that B holds one item.
    QStringList groupTitles() const {
        QStringList titles;
        for (const auto& group : browser.groups())
            titles.append(QStringLiteral("%1:%2").arg(group.title).arg(group.end));
        return titles;
    }
};

TEST(CaptureBrowserSearch, MatchesTitlesTagsApplicationsTextAndWholeExtensions) {
    Library library;
    library.add(QStringLiteral("Meeting notes.png"), 10, {QStringLiteral("Work")});
    library.add(QStringLiteral("Café receipt.jpg"));
    library.add(QStringLiteral("Spin.mp4"))->setApplication(QStringLiteral("Firefox"));
    library.add(QStringLiteral("Screen.vistproj"))->setOcrText(QStringLiteral("Quarterly figures"));
    // Direction -1 is A to Z, the order in which the expected lists below are written.
    library.browser.sortItemsBy(CaptureBrowserController::Name, -1);
    const struct {
        const char* text;
        QStringList expected;
    } cases[] = {
        {"", {"Café receipt.jpg", "Meeting notes.png", "Screen.vistproj", "Spin.mp4"}},
        {"png", {"Meeting notes.png"}},     // the whole extension
        {"pn", {}},                         // not part of a title, a tag or a text
        {"p?g", {"Meeting notes.png"}},     // wildcards in the extension
        {"MEETING", {"Meeting notes.png"}}, // case folded
        {"cafe", {"Café receipt.jpg"}},     // diacritics folded
        {"work", {"Meeting notes.png"}},    // a tag, whole
        {"Untagged", {"Café receipt.jpg", "Screen.vistproj", "Spin.mp4"}},
        {"fox", {"Spin.mp4"}},              // the application
        {"quarterly", {"Screen.vistproj"}}, // the recognised text
        {"no\\tes", {"Meeting notes.png"}}, // backslashes removed
        {"\"%*", {}},                       // matched as a value, never as text of a query
    };
    // The cases share one browser, and each text replaces the one before. The last row has to stay
    // last, because the checks after the loop rely on its text still being set and finding
    // nothing.
    for (const auto& c : cases) {
        library.browser.setSearchFilterText(QString::fromUtf8(c.text));
        EXPECT_EQ(library.shown(), c.expected) << c.text;
    }
    EXPECT_FALSE(library.browser.setSearchFilterText(QStringLiteral("\"%*")))
        << "the same text again filters nothing";
    EXPECT_TRUE(library.browser.showsNoResults());
    // Clearing the text brings the files back, which ends the "no results" state.
    library.browser.setSearchFilterText(QString());
    EXPECT_FALSE(library.browser.showsNoResults());
}

// Background recognition writes a capture's text after the library shows it.
TEST(CaptureBrowserSearch, TextRecognisedAfterTheItemWasMadeIsFound) {
    Library library;
    const auto item = library.add(QStringLiteral("Note.vistproj"));
    library.add(QStringLiteral("Other.png"));
    library.browser.setSearchFilterText(QStringLiteral("orchard"));
    EXPECT_EQ(library.shown(), QStringList());
    // Writes the attribute straight to the file instead of calling setOcrText, so the item isn't
    // told and the search has to find the text on disk.
    ASSERT_TRUE(Platform::ExtendedAttributes::setString(
        item->fileURL(), QString::fromLatin1(CaptureMetadata::kOcrTextAttribute),
        QStringLiteral("The pelican in the orchard")));
    // The search is cleared first because setting the same text twice in a row does not filter
    // again.
    library.browser.setSearchFilterText(QString());
    library.browser.setSearchFilterText(QStringLiteral("orchard"));
    EXPECT_EQ(library.shown(), QStringList{QStringLiteral("Note.vistproj")});
}

TEST(CaptureBrowserFilters, TypesTagsFavouritesAndApplications) {
    Library library;
    library.add(QStringLiteral("a.png"), 10, {QStringLiteral("A"), QStringLiteral("B")});
    library.add(QStringLiteral("b.png"), 10,
                {QStringLiteral("A"), QStringLiteral("My Vistrel favorites")});
    // The percent sign and quotes check that a tag is compared as plain text, with no character
    // taken as a wildcard or a delimiter.
    library.add(QStringLiteral("c.mp4"), 10, {QStringLiteral("A"), QStringLiteral("50% \"off\"")});
    library.add(QStringLiteral("d.gif"))->setApplication(QStringLiteral("Google Chrome"));
    library.browser.sortItemsBy(CaptureBrowserController::Name, -1);
    using B = CaptureBrowserController;
    // Several tags narrow the result: A and B together leave a.png, the one file with both.
    // "Untagged" with A leaves nothing, since no file can meet both. d.gif is the one file without
    // tags.
    const struct {
        quint32 filter;
        QSet<QString> tags;
        const char* application;
        QStringList expected;
    } cases[] = {
        {B::AllFiles, {}, "", {"a.png", "b.png", "c.mp4", "d.gif"}},
        {B::Images, {}, "", {"a.png", "b.png"}},
        {B::Videos, {}, "", {"c.mp4"}},
        {B::AnimatedGIFs, {}, "", {"d.gif"}},
        // A tag that contains the favourites name counts, in any letter case.
        {B::Favorites, {}, "", {"b.png"}},
        {B::Tags, {"A"}, "", {"a.png", "b.png", "c.mp4"}},
        {B::Tags, {"A", "B"}, "", {"a.png"}},
        {B::Tags, {"Untagged"}, "", {"d.gif"}},
        {B::Tags, {"Untagged", "A"}, "", {}},
        {B::Tags, {"50% \"off\""}, "", {"c.mp4"}},
        {B::Tags, {"A\\\\"}, "", {"a.png", "b.png", "c.mp4"}}, // trailing backslashes dropped
        {B::Application, {}, "chrome", {"d.gif"}},
    };
    for (const auto& c : cases) {
        // These are plain fields, and the shown files follow them once filterLibrary runs. Each
        // case sets all three so that nothing carries over from the previous one.
        library.browser.currentFilter = c.filter;
        library.browser.currentTagSet = c.tags;
        library.browser.currentApplication = QString::fromUtf8(c.application);
        library.browser.filterLibrary();
        EXPECT_EQ(library.shown(), c.expected)
            << c.filter << " " << library.shown().join(',').toStdString();
    }
    // Item 1 is b.png, whose tag merely contains the favourites name: enough for the Favorites
    // filter above, but not for this flag.
    EXPECT_FALSE(library.browser.loadedFiles[1]->favorited()) << "the flag needs the whole name";
    // Item 0 is a.png. Its tag is now the whole name in other letter case, and the flag turns on
    // although the item was made before the tag was written.
    ASSERT_TRUE(
        URLTagging::setTags(library.browser.loadedFiles[0]->fileURL(), {"vistrel FAVORITES"}));
    EXPECT_TRUE(library.browser.loadedFiles[0]->favorited());
}

TEST(CaptureBrowserSort, NamesSizesAndTheirGroups) {
    Library library;
    // The sizes sit on the group limits. 1048576 bytes is exactly 1 MB and 1048575 one byte less;
    // 3145728 is 3 MB; 26214400 is 25 MB and 26214399 one byte less.
    library.add(QStringLiteral("cherry.png"), 26214400);
    library.add(QStringLiteral("apple.png"), 1048576);
    library.add(QStringLiteral("Banana.png"), 1048575);
    library.add(QStringLiteral("7 up.png"), 3145728);
    library.add(QStringLiteral("_under.png"), 26214399);
    library.browser.sortItemsBy(CaptureBrowserController::Name, -1);
    // Letter case doesn't count: "Banana" comes between "apple" and "cherry", where a plain
    // character comparison would put the capital B before both.
    EXPECT_EQ(library.shown(),
              QStringList({"7 up.png", "_under.png", "apple.png", "Banana.png", "cherry.png"}));
    // A leading digit goes under "#", and a name starting with neither a digit nor a letter under
    // "Other".
    EXPECT_EQ(library.groupTitles(), QStringList({"#:1", "Other:2", "A:3", "B:4", "C:5"}));
    library.browser.sortItemsBy(CaptureBrowserController::Name, 1);
    EXPECT_EQ(library.shown().first(), "cherry.png");
    library.browser.sortItemsBy(CaptureBrowserController::Size, -1);
    EXPECT_EQ(library.shown(),
              QStringList({"Banana.png", "apple.png", "7 up.png", "_under.png", "cherry.png"}));
    // Each limit belongs to the next group up: exactly 1 MB falls in "< 3 MB", exactly 3 MB in "<
    // 10 MB" and exactly 25 MB in "Large Files".
    EXPECT_EQ(library.groupTitles(),
              QStringList({"< 1 MB:1", "< 3 MB:2", "< 10 MB:3", "< 25 MB:4", "Large Files:5"}));
    // An unknown kind keeps the order and makes no groups.
    library.browser.sortItemsBy(9, 1);
    EXPECT_EQ(library.shown().size(), 5);
    EXPECT_TRUE(library.groupTitles().isEmpty());
}

TEST(CaptureBrowserSort, LanguagesComeByNameThenWithoutOne) {
    Library library;
    library.add(QStringLiteral("none.png"));
    library.add(QStringLiteral("de.png"))->setLanguageCode(QStringLiteral("de"));
    library.add(QStringLiteral("en.png"))->setLanguageCode(QStringLiteral("en"));
    library.browser.sortItemsBy(CaptureBrowserController::Language, -1);
    // English comes before German by the language's name; by code, "de" would have come first.
    EXPECT_EQ(library.shown(), QStringList({"en.png", "de.png", "none.png"}));
    EXPECT_EQ(library.groupTitles(), QStringList({"English:1", "German:2", "(Unknown):3"}));
    // Turning the direction moves the files without a language to the front as well.
    library.browser.sortItemsBy(CaptureBrowserController::Language, 1);
    EXPECT_EQ(library.shown().first(), "none.png");
}

// Codes no language is known by ("xx", a damaged one) go with the captures without one: one
// "(Unknown)" group, last from A to Z and first from Z to A.
TEST(CaptureBrowserSort, CapturesOfNoKnownLanguageMakeOneGroupWithThoseWithoutOne) {
    const struct Case {
        qint64 direction;
        QStringList groups;
    } cases[] = {
        {-1, {"English:1", "German:3", "(Unknown):6"}},
        {1, {"(Unknown):3", "German:5", "English:6"}},
    };
    // Each direction gets a fresh library, so the order left by the first sort can't help the
    // second.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        Library library;
        library.add(QStringLiteral("none.png"));
        library.add(QStringLiteral("xx.png"))->setLanguageCode(QStringLiteral("xx"));
        library.add(QStringLiteral("de.png"))->setLanguageCode(QStringLiteral("de"));
        library.add(QStringLiteral("damaged.png"))->setLanguageCode(QStringLiteral("not a code"));
        library.add(QStringLiteral("en.png"))->setLanguageCode(QStringLiteral("en"));
        library.add(QStringLiteral("de2.png"))->setLanguageCode(QStringLiteral("de"));
        // The files are added with the languages mixed, so equal groups have to be brought
        // together by the sort. One English, two German and three unknown files give the ends 1, 3
        // and 6, or 3, 5 and 6 the other way round.
        library.browser.sortItemsBy(CaptureBrowserController::Language, c.direction);
        EXPECT_EQ(library.groupTitles(), c.groups) << library.shown().join(' ').toStdString();
    }
}

TEST(CaptureBrowserSort, LanguageTitlesAreNamesInTheDisplayLanguage) {
    struct Case {
        const char* code;
        const char* display;
        const char* title;
    };
    // The display language is passed in, so the titles don't depend on the machine's locale. A
    // region may follow a hyphen or an underscore, and names keep that language's own capitals, as
    // in "japonais".
    const Case cases[] = {
        {"de", "en_US", "German"},
        {"de", "de_DE", "Deutsch"},
        {"fr", "de_DE", "Französisch"},
        {"de-CH", "en_US", "German (Switzerland)"},
        {"pt_BR", "en_US", "Portuguese (Brazil)"},
        {"ja", "fr_FR", "japonais"},
        {"xx", "en_US", "(Unknown)"},
        {"not a code", "en_US", "(Unknown)"},
        {"", "en_US", "(Unknown)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CaptureBrowserController::groupTitleForLanguage(
                      QString::fromUtf8(c.code), QLocale(QString::fromLatin1(c.display))),
                  QString::fromUtf8(c.title))
            << c.code << " in " << c.display;
}

TEST(CaptureBrowserDates, GroupsStartAtLocalMidnightsAcrossADaylightSavingChange) {
    // Kept so that the zone can be put back; a null value means the variable was not set, which
    // differs from set but empty.
    const QByteArray savedZone = qgetenv("TZ");
    // The zone must be in force before the first QDateTime below is made, since those are local
    // times; tzset makes the C library read the variable again.
    qputenv("TZ", "Europe/Berlin");
    ::tzset();
    // The clocks went forward at 02:00 that morning: the day is 23 hours long.
    const QDateTime now(QDate(2024, 3, 31), QTime(10, 45));
    // 10:45 in Berlin is summer time, two hours ahead of UTC, so the clock stands at 08:45 UTC.
    Platform::ManualClock clock(now.toUTC());
    CaptureBrowserController browser(clock);
    // "Today" and "Yesterday" begin at local midnight, while "Past Hour" and "Past 7 Days" go by
    // elapsed time. Seven times 24 hours before 08:45 UTC is 09:45 on 24 March, still in winter
    // time, so 10:00 that day is inside and 09:00 outside.
    const struct {
        QDateTime date;
        const char* title;
    } cases[] = {
        {QDateTime(QDate(2024, 3, 31), QTime(9, 50)), "Past Hour"},
        {QDateTime(QDate(2024, 3, 31), QTime(0, 30)), "Today"},
        {QDateTime(QDate(2024, 3, 31), QTime(0, 0)), "Today"},
        {QDateTime(QDate(2024, 3, 30), QTime(23, 59)), "Yesterday"},
        {QDateTime(QDate(2024, 3, 30), QTime(0, 0)), "Yesterday"},
        {QDateTime(QDate(2024, 3, 29), QTime(23, 59)), "Past 7 Days"},
        {QDateTime(QDate(2024, 3, 28), QTime(10, 45)), "Past 7 Days"},
        {QDateTime(QDate(2024, 3, 24), QTime(10, 0)), "Past 7 Days"}, // 7 days less the lost hour
        {QDateTime(QDate(2024, 3, 24), QTime(9, 0)), "Older"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(browser.groupTitleForDate(c.date), QString::fromUtf8(c.title))
            << c.date.toString().toStdString();
    // The variable belongs to the whole process, so later tests would otherwise run in Berlin
    // time. The checks above are EXPECTs, which don't leave the test early, so a failed case still
    // gets here.
    if (savedZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedZone);
    ::tzset();
}

TEST(CaptureBrowserWildcards, MatchTheWholeValue) {
    // The star stands for any run of characters, an empty one included, and the question mark for
    // exactly one; the percent sign is an ordinary character. "abcabd" against "*abd" needs the
    // matcher to try again after its first "ab" is followed by "c".
    const struct {
        const char* value;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"png", "png", true}, {"png", "pn", false}, {"png", "p*", true}, {"png", "*g", true},
        {"png", "?ng", true}, {"png", "??", false}, {"", "*", true},     {"abcabd", "*abd", true},
        {"a%b", "a%b", true}, {"ab", "a*b*", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CaptureBrowserController::like(QString::fromUtf8(c.value),
                                                 QString::fromUtf8(c.pattern)),
                  c.matches)
            << c.value << " ~ " << c.pattern;
}

TEST(URLTagging, KeepsCommaSeparatedNamesInTheDesktopsAttribute) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shot.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(URLTagging::tags(path).isEmpty());
    // A comma separates names, so "a,b" is stored as two tags; the blanks around "c" go, and the
    // second "a" is dropped as a duplicate.
    ASSERT_TRUE(URLTagging::setTags(
        path, {QStringLiteral("a,b"), QStringLiteral(" c "), QStringLiteral("a")}));
    EXPECT_EQ(URLTagging::tags(path), QStringList({"a", "b", "c"}));
    // Removing and adding leave the other tags in their order, with the new one at the end.
    ASSERT_TRUE(URLTagging::removeTags(path, {QStringLiteral("b")}));
    ASSERT_TRUE(URLTagging::addTags(path, {QStringLiteral("d")}));
    EXPECT_EQ(URLTagging::tags(path), QStringList({"a", "c", "d"}));
    ASSERT_TRUE(URLTagging::setTags(path, {}));
    EXPECT_TRUE(URLTagging::tags(path).isEmpty());
    // A file that doesn't exist reads as one without tags.
    EXPECT_TRUE(URLTagging::tags(dir.filePath(QStringLiteral("missing.png"))).isEmpty());
}

} // namespace
