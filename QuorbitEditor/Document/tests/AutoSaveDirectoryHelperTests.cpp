#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"

#include "Platform/Core/Clock.h"
#include "Platform/Core/FileFaults.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Utilities/URLAdditions.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

const QByteArray kEnglishStrings = "\"Autosaved Captures\" = \"Autosaved Captures\";";
const QByteArray kGermanStrings = "\"Autosaved Captures\" = \"Automatisch gespeicherte Captures\";";

Platform::UserDefaults& defaults() {
    return Platform::UserDefaults::standardUserDefaults();
}

QString home() {
    return Platform::Paths::home();
}

QString defaultFolder() {
    return home() + "/Documents/Vistrel/Autosaved Captures.localized";
}

QString olderFolder() {
    return home() + "/Documents/Vistrel/Autosaved Captures";
}

QVariant preference() {
    return defaults().objectForKey("autosaveFolderLocation");
}

QString bookmarkedFolder() {
    const QVariant value = preference();
    if (value.typeId() != QMetaType::QByteArray)
        return {};
    return URLAdditions::URLByResolvingBookmarkData(value.toByteArray()).value_or(QString());
}

void expectLocalizationFiles(const QString& folder) {
    EXPECT_EQ(TestSupport::readFile(folder + "/.localized/en.strings"), kEnglishStrings);
    EXPECT_EQ(TestSupport::readFile(folder + "/.localized/de.strings"), kGermanStrings);
}

void touch(const QString& path, const QByteArray& contents = "x") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    TestSupport::writeFile(path, contents);
}

// Every test starts as a user who has never run the editor.
class AutoSaveDirectoryHelperTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        Platform::FileFaults::clear();
        Platform::StringTables::reset();
        defaults().removeObjectForKey("autosaveFolderLocation");
        QDir(home() + "/Documents").removeRecursively();
        QDir(Platform::Paths::dataHome() + "/Trash").removeRecursively();
        QFile::remove(Platform::Paths::configHome() + "/user-dirs.dirs");
    }
};

TEST_F(AutoSaveDirectoryHelperTest, NamesAndTheDefaultFolder) {
    EXPECT_EQ(AutoSaveDirectoryHelper::keyForAutoSaveDirectoryPref(), "autosaveFolderLocation");
    EXPECT_EQ(AutoSaveDirectoryHelper::autoSaveDirectoryFolderName(),
              "Autosaved Captures.localized");
    EXPECT_EQ(AutoSaveDirectoryHelper::DEPRECATED_autoSaveDirectoryFolderName(),
              "Autosaved Captures");
    EXPECT_EQ(AutoSaveDirectoryHelper::defaultAutoSaveDirectory(), defaultFolder());
    EXPECT_EQ(AutoSaveDirectoryHelper::DEPRECATED_defaultAutoSaveDirectory(), olderFolder());

    // The documents folder is the user's own choice where the desktop records one.
    TestSupport::writeFile(Platform::Paths::configHome() + "/user-dirs.dirs",
                           "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(AutoSaveDirectoryHelper::defaultAutoSaveDirectory(),
              home() + "/Dokumente/Vistrel/Autosaved Captures.localized");
}

TEST_F(AutoSaveDirectoryHelperTest, FreshUserGetsTheDefaultFolderWithItsLocalizationFiles) {
    EXPECT_EQ(AutoSaveDirectoryHelper::autoSaveDirectory(), defaultFolder());
    EXPECT_FALSE(QFileInfo::exists(defaultFolder())); // asking creates nothing

    Platform::Error error;
    ASSERT_TRUE(AutoSaveDirectoryHelper::validateAutoSaveDirectory(&error))
        << error.description().toStdString();
    EXPECT_TRUE(QFileInfo(defaultFolder()).isDir());
    expectLocalizationFiles(defaultFolder());
    EXPECT_EQ(bookmarkedFolder(), defaultFolder());
    EXPECT_EQ(AutoSaveDirectoryHelper::autoSaveDirectory(), defaultFolder());

    // A second validation changes nothing and keeps what the folder holds.
    touch(defaultFolder() + "/Shot.vistproj", "keep");
    ASSERT_TRUE(AutoSaveDirectoryHelper::validateAutoSaveDirectory());
    EXPECT_EQ(TestSupport::readFile(defaultFolder() + "/Shot.vistproj"), "keep");
}

