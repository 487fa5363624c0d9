/*
 * Checks where the program's folders lie, how directories are made and which errors come back,
 * working on the real file system below a sandbox folder named in the environment. The tests share
 * some state: the process's private temporary folder, which is made once, and the user-dirs file,
 * which one test rewrites and finally removes. The last test runs a second program to see
 * temporary folders cleaned up when processes start and end.
 */
#include "Platform/Core/Bundle.h"
#include "Platform/Core/FileFaults.h"
#include "Platform/Core/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "TestSupport/QtPrinters.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using Platform::Paths;

namespace {

// Gives the permission bits together with set-user, set-group and sticky, or -1 when stat fails,
// so a missing path can never equal an expected mode. A private folder has st_mode 040700, and the
// mask leaves 0700.
int modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 07777);
}

} // namespace

TEST(Paths, EverythingLivesUnderTheSandboxedHome) {
    const QString sandbox = qEnvironmentVariable("VISTREL_TEST_SANDBOX");
    // Every path starts with an empty string, so without this stop the prefix checks below would
    // pass for any folder.
    ASSERT_FALSE(sandbox.isEmpty());
    for (const QString& path :
         {Paths::home(), Paths::appGroupContainer(), Paths::applicationSupport(), Paths::caches(),
          Paths::temporaryDirectory()}) {
        EXPECT_TRUE(path.startsWith(sandbox)) << path.toStdString();
        EXPECT_TRUE(QFileInfo(path).isDir()) << path.toStdString();
    }
    EXPECT_TRUE(Paths::appGroupContainer().endsWith(QStringLiteral("/com.korvane.vistrel")));
    EXPECT_TRUE(Paths::applicationSupport().endsWith(QStringLiteral("/Vistrel 2019")));
    EXPECT_TRUE(Paths::caches().endsWith(QLatin1Char('/') + Platform::Bundle::main().identifier()));
}

// The desktop's own folders come from its user-dirs file; a folder it does not name is the
// usual one under the home folder, and nothing is created.
TEST(Paths, PicturesAndVideosFollowTheUserDirsFileOrLieUnderTheHome) {
    const QString file = Paths::configHome() + QStringLiteral("/user-dirs.dirs");
    ASSERT_TRUE(QDir().mkpath(Paths::configHome()));
    QFile::remove(file);
    struct Case {
        const char* contents; // none: no file
        QString pictures, videos;
    };
    const QString home = Paths::home();
    // The third file names documents and videos but no pictures, so only the pictures fall back to
    // the usual folder.
    const Case cases[] = {
        {nullptr, home + "/Pictures", home + "/Videos"},
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_VIDEOS_DIR=\"$HOME/Filme/Neu\"\n",
         home + "/Bilder", home + "/Filme/Neu"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_VIDEOS_DIR=\"$HOME/Clips\"\n", home + "/Pictures",
         home + "/Clips"},
    };
    // One process reads three different states of the file, so the answers must follow the file
    // and not a value kept from the first call.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contents ? c.contents : "no file");
        QFile::remove(file);
        if (c.contents) {
            // The file object ends with this block, which closes it and flushes the text before
            // Paths reads it.
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.contents);
        }
        EXPECT_EQ(Paths::pictures(), c.pictures);
        EXPECT_EQ(Paths::videos(), c.videos);
        EXPECT_FALSE(QFileInfo::exists(c.pictures));
    }
    QFile::remove(file);
}

TEST(Paths, TemporaryFoldersArePrivateAndUnpredictable) {
    const QString parent = Paths::temporaryDirectory();
    EXPECT_EQ(modeOf(parent), 0700);
    EXPECT_FALSE(parent.startsWith(QStringLiteral("/tmp/com.korvane")));
    const QString a = Paths::makeTemporaryDirectory(QStringLiteral("scan-"));
    const QString b = Paths::makeTemporaryDirectory(QStringLiteral("scan-"));
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);
    EXPECT_EQ(QFileInfo(a).absolutePath(), parent);
    EXPECT_EQ(modeOf(a), 0700);
    EXPECT_EQ(Paths::temporaryDirectory(), parent) << "made once per process";
}

