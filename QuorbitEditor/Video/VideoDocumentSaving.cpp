/*
 * Carries an edited movie from the document to disk, and to sharing, the pasteboard and the
 * library. Save, Save As to a movie, duplicate and sharing of the whole edited video go through
 * writeToURL, which copies the file or encodes the composition off the main thread and ends in
 * finishWrite back on it. m_savingState must be set before such a write starts, since it picks the
 * progress text and, at the end, whether the cuts are forgotten and where a new document goes.
 * m_isSaving admits one movie write or selection export at a time. A shared selection takes its
 * own way through an export session and falls back to writeToURL if that does not complete.
 */
#include "QuorbitEditor/Video/VideoDocument.h"

#include "Common/CaptureInfo/CaptureMetadata.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Libraries/KRVMetaData/VideoMetaDataManager.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/ExtendedAttributes.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Paths.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Media/ExportSession.h"
#include "QuorbitEditor/Controls/ProgressWindow.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/EditorWindowProtocol.h"
#include "QuorbitEditor/Document/LibraryProtocol.h"
#include "QuorbitEditor/Document/PasteboardManager.h"
#include "QuorbitEditor/Document/SavePanel.h"
#include "QuorbitEditor/Video/GIFExportDialogs.h"
#include "QuorbitEditor/Video/GIFExporter.h"
#include "QuorbitEditor/Video/MP4Writer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>

using namespace Platform::Media;

namespace {

// The context is spelled out because free helpers such as busyError need the same translations as
// the class. It has to match the context of the translation entries.
QString tr(const char* text) {
    return QCoreApplication::translate("VideoDocument", text);
}

constexpr qint64 kCopyChunkBytes = 4 * 1024 * 1024;

// The attributes of a file (capture metadata, tags), read before a write replaces it.
QHash<QString, QByteArray> attributesOf(const QString& path) {
    QHash<QString, QByteArray> values;
    // An attribute that can no longer be read when its value is fetched is left out rather than
    // stored as an empty value.
    for (const QString& name : Platform::ExtendedAttributes::names(path))
        if (const auto value = Platform::ExtendedAttributes::value(path, name))
            values.insert(name, *value);
    return values;
}

// Sets each saved attribute on the file, replacing one of the same name; attributes the file has
// under other names stay.
void giveAttributes(const QString& path, const QHash<QString, QByteArray>& values) {
    for (auto it = values.begin(); it != values.end(); ++it)
        Platform::ExtendedAttributes::setValue(path, it.key(), it.value());
}

// Streams the file in pieces so that a long movie is never held in memory whole. Touches no
// document state, which lets writeToURL run it on a background queue.
bool copyMovie(const QString& from, const QString& to, Platform::Error* error) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return Platform::fail(error, Platform::posixError(ENOENT, from));
    return Platform::FileSystem::writeFileAtomically(
        to,
        [&source](QIODevice& out, Platform::Error* writeError) {
            QByteArray chunk;
            // With chunks of 4 MiB, a 10 MiB movie takes reads of 4, 4 and 2 MiB, and the next,
            // empty read ends the loop. A write that takes fewer bytes than the chunk holds counts
            // as a failure.
            while (!(chunk = source.read(kCopyChunkBytes)).isEmpty())
                if (out.write(chunk) != chunk.size())
                    return Platform::fail(writeError, Platform::posixError(EIO, out.errorString()));
            // An empty read means either the end of the file or a read error, so the loop alone
            // cannot tell a whole copy from a truncated one.
            return source.error() == QFile::NoError;
        },
        error);
}

void showError(const Platform::Error& error) {
    Platform::Alert alert;
    alert.messageText = error.message;
    alert.informativeText = error.recoverySuggestion;
    alert.style = Platform::Alert::Style::Critical;
    alert.beginSheet(QApplication::activeWindow(), [](int, bool) {});
}

// The code -3 keeps a refused write apart from -1, a movie that could not be opened, and from
// -128, a cancel by the user.
Platform::Error busyError() {
    return {VideoDocument::kErrorDomain,
            -3,
            tr("The video is being saved."),
            tr("Wait until the running save has ended."),
            {}};
}

} // namespace

