/*
 * Keeps a movie as its file plus an ordered list of cuts, with m_composition as the timeline that
 * results from them. Loading builds that timeline from the file; a cut is checked, recorded and
 * applied to it, and an undo rebuilds it from the file and replays the cuts that remain. After
 * each such change the attached controller, held weakly, is handed the timeline with a scrubber
 * state. Movies of other formats are converted first, and the finished MPEG-4 file then replaces
 * the document's URL, which loads it afresh and empties the cut list.
 */
#include "QuorbitEditor/Video/VideoDocument.h"

#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/KRVMetaData/MP4MetaData.h"
#include "Libraries/KRVMetaData/VideoMetaDataManager.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/ExtendedAttributes.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/TypeIdentifiers.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Controls/ProgressWindow.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/TrayManagerProtocol.h"
#include "QuorbitEditor/Document/URLTagging.h"
#include "QuorbitEditor/Import/LibraryFileImporter.h"
#include "QuorbitEditor/Video/AssetAdditions.h"
#include "QuorbitEditor/Video/CutVideoStep.h"
#include "QuorbitEditor/Video/MP4Writer.h"
#include "QuorbitEditor/Video/VideoConverter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

#include <cmath>

#include <exception>
#include <sys/stat.h>

using namespace Platform::Media;

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("VideoDocument", text);
}

// A static inside the function is created on first use, so the adder can be set from anywhere,
// whatever the initialization order. It is empty until setDocumentAdder is called.
VideoDocument::DocumentAdder& documentAdder() {
    static VideoDocument::DocumentAdder adder;
    return adder;
}

Platform::Error openError() {
    Platform::Error error{VideoDocument::kErrorDomain,
                          -1,
                          tr("Vistrel could not open the movie."),
                          tr("The file is corrupted or damaged."),
                          {}};
    // The reason is stored a second time under the failure-reason key, for readers that look in
    // userInfo.
    error.userInfo.insert(QString::fromLatin1(Platform::kLocalizedFailureReasonErrorKey),
                          tr("The file is corrupted or damaged."));
    return error;
}

// The cut refusals share code -2 and differ in their reason; failures to open use -1.
Platform::Error cutError(const QString& reason) {
    return {VideoDocument::kErrorDomain, -2, tr("The video could not be cut."), reason, {}};
}

} // namespace

void VideoDocument::setDocumentAdder(DocumentAdder adder) {
    documentAdder() = std::move(adder);
}

namespace {
VideoDocument::TitleUpdater& titleUpdater() {
    static VideoDocument::TitleUpdater updater;
    return updater;
}
} // namespace

void VideoDocument::setTitleUpdater(TitleUpdater updater) {
    titleUpdater() = std::move(updater);
}
const VideoDocument::DocumentAdder& VideoDocument::documentAdderForVideo() {
    return documentAdder();
}

// The canvas stays empty until loadMovie learns the size of the picture.
VideoDocument::VideoDocument() {
    setCanvasSize({0, 0});
}

VideoDocument::~VideoDocument() {
    if (m_writer)
        m_writer->cancel();
    // Undo steps refer to this document, so they must leave the undo manager before it goes.
    if (undoManager())
        undoManager()->removeAllActionsWithTarget(this);
}

bool VideoDocument::isKindOfClass(const QString& name) const {
    return name == QLatin1String("VideoDocument") || MediaDocument::isKindOfClass(name);
}

std::shared_ptr<VideoDocument> VideoDocument::newDocumentWithURL(const QString& path) {
    auto document = std::shared_ptr<VideoDocument>(new VideoDocument);
    // The type is set before the URL because setFileURL loads the movie and calls the title
    // updater at once. The document is returned even if that load fails.
    document->setFileType(Platform::TypeIdentifiers::typeForExtension(QFileInfo(path).suffix()));
    document->setFileURL(path);
    return document;
}

// Opening.

void VideoDocument::setFileURL(const QString& path) {
    // Setting the same path again does not reload, so the cuts and the undo stack survive.
    if (path == fileURL())
        return;
    // The base class must have the new path first: reloadVideo reads it back through fileURL().
    MediaDocument::setFileURL(path);
    reloadVideo();
    if (const TitleUpdater& update = titleUpdater())
        update(*this);
}

bool VideoDocument::readFromURL(const QString& path, const QString& type, Platform::Error* error) {
    (void)type;
    // A failure reaches the caller here, unlike in reloadVideo. The type is not consulted.
    return loadMovie(path, error);
}

