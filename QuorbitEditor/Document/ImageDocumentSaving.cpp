// The saving side of the image document: file data of the export types, PDF, the encoding
// options, the changes to the save operations, the save-panel accessory and printing.

#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Files/FileNameIncrementor.h"
#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/TypeIdentifiers.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Image/ImageCodecs.h"
#include "QuorbitEditor/Document/AutosavedEdits.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/EditorPrintView.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"
#include "QuorbitEditor/Document/SaveDialogController.h"
#include "QuorbitEditor/Document/SavePanel.h"
#include "QuorbitEditor/Utilities/FileManagerAdditions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSet>

#include <cerrno>

namespace {

constexpr const char* kProjectExtension = "vistproj";

QString key(const char* name) {
    return QString::fromLatin1(name);
}

bool isProjectType(const QString& type) {
    return type == QLatin1String(DocumentFileTypes::kProjectType);
}

// The hooks shared by all documents; the mutex is held for each read and write of them.
struct HookStore {
    QMutex mutex;
    ImageDocument::EditorHooks hooks;
};

HookStore& hookStore() {
    // Made on first use, which the language guarantees happens once even when several threads
    // arrive together.
    static HookStore store;
    return store;
}

// The page settings as the defaults keep them.
QVariantMap archivedPageLayout(const QPageLayout& layout) {
    // Everything is stored as plain numbers and text, with lengths in points. The paper size is
    // the one before rotation, so the orientation has to be kept beside it.
    const QSizeF size = layout.pageSize().size(QPageSize::Point);
    const QMarginsF margins = layout.margins(QPageLayout::Point);
    return {
        {QStringLiteral("paperWidth"), size.width()},
        {QStringLiteral("paperHeight"), size.height()},
        {QStringLiteral("paperName"), layout.pageSize().name()},
        {QStringLiteral("orientation"), layout.orientation() == QPageLayout::Landscape ? 1 : 0},
        {QStringLiteral("leftMargin"), margins.left()},
        {QStringLiteral("topMargin"), margins.top()},
        {QStringLiteral("rightMargin"), margins.right()},
        {QStringLiteral("bottomMargin"), margins.bottom()},
    };
}

std::optional<QPageLayout> unarchivedPageLayout(const QVariantMap& archive) {
    const QSizeF size(archive.value(QStringLiteral("paperWidth")).toDouble(),
                      archive.value(QStringLiteral("paperHeight")).toDouble());
    // Missing entries read as 0, so an empty or damaged archive ends here and the caller keeps
    // what it has. Written as a negated test, it turns away NaN as well.
    if (!(size.width() > 0 && size.height() > 0))
        return std::nullopt;
    const QPageSize pageSize(size, QPageSize::Point,
                             archive.value(QStringLiteral("paperName")).toString(),
                             QPageSize::FuzzyMatch);
    const QPageLayout::Orientation orientation =
        archive.value(QStringLiteral("orientation")).toInt() == 1 ? QPageLayout::Landscape
                                                                  : QPageLayout::Portrait;
    const QMarginsF margins(archive.value(QStringLiteral("leftMargin")).toDouble(),
                            archive.value(QStringLiteral("topMargin")).toDouble(),
                            archive.value(QStringLiteral("rightMargin")).toDouble(),
                            archive.value(QStringLiteral("bottomMargin")).toDouble());
    QPageLayout layout(pageSize, orientation, QMarginsF(), QPageLayout::Point);
    // The mode has to be set before the margins: in standard mode QPageLayout refuses margins
    // outside the printable limits, while full-page mode takes the stored ones as they are.
    layout.setMode(QPageLayout::FullPageMode);
    layout.setMargins(margins);
    return layout;
}

// The autosave-elsewhere files live documents have taken, so two documents of one name never
// share one before either file is on disk. Main thread.
QSet<QString>& claimedAutosaveLocations() {
    static QSet<QString> claimed;
    return claimed;
}

QString canonicalFolder(const QString& folder) {
    // Resolving links lets two spellings of one folder compare equal. canonicalFilePath is empty
    // for a folder that does not exist, and the cleaned absolute path then stands in.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
}

} // namespace

void ImageDocument::setEditorHooks(EditorHooks hooks) {
    QMutexLocker lock(&hookStore().mutex);
    hookStore().hooks = std::move(hooks);
}

