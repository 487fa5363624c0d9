#pragma once

#include "Libraries/KRVSharing/KRVSharingCaptureInfo.h"
#include "Platform/Core/Clock.h"
#include "Platform/Model/Document.h"

#include <QImage>
#include <QSizeF>
#include <QString>

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class SavePanel;

// The common base of the editor's documents (image, video, animated GIF): the unsaved
// document (a file kept in the autosave folder, which the editor writes itself), the
// read-only types, the save rules, the tray thumbnail and the hooks the tray, library and
// outputs call. It cannot be made by itself. Main thread.
class MediaDocument : public Platform::Document {
public:
    // Posted on the default centre, with no object, just before a document closes through
    // the editor or an edited unsaved document is written on close.
    static constexpr const char* kWillCloseNotification = "MediaDocumentWillCloseNotification";

    // The editor's own defaults this class registers the first time a document is made.
    static constexpr const char* kPreviousSaveFileTypeKey = "kPreviousSaveFileType";
    static constexpr const char* kPreviousSaveCompressionKey = "kPreviousSaveCompression";
    static constexpr const char* kPreviousSaveQualityKey = "kPreviousSaveQuality";
    static constexpr const char* kCreateCopyOnSaveKey = "createCopyOnSave";
    static constexpr const char* kPreviousSaveFolderKey = "kPreviousSaveFolder";

    ~MediaDocument() override;
    QString className() const override { return QStringLiteral("MediaDocument"); }
    bool isKindOfClass(const QString& name) const override;

    // Hooks of the subclasses; the base does nothing or gives the empty answer.
    // Writes the document to its own location in its native form and marks it clean; false
    // with the error when the write failed (the document then stays edited).
    virtual bool writeUnsavedFile(Platform::Error* error = nullptr) {
        (void)error;
        return true;
    }
    // writeUnsavedFile on the write queue: the main thread goes on, and `done` runs on the main
    // queue with the outcome.
    using WriteCompletion = std::function<void(bool written, const Platform::Error& error)>;
    virtual void writeUnsavedFileInBackground(WriteCompletion done) {
        if (done)
            done(true, {});
    }
    // Told on the main queue by every write of the document's own file that landed, whoever
    // asked for it (the document itself or the controller's timer).
    virtual void unsavedFileWritten() {}
    virtual void duplicate() {}
    // The Save command of a document that asks first and writes on its own (a movie); true
    // when it took the save in hand, false (the base) for the controller's plain save.
    virtual bool saveDocumentInteractively() { return false; }
    // What the minute's autosave writes the document as, elsewhere than its own file; empty
    // for a document that keeps no autosave, whose edits reach its file only when the user
    // saves (a movie).
    virtual QString autosavingFileType() const;
    // The close check of an edited document that asks its own question (a movie's four
    // answers); true when it took the check and will call `decided` with whether to close.
    virtual bool canCloseDocumentInteractively(std::function<void(bool shouldClose)> decided) {
        (void)decided;
        return false;
    }
    virtual void importToLibrary() {}
    // The extra menu of the document's tray item; none in the base. Each item carries its
    // action name as its data and no handler: the tray item answers it. The menu's items are
    // enabled as they come, not validated.
    virtual std::unique_ptr<QMenu> trayMenu() const;
    // The file outputs share, with the canvas size and a title; none when there is none.
    virtual std::optional<KRVSharingCaptureInfo> captureInfoForSharing() { return std::nullopt; }
    // Points the information at the file that holds what is shared, when that is not the
    // document's file as it stands; false (with the reason) when that file cannot be made.
    virtual bool processCaptureInfoForSharing(KRVSharingCaptureInfo& info,
                                              Platform::Error* error = nullptr) {
        (void)info;
        (void)error;
        return true;
    }
    virtual bool isUnsavedDoc() const { return false; }
    virtual bool wasEditedByNewerVersion() const { return false; }
    // The type in which outputs receive the document: the paste and drag type.
    virtual QString sharingUTIType() const;
    virtual QString trayBadgeStringForFileURL(const QString& path) const;
    // Save As through the save panel, run modally on the editor window: the panel prepared
    // and given the document's name, then, when confirmed, a save-as to the chosen file in
    // the type of its extension (a name without a writable extension gets the type chosen
    // in the panel). A failed save is shown in one alert; the document stays as it was.
    virtual void saveDocumentAs();
    // The types a save panel offers.
    virtual QStringList writableTypesForSave() const { return {}; }
    // Restricts the panel to the writable types; an unsaved document's panel opens in the
    // folder last used for saving and sets ignoreAutosave. Answers true.
    virtual bool prepareSavePanel(SavePanel& panel);
    // The panel's delegate: a panel of an unsaved document that lands in the autosave folder
    // is sent once to the folder last used for saving; every other folder is remembered.
    void panelDidChangeToDirectoryURL(SavePanel& panel, const QString& folder);
    // The type chosen in the save panel.
    QString savePanelSaveType() const { return m_savePanelSaveType; }
    void setSavePanelSaveType(const QString& type) { m_savePanelSaveType = type; }
    // Where save panels come from: the editor's file dialog unless a test installs its own.
    static void setSavePanelMaker(std::function<std::unique_ptr<SavePanel>()> maker);
    static std::unique_ptr<SavePanel> makeSavePanel();
    // Set while the save panel of an unsaved document has not yet been sent out of the
    // autosave folder once.
    bool ignoreAutosave() const { return m_ignoreAutosave; }
    void setIgnoreAutosave(bool ignore) { m_ignoreAutosave = ignore; }
    Platform::Clock& documentClock() const override {
        return m_clock ? *m_clock : Platform::Clock::system();
    }
    // Renders the thumbnail now; the one-second thumbnail timer calls it.
    virtual void thumbnailTimerFire() = 0;

