#pragma once

#include "QuorbitEditor/Document/ImageDocumentData.h"
#include "QuorbitEditor/Document/MediaDocument.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <QPageLayout>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DocumentCanvasListener;
class VistrelImageCapture;
class EditorPrintView;
class SaveDialogController;
class SavePanel;
class KRKLocalizationData;
struct KRKLocalizationDataInfo;
class ShapeGraphic;
class TextGraphicBase;

namespace Platform {
class KeyedArchiver;
class KeyedUnarchiver;
} // namespace Platform

// The editor's document for a still image. It owns one ImageDocumentData and ties it to
// files (project files and image files), to the whole-document archive of the pasteboard,
// to undo (every live object is observed, and each observed change becomes an undo step on
// the document's guarded undo manager) and to the translation of its text objects.
// Main thread; saving takes a snapshot here that encodes on any thread.
class ImageDocument : public MediaDocument {
public:
    using ObjectList = ImageDocumentData::ObjectList;

    static constexpr const char* kLegacyProjectType = "com.korvane.quorproj";
    // The whole-document pasteboard type; its data is documentArchive().
    static constexpr const char* kDocumentPasteboardType = "VistrelDocumentPasteboardType";
    static constexpr float kEditorDocumentVersion = 2.3f;
    // The error of every read that fails, and of a write that produces nothing.
    static constexpr qint64 kReadErrorCode = 256;
    static constexpr qint64 kWriteErrorCode = -4;
    static constexpr const char* kCorruptedDocumentText =
        "The document is corrupted, unsupported, or was made by a newer version of Vistrel.";
    // The style keys the text tool changes while a text object is being edited; the tool
    // keeps its own undo for them then.
    static const QSet<QString>& fontKeys();

    ImageDocument();
    ~ImageDocument() override;
    QString className() const override { return QStringLiteral("ImageDocument"); }
    bool isKindOfClass(const QString& name) const override;
    QString description() const override;
    const Platform::PropertyTable& propertyTable() const override;
    // The document archive's class; called at start-up.
    static void registerArchiveClass();

    const std::shared_ptr<ImageDocumentData>& docData() const { return m_data; }
    void resetToEmptyDoc();
    // Stops observing every object.
    void teardown();
    bool isDocumentEmpty() const { return m_data->isDocumentEmpty(); }

    // Answered from the data. Setting the bitmap also sets the background size.
    const std::optional<Platform::Bitmap>& backgroundImageRep() const;
    void setBackgroundImageRep(const std::optional<Platform::Bitmap>& bitmap);
    // Observable as "canvasSize", with "canvasSizeAsString" following it.
    QSizeF canvasSize() const override { return m_data->canvasSize(); }
    void setCanvasSize(const QSizeF& size) override;
    void setDocumentSizesWithSize(const QSizeF& size) { setCanvasSize(size); }
    QRectF canvasRect() const { return m_data->canvasRect(); }
    double scale() const { return m_data->scale(); }
    bool shouldAutoZoomToFit() const { return m_data->shouldAutoZoomToFit(); }
    // An unsaved document counts a real change of the setting as a change.
    void setShouldAutoZoomToFit(bool value);

    // Files.
    bool readFromData(const QByteArray& data, const QString& type, Platform::Error* error) override;
    // Reads the file, then tells the user when it can only be viewed.
    bool readFromURL(const QString& path, const QString& type, Platform::Error* error) override;
    // A project is bounded as property lists are, a picture file as pictures are
    // (Limits::kMaxImageFileBytes); readers elsewhere of a document's file use the same.
    static qint64 largestFileOfType(const QString& type);
    qint64 largestFileToRead(const QString& type) const override { return largestFileOfType(type); }
    // As initWithContentsOfURL, with the file's contents read elsewhere (off the main thread).
    bool initWithContentsRead(const QString& path, const QString& type, const QByteArray& contents,
                              Platform::Error* error);
    // For a read-only file: the view-only alert, shown later on the main queue.
    void notifyUserIfInViewingMode();
    void showReadOnlyFileAlert();
    // Its third button (Save As...) runs Save As, later on the main queue.
    void readOnlyAlertEndedWithCode(int response);
    // The project type (and its older name, written the same way) and the bitmap types.
    DataEncoder snapshotOfType(const QString& type, Platform::Error* error) override;
    // Loads a root dictionary and observes its objects.
    bool loadFromDictionary(const QVariantMap& dictionary, Platform::Error* error);

