// The document controller's lifecycle of unsaved documents: the save after the first
// change, saving all, the review and close-all flow at quit, discarding, and moving the
// autosave folder.

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Core/WritesInProgress.h"
#include "Platform/Desktop/Alert.h"
#include "QuorbitEditor/Controls/ProgressWindow.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/AutoSaveMoveAlerts.h"
#include "QuorbitEditor/Document/AutosavedEdits.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/EditJournal.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/EditorWindowProtocol.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/MoveOperation.h"
#include "QuorbitEditor/Document/TrayManagerProtocol.h"

#include <QDir>
#include <QFileInfo>

#include <malloc.h>

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(text));
}

QString projectType() {
    return QString::fromLatin1(DocumentFileTypes::kProjectType);
}

bool isVideoDocument(const MediaDocument& document) {
    return document.isKindOfClass(QStringLiteral("VideoDocument"));
}

bool isExactlyImageDocument(const MediaDocument& document) {
    return document.className() == QLatin1String("ImageDocument");
}

QString folderOf(const QString& path) {
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(info.absolutePath()) : folder;
}

QString cleanFolder(const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
}

} // namespace

// A snapshot of one unsaved document, taken on the main thread, and how its write went.
struct EditorDocumentController::PendingWrite {
    std::weak_ptr<MediaDocument> document;
    Platform::Document::DataEncoder encoder;
    QString path;
    quint64 generation = 0;
    bool written = false;
    Platform::Error error;
};

void EditorDocumentController::setUp() {
    const QString folder = AutoSaveDirectoryHelper::autoSaveDirectory();
    if (!folder.isEmpty()) {
        Platform::FileSystem::removeAbandonedTemporaryFiles(folder);
        // Before any document opens: the edits a crash kept only in a journal reach their
        // projects.
        if (const int recovered = EditJournal::recover(folder))
            Platform::log(QStringLiteral("%@ unsaved documents took the edits of their journals"),
                          QString::number(recovered));
    }
    // Wherever a killed write was going (an export, a document saved elsewhere), its temporary
    // file is known by name and goes now, not only those of the autosave folder.
    if (const int removed = Platform::WritesInProgress::removeFilesOfKilledWrites())
        Platform::log(QStringLiteral("Removed %@ temporary files of interrupted writes"),
                      QString::number(removed));
}

// The timer.

void EditorDocumentController::putUnsavedDocumentSaveTimerOnline() {
    // Every change: its journal is written soon, whatever the whole write's wait.
    scheduleJournal();
    // Later changes do not restart it: the first change after a save starts the wait.
    if (m_unsavedDocTimerSet)
        return;
    m_unsavedDocTimerSet = true;
    std::weak_ptr<bool> alive = m_alive;
    m_unsavedDocTimer = m_clock.schedule(kUnsavedDocumentSaveDelay, [this, alive] {
        if (!alive.expired())
            saveUnsavedDocumentsOnSeparateThread(true);
    });
}

void EditorDocumentController::scheduleJournal() {
    std::weak_ptr<bool> alive = m_alive;
    auto fire = [this, alive] {
        if (!alive.expired())
            journalUnsavedEdits();
    };
    // Restarted by each change, but held back by none beyond the longest wait.
    m_journalQuietTimer = m_clock.schedule(EditJournal::kQuietTime, fire);
    if (!m_journalDeadlineSet) {
        m_journalDeadlineSet = true;
        m_journalDeadlineTimer = m_clock.schedule(EditJournal::kLongestWait, fire);
    }
}