TEST_F(AutoSaveDirectoryHelperTest, PreferenceStatesAfterValidation) {
    enum class Kind { Path, Bookmark };
    struct Case {
        const char* name;
        // Sets the preference up; answers the folder expected in use afterwards.
        std::function<QString(const QString& scratch)> arrange;
        Kind storedAfterwards;
    };
    const std::vector<Case> cases = {
        {"path of an existing folder is used and stays a path",
         [](const QString& scratch) {
             QDir().mkpath(scratch + "/Chosen");
             defaults().setObject(scratch + "/Chosen", "autosaveFolderLocation");
             return scratch + "/Chosen";
         },
         Kind::Path},
        {"bookmark of an existing folder",
         [](const QString& scratch) {
             QDir().mkpath(scratch + "/Marked");
             AutoSaveDirectoryHelper::setAutoSaveDirectory(scratch + "/Marked");
             return scratch + "/Marked";
         },
         Kind::Bookmark},
        {"path of a folder that is gone gives the default, not the folder again",
         [](const QString& scratch) {
             defaults().setObject(scratch + "/Gone", "autosaveFolderLocation");
             return defaultFolder();
         },
         Kind::Bookmark},
        {"path of a folder in the trash",
         [](const QString&) {
             const QString trashed = Platform::FileSystem::trashFilesFolder() + "/Old Captures";
             touch(trashed + "/Shot.vistproj", "trashed");
             defaults().setObject(trashed, "autosaveFolderLocation");
             return defaultFolder();
         },
         Kind::Bookmark},
        {"bookmark of a folder moved to the trash",
         [](const QString& scratch) {
             touch(scratch + "/Moved/Shot.vistproj", "trashed");
             AutoSaveDirectoryHelper::setAutoSaveDirectory(scratch + "/Moved");
             EXPECT_TRUE(Platform::FileSystem::moveToTrash(scratch + "/Moved"));
             return defaultFolder();
         },
         Kind::Bookmark},
        {"data that is no bookmark",
         [](const QString&) {
             defaults().setObject(QByteArray("not a bookmark"), "autosaveFolderLocation");
             return defaultFolder();
         },
         Kind::Bookmark},
    };
    TestSupport::LogCapture log; // the bookmarks that no longer resolve
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        TestSupport::TemporaryFolder scratch;
        const QString expected = c.arrange(scratch.path());
        ASSERT_TRUE(AutoSaveDirectoryHelper::validateAutoSaveDirectory());
        EXPECT_EQ(AutoSaveDirectoryHelper::autoSaveDirectory(), expected);
        EXPECT_TRUE(QFileInfo(expected).isDir());
        if (c.storedAfterwards == Kind::Path)
            EXPECT_EQ(preference().typeId(), QMetaType::QString);
        else
            EXPECT_EQ(bookmarkedFolder(), expected);
        EXPECT_FALSE(QFileInfo::exists(scratch.file("Gone")));
        // Nothing in the trash is touched.
        const QString trashed = Platform::FileSystem::trashFilesFolder();
        for (const QString& name : QDir(trashed).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            EXPECT_EQ(TestSupport::readFile(trashed + "/" + name + "/Shot.vistproj"), "trashed");
    }
}

TEST_F(AutoSaveDirectoryHelperTest, AnUnreadableBookmarkIsLoggedAndLeftAlone) {
    defaults().setObject(QByteArray("not a bookmark"), "autosaveFolderLocation");
    TestSupport::LogCapture log;
    EXPECT_EQ(AutoSaveDirectoryHelper::autoSaveDirectory(), defaultFolder());
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.messages().first().startsWith(
        "AutoSaveDirectoryHelper returning defaultAutoSaveDirectory due to error = "))
        << log.messages().first().toStdString();
    EXPECT_EQ(preference().toByteArray(), "not a bookmark");
}

