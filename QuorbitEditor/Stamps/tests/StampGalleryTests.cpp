/*
 * Checks the stamp gallery against real files in temporary folders: folder listings, the category
 * menu, term search, storing of terms, deletion and the copying of old custom stamps. Most tests
 * build a Library, create a manager over its folders and keyword store, and compare file names
 * with a fixed list. Stamps for the search are loaded in the background, so those tests run the
 * event loop until the load reports back. The chosen category and the mark for copied stamps live
 * in the shared user defaults, which outlast a single manager, so some tests clear those keys.
 */
#include "Libraries/KorvaneKit/AutoSizingTokenField.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Stamps/CustomStampKeywords.h"
#include "QuorbitEditor/Stamps/StampGalleryManager.h"
#include "QuorbitEditor/Stamps/StampKeywordEditor.h"
#include "QuorbitEditor/Stamps/tests/StampFixtures.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPdfDocument>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace StampFixtures;

namespace {

// Gives file names with their extensions and keeps the order of the items, so a comparison also
// checks the sorting.
QStringList names(const QList<StampGalleryItemRef>& items) {
    QStringList out;
    for (const auto& item : items)
        out.append(QFileInfo(item->filePathOnDisk()).fileName());
    return out;
}

// The general gallery list may hold other kinds of items; those fail the cast and are left out of
// the names.
QStringList names(const QList<GalleryItemRef>& items) {
    QStringList out;
    for (const auto& item : items)
        if (const auto stamp = std::dynamic_pointer_cast<StampGalleryItem>(item))
            out.append(QFileInfo(stamp->filePathOnDisk()).fileName());
    return out;
}

// Runs the event loop on the calling thread, so that results queued for it can arrive while the
// test waits. The condition is tested first, so one that already holds returns at once; after 20
// seconds the wait gives up with false.
bool waitFor(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 20000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Two libraries: built-in categories with language folders, and the user's side.
struct Library {
    QTemporaryDir dir;
    StampFolders folders;
    // Kept for the whole run: background keyword reads may still hold it.
    CustomStampKeywords* store;

    Library() {
        folders.builtInBase = dir.filePath(QStringLiteral("app"));
        folders.customBase = dir.filePath(QStringLiteral("group"));
        store = new CustomStampKeywords(dir.filePath(QStringLiteral("group/stampKeywords")));
        // The names cover the listing rules: numbers that sort by value, a hidden file, ".stamps"
        // inside a file name, language folders with and without an "en" one, a text file, and an
        // Arrows category in both roots. The PNGs carry no terms, so a search for a word must not
        // find them until a test stores some.
        const QString b = folders.builtInRoot(), c = folders.customRoot();
        writePdf(b + "/18_Accents.pdf", "accent, star");
        writePdf(b + "/Arrows.localized/arrow10.pdf", "Arrow; Right Pointer");
        writePdf(b + "/Arrows.localized/arrow2.pdf", "arrow left");
        writePng(b + "/Arrows.localized/Badge.png", Qt::blue);
        writePng(b + "/Arrows.localized/.hidden.png", Qt::blue);
        writePng(b + "/Arrows.localized/x.stamps.png", Qt::blue);
        writePng(b + "/Arrows.localized/en.stamps/English.png", Qt::green);
        writePng(b + "/Arrows.localized/de.stamps/Deutsch.png", Qt::green);
        writePng(b + "/Arrows.localized/Notes.stamps/Skipped.png", Qt::green);
        writeFile(b + "/Arrows.localized/readme.txt", "not an image");
        writePdf(b + "/Cursors.localized/pointer.pdf", "cursor arrow");
        writePng(b + "/Cursors.localized/fr.stamps/Curseur.png", Qt::green);
        QDir().mkpath(b + "/OnlyHidden.localized");
        writePng(b + "/OnlyHidden.localized/.secret.png", Qt::red);
        QDir().mkpath(folders.customStampsPath());
        writePng(c + "/Custom.localized/mine.png", Qt::red);
        writePng(c + "/Arrows.localized/dup.png", Qt::red);
    }
};

} // namespace

TEST(StampFolderWalk,
     ListingsLeaveOutStampsNamesHiddenOnlyFoldersAndUnreadableFilesAndMergeTheTopLevel) {
    Library lib;
    StampGalleryManager manager(lib.folders, lib.store);
    struct Case {
        const char* subpath;
        QStringList expected;
    };
    // The user's dup.png is missing from the Arrows list although its category exists in both
    // roots: the shown folder is the built-in one. The search test below does find dup.png.
    const Case cases[] = {
        // Folders first by Finder order, numbers by value, then the "en" language folder
        // (the test locale has no folder of its own).
        {"/Stamps.localized/Arrows.localized",
         {"arrow2.pdf", "arrow10.pdf", "Badge.png", "English.png"}},
        // No language folder for the locale and no "en" one: no language stamps.
        {"/Stamps.localized/Cursors.localized", {"pointer.pdf"}},
        // Top level: built-in categories and stamps, then the user's side, one tile per name;
        // a folder of hidden entries only gets none, nor does an empty "Custom.localized".
        {"/Stamps.localized",
         {"18_Accents.pdf", "Arrows.localized", "Cursors.localized", "Custom.localized"}},
    };
    for (const Case& c : cases) {
        manager.setStampSubpath(QString::fromLatin1(c.subpath));
        QStringList got = names(manager.currentFolderContents());
        // At the top level just the first place is checked as delivered; the tiles after it are
        // sorted here, so their order is not part of the test.
        if (QString::fromLatin1(c.subpath) == "/Stamps.localized")
            std::sort(got.begin() + 1, got.end());
        EXPECT_EQ(got, c.expected) << c.subpath;
    }
    // The folder of one name in both roots is one tile.
    manager.setStampSubpath(QStringLiteral("/Stamps.localized"));
    EXPECT_EQ(names(manager.currentFolderContents()).count(QStringLiteral("Arrows.localized")), 1);
    // A category that does not exist leaves the shown one.
    manager.setStampSubpath(QStringLiteral("/Stamps.localized/Gone"));
    EXPECT_EQ(manager.stampSubpath(), QStringLiteral("/Stamps.localized"));
    // A path that climbs out with ".." is refused like a missing category, and the shown one
    // stays.
    manager.setStampSubpath(QStringLiteral("/Stamps.localized/../../etc"));
    EXPECT_EQ(manager.stampSubpath(), QStringLiteral("/Stamps.localized"));

    // The menu: the root, then categories of both roots by depth, ".stamps" never, empty
    // and hidden-only folders included.
    QStringList menu;
    // One dash stands for each level of indentation, so a category directly below the root reads
    // "-Arrows". Unlike the tiles, the menu does not merge the roots: Arrows is listed once for
    // each.
    for (const auto& entry : manager.popupArrayForStamps())
        menu.append(QString(entry.indentation, QLatin1Char('-')) + entry.title);
    EXPECT_EQ(menu,
              QStringList({"Stamps", "-Arrows", "-Cursors", "-OnlyHidden", "-Arrows", "-Custom"}));
}

TEST(StampFolderWalk, TheStoredCategoryComesBackUnlessItsFolderWentAndAFolderOpensOnASecondClick) {
    Library lib;
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    {
        // The inner block ends this manager's life, so the category read back below comes from the
        // user defaults and not from the object that set it.
        StampGalleryManager manager(lib.folders, lib.store);
        manager.setStampSubpath(QStringLiteral("/Stamps.localized/Custom.localized"));
    }
    EXPECT_EQ(StampGalleryManager(lib.folders, lib.store).storedStampSubpath(),
              QStringLiteral("/Stamps.localized/Custom.localized"));
    // With the folder gone, the stored path no longer leads anywhere and the root is handed out in
    // its place.
    QDir(lib.folders.customStampsPath()).removeRecursively();
    EXPECT_EQ(StampGalleryManager(lib.folders, lib.store).storedStampSubpath(),
              QStringLiteral("/Stamps.localized"));
    // The defaults are shared by the whole process, so the key is cleared before the next manager
    // is made.
    defaults.removeObjectForKey(QString::fromLatin1(StampGalleryManager::kStampSubpathKey));

    StampGalleryManager manager(lib.folders, lib.store);
    manager.setStampSubpath(QStringLiteral("/Stamps.localized"));
    StampGalleryItemRef arrows;
    for (const auto& item : manager.currentFolderContents())
        if (item->isFolder() && item->filePathOnDisk().endsWith("Arrows.localized"))
            arrows = item;
    ASSERT_TRUE(arrows);
    // The first click leaves the category as it is; the second click on the same folder opens it.
    manager.itemClicked(arrows);
    EXPECT_EQ(manager.stampSubpath(), QStringLiteral("/Stamps.localized"));
    manager.itemClicked(arrows);
    EXPECT_EQ(manager.stampSubpath(), QStringLiteral("/Stamps.localized/Arrows.localized"));
}

TEST(StampSearch, TermsMatchPiecesCaseBlindlyAndOtherCategoriesFormASecondSectionBelowTheTopLevel) {
    Library lib;
    StampGalleryManager manager(lib.folders, lib.store);
    bool loaded = false;
    manager.loadAllStamps([&] { loaded = true; });
    // A search works on the list of all stamps, which arrives through the event loop. Searching
    // before the callback has run would test an incomplete list.
    ASSERT_TRUE(waitFor([&] { return loaded; }));

    struct Case {
        const char* subpath;
        const char* text;
        int sections;
        QStringList arranged;
    };
    // Terms decide a match, not the category: Badge.png lies in Arrows but has no terms, so
    // "arrow" does not find it. For "cursor" inside Arrows the category itself has no match, yet
    // there are two sections, the first one empty and the second with pointer.pdf. With no match
    // anywhere, a single empty section remains.
    const Case cases[] = {
        // Top level: one section with every match of both libraries.
        {"/Stamps.localized", "arrow", 1, {"arrow10.pdf", "arrow2.pdf", "pointer.pdf"}},
        // Two spaces between words, capitals in the term.
        {"/Stamps.localized", "RIGHT  pointer", 1, {"arrow10.pdf"}},
        // Spaces only: every stamp, those without terms too.
        {"/Stamps.localized",
         "   ",
         1,
         {"18_Accents.pdf", "Badge.png", "English.png", "arrow10.pdf", "arrow2.pdf", "dup.png",
          "mine.png", "pointer.pdf"}},
        // Inside a category: its own matches first, the other categories' below.
        {"/Stamps.localized/Cursors.localized",
         "arrow",
         2,
         {"pointer.pdf", "arrow2.pdf", "arrow10.pdf"}},
        {"/Stamps.localized/Arrows.localized", "cursor", 2, {"pointer.pdf"}},
        {"/Stamps.localized/Arrows.localized", "nothing", 1, {}},
    };
    for (const Case& c : cases) {
        // The search is emptied before the category changes, so each case starts from all stamps
        // and not from the matches of the case before.
        manager.searchWithString(QString());
        manager.setStampSubpath(QString::fromLatin1(c.subpath));
        manager.searchWithString(QString::fromLatin1(c.text));
        QStringList got = names(manager.arrangedObjects());
        QStringList expected = c.arranged;
        // With one section the order is left open, and both lists are sorted before comparing.
        // With two sections the order counts: pointer.pdf as the category's own match, then
        // arrow2.pdf before arrow10.pdf by number.
        if (c.sections == 1) {
            std::sort(got.begin(), got.end());
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(manager.numberOfSections(), c.sections) << c.subpath << " " << c.text;
        EXPECT_EQ(got, expected) << c.subpath << " '" << c.text << "'";
    }
    manager.searchWithString(QString());
    manager.setStampSubpath(QStringLiteral("/Stamps.localized/Cursors.localized"));
    manager.searchWithString(QStringLiteral("arrow"));
    // Cursors holds pointer.pdf with "cursor arrow", which makes one item; arrow2.pdf and
    // arrow10.pdf from the other category make two.
    EXPECT_EQ(manager.itemsInSection(0), 1);
    EXPECT_EQ(manager.itemsInSection(1), 2);

    // Typing on narrows the last matches, yet a stamp given terms in between is found, and a
    // shorter text asks every stamp again.
    manager.searchWithString(QString());
    manager.setStampSubpath(QStringLiteral("/Stamps.localized"));
    manager.searchWithString(QStringLiteral("arr"));
    EXPECT_EQ(manager.arrangedObjects().size(), 3);
    StampGalleryItemRef badge;
    for (const auto& item : manager.allStamps())
        if (QFileInfo(item->filePathOnDisk()).fileName() == QLatin1String("Badge.png"))
            badge = item;
    ASSERT_TRUE(badge);
    // Badge.png was not among the three matches for "arr". Narrowing those matches alone would
    // miss it for "arro", so storing terms has to bring it back into the search.
    manager.saveSearchTerms(badge, {"Arrow Badge"});
    manager.searchWithString(QStringLiteral("arro"));
    EXPECT_TRUE(names(manager.arrangedObjects()).contains(QStringLiteral("Badge.png")));
    manager.searchWithString(QStringLiteral("arrow b"));
    EXPECT_EQ(names(manager.arrangedObjects()), QStringList({"Badge.png"}));
    // This text is shorter than "arrow b", whose sole match was Badge.png, so all stamps must be
    // asked again: the three PDFs and Badge.png make four. The trailing space does not have to
    // match, as "cursor arrow" ends with the word.
    manager.searchWithString(QStringLiteral("arrow "));
    EXPECT_EQ(manager.arrangedObjects().size(), 4);
}

TEST(StampSearch, AReloadReplacesTheListAndAStaleLoadIsDropped) {
    Library lib;
    StampGalleryManager manager(lib.folders, lib.store);
    int finished = 0;
    // Three loads in a row: only the last hands its list over.
    for (int i = 0; i < 3; ++i)
        manager.loadAllStamps([&] { ++finished; });
    // The wait asks the manager and not the counter, and the extra round of events after it gives
    // a late callback the chance to run. One from a dropped load would raise the counter above 1.
    ASSERT_TRUE(waitFor([&] { return manager.allStampsLoaded(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(finished, 1);
    const qsizetype once = manager.allStamps().size();
    EXPECT_GT(once, 0);
    manager.loadAllStamps();
    ASSERT_TRUE(waitFor([&] { return manager.allStampsLoaded(); }));
    // An equal size after another load shows that the list was replaced; appending would have
    // doubled it.
    EXPECT_EQ(manager.allStamps().size(), once);
    QSet<QString> paths;
    for (const auto& item : manager.allStamps()) {
        // Folders are passed over, because the rule of one entry per path is checked for stamps.
        if (item->isFolder())
            continue;
        EXPECT_FALSE(paths.contains(item->filePathOnDisk()))
            << item->filePathOnDisk().toStdString();
        paths.insert(item->filePathOnDisk());
    }
}

TEST(StampKeywords,
     UserTermsWinEvenEmptyAreStoredLowerCasedAndSurviveAReopenWhileThePdfStaysUntouched) {
    Library lib;
    const QString pdf = lib.folders.builtInRoot() + "/Arrows.localized/arrow2.pdf";
    QFile original(pdf);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // The bytes are kept for the comparison at the end, which shows that saving terms for a
    // built-in stamp does not touch its PDF.
    const QByteArray pdfBytes = original.readAll();

    // A space does not split a term, while a semicolon does, and the space after it is dropped:
    // "Arrow; Right Pointer" gives two terms.
    EXPECT_EQ(CustomStampKeywords::loadPdfTags(pdf), QStringList({"arrow left"}));
    EXPECT_EQ(CustomStampKeywords::loadPdfTags(lib.folders.builtInRoot() +
                                               "/Arrows.localized/arrow10.pdf"),
              QStringList({"Arrow", "Right Pointer"}));

    StampGalleryManager manager(lib.folders, lib.store);
    manager.setStampSubpath(QStringLiteral("/Stamps.localized/Arrows.localized"));
    StampGalleryItemRef item;
    for (const auto& candidate : manager.currentFolderContents())
        if (candidate->filePathOnDisk() == pdf)
            item = candidate;
    ASSERT_TRUE(item);
    // Saving trims the terms and lower-cases them, so " North " becomes "north".
    manager.saveSearchTerms(item, {"Compass", " North "});
    EXPECT_EQ(item->keywords(), QStringList({"compass", "north"}));
    manager.saveSearchTerms(item, {});
    {
        // A second store on the same path reads what is on disk. It must return an empty list and
        // not a missing entry, since a missing entry would let the PDF's own terms count again.
        CustomStampKeywords reopened(lib.store->filePath());
        EXPECT_EQ(reopened.keywordsForStamp(pdf), QStringList());
        StampGalleryItem fresh(pdf, QStringLiteral("/Stamps.localized"), false,
                               lib.folders.customRoot());
        // The empty user list overrides the PDF's own terms.
        EXPECT_FALSE(fresh.hasKeyword(QStringLiteral("arrow"), reopened));
    }
    // A picture without terms, asked on every keystroke, finds terms the store gets later,
    // whoever writes them there.
    {
        const QString png = lib.folders.builtInRoot() + "/Arrows.localized/plain.png";
        StampFixtures::writePng(png, Qt::red, 8);
        StampGalleryItem picture(png, QStringLiteral("Arrows"), false, lib.folders.customRoot());
        EXPECT_FALSE(picture.hasKeyword(QStringLiteral("red"), *lib.store));
        // The same question is put twice on purpose: the first miss may be remembered, but that
        // must not hide terms stored later.
        EXPECT_FALSE(picture.hasKeyword(QStringLiteral("red"), *lib.store));
        EXPECT_FALSE(picture.keywords());
        // The terms go straight into the store, past the manager and the item. They keep their
        // capitals here, so the lower-casing belongs to saving through the item or manager; the
        // search for "red" still matches "Red Square".
        lib.store->setKeywordsForStamp({"Red Square"}, png);
        EXPECT_TRUE(picture.hasKeyword(QStringLiteral("red"), *lib.store));
        EXPECT_EQ(picture.keywords(), QStringList({"Red Square"}));
    }
    QFile after(pdf);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), pdfBytes);
}

// The term editor shows a stamp's terms as chips; closing it stores the chips and the term
// still being typed, lower-cased, on the stamp and on its twin in the other list, and an
// emptied field stores an empty list.
TEST(StampKeywords, TheEditorsChipsAndTypedTermBecomeTheTermsOfTheStampAndItsTwin) {
    Library lib;
    const QString pdf = lib.folders.builtInRoot() + "/Arrows.localized/arrow10.pdf";
    StampGalleryManager manager(lib.folders, lib.store);
    bool loaded = false;
    manager.loadAllStamps([&] { loaded = true; });
    ASSERT_TRUE(waitFor([&] { return loaded; }));
    manager.setStampSubpath(QStringLiteral("/Stamps.localized/Arrows.localized"));
    StampGalleryItemRef item;
    for (const auto& candidate : manager.currentFolderContents())
        if (candidate->filePathOnDisk() == pdf)
            item = candidate;
    ASSERT_TRUE(item);
    // The folder listing and the list of all stamps hold separate objects for one file. Both need
    // the new terms, or the search would go on with the old ones.
    const StampGalleryItemRef twin = manager.matchingStampInOtherArray(item);
    ASSERT_TRUE(twin) << "the same file in the all-stamps list";
    // The editor is handed the item and no store, so the item must have its terms before the
    // editor is made.
    item->loadKeywords(*lib.store);

    StampKeywordEditor editor(item);
    EXPECT_EQ(editor.tokenField()->tokens(), QStringList({"Arrow", "Right Pointer"}))
        << "the PDF's own terms";
    // Typed: a comma and a semicolon each end a term; a repeated one is kept once.
    QTest::keyClicks(editor.tokenField()->editor(), QStringLiteral("Compass,  north; arrow;Ea"));
    // Chips are compared with their case, so "arrow" stays beside "Arrow". "Ea" has no separator
    // after it and is still text in the field.
    EXPECT_EQ(editor.tokenField()->tokens(),
              QStringList({"Arrow", "Right Pointer", "Compass", "north", "arrow"}));
    EXPECT_EQ(editor.tokenField()->editingText(), QStringLiteral("Ea"));
    editor.saveKeywords(manager);
    // Lower-casing makes "Arrow" and "arrow" equal, and the second is dropped. Five chips and the
    // typed "Ea" thus give five terms, in the order they were entered.
    const QStringList stored{"arrow", "right pointer", "compass", "north", "ea"};
    EXPECT_EQ(item->keywords(), stored);
    EXPECT_EQ(twin->keywords(), stored);
    EXPECT_EQ(CustomStampKeywords(lib.store->filePath()).keywordsForStamp(pdf), stored);

    StampKeywordEditor again(item);
    EXPECT_EQ(again.tokenField()->tokens(), stored);
    // Backspace in the empty field takes chips away; the loop goes by what is left and not by a
    // count of key presses.
    while (!again.tokenField()->tokens().isEmpty())
        QTest::keyClick(again.tokenField()->editor(), Qt::Key_Backspace);
    again.saveKeywords(manager);
    EXPECT_EQ(CustomStampKeywords(lib.store->filePath()).keywordsForStamp(pdf), QStringList());
    EXPECT_EQ(twin->keywords(), QStringList());
}

// A PDF outside both libraries keeps its terms in itself: written beside and renamed into
// place, only when they change, and a damaged one is left as it was with the failure logged.
TEST(StampKeywords, APdfOutsideTheLibrariesTakesItsTermsInItselfOnlyWhenTheyChange) {
    Library lib;
    QTemporaryDir outside;
    const QString loose = outside.filePath(QStringLiteral("loose.pdf"));
    writePdf(loose, "old");
    // The built-in root is passed as well, so that the item can tell a stamp of the program from a
    // loose file.
    const auto item = [&](const QString& path) {
        return StampGalleryItem(path, QStringLiteral("/Stamps.localized"), false,
                                lib.folders.customRoot(), lib.folders.builtInRoot());
    };
    // Which stamps may be written: the program's own folders never, by canonical path.
    const QString linkToLibrary = outside.filePath(QStringLiteral("library"));
    // Through this link a built-in stamp gets a path that seems to lie outside the libraries.
    // Comparing the plain text of the paths would let it be written.
    ASSERT_TRUE(QFile::link(lib.folders.builtInRoot(), linkToLibrary));
    const struct {
        QString path;
        bool writable;
    } cases[] = {
        {loose, true},
        {lib.folders.builtInRoot() + "/Arrows.localized/arrow2.pdf", false},
        {linkToLibrary + "/Arrows.localized/arrow2.pdf", false},
        {lib.folders.customStampsPath() + "/mine.pdf", false},
        {outside.filePath(QStringLiteral("picture.png")), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(item(c.path).mayWriteKeywordsIntoFile(), c.writable) << c.path.toStdString();

    // Replacing a file by renaming another over it gives the path a new inode, so an unchanged
    // number shows that nothing was rewritten. A failed stat gives 0.
    const auto inode = [](const QString& path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    // Hidden files are listed too, so a temporary file left behind would show up. The link to the
    // library leads to a folder and is therefore not in the list.
    const auto entries = [&] {
        return QDir(outside.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    StampGalleryItem stamp = item(loose);
    stamp.setKeywords({QStringLiteral("größe"), QStringLiteral("north")}, *lib.store);
    EXPECT_EQ(CustomStampKeywords::loadPdfTags(loose),
              QStringList({QStringLiteral("größe"), QStringLiteral("north")}));
    // Terms written into the PDF are not stored a second time: the store has no entry for this
    // path.
    EXPECT_FALSE(lib.store->keywordsForStamp(loose));
    {
        // The rewritten file is still a PDF the renderer reads, with the one separator.
        QPdfDocument document;
        ASSERT_EQ(document.load(loose), QPdfDocument::Error::None);
        EXPECT_EQ(document.metaData(QPdfDocument::MetaDataField::Keywords).toString(),
                  QStringLiteral("größe, north"));
        EXPECT_EQ(document.pageCount(), 1);
    }
    const ino_t written = inode(loose);
    // The same terms once more must not cause a write, so the inode stays and no second file
    // appears.
    stamp.setKeywords({QStringLiteral("größe"), QStringLiteral("north")}, *lib.store);
    EXPECT_EQ(inode(loose), written);
    EXPECT_EQ(entries(), QStringList({QStringLiteral("loose.pdf")}));

    // The user's store still wins on reading where it has an entry.
    lib.store->setKeywordsForStamp({QStringLiteral("mine")}, loose);
    StampGalleryItem fresh = item(loose);
    fresh.loadKeywords(*lib.store);
    EXPECT_EQ(fresh.keywords(), QStringList({QStringLiteral("mine")}));

    const QString broken = outside.filePath(QStringLiteral("broken.pdf"));
    writeFile(broken, "%PDF-1.4 garbage");
    QStringList logged;
    // The old sink is kept and put back before the checks, because the new one refers to a local
    // list and an assertion may leave the test early.
    const auto previous =
        Platform::Log::setSink([&](const QString& message) { logged.append(message); });
    StampGalleryItem damaged = item(broken);
    damaged.setKeywords({QStringLiteral("x")}, *lib.store);
    Platform::Log::setSink(previous);
    QFile after(broken);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), QByteArray("%PDF-1.4 garbage"));
    // The failure is logged once and names the file. The later listing shows that the failed
    // attempt left nothing else in the folder.
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.first().contains(broken)) << logged.first().toStdString();
    EXPECT_EQ(entries(), QStringList({QStringLiteral("broken.pdf"), QStringLiteral("loose.pdf")}));
}

TEST(StampKeywords, ADamagedStoreIsMovedAsideAndADamagedPdfGivesNoTermsAndNoPicture) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stampKeywords"));
    writeFile(path, "not an archive at all");
    CustomStampKeywords store(path);
    EXPECT_FALSE(store.keywordsForStamp(QStringLiteral("/x.png")));
    EXPECT_FALSE(QFileInfo::exists(path));
    // After the damaged file has left its path, the store takes new terms, and a second store on
    // that path reads them back.
    EXPECT_TRUE(store.setKeywordsForStamp({"a"}, QStringLiteral("/x.png")));
    EXPECT_EQ(CustomStampKeywords(path).keywordsForStamp(QStringLiteral("/x.png")),
              QStringList({"a"}));

    const QString broken = dir.filePath(QStringLiteral("broken.pdf"));
    writeFile(broken, "%PDF-1.4 garbage");
    // A PDF that cannot be read gives no list at all, which differs from the empty list a user may
    // store.
    EXPECT_FALSE(CustomStampKeywords::loadPdfTags(broken));
    StampGalleryItem item(broken, QStringLiteral("/Stamps.localized"), false, dir.path());
    EXPECT_FALSE(item.stampGraphic());
    EXPECT_TRUE(item.imageRepresentation().isNull());
    EXPECT_FALSE(item.hasKeyword(QStringLiteral("x"), store));
}

TEST(StampItems, DeletionOnlyStrictlyInsideTheCustomFolderAndTooltipsNameTheCategory) {
    Library lib;
    const QString custom = lib.folders.customStampsPath();
    const QString root = lib.folders.customRoot();
    QDir().mkpath(custom + "/Mine");
    writePng(custom + "/Mine/a.png", Qt::red);
    writePng(lib.dir.filePath("outside/keep.png"), Qt::red);
    // This link lies inside the custom folder but leads out of it, so deleting it must be kept
    // apart from deleting what it points to.
    QFile::link(lib.dir.filePath("outside"), custom + "/link");
    struct Case {
        QString path;
        bool folder;
        bool deletable;
    };
    // The path decides, and the custom folder itself is not deletable. Two cases look right as
    // plain text: one starts with the custom folder but climbs out with "..", the other starts
    // with the name of the root but goes on with "-evil", so it is a different folder.
    const Case cases[] = {
        {custom + "/Mine/a.png", false, true},
        {custom + "/Mine", true, true},
        {custom, true, false},
        {lib.folders.builtInRoot() + "/18_Accents.pdf", false, false},
        {lib.dir.filePath("outside/keep.png"), false, false},
        {custom + "/../../outside/keep.png", false, false},
        {lib.dir.filePath("group/Stamps.localized-evil/Custom.localized/x.png"), false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StampGalleryItem(c.path, "/Stamps.localized", c.folder, root).isDeleteable(),
                  c.deletable)
            << c.path.toStdString();
    // A link inside goes, its target's files stay.
    StampGalleryItem link(custom + "/link", "/Stamps.localized", true, root);
    EXPECT_TRUE(link.deleteItemFromDisk());
    EXPECT_TRUE(QFileInfo::exists(lib.dir.filePath("outside/keep.png")));
    // Here the item points at the outside file itself: deletion reports false and the file stays.
    EXPECT_FALSE(StampGalleryItem(lib.dir.filePath("outside/keep.png"), "/x", false, root)
                     .deleteItemFromDisk());
    EXPECT_TRUE(QFileInfo::exists(lib.dir.filePath("outside/keep.png")));

    const StampGalleryItem english(lib.folders.builtInRoot() +
                                       "/Arrows.localized/en.stamps/English.png",
                                   "/Stamps.localized/Arrows.localized", false, root);
    // The category comes from the item's subpath without ".localized", not from the folder on
    // disk, which is "en.stamps" here.
    EXPECT_EQ(english.tooltipForDocumentObject(), QStringLiteral("Category: Arrows"));
    // Two items are equal when their file path is the same, even if their categories differ.
    EXPECT_TRUE(StampGalleryItem("/a/b.png", "/one", false, root)
                    .isEqualToGalleryItem(StampGalleryItem("/a/b.png", "/two", false, root)));
}

TEST(StampFolderWalk, TheOldCustomStampsAreCopiedOnceFromTheFirstOldFolderThatHoldsAny) {
    QTemporaryDir dir;
    StampFolders folders{dir.filePath("app"), dir.filePath("group")};
    const QString old = dir.filePath("old");
    writePng(old + "/Stamps/Custom/second.png", Qt::red);
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    // The mark may still be set from earlier in the run and would keep the first call from
    // copying.
    defaults.removeObjectForKey(QString::fromLatin1(StampGalleryManager::kStampsMovedKey));
    EXPECT_TRUE(StampGalleryManager::createCustomStampsPathIfDoesntExist(folders, old));
    EXPECT_TRUE(QFileInfo::exists(folders.customStampsPath() + "/second.png"));
    // This stamp appears after the first copy. If the copying ran again it could turn up in the
    // custom folder, so its absence shows that the mark is respected; the call still returns true.
    writePng(old + "/Stamps.localized/Custom.localized/first.png", Qt::red);
    EXPECT_TRUE(StampGalleryManager::createCustomStampsPathIfDoesntExist(folders, old));
    EXPECT_FALSE(QFileInfo::exists(folders.customStampsPath() + "/first.png"));
    // Clearing the mark again keeps this test from affecting others that use the same defaults.
    defaults.removeObjectForKey(QString::fromLatin1(StampGalleryManager::kStampsMovedKey));
}
