#include "Platform/Core/FileFaults.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Model/Document.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/tests/DocumentTestSupport.h"
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <optional>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using Platform::Document;
using Platform::Error;

const QString kText = QStringLiteral("public.plain-text");

// A document of text whose encoder can be held back, so a test can edit the document while
// its write is on the way.
class HeldDocument : public Document {
public:
    QByteArray text;
    Platform::ManualClock clock;
    std::shared_ptr<QSemaphore> gate;

    DataEncoder snapshotOfType(const QString& type, Error* error) override {
        if (type != kText)
            return Document::snapshotOfType(type, error);
        return [copy = text, gate = gate](Error*) {
            if (gate)
                gate->acquire();
            return copy;
        };
    }
    Platform::Clock& documentClock() const override {
        return const_cast<Platform::ManualClock&>(clock);
    }
    void edit(const QByteArray& to) {
        text = to;
        updateChangeCount(ChangeDone);
    }
};

// Saves and waits for the outcome on the main queue.
std::optional<Error> saveAndWait(Document& document, const QString& path, const QString& type,
                                 Document::SaveOperation operation) {
    std::optional<Error> outcome;
    document.saveToURL(path, type, operation, [&](const Error& error) { outcome = error; });
    TestSupport::waitUntil([&] { return outcome.has_value(); });
    return outcome;
}

TEST(DocumentSaving, EachOperationMovesTheDocumentOrNot) {
    const struct {
        Document::SaveOperation operation;
        bool movesDocument;
        bool clearsChanges;
        bool recordsAutosave;
    } cases[] = {
        {Document::SaveOperationSave, true, true, false},
        {Document::SaveOperationSaveAs, true, true, false},
        {Document::SaveOperationSaveTo, false, false, false},
        {Document::SaveOperationAutosaveElsewhere, false, false, true},
        {Document::SaveOperationAutosaveInPlace, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.operation));
        TestSupport::TemporaryFolder folder;
        HeldDocument document;
        document.setFileURL(folder.file(QStringLiteral("old.txt")));
        document.setFileType(QStringLiteral("old-type"));
        document.edit("new text");
        const QString target = folder.file(QStringLiteral("new.txt"));
        const auto outcome = saveAndWait(document, target, kText, c.operation);
        ASSERT_TRUE(outcome.has_value());
        EXPECT_TRUE(outcome->isNull()) << outcome->description().toStdString();
        EXPECT_EQ(TestSupport::readFile(target), QByteArray("new text"));
        EXPECT_EQ(document.fileURL(), c.movesDocument ? target : folder.file("old.txt"));
        EXPECT_EQ(document.isDocumentEdited(), !c.clearsChanges);
        EXPECT_EQ(document.autosavedContentsFileURL(), c.recordsAutosave ? target : QString());
        EXPECT_FALSE(document.hasChangesSinceAutosave() && c.recordsAutosave);
        EXPECT_FALSE(document.isSaving());
    }
}

TEST(DocumentSaving, ChangesMadeDuringTheWriteAreNotClearedByIt) {
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file(QStringLiteral("doc.txt"));
    HeldDocument document;
    document.gate = std::make_shared<QSemaphore>();
    document.edit("first");
    std::optional<Error> outcome;
    document.saveToURL(path, kText, Document::SaveOperationSave,
                       [&](const Error& error) { outcome = error; });
    // Undo and a new edit bring the count back to where the snapshot saw it.
    document.updateChangeCount(Document::ChangeUndone);
    document.edit("second");
    EXPECT_EQ(document.changeCount(), 1);
    EXPECT_TRUE(document.isSaving());
    document.gate->release();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome.has_value(); }));
    EXPECT_TRUE(outcome->isNull());
    EXPECT_EQ(TestSupport::readFile(path), QByteArray("first"));
    EXPECT_TRUE(document.isDocumentEdited()); // "second" is only in memory
}

TEST(DocumentSaving, AFailedAutosaveKeepsTheChangesAndIsTriedAgain) {
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file(QStringLiteral("doc.txt"));
    TestSupport::writeFile(path, "saved before");
    HeldDocument document;
    document.setFileURL(path);
    document.edit("edited");
    Platform::ScopedFileFaults faults;
    Platform::FileFaults::inject(Platform::FileOperation::Rename, EROFS, folder.path(), 1);
    TestSupport::LogCapture log;

    const auto failed = saveAndWait(document, path, kText, Document::SaveOperationAutosaveInPlace);
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->code, 642);
    EXPECT_TRUE(document.isDocumentEdited());
    EXPECT_EQ(TestSupport::readFile(path), QByteArray("saved before"));
    EXPECT_TRUE(document.hasPendingAutosaveRetry());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // Not before the retry interval.
    document.clock.advance(Document::kAutosaveRetryInterval - std::chrono::seconds(1));
    drainMainQueue();
    EXPECT_TRUE(document.isDocumentEdited());
    document.clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !document.isDocumentEdited(); }));
    EXPECT_EQ(TestSupport::readFile(path), QByteArray("edited"));
    EXPECT_FALSE(document.hasPendingAutosaveRetry());
}

TEST(DocumentSaving, AFailedSaveIsReportedNotRetried) {
    TestSupport::TemporaryFolder folder;
    HeldDocument document;
    document.edit("text");
    Platform::ScopedFileFaults faults;
    Platform::FileFaults::inject(Platform::FileOperation::Write, ENOSPC, folder.path(), 1);
    const auto failed = saveAndWait(document, folder.file(QStringLiteral("a.txt")), kText,
                                    Document::SaveOperationSave);
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->code, 640);
    EXPECT_TRUE(document.isDocumentEdited());
    EXPECT_TRUE(document.fileURL().isEmpty());
    EXPECT_FALSE(document.hasPendingAutosaveRetry());
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("a.txt"))));
}

