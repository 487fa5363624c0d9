/*
 * Checks the property list that two applications share for library tags and application icons, and
 * the shared folders it lives in. Changes are queued: a test makes them, waits for the pending
 * updates and only then looks at the result, through the helper or straight from the file. The
 * other application is played by a file lock on the same path and by direct writes under it.
 * Nearly every test opens its own container scope first, so the paths lead to a separate place.
 * The lock wait and the flag for fitted icons live outside that scope and are reset by hand.
 */
#include "Common/VistrelCommon/Files/LibraryMetadataHelper.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Platform/Core/FileFaults.h"
#include "Platform/Core/FileLock.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/UserDefaults.h"
#include "SharedContainerScope.h"
#include "TestSupport/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <cerrno>
#include <future>

// One wait for the other process's lock, made shorter than a case holds it.
struct LibraryMetadataTestAccess {
    // The wait is static and outlives the test that shortens it, so that test has to put the
    // default back.
    static void setLockWait(std::chrono::milliseconds wait) {
        LibraryMetadataHelper::setLockWait(wait);
    }
};

namespace {

QString metadataPath() {
    return URLVistrelDirectories::vistrelLibraryMetadataURL();
}

// Goes round the helper to see what is really on disk. Contents that don't parse, or whose root
// isn't a dictionary, come back as an empty map.
QVariantMap storedFile() {
    const auto parsed = Platform::PropertyList::parse(TestSupport::readFile(metadataPath()));
    return parsed ? parsed->toMap() : QVariantMap();
}

// Sets the starting point of a test. No wait follows it at its callers, which rely on the tags
// being in the file when it returns.
void storeTags(const QStringList& tags) {
    LibraryMetadataHelper::saveLibraryMetadata(
        {{QLatin1String(LibraryMetadataHelper::kLibraryTagsKey), tags}});
}

// The list is taken by value, so sorting leaves the caller's order alone.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

QByteArray pngOfSize(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// Data that doesn't decode gives a null image and so an empty size, which no expected icon size
// matches.
QSize imageSize(const QVariant& data) {
    return QImage::fromData(data.toByteArray()).size();
}

} // namespace

// Asking for the group container or for the metadata path only builds a path. Asking for one of
// the folders inside creates it, together with the group folder above it, so the checks that
// nothing exists have to come first.
TEST(SharedFolders, AreMadeWhenAskedForAndNeverBefore) {
    SharedContainerScope container;
    const QString group = URLVistrelDirectories::vistrelSharedGroupContainerURL();
    EXPECT_EQ(group, URLVistrelDirectories::baseVistrelSharedGroupContainerURL() +
                         QStringLiteral("/Vistrel 2019"));
    EXPECT_TRUE(group.startsWith(container.dataHome()));
    EXPECT_FALSE(QFileInfo::exists(group));
    EXPECT_EQ(URLVistrelDirectories::vistrelLibraryMetadataURL(),
              group + QStringLiteral("/LibraryMetadata.plist"));
    EXPECT_FALSE(QFileInfo::exists(group));

    const struct {
        QString (*folder)();
        const char* name;
    } rows[] = {
        {URLVistrelDirectories::vistrelPendingCapturesURL, "PendingCaptures"},
        {URLVistrelDirectories::vistrelCaptureProfilesURL, "CaptureProfiles"},
        {URLVistrelDirectories::vistrelSharedTemporaryURL, "Temporary"},
    };
    for (const auto& row : rows) {
        const QString folder = row.folder();
        EXPECT_EQ(folder, group + QLatin1Char('/') + QLatin1String(row.name));
        EXPECT_TRUE(QFileInfo(folder).isDir()) << row.name;
    }
    // A name with a slash creates both levels in one call.
    const QString themes =
        URLVistrelDirectories::directoryInShareGroupContainerNamed(QStringLiteral("Themes/Own"));
    EXPECT_TRUE(QFileInfo(themes).isDir());
    EXPECT_TRUE(
        URLVistrelDirectories::URLToVistrelTestPNG().endsWith(QStringLiteral("/VistrelTest.png")));
}

TEST(LibraryMetadata, TagChangesKeepEachTagOnceExceptAReplacement) {
    SharedContainerScope container;
    EXPECT_TRUE(LibraryMetadataHelper::tagsArray().isEmpty());
    EXPECT_TRUE(LibraryMetadataHelper::libraryRootDictionary().isEmpty());

    const QString a = QStringLiteral("a"), b = QStringLiteral("b"), x = QStringLiteral("Ünï");
    // The changes are stored as functions because each row needs its own starting tags written
    // before its change runs.
    struct Row {
        const char* what;
        QStringList before;
        std::function<void()> change;
        QStringList after;
        // Set where the resulting order is part of the expectation; the other rows are compared
        // after sorting both sides.
        bool ordered;
    };
    const Row rows[] = {
        {"add over a stored tag",
         {b},
         [&] {
             // Adding "a" and "b" over a stored "b" leaves one of each. Every add or remove also
             // clears out older duplicates, even when it has nothing else to do: removing "a" from
             // b, b, x gives b, x.
             LibraryMetadataHelper::addTagsToArray({a, b});
         },
         {a, b},
         false},
        {"add nothing drops duplicates",
         {a, a, x},
         [] { LibraryMetadataHelper::addTagsToArray({}); },
         {a, x},
         false},
        {"remove every equal entry",
         {a, b, a},
         [&] { LibraryMetadataHelper::removeTagFromArray(a); },
         {b},
         true},
        {"remove a tag not stored",
         {b, b, x},
         [&] { LibraryMetadataHelper::removeTagFromArray(a); },
         {b, x},
         false},
        {"replace as given",
         {b},
         [&] {
             // A replacement is the exception: the list is stored as given, duplicates included.
             LibraryMetadataHelper::updateTagsArray({a, a});
         },
         {a, a},
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        storeTags(row.before);
        row.change();
        // Without this wait the tags could be read before the queued change reaches the file.
        LibraryMetadataHelper::waitForPendingUpdates();
        const QStringList tags = LibraryMetadataHelper::tagsArray();
        if (row.ordered)
            EXPECT_EQ(tags, row.after);
        else
            EXPECT_EQ(sorted(tags), sorted(row.after));
    }
}

// Each add reads the stored list and writes it back, so two that overlapped would lose a tag. The
// 200 names are all different, which means that dropping duplicates can't explain a smaller count.
TEST(LibraryMetadata, ChangesMadeTogetherInOneProcessAreAllKept) {
    SharedContainerScope container;
    constexpr int kCount = 200;
    for (int i = 0; i < kCount; ++i)
        LibraryMetadataHelper::addTagsToArray({QStringLiteral("tag-%1").arg(i)});
    LibraryMetadataHelper::waitForPendingUpdates();
    EXPECT_EQ(LibraryMetadataHelper::tagsArray().size(), kCount);
}

// The other application holds the lock past the wait (it may be stopped, or just slow on a
// busy machine): waiting for the changes, as a quit does, ends at the lock's deadline; the
// changes are kept, none dropped, and land in the order they were made with the next write,
// at the latest the next start's, while the other application's own changes stay.
TEST(LibraryMetadata, ChangesKeptFromALockHeldPastItsDeadlineLandInTheirOrderLater) {
    SharedContainerScope container;
    // Has to be stored before the lock is taken below, or this write would meet the lock too.
    storeTags({QStringLiteral("first")});
    // 50 milliseconds is far shorter than the lock is held below, so the queued changes are sure
    // to run into the deadline.
    LibraryMetadataTestAccess::setLockWait(std::chrono::milliseconds(50));
    TestSupport::LogCapture log;
    {
        Platform::FileLock otherProcess(metadataPath());
        ASSERT_TRUE(otherProcess.isLocked());
        // The order of these four matters: "a" is added and then removed, so replaying them the
        // other way round would leave it in the list.
        LibraryMetadataHelper::addTagsToArray({QStringLiteral("a")});
        LibraryMetadataHelper::removeTagFromArray(QStringLiteral("a"));
        LibraryMetadataHelper::addTagsToArray({QStringLiteral("b"), QStringLiteral("c")});
        LibraryMetadataHelper::removeTagFromArray(QStringLiteral("first"));
        // Waiting on a second thread lets the test notice after 30 seconds that the wait has not
        // come back.
        auto quit =
            std::async(std::launch::async, [] { LibraryMetadataHelper::waitForPendingUpdates(); });
        EXPECT_EQ(quit.wait_for(std::chrono::seconds(30)), std::future_status::ready)
            << "the wait outlasted the lock's deadline";
        EXPECT_TRUE(log.contains(QStringLiteral("kept for the next start")));
        // The other application writes meanwhile, under its lock.
        ASSERT_TRUE(Platform::FileSystem::writeFileAtomically(
            metadataPath(),
            Platform::PropertyList::serialize(
                QVariantMap{{QLatin1String(LibraryMetadataHelper::kLibraryTagsKey),
                             QStringList{QStringLiteral("first"), QStringLiteral("theirs")}}},
                Platform::PropertyListFormat::Xml)));
    }
    // Back to the default before the kept changes are replayed, and for the tests that follow.
    LibraryMetadataTestAccess::setLockWait(
        std::chrono::milliseconds(Platform::FileLock::kDefaultTimeoutMs));
    const QDir folder = QFileInfo(metadataPath()).absoluteDir();
    const QStringList keptFilter{QStringLiteral("LibraryMetadata.plist.kept-*")};
    // All four changes share one kept file, placed beside the metadata.
    EXPECT_EQ(folder.entryList(keptFilter, QDir::Files).size(), 1);
    // Reading shows only what the other application wrote; kept changes don't appear before they
    // are applied.
    EXPECT_EQ(LibraryMetadataHelper::tagsArray(),
              (QStringList{QStringLiteral("first"), QStringLiteral("theirs")}));

    // The next start.
    LibraryMetadataHelper::applyKeptChanges();
    // Replayed on first, theirs: "a" comes and goes, "b" and "c" are appended, "first" is removed,
    // which leaves theirs, b, c.
    LibraryMetadataHelper::waitForPendingUpdates();
    EXPECT_EQ(LibraryMetadataHelper::tagsArray(),
              (QStringList{QStringLiteral("theirs"), QStringLiteral("b"), QStringLiteral("c")}));
    // The kept file is gone after a successful replay, so the same changes can't be applied twice.
    EXPECT_TRUE(folder.entryList(keptFilter, QDir::Files).isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("took 4 changes kept earlier")));

    // Nothing kept: a start writes nothing.
    const QDateTime written = QFileInfo(metadataPath()).lastModified();
    // The modification time stands in for a write: an equal time means that the file was not
    // replaced.
    LibraryMetadataHelper::applyKeptChanges();
    LibraryMetadataHelper::waitForPendingUpdates();
    EXPECT_EQ(QFileInfo(metadataPath()).lastModified(), written);
}

TEST(LibraryMetadata, ADamagedFileReadsAsEmptyAndIsKeptAside) {
    struct Row {
        const char* what;
        QByteArray contents;
    };
    // The first two don't parse; the third is a valid property list whose root has the wrong type.
    // The length 10 is given because the first text starts with a zero byte, where a plain string
    // would end.
    const Row rows[] = {
        {"not a property list", QByteArray("\x00\x01garbage\xff", 10)},
        {"cut short", QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>"
                                 "libraryTags</key><array><string>a</string>")},
        {"an array at its root",
         Platform::PropertyList::serialize(QVariantList{QStringLiteral("a")},
                                           Platform::PropertyListFormat::Xml)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SharedContainerScope container;
        // An empty name asks for the group folder itself, which must exist before the damaged file
        // is written into it directly.
        URLVistrelDirectories::directoryInShareGroupContainerNamed(QString());
        TestSupport::writeFile(metadataPath(), row.contents);
        EXPECT_TRUE(LibraryMetadataHelper::libraryRootDictionary().isEmpty());
        EXPECT_TRUE(LibraryMetadataHelper::tagsArray().isEmpty());

        // Capturing starts after the two reads, so the message checked below comes from the
        // change: moving the file aside is part of writing.
        TestSupport::LogCapture log;
        LibraryMetadataHelper::addTagsToArray({QStringLiteral("new")});
        LibraryMetadataHelper::waitForPendingUpdates();
        EXPECT_EQ(LibraryMetadataHelper::tagsArray(), QStringList{QStringLiteral("new")});

        const QFileInfo file(metadataPath());
        const QStringList aside = file.absoluteDir().entryList(
            {QStringLiteral("LibraryMetadata.plist.corrupt-*")}, QDir::Files | QDir::Hidden);
        ASSERT_EQ(aside.size(), 1);
        // The damaged file is kept byte for byte, and the new one starts with just the added tag.
        EXPECT_EQ(TestSupport::readFile(file.absolutePath() + QLatin1Char('/') + aside.first()),
                  row.contents);
        EXPECT_TRUE(log.contains(QStringLiteral("moved it aside")));
    }
}

// A full disk makes the write fail. The earlier file must survive whole, which means that the new
// contents can't be written over it in place.
TEST(LibraryMetadata, AFailedSaveLeavesThePreviousFile) {
    SharedContainerScope container;
    storeTags({QStringLiteral("kept")});
    {
        Platform::ScopedFileFaults faults;
        Platform::FileFaults::inject(Platform::FileOperation::Write, ENOSPC);
        TestSupport::LogCapture log;
        LibraryMetadataHelper::addTagsToArray({QStringLiteral("lost")});
        // The wait belongs inside the fault scope: the write happens later than the call, and
        // after the scope it would succeed.
        LibraryMetadataHelper::waitForPendingUpdates();
        EXPECT_TRUE(log.contains(QStringLiteral("Could not save the library metadata")));
    }
    EXPECT_EQ(LibraryMetadataHelper::tagsArray(), QStringList{QStringLiteral("kept")});
}

TEST(LibraryMetadata, IconsAreFittedOnceAndNonImagesDropped) {
    // The flag that icons were fitted is kept in the application's own defaults, not in the shared
    // file, so a fresh container doesn't clear it.
    Platform::UserDefaults& own = Platform::UserDefaults::standardUserDefaults();
    const QString flag = QLatin1String(LibraryMetadataHelper::kHasShrunkImagesKey);
    const QString key = QLatin1String(LibraryMetadataHelper::kApplicationImageDictionaryKey);
    {
        // No file: nothing to fit, but the flag is set and the file made.
        SharedContainerScope container;
        own.removeObjectForKey(flag);
        // Reading the icons is what triggers the fitting; there is no separate call for it.
        EXPECT_TRUE(LibraryMetadataHelper::applicationImageDictionary().isEmpty());
        LibraryMetadataHelper::waitForPendingUpdates();
        EXPECT_TRUE(own.boolForKey(flag));
        EXPECT_EQ(storedFile(), (QVariantMap{{key, QVariantMap()}}));
    }
    SharedContainerScope container;
    own.removeObjectForKey(flag);
    LibraryMetadataHelper::updateApplicationImageDictionary({
        {QStringLiteral("Wide"), pngOfSize(64, 32)},
        {QStringLiteral("Small"), pngOfSize(8, 8)},
        {QStringLiteral("Broken"), QByteArray("not an image")},
    });
    // The raw icons must be on disk before the lock is taken, since the read below fits what is
    // stored there.
    LibraryMetadataHelper::waitForPendingUpdates();

    QVariantMap icons;
    {
        // The other application stores an icon while the fitted ones wait for the lock.
        Platform::FileLock otherProcess(metadataPath());
        // The read returns the fitted icons at once although the lock is held; only saving them
        // has to wait.
        icons = LibraryMetadataHelper::applicationImageDictionary();
        // The other application's write keeps the raw icons and adds its own, so the pending save
        // finds a file that changed after the icons were read.
        QVariantMap root = storedFile();
        QVariantMap stored = root.value(key).toMap();
        stored.insert(QStringLiteral("Other"), pngOfSize(64, 64));
        root.insert(key, stored);
        ASSERT_TRUE(Platform::FileSystem::writeFileAtomically(
            metadataPath(),
            Platform::PropertyList::serialize(root, Platform::PropertyListFormat::Xml)));
    }
    // "Broken" is dropped because it doesn't decode. The keys come sorted, as in any QVariantMap.
    EXPECT_EQ(icons.keys(), (QStringList{QStringLiteral("Small"), QStringLiteral("Wide")}));
    // Icons are fitted into 32 by 32 with their aspect kept: 64 by 32 is halved to 32 by 16, while
    // 8 by 8 is scaled up to the full square.
    EXPECT_EQ(imageSize(icons.value(QStringLiteral("Wide"))), QSize(32, 16));
    EXPECT_EQ(imageSize(icons.value(QStringLiteral("Small"))), QSize(32, 32));
    // Fitted icons are stored as TIFF, whose first four bytes depend on the byte order. The
    // explicit length keeps the zero byte in the comparison.
    EXPECT_TRUE(
        icons.value(QStringLiteral("Wide")).toByteArray().startsWith(QByteArray("II*\0", 4)) ||
        icons.value(QStringLiteral("Wide")).toByteArray().startsWith(QByteArray("MM\0*", 4)));
    LibraryMetadataHelper::waitForPendingUpdates();
    // The save merges into the current file instead of replacing the dictionary: "Other" survives
    // at its full 64 by 64, and the raw versions and "Broken" are gone.
    QVariantMap expected = icons;
    expected.insert(QStringLiteral("Other"), pngOfSize(64, 64));
    EXPECT_EQ(storedFile().value(key).toMap(), expected);

    // Once fitted, an icon added later is taken as it comes.
    LibraryMetadataHelper::updateApplicationImageDictionary(
        {{QStringLiteral("Large"), pngOfSize(64, 64)}});
    LibraryMetadataHelper::waitForPendingUpdates();
    // With the flag set, neither storing nor reading changes the size any more.
    EXPECT_EQ(imageSize(LibraryMetadataHelper::applicationImageDictionary().value(
                  QStringLiteral("Large"))),
              QSize(64, 64));
    // Cleared again so that a later test starts as if no icons had been fitted.
    own.removeObjectForKey(flag);
}
