/*
 * Exercises writing, renaming, copying, trashing and guarded reading of files in real temporary
 * folders. Failures are made by injecting an errno for one kind of operation under a path prefix,
 * and a ScopedFileFaults object limits how long they last. The tests of failed writes check the
 * reported error, the old contents and a listing of the folder together, since a write can report
 * failure properly and still leave a damaged or stray file behind. The reading tests use FIFOs,
 * devices and oversized files, where a careless open or read would hang or never end.
 */
#include "Platform/Core/FileFaults.h"
#include "Platform/Core/FileSystem.h"
#include "TestSupport/OddFiles.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using Platform::FileFaults;
using Platform::FileOperation;
using Platform::FileSystem;

namespace {

// Hidden entries are included so that a leftover temporary file with a dot name shows up. The dot
// entries are left out, so comparing with a one-name list proves that nothing else is in the
// folder.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST(FileSystem, AtomicWriteReplacesTheFileAndKeepsItsMode) {
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file(QStringLiteral("prefs.plist"));
    Platform::Error error;
    ASSERT_TRUE(FileSystem::writeFileAtomically(path, "first", &error, 0600))
        << error.description().toStdString();
    // 0640 differs from the 0600 the file was created with. The second write passes no mode, so
    // finding 0640 afterwards means the mode was taken from the file being replaced.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_TRUE(FileSystem::writeFileAtomically(path, "second", &error));
    EXPECT_EQ(TestSupport::readFile(path), QByteArray("second"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type bits that st_mode also carries and keeps the permission and
    // special bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(folder.path()), QStringList{QStringLiteral("prefs.plist")});
}

TEST(FileSystem, ANewFileGetsItsModeLessTheUmask) {
    // The default rows come out as 0666 with the umask's bits removed: 022 gives 0644, 002 gives
    // 0664 and 077 gives 0600. An explicit mode is a ceiling: 0600 stays 0600 even under a umask
    // of 0, and 0640 under 027 loses nothing because the two share no bits.
    const struct {
        mode_t umask;
        int mode; // -1: the default
        mode_t expected;
    } cases[] = {
        {022, -1, 0644},   {002, -1, 0664}, {077, -1, 0600},
        {022, 0600, 0600}, {0, 0600, 0600}, {027, 0640, 0640},
    };
    TestSupport::TemporaryFolder folder;
    // The umask belongs to the whole process, not to this test, so the earlier value is remembered
    // to be put back. Inside the loop the case's mask is in force only around the write, and is
    // replaced before an ASSERT can leave the test.
    const mode_t previous = ::umask(022);
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(index);
        // Each case needs a name not used before, because a file that already exists keeps its own
        // mode and the umask would play no part.
        const QString path = folder.file(QStringLiteral("new%1.png").arg(index++));
        ::umask(c.umask);
        const bool written = c.mode < 0
                                 ? FileSystem::writeFileAtomically(path, "x")
                                 : FileSystem::writeFileAtomically(path, "x", nullptr, c.mode);
        ::umask(022);
        ASSERT_TRUE(written);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.expected);
    }
    ::umask(previous);
}