TEST(DocumentSaving, WriteErrorsCarryTheirCodesAndCauses) {
    const struct {
        int posix;
        qint64 code;
        const char* reason;
    } cases[] = {
        {EROFS, 642, "The file “Shot.png” couldn’t be saved because the volume is read only."},
        {ENOSPC, 640, "The file “Shot.png” couldn’t be saved because there isn’t enough space."},
        {EDQUOT, 640, "The file “Shot.png” couldn’t be saved because there isn’t enough space."},
        {EACCES, 513, "You don’t have permission to save the file “Shot.png” in the folder “Out”."},
        {EPERM, 513, "You don’t have permission to save the file “Shot.png” in the folder “Out”."},
        {ENOENT, 4, "The folder “Out” doesn’t exist."},
        {EIO, 512, "The file “Shot.png” couldn’t be saved."},
    };
    const QString path = QStringLiteral("/media/Out/Shot.png");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.posix);
        const Error error = Document::fileWriteError(Platform::posixError(c.posix), path);
        EXPECT_EQ(error.domain, QLatin1String(Platform::kGeneralErrorDomain));
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, QStringLiteral("The document “Shot.png” could not be saved."));
        EXPECT_EQ(error.recoverySuggestion, QString::fromUtf8(c.reason));
        EXPECT_EQ(error.userInfo.value(QString::fromLatin1(Platform::kURLErrorKey)).toString(),
                  path);
        // Under it the failed write, and under that the system's own error.
        const Error write = Platform::underlyingError(error);
        EXPECT_EQ(write.domain, QLatin1String(Platform::kGeneralErrorDomain));
        EXPECT_EQ(write.code, c.code);
        const Error posix = Platform::underlyingError(write);
        EXPECT_EQ(posix.domain, QLatin1String(Platform::kPOSIXErrorDomain));
        EXPECT_EQ(posix.code, c.posix);
    }
}

// Runs chattr; false when the file system or the user may not set the flag.
bool chattr(const QString& flag, const QString& path) {
    QProcess process;
    process.start(QStringLiteral("chattr"), {flag, path});
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

TEST(DocumentSaving, AnImmutableFolderFailsTheSaveAndKeepsEverything) {
    // The sandbox's temporary folders may be on tmpfs, which has no immutable flag; the build
    // tree is a real disk.
    const QString base = QStringLiteral(DOCUMENT_SCRATCH_DIR);
    QDir().mkpath(base);
    const QString folder =
        base + QStringLiteral("/immutable-") + QString::number(QCoreApplication::applicationPid());
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/doc.txt");
    TestSupport::writeFile(path, "saved before");
    if (!chattr(QStringLiteral("+i"), folder)) {
        QDir(folder).removeRecursively();
        GTEST_SKIP() << "chattr +i is not permitted here";
    }
    struct Unlock {
        QString folder;
        ~Unlock() {
            chattr(QStringLiteral("-i"), folder);
            QDir(folder).removeRecursively();
        }
    } unlock{folder};

    HeldDocument document;
    document.setFileURL(path);
    document.edit("edited");
    const auto failed = saveAndWait(document, path, kText, Document::SaveOperationAutosaveInPlace);
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->code, 513); // EPERM: the folder may not change
    EXPECT_EQ(Platform::underlyingError(Platform::underlyingError(*failed)).code, EPERM);
    EXPECT_TRUE(document.isDocumentEdited());
    EXPECT_EQ(TestSupport::readFile(path), QByteArray("saved before"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);

    ASSERT_TRUE(chattr(QStringLiteral("-i"), folder));
    document.clock.advance(Document::kAutosaveRetryInterval);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !document.isDocumentEdited(); }));
    EXPECT_EQ(TestSupport::readFile(path), QByteArray("edited"));
}

TEST(DocumentSaving, AWriterKilledMidSaveLeavesAWholeProject) {
    registerDocumentTestClasses();
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file(QStringLiteral("Shot.vistproj"));
    const QByteArray writer = QByteArrayLiteral(DOCUMENT_SAVE_WRITER);
    const QByteArray nativePath = QFile::encodeName(path);
    const QString project = QString::fromLatin1(DocumentFileTypes::kProjectType);
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        QFile::remove(path);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::execl(writer.constData(), writer.constData(), nativePath.constData(), nullptr);
            ::_exit(127);
        }
        // Once the first project is there, each save replaces the one before; the kill
        // lands somewhere in one of them.
        const bool firstSaved = TestSupport::waitUntil([&] { return QFileInfo::exists(path); },
                                                       std::chrono::seconds(20));
        if (firstSaved)
            ::usleep(static_cast<useconds_t>(QRandomGenerator::global()->bounded(0, 400000)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(firstSaved) << "the writer saved nothing";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;

        ImageDocument document;
        Error error;
        ASSERT_TRUE(document.initWithContentsOfURL(path, project, &error))
            << error.description().toStdString();
        EXPECT_EQ(document.canvasSize(), QSizeF(800, 600));
        EXPECT_GE(document.objects().size(), 1);
    }
    // No half-written temporary file is taken for the project.
    for (const QString& name : QDir(folder.path()).entryList(QDir::Files | QDir::Hidden))
        EXPECT_TRUE(name == QLatin1String("Shot.vistproj") || name.startsWith(QLatin1Char('.')))
            << name.toStdString();
}

} // namespace
