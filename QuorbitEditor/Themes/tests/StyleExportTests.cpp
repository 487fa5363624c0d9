// Themes and chosen quick styles written through the save panel, the removal of the sample
// styles an old version left behind, and the favourite marks of a theme's quick styles.
#include "ThemeTestSupport.h"

#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Document/MediaDocument.h"
#include "QuorbitEditor/Document/SavePanel.h"
#include "QuorbitEditor/Themes/GalleryStyleManager.h"
#include "QuorbitEditor/Themes/ToolThemeExporter.h"
#include "QuorbitEditor/Themes/ToolThemeFiles.h"
#include "QuorbitEditor/Themes/ToolThemeManager.h"
#include "QuorbitEditor/Utilities/VersionCalculator.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using Platform::Color;

namespace {

// Runs theme and style export with a scripted save panel, then the clean-up of old sample styles
// in the stored preferences, then the favourite marks of a theme. StyleExport plugs a panel maker
// into MediaDocument, and its panels answer with a given path and log what they were shown, so a
// test reads the log, the event counts and the written file. OldStylesUpgrade works on archived
// blocks in the shared user defaults and counts reload notifications. These stores outlive a
// single test, so the fixtures reset what they use.
Platform::UserDefaults& defaults() {
    return Platform::UserDefaults::standardUserDefaults();
}

// The upgrade tests compare these bytes with stored blocks, so they depend on the same item giving
// the same bytes each time it is archived.
QByteArray archiveOf(const GalleryItemRef& item) {
    const Platform::ObjectRef root = item;
    return Platform::KeyedArchiver::archivedData(Platform::toVariant(root));
}

// A save panel that answers as the test says and keeps what it was shown.
struct PanelLog {
    // `shown` adds up over all panels of a test, while the other fields hold what the latest panel
    // was given.
    int shown = 0;
    QStringList allowedTypes;
    QString proposedName;
    QString message;
    QString folder;
};

class ScriptedPanel : public SavePanel {
public:
    // The log is held by reference and has to outlive the panel; here it belongs to the fixture.
    ScriptedPanel(PanelLog& log, QString answer) : m_log(log), m_answer(std::move(answer)) {}
    // Everything is logged before the answer is looked at, so a cancelled panel leaves its name,
    // types, message and folder to be checked too. An empty answer returns false and sets no URL.
    bool runModal() override {
        ++m_log.shown;
        m_log.allowedTypes = allowedFileTypes();
        m_log.proposedName = nameFieldStringValue();
        m_log.message = message();
        m_log.folder = directoryURL();
        if (m_answer.isEmpty())
            return false;
        setURL(m_answer);
        return true;
    }

private:
    PanelLog& m_log;
    QString m_answer;
};

// Counts the events with this key since the recorded events were last cleared; each comparison
// adds 0 or 1.
int eventCount(const QString& key) {
    int count = 0;
    for (const auto& event : DataCollector::sharedDataCollector().recordedEvents())
        count += event.key == key;
    return count;
}

} // namespace

class StyleExport : public ThemeTest {
protected:
    void SetUp() override {
        ThemeTest::SetUp();
        folder = newFolder();
        // The collector is shared by the whole process, so events of earlier tests would otherwise
        // be counted here.
        DataCollector::sharedDataCollector().clearRecordedEvents();
    }
    void TearDown() override {
        // The maker captures this fixture, so it is taken out before the fixture is destroyed; a
        // later panel would otherwise write into a dead log.
        MediaDocument::setSavePanelMaker({});
        ThemeTest::TearDown();
    }
    // The next panels answer `path` (empty: the user cancels).
    void answerPanels(const QString& path) {
        // A new panel is built for each request with a copy of the path, so one call serves any
        // number of panels until the answer is changed.
        MediaDocument::setSavePanelMaker(
            [this, path] { return std::make_unique<ScriptedPanel>(log, path); });
    }
    static QJsonObject json(const QString& path) {
        // Text that does not parse gives an empty object, so a damaged file fails the checks on
        // its keys.
        return QJsonDocument::fromJson(bytesOf(path)).object();
    }
    PanelLog log;
    QString folder;
};