// Sets the state together with the text the next progress window shows. An unknown value is stored
// too but leaves the previous text in place.
void VideoDocument::setSavingState(quint32 state) {
    m_savingState = state;
    switch (state) {
    case kSaving:
        m_operationString = tr("Saving...");
        break;
    case kSavingACopy:
        m_operationString = tr("Saving a copy...");
        break;
    case kDuplicating:
        m_operationString = tr("Duplicating...");
        break;
    case kPreparingVideo:
        // The flag is read here and not when the window appears, so copyToPasteboard has to raise
        // it before this call.
        m_operationString =
            m_copyingToPasteboard ? tr("Copying video...") : tr("Preparing video...");
        break;
    default:
        break;
    }
}

bool VideoDocument::saveDocumentInteractively() {
    if (m_isSaving)
        return true; // the running save is the save
    setSavingState(kSaving);
    Platform::Alert alert;
    alert.messageText =
        tr("Are you sure you want to replace the original video with the current changes?");
    alert.informativeText =
        tr("Select Save a Copy to save both your current changes and a copy of the original "
           "video. Select Replace to overwrite the original video.");
    alert.buttons = {tr("Save a Copy"), tr("Replace"), tr("Cancel")};
    // The sheet may be answered after the document is gone. The document holds m_alive, so this
    // weak pointer expires with it, and the callback must test it before touching a member. The
    // other callbacks here follow the same pattern.
    std::weak_ptr<bool> alive = m_alive;
    alert.beginSheet(QApplication::activeWindow(), [this, alive](int response, bool) {
        if (alive.expired())
            return;
        if (response == Platform::Alert::kSecondButtonReturn)
            reallySaveDocument();
        else if (response == Platform::Alert::kFirstButtonReturn)
            saveDocumentAs();
    });
    return true;
}

// Without cuts there is nothing to write, and `done` gets true before the call returns. With cuts
// the outcome comes later, once the file has been replaced and read again.
void VideoDocument::reallySaveDocument(std::function<void(bool saved)> done) {
    if (!isDocumentEdited()) {
        if (done)
            done(true);
        return;
    }
    setSavingState(kSaving);
    std::weak_ptr<bool> alive = m_alive;
    writeToURL(fileURL(), [this, alive, done](const Platform::Error& error) {
        if (alive.expired())
            return;
        // finishWrite has already emptied the cut list here, so the reload starts from the
        // shortened file with no cuts to apply again. After a failure there is no reload and the
        // cuts remain for another try.
        if (error.isNull())
            reloadVideo();
        else
            showError(error);
        if (done)
            done(error.isNull());
    });
}

// State and original path are set before the panel opens because saveToURL reads both once a
// target is chosen. During a running write the call does nothing, which also keeps that write's
// state from being changed under it.
void VideoDocument::saveDocumentAs() {
    if (m_isSaving)
        return;
    setSavingState(kSavingACopy);
    m_originalURL = fileURL();
    MediaDocument::saveDocumentAs();
}

bool VideoDocument::prepareSavePanel(SavePanel& panel) {
    MediaDocument::prepareSavePanel(panel);
    auto* accessory = new VideoSaveDialog(panel, *this);
    m_videoSaveDialog = accessory;
    panel.setAccessoryView(accessory);
    return true;
}

// The cast holds because prepareSavePanel stores a VideoSaveDialog in this pointer. It is a
// QPointer, so the result becomes null once the accessory is destroyed, and callers have to check
// it.
VideoSaveDialog* VideoDocument::videoSaveDialog() const {
    return static_cast<VideoSaveDialog*>(m_videoSaveDialog.data());
}

