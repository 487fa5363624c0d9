/*
 * Brings files from outside into the editor's library folder and checks what arrives, under which
 * name, and what becomes of the source. The fixture points the auto-save directory at a temporary
 * folder and installs a document controller, which is in place while still images are turned into
 * projects. Files go in as a list, where the kind of each decides between copying, converting and
 * skipping, or one by one through the copy and move calls. All of these report failure by an empty
 * result, so the tests look at the returned paths first and then at the disk.
 */
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Import/LibraryFileImporter.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// A GIF of 1 × 1 pixels with `frames` frames.
QByteArray gif(int frames) {
    // The lengths are given because the data holds zero bytes, where a constructor without a
    // length would stop. The fixed part is 13 + 6 + 19 = 38 bytes, each frame adds 8 + 15 = 23 and
    // the end is one byte: gif(1) has 62 bytes and gif(2) has 85.
    QByteArray data("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13);
    data += QByteArray("\x00\x00\x00\xff\xff\xff", 6);
    data += QByteArray("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (int i = 0; i < frames; ++i) {
        data += QByteArray("\x21\xf9\x04\x00\x0a\x00\x00\x00", 8);
        data += QByteArray("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00", 15);
    }
    // The trailer byte that ends a GIF stream.
    data += ';';
    return data;
}

class LibraryFileImporterTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, as the class has to be registered before a
    // project is archived.
    static void SetUpTestSuite() { ImageDocument::registerArchiveClass(); }
    void SetUp() override {
        // A fresh folder for each test, so numbered names such as "capture (1).png" start over.
        library = libraryParent.file(QStringLiteral("Autosaved Captures"));
        ASSERT_TRUE(QDir().mkpath(library));
        ASSERT_TRUE(AutoSaveDirectoryHelper::setAutoSaveDirectory(library));
        EditorDocumentController::install(&controller);
    }
    // The controller is a member and dies with the fixture, so the installed pointer is taken back
    // before it would dangle.
    void TearDown() override { EditorDocumentController::install(nullptr); }

    TestSupport::TemporaryFolder libraryParent;
    TestSupport::TemporaryFolder outside;
    QString library;
    EditorDocumentController controller;
    LibraryFileImporter importer;
};

} // namespace

TEST_F(LibraryFileImporterTest, ProjectsAnimatedGIFsAndMoviesAreCopiedOtherImagesBecomeProjects) {
    const QString project = outside.file(QStringLiteral("plan.vistproj"));
    // These bytes are no real project. Finding them unchanged in the library shows that the file
    // was copied and not opened.
    TestSupport::writeFile(project, "project bytes");
    const QString animated = outside.file(QStringLiteral("moving.gif"));
    // The two GIFs share a suffix and differ only in their number of frames, so the importer has
    // to look into the file to tell them apart.
    TestSupport::writeFile(animated, gif(2));
    const QString still = outside.file(QStringLiteral("still.gif"));
    TestSupport::writeFile(still, gif(1));
    const QString png = outside.file(QStringLiteral("shot.png"));
    QImage image(8, 6, QImage::Format_ARGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(png));
    const QString text = outside.file(QStringLiteral("notes.txt"));
    TestSupport::writeFile(text, "text");

    const QStringList imported =
        importer.importFileURLsIntoLibraryWithFileURLs({project, animated, still, png, text});
    // Five files go in and four come out. The text file is left out without a gap and the order is
    // kept, which is why the indexes 0 to 3 below stand for the project, the animation, the still
    // GIF and the PNG.
    ASSERT_EQ(imported.size(), 4) << imported.join(' ').toStdString();
    for (const QString& path : imported)
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(library).absoluteFilePath());
    EXPECT_EQ(QFileInfo(imported[0]).fileName(), QStringLiteral("plan.vistproj"));
    EXPECT_EQ(TestSupport::readFile(imported[0]), QByteArray("project bytes"));
    EXPECT_EQ(QFileInfo(imported[1]).fileName(), QStringLiteral("moving.gif"));
    EXPECT_EQ(QFileInfo(imported[2]).suffix(), QStringLiteral("vistproj"));
    // Only the start of the name is fixed, which leaves room for an addition.
    EXPECT_TRUE(QFileInfo(imported[2]).completeBaseName().startsWith(QStringLiteral("still")));
    EXPECT_EQ(QFileInfo(imported[3]).suffix(), QStringLiteral("vistproj"));
    EXPECT_TRUE(QFileInfo(imported[3]).completeBaseName().startsWith(QStringLiteral("shot")));
    // The originals stay where they were.
    for (const QString& path : {project, animated, still, png, text})
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}

