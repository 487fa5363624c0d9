/*
 * Checks that an older installation's preferences, caches, themes and container files reach their
 * current places without overwriting what is already there. The tests build files and stores in a
 * temporary folder, run an upgrader or one of its steps, then read the results back. Installation
 * supplies the folders and context for the PreferencesUpgrader tests, Container supplies them for
 * GroupContainersUpgrader, and the spelling test makes a folder for each table row. Flags in the
 * editor's own store record finished steps, so several tests run the upgrade again to show that
 * the outcome holds.
 */
#include "QuorbitEditor/Shell/GroupContainersUpgrader.h"
#include "QuorbitEditor/Shell/IdentifierSpellingUpgrader.h"
#include "QuorbitEditor/Shell/PreferencesUpgrader.h"

#include "Common/VistrelLink/VistrelProcesses.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Themes/ToolTheme.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Accepts any variant rather than just a map, because some tests need a well-formed property list
// whose top level is an array or a string.
QByteArray plist(const QVariant& value) {
    return Platform::PropertyList::serialize(value, Platform::PropertyListFormat::Xml);
}

// A user's folders and stores from an older installation, in a fresh folder.
struct Installation {
    // Declared before the stores because members are destroyed in reverse order: the stores go
    // first, while the folder holding their files still exists.
    TestSupport::TemporaryFolder folder;
    std::unique_ptr<Platform::UserDefaults> own;
    std::unique_ptr<Platform::UserDefaults> shared;
    // Holds raw pointers to the two stores above, so it is valid only for the stores of the latest
    // reopen().
    PreferencesUpgrader::Context context;

    Installation() { reopen(); }
    QString path(const QString& relative) const { return folder.file(relative); }
    void write(const QString& relative, const QByteArray& data) const {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        TestSupport::writeFile(path(relative), data);
    }
    // A new launch: the stores read their files again, registered defaults are gone.
    void reopen() {
        // Both stores are null on the constructor's call. On later calls the write must come
        // first: make_unique builds the new store before the assignment destroys the old one, so
        // unsaved values would be missing from the file the new store reads.
        if (own)
            own->synchronize();
        if (shared)
            shared->synchronize();
        own =
            std::make_unique<Platform::UserDefaults>(path("config/com.Korvane.Vistrel2019.plist"));
        // The shared store lies inside the group folder, under the current version's subfolder,
        // while the tests look for files moved from application support directly under "group".
        shared = std::make_unique<Platform::UserDefaults>(
            path("group/Vistrel 2019/Preferences/group.plist"));
        // The previous stores are destroyed by now, so leaving the old pointers in place would
        // make the next upgrade use freed objects.
        context.own = own.get();
        context.shared = shared.get();
        // themesDirectory is not set here; the tool theme test assigns it itself, and a reopen
        // leaves that assignment alone.
        context.preferencesFolder = path("config");
        context.applicationSupport = path("data/Vistrel");
        context.caches = path("cache/com.Korvane.Vistrel2019");
        context.makerCaches = path("cache/korvane");
        context.groupContainer = path("group");
        context.autostartFolder = path("config/autostart");
    }
};

} // namespace