void VideoDocument::saveToURL(const QString& path, const QString& type, SaveOperation operation,
                              SaveCompletion completion) {
    // A movie keeps no autosave: its file changes only when the user saves.
    if (operation == SaveOperationAutosaveElsewhere) {
        // Reports success although nothing was written, so an autosave request is not shown as a
        // failure.
        if (completion)
            completion({});
        return;
    }
    if (type == QLatin1String(DocumentFileTypes::kGIFType)) {
        // The accessory's choice becomes the stored settings the export reads.
        if (VideoSaveDialog* accessory = videoSaveDialog())
            accessory->gifExportProperties();
        // With a player attached, its controller takes over the whole GIF export. The branch below
        // is used only when no controller is left.
        if (const auto controller = m_controller.lock()) {
            controller->saveVideoAsGif(path, {}, operation);
            return;
        }
        // No player holds the document: export it with the stored settings, as the player's
        // controller would. The exporter reports its own outcome (alerts, notification), so
        // the save's completion has nothing more to show.
        GIFExportSettings settings;
        const GIFExportProperties properties = settings.gifExportProperties(settings.fadeToBlack());
        m_gifExporter = GIFExporter::create();
        m_gifExporter->createGIFFromComposition(
            m_composition, path, properties, operation, fileURL(),
            [completion](GIFExporter::Outcome, const Platform::Error&) {
                if (completion)
                    completion({});
            });
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    // Taken now because the callback runs after the write. Save As has recorded the original path;
    // other saves may have none and use the current file.
    const QString original = m_originalURL.isEmpty() ? fileURL() : m_originalURL;
    writeToURL(
        path, [this, alive, path, operation, original, completion](const Platform::Error& error) {
            if (alive.expired())
                return;
            // SaveOperationSaveTo writes a file and leaves this document on its own. For the other
            // operations the document follows the written file.
            if (error.isNull() && operation != SaveOperationSaveTo) {
                // Example: Save As from a.mp4 to b.mp4 opens a new document for a.mp4, and this
                // one then moves to b.mp4. Saving onto a.mp4 itself opens none and only reloads.
                if (m_savingState == kSavingACopy && path != original)
                    addNewDocumentWithURL(original); // the original stays open beside the copy
                if (path == fileURL())
                    reloadVideo();
                else
                    setFileURL(path);
            }
            if (completion)
                completion(error);
        });
}

// Decides between copying bytes and encoding. Cuts exist only in the composition, and several
// audio tracks have to be mixed, so either one rules out a plain copy.
bool VideoDocument::canMakeACopyOfSourceFileWhenSavingToURL(const QString& path) const {
    if (isDocumentEdited() || hasMultipleAudioTracks())
        return false;
    if (!m_originalURL.isEmpty() && m_originalURL == path && m_savingState == kSavingACopy)
        return false;
    // A file must not be copied onto itself. Absolute paths are compared, so a relative spelling
    // of the document's own path is recognised as well.
    return QFileInfo(path).absoluteFilePath() != QFileInfo(fileURL()).absoluteFilePath();
}

// Covers both kinds of write, and does nothing when neither runs. For a selection export the flag
// must be set before the cancel, since selectionExportEnded uses it to tell the user's cancel from
// the time limit's.
void VideoDocument::cancelWrite() {
    if (m_writer)
        m_writer->cancel();
    if (m_selectionExport) {
        m_selectionExportCancelledByUser = true;
        m_selectionExport->cancelExport();
    }
}

void VideoDocument::writeToURL(const QString& path, WriteDone done,
                               std::shared_ptr<const Composition> selection) {
    // The refusal is reported before writeToURL returns, unlike the other outcomes, so a caller
    // must be ready for `done` to run inside the call.
    if (m_isSaving) {
        if (done)
            done(busyError());
        return;
    }
    const QString source = fileURL();
    // Three cuts are counted as 3 under the first key and as 1 under the second; an uncut write
    // passes 0 to both.
    const qsizetype cuts = qsizetype(m_actions.size());
    DataCollector::sharedDataCollector().incrementKey(
        QStringLiteral("Video Count Used"), QStringLiteral("Engagement Metric"), double(cuts));
    DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Video Edit Used"),
                                                      QStringLiteral("Engagement Metric"),
                                                      cuts > 0 ? 1.0 : 0.0);
    // Set before any work is handed to another thread, so a second save in the meantime is
    // refused. finishWrite clears it, so from here on each outcome has to reach finishWrite.
    m_isSaving = true;
    // Shown only when the write takes more than a second: a quick copy flashes no sheet.
    m_progressWindow = ProgressWindow::progressWindowWithMessage(m_operationString, true);
    if (m_progressWindow)
        m_progressWindow->afterDelayOfShowProgressIfValueLessThan(1, 100.0);
    std::weak_ptr<bool> alive = m_alive;
    if (m_progressWindow)
        m_progressWindow->setOnCancelAction([this, alive] {
            if (!alive.expired())
                cancelWrite();
        });
    // What the saved file takes over from the current one, read before it may be replaced.
    auto metadata = std::make_shared<VideoMetaDataManager>();
    // A failure here does not stop the save: the movie is still written, and the step that cuts
    // the recording metadata is skipped.
    const KRVMetaData::Status cached =
        metadata->cacheMetaDataForFile(QFile::encodeName(source).toStdString());
    if (!cached.ok())
        Platform::log(QStringLiteral("VideoDocument could not read the recording metadata: %@"),
                      QString::fromStdString(cached.message()));
    const auto attributes = std::make_shared<QHash<QString, QByteArray>>(attributesOf(source));
    // A snapshot for the metadata, so that it is shortened by the cuts this write began with,
    // whatever happens to m_actions before the end.
    const std::vector<CutAction> actions = m_actions;

    // The common end of the copy, the encoding and the early failure. It is posted to the main
    // queue because it touches members and the progress window.
    auto finished = [this, alive, path, done, metadata, attributes, actions,
                     cached](const Platform::Error& error) {
        if (alive.expired())
            return;
        if (error.isNull()) {
            if (!actions.empty() && cached.ok()) {
                // Cuts are replayed in the order they were made, as start and length: a cut from 2
                // to 5 seconds removes 3 seconds at 2. Reordering them would shift the later ones,
                // because each cut shortens the timeline. Empty ranges are passed over.
                for (const CutAction& action : actions)
                    if (action.endTime - action.startTime > 0)
                        metadata->applyCutAt(action.startTime, action.endTime - action.startTime);
                const KRVMetaData::Status written =
                    metadata->writeMetaDataToFile(QFile::encodeName(path).toStdString());
                // The movie itself is whole either way.
                if (!written.ok())
                    Platform::log(
                        QStringLiteral("VideoDocument could not write the recording metadata: %@"),
                        QString::fromStdString(written.message()));
            }
            // Done after the write because the target may be a newly created file that has none of
            // the source's attributes.
            giveAttributes(path, *attributes);
        } else {
            Platform::log(QStringLiteral("VideoDocument writeToURL error = %@"),
                          error.description());
        }
        // Must come last: the caller's `done` may read the file again or open it in a new
        // document, and by then metadata and attributes have to be in place.
        finishWrite(path, error, done);
    };

    if (!selection && canMakeACopyOfSourceFileWhenSavingToURL(path)) {
        // The task gets the paths by value and leaves the document alone on the background thread;
        // only `finished`, back on the main thread, uses it.
        Platform::DispatchQueue::global()->async([source, path, finished] {
            Platform::Error error;
            if (!copyMovie(source, path, &error))
                Platform::log(QStringLiteral("[VideoDocument copyToURL] error = %@"),
                              error.description());
            Platform::DispatchQueue::main()->async([finished, error] { finished(error); });
        });
        return;
    }
    // The writer gets its own copy of the composition, so it does not share the object the
    // document goes on editing.
    if (!selection && m_composition)
        selection = std::make_shared<const Composition>(*m_composition);
    // With nothing to encode, the failure still goes through `finished`, which closes the progress
    // window and clears m_isSaving.
    if (!selection) {
        Platform::DispatchQueue::main()->async([finished] {
            finished({kErrorDomain,
                      -1,
                      tr("Vistrel could not open the movie."),
                      tr("The file is corrupted or damaged."),
                      {}});
        });
        return;
    }
    m_writer = std::make_shared<MP4Writer>();
    m_writer->setMixAudioTracks(true);
    // The callback holds the writer weakly; a strong pointer inside a callback the writer keeps
    // would make the writer own itself and never be freed.
    std::weak_ptr<MP4Writer> weakWriter = m_writer;
    std::weak_ptr<ProgressWindow> weakProgress = m_progressWindow;
    m_writer->writeAsset(selection, path, [weakWriter, weakProgress, finished](quint32 status) {
        const auto writer = weakWriter.lock();
        if (!writer)
            return;
        if (status == MP4Writer::kStatusProgress) {
            // The writer reports a fraction and the window takes percent, so 0.25 is shown as 25.
            // The value is read here, and just the number crosses to the main thread.
            const double percent = writer->percentageCompleted() * 100;
            Platform::DispatchQueue::main()->async([weakProgress, percent] {
                if (const auto progress = weakProgress.lock())
                    progress->percentageCompleted(percent);
            });
        } else if (status == MP4Writer::kStatusFinishing) {
            Platform::DispatchQueue::main()->async([weakProgress] {
                if (const auto progress = weakProgress.lock())
                    progress->setIndeterminate(true);
            });
        } else if (status == MP4Writer::kStatusFinished) {
            // The error is copied before the hop to the main thread, because finishWrite releases
            // the writer there. It is null after a successful write.
            const Platform::Error error = writer->error();
            Platform::DispatchQueue::main()->async([finished, error] { finished(error); });
        }
    });
}