// Identifies one state of the file as device:inode:size:seconds.nanoseconds of the status-change
// time. A file replaced under the same name or rewritten at the same size therefore gets another
// stamp. Changes of permissions or attributes move that time too, which costs no more than a
// reopening. Empty when the file cannot be examined.
QByteArray VideoDocument::fileStamp(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return QByteArray::number(qulonglong(status.st_dev)) + ':' +
           QByteArray::number(qulonglong(status.st_ino)) + ':' +
           QByteArray::number(qlonglong(status.st_size)) + ':' +
           QByteArray::number(qlonglong(status.st_ctim.tv_sec)) + '.' +
           QByteArray::number(qlonglong(status.st_ctim.tv_nsec));
}

std::shared_ptr<const Asset> VideoDocument::currentAsset() const {
    // The stamp is taken before the file is opened. If the file changes in between, the older
    // stamp will not match next time and the asset is opened again; the other order could keep a
    // stale asset under a fresh stamp. A failed opening leaves m_asset null, so the next call
    // tries again.
    const QByteArray stamp = fileStamp(fileURL());
    if (!m_asset || stamp.isEmpty() || stamp != m_assetStamp ||
        m_asset->path() != QFileInfo(fileURL()).absoluteFilePath()) {
        m_asset = Asset::open(fileURL());
        m_assetStamp = stamp;
    }
    return m_asset;
}

// The file's timeline without any cuts, as the starting point for replaying them; nothing when the
// file cannot be opened.
std::optional<Composition> VideoDocument::freshComposition() const {
    const auto asset = currentAsset();
    if (!asset)
        return std::nullopt;
    return CompositionAdditions::mutableCompostionFromURLAsset(asset);
}

bool VideoDocument::loadMovie(const QString& path, Platform::Error* error) {
    Platform::Error openFailure;
    const QByteArray stamp = fileStamp(path);
    const auto asset = Asset::open(path, &openFailure);
    // Cached just for the document's own file, since currentAsset checks the cache against
    // fileURL(). The stamp was taken before the opening, as it is there.
    if (asset && path == fileURL()) {
        m_asset = asset;
        m_assetStamp = stamp;
    }
    if (!asset) {
        Platform::log(QStringLiteral("VideoDocument could not open %@: %@"), path,
                      openFailure.message);
        return Platform::fail(error, openError());
    }
    const Composition whole = Composition::fromAsset(asset);
    const QImage thumbnail =
        AssetAdditions::imageAtTime(whole, MediaTime::zero(), QSizeF(kThumbnailMaxSize));
    // A movie whose first picture cannot be produced is treated as damaged. Up to this point the
    // thumbnail, canvas size and timeline are unchanged.
    if (thumbnail.isNull())
        return Platform::fail(error, openError());
    setThumbnail(thumbnail);
    setCanvasSize(AssetAdditions::effectiveSize(whole));
    std::optional<Composition> composition =
        CompositionAdditions::mutableCompostionFromURLAsset(asset);
    if (composition) {
        // The timeline ends where the shortest track ends.
        const MediaTime end = composition->minimumTrackEndTime();
        // With a video track of 10 s and an audio track of 9.8 s, the range from 9.8 to 10 s is
        // removed. A timeline without a numeric end is left whole. The badge below is made
        // afterwards, so it shows the trimmed length.
        if (end.isNumeric())
            composition->removeTimeRange(
                MediaTimeRange::fromStartEnd(end, composition->duration()));
        m_composition = std::make_shared<Composition>(std::move(*composition));
        // What the player stores once the movie is ready: its length.
        m_trayBadgeString = AssetAdditions::durationAsString(*m_composition);
    } else {
        m_composition.reset();
    }
    // The recording scale is optional: an exception while reading it is logged, m_scale keeps its
    // value and loading goes on.
    try {
        m_scale =
            KRVMetaData::Util::recordingScaleForMP4AtPath(QFile::encodeName(path).toStdString());
    } catch (const std::exception& exception) {
        Platform::log(QStringLiteral("VideoDocument recording scale: %@"),
                      QString::fromUtf8(exception.what()));
    }
    // A file that gives a picture but no editable timeline fails here, after its thumbnail and
    // canvas size have been set.
    if (!m_composition)
        return Platform::fail(error, openError());
    return true;
}