TEST_F(LibraryFileImporterTest, NoNameInTheLibraryIsReplacedAndFailuresSaySo) {
    const QString source = outside.file(QStringLiteral("capture.png"));
    TestSupport::writeFile(source, "new");
    TestSupport::writeFile(library + QStringLiteral("/capture.png"), "already there");

    const QString copy = importer.copyURLIntoLibraryWithFileURL(source);
    // The number goes before the extension, so the suffix still tells the file's type.
    EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("capture (1).png"));
    EXPECT_EQ(TestSupport::readFile(copy), QByteArray("new"));
    EXPECT_EQ(TestSupport::readFile(library + QStringLiteral("/capture.png")),
              QByteArray("already there"));

    const QString moved = LibraryFileImporter::moveURLIntoLibraryWithFileURL(source);
    // By now both "capture.png" and "capture (1).png" are taken, so the next free number is 2. The
    // move has to come after the copy, as it takes the source away.
    EXPECT_EQ(QFileInfo(moved).fileName(), QStringLiteral("capture (2).png"));
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_EQ(TestSupport::readFile(library + QStringLiteral("/capture.png")),
              QByteArray("already there"));

    // A file that is not there arrives nowhere, and says so.
    EXPECT_TRUE(
        importer.copyURLIntoLibraryWithFileURL(outside.file(QStringLiteral("gone.png"))).isEmpty());
    EXPECT_TRUE(
        LibraryFileImporter::moveURLIntoLibraryWithFileURL(outside.file(QStringLiteral("gone.png")))
            .isEmpty());
    // In a list, a file that fails is left out of the result, so with one missing file the result
    // is empty.
    EXPECT_TRUE(
        importer.importFileURLsIntoLibraryWithFileURLs({outside.file(QStringLiteral("gone.png"))})
            .isEmpty());
}

// The default library of a first start, before the editor made it (a library the user chose
// that is gone falls back to it).
TEST_F(LibraryFileImporterTest, ALibraryFolderThatIsNotThereYetIsMadeForTheFileMovedOrCopiedIn) {
    // With the chosen folder gone the helper answers with its default one, and the rest of the
    // test works there.
    ASSERT_TRUE(QDir(library).removeRecursively());
    library = AutoSaveDirectoryHelper::autoSaveDirectory();
    for (const bool move : {true, false}) {
        SCOPED_TRACE(move ? "moved" : "copied");
        // The pass before has made the folder, so it has to go again to meet the same start.
        // Removing a folder that does not exist succeeds too.
        ASSERT_TRUE(QDir(library).removeRecursively());
        ASSERT_FALSE(QFileInfo::exists(library));
        // Written in each pass, because the move in the first one takes the source with it.
        const QString source = outside.file(QStringLiteral("recording.mp4"));
        TestSupport::writeFile(source, "movie bytes");
        const QString arrived = move ? LibraryFileImporter::moveURLIntoLibraryWithFileURL(source)
                                     : importer.copyURLIntoLibraryWithFileURL(source);
        ASSERT_FALSE(arrived.isEmpty());
        // The folder is new and empty, so the name arrives without a number.
        EXPECT_EQ(arrived, QDir(library).filePath(QStringLiteral("recording.mp4")));
        EXPECT_EQ(TestSupport::readFile(arrived), QByteArray("movie bytes"));
        EXPECT_EQ(QFileInfo::exists(source), !move);
    }
}