ImageDocument::EditorHooks ImageDocument::editorHooks() {
    // Returns a copy, so the lock is gone by the time a caller runs a hook. Under the lock, a hook
    // that itself asked for the hooks would block forever on this non-recursive mutex.
    QMutexLocker lock(&hookStore().mutex);
    return hookStore().hooks;
}

QStringList ImageDocument::writableTypes() {
    return {
        key(DocumentFileTypes::kProjectType), key(DocumentFileTypes::kPNGType),
        key(DocumentFileTypes::kJPEGType),    key(DocumentFileTypes::kJPEG2000Type),
        key(DocumentFileTypes::kTIFFType),    key(DocumentFileTypes::kBMPType),
        key(DocumentFileTypes::kGIFType),     key(kPDFType),
    };
}

// PDF.

bool ImageDocument::renderPDFOfDocumentData(const std::shared_ptr<ImageDocumentData>& data,
                                            bool downsample, const QString& path) {
    // `data` must not be null. The negated test also turns away a canvas size that is not a
    // number.
    const QSizeF canvas = data->canvasSize();
    if (!(canvas.width() > 0 && canvas.height() > 0))
        return false;
    const auto renderer = ImageDocumentRenderer::pixelRenderForDocumentData(data, downsample);
    const Platform::Bitmap layer = renderer->createPrinterFriendlyLayer(data->backgroundColor());
    if (layer.image().isNull())
        return false;
    {
        QPdfWriter writer(path);
        writer.setCreator(QStringLiteral("Vistrel"));
        // At 72 dots per inch one painter unit is one point, so the rectangle drawn below can be
        // the canvas size as it stands. A canvas of 600 × 400 at scale 2 puts 1200 × 800 pixels on
        // a page of 600 × 400 points, keeping the detail.
        writer.setResolution(72);
        // The media box is the canvas, in points, from (0, 0).
        writer.setPageLayout(
            QPageLayout(QPageSize(canvas, QPageSize::Point, QString(), QPageSize::ExactMatch),
                        QPageLayout::Portrait, QMarginsF(), QPageLayout::Point));
        QPainter painter;
        if (!painter.begin(&writer))
            return false;
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(0, 0), canvas), layer.image());
        if (!painter.end())
            return false;
    }
    // The writer went out of scope with the block above, so the file is finished before its size
    // is read. An empty or absent file counts as failure.
    return QFileInfo(path).size() > 0;
}

QByteArray ImageDocument::pdfDataOfDocumentData(const std::shared_ptr<ImageDocumentData>& data,
                                                bool downsample, const QString& name) {
    // A folder of our own: the shared temporary folder would let others plant or read it.
    Platform::Error error;
    const QString folder = Platform::Paths::makeTemporaryDirectory(QStringLiteral("PDF"), &error);
    if (folder.isEmpty()) {
        Platform::log(QStringLiteral("No folder for the PDF: %@"), error.description());
        return {};
    }
    const QString path = folder + QLatin1Char('/') +
                         (name.isEmpty() ? QStringLiteral("Untitled") : name) +
                         QStringLiteral(".pdf");
    // Stays empty when rendering or reading fails. The file is closed at the end of the inner
    // block, and the folder is removed on success and failure alike.
    QByteArray result;
    if (renderPDFOfDocumentData(data, downsample, path)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            result = file.readAll();
    }
    QDir(folder).removeRecursively();
    return result;
}

bool ImageDocument::renderPDFAtURL(const QString& path) const {
    return renderPDFOfDocumentData(m_data, shouldDownsample(), path);
}

// Encoding options.

bool ImageDocument::shouldDownsample() const {
    // Once a save panel has been prepared, the choice in its accessory takes the place of the
    // user's general setting.
    if (m_saveDialogController)
        return m_saveDialogController->downsizeRetina();
    return VistrelHelpers::userDesiresDownsampling();
}

double ImageDocument::saveQuality() const {
    // A factor that was never set reads as 0.
    return m_saveOptions.value(key(Platform::kImageCompressionFactor)).toDouble();
}

void ImageDocument::setSaveQuality(double quality) {
    m_saveOptions.insert(key(Platform::kImageCompressionFactor), quality);
}