void VideoDocument::finishWrite(const QString& path, const Platform::Error& error, WriteDone done) {
    (void)path;
    // The writer is waited for before its last owned reference is dropped, so it is not released
    // while still finishing its work.
    if (m_writer) {
        m_writer->waitUntilFinished();
        m_writer.reset();
    }
    // Cleared before `done` runs, so that the caller may start another write from its callback
    // without being refused.
    m_isSaving = false;
    if (m_progressWindow) {
        m_progressWindow->closeWindow();
        m_progressWindow.reset();
    }
    // A copy for sharing and a duplicate leave this document's cuts as they are.
    if (error.isNull() && (m_savingState == kSaving || m_savingState == kSavingACopy))
        m_actions.clear();
    if (done)
        done(error);
    // Runs after `done`, so a close that waited for a copy is decided once the save has been dealt
    // with. The callback is moved out and the member emptied first: it runs once, and it may
    // install a new one.
    if (m_afterWrite) {
        auto after = std::move(m_afterWrite);
        m_afterWrite = nullptr;
        after(error.isNull());
    }
}

void VideoDocument::duplicate() {
    if (m_isSaving)
        return;
    setSavingState(kDuplicating);
    // The duplicate gets a path from the helper instead of the document's own, so an uncut movie
    // with one audio track can be copied without encoding.
    const QString target = AutoSaveDirectoryHelper::urlForCopiedFile(fileURL());
    std::weak_ptr<bool> alive = m_alive;
    writeToURL(target, [this, alive, target](const Platform::Error& error) {
        if (alive.expired())
            return;
        if (error.isNull())
            addNewDocumentWithURL(target);
        else
            showError(error);
        // Reset only after addNewDocumentWithURL, which reads kDuplicating to place and select the
        // duplicate; reset earlier, it would add nothing.
        setSavingState(kSaving);
    });
}