void VideoDocument::reloadVideo() {
    // The result is dropped on purpose of the flow: the cuts belong to the former file, so the
    // controller and undo stack are reset whether or not the new one loads.
    loadMovie(fileURL(), nullptr);
    resetControllerState();
}

// Editing.

bool VideoDocument::cutWithParameters(const CutAction& action, Platform::Error* error) {
    // Every refusal comes before the first change, so a cut that returns false leaves the
    // timeline, the cut list and the undo stack untouched.
    if (!m_composition)
        return Platform::fail(error, cutError(tr("The movie is not loaded.")));
    // The write under way reads the timeline as it was.
    if (m_isSaving)
        return Platform::fail(error, cutError(tr("The video is being saved.")));
    const double duration = m_composition->duration().seconds();
    // Checked before the range tests because comparisons with NaN are false and would let it
    // through them.
    if (!std::isfinite(action.startTime) || !std::isfinite(action.endTime))
        return Platform::fail(error, cutError(tr("The cut has no valid times.")));
    // The tolerance of 1e-9 s accepts an end that floating-point arithmetic put just past the
    // duration. In a 10 s video, 2 to 2 is refused as empty and 2 to 10.5 as outside.
    if (action.startTime < 0 || action.startTime >= action.endTime ||
        action.endTime > duration + 1e-9)
        return Platform::fail(error, cutError(tr("The cut is outside the video.")));
    // Something must remain: of 10 s, 0 to 10 is refused while 0 to 9.5 is accepted.
    if (action.startTime <= 0 && action.endTime >= duration - 1e-9)
        return Platform::fail(error, cutError(tr("The whole video cannot be cut.")));
    if (Platform::UndoManager* undo = undoManager()) {
        undo->registerStep(this, std::make_unique<CutVideoStep>(*this, m_alive, action, true));
        undo->setActionName(tr("Cut Video"));
    }
    // The list is what an undo replays, so each applied cut must be in it, in the order made.
    m_actions.push_back(action);
    Platform::ExtendedAttributes::setString(
        fileURL(), QString::fromLatin1(kTempFilePathMetadataName), QString());
    applyCutAction(action);
    showComposition(action.postScrubberState);
    updateChangeCount(ChangeDone);
    return true;
}

void VideoDocument::undoCutWithParameters(const CutAction& action) {
    // The step registered next carries false where cutWithParameters passes true; registering it
    // during the undo is what lets the cut be made again.
    undoLastAction();
    if (Platform::UndoManager* undo = undoManager()) {
        undo->registerStep(this, std::make_unique<CutVideoStep>(*this, m_alive, action, false));
        undo->setActionName(tr("Cut Video"));
    }
}

void VideoDocument::undoLastAction() {
    // A duplicate may have emptied the list while undo steps remained: nothing to undo.
    if (m_actions.empty())
        return;
    // If the file can no longer be opened, this returns with the cut list and the timeline as they
    // were.
    std::optional<Composition> rebuilt = freshComposition();
    if (!rebuilt)
        return;
    // Unlike loading, the rebuilt timeline is not trimmed to the shortest track.
    m_composition = std::make_shared<Composition>(std::move(*rebuilt));
    const CutAction removed = m_actions.back();
    m_actions.pop_back();
    // The order matters, since each cut's times count on the timeline left by those before it. Cut
    // 2 to 4 s from 10 s, then 5 to 6 s: the second range is 7 to 8 s of the file. Undoing it
    // starts again from 10 s and replays the first cut, which leaves 8 s.
    for (const CutAction& action : m_actions)
        applyCutAction(action);
    showComposition(removed.preScrubberState);
    updateChangeCount(ChangeUndone);
}

bool VideoDocument::applyCutAction(const CutAction& action) {
    return m_composition && applyCutAction(action, *m_composition);
}

bool VideoDocument::applyCutAction(const CutAction& action, Composition& target) const {
    // Times on the timescale of the document's own timeline, rounded as single floats are.
    const std::int32_t timescale = m_composition ? m_composition->duration().timescale : 0;
    // Without a loaded timeline the timescale is 0 and nothing is cut.
    if (timescale <= 0)
        return false;
    // At a timescale of 600, 1.2345 s becomes 740.7 and is rounded to tick 741. Both ends are
    // rounded separately and the length is their difference, so the range falls on whole ticks.
    const MediaTime start =
        MediaTime::make(std::int64_t(std::roundf(float(action.startTime * timescale))), timescale);
    const MediaTime end =
        MediaTime::make(std::int64_t(std::roundf(float(action.endTime * timescale))), timescale);
    return target.removeTimeRange({start, end - start});
}

