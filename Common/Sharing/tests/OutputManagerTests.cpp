// The output manager over its files: first start, the stored button list, orphans and
// dead buttons, restricted plug-ins, moves and icons.
#include "Common/Sharing/tests/SharingTestSupport.h"

#include "Platform/Core/PropertyList.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace {

QStringList names(const OutputManager& outputs) {
    QStringList list;
    for (const ProfileButtonModel& button : outputs.allButtons())
        list << button.buttonName;
    return list;
}

// Whether this process maps a file of `folder`.
bool mapsAFileOf(const QString& folder) {
    // Linux lists the files mapped into the process here, loaded libraries among them. The slash
    // added to the folder keeps a sibling with a longer name, such as /tmp/ab1 for /tmp/ab, from
    // matching. A list that cannot be opened counts as no match.
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) &&
           maps.readAll().contains(QFile::encodeName(folder + QLatin1Char('/')));
}

} // namespace

TEST(OutputManager, PlugInsAreLoadedAtTheirFirstUseNotWithTheSavedListAndBelongToTheMainThread) {
    const QStringList saved{"Slow Test",    "Drovel Test", "Handlerless Test",
                            "Failing Test", "File",        "Mail Test"};
    SharingFixtureFolders earlier;
    {
        OutputManager first(earlier.options());
        first.setupOutputPlugins();
        ASSERT_EQ(names(first), saved);
    }
    // The same saved outputs over a copy of the plug-ins no earlier manager has loaded.
    SharingFixtureFolders fresh;
    // Everything but the plug-ins folder stays as it was, so the list saved above is read again. A
    // library mapped from `fresh.plugins` can then only have been loaded by the manager under
    // test, whatever the first one left mapped.
    OutputManager::Options options = earlier.options();
    options.pluginsFolder = fresh.plugins;
    OutputManager outputs(options);
    outputs.setupOutputPlugins();
    EXPECT_EQ(names(outputs), saved);
    EXPECT_FALSE(mapsAFileOf(fresh.plugins)) << "the list alone loaded the plug-ins";

    // First asked for by a worker, as a share's report may be.
    QString name;
    // The main thread sits in `join` while the worker asks, so loading on first use must not
    // depend on the main event loop. The join also orders the write of `name` before the read
    // below.
    std::thread worker([&] { name = outputs.pluginNameForIdentifier(pluginId("FileSystem")); });
    worker.join();
    EXPECT_EQ(name, QStringLiteral("File"));
    EXPECT_TRUE(mapsAFileOf(fresh.plugins));
    // The manager hands out the plug-in's interface, so a cross cast is needed to get at the
    // QObject and its thread. It gives null for a plug-in that is no QObject, hence the assertion
    // before the use.
    const QObject* plugin = dynamic_cast<const QObject*>(
        outputs.pluginManager().pluginForIdentifier(pluginId("Email")));
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->thread(), QCoreApplication::instance()->thread());
}

TEST(OutputManager, FirstStartMakesTheDefaultOutputsOfLoadedPluginsInTableOrder) {
    struct Case {
        const char* what;
        QStringList restricted;
        QString localisation;
        QStringList expected;
    };
    // The second case takes three outputs from the six: restricting the two plug-ins drops
    // "Failing Test" and "File", and "de" instead of "en" drops "Drovel Test". The three left keep
    // their order.
    const Case cases[] = {
        {"all",
         {},
         QStringLiteral("en"),
         {"Slow Test", "Drovel Test", "Handlerless Test", "Failing Test", "File", "Mail Test"}},
        {"restricted",
         {pluginId("Dropbox"), pluginId("FileSystem")},
         QStringLiteral("de"),
         {"Slow Test", "Handlerless Test", "Mail Test"}},
    };
    for (const Case& c : cases) {
        // New folders for each case, since a list stored by the case before would make this a
        // second start.
        SharingFixtureFolders folders;
        {
            OutputManager outputs(folders.options(c.restricted, {}, c.localisation));
            outputs.setupOutputPlugins();
            EXPECT_EQ(names(outputs), c.expected) << c.what;
        }
        // Kept: a second start reads the same list and makes no more.
        OutputManager again(folders.options(c.restricted, {}, c.localisation));
        again.setupOutputPlugins();
        EXPECT_EQ(names(again), c.expected) << c.what;
        // As many profiles as buttons: a second start that made the defaults again would leave
        // extra profiles even if the button list looked right.
        EXPECT_EQ(again.profileManager().allProfiles().size(), c.expected.size()) << c.what;
    }
    // The video platform's output is made only for "en", and only when its plug-in loads.
    EXPECT_TRUE(OutputManager::defaultPluginsOrdered(QStringLiteral("en"), {})
                    .contains(pluginId("MelvaroDrovel")));
    EXPECT_FALSE(OutputManager::defaultPluginsOrdered(QStringLiteral("fr"), {})
                     .contains(pluginId("MelvaroDrovel")));
    // The program's language: the first preferred one; the C locale shows the English texts.
    const std::pair<QStringList, QString> languages[] = {
        {{}, "en"},        {{"C"}, "en"}, {{"en-GB", "de"}, "en"}, {{"de-DE", "en"}, "de"},
        {{"POSIX"}, "en"}, {{"fr"}, "fr"}};
    // The region is dropped, so "de-DE" gives "de", and later entries do not count: "en-GB" before
    // "de" gives "en". An empty list, "C" and "POSIX" fall back to "en".
    for (const auto& [preferred, localisation] : languages)
        EXPECT_EQ(OutputManager::localisationOf(preferred), localisation)
            << preferred.join(u',').toStdString();
}