TEST(FileSystem, FailedWriteLeavesTheOldFileAndNoPartialFile) {
    struct Case {
        FileOperation operation;
        int errnoValue;
    };
    // The rows break the write at four different steps, from creating a file to the final rename.
    // The early ones fail before any new data exists and the last one after all of it is written,
    // and the outcome must be the same.
    const Case cases[] = {
        {FileOperation::Create, EACCES}, {FileOperation::Create, EROFS},
        {FileOperation::Write, ENOSPC},  {FileOperation::Sync, EIO},
        {FileOperation::Rename, EROFS},
    };
    for (const Case& c : cases) {
        TestSupport::TemporaryFolder folder;
        const QString path = folder.file(QStringLiteral("project.vistproj"));
        TestSupport::writeFile(path, "good contents");
        Platform::ScopedFileFaults faults;
        // The prefix is the folder rather than the target, so the fault also applies to a file the
        // write makes there under another name.
        FileFaults::inject(c.operation, c.errnoValue, folder.path());
        Platform::Error error;
        EXPECT_FALSE(FileSystem::writeFileAtomically(path, QByteArray(4096, 'x'), &error));
        EXPECT_EQ(error.code, c.errnoValue);
        EXPECT_EQ(error.domain, QLatin1String(Platform::kPOSIXErrorDomain));
        // The message must name the path the caller asked for, whichever file the failing step was
        // working on.
        EXPECT_TRUE(error.message.contains(path)) << error.message.toStdString();
        EXPECT_EQ(TestSupport::readFile(path), QByteArray("good contents"));
        EXPECT_EQ(entries(folder.path()), QStringList{QStringLiteral("project.vistproj")})
            << "errno " << c.errnoValue;
    }
}

// Contents made while they are written: the pieces land in order, and a writer that gives up,
// or a write that fails between pieces, leaves the old file and no partial one.
TEST(FileSystem, AStreamedWriteLandsWholeOrNotAtAll) {
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file(QStringLiteral("capture.vistcap"));
    TestSupport::writeFile(path, "good contents");
    // Builds a writer of three blocks of 100000 bytes, filled with a, b and c. With giveUpAfter 2
    // it writes the a and b blocks and then fails with its own error; with -1 the index never
    // matches, so all three are written. The inner lambda copies the number, because it is called
    // after the outer one has returned.
    auto pieces = [](int giveUpAfter) {
        return [giveUpAfter](QIODevice& out, Platform::Error* error) {
            for (int i = 0; i < 3; ++i) {
                if (i == giveUpAfter) {
                    *error = Platform::Error{
                        QStringLiteral("test"), 7, QStringLiteral("gave up"), {}, {}};
                    return false;
                }
                // A short write returns false without filling in the error, so the ENOSPC expected
                // further down has to be supplied by the code that called this writer.
                if (out.write(QByteArray(100000, char('a' + i))) != 100000)
                    return false;
            }
            return true;
        };
    };

    Platform::Error error;
    EXPECT_FALSE(FileSystem::writeFileAtomically(path, pieces(2), &error));
    EXPECT_EQ(error.code, 7) << "the writer's own error is the one reported";
    EXPECT_EQ(TestSupport::readFile(path), QByteArray("good contents"));
    EXPECT_EQ(entries(folder.path()), QStringList{QStringLiteral("capture.vistcap")});

    {
        Platform::ScopedFileFaults faults;
        FileFaults::inject(FileOperation::Write, ENOSPC, folder.path());
        // The error still holds code 7 from the attempt above and is emptied so that the next
        // check sees only what this write reports.
        error = {};
        EXPECT_FALSE(FileSystem::writeFileAtomically(path, pieces(-1), &error));
        EXPECT_EQ(error.code, ENOSPC);
        EXPECT_TRUE(error.message.contains(path)) << error.message.toStdString();
        EXPECT_EQ(TestSupport::readFile(path), QByteArray("good contents"));
        EXPECT_EQ(entries(folder.path()), QStringList{QStringLiteral("capture.vistcap")});
    }

    ASSERT_TRUE(FileSystem::writeFileAtomically(path, pieces(-1), &error))
        << error.description().toStdString();
    EXPECT_EQ(TestSupport::readFile(path),
              QByteArray(100000, 'a') + QByteArray(100000, 'b') + QByteArray(100000, 'c'));
}

