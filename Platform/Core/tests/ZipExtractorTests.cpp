/*
 * Builds zips with libarchive, unpacks them with `ZipExtractor::extract` and checks the error code
 * and what is on disk afterwards. `writeZip` turns a list of `Entry` values into an archive; what
 * libarchive's writer would not produce, such as a device or a false size, is patched into the
 * finished bytes by `patchCentralDirectory` and `understated`. A refused archive must leave the
 * disk as it was, so the failing cases often put a good entry before the bad one.
 * `everythingUnder` supplies the listing for that.
 */
#include "Platform/Core/Limits.h"
#include "Platform/Core/ZipExtractor.h"
#include "TestSupport/OddFiles.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

using Platform::ZipExtractor;

namespace {

// The tests fill this by position and leave out the tail, so the order of the fields matters:
// `{"a.txt", "x"}` is a regular file with no link and no patch.
struct Entry {
    QByteArray name;
    QByteArray contents;
    int type = AE_IFREG;
    QByteArray link; // symlink target
    // The Unix file type to put into the central directory afterwards, for the types the
    // writer itself will not store (devices).
    unsigned patchedType = 0;
};

// Sets the Unix mode of every central-directory record of `name` to `type` | 0644.
void patchCentralDirectory(QByteArray& zip, const QByteArray& name, unsigned type) {
    // The search goes by signature, not by walking the directory; the name check below picks out
    // the records that count.
    for (qsizetype at = zip.indexOf("PK\x01\x02"); at >= 0;
         at = zip.indexOf("PK\x01\x02", at + 4)) {
        // Zip numbers are little-endian. The cast to quint8 keeps a byte of 0x80 or more from
        // being sign-extended; the bytes 08 00 give 8, the length of `Pack/tty`.
        const auto u16 = [&](qsizetype offset) {
            return static_cast<quint16>(static_cast<quint8>(zip[at + offset]) |
                                        static_cast<quint8>(zip[at + offset + 1]) << 8);
        };
        // The name follows the 46 fixed bytes of the record, and its length stands at offset 28.
        // The whole name is compared, so a longer name with the same beginning does not match.
        if (zip.mid(at + 46, u16(28)) != name)
            continue;
        // The Unix mode sits in the upper half of the external attributes. For AE_IFCHR, 020000 |
        // 0644 is 0x21A4, shifted 0x21A40000, and stored as the bytes 00 00 A4 21.
        const quint32 attributes = static_cast<quint32>(type | 0644) << 16;
        for (int i = 0; i < 4; ++i)
            zip[at + 38 + i] = static_cast<char>((attributes >> (8 * i)) & 0xff);
        zip[at + 5] = 3; // made on Unix
    }
}

// Writes a zip of the entries; false when libarchive's writer will not store one of them.
bool writeZip(const QString& path, const std::vector<Entry>& entries) {
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    // Once `ok` is false no further entry is written, but the archive is still closed and freed
    // below.
    bool ok = archive_write_open_filename(a, QFile::encodeName(path).constData()) == ARCHIVE_OK;
    for (const Entry& e : entries) {
        if (!ok)
            break;
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.constData());
        archive_entry_set_filetype(entry, static_cast<unsigned>(e.type));
        archive_entry_set_perm(entry, 0644);
        if (e.type == AE_IFLNK)
            archive_entry_set_symlink(entry, e.link.constData());
        // The size has to be set before the header is written, as the header carries it.
        if (e.type == AE_IFREG)
            archive_entry_set_size(entry, e.contents.size());
        ok = archive_write_header(a, entry) == ARCHIVE_OK;
        // Folders, links and empty files have no data to write, so for them the header alone
        // decides `ok`.
        if (ok && e.type == AE_IFREG && !e.contents.isEmpty())
            ok = archive_write_data(a, e.contents.constData(),
                                    static_cast<size_t>(e.contents.size())) == e.contents.size();
        archive_entry_free(entry);
    }
    // Closing writes the central directory, so the file can be read back and patched only after
    // this.
    archive_write_close(a);
    archive_write_free(a);
    QByteArray bytes = TestSupport::readFile(path);
    for (const Entry& e : entries) {
        if (e.patchedType)
            patchCentralDirectory(bytes, e.name, e.patchedType);
    }
    // Patching overwrites bytes in place and never changes the length, so the offsets inside the
    // archive stay right. Without a patched entry the same bytes are written back.
    TestSupport::writeFile(path, bytes);
    return ok;
}

// Paths are relative to `folder` and sorted, since the iterator promises no order. Links are
// listed but not entered, and a folder that does not exist gives an empty list.
QStringList everythingUnder(const QString& folder) {
    QStringList result;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        result.append(QDir(folder).relativeFilePath(it.next()));
    result.sort();
    return result;
}

} // namespace

