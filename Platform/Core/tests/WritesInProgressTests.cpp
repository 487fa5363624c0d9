/*
 * Starts temporary-file writes that are killed or still running, sweeps with
 * `removeFilesOfKilledWrites()`, then checks the returned count, the folder written to and the
 * registry. The link between a write and the sweep is a registry entry: a file holding the path of
 * the temporary file, locked while its writer lives. Entries come from real writes or are forged
 * with `writeEntry`, and `HeldLock` plays the live writer. The registry folder is shared by the
 * tests, so each begins with `emptyRegistry()`.
 */
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/WritesInProgress.h"
#include "Platform/Core/tests/KilledWrite.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using Platform::FileSystem;
using Platform::WritesInProgress;

namespace {

// Hidden is needed because the temporary files start with a dot. Sorting by name lets the tests
// compare with fixed lists and take the first element.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList registryEntries() {
    return entries(WritesInProgress::registryFolder());
}

// The registry as a start finds it: only what the test puts there.
void emptyRegistry() {
    // Removes the folder itself as well, so `writeEntry` has to make it again.
    QDir(WritesInProgress::registryFolder()).removeRecursively();
}

// An entry as a killed writer leaves it: naming `temporaryPath`, nobody holding it.
QString writeEntry(const QByteArray& temporaryPath) {
    const QString folder = WritesInProgress::registryFolder();
    // The umask decides the mode `mkpath` gives, so 0700 is set explicitly afterwards. In a folder
    // of mode 0777 the sweep would leave the entry alone and the cases would prove nothing.
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    // `mkstemp` replaces the six X in this buffer, so afterwards `pattern` is the path of the
    // created entry and can be returned.
    QByteArray pattern = QFile::encodeName(folder + QStringLiteral("/write-")) + "XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    EXPECT_GE(fd, 0);
    // The path is stored bare, with no newline or terminator. An empty path writes 0 bytes, which
    // passes too and leaves an empty entry.
    EXPECT_EQ(::write(fd, temporaryPath.constData(), static_cast<size_t>(temporaryPath.size())),
              temporaryPath.size());
    ::close(fd);
    return QFile::decodeName(pattern);
}

// Holds an exclusive lock on the file, as a live writer does, until it goes.
struct HeldLock {
    // `flock` locks belong to the open file, not to the process, so this lock also stands against
    // a sweep in the same process that opens the path again. With LOCK_NB a lock already taken
    // fails the test instead of hanging it.
    explicit HeldLock(const QString& path)
        : fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)) {
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    }
    ~HeldLock() { ::close(fd); }
    int fd;
};

} // namespace

TEST(WritesInProgress, AKilledWritesTemporaryFileGoesAtTheNextStartWhereverItWas) {
    emptyRegistry();
    TestSupport::TemporaryFolder home;
    // A folder no sweep of its own knows, as an export goes to.
    const QString exports = home.file(QStringLiteral("Exports"));
    ASSERT_TRUE(QDir().mkpath(exports));
    const QString target = exports + QStringLiteral("/big.png");
    TestSupport::writeFile(target, "the picture exported before");
    // Named as our temporary files are, but no write of ours made it.
    const QString lookAlike = exports + QStringLiteral("/.other.png.abc123");
    TestSupport::writeFile(lookAlike, "someone else's");

    ASSERT_TRUE(KilledWrite::killHalfWay(target)) << "the writer never got to its contents";

    const QStringList left = entries(exports);
    // The three are the half-written temporary file, the look-alike and the old target.
    // `.big.png.` sorts before `.other.png.`, so the first one is the temporary file.
    ASSERT_EQ(left.size(), 3) << left.join(QLatin1Char(' ')).toStdString();
    const QString temporary = exports + QLatin1Char('/') + left.first();
    ASSERT_TRUE(left.first().startsWith(QStringLiteral(".big.png.")));
    // 2 MiB already written shows that the kill came in the middle of the contents and not before
    // them.
    EXPECT_EQ(QFileInfo(temporary).size(), 2 * 1024 * 1024);
    EXPECT_EQ(registryEntries().size(), 1);

    // The result counts removed temporary files, not entries: several cases of the next test lose
    // their entry and still return 0.
    EXPECT_EQ(WritesInProgress::removeFilesOfKilledWrites(), 1);
    EXPECT_EQ(entries(exports),
              (QStringList{QStringLiteral(".other.png.abc123"), QStringLiteral("big.png")}));
    EXPECT_EQ(TestSupport::readFile(target), QByteArray("the picture exported before"));
    EXPECT_EQ(TestSupport::readFile(lookAlike), QByteArray("someone else's"));
    EXPECT_TRUE(registryEntries().isEmpty());
    // With the entry gone, a second sweep has nothing left to act on.
    EXPECT_EQ(WritesInProgress::removeFilesOfKilledWrites(), 0);

    // The next write there lands whole, and leaves neither a temporary file nor an entry.
    ASSERT_TRUE(FileSystem::writeFileAtomically(target, "the new export"));
    EXPECT_EQ(TestSupport::readFile(target), QByteArray("the new export"));
    EXPECT_EQ(entries(exports).size(), 2);
    EXPECT_TRUE(registryEntries().isEmpty());
}

