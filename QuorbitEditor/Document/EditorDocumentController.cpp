/*
 * Keeps the list of documents open in the editor and brings files, captures and pasteboard
 * contents into it, working with a window, a tray and a library that may each be absent. An open
 * request goes to the application's own handler first, then to the documents already listed, then
 * to a read in place or on a worker. The resulting document passes through addDocument, which
 * lists it and tells the listeners. Work coming back from a worker returns through the main queue
 * and checks a shared token before it touches the controller. install ties one controller to the
 * static hooks of the document classes. Pictures of documents out of view are let go on a timer.
 */
#include "QuorbitEditor/Document/EditorDocumentController.h"

#include "Common/CaptureInfo/VistrelImageCapture.h"
#include "Common/VistrelCommon/Controls/ControlFormatterErrorHandler.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/PropertyTable.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/TypeIdentifiers.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Desktop/Pasteboard.h"
#include "Platform/Image/ImageCodecs.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Controls/ProgressWindow.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/DocumentAddRemoveListener.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/EditorWindowProtocol.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/LibraryProtocol.h"
#include "QuorbitEditor/Document/MoveOperation.h"
#include "QuorbitEditor/Document/RawFileToVistProjImporter.h"
#include "QuorbitEditor/Document/TrayManagerProtocol.h"
#include "QuorbitEditor/Utilities/FileDataHelper.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <malloc.h>

namespace {

// Not owned. install sets it, and the destructor clears it if it still points at the controller
// being destroyed.
EditorDocumentController* g_shared = nullptr;

// The setter writes the maker under the mutex. The reader copies it out under the mutex and calls
// the copy after unlocking, so a maker that installs another one does not deadlock.
struct HTMLMaker {
    QMutex mutex;
    EditorDocumentController::HTMLPasteboardDocumentMaker maker;
};

// Built at the first call, so a maker registered during another unit's static initialisation finds
// the store ready.
HTMLMaker& htmlMaker() {
    static HTMLMaker store;
    return store;
}

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(text));
}

QString key(const char* name) {
    return QString::fromLatin1(name);
}

// Two spellings of one file, such as a symbolic link and its target, come out equal.
// canonicalFilePath is empty for a file that does not exist, so the absolute path stands in and a
// document whose file has gone can still be compared.
QString canonical(const QString& path) {
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? QFileInfo(path).absoluteFilePath() : resolved;
}

// The types the open panels offer.
QStringList allowedDocumentTypes() {
    return {key(DocumentFileTypes::kProjectType),  key(DocumentFileTypes::kPNGType),
            key(DocumentFileTypes::kJPEGType),     key(DocumentFileTypes::kJPEG2000Type),
            key(DocumentFileTypes::kTIFFType),     key(DocumentFileTypes::kBMPType),
            key(DocumentFileTypes::kGIFType),      QStringLiteral("public.heic"),
            QStringLiteral("public.heif"),         key(DocumentFileTypes::kMPEG4Type),
            key(DocumentFileTypes::kQuickTimeType)};
}

} // namespace

// m_alive is the token that queued work holds weakly. Its expiry, not the value of the bool, is
// what the callbacks here test before they use the controller.
EditorDocumentController::EditorDocumentController(Platform::Clock& clock)
    : m_clock(clock), m_alive(std::make_shared<bool>(true)) {
    startAutosaveTimer();
}

EditorDocumentController::~EditorDocumentController() {
    *m_alive = false;
    resumeDocumentWrites();
    // Another controller may have been installed since. Its hooks must outlive this one, so they
    // are cleared just when this is the installed controller.
    if (g_shared == this)
        install(nullptr);
}

const Platform::PropertyTable& EditorDocumentController::propertyTable() const {
    // Built once and shared by all instances. It starts from the base class's table, so the
    // inherited properties stay readable beside "documents".
    static const Platform::PropertyTable table =
        Platform::PropertyTable(Platform::Object::propertyTable())
            .addReadOnly(QStringLiteral("documents"), &EditorDocumentController::documentsValue);
    return table;
}

QVariantList EditorDocumentController::documentsValue() const {
    QVariantList list;
    for (const auto& document : m_documents)
        list.append(Platform::toVariant(document));
    return list;
}

// An unknown key reads as an invalid variant, and the error is left untouched, so asking for one
// does not count as a failure.
QVariant EditorDocumentController::valueForUndefinedKey(const QString&, Platform::Error*) const {
    return {};
}

EditorDocumentController* EditorDocumentController::shared() {
    return g_shared;
}

// Passing null disconnects the editor. The hooks set here look up shared() when they run instead
// of capturing the controller, so a hook called after a change of controller reaches the new one,
// or does nothing if there is none.
void EditorDocumentController::install(EditorDocumentController* controller) {
    g_shared = controller;
    // The cloud-drive import opens what it took in through the controller of the moment.
    RawFileToVistProjImporter::Services imports = RawFileToVistProjImporter::services();
    if (controller) {
        // Goes through the entry that marks the path as opened from within, so the document is
        // added without a switch request and a failure is left to the caller instead of being
        // shown in an alert.
        imports.openDocumentFromWithinVistrel = [](const QString& path) {
            if (auto* shared = EditorDocumentController::shared())
                shared->vistrelOpenDocumentWithContentsOfURL(path, true, {});
        };
        // The outer lambda fixes which of the two makers is wanted, and the inner one fetches it
        // from m_services at each call. Services assigned after install are therefore used as
        // well.
        auto opener = [](bool animatedGIF) {
            return [animatedGIF](const QString& path) {
                auto* shared = EditorDocumentController::shared();
                if (!shared)
                    return;
                const auto& maker = animatedGIF ? shared->m_services.newAnimatedGIFDocumentWithURL
                                                : shared->m_services.newVideoDocumentWithURL;
                if (maker)
                    if (auto document = maker(path))
                        shared->addDocument(document);
            };
        };
        imports.addAnimatedGIFDocument = opener(true);
        imports.addVideoDocument = opener(false);
    } else {
        imports.openDocumentFromWithinVistrel = {};
        imports.addAnimatedGIFDocument = {};
        imports.addVideoDocument = {};
    }
    // The set was read from the importer at the start and is written back whole, so its members
    // not assigned here keep their values.
    RawFileToVistProjImporter::setServices(imports);
    // The hooks go back to empty functions, so the document classes no longer call into the
    // editor.
    if (!controller) {
        MediaDocument::setAutosaveFolderProvider({});
        MediaDocument::setUnsavedSaveTimerStarter({});
        ImageDocument::setEditorDocumentAdder({});
        ImageDocument::setEditorHooks({});
        return;
    }
    // Save As of a capture keeps its project beside the saved file, and a capture saved as
    // a PDF leaves the editor.
    ImageDocument::EditorHooks hooks = ImageDocument::editorHooks();
    // The hooks are filled into a copy of the present ones, so those set elsewhere survive when
    // the copy is stored back.
    hooks.addDocumentAfterSelected = [](const std::shared_ptr<ImageDocument>& document,
                                        bool shouldSwitch) {
        if (auto* shared = EditorDocumentController::shared())
            shared->addDocumentAfterSelected(document, shouldSwitch);
    };
    hooks.closeDocument = [](ImageDocument& document) {
        auto* shared = EditorDocumentController::shared();
        if (!shared)
            return;
        // The document arrives as a plain reference, while closing compares shared pointers.
        // shared_from_this gives a pointer with the same ownership as the one in the list; a fresh
        // shared_ptr made from the address would delete the document a second time.
        if (auto self = std::dynamic_pointer_cast<MediaDocument>(document.shared_from_this()))
            shared->closeDocument(self);
    };
    hooks.revealDocsInLibrary = [](const QStringList& paths, bool needsReload) {
        auto* shared = EditorDocumentController::shared();
        if (shared && shared->m_window)
            shared->m_window->revealDocsInLibrary(paths, needsReload);
    };
    ImageDocument::setEditorHooks(hooks);
    MediaDocument::setAutosaveFolderProvider(
        [] { return AutoSaveDirectoryHelper::autoSaveDirectory(); });
    // May be called from a thread other than the main one. The timer is started on the main queue,
    // and the controller is looked up when the block runs, as it may have been replaced while the
    // block waited.
    MediaDocument::setUnsavedSaveTimerStarter([] {
        auto start = [] {
            if (auto* shared = EditorDocumentController::shared())
                shared->putUnsavedDocumentSaveTimerOnline();
        };
        if (Platform::DispatchQueue::main()->isCurrent())
            start();
        else
            Platform::DispatchQueue::main()->async(start);
    });
    // Lets a document class put a document it made into the editor. The document is added before
    // the window is asked to show it, so the listeners know of it by then.
    ImageDocument::setEditorDocumentAdder([](const DocumentRef& document,
                                             ImageDocument::EditorPlacement placement,
                                             bool shouldSwitch) {
        auto* shared = EditorDocumentController::shared();
        if (!shared)
            return;
        // A placement other than BeforeSelected goes to the top, index 0.
        if (placement == ImageDocument::EditorPlacement::BeforeSelected)
            shared->addDocumentBeforeSelected(document, shouldSwitch);
        else
            shared->addDocument(document, shouldSwitch);
        if (shared->m_window) {
            shared->m_window->displayEditorIfHiddenDuringLaunch();
            // A document added to be switched to is the one the window shows, as an opened
            // file is.
            if (shouldSwitch)
                shared->m_window->showDocument(document);
        }
    });
}