// The opposite of a cut: a new timeline holding just the given range, with the earlier cuts
// applied first because the range counts on their result. The document's own timeline and cut list
// are not changed. Null when the file cannot be opened.
std::shared_ptr<Composition>
VideoDocument::createCompositionFromCutParameters(const CutAction& action) const {
    std::optional<Composition> fresh = freshComposition();
    if (!fresh)
        return nullptr;
    auto composition = std::make_shared<Composition>(std::move(*fresh));
    for (const CutAction& made : m_actions)
        applyCutAction(made, *composition);
    // Taken before the front is removed. For 3 to 5 s of 10 s, removing 0 to 3 leaves 7 s with the
    // wanted part at 0 to 2; the second removal then runs from 5 - 3 = 2 to 10 - 3 = 7 and leaves
    // 2 s.
    const double duration = composition->duration().seconds();
    CutAction before = action;
    before.startTime = 0;
    before.endTime = action.startTime;
    applyCutAction(before, *composition);
    CutAction after = action;
    after.startTime = action.endTime - action.startTime;
    after.endTime = duration - action.startTime;
    applyCutAction(after, *composition);
    return composition;
}

// Forgets the records of editing, including the saved scrubber state that clearUndoStack keeps.
// m_composition is not rebuilt here.
void VideoDocument::discardChanges() {
    m_actions.clear();
    m_scrubberState.clear();
    if (undoManager())
        undoManager()->removeAllActionsWithTarget(this);
    updateChangeCount(ChangeCleared);
}

void VideoDocument::clearUndoStack() {
    if (undoManager())
        undoManager()->removeAllActionsWithTarget(this);
    m_actions.clear();
    updateChangeCount(ChangeCleared);
}

void VideoDocument::resetControllerState() {
    clearUndoStack();
    if (const auto controller = m_controller.lock()) {
        // The controller drops its history before it gets the timeline. m_composition can be null
        // after a failed load, so controllers must accept null.
        controller->clearCutHistory();
        controller->loadComposition(m_composition, m_scrubberState);
    }
}

void VideoDocument::showComposition(const QVariantMap& scrubberState) {
    if (const auto controller = m_controller.lock())
        controller->loadComposition(m_composition, scrubberState);
}

void VideoDocument::setVideoController(const std::shared_ptr<VideoControllerProtocol>& controller) {
    m_controller = controller;
    // A controller attached after loading gets the current timeline at once; null detaches the
    // former one.
    if (controller)
        controller->loadComposition(m_composition, m_scrubberState);
}

void VideoDocument::saveCurrentFrameAsImage() {
    if (const auto controller = m_controller.lock())
        controller->saveCurrentFrame();
}

float VideoDocument::frameRate() const {
    if (!m_composition)
        return 0;
    // Uses the last video track and the rate of the track it was taken from; 0 means that no rate
    // is known.
    const auto video = m_composition->tracksWithMediaType(MediaType::Video);
    const AssetTrack* source = video.empty() ? nullptr : video.back()->sourceTrack();
    return source ? float(source->nominalFrameRate) : 0.0f;
}

bool VideoDocument::hasMultipleAudioTracks() const {
    return m_composition && m_composition->tracksWithMediaType(MediaType::Audio).size() > 1;
}

void VideoDocument::updateChangeCount(ChangeType change) {
    // An undo counts as a change too and starts the timer; clearing the count does not.
    if (change != ChangeCleared)
        startUnsavedSaveTimer();
    MediaDocument::updateChangeCount(change);
    // Comes after the base class has counted the change, because isDocumentEdited() is asked for
    // the new state.
    setEditedState(isDocumentEdited());
}

QString VideoDocument::sharingUTIType() const {
    return QString::fromLatin1(DocumentFileTypes::kMPEG4Type);
}

QStringList VideoDocument::writableTypesForSave() const {
    return {QString::fromLatin1(DocumentFileTypes::kMPEG4Type),
            QString::fromLatin1(DocumentFileTypes::kGIFType)};
}

// Tray and bottom bar.

std::unique_ptr<QMenu> VideoDocument::trayMenu() const {
    // The item carries its command name as data and is connected to nothing here; whoever shows
    // the menu acts on that name. The caller owns the menu.
    auto menu = std::make_unique<QMenu>();
    QAction* duplicateItem = menu->addAction(tr("Duplicate"));
    duplicateItem->setData(QStringLiteral("duplicateDocument"));
    return menu;
}

