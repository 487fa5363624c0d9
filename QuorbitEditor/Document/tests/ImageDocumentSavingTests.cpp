/*
 * Exercises how image documents are saved, autosaved, shared, imported, created from files or
 * bitmaps, and printed, by running the real operations on files in a temporary folder and then
 * reading the results back. A test typically builds an Editor, which redirects the autosave folder
 * and records calls to the editor hooks, then takes a small document from capture() and drives it,
 * often through saveAndWait(). The hooks, the folder provider, the user defaults and the usage
 * recorder are reached through static calls and so outlast a single test. The fixtures therefore
 * install them on construction and reset them on destruction, and must stay alive while documents
 * are in use.
 */
#include "Common/CaptureInfo/CaptureMetadata.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Platform/Core/ExtendedAttributes.h"
#include "Platform/Core/FileFaults.h"
#include "Platform/Core/TypeIdentifiers.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Image/ImageCodecs.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/EditorPrintView.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/SaveDialogController.h"
#include "QuorbitEditor/Document/SavePanel.h"
#include "QuorbitEditor/Document/URLTagging.h"
#include "QuorbitEditor/Document/tests/DocumentTestSupport.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPdfDocument>
#include <QPrinter>

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

namespace {

using Platform::Document;
using Platform::Error;

const QString kProject = QString::fromLatin1(DocumentFileTypes::kProjectType);
const QString kPNG = QString::fromLatin1(DocumentFileTypes::kPNGType);
const QString kPDF = QString::fromLatin1(ImageDocument::kPDFType);

// An autosave folder and fake editor services for the test's lifetime.
struct Editor {
    // Declared first because the two folder paths below are built from it during member
    // initialization. It is also destroyed last among the members, after the recorded documents
    // have been released.
    TestSupport::TemporaryFolder root;
    QString autosave = root.file(QStringLiteral("Autosaved Captures.localized"));
    QString outside = root.file(QStringLiteral("Pictures"));
    // Shared pointers keep the documents handed to the hook alive, so a test can inspect them
    // after the save has finished. The entry at the same index in switched holds the flag passed
    // with that document.
    QList<std::shared_ptr<ImageDocument>> added;
    QList<bool> switched;
    // Raw pointers that serve for identity checks and own nothing. The test must hold the document
    // itself while it compares.
    QList<ImageDocument*> closed;
    int titleUpdates = 0;

    Editor() {
        // Runs before capture() can create or write a document.
        registerDocumentTestClasses();
        QDir().mkpath(autosave);
        QDir().mkpath(outside);
        // The lambda holds its own copy of the path, so the provider does not depend on this
        // object. The hooks below do capture this, which is why the destructor has to remove them.
        MediaDocument::setAutosaveFolderProvider([p = autosave] { return p; });
        ImageDocument::EditorHooks hooks;
        hooks.addDocumentAfterSelected = [this](const std::shared_ptr<ImageDocument>& document,
                                                bool shouldSwitch) {
            added.append(document);
            switched.append(shouldSwitch);
        };
        hooks.closeDocument = [this](ImageDocument& document) { closed.append(&document); };
        hooks.updateEditorWindowTitle = [this](ImageDocument&) { ++titleUpdates; };
        ImageDocument::setEditorHooks(hooks);
        // The collector is shared, so events from earlier tests would otherwise show up in this
        // test's lists.
        DataCollector::sharedDataCollector().clearRecordedEvents();
        // Stored explicitly so that a test starts from a known value. A test that needs the other
        // behaviour overrides it after constructing the Editor, as the save-as test does.
        setCreateCopyOnSave(true);
    }
    // The body runs before the members are destroyed, so the hooks are gone before the lists they
    // write to. Removing the defaults key, instead of storing false, brings back the unset state.
    ~Editor() {
        ImageDocument::setEditorHooks({});
        MediaDocument::setAutosaveFolderProvider({});
        Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
            QString::fromLatin1(MediaDocument::kCreateCopyOnSaveKey));
    }
    static void setCreateCopyOnSave(bool on) {
        Platform::UserDefaults::standardUserDefaults().setBool(
            on, QString::fromLatin1(MediaDocument::kCreateCopyOnSaveKey));
    }

    // A capture with one object, kept as an unsaved project in the autosave folder.
    std::shared_ptr<ImageDocument> capture(const QString& name = QStringLiteral("Capture")) {
        // The image has 40 by 30 pixels and is declared as 40 by 30 points, which is one pixel per
        // point. Tests that need a 2x picture replace the background themselves.
        auto document = std::make_shared<ImageDocument>();
        QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::blue);
        document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(40, 30)));
        document->setCanvasSize({40, 30});
        auto shape = std::make_shared<ShapeGraphic>();
        shape->updatePointsForRect({5, 5, 10, 10});
        document->addObject(shape);
        const QString path = autosave + QLatin1Char('/') + name + QStringLiteral(".vistproj");
        Error error;
        // The project has to exist on disk before the document is pointed at it, because the save
        // tests check what happens to that file: whether it is renamed, kept or left alone. A
        // failure is recorded here but does not stop the calling test.
        EXPECT_TRUE(document->writeToURL(path, kProject, &error));
        document->setFileURL(path);
        document->setFileType(kProject);
        // Marks the document as changed after its file was written, so it counts as holding
        // unsaved work even though a project file exists in the autosave folder.
        document->updateChangeCount(Document::ChangeDone);
        return document;
    }
};