void EditorDocumentController::setHTMLPasteboardDocumentMaker(HTMLPasteboardDocumentMaker maker) {
    QMutexLocker lock(&htmlMaker().mutex);
    htmlMaker().maker = std::move(maker);
}

// A pasteboard set on the controller takes the place of the system one, and the clipboard commands
// here reach the clipboard through this method.
Platform::Pasteboard& EditorDocumentController::pasteboard() const {
    return m_pasteboard ? *m_pasteboard : Platform::Pasteboard::general();
}

// The document list.

void EditorDocumentController::addDocument(const DocumentRef& document, bool shouldSwitch,
                                           qsizetype index) {
    if (!document)
        return;
    // The list is searched by file location, so a document without one is refused with a beep and
    // a log line. Callers must give a new document its location before they add it.
    if (document->fileURL().isEmpty()) {
        ControlFormatterErrorHandler::beep();
        Platform::log(QStringLiteral("***WARNING*** - attempt to add document: {%@} with a nil "
                                     "fileURL has been ignored."),
                      document->description());
        return;
    }
    // Local files need no security scope here; the location stays as it is.
    insertIntoList(document);
    // A listener may add or remove listeners while it is being told, so the loop runs over a copy.
    // The contains test skips one removed meanwhile, whose pointer may no longer be valid. The
    // listeners are told even when the document was listed already. The index is for them:
    // m_documents itself is kept in order of arrival.
    const auto listeners = m_listeners;
    for (auto* listener : listeners)
        if (m_listeners.contains(listener))
            listener->documentAdded(document, shouldSwitch, index);
}

void EditorDocumentController::addDocument(const DocumentRef& document, bool shouldSwitch) {
    addDocument(document, shouldSwitch, 0);
}

// The new document takes the selected one's index and so lands in front of it. Without a tray,
// kNotFound is passed on as it is, and the listeners have to cope with it.
void EditorDocumentController::addDocumentBeforeSelected(const DocumentRef& document,
                                                         bool shouldSwitch) {
    const qsizetype index =
        m_trayManager ? m_trayManager->selectionIndex() : TrayManagerProtocol::kNotFound;
    addDocument(document, shouldSwitch, index);
}

// With the selection at 3 the document goes to 4. A negative index, which stands for no selection,
// becomes 0.
void EditorDocumentController::addDocumentAfterSelected(const DocumentRef& document,
                                                        bool shouldSwitch) {
    const qsizetype index =
        m_trayManager ? m_trayManager->selectionIndex() : TrayManagerProtocol::kNotFound;
    // Without a selection the tray puts it at the top.
    addDocument(document, shouldSwitch, index < 0 ? 0 : index + 1);
}

void EditorDocumentController::addDocumentWithoutSwitching(const DocumentRef& document) {
    addDocument(document, false, 0);
}

// A path marked as opened from within is added without switching. Reading the mark also removes
// it, so a later add of the same path switches as usual. The mark is looked up by the text of the
// path, not by its canonical form.
void EditorDocumentController::addDocument(const DocumentRef& document) {
    if (!document)
        return;
    const bool fromWithin = m_openDocumentsFromWithinVistrel.remove(document->fileURL()) > 0;
    addDocument(document, !fromWithin, 0);
}

// The listeners are told while the document is still in the list, the reverse of adding, so they
// can look it up one last time.
void EditorDocumentController::removeDocument(const DocumentRef& document) {
    if (!document)
        return;
    const auto listeners = m_listeners;
    for (auto* listener : listeners)
        if (m_listeners.contains(listener))
            listener->documentRemoved(document);
    removeFromList(document);
    m_hiddenSince.remove(document.get());
    // Keyed by address: a document opened later at this one's address, with the same change
    // count, would otherwise be taken as autosaved already and a crash would lose its edits.
    m_autosavedChangeCounts.remove(document.get());
}

// Adding a document twice leaves the list alone and sends no change notice. changeValueForKey
// wraps the append so that observers of "documents" learn of it.
void EditorDocumentController::insertIntoList(const DocumentRef& document) {
    if (m_documents.contains(document))
        return;
    changeValueForKey(QStringLiteral("documents"), [&] { m_documents.append(document); });
    // A document added without being shown starts its hidden time now. A time already noted is
    // kept, so being added does not lengthen the wait.
    if (!m_hiddenSince.contains(document.get()) && document != this->document())
        m_hiddenSince.insert(document.get(), m_clock.monotonicNow());
    scheduleHiddenPicturesRelease();
}

// Pictures of documents not shown.

