/*
 * Runs CaptureProfileArchiver on real files in a temporary folder and checks both of its lists:
 * the saved presets, and the current presets, one for each capture type. A test typically makes an
 * archiver with start(), changes presets, and then makes another over the same paths to see what
 * reached the disk. Writes may still be under way when an archiving call returns, so tests that
 * touch the files while an archiver is alive first call waitForPendingWrites(). The folder and the
 * preferences belong to the fixture and outlast each archiver, which is what makes a second
 * start() behave like a restart.
 */
#include "Common/CapturePresets/CaptureProfileArchiver.h"
#include "Common/CapturePresets/tests/PresetTestSupport.h"
#include "Platform/Core/FileFaults.h"
#include "Platform/Core/UserDefaults.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using Platform::Display::KeyCombo;

// A preset without a name shows as "(none)", which keeps it apart from one whose name is empty.
QStringList names(const QList<CaptureProfileRef>& profiles) {
    QStringList list;
    for (const auto& profile : profiles)
        list << profile->profileName.value_or(QStringLiteral("(none)"));
    return list;
}

class CaptureProfileArchiverTest : public ::testing::Test {
protected:
    void SetUp() override { CaptureProfiles::registerAll(); }
    // Runs even when an ASSERT has ended the test early, so an injected fault does not reach the
    // next test.
    void TearDown() override { Platform::FileFaults::clear(); }