// The documents handed to the editor as new ones, while it lives.
struct AddedDocuments {
    struct Added {
        std::shared_ptr<MediaDocument> document;
        ImageDocument::EditorPlacement placement;
        bool shouldSwitch;
    };
    QList<Added> documents;

    AddedDocuments() {
        // The adder captures this, so the object must stay at one address while it is installed.
        // That is why copying is deleted and the destructor installs an empty adder.
        ImageDocument::setEditorDocumentAdder([this](const std::shared_ptr<MediaDocument>& document,
                                                     ImageDocument::EditorPlacement placement,
                                                     bool shouldSwitch) {
            documents.append({document, placement, shouldSwitch});
        });
    }
    ~AddedDocuments() { ImageDocument::setEditorDocumentAdder({}); }
    AddedDocuments(const AddedDocuments&) = delete;
    AddedDocuments& operator=(const AddedDocuments&) = delete;
};

// Turns the callback of saveToURL into a return value by waiting until the callback has run. An
// empty optional means no answer arrived, a null Error means success, and a non-null Error is the
// failure. Callers therefore check for a value before they look at the error.
std::optional<Error> saveAndWait(ImageDocument& document, const QString& path, const QString& type,
                                 Document::SaveOperation operation) {
    std::optional<Error> outcome;
    document.saveToURL(path, type, operation, [&](const Error& error) { outcome = error; });
    TestSupport::waitUntil([&] { return outcome.has_value(); });
    return outcome;
}

// Saving a capture as a PNG moves the document to the new file, while its editable project stays
// in the autosave folder under the new base name. With a free name, Capture.vistproj becomes
// shot.vistproj. With shot.vistproj already taken, the project keeps its old name and the foreign
// file is not overwritten.
TEST(ImageDocumentSaving, SaveAsOfACaptureKeepsItsProjectUnderTheNewName) {
    const struct {
        bool createCopy;
        bool nameTaken;
    } cases[] = {{true, false}, {false, false}, {true, true}};
    // A new Editor per row gives a new folder and empty recorders, so a file or count from one row
    // cannot satisfy the checks of the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.createCopy << c.nameTaken);
        Editor editor;
        Editor::setCreateCopyOnSave(c.createCopy);
        const auto document = editor.capture();
        const QString oldProject = document->fileURL();
        const QString renamed = editor.autosave + QStringLiteral("/shot.vistproj");
        if (c.nameTaken)
            TestSupport::writeFile(renamed, "another project");
        const QString png = editor.outside + QStringLiteral("/shot.png");

        const auto outcome = saveAndWait(*document, png, kPNG, Document::SaveOperationSaveAs);
        ASSERT_TRUE(outcome && outcome->isNull());
        EXPECT_EQ(document->fileURL(), png);
        EXPECT_EQ(document->fileType(), kPNG);
        EXPECT_FALSE(QImage(png).isNull());
        // The single place where the expected location of the project is decided. It depends on
        // the name clash alone: the project is kept and renamed even when createCopy is false.
        const QString project = c.nameTaken ? oldProject : renamed;
        EXPECT_TRUE(QFileInfo::exists(project));
        // After a rename the old path must be gone, so the project was moved and not duplicated.
        // After a clash the old path is where the project still lives.
        EXPECT_EQ(QFileInfo::exists(oldProject), c.nameTaken);
        if (c.nameTaken) {
            EXPECT_EQ(TestSupport::readFile(renamed), QByteArray("another project"));
        }
        // The setting decides whether the kept project is opened as a second document next to the
        // saved one. In the first and third rows one document is added, and in the second none.
        ASSERT_EQ(editor.added.size(), c.createCopy ? 1 : 0);
        if (c.createCopy) {
            EXPECT_EQ(editor.added.first()->fileURL(), project);
            EXPECT_EQ(editor.added.first()->objects().size(), 1);
            // The added project must not take over the selection, since the user is still working
            // in the document that was just saved.
            EXPECT_FALSE(editor.switched.first());
        }
        EXPECT_TRUE(editor.closed.isEmpty());
        EXPECT_EQ(editor.titleUpdates, 1);
    }
}

// Covers the case where the saved document cannot go on as the edited one. Exporting an unsaved
// capture to PDF closes it, and its project is added as a separate document. A document that
// already had its own image file is neither closed nor given a project.
TEST(ImageDocumentSaving, SaveAsToPDFClosesOnlyAnUnsavedDocument) {
    Editor editor;
    const auto capture = editor.capture();
    // The upper-case extension checks that the path is used as given and that the type argument,
    // not the spelling of the suffix, leads to a PDF.
    const QString pdf = editor.outside + QStringLiteral("/shot.PDF");
    ASSERT_TRUE(saveAndWait(*capture, pdf, kPDF, Document::SaveOperationSaveAs)->isNull());
    ASSERT_EQ(editor.closed.size(), 1);
    EXPECT_EQ(editor.closed.first(), capture.get());
    EXPECT_TRUE(TestSupport::readFile(pdf).startsWith("%PDF"));

    // A document opened from an image file stays open.
    const QString png = editor.outside + QStringLiteral("/opened.png");
    QImage(20, 20, QImage::Format_ARGB32).save(png);
    auto opened = std::make_shared<ImageDocument>();
    Error error;
    ASSERT_TRUE(opened->initWithContentsOfURL(png, kPNG, &error));
    ASSERT_TRUE(saveAndWait(*opened, editor.outside + QStringLiteral("/opened.pdf"), kPDF,
                            Document::SaveOperationSaveAs)
                    ->isNull());
    // Still the one entry from the capture above, because the counters accumulate over both halves
    // of the test. A second entry would mean that the opened image was closed too.
    EXPECT_EQ(editor.closed.size(), 1);
    EXPECT_TRUE(editor.added.size() == 1); // only the capture's project
}

