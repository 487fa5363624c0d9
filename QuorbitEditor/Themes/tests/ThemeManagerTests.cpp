// The theme manager on a folder of its own, and theme and style files opened by the user.
#include "ThemeTestSupport.h"

#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileFaults.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Themes/ThemeResources.h"
#include "QuorbitEditor/Themes/ToolThemeFiles.h"
#include "QuorbitEditor/Themes/ToolThemeManager.h"
#include "QuorbitEditor/Utilities/VersionCalculator.h"
#include "TestSupport/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>

#include <cerrno>

using Platform::Alert;
using Platform::Color;

namespace {

Platform::UserDefaults& defaults() {
    return Platform::UserDefaults::standardUserDefaults();
}

// The names come back sorted and without directories, so a test can compare a whole folder with
// one literal list. Hidden files are left out because QDir::Hidden is not asked for.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Gives each test a themes folder of its own and a manager running on it. The folder stays the
// same for the whole test, so calling started() again acts as the next launch of the editor on the
// files the first manager wrote.
class ThemeManager : public ThemeTest {
protected:
    void SetUp() override {
        ThemeTest::SetUp();
        // The standard defaults are shared by all tests in the process. A current theme name, old
        // gallery items or a last launched version left by an earlier test would change what
        // start() chooses or migrates, so the keys go before any manager exists.
        for (const char* key :
             {ToolThemeManager::kCurrentThemeNameKey, ToolThemeManager::kGalleryItemsPref,
              ToolThemeManager::kGalleryItemsPrefOriginal,
              VersionCalculator::kLastLaunchedVersionKey})
            defaults().removeObjectForKey(QString::fromLatin1(key));
        folder = newFolder();
        // The collector is shared too. Without this, eventCount() would also count imports made by
        // earlier tests.
        DataCollector::sharedDataCollector().clearRecordedEvents();
    }
    void TearDown() override {
        // A test's own unique_ptr has already destroyed its manager by now, so the installed
        // pointer is dropped here and not carried into the next test.
        ToolThemeManager::install(nullptr);
        ThemeTest::TearDown();
    }
    // The caller owns the manager; install() gets only the raw pointer and so has to be given a
    // new one, or null, when the owner lets go. Installing comes before start(), and waiting for
    // the save at the end lets a test read the theme files straight away.
    std::unique_ptr<ToolThemeManager> started() {
        auto manager = std::make_unique<ToolThemeManager>(folder);
        ToolThemeManager::install(manager.get());
        manager->start();
        manager->waitUntilSaved();
        return manager;
    }
    int eventCount(const QString& key) const {
        int count = 0;
        // The comparison adds 1 for a matching key and 0 otherwise.
        for (const auto& event : DataCollector::sharedDataCollector().recordedEvents())
            count += event.key == key;
        return count;
    }
    QString folder;
};

// With an empty folder and no stored preferences, start() has to write both built-in themes, pick
// Basic and remember that choice in the defaults.
TEST_F(ThemeManager, TheFirstRunInstallsBasicAndUrban) {
    const auto manager = started();
    EXPECT_EQ(manager->allThemes(),
              (QStringList{QStringLiteral("Basic"), QStringLiteral("Urban")}));
    EXPECT_EQ(manager->currentThemeName(), QStringLiteral("Basic"));
    EXPECT_EQ(defaults().stringForKey(QString::fromLatin1(ToolThemeManager::kCurrentThemeNameKey)),
              QStringLiteral("Basic"));
    ASSERT_TRUE(manager->currentTheme());
    EXPECT_FALSE(manager->currentTheme()->editable());
    // Only Urban gets a backup here; Basic, which cannot be edited, has none.
    EXPECT_EQ(entries(manager->backupsDirectory()), QStringList{QStringLiteral("Urban")});
    EXPECT_TRUE(Alert::recordedAlerts().isEmpty());
    // Each tool's first style is the theme's first of its class: an arrow with its head, an
    // outlined shape without a fill.
    const auto line = std::dynamic_pointer_cast<LineGraphic>(
        manager->firstGraphicForGalleryType(QStringLiteral("LineGraphic")));
    ASSERT_TRUE(line);
    EXPECT_NE(line->secondHeadStyle(), 0);
    const auto polygon =
        manager->firstGraphicForGalleryType(QStringLiteral("RegularPolygonGraphic"));
    ASSERT_TRUE(polygon);
    EXPECT_FALSE(polygon->fillColor());
    // The gallery lookup goes by exact class name. The theme has a RegularPolygonGraphic, as
    // checked just above, yet asking for ShapeGraphic must still give nothing.
    EXPECT_FALSE(manager->firstGraphicForGalleryType(QStringLiteral("ShapeGraphic")))
        << "no subclass counts";
    // The next start reads what the first one wrote.
    const QByteArray basic = bytesOf(manager->themeFilePath(QStringLiteral("Basic")));
    const auto second = started();
    EXPECT_EQ(second->currentTheme()->toolStyles().size(),
              manager->currentTheme()->toolStyles().size());
    EXPECT_EQ(bytesOf(second->themeFilePath(QStringLiteral("Basic"))), basic)
        << "nothing rewritten";
}

TEST_F(ThemeManager, DamagedThemeFilesAreNamedOnceAndKept) {
    const QByteArray garbage("not a theme at all");
    ASSERT_TRUE(write(folder + QStringLiteral("/Basic"), garbage));
    // This file has the opening bytes of a binary property list and nothing after them, so looking
    // at the header alone is not enough to find the damage.
    ASSERT_TRUE(write(folder + QStringLiteral("/Other"), QByteArray("bplist00")));
    ASSERT_TRUE(write(folder + QStringLiteral("/.hidden"), QByteArray("x")));
    const auto manager = started();
    // Two damaged files share a single alert that names both, so the number of alerts does not
    // grow with the number of bad files.
    ASSERT_EQ(Alert::recordedAlerts().size(), 1);
    const QString text = Alert::recordedAlerts().first().informativeText;
    EXPECT_TRUE(text.contains(QStringLiteral("\"Basic\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\"Other\""))) << text.toStdString();
    EXPECT_EQ(bytesOf(folder + QStringLiteral("/Basic")), garbage)
        << "a damaged file is never overwritten";
    // The default theme took the next free name.
    ASSERT_TRUE(manager->currentTheme());
    EXPECT_EQ(manager->currentThemeName(), QStringLiteral("Basic (1)"));
    // Themes that cannot be read are left out of the list although their files stay in the folder,
    // and so is the hidden file. The name Basic still counts as taken, because its damaged file
    // holds it.
    EXPECT_EQ(manager->allThemes(),
              (QStringList{QStringLiteral("Basic (1)"), QStringLiteral("Urban")}));
    EXPECT_FALSE(manager->firstGraphicForGalleryType(QStringLiteral("LineGraphic")) == nullptr);
}

TEST_F(ThemeManager, AddingOverwritingDuplicatingAndDeletingKeepNamesFreeAndBackups) {
    const auto manager = started();
    int reloads = 0;
    QStringList announced;
    // The handlers are set after started(), so the loading done by the first run is not counted.
    // From here on each added theme gives one reload and one announcement: two adds, two of each.
    manager->setReloadHandler([&] { ++reloads; });
    manager->setAnnouncer([&](const QString& message) { announced.append(message); });
    auto x = std::make_shared<ToolTheme>(QStringLiteral("X"));
    x->setColors({Color::rgb(1, 0, 0)});
    ASSERT_TRUE(manager->addNewTheme(x));
    auto again = std::make_shared<ToolTheme>(QStringLiteral("X"));
    ASSERT_TRUE(manager->addNewTheme(again));
    // The manager renames the theme object it was given, so the caller sees the name that was
    // really used. X is taken, hence X (1).
    EXPECT_EQ(again->name(), QStringLiteral("X (1)"));
    EXPECT_EQ(manager->currentThemeName(), QStringLiteral("X (1)"));
    EXPECT_EQ(reloads, 2);
    EXPECT_EQ(announced,
              (QStringList{QStringLiteral("New theme added"), QStringLiteral("New theme added")}));
    EXPECT_EQ(entries(manager->backupsDirectory()),
              (QStringList{QStringLiteral("Urban"), QStringLiteral("X"), QStringLiteral("X (1)")}));
    // Overwriting keeps the name; its backups count on.
    auto replacement = std::make_shared<ToolTheme>(QStringLiteral("X"));
    replacement->setColors({Color::rgb(0, 0, 1)});
    ASSERT_TRUE(manager->overwriteNewTheme(replacement));
    // The current theme was X (1) until now; overwriting X makes the replacement current under the
    // plain name.
    EXPECT_EQ(manager->currentThemeName(), QStringLiteral("X"));
    // The file is read without waitUntilSaved(), so overwriteNewTheme() must have written it by
    // the time it returns.
    EXPECT_EQ(
        ToolTheme::unarchiveThemeAtPath(manager->themeFilePath(QStringLiteral("X")))->colors(),
        QList<Color>{Color::rgb(0, 0, 1)});
    // Backups are numbered by what is in their own folder. X and X (1) are there already, so the
    // replacement's backup becomes X (2) although the theme itself is still called X.
    EXPECT_TRUE(entries(manager->backupsDirectory()).contains(QStringLiteral("X (2)")));
    // A theme name becomes a file name: no path, never empty, at most 255 bytes.
    auto odd = std::make_shared<ToolTheme>(QStringLiteral("a/b\n\x01:*?<>|\"\\."));
    ASSERT_TRUE(manager->addNewTheme(odd));
    // The slash, line break, control character, punctuation, backslash and final dot are all
    // dropped and the letters on both sides are joined. The name is not cut at the slash, which
    // would have left only b.
    EXPECT_EQ(odd->name(), QStringLiteral("ab"));
    // Nothing is left once the dots and the slash are gone, so the fallback name is used.
    EXPECT_EQ(ToolThemeFiles::fileSafeThemeName(QStringLiteral("../..")),
              QStringLiteral("Imported Theme"));
    // The limit counts UTF-8 bytes, not characters: 300 of these letters take two bytes each, 600
    // in all, so the name has to be shortened to 127 letters or fewer.
    EXPECT_LE(ToolThemeFiles::fileSafeThemeName(QString(300, QChar(0x00e9))).toUtf8().size(), 255);
    // Bidirectional controls would show a name otherwise than it is: they go too.
    for (const char16_t control : {u'\u202E', u'\u202A', u'\u202D', u'\u200E', u'\u200F', u'\u061C',
                                   u'\u2066', u'\u2067', u'\u2068', u'\u2069'}) {
        SCOPED_TRACE(int(control));
        // With U+202E left in, this name would be displayed as Nightjpg while its real ending is
        // gpj.
        EXPECT_EQ(ToolThemeFiles::fileSafeThemeName(QStringLiteral("Night") + QChar(control) +
                                                    QStringLiteral("gpj")),
                  QStringLiteral("Nightgpj"));
    }
    EXPECT_EQ(ToolThemeFiles::fileSafeThemeName(QStringLiteral("\u202E\u2066")),
              QStringLiteral("Imported Theme"));
    // Duplicating the current theme: an editable copy under a free name; the original stays.
    manager->switchToTheme(QStringLiteral("Basic"));
    manager->duplicateCurrentTheme();
    EXPECT_EQ(manager->currentThemeName(), QStringLiteral("Basic (1)"));
    EXPECT_TRUE(manager->currentTheme()->editable());
    EXPECT_TRUE(QFileInfo::exists(manager->themeFilePath(QStringLiteral("Basic"))));
    // Deleting: only an editable theme, with its backup; the default becomes current.
    const auto backup = manager->currentTheme()->backupFilePath();
    ASSERT_TRUE(backup && QFileInfo::exists(*backup));
    manager->deleteCurrentTheme();
    EXPECT_FALSE(QFileInfo::exists(manager->themeFilePath(QStringLiteral("Basic (1)"))));
    EXPECT_FALSE(QFileInfo::exists(*backup));
    EXPECT_EQ(manager->currentThemeName(), QStringLiteral("Basic"));
    // The current theme is now Basic, so this second call must do nothing.
    manager->deleteCurrentTheme();
    EXPECT_TRUE(QFileInfo::exists(manager->themeFilePath(QStringLiteral("Basic"))))
        << "Basic is not editable";
}

TEST_F(ThemeManager, AThemeThatCannotBeSavedIsReportedAndNotAnnounced) {
    // The manager starts before the fault is injected, so the first run's own files are written
    // normally and the failure hits only the theme added below.
    const auto manager = started();
    QStringList announced;
    manager->setAnnouncer([&](const QString& message) { announced.append(message); });
    // Keeping the reference lets the test check below that the very same theme object is still
    // current, not just one with an equal name.
    const ToolThemeRef before = manager->currentTheme();
    Platform::ScopedFileFaults faults;
    // From here writes in the themes folder fail as on a full disk. The add must then return
    // false, give one alert naming the theme, and leave no file under the new name.
    Platform::FileFaults::inject(Platform::FileOperation::Write, ENOSPC, folder);
    auto full = std::make_shared<ToolTheme>(QStringLiteral("Full"));
    EXPECT_FALSE(manager->addNewTheme(full));
    ASSERT_EQ(Alert::recordedAlerts().size(), 1);
    EXPECT_EQ(Alert::recordedAlerts().first().messageText,
              QStringLiteral("The theme could not be saved"));
    EXPECT_TRUE(Alert::recordedAlerts().first().informativeText.contains(QStringLiteral("Full")));
    EXPECT_TRUE(announced.isEmpty());
    EXPECT_EQ(manager->currentTheme(), before) << "the theme in use stays";
    EXPECT_EQ(manager->currentThemeName(), QStringLiteral("Basic"));
    EXPECT_FALSE(QFileInfo::exists(manager->themeFilePath(QStringLiteral("Full"))));
}

TEST_F(ThemeManager, ABackupOutsideTheBackupsFolderIsNeverTouched) {
    const auto manager = started();
    const QString outside = newFolder() + QStringLiteral("/precious");
    ASSERT_TRUE(write(outside, QByteArray("keep me")));
    auto theme = std::make_shared<ToolTheme>(QStringLiteral("Y"));
    ASSERT_TRUE(manager->addNewTheme(theme));
    // Deleting a theme normally deletes its backup too. The path is swapped only after the add, so
    // the delete meets a theme whose recorded backup lies in another folder and has to leave that
    // file alone.
    theme->setBackupFilePath(outside);
    manager->deleteCurrentTheme();
    EXPECT_EQ(bytesOf(outside), QByteArray("keep me"));
}

TEST_F(ThemeManager, RestoringAsksThenPutsTheBackupBack) {
    const auto manager = started();
    manager->switchToTheme(QStringLiteral("Urban"));
    const int original = int(manager->currentTheme()->toolStyles().size());
    // The theme is emptied and saved first, so the later counts show whether the styles really
    // came back, both in memory and in the file. The original count has to be taken before this.
    manager->currentTheme()->setToolStyles({});
    manager->saveCurrentTheme();
    manager->waitUntilSaved();
    // The answer is set before the call because the question is asked and answered inside it. The
    // values follow the button order: Restore is first, Cancel second.
    answer = Alert::kSecondButtonReturn; // Cancel
    manager->restoreDefaultStyles();
    ASSERT_EQ(Alert::recordedAlerts().size(), 1);
    const Alert asked = Alert::recordedAlerts().first();
    EXPECT_EQ(asked.messageText, QStringLiteral("Restore Original Styles"));
    EXPECT_EQ(
        asked.informativeText,
        QStringLiteral(
            "Do you want to restore the original Quick Styles for this theme? Restoring the styles "
            "will delete any manually created Quick Styles that were not auto-generated or "
            "imported "
            "as part of the original theme."));
    EXPECT_EQ(asked.buttons, (QStringList{QStringLiteral("Restore"), QStringLiteral("Cancel")}));
    // Cancelling must leave the emptied theme as it is, so the styles are still missing here.
    EXPECT_TRUE(manager->currentTheme()->toolStyles().isEmpty());
    answer = Alert::kFirstButtonReturn;
    manager->restoreDefaultStyles();
    EXPECT_EQ(manager->currentTheme()->toolStyles().size(), original);
    EXPECT_EQ(ToolTheme::unarchiveThemeAtPath(manager->themeFilePath(QStringLiteral("Urban")))
                  ->toolStyles()
                  .size(),
              original);
}

TEST_F(ThemeManager, OldStylesMigrateFromTheNewerKeyOrTheOlderOne) {
    // Builds one entry as the old preference stores it: a gallery item holding a single arrow,
    // archived to bytes. The preference itself is a list of such entries.
    const auto archived = [](const Color& colour) {
        auto item = GalleryItem::galleryItemWithGraphic(arrow(colour, 4));
        const Platform::ObjectRef root = item;
        return QVariant(Platform::KeyedArchiver::archivedData(Platform::toVariant(root)));
    };
    // An empty newer list counts as absent: the older key is read.
    defaults().setObject(QVariantList{}, QString::fromLatin1(ToolThemeManager::kGalleryItemsPref));
    defaults().setObject(QVariantList{archived(Color::rgb(0, 1, 0))},
                         QString::fromLatin1(ToolThemeManager::kGalleryItemsPrefOriginal));
    const auto manager = started();
    ASSERT_TRUE(manager->currentTheme());
    EXPECT_EQ(manager->currentThemeName(), QStringLiteral("Basic"));
    EXPECT_FALSE(manager->currentTheme()->editable());
    bool found = false;
    // The whole list is searched because built-in styles can stand beside the migrated one. The
    // colour given to the arrow above identifies it.
    for (const auto& style : manager->currentTheme()->toolStyles())
        found = found || (style->docObject()->strokeColor() == Color::rgb(0, 1, 0));
    EXPECT_TRUE(found) << "the old style is in the theme";
    EXPECT_TRUE(ToolTheme::unarchiveThemeAtPath(manager->themeFilePath(QStringLiteral("Basic"))))
        << "saved";
    EXPECT_TRUE(manager->allThemes().contains(QStringLiteral("Urban")));
}

TEST_F(ThemeManager, OnlyTheFirstRunOfANewMajorVersionPutsTheBuiltInStylesBeforeTheOldOnes) {
    // The built-in theme is loaded from its resource so that the expected counts below follow the
    // resource and need no change when styles are added to it.
    const auto basic =
        ThemeResources::builtInTheme(QString::fromLatin1(ThemeResources::kBasicThemeResource));
    ASSERT_TRUE(basic);
    // The cases sit on both sides of the change of major version: 2018.4 still counts as an older
    // major version, while 2019.0.1 and 2019.1.8 belong to the running one. No stored version at
    // all counts as a first run.
    const struct {
        const char* lastLaunched; // null: the editor never ran
        bool builtInFirst;
    } cases[] = {{nullptr, true},
                 {"3.0.2", true},
                 {"2018.4", true},
                 {"2019.0.1", false},
                 {"2019.1.8", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastLaunched ? c.lastLaunched : "never ran");
        // Each pass needs a new folder and no stored theme name. Otherwise the Basic file written
        // by the pass before would be loaded and no migration would take place.
        folder = newFolder();
        defaults().removeObjectForKey(QString::fromLatin1(ToolThemeManager::kCurrentThemeNameKey));
        if (c.lastLaunched)
            defaults().setObject(QString::fromLatin1(c.lastLaunched),
                                 QString::fromLatin1(VersionCalculator::kLastLaunchedVersionKey));
        else
            defaults().removeObjectForKey(
                QString::fromLatin1(VersionCalculator::kLastLaunchedVersionKey));
        EXPECT_EQ(VersionCalculator::firstRunOfNewMajorVersion(), c.builtInFirst);
        auto item = GalleryItem::galleryItemWithGraphic(arrow(Color::rgb(0, 1, 0), 4));
        const Platform::ObjectRef root = item;
        defaults().setObject(QVariantList{QVariant(
                                 Platform::KeyedArchiver::archivedData(Platform::toVariant(root)))},
                             QString::fromLatin1(ToolThemeManager::kGalleryItemsPref));
        const auto manager = started();
        ASSERT_TRUE(manager->currentTheme());
        const auto styles = manager->currentTheme()->toolStyles();
        ASSERT_FALSE(styles.isEmpty());
        EXPECT_EQ(styles.last()->docObject()->strokeColor(), Color::rgb(0, 1, 0))
            << "the old style comes last";
        // With the built-in styles in front, the size is their count plus the one old style.
        // Without them the old style stands alone, so exactly 1 is expected, and the theme has no
        // colours either.
        EXPECT_EQ(styles.size(), c.builtInFirst ? basic->toolStyles().size() + 1 : 1);
        EXPECT_EQ(manager->currentTheme()->colors().size(),
                  c.builtInFirst ? basic->colors().size() : 0);
        // The manager is destroyed at the end of each pass, so it is uninstalled first.
        ToolThemeManager::install(nullptr);
    }
}

// Uses the same set-up under a suite name of its own, for tests that go through ToolThemeImporter
// and ToolThemeFiles.
class ThemeFiles : public ThemeManager {};

TEST_F(ThemeFiles, ABadFileGivesOneAlertNamingItAndStaysAsItIs) {
    const auto manager = started();
    const QString other = newFolder();
    // Each row breaks in a different way: bytes that are no text, valid JSON whose top is not an
    // object, styles nested far too deep, JSON cut off halfway, and a property list header
    // followed by rubbish. The rows also cover all three file extensions. The length 16 is the 8
    // bytes of the PNG signature plus the 8 of the text after it.
    const struct {
        const char* name;
        QByteArray data;
    } rows[] = {
        {"random.visttheme", QByteArray("\x89PNG\r\n\x1a\n garbage", 16)},
        {"array.visttheme", QByteArray("[1, 2, 3]")},
        {"deep.visttheme",
         QByteArray(R"({"Name": "x", "QuickStyles": [[[[[[[[[[[[[[[[[[[[{}]]]]]]]]]]]]]]]]]]]]})")},
        {"styles.vistrelstyles", QByteArray("{\"Name\": ")},
        {"old.viststyles", QByteArray("bplist00 not an archive")},
    };
    const QStringList before = manager->allThemes();
    for (const auto& row : rows) {
        const QString path = other + QLatin1Char('/') + QString::fromLatin1(row.name);
        ASSERT_TRUE(write(path, row.data));
        Alert::clearRecordedAlerts();
        // True means that the file was taken on as a theme or style file, not that the import
        // worked: it comes back here along with the alert.
        EXPECT_TRUE(ToolThemeImporter::importStyles(path));
        ASSERT_EQ(Alert::recordedAlerts().size(), 1) << row.name;
        const Alert alert = Alert::recordedAlerts().first();
        EXPECT_EQ(alert.messageText, QStringLiteral("Invalid File"));
        EXPECT_TRUE(alert.informativeText.startsWith(QStringLiteral(
            "The theme file is invalid or damaged. Vistrel cannot import the file.")));
        EXPECT_TRUE(alert.informativeText.contains(QString::fromLatin1(row.name))) << row.name;
        EXPECT_EQ(alert.buttons, QStringList{QStringLiteral("OK")});
        EXPECT_EQ(bytesOf(path), row.data) << row.name;
    }
    EXPECT_EQ(manager->allThemes(), before);
    // A file over the size cap is refused unread.
    const QString huge = other + QStringLiteral("/huge.visttheme");
    {
        // resize() makes the file one byte longer than the cap without the test having to produce
        // the content. The inner block closes the file before the import opens it.
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(Platform::Limits::kMaxThemeFileBytes + 1));
    }
    Alert::clearRecordedAlerts();
    ToolThemeImporter::importStyles(huge);
    EXPECT_EQ(Alert::recordedAlerts().size(), 1);
    // Another extension, or the right one in capitals, is no theme file.
    EXPECT_FALSE(ToolThemeImporter::importStyles(other + QStringLiteral("/x.VISTTHEME")));
}

