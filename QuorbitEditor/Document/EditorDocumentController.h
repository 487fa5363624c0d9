#pragma once

#include "Platform/Core/Clock.h"
#include "Platform/Core/Error.h"
#include "Platform/Core/Object.h"
#include "Platform/Graphics/Color.h"
#include "QuorbitEditor/Document/MoveOperation.h"

class CaptureMetadata;

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class DocumentAddRemoveListener;
class EditorWindowProtocol;
class ImageDocument;
class LibraryProtocol;
class MediaDocument;
class ProgressWindow;
class TrayManagerProtocol;
class VistrelImageCapture;

namespace Platform {
class DispatchQueue;
class Pasteboard;
} // namespace Platform

// The editor's one document controller: the open documents and their listeners (the
// tray), opening files, new documents, captures handed over by the capture helper, the
// document commands and their validation, error presentation, and the lifecycle of
// unsaved documents: the 15-second save after the first change, saving all, the review
// and close-all flow at quit, discarding, and moving the autosave folder. Documents whose
// file lies elsewhere are autosaved every 60 seconds. Main thread; the unsaved documents
// are encoded and written on a background queue from snapshots taken here.
class EditorDocumentController : public Platform::Object {
public:
    using DocumentRef = std::shared_ptr<MediaDocument>;
    using DocumentList = QList<DocumentRef>;
    // The open completion: the document or none, whether it was open already, the error.
    using OpenCompletion = std::function<void(const DocumentRef& document, bool alreadyOpen,
                                              const Platform::Error& error)>;
    using CloseAllCompletion = std::function<void(bool closedAll)>;
    using ReviewCompletion = std::function<void(bool reviewedAll)>;

    static constexpr std::chrono::seconds kUnsavedDocumentSaveDelay{15};
    static constexpr std::chrono::seconds kAutosavingDelay{60};
    static constexpr std::chrono::seconds kSecurityScopeReleaseDelay{2};
    // After the last of closes in a row, the heap's free pages go back to the system.
    static constexpr std::chrono::seconds kMemoryReleaseDelay{3};
    // An image document not shown for this long lets go of its background's pixels, keeping
    // the PNG it holds for saves, and decodes them again when next asked for.
    static constexpr std::chrono::seconds kHiddenPicturesReleaseDelay{10};
    // The error shown for a save into a read-only location.
    static constexpr const char* kVistrelErrorDomain = "Vistrel";
    // Posted on the main thread once a capture's share tasks are kept with its written file
    // (user info "path").
    static constexpr const char* kCaptureTasksStoredNotification = "captureTasksStoredNotification";
    static constexpr qint64 kReadOnlyLocationCode = 30;
    static constexpr qint64 kReadOnlyVolumeCode = 642;
    static constexpr qint64 kUserCancelledCode = 3072;
    // Where an error keeps the error it wraps (a QVariantMap of errorToVariant) and its file.
    static constexpr const char* kUnderlyingErrorKey = "NSUnderlyingError";
    static constexpr const char* kURLErrorKey = "NSURL";

    // Services of other subsystems this library does not build; each may stay empty.
    struct Services {
        // The application delegate's own file types (styles, themes, stamps, capture
        // archives); true when it took the file.
        std::function<bool(const QString& path)> applicationOpenFile;
        // Usage counts: event and category.
        std::function<void(const QString& key, const QString& category)> incrementUsage;
        // In-app message triggers.
        std::function<void(const QString& trigger)> triggerInAppMessage;
        // The applied effects of a document (the flatten warning suppressed first), with what is
        // known of the capture, which its file may not hold yet.
        std::function<void(const std::shared_ptr<ImageDocument>& document,
                           const QVariantList& effects,
                           const std::shared_ptr<CaptureMetadata>& metadata)>
            setAppliedEffects;
        // Text grabbing on the document's canvas for the whole image.
        std::function<void(const std::shared_ptr<ImageDocument>& document, bool copyToClipboard)>
            grabText;
        // The platform's save of a document outside the autosave folder (save command and
        // autosave elsewhere); the default writes it to its own file as its own type.
        std::function<bool(const DocumentRef& document, Platform::Error* error)> saveDocument;
        std::function<bool(const DocumentRef& document, Platform::Error* error)> autosaveDocument;
        // Makers of video documents for movie files; none until video editing exists.
        std::function<DocumentRef(const QString& path)> newVideoDocumentWithURL;
        std::function<DocumentRef(const QString& path)> newAnimatedGIFDocumentWithURL;
        // Reads an animated GIF for its document on a worker (any thread) and gives back what
        // makes the document of that read on the main thread, without reading the file again;
        // empty when the GIF gives no document. Without it, an animated GIF opened in the
        // background is made by newAnimatedGIFDocumentWithURL on the main thread.
        std::function<std::function<DocumentRef()>(const QString& path)> readAnimatedGIFDocument;
    };
    // Builds a document from the HTML on a pasteboard and keeps its reader alive until the
    // document is made; true when it started. The pasteboard readers install it.
    using HTMLPasteboardDocumentMaker = std::function<bool(Platform::Pasteboard& pasteboard)>;
    static void setHTMLPasteboardDocumentMaker(HTMLPasteboardDocumentMaker maker);