TEST(WritesInProgress, OnlyAnUnlockedTemporaryFileOfOursAtTheNamedPathGoes) {
    // Which file is locked during the sweep: none, the registry entry, or the temporary file it
    // names.
    enum class Held { Nothing, Entry, File };
    struct Case {
        const char* name;
        // A function rather than a value, because the folder is made anew for each case.
        QByteArray (*path)(const QString& folder); // what the entry names
        Held held;
        // Speaks of `.shot.png.Ab12Cd` only. The plain file and the link must survive in every
        // case.
        bool fileGoes;
        bool entryGoes;
    };
    // A lock on the entry keeps both files. A lock on the temporary file alone keeps that file but
    // lets the entry go, and so does a name the sweep will not act on.
    const Case cases[] = {
        {"a killed writer's temporary file",
         [](const QString& f) { return QFile::encodeName(f + "/.shot.png.Ab12Cd"); }, Held::Nothing,
         true, true},
        {"a writer still at work on its entry",
         [](const QString& f) { return QFile::encodeName(f + "/.shot.png.Ab12Cd"); }, Held::Entry,
         false, false},
        {"a temporary file another writer holds",
         [](const QString& f) { return QFile::encodeName(f + "/.shot.png.Ab12Cd"); }, Held::File,
         false, true},
        {"a file not named as a temporary file",
         [](const QString& f) { return QFile::encodeName(f + "/shot.png"); }, Held::Nothing, false,
         true},
        {"a link named as a temporary file",
         [](const QString& f) { return QFile::encodeName(f + "/.link.png.Ab12Cd"); }, Held::Nothing,
         false, true},
        {"a relative path", [](const QString&) { return QByteArray(".shot.png.Ab12Cd"); },
         Held::Nothing, false, true},
        {"nothing (killed before it named its file)", [](const QString&) { return QByteArray(); },
         Held::Nothing, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emptyRegistry();
        TestSupport::TemporaryFolder folder;
        const QString temporary = folder.file(QStringLiteral(".shot.png.Ab12Cd"));
        const QString plain = folder.file(QStringLiteral("shot.png"));
        const QString link = folder.file(QStringLiteral(".link.png.Ab12Cd"));
        TestSupport::writeFile(temporary, "half a picture");
        TestSupport::writeFile(plain, "a picture of the user's");
        // The link points at the user's picture, so a sweep that followed it would harm `plain`,
        // whose contents are compared below.
        ASSERT_EQ(::symlink(QFile::encodeName(plain).constData(), QFile::encodeName(link)), 0);
        const QByteArray named = c.path(folder.path());
        const QString entry = writeEntry(named);
        // Declared inside the loop, so the lock is dropped at the end of each case. `emplace`
        // builds it in place, which keeps one owner for the descriptor.
        std::optional<HeldLock> lock;
        if (c.held == Held::Entry)
            lock.emplace(entry);
        else if (c.held == Held::File)
            lock.emplace(temporary);

        const int removed = WritesInProgress::removeFilesOfKilledWrites();

        EXPECT_EQ(removed, c.fileGoes ? 1 : 0);
        EXPECT_EQ(QFileInfo::exists(temporary), !c.fileGoes);
        EXPECT_EQ(TestSupport::readFile(plain), QByteArray("a picture of the user's"));
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(QFileInfo::exists(entry), !c.entryGoes);
    }

    // Entries anyone could have put there are not followed at all.
    emptyRegistry();
    TestSupport::TemporaryFolder folder;
    const QString temporary = folder.file(QStringLiteral(".shot.png.Ab12Cd"));
    TestSupport::writeFile(temporary, "half a picture");
    const QString entry = writeEntry(QFile::encodeName(temporary));
    ::chmod(QFile::encodeName(WritesInProgress::registryFolder()).constData(), 0777);
    // The same file and entry as in the first case, where both went; only the folder's mode
    // differs.
    EXPECT_EQ(WritesInProgress::removeFilesOfKilledWrites(), 0);
    EXPECT_TRUE(QFileInfo::exists(temporary));
    EXPECT_TRUE(QFileInfo::exists(entry));
    emptyRegistry();
}

TEST(WritesInProgress, ASweepDuringAWriteLeavesItToLandWhole) {
    emptyRegistry();
    TestSupport::TemporaryFolder folder;
    const QString target = folder.file(QStringLiteral("project.vistproj"));
    TestSupport::writeFile(target, "old");
    std::atomic<bool> started{false};
    std::atomic<bool> swept{false};
    // Not atomic: the writer thread sets it and this thread reads it only after `join()`, which
    // orders the two.
    bool landed = false;
    std::thread writer([&] {
        landed = FileSystem::writeFileAtomically(target, [&](QIODevice& out, Platform::Error*) {
            // Some contents go out before `started` is set, so the sweep meets a write that is
            // truly under way.
            out.write(QByteArray(64 * 1024, 'n'));
            started = true;
            while (!swept)
                std::this_thread::yield();
            return out.write("end") == 3;
        });
    });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return started.load(); }));
    EXPECT_EQ(WritesInProgress::removeFilesOfKilledWrites(), 0);
    // The running write still has its entry, so the sweep passed over it rather than finding
    // nothing.
    EXPECT_EQ(registryEntries().size(), 1);
    // Must come before `join()`: the writer spins until it sees this flag.
    swept = true;
    writer.join();
    EXPECT_TRUE(landed);
    // 65536 bytes from before the sweep and 3 from after it make 65539.
    EXPECT_EQ(QFileInfo(target).size(), 64 * 1024 + 3);
    EXPECT_EQ(entries(folder.path()), QStringList{QStringLiteral("project.vistproj")});
    EXPECT_TRUE(registryEntries().isEmpty());
}