unsigned ImageDocument::saveCompression() const {
    // The setter stores what it is given and the check happens here: 1, 5 and 32773 pass, while
    // anything else, including a missing entry read as 0, comes back as 1.
    const qlonglong stored =
        m_saveOptions.value(key(Platform::kImageCompressionMethod)).toLongLong();
    return stored == 1 || stored == 5 || stored == 32773 ? unsigned(stored) : 1u;
}

void ImageDocument::setSaveCompression(unsigned compression) {
    m_saveOptions.insert(key(Platform::kImageCompressionMethod), compression);
}

// Saving.

void ImageDocument::sendAnnotationCountToUsageData() const {
    // The first counter grows by the number of objects, the second by one if there are any. Three
    // sends with 4, 0 and 2 objects add 6 and 2.
    const qsizetype count = objects().size();
    DataCollector& collector = DataCollector::sharedDataCollector();
    const QString category = QStringLiteral("Engagement Metric");
    collector.incrementKey(QStringLiteral("Annotation Count"), category, double(count));
    collector.incrementKey(QStringLiteral("Annotation Used"), category, count > 0 ? 1.0 : 0.0);
}

std::optional<KRVSharingCaptureInfo> ImageDocument::captureInfoForSharing() {
    const QString type = sharingUTIType();
    // Only the last extension is cut off: "Shot 1.2.png" gives the title "Shot 1.2".
    const QString title = QFileInfo(displayName()).completeBaseName();
    const auto path = FileManagerAdditions::createTempFilePathWithFileName(
        title, Platform::TypeIdentifiers::preferredExtension(type));
    Platform::Error error;
    // The test for a path comes first, so nothing is written without one, and the log then names
    // that as the reason. Usage is counted only after a successful write.
    if (!path || !writeToURL(*path, type, &error)) {
        Platform::log(QStringLiteral("%@ could not be written for sharing: %@"), displayName(),
                      path ? error.description() : QStringLiteral("no temporary file"));
        return std::nullopt;
    }
    sendAnnotationCountToUsageData();
    KRVSharingCaptureInfo info;
    info.fileURL = *path;
    info.width = canvasSize().width();
    info.height = canvasSize().height();
    info.title = title;
    return info;
}

void ImageDocument::saveToURL(const QString& path, const QString& type, SaveOperation operation,
                              SaveCompletion completion) {
    // Read before the write, because after a Save As the document's own location may be the new
    // file. The steps at the end need the old one to find the project.
    const QString previousPath = fileURL();
    QString target = path;
    QString targetType = type;
    // An autosave elsewhere ignores the proposed folder and type: only the file name is used, and
    // the data is written as a project in the autosave folder. With no such folder the completion
    // gets the error at once and nothing is written.
    if (operation == SaveOperationAutosaveElsewhere) {
        const QString folder = autosaveFolder();
        if (folder.isEmpty()) {
            // Never in place of the user's own file, which is what the proposed location is.
            const Platform::Error error = fileWriteError(Platform::posixError(ENOENT, path), path);
            Platform::log(QStringLiteral("Saving %@ failed: %@"), path, error.description());
            if (completion)
                completion(error);
            return;
        }
        target = autosaveElsewhereLocation(folder, QFileInfo(path).fileName());
        targetType = key(DocumentFileTypes::kProjectType);
    }
    // Settled before the write and handed to the final step, since a successful save can change
    // the answer.
    const bool saveAsOfUnsaved = operation == SaveOperationSaveAs && isUnsavedDoc();
    if (operation == SaveOperationSaveAs) {
        // The project in the autosave folder gets the state being saved; a failure here
        // leaves the project as it was and the save goes on.
        if (saveAsOfUnsaved)
            writeUnsavedFile();
        DataCollector& collector = DataCollector::sharedDataCollector();
        if (isProjectType(targetType))
            collector.incrementKey(QStringLiteral("Save to Vistproj Count"),
                                   QStringLiteral("Editor"));
        collector.incrementKey(QStringLiteral("Save Count"), QStringLiteral("Editor"));
        collector.incrementKey(QStringLiteral("Share Count"), QStringLiteral("Engagement Metric"));
    }
    sendAnnotationCountToUsageData();

    // The weak pointer is already expired when no shared pointer owns the document. In that case
    // the callback uses the plain pointer, and the document must outlive the write.
    std::weak_ptr<Platform::Object> weak = weak_from_this();
    ImageDocument* self = this;
    const bool owned = !weak.expired();
    // The steps after a Save As wait for the write: a failed one leaves everything as it was,
    // and a document is never closed while its file is being written.
    auto finished = [weak, self, owned, saveAsOfUnsaved, previousPath, operation,
                     completion](const Platform::Error& error) {
        ImageDocument* document = self;
        std::shared_ptr<Platform::Object> keep;
        if (owned) {
            // Keeps an owned document alive through the steps below, even if a hook lets go of the
            // last other reference. If the document is already gone, those steps are skipped and
            // the completion still runs.
            keep = weak.lock();
            document = static_cast<ImageDocument*>(keep.get());
        }
        if (document) {
            // The follow-up steps need a write without error, but the window title is refreshed
            // after a failure as well. It comes last so that it shows the state those steps leave
            // behind.
            if (error.isNull() && saveAsOfUnsaved)
                document->finishSaveAsOfUnsavedDocument(previousPath);
            if (error.isNull() && operation == SaveOperationAutosaveElsewhere)
                AutosavedEdits::written(*document, previousPath);
            if (const auto update = editorHooks().updateEditorWindowTitle)
                update(*document);
        }
        if (completion)
            completion(error);
    };
    // The base class does the actual write, with the redirected target and type, and calls
    // `finished` with its outcome.
    MediaDocument::saveToURL(target, targetType, operation, std::move(finished));
}

