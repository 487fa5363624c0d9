/*
 * Checks that a value attached to a file can be read back whether it sits in a real extended
 * attribute or in the fallback store used when the file system refuses it. Setters report the
 * place through Placement, while readers look in both, so callers need not know which one holds a
 * value. Injected file faults provoke refusals and missing birth times on demand, and
 * rawAttribute() looks past the class at what the kernel holds. Copies, moves, atomic saves and
 * removals through FileSystem are held to the same rule: values follow their file and never pass
 * to a stranger.
 */
#include "Platform/Core/ExtendedAttributes.h"
#include "Platform/Core/FileFaults.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/PropertyList.h"
#include "TestSupport/TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <sys/xattr.h>

using Platform::ExtendedAttributes;
using Placement = Platform::ExtendedAttributes::Placement;

namespace {

const QString kName = QStringLiteral("com.Vistrel.metaData.applicationName");

// Asks the kernel directly, so the name must carry its "user." prefix. An absent attribute and an
// empty one both come back as an empty array. The 128 KiB buffer exceeds the 64 KiB limit of the
// kernel, so a value never fails for lack of room.
QByteArray rawAttribute(const QString& path, const QByteArray& name) {
    QByteArray buffer(128 * 1024, '\0');
    const ssize_t got = ::getxattr(QFile::encodeName(path).constData(), name.constData(),
                                   buffer.data(), static_cast<size_t>(buffer.size()));
    return got < 0 ? QByteArray() : buffer.left(got);
}

} // namespace

TEST(ExtendedAttributes, TextsAreStoredAsUtf8UnderTheUserNamespace) {
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file(QStringLiteral("capture.png"));
    TestSupport::writeFile(path, "png");
    // Holds characters of two and three UTF-8 bytes, so storing it in a local 8-bit encoding would
    // show in the raw comparison.
    const QString text = QStringLiteral("Grüße – 截图");
    EXPECT_EQ(ExtendedAttributes::setString(path, kName, text), Placement::File);
    EXPECT_EQ(rawAttribute(path, "user." + kName.toUtf8()), text.toUtf8());
    EXPECT_EQ(ExtendedAttributes::string(path, kName), text);
    // Names come back without the "user." prefix, in the form the setters take.
    EXPECT_EQ(ExtendedAttributes::names(path), QStringList{kName});

    EXPECT_EQ(ExtendedAttributes::setString(path, kName, QString()), Placement::File);
    // An empty text is a stored value: the result holds an empty string, while a name that was
    // never set, or a file that does not exist, gives no value at all.
    EXPECT_EQ(ExtendedAttributes::string(path, kName), QString());
    EXPECT_FALSE(ExtendedAttributes::string(path, QStringLiteral("absent")).has_value());
    EXPECT_FALSE(ExtendedAttributes::string(folder.file(QStringLiteral("none")), kName));

    // The bytes 0xff and 0xfe occur in no valid UTF-8. Storing them works, since values are plain
    // bytes, but reading them as text must give nothing rather than replacement characters.
    ASSERT_EQ(ExtendedAttributes::setValue(path, kName, QByteArray("\xff\xfe bad", 6)),
              Placement::File);
    EXPECT_FALSE(ExtendedAttributes::string(path, kName).has_value());
    EXPECT_TRUE(ExtendedAttributes::removeValue(path, kName));
    EXPECT_FALSE(ExtendedAttributes::value(path, kName).has_value());
}