    // The whole document as a keyed archive (class "ImageDocument"), and the way back.
    QByteArray documentArchive(Platform::Error* error = nullptr) const;
    static std::shared_ptr<ImageDocument> documentFromArchive(const QByteArray& data,
                                                              Platform::Error* error = nullptr);
    void encodeWithCoder(Platform::KeyedArchiver& coder) const;
    bool initWithCoder(Platform::KeyedUnarchiver& coder);

    // The preview PNG a project file keeps, without rendering; none when it has none.
    static std::optional<QByteArray> previewDataForDocument(const QString& path);
    // That preview in the bitmap encoding of `type`; empty when there is none.
    static QByteArray exportDataForVistprojAtUrl(const QString& path, const QString& type);

    // Change counting: selection-only changes do not count; other changes start the unsaved
    // documents' save timer, and the edited state follows on the main queue.
    void updateChangeCount(ChangeType change) override;

    // "1440 x 900", with " @2x" above scale 1.
    QString canvasSizeAsString() const;
    QString trayBadgeStringForFileURL(const QString& path) const override;
    // One item, "Duplicate" ("duplicateDocument"), without a key.
    std::unique_ptr<QMenu> trayMenu() const override;
    QString sharingUTIType() const override;
    bool wasEditedByNewerVersion() const override;
    // A project file in the autosave folder.
    bool isUnsavedDoc() const override;
    // Writes the project to the document's own file, in turn with the document's other
    // writes, and waits for it. Only a write that succeeded clears the changes, and only when
    // none happened since the snapshot; a failed one is logged, answers false with the error
    // and leaves the document edited, so nothing is lost.
    bool writeUnsavedFile(Platform::Error* error = nullptr) override;
    void writeUnsavedFileInBackground(WriteCompletion done) override;
    // Renders the 133 × 80 tray picture on a background queue and stores it on the main one.
    void thumbnailTimerFire() override;

    // A new document with a copy of every object.
    std::shared_ptr<ImageDocument> copy() const;
    void cloneToDocument(ImageDocument& target, bool copyObjects) const;
    static std::shared_ptr<ImageDocument>
    createDocumentFromImageRep(const Platform::Bitmap& bitmap);
    // The above, then given its unsaved file and added to the editor.
    static void createAndAddDocumentFromImageRep(const Platform::Bitmap& bitmap,
                                                 bool selectDocument);
    // An image file as an unsaved document named after the file, with the file's tags; a
    // bitmap of no whole number of pixels per point is taken at one pixel per point. None for
    // a file of another type or one that does not decode. The document joins no editor.
    static std::shared_ptr<ImageDocument> createDocumentFromURL(const QString& path);

    // The canvas controller that shows the document (held weakly).
    void setController(const std::shared_ptr<DocumentCanvasListener>& controller);
    std::shared_ptr<DocumentCanvasListener> controller() const { return m_controller.lock(); }
    bool isCurrentlyEditingTextGraphic() const { return m_isEditingText; }
    void setIsCurrentlyEditingTextGraphic(bool editing) { m_isEditingText = editing; }
    bool isCurrentlyUndoing() const { return m_isUndoing; }
    // The caption typed for the document in the Combine Images window; kept with the open
    // document only, never in its file.
    QString combineImagesCaption() const { return m_combineImagesCaption; }
    void setCombineImagesCaption(const QString& caption) { m_combineImagesCaption = caption; }