QString ImageDocument::autosaveElsewhereLocation(const QString& folder, const QString& proposed) {
    // The name it took before, while that is still in the folder in use.
    const QString remembered = autosavedContentsFileURL();
    if (!remembered.isEmpty() &&
        canonicalFolder(QFileInfo(remembered).absolutePath()) == canonicalFolder(folder))
        return remembered;
    QString name = proposed;
    // The extension is added to the full name and not exchanged: "Shot.png" becomes
    // "Shot.png.vistproj", while "Shot.vistproj" stays.
    if (!name.endsWith(QLatin1Char('.') + key(kProjectExtension)))
        name += QLatin1Char('.') + key(kProjectExtension);
    // A free name: the folder holds other documents' projects (a capture renamed after a
    // Save As carries the very name this document's autosave would take).
    QSet<QString>& claimed = claimedAutosaveLocations();
    const QString location =
        FileNameIncrementor().increment(QDir(folder).filePath(name), [&](const QString& each) {
            // A name is taken if a file has it or another document has claimed it; the disk alone
            // would miss a document whose first autosave is still to come.
            return FileNameIncrementor::defaultFileExists(each) || claimed.contains(each);
        });
    if (location.isEmpty())
        return {};
    // The old claim is given up only once a new name is found, and the new path is remembered so
    // that the next autosave returns it early.
    claimed.remove(remembered);
    claimed.insert(location);
    setAutosavedContentsFileURL(location);
    return location;
}

void ImageDocument::releaseAutosaveElsewhereLocation() {
    // Must run while the document still remembers its autosave path, as that is the key of the
    // claim. Releasing a path that was never claimed does nothing.
    claimedAutosaveLocations().remove(autosavedContentsFileURL());
}

void ImageDocument::finishSaveAsOfUnsavedDocument(const QString& previousPath) {
    const QString newPath = fileURL();
    // Nothing to follow up when the document had no file before or was saved over the same one.
    if (previousPath.isEmpty() || previousPath == newPath)
        return;
    const QFileInfo previous(previousPath);
    QString projectPath = previousPath;
    // The project takes the new file's base name but keeps its own folder and extension: "Capture
    // 1.vistproj" saved as "Shot.png" becomes "Shot.vistproj" beside the old one.
    const QString renamed = previous.dir().filePath(QFileInfo(newPath).completeBaseName() +
                                                    QLatin1Char('.') + previous.suffix());
    Platform::Error error;
    if (renamed != previousPath) {
        // An existing file of that name is not overwritten. projectPath changes only when the
        // rename succeeds, so the code below opens the project where it really is.
        if (Platform::FileSystem::renameNoReplace(previousPath, renamed, &error))
            projectPath = renamed;
        else
            Platform::log(QStringLiteral("The project %@ keeps its name: %@"), previousPath,
                          error.description());
    }
    // One copy serves the tests and the calls, so a hook found to be set cannot be exchanged
    // before it is called.
    const EditorHooks hooks = editorHooks();
    if (Platform::UserDefaults::standardUserDefaults().boolForKey(key(kCreateCopyOnSaveKey)) &&
        hooks.addDocumentAfterSelected) {
        auto project = std::make_shared<ImageDocument>();
        if (project->initWithContentsOfURL(projectPath, key(DocumentFileTypes::kProjectType),
                                           &error))
            hooks.addDocumentAfterSelected(project, false);
        else
            Platform::log(QStringLiteral("The project %@ could not be opened: %@"), projectPath,
                          error.description());
    }
    // Kept as the last step, since closing may release the document; nothing here touches it
    // afterwards. The extension is compared without regard to case, so "Shot.PDF" closes too.
    if (QFileInfo(newPath).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0 &&
        hooks.closeDocument)
        hooks.closeDocument(*this);
}