// Imports the file as it stands on disk, so cuts not yet saved are missing from the library's
// copy.
void VideoDocument::importToLibrary() {
    EditorDocumentController* controller = EditorDocumentController::shared();
    LibraryProtocol* library = controller ? controller->library() : nullptr;
    const QString source = fileURL();
    // A missing controller, a missing library and a document without a file all give an empty
    // path, the same as a failed copy, and share one exit.
    const QString imported =
        library && !source.isEmpty() ? library->copyURLIntoLibraryWithFileURL(source) : QString();
    if (imported.isEmpty()) {
        Platform::log(QStringLiteral("%@ could not be imported into the library"), displayName());
        return;
    }
    Platform::Error error;
    // A failure here is only logged; the imported movie stays in the library and is still shown.
    if (!CaptureMetadata::fromFile(source)->writeMetadataToURL(imported, &error))
        Platform::log(QStringLiteral("The capture metadata of %@ could not be copied: %@"),
                      imported, error.description());
    // The controller needs no test: a path that is not empty came from its library.
    if (EditorWindowProtocol* window = controller->editorWindow())
        window->revealDocsInLibrary({imported}, true);
}

void VideoDocument::addNewDocumentWithURL(const QString& path) {
    auto document = newDocumentWithURL(path);
    document->setTrayBadgeString(m_trayBadgeString);
    // The state decides the place. A duplicate goes before the selected document and is switched
    // to; the original kept beside a saved copy goes after it and stays in the background. In the
    // other states nothing is added.
    const bool before = m_savingState == kDuplicating;
    if (m_savingState != kDuplicating && m_savingState != kSavingACopy)
        return;
    if (const DocumentAdder& adder = documentAdderForVideo())
        adder(document, before, before);
    else if (EditorDocumentController* controller = EditorDocumentController::shared()) {
        if (before)
            controller->addDocumentBeforeSelected(document, true);
        else
            controller->addDocumentAfterSelected(document, false);
    }
}