TEST_F(ThemeFiles, AThemeFileBecomesTheCurrentThemeAndANameTakenAsksFirst) {
    const auto manager = started();
    // The theme is made non-editable on purpose, so that finding it editable after the import
    // shows the importer decides this and not the file's source.
    auto bright = std::make_shared<ToolTheme>(QStringLiteral("Bright"), false);
    bright->setColors({Color::rgb(0.2, 0.4, 0.6)});
    bright->regenerateStyles();
    const QString path = newFolder() + QStringLiteral("/Bright.visttheme");
    ASSERT_TRUE(ToolThemeFiles::writeThemeFile(*bright, path));
    const QJsonObject written = QJsonDocument::fromJson(bytesOf(path)).object();
    // QJsonObject gives its keys sorted, so this also proves that the file has no other members.
    EXPECT_EQ(written.keys(),
              (QStringList{QStringLiteral("Name"), QStringLiteral("QuickStyles"),
                           QStringLiteral("ThemeColors"), QStringLiteral("Version")}));
    EXPECT_TRUE(bytesOf(path).contains("\n    \"Name\": \"Bright\""))
        << "indented, one member a line";

    ToolThemeImporter::importStyles(path);
    EXPECT_TRUE(Alert::recordedAlerts().isEmpty());
    EXPECT_EQ(manager->currentThemeName(), QStringLiteral("Bright"));
    EXPECT_TRUE(manager->currentTheme()->editable()) << "an imported theme is editable";
    EXPECT_EQ(manager->currentTheme()->colors().size(), 1);
    EXPECT_EQ(manager->currentTheme()->toolStyles().size(), bright->toolStyles().size());
    const auto line = std::dynamic_pointer_cast<LineGraphic>(
        manager->firstGraphicForGalleryType(QStringLiteral("LineGraphic")));
    ASSERT_TRUE(line);
    // The colours are compared at 8 bits a channel: 0.2, 0.4 and 0.6 become 51, 102 and 153.
    // Comparing the fractions would fail on rounding from the trip through the file.
    EXPECT_EQ(line->strokeColor()->toQColor().rgb(), QColor::fromRgbF(0.2f, 0.4f, 0.6f).rgb());

    // The name is taken: Save Copy, Overwrite, Cancel.
    answer = Alert::kThirdButtonReturn;
    ToolThemeImporter::importStyles(path);
    ASSERT_EQ(Alert::recordedAlerts().size(), 1);
    const Alert asked = Alert::recordedAlerts().first();
    EXPECT_EQ(asked.messageText,
              QStringLiteral("A theme with the name \"Bright\" already exists. Would you like to "
                             "overwrite the existing theme or save a copy?"));
    EXPECT_EQ(asked.buttons, (QStringList{QStringLiteral("Save Copy"), QStringLiteral("Overwrite"),
                                          QStringLiteral("Cancel")}));
    EXPECT_FALSE(manager->allThemes().contains(QStringLiteral("Bright (1)")));
    answer = Alert::kFirstButtonReturn;
    ToolThemeImporter::importStyles(path);
    EXPECT_EQ(manager->currentThemeName(), QStringLiteral("Bright (1)"));
    answer = Alert::kSecondButtonReturn;
    ToolThemeImporter::importStyles(path);
    EXPECT_EQ(manager->currentThemeName(), QStringLiteral("Bright"));
    EXPECT_EQ(manager->allThemes(),
              (QStringList{QStringLiteral("Basic"), QStringLiteral("Bright"),
                           QStringLiteral("Bright (1)"), QStringLiteral("Urban")}));
    // The four are the first import, then Cancel, Save Copy and Overwrite.
    EXPECT_EQ(eventCount(QStringLiteral("Imported a tool theme")), 4)
        << "counted whatever the user chose";
}