TEST_F(StyleExport, AThemeIsExportedWhereTheUserChoseAndCancellingWritesNothing) {
    // The second argument makes the theme not editable, which the theme read back below is
    // compared against.
    ToolTheme bright(QStringLiteral("Bright"), false);
    bright.setColors({Color::rgb(1, 0, 0)});
    bright.setToolStyles({GalleryItem::galleryItemWithGraphic(arrow(Color::rgb(1, 0, 0), 4))});

    answerPanels({});
    // A cancel is told to the caller only by the empty path, and it neither counts an event nor
    // leaves a file.
    EXPECT_TRUE(ToolThemeExporter::exportTheme(bright).isEmpty());
    EXPECT_EQ(log.shown, 1);
    EXPECT_EQ(log.proposedName, QStringLiteral("Bright.visttheme"));
    EXPECT_EQ(log.allowedTypes, QStringList{QStringLiteral("visttheme")});
    EXPECT_EQ(log.message,
              QStringLiteral("⚠️ Some styles may appear differently if imported on Windows."));
    EXPECT_EQ(eventCount(QStringLiteral("Exported a tool theme")), 0);
    EXPECT_TRUE(QDir(folder).isEmpty());

    // A name without the extension gets it; a file of that name is replaced.
    const QString target = folder + QStringLiteral("/Bright.visttheme");
    ASSERT_TRUE(write(target, "old"));
    // The answer lacks the extension while the old file has it. The returned path must be the full
    // name, and the JSON read from there shows that "old" was replaced.
    answerPanels(folder + QStringLiteral("/Bright"));
    EXPECT_EQ(ToolThemeExporter::exportTheme(bright), target);
    EXPECT_EQ(eventCount(QStringLiteral("Exported a tool theme")), 1);
    const QJsonObject written = json(target);
    EXPECT_EQ(QStringList(written.keys()),
              (QStringList{"Name", "QuickStyles", "ThemeColors", "Version"}));
    EXPECT_EQ(written.value("Name").toString(), QStringLiteral("Bright"));
    EXPECT_EQ(written.value("Version").toString(), QStringLiteral("1.0"));
    EXPECT_EQ(written.value("ThemeColors").toArray(), QJsonArray{QStringLiteral("#FFFF0000")});
    EXPECT_EQ(written.value("QuickStyles").toArray().size(), 1);
    // Read again it is a theme like any other, editable although the exported one was not.
    const auto back = ToolThemeFiles::readThemeFile(target);
    ASSERT_TRUE(back.theme);
    EXPECT_TRUE(back.theme->editable());
    EXPECT_EQ(back.theme->toolStyles().size(), 1);

    // A name that cannot be a file name is proposed without the characters it cannot hold.
    bright.setName(QStringLiteral("a/b:c"));
    answerPanels({});
    ToolThemeExporter::exportTheme(bright);
    EXPECT_EQ(log.proposedName, QStringLiteral("abc.visttheme"));
}

TEST_F(StyleExport, ChosenStylesBecomeAStyleFileWithoutNameColoursOrTheTemporaryItem) {
    auto temporary = GalleryItem::galleryItemWithGraphic(arrow(Color::rgb(0, 0, 1)));
    // This flag alone marks the temporary item. It sits between the two real styles, so three
    // items go in and two are written.
    temporary->setIsNewGalleryItem(true);
    const QList<GalleryItemRef> items = {
        GalleryItem::galleryItemWithGraphic(arrow(Color::rgb(1, 0, 0), 4)), temporary,
        GalleryItem::galleryItemWithGraphic(shape(Color::rgb(0, 1, 0), std::nullopt))};
    answerPanels({});
    EXPECT_TRUE(GalleryStyleManager::promptAndExport(items).isEmpty());
    EXPECT_EQ(log.folder, Platform::Paths::documents());
    EXPECT_EQ(log.allowedTypes, QStringList{QStringLiteral("vistrelstyles")});
    EXPECT_EQ(eventCount(QStringLiteral("Export Style Used")), 0) << "a cancel counts nothing";
    EXPECT_TRUE(QDir(folder).isEmpty());

    answerPanels(folder + QStringLiteral("/Mine"));
    const QString written = GalleryStyleManager::promptAndExport(items);
    EXPECT_EQ(written, folder + QStringLiteral("/Mine.vistrelstyles"));
    EXPECT_EQ(eventCount(QStringLiteral("Export Style Used")), 1);
    const QJsonObject file = json(written);
    // The fallback "absent" tells a missing name from an empty one: the key has to be there and
    // hold an empty string.
    EXPECT_EQ(file.value("Name").toString(QStringLiteral("absent")), QString());
    EXPECT_TRUE(file.value("ThemeColors").toArray().isEmpty());
    EXPECT_EQ(file.value("QuickStyles").toArray().size(), 2);
    // A line break followed by four blanks and a quote occurs only in indented JSON; the compact
    // form has no line breaks.
    EXPECT_TRUE(bytesOf(written).contains("\n    \"")) << "written indented";
}