TEST(ExtendedAttributes, ValuesTheFileSystemRefusesGoToTheFallbackStore) {
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file(QStringLiteral("big.vistproj"));
    TestSupport::writeFile(path, "project");
    // Above the kernel's 64 KiB limit for any file system.
    const QByteArray big(100 * 1024, 'm');
    Platform::Error error;
    // Puts a small value on the file first, so that the big one has an older value to displace.
    EXPECT_EQ(ExtendedAttributes::setValue(path, kName, QByteArray("small")), Placement::File);
    EXPECT_EQ(ExtendedAttributes::setValue(path, kName, big, &error), Placement::FallbackStore)
        << error.description().toStdString();
    EXPECT_EQ(ExtendedAttributes::value(path, kName), big);
    // The older small value on the file would otherwise be found first.
    EXPECT_TRUE(rawAttribute(path, "user." + kName.toUtf8()).isEmpty());
    // Listed once: a name is not repeated because its value has moved from the file to the store.
    EXPECT_EQ(ExtendedAttributes::names(path), QStringList{kName});

    // A value that fits again goes back on the file and leaves the fallback.
    EXPECT_EQ(ExtendedAttributes::setValue(path, kName, QByteArray("fits")), Placement::File);
    // The big value must not win over the newer one; a copy left behind in the store would be out
    // of date.
    EXPECT_EQ(ExtendedAttributes::value(path, kName), QByteArray("fits"));
    EXPECT_TRUE(ExtendedAttributes::removeValue(path, kName));
    EXPECT_FALSE(ExtendedAttributes::value(path, kName).has_value());
}

TEST(ExtendedAttributes, EveryRefusalOfTheFileSystemIsCaught) {
    // Each round has its own folder, file and fault scope, so one error code cannot leave an
    // attribute or an injected fault to the next.
    for (const int refusal : {ENOTSUP, ENOSPC, E2BIG, ERANGE}) {
        TestSupport::TemporaryFolder folder;
        const QString path = folder.file(QStringLiteral("f.gif"));
        TestSupport::writeFile(path, "gif");
        Platform::ScopedFileFaults faults;
        // Limited to this folder; file operations elsewhere, such as writing the fallback store,
        // are not meant to be hit.
        Platform::FileFaults::inject(Platform::FileOperation::SetAttribute, refusal, folder.path());
        EXPECT_EQ(ExtendedAttributes::setString(path, QStringLiteral("com.Vistrel.isAnimatedGIF"),
                                                QStringLiteral("YES")),
                  Placement::FallbackStore)
            << refusal;
        // Reading needs no hint about the place: the value is found although the file itself
        // carries no attribute.
        EXPECT_EQ(ExtendedAttributes::string(path, QStringLiteral("com.Vistrel.isAnimatedGIF")),
                  QStringLiteral("YES"));
    }
    // Other failures are errors, not fallbacks.
    TestSupport::TemporaryFolder folder;
    Platform::Error error;
    // The file does not exist, so there is nothing a fallback entry could belong to. The call
    // fails and hands on the errno value, here ENOENT.
    EXPECT_FALSE(ExtendedAttributes::setString(folder.file(QStringLiteral("missing")), kName,
                                               QStringLiteral("x"), &error));
    EXPECT_EQ(error.code, ENOENT);
}

TEST(ExtendedAttributes, CopyingAndMovingThroughThePlatformKeepsThem) {
    TestSupport::TemporaryFolder folder;
    const QString original = folder.file(QStringLiteral("a.vistproj"));
    TestSupport::writeFile(original, "data");
    // 80 KiB is above the 64 KiB limit, so the original has one value on the file and one in the
    // store, and a copy has to bring both.
    const QByteArray big(80 * 1024, 'x');
    ASSERT_TRUE(ExtendedAttributes::setString(original, kName, QStringLiteral("Finder")));
    ASSERT_EQ(ExtendedAttributes::setValue(original, QStringLiteral("big"), big),
              Placement::FallbackStore);

    const QString copy = folder.file(QStringLiteral("copy.vistproj"));
    Platform::Error error;
    ASSERT_TRUE(Platform::FileSystem::copyFile(original, copy, &error))
        << error.description().toStdString();
    EXPECT_EQ(TestSupport::readFile(copy), QByteArray("data"));
    EXPECT_EQ(ExtendedAttributes::string(copy, kName), QStringLiteral("Finder"));
    EXPECT_EQ(ExtendedAttributes::value(copy, QStringLiteral("big")), big);

    const QString moved = folder.file(QStringLiteral("moved.vistproj"));
    // Moves the copy rather than the original, so the store entry made by copying has to be found
    // again under a second path.
    ASSERT_TRUE(Platform::FileSystem::moveFile(copy, moved, &error));
    EXPECT_EQ(ExtendedAttributes::value(moved, QStringLiteral("big")), big);
    EXPECT_EQ(ExtendedAttributes::string(moved, kName), QStringLiteral("Finder"));

    // A removed file takes its fallback entries with it; a new file is not mistaken for it.
    ASSERT_TRUE(Platform::FileSystem::removeFile(moved));
    TestSupport::writeFile(moved, "new");
    EXPECT_FALSE(ExtendedAttributes::value(moved, QStringLiteral("big")).has_value());
}

