/*
 * Drives StampImporter with real files in a temporary folder and checks what lands on disk, what
 * is reported as failed and which callbacks run. Packs are built entry by entry with writeZip, so
 * a test decides the names, kinds and order inside them. The first two tests hand the import
 * result to finishImport with Counting as the listener, since the import and its after-effects are
 * separate calls. The folder is then compared through tree or byte for byte.
 */
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Stamps/StampGalleryManager.h"
#include "QuorbitEditor/Stamps/StampImporter.h"
#include "QuorbitEditor/Stamps/tests/StampFixtures.h"
#include "TestSupport/OddFiles.h"
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

using namespace StampFixtures;

namespace {

// One member of a pack. Type defaults to a regular file, so a name and bytes are enough; contents
// are written only for AE_IFREG and link only for AE_IFLNK.
struct Entry {
    QByteArray name;
    QByteArray contents;
    int type = AE_IFREG;
    QByteArray link;
};

// Writes the entries in the order given and passes their names on unchanged, so "../x.png", an
// absolute path or the same name twice can all be put in a pack. The folder of path must exist
// already, because libarchive does not create it.
void writeZip(const QString& path, const std::vector<Entry>& entries) {
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_open_filename(a, QFile::encodeName(path).constData());
    for (const Entry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.constData());
        archive_entry_set_filetype(entry, static_cast<unsigned>(e.type));
        archive_entry_set_perm(entry, 0644);
        if (e.type == AE_IFLNK)
            archive_entry_set_symlink(entry, e.link.constData());
        // The size belongs to the entry's header, so it has to be set before archive_write_header.
        if (e.type == AE_IFREG)
            archive_entry_set_size(entry, e.contents.size());
        archive_write_header(a, entry);
        if (e.type == AE_IFREG && !e.contents.isEmpty())
            archive_write_data(a, e.contents.constData(), size_t(e.contents.size()));
        archive_entry_free(entry);
    }
    // Closing writes the zip's central directory, which can only follow the last entry.
    archive_write_close(a);
    archive_write_free(a);
}

// Gives the encoded bytes of a one-colour stamp for use as Entry contents. Comparisons further
// down call it again with the same colour and rely on getting identical bytes. The QFile is
// declared after the folder, so it closes before the folder is deleted.
QByteArray png(const QColor& colour) {
    QTemporaryDir dir;
    writePng(dir.filePath("x.png"), colour);
    QFile file(dir.filePath("x.png"));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Lists everything below the folder as relative paths, hidden and system entries included, so that
// leftovers of an import show up too. QDirIterator promises no order, hence the sort; it goes by
// character code, which puts "Pack" before "one.png" and "one (1).png" before "one.png".
QStringList tree(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QDir(folder).relativeFilePath(it.next()));
    out.sort();
    return out;
}

// Counts the three after-effects of an import: the switch, the hint and the notification. The
// lambdas capture this, so an instance must stay in place while its ending or its observer is in
// use.
struct Counting {
    int switches = 0, hints = 0, notices = 0;
    Platform::ObserverToken token;
    StampImporter::Ending ending() {
        return {[this] { ++switches; },
                [this] {
                    ++hints;
                    return false;
                }};
    }
    Counting() {
        token = Platform::NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(StampGalleryManager::kImportedNotification), nullptr,
            [this](const Platform::Notification&) { ++notices; });
    }
};

} // namespace