// Each row stores one flag before the upgrade and then looks for a trace that only that flag's
// step leaves. A false under kRan11, kRan40, kRan402 or kRanGroupContainers still blocks the step,
// because presence is what counts. A false under kRan412 or kRan2018 lets it run.
TEST(PreferencesUpgrader, PresentFlagsCountWithAnyValueBoolFlagsOnlyWhenYes) {
    struct Case {
        const char* flag;
        bool storedValue;
        bool runs;
    };
    const Case cases[] = {
        {PreferencesUpgrader::kRan11, false, false},
        {PreferencesUpgrader::kRan11, true, false},
        {PreferencesUpgrader::kRan40, false, false},
        {PreferencesUpgrader::kRan402, false, false},
        {PreferencesUpgrader::kRan412, false, true},
        {PreferencesUpgrader::kRan412, true, false},
        {PreferencesUpgrader::kRan2018, false, true},
        {PreferencesUpgrader::kRan2018, true, false},
        {PreferencesUpgrader::kRanGroupContainers, false, false},
    };
    for (const Case& c : cases) {
        Installation user;
        // The remaining flags stay unset, so the other steps run in the same call and the trace
        // looked for must belong to the flagged step alone.
        user.own->setBool(c.storedValue, QLatin1String(c.flag));
        // The starting values differ from the results checked below. A capture mode of 2 that
        // reads 5 afterwards shows that the step ran, and one that is still 2 shows that it was
        // skipped.
        user.own->setInteger(2, "currentCaptureMode");
        user.own->setInteger(0, "editorThemeMode");
        user.shared->setInteger(3, "SelectionAutoFillTypeKey");
        user.write("cache/com.Korvane.Vistrel2019/ShareHistoryThumbnails/a.png", "a");
        user.write("data/Vistrel/TrayContents.bin", "tray");
        PreferencesUpgrader::upgradeLegacyPreferences(user.context);

        const QString flag = QString::fromLatin1(c.flag);
        bool ran = false;
        // Two of the steps are detected by the presence of a key rather than its value.
        // useCaptureUI, for instance, is written as false, which boolForKey would also report for
        // a missing key.
        if (flag == QLatin1String(PreferencesUpgrader::kRan11))
            ran = user.own->integerForKey("currentCaptureMode") == 5;
        else if (flag == QLatin1String(PreferencesUpgrader::kRan40))
            ran = user.shared->objectForKey("useCaptureUI").isValid();
        else if (flag == QLatin1String(PreferencesUpgrader::kRan402))
            ran = user.own->objectForKey("editorThemeMode402").isValid();
        else if (flag == QLatin1String(PreferencesUpgrader::kRan412))
            ran = user.own->integerForKey("WandAutoFillTypeKey") == 3;
        else if (flag == QLatin1String(PreferencesUpgrader::kRan2018))
            ran = QFileInfo::exists(user.path("cache/korvane/ShareHistoryThumbnails/a.png"));
        else
            ran = QFileInfo::exists(user.path("group/TrayContents.bin"));
        EXPECT_EQ(ran, c.runs) << c.flag << " stored as " << c.storedValue;
    }
}