TEST(OutputManager, OrphanedProfilesGetButtonsDeadButtonsGoAndSharedRestrictionsHide) {
    SharingFixtureFolders folders;
    QString orphan, dead, restricted;
    {
        OutputManager outputs(folders.options());
        dead = outputs.addOutputWithName(QStringLiteral("Dead"), pluginId("Email"));
        restricted = outputs.addOutputWithName(QStringLiteral("Failing"), pluginId("Dropbox"));
        ASSERT_FALSE(dead.isEmpty());
    }
    // A profile written by the other program without a button, and a button whose profile
    // is gone.
    {
        // Changing the profiles without an output manager leaves the button list untouched, so the
        // two stores now disagree in both directions. The stored profiles are loaded first, so
        // that there is a profile to remove and the restricted output's profile is still there
        // after the save.
        KRVSharingProfileManager profiles;
        profiles.setSettingsPathOnDisk(
            QDir(folders.group).filePath(QStringLiteral("PlugInProfiles")));
        profiles.loadProfiles();
        orphan = QStringLiteral("0RPHA000-0000-4000-8000-000000000000");
        profiles.setProfile({orphan, {}, {}, {}}, pluginId("FileSystem"));
        profiles.removeProfileWithProfileGuid(dead);
        profiles.saveProfiles();
    }
    // The restriction goes in as the second argument, the shared one, not the first as in the
    // default outputs test. Of the three outputs the dead and the restricted one drop out, and the
    // orphan gets a button with its plug-in's name, "File".
    OutputManager outputs(folders.options({}, {pluginId("Dropbox")}));
    outputs.setupOutputPlugins();
    EXPECT_EQ(names(outputs), QStringList{QStringLiteral("File")});
    EXPECT_EQ(outputs.allButtons().first().profileGuid, orphan);
    // The restricted output's profile stays stored for when the restriction goes.
    EXPECT_TRUE(outputs.profileManager().profileForGuid(restricted));
    EXPECT_FALSE(outputs.profileManager().profileForGuid(dead));
}

TEST(OutputManager, MovesLandLessOneWhenMovedDownAndIconsAreCappedSquare) {
    SharingFixtureFolders folders;
    OutputManager outputs(folders.options());
    for (const char* name : {"A", "B", "C", "D", "E"})
        outputs.addOutputWithName(QString::fromLatin1(name), pluginId("Email"));
    // The target counts positions before the move. Taking B from index 1 shifts the later entries
    // up by one, so target 4 becomes 3 and B lands between D and E. Moving up needs no such
    // correction: 3 to 0 puts B first.
    ASSERT_TRUE(outputs.moveLegacyButtonArrayObjectFromIndex(1, 4));
    EXPECT_EQ(names(outputs), (QStringList{"A", "C", "D", "B", "E"}));
    ASSERT_TRUE(outputs.moveLegacyButtonArrayObjectFromIndex(3, 0));
    EXPECT_EQ(names(outputs), (QStringList{"B", "A", "C", "D", "E"}));
    // Five buttons have indexes 0 to 4, so 5 is just past the end and the move is refused.
    EXPECT_FALSE(outputs.moveLegacyButtonArrayObjectFromIndex(5, 0));

    const QString guid = outputs.allButtons().first().profileGuid;
    // The plug-in's own icon keeps its shape, here 32 by 16, while the icon of a profile comes out
    // as a 26 by 26 square.
    EXPECT_EQ(outputs.iconForBundleId(pluginId("Email")).size(), QSize(32, 16));
    EXPECT_EQ(outputs.iconForProfile(guid).size(), QSize(26, 26));
    const QString file = outputs.addOutputWithName(QStringLiteral("F"), pluginId("FileSystem"));
    EXPECT_EQ(outputs.iconForProfile(file).size(), QSize(26, 26));
}