// False means there was nothing to ask, and `decided` is not called, so the caller goes on by
// itself. True means the answer comes through `decided`, possibly before this returns.
bool VideoDocument::canCloseDocumentInteractively(std::function<void(bool shouldClose)> decided) {
    if (!isDocumentEdited())
        return false;
    if (m_isSaving) {
        decided(false); // never closed under a running write
        return true;
    }
    Platform::Alert alert;
    alert.messageText = tr("Do you want to save your changes to the video?");
    alert.informativeText =
        tr("Choose Save a Copy to save both the current video changes and a copy of the "
           "original video. Choose Replace to save your current changes and overwrite the "
           "original video.");
    alert.buttons = {tr("Save a Copy"), tr("Replace"), tr("Cancel"), tr("Don't Save")};
    std::weak_ptr<bool> alive = m_alive;
    alert.beginSheet(QApplication::activeWindow(), [this, alive, decided](int response, bool) {
        if (alive.expired())
            return;
        // The alert names constants for three buttons; the fourth, "Don't Save", is the value
        // after the third.
        if (response == Platform::Alert::kThirdButtonReturn + 1) {
            discardChanges();
            decided(true);
        } else if (response == Platform::Alert::kSecondButtonReturn) {
            // The document may close only if the replacement succeeded; after a failed write it
            // stays open with its cuts.
            reallySaveDocument([decided](bool saved) { decided(saved); });
        } else if (response == Platform::Alert::kFirstButtonReturn) {
            // Set before the panel opens, because the write starts from within the save and
            // finishWrite looks for this callback at its end.
            m_afterWrite = [decided](bool written) { decided(written); };
            saveDocumentAs();
            if (!m_isSaving && m_afterWrite) { // the panel was cancelled
                m_afterWrite = nullptr;
                decided(false);
            }
        } else {
            decided(false);
        }
    });
    return true;
}

// Sharing and copying.

void VideoDocument::processedVideoForSharing(SharedMovieDone done) {
    const auto controller = m_controller.lock();
    const CutAction selection = controller ? controller->parametersForCutAction() : CutAction{};
    // Equal start and end times mean that nothing is selected, which is also how a document
    // without a player is treated.
    if (selection.startTime == selection.endTime && !isDocumentEdited() &&
        !hasMultipleAudioTracks()) {
        DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Video Count Used"),
                                                          QStringLiteral("Engagement Metric"), 0.0);
        DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Video Edit Used"),
                                                          QStringLiteral("Engagement Metric"), 0.0);
        const QString path = fileURL();
        // The path is known already but is delivered through the queue, so `done` runs after this
        // call returns, just as it does for a movie that has to be written.
        Platform::DispatchQueue::main()->async([done, path] { done(path, {}); });
        return;
    }
    createTemporaryURL(std::move(done));
}

