/*
 * Tests a document's change count, its reading and writing by type, and its queue of writes,
 * through a small text document. The count is driven by a real undo manager, and files are written
 * to a temporary folder. Injected write errors and a pause of all writes bring out the cases where
 * a save fails or has to wait.
 */
#include "Platform/Model/Document.h"

#include "Platform/Core/ExtendedAttributes.h"
#include "Platform/Core/FileFaults.h"
#include "Platform/Model/UndoManager.h"
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

namespace {

using Platform::Document;

// A document of text: reads any data of its one type, writes its text.
class TextDocument : public Document {
public:
    QByteArray text;
    bool readFromData(const QByteArray& data, const QString& type,
                      Platform::Error* error) override {
        // Other types go to the base class, whose errors the tests below check.
        if (type != QLatin1String("public.plain-text"))
            return Document::readFromData(data, type, error);
        text = data;
        return true;
    }
    DataEncoder snapshotOfType(const QString& type, Platform::Error* error) override {
        if (type != QLatin1String("public.plain-text"))
            return Document::snapshotOfType(type, error);
        // The text as it is now, whatever happens to the document before the encode runs.
        return [copy = text](Platform::Error*) { return copy; };
    }
};

TEST(Document, ChangeCountFollowsTheUndoManager) {
    TextDocument document;
    document.setUndoManager(std::make_unique<Platform::UndoManager>());
    Platform::UndoManager& undo = *document.undoManager();
    // With automatic grouping off, the groups are just those the test begins and ends, so each
    // expected count can be read off the calls.
    undo.setGroupsByEvent(false);
    int value = 0;
    // Registers its own opposite each time it runs. When an undo calls it, that registration
    // becomes the redo step. It is a std::function so that the closure can refer to it.
    std::function<void(int)> set = [&](int to) {
        const int from = value;
        value = to;
        // `from` is copied because it is local to this call, while the closure runs later.
        undo.registerUndo(&value, [&, from] { set(from); });
    };
    const auto edit = [&](int to) {
        undo.beginUndoGrouping();
        set(to);
        undo.endUndoGrouping();
    };

    edit(1);
    edit(2);
    EXPECT_EQ(document.changeCount(), 2);
    undo.beginUndoGrouping();
    undo.beginUndoGrouping();
    set(3);
    // Folds the inner group into the outer one, which is still open, so nothing has reached the
    // undo stack yet.
    undo.endUndoGrouping();
    EXPECT_EQ(document.changeCount(), 2); // an inner group is no change yet
    undo.endUndoGrouping();
    EXPECT_EQ(document.changeCount(), 3);
    undo.beginUndoGrouping();
    // The manager posts its closing notifications for an empty group too, so the count cannot
    // follow those alone.
    undo.endUndoGrouping();
    EXPECT_EQ(document.changeCount(), 3); // an empty group is none

    // Two undos take the count from 3 to 1, and the redo brings it to 2: an undo counts down, a
    // redo up.
    undo.undo();
    undo.undo();
    EXPECT_EQ(document.changeCount(), 1);
    undo.redo();
    EXPECT_EQ(document.changeCount(), 2);
    EXPECT_TRUE(document.isDocumentEdited());

    // Saved, then undone past the save: edited again.
    document.updateChangeCount(Document::ChangeCleared);
    EXPECT_FALSE(document.isDocumentEdited());
    undo.undo();
    // The count is a distance from the saved state: it was cleared to 0 with two changes still on
    // the undo stack, so one undo gives -1. Any value but 0 means edited.
    EXPECT_EQ(document.changeCount(), -1);
    EXPECT_TRUE(document.isDocumentEdited());
}

TEST(Document, ReadsAndWritesByType) {
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file(QStringLiteral("notes.txt"));
    TestSupport::writeFile(path, QByteArray("first"));

    TextDocument document;
    Platform::Error error;
    // Makes the document edited first, so the count of 0 below shows that loading resets it.
    document.updateChangeCount(Document::ChangeDone);
    ASSERT_TRUE(document.initWithContentsOfURL(path, QStringLiteral("public.plain-text"), &error));
    EXPECT_EQ(document.text, QByteArray("first"));
    EXPECT_EQ(document.fileURL(), path);
    EXPECT_EQ(document.displayName(), QStringLiteral("notes.txt"));
    EXPECT_EQ(document.changeCount(), 0);

    EXPECT_FALSE(document.readFromURL(folder.file(QStringLiteral("gone.txt")),
                                      QStringLiteral("public.plain-text"), &error));
    // The system's error number for a missing file reaches the caller unchanged.
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_FALSE(document.readFromData("x", QStringLiteral("public.png"), &error));
    EXPECT_EQ(error.domain, QString::fromLatin1(Platform::kGeneralErrorDomain));
    EXPECT_EQ(error.code, 256);
    EXPECT_TRUE(document.dataOfType(QStringLiteral("public.png"), &error).isEmpty());
    // An unsupported type fails with one code on reading and another on writing.
    EXPECT_EQ(error.code, 512);

    // A snapshot writes what the document held when it was taken.
    document.text = "second";
    const auto encoder = document.snapshotOfType(QStringLiteral("public.plain-text"), &error);
    document.text = "third";
    ASSERT_TRUE(Document::writeSnapshot(encoder, path, &error));
    EXPECT_EQ(TestSupport::readFile(path), QByteArray("second"));

    // A failing write keeps the good file.
    {
        Platform::ScopedFileFaults faults;
        Platform::FileFaults::inject(Platform::FileOperation::Write, ENOSPC);
        // The text is "third" by now while the file holds "second", so the file's content
        // afterwards tells whether the failed write touched it.
        EXPECT_FALSE(document.writeToURL(path, QStringLiteral("public.plain-text"), &error));
        EXPECT_EQ(error.code, ENOSPC);
    }
    EXPECT_EQ(TestSupport::readFile(path), QByteArray("second"));
}

} // namespace