void EditorDocumentController::journalUnsavedEdits() {
    m_journalQuietTimer.cancel();
    m_journalDeadlineTimer.cancel();
    m_journalDeadlineSet = false;
    // Nothing is written into a folder being moved; its end writes every edited document whole.
    if (moveIsRunning() || Platform::Document::writesArePaused())
        return;
    const DocumentList documents = m_documents;
    std::weak_ptr<bool> alive = m_alive;
    for (const auto& document : documents) {
        if (!document->isUnsavedDoc())
            continue;
        const QString path = document->fileURL();
        if (!document->isDocumentEditedForUnsaved()) {
            // Undone back to what its project holds.
            EditJournal::remove(path);
            continue;
        }
        Platform::Error error;
        Platform::Document::DataEncoder encoder =
            document->snapshotOfType(QString::fromLatin1(EditJournal::kSnapshotType), &error);
        if (!encoder) {
            Platform::log(QStringLiteral("The edits of %@ could not be journalled: %@"), path,
                          error.description());
            continue;
        }
        const quint64 generation = document->changeGeneration();
        std::weak_ptr<MediaDocument> weak = document;
        ++m_journalsInFlight;
        Platform::Document::writeQueue()->async([this, alive, weak, encoder, path, generation] {
            Platform::Error failure;
            const bool written =
                Platform::Document::writeSnapshot(encoder, EditJournal::pathFor(path), &failure);
            Platform::DispatchQueue::main()->async(
                [this, alive, weak, path, generation, written, failure] {
                    if (alive.expired())
                        return;
                    --m_journalsInFlight;
                    if (!written) {
                        // The whole write still comes; a full disk is said by it.
                        Platform::log(QStringLiteral("The journal of %@ could not be written: %@"),
                                      path, failure.description());
                        return;
                    }
                    // A whole write of this very state landed meanwhile (or the document closed,
                    // which writes it whole): the journal holds nothing its project lacks.
                    const auto journalled = weak.lock();
                    if (!journalled || (!journalled->isDocumentEditedForUnsaved() &&
                                        journalled->changeGeneration() == generation))
                        EditJournal::remove(path);
                });
        });
    }
}

std::vector<EditorDocumentController::PendingWrite> EditorDocumentController::takeSnapshots() {
    AutoSaveDirectoryHelper::validateAutoSaveDirectory();
    std::vector<PendingWrite> writes;
    const DocumentList documents = m_documents;
    for (const auto& document : documents) {
        if (!document->isUnsavedDoc() || !document->isDocumentEditedForUnsaved())
            continue;
        PendingWrite write;
        write.document = document;
        write.path = document->fileURL();
        write.generation = document->changeGeneration();
        write.encoder = document->snapshotOfType(projectType(), &write.error);
        if (!write.encoder)
            Platform::log(
                QStringLiteral("Unsaved document %@ could not be prepared for saving: %@"),
                write.path, write.error.description());
        else
            writes.push_back(std::move(write));
    }
    return writes;
}

void EditorDocumentController::finishWrites(const std::vector<PendingWrite>& writes) {
    for (const auto& write : writes) {
        const auto document = write.document.lock();
        if (!document)
            continue;
        if (!write.written) {
            // Kept edited: the next save writes it again, and nothing is lost meanwhile.
            Platform::log(QStringLiteral("Unsaved document %@ could not be written: %@"),
                          write.path, write.error.description());
            // Said when it happens, once: the timer tries again every round while it fails.
            Platform::Error error = write.error;
            if (error.domain == QLatin1String(Platform::kPOSIXErrorDomain))
                error = Platform::Document::fileWriteError(error, write.path);
            sayUnsavedWriteFailed(document, error, false);
            continue;
        }
        m_failedWritesSaid.remove(document.get());
        // A change made while the snapshot was written stays to be saved, even when undo
        // brought the count back to where it was.
        if (document->changeGeneration() == write.generation && document->fileURL() == write.path) {
            document->updateChangeCount(Platform::Document::ChangeCleared);
            // The project holds every edit: its journal has nothing more.
            EditJournal::remove(write.path);
        }
        if (document->fileURL() == write.path)
            document->unsavedFileWritten();
    }
}