void EditorDocumentController::documentShown(const DocumentRef& document) {
    // The document that was in view until now is normally the one without a time, and gets one
    // here. Documents hidden earlier keep theirs, so switching back and forth between two
    // documents does not delay the release of a third.
    const auto now = m_clock.monotonicNow();
    for (const auto& open : std::as_const(m_documents))
        if (open != document && !m_hiddenSince.contains(open.get()))
            m_hiddenSince.insert(open.get(), now);
    if (document)
        m_hiddenSince.remove(document.get());
    // The window paints the document next: its picture, if let go, is decoded meanwhile
    // beside the switch's own work (the paint waits for it under the data's lock).
    if (const auto image = std::dynamic_pointer_cast<ImageDocument>(document);
        image && image->docData()->backgroundPixelsReleased())
        Platform::DispatchQueue::global()->async(
            [data = std::weak_ptr<ImageDocumentData>(image->docData())] {
                // Called for its effect: it decodes the picture again. The weak pointer means that
                // a document closed before the worker gets here is neither kept alive nor decoded.
                if (const auto live = data.lock())
                    live->backgroundImageRep();
            });
    scheduleHiddenPicturesRelease();
}

// One timer serves all documents, so a wait can run past the delay. With a delay D and a timer
// started at 0, a document hidden at 0.5 D has waited 0.5 D when the timer fires at D. It is
// passed over, and goes at the next firing at 2 D, after 1.5 D.
void EditorDocumentController::scheduleHiddenPicturesRelease() {
    if (m_hiddenPicturesTimer.isActive())
        return;
    m_hiddenPicturesTimer =
        m_clock.schedule(kHiddenPicturesReleaseDelay, [this, alive = std::weak_ptr<bool>(m_alive)] {
            if (!alive.expired())
                releaseHiddenPictures();
        });
}

// One round over the open documents. The shown document and those that are not images are skipped,
// as are pictures already let go. The rest are released, left waiting, or sent to a worker to
// prove that their PNG gives back the same pixels. Each finished check for a document still alive
// starts another round, so the method must bear being run at any time on the main thread.
void EditorDocumentController::releaseHiddenPictures() {
    const DocumentRef shown = document();
    const auto now = m_clock.monotonicNow();
    bool waiting = false;
    int released = 0;
    for (const auto& open : std::as_const(m_documents)) {
        const auto image = std::dynamic_pointer_cast<ImageDocument>(open);
        if (!image || open == shown)
            continue;
        const auto& data = image->docData();
        if (data->backgroundPixelsReleased() || !data->hasBackgroundImage())
            continue;
        const auto since = m_hiddenSince.constFind(open.get());
        // No hidden time is known for this document, so the wait counts from now; releasing at
        // once could drop a picture that was in view a moment ago.
        if (since == m_hiddenSince.constEnd()) {
            m_hiddenSince.insert(open.get(), now);
            waiting = true;
            continue;
        }
        if (now - *since < kHiddenPicturesReleaseDelay) {
            waiting = true;
            continue;
        }
        if (data->releaseBackgroundPixels()) {
            ++released;
            continue;
        }
        // Until its first write, or the next after an edit, the document has no PNG: the
        // pixels are its only form.
        waiting = true;
        // Without a check there is nothing to compare yet, and a later round asks again. A
        // document whose check is still running is skipped, or each round would queue another
        // decode of the same picture.
        const auto check = data->backgroundReadBackToCheck();
        if (!check || m_readBacksInFlight.contains(open.get()))
            continue;
        m_readBacksInFlight.insert(open.get());
        // Serial, so that the pictures are decoded one after another and not side by side, which
        // would raise memory use just when it is meant to fall. Made at first need.
        if (!m_readBackQueue)
            m_readBackQueue =
                Platform::DispatchQueue::makeSerial(QStringLiteral("Background read-back"));
        const std::weak_ptr<ImageDocumentData> weakData = data;
        // The address serves as a key in the set and is not followed in the callback, where the
        // document may be gone. The data is reached through the weak pointer instead.
        const MediaDocument* key = open.get();
        m_readBackQueue->async(
            [this, alive = std::weak_ptr<bool>(m_alive), weakData, key, check = *check] {
                // The comparison runs on the worker from the values in check. The document's data
                // is touched again on the main queue, in the block below.
                const bool same = ImageDocumentData::readsBackAs(check);
                Platform::DispatchQueue::main()->async([this, alive, weakData, key, check, same] {
                    if (alive.expired())
                        return;
                    // Removed before the test for a closed document. A key left behind would keep
                    // the set from ever being empty, and the heap would not be trimmed again.
                    m_readBacksInFlight.remove(key);
                    const auto live = weakData.lock();
                    if (!live)
                        return;
                    if (same)
                        live->noteBackgroundReadsBack(check);
                    else
                        Platform::log(QStringLiteral(
                            "A background's PNG does not read back as its pixels; they stay"));
                    // Runs another round so that the picture just proved can go at once instead of
                    // waiting for the timer.
                    releaseHiddenPictures();
                });
            });
    }
    // The pictures came from the heap (glibc's mmap threshold has grown past their size): it
    // is trimmed once the round's checks are all back, not after each.
    m_picturesLetGoUntrimmed += released;
    // Suppose one picture is released while two checks are running: the count is 1 and nothing is
    // trimmed. The first check comes back and its picture goes, giving 2 with one check left. The
    // second brings the count to 3 with the set empty, so there is one trim and the log reports 3.
    if (m_picturesLetGoUntrimmed > 0 && m_readBacksInFlight.isEmpty()) {
        // Hands free heap memory back to the system. Freed blocks would otherwise tend to stay
        // with the process, and letting the pictures go would show little effect.
        malloc_trim(0);
        Platform::log(QStringLiteral("Documents not shown let their pictures go: %1")
                          .arg(m_picturesLetGoUntrimmed));
        m_picturesLetGoUntrimmed = 0;
    }
    // The timer is kept going while some document still waits. Otherwise it rests until a document
    // is added or shown.
    if (waiting)
        scheduleHiddenPicturesRelease();
}

// A document that is not listed causes no change notice.
void EditorDocumentController::removeFromList(const DocumentRef& document) {
    if (!m_documents.contains(document))
        return;
    changeValueForKey(QStringLiteral("documents"), [&] { m_documents.removeAll(document); });
}

// Null and repeated listeners are ignored, so nobody is told twice. The pointers are not owned: a
// listener has to be removed before it is destroyed.
void EditorDocumentController::addDocumentAddRemoveListener(DocumentAddRemoveListener* listener) {
    if (listener && !m_listeners.contains(listener))
        m_listeners.append(listener);
}

void EditorDocumentController::removeDocumentAddRemoveListener(
    DocumentAddRemoveListener* listener) {
    m_listeners.removeAll(listener);
}

// The window decides which document is current; the controller keeps no record of its own. Without
// a window there is none, and callers must expect null.
EditorDocumentController::DocumentRef EditorDocumentController::document() const {
    return m_window ? m_window->currentDocument() : nullptr;
}

// Compares canonical paths, so a file opened through a link finds the document opened from its
// target. The paths are resolved on disk at each call, which allows for a document that has moved.
// Documents without a file are passed over, not compared.
EditorDocumentController::DocumentRef
EditorDocumentController::documentForURL(const QString& path) const {
    if (path.isEmpty())
        return nullptr;
    const QString wanted = canonical(path);
    for (const auto& document : m_documents)
        if (!document->fileURL().isEmpty() && canonical(document->fileURL()) == wanted)
            return document;
    return nullptr;
}

// Opening.