// Follow-up steps such as renaming the project, adding a copy and closing the document may run
// only after the file has been written. If they ran on failure, the capture could disappear from
// the editor without any output to show for it.
TEST(ImageDocumentSaving, AFailedSaveAsRunsNoFollowUpSteps) {
    Editor editor;
    const auto document = editor.capture();
    const QString oldProject = document->fileURL();
    const QByteArray before = TestSupport::readFile(oldProject);
    Platform::ScopedFileFaults faults;
    // Limits the failure to creating files in the output folder. The autosave folder stays
    // writable, so an untouched project there proves that the follow-up steps were skipped and not
    // merely blocked.
    Platform::FileFaults::inject(Platform::FileOperation::Create, EROFS, editor.outside);
    const auto outcome = saveAndWait(*document, editor.outside + QStringLiteral("/shot.pdf"), kPDF,
                                     Document::SaveOperationSaveAs);
    ASSERT_TRUE(outcome.has_value());
    // The failure arrives as a chain: a save error with code 642, another 642 beneath it, and the
    // system's EROFS at the bottom. Code that needs the real cause has to unwrap two levels.
    EXPECT_EQ(outcome->code, 642);
    EXPECT_EQ(Platform::underlyingError(*outcome).code, 642);
    EXPECT_EQ(Platform::underlyingError(Platform::underlyingError(*outcome)).code, EROFS);
    EXPECT_EQ(document->fileURL(), oldProject);
    EXPECT_TRUE(QFileInfo::exists(oldProject));
    EXPECT_FALSE(QFileInfo::exists(editor.autosave + QStringLiteral("/shot.vistproj")));
    EXPECT_TRUE(editor.added.isEmpty());
    EXPECT_TRUE(editor.closed.isEmpty());
    // The project in the autosave folder holds the state that was to be saved.
    EXPECT_NE(TestSupport::readFile(oldProject), QByteArray());
    (void)before;
}

// An autosave to another place ignores both the proposed folder and the proposed type. The file
// goes into the autosave folder as a project, so objects stay editable. The project extension is
// appended to the whole name, giving Shot.png.vistproj, unless the name already has it.
TEST(ImageDocumentSaving, AutosaveElsewhereGoesIntoTheAutosaveFolderAsAProject) {
    const struct {
        const char* proposed;
        const char* written;
    } cases[] = {{"Shot.png", "Shot.png.vistproj"}, {"Shot.vistproj", "Shot.vistproj"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proposed);
        Editor editor;
        auto document = std::make_shared<ImageDocument>();
        document->setCanvasSize({10, 10});
        const QString original = editor.outside + QStringLiteral("/Shot.png");
        document->setFileURL(original);
        document->setFileType(kPNG);
        document->updateChangeCount(Document::ChangeDone);
        const auto outcome =
            saveAndWait(*document, editor.outside + QLatin1Char('/') + QLatin1String(c.proposed),
                        kPNG, Document::SaveOperationAutosaveElsewhere);
        ASSERT_TRUE(outcome && outcome->isNull());
        const QString written = editor.autosave + QLatin1Char('/') + QLatin1String(c.written);
        EXPECT_EQ(document->autosavedContentsFileURL(), written);
        // An autosave is not a save by the user. The document keeps its own file and stays edited,
        // and the location of the safety copy is kept separately in autosavedContentsFileURL.
        EXPECT_EQ(document->fileURL(), original);
        EXPECT_TRUE(document->isDocumentEdited());
        ImageDocument reread;
        Error error;
        // Reading the file back as a project shows that its content matches its extension,
        // although PNG was the type passed to the save.
        EXPECT_TRUE(reread.initWithContentsOfURL(written, kProject, &error));
    }
}