    QString savedPath() const { return folder.file(CaptureProfileArchiver::kSavedFileName); }
    QString currentPath() const { return folder.file(CaptureProfileArchiver::kCurrentFileName); }
    // An archiver as a start of the program makes it, over the same files and preferences.
    std::unique_ptr<CaptureProfileArchiver> start() {
        return std::make_unique<CaptureProfileArchiver>(savedPath(), currentPath(), defaults);
    }
    // Hidden files are included so that a leftover temporary file with a leading dot would show,
    // and sorting by name allows comparison with a fixed list.
    QStringList folderEntries() const {
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    TestSupport::TemporaryFolder folder;
    // Declared before defaults, which takes its path from it: members are initialised in the order
    // of declaration. The separate folder also keeps the preferences file out of folderEntries().
    TestSupport::TemporaryFolder preferences;
    Platform::UserDefaults defaults{preferences.file("helper.plist")};
};

TEST_F(CaptureProfileArchiverTest, TheFirstRunMakesTheBuiltInAndTheCurrentPresets) {
    {
        const auto archiver = start();
        EXPECT_EQ(names(archiver->captureProfiles()),
                  (QStringList{"Grab Text", "Panoramic Scrolling"}));
        const auto& grab = *archiver->captureProfiles()[0];
        const auto& pano = *archiver->captureProfiles()[1];
        EXPECT_TRUE(grab.isDefault && pano.isDefault);
        EXPECT_EQ(grab.captureType, 1);
        EXPECT_EQ(pano.captureType, 1);
        EXPECT_EQ(grab.selectionTask()->selectionType(), SelectionTypeTask::GrabTextSelection);
        EXPECT_FALSE(grab.captureCursor || grab.copyToClipboard);
        EXPECT_TRUE(grab.previewInEditor);
        EXPECT_EQ(pano.selectionTask()->selectionType(), SelectionTypeTask::Panoramic);
        EXPECT_FALSE(pano.micAudioRecording);
        // A cleared combination is a value held by the optional, unlike the unset hotkeyCombo that
        // the current presets below have.
        EXPECT_EQ(pano.hotkeyCombo, KeyCombo::clear());
        for (qint32 type = 0; type < 3; ++type) {
            const auto current = archiver->currentCaptureProfileForType(type);
            EXPECT_EQ(current->captureType, type);
            EXPECT_EQ(current->selectionTask()->selectionType(), SelectionTypeTask::Region);
            EXPECT_FALSE(current->profileName || current->hotkeyCombo);
        }
        EXPECT_EQ(archiver->currentCaptureType(), 0);
        // This flag records that Grab Text was added once; without it a later start could not tell
        // a deleted Grab Text from one never added.
        EXPECT_TRUE(defaults.boolForKey(CaptureProfileArchiver::kHasAddedGrabTextPresetKey));
    }
    // Both lists are on disk, and the next start reads them as they were.
    const auto again = start();
    EXPECT_EQ(names(again->captureProfiles()), (QStringList{"Grab Text", "Panoramic Scrolling"}));
    EXPECT_EQ(again->currentCaptureProfiles().size(), 3);
}

TEST_F(CaptureProfileArchiverTest, GrabTextIsAddedToAnOlderListOnceAndADeletedOneStaysDeleted) {
    {
        const auto archiver = start();
        // Index 0 is Grab Text. The deletion alone is not enough for an older list, so the flag is
        // removed as well.
        archiver->deleteCaptureProfile(*archiver->captureProfiles()[0]);
    }
    // A list from a version without Grab Text.
    defaults.removeObjectForKey(CaptureProfileArchiver::kHasAddedGrabTextPresetKey);
    {
        const auto archiver = start();
        EXPECT_EQ(names(archiver->captureProfiles()),
                  (QStringList{"Grab Text", "Panoramic Scrolling"}));
        // This time the flag is set, because the start just above added the preset, so the
        // deletion has to last through the next start.
        archiver->deleteCaptureProfile(*archiver->captureProfiles()[0]);
        EXPECT_EQ(names(archiver->captureProfiles()), QStringList{"Panoramic Scrolling"});
    }
    EXPECT_EQ(names(start()->captureProfiles()), QStringList{"Panoramic Scrolling"});
}

TEST_F(CaptureProfileArchiverTest, StoringReplacesInPlaceAndNewPresetsGoFirst) {
    const auto archiver = start();
    auto mine = CaptureProfile::profileWithCaptureType(2);
    mine->profileName = QStringLiteral("Mine");
    mine->hotkeyCombo = KeyCombo{23, 0x300};
    // The identifier is not in the list yet, so the preset goes to the front, ahead of the
    // built-in ones.
    archiver->archiveCaptureProfile(mine);
    EXPECT_EQ(names(archiver->captureProfiles()),
              (QStringList{"Mine", "Grab Text", "Panoramic Scrolling"}));

    // The copy keeps its identifier, by which archiveCaptureProfile finds the entry to replace;
    // the new name plays no part in the match.
    auto edited = archiver->captureProfiles()[1]->copy();
    edited->profileName = QStringLiteral("Text");
    archiver->archiveCaptureProfile(edited);
    EXPECT_EQ(names(archiver->captureProfiles()),
              (QStringList{"Mine", "Text", "Panoramic Scrolling"}));
    EXPECT_EQ(archiver->indexOfProfile(*edited), 1);

    // replaceProfile goes by the very object: an equal copy is not it.
    auto updated = mine->copy();
    updated->profileName = QStringLiteral("Mine 2");
    // The temporary copy is not in the list, so nothing is replaced and the updated preset goes to
    // the front, leaving "Mine" where it was.
    archiver->replaceProfile(mine->copy().get(), updated);
    EXPECT_EQ(names(archiver->captureProfiles()),
              (QStringList{"Mine 2", "Mine", "Text", "Panoramic Scrolling"}));
    // The list holds the very object that was archived, so this pointer matches and its entry is
    // replaced in place, though the new preset has another identifier, type and no name.
    archiver->replaceProfile(mine.get(), CaptureProfile::profileWithCaptureType(0));
    EXPECT_EQ(names(archiver->captureProfiles()),
              (QStringList{"Mine 2", "(none)", "Text", "Panoramic Scrolling"}));

    // Duplicating only returns a new preset; storing it is left to the caller, so the list still
    // has four entries below.
    const auto duplicate =
        CaptureProfileArchiver::duplicateCaptureProfile(*archiver->captureProfiles()[2]);
    EXPECT_NE(duplicate->identifier, archiver->captureProfiles()[2]->identifier);
    EXPECT_EQ(duplicate->hotkeyCombo, KeyCombo::clear());
    EXPECT_FALSE(duplicate->isDefault);
    EXPECT_EQ(duplicate->profileName, QStringLiteral("Text"));
    EXPECT_EQ(archiver->captureProfiles().size(), 4);
    // The first archiver is still alive here, so its writes must be finished before the second one
    // reads the files.
    archiver->waitForPendingWrites();
    const auto restarted = start();
    EXPECT_EQ(names(restarted->captureProfiles()),
              (QStringList{"Mine 2", "(none)", "Text", "Panoramic Scrolling"}));
    // Each preset keeps its own hot key through the file.
    EXPECT_EQ(restarted->captureProfiles()[0]->hotkeyCombo, (KeyCombo{23, 0x300}));
    // An unset combination comes back unset and a cleared one comes back cleared; the file keeps
    // the two apart.
    EXPECT_FALSE(restarted->captureProfiles()[1]->hotkeyCombo);
    EXPECT_EQ(restarted->captureProfiles()[2]->hotkeyCombo, KeyCombo::clear());
    EXPECT_EQ(restarted->captureProfiles()[3]->hotkeyCombo, KeyCombo::clear());
}

TEST_F(CaptureProfileArchiverTest, CurrentPresetsAreCopiesUntilTheyAreArchived) {
    const auto archiver = start();
    auto video = archiver->currentCaptureProfileForType(2);
    video->captureDelay = 3;
    // Changing the returned copy to 3 leaves the archiver's own preset at 0.
    EXPECT_EQ(archiver->currentCaptureProfileForType(2)->captureDelay, 0);

    video->systemAudioRecording = true;
    archiver->archiveCurrentCaptureProfile(*video);
    // Archiving a current preset also makes its type the current one, here from 0 to 2.
    EXPECT_EQ(archiver->currentCaptureType(), 2);
    const auto current = archiver->currentCaptureProfile();
    EXPECT_NE(current, video);
    PresetTest::expectSameFields(*current, *video);
    archiver->waitForPendingWrites();
    PresetTest::expectSameFields(*start()->currentCaptureProfileForType(2), *video);

    // A type outside 0…2 is logged and taken as the nearest one.
    TestSupport::LogCapture log;
    EXPECT_EQ(archiver->currentCaptureProfileForType(5)->captureType, 2);
    EXPECT_EQ(archiver->currentCaptureProfileForType(-3)->captureType, 0);
    EXPECT_TRUE(log.contains("There is no current capture preset of type 5; the nearest is used"));
}

TEST_F(CaptureProfileArchiverTest, ACurrentListOfTwoIsReplacedByTheDefaults) {
    {
        const auto archiver = start();
        // Otherwise a late write by this archiver could land on top of the two-entry list put in
        // place below.
        archiver->waitForPendingWrites();
    }
    const QList<CaptureProfileRef> two{CaptureProfile::profileWithCaptureType(0),
                                       CaptureProfile::profileWithCaptureType(1)};
    QVariantList values;
    for (const auto& p : two)
        values << Platform::toVariant(p);
    TestSupport::writeFile(currentPath(), Platform::KeyedArchiver::archivedData(values));
    const auto archiver = start();
    ASSERT_EQ(archiver->currentCaptureProfiles().size(), 3);
    // A new identifier shows that the whole list was replaced, not just filled up with the absent
    // third type.
    EXPECT_NE(archiver->currentCaptureProfiles()[0]->identifier, two[0]->identifier);
    EXPECT_EQ(archiver->currentCaptureProfiles()[2]->captureType, 2);
}

TEST_F(CaptureProfileArchiverTest, ADamagedListIsKeptAsideAndNeverWrittenOver) {
    {
        const auto archiver = start();
        archiver->waitForPendingWrites();
    }
    // The text starts like a binary property list but has no valid content after that, so the file
    // exists and still cannot be decoded.
    TestSupport::writeFile(savedPath(), "bplist00 damaged by a crash");
    TestSupport::LogCapture log;
    {
        const auto archiver = start();
        // Nothing of the list could be read: the built-in presets come back, as on a first run.
        EXPECT_EQ(names(archiver->captureProfiles()),
                  (QStringList{"Grab Text", "Panoramic Scrolling"}));
        // Saving after the failed read is the critical step: it writes under the original file
        // name, so the damaged bytes must have been moved aside by then.
        auto mine = CaptureProfile::profileWithCaptureType(1);
        mine->profileName = QStringLiteral("Mine");
        archiver->archiveCaptureProfile(mine);
        archiver->waitForPendingWrites();
    }
    QStringList aside =
        QDir(folder.path()).entryList({QStringLiteral("ArchivedCaptureProfiles.corrupt-*")});
    // The assertion guards aside[0] below, which needs an entry.
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(TestSupport::readFile(folder.file(aside[0])),
              QByteArray("bplist00 damaged by a crash"));
    EXPECT_TRUE(log.contains("kept aside as"));
    EXPECT_EQ(names(start()->captureProfiles()),
              (QStringList{"Mine", "Grab Text", "Panoramic Scrolling"}));
}

TEST_F(CaptureProfileArchiverTest, AThousandRapidSavesEndWithTheLastOnDiskAndInEveryRead) {
    const auto archiver = start();
    auto profile = archiver->currentCaptureProfileForType(1);
    for (int i = 1; i <= 1000; ++i) {
        profile->captureDelay = i;
        archiver->archiveCurrentCaptureProfile(*profile);
        // A read by type answers the latest change while its write may still be under way.
        if (i % 97 == 0) {
            // Checked at 97, 194 and so on up to 970, ten times in the run, without waiting for
            // writes.
            ASSERT_EQ(archiver->currentCaptureProfileForType(1)->captureDelay, i);
        }
        auto saved = CaptureProfile::profileWithCaptureType(0);
        // The fixed identifier makes every pass after the first replace the same entry, so the
        // list ends with this preset and the two built-in ones, not a thousand more.
        saved->identifier = QStringLiteral("the-one");
        saved->captureDelay = i;
        archiver->archiveCaptureProfile(saved);
    }
    archiver->waitForPendingWrites();
    const auto fresh = start();
    EXPECT_EQ(fresh->currentCaptureProfileForType(1)->captureDelay, 1000);
    ASSERT_FALSE(fresh->captureProfiles().isEmpty());
    EXPECT_EQ(fresh->captureProfiles()[0]->captureDelay, 1000);
    EXPECT_EQ(fresh->captureProfiles().size(), 3);
    // No temporary file of any write is left behind.
    EXPECT_EQ(folderEntries(),
              (QStringList{"ArchivedCaptureProfiles", "CurrentCaptureProfileArchive"}));
}

TEST_F(CaptureProfileArchiverTest, AFailedWriteLeavesThePreviousFile) {
    auto archiver = start();
    // The file must be complete before its bytes are taken for comparison, and the fault must not
    // hit the writes of the start itself.
    archiver->waitForPendingWrites();
    const QByteArray before = TestSupport::readFile(savedPath());
    Platform::FileFaults::inject(Platform::FileOperation::Write, ENOSPC, folder.path());
    TestSupport::LogCapture log;
    archiver->archiveCaptureProfile(CaptureProfile::profileWithCaptureType(2));
    archiver->waitForPendingWrites();
    EXPECT_EQ(TestSupport::readFile(savedPath()), before);
    EXPECT_TRUE(log.contains("could not be written"));
}

} // namespace