// Runs the whole upgrade with no flag stored. The fixture gives the steps something to move and,
// in places, something already at the destination, so both the transfer and the rule against
// replacing are covered.
TEST(PreferencesUpgrader, AFreshInstallationRunsEveryStepOnce) {
    Installation user;
    user.own->setInteger(1, "editorThemeMode");
    user.own->setBool(true, "downsizeRetina");
    user.own->setObject(QStringList{"Twitter"}, "RestrictedOutputs");
    user.shared->setBool(true, "SuppressKeepHelperRunningAlert");
    user.shared->setInteger(2, "SelectionAutoFillTypeKey");
    // The second key checks that videoAudioDevice is picked out of the helper's preferences, not
    // that the whole dictionary is merged into the shared store.
    user.write("config/com.korvane.vistrel.capturehelper2019.plist",
               plist(QVariantMap{{"videoAudioDevice", "mic-1"}, {"other", 1}}));
    user.write("cache/com.Korvane.Vistrel2019/ShareHistoryThumbnails/new.png", "new");
    // The same name exists on both sides with different contents, so reading the files afterwards
    // tells which one survived.
    user.write("cache/com.Korvane.Vistrel2019/ShareHistoryThumbnails/kept.png", "source");
    user.write("cache/korvane/ShareHistoryThumbnails/kept.png", "already there");
    user.write("data/Vistrel/DefaultEffects/effect.plist", "effect");
    user.write("data/Vistrel/TrayContents.bin", "older tray");
    user.write("group/TrayContents.bin", "current tray");
    // Archived items end up one level higher: ShareHistory/ShareHistoryArchivedItems becomes
    // ShareHistoryArchivedItems directly in the container, with no ShareHistory folder created
    // there.
    user.write("data/Vistrel/ShareHistory/ShareHistoryArchivedItems/item", "item");
    PreferencesUpgrader::upgradeLegacyPreferences(user.context);

    for (const char* flag :
         {PreferencesUpgrader::kRan11, PreferencesUpgrader::kRan33, PreferencesUpgrader::kRan40,
          PreferencesUpgrader::kRan402, PreferencesUpgrader::kRan412, PreferencesUpgrader::kRan2018,
          PreferencesUpgrader::kRan2019, PreferencesUpgrader::kRanGroupContainers})
        EXPECT_TRUE(user.own->boolForKey(QLatin1String(flag))) << flag;
    // No capture mode was stored beforehand, so 5 is written even when there is no earlier value
    // to replace.
    EXPECT_EQ(user.own->integerForKey("currentCaptureMode"), 5);
    EXPECT_EQ(user.shared->stringForKey("videoAudioDevice"), "mic-1");
    EXPECT_FALSE(user.shared->objectForKey("other").isValid());
    // The pair of checks is needed because a missing key also reads as false; the second one
    // proves that false was really stored.
    EXPECT_FALSE(user.shared->boolForKey("useCaptureUI"));
    EXPECT_TRUE(user.shared->objectForKey("useCaptureUI").isValid());
    EXPECT_TRUE(user.shared->boolForKey("useCaptureMenu"));
    // The new key holds the inverse of the old one, so 1 becomes 0, and the old key keeps its
    // value.
    EXPECT_EQ(user.own->integerForKey("editorThemeMode402"), 0);
    EXPECT_EQ(user.own->integerForKey("editorThemeMode"), 1);
    // This key moves between stores: it must appear in the editor's own store and be gone from the
    // shared one.
    EXPECT_TRUE(user.own->boolForKey("SuppressKeepHelperRunningAlert"));
    EXPECT_FALSE(user.shared->objectForKey("SuppressKeepHelperRunningAlert").isValid());
    // One shared value feeds two keys in the own store. The 2 stored for the selection arrives
    // under both SelectionAutoFillTypeKey and WandAutoFillTypeKey, and the shared original is
    // removed.
    EXPECT_EQ(user.own->integerForKey("SelectionAutoFillTypeKey"), 2);
    EXPECT_EQ(user.own->integerForKey("WandAutoFillTypeKey"), 2);
    EXPECT_FALSE(user.shared->objectForKey("SelectionAutoFillTypeKey").isValid());
    // Thumbnails move, unless their name is taken at the destination.
    EXPECT_EQ(TestSupport::readFile(user.path("cache/korvane/ShareHistoryThumbnails/new.png")),
              "new");
    EXPECT_EQ(TestSupport::readFile(user.path("cache/korvane/ShareHistoryThumbnails/kept.png")),
              "already there");
    // A thumbnail whose name is taken is left in its old folder rather than deleted, so neither
    // version is lost.
    EXPECT_EQ(TestSupport::readFile(
                  user.path("cache/com.Korvane.Vistrel2019/ShareHistoryThumbnails/kept.png")),
              "source");
    EXPECT_FALSE(QFileInfo::exists(
        user.path("cache/com.Korvane.Vistrel2019/ShareHistoryThumbnails/new.png")));
    // Application-support files reach the container; what is there already stays.
    EXPECT_EQ(TestSupport::readFile(user.path("group/DefaultEffects/effect.plist")), "effect");
    EXPECT_EQ(TestSupport::readFile(user.path("group/TrayContents.bin")), "current tray");
    EXPECT_EQ(TestSupport::readFile(user.path("group/ShareHistoryArchivedItems/item")), "item");
    // Application-support files are copied, unlike the thumbnails: the source is still there after
    // the upgrade.
    EXPECT_TRUE(QFileInfo::exists(user.path("data/Vistrel/DefaultEffects/effect.plist")));
    EXPECT_FALSE(QFileInfo::exists(user.path("group/ShareHistory")));
    EXPECT_TRUE(user.shared->boolForKey("downsizeRetina"));
    // Present but false, so a plain boolForKey check could not tell this from a key that was never
    // written.
    EXPECT_TRUE(user.own->objectForKey("kEditorHasShownFontMessage").isValid());
    EXPECT_FALSE(user.own->boolForKey("kEditorHasShownFontMessage"));
    EXPECT_EQ(user.shared->stringArrayForKey("RestrictedOutputs"), QStringList{"Twitter"});

    // The next launch changes nothing of what the user changed since.
    user.own->setInteger(1, "currentCaptureMode");
    // Both new values are the opposite of what the steps write. If a step ran again, the mode
    // would return to 5 and useCaptureUI to false.
    user.shared->setBool(true, "useCaptureUI");
    user.reopen();
    PreferencesUpgrader::upgradeLegacyPreferences(user.context);
    EXPECT_EQ(user.own->integerForKey("currentCaptureMode"), 1);
    EXPECT_TRUE(user.shared->boolForKey("useCaptureUI"));
}