void EditorDocumentController::saveUnsavedDocumentsOnSeparateThread(bool background) {
    if (moveIsRunning()) {
        // A write now would land in the folder being moved, between a file's copy and its
        // removal; the move's end writes what is still edited.
        m_unsavedDocTimer.cancel();
        m_unsavedDocTimerSet = false;
        return;
    }
    std::vector<PendingWrite> writes = takeSnapshots();
    std::weak_ptr<bool> alive = m_alive;
    auto finish = [this, alive](std::vector<PendingWrite> done) {
        if (alive.expired())
            return;
        m_unsavedDocTimer.cancel();
        m_unsavedDocTimerSet = false;
        finishWrites(done);
        --m_savesInFlight;
        // Whatever is still edited (a failed write, a change during the write) waits for
        // the next timer instead of for the next edit.
        for (const auto& document : m_documents)
            if (document->isUnsavedDoc() && document->isDocumentEditedForUnsaved()) {
                putUnsavedDocumentSaveTimerOnline();
                break;
            }
    };
    ++m_savesInFlight;
    if (!background) {
        for (auto& each : writes)
            each.written =
                Platform::Document::writeSnapshotInOrder(each.encoder, each.path, &each.error);
        // The clearing follows on the main queue, as after a background save; the
        // documents themselves are clean at once.
        finishWrites(writes);
        Platform::DispatchQueue::main()->async([finish] { finish({}); });
        return;
    }
    // On the documents' own write queue, behind any write of theirs already asked for.
    Platform::Document::writeQueue()->async([finish, writes = std::move(writes)]() mutable {
        for (auto& each : writes)
            each.written = Platform::Document::writeSnapshot(each.encoder, each.path, &each.error);
        Platform::DispatchQueue::main()->async(
            [finish, writes = std::move(writes)]() mutable { finish(std::move(writes)); });
    });
}

void EditorDocumentController::saveUnsavedDocuments() {
    saveUnsavedDocumentsOnSeparateThread(false);
}

bool EditorDocumentController::saveDocument(const DocumentRef& document, Platform::Error* error) {
    if (m_services.saveDocument)
        return m_services.saveDocument(document, error);
    if (document->fileURL().isEmpty()) {
        document->saveDocumentAs();
        return Platform::fail(error, userCancelledError());
    }
    if (!document->writeToURL(document->fileURL(), document->fileType(), error))
        return false;
    document->updateChangeCount(Platform::Document::ChangeCleared);
    return true;
}

void EditorDocumentController::sayUnsavedWriteFailed(const DocumentRef& document,
                                                     const Platform::Error& error,
                                                     bool evenIfSaid) {
    const auto holds = [&document](const auto& table) {
        const auto found = table.constFind(document.get());
        return found != table.constEnd() && found->lock() == document;
    };
    if (holds(m_failedWritesShowing) || (!evenIfSaid && holds(m_failedWritesSaid))) {
        Platform::log(QStringLiteral("The failed write of %@ is said already"),
                      document->fileURL());
        return;
    }
    m_failedWritesSaid.insert(document.get(), document);
    m_failedWritesShowing.insert(document.get(), document);
    const MediaDocument* key = document.get();
    std::weak_ptr<bool> alive = m_alive;
    presentError(error, [this, alive, key] {
        if (!alive.expired())
            m_failedWritesShowing.remove(key);
    });
}

void EditorDocumentController::saveAllDocuments() {
    const DocumentList documents = m_documents;
    for (const auto& document : documents) {
        if (!document->canSaveDocument())
            continue;
        if (document->isUnsavedDoc()) {
            Platform::Error error;
            if (!document->isDocumentEditedForUnsaved())
                continue;
            // Asked for: said again once its earlier alert is gone, not over it.
            if (!document->writeUnsavedFile(&error))
                sayUnsavedWriteFailed(document, error, true);
            else
                m_failedWritesSaid.remove(document.get());
        } else if (document->isDocumentEdited() && !document->saveDocumentInteractively()) {
            Platform::Error error;
            if (!saveDocument(document, &error))
                presentError(error);
        }
    }
}

QList<EditorDocumentController::UnwrittenDocument>
EditorDocumentController::writeUnsavedDocumentsBeforeQuit() {
    QList<UnwrittenDocument> unwritten;
    const DocumentList documents = m_documents;
    for (const auto& document : documents) {
        if (!document->isUnsavedDoc() || !document->isDocumentEditedForUnsaved())
            continue;
        Platform::Error error;
        if (!document->writeUnsavedFile(&error)) {
            // A write that failed and says nothing of why still lost the edits.
            if (error.isNull())
                error = Platform::Document::fileWriteError({}, document->fileURL());
            // The quit's alert says it: the save timer's next round adds none over it.
            m_failedWritesSaid.insert(document.get(), document);
            unwritten.append({document, error});
            continue;
        }
        m_failedWritesSaid.remove(document.get());
        // The project holds every edit: its journal has nothing more.
        if (!document->isDocumentEditedForUnsaved())
            EditJournal::remove(document->fileURL());
    }
    return unwritten;
}

