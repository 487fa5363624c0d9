#pragma once

#include "QuorbitEditor/Document/MediaDocument.h"
#include "QuorbitEditor/Video/VideoControllerProtocol.h"

#include "Platform/Media/Composition.h"
#include "Platform/Media/VideoComposition.h"

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class MP4Writer;
namespace Platform {
class Clock;
class Pasteboard;
class Timer;
namespace Media {
class ExportSession;
}
} // namespace Platform
class ProgressWindow;

// The editor's document for one MPEG-4 movie. It holds no pictures of its own: an editable
// composition over the file's tracks and the cuts made since the file was last read.
// Cutting, undoing and redoing change only those; the file is rewritten when the document
// is saved, its recording metadata cut in step. Main thread.
class VideoDocument : public MediaDocument {
public:
    // Which write runs (savingState).
    enum SavingState : quint32 {
        kSaving = 0,
        kSavingACopy = 1,
        kDuplicating = 2,
        kPreparingVideo = 3
    };
    // The attribute a cut clears on the document's file.
    static constexpr const char* kTempFilePathMetadataName = "com.vistrel.tempFilePathMetadataName";
    static constexpr QSize kThumbnailMaxSize{133, 80};
    static constexpr const char* kErrorDomain = "Vistrel";

    // A document for the movie, loaded from it (its type from the extension); no conversion.
    static std::shared_ptr<VideoDocument> newDocumentWithURL(const QString& path);
    ~VideoDocument() override;

    QString className() const override { return QStringLiteral("VideoDocument"); }
    bool isKindOfClass(const QString& name) const override;

    // Opening.
    void setFileURL(const QString& path) override;
    bool readFromURL(const QString& path, const QString& type, Platform::Error* error) override;
    // Thumbnail, canvas size, the composition trimmed to its shortest track, the recording
    // scale; "Vistrel could not open the movie." when the file gives no picture or no tracks.
    virtual bool loadMovie(const QString& path, Platform::Error* error);
    void reloadVideo();
    // A QuickTime movie (by the extension's type) is converted, after the question unless it
    // is a system recording: "Converting Movie..." with Cancel, then the document moves to
    // the MPEG-4 file. A failed conversion alerts with its reason and keeps the source.
    void convertVideoIfNeeded(const QString& path);
    void convertVideo(const QString& path);
    // Marked explicitly when the system's own recording is imported, never guessed by path.
    bool isSystemRecording() const;
    static constexpr const char* kSystemRecordingAttribute = "com.Vistrel.metaData.systemRecording";
    // The conversion's end, on the main thread.
    void convertedMP4FilePath(const QString& path, bool success, const Platform::Error& error);
    bool isConverting() const { return bool(m_converter); }

    // Editing. A cut is refused (false, nothing changed) when its times are not numbers,
    // its start is not before its end, it reaches outside the timeline or takes all of it.
    bool cutWithParameters(const CutAction& action, Platform::Error* error = nullptr);
    void undoCutWithParameters(const CutAction& action);
    void undoLastAction();
    bool applyCutAction(const CutAction& action);
    bool applyCutAction(const CutAction& action, Platform::Media::Composition& target) const;
    // The range S–E of the edited timeline as a composition of its own; none when the file
    // no longer reads. The document does not change.
    std::shared_ptr<Platform::Media::Composition>
    createCompositionFromCutParameters(const CutAction& action) const;
    void discardChanges();
    void clearUndoStack();
    void resetControllerState();

    std::shared_ptr<const Platform::Media::Composition> composition() const {
        return m_composition;
    }
    const std::vector<CutAction>& actions() const { return m_actions; }
    double scale() const { return m_scale; }
    virtual float frameRate() const;
    bool hasMultipleAudioTracks() const;

    void setVideoController(const std::shared_ptr<VideoControllerProtocol>& controller);
    std::shared_ptr<VideoControllerProtocol> videoController() const { return m_controller.lock(); }
    void saveCurrentFrameAsImage();
    const QVariantMap& scrubberState() const { return m_scrubberState; }
    void setScrubberState(const QVariantMap& state) { m_scrubberState = state; }

