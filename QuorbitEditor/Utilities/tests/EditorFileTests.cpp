/*
 * Exercises the file helpers, path questions, bookmarks and per-file preference entries against
 * real files in temporary folders. The zip test builds archives through writeZip, then checks both
 * the answer and what is left on disk. Later steps in a test often build on earlier ones, such as
 * a bookmark made before its file is removed or an entry that is moved and then deleted, so their
 * order matters.
 */
#include "Common/VistrelCommon/Imaging/GIFAdditions.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Utilities/FileDataHelper.h"
#include "QuorbitEditor/Utilities/FileManagerAdditions.h"
#include "QuorbitEditor/Utilities/URLAdditions.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Writes names exactly as given, so a test can build entries that climb out with "..". It returns
// void because gtest's ASSERT macros need that; a failed one leaves only this function, and the
// calling test runs on.
void writeZip(const QString& path, const std::vector<std::pair<QByteArray, QByteArray>>& files) {
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    ASSERT_EQ(archive_write_open_filename(a, QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (const auto& [name, contents] : files) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        // The entry has to be complete before its header is written, the size included, since the
        // data that follows is held to it.
        archive_entry_set_size(entry, contents.size());
        ASSERT_EQ(archive_write_header(a, entry), ARCHIVE_OK);
        archive_write_data(a, contents.constData(), static_cast<size_t>(contents.size()));
        archive_entry_free(entry);
    }
    // Closing finishes the file with the zip's central directory, which lists the entries for a
    // reader.
    archive_write_close(a);
    archive_write_free(a);
}

} // namespace

TEST(FileManagerAdditions, UnzipIsTheSafeExtraction) {
    TestSupport::TemporaryFolder folder;
    const QString good = folder.file("pack.zip");
    writeZip(good, {{"Stamps/one.png", "1"}, {"Stamps/two.png", "2"}});
    EXPECT_TRUE(FileManagerAdditions::unzipPath(good, folder.file("out")));
    EXPECT_EQ(TestSupport::readFile(folder.file("out/Stamps/two.png")), "2");

    // An entry that climbs out of the target refuses the whole archive, and nothing is left.
    const QString slip = folder.file("slip.zip");
    // The harmless entry comes first, so an extraction that wrote entries as it went would have
    // left ok.txt behind.
    writeZip(slip, {{"ok.txt", "ok"}, {"../escaped.txt", "evil"}});
    Platform::Error error;
    EXPECT_FALSE(FileManagerAdditions::unzipPath(slip, folder.file("slipped"), &error));
    EXPECT_FALSE(QFileInfo::exists(folder.file("escaped.txt")));
    EXPECT_FALSE(QFileInfo::exists(folder.file("slipped/ok.txt")));

    // The text starts with a zip entry's signature, so a look at the first bytes alone would not
    // refuse it.
    TestSupport::writeFile(folder.file("garbage.zip"), "PK\x03\x04 not really");
    EXPECT_FALSE(FileManagerAdditions::unzipPath(folder.file("garbage.zip"), folder.file("g")));
}

TEST(FileManagerAdditions, TrashAndExistence) {
    const QString trash = Platform::FileSystem::trashFilesFolder();
    EXPECT_TRUE(FileManagerAdditions::isFileInTrashWithPath(trash + "/x.vistproj"));
    EXPECT_FALSE(FileManagerAdditions::isFileInTrashWithPath(trash + "/folder/x.vistproj"));
    // The trash folder's own parent is not the trash, so the folder itself does not count.
    EXPECT_FALSE(FileManagerAdditions::isFileInTrashWithPath(trash));
    EXPECT_FALSE(FileManagerAdditions::isFileInTrashWithPath(Platform::Paths::home() + "/x"));
    // The trash can lie outside the home folder, and then it has no tilde spelling to try.
    if (trash.startsWith(Platform::Paths::home() + "/")) {
        const QString tilde = "~" + trash.mid(Platform::Paths::home().size());
        EXPECT_TRUE(FileManagerAdditions::isFileInTrashWithPath(tilde + "/x.vistproj"));
    }

    TestSupport::TemporaryFolder folder;
    // Starts as true and the missing path resets it to false, so the true at the end must come
    // from the last call.
    bool isDirectory = true;
    EXPECT_FALSE(FileManagerAdditions::fileExistsAtURL(folder.file("a"), &isDirectory));
    EXPECT_TRUE(FileManagerAdditions::createDirectoryAtURL(folder.file("a/b/c")));
    EXPECT_TRUE(FileManagerAdditions::fileExistsAtURL(folder.file("a/b/c"), &isDirectory));
    EXPECT_TRUE(isDirectory);
}