    // The live and the flattened objects.
    const ObjectList& objects() const { return m_data->graphics(); }
    // Moves observation from the old list to the new one.
    void setObjects(const ObjectList& objects);
    const ObjectList& flattenedObjects() const { return m_data->flattenedGraphics(); }
    void setFlattenedObjects(const ObjectList& objects) { m_data->setFlattenedGraphics(objects); }
    void addObject(const Platform::ObjectRef& object);
    // addObject, and a copy into the data's original objects (the state undo-all returns to).
    void addIgnoredObject(const Platform::ObjectRef& object);
    void insertObject(const Platform::ObjectRef& object, qsizetype index);
    // insertObject for each object at its index in turn, the list changed once: a batch of
    // hundreds (Auto Simplify) copied the whole list per object.
    void insertObjects(const ObjectList& objects, const QList<qsizetype>& indexes);
    void removeObject(const Platform::ObjectRef& object);
    void addFlatGraphic(const Platform::ObjectRef& object);
    // The applied effects live in the renderer among the flattened objects: made (by the
    // class registered as "EffectRenderer") with the first effect, dropped with the last.
    void addEffect(const Platform::ObjectRef& effect);
    void removeEffect(const Platform::ObjectRef& effect);
    QList<Platform::ObjectRef> appliedEffects() const;
    void insertFlatGraphic(const Platform::ObjectRef& object, qsizetype index);
    void removeFlatGraphic(const Platform::ObjectRef& object);
    void prepareForAddingWithGraphic(const Platform::ObjectRef& object);
    void prepareForRemovingWithGraphic(const Platform::ObjectRef& object);
    void startObservingObject(const Platform::ObjectRef& object);
    void stopObservingObject(const Platform::ObjectRef& object);
    void startObservingAllDataGraphics();
    void mapAddObject(const Platform::ObjectRef& object);
    void mapRemoveObject(const Platform::ObjectRef& object);
    // Every live object added or loaded, by its identifier.
    const QHash<QString, Platform::ObjectRef>& guidToTextObjectMap() const { return m_guidMap; }
    // Live objects that Smart Move may move: they support it and are not rotated.
    ObjectList objectsThatSupportSmartMove() const;
    // Smart Move computed its default tolerance for this document once (not saved).
    bool previouslyCalculatedOptimalTolerance() const {
        return m_previouslyCalculatedOptimalTolerance;
    }
    void setPreviouslyCalculatedOptimalTolerance(bool on) {
        m_previouslyCalculatedOptimalTolerance = on;
    }

    // The undo step objects register with the document as target, and the one the
    // document registers for an observed change.
    void changeKeyPath(const QString& keyPath, const Platform::ObjectRef& object,
                       const QVariant& value);
    void undoChangeKeyPath(const QString& keyPath, const Platform::ObjectRef& object,
                           const QVariant& value);
    void observeValue(const Platform::KeyValueChange& change);

    // Translation: exports the text objects into the data set, imports one translated text.
    bool appendLocalizationData(KRKLocalizationData& data, bool logIssues = true) const;
    void applyLocalizationDataInfo(const KRKLocalizationDataInfo& info);
    // Answers currentText, has an identifier and is not a step object.
    static bool isValidTextObject(const Platform::ObjectRef& object);
    static bool objectSupportsGUID(const Platform::ObjectRef& object);
    bool textIsSameAsOriginalWithInfo(const KRKLocalizationDataInfo& info) const;
    static bool textFitsInTextObject(const TextGraphicBase& object, const QString& newText);
    static void updateToText(const QString& text, TextGraphicBase& object);