void EditorDocumentController::startAutosaveTimer() {
    std::weak_ptr<bool> alive = m_alive;
    m_autosaveTimer = m_clock.schedule(
        kAutosavingDelay,
        [this, alive] {
            if (!alive.expired())
                autosaveDocumentsElsewhere();
        },
        true);
}

void EditorDocumentController::autosaveDocumentsElsewhere() {
    // The autosave folder is being moved: the next minute's autosave writes into its new place.
    if (moveIsRunning())
        return;
    const DocumentList documents = m_documents;
    for (const auto& document : documents) {
        const QString type = document->autosavingFileType();
        if (document->isUnsavedDoc() || document->fileURL().isEmpty() || type.isEmpty() ||
            !document->hasUnautosavedChanges())
            continue;
        const int count = document->changeCount();
        const auto last = m_autosavedChangeCounts.constFind(document.get());
        if (last != m_autosavedChangeCounts.constEnd() && *last == count)
            continue;
        Platform::Error error;
        if (!m_services.autosaveDocument) {
            // Autosaved elsewhere: a project under a name of its own in the autosave folder,
            // written on the document's write queue; the user's own file is left as it is
            // until the user saves.
            std::weak_ptr<bool> alive = m_alive;
            std::weak_ptr<MediaDocument> weak = document;
            const QString path = document->fileURL();
            document->saveToURL(path, type, Platform::Document::SaveOperationAutosaveElsewhere,
                                [this, alive, weak, count, path](const Platform::Error& failure) {
                                    const auto saved = weak.lock();
                                    if (alive.expired() || !saved || !m_documents.contains(saved))
                                        return;
                                    if (failure.isNull())
                                        m_autosavedChangeCounts.insert(saved.get(), count);
                                    else
                                        Platform::log(QStringLiteral("Autosave of %@ failed: %@"),
                                                      path, failure.description());
                                });
            continue;
        }
        if (m_services.autosaveDocument(document, &error))
            m_autosavedChangeCounts.insert(document.get(), count);
        else
            Platform::log(QStringLiteral("Autosave of %@ failed: %@"), document->fileURL(),
                          error.description());
    }
}

// Closing.

void EditorDocumentController::canCloseDocument(const DocumentRef& document,
                                                std::function<void(bool)> completion) {
    if (!document->isDocumentEdited()) {
        completion(true);
        return;
    }
    if (document->canCloseDocumentInteractively(completion))
        return;
    Platform::Alert alert;
    alert.messageText =
        Platform::format(localized("Do you want to save the changes made to the document “%@”?"),
                         document->displayName());
    alert.informativeText = localized("Your changes will be lost if you don't save them.");
    alert.buttons = {localized("Save"), localized("Cancel"), localized("Don't Save")};
    std::weak_ptr<bool> alive = m_alive;
    auto answered = [this, alive, document, completion](int response) {
        if (alive.expired())
            return;
        if (response == Platform::Alert::kSecondButtonReturn) {
            completion(false);
            return;
        }
        if (response == Platform::Alert::kFirstButtonReturn) {
            Platform::Error error;
            if (!saveDocument(document, &error)) {
                presentError(error);
                completion(false);
                return;
            }
        }
        completion(true);
    };
    if (m_window)
        m_window->showAlert(alert, answered);
    else
        answered(alert.runModal());
}

void EditorDocumentController::closeDocument(const DocumentRef& document, CloseCompletion done) {
    if (!document || !(document->isUnsavedDoc() && document->isDocumentEditedForUnsaved())) {
        if (document)
            dropDocument(document);
        if (done)
            done(true);
        return;
    }
    ++m_closesInFlight;
    std::weak_ptr<bool> alive = m_alive;
    document->writeUnsavedFileInBackground(
        [this, alive, document, done](bool written, const Platform::Error& error) {
            if (alive.expired())
                return;
            --m_closesInFlight;
            if (!written) {
                // Its edits are nowhere else: a document whose write failed stays open.
                presentError(error);
                if (done)
                    done(false);
                return;
            }
            if (!m_documents.contains(document)) {
                if (done)
                    done(true);
                return;
            }
            // Edited while the write ran: the newer state is written before it goes.
            if (document->isDocumentEditedForUnsaved()) {
                closeDocument(document, done);
                return;
            }
            dropDocument(document);
            if (done)
                done(true);
        });
}

