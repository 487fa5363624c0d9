#include "Platform/Core/FileFaults.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/TypeIdentifiers.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/tests/DocumentTestSupport.h"
#include "TestSupport/OddFiles.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <cerrno>
#include <map>

namespace {

const QString kProject = QString::fromLatin1(DocumentFileTypes::kProjectType);

// An autosave folder for the test's lifetime.
struct AutosaveFolder {
    TestSupport::TemporaryFolder root;
    QString path = root.file(QStringLiteral("Autosaved Captures.localized"));
    AutosaveFolder() {
        QDir().mkpath(path);
        MediaDocument::setAutosaveFolderProvider([p = path] { return p; });
    }
    ~AutosaveFolder() { MediaDocument::setAutosaveFolderProvider({}); }
};

TEST(MediaDocument, UnsavedDocumentsAreWrittenByTheEditorNotSavedInPlace) {
    AutosaveFolder autosave;
    registerDocumentTestClasses();
    auto document = std::make_shared<ImageDocument>();
    document->setFileURL(autosave.path + QStringLiteral("/2026-01-01_10-00-00.vistproj"));
    document->setFileType(kProject);
    document->updateChangeCount(Platform::Document::ChangeDone);
    EXPECT_TRUE(document->isUnsavedDoc());
    EXPECT_TRUE(document->isInAutosaveFolder());
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_TRUE(document->isDocumentEditedForUnsaved());
    EXPECT_TRUE(document->canSaveDocument());
    EXPECT_TRUE(document->validateUserInterfaceItem(QStringLiteral("saveDocument:")));
    EXPECT_FALSE(document->validateUserInterfaceItem(QStringLiteral("revertDocumentToSaved:")));
    EXPECT_EQ(document->trayBadgeStringForFileURL(document->fileURL()), QString());

    // The same project elsewhere is a normal document.
    document->setFileURL(autosave.root.file(QStringLiteral("Shot.vistproj")));
    EXPECT_FALSE(document->isUnsavedDoc());
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(document->trayBadgeStringForFileURL(document->fileURL()), QStringLiteral("vistproj"));
}

TEST(ImageDocument, AFailedUnsavedWriteKeepsTheChanges) {
    AutosaveFolder autosave;
    registerDocumentTestClasses();
    auto document = std::make_shared<ImageDocument>();
    document->setCanvasSize({20, 10});
    document->setFileURL(autosave.path + QStringLiteral("/2026-01-01_10-00-00.vistproj"));
    document->setFileType(kProject);
    document->updateChangeCount(Platform::Document::ChangeDone);
    {
        Platform::ScopedFileFaults faults;
        Platform::FileFaults::inject(Platform::FileOperation::Create, ENOSPC);
        TestSupport::LogCapture log;
        document->writeUnsavedFile();
        EXPECT_TRUE(document->isDocumentEditedForUnsaved());
        EXPECT_FALSE(QFileInfo::exists(document->fileURL()));
        EXPECT_EQ(log.messages().size(), 1);
    }
    document->writeUnsavedFile();
    EXPECT_FALSE(document->isDocumentEditedForUnsaved());
    EXPECT_TRUE(QFileInfo::exists(document->fileURL()));
}

TEST(ImageDocument, CopiesHaveTheirOwnObjects) {
    registerDocumentTestClasses();
    ImageDocument document;
    document.setCanvasSize({30, 20});
    auto shape = std::make_shared<ShapeGraphic>();
    shape->updatePointsForRect({1, 1, 5, 5});
    document.addObject(shape);
    document.docData()->setStepToolNextInc(QStringLiteral("9"));
    const auto copy = document.copy();
    ASSERT_EQ(copy->objects().size(), 1);
    EXPECT_NE(copy->objects().first(), shape);
    EXPECT_EQ(copy->canvasSize(), QSizeF(30, 20));
    EXPECT_EQ(copy->docData()->stepToolNextInc(), QStringLiteral("9"));
    // The copy observes its own objects: an edit there is its undo step, not ours.
    std::static_pointer_cast<ShapeGraphic>(copy->objects().first())
        ->setValue(2.0f, QStringLiteral("strokeWidth"));
    drainMainQueue();
    EXPECT_TRUE(copy->undoManager()->canUndo());
    EXPECT_FALSE(document.undoManager()->canUndo());
}

// Records Save As instead of showing a panel.
class SaveAsRecorder : public ImageDocument {
public:
    int saveAsCount = 0;
    void saveDocumentAs() override { ++saveAsCount; }
};

TEST(ImageDocument, AViewOnlyFileSaysSoAndOffersSaveAs) {
    registerDocumentTestClasses();
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file(QStringLiteral("IMG_1.heic"));
    TestSupport::writeFile(path, QByteArray("not decodable"));
    const QString png = folder.file(QStringLiteral("plain.png"));
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    picture.save(png, "PNG");

    const struct {
        int response;
        int saveAs;
    } answers[] = {{Platform::Alert::kFirstButtonReturn, 0},
                   {Platform::Alert::kThirdButtonReturn, 1}};
    for (const auto& answer : answers) {
        Platform::Alert::setTestScript([&](const Platform::Alert&) {
            return Platform::Alert::Answer{answer.response, false};
        });
        Platform::Alert::clearRecordedAlerts();
        auto document = std::make_shared<SaveAsRecorder>();
        // The notice follows a read; the HEIC here does not decode, so the notice is asked
        // for directly after giving the document its file.
        document->setFileURL(path);
        document->notifyUserIfInViewingMode();
        drainMainQueue();
        const auto shown = Platform::Alert::recordedAlerts();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.first().messageText, QStringLiteral("This file is view only."));
        EXPECT_EQ(shown.first().buttons,
                  (QStringList{QStringLiteral("OK"), QStringLiteral("Cancel"),
                               QStringLiteral("Save As...")}));
        EXPECT_EQ(document->saveAsCount, answer.saveAs);

        // A normal image file opens without a notice.
        Platform::Alert::clearRecordedAlerts();
        auto plain = std::make_shared<SaveAsRecorder>();
        Platform::Error error;
        ASSERT_TRUE(plain->initWithContentsOfURL(png, QStringLiteral("public.png"), &error));
        drainMainQueue();
        EXPECT_TRUE(Platform::Alert::recordedAlerts().isEmpty());
    }
    Platform::Alert::setTestScript({});
}