// The custom folder already has a one.png, so the incoming one must become "one (1).png" while
// two.png keeps its name. Three files go in with one call, and the switch, hint and notice are
// still expected once, not three times.
TEST(StampImport, TwoImagesAndAPackLandInTheCustomFolderWithOneHintAndATakenNameGetsAFreeOne) {
    QTemporaryDir dir;
    StampFolders folders{dir.filePath("app"), dir.filePath("group")};
    writePng(dir.filePath("in/one.png"), Qt::red);
    writePng(dir.filePath("in/two.png"), Qt::blue);
    writePng(folders.customStampsPath() + "/one.png", Qt::green);
    const QString pack = dir.filePath("in/pack.vistrelstamps");
    // Only "Pack/" has a folder entry. "Pack/en.stamps" has none, so the importer must create it
    // from the path of b.png.
    writeZip(pack, {{"Pack/", {}, AE_IFDIR},
                    {"Pack/a.png", png(Qt::red)},
                    {"Pack/en.stamps/b.png", png(Qt::blue)}});
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    // The standard defaults are shared by the whole process; a value left there would suppress the
    // hint counted below.
    defaults.removeObjectForKey(QString::fromLatin1(StampImporter::kDontShowHintKey));

    Counting counts;
    QStringList alerts;
    const auto result = StampImporter(folders).importStampListOfFileURLs(
        {dir.filePath("in/one.png"), dir.filePath("in/two.png"), pack});
    EXPECT_TRUE(result.failures.isEmpty()) << result.failures.join("\n").toStdString();
    StampImporter::finishImport(result, counts.ending(),
                                [&](const QString& m, const QString&) { alerts.append(m); });
    // Lets whatever was posted to the event loop arrive before the counters are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(tree(folders.customStampsPath()),
              QStringList({"Pack", "Pack/a.png", "Pack/en.stamps", "Pack/en.stamps/b.png",
                           "one (1).png", "one.png", "two.png"}));
    EXPECT_EQ(counts.switches, 1);
    EXPECT_EQ(counts.notices, 1);
    EXPECT_EQ(counts.hints, 1);
    EXPECT_TRUE(alerts.isEmpty());

    // The pack's folder is a category of the custom side.
    StampGalleryManager manager(folders);
    manager.setStampSubpath(QStringLiteral("/Stamps.localized/Custom.localized/Pack"));
    ASSERT_EQ(manager.currentFolderContents().size(), 2);

    // A second import asks again only when the hint was not turned off.
    defaults.setBool(true, QString::fromLatin1(StampImporter::kDontShowHintKey));
    // With the key set, switches goes from 1 to 2 while hints stays at 1: the setting silences the
    // hint and nothing else.
    StampImporter::finishImport(
        StampImporter(folders).importStampListOfFileURLs({dir.filePath("in/two.png")}),
        counts.ending(), {});
    QCoreApplication::processEvents();
    EXPECT_EQ(counts.hints, 1);
    EXPECT_EQ(counts.switches, 2);
    defaults.removeObjectForKey(QString::fromLatin1(StampImporter::kDontShowHintKey));
}

// The first three packs put a good ok.png ahead of the bad entry. An importer that unpacked
// straight into the custom folder would leave ok.png behind, and the comparison of the trees would
// show it.
TEST(StampImport, UnsafeOrDamagedPacksAreRefusedWholeWithOneAlertNamingThemAndNothingElseHappens) {
    QTemporaryDir dir;
    StampFolders folders{dir.filePath("app"), dir.filePath("group")};
    QDir().mkpath(folders.customStampsPath());
    writePng(folders.customStampsPath() + "/kept.png", Qt::green);
    const QByteArray good = png(Qt::red);
    struct Case {
        const char* name;
        std::vector<Entry> entries;
    };
    // In the link pack no name is odd by itself: "out" is a link to /tmp, and "out/through.png"
    // leaves the folder only if that link was created first.
    const Case cases[] = {
        {"dotdot.vistrelstamps", {{"ok.png", good}, {"../x.png", good}}},
        {"absolute.vistrelstamps", {{"ok.png", good}, {"/tmp/abs.png", good}}},
        {"link.vistrelstamps",
         {{"ok.png", good}, {"out", {}, AE_IFLNK, QByteArray("/tmp")}, {"out/through.png", good}}},
    };
    QStringList packs;
    for (const Case& c : cases) {
        packs.append(dir.filePath(QString::fromLatin1(c.name)));
        writeZip(packs.last(), c.entries);
    }
    // Starts with the signature of a zip entry but has no valid archive behind it, so a look at
    // the first bytes alone would accept it.
    packs.append(dir.filePath("damaged.vistrelstamps"));
    writeFile(packs.last(), "PK\x03\x04 this is not really a zip");
    packs.append(dir.filePath("notes.txt"));
    writeFile(packs.last(), "text");

    const QStringList before = tree(folders.customStampsPath());
    Counting counts;
    QString details;
    const auto result = StampImporter(folders).importStampListOfFileURLs(packs);
    // The callback assigns instead of appending, so a second alert would overwrite the first.
    // Finding every file name in details below therefore also shows that one alert named them all.
    StampImporter::finishImport(result, counts.ending(),
                                [&](const QString&, const QString& d) { details = d; });
    QCoreApplication::processEvents();
    EXPECT_EQ(result.imported, 0);
    EXPECT_EQ(tree(folders.customStampsPath()), before);
    // This is where "../x.png" would land when followed from the custom folder, one level above
    // what tree lists.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("group/Stamps.localized/x.png")));
    for (const QString& pack : packs)
        EXPECT_TRUE(details.contains(QFileInfo(pack).fileName())) << pack.toStdString();
    EXPECT_EQ(counts.switches + counts.notices + counts.hints, 0);
}