QString VideoDocument::videoTrayBadgeString() {
    if (m_trayBadgeString.isEmpty())
        m_trayBadgeString = trayBadgeStringForFileURL(fileURL());
    return m_trayBadgeString;
}

QString VideoDocument::trayBadgeStringForFileURL(const QString& path) const {
    QString badge = m_trayBadgeString;
    // The tray asks without a file: the document's own.
    const QString file = path.isEmpty() ? fileURL() : path;
    // The extension is added to a copy of the badge unless it is already in it: "0:05" for an
    // ".mp4" file gives "0:05 mp4", and that text passes through unchanged. An autosaved project
    // gets no extension.
    const QString extension = QFileInfo(file).suffix();
    if (!AutoSaveDirectoryHelper::isAutosavedVistProj(fileURL()) && !file.isEmpty() &&
        !badge.contains(extension))
        badge += QStringLiteral(" %1").arg(extension);
    return badge;
}

QString VideoDocument::canvasSizeAsString() const {
    const QSizeF size = canvasSize();
    int width = int(size.width());
    int height = int(size.height());
    // The size is given in points for a scaled recording: 2880 x 1800 pixels at scale 2 read "1440
    // x 900 @2x". Fractions are cut off.
    if (m_scale > 1) {
        width = int(width / m_scale);
        height = int(height / m_scale);
        return tr("%1 x %2").arg(width).arg(height) + tr(" @%1x").arg(int(m_scale));
    }
    return tr("%1 x %2").arg(width).arg(height);
}

bool VideoDocument::validatesUserInterfaceItem(const QString& action) {
    return action != QLatin1String("printDocument:") &&
           action != QLatin1String("revertDocumentToSaved:") &&
           action != QLatin1String("runPageLayout:");
}

// Conversion of a QuickTime movie.

namespace {

// Hands a converter's reports to the document while it lives.
class DocumentConversion : public ConverterProgressDelegateProtocol {
public:
    // The document is a plain pointer, valid while the alive token is; the token must be checked
    // before each use. The progress window is held weakly and may close earlier.
    DocumentConversion(VideoDocument* document, std::weak_ptr<bool> alive,
                       std::weak_ptr<ProgressWindow> progress, bool deleteSource)
        : m_document(document), m_alive(std::move(alive)), m_progress(std::move(progress)),
          m_deleteSource(deleteSource) {}
    void percentageCompleted(float fraction) override {
        // The converter reports 0 to 1 and the window takes percent: 0.25 becomes 25.
        if (const auto progress = m_progress.lock())
            progress->percentageCompleted(fraction * 100);
    }
    void convertedMP4FilePath(const QString& path, bool success,
                              const Platform::Error& error) override {
        if (!m_alive.expired())
            m_document->convertedMP4FilePath(path, success, error);
    }
    bool shouldDeleteSourceOnCompletion() override { return m_deleteSource; }

private:
    VideoDocument* m_document;
    std::weak_ptr<bool> m_alive;
    std::weak_ptr<ProgressWindow> m_progress;
    bool m_deleteSource;
};

// Closing may release the last reference to the document, so callers return straight afterwards
// without touching it.
void closeTrayItemFor(const VideoDocument* document) {
    EditorDocumentController* controller = EditorDocumentController::shared();
    if (!controller)
        return;
    for (const auto& open : controller->documents())
        if (open.get() == document) {
            if (TrayManagerProtocol* tray = controller->trayManager())
                tray->removeTrayItemForDocument(open);
            controller->closeDocument(open);
            // Leaves the loop at once, since closing a document can change the list being walked.
            return;
        }
}

} // namespace

// A file without the attribute is not a system recording.
bool VideoDocument::isSystemRecording() const {
    return Platform::ExtendedAttributes::string(fileURL(),
                                                QString::fromLatin1(kSystemRecordingAttribute))
               .value_or(QString()) == QLatin1String("1");
}

void VideoDocument::convertVideoIfNeeded(const QString& path) {
    const QString type = Platform::TypeIdentifiers::typeForExtension(QFileInfo(path).suffix());
    // A QuickTime movie, and the WebM and Matroska files of the desktop's screencast tools,
    // become MPEG-4 copies.
    if (Platform::TypeIdentifiers::conformsTo(
            type, QString::fromLatin1(DocumentFileTypes::kQuickTimeType)) ||
        (Platform::TypeIdentifiers::conformsTo(type, QStringLiteral("public.movie")) &&
         !DocumentFileTypes::isSupportedVideoUTType(type)))
        convertVideo(path);
}