    // Unsaved project files: every document the editor makes lives as a project file in the
    // autosave folder from the start. Each gives the document a free dated name (or one after
    // `name`), writes it there at once and makes it of the project type; false when the
    // folder gives no name or the first write fails (the document then stays edited).
    bool setupUnsavedDocument();
    bool setupUnsavedDocumentWithFileName(const QString& name);
    bool setupUnsavedDocumentWithURL(const QString& path);
    // A new document nobody has touched yet: a free dated name in the autosave folder, held
    // so that no other document takes it, of the project type, with no file. Its first change
    // starts the unsaved-documents timer, which writes it; untouched, it is never written.
    // False when the folder gives no name or cannot be written to.
    bool setupUntouchedUnsavedDocument();
    // setupUnsavedDocument whose first write runs on the write queue, so the main thread goes
    // on at once; `done` runs on the main queue with its outcome (a failed write leaves the
    // document edited for the save timer). The name stays taken while the write is in flight.
    // With `when`, the document has its name at once but the write is asked for only when
    // `when` calls the function it is given (after the window's first paint of a capture);
    // its encodes then run at a lower priority than the threads a person waits on.
    using WriteStart = std::function<void(std::function<void()> write)>;
    // The name is of `namedAfter` (a capture's own time, which a capture opened at a later
    // start keeps), else of now.
    void setupUnsavedDocumentInBackground(std::function<void(bool written)> done,
                                          WriteStart when = {}, const QDateTime& namedAfter = {});
    // Runs `run` on the main queue once the project of setupUnsavedDocumentInBackground is on
    // disk: after its first write when that landed, else after the first later write that did
    // (a full disk keeps it waiting); at once when none is pending.
    void afterFirstWrite(std::function<void()> run);
    void unsavedFileWritten() override;
    bool isFirstWritePending() const { return m_firstWritePending; }
    // True for a document with a location; one without is marked clean and given a free
    // dated location in the autosave folder, nothing written, and answers false.
    bool ensureDocumentsHaveFileType();
    // A copy beside the file (" copy"), opened as a new document before the selected one.
    void duplicate() override;
    // A document outside the autosave folder into the library: a new unsaved project with a
    // copy of this one's content, metadata and tags, added before the selected document and
    // then revealed in the library.
    void importToLibrary() override;
    // Writes the document in its sharing type to a new private temporary file named after
    // it; none when that write fails.
    std::optional<KRVSharingCaptureInfo> captureInfoForSharing() override;

    // New documents from outside. Where the document controller places a new document.
    enum class EditorPlacement { Top, BeforeSelected };
    using EditorDocumentAdder = std::function<void(const std::shared_ptr<MediaDocument>& document,
                                                   EditorPlacement placement, bool shouldSwitch)>;
    // The document controller installs the way documents join the editor; without it they
    // join nothing.
    static void setEditorDocumentAdder(EditorDocumentAdder adder);
    static std::shared_ptr<ImageDocument>
    documentForCaptureInfo(const VistrelImageCapture& capture);
    void readFromCaptureInfo(const VistrelImageCapture& capture);
    // Reads the data as `type`; on success gives the document its unsaved file and adds it.
    static bool createAndAddDocumentFromData(const QByteArray& data, const QString& type,
                                             bool selectDocument);
    static void addDocumentToEditor(const std::shared_ptr<ImageDocument>& document,
                                    bool shouldSwitch);
    // Saving, export and printing.

    // What saving and printing need of the editor, which this library does not build: the
    // document controller adds a document after the selected one, closes a document and has
    // the editor window show the document's name; the page-layout panel and the print
    // operation are modal interface. The editor installs them at start-up; tests install
    // fakes. Without them those steps do nothing.
    struct EditorHooks {
        std::function<void(const std::shared_ptr<ImageDocument>& document, bool shouldSwitch)>
            addDocumentAfterSelected;
        std::function<void(ImageDocument& document)> closeDocument;
        std::function<void(ImageDocument& document)> updateEditorWindowTitle;
        // Runs the modal page-layout panel on the settings; true when confirmed.
        std::function<bool(QPageLayout& pageLayout)> runPageLayoutPanel;
        std::function<void(EditorPrintView& view, const QPageLayout& pageLayout)> runPrint;
        // The library view shows these files, reloading its items first when asked.
        std::function<void(const QStringList& paths, bool needsReload)> revealDocsInLibrary;
        // The thumbnail was rendered again after a change: the editor window schedules the
        // save of the unsaved documents and the tray.
        std::function<void(ImageDocument& document)> thumbnailRefreshed;
    };
    static void setEditorHooks(EditorHooks hooks);
    static EditorHooks editorHooks();