// A theme file of as many quick styles as one may hold is taken and reads back at the next
// start; one more is refused at the import, with the alert, instead of lost at that start.
TEST_F(ThemeFiles, WhatAnImportTakesReadsBackAndOneStyleMoreIsRefusedAtOnce) {
    auto manager = started();
    auto many = std::make_shared<ToolTheme>(QStringLiteral("Many"), false);
    many->setColors({Color::rgb(0.2, 0.4, 0.6)});
    many->regenerateStyles();
    // This local hides the fixture's folder of the same name. The import files go here, while
    // started() keeps using the fixture's folder, so the restart below finds the saved theme.
    const QString folder = newFolder();
    const QString written = folder + QStringLiteral("/written.visttheme");
    ASSERT_TRUE(ToolThemeFiles::writeThemeFile(*many, written));
    QJsonObject top = QJsonDocument::fromJson(bytesOf(written)).object();
    // One style written by the program itself is repeated, so every entry is valid and only their
    // number can be the reason for a refusal.
    const QJsonValue style = top.value(QStringLiteral("QuickStyles")).toArray().first();
    // The count over the limit has to come first. Once the allowed file is in, a theme named Many
    // exists, and the check that the refused one was not added could no longer hold.
    for (const int count :
         {Platform::Limits::kMaxThemeEntries + 1, Platform::Limits::kMaxThemeEntries}) {
        SCOPED_TRACE(count);
        QJsonArray styles;
        for (int i = 0; i < count; ++i)
            styles.append(style);
        top.insert(QStringLiteral("QuickStyles"), styles);
        const QString path = folder + QStringLiteral("/Many %1.visttheme").arg(count);
        // The file name carries the count but the theme keeps the name Many from inside the file.
        // The compact form has no indentation, which keeps the file small against the separate cap
        // on bytes.
        ASSERT_TRUE(write(path, QJsonDocument(top).toJson(QJsonDocument::Compact)));
        Alert::clearRecordedAlerts();
        ToolThemeImporter::importStyles(path);
        const bool taken = count <= Platform::Limits::kMaxThemeEntries;
        EXPECT_EQ(Alert::recordedAlerts().size(), taken ? 0 : 1);
        EXPECT_EQ(manager->allThemes().contains(QStringLiteral("Many")), taken);
    }
    ASSERT_EQ(manager->currentThemeName(), QStringLiteral("Many"));
    manager->waitUntilSaved();
    const QString saved = manager->themeFilePath(QStringLiteral("Many"));
    // The saved file is read under the same size cap at the next start, so it has to fit as well,
    // whatever size the imported file had.
    EXPECT_LE(QFileInfo(saved).size(), Platform::Limits::kMaxThemeFileBytes);
    QString why;
    const auto reread = ToolTheme::unarchiveThemeAtPath(saved, &why);
    ASSERT_TRUE(reread) << why.toStdString();
    // This is a lower bound: it lets the saved theme hold more styles than were imported, but none
    // may be lost.
    EXPECT_GE(reread->toolStyles().size(), Platform::Limits::kMaxThemeEntries);

    // The next start finds it whole and current.
    ToolThemeManager::install(nullptr);
    manager.reset();
    Alert::clearRecordedAlerts();
    manager = started();
    EXPECT_EQ(manager->currentThemeName(), QStringLiteral("Many"));
    EXPECT_FALSE(manager->damagedThemes().contains(QStringLiteral("Many")));
    EXPECT_TRUE(Alert::recordedAlerts().isEmpty());
}