class OldStylesUpgrade : public ThemeTest {
protected:
    void SetUp() override {
        ThemeTest::SetUp();
        key = QString::fromLatin1(ToolThemeManager::kGalleryItemsPref);
        // Both preferences live in the shared defaults, so a list or version left by an earlier
        // test would change what the upgrade does.
        defaults().removeObjectForKey(key);
        defaults().removeObjectForKey(
            QString::fromLatin1(VersionCalculator::kLastLaunchedVersionKey));
        reloads = 0;
        token = Platform::NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(ToolThemeManager::kReloadGalleryItemsNotification), nullptr,
            [this](const Platform::Notification&) { ++reloads; });
    }
    // A missing key and a stored empty list both come back as an empty list; a test that has to
    // tell them apart must look at the stored value itself.
    QVariantList stored() const { return defaults().objectForKey(key).toList(); }
    QString key;
    int reloads = 0;
    Platform::ObserverToken token;
};

TEST_F(OldStylesUpgrade, OnlyARunOfAVersionBefore303RemovesTheSamples) {
    const QList<GalleryItemRef> samples = GalleryStyleManager::oldSampleStyles();
    // The cases below use the first two samples, so fewer than two would read past the end of the
    // list.
    ASSERT_GE(samples.size(), 2) << "the old sample styles ship with the editor";
    const QByteArray own =
        archiveOf(GalleryItem::galleryItemWithGraphic(arrow(Color::rgb(0.2, 0.4, 0.6), 4)));
    // Versions are compared part by part as numbers: "3.0.10" is later than "3.0.3", although it
    // sorts before it as text. Without a recorded version nothing is removed.
    const struct {
        const char* lastLaunched; // null: a fresh installation
        bool removes;
    } cases[] = {{"3.0.2", true}, {"2.3.0", true},     {"3.0.3", false}, {"3.0.10", false},
                 {"4.0", false},  {"2019.1.8", false}, {nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastLaunched ? c.lastLaunched : "fresh");
        // The user's style lies between two samples, so a removal has to close the gap in front of
        // it: it moves from index 1 to 0, and stays at 1 when nothing goes.
        defaults().setObject(QVariantList{archiveOf(samples.at(0)), own, archiveOf(samples.at(1))},
                             key);
        if (c.lastLaunched)
            defaults().setObject(QString::fromLatin1(c.lastLaunched),
                                 QString::fromLatin1(VersionCalculator::kLastLaunchedVersionKey));
        else
            defaults().removeObjectForKey(
                QString::fromLatin1(VersionCalculator::kLastLaunchedVersionKey));
        reloads = 0;
        GalleryStyleManager::upgradeStyles();
        EXPECT_EQ(stored().size(), c.removes ? 1 : 3);
        EXPECT_EQ(stored().value(c.removes ? 0 : 1).toByteArray(), own)
            << "the user's own style stays";
        EXPECT_EQ(reloads, c.removes ? 1 : 0);
    }
}