TEST(PreferencesUpgrader, AMoveOutOfTheSharedStoreRunAgainKeepsWhatItMoved) {
    // The editor ended (killed) after the shared store's removal reached its file and before
    // its own store's flag did: the next start runs the moves again.
    Installation user;
    user.shared->setBool(true, "SuppressKeepHelperRunningAlert");
    user.shared->setInteger(2, "SelectionAutoFillTypeKey");
    // The steps are called directly, so nothing but these two moves touches the stores. This first
    // pass empties the shared keys and fills the own ones.
    PreferencesUpgrader::upgradeFrom400to402(user.context);
    PreferencesUpgrader::upgradeFrom411to412(user.context);
    // Removing just the flags from the own store recreates the interrupted state: the steps count
    // as not done, yet their source keys are already gone.
    user.own->removeObjectForKey(QLatin1String(PreferencesUpgrader::kRan402));
    user.own->removeObjectForKey(QLatin1String(PreferencesUpgrader::kRan412));
    // The second pass finds no source value. It must treat that as nothing to move; copying the
    // missing values as they read would turn true into false and 2 into 0.
    PreferencesUpgrader::upgradeFrom400to402(user.context);
    PreferencesUpgrader::upgradeFrom411to412(user.context);
    EXPECT_TRUE(user.own->boolForKey("SuppressKeepHelperRunningAlert"));
    EXPECT_EQ(user.own->integerForKey("SelectionAutoFillTypeKey"), 2);
    EXPECT_EQ(user.own->integerForKey("WandAutoFillTypeKey"), 2);
    // Finding nothing to move still completes the step, so its flag is written again.
    EXPECT_TRUE(user.own->boolForKey(QLatin1String(PreferencesUpgrader::kRan402)));
}

TEST(PreferencesUpgrader, ToolThemesAreReadAndSavedOnceAndADamagedOneIsKept) {
    QuorbitAnnotations::registerAll();
    Installation user;
    // Set after construction because the fixture leaves it empty. The folder is the current
    // version's Themes folder inside the container.
    user.context.themesDirectory = user.path("group/Vistrel 2019/Themes");
    ToolTheme old(QStringLiteral("Old"));
    auto line = std::make_shared<LineGraphic>();
    line->setSecondHeadStyle(2);
    old.setToolStyles({GalleryItem::galleryItemWithGraphic(line)});
    user.write("group/Vistrel 2019/Themes/Old", old.archivedData());
    // Bytes that cannot be read as a theme sit beside a good one. The step must still finish and
    // set kRan2019, and must leave this file exactly as it was.
    user.write("group/Vistrel 2019/Themes/Broken", "not a theme");
    PreferencesUpgrader::upgradeLegacyPreferences(user.context);
    EXPECT_TRUE(user.own->boolForKey(QLatin1String(PreferencesUpgrader::kRan2019)));
    const auto read = ToolTheme::unarchiveThemeAtPath(user.path("group/Vistrel 2019/Themes/Old"));
    // Both checks stop the test on failure, because the lines after them dereference the theme and
    // take the first element of its list.
    ASSERT_TRUE(read) << "saved as a theme";
    ASSERT_GE(read->toolStyles().size(), 1);
    EXPECT_TRUE(read->toolStyles().first()->isEqualToGalleryItem(*old.toolStyles().first()));
    EXPECT_EQ(TestSupport::readFile(user.path("group/Vistrel 2019/Themes/Broken")),
              QByteArray("not a theme"));
}

// Covers the inversion alone: 0 becomes 1 and 1 becomes 0. With no old value the new key is left
// alone, so the 7 stored beforehand survives.
TEST(PreferencesUpgrader, TheThemeKeyCountsTheOtherWayRound) {
    struct Case {
        QVariant old;
        QVariant expected;
    };
    for (const Case& c : {Case{0, 1}, Case{1, 0}, Case{QVariant(), 7}}) {
        Installation user;
        // 7 is a value the inversion of 0 or 1 cannot produce, so it shows whether the step wrote
        // the key at all.
        user.own->setInteger(7, "editorThemeMode402");
        // An invalid variant stands for an installation that never stored the old key, so nothing
        // is written for it.
        if (c.old.isValid())
            user.own->setObject(c.old, "editorThemeMode");
        PreferencesUpgrader::upgradeFrom400to402(user.context);
        EXPECT_EQ(user.own->integerForKey("editorThemeMode402"), c.expected.toLongLong())
            << c.old.toString().toStdString();
    }
}