TEST_F(AutoSaveDirectoryHelperTest, TheOlderFolderIsRenamedWithItsContents) {
    touch(olderFolder() + "/2019-05-01_12-00-00.vistproj", "project");
    touch(olderFolder() + "/Stamps/star.png", "star");
    ASSERT_TRUE(AutoSaveDirectoryHelper::setAutoSaveDirectory(olderFolder()));

    ASSERT_TRUE(AutoSaveDirectoryHelper::validateAutoSaveDirectory());
    EXPECT_FALSE(QFileInfo::exists(olderFolder()));
    EXPECT_EQ(TestSupport::readFile(defaultFolder() + "/2019-05-01_12-00-00.vistproj"), "project");
    EXPECT_EQ(TestSupport::readFile(defaultFolder() + "/Stamps/star.png"), "star");
    expectLocalizationFiles(defaultFolder());
    EXPECT_EQ(bookmarkedFolder(), defaultFolder());
}

TEST_F(AutoSaveDirectoryHelperTest, TheOlderFolderNeverReplacesAFolderOfTheNewName) {
    touch(olderFolder() + "/old.vistproj", "old");
    touch(defaultFolder() + "/new.vistproj", "new");
    ASSERT_TRUE(AutoSaveDirectoryHelper::setAutoSaveDirectory(olderFolder()));

    TestSupport::LogCapture log;
    EXPECT_TRUE(AutoSaveDirectoryHelper::validateAutoSaveDirectory());
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.messages().first().startsWith("Error in validateAutoSaveDirectory: "));
    EXPECT_EQ(AutoSaveDirectoryHelper::autoSaveDirectory(), olderFolder());
    EXPECT_EQ(TestSupport::readFile(olderFolder() + "/old.vistproj"), "old");
    EXPECT_EQ(TestSupport::readFile(defaultFolder() + "/new.vistproj"), "new");
}

TEST_F(AutoSaveDirectoryHelperTest, AnUncreatableDefaultFolderIsTheValidationsError) {
    Platform::FileFaults::inject(Platform::FileOperation::CreateDirectory, EACCES,
                                 home() + "/Documents");
    TestSupport::LogCapture log;
    Platform::Error error;
    EXPECT_FALSE(AutoSaveDirectoryHelper::validateAutoSaveDirectory(&error));
    EXPECT_EQ(error.code, EACCES);
    EXPECT_FALSE(QFileInfo::exists(defaultFolder()));
    EXPECT_FALSE(preference().isValid());
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages().first(), "AutoSaveDirectoryHelper - Error: {" + error.description() +
                                          "} creating directory at URL: file://" + defaultFolder());
    // Callers that ignore the result still get a name, in the folder that could not be made.
    EXPECT_EQ(AutoSaveDirectoryHelper::autosaveURLWithFilename("a", "vistproj"),
              defaultFolder() + "/a.vistproj");
}