    explicit EditorDocumentController(Platform::Clock& clock = Platform::Clock::system());
    ~EditorDocumentController() override;
    QString className() const override { return QStringLiteral("EditorDocumentController"); }
    const Platform::PropertyTable& propertyTable() const override;

    // The controller of the process; install makes `controller` it and wires the documents'
    // autosave folder and save timer to it and to the autosave folder helper.
    static EditorDocumentController* shared();
    static void install(EditorDocumentController* controller);
    // The editor's start-up calls it once: the leftovers of writes a previous run did not
    // finish (temporary files no writer holds) go from the autosave folder.
    void setUp();

    void setServices(Services services) { m_services = std::move(services); }
    Services& services() { return m_services; }
    void setEditorWindow(EditorWindowProtocol* window) { m_window = window; }
    EditorWindowProtocol* editorWindow() const { return m_window; }
    void setLibrary(LibraryProtocol* library) { m_library = library; }
    LibraryProtocol* library() const { return m_library; }
    void setPasteboard(Platform::Pasteboard* pasteboard) { m_pasteboard = pasteboard; }
    Platform::Pasteboard& pasteboard() const;

    // The document list.
    const DocumentList& documents() const { return m_documents; }
    void addDocument(const DocumentRef& document, bool shouldSwitch, qsizetype index);
    void addDocument(const DocumentRef& document, bool shouldSwitch);
    void addDocumentBeforeSelected(const DocumentRef& document, bool shouldSwitch);
    void addDocumentAfterSelected(const DocumentRef& document, bool shouldSwitch);
    void addDocumentWithoutSwitching(const DocumentRef& document);
    // The platform's entry: switches unless the program itself opened the file.
    void addDocument(const DocumentRef& document);
    void removeDocument(const DocumentRef& document);
    // The editor window tells which document it shows now (none for the library or an
    // empty window); the others count as not shown from here on.
    void documentShown(const DocumentRef& document);
    // Not owned; a listener unregisters before it goes.
    void addDocumentAddRemoveListener(DocumentAddRemoveListener* listener);
    void removeDocumentAddRemoveListener(DocumentAddRemoveListener* listener);
    DocumentRef document() const;
    DocumentRef documentForURL(const QString& path) const;
    TrayManagerProtocol* trayManager() const { return m_trayManager; }
    void setTrayManager(TrayManagerProtocol* trayManager) { m_trayManager = trayManager; }

    // Opening.
    void openDocument();
    void importToLibrary();
    void vistrelOpenDocumentWithContentsOfURL(const QString& path, bool display,
                                              OpenCompletion completion);
    // A failed open from outside is shown once here; the caller then gets the error marked
    // as shown (the user-cancelled error), so it does not show it again. A successful open
    // passes no error; an open the user cancelled passes the cancellation as it came.
    void openDocumentWithContentsOfURL(const QString& path, bool display,
                                       OpenCompletion completion);
    // A file larger than this is read on a worker, the document made of it on the main
    // thread when it is in: a slow disk or a large file never holds the window. The
    // completion then comes later.
    static constexpr qint64 kLargestFileReadInPlace = 1024 * 1024;
    // Each file as openDocumentWithContentsOfURL opens it, but the failures of several are
    // shown together: one alert naming the files, not one alert each (once the last of
    // those read in the background is in).
    void openDocumentsWithContentsOfURLs(const QStringList& paths, bool display);
    // The platform's save completion: a saved file is opened again from within, displayed.
    void documentDidSave(const DocumentRef& document, bool didSave);
    DocumentRef makeDocumentWithContentsOfURL(const QString& path, const QString& type,
                                              Platform::Error* error);
    // A new project document with its file in the autosave folder.
    std::shared_ptr<ImageDocument> makeUntitledDocument(Platform::Error* error);
    std::shared_ptr<ImageDocument> openUntitledDocumentAndDisplay(bool display,
                                                                  Platform::Error* error);
    // Whether an error is the one that says "cancelled by the user, nothing to show".
    static bool isUserCancelledError(const Platform::Error& error);
    static Platform::Error userCancelledError();