TEST_F(ThemeFiles, AThemeIsReadAndWrittenWhileTheMainLoopGoesOnUnderTheImportingSheet) {
    auto manager = started();
    const QString path = newFolder() + QStringLiteral("/Loop.visttheme");
    ASSERT_TRUE(write(path, QByteArray(R"({"Name": "Loop", "ThemeColors": ["#FF1030F0"],
        "QuickStyles": [{"ToolMode": "Arrow", "ArrowEnd": "TArrow", "StrokeWidth": 7}]})")));
    // The sheet is recognised by its text in a visible top-level dialog, so changing that label
    // means changing it here too.
    const auto sheetShown = [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(widget) && widget->isVisible())
                for (const QLabel* label : widget->findChildren<QLabel*>())
                    if (label->text() == QStringLiteral("Importing..."))
                        return true;
        return false;
    };
    // One probe is always queued on the main loop while the import runs: each part of the
    // import that waits on a worker lets at least one through.
    bool importing = true;
    int probesDuringImport = 0;
    int probesWithoutTheSheet = 0;
    // The probe queues itself again each time it runs, which is why it is a named std::function
    // captured by reference. It can run only when the main thread returns to its loop, so its
    // count shows whether the import let the loop go on.
    std::function<void()> probe = [&] {
        if (!importing)
            return;
        ++probesDuringImport;
        if (!sheetShown())
            ++probesWithoutTheSheet;
        Platform::DispatchQueue::main()->async(probe);
    };
    Platform::DispatchQueue::main()->async(probe);
    ToolThemeImporter::importStyles(path);
    // A probe still in the queue now returns without counting or queueing another, and the chain
    // ends.
    importing = false;
    EXPECT_GE(probesDuringImport, 2) << "the read and the write each let the loop go on";
    EXPECT_EQ(probesWithoutTheSheet, 0);
    EXPECT_EQ(manager->currentThemeName(), QStringLiteral("Loop"));
    EXPECT_TRUE(Alert::recordedAlerts().isEmpty());
    const auto reread = ToolTheme::unarchiveThemeAtPath(manager->themeFilePath("Loop"));
    ASSERT_TRUE(reread);
    ASSERT_TRUE(reread->backupFilePath());
    EXPECT_EQ(bytesOf(*reread->backupFilePath()), bytesOf(manager->themeFilePath("Loop")))
        << "the backup is the theme's file as written";
    // The sheet may stay up a moment after the import has returned, so its closing is waited for,
    // not checked at once.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !sheetShown(); })) << "the sheet closes";
}