TEST(FileSystem, FaultsApplyOnlyUnderTheirPrefixAndForTheirCount) {
    TestSupport::TemporaryFolder a, b;
    Platform::ScopedFileFaults faults;
    // The last argument limits the fault to one use. The write in b comes first and must not use
    // it up, otherwise the first write in a would succeed; the second write in a succeeds because
    // the count is spent.
    FileFaults::inject(FileOperation::Write, ENOSPC, a.path(), 1);
    EXPECT_TRUE(FileSystem::writeFileAtomically(b.file(QStringLiteral("f")), "x"));
    EXPECT_FALSE(FileSystem::writeFileAtomically(a.file(QStringLiteral("f")), "x"));
    EXPECT_TRUE(FileSystem::writeFileAtomically(a.file(QStringLiteral("f")), "x"));
}

TEST(FileSystem, WritingThroughALinkReplacesItsTarget) {
    TestSupport::TemporaryFolder folder;
    const QString target = folder.file(QStringLiteral("real"));
    const QString link = folder.file(QStringLiteral("link"));
    TestSupport::writeFile(target, "old");
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(FileSystem::writeFileAtomically(link, "new"));
    // Both checks are needed. Renaming a new file over the link's own name would give the right
    // contents when read through the link, but would turn the link into a plain file and leave the
    // target old.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(TestSupport::readFile(target), QByteArray("new"));
}

TEST(FileSystem, AvailableSpaceIsRealOrInjected) {
    TestSupport::TemporaryFolder folder;
    // Neither this file nor the folders above it inside the temporary folder exist, yet a figure
    // is expected, so callers can ask before they create a destination.
    const auto real = FileSystem::availableSpace(folder.file(QStringLiteral("not/yet/made")));
    ASSERT_TRUE(real.has_value());
    EXPECT_GT(*real, 0);

    Platform::ScopedFileFaults faults;
    FileFaults::setAvailableSpace(folder.path(), 1024);
    EXPECT_EQ(FileSystem::availableSpace(folder.file(QStringLiteral("x"))), 1024);
    // The fixed figure is removed first, so that the next query meets the injected failure and not
    // the 1024. That failure is given no prefix and still applies to the folder.
    FileFaults::clear();
    FileFaults::inject(FileOperation::FreeSpace, EIO);
    Platform::Error error;
    EXPECT_FALSE(FileSystem::availableSpace(folder.path(), &error).has_value());
    EXPECT_EQ(error.code, EIO);
}

TEST(FileSystem, RenameNeverReplacesAnExistingFile) {
    TestSupport::TemporaryFolder folder;
    const QString from = folder.file(QStringLiteral("new.png"));
    const QString to = folder.file(QStringLiteral("existing.png"));
    TestSupport::writeFile(from, "new");
    TestSupport::writeFile(to, "existing");
    Platform::Error error;
    EXPECT_FALSE(FileSystem::renameNoReplace(from, to, &error));
    EXPECT_EQ(error.code, EEXIST);
    EXPECT_EQ(TestSupport::readFile(to), QByteArray("existing"));
    EXPECT_EQ(TestSupport::readFile(from), QByteArray("new"));
    // The source has to survive these refusals too: the rename to a free name below still uses it
    // and expects its contents.
    EXPECT_FALSE(FileSystem::moveFile(from, to));
    EXPECT_FALSE(FileSystem::copyFile(from, to));
    EXPECT_EQ(TestSupport::readFile(to), QByteArray("existing"));

    const QString free = folder.file(QStringLiteral("free.png"));
    EXPECT_TRUE(FileSystem::renameNoReplace(from, free, &error));
    EXPECT_EQ(TestSupport::readFile(free), QByteArray("new"));
    EXPECT_FALSE(QFileInfo::exists(from));
}

TEST(FileSystem, FailedCopyLeavesNothingBehind) {
    TestSupport::TemporaryFolder folder;
    const QString from = folder.file(QStringLiteral("a"));
    TestSupport::writeFile(from, QByteArray(200000, 'a'));
    Platform::ScopedFileFaults faults;
    FileFaults::inject(FileOperation::Write, ENOSPC, folder.file(QStringLiteral("b")));
    Platform::Error error;
    EXPECT_FALSE(FileSystem::copyFile(from, folder.file(QStringLiteral("b")), &error));
    EXPECT_EQ(error.code, ENOSPC);
    // The source must be the only entry: neither b nor a partial file under some other name may
    // remain.
    EXPECT_EQ(entries(folder.path()), QStringList{QStringLiteral("a")});
}