TEST(FileManagerAdditions, TemporaryPathsArePrivateAndUnique) {
    const QString temporary = Platform::Paths::temporaryDirectory();
    const auto first = FileManagerAdditions::createTempFilePathWithExtension("png");
    const auto second = FileManagerAdditions::createTempFilePathWithExtension("png");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    for (const QString& path : {*first, *second}) {
        const QFileInfo info(path);
        EXPECT_TRUE(info.isFile());
        EXPECT_EQ(info.size(), 0);
        EXPECT_EQ(info.absolutePath(), temporary);
        EXPECT_TRUE(info.fileName().startsWith("VistrelShare"));
        // Six placeholder digits stand for the unique part, so a longer or shorter file name would
        // fail.
        EXPECT_EQ(info.fileName().size(), QString("VistrelShare123456.png").size());
        EXPECT_TRUE(info.fileName().endsWith(".png"));
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(temporary).constData(), &st), 0);
    // The mask leaves just the permission bits: full access for the owner, none for group and
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const auto bare = FileManagerAdditions::createTempFilePathWithExtension({});
    ASSERT_TRUE(bare);
    // The fixed part of the name has no dot, so a dot could only come from the empty extension.
    EXPECT_FALSE(QFileInfo(*bare).fileName().contains('.'));

    const auto named = FileManagerAdditions::createTempFilePathWithFileName("Shot", "jpg");
    ASSERT_TRUE(named);
    EXPECT_EQ(QFileInfo(*named).fileName(), "Shot.jpg");
    EXPECT_FALSE(QFileInfo::exists(*named));
    EXPECT_TRUE(QFileInfo(QFileInfo(*named).absolutePath()).isDir());
    // The added slash asks for a folder below the temporary one, not a sibling whose name merely
    // starts alike.
    EXPECT_TRUE(QFileInfo(*named).absolutePath().startsWith(temporary + "/"));
    // A name cannot lead out of its folder.
    const auto hostile = FileManagerAdditions::createTempFilePathWithFileName("../../evil", "png");
    ASSERT_TRUE(hostile);
    // Going up two levels must land on the temporary folder, which proves that the name added no
    // level of its own.
    EXPECT_EQ(QFileInfo(QFileInfo(*hostile).absolutePath()).absolutePath(), temporary);
    EXPECT_EQ(QFileInfo(*hostile).fileName(), "..-..-evil.png");
}

TEST(URLAdditions, TypesDatesAndBookmarks) {
    TestSupport::TemporaryFolder folder;
    const QString png = folder.file("a.png");
    ASSERT_TRUE(QImage(2, 2, QImage::Format_ARGB32).save(png));
    EXPECT_EQ(URLAdditions::utiType(png), "public.png");
    EXPECT_TRUE(URLAdditions::isImage(png));
    EXPECT_FALSE(URLAdditions::isVideo(png));
    // These clips are never created: the type comes from the extension.
    EXPECT_TRUE(URLAdditions::isVideo(folder.file("clip.mp4")));
    EXPECT_TRUE(URLAdditions::isVideo(folder.file("clip.mov")));
    // An animated GIF is not an image here.
    const QString gif = folder.file("anim.gif");
    // The bytes hold just a GIF signature and no frames, so the answers below follow from the
    // metadata flag.
    TestSupport::writeFile(gif, "GIF89a");
    GIFAdditions::setIsAnimatedGIFMetadata(gif, true);
    EXPECT_FALSE(URLAdditions::isImage(gif));
    GIFAdditions::setIsAnimatedGIFMetadata(gif, false);
    EXPECT_TRUE(URLAdditions::isImage(gif));

    EXPECT_EQ(URLAdditions::fileSize(png), QFileInfo(png).size());
    EXPECT_TRUE(URLAdditions::modifiedDate(png));
    EXPECT_FALSE(URLAdditions::fileSize(folder.file("missing")));
    EXPECT_FALSE(URLAdditions::createdDate(folder.file("missing")));
    EXPECT_FALSE(URLAdditions::modifiedDate(folder.file("missing")));

    Platform::Error error;
    const QByteArray bookmark = URLAdditions::bookmarkData(png, &error);
    ASSERT_FALSE(bookmark.isEmpty()) << error.description().toStdString();
    EXPECT_EQ(URLAdditions::URLByResolvingBookmarkData(bookmark), png);
    EXPECT_TRUE(URLAdditions::bookmarkData(folder.file("missing"), &error).isEmpty());
    EXPECT_EQ(error.domain, URLAdditions::kErrorDomain);
    // Three kinds of damage: no bytes, a property list signature with junk behind it, and a real
    // bookmark cut off after 20 bytes.
    for (const QByteArray& damaged :
         {QByteArray(), QByteArray("bplist00garbage"), bookmark.left(20)})
        EXPECT_FALSE(URLAdditions::URLByResolvingBookmarkData(damaged));
    // Removed last, since bookmarking and resolving above need the file in place.
    QFile::remove(png);
    EXPECT_FALSE(URLAdditions::URLByResolvingBookmarkData(bookmark, &error));
}