TEST_F(ThemeFiles, MissingFontsAreNamedOnceAndCancelAddsNothing) {
    const auto manager = started();
    const QString path = newFolder() + QStringLiteral("/Fonts.visttheme");
    // Two styles name the same missing font, and it must be listed once. The third uses DejaVu
    // Sans, which has to be installed where the test runs, or it would appear in the message as
    // well.
    ASSERT_TRUE(write(path, QByteArray(R"({"Name": "Fonts", "ThemeColors": [], "QuickStyles": [
        {"ToolMode": "Text", "FontFamily": "Missing Sans 7", "Opacity": 100},
        {"ToolMode": "Callout", "FontFamily": "Missing Sans 7"},
        {"ToolMode": "Text", "FontFamily": "DejaVu Sans"}]})")));
    answer = Alert::kSecondButtonReturn;
    ToolThemeImporter::importStyles(path);
    ASSERT_EQ(Alert::recordedAlerts().size(), 1);
    const Alert asked = Alert::recordedAlerts().first();
    EXPECT_EQ(asked.messageText,
              QStringLiteral(
                  "This theme contains fonts not installed on your system:\n[\"Missing Sans 7\"]"));
    EXPECT_EQ(
        asked.informativeText,
        QStringLiteral("If you continue the import, Vistrel will substitute a system font for each "
                       "missing font. "
                       "If you cancel the import, you can install missing fonts and try again."));
    EXPECT_EQ(asked.buttons, (QStringList{QStringLiteral("Continue"), QStringLiteral("Cancel")}));
    EXPECT_FALSE(manager->allThemes().contains(QStringLiteral("Fonts")));
    // Cancelling at the fonts question comes before the import is counted, unlike cancelling at
    // the question about a name already taken, which does count.
    EXPECT_EQ(eventCount(QStringLiteral("Imported a tool theme")), 0);
    answer = Alert::kFirstButtonReturn;
    ToolThemeImporter::importStyles(path);
    EXPECT_EQ(manager->currentThemeName(), QStringLiteral("Fonts"));
}