// Every save writes a new inode and renames it over the old file; capture metadata and the
// language code live in attributes and must come along, from the file and from the store.
TEST(ExtendedAttributes, AtomicWritesKeepEveryAttribute) {
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file(QStringLiteral("capture.vistproj"));
    TestSupport::writeFile(path, "first");
    const QString language = QStringLiteral("com.Vistrel.languageCode");
    const QByteArray big(100 * 1024, 'm'); // above the kernel's limit: in the fallback store
    ASSERT_EQ(ExtendedAttributes::setString(path, language, QStringLiteral("de")), Placement::File);
    ASSERT_EQ(ExtendedAttributes::setValue(path, kName, big), Placement::FallbackStore);

    // Two saves in a row: the second starts from the file the first put in place, so it fails if
    // the first carried over values that cannot be carried again.
    for (const char* contents : {"second", "third"}) {
        Platform::Error error;
        ASSERT_TRUE(Platform::FileSystem::writeFileAtomically(path, contents, &error))
            << error.description().toStdString();
        EXPECT_EQ(TestSupport::readFile(path), QByteArray(contents));
        EXPECT_EQ(ExtendedAttributes::string(path, language), QStringLiteral("de"));
        // Looks at the file itself: a value that fits must still be a real attribute after the
        // save, not merely readable through the store.
        EXPECT_EQ(rawAttribute(path, "user." + language.toUtf8()), QByteArray("de"));
        EXPECT_EQ(ExtendedAttributes::value(path, kName), big);
        EXPECT_EQ(ExtendedAttributes::names(path), (QStringList{language, kName}));
    }
    // A new file starts with none.
    const QString fresh = folder.file(QStringLiteral("fresh.vistproj"));
    ASSERT_TRUE(Platform::FileSystem::writeFileAtomically(fresh, "new"));
    EXPECT_TRUE(ExtendedAttributes::names(fresh).isEmpty());
}