TEST(MediaDocument, HeicFilesAreShownNotSaved) {
    registerDocumentTestClasses();
    ImageDocument document;
    document.setFileURL(QStringLiteral("/pictures/IMG_1.heic"));
    document.updateChangeCount(Platform::Document::ChangeDone);
    EXPECT_TRUE(document.fileTypeIsReadOnly());
    EXPECT_TRUE(document.isInViewingMode());
    EXPECT_FALSE(document.canSaveDocument());
    EXPECT_FALSE(document.validateToolbarItem(QStringLiteral("saveDocument:")));
    EXPECT_TRUE(document.validateUserInterfaceItem(QStringLiteral("saveDocumentAs:")));
}

TEST(MediaDocument, ABurstOfChangesRendersOneThumbnailASecondAfterTheLast) {
    registerDocumentTestClasses();
    Platform::ManualClock clock;
    auto document = std::make_shared<ImageDocument>();
    document->setClock(clock);
    QImage picture(266, 160, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    document->setBackgroundImageRep(Platform::Bitmap(picture, QSizeF(266, 160)));
    document->setCanvasSize({266, 160});

    document->markThumbnailDirty();
    clock.advance(std::chrono::milliseconds(500));
    document->markThumbnailDirty();
    clock.advance(std::chrono::milliseconds(900));
    EXPECT_TRUE(document->thumbnailIsPending());
    EXPECT_TRUE(document->thumbnail().isNull());
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_FALSE(document->thumbnailIsPending());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !document->thumbnail().isNull(); }));
    EXPECT_EQ(document->thumbnail().deviceIndependentSize(), QSizeF(133, 80));
}