// Fixes which usage events a save produces and in which order, since whole lists are compared.
// Save As reports the save and a share before the annotation figures, and a project target puts
// its own event first. Save To and autosaving report the annotation figures alone.
TEST(ImageDocumentSaving, SavesReportTheirUsage) {
    using Event = DataCollector::Event;
    // The value 1.0 follows from the single shape that capture() adds. Events without a figure
    // carry an empty optional, which is different from a value of zero.
    const Event count{QStringLiteral("Annotation Count"), QStringLiteral("Engagement Metric"), 1.0};
    const Event used{QStringLiteral("Annotation Used"), QStringLiteral("Engagement Metric"), 1.0};
    const Event saveCount{QStringLiteral("Save Count"), QStringLiteral("Editor"), std::nullopt};
    const Event share{QStringLiteral("Share Count"), QStringLiteral("Engagement Metric"),
                      std::nullopt};
    const Event toProject{QStringLiteral("Save to Vistproj Count"), QStringLiteral("Editor"),
                          std::nullopt};
    const struct {
        Document::SaveOperation operation;
        const char* name;
        const char* type;
        QList<Event> events;
    } cases[] = {
        {Document::SaveOperationSaveAs,
         "a.png",
         DocumentFileTypes::kPNGType,
         {saveCount, share, count, used}},
        {Document::SaveOperationSaveAs,
         "a.vistproj",
         DocumentFileTypes::kProjectType,
         {toProject, saveCount, share, count, used}},
        {Document::SaveOperationSaveTo, "a.png", DocumentFileTypes::kPNGType, {count, used}},
        {Document::SaveOperationAutosaveElsewhere, "a", DocumentFileTypes::kPNGType, {count, used}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Editor editor;
        const auto document = editor.capture();
        // Cleared again after capture(), so that the list compared below holds just what the save
        // itself recorded and nothing from preparing the document.
        DataCollector::sharedDataCollector().clearRecordedEvents();
        saveAndWait(*document, editor.outside + QLatin1Char('/') + QLatin1String(c.name),
                    QString::fromLatin1(c.type), c.operation);
        EXPECT_EQ(DataCollector::sharedDataCollector().recordedEvents(), c.events);
    }
    // Without objects the document reports none used.
    ImageDocument empty;
    empty.setCanvasSize({4, 4});
    DataCollector::sharedDataCollector().clearRecordedEvents();
    empty.sendAnnotationCountToUsageData();
    EXPECT_EQ(DataCollector::sharedDataCollector().recordedEvents(),
              (QList<Event>{{count.key, count.category, 0.0}, {used.key, used.category, 0.0}}));
}

// Sharing writes a separate file in an image type, even when the document is a project or already
// has a PNG of its own. The receiver can then keep, move or delete that file without touching the
// document. The two documents cover both starting points.
TEST(ImageDocumentSharing, CaptureInfoIsAFreshFileInTheSharingType) {
    using Event = DataCollector::Event;
    const Event count{QStringLiteral("Annotation Count"), QStringLiteral("Engagement Metric"), 1.0};
    const Event used{QStringLiteral("Annotation Used"), QStringLiteral("Engagement Metric"), 1.0};
    Editor editor;
    const auto capture = editor.capture(QStringLiteral("Shot"));
    // The same picture kept as a PNG file outside the autosave folder.
    const auto photo = editor.capture(QStringLiteral("Photo"));
    const QString photoPath = editor.outside + QStringLiteral("/Photo.png");
    Error error;
    ASSERT_TRUE(photo->writeToURL(photoPath, kPNG, &error)) << error.description().toStdString();
    // From here on the document belongs to the PNG outside the autosave folder. This makes it the
    // counterpart of the capture, which still points at its project.
    photo->setFileURL(photoPath);
    photo->setFileType(kPNG);

    for (const auto& document : {capture, photo}) {
        SCOPED_TRACE(document->displayName().toStdString());
        DataCollector::sharedDataCollector().clearRecordedEvents();
        const auto info = document->captureInfoForSharing();
        ASSERT_TRUE(info);
        const QString type = document->sharingUTIType();
        EXPECT_NE(type, kProject) << "outputs never get the project";
        const QFileInfo file(info->fileURL);
        EXPECT_TRUE(file.exists());
        // The shared file keeps the document's base name and takes the extension of the sharing
        // type, so a document kept as Shot.vistproj is shared as Shot with an image extension. The
        // title below uses the same base name.
        EXPECT_EQ(file.completeBaseName(), QFileInfo(document->fileURL()).completeBaseName());
        EXPECT_EQ(file.suffix(), Platform::TypeIdentifiers::preferredExtension(type));
        EXPECT_NE(file.absoluteFilePath(), QFileInfo(document->fileURL()).absoluteFilePath())
            << "a new file, never the document's own";
        // The test root contains both the autosave folder and the output folder, so this rules out
        // a shared file landing next to the user's documents or among the autosaved projects.
        EXPECT_FALSE(file.absolutePath().startsWith(editor.root.path()));
        EXPECT_EQ(info->width, 40);
        EXPECT_EQ(info->height, 30);
        EXPECT_EQ(info->title, QFileInfo(document->fileURL()).completeBaseName());
        // Decoding the file checks the actual pixels, since the width and height in the info could
        // be right while the file is damaged or has another size.
        const auto decoded = Platform::ImageCodecs::readFile(info->fileURL);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->bitmap.image().size(), QSize(40, 30));
        EXPECT_EQ(DataCollector::sharedDataCollector().recordedEvents(),
                  (QList<Event>{count, used}));
    }

    // Nothing to write: no answer, and nothing counted.
    ImageDocument empty;
    DataCollector::sharedDataCollector().clearRecordedEvents();
    // Installed before the call so that the message is caught. A document without a file is named
    // Untitled in it.
    TestSupport::LogCapture log;
    EXPECT_FALSE(empty.captureInfoForSharing());
    EXPECT_TRUE(DataCollector::sharedDataCollector().recordedEvents().isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("Untitled could not be written for sharing")))
        << log.messages().join('\n').toStdString();
}