bool ImageDocument::saveDocumentInteractively() {
    // False means nothing was done here: the document has no file yet or is a project. True says
    // that Save As was called, not that a file was written.
    if (fileURL().isEmpty() || fileType() == QLatin1String(DocumentFileTypes::kProjectType))
        return false;
    saveDocumentAs();
    return true;
}

bool ImageDocument::prepareSavePanel(SavePanel& panel) {
    MediaDocument::prepareSavePanel(panel);
    // shared_from_this needs a document owned by a shared pointer and throws otherwise. From here
    // on shouldDownsample asks this controller, and preparing another panel replaces it.
    m_saveDialogController = std::make_shared<SaveDialogController>(
        panel, std::static_pointer_cast<ImageDocument>(shared_from_this()));
    panel.accessoryController = m_saveDialogController;
    panel.setAccessoryView(m_saveDialogController->view());
    panel.delegate = weak_from_this();
    return true;
}

// Page layout and printing.

QPageLayout ImageDocument::loadPrintInfo() {
    const QVariantMap archive =
        Platform::UserDefaults::standardUserDefaults().dictionaryForKey(key(kDocumentPrintInfoKey));
    // Stored settings replace the document's own; if none can be used, m_printInfo is returned
    // unchanged.
    if (const auto layout = unarchivedPageLayout(archive))
        m_printInfo = *layout;
    return m_printInfo;
}

void ImageDocument::runPageLayout() {
    QPageLayout layout = loadPrintInfo();
    // An installed hook takes the place of the system dialog and edits the layout it is given. The
    // result is kept only on acceptance, in either branch; after a cancel the settings just loaded
    // are stored again.
    if (const auto run = editorHooks().runPageLayoutPanel) {
        if (run(layout))
            m_printInfo = layout;
    } else {
        QPrinter printer;
        printer.setPageLayout(layout);
        QPageSetupDialog dialog(&printer);
        if (dialog.exec() == QDialog::Accepted)
            m_printInfo = printer.pageLayout();
    }
    pageLayoutRan();
}

void ImageDocument::pageLayoutRan() {
    Platform::UserDefaults::standardUserDefaults().setObject(archivedPageLayout(m_printInfo),
                                                             key(kDocumentPrintInfoKey));
}

std::shared_ptr<EditorPrintView> ImageDocument::printDocument() {
    // All changes below are made on a copy, so the open document keeps its live objects editable.
    const auto printCopy = copy();
    // The copy prints every object as part of the picture.
    const ObjectList live = printCopy->objects();
    for (const auto& object : live) {
        printCopy->stopObservingObject(object);
        printCopy->addFlatGraphic(object);
    }
    // The live list is emptied only after each object has joined the flattened ones, in the same
    // order. Left in both lists, the objects would be drawn twice.
    printCopy->docData()->setGraphics({});
    auto view = std::make_shared<EditorPrintView>(printCopy->canvasRect(), printCopy,
                                                  printCopy->docData()->backgroundColor(),
                                                  printCopy->scale());
    // The settings last chosen in any document, unless this one has its own.
    QPageLayout layout = m_printInfo.isValid() ? m_printInfo : loadPrintInfo();
    if (!layout.isValid())
        layout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    // Full-page mode comes first here too, because standard mode would refuse zero margins on a
    // page with larger minimum ones. Only this local layout changes; the margins in m_printInfo
    // stay.
    layout.setMode(QPageLayout::FullPageMode);
    layout.setMargins(QMarginsF());
    view->requestPrintWithPrintInfo(layout);
    return view;
}