TEST(ZipExtractor, UnpacksFilesAndFolders) {
    TestSupport::TemporaryFolder folder;
    const QString zip = folder.file(QStringLiteral("stamps.vistrelstamps"));
    // `Pack/Images/` has no entry of its own, so the extractor must make it for `star.png`.
    // `./top.txt` must land as plain `top.txt`.
    ASSERT_TRUE(writeZip(zip, {{"Pack/", {}, AE_IFDIR},
                               {"Pack/Info.plist", "<plist/>"},
                               {"Pack/Images/star.png", "png bytes"},
                               {"./top.txt", "top"}}));
    const QString target = folder.file(QStringLiteral("out"));
    Platform::Error error;
    QStringList written;
    ASSERT_TRUE(ZipExtractor::extract(zip, target, &error, &written))
        << error.description().toStdString();
    EXPECT_EQ(TestSupport::readFile(target + QStringLiteral("/Pack/Images/star.png")),
              QByteArray("png bytes"));
    EXPECT_EQ(TestSupport::readFile(target + QStringLiteral("/top.txt")), QByteArray("top"));
    EXPECT_EQ(everythingUnder(target),
              (QStringList{QStringLiteral("Pack"), QStringLiteral("Pack/Images"),
                           QStringLiteral("Pack/Images/star.png"),
                           QStringLiteral("Pack/Info.plist"), QStringLiteral("top.txt")}));
    // As many as the paths found on disk, so the folder that had no entry is counted too.
    EXPECT_EQ(written.size(), 5);
}

TEST(ZipExtractor, RefusesEntriesThatLeaveTheTargetAndWritesNothing) {
    TestSupport::TemporaryFolder folder;
    // Lies in another temporary folder than the one each case unpacks in, so it needs its own
    // check at the end of the loop.
    const QByteArray outside = QFile::encodeName(folder.file(QStringLiteral("outside-evil")));
    struct Case {
        const char* what;
        Entry hostile;
    };
    // `Pack/../../evil` goes into Pack, back out, and then one level above the target. The device
    // is stored as a regular file and gets its type by patching.
    const Case cases[] = {
        {"dot-dot", {"../evil", "evil"}},
        {"dot-dot inside", {"Pack/../../evil", "evil"}},
        {"absolute", {outside, "evil"}},
        {"symbolic link", {"Pack/link", {}, AE_IFLNK, "/etc/passwd"}},
        {"device", {"Pack/tty", "x", AE_IFREG, {}, AE_IFCHR}},
        // The second would take the first one's place unseen.
        {"a path twice", {"Pack/ok.txt", "second"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::TemporaryFolder work;
        const QString zip = work.file(QStringLiteral("pack.zip"));
        // A good entry first: it must not be left behind either.
        if (!writeZip(zip, {{"Pack/ok.txt", "fine"}, c.hostile})) {
            // Fails the test but goes on, so the remaining cases still run.
            ADD_FAILURE() << "libarchive could not write the case";
            continue;
        }
        const QString target = work.file(QStringLiteral("target"));
        Platform::Error error;
        EXPECT_FALSE(ZipExtractor::extract(zip, target, &error));
        EXPECT_EQ(error.domain, QLatin1String(ZipExtractor::kErrorDomain));
        EXPECT_EQ(error.code, ZipExtractor::UnsafeEntry) << error.message.toStdString();
        EXPECT_TRUE(error.message.startsWith(QStringLiteral("The archive entry \"")))
            << error.message.toStdString();
        // `../evil` would land beside the target, inside `work`, so this listing would show it. It
        // also shows that not even the target folder stays behind.
        EXPECT_EQ(everythingUnder(work.path()), QStringList{QStringLiteral("pack.zip")});
        EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(outside)));
    }
}