TEST(Paths, EnsureDirectoryReportsWhatStoodInTheWay) {
    const QString base = Paths::makeTemporaryDirectory(QStringLiteral("ensure-"));
    Platform::Error error;
    EXPECT_TRUE(Paths::ensureDirectory(base + QStringLiteral("/a/b/c"), &error));
    // Asking again for a directory that already exists counts as success.
    EXPECT_TRUE(Paths::ensureDirectory(base + QStringLiteral("/a/b/c"), &error));

    QFile file(base + QStringLiteral("/file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A plain file stands where a parent directory is needed, so the error must be ENOTDIR.
    EXPECT_FALSE(Paths::ensureDirectory(base + QStringLiteral("/file/sub"), &error));
    EXPECT_EQ(error.code, ENOTDIR);

    Platform::ScopedFileFaults faults;
    // Makes directory creation below base fail without needing a read-only file system. The
    // injected code must come back unchanged, and no folder may be left behind.
    Platform::FileFaults::inject(Platform::FileOperation::CreateDirectory, EROFS, base);
    EXPECT_FALSE(Paths::ensureDirectory(base + QStringLiteral("/new"), &error));
    EXPECT_EQ(error.code, EROFS);
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/new")));
}

TEST(Bundle, FindsResourcesAndHelpersBesideTheProgram) {
    const Platform::Bundle& bundle = Platform::Bundle::main();
    // Test programs run from <build>/tests, so the bundle root is the build folder.
    EXPECT_TRUE(QFileInfo(bundle.resourcesPath()).isDir()) << bundle.resourcesPath().toStdString();
    EXPECT_TRUE(bundle.resourcesPath().endsWith(QStringLiteral("/share/Vistrel2019/Resources")));
    EXPECT_TRUE(QFileInfo(bundle.libexecPath()).isDir());
    // An unknown helper gives an empty path, not the path of a file that does not exist.
    EXPECT_TRUE(bundle.helperExecutable(QStringLiteral("no-such-helper")).isEmpty());
}

// A process's private temporary folder goes when it exits, and folders left by processes
// that died go when the next one starts; a live process's folder stays.
TEST(Paths, TemporaryFoldersOfEndedProcessesAreRemoved) {
    // Asking for the folder also ensures that this process has one before the peer starts, so the
    // last check has a live folder to look for.
    const QString parent = QFileInfo(Paths::temporaryDirectory()).absolutePath();
    const QString id = Platform::Bundle::main().identifier();
    QProcess gone;
    gone.start(QStringLiteral("/bin/true"), {});
    ASSERT_TRUE(gone.waitForStarted(10000));
    const qint64 gonePid = gone.processId(); // answers 0 once the process has finished
    ASSERT_TRUE(gone.waitForFinished(10000));
    // Folder names have the form identifier-pid-suffix. The stale one carries the pid of the
    // process that just ended, the live one that of this test's parent, and the foreign one has no
    // number where the pid belongs.
    const QString stale = parent + QStringLiteral("/%1-%2-abcdef").arg(id).arg(gonePid);
    const QString live = parent + QStringLiteral("/%1-%2-ghijkl").arg(id).arg(::getppid());
    const QString foreign = parent + QStringLiteral("/%1-notapid").arg(id);
    for (const QString& folder : {stale, live, foreign}) {
        // The inner folder keeps each of them from being empty, so the stale one can go only by a
        // recursive removal.
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inside")));
    }

    QProcess peer;
    peer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/SharedDefaultsPeer"),
               {QStringLiteral("tempdir")});
    ASSERT_TRUE(peer.waitForStarted(10000));
    const qint64 peerPid = peer.processId();
    ASSERT_TRUE(peer.waitForFinished(10000));
    EXPECT_EQ(peer.exitCode(), 0);
    const QString made = QString::fromUtf8(peer.readAllStandardOutput()).trimmed();
    EXPECT_TRUE(made.startsWith(parent + QStringLiteral("/%1-%2-").arg(id).arg(peerPid)))
        << made.toStdString();
    // The peer's own folder existed long enough to be printed and went with its normal exit.
    EXPECT_FALSE(QFileInfo::exists(made));
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(live));
    EXPECT_TRUE(QFileInfo::exists(foreign));
    EXPECT_TRUE(QFileInfo::exists(Paths::temporaryDirectory()));
    // The peer had to leave these two alone, so the test clears them away itself.
    QDir(live).removeRecursively();
    QDir(foreign).removeRecursively();
}
