#pragma once

#include "Platform/Core/Clock.h"
#include "Platform/Core/Error.h"
#include "Platform/Core/Object.h"
#include "Platform/Core/ObserverToken.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace Platform {

class DispatchQueue;
class UndoManager;

// A document: its file location and type, a change count, its undo manager, and reading and
// writing by type. Subclasses read in readFromData and write by taking a snapshot of
// themselves (snapshotOfType, main thread) that encodes on any thread, so a save can copy on
// the main thread and encode and write on a background queue.
//
// The change count follows the undo manager: a closed top-level group counts one change
// done, an undo one change undone, a redo one change redone; saving clears it. The document
// is edited while the count is not zero, so undoing past the saved state is an edit too.
// Main thread, apart from running a snapshot's encoder.
class Document : public Object {
public:
    // The values stored settings and callers of the platform use.
    enum ChangeType : int {
        ChangeDone = 0,
        ChangeUndone = 1,
        ChangeCleared = 2,
        ChangeRedone = 5,
    };

    // The save operations, numbered as stored settings and callers of the platform know them.
    enum SaveOperation : int {
        SaveOperationSave = 0,
        SaveOperationSaveAs = 1,
        SaveOperationSaveTo = 2,
        SaveOperationAutosaveElsewhere = 3,
        SaveOperationAutosaveInPlace = 4,
    };

    // Encodes a snapshot; empty with the error set when it cannot.
    using DataEncoder = std::function<QByteArray(Error* error)>;
    // Called on the main thread when a save has ended: a null error for success.
    using SaveCompletion = std::function<void(const Error& error)>;

    // The wait before a failed autosave is tried again.
    static constexpr std::chrono::seconds kAutosaveRetryInterval{15};

    Document();
    ~Document() override;
    QString className() const override { return QStringLiteral("Document"); }

    // The file the document was read from or last saved to; empty for none.
    QString fileURL() const { return m_fileURL; }
    virtual void setFileURL(const QString& path);
    QString fileType() const { return m_fileType; }
    void setFileType(const QString& type) { m_fileType = type; }
    // The file's name, or "Untitled" without a file.
    QString displayName() const;

    int changeCount() const { return m_changeCount; }
    virtual void updateChangeCount(ChangeType change);
    virtual bool isDocumentEdited() const { return m_changeCount != 0; }

    // The document's undo manager; installing one follows its notifications for the count.
    UndoManager* undoManager() const { return m_undoManager.get(); }
    void setUndoManager(std::unique_ptr<UndoManager> undoManager);

    // Reading. readFromURL reads the file (a regular file no larger than largestFileToRead)
    // and hands the data to readFromData, which subclasses implement; the default refuses.
    virtual bool readFromData(const QByteArray& data, const QString& type, Error* error);
    virtual bool readFromURL(const QString& path, const QString& type, Error* error);
    // The largest file of `type` that is read; Limits::kMaxPropertyListBytes unless a
    // subclass bounds its types otherwise.
    virtual qint64 largestFileToRead(const QString& type) const;
    // Sets the location and type, reads, and on success starts with no changes.
    bool initWithContentsOfURL(const QString& path, const QString& type, Error* error);

    // Writing. The default snapshot refuses every type.
    virtual DataEncoder snapshotOfType(const QString& type, Error* error);
    // The snapshot encoded at once.
    QByteArray dataOfType(const QString& type, Error* error);
    // Replaces the file in one step (Platform::FileSystem); a failure keeps the old file.
    bool writeToURL(const QString& path, const QString& type, Error* error);
    // The background half of a save: encodes and replaces the file; any thread.
    static bool writeSnapshot(const DataEncoder& encoder, const QString& path, Error* error);
    // The one serial queue every document write runs on, so two writes of one file land in
    // the order they were asked for.
    static const std::shared_ptr<DispatchQueue>& writeQueue();
    // writeSnapshot on the write queue, waiting for it and for the writes queued before it;
    // a failed file write reports fileWriteError. While writes are paused it fails at once
    // (the caller is the main thread, which the pause's end has to reach).
    static bool writeSnapshotInOrder(const DataEncoder& encoder, const QString& path, Error* error);
    // Holds every document write until resumeWrites: the writes queued before the pause have
    // landed when pauseWrites returns, and those queued during it wait. Main thread; pauses
    // nest.
    static void pauseWrites();
    static void resumeWrites();
    static bool writesArePaused();

    // Saving. The snapshot is taken here on the main thread; encoding and the atomic replace
    // of the file run on the document write queue; the outcome is applied and `completion`
    // called back on the main queue. A save, save-as or autosave in place that succeeded moves
    // the document to the written file, and clears the changes only when none happened
    // since the snapshot; a save-to leaves the document as it is; an autosave elsewhere
    // records the written file as the autosaved contents. A failed write changes nothing: the
    // document keeps its changes, and a failed autosave is tried again after
    // kAutosaveRetryInterval on the document's clock. A document destroyed before the outcome
    // arrives is not called back.
    virtual void saveToURL(const QString& path, const QString& type, SaveOperation operation,
                           SaveCompletion completion = {});
    // Saves are in flight: their outcome has not reached the main thread yet.
    bool isSaving() const { return m_savesInFlight > 0; }
    // An autosave is waiting to be tried again.
    bool hasPendingAutosaveRetry() const { return m_retryTimer.isActive(); }
    // Where the last autosave elsewhere wrote the document; empty for none.
    QString autosavedContentsFileURL() const { return m_autosavedContentsFileURL; }
    void setAutosavedContentsFileURL(const QString& path) { m_autosavedContentsFileURL = path; }
    // Changes made since the last successful autosave or save.
    bool hasChangesSinceAutosave() const;
    // Counts every change made to the document and never goes back, so a write can tell
    // whether the document changed after its snapshot even when undo brought the change
    // count back to the same value.
    quint64 changeGeneration() const { return m_changeGeneration; }
    // The clock of the autosave retry; the system clock unless a subclass answers another.
    virtual Clock& documentClock() const { return Clock::system(); }

    // The save error for a failed file write (a POSIX error from the file layer): in the
    // Cocoa domain, coded 642 for a read-only volume, 640 for a full one, 513 without
    // permission, 4 for a missing folder and 512 otherwise, with the failure of the write
    // as its underlying error, whose own underlying error is the POSIX one.
    static Error fileWriteError(const Error& posix, const QString& path);

private:
    void undoManagerChanged(const QString& name);
    void finishSave(const QString& path, const QString& type, SaveOperation operation,
                    quint64 generation, const Error& error, const SaveCompletion& completion);

    QString m_fileURL;
    QString m_fileType;
    int m_changeCount = 0;
    int m_knownUndoCount = 0;
    std::unique_ptr<UndoManager> m_undoManager;
    ObserverToken m_undoObservation;
    quint64 m_changeGeneration = 0;
    quint64 m_savedGeneration = 0;
    quint64 m_autosavedGeneration = 0;
    int m_savesInFlight = 0;
    QString m_autosavedContentsFileURL;
    Timer m_retryTimer;
    // Lets a save's outcome, arriving later on the main queue, find out whether the document
    // still exists, whoever owns it.
    std::shared_ptr<Document*> m_lifetime;
};

} // namespace Platform