TEST(ZipExtractor, NeverWritesThroughALinkAlreadyInTheTarget) {
    TestSupport::TemporaryFolder folder;
    const QString target = folder.file(QStringLiteral("target"));
    const QString elsewhere = folder.file(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // `Pack` in the target is a link to `elsewhere`, so an ordinary open of `Pack/evil` would
    // create the file there.
    ASSERT_TRUE(QFile::link(elsewhere, target + QStringLiteral("/Pack")));
    TestSupport::writeFile(target + QStringLiteral("/existing.txt"), "mine");
    const QString zip = folder.file(QStringLiteral("pack.zip"));
    // `first.txt` comes first so that the run has something to take back when the second entry
    // fails.
    ASSERT_TRUE(writeZip(zip, {{"first.txt", "first"}, {"Pack/evil", "evil"}}));
    Platform::Error error;
    EXPECT_FALSE(ZipExtractor::extract(zip, target, &error));
    // Not UnsafeEntry: the name `Pack/evil` is harmless in itself, and only the state of the
    // target makes it fail.
    EXPECT_EQ(error.code, ZipExtractor::WriteFailed);
    // Looked at separately, because the listing of the target does not go through the link.
    EXPECT_TRUE(everythingUnder(elsewhere).isEmpty());
    // What the failed run had created is gone again; what was there stays.
    EXPECT_EQ(everythingUnder(target),
              (QStringList{QStringLiteral("Pack"), QStringLiteral("existing.txt")}));
}

TEST(ZipExtractor, ASecondImportReplacesFilesAndLinksWithoutFollowingThem) {
    TestSupport::TemporaryFolder folder;
    const QString target = folder.file(QStringLiteral("target"));
    const QString zip = folder.file(QStringLiteral("pack.zip"));
    ASSERT_TRUE(writeZip(zip, {{"Pack/Info.plist", "<plist/>"}, {"Pack/star.png", "new"}}));
    Platform::Error error;
    ASSERT_TRUE(ZipExtractor::extract(zip, target, &error)) << error.description().toStdString();
    // The user's copy changed, and a link now stands where a file was.
    TestSupport::writeFile(target + QStringLiteral("/Pack/star.png"), "edited");
    const QString victim = folder.file(QStringLiteral("victim.txt"));
    TestSupport::writeFile(victim, "not yours");
    ASSERT_TRUE(QFile::remove(target + QStringLiteral("/Pack/Info.plist")));
    ASSERT_TRUE(QFile::link(victim, target + QStringLiteral("/Pack/Info.plist")));

    QStringList written;
    ASSERT_TRUE(ZipExtractor::extract(zip, target, &error, &written))
        << error.description().toStdString();
    EXPECT_EQ(TestSupport::readFile(target + QStringLiteral("/Pack/star.png")), QByteArray("new"));
    // The link itself was replaced by a regular file. Writing through it would have put the plist
    // text into `victim.txt`.
    EXPECT_FALSE(QFileInfo(target + QStringLiteral("/Pack/Info.plist")).isSymLink());
    EXPECT_EQ(TestSupport::readFile(target + QStringLiteral("/Pack/Info.plist")),
              QByteArray("<plist/>"));
    EXPECT_EQ(TestSupport::readFile(victim), QByteArray("not yours"));
    EXPECT_EQ(everythingUnder(target),
              (QStringList{QStringLiteral("Pack"), QStringLiteral("Pack/Info.plist"),
                           QStringLiteral("Pack/star.png")}));

    // A run that fails part-way changes none of the files already there.
    ASSERT_TRUE(writeZip(zip, {{"Pack/star.png", "third"}, {"../evil", "evil"}}));
    EXPECT_FALSE(ZipExtractor::extract(zip, target, &error));
    ASSERT_TRUE(writeZip(zip, {{"Pack/star.png", "third"}, {"Pack/Info.plist/x", "x"}}));
    EXPECT_FALSE(ZipExtractor::extract(zip, target, &error));
    // Still "new" from the second import, so neither failed run put its own copy in place.
    EXPECT_EQ(TestSupport::readFile(target + QStringLiteral("/Pack/star.png")), QByteArray("new"));
    EXPECT_EQ(everythingUnder(target),
              (QStringList{QStringLiteral("Pack"), QStringLiteral("Pack/Info.plist"),
                           QStringLiteral("Pack/star.png")}));
}

// A zip whose local and central records of every entry claim `claimed` bytes while the
// entry holds more; libarchive's streaming reader trusts the local record.
static QByteArray understated(const QByteArray& zip, quint32 realSize, quint32 claimed) {
    // Works on a copy and keeps its length, so the caller can compare the two.
    QByteArray out = zip;
    auto patch = [&](const char* signature, int sizeOffset) {
        for (qsizetype at = out.indexOf(signature); at >= 0; at = out.indexOf(signature, at + 4)) {
            const auto u32 = [&](qsizetype offset) {
                quint32 v = 0;
                for (int i = 3; i >= 0; --i)
                    v = (v << 8) | static_cast<quint8>(out[at + offset + i]);
                return v;
            };
            // Only records declaring exactly `realSize` are changed, so `small.txt` with its 4
            // bytes keeps its true size.
            if (u32(sizeOffset) != realSize)
                continue;
            // Written back little-endian: 1000 is 0x3E8 and becomes E8 03 00 00.
            for (int i = 0; i < 4; ++i)
                out[at + sizeOffset + i] = static_cast<char>((claimed >> (8 * i)) & 0xff);
        }
    };
    // The uncompressed size stands at offset 22 in a local record and at 24 in a central one.
    patch("PK\x03\x04", 22);
    patch("PK\x01\x02", 24);
    return out;
}

TEST(ZipExtractor, StopsAnEntryThatHoldsMoreThanItDeclares) {
    TestSupport::TemporaryFolder folder;
    const QString zip = folder.file(QStringLiteral("bomb.zip"));
    const QByteArray big(3 * 1024 * 1024, 'z');
    ASSERT_TRUE(writeZip(zip, {{"small.txt", "fine"}, {"big.bin", big}}));
    ZipExtractor::Bounds bounds;
    // 1 MiB, against the 3 MiB that `big.bin` really holds.
    bounds.maxUnpackedBytes = 1024 * 1024;
    const QString target = folder.file(QStringLiteral("out"));
    Platform::Error error;

    // Declared honestly, the archive is refused before anything is written.
    EXPECT_FALSE(ZipExtractor::extract(zip, target, &error, nullptr, bounds));
    EXPECT_EQ(error.code, ZipExtractor::TooLarge);
    EXPECT_FALSE(QFileInfo::exists(target));

    // Understated, it is stopped at once, well before the whole bound.
    const QByteArray honest = TestSupport::readFile(zip);
    // The declared total is now 1004 bytes, far below the bound, so the refusal has to come while
    // unpacking.
    const QByteArray lying = understated(honest, big.size(), 1000);
    // Shows that at least one size field was found and changed; otherwise the rest would only
    // repeat the honest case.
    ASSERT_NE(lying, honest);
    TestSupport::writeFile(zip, lying);
    EXPECT_FALSE(ZipExtractor::extract(zip, target, &error, nullptr, bounds));
    EXPECT_EQ(error.code, ZipExtractor::TooLarge) << error.message.toStdString();
    // The message must name the entry at fault, not just the archive.
    EXPECT_TRUE(error.message.contains(QStringLiteral("big.bin"))) << error.message.toStdString();
    // `small.txt` is a good entry ahead of the bad one and must not remain either.
    EXPECT_TRUE(everythingUnder(target).isEmpty());
}

TEST(ZipExtractor, BoundsTheNumberOfEntriesAndRefusesDamage) {
    TestSupport::TemporaryFolder folder;
    const QString zip = folder.file(QStringLiteral("many.zip"));
    std::vector<Entry> many;
    // `<=` makes one entry more than the limit: a limit of 10 would give f0 to f10, which is 11.
    // The entries are empty, so their number and not their size must bring the refusal.
    for (int i = 0; i <= Platform::Limits::kMaxZipEntries; ++i)
        many.push_back({"f" + QByteArray::number(i), {}});
    ASSERT_TRUE(writeZip(zip, many));
    Platform::Error error;
    EXPECT_FALSE(ZipExtractor::extract(zip, folder.file(QStringLiteral("out")), &error));
    EXPECT_EQ(error.code, ZipExtractor::TooLarge);
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("out"))));

    const QString junk = folder.file(QStringLiteral("junk.zip"));
    // Starts with the signature of a local record, so a look at the first four bytes would not be
    // enough to reject it.
    TestSupport::writeFile(junk, "PK\x03\x04 not really");
    EXPECT_FALSE(ZipExtractor::extract(junk, folder.file(QStringLiteral("out")), &error));
    EXPECT_EQ(error.code, ZipExtractor::Unreadable);
}

// A pack handed over as a FIFO, a device, a huge empty file or a folder is refused before a
// byte is read, and no target is made for it.
TEST(ZipExtractor, RefusesAnArchiveThatIsNoRegularFileWithoutWaitingOnIt) {
    TestSupport::TemporaryFolder folder;
    TestSupport::OddFiles odd(folder.path(), QStringLiteral("pack.vistrelstamps"),
                              1000LL * 1024 * 1024);
    for (const auto& file : odd.files()) {
        SCOPED_TRACE(file.kind);
        // The same path for each kind, so a target made for one would also fail the cases after
        // it.
        const QString target = folder.file(QStringLiteral("out"));
        Platform::Error error;
        EXPECT_FALSE(ZipExtractor::extract(file.path, target, &error));
        EXPECT_EQ(error.code, ZipExtractor::Unreadable) << error.message.toStdString();
        EXPECT_TRUE(error.message.contains(file.path)) << error.message.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target));
    }
    // Asked after the loop, once the extractor has been given each of the files.
    EXPECT_FALSE(odd.fifoWasReleased()) << "the FIFO's open waited for a writer";
}
