// The library folder's changes as the library hears them, on a real folder.
#include "QuorbitEditor/Library/LibraryDataCoordinator.h"

#include "Platform/Core/FileSystem.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// A watched temporary folder with everything the coordinator reports recorded beside it. The
// callbacks hold this object's address, so it must stay where it was built. The clock is declared
// before the coordinator that is constructed with it.
struct Folder {
    QTemporaryDir dir;
    // Moves only when a test advances it, so the quiet time is exact, while the file events
    // themselves arrive in real time.
    Platform::ManualClock clock;
    LibraryDataCoordinator coordinator{clock};
    // Stands in for the library's own list of items. The query reads it afresh on each call, so a
    // path inserted later counts from then on.
    QSet<QString> known;
    int reloads = 0;
    QStringList renames;
    QStringList changes;

    Folder() {
        coordinator.setKnownItemQuery([this](const QString& path) { return known.contains(path); });
        QObject::connect(&coordinator, &LibraryDataCoordinator::reloadNeeded,
                         [this] { ++reloads; });
        QObject::connect(
            &coordinator, &LibraryDataCoordinator::itemRenamed,
            [this](const QString& from, const QString& to) { renames << from + " > " + to; });
        QObject::connect(&coordinator, &LibraryDataCoordinator::itemChanged,
                         [this](const QString& path) { changes << path; });
        // Watching starts after the signals are connected, so no report is missed. EXPECT is used
        // because ASSERT cannot return from a constructor.
        EXPECT_TRUE(coordinator.watch(dir.path()));
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QString write(const QString& name, const QByteArray& data = "x") {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path(name);
    }
    QString writeKnown(const QString& name) {
        const QString p = write(name);
        known.insert(p);
        return p;
    }
    // Events arrive in order: once a known item written after everything else is heard,
    // everything before it was. A fresh one each time: a late event of an earlier write of
    // the same file would open the fence too soon.
    bool fence() {
        const QString marker = writeKnown(QStringLiteral("fence %1.png").arg(++fences));
        // False after ten real seconds, so callers assert it. The manual clock stands still
        // meanwhile: waiting here never uses up the quiet time.
        return TestSupport::waitUntil([&] { return changes.contains(marker); }, 10s);
    }
    int fences = 0;
};

TEST(LibraryDataCoordinator, ABurstOfNewFilesGivesOneReloadAfterTheFolderIsQuiet) {
    Folder folder;
    for (int i = 0; i < 10; ++i)
        folder.write(QStringLiteral("new %1.png").arg(i));
    folder.write(QStringLiteral(".hidden.png"));
    folder.write(QStringLiteral("notes.txt"));
    ASSERT_TRUE(folder.fence());
    EXPECT_EQ(folder.reloads, 0) << "nothing before the folder has been quiet";
    folder.clock.advance(400ms);
    EXPECT_EQ(folder.reloads, 0);
    // 400 ms was too soon and 600 ms in all is enough, so the quiet time lies between the two.
    folder.clock.advance(200ms);
    EXPECT_EQ(folder.reloads, 1);
    folder.clock.advance(5s);
    EXPECT_EQ(folder.reloads, 1);
}

TEST(LibraryDataCoordinator, RenamesUpdateTheItemAtOnceAndWritesRedrawOneItem) {
    Folder folder;
    const QString shot = folder.writeKnown(QStringLiteral("shot.png"));
    const QString project = folder.writeKnown(QStringLiteral("Project.vistproj"));
    ASSERT_TRUE(folder.fence());
    // Drops the reports of the files' creation, so that finding the project below proves the
    // autosave was heard.
    folder.changes.clear();

    ASSERT_TRUE(QFile::rename(shot, folder.path(QStringLiteral("renamed.png"))));
    // The editor's autosave: written beside and renamed over the project.
    ASSERT_TRUE(Platform::FileSystem::writeFileAtomically(project, "saved again"));
    ASSERT_TRUE(folder.fence());
    // Exactly one rename: the autosave's move over the project must not be listed as another.
    EXPECT_EQ(folder.renames,
              QStringList({shot + " > " + folder.path(QStringLiteral("renamed.png"))}));
    EXPECT_TRUE(folder.changes.contains(project));
    folder.clock.advance(5s);
    EXPECT_EQ(folder.reloads, 0) << "neither a rename nor an autosave reloads the library";

    // A removed item and lost events reload.
    ASSERT_TRUE(QFile::remove(project));
    // The removal has to be heard before the clock moves, or the advance would pass before there
    // is a reload to wait for.
    ASSERT_TRUE(folder.fence());
    folder.clock.advance(1s);
    EXPECT_EQ(folder.reloads, 1);
}

TEST(LibraryDataCoordinator, ListsTheLibrarysFilesAndAnUnlistableFolderAsEmpty) {
    Folder folder;
    folder.write(QStringLiteral("a.png"));
    folder.write(QStringLiteral("b.vistproj"));
    folder.write(QStringLiteral("c.mp4"));
    folder.write(QStringLiteral(".a.png.XXXXXX"));
    folder.write(QStringLiteral("readme.txt"));
    // A folder with a picture's suffix must be left out: the name alone does not make a library
    // file.
    ASSERT_TRUE(QDir(folder.dir.path()).mkdir(QStringLiteral("sub.png")));
    QStringList names;
    for (const QString& path : LibraryDataCoordinator::libraryFilesInFolder(folder.dir.path()))
        names << path.section(QLatin1Char('/'), -1);
    // Sorted because the test does not rely on the order of the listing.
    names.sort();
    EXPECT_EQ(names, QStringList({"a.png", "b.vistproj", "c.mp4"}));
    EXPECT_TRUE(LibraryDataCoordinator::libraryFilesInFolder(folder.path(QStringLiteral("missing")))
                    .isEmpty());
}

} // namespace