TEST(ImageDocument, CanvasTextNewerVersionsAndSharingType) {
    registerDocumentTestClasses();
    QImage capture(2880, 1800, QImage::Format_ARGB32);
    capture.fill(Qt::white);
    const auto made =
        ImageDocument::createDocumentFromImageRep(Platform::Bitmap(capture, QSizeF(1440, 900)));
    EXPECT_EQ(made->canvasSize(), QSizeF(1440, 900));
    EXPECT_EQ(made->scale(), 2.0);
    EXPECT_EQ(made->changeCount(), 1);
    EXPECT_EQ(made->canvasSizeAsString(), QStringLiteral("1440 x 900 @2x"));

    ImageDocument document;
    QStringList heard;
    const auto token = document.observe(
        QStringLiteral("canvasSizeAsString"), Platform::KeyValueObservingNew,
        [&](const Platform::KeyValueChange& change) { heard.append(change.newValue.toString()); });
    document.setCanvasSize({1440, 900});
    EXPECT_EQ(heard, QStringList{QStringLiteral("1440 x 900")});

    const struct {
        const char* version;
        bool newer;
    } versions[] = {{"", false}, {"2019.1.8", false}, {"2019.9", false}, {"2020.0", true}};
    for (const auto& v : versions) {
        document.docData()->setPreviouslyEditedVistrelVersion(QString::fromLatin1(v.version));
        EXPECT_EQ(document.wasEditedByNewerVersion(), v.newer) << v.version;
    }

    EXPECT_EQ(document.sharingUTIType(), DocumentFileTypes::defaultPasteDragUTType());
    document.setFileURL(QStringLiteral("/pictures/a.vistproj"));
    EXPECT_EQ(document.sharingUTIType(), DocumentFileTypes::defaultPasteDragUTType());
    document.setFileURL(QStringLiteral("/pictures/a.jpg"));
    EXPECT_EQ(document.sharingUTIType(), QStringLiteral("public.jpeg"));
}

} // namespace

// A picture file is read only as large as a picture may be, a project as large as a property
// list; what is no regular file is refused unread.
TEST(ImageDocument, APictureFileIsBoundedAsPicturesAndWhatIsNoFileIsRefusedUnread) {
    EXPECT_EQ(ImageDocument::largestFileOfType(kProject), Platform::Limits::kMaxPropertyListBytes);
    EXPECT_EQ(ImageDocument::largestFileOfType(QString::fromLatin1(DocumentFileTypes::kGIFType)),
              Platform::Limits::kMaxImageFileBytes);
    TestSupport::TemporaryFolder folder;
    for (const char* type : {DocumentFileTypes::kGIFType, DocumentFileTypes::kPNGType}) {
        SCOPED_TRACE(type);
        const QString name =
            QStringLiteral("shot.") +
            Platform::TypeIdentifiers::preferredExtension(QString::fromLatin1(type));
        TestSupport::OddFiles odd(folder.file(QString::fromLatin1(type)), name,
                                  Platform::Limits::kMaxImageFileBytes + 1);
        const std::map<QString, int> expected{{QStringLiteral("FIFO"), ENODEV},
                                              {QStringLiteral("link to /dev/zero"), ENODEV},
                                              {QStringLiteral("sparse file"), EFBIG},
                                              {QStringLiteral("folder"), EISDIR}};
        for (const auto& file : odd.files()) {
            SCOPED_TRACE(file.kind);
            ImageDocument document;
            Platform::Error error;
            EXPECT_FALSE(
                document.initWithContentsOfURL(file.path, QString::fromLatin1(type), &error));
            EXPECT_EQ(error.code, expected.at(QLatin1String(file.kind)));
        }
        EXPECT_FALSE(odd.fifoWasReleased());
    }
}