// Values from the older preferences file become visible through the editor's own store during one
// launch without being saved to it. Anything but a dictionary is ignored, and the step still
// counts as done.
TEST(PreferencesUpgrader, OldPreferencesServeThisLaunchOnlyAndOnlyAsADictionary) {
    struct Case {
        const char* what;
        QByteArray file;
        bool visible;
    };
    // The array and the string contain the same words as the dictionary, so a reader that ignored
    // the top-level type could be caught out by them.
    const Case cases[] = {
        {"a dictionary", plist(QVariantMap{{"oldSetting", "3.x"}}), true},
        {"an array", plist(QVariantList{"oldSetting", "3.x"}), false},
        {"a string", plist(QString("oldSetting")), false},
        {"no property list", "<plist><dict><key>oldSetting", false},
        {"an empty file", QByteArray(), false},
    };
    for (const Case& c : cases) {
        Installation user;
        user.write("config/com.Korvane.Vistrel.plist", c.file);
        // The capture helper's file gets the same bytes, so its reader faces each damaged form
        // too. Even the valid dictionary has no videoAudioDevice, hence the same expectation in
        // every row.
        user.write("config/com.korvane.vistrel.capturehelper2019.plist", c.file);
        user.own->setObject("mine", "ownSetting");
        PreferencesUpgrader::upgradeLegacyPreferences(user.context);
        EXPECT_EQ(user.own->stringForKey("oldSetting") == "3.x", c.visible) << c.what;
        EXPECT_EQ(user.own->stringForKey("ownSetting"), "mine") << c.what;
        EXPECT_FALSE(user.shared->objectForKey("videoAudioDevice").isValid()) << c.what;
        EXPECT_TRUE(user.own->boolForKey(PreferencesUpgrader::kRan33)) << c.what;
        // reopen() synchronizes the stores first, so a value that had been stored would survive
        // it. oldSetting disappearing therefore shows that it was merely registered.
        user.reopen();
        EXPECT_FALSE(user.own->objectForKey("oldSetting").isValid()) << c.what;
    }
}

TEST(PreferencesUpgrader, TheOldLoginItemGoesAtEveryLaunchAndTheHelpersStays) {
    Installation user;
    const QString oldItem = "config/autostart/com.korvane.vistrel.VistrelLaunchAtLogin.desktop";
    const QString helperItem = "config/autostart/com.korvane.vistrel.capturehelper2019.desktop";
    user.write(helperItem, "[Desktop Entry]\n");
    for (int launch = 0; launch < 2; ++launch) {
        // The old item is put back before each launch. In the second round the flags from the
        // first are already stored, so its removal must not depend on them.
        user.write(oldItem, "[Desktop Entry]\n");
        PreferencesUpgrader::upgradeLegacyPreferences(user.context);
        EXPECT_FALSE(QFileInfo::exists(user.path(oldItem))) << launch;
        EXPECT_TRUE(QFileInfo::exists(user.path(helperItem))) << launch;
        user.reopen();
    }
}

// The step has to tell stored values from registered defaults. A stored false in the shared store
// beats the editor's true, while a registered false does not count and the editor's true is copied
// over it.
TEST(PreferencesUpgrader, AStoredDownsizeValueIsKept) {
    Installation user;
    user.shared->setBool(false, "downsizeRetina");
    // Registers the opposite of the stored value, so a result of false can come from the stored
    // one alone.
    user.shared->registerDefaults({{"downsizeRetina", true}});
    user.own->setBool(true, "downsizeRetina");
    PreferencesUpgrader::upgradeFromAppSupportToGroupContainers(user.context);
    EXPECT_FALSE(user.shared->boolForKey("downsizeRetina"));

    Installation fresh;
    // Nothing is stored in the shared store here. Reading the key gives false, and a step that
    // took that for a user's choice would wrongly skip the copy.
    fresh.shared->registerDefaults({{"downsizeRetina", false}});
    fresh.own->setBool(true, "downsizeRetina");
    PreferencesUpgrader::upgradeFromAppSupportToGroupContainers(fresh.context);
    EXPECT_TRUE(fresh.shared->boolForKey("downsizeRetina"));
}