TEST_F(OldStylesUpgrade, OnlyBlocksThatAreTheSamplesArchiveGoAndEverythingElseStays) {
    const QList<GalleryItemRef> samples = GalleryStyleManager::oldSampleStyles();
    ASSERT_FALSE(samples.isEmpty());
    // Equal in style but archived otherwise (marked a favourite): it stays.
    auto marked = GalleryItem::galleryItemWithGraphic(samples.at(0)->docObject());
    marked->setIsFavorite(true);
    ASSERT_TRUE(marked->isEqualToGalleryItem(*samples.at(0)));
    const QByteArray sample = archiveOf(samples.at(0));
    ASSERT_EQ(archiveOf(samples.at(0)), sample) << "the archive is the same each time";
    const QVariantList blocks{sample, archiveOf(marked), QByteArray("not an archive"), sample};
    defaults().setObject(blocks, key);
    GalleryStyleManager::removeStylesFromGallery(samples, key);
    // Both copies of the sample are gone, while the block that cannot be unarchived is kept as it
    // was and the order of the rest is unchanged.
    EXPECT_EQ(stored(), (QVariantList{archiveOf(marked), QByteArray("not an archive")}));

    // A sample that no stored style equals takes nothing, not even an identical block elsewhere.
    defaults().setObject(QVariantList{QByteArray("not an archive")}, key);
    GalleryStyleManager::removeStylesFromGallery(samples, key);
    EXPECT_EQ(stored(), QVariantList{QByteArray("not an archive")});

    // Nothing stored: the key ends up holding an empty list and the galleries reload.
    defaults().removeObjectForKey(key);
    GalleryStyleManager::removeOldStyles();
    // The type is checked because stored() would also be empty if the key were still missing.
    EXPECT_EQ(defaults().objectForKey(key).metaType().id(), QMetaType::QVariantList);
    EXPECT_TRUE(stored().isEmpty());
    // The counter is not reset within this test, so 1 also shows that the two direct calls of
    // removeStylesFromGallery sent no reload; it came from removeOldStyles.
    EXPECT_EQ(reloads, 1);
}

class FavouriteMarks : public ThemeTest {};

TEST_F(FavouriteMarks, FollowTheFavouritesOnlyOnceTheirOwnerIsThere) {
    const auto favourite = GalleryItem::galleryItemWithGraphic(arrow(Color::rgb(1, 0, 0), 4));
    ToolTheme theme(QStringLiteral("Marks"));
    const auto a =
        GalleryItem::galleryItemWithGraphic(arrow(Color::rgb(1, 0, 0), 4)); // equals the favourite
    const auto b =
        GalleryItem::galleryItemWithGraphic(arrow(Color::rgb(0, 0, 1), 4)); // no favourite
    // The theme shares `a` and `b` with the test, so marks set through these pointers are seen by
    // refreshFavorites and its changes are seen here.
    theme.setToolStyles({a, b});
    const struct {
        bool aMarked, bMarked, force;
        bool aAfter, bAfter;
    } cases[] = {
        {false, false, false, false, false}, // without force unmarked items stay unmarked
        {false, false, true, true, false},   // with force the favourites are marked
        {true, true, false, true, false},    // without force only the stale mark goes
        {true, true, true, true, false},
    };
    // No owner of the favourites yet: no mark changes.
    ToolTheme::setFavoritesSource({});
    // `b` is no favourite, so its mark is stale and would be cleared if the favourites were known.
    // Without a source it has to stay, even with force.
    b->setIsFavorite(true);
    EXPECT_FALSE(theme.refreshFavorites(true));
    EXPECT_TRUE(b->isFavorite());
    ToolTheme::setFavoritesSource([&] { return QList<GalleryItemRef>{favourite}; });
    for (const auto& c : cases) {
        a->setIsFavorite(c.aMarked);
        b->setIsFavorite(c.bMarked);
        // The result tells whether any mark changed. Two unmarked items give false without force
        // and true with it, because `a` is then marked.
        const bool changed = theme.refreshFavorites(c.force);
        EXPECT_EQ(a->isFavorite(), c.aAfter) << c.aMarked << c.bMarked << c.force;
        EXPECT_EQ(b->isFavorite(), c.bAfter) << c.aMarked << c.bMarked << c.force;
        EXPECT_EQ(changed, c.aAfter != c.aMarked || c.bAfter != c.bMarked);
    }
    // The source refers to the local `favourite`, so it must be removed before the test returns.
    ToolTheme::setFavoritesSource({});
}