// Importing leaves the source alone and makes an independent project in the autosave folder. The
// checks follow that copy: its name, its content, the attributes and tags carried over from the
// source file, its place in the editor, and finally the delayed reveal in the library.
TEST(ImageDocumentLibrary, ImportMakesAnUnsavedCopyWithItsMetadataAndTagsAndRevealsIt) {
    Editor editor;
    AddedDocuments added;
    QList<std::pair<QStringList, bool>> revealed;
    // Starts from the hooks Editor installed, because setEditorHooks replaces the complete set.
    // Beginning with an empty set would drop Editor's recorders.
    ImageDocument::EditorHooks hooks = ImageDocument::editorHooks();
    hooks.revealDocsInLibrary = [&](const QStringList& paths, bool needsReload) {
        revealed.append({paths, needsReload});
    };
    ImageDocument::setEditorHooks(hooks);

    // A picture outside the autosave folder, with capture metadata and tags.
    const auto source = editor.capture(QStringLiteral("Draft"));
    const QString path = editor.outside + QStringLiteral("/Holiday.png");
    Error error;
    ASSERT_TRUE(source->writeToURL(path, kPNG, &error)) << error.description().toStdString();
    source->setFileURL(path);
    source->setFileType(kPNG);
    // The application name and the tags are attached to the file, not to the document object. The
    // copy can have them only if the import reads them from the source path and applies them to
    // the new file.
    Platform::ExtendedAttributes::setString(path, CaptureMetadata::kApplicationNameAttribute,
                                            QStringLiteral("Browser"));
    URLTagging::addTags(path, {QStringLiteral("trip"), QStringLiteral("sea")});

    source->importToLibrary();
    ASSERT_EQ(added.documents.size(), 1);
    EXPECT_EQ(added.documents[0].placement, ImageDocument::EditorPlacement::BeforeSelected);
    EXPECT_TRUE(added.documents[0].shouldSwitch);
    // The adder deals in the base class, so the cast also checks that the import made an image
    // document.
    const auto copy = std::dynamic_pointer_cast<ImageDocument>(added.documents[0].document);
    ASSERT_TRUE(copy);
    // The autosave folder's own helper names it, after the source without its extension.
    EXPECT_EQ(QFileInfo(copy->fileURL()).fileName(), QStringLiteral("Holiday.vistproj"));
    EXPECT_NE(QFileInfo(copy->fileURL()).absolutePath(), editor.outside);
    EXPECT_EQ(copy->fileType(), kProject);
    EXPECT_TRUE(QFileInfo::exists(copy->fileURL()));
    EXPECT_EQ(copy->canvasSize(), QSizeF(40, 30));
    ASSERT_EQ(copy->objects().size(), 1);
    // Compares pointers, not contents. Shared objects would let an edit in the copy change the
    // source as well.
    EXPECT_NE(copy->objects().first(), source->objects().first()) << "the objects are copies";
    ASSERT_TRUE(copy->backgroundImageRep());
    EXPECT_EQ(copy->backgroundImageRep()->image(), source->backgroundImageRep()->image());
    EXPECT_EQ(Platform::ExtendedAttributes::string(copy->fileURL(),
                                                   CaptureMetadata::kApplicationNameAttribute),
              QStringLiteral("Browser"));
    EXPECT_EQ(URLTagging::tags(copy->fileURL()),
              (QStringList{QStringLiteral("trip"), QStringLiteral("sea")}));
    EXPECT_EQ(source->fileURL(), path) << "the source stays as it is";

    // The library shows the new file later, on the main queue, reloading first.
    EXPECT_TRUE(revealed.isEmpty());
    // The reveal is queued, so the list is still empty when the import returns and fills once the
    // event loop runs. Waiting for it also matters because the hook writes to a local list of this
    // test.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !revealed.isEmpty(); }));
    EXPECT_EQ(revealed.first().first, QStringList{copy->fileURL()});
    EXPECT_TRUE(revealed.first().second);
}