void EditorDocumentController::openDocument() {
    if (!m_window)
        return;
    // The panel answers through a callback that may run after the controller has gone, so the
    // token is tested before any member is used. The chosen files go to the tray, which does the
    // opening.
    m_window->runOpenPanel(allowedDocumentTypes(), [this, alive = std::weak_ptr<bool>(m_alive)](
                                                       int response, const QStringList& paths) {
        if (alive.expired() || response != EditorWindowProtocol::kOKResponse)
            return;
        if (m_trayManager)
            m_trayManager->openFileURLsInTray(paths);
    });
}

void EditorDocumentController::importToLibrary() {
    if (!m_window)
        return;
    m_window->switchToLibraryIfNecessary();
    // The library and the window are tested again in the callback, because either may have been
    // disconnected while the panel was up.
    m_window->runOpenPanel(allowedDocumentTypes(), [this, alive = std::weak_ptr<bool>(m_alive)](
                                                       int response, const QStringList& paths) {
        if (alive.expired() || response != EditorWindowProtocol::kOKResponse || !m_library)
            return;
        // What follows works with the paths the library returns, not with the ones picked in the
        // panel.
        const QStringList imported = m_library->importFileURLsIntoLibraryWithFileURLs(paths);
        if (m_window)
            m_window->revealDocsInLibrary(imported, true);
        // The imported captures join the front of the tray as captures do, the last shown.
        if (m_trayManager && !imported.isEmpty())
            m_trayManager->openFileURLsInTray(imported);
    });
}

// The mark has to be set before the open starts, because addDocument and the error handling look
// for it on the way. The display argument still applies: the window can show the document although
// the add itself asks for no switch.
void EditorDocumentController::vistrelOpenDocumentWithContentsOfURL(const QString& path,
                                                                    bool display,
                                                                    OpenCompletion completion) {
    if (!path.isEmpty())
        m_openDocumentsFromWithinVistrel.insert(path, true);
    openDocumentWithContentsOfURL(path, display, std::move(completion));
}

// Doubles as the answer for a failure the user has been told about, or will be at the end of a
// batch. presentError stays silent for it, so a caller can hand it on without a second alert.
Platform::Error EditorDocumentController::userCancelledError() {
    Platform::Error error;
    error.domain = key(Platform::kGeneralErrorDomain);
    error.code = kUserCancelledCode;
    error.message = localized("The operation was cancelled.");
    return error;
}

// Compares domain and code. The message is localised and the user info varies, so neither takes
// part.
bool EditorDocumentController::isUserCancelledError(const Platform::Error& error) {
    return error.domain == QLatin1String(Platform::kGeneralErrorDomain) &&
           error.code == kUserCancelledCode;
}

// The completion gets the document, whether it was open already, and an error. For a file read on
// a worker it is called after this method has returned; on the other paths it is called before the
// return.
void EditorDocumentController::openDocumentWithContentsOfURL(const QString& path, bool display,
                                                             OpenCompletion completion) {
    if (!path.isEmpty() && m_services.applicationOpenFile && m_services.applicationOpenFile(path)) {
        // The application took the file (a style, theme, stamp or capture archive); there
        // is no document and nothing went wrong.
        m_openDocumentsFromWithinVistrel.remove(path);
        if (completion)
            completion(nullptr, false, {});
        return;
    }
    // An empty path asks for a new untitled document. Its error goes straight to the completion
    // and no alert is shown here.
    if (path.isEmpty()) {
        Platform::Error error;
        const auto document = openUntitledDocumentAndDisplay(display, &error);
        if (completion)
            completion(document, false, document ? Platform::Error() : error);
        return;
    }
    // Looked up before the document is added, because addDocument removes the mark. Its opposite
    // is passed to finishOpen as wrapped: an open from within leaves the error to its caller.
    const bool fromWithin = m_openDocumentsFromWithinVistrel.contains(path);
    if (const auto open = documentForURL(path)) {
        m_openDocumentsFromWithinVistrel.remove(path);
        if (display && m_window)
            m_window->showDocument(open);
        if (completion)
            completion(open, true, {});
        return;
    }
    // A large file of a known type is read on a worker. The rest of this method is for small
    // files, videos, and types that end in an error.
    if (const QString type = typeReadInBackground(path); !type.isEmpty()) {
        openInBackground(path, type, display, std::move(completion), !fromWithin);
        return;
    }
    Platform::Error error;
    const auto document = makeDocumentWithContentsOfURL(path, QString(), &error);
    if (document) {
        addDocument(document);
        if (display && m_window)
            m_window->showDocument(document);
    }
    // Called after success and failure alike; it decides between an alert, an entry in the batch
    // and a plain answer to the completion.
    finishOpen(path, display, document, error, completion, !fromWithin);
}

// Gathers the failures of files opened together so that they make one alert. The worker callbacks
// share ownership of it, as it has to outlive the call that created it. The alert is due once
// closed is set and pending is 0.
struct EditorDocumentController::OpenBatch {
    QList<std::pair<QString, Platform::Error>> failed;
    bool display = true;
    // Reads still on a worker, and whether every file of the batch has been asked for.
    int pending = 0;
    bool closed = false;
};

// An empty result means that the file is to be opened in place. That covers folders, files up to
// and including the size limit, videos, and types not supported, for which
// makeDocumentWithContentsOfURL then words the error.
QString EditorDocumentController::typeReadInBackground(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() <= kLargestFileReadInPlace)
        return {};
    const QString type = Platform::TypeIdentifiers::typeOfFile(path, nullptr);
    // Videos are opened from the path by their own maker. (A GIF is read here too: whether it
    // is animated is looked into on the worker.)
    if (DocumentFileTypes::isSupportedVideoUTType(type))
        return {};
    if (!DocumentFileTypes::isSupportedImageUTType(type) &&
        type != QLatin1String(DocumentFileTypes::kProjectType) &&
        !DocumentFileTypes::isSupportedGIFUTType(type))
        return {};
    return type;
}