void VideoDocument::createTemporaryURL(SharedMovieDone done) {
    if (m_isSaving) {
        Platform::DispatchQueue::main()->async([done] { done({}, busyError()); });
        return;
    }
    const auto controller = m_controller.lock();
    const CutAction range = controller ? controller->parametersForCutAction() : CutAction{};
    std::shared_ptr<const Composition> selection;
    // The question blocks until it is answered. If the chosen range cannot be made into a
    // composition, `selection` stays null and the whole edited video is written.
    if (range.startTime != range.endTime) {
        Platform::Alert alert;
        alert.messageText = tr("Would you like to share your selection or the whole video?");
        alert.buttons = {tr("Use Selection"), tr("Use Whole Video")};
        if (alert.runModal() == Platform::Alert::kFirstButtonReturn)
            selection = createCompositionFromCutParameters(range);
    }
    // A fresh private folder for each movie: nothing another user or an earlier share left
    // can stand in the way or be overwritten.
    Platform::Error error;
    const QString folder =
        Platform::Paths::makeTemporaryDirectory(QStringLiteral("shared-video-"), &error);
    if (folder.isEmpty()) {
        Platform::DispatchQueue::main()->async([done, error] { done({}, error); });
        return;
    }
    // The receiver sees the file name, so it is kept: demo.mp4 is shared as demo.mp4, and the new
    // folder makes the path unique.
    const QString target = folder + QLatin1Char('/') + QFileInfo(fileURL()).fileName();
    // Besides choosing the text, this state makes finishWrite keep the cuts. It has to last until
    // the write has ended, so the callbacks below put kSaving back.
    setSavingState(kPreparingVideo);
    std::weak_ptr<bool> alive = m_alive;
    // The whole edited video: the answer without a selection, and after a selection export
    // that failed or ran out of time.
    auto writeWhole = [this, alive, done, folder, target] {
        if (alive.expired())
            return;
        writeToURL(target, [this, alive, done, folder, target](const Platform::Error& written) {
            if (!alive.expired())
                setSavingState(kSaving);
            if (!written.isNull()) {
                // The file goes first because rmdir removes only an empty folder.
                QFile::remove(target);
                QDir().rmdir(folder);
                done({}, written);
                return;
            }
            done(target, {});
        });
    };
    if (!selection) {
        writeWhole();
        return;
    }
    exportSelection(
        std::move(selection), target, writeWhole,
        [this, alive, done, folder, target](const QString& path, const Platform::Error& exported) {
            if (!alive.expired())
                setSavingState(kSaving);
            if (path.isEmpty()) {
                QFile::remove(target);
                QDir().rmdir(folder);
            }
            done(path, exported);
        });
}

namespace {

// Returns a reference to the stored pointer, so setClock can assign through it. The clock is not
// owned and has to outlive the timers scheduled on it.
Platform::Clock*& selectionExportClock() {
    static Platform::Clock* clock = nullptr;
    return clock;
}

} // namespace

void VideoDocument::setClock(Platform::Clock* clock) {
    selectionExportClock() = clock;
}

void VideoDocument::exportSelection(std::shared_ptr<const Composition> selection,
                                    const QString& target, std::function<void()> fallback,
                                    SharedMovieDone done) {
    Platform::Error error;
    const std::shared_ptr<ExportSession> session = ExportSession::exportSessionWithComposition(
        std::move(selection), QLatin1String(ExportSession::kPresetHighestQuality), &error);
    // The fallback can run at once because m_isSaving is not yet set; were it set earlier,
    // writeToURL would refuse the whole video as busy.
    if (!session) {
        Platform::log(QStringLiteral("VideoDocument could not export the selection: %@"),
                      error.description());
        fallback();
        return;
    }
    session->setOutputPath(target);
    m_selectionExport = session;
    // Cleared for each export, or a cancel of an earlier one would turn this one's timeout into a
    // user cancel and suppress the fallback.
    m_selectionExportCancelledByUser = false;
    m_isSaving = true;
    std::weak_ptr<bool> alive = m_alive;
    m_progressWindow = ProgressWindow::progressWindowWithMessage(m_operationString, true);
    if (m_progressWindow) {
        m_progressWindow->afterDelayOfShowProgressIfValueLessThan(1, 100.0);
        m_progressWindow->setOnCancelAction([this, alive] {
            if (alive.expired() || !m_selectionExport)
                return;
            m_selectionExportCancelledByUser = true;
            m_selectionExport->cancelExport();
        });
    }
    Platform::Clock& clock =
        selectionExportClock() ? *selectionExportClock() : Platform::Clock::system();
    // The timers hold the session weakly, so they do not keep a finished export alive and do
    // nothing once it is gone.
    std::weak_ptr<ExportSession> weak = session;
    // Past its time the export is cancelled; its completion still comes, and only then does
    // the whole video take its place, so the two never write the same file at once.
    m_selectionExportLimit =
        std::make_shared<Platform::Timer>(clock.schedule(kSelectionExportTimeLimit, [weak] {
            if (const auto running = weak.lock()) {
                Platform::log(QStringLiteral("VideoDocument: the selection export took too long"));
                running->cancelExport();
            }
        }));
    std::weak_ptr<ProgressWindow> weakProgress = m_progressWindow;
    // The session is polled for its progress every 100 ms; its fraction becomes percent, so 0.5 is
    // shown as 50.
    m_selectionExportProgress = std::make_shared<Platform::Timer>(clock.schedule(
        std::chrono::milliseconds(100),
        [weak, weakProgress] {
            const auto running = weak.lock();
            const auto progress = weakProgress.lock();
            if (running && progress)
                progress->percentageCompleted(running->progress() * 100.f);
        },
        true));
    // The end is handled on the main queue, and the document is tested there and not before the
    // hop, since it could be destroyed in between.
    session->exportAsynchronously([this, alive, target, fallback, done] {
        Platform::DispatchQueue::main()->async([this, alive, target, fallback, done] {
            if (!alive.expired())
                selectionExportEnded(target, fallback, done);
        });
    });
}