void VideoDocument::convertVideo(const QString& path) {
    std::weak_ptr<bool> alive = m_alive;
    Platform::after(
        std::chrono::milliseconds(500), Platform::DispatchQueue::main(), [this, alive, path] {
            // Tested when the delayed block runs, not when it is queued: by then the document may
            // be gone or a conversion may be under way.
            if (alive.expired() || m_converter)
                return;
            // A system recording is converted without asking; for other files, declining closes
            // the document.
            if (!isSystemRecording()) {
                Platform::Alert alert;
                alert.messageText = tr("Do you want to convert the video to .mp4?");
                alert.informativeText = tr("Vistrel only supports .mp4 video file format. This "
                                           "creates a .mp4 copy of the original video.");
                alert.buttons = {tr("Convert"), tr("Cancel")};
                if (alert.runModal() != Platform::Alert::kFirstButtonReturn) {
                    closeTrayItemFor(this);
                    return;
                }
            }
            m_converter = VideoConverter::converterForVideo(path);
            m_progressWindow =
                ProgressWindow::showDeterminateWindowWithMessage(tr("Converting Movie..."), true);
            if (m_progressWindow)
                m_progressWindow->setOnCancelAction([this, alive] {
                    // This just asks the converter to stop. The conversion still ends through
                    // convertedMP4FilePath, which tells a cancellation from a failure by the
                    // window's flag.
                    if (alive.expired() || !m_converter)
                        return;
                    m_converter->cancelConversion();
                });
            // A system recording's original goes only when the shared preference does not keep it.
            m_convertingSystemRecording = isSystemRecording();
            const bool deleteSource =
                m_convertingSystemRecording &&
                !VistrelSharedUserDefaults::standardUserDefaults().boolForKey(
                    QString::fromLatin1(keySharedPref_KeepOriginalSystemCapture));
            // The member keeps the delegate alive: the converter holds it weakly, and without this
            // reference no report would arrive.
            m_conversionDelegate =
                std::make_shared<DocumentConversion>(this, alive, m_progressWindow, deleteSource);
            m_converter->convertAsynchronouslyToMPEG4WithFileURL(path, m_conversionDelegate);
        });
}

void VideoDocument::convertedMP4FilePath(const QString& path, bool success,
                                         const Platform::Error& error) {
    // The flag must be read before the window is closed and released below.
    const bool cancelled = m_progressWindow && m_progressWindow->wasCancelled();
    if (m_progressWindow) {
        m_progressWindow->closeWindow();
        m_progressWindow.reset();
    }
    // This can destroy the converter while its final block is still running, which works because
    // that block does not use the converter after the end report.
    m_converter.reset();
    m_conversionDelegate.reset();
    // A cancelled conversion closes the document silently. After a failure the document stays open
    // on the original movie, and the alert prefers the error's recovery suggestion to its message.
    if (!success) {
        if (cancelled) {
            closeTrayItemFor(this);
            return;
        }
        Platform::Alert alert;
        alert.messageText = tr("The video could not be converted to .mp4.");
        alert.informativeText =
            error.recoverySuggestion.isEmpty() ? error.message : error.recoverySuggestion;
        alert.style = Platform::Alert::Style::Critical;
        alert.runModal();
        return;
    }
    // The system's own recordings live in the library once converted.
    QString converted = path;
    if (m_convertingSystemRecording) {
        const QString moved = LibraryFileImporter::moveURLIntoLibraryWithFileURL(path);
        // An empty result means that the file was not moved, so the document uses it where the
        // converter wrote it.
        if (!moved.isEmpty())
            converted = moved;
    }
    // The type again precedes the URL, since setting the URL reloads the movie, clears the cuts
    // and updates the title. The tray is told last, when the document already stands on the new
    // file.
    setFileType(QString::fromLatin1(DocumentFileTypes::kMPEG4Type));
    setFileURL(converted);
    if (EditorDocumentController* controller = EditorDocumentController::shared())
        if (TrayManagerProtocol* tray = controller->trayManager())
            for (const auto& open : controller->documents())
                if (open.get() == this)
                    tray->updateURLOfTrayItemDocument(open, converted);
}