// Notes the batch current at the call and counts itself into it, since m_openBatch will have been
// reset by the time the read is done. stillPicture is set on the second try for a GIF and stops it
// from being looked at for animation again.
void EditorDocumentController::openInBackground(const QString& path, const QString& type,
                                                bool display, OpenCompletion completion,
                                                bool wrapped, bool stillPicture) {
    std::shared_ptr<OpenBatch> batch = m_openBatch;
    if (batch)
        ++batch->pending;
    Platform::log(QStringLiteral("Reading %@ in the background"), path);
    // Runs on the main queue. It gets either the bytes read, or the error that prevented it, or
    // the word that the file is an animated GIF together with a function that makes its document.
    auto done = [this, alive = std::weak_ptr<bool>(m_alive), path, type, display,
                 completion = std::move(completion), wrapped,
                 batch](std::optional<QByteArray> contents, Platform::Error error, bool animated,
                        const std::function<DocumentRef()>& makeAnimated) {
        if (alive.expired())
            return;
        DocumentRef document;
        if (const auto open = documentForURL(path)) {
            // Opened meanwhile by another way in: that one is the document.
            m_openDocumentsFromWithinVistrel.remove(path);
            if (display && m_window)
                m_window->showDocument(open);
            if (completion)
                completion(open, true, {});
        } else {
            // The document comes from what the reader has read on the worker. The maker that takes
            // a path is used when no reader is set, and then it runs on the main thread.
            if (animated && makeAnimated)
                document = makeAnimated();
            else if (animated && !m_services.readAnimatedGIFDocument &&
                     m_services.newAnimatedGIFDocumentWithURL)
                document = m_services.newAnimatedGIFDocumentWithURL(path);
            if (animated && !document) {
                // An animated GIF its maker does not take opens as a still picture, read on a
                // worker in its turn (the batch's count of reads holds this one until then).
                const std::shared_ptr<OpenBatch> outer = std::exchange(m_openBatch, batch);
                // The inner call raises the batch's count from, say, 1 to 2, and the decrement
                // after it brings it back to 1. In the other order the count would touch 0 with a
                // read still to come.
                openInBackground(path, type, display, completion, wrapped, true);
                m_openBatch = outer;
                if (batch)
                    --batch->pending;
                return;
            }
            // If the read failed there are no contents, and the error it left goes on to
            // finishOpen. If the contents cannot be made into a document, initWithContentsRead
            // fills in the error.
            if (contents) {
                auto made = std::make_shared<ImageDocument>();
                if (made->initWithContentsRead(path, type, *contents, &error))
                    document = made;
            }
            if (document) {
                addDocument(document);
                if (display && m_window)
                    m_window->showDocument(document);
            }
            // finishOpen looks at m_openBatch to choose between gathering and showing an error.
            // The batch this read belongs to is put in its place for the call, and whatever was
            // there is put back afterwards.
            const std::shared_ptr<OpenBatch> outer = std::exchange(m_openBatch, batch);
            finishOpen(path, display, document, error, completion, wrapped);
            m_openBatch = outer;
        }
        // Counted down after finishOpen, so this file's own failure is in the batch before the
        // alert is built. The last read to come back shows it.
        if (batch && --batch->pending == 0 && batch->closed)
            showFailedOpens(*batch);
    };
    const bool lookForAnimation = !stillPicture && DocumentFileTypes::isSupportedGIFUTType(type);
    // The reader is copied from m_services here on the main thread, so the worker needs nothing of
    // the controller.
    Platform::DispatchQueue::global()->async([path, type, lookForAnimation,
                                              readAnimated = m_services.readAnimatedGIFDocument,
                                              done = std::move(done)]() mutable {
        // An animated GIF is read here by its own reader, and its document made of that
        // read on the main thread.
        if (lookForAnimation && DocumentFileTypes::isSupportedAnimatedGIF(path)) {
            // Without a reader the function is empty, and the callback falls back to the maker
            // that takes a path. The same holds for a reader that returns an empty function,
            // except that the file is then opened as a still picture.
            std::function<DocumentRef()> make = readAnimated ? readAnimated(path) : nullptr;
            Platform::DispatchQueue::main()->async(
                [done = std::move(done), make = std::move(make)]() mutable {
                    done(std::nullopt, {}, true, make);
                });
            return;
        }
        Platform::Error error;
        // The size is bounded by the type's own limit, so an oversized file ends as a read error
        // and not as a huge allocation.
        auto contents = Platform::FileSystem::readRegularFile(
            path, ImageDocument::largestFileOfType(type), &error);
        Platform::DispatchQueue::main()->async(
            [done = std::move(done), contents = std::move(contents), error]() mutable {
                done(std::move(contents), error, false, nullptr);
            });
    });
}

// A single file needs no batch: its failure is shown in an alert of its own, with the reason.
void EditorDocumentController::openDocumentsWithContentsOfURLs(const QStringList& paths,
                                                               bool display) {
    if (paths.size() < 2) {
        for (const QString& path : paths)
            openDocumentWithContentsOfURL(path, display, {});
        return;
    }
    auto batch = std::make_shared<OpenBatch>();
    batch->display = display;
    // Opens made while this is set join the batch, both those finished in the loop and those sent
    // to a worker.
    m_openBatch = batch;
    for (const QString& path : paths)
        openDocumentWithContentsOfURL(path, display, {});
    // Reset before the batch is closed, so that an unrelated open made later does not join it.
    m_openBatch.reset();
    batch->closed = true;
    // Covers a batch with no reads left. With five files, two of them large, pending is 2 here and
    // nothing is shown; the two callbacks take it to 1 and then to 0, and the second one shows the
    // alert.
    if (batch->pending == 0)
        showFailedOpens(*batch);
}

void EditorDocumentController::showFailedOpens(const OpenBatch& batch) {
    const auto& failed = batch.failed;
    if (failed.isEmpty())
        return;
    // One failure gets the ordinary alert, which gives its reason. The completion is left empty
    // because the file's caller was answered when the failure was gathered.
    if (failed.size() == 1) {
        finishOpen(failed.first().first, batch.display, nullptr, failed.first().second, {}, true);
        return;
    }
    // A few names tell which; a list of hundreds would not fit on the screen.
    constexpr qsizetype kNamesShown = 10;
    // With 12 failures the list has ten file names and a last line counting the 2 left out. With
    // exactly ten there is no such line.
    QStringList names;
    for (qsizetype i = 0; i < std::min(failed.size(), kNamesShown); ++i)
        names << QFileInfo(failed.at(i).first).fileName();
    QString list = names.join(QLatin1Char('\n'));
    if (failed.size() > kNamesShown)
        list += QLatin1Char('\n') + localized("and %1 more").arg(failed.size() - kNamesShown);
    Platform::Alert alert;
    alert.messageText = localized("%1 files could not be opened.").arg(failed.size());
    alert.informativeText = list;
    alert.buttons = {localized("OK")};
    if (m_window)
        m_window->showAlert(alert, {});
    else
        alert.runModal();
}

// Settles who hears of the outcome. Success, cancellation, a missing error and an open from within
// go straight to the completion. Other failures are put into the current batch or shown here, and
// the completion then gets the cancelled error so that the caller does not report them again.
void EditorDocumentController::finishOpen(const QString& path, bool, const DocumentRef& document,
                                          const Platform::Error& error,
                                          const OpenCompletion& completion, bool wrapped) {
    if (!wrapped || document || error.isNull() || isUserCancelledError(error)) {
        if (completion)
            completion(document, false, document ? Platform::Error() : error);
        return;
    }
    if (m_openBatch) {
        m_openBatch->failed.append({path, error});
        if (completion)
            completion(nullptr, false, userCancelledError());
        return;
    }
    // Shown here once; the caller hears an error that says so, carrying the real one.
    Platform::Alert alert;
    // When the error carries a failure reason, that becomes the headline and the message goes
    // below it. Otherwise the message is the headline and the recovery suggestion goes below.
    const QString reason =
        error.userInfo.value(QStringLiteral("NSLocalizedFailureReason")).toString();
    alert.messageText = reason.isEmpty() ? error.message : reason;
    alert.informativeText = reason.isEmpty() ? error.recoverySuggestion : error.message;
    alert.buttons = {localized("OK")};
    Platform::Error handled = userCancelledError();
    handled.userInfo.insert(key(kUnderlyingErrorKey), errorToVariant(error));
    // Called before the alert is put up, so the caller does not have to wait for the user when the
    // alert runs modally.
    if (completion)
        completion(nullptr, false, handled);
    if (m_window)
        m_window->showAlert(alert, {});
    else
        alert.runModal();
}