void EditorDocumentController::dropDocument(const DocumentRef& document) {
    Platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(MediaDocument::kWillCloseNotification));
    removeDocument(document);
    // Closed: saved, or its changes thrown away with "Don't Save".
    if (const auto image = std::dynamic_pointer_cast<ImageDocument>(document))
        AutosavedEdits::remove(*image);
    // An unsaved document closes once written whole (or discarded).
    if (document->isUnsavedDoc())
        EditJournal::remove(document->fileURL());
    // glibc keeps what a closed capture's pictures freed (its mmap threshold has grown past
    // their size, so they came from the heap) until told; by the delay the window, the undo
    // and the background writes have let the document go.
    std::weak_ptr<bool> alive = m_alive;
    m_memoryReleaseTimer = m_clock.schedule(kMemoryReleaseDelay, [alive] {
        if (alive.expired())
            return;
        malloc_trim(0);
        Platform::log(QStringLiteral("Closed documents' memory given back"));
    });
}

void EditorDocumentController::selectAndCloseDocument(const DocumentRef& document) {
    if (m_window)
        m_window->showDocument(document);
    canCloseDocument(document, [this, document](bool close) {
        if (close)
            closeDocument(document);
    });
}

bool EditorDocumentController::isBlankDocument(const DocumentRef& document) const {
    const auto image = std::dynamic_pointer_cast<ImageDocument>(document);
    return image && image->isDocumentEmpty();
}

void EditorDocumentController::reviewUnsavedDocuments(const QString&, bool,
                                                      ReviewCompletion completion) {
    if (m_trayManager)
        m_trayManager->stopListeningForDocumentChanges();
    m_didReviewAll = std::move(completion);
    QList<DocumentRef> queue;
    for (const auto& document : m_documents)
        if (document->isDocumentEdited())
            queue.append(document);
    reviewNext(queue);
}

void EditorDocumentController::reviewNext(QList<DocumentRef> queue) {
    if (queue.isEmpty()) {
        documentControllerDidReviewAll(true);
        return;
    }
    const DocumentRef document = queue.takeFirst();
    if (m_window)
        m_window->showDocument(document);
    canCloseDocument(document, [this, document, queue](bool close) {
        if (!close) {
            documentControllerDidReviewAll(false);
            return;
        }
        closeDocument(document, [this, queue](bool closed) {
            if (!closed)
                documentControllerDidReviewAll(false);
            else
                reviewNext(queue);
        });
    });
}

void EditorDocumentController::documentControllerDidReviewAll(bool reviewedAll) {
    if (reviewedAll)
        cleanupTrayForUnsavedDocuments();
    if (auto completion = std::move(m_didReviewAll)) {
        m_didReviewAll = {};
        completion(reviewedAll);
    }
    if (m_trayManager)
        m_trayManager->startListeningForDocumentChanges();
}

void EditorDocumentController::cleanupTrayForUnsavedDocuments() {
    if (!m_trayManager)
        return;
    const QString caches = Platform::UserDefaults::standardUserDefaults().stringForKey(
        QStringLiteral("vistrelCachesFolder"));
    const DocumentList documents = m_documents;
    for (const auto& document : documents) {
        if (isExactlyImageDocument(*document) && !document->isUnsavedDoc() &&
            document->fileURL().isEmpty()) {
            m_trayManager->removeTrayItemForDocument(document);
        } else if (isVideoDocument(*document) && document->isDocumentEdited()) {
            m_trayManager->removeTrayItemForDocument(document);
            if (!caches.isEmpty() && !document->fileURL().isEmpty() &&
                folderOf(document->fileURL()) == cleanFolder(caches))
                Platform::FileSystem::removeFile(document->fileURL());
        }
    }
}

void EditorDocumentController::closeAllDocuments(CloseAllCompletion completion) {
    if (m_trayManager)
        m_trayManager->stopListeningForDocumentChanges();
    m_closeAllCompletion = std::move(completion);
    m_terminationCancelled = false;
    m_dirtyDocuments.clear();
    for (const auto& document : m_documents)
        if (document->isDocumentEdited())
            m_dirtyDocuments.append(document);
    if (m_dirtyDocuments.isEmpty())
        noDirtyDocs();
    else
        performCloseOnDocument(m_dirtyDocuments.first());
}