    // Fixed answers of a movie.
    bool isDocumentEdited() const override { return !m_actions.empty(); }
    void updateChangeCount(ChangeType change) override;
    bool isUnsavedDoc() const override { return false; }
    QString sharingUTIType() const override;
    QStringList writableTypesForSave() const override;
    void thumbnailTimerFire() override {}
    virtual bool canMakeVideoCuts() const { return true; }
    virtual bool shouldShowVolumeControl() const { return true; }
    // Whether the player starts at once when the document is shown (animated GIFs).
    virtual bool shouldAutoPlay() const { return false; }
    // Play and pause in the editor tell it whether to start playing when shown again.
    virtual void setShouldAutoPlayGif(bool) {}
    // The pictures the player shows instead of the composition's own frames; none for a movie.
    virtual std::shared_ptr<Platform::Media::VideoComposition> createVideoComposition() const {
        return nullptr;
    }

    // Tray and bottom bar.
    std::unique_ptr<QMenu> trayMenu() const override;
    QString videoTrayBadgeString();
    void setTrayBadgeString(const QString& badge) { m_trayBadgeString = badge; }
    QString trayBadgeStringForFileURL(const QString& path) const override;
    // "1440 x 900 @2x": the canvas size in points of the recording scale.
    QString canvasSizeAsString() const;
    // False for printing, reverting and page layout.
    static bool validatesUserInterfaceItem(const QString& action);

    // Saving.
    quint32 savingState() const { return m_savingState; }
    void setSavingState(quint32 state);
    QString operationString() const { return m_operationString; }
    bool isSavingMovie() const { return m_isSaving; }
    QString originalURL() const { return m_originalURL; }
    // Save: asks whether to replace the original or save a copy; true (it took the save).
    bool saveDocumentInteractively() override;
    // None: a cut reaches the movie's file only through Save.
    QString autosavingFileType() const override { return {}; }
    // Writes the edited movie over its file (a new file renamed over the old one), then
    // reads it again.
    void reallySaveDocument(std::function<void(bool saved)> done = {});
    void saveDocumentAs() override;
    // The panel's accessory: MPEG-4 or GIF with the GIF settings.
    bool prepareSavePanel(SavePanel& panel) override;
    class VideoSaveDialog* videoSaveDialog() const;
    void saveToURL(const QString& path, const QString& type, SaveOperation operation,
                   SaveCompletion completion = {}) override;
    // The write behind every save: a copy of the file when nothing is cut and it has at most
    // one audio track, else the MPEG-4 writer mixing all audio tracks; the recording
    // metadata cut in step and the file's attributes carried over. Asynchronous: `done` runs
    // on the main thread with a null error on success.
    using WriteDone = std::function<void(const Platform::Error& error)>;
    // `selection`, when given, is written in place of the whole edited movie.
    void writeToURL(const QString& path, WriteDone done,
                    std::shared_ptr<const Platform::Media::Composition> selection = nullptr);
    bool canMakeACopyOfSourceFileWhenSavingToURL(const QString& path) const;
    // Cancels a running MPEG-4 write; its completion then reports the cancellation.
    void cancelWrite();
    void duplicate() override;
    // A copy of the file in the library with the file's capture metadata, shown there.
    void importToLibrary() override;
    // Asks about unsaved cuts before the document closes ("Save a Copy", "Replace", "Cancel",
    // "Don't Save"); `decided` gets whether it may close.
    bool canCloseDocumentInteractively(std::function<void(bool shouldClose)> decided) override;