TEST_F(ThemeFiles, StyleFilesJoinTheCurrentThemeWithoutDuplicates) {
    const auto manager = started();
    // The import window's choice of the current theme.
    ToolThemeImporter::setStylesSink([&](const QList<GalleryItemRef>& styles) {
        manager->addStylesToCurrentTheme(styles, true);
    });
    const QString path = newFolder() + QStringLiteral("/Mine.vistrelstyles");
    // The two arrows are identical, so the theme must grow by one style, not two. The name and the
    // colour list are there to show that a style file's own are ignored.
    ASSERT_TRUE(
        write(path, QByteArray(R"({"Name": "ignored", "ThemeColors": ["#FF123456"], "QuickStyles": [
        {"ToolMode": "Arrow", "ArrowEnd": "TArrow", "ForegroundColor": "#FF00FF00", "Opacity": 100, "StrokeWidth": 9},
        {"ToolMode": "Arrow", "ArrowEnd": "TArrow", "ForegroundColor": "#FF00FF00", "Opacity": 100, "StrokeWidth": 9}]})")));
    const int before = int(manager->currentTheme()->toolStyles().size());
    ToolThemeImporter::importStyles(path);
    manager->waitUntilSaved();
    EXPECT_EQ(manager->currentTheme()->toolStyles().size(), before + 1);
    EXPECT_EQ(manager->currentThemeName(), QStringLiteral("Basic"))
        << "the name and colours of a style file do nothing";
    EXPECT_EQ(ToolTheme::unarchiveThemeAtPath(manager->themeFilePath(QStringLiteral("Basic")))
                  ->toolStyles()
                  .size(),
              before + 1);
    // The sink holds a reference to the local manager, so it is removed before the manager goes
    // out of scope.
    ToolThemeImporter::setStylesSink({});
}