namespace {

// A bare container for GroupContainersUpgrader. Both store files lie beside the group folder, not
// in it, so the tree being upgraded contains just what a test wrote.
struct Container {
    TestSupport::TemporaryFolder folder;
    // The initializers of both stores use folder, which is why it has to be declared above them.
    Platform::UserDefaults own{folder.file("own.plist")};
    Platform::UserDefaults shared{folder.file("shared.plist")};
    QString root() const { return folder.file("group"); }
    QString path(const QString& relative) const { return root() + '/' + relative; }
    void write(const QString& relative, const QByteArray& data) const {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        TestSupport::writeFile(path(relative), data);
    }
    void upgrade() { GroupContainersUpgrader::upgrade(root(), own, shared); }
};

} // namespace

// The target is "Vistrel 2019", so of 2017, 2018 and 2020 the source must be 2018: 2020 is newer
// than the target and 2017 is not the highest below it. Files from the source fill gaps and never
// replace what the target has.
TEST(GroupContainersUpgrader, CopiesTheHighestOlderVersionWithoutReplacingAnything) {
    // Listing order is the file system's: the names are made in every order.
    const QStringList orders[] = {{"Vistrel 2017", "Vistrel 2018", "Vistrel 2020"},
                                  {"Vistrel 2020", "Vistrel 2018", "Vistrel 2017"},
                                  {"Vistrel 2018", "Vistrel 2020", "Vistrel 2017"}};
    for (const QStringList& order : orders) {
        Container c;
        for (const QString& version : order) {
            // The file's content is its version's name, so reading the copy tells which folder it
            // came from. The "from ..." file adds a marker that exists in one version only, which
            // would expose a mix of sources.
            c.write(version + "/TrayContents.bin", version.toUtf8());
            c.write(version + "/from " + version, "x");
            c.write(version + "/Preferences/" + version + ".plist",
                    plist(QVariantMap{{"sharedSetting", version}}));
        }
        c.write("Vistrel 2019/Current.bin", "current");
        // Not a property list on purpose: the file must stay byte for byte, while the older
        // preferences arrive through the shared store object passed to the upgrader.
        c.write("Vistrel 2019/Preferences/group.plist", "the current store");
        c.write("Vistrel 2018/Current.bin", "older");
        c.write("rootFile", "root");
        c.upgrade();
        const QString joined = order.join(", ");
        EXPECT_EQ(TestSupport::readFile(c.path("Vistrel 2019/TrayContents.bin")), "Vistrel 2018")
            << joined.toStdString();
        EXPECT_TRUE(QFileInfo::exists(c.path("Vistrel 2019/from Vistrel 2018")));
        EXPECT_FALSE(QFileInfo::exists(c.path("Vistrel 2019/from Vistrel 2017")));
        EXPECT_FALSE(QFileInfo::exists(c.path("Vistrel 2019/from Vistrel 2020")));
        // With a versioned folder as the source, loose files in the root are not taken along.
        EXPECT_FALSE(QFileInfo::exists(c.path("Vistrel 2019/rootFile")));
        EXPECT_FALSE(QFileInfo::exists(c.path("Vistrel 2019/Vistrel 2017")));
        EXPECT_FALSE(QFileInfo::exists(c.path("Vistrel 2019/Vistrel 2020")));
        EXPECT_EQ(TestSupport::readFile(c.path("Vistrel 2019/Current.bin")), "current");
        EXPECT_EQ(TestSupport::readFile(c.path("Vistrel 2019/Preferences/group.plist")),
                  "the current store");
        EXPECT_EQ(c.shared.stringForKey("sharedSetting"), "Vistrel 2018");
        EXPECT_TRUE(c.own.boolForKey(GroupContainersUpgrader::flagKey()));
    }
}