void VideoDocument::selectionExportEnded(const QString& target,
                                         const std::function<void()>& fallback,
                                         const SharedMovieDone& done) {
    // Taking the session out of the member first makes a repeated call return early, and lets
    // `done` or the fallback start new work without meeting the old session. Dropping the timers
    // keeps the time limit from firing after the end.
    const std::shared_ptr<ExportSession> session = std::move(m_selectionExport);
    m_selectionExport.reset();
    m_selectionExportLimit.reset();
    m_selectionExportProgress.reset();
    if (!session)
        return;
    session->waitUntilFinished();
    // Must precede the fallback, whose writeToURL would otherwise answer with the busy error.
    m_isSaving = false;
    if (m_progressWindow) {
        m_progressWindow->closeWindow();
        m_progressWindow.reset();
    }
    // Tested before the cancel flag, so an export that completed although Cancel was pressed still
    // delivers its movie.
    if (session->status() == ExportSession::Status::Completed) {
        done(target, {});
        return;
    }
    if (m_selectionExportCancelledByUser) {
        // copyToPasteboard recognises the code -128 and shows no alert for it, so the two values
        // must stay equal.
        done({}, {kErrorDomain,
                  -128,
                  tr("The video was not saved."),
                  tr("The save was cancelled."),
                  {}});
        return;
    }
    Platform::log(
        QStringLiteral(
            "VideoDocument: the selection export did not complete (%@); writing the whole video"),
        session->error().description());
    fallback();
}

std::optional<KRVSharingCaptureInfo> VideoDocument::captureInfoForSharing() {
    KRVSharingCaptureInfo info;
    info.fileURL = fileURL();
    info.width = canvasSize().width();
    info.height = canvasSize().height();
    // Only the last extension is dropped: "team.demo.mp4" becomes "team.demo".
    info.title = QFileInfo(displayName()).completeBaseName();
    return info;
}

bool VideoDocument::processCaptureInfoForSharing(KRVSharingCaptureInfo& info,
                                                 Platform::Error* error) {
    // The share asks for its file at once; the write runs on, its progress sheet and the
    // rest of the editor served, until it ends (a write always ends: done, failed or cancelled).
    QEventLoop loop;
    bool ended = false;
    QString movie;
    Platform::Error failure;
    // The callback writes to locals by reference. That works because the function does not return
    // before the callback has run.
    processedVideoForSharing([&](const QString& path, const Platform::Error& written) {
        movie = path;
        failure = written;
        ended = true;
        loop.quit();
    });
    // A quit before exec has no effect, so a callback that has already run must skip the loop, or
    // the wait would not end.
    if (!ended)
        loop.exec();
    if (movie.isEmpty())
        return Platform::fail(error, failure);
    info.fileURL = movie;
    return true;
}

// The pasteboard is captured by reference and used when the movie is ready, so it has to outlive
// the write. The document is held weakly: if it is gone by then, nothing is put on the pasteboard.
void VideoDocument::copyToPasteboard(const std::shared_ptr<VideoDocument>& document,
                                     Platform::Pasteboard& pasteboard) {
    if (!document)
        return;
    std::weak_ptr<VideoDocument> weak = document;
    document->m_copyingToPasteboard = true;
    document->processedVideoForSharing(
        [weak, &pasteboard](const QString& path, const Platform::Error& error) {
            const auto copied = weak.lock();
            if (!copied)
                return;
            if (path.isEmpty()) {
                if (error.code != -128) // a cancel needs no alert
                    showError(error);
                return;
            }
            PasteboardManager::sharedPasteboardManager().registerDocument(copied, pasteboard, path);
        });
    // The sheet's text is taken when the write starts.
    document->m_copyingToPasteboard = false;
}