TEST(OutputManager, ButtonArchiveKeepsNamesOrderAndCombinationsAndADamagedFileIsSetAside) {
    ProfileButtonModel plain;
    plain.buttonName = QStringLiteral("Plain");
    plain.profileGuid = QStringLiteral("P");
    ProfileButtonModel keyed = plain;
    keyed.buttonName = QStringLiteral("Keyed");
    keyed.hotkeyCombo = Platform::Display::KeyCombo{1, 768};
    ProfileButtonModel cleared = plain;
    cleared.buttonName = QStringLiteral("Cleared");
    // A key code of -1 is a stored value and differs from having no combination: it must read back
    // as a combination with -1, while "Plain" reads back as none.
    cleared.hotkeyCombo = Platform::Display::KeyCombo{-1, 0};
    const QByteArray data = ProfileButtonArchive::archivedData({plain, keyed, cleared});
    ASSERT_FALSE(data.isEmpty());
    // Looks through the raw archive, so the key must not appear anywhere in it, not merely be
    // ignored on reading.
    EXPECT_FALSE(data.contains("pluginIdentifier"));
    const auto read = ProfileButtonArchive::buttons(data);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 3);
    EXPECT_EQ(read->at(0).buttonName, QStringLiteral("Plain"));
    EXPECT_FALSE(read->at(0).hotkeyCombo) << "no hotkeyKey reads as no combination";
    ASSERT_TRUE(read->at(1).hotkeyCombo);
    EXPECT_EQ(read->at(1).hotkeyCombo->keyCode, 1);
    EXPECT_EQ(read->at(1).hotkeyCombo->flags, 768u);
    ASSERT_TRUE(read->at(2).hotkeyCombo);
    EXPECT_EQ(read->at(2).hotkeyCombo->keyCode, -1);

    SharingFixtureFolders folders;
    const QString file = QDir(folders.group).filePath(QStringLiteral("ShareButtonInfo"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("bplist00 damaged");
    }
    OutputManager outputs(folders.options());
    // `setupOutputPlugins` is not called, so no default outputs hide the result: an empty list
    // means that nothing was taken from the damaged file.
    EXPECT_TRUE(outputs.allButtons().isEmpty());
    EXPECT_EQ(QDir(folders.group).entryList({QStringLiteral("ShareButtonInfo.corrupt-*")}).size(),
              1);
    outputs.addOutputWithName(QStringLiteral("New"), pluginId("Email"));
    // The first manager still exists here, so "New" must have reached the disk when it was added,
    // not when its manager is destroyed.
    OutputManager again(folders.options());
    EXPECT_EQ(names(again), QStringList{QStringLiteral("New")});
}

TEST(OutputManager, TheEarlierSingleListIsReadOnceIntoProfilesAndButtonsAndSetAside) {
    SharingFixtureFolders folders;
    // The earlier list is a file at the very path where profiles are now kept as a folder. It has
    // to be moved away before the folder can be made, which the check with `isDir` confirms.
    const QString earlier = QDir(folders.group).filePath(QStringLiteral("PlugInProfiles"));
    // The first entry carries a hotkey code and flags and the second has neither, so both a
    // converted combination and an absent one are covered.
    const QVariantList list{
        QVariantMap{{"buttonName", "Team folder"},
                    {"profileGuid", "AAAA0000-0000-4000-8000-000000000001"},
                    {"pluginIdentifier", pluginId("FileSystem")},
                    {"hotkeyCode", 35},
                    {"hotkeyFlags", 768},
                    {"profile", QVariantMap{{"pluginIdentifier", pluginId("FileSystem")},
                                            {"folder", "/srv/team"}}}},
        QVariantMap{{"buttonName", "Mail"},
                    {"profileGuid", "AAAA0000-0000-4000-8000-000000000002"},
                    {"pluginIdentifier", pluginId("Email")},
                    {"profile", QVariantMap{{"pluginIdentifier", pluginId("Email")}}}},
    };
    {
        QFile out(earlier);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(Platform::PropertyList::serialize(list, Platform::PropertyListFormat::Xml));
    }
    {
        OutputManager outputs(folders.options());
        outputs.setupOutputPlugins();
        EXPECT_EQ(names(outputs), (QStringList{"Team folder", "Mail"}));
        ASSERT_TRUE(outputs.allButtons().first().hotkeyCombo);
        EXPECT_EQ(*outputs.allButtons().first().hotkeyCombo,
                  (Platform::Display::KeyCombo{35, 768}));
        EXPECT_FALSE(outputs.allButtons().last().hotkeyCombo);
        const auto profile = outputs.profileManager().profileForGuid(
            QStringLiteral("AAAA0000-0000-4000-8000-000000000001"));
        ASSERT_TRUE(profile);
        // The entry's "pluginIdentifier" is not carried into the settings; of the inner map only
        // "folder" remains.
        EXPECT_EQ(profile->settings, (QVariantMap{{"folder", "/srv/team"}}));
    }
    EXPECT_TRUE(QFileInfo(earlier).isDir());
    EXPECT_EQ(QDir(folders.group).entryList({QStringLiteral("PlugInProfiles.standin-*")}).size(),
              1);
    // Once only: a second start reads the new form and the set-aside list stays as it is.
    OutputManager again(folders.options());
    // Defaults or a second conversion would add to these two names, so the equal list also shows
    // that neither happened.
    EXPECT_EQ(names(again), (QStringList{"Team folder", "Mail"}));
}