TEST_F(AutoSaveDirectoryHelperTest, OnlyProjectFilesDirectlyInTheFolderAreAutosaved) {
    ASSERT_TRUE(AutoSaveDirectoryHelper::validateAutoSaveDirectory());
    TestSupport::TemporaryFolder elsewhere;
    ASSERT_TRUE(QFile::link(defaultFolder(), elsewhere.file("link")));
    const struct {
        QString path;
        bool autosaved;
    } cases[] = {
        {defaultFolder() + "/Shot.vistproj", true},
        {defaultFolder() + "/Shot.png", false},
        {defaultFolder() + "/Sub/Shot.vistproj", false},
        {defaultFolder() + "/Sub/../Shot.vistproj", true},
        {elsewhere.file("link") + "/Shot.vistproj", true},
        {elsewhere.file("Shot.vistproj"), false},
        {defaultFolder(), false},
        {QString(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AutoSaveDirectoryHelper::isAutosavedVistProj(c.path), c.autosaved)
            << c.path.toStdString();
}

TEST_F(AutoSaveDirectoryHelperTest, TwoNewProjectsInOneSecondGetTwoNames) {
    Platform::ManualClock clock(QDateTime(QDate(2019, 5, 1), QTime(12, 0), Qt::LocalTime));
    const QString first = AutoSaveDirectoryHelper::uniqueURLWithExtension("vistproj", clock);
    EXPECT_EQ(first, defaultFolder() + "/2019-05-01_12-00-00.vistproj");
    expectLocalizationFiles(defaultFolder()); // the folder was validated on the way
    touch(first);
    EXPECT_EQ(AutoSaveDirectoryHelper::uniqueURLWithExtension("vistproj", clock),
              defaultFolder() + "/2019-05-01_12-00-00 (1).vistproj");
    // A name held by a document with no file yet is passed by as a file's is, by every way
    // a name is handed out, until the holder lets it go.
    const QString held = defaultFolder() + "/2019-05-01_12-00-00 (1).vistproj";
    AutoSaveDirectoryHelper::holdName(held);
    EXPECT_EQ(AutoSaveDirectoryHelper::uniqueURLWithExtension("vistproj", clock),
              defaultFolder() + "/2019-05-01_12-00-00 (2).vistproj");
    EXPECT_EQ(
        AutoSaveDirectoryHelper::autosaveURLWithFilename("2019-05-01_12-00-00 (1)", "vistproj"),
        defaultFolder() + "/2019-05-01_12-00-00 (2).vistproj");
    AutoSaveDirectoryHelper::releaseName(held);
    EXPECT_EQ(AutoSaveDirectoryHelper::uniqueURLWithExtension("vistproj", clock), held);

    // A localised pattern with a slash still names a file in the folder.
    Platform::StringTables::registerBuiltIn("Localizable",
                                            {{"yyyy-MM-dd_HH-mm-ss", "dd/MM/yyyy HH.mm.ss"}});
    EXPECT_EQ(AutoSaveDirectoryHelper::uniqueURLWithExtension("vistproj", clock),
              defaultFolder() + "/01-05-2019 12.00.00.vistproj");
    EXPECT_EQ(AutoSaveDirectoryHelper::autosaveURLWithFilename("../Escape", "vistproj"),
              defaultFolder() + "/..-Escape.vistproj");
}

TEST_F(AutoSaveDirectoryHelperTest, DownloadNamesKeepTheFolderAsItIsAndNeverCollide) {
    Platform::ManualClock clock(QDateTime(QDate(2019, 5, 1), QTime(12, 0, 0, 7), Qt::LocalTime));
    TestSupport::TemporaryFolder scratch;
    const QString folder = scratch.file("Drive%20Import");
    QDir().mkpath(folder);
    const QString first = AutoSaveDirectoryHelper::urlWithDateTimeAppended(folder, "png", clock);
    EXPECT_EQ(first, folder + "/2019-05-01_12-00-00.007.png");
    touch(first);
    EXPECT_EQ(AutoSaveDirectoryHelper::urlWithDateTimeAppended(folder, "png", clock),
              folder + "/2019-05-01_12-00-00.007 (1).png");
}

TEST_F(AutoSaveDirectoryHelperTest, CopyNames) {
    const struct {
        QStringList existing;
        QString original;
        QString copy;
    } cases[] = {
        {{"Shot.vistproj"}, "Shot.vistproj", "Shot copy.vistproj"},
        {{"Shot.vistproj", "Shot copy.vistproj"}, "Shot.vistproj", "Shot copy (1).vistproj"},
        {{"Shot copy.vistproj"}, "Shot copy.vistproj", "Shot copy (1).vistproj"},
        {{"Shot copy 2.vistproj"}, "Shot copy 2.vistproj", "Shot copy 2 (1).vistproj"},
        {{"Clip.mp4"}, "Clip.mp4", "Clip copy.mp4"},
        {{"Notes"}, "Notes", "Notes copy"},
        {{"a.tar.gz"}, "a.tar.gz", "a.tar copy.gz"},
    };
    for (const auto& c : cases) {
        TestSupport::TemporaryFolder folder;
        for (const QString& name : c.existing)
            touch(folder.file(name));
        EXPECT_EQ(AutoSaveDirectoryHelper::urlForCopiedFile(folder.file(c.original)),
                  folder.file(c.copy))
            << c.original.toStdString();
    }
}

TEST_F(AutoSaveDirectoryHelperTest, AFolderThatCannotBeBookmarkedClearsThePreference) {
    TestSupport::TemporaryFolder scratch;
    QDir().mkpath(scratch.file("Chosen"));
    ASSERT_TRUE(AutoSaveDirectoryHelper::setAutoSaveDirectory(scratch.file("Chosen")));
    EXPECT_EQ(AutoSaveDirectoryHelper::autoSaveDirectory(), scratch.file("Chosen"));
    EXPECT_FALSE(AutoSaveDirectoryHelper::setAutoSaveDirectory(scratch.file("Missing")));
    EXPECT_FALSE(preference().isValid());
    EXPECT_EQ(AutoSaveDirectoryHelper::autoSaveDirectory(), defaultFolder());
}

} // namespace