// Reads on the calling thread. An empty givenType is looked up from the file, and if that fails
// its error is the one returned.
EditorDocumentController::DocumentRef EditorDocumentController::makeDocumentWithContentsOfURL(
    const QString& path, const QString& givenType, Platform::Error* error) {
    QString type = givenType;
    if (type.isEmpty())
        type = Platform::TypeIdentifiers::typeOfFile(path, error);
    if (type.isEmpty())
        return nullptr;
    // A GIF that is not animated, or that the maker does not take, goes on to the image path below
    // and opens as a still picture.
    if (DocumentFileTypes::isSupportedGIFUTType(type) &&
        DocumentFileTypes::isSupportedAnimatedGIF(path) && m_services.newAnimatedGIFDocumentWithURL)
        if (auto document = m_services.newAnimatedGIFDocumentWithURL(path))
            return document;
    // The desktop's recorders write WebM and Matroska: the video document opens any movie and
    // makes an MPEG-4 copy of one it cannot edit as it stands.
    if (DocumentFileTypes::isSupportedVideoUTType(type) ||
        Platform::TypeIdentifiers::conformsTo(type, QStringLiteral("public.movie"))) {
        // A movie does not go on to the image path. Having no maker and having one that fails both
        // end in the same error.
        if (m_services.newVideoDocumentWithURL)
            if (auto document = m_services.newVideoDocumentWithURL(path))
                return document;
        Platform::fail(error, key(Platform::kGeneralErrorDomain), ImageDocument::kReadErrorCode,
                       localized("The file could not be opened."),
                       localized("Vistrel cannot open files of this type."));
        return nullptr;
    }
    if (!DocumentFileTypes::isSupportedImageUTType(type) &&
        type != QLatin1String(DocumentFileTypes::kProjectType) &&
        !DocumentFileTypes::isSupportedGIFUTType(type)) {
        Platform::fail(error, key(Platform::kGeneralErrorDomain), ImageDocument::kReadErrorCode,
                       localized("The file could not be opened."),
                       localized("Vistrel cannot open files of this type."));
        return nullptr;
    }
    auto document = std::make_shared<ImageDocument>();
    if (!document->initWithContentsOfURL(path, type, error))
        return nullptr;
    return document;
}

std::shared_ptr<ImageDocument>
EditorDocumentController::makeUntitledDocument(Platform::Error* error) {
    auto document = std::make_shared<ImageDocument>();
    // Written at its first change: a start of the editor leaves no empty project behind.
    if (!document->setupUntouchedUnsavedDocument()) {
        Platform::fail(error, key(Platform::kGeneralErrorDomain), ImageDocument::kWriteErrorCode,
                       localized("The new document could not be created."),
                       localized("Make sure the autosave folder exists and is writable."));
        return nullptr;
    }
    return document;
}

// The untitled document is added before it is shown. If it could not be set up, nothing is added
// and the error says why.
std::shared_ptr<ImageDocument>
EditorDocumentController::openUntitledDocumentAndDisplay(bool display, Platform::Error* error) {
    auto document = makeUntitledDocument(error);
    if (!document)
        return nullptr;
    addDocument(document);
    if (display && m_window)
        m_window->showDocument(document);
    return document;
}

// New documents.

void EditorDocumentController::newDocumentWithPrompt() {
    // With this default set, or with no window to ask in, the prompt is skipped and a document is
    // made at once.
    if (Platform::UserDefaults::standardUserDefaults().boolForKey(
            QStringLiteral("alwaysUseLastSizeForNew")) ||
        !m_window) {
        Platform::Error error;
        if (!openUntitledDocumentAndDisplay(true, &error))
            presentError(error);
        return;
    }
    m_window->runNewImagePrompt(
        [this, alive = std::weak_ptr<bool>(m_alive)](int response, const Platform::Color& colour) {
            if (alive.expired() || response != EditorWindowProtocol::kOKResponse)
                return;
            // The clear colour counts as no choice, so the usage count goes up for another colour,
            // while the document is made in both cases.
            if (colour != Platform::Color::clear() && m_services.incrementUsage)
                m_services.incrementUsage(QStringLiteral("Background Color Changed"),
                                          QStringLiteral("Editor"));
            newDocumentWithBackgroundColor(colour);
        });
}

void EditorDocumentController::newDocumentWithBackgroundColor(const Platform::Color& colour) {
    Platform::Error error;
    const auto document = openUntitledDocumentAndDisplay(true, &error);
    if (!document) {
        presentError(error);
        return;
    }
    // Not undoable: the colour is where the new image starts.
    Platform::UndoManager* undo = document->undoManager();
    if (undo)
        undo->disableUndoRegistration();
    document->docData()->setBackgroundColor(colour);
    document->markThumbnailDirty();
    // The document was set up as untouched and is written at its first change. Setting the colour
    // is counted as that change.
    document->updateChangeCount(Platform::Document::ChangeDone);
    if (undo)
        undo->enableUndoRegistration();
}

// The editor's own document format comes first. If the board offers it but it cannot be read, the
// command ends there and does not try the board's other contents.
void EditorDocumentController::newDocumentFromClipboard() {
    Platform::Pasteboard& board = pasteboard();
    const QString documentType =
        Platform::Pasteboard::mimeType(key(ImageDocument::kDocumentPasteboardType));
    if (board.hasType(documentType)) {
        if (const auto data = board.data(documentType)) {
            if (auto document = ImageDocument::documentFromArchive(*data)) {
                // Its own file: the copied document's file stays the copied document's.
                document->setFileURL(QString());
                // The location was just cleared and addDocument refuses a document without one, so
                // the setup has to succeed first.
                if (document->setupUnsavedDocument())
                    addDocument(document, true, 0);
            }
        }
        return;
    }
    newDocumentFromPasteboard(board);
}

// Sources are tried in order: a local file given as the first URL, the first file of a supported
// type, then the picture. The HTML maker gets the board when there is neither such a file nor a
// picture.
void EditorDocumentController::newDocumentFromPasteboard(Platform::Pasteboard& board) {
    // The first file of an image or project type, else a picture.
    QString firstFile;
    for (const QString& path : board.fileNames()) {
        // Judged by the extension alone, so no file is opened while the names are gone through.
        const QString type = Platform::TypeIdentifiers::typeForExtension(QFileInfo(path).suffix());
        if (DocumentFileTypes::isSupportedImageUTType(type) ||
            DocumentFileTypes::isSupportedGIFUTType(type) ||
            type == QLatin1String(DocumentFileTypes::kProjectType)) {
            firstFile = path;
            break;
        }
    }
    QImage picture;
    // Fetched just when no file was found, which spares decoding a picture that would not be used.
    if (firstFile.isEmpty())
        picture = board.image();
    // A URL of the URL type itself.
    QString url;
    const QList<QUrl> urls = board.urls();
    if (!urls.isEmpty() && urls.first().isLocalFile())
        url = urls.first().toLocalFile();

    if (!url.isEmpty() && newDocumentFromURL(url))
        return;
    if (firstFile.isEmpty() && picture.isNull()) {
        HTMLPasteboardDocumentMaker maker;
        {
            QMutexLocker lock(&htmlMaker().mutex);
            maker = htmlMaker().maker;
        }
        if (maker)
            maker(board);
        return;
    }
    // When both names are the same path, it was tried a few lines above and failed, so it is not
    // tried again.
    if (!firstFile.isEmpty() && firstFile != url && newDocumentFromURL(firstFile))
        return;
    if (!picture.isNull()) {
        // The picture is encoded as TIFF because the document is made from file data of a given
        // type, as it is for a file.
        const QByteArray tiff =
            Platform::ImageCodecs::write(Platform::Bitmap(picture), Platform::BitmapFileType::TIFF);
        ImageDocument::createAndAddDocumentFromData(tiff, key(DocumentFileTypes::kTIFFType), true);
    }
}