TEST(FileSystem, ACopyAppearsUnderItsNameOnlyWhole) {
    // A watched folder (the library, a sync client) must never see a part of a copy under
    // the name it was given, nor a crash leave one there.
    TestSupport::TemporaryFolder folder;
    const QString from = folder.file(QStringLiteral("a"));
    // 48 MiB, so that the copy lasts long enough for the polling loop below to look at the folder
    // many times while it runs.
    const qint64 size = 48 * 1024 * 1024;
    TestSupport::writeFile(from, QByteArray(size, 'a'));
    const QString to = folder.file(QStringLiteral("b.png"));
    // Atomic because one thread sets it while the other polls it. The plain bool next to it is
    // read only after the join, which orders the two threads.
    std::atomic<bool> done{false};
    bool copied = false;
    std::thread copier([&] {
        copied = FileSystem::copyFile(from, to);
        done = true;
    });
    // Starts at the full size and can only go down, so one sighting of a shorter file under the
    // final name is enough to fail the check after the join.
    qint64 smallestSeen = size;
    while (!done) {
        // A new QFileInfo is made on each pass because the class caches what it has read; one kept
        // outside the loop could go on reporting the first answer.
        const QFileInfo seen(to);
        if (seen.exists())
            smallestSeen = std::min(smallestSeen, seen.size());
    }
    copier.join();
    EXPECT_TRUE(copied);
    EXPECT_EQ(smallestSeen, size);
    EXPECT_EQ(QFileInfo(to).size(), size);
    // Two entries, the source and the copy, with hidden files counted, so no temporary file
    // outlives a successful copy.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST(FileSystem, TrashFollowsTheFreedesktopLayout) {
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file(QStringLiteral("Shot.vistproj"));
    TestSupport::writeFile(path, "shot");
    QString trashed;
    Platform::Error error;
    ASSERT_TRUE(FileSystem::moveToTrash(path, &trashed, &error))
        << error.description().toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(QFileInfo(trashed).absolutePath(), FileSystem::trashFilesFolder());
    EXPECT_EQ(TestSupport::readFile(trashed), QByteArray("shot"));
    // The info folder lies beside the files folder, and its entry is named after the file as it is
    // called in the trash, which may differ from its old name when that was taken. An entry
    // files/Shot.vistproj thus goes with info/Shot.vistproj.trashinfo.
    const QString info = QFileInfo(FileSystem::trashFilesFolder()).absolutePath() +
                         QStringLiteral("/info/") + QFileInfo(trashed).fileName() +
                         QStringLiteral(".trashinfo");
    EXPECT_TRUE(TestSupport::readFile(info).contains("Path="));

    // The file has already gone to the trash, so a second attempt must report that it is missing.
    // It also shows that the caller may pass no place for the trashed path.
    EXPECT_FALSE(FileSystem::moveToTrash(path, nullptr, &error));
    EXPECT_EQ(error.code, ENOENT);
}