    // Unsaved documents are never "edited" for the platform: the editor writes them itself.
    bool isDocumentEdited() const override;
    bool hasUnautosavedChanges() const;
    // The change count as it is, for the writers of unsaved documents.
    bool isDocumentEditedForUnsaved() const;

    bool isInAutosaveFolder() const;
    // HEIC and HEIF files are shown, not edited.
    bool fileTypeIsReadOnly() const;
    bool isInViewingMode() const;
    bool canSaveDocument() const;
    // Answers of the Edit and File menus and the toolbar for the save, save-as and revert
    // actions ("saveDocument:", "saveDocumentAs:", "revertDocumentToSaved:"); other actions
    // are enabled.
    bool validateUserInterfaceItem(const QString& action) const;
    bool validateToolbarItem(const QString& action) const;
    QString trayBadgeString() const;

    // The observable copy of the edited flag the tray item shows ("editedState").
    bool editedState() const { return m_editedState; }
    void setEditedState(bool edited);
    double zoomValue() const { return m_zoomValue; }
    void setZoomValue(double zoom) { m_zoomValue = zoom; }
    virtual QSizeF canvasSize() const { return m_canvasSize; }
    virtual void setCanvasSize(const QSizeF& size) { m_canvasSize = size; }

    const QImage& thumbnail() const { return m_thumbnail; }
    void setThumbnail(const QImage& thumbnail) { m_thumbnail = thumbnail; }
    QImage imageForDragging() const { return m_thumbnail; }
    // Restarts the one-second timer: a burst of changes renders one thumbnail.
    void markThumbnailDirty();
    bool thumbnailIsPending() const { return m_thumbnailTimer.isActive(); }
    // The clock of the thumbnail timer; the system clock unless a test sets another.
    void setClock(Platform::Clock& clock) { m_clock = &clock; }

    // Services of the editor that this library does not build: where the autosave folder
    // is, and the document controller's save timer of unsaved documents. The editor
    // installs them at start-up; tests install fakes. Without them there is no autosave
    // folder and the timer is not started.
    static void setAutosaveFolderProvider(std::function<QString()> provider);
    static QString autosaveFolder();
    static void setUnsavedSaveTimerStarter(std::function<void()> starter);
    static void startUnsavedSaveTimer();

    const Platform::PropertyTable& propertyTable() const override;

protected:
    // Gives the document a guarded undo manager.
    MediaDocument();

private:
    bool m_editedState = false;
    bool m_ignoreAutosave = false;
    QString m_savePanelSaveType;
    double m_zoomValue = 0.0; // a slider amount: 0 is 100 %
    QSizeF m_canvasSize;
    QImage m_thumbnail;
    Platform::Clock* m_clock = nullptr;
    Platform::Timer m_thumbnailTimer;
};
