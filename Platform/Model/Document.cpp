/*
 * Tracks a document's unsaved changes and carries its saves from a snapshot to a file. saveToURL
 * takes the snapshot on the main thread, one serial queue shared by all documents encodes and
 * writes it, and finishSave applies the outcome back on the main queue. Undo notifications drive a
 * signed change count and a growing generation number; the generation captured with the snapshot
 * tells finishSave whether the document changed meanwhile. Pausing parks a task on that queue
 * until the matching resume.
 */
#include "Platform/Model/Document.h"

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Model/UndoManager.h"

#include <QFile>
#include <QFileInfo>
#include <QVariant>

#include <cerrno>
#include <condition_variable>
#include <mutex>

namespace Platform {

namespace {

// The platform's "unknown read / write failure" codes.
constexpr qint64 kReadUnknownError = 256;
constexpr qint64 kWriteUnknownError = 512;

bool failUnsupported(Error* error, const QString& type, qint64 code) {
    return fail(error, QString::fromLatin1(kGeneralErrorDomain), code,
                format("Documents of the type %@ are not supported.", type));
}

// The platform's file-write codes.
constexpr qint64 kNoSuchFileError = 4;
constexpr qint64 kWriteNoPermissionError = 513;
constexpr qint64 kWriteOutOfSpaceError = 640;
constexpr qint64 kWriteVolumeReadOnlyError = 642;

// The pause of the write queue: a task that holds the queue until it is opened.
struct WriteGate {
    // Guards both flags: the parked task sets `holding`, for which pauseWrites waits, and
    // resumeWrites sets `open`, for which the task waits.
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool open = false;
};

struct WritePause {
    int depth = 0;
    std::shared_ptr<WriteGate> gate;
};

WritePause& writePause() {
    static WritePause pause;
    return pause;
}

bool isAutosave(Document::SaveOperation operation) {
    return operation == Document::SaveOperationAutosaveElsewhere ||
           operation == Document::SaveOperationAutosaveInPlace;
}

} // namespace

// The shared pointer holds the document's address, not the document: save callbacks keep a weak
// reference, whose lock fails once destruction has released m_lifetime.
Document::Document() : m_lifetime(std::make_shared<Document*>(this)) {}

Document::~Document() = default;

void Document::setFileURL(const QString& path) {
    m_fileURL = path;
}

QString Document::displayName() const {
    if (m_fileURL.isEmpty())
        return QStringLiteral("Untitled");
    return QFileInfo(m_fileURL).fileName();
}

void Document::updateChangeCount(ChangeType change) {
    switch (change) {
    case ChangeDone:
    case ChangeRedone:
        ++m_changeCount;
        ++m_changeGeneration;
        break;
    case ChangeUndone:
        --m_changeCount;
        // Counted up on undo as well: one change and its undo take the count from 0 to 1 and back
        // to 0, but the generation from 0 to 2.
        ++m_changeGeneration;
        break;
    case ChangeCleared:
        m_changeCount = 0;
        break;
    }
}

void Document::setUndoManager(std::unique_ptr<UndoManager> undoManager) {
    // The observation goes first, as its callback dereferences m_undoManager, which is replaced
    // next.
    m_undoObservation.remove();
    m_undoManager = std::move(undoManager);
    // Steps already on the new manager's stack are the baseline and do not count as changes.
    m_knownUndoCount = m_undoManager ? m_undoManager->undoCount() : 0;
    if (!m_undoManager)
        return;
    // The undo manager posts on the default centre unless it was given its own; a document's
    // manager is made for it, so the default centre is where its notifications go.
    m_undoObservation = NotificationCenter::defaultCenter().addObserver(
        QString(), m_undoManager.get(),
        [this](const Notification& notification) { undoManagerChanged(notification.name); });
}

void Document::undoManagerChanged(const QString& name) {
    UndoManager& manager = *m_undoManager;
    if (name == QLatin1String(kUndoManagerDidUndoChangeNotification)) {
        updateChangeCount(ChangeUndone);
    } else if (name == QLatin1String(kUndoManagerDidRedoChangeNotification)) {
        updateChangeCount(ChangeRedone);
    } else if (name == QLatin1String(kUndoManagerDidCloseUndoGroupNotification)) {
        // Only a top-level group that left a step on the stack is a change; groups closed
        // while undoing or redoing are counted by the undo or redo itself.
        if (manager.groupingLevel() == 0 && !manager.isUndoing() && !manager.isRedoing() &&
            manager.undoCount() > m_knownUndoCount)
            updateChangeCount(ChangeDone);
    } else {
        return;
    }
    // Refreshed after undo and redo too. With 2 steps known, an undo leaves 1; a new group then
    // makes 2, which counts as a change only because the known count had dropped to 1.
    m_knownUndoCount = manager.undoCount();
}

bool Document::readFromData(const QByteArray&, const QString& type, Error* error) {
    return failUnsupported(error, type, kReadUnknownError);
}

bool Document::readFromURL(const QString& path, const QString& type, Error* error) {
    const auto data = FileSystem::readRegularFile(path, largestFileToRead(type), error);
    if (!data)
        return false;
    return readFromData(*data, type, error);
}

qint64 Document::largestFileToRead(const QString&) const {
    return Limits::kMaxPropertyListBytes;
}

bool Document::initWithContentsOfURL(const QString& path, const QString& type, Error* error) {
    // Location and type are set before the read, so an overridden readFromData can use them; a
    // failed read leaves them set.
    setFileURL(path);
    setFileType(type);
    if (!readFromURL(path, type, error))
        return false;
    updateChangeCount(ChangeCleared);
    return true;
}

Document::DataEncoder Document::snapshotOfType(const QString& type, Error* error) {
    failUnsupported(error, type, kWriteUnknownError);
    return {};
}

QByteArray Document::dataOfType(const QString& type, Error* error) {
    const DataEncoder encoder = snapshotOfType(type, error);
    if (!encoder)
        return {};
    return encoder(error);
}

bool Document::writeToURL(const QString& path, const QString& type, Error* error) {
    return writeSnapshot(snapshotOfType(type, error), path, error);
}

bool Document::writeSnapshot(const DataEncoder& encoder, const QString& path, Error* error) {
    if (!encoder)
        return false;
    const QByteArray data = encoder(error);
    // Empty data counts as a failure even when the encoder set no error, so the old file is not
    // replaced by an empty one.
    if (data.isEmpty())
        return false;
    return FileSystem::writeFileAtomically(path, data, error);
}

const std::shared_ptr<DispatchQueue>& Document::writeQueue() {
    // The main thread never waits for the disk through it, except for a write it must know
    // the outcome of before it goes on (closing a document).
    static const std::shared_ptr<DispatchQueue> queue =
        DispatchQueue::makeSerial(QStringLiteral("com.korvane.vistrel.document-writes"));
    return queue;
}

bool Document::writeSnapshotInOrder(const DataEncoder& encoder, const QString& path, Error* error) {
    Error failure;
    bool written = false;
    if (writesArePaused()) {
        // EBUSY has no case of its own in fileWriteError, so a write refused during a pause is
        // reported with code 512.
        failure = fileWriteError(posixError(EBUSY, path), path);
    } else {
        writeQueue()->sync([&] { written = writeSnapshot(encoder, path, &failure); });
        if (!written && failure.isNull())
            failure = Error{QString::fromLatin1(kGeneralErrorDomain), -4, {}, {}, {}};
        if (failure.domain == QLatin1String(kPOSIXErrorDomain))
            failure = fileWriteError(failure, path);
    }
    if (written)
        return true;
    if (error)
        *error = failure;
    return false;
}

void Document::pauseWrites() {
    WritePause& pause = writePause();
    if (pause.depth++ > 0)
        return;
    auto gate = std::make_shared<WriteGate>();
    pause.gate = gate;
    // On a serial queue this task holds back everything behind it. It shares ownership of the gate
    // because it is still waiting after pauseWrites has returned.
    writeQueue()->async([gate] {
        std::unique_lock lock(gate->mutex);
        gate->holding = true;
        gate->changed.notify_all();
        gate->changed.wait(lock, [&] { return gate->open; });
    });
    // Writes already queued land first; none starts after this returns.
    std::unique_lock lock(gate->mutex);
    // The predicate covers a task that set the flag before this wait began. Called from the write
    // queue itself, this would hang, as the parked task could not start.
    gate->changed.wait(lock, [&] { return gate->holding; });
}

void Document::resumeWrites() {
    WritePause& pause = writePause();
    // A resume without a pause is ignored. After two pauses the first resume takes the depth from
    // 2 to 1 and returns; the second reaches 0 and opens the gate.
    if (pause.depth == 0 || --pause.depth > 0)
        return;
    const auto gate = std::move(pause.gate);
    std::lock_guard lock(gate->mutex);
    gate->open = true;
    gate->changed.notify_all();
}

bool Document::writesArePaused() {
    return writePause().depth > 0;
}

// An unedited document answers false even if undoing back to the saved state moved the generation
// on. Otherwise the newer write counts: saved at 3, autosaved at 5 and now at 5 gives false, now
// at 6 true.
bool Document::hasChangesSinceAutosave() const {
    return isDocumentEdited() &&
           m_changeGeneration != std::max(m_savedGeneration, m_autosavedGeneration);
}

Error Document::fileWriteError(const Error& posix, const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const QString folder = QFileInfo(QFileInfo(path).absolutePath()).fileName();
    qint64 code = kWriteUnknownError;
    QString reason;
    if (posix.domain == QLatin1String(kPOSIXErrorDomain)) {
        switch (posix.code) {
        case EROFS:
            code = kWriteVolumeReadOnlyError;
            reason =
                format("The file “%@” couldn’t be saved because the volume is read only.", name);
            break;
        case ENOSPC:
        case EDQUOT:
            code = kWriteOutOfSpaceError;
            reason =
                format("The file “%@” couldn’t be saved because there isn’t enough space.", name);
            break;
        case EACCES:
        case EPERM:
            code = kWriteNoPermissionError;
            reason = format("You don’t have permission to save the file “%@” in the folder “%@”.",
                            name, folder);
            break;
        case ENOENT:
        case ENOTDIR:
            code = kNoSuchFileError;
            reason = format("The folder “%@” doesn’t exist.", folder);
            break;
        default:
            break;
        }
    }
    if (reason.isEmpty())
        reason = format("The file “%@” couldn’t be saved.", name);
    const QString domain = QString::fromLatin1(kGeneralErrorDomain);
    const QString url = QFileInfo(path).absoluteFilePath();

    // The inner of two nested errors: it describes the file and wraps the POSIX error. The outer
    // one, which is returned, describes the document and gives this one's description as its
    // reason.
    Error write{domain, code, reason, {}, {}};
    write.userInfo.insert(QString::fromLatin1(kUnderlyingErrorKey), QVariant::fromValue(posix));
    write.userInfo.insert(QString::fromLatin1(kFilePathErrorKey), url);

    Error save{domain, code, format("The document “%@” could not be saved.", name), reason, {}};
    save.userInfo.insert(QString::fromLatin1(kUnderlyingErrorKey), QVariant::fromValue(write));
    save.userInfo.insert(QString::fromLatin1(kURLErrorKey), url);
    save.userInfo.insert(QString::fromLatin1(kLocalizedFailureReasonErrorKey), reason);
    return save;
}

void Document::saveToURL(const QString& path, const QString& type, SaveOperation operation,
                         SaveCompletion completion) {
    // A save asked for now supersedes a retry that was waiting.
    m_retryTimer.cancel();
    Error error;
    const DataEncoder encoder = snapshotOfType(type, &error);
    // Read right after the snapshot on the same thread, so the number stands for the state the
    // encoder will write.
    const quint64 generation = m_changeGeneration;
    if (!encoder) {
        // Without a snapshot nothing is queued, so the completion runs before saveToURL returns.
        // An autosave refused here is retried like one whose write failed.
        finishSave(path, type, operation, generation, error, completion);
        return;
    }
    ++m_savesInFlight;
    std::weak_ptr<Document*> lifetime = m_lifetime;
    writeQueue()->async([encoder, path, type, operation, generation, completion, lifetime] {
        Error writeError;
        // A failure must carry an error, because finishSave takes a null one as success and could
        // clear the changes.
        if (!writeSnapshot(encoder, path, &writeError) && writeError.isNull())
            writeError = Error{QString::fromLatin1(kGeneralErrorDomain), -4, {}, {}, {}};
        if (writeError.domain == QLatin1String(kPOSIXErrorDomain))
            writeError = fileWriteError(writeError, path);
        DispatchQueue::main()->async([=] {
            const auto alive = lifetime.lock();
            if (!alive)
                return;
            Document& document = **alive;
            // Lowered before finishSave, so a completion that asks isSaving no longer finds this
            // save counted.
            --document.m_savesInFlight;
            document.finishSave(path, type, operation, generation, writeError, completion);
        });
    });
}

void Document::finishSave(const QString& path, const QString& type, SaveOperation operation,
                          quint64 generation, const Error& error,
                          const SaveCompletion& completion) {
    if (!error.isNull()) {
        log(QStringLiteral("Saving %@ failed: %@"), path, error.description());
        if (isAutosave(operation)) {
            // The changes are still only in memory: keep them, and try again later.
            std::weak_ptr<Document*> lifetime = m_lifetime;
            // The retry goes through saveToURL again, so it takes a new snapshot that includes
            // later edits. It passes no completion, since the caller is told of this failure
            // below.
            m_retryTimer = documentClock().schedule(
                std::chrono::duration_cast<std::chrono::milliseconds>(kAutosaveRetryInterval),
                [lifetime, path, type, operation] {
                    DispatchQueue::main()->async([=] {
                        if (const auto alive = lifetime.lock())
                            (*alive)->saveToURL(path, type, operation);
                    });
                });
        }
    } else {
        switch (operation) {
        case SaveOperationSave:
        case SaveOperationSaveAs:
        case SaveOperationAutosaveInPlace:
            setFileURL(path);
            setFileType(type);
            // The snapshot's generation, not the current one: with a snapshot at 7 and an edit
            // during the write making 8, 7 is recorded and the change count stays.
            m_savedGeneration = generation;
            // Changes made while the write ran are not in the file.
            if (m_changeGeneration == generation)
                updateChangeCount(ChangeCleared);
            break;
        case SaveOperationAutosaveElsewhere:
            // The change count is not cleared, so the document still counts as edited, while
            // hasChangesSinceAutosave answers false until a change later than the snapshot.
            m_autosavedContentsFileURL = path;
            m_autosavedGeneration = generation;
            break;
        case SaveOperationSaveTo:
            break;
        }
    }
    // Called last, so it sees the updated location and counts, or the retry already waiting.
    if (completion)
        completion(error);
}

} // namespace Platform