// Without a birth time, device and inode alone would let a later file that reuses the inode
// inherit the old file's values: the stored path must match too, and entries that can no
// longer be found are dropped from the store.
TEST(ExtendedAttributes, WithoutBirthTimesTheFallbackStoreChecksThePath) {
    TestSupport::TemporaryFolder folder;
    Platform::ScopedFileFaults faults;
    // Set before the value is stored, so the entry is recorded without a birth time and has to be
    // matched by path as well.
    Platform::FileFaults::inject(Platform::FileOperation::BirthTime, EOPNOTSUPP, folder.path());
    const QString path = folder.file(QStringLiteral("old.png"));
    TestSupport::writeFile(path, "png");
    const QByteArray big(100 * 1024, 'm');
    ASSERT_EQ(ExtendedAttributes::setValue(path, kName, big), Placement::FallbackStore);
    EXPECT_EQ(ExtendedAttributes::value(path, kName), big);

    // The same inode under another name stands for a file that reused it.
    const QString other = folder.file(QStringLiteral("other.png"));
    // Calls rename directly because FileSystem::moveFile would bring the entries along. The inode
    // stays and only the path changes, which is how a reused inode looks to the store.
    ASSERT_EQ(::rename(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()),
              0);
    EXPECT_FALSE(ExtendedAttributes::value(other, kName).has_value());
    EXPECT_TRUE(ExtendedAttributes::names(other).isEmpty());

    // Writing the store for another file drops the entry nobody can find any more.
    const QString next = folder.file(QStringLiteral("next.png"));
    TestSupport::writeFile(next, "png");
    // This write has to reach the store, because the clean-up checked below takes place when the
    // store is written.
    ASSERT_EQ(ExtendedAttributes::setValue(next, kName, big), Placement::FallbackStore);
    // Reads the store's own file, since the class no longer reports the old entry whether or not
    // it is still kept there.
    const auto store = Platform::PropertyList::parse(
        TestSupport::readFile(ExtendedAttributes::fallbackStorePath()));
    ASSERT_TRUE(store);
    // Counts the entries whose path lies in this folder, each comparison adding 0 or 1. The store
    // may hold entries of other files, so its total size would prove nothing.
    int entriesHere = 0;
    for (const QVariant& entry : store->toMap())
        entriesHere += entry.toMap()
                           .value(QStringLiteral("path"))
                           .toString()
                           .startsWith(QFileInfo(folder.path()).canonicalFilePath());
    // One entry is left, that of next.png; 2 would mean the entry recorded for old.png had stayed.
    EXPECT_EQ(entriesHere, 1);
    EXPECT_EQ(ExtendedAttributes::value(next, kName), big);
}

TEST(ExtendedAttributes, AllValuesInOnePassAreWhatEachReadGives) {
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file(QStringLiteral("shot.png"));
    TestSupport::writeFile(path, "png");
    // A file without attributes and a file that does not exist both give an empty map, so a caller
    // cannot tell them apart by it.
    EXPECT_TRUE(ExtendedAttributes::values(path).isEmpty());
    EXPECT_TRUE(ExtendedAttributes::values(folder.file(QStringLiteral("none"))).isEmpty());
    ASSERT_TRUE(ExtendedAttributes::setString(path, QStringLiteral("xdg.tags"),
                                              QStringLiteral("Sea,Receipts")));
    // An empty value still counts as present: it has to appear in the map under its name and is
    // one of the four expected below.
    ASSERT_TRUE(ExtendedAttributes::setValue(path, QStringLiteral("empty"), QByteArray()));
    ASSERT_TRUE(ExtendedAttributes::setValue(path, QStringLiteral("long"), QByteArray(2000, 'l')));
    // Too big for the file: kept in the fallback store, and found there too.
    ASSERT_EQ(ExtendedAttributes::setValue(path, kName, QByteArray(100 * 1024, 'm')),
              Placement::FallbackStore);
    QMap<QString, QByteArray> expected;
    // Builds the expected map from single reads. A name that is listed but cannot be read gets the
    // bytes "absent", which then differ from what values() returns.
    for (const QString& name : ExtendedAttributes::names(path))
        expected.insert(name, ExtendedAttributes::value(path, name).value_or("absent"));
    // Three values on the file and one in the store. Without this count, names() and values()
    // could both miss the same one and still agree.
    EXPECT_EQ(expected.size(), 4);
    EXPECT_EQ(ExtendedAttributes::values(path), expected);
    // Bytes taken from the map become text by the same rule as string(): valid UTF-8 decodes,
    // anything else gives no value.
    EXPECT_EQ(ExtendedAttributes::decodeString(
                  ExtendedAttributes::values(path).value(QStringLiteral("xdg.tags"))),
              QStringLiteral("Sea,Receipts"));
    EXPECT_FALSE(ExtendedAttributes::decodeString(QByteArray("\xff\xfe", 2)).has_value());
    // This value is in the store, not on the file, and the removal has to reach it there.
    EXPECT_TRUE(ExtendedAttributes::removeValue(path, kName));
}