// Capture metadata and the language code live in extended attributes of the document's file;
// saving writes a new file over it and must carry them along.
TEST(Document, SavingKeepsTheFilesAttributes) {
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file(QStringLiteral("capture.txt"));
    TestSupport::writeFile(path, QByteArray("first"));
    const QString name = QStringLiteral("com.Vistrel.languageCode");
    // Set before the document is opened, so that it belongs to the file which the save replaces.
    ASSERT_TRUE(Platform::ExtendedAttributes::setString(path, name, QStringLiteral("fr")));

    TextDocument document;
    Platform::Error error;
    ASSERT_TRUE(document.initWithContentsOfURL(path, QStringLiteral("public.plain-text"), &error));
    document.text = "second";
    ASSERT_TRUE(document.writeToURL(path, QStringLiteral("public.plain-text"), &error))
        << error.description().toStdString();
    // Shows that the file really was rewritten, so the attribute did not survive merely because
    // nothing was saved.
    EXPECT_EQ(TestSupport::readFile(path), QByteArray("second"));
    EXPECT_EQ(Platform::ExtendedAttributes::string(path, name), QStringLiteral("fr"));
}

TEST(Document, PausedWritesWaitAndAWriteThatMustFinishNowFails) {
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file(QStringLiteral("moving.txt"));
    TextDocument document;
    document.text = "queued during the pause";
    const QString type = QStringLiteral("public.plain-text");

    // The pause is static and so holds for every document, not just this one; it lasts until
    // resumeWrites.
    Document::pauseWrites();
    EXPECT_TRUE(Document::writesArePaused());
    // An optional tells a completion that has not run from one that ran with a null error.
    std::optional<Platform::Error> outcome;
    document.saveToURL(path, type, Document::SaveOperationSave,
                       [&](const Platform::Error& error) { outcome = error; });
    // Waiting here would never end: the pause ends on this thread.
    Platform::Error error;
    // A null error pointer is fine for the snapshot, as this document does not use it for plain
    // text. The write itself fails at once and reports an error instead of waiting.
    EXPECT_FALSE(Document::writeSnapshotInOrder(document.snapshotOfType(type, nullptr),
                                                folder.file(QStringLiteral("now.txt")), &error));
    EXPECT_FALSE(error.isNull());
    // The wait is expected to run out: for 200 milliseconds the queued save must neither complete
    // nor, as checked next, create its file.
    EXPECT_FALSE(TestSupport::waitUntil([&] { return outcome.has_value(); },
                                        std::chrono::milliseconds(200)));
    EXPECT_FALSE(QFileInfo::exists(path));

    Document::resumeWrites();
    EXPECT_FALSE(Document::writesArePaused());
    // The save queued during the pause now runs by itself, without a second call.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome.has_value(); }));
    EXPECT_TRUE(outcome->isNull());
    EXPECT_EQ(TestSupport::readFile(path), QByteArray("queued during the pause"));
    // The same call that was refused during the pause succeeds, so the refusal left nothing behind
    // that blocks later writes.
    EXPECT_TRUE(Document::writeSnapshotInOrder(document.snapshotOfType(type, nullptr),
                                               folder.file(QStringLiteral("now.txt")), &error));
}