    // New documents.
    void newDocumentWithPrompt();
    void newDocumentWithBackgroundColor(const Platform::Color& colour);
    void newDocumentFromClipboard();
    void newDocumentFromPasteboard(Platform::Pasteboard& pasteboard);
    bool newDocumentFromURL(const QString& path);
    // A finished GIF export, in front of the selected tray item; read on a worker when the
    // readAnimatedGIFDocument service is there, so it lands a little later.
    void newGIFDocumentFromURL(const QString& path);
    bool shouldEnableNewFromClipboard() const;

    // Captures.
    std::shared_ptr<ImageDocument> openDocForImageCapture(const VistrelImageCapture& capture,
                                                          bool showDocumentWindows);
    void openDocForVideoCaptureWithURL(const QString& path, bool showDocumentWindow);

    // Commands and their validation (actions by selector name).
    void duplicate();
    void revealInFinder();
    void moveToTrash();
    void activateEditorWindow();
    bool validateUserInterfaceItem(const QString& action) const;
    bool validateToolbarItem(const QString& action) const;

    // Errors: the read-only volume error becomes "The specified location is read-only.".
    Platform::Error willPresentError(const Platform::Error& error) const;
    // `dismissed` runs once the person has closed the alert.
    void presentError(const Platform::Error& error, std::function<void()> dismissed = {});
    static QVariantMap errorToVariant(const Platform::Error& error);
    static std::optional<Platform::Error> errorFromVariant(const QVariant& value);

    // Unsaved documents.
    void putUnsavedDocumentSaveTimerOnline();
    bool unsavedDocumentSaveTimerIsPending() const { return m_unsavedDocTimerSet; }
    // In the background (true) or at once on this thread; both write from snapshots
    // taken on the main thread and clear a document only when its write succeeded and it
    // did not change since.
    void saveUnsavedDocumentsOnSeparateThread(bool background);
    void saveUnsavedDocuments();
    // Saves whose clearing on the main queue has not run yet.
    int unsavedSavesInFlight() const { return m_savesInFlight; }
    // The edited unsaved documents' journals (EditJournal), written on the write queue from
    // snapshots taken here: after a quiet second of edits, at the latest two seconds after the
    // first. A document no longer edited loses its journal.
    void journalUnsavedEdits();
    // Journals asked for whose outcome has not reached the main thread yet.
    int journalsInFlight() const { return m_journalsInFlight; }
    void saveAllDocuments();
    // A quit's write of every edited unsaved document, at once on this thread and behind the
    // writes already asked for. Nothing is shown here: the quit tells of what failed, and that
    // counts as said (the save timer's next round of failures adds no alert). Answers those
    // whose write failed, each with why; their edits are in memory only, so a quit that ended
    // now would lose them.
    struct UnwrittenDocument {
        DocumentRef document;
        Platform::Error error;
    };
    QList<UnwrittenDocument> writeUnsavedDocumentsBeforeQuit();
    // The 60-second autosave of edited documents that live elsewhere.
    void autosaveDocumentsElsewhere();

    // Closing.
    void reviewUnsavedDocuments(const QString& title, bool cancellable,
                                ReviewCompletion completion);
    void documentControllerDidReviewAll(bool reviewedAll);
    void cleanupTrayForUnsavedDocuments();
    void closeAllDocuments(CloseAllCompletion completion);
    bool terminationWasCancelled() const { return m_terminationCancelled; }
    void selectAndCloseDocument(const DocumentRef& document);
    bool isBlankDocument(const DocumentRef& document) const;
    void discardDocuments(const DocumentList& documents);
    // Closes the document: an edited unsaved document is written first on the write queue
    // (the main thread goes on), then the will-close notification, then out of the list. A
    // document whose write failed is kept open and edited, with its error shown. `done` learns
    // whether it closed: at once when nothing was to be written, else on the main queue.
    using CloseCompletion = std::function<void(bool closed)>;
    void closeDocument(const DocumentRef& document, CloseCompletion done = {});
    // Closes being written: their outcome has not reached the main thread yet.
    int closesInFlight() const { return m_closesInFlight; }
    // Checks that a background's PNG reads back as its pixels, not yet back on the main thread.
    int pictureReadBacksInFlight() const { return int(m_readBacksInFlight.size()); }
    // The save prompt of an edited document: Save, Cancel, Don't Save. Answers whether the
    // document may close.
    void canCloseDocument(const DocumentRef& document, std::function<void(bool)> completion);

    // Moving the autosave folder.
    void moveAutosavedDocsTo(const QString& destination);
    void moveURL(const QString& source, const QString& destination, const QString& title);
    void displayAlertForMoveError(int code);
    void showMergeWarningAlertWithTitle(const QString& title);
    void startMoveWithTitle(const QString& title);
    void moveProgressCompleted(double fraction);
    bool moveIsRunning() const { return m_moveOperation != nullptr; }

protected:
    QVariant valueForUndefinedKey(const QString& key, Platform::Error* error) const override;

private:
    struct PendingWrite;