void EditorDocumentController::performCloseOnDocument(const DocumentRef& document) {
    if (m_window)
        m_window->showDocument(document);
    canCloseDocument(document,
                     [this, document](bool close) { documentShouldClose(document, close); });
}

void EditorDocumentController::documentShouldClose(const DocumentRef&, bool shouldClose) {
    if (!shouldClose) {
        // The user kept the document: the application does not quit.
        m_terminationCancelled = true;
        m_dirtyDocuments.clear();
        m_closeAllCompletion = {};
        if (m_trayManager)
            m_trayManager->startListeningForDocumentChanges();
        return;
    }
    if (!m_dirtyDocuments.isEmpty()) {
        const DocumentRef first = m_dirtyDocuments.takeFirst();
        if (!first->isUnsavedDoc() && first->fileURL().isEmpty() && m_trayManager)
            m_trayManager->removeTrayItemForDocument(first);
        closeDocument(first, [this](bool closed) {
            if (!closed)
                closeAllEndedWithDocumentsOpen();
            else if (!m_dirtyDocuments.isEmpty())
                performCloseOnDocument(m_dirtyDocuments.first());
            else
                noDirtyDocs();
        });
        return;
    }
    noDirtyDocs();
}

void EditorDocumentController::noDirtyDocs() {
    std::weak_ptr<bool> alive = m_alive;
    closeCleanDocs([this, alive] {
        if (alive.expired())
            return;
        if (!m_documents.isEmpty()) {
            closeAllEndedWithDocumentsOpen();
            return;
        }
        if (auto completion = std::move(m_closeAllCompletion)) {
            m_closeAllCompletion = {};
            completion(true);
        }
    });
}

void EditorDocumentController::closeAllEndedWithDocumentsOpen() {
    // A document whose write failed was kept (its alert has been shown): the application
    // does not quit, and the caller learns that not everything closed.
    m_terminationCancelled = true;
    m_dirtyDocuments.clear();
    if (m_trayManager)
        m_trayManager->startListeningForDocumentChanges();
    if (auto completion = std::move(m_closeAllCompletion)) {
        m_closeAllCompletion = {};
        completion(false);
    }
}

void EditorDocumentController::closeCleanDocs(std::function<void()> then) {
    // The writes run one after another on the write queue; `then` follows the last outcome.
    const DocumentList documents = m_documents;
    auto pending = std::make_shared<qsizetype>(documents.size() + 1);
    auto finished = [pending, then = std::move(then)] {
        if (--*pending == 0 && then)
            then();
    };
    for (const auto& document : documents)
        closeDocument(document, [finished](bool) { finished(); });
    finished();
}

void EditorDocumentController::discardDocuments(const DocumentList& documents) {
    if (m_trayManager) {
        for (const auto& document : documents)
            m_trayManager->removeTrayItemForDocument(document);
        m_trayManager->writeOutData();
    }
    for (const auto& document : documents) {
        if (!document)
            continue;
        const QString path = document->fileURL();
        if (isVideoDocument(*document)) {
            document->updateChangeCount(Platform::Document::ChangeCleared);
        } else if (document->isDocumentEdited() && document->fileType() == projectType()) {
            // Only a project is written as a project: a picture file elsewhere never gets
            // project data in place of its own. The user is deleting the item, so a failed
            // write does not keep it (the write logs itself).
            document->writeUnsavedFile();
        }
        if (document->isUnsavedDoc() && document->isDocumentEditedForUnsaved())
            document->writeUnsavedFile();
        dropDocument(document);
        if (!path.isEmpty())
            Platform::FileSystem::moveToTrash(path);
    }
}

// Moving the autosave folder.

void EditorDocumentController::moveAutosavedDocsTo(const QString& destination) {
    saveUnsavedDocumentsOnSeparateThread(false);
    const QString title = AutoSaveMoveAlerts::titleForDestination(destination);
    moveURL(AutoSaveDirectoryHelper::autoSaveDirectory(), destination, title);
}