    // Sharing and copying. The movie that holds what the user sees or selected: the
    // document's own file when nothing is selected or cut and it has at most one audio track,
    // else a movie written for the occasion (createTemporaryURL). Asynchronous: `done` runs on
    // the main thread with the path, or an empty path and the reason; a cancelled or failed
    // write leaves no file behind.
    using SharedMovieDone = std::function<void(const QString& path, const Platform::Error& error)>;
    void processedVideoForSharing(SharedMovieDone done);
    // A movie of the file's name in a new private folder: the selection ("Use Selection") or
    // the whole edited video ("Use Whole Video", or when nothing is selected). The cuts stay.
    // The selection is exported at the highest quality; an export that fails or has not
    // ended within kSelectionExportTimeLimit is cancelled, and once it has ended the whole
    // edited video is written instead.
    void createTemporaryURL(SharedMovieDone done);
    static constexpr std::chrono::milliseconds kSelectionExportTimeLimit{15000};
    // The clock of that time limit (the system's when null); tests move it by hand.
    static void setClock(Platform::Clock* clock);
    // The file URL, the canvas size and the title; processCaptureInfoForSharing then points
    // it at the movie to share, waiting (events still served) for its write.
    std::optional<KRVSharingCaptureInfo> captureInfoForSharing() override;
    bool processCaptureInfoForSharing(KRVSharingCaptureInfo& info,
                                      Platform::Error* error = nullptr) override;
    // Edit > Copy: the movie to share on the pasteboard as a file, "Copying video..." while
    // it is written.
    static void copyToPasteboard(const std::shared_ptr<VideoDocument>& document,
                                 Platform::Pasteboard& pasteboard);

    // Where the document adds the documents it makes (the duplicate); the editor's
    // document controller unless a test installs another.
    using DocumentAdder = std::function<void(const std::shared_ptr<MediaDocument>& document,
                                             bool before, bool shouldSwitch)>;
    static void setDocumentAdder(DocumentAdder adder);
    // Retitles the window that shows a document whose file changed (a conversion, Save As);
    // the editor window installs it.
    using TitleUpdater = std::function<void(MediaDocument& document)>;
    static void setTitleUpdater(TitleUpdater updater);

protected:
    VideoDocument();
    void setComposition(std::shared_ptr<Platform::Media::Composition> composition) {
        m_composition = std::move(composition);
    }

private:
    static const DocumentAdder& documentAdderForVideo();
    std::optional<Platform::Media::Composition> freshComposition() const;
    // The file's tracks as last read, and the file's identity then (device, inode, size,
    // change time): a rebuild reads the file again only when it changed.
    std::shared_ptr<const Platform::Media::Asset> currentAsset() const;
    static QByteArray fileStamp(const QString& path);
    mutable std::shared_ptr<const Platform::Media::Asset> m_asset;
    mutable QByteArray m_assetStamp;
    void showComposition(const QVariantMap& scrubberState);
    void finishWrite(const QString& path, const Platform::Error& error, WriteDone done);
    // Exports a selection for sharing; `fallback` runs instead of `done` when it did not
    // complete for another reason than a cancel by the user.
    void exportSelection(std::shared_ptr<const Platform::Media::Composition> selection,
                         const QString& target, std::function<void()> fallback,
                         SharedMovieDone done);
    void selectionExportEnded(const QString& target, const std::function<void()>& fallback,
                              const SharedMovieDone& done);
    void addNewDocumentWithURL(const QString& path);

    bool m_copyingToPasteboard = false;
    QString m_trayBadgeString;
    quint32 m_savingState = kSaving;
    QString m_operationString;
    bool m_isSaving = false;
    std::weak_ptr<VideoControllerProtocol> m_controller;
    QVariantMap m_scrubberState;
    QString m_originalURL;
    double m_scale = 1.0;
    std::shared_ptr<Platform::Media::Composition> m_composition;
    std::vector<CutAction> m_actions;
    std::shared_ptr<MP4Writer> m_writer;
    std::shared_ptr<class GIFExporter> m_gifExporter; // the last GIF export, kept while it runs
    QPointer<QWidget> m_videoSaveDialog;              // the save panel's accessory while it shows
    std::shared_ptr<Platform::Media::ExportSession> m_selectionExport;
    std::shared_ptr<Platform::Timer> m_selectionExportLimit;
    std::shared_ptr<Platform::Timer> m_selectionExportProgress;
    bool m_selectionExportCancelledByUser = false;
    std::shared_ptr<ProgressWindow> m_progressWindow;
    std::function<void(bool written)> m_afterWrite; // a close waiting for a copy's write
    std::shared_ptr<class VideoConverter> m_converter;
    std::shared_ptr<class ConverterProgressDelegateProtocol> m_conversionDelegate;
    bool m_convertingSystemRecording = false; // its source may be gone by the conversion's end
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