    QVariantList documentsValue() const;
    void insertIntoList(const DocumentRef& document);
    void removeFromList(const DocumentRef& document);
    void finishOpen(const QString& path, bool display, const DocumentRef& document,
                    const Platform::Error& error, const OpenCompletion& completion, bool wrapped);
    struct OpenBatch;
    // The type of a file openDocumentWithContentsOfURL reads on a worker; empty for one it
    // reads in place (small, not a regular file, or a video, which another maker opens).
    static QString typeReadInBackground(const QString& path);
    // `stillPicture`: a GIF is read as a picture without looking whether it is animated.
    void openInBackground(const QString& path, const QString& type, bool display,
                          OpenCompletion completion, bool wrapped, bool stillPicture = false);
    void showFailedOpens(const OpenBatch& batch);
    void performCloseOnDocument(const DocumentRef& document);
    void documentShouldClose(const DocumentRef& document, bool shouldClose);
    // Closes every document, then runs `then`.
    void closeCleanDocs(std::function<void()> then);
    void closeAllEndedWithDocumentsOpen();
    // The will-close notification, then out of the list.
    void dropDocument(const DocumentRef& document);
    void noDirtyDocs();
    void reviewNext(QList<DocumentRef> queue);
    bool saveDocument(const DocumentRef& document, Platform::Error* error);
    std::vector<PendingWrite> takeSnapshots();
    void finishWrites(const std::vector<PendingWrite>& writes);
    // A failed write of an unsaved document's own file: said once per run of failures, and
    // never again while its alert still shows (the quit's Save All and its last write meet
    // the same failure).
    void sayUnsavedWriteFailed(const DocumentRef& document, const Platform::Error& error,
                               bool evenIfSaid);
    void moveCompleted(const MoveOperation::Result& result);
    void fixPathsForNewAutoSaveLocation(const MoveOperation::Result& result);
    void startAutosaveTimer();
    void scheduleJournal();
    void resumeDocumentWrites();
    // Lets go of the pictures of documents not shown for kHiddenPicturesReleaseDelay, and
    // looks again while some wait (for the delay, a PNG or its read-back check).
    void releaseHiddenPictures();
    void scheduleHiddenPicturesRelease();

    Platform::Clock& m_clock;
    Services m_services;
    EditorWindowProtocol* m_window = nullptr;
    LibraryProtocol* m_library = nullptr;
    Platform::Pasteboard* m_pasteboard = nullptr;
    TrayManagerProtocol* m_trayManager = nullptr;
    DocumentList m_documents;
    QList<DocumentAddRemoveListener*> m_listeners;
    QHash<QString, bool> m_openDocumentsFromWithinVistrel;

    Platform::Timer m_unsavedDocTimer;
    Platform::Timer m_journalQuietTimer;
    Platform::Timer m_journalDeadlineTimer;
    bool m_journalDeadlineSet = false;
    int m_journalsInFlight = 0;
    // Set from scheduling until the save's clearing on the main queue.
    bool m_unsavedDocTimerSet = false;
    // The change count of each document elsewhere at its last autosave.
    QHash<const MediaDocument*, int> m_autosavedChangeCounts;
    // The unsaved documents whose last timed write failed and was said: said once per run of
    // failures, which the first write that lands ends.
    QHash<const MediaDocument*, std::weak_ptr<MediaDocument>> m_failedWritesSaid;
    // Those whose failure alert shows now.
    QHash<const MediaDocument*, std::weak_ptr<MediaDocument>> m_failedWritesShowing;
    Platform::Timer m_autosaveTimer;
    Platform::Timer m_memoryReleaseTimer;
    Platform::Timer m_hiddenPicturesTimer;
    // Since when (the clock's monotonic time) each open document has not been shown.
    QHash<const MediaDocument*, std::chrono::milliseconds> m_hiddenSince;
    QSet<const MediaDocument*> m_readBacksInFlight;
    int m_picturesLetGoUntrimmed = 0;
    // One read-back check at a time: each decodes a whole picture.
    std::shared_ptr<Platform::DispatchQueue> m_readBackQueue;
    int m_savesInFlight = 0;
    int m_closesInFlight = 0;

    QList<DocumentRef> m_dirtyDocuments;
    CloseAllCompletion m_closeAllCompletion;
    ReviewCompletion m_didReviewAll;
    bool m_terminationCancelled = false;

    std::shared_ptr<MoveOperation> m_moveOperation;
    std::shared_ptr<ProgressWindow> m_progressSheetController;
    QString m_moveSourcePath;
    // Document writes are held while the folder moves.
    bool m_writesPaused = false;

    std::shared_ptr<bool> m_alive;
    // While several files open together: those that failed and why, shown at the end.
    std::shared_ptr<OpenBatch> m_openBatch;
};