void EditorDocumentController::moveURL(const QString& source, const QString& destination,
                                       const QString& title) {
    if (m_moveOperation)
        return;
    m_moveOperation = MoveOperation::make();
    std::weak_ptr<bool> alive = m_alive;
    m_moveOperation->setProgressHandler([this, alive](double fraction) {
        if (!alive.expired())
            moveProgressCompleted(fraction);
    });
    m_moveOperation->setCompletionHandler([this, alive](const MoveOperation::Result& result) {
        if (!alive.expired())
            moveCompleted(result);
    });
    const int code = m_moveOperation->setupMoveWithSourceURL(source, destination);
    if (code != MoveOperation::kReady) {
        m_moveOperation.reset();
        displayAlertForMoveError(code);
        return;
    }
    m_moveSourcePath = source;
    if (m_moveOperation->isMergeMode())
        showMergeWarningAlertWithTitle(title);
    else
        startMoveWithTitle(title);
}

void EditorDocumentController::displayAlertForMoveError(int code) {
    if (m_progressSheetController) {
        m_progressSheetController->closeWindow();
        m_progressSheetController.reset();
    }
    AutoSaveMoveAlerts::alertForMoveError(code).runModal();
}

void EditorDocumentController::showMergeWarningAlertWithTitle(const QString& title) {
    if (AutoSaveMoveAlerts::mergeWarningAlert().runModal() == Platform::Alert::kFirstButtonReturn) {
        startMoveWithTitle(title);
        return;
    }
    m_moveOperation.reset();
}

void EditorDocumentController::startMoveWithTitle(const QString& title) {
    if (!m_moveOperation)
        return;
    // No document write may land between a file's copy and its removal (across volumes),
    // nor in the folder while it moves.
    Platform::Document::pauseWrites();
    m_writesPaused = true;
    Platform::Error error;
    if (!m_moveOperation->startMove(&error)) {
        resumeDocumentWrites();
        m_moveOperation.reset();
        AutoSaveMoveAlerts::alertForError(error).runModal();
        return;
    }
    m_progressSheetController = ProgressWindow::showWindowWithMessage(title, false);
}

void EditorDocumentController::moveProgressCompleted(double fraction) {
    if (m_progressSheetController)
        m_progressSheetController->percentageCompleted(float(fraction * 100.0));
}

void EditorDocumentController::moveCompleted(const MoveOperation::Result& result) {
    const QString oldFolder = m_moveSourcePath;
    // A move with an error was taken back: the old folder is still the one in use, and
    // the library keeps showing every capture.
    if (result.succeeded())
        AutoSaveDirectoryHelper::setAutoSaveDirectory(result.destinationFolder);
    fixPathsForNewAutoSaveLocation(result);
    resumeDocumentWrites();
    if (m_window)
        m_window->refreshLibraryLocation();
    if (m_progressSheetController) {
        m_progressSheetController->closeWindow();
        m_progressSheetController.reset();
    }
    m_moveOperation.reset();
    m_moveSourcePath.clear();
    // Edits the move held back go to the documents' files in their new place.
    for (const auto& document : m_documents)
        if (document->isUnsavedDoc() && document->isDocumentEditedForUnsaved()) {
            putUnsavedDocumentSaveTimerOnline();
            break;
        }
    if (!result.succeeded() &&
        AutoSaveMoveAlerts::alertForCompletionError(result.error).runModal() ==
            Platform::Alert::kSecondButtonReturn &&
        m_window)
        m_window->revealInFileManager(oldFolder);
}

void EditorDocumentController::fixPathsForNewAutoSaveLocation(const MoveOperation::Result& result) {
    const DocumentList documents = m_documents;
    for (const auto& document : documents) {
        // A document elsewhere keeps autosaving into the project the move carried along,
        // instead of taking a second name beside it.
        if (const QString autosaved = document->autosavedContentsFileURL(); !autosaved.isEmpty())
            if (const QString moved = result.newPathFor(autosaved); !moved.isEmpty())
                document->setAutosavedContentsFileURL(moved);
        if (!(isVideoDocument(*document) || isExactlyImageDocument(*document)) ||
            document->fileURL().isEmpty())
            continue;
        // The new path as the move made it: in a merge the name may have changed.
        const QString moved = result.newPathFor(document->fileURL());
        if (moved.isEmpty())
            continue;
        // Every moved document follows its file, so later writes go to the new place.
        document->setFileURL(moved);
        if (m_trayManager)
            m_trayManager->updateURLOfTrayItemDocument(document, moved);
    }
}

void EditorDocumentController::resumeDocumentWrites() {
    if (!m_writesPaused)
        return;
    m_writesPaused = false;
    Platform::Document::resumeWrites();
}