TEST(FileSystem, ReadingAnOutsideFileRefusesWhatIsNoRegularFileOrTooLargeUnread) {
    TestSupport::TemporaryFolder folder;
    const QString plain = folder.file(QStringLiteral("plain.png"));
    TestSupport::writeFile(plain, "twelve bytes");
    const QString fifo = folder.file(QStringLiteral("shot.png"));
    // Opening a FIFO for reading normally blocks until a writer appears. None ever does here, so
    // an ordinary blocking open would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = folder.file(QStringLiteral("zero.png"));
    // This device never reaches an end of file, so it must be recognised by its type; its reported
    // size says nothing about how much a read would give.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString link = folder.file(QStringLiteral("link.png"));
    ASSERT_TRUE(QFile::link(plain, link));
    // The bound is inclusive: the 12 bytes of the plain file pass with a bound of 12 and give
    // EFBIG with 11. The file type has to be judged after following a link, which is how the link
    // to a device is refused as a device, while ELOOP appears only when following is turned off.
    struct Row {
        const char* name;
        QString path;
        qint64 bound;
        bool followLinks;
        int expectedErrno; // 0: read
    };
    for (const Row& row :
         {Row{"regular", plain, 12, true, 0},
          Row{"one byte over the bound", plain, 11, true, EFBIG},
          Row{"FIFO without a writer", fifo, 1 << 20, true, ENODEV},
          Row{"link to a device", zero, 1 << 20, true, ENODEV},
          Row{"folder", folder.path(), 1 << 20, true, EISDIR},
          Row{"link followed", link, 12, true, 0}, Row{"link refused", link, 12, false, ELOOP},
          Row{"missing", folder.file(QStringLiteral("none")), 12, true, ENOENT}}) {
        SCOPED_TRACE(row.name);
        Platform::Error error;
        const auto data = FileSystem::readRegularFile(row.path, row.bound, &error, row.followLinks);
        if (row.expectedErrno == 0) {
            ASSERT_TRUE(data) << error.description().toStdString();
            EXPECT_EQ(*data, QByteArray("twelve bytes"));
        } else {
            EXPECT_FALSE(data);
            EXPECT_EQ(error.code, row.expectedErrno);
            // The system's own text for ENODEV speaks of a missing device, which would mislead a
            // user whose file is simply of the wrong kind, so the wording is checked as well.
            if (row.expectedErrno == ENODEV) {
                EXPECT_TRUE(error.message.endsWith(QStringLiteral("is not a regular file")))
                    << error.message.toStdString();
            }
        }
    }
}

// The descriptor form refuses the same files, unread, and what it opens reads on to its end
// without the non-blocking flag its open needed.
TEST(FileSystem, OpeningAnOutsideFileRefusesWhatIsNoRegularFileAndReadsTheRest) {
    TestSupport::TemporaryFolder folder;
    constexpr qint64 kBound = 4096;
    // The size passed is 4097, one byte over the bound, so the sparse file is refused by the
    // narrowest margin.
    TestSupport::OddFiles odd(folder.path(), QStringLiteral("pack.vistrelstamps"), kBound + 1);
    const std::map<QString, int> expected{{QStringLiteral("FIFO"), ENODEV},
                                          {QStringLiteral("link to /dev/zero"), ENODEV},
                                          {QStringLiteral("sparse file"), EFBIG},
                                          {QStringLiteral("folder"), EISDIR}};
    for (const auto& file : odd.files()) {
        SCOPED_TRACE(file.kind);
        Platform::Error error;
        EXPECT_EQ(FileSystem::openRegularFile(file.path, kBound, &error), -1);
        // The lookup throws for a kind that is not in the table, so a kind of odd file added later
        // fails here until its expected errno is written down.
        EXPECT_EQ(error.code, expected.at(QLatin1String(file.kind)));
    }
    EXPECT_FALSE(odd.fifoWasReleased());

    // No bound: the sparse file opens, blocking, and reads whole.
    const QString sparse = odd.files()[2].path;
    const int fd = FileSystem::openRegularFile(sparse, -1);
    ASSERT_GE(fd, 0);
    // The two flags live in different places: O_NONBLOCK is a status flag of the open file, read
    // with F_GETFL, and FD_CLOEXEC a flag of the descriptor, read with F_GETFD. The second keeps
    // programs started later from inheriting the file.
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    qint64 total = 0;
    char buffer[1024];
    // A read may return less than a full buffer, so the counts are added up: 4097 bytes need at
    // least five reads of 1024. An error also ends the loop and then shows as a total that is too
    // small.
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        total += got;
    ::close(fd);
    EXPECT_EQ(total, kBound + 1);
}
