/*
 * Checks that a byte-array reference to a file still finds it after the file is renamed, moved or
 * trashed, and that only paths directly inside a trash folder of this user count as trashed. The
 * first test walks one file through a chain of states, each step starting from where the last one
 * left it, so its steps cannot be reordered. The second works from fixed paths and malformed
 * references, where no file has to be present.
 */
#include "Platform/Core/FileReference.h"
#include "Platform/Core/FileSystem.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

using Platform::FileReference;

TEST(FileReference, FollowsTheFileThroughARenameAMoveAndTheTrash) {
    TestSupport::TemporaryFolder folder;
    const QString library = folder.file(QStringLiteral("library"));
    const QString elsewhere = folder.file(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(library) && QDir().mkpath(elsewhere));
    const QString original = library + QStringLiteral("/capture.vistproj");
    TestSupport::writeFile(original, "project");
    const QByteArray reference = FileReference::make(original);
    ASSERT_FALSE(reference.isEmpty());
    EXPECT_EQ(FileReference::lastPath(reference), original);
    EXPECT_EQ(FileReference::resolve(reference), original);
    // A second reference keeps the UUID the file already carries.
    EXPECT_EQ(FileReference::make(original), reference);

    // Another name in the same folder: found in the last parent.
    const QString renamed = library + QStringLiteral("/renamed.vistproj");
    // The reference is not made again after the rename. The same bytes must now give the new path,
    // so the recorded path alone cannot be what identifies the file.
    ASSERT_TRUE(QFile::rename(original, renamed));
    EXPECT_EQ(FileReference::resolve(reference), renamed);
    // Another folder: found only where the caller looks.
    const QString moved = elsewhere + QStringLiteral("/moved.vistproj");
    ASSERT_TRUE(QFile::rename(renamed, moved));
    EXPECT_FALSE(FileReference::resolve(reference).has_value());
    EXPECT_EQ(FileReference::resolve(reference, {elsewhere}), moved);
    // A file put where the old one was is not taken for it.
    TestSupport::writeFile(original, "another");
    // Two files now compete: a new one at the first path and the tracked one in the other folder.
    // Accepting whatever exists at a known path would return the wrong one here.
    EXPECT_EQ(FileReference::resolve(reference, {elsewhere}), moved);

    // The trash is always looked in, and tells itself.
    QString trashed;
    ASSERT_TRUE(Platform::FileSystem::moveToTrash(moved, &trashed));
    // No search folder is passed, unlike for the move above.
    const auto inTrash = FileReference::resolve(reference);
    ASSERT_TRUE(inTrash.has_value());
    // Canonical paths are compared because the two strings may reach the same file by different
    // spellings, for example through a linked folder.
    EXPECT_EQ(QFileInfo(*inTrash).canonicalFilePath(), QFileInfo(trashed).canonicalFilePath());
    EXPECT_TRUE(FileReference::isInTrash(*inTrash));
    EXPECT_FALSE(FileReference::isInTrash(original));
}

TEST(FileReference, TrashFoldersOfVolumesAndDamagedReferences) {
    // A volume's trash folder carries the user's id in its name, so the matching rows are built
    // from the id of the running process. The row with 99999999 expects false because that folder
    // belongs to another id.
    const QString uid = QString::number(::getuid());
    const struct {
        QString path;
        bool inTrash;
    } cases[] = {
        {Platform::FileSystem::trashFilesFolder() + QStringLiteral("/a.png"), true},
        {Platform::FileSystem::trashFilesFolder() + QStringLiteral("/sub/a.png"), false},
        {QStringLiteral("/media/usb/.Trash-") + uid + QStringLiteral("/files/a.png"), true},
        {QStringLiteral("/media/usb/.Trash/") + uid + QStringLiteral("/files/a.png"), true},
        {QStringLiteral("/media/usb/.Trash-99999999/files/a.png"), false},
        {QStringLiteral("/media/usb/files/a.png"), false},
        {QString(), false},
    };
    for (const auto& each : cases)
        EXPECT_EQ(FileReference::isInTrash(each.path), each.inTrash) << each.path.toStdString();

    Platform::Error error;
    EXPECT_FALSE(FileReference::resolve(QByteArray("not a reference"), {}, &error).has_value());
    EXPECT_FALSE(error.isNull());
    EXPECT_TRUE(FileReference::make(QStringLiteral("/nonexistent/file")).isEmpty());
    EXPECT_TRUE(FileReference::lastPath(QByteArray()).isEmpty());
}