// When no folder below 2019 exists, the files lying directly in the root are taken. The version
// folders there, 2020 included, are not part of that source and must not be nested into the
// target.
TEST(GroupContainersUpgrader, WithoutAnOlderFolderTheRootIsTheSource) {
    Container c;
    c.write("TrayContents.bin", "root tray");
    c.write("DefaultEffects/effect", "effect");
    // In the root the preferences are read from group.plist, whereas in a version folder the file
    // carries the folder's name, as in "Vistrel 2018.plist".
    c.write("Preferences/group.plist", plist(QVariantMap{{"fromRoot", 1}}));
    c.write("Vistrel 2020/later", "later");
    c.write("Vistrel 2019/Preferences/group.plist", "current");
    c.upgrade();
    EXPECT_EQ(TestSupport::readFile(c.path("Vistrel 2019/TrayContents.bin")), "root tray");
    EXPECT_EQ(TestSupport::readFile(c.path("Vistrel 2019/DefaultEffects/effect")), "effect");
    EXPECT_FALSE(QFileInfo::exists(c.path("Vistrel 2019/Vistrel 2020")));
    EXPECT_FALSE(QFileInfo::exists(c.path("Vistrel 2019/later")));
    EXPECT_EQ(c.shared.integerForKey("fromRoot"), 1);
    // The key ends with the target folder's name, so the flag is tied to that version.
    EXPECT_EQ(GroupContainersUpgrader::flagKey(), "performedGroupContainersUpgradeVistrel 2019");
}

TEST(GroupContainersUpgrader, RunsOnceAndSkipsPreferencesThatAreNoDictionary) {
    Container c;
    c.write("Vistrel 2018/a", "a");
    // An array of the same two words that a dictionary entry would hold; it must not turn into a
    // setting. The file copy and the flag do not depend on it.
    c.write("Vistrel 2018/Preferences/Vistrel 2018.plist", plist(QVariantList{"key", "value"}));
    c.upgrade();
    EXPECT_TRUE(QFileInfo::exists(c.path("Vistrel 2019/a")));
    EXPECT_FALSE(c.shared.objectForKey("key").isValid());
    EXPECT_TRUE(c.own.boolForKey(GroupContainersUpgrader::flagKey()));

    // A second launch does nothing, even when the first copy is gone.
    QFile::remove(c.path("Vistrel 2019/a"));
    c.upgrade();
    EXPECT_FALSE(QFileInfo::exists(c.path("Vistrel 2019/a")));
}