// True means that the file has been dealt with, not that a document exists. An animated GIF or a
// movie returns true even if it could not be copied or made, which keeps the caller from trying
// another source for it.
bool EditorDocumentController::newDocumentFromURL(const QString& path) {
    Platform::Error ignored;
    const QString type = Platform::TypeIdentifiers::typeOfFile(path, &ignored);
    const bool animatedGIF = DocumentFileTypes::isSupportedAnimatedGIF(path);
    const bool movie = Platform::TypeIdentifiers::conformsTo(type, QStringLiteral("public.movie"));
    if (animatedGIF || movie) {
        // The document is opened on the library's copy, not on the file the pasteboard names.
        // Without a library there is no copy, and so no document.
        const QString copy = m_library ? m_library->copyURLIntoLibraryWithFileURL(path) : QString();
        const auto maker = animatedGIF ? m_services.newAnimatedGIFDocumentWithURL
                                       : m_services.newVideoDocumentWithURL;
        if (!copy.isEmpty() && maker)
            if (auto document = maker(copy))
                addDocument(document);
        return true;
    }
    // A file that is too large or cannot be read gives false, and the caller goes on to its next
    // source.
    const auto data =
        Platform::FileSystem::readRegularFile(path, Platform::Limits::kMaxPropertyListBytes);
    if (!data)
        return false;
    return ImageDocument::createAndAddDocumentFromData(*data, type, true);
}

void EditorDocumentController::newGIFDocumentFromURL(const QString& path) {
    if (const auto read = m_services.readAnimatedGIFDocument) {
        // A GIF export of a long recording is large: it is looked into and read on a worker,
        // and its document made here once read.
        Platform::DispatchQueue::global()->async(
            [this, alive = std::weak_ptr<bool>(m_alive), path, read] {
                std::function<DocumentRef()> make =
                    DocumentFileTypes::isSupportedAnimatedGIF(path) ? read(path) : nullptr;
                Platform::DispatchQueue::main()->async([this, alive, make = std::move(make)] {
                    // The function is empty when the file is not an animated GIF or the reader
                    // gave nothing. The command then ends without an alert.
                    if (alive.expired() || !make)
                        return;
                    if (auto document = make())
                        addDocumentBeforeSelected(document, true);
                });
            });
        return;
    }
    // Used when no reader is set: the file is examined and its document made on the calling
    // thread.
    if (!DocumentFileTypes::isSupportedAnimatedGIF(path) ||
        !m_services.newAnimatedGIFDocumentWithURL)
        return;
    if (auto document = m_services.newAnimatedGIFDocumentWithURL(path))
        addDocumentBeforeSelected(document, true);
}

// Looks at file names and offered types without fetching any contents, which keeps it cheap enough
// for validating menu and toolbar items.
bool EditorDocumentController::shouldEnableNewFromClipboard() const {
    Platform::Pasteboard& board = pasteboard();
    for (const QString& path : board.fileNames()) {
        const QString type = Platform::TypeIdentifiers::typeForExtension(QFileInfo(path).suffix());
        if (DocumentFileTypes::isSupportedImageUTType(type) ||
            DocumentFileTypes::isSupportedGIFUTType(type))
            return true;
    }
    const QStringList types = board.types();
    if (types.contains(key(Platform::Pasteboard::kPng)) ||
        types.contains(key(Platform::Pasteboard::kTiff)))
        return true;
    return types.contains(key(Platform::Pasteboard::kHtml));
}

// Captures.

std::shared_ptr<ImageDocument>
EditorDocumentController::openDocForImageCapture(const VistrelImageCapture& capture,
                                                 bool showDocumentWindows) {
    auto document = ImageDocument::documentForCaptureInfo(capture);
    QVariantList shareTasks;
    bool grab = false;
    bool copy = false;
    // The flags are combined over the tasks: if one asks for grabbed text and another for a copy,
    // both come out true, and grabText below is told to copy.
    for (const auto& task : capture.captureTasks()) {
        if (const auto share = task->shareTask())
            shareTasks.append(Platform::toVariant(share->copy()));
        grab = grab || task->grabTextEnabled();
        copy = copy || task->copyToClipboardEnabled();
    }
    QVariantList effects;
    // Tasks of another kind, and effect tasks without an effect, are left out.
    for (const auto& task : capture.captureEffectTasks())
        if (const auto effect = std::dynamic_pointer_cast<CaptureEffectsTask>(task);
            effect && effect->effect())
            effects.append(Platform::toVariant(effect->effect()));
    auto trigger = [this](const char* name) {
        if (m_services.triggerInAppMessage)
            m_services.triggerInAppMessage(QString::fromLatin1(name));
    };
    if (!shareTasks.isEmpty())
        trigger("Capture: Preset with Share");
    // The first write runs on the write queue; the metadata and the share tasks go onto the
    // file once it is there. A capture shown in the window is written after the window has
    // painted it: its encodes would otherwise compete with that first paint.
    std::weak_ptr<bool> alive = m_alive;
    std::weak_ptr<ImageDocument> weak = document;
    const std::shared_ptr<CaptureMetadata> metadata = capture.captureMetadata();
    ImageDocument::WriteStart afterPaint;
    if (showDocumentWindows && m_window)
        afterPaint = [this, alive](std::function<void()> write) {
            if (!alive.expired() && m_window)
                m_window->afterNextPaint(std::move(write));
            else
                write();
        };
    // Holds the document weakly, so waiting for the write does not keep a closed document alive.
    // The location is read when this runs, because the file may have been given another one since.
    auto attach = [alive, weak, metadata, shareTasks] {
        const auto written = weak.lock();
        if (alive.expired() || !written || written->fileURL().isEmpty())
            return;
        if (metadata)
            metadata->writeMetadataToURL(written->fileURL());
        // The notice is posted after the tasks have been stored, so an observer that goes to the
        // file at this path finds them there.
        if (!shareTasks.isEmpty() &&
            FileDataHelper::storeFileData(shareTasks, written->fileURL(),
                                          key(FileDataHelper::kCaptureTasksKey)))
            Platform::NotificationCenter::defaultCenter().post(
                QString::fromLatin1(kCaptureTasksStoredNotification), nullptr,
                {{QStringLiteral("path"), written->fileURL()}});
    };
    // Named after the moment of the capture, which a capture taken in at a later start (the
    // editor was gone meanwhile) keeps.
    const QDateTime captured =
        metadata && metadata->captureDate() ? *metadata->captureDate() : QDateTime();
    // This has to come before addDocument, which needs the location the setup assigns. An invalid
    // date is passed when the capture carries none.
    document->setupUnsavedDocumentInBackground(
        [weak, attach](bool landed) {
            if (landed)
                return attach();
            // A failed first write (a full disk): they go onto the file the next write makes.
            if (const auto pending = weak.lock())
                pending->afterFirstWrite(attach);
        },
        afterPaint, captured);
    addDocument(document);
    // Called even when the list of effects is empty; the metadata goes along with it.
    if (m_services.setAppliedEffects)
        m_services.setAppliedEffects(document, effects, metadata);
    if (!effects.isEmpty())
        trigger("Capture: Preset with Effect");
    if (showDocumentWindows && m_window)
        m_window->showDocument(document);
    if (grab) {
        trigger("Capture: Text Grab Capture");
        if (m_services.grabText)
            m_services.grabText(document, copy);
    }
    return document;
}