    static constexpr const char* kPDFType = "com.adobe.pdf";
    static constexpr const char* kDocumentPrintInfoKey = "documentPrintInfo";
    // The project type, the bitmap types the renderer encodes, and PDF.
    static QStringList writableTypes();
    QStringList writableTypesForSave() const override { return writableTypes(); }
    // Writes a one-page PDF of the canvas size there; false when no file was written.
    bool renderPDFAtURL(const QString& path) const;
    // The save panel's downsampling choice while there is an accessory, else the user's.
    bool shouldDownsample() const;
    double saveQuality() const;
    void setSaveQuality(double quality);
    // The TIFF compression: 1, 5 or 32773; anything else stored answers 1.
    unsigned saveCompression() const;
    void setSaveCompression(unsigned compression);
    const QVariantMap& saveOptions() const { return m_saveOptions; }
    // Moves an autosave out of the autosave folder's way, counts the save, and after a
    // successful Save As of an unsaved document renames its project, opens it beside the
    // document and closes a document that became a PDF.
    void saveToURL(const QString& path, const QString& type, SaveOperation operation,
                   SaveCompletion completion = {}) override;
    void sendAnnotationCountToUsageData() const;
    bool prepareSavePanel(SavePanel& panel) override;
    // Save writes a project in place; a document on a flat picture (an exported PNG, JPEG,
    // TIFF...) saves through the save panel instead, so the picture is replaced only when
    // the person chooses it there. True when it took the save (a flat picture).
    bool saveDocumentInteractively() override;
    std::shared_ptr<SaveDialogController> saveDialogController() const {
        return m_saveDialogController;
    }
    // The document's page settings, kept across documents and runs in the defaults.
    QPageLayout printInfo() const { return m_printInfo; }
    void setPrintInfo(const QPageLayout& pageLayout) { m_printInfo = pageLayout; }
    QPageLayout loadPrintInfo();
    void runPageLayout();
    void pageLayoutRan();
    // Prints a flattened copy of the document without margins; answers the view it made.
    std::shared_ptr<EditorPrintView> printDocument();

private:
    void finishSaveAsOfUnsavedDocument(const QString& previousPath);
    // Where an autosave elsewhere writes: the file this document autosaved to before, or a
    // free name after `proposed` in `folder`, remembered; never another document's file.
    QString autosaveElsewhereLocation(const QString& folder, const QString& proposed);
    void releaseAutosaveElsewhereLocation();
    // A one-page PDF of the data, rendered through a private temporary file of that name.
    static QByteArray pdfDataOfDocumentData(const std::shared_ptr<ImageDocumentData>& data,
                                            bool downsample, const QString& name);
    static bool renderPDFOfDocumentData(const std::shared_ptr<ImageDocumentData>& data,
                                        bool downsample, const QString& path);
    std::shared_ptr<ImageDocumentData> snapshotData(QVariantMap& dictionary) const;
    bool readProjectData(const QByteArray& data, Platform::Error* error);
    bool readImageData(const QByteArray& data);

    std::shared_ptr<ImageDocumentData> m_data;
    QString m_combineImagesCaption;
    QVariantMap m_saveOptions;
    std::shared_ptr<SaveDialogController> m_saveDialogController;
    QPageLayout m_printInfo;
    std::weak_ptr<DocumentCanvasListener> m_controller;
    QHash<QString, Platform::ObjectRef> m_guidMap;
    bool m_isEditingText = false;
    bool m_previouslyCalculatedOptimalTolerance = false;
    bool m_isUndoing = false;
    std::shared_ptr<bool> m_alive;
    // The name of an untouched new document, held until the document goes.
    QString m_heldName;
    // The first write of setupUnsavedDocumentInBackground, and who waits for its project to be
    // on disk.
    bool m_firstWritePending = false;
    std::shared_ptr<std::vector<std::function<void()>>> m_afterFirstWrite;

    void writeUnsavedFileOnWriteQueue(WriteCompletion done, bool yielding);
};