// What the former spelling of the editor's identifier left, and what each move makes of it
// beside what the current names already hold; a second launch finds nothing more to do.
TEST(IdentifierSpellingUpgrader, MovesWhatTheFormerSpellingLeftAndKeepsWhatTheCurrentNamesHold) {
    // The editor's files are named after the identity table's one spelling.
    const QString current = QString::fromLatin1(VistrelProcesses::kEditor.identifier);
    // The preferences and cache paths below are built from this identifier, so a mismatch with the
    // bundle would make the rows test the wrong names; the test stops here.
    ASSERT_EQ(Platform::Bundle::main().identifier(), current);
    const QString former = QLatin1String(IdentifierSpellingUpgrader::kFormerIdentifier);
    // If both spellings were equal, the former and current paths would name the same files and the
    // rows would prove nothing.
    ASSERT_NE(former, current);
    // Four situations in one file: the former entry alone, after another application, inside a
    // comment line, and listed together with the current entry.
    const QString mimeApps = "[Default Applications]\n"
                             "application/x-vistproj=com.korvane.Vistrel2019.desktop;\n"
                             "image/png=org.gimp.GIMP.desktop;com.korvane.Vistrel2019.desktop;\n"
                             "# com.korvane.Vistrel2019.desktop=kept\n"
                             "\n"
                             "[Added Associations]\n"
                             "application/"
                             "x-vistproj=com.Korvane.Vistrel2019.desktop;com.korvane.Vistrel2019."
                             "desktop;other.desktop;\n";
    // Entries are renamed in place, so the order is kept and the comment line is untouched. Where
    // renaming would produce a duplicate the two collapse into one: three entries in the last line
    // become two.
    const QString mimeAppsRenamed =
        "[Default Applications]\n"
        "application/x-vistproj=com.Korvane.Vistrel2019.desktop;\n"
        "image/png=org.gimp.GIMP.desktop;com.Korvane.Vistrel2019.desktop;\n"
        "# com.korvane.Vistrel2019.desktop=kept\n"
        "\n"
        "[Added Associations]\n"
        "application/x-vistproj=com.Korvane.Vistrel2019.desktop;other.desktop;\n";
    struct Row {
        const char* what;
        QMap<QString, QByteArray> before; // relative path → contents
        QMap<QString, QByteArray> after;  // relative path → contents; empty: the file is gone
        // An empty map skips the preferences check, so it does not assert that the store is empty.
        QVariantMap preferences;          // what the current preferences hold afterwards
        // The expected return value of moveFormerFiles. It is false in the damaged row, where the
        // former file cannot be merged and remains in place.
        bool complete;
    };
    const QString oldPlist = "config/" + former + ".plist",
                  newPlist = "config/" + current + ".plist";
    const QString oldCache = "cache/" + former, newCache = "cache/" + current;
    const Row rows[] = {
        {"nothing of the former spelling",
         {{newPlist, plist(QVariantMap{{"a", 1}})}},
         {},
         {{"a", 1}},
         true},
        {"only the former preferences",
         {{oldPlist, plist(QVariantMap{{"a", 1}, {"b", "old"}})}},
         {{oldPlist, {}}},
         {{"a", 1}, {"b", "old"}},
         true},
        {"both preferences: the current values win",
         {{oldPlist, plist(QVariantMap{{"a", 1}, {"b", "old"}})},
          {newPlist, plist(QVariantMap{{"b", "new"}})}},
         {{oldPlist, {}}},
         {{"a", 1}, {"b", "new"}},
         true},
        {"damaged former preferences beside current ones stay as they are",
         {{oldPlist, "not a property list"}, {newPlist, plist(QVariantMap{{"b", "new"}})}},
         {{oldPlist, "not a property list"}},
         {{"b", "new"}},
         false},
        {"only the former caches",
         {{oldCache + "/ShareHistoryThumbnails/a.png", "a"}},
         {{oldCache + "/ShareHistoryThumbnails/a.png", {}},
          {newCache + "/ShareHistoryThumbnails/a.png", "a"}},
         {},
         true},
        {"both caches: what the current folder lacks moves in",
         {{oldCache + "/a.png", "a"},
          {oldCache + "/kept.png", "old"},
          {newCache + "/kept.png", "new"}},
         {{oldCache + "/a.png", {}}, {newCache + "/a.png", "a"}, {newCache + "/kept.png", "new"}},
         {},
         true},
        {"the desktop's defaults name the current desktop entry",
         {{"config/mimeapps.list", mimeApps.toUtf8()}},
         {{"config/mimeapps.list", mimeAppsRenamed.toUtf8()}},
         {},
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // One folder per row, shared by both launches, so the second launch starts from what the
        // first one left.
        TestSupport::TemporaryFolder user;
        const auto write = [&](const QString& relative, const QByteArray& data) {
            QDir().mkpath(QFileInfo(user.file(relative)).absolutePath());
            TestSupport::writeFile(user.file(relative), data);
        };
        for (auto it = row.before.cbegin(); it != row.before.cend(); ++it)
            write(it.key(), it.value());
        const IdentifierSpellingUpgrader::Folders folders{user.file("config"), user.file("cache")};
        // Both launches must meet the same expectations. Repeating a finished move changes
        // nothing, and the damaged row reports false again because its file is still there.
        for (const int launch : {1, 2}) {
            SCOPED_TRACE(launch);
            EXPECT_EQ(IdentifierSpellingUpgrader::moveFormerFiles(current, folders), row.complete);
            for (auto it = row.after.cbegin(); it != row.after.cend(); ++it) {
                // Empty contents mark a file that must be gone, so a row cannot use them to expect
                // an existing file of zero length.
                if (it.value().isEmpty())
                    EXPECT_FALSE(QFileInfo::exists(user.file(it.key()))) << it.key().toStdString();
                else
                    EXPECT_EQ(TestSupport::readFile(user.file(it.key())), it.value())
                        << it.key().toStdString();
            }
            if (!row.preferences.isEmpty()) {
                // Opened anew after each launch, so the values come from the file the move left
                // behind and not from a store that was already in memory.
                Platform::UserDefaults store(user.file(newPlist));
                for (auto it = row.preferences.cbegin(); it != row.preferences.cend(); ++it)
                    EXPECT_EQ(store.objectForKey(it.key()), it.value()) << it.key().toStdString();
            }
        }
    }
}