TEST(FileDataHelper, EntriesBelongToTheWholePath) {
    TestSupport::TemporaryFolder folder;
    // The defaults use a file in the test's own folder, which keeps the entries apart from the
    // user's preferences.
    Platform::UserDefaults defaults(folder.file("editor.plist"));
    // The test makes only the folders and no project files, so entries must work by path alone.
    QDir().mkpath(folder.file("a"));
    QDir().mkpath(folder.file("b"));
    const QString a = folder.file("a/Shot.vistproj");
    const QString b = folder.file("b/Shot.vistproj");
    const QString key = FileDataHelper::kCaptureTasksKey;

    const QVariantList tasks = {QStringLiteral("share"), 3};
    ASSERT_TRUE(FileDataHelper::storeFileData(tasks, a, key, defaults));
    EXPECT_EQ(FileDataHelper::getFileDataForFileURL(a, key, {}, defaults), QVariant(tasks));
    // Another file of the same name in another folder has no entry.
    EXPECT_FALSE(FileDataHelper::getFileDataForFileURL(b, key, {}, defaults));
    // The same file through another spelling of its path, or through a link to its folder.
    EXPECT_TRUE(FileDataHelper::getFileDataForFileURL(folder.file("b/../a/./Shot.vistproj"), key,
                                                      {}, defaults));
    // The link names the folder and not the file, so a match needs links in the middle of the path
    // resolved.
    ASSERT_TRUE(QFile::link(folder.file("a"), folder.file("link")));
    EXPECT_TRUE(FileDataHelper::getFileDataForFileURL(folder.file("link/Shot.vistproj"), key, {},
                                                      defaults));

    // A rename takes the entry along.
    FileDataHelper::moveFileData(a, b, key, defaults);
    // Both sides are checked, as a copy in place of a move would leave the entry under the old
    // path.
    EXPECT_FALSE(FileDataHelper::getFileDataForFileURL(a, key, {}, defaults));
    EXPECT_TRUE(FileDataHelper::getFileDataForFileURL(b, key, {}, defaults));
    FileDataHelper::removeFileDataForFileURL(b, key, defaults);
    EXPECT_FALSE(FileDataHelper::getFileDataForFileURL(b, key, {}, defaults));

    // A value of another kind under the key, or damaged bytes: replaced or read as none.
    defaults.setObject(QStringLiteral("not a dictionary"), key);
    EXPECT_FALSE(FileDataHelper::getFileDataForFileURL(a, key, {}, defaults));
    ASSERT_TRUE(FileDataHelper::storeFileData(7, a, key, defaults));
    EXPECT_EQ(FileDataHelper::getFileDataForFileURL(a, key, {}, defaults), QVariant(7));
    // Edits a copy of the dictionary and writes it back. The bad bytes go in under the canonical
    // path, so that looking up b meets them.
    QVariantMap entries = defaults.dictionaryForKey(key);
    entries.insert(FileDataHelper::canonicalPath(b), QByteArray("garbage"));
    defaults.setObject(entries, key);
    EXPECT_FALSE(FileDataHelper::getFileDataForFileURL(b, key, {}, defaults));
}