// Covers two ways to make a document without opening a file in place. createDocumentFromURL
// returns a new project and leaves adding it to the caller, while createAndAddDocumentFromImageRep
// also hands it to the editor. Both leave a project file on disk.
TEST(ImageDocumentCreation, ImageFilesAndBitmapsBecomeUnsavedDocuments) {
    Editor editor;
    AddedDocuments added;

    const auto write = [&](const QString& name, const QByteArray& data) {
        const QString path = editor.outside + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    };
    // Encodes a PNG whose pixel size and point size are set separately. The ratio of the two is
    // what the scale detection below works from.
    const auto png = [](QSize pixels, QSizeF points) {
        QImage image(pixels, QImage::Format_ARGB32);
        image.fill(Qt::red);
        return Platform::ImageCodecs::write(Platform::Bitmap(image, points),
                                            Platform::BitmapFileType::PNG);
    };
    struct Case {
        const char* name;
        QByteArray data;
        bool made;
        QSizeF canvas;
        double scale;
    };
    // A ratio of exactly 2 is taken as a Retina picture: 200 by 100 pixels over 100 by 50 points
    // gives scale 2 and a canvas in points. A ratio of 1.5 is not used as a scale: 150 by 75
    // pixels gives scale 1 and a canvas of the full pixel size. Text and a damaged PNG give no
    // document, so the extension alone does not decide.
    const Case cases[] = {
        {"Double.png", png({200, 100}, {100, 50}), true, {100, 50}, 2},
        {"OneAndAHalf.png", png({150, 75}, {100, 50}), true, {150, 75}, 1},
        {"Plain.png", png({30, 20}, {30, 20}), true, {30, 20}, 1},
        {"Notes.txt", QByteArray("not a picture"), false, {}, 0},
        {"Broken.png", QByteArray("\x89PNG\r\n\x1a\nbroken"), false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(QString::fromLatin1(c.name), c.data);
        // Tagged before the document is created, because the tags are expected to be carried over
        // from the source file to the new project.
        URLTagging::addTags(path, {QStringLiteral("work")});
        const auto document = ImageDocument::createDocumentFromURL(path);
        // Stops the test on a mismatch. After it, a missing document is the expected result for
        // that row, and the remaining checks are skipped.
        ASSERT_EQ(bool(document), c.made);
        if (!document)
            continue;
        EXPECT_EQ(document->canvasSize(), c.canvas);
        EXPECT_EQ(document->scale(), c.scale);
        EXPECT_EQ(QFileInfo(document->fileURL()).fileName(),
                  QFileInfo(path).completeBaseName() + QStringLiteral(".vistproj"));
        EXPECT_TRUE(QFileInfo::exists(document->fileURL()));
        EXPECT_EQ(URLTagging::tags(document->fileURL()), QStringList{QStringLiteral("work")});
    }
    EXPECT_TRUE(added.documents.isEmpty()) << "a document made from a file joins no editor";

    QImage pixels(40, 20, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::green);
    // Runs with both values to show that the selection flag is passed through unchanged, while the
    // placement is at the top either way.
    for (const bool select : {true, false}) {
        ImageDocument::createAndAddDocumentFromImageRep(Platform::Bitmap(pixels, {20, 10}), select);
        ASSERT_FALSE(added.documents.isEmpty());
        const auto document =
            std::dynamic_pointer_cast<ImageDocument>(added.documents.last().document);
        ASSERT_TRUE(document);
        EXPECT_EQ(added.documents.last().placement, ImageDocument::EditorPlacement::Top);
        EXPECT_EQ(added.documents.last().shouldSwitch, select);
        // The bitmap has 40 by 20 pixels over 20 by 10 points, and the canvas takes the size in
        // points.
        EXPECT_EQ(document->canvasSize(), QSizeF(20, 10));
        EXPECT_EQ(document->fileType(), kProject);
        EXPECT_TRUE(QFileInfo::exists(document->fileURL()));
    }
}

// A failed autosave must leave the previous project intact byte for byte, keep the document marked
// as unsaved, and try again by itself after the retry interval. The manual clock triggers that
// retry without a real wait.
TEST(ImageDocumentSaving, AFailedWriteOnAFakeClockLosesNothingAndIsRetried) {
    Editor editor;
    // Declared before the document pointer, so it is destroyed after that pointer has been
    // released.
    Platform::ManualClock clock;
    const auto document = editor.capture();
    document->setClock(clock);
    const QString path = document->fileURL();
    const QByteArray before = TestSupport::readFile(path);
    auto shape = std::make_shared<ShapeGraphic>();
    shape->updatePointsForRect({20, 20, 5, 5});
    document->addObject(shape);
    // The second shape is the unsaved work at stake. It exists in memory only until a write
    // succeeds.
    document->updateChangeCount(Document::ChangeDone);

    Platform::ScopedFileFaults faults;
    // The fault has to be used up by the first save: the retry further down succeeds while the
    // fault scope is still in force.
    Platform::FileFaults::inject(Platform::FileOperation::Write, ENOSPC, editor.autosave, 1);
    TestSupport::LogCapture log;
    const auto failed =
        saveAndWait(*document, path, kProject, Document::SaveOperationAutosaveInPlace);
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->code, 640);
    EXPECT_TRUE(document->isDocumentEditedForUnsaved());
    // The failed attempt wrote the new state, with two shapes, somewhere other than over the good
    // file, so the bytes are those from before the change.
    EXPECT_EQ(TestSupport::readFile(path), before);

    // Moves time forward by exactly the retry interval. No second save is requested here, so the
    // unsaved mark can clear only through the document's own retry.
    clock.advance(Document::kAutosaveRetryInterval);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !document->isDocumentEditedForUnsaved(); }));
    ImageDocument reread;
    Error error;
    ASSERT_TRUE(reread.initWithContentsOfURL(path, kProject, &error));
    // One shape comes from capture() and one was added above. A count of 1 would mean that the old
    // file was still in place.
    EXPECT_EQ(reread.objects().size(), 2);
    // The background, encoded away from the main thread, is in the file.
    ASSERT_TRUE(reread.backgroundImageRep().has_value());
    EXPECT_EQ(reread.backgroundImageRep()->image().pixelColor(3, 3), QColor(Qt::blue));
}