// A pack never takes the place of a stamp the user has: its entries take free names beside
// them, its folders merge into the user's folders of their names, and a second import of the
// same pack lands again beside the first.
TEST(StampImport, APackNeverReplacesTheUsersStampsAndTakesFreeNames) {
    QTemporaryDir dir;
    StampFolders folders{dir.filePath("app"), dir.filePath("group")};
    const QString custom = folders.customStampsPath();
    // Sets up three clashes: a file against a file at the top, a file against a file inside a
    // folder that merges, and a file named Flat where the pack needs a folder.
    writePng(custom + "/logo.png", Qt::green);
    writePng(custom + "/Pack/mine.png", Qt::green);
    writeFile(custom + "/Flat", "a file where the pack has a folder");
    const QString pack = dir.filePath("in/pack.vistrelstamps");
    // Nothing has created "in" yet in this test, and writeZip needs it.
    QDir().mkpath(dir.filePath("in"));
    writeZip(pack, {{"logo.png", png(Qt::red)},
                    {"Pack/mine.png", png(Qt::blue)},
                    {"Pack/new.png", png(Qt::blue)},
                    {"Flat/inside.png", png(Qt::red)}});
    const QByteArray usersLogo = TestSupport::readFile(custom + "/logo.png");
    const QByteArray usersMine = TestSupport::readFile(custom + "/Pack/mine.png");

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const auto result = StampImporter(folders).importStampListOfFileURLs({pack});
        EXPECT_TRUE(result.failures.isEmpty()) << result.failures.join("\n").toStdString();
        // Five matches the new paths of a round: a logo, a mine, a new, the folder made in place
        // of Flat and the inside.png in it. Pack exists already and is not counted.
        EXPECT_EQ(result.imported, 5);
    }
    EXPECT_EQ(TestSupport::readFile(custom + "/logo.png"), usersLogo);
    EXPECT_EQ(TestSupport::readFile(custom + "/Pack/mine.png"), usersMine);
    EXPECT_EQ(TestSupport::readFile(custom + "/Flat"),
              QByteArray("a file where the pack has a folder"));
    // The "(1)" copies of logo and mine come from the first round. new.png was free then, so its
    // "(1)" appears only in the second.
    EXPECT_EQ(TestSupport::readFile(custom + "/logo (1).png"), png(Qt::red));
    EXPECT_EQ(TestSupport::readFile(custom + "/Pack/mine (1).png"), png(Qt::blue));
    // Four paths were there before and two rounds add five each, which makes the 14 listed.
    EXPECT_EQ(tree(custom),
              QStringList({"Flat", "Flat (1)", "Flat (1)/inside.png", "Flat (2)",
                           "Flat (2)/inside.png", "Pack", "Pack/mine (1).png", "Pack/mine (2).png",
                           "Pack/mine.png", "Pack/new (1).png", "Pack/new.png", "logo (1).png",
                           "logo (2).png", "logo.png"}));
    // Nothing of the unpacking is left beside the stamps.
    EXPECT_EQ(
        QDir(folders.customBase).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList({"Stamps.localized"}));
}

// Packs that cannot be taken whole (two entries of one name, a FIFO, a device, a folder)
// are refused with the reason, without waiting on them and without touching the stamps.
TEST(StampImport, APackThatCannotBeTakenWholeIsRefusedWithoutWaitingOnIt) {
    QTemporaryDir dir;
    StampFolders folders{dir.filePath("app"), dir.filePath("group")};
    const QString custom = folders.customStampsPath();
    writePng(custom + "/dup.png", Qt::green);
    const QString twice = dir.filePath("twice.vistrelstamps");
    // The name is also taken in the custom folder, yet finding a free name must not hide that the
    // pack repeats itself.
    writeZip(twice, {{"dup.png", png(Qt::red)}, {"dup.png", png(Qt::blue)}});
    QStringList packs{twice};
    TestSupport::OddFiles odd(dir.path(), QStringLiteral("odd.vistrelstamps"), 1 << 20);
    for (const auto& file : odd.files())
        packs.append(file.path);
    const QStringList before = tree(custom);
    const auto result = StampImporter(folders).importStampListOfFileURLs(packs);
    EXPECT_EQ(result.imported, 0);
    // One failure is expected per pack, in particular for the first. This is an ASSERT because
    // first() below needs a list that is not empty.
    ASSERT_EQ(result.failures.size(), packs.size()) << result.failures.join("\n").toStdString();
    EXPECT_TRUE(result.failures.first().contains("holds it twice"))
        << result.failures.first().toStdString();
    EXPECT_EQ(tree(custom), before);
    // Opening a FIFO for reading normally blocks until a writer opens it, so an import that opened
    // it plainly would hang here.
    EXPECT_FALSE(odd.fifoWasReleased()) << "the import waited in the FIFO";
}