void EditorDocumentController::openDocForVideoCaptureWithURL(const QString& path,
                                                             bool showDocumentWindow) {
    if (!m_services.newVideoDocumentWithURL)
        return;
    auto document = m_services.newVideoDocumentWithURL(path);
    if (!document)
        return;
    addDocument(document);
    if (showDocumentWindow && m_window)
        m_window->showDocument(document);
}

// Commands.

void EditorDocumentController::duplicate() {
    if (const auto current = document())
        current->duplicate();
}

void EditorDocumentController::revealInFinder() {
    const auto current = document();
    if (current && !current->fileURL().isEmpty() && m_window)
        m_window->revealInFileManager(current->fileURL());
}

// While the library is showing, the tray's selection is not what the user is working with, so
// nothing is moved.
void EditorDocumentController::moveToTrash() {
    if (m_window && m_window->isLibraryShowing())
        return;
    if (m_trayManager)
        m_trayManager->moveSelectionToTrash();
}

void EditorDocumentController::activateEditorWindow() {
    if (m_window)
        m_window->activateEditorWindow();
}

bool EditorDocumentController::validateToolbarItem(const QString& action) const {
    if (action == QLatin1String("newDocumentFromClipboard:"))
        return shouldEnableNewFromClipboard();
    return true;
}

// Without a window, front is false, which disables the commands that work on the document in view.
// An action not named here is enabled.
bool EditorDocumentController::validateUserInterfaceItem(const QString& action) const {
    const bool front = m_window && m_window->isEditorWindowFrontMost();
    const bool several = m_trayManager && m_trayManager->hasMultiSelection();
    if (action == QLatin1String("saveAllDocuments:"))
        return true;
    // These act on the one current document, so a selection of several disables them.
    if (action == QLatin1String("duplicate:") || action == QLatin1String("revealInFinder:"))
        return front && !several;
    if (action == QLatin1String("moveToTrash:")) {
        const auto current = document();
        // Several selected documents are enough, as the tray moves its whole selection. A single
        // one needs a file to move.
        return front && (several || (current && !current->fileURL().isEmpty()));
    }
    if (action == QLatin1String("newDocumentFromClipboard:"))
        return shouldEnableNewFromClipboard();
    // The document itself knows whether it can be saved or reverted. Without a current document
    // these are disabled.
    if (action == QLatin1String("saveDocument:") || action == QLatin1String("saveDocumentAs:") ||
        action == QLatin1String("revertDocumentToSaved:")) {
        const auto current = document();
        return current && current->validateUserInterfaceItem(action);
    }
    return true;
}

// Errors.

QVariantMap EditorDocumentController::errorToVariant(const Platform::Error& error) {
    return {{QStringLiteral("domain"), error.domain},
            {QStringLiteral("code"), error.code},
            {QStringLiteral("message"), error.message},
            {QStringLiteral("recoverySuggestion"), error.recoverySuggestion},
            {QStringLiteral("userInfo"), error.userInfo}};
}

// The reverse of errorToVariant. Anything but a map gives nullopt, including the invalid variant
// that a lookup of a missing key returns. Fields missing from a map become empty strings and a
// code of 0.
std::optional<Platform::Error> EditorDocumentController::errorFromVariant(const QVariant& value) {
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = value.toMap();
    Platform::Error error;
    error.domain = map.value(QStringLiteral("domain")).toString();
    error.code = map.value(QStringLiteral("code")).toLongLong();
    error.message = map.value(QStringLiteral("message")).toString();
    error.recoverySuggestion = map.value(QStringLiteral("recoverySuggestion")).toString();
    error.userInfo = map.value(QStringLiteral("userInfo")).toMap();
    return error;
}

// Looks two levels down for one case: an underlying read-only volume error whose own underlying
// error is the matching POSIX one. That is replaced by an error saying that the location is
// read-only. If either level is missing or different, the error comes back unchanged.
Platform::Error EditorDocumentController::willPresentError(const Platform::Error& error) const {
    const auto volume = errorFromVariant(error.userInfo.value(key(kUnderlyingErrorKey)));
    if (!volume || volume->domain != QLatin1String(Platform::kGeneralErrorDomain) ||
        volume->code != kReadOnlyVolumeCode)
        return error;
    const auto posix = errorFromVariant(volume->userInfo.value(key(kUnderlyingErrorKey)));
    if (!posix || posix->domain != QLatin1String(Platform::kPOSIXErrorDomain) ||
        posix->code != kReadOnlyLocationCode)
        return error;
    Platform::Error readOnly;
    readOnly.domain = key(kVistrelErrorDomain);
    readOnly.code = kReadOnlyLocationCode;
    // The headline keeps saying what failed, while the suggestion below it now says why. The POSIX
    // error becomes the direct underlying one, and the level between them is dropped.
    readOnly.message = error.message;
    const QString text = localized("The specified location is read-only.");
    readOnly.recoverySuggestion = text;
    readOnly.userInfo = {{key(kURLErrorKey), error.userInfo.value(key(kURLErrorKey))},
                         {key(kUnderlyingErrorKey), errorToVariant(*posix)},
                         {QStringLiteral("NSLocalizedDescription"), error.message},
                         {QStringLiteral("NSLocalizedFailureReason"), text},
                         {QStringLiteral("NSLocalizedRecoverySuggestion"), text}};
    return readOnly;
}

// dismissed runs once on whichever path is taken: at once for a null or cancelled error, after the
// window's alert is answered, or after the modal alert returns. A caller can rely on it to carry
// on.
void EditorDocumentController::presentError(const Platform::Error& given,
                                            std::function<void()> dismissed) {
    if (given.isNull() || isUserCancelledError(given)) {
        if (dismissed)
            dismissed();
        return;
    }
    const Platform::Error error = willPresentError(given);
    Platform::Alert alert;
    alert.messageText = error.message;
    alert.informativeText = error.recoverySuggestion;
    alert.buttons = {localized("OK")};
    alert.style = Platform::Alert::Style::Critical;
    if (m_window) {
        // The function is captured by value, because the answer may come after this method has
        // returned.
        m_window->showAlert(alert, [dismissed](int) {
            if (dismissed)
                dismissed();
        });
    } else {
        alert.runModal();
        if (dismissed)
            dismissed();
    }
}