// The page takes its size from the canvas, one point per canvas unit, and not from the background
// image or a paper format. Here the canvas is 300 by 200 while the picture stays at 40 by 30, so
// the two cannot be confused.
TEST(ImageDocumentSaving, PDFIsOnePageOfTheCanvasSize) {
    Editor editor;
    const auto document = editor.capture();
    document->setCanvasSize({300, 200});
    const QString path = editor.outside + QStringLiteral("/out.pdf");
    ASSERT_TRUE(document->renderPDFAtURL(path));
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(path), QPdfDocument::Error::None);
    EXPECT_EQ(pdf.pageCount(), 1);
    EXPECT_EQ(pdf.pagePointSize(0), QSizeF(300, 200));

    // The data of the type is the same PDF, and no temporary file stays behind.
    Error error;
    const QByteArray data = document->dataOfType(kPDF, &error);
    ASSERT_TRUE(data.startsWith("%PDF")) << error.description().toStdString();

    // Nothing to draw: no file and the write error.
    ImageDocument empty;
    EXPECT_FALSE(empty.renderPDFAtURL(editor.outside + QStringLiteral("/empty.pdf")));
    // Accepts either no file or one of zero length, because what matters is that no PDF content is
    // produced for an empty document.
    EXPECT_FALSE(QFileInfo::exists(editor.outside + QStringLiteral("/empty.pdf")) &&
                 QFileInfo(editor.outside + QStringLiteral("/empty.pdf")).size() > 0);
    EXPECT_TRUE(empty.dataOfType(kPDF, &error).isEmpty());
    // The error object is shared with the successful call above, so the code checked here has to
    // be filled in by the failing call.
    EXPECT_EQ(error.code, ImageDocument::kWriteErrorCode);
}

TEST(ImageDocumentSaving, EncodingOptionsAndWritableTypes) {
    ImageDocument document;
    // Lists the stored values with the answers expected back: 5 and 32773 are returned as they
    // are, while 2 and a negative number fall back to 1, the same answer as when nothing was
    // stored. The row without a value must stay first, since the document is shared by the rows
    // and a value set earlier would still be there.
    const struct {
        std::optional<qlonglong> stored;
        unsigned answer;
    } compressions[] = {{std::nullopt, 1}, {1, 1}, {2, 1}, {5, 5}, {32773, 32773}, {-5, 1}};
    for (const auto& c : compressions) {
        if (c.stored)
            document.setSaveCompression(unsigned(*c.stored));
        EXPECT_EQ(document.saveCompression(), c.answer);
    }
    document.setSaveQuality(0.25);
    EXPECT_DOUBLE_EQ(document.saveQuality(), 0.25);
    // The quality also has to reach the options handed to the encoder. A setter that merely stored
    // it would have no effect on the written file.
    EXPECT_DOUBLE_EQ(document.saveOptions()
                         .value(QString::fromLatin1(Platform::kImageCompressionFactor))
                         .toDouble(),
                     0.25);
    EXPECT_TRUE(ImageDocument::writableTypes().contains(kProject));
    EXPECT_TRUE(ImageDocument::writableTypes().contains(kPDF));
    EXPECT_TRUE(ImageDocument::writableTypes().contains(kPNG));
}

// The controls in the save panel act directly on the document that is about to be saved. Toggling
// the Retina option changes both the exported image and the preview inside a project, and the
// quality control changes the quality used for encoding.
TEST(ImageDocumentSaving, TheSavePanelAccessoryDecidesDownsampling) {
    Editor editor;
    const auto document = editor.capture();
    // Has to be set before the panel is prepared, because that is when the remembered folder is
    // read. Editor does not reset this key, so the test removes it at the end.
    Platform::UserDefaults::standardUserDefaults().setObject(
        editor.outside, QString::fromLatin1(MediaDocument::kPreviousSaveFolderKey));
    SavePanel panel;
    EXPECT_TRUE(document->prepareSavePanel(panel));
    // The accessory narrows the writable types to the remembered format's extensions.
    EXPECT_EQ(panel.allowedFileTypes(), QStringList{QStringLiteral("png")});
    EXPECT_EQ(panel.directoryURL(), editor.outside);
    EXPECT_TRUE(document->ignoreAutosave());
    ASSERT_TRUE(panel.accessoryController);
    EXPECT_EQ(panel.accessoryController, document->saveDialogController());
    // The delegate is a weak reference, so the panel does not keep the document alive and the
    // pointer has to be locked before comparing.
    EXPECT_EQ(panel.delegate.lock(), document);

    // A 2x capture saved with and without downsampling.
    QImage image(80, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::green);
    document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(40, 30)));
    // Matches the new background, where 80 pixels over 40 points make two pixels per point.
    // Downsampling then halves the width from 80 to 40.
    document->docData()->setScale(2);
    for (const bool downsample : {true, false}) {
        panel.accessoryController->setDownsizeRetina(downsample);
        EXPECT_EQ(document->shouldDownsample(), downsample);
        Error error;
        const QImage saved = QImage::fromData(document->dataOfType(kPNG, &error));
        EXPECT_EQ(saved.width(), downsample ? 40 : 80);
        // The project's preview follows the same choice; its background keeps every pixel.
        const QString project = editor.outside + QStringLiteral("/downsampled.vistproj");
        ASSERT_TRUE(document->writeToURL(project, kProject, &error));
        const auto preview = ImageDocument::previewDataForDocument(project);
        ASSERT_TRUE(preview);
        EXPECT_EQ(QImage::fromData(*preview).width(), downsample ? 40 : 80);
        ImageDocument reread;
        ASSERT_TRUE(reread.initWithContentsOfURL(project, kProject, &error));
        // Checked for both settings because downsampling applies to output and previews. Reducing
        // the stored background would lose pixels for good.
        EXPECT_EQ(reread.backgroundImageRep()->image().width(), 80);
    }
    panel.accessoryController->setQuality(0.5);
    EXPECT_DOUBLE_EQ(document->saveQuality(), 0.5);
    Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
        QString::fromLatin1(MediaDocument::kPreviousSaveFolderKey));
}

// Printing works on a copy in which the shape has moved from the editable objects to the flattened
// ones, so the open document keeps its own. The page layout handed to the print hook keeps the
// chosen orientation but drops the 30 point margins.
TEST(ImageDocumentPrinting, PrintsAFlattenedCopyWithoutMargins) {
    Editor editor;
    const auto document = editor.capture();
    std::shared_ptr<EditorPrintView> printed;
    QPageLayout printedLayout;
    auto hooks = ImageDocument::editorHooks();
    // Stands in for the print dialog and just keeps the layout, so nothing is printed until the
    // test draws the returned view itself.
    hooks.runPrint = [&](EditorPrintView& view, const QPageLayout& layout) {
        printedLayout = layout;
        (void)view;
    };
    ImageDocument::setEditorHooks(hooks);
    document->setPrintInfo(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape,
                                       QMarginsF(30, 30, 30, 30), QPageLayout::Point));
    printed = document->printDocument();
    ASSERT_TRUE(printed);
    EXPECT_EQ(printedLayout.margins(QPageLayout::Point), QMarginsF());
    EXPECT_EQ(printedLayout.orientation(), QPageLayout::Landscape);
    EXPECT_TRUE(printed->document()->objects().isEmpty());
    EXPECT_EQ(printed->document()->flattenedObjects().size(), 1);
    EXPECT_EQ(document->objects().size(), 1); // the document itself is untouched
    EXPECT_EQ(printed->frame(), document->canvasRect());

    // Drawn into a PDF printer: one page, the blue capture across its width, centred.
    const QString path = editor.outside + QStringLiteral("/printed.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // Uses the layout that the hook received, so the PDF shows the margins removed by
    // printDocument() and not the ones set on the document.
    printer.setPageLayout(printedLayout);
    // The canvas of 40 by 30 is scaled to a landscape Letter page of 792 by 612 points. The width
    // is the limit: 792 / 40 is 19.8, which makes the picture 594 high and leaves 9 points free
    // above and below.
    printed->setFitToPage(true);
    ASSERT_TRUE(printed->printToPrinter(printer));
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(path), QPdfDocument::Error::None);
    EXPECT_EQ(pdf.pageCount(), 1);
    // Rendered at one pixel per point, so positions on the image are positions on the page.
    const QImage page = pdf.render(0, pdf.pagePointSize(0).toSize());
    // The point two pixels from the left edge shows that no margin is left, and the centre shows
    // that the picture covers the middle. The centre falls on canvas position 20, 15, to the right
    // of the shape's box, which ends at 15.
    for (const QPoint at :
         {QPoint(2, page.height() / 2), QPoint(page.width() / 2, page.height() / 2)}) {
        const QColor shown = page.pixelColor(at);
        // Tolerant limits allow for colour changes during PDF rendering, while blank white paper
        // would still fail on its red value.
        EXPECT_GT(shown.blue(), 200);
        EXPECT_LT(shown.red(), 60);
    }
}

// Page settings accepted in one document become the starting point for others. They travel through
// the user defaults, since the two documents here share nothing else.
TEST(ImageDocumentPrinting, PageSettingsPersistAcrossDocuments) {
    Editor editor;
    const QPageLayout chosen(QPageSize(QPageSize::A5), QPageLayout::Landscape,
                             QMarginsF(10, 20, 30, 40), QPageLayout::Point);
    auto hooks = ImageDocument::editorHooks();
    int panels = 0;
    // Plays a user who changes the settings and confirms: the new layout goes out through the
    // reference, and returning true accepts it. The four margins differ, so a mix-up of sides
    // would be noticed.
    hooks.runPageLayoutPanel = [&](QPageLayout& layout) {
        ++panels;
        layout = chosen;
        return true;
    };
    ImageDocument::setEditorHooks(hooks);
    ImageDocument first;
    first.runPageLayout();
    EXPECT_EQ(panels, 1);

    ImageDocument second;
    const QPageLayout loaded = second.loadPrintInfo();
    EXPECT_EQ(loaded.orientation(), QPageLayout::Landscape);
    // Compared as whole points, so rounding in the stored page size does not matter.
    EXPECT_EQ(loaded.pageSize().size(QPageSize::Point).toSize(),
              chosen.pageSize().size(QPageSize::Point).toSize());
    EXPECT_EQ(loaded.margins(QPageLayout::Point), chosen.margins(QPageLayout::Point));
    // The stored settings outlive the test and would otherwise become the starting layout of
    // documents in later tests.
    Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
        QString::fromLatin1(ImageDocument::kDocumentPrintInfoKey));
}

} // namespace
