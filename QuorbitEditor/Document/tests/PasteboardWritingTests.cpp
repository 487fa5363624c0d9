#include "QuorbitEditor/Document/PasteboardManager.h"
#include "QuorbitEditor/Document/SubDocPasteboardProvider.h"
#include "QuorbitEditor/Document/WholeDocPasteboardProvider.h"
#include "QuorbitEditor/Document/tests/DocumentTestSupport.h"
#include "QuorbitEditor/Document/tests/PasteboardTestSupport.h"

#include "Common/CaptureInfo/VistrelImageCapture.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/MemoryPasteboard.h"
#include "Platform/Image/ImageCodecs.h"
#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

void installPasteboardTestFactory() {
    registerDocumentTestClasses();
    static const bool done = [] {
        ImageGraphic::registerArchiveClass();
        return true;
    }();
    (void)done;
}

std::shared_ptr<SelectionGraphic> selectionArea(const QRectF& rect, quint32 shape) {
    auto area = std::make_shared<SelectionGraphic>();
    area->setSelectionShape(shape);
    area->setPoints({rect.topLeft(), rect.bottomRight()});
    area->fixOrderOfFirstTwoPoints();
    area->setSrcRect(area->boundingBox());
    area->setSrcPath(area->pathForRect(area->srcRect()));
    return area;
}

namespace {

// A 100 × 100 capture, all red, with one rectangle object.
std::shared_ptr<ImageDocument> redCapture() {
    auto document = std::make_shared<ImageDocument>();
    QImage pixels(100, 100, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::red);
    document->setBackgroundImageRep(Platform::Bitmap(pixels));
    document->setCanvasSize({100, 100});
    return document;
}

std::shared_ptr<RegularPolygonGraphic> rectangle(const QRectF& rect) {
    auto shape = std::make_shared<RegularPolygonGraphic>();
    shape->updatePointsForRect(rect);
    return shape;
}

// The pixel of a bitmap covering `bounds` (y-up canvas points, one pixel per point) at a
// canvas point.
QColor pixelAt(const QImage& image, const QRectF& bounds, const QPointF& point) {
    return image.pixelColor(int(point.x() - bounds.left()), int(bounds.bottom() - point.y()));
}

class PasteboardWritingTest : public ::testing::Test {
protected:
    void SetUp() override {
        installPasteboardTestFactory();
        PasteboardManager::setCopiedNoticeHandler(
            [this](const QString& title, const QString& message) {
                notices << title + QLatin1String(" / ") + message;
            });
    }
    void TearDown() override { PasteboardManager::setCopiedNoticeHandler({}); }

    Platform::MemoryPasteboard pasteboard;
    QStringList notices;
};

TEST_F(PasteboardWritingTest, CopyTable) {
    auto document = redCapture();
    auto object = rectangle({20.3, 20.6, 30, 10});
    document->addObject(object);

    struct Case {
        const char* name;
        QList<Platform::ObjectRef> selection; // empty: the whole document
        QSizeF canvas;
        bool background;
        int objects;
    };
    const auto areaA = selectionArea(QRectF(10, 10, 40, 40));
    const auto areaB = selectionArea(QRectF(30, 30, 40, 40));
    const QRectF dirty = object->dirtyRect();
    const QSizeF rounded(std::ceil(dirty.right()) - std::floor(dirty.left()),
                         std::ceil(dirty.bottom()) - std::floor(dirty.top()));
    const Case cases[] = {
        {"nothing selected", {}, {100, 100}, true, 1},
        {"two overlapping areas", {areaA, areaB}, {60, 60}, true, 0},
        {"objects only", {object}, rounded, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notices.clear();
        std::shared_ptr<ImageDocument> copied;
        if (c.selection.isEmpty()) {
            auto provider =
                PasteboardManager::sharedPasteboardManager().registerDocument(document, pasteboard);
            EXPECT_EQ(notices, QStringList{"Capture Copied / Your content is ready to be pasted."});
        } else {
            auto provider = PasteboardManager::sharedPasteboardManager().registerSelection(
                c.selection, document, pasteboard);
            EXPECT_TRUE(notices.isEmpty());
        }
        // Both types are on the pasteboard with their data, in this order.
        ASSERT_EQ(pasteboard.types(), (QStringList{"application/x-vistrel-document", "image/png"}));
        const auto archive = pasteboard.data(PasteboardManager::documentType());
        const auto png = pasteboard.data(QStringLiteral("image/png"));
        ASSERT_TRUE(archive && png);
        copied = ImageDocument::documentFromArchive(*archive);
        ASSERT_TRUE(copied);
        EXPECT_EQ(copied->canvasSize(), c.canvas);
        EXPECT_EQ(copied->backgroundImageRep().has_value(), c.background);
        EXPECT_EQ(copied->objects().size(), c.objects);
        const auto decoded = Platform::ImageCodecs::read(*png);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->bitmap.image().size(), c.canvas.toSize());
    }
}

TEST_F(PasteboardWritingTest, ACaptureIsCopiedAsAWholeDocument) {
    QImage pixels(24, 16, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::red);
    const auto capture = VistrelImageCapture::createWithBitmap(Platform::Bitmap(pixels));
    ASSERT_TRUE(
        PasteboardManager::sharedPasteboardManager().registerCaptureInfo(*capture, &pasteboard));
    EXPECT_EQ(notices.size(), 1);
    const auto archive = pasteboard.data(PasteboardManager::documentType());
    ASSERT_TRUE(archive);
    const auto copied = ImageDocument::documentFromArchive(*archive);
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->canvasSize(), QSizeF(24, 16));
}

TEST_F(PasteboardWritingTest, OverlappingAreasShowOnlyTheirUnion) {
    auto document = redCapture();
    const QList<Platform::ObjectRef> areas{selectionArea(QRectF(10, 10, 40, 40)),
                                           selectionArea(QRectF(30, 30, 40, 40))};
    auto provider = SubDocPasteboardProvider::providerForDocument(document, areas, false);
    ASSERT_TRUE(provider->subDoc()->backgroundImageRep());
    const QImage background = provider->subDoc()->backgroundImageRep()->image();
    const QRectF bounds(10, 10, 60, 60);
    EXPECT_EQ(pixelAt(background, bounds, {15, 15}), QColor(Qt::red)); // in the first only
    EXPECT_EQ(pixelAt(background, bounds, {65, 65}), QColor(Qt::red)); // in the second only
    EXPECT_EQ(pixelAt(background, bounds, {40, 40}), QColor(Qt::red)); // in both
    EXPECT_EQ(pixelAt(background, bounds, {15, 65}).alpha(), 0);       // in neither
    EXPECT_EQ(pixelAt(background, bounds, {65, 15}).alpha(), 0);

    // An elliptical area keeps its own shape, not its box.
    auto oval = SubDocPasteboardProvider::providerForDocument(
        document, {selectionArea({10, 10, 40, 40}, SelectionGraphic::EllipseShape)}, false);
    ASSERT_TRUE(oval->subDoc()->backgroundImageRep());
    const QImage ovalPixels = oval->subDoc()->backgroundImageRep()->image();
    const QRectF box(10, 10, 40, 40);
    EXPECT_EQ(oval->subDoc()->canvasSize(), QSizeF(40, 40));
    EXPECT_EQ(pixelAt(ovalPixels, box, {30, 30}), QColor(Qt::red));
    EXPECT_EQ(pixelAt(ovalPixels, box, {11, 11}).alpha(), 0);
}

TEST_F(PasteboardWritingTest, CopiedObjectsStartAtTheOriginOfTheirRoundedBox) {
    auto document = redCapture();
    auto first = rectangle({20.3, 20.6, 30, 10});
    auto second = rectangle({60, 70, 10, 10});
    const QList<Platform::ObjectRef> selection{first, second};
    const QRectF together = first->dirtyRect().united(second->dirtyRect());
    auto provider = SubDocPasteboardProvider::providerForDocument(document, selection, false);
    const auto& sub = provider->subDoc();
    ASSERT_EQ(sub->objects().size(), 2);
    const auto copy = std::dynamic_pointer_cast<ShapeGraphic>(sub->objects().first());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), first.get());
    // The box starts at whole points below the objects, so the copy lies within one point of
    // the origin.
    EXPECT_GE(copy->dirtyRect().left(), 0);
    EXPECT_LT(copy->dirtyRect().left(), 1);
    EXPECT_GE(copy->dirtyRect().top(), 0);
    EXPECT_LT(copy->dirtyRect().top(), 1);
    EXPECT_EQ(sub->canvasSize().width(), std::ceil(sub->canvasSize().width()));
    EXPECT_GE(sub->canvasSize().width(), together.width());
    EXPECT_LT(sub->canvasSize().width(), together.width() + 2);
    // The originals stay where they were.
    EXPECT_EQ(first->dirtyRect().left(), together.left());

    // The objects type is answered when asked, though never declared for a selection.
    const QByteArray objects = provider->dataForQuorbitPboardType();
    const auto back = PasteboardManager::objectsFromArchive(objects);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size(), 2);
}

TEST_F(PasteboardWritingTest, ObjectsArchiveRefusesClassesOutsideTheAnnotations) {
    // A list holding a document names a class that is no annotation object.
    auto document = redCapture();
    EXPECT_FALSE(PasteboardManager::objectsFromArchive(
        Platform::KeyedArchiver::archivedData(QVariantList{Platform::toVariant(document)})));
    EXPECT_FALSE(PasteboardManager::objectsFromArchive(QByteArray("bplist00 damaged")));
    EXPECT_TRUE(PasteboardManager::objectsFromArchive(
        PasteboardManager::archivedObjects({rectangle({0, 0, 5, 5})})));
}

TEST_F(PasteboardWritingTest, FileNamesAndDropsNeverReplaceAUsersFile) {
    auto document = redCapture(); // no file: written as PNG
    auto provider = WholeDocPasteboardProvider::providerForDocument(document);
    pasteboard.declareTypes({QStringLiteral("text/uri-list")}, provider);
    const QStringList paths = pasteboard.fileNames();
    ASSERT_EQ(paths.size(), 1);
    EXPECT_TRUE(paths.first().endsWith(QLatin1String("Untitled.png")));
    EXPECT_TRUE(Platform::ImageCodecs::readFile(paths.first()));

    TestSupport::TemporaryFolder folder;
    QFile mine(folder.file(QStringLiteral("Untitled.png")));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("the user's own file");
    mine.close();
    EXPECT_EQ(provider->namesOfPromisedFilesDroppedAtDestination(folder.path()),
              QStringList{"Untitled (1).png"});
    QFile kept(folder.file(QStringLiteral("Untitled.png")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("the user's own file"));
    EXPECT_TRUE(Platform::ImageCodecs::readFile(folder.file(QStringLiteral("Untitled (1).png"))));
}

TEST_F(PasteboardWritingTest, TrayDragsProvideTiffAndTheDocumentOnlyWhenAsked) {
    auto document = redCapture();
    auto provider = WholeDocPasteboardProvider::providerForDocument(document);
    pasteboard.declareTypes({QStringLiteral("text/uri-list")}, provider);
    const QStringList names = pasteboard.fileNames();
    PasteboardManager::sharedPasteboardManager().registerPasteboardTypes(provider, pasteboard);
    EXPECT_EQ(pasteboard.types(),
              (QStringList{"text/uri-list", "image/tiff", "application/x-vistrel-document"}));
    EXPECT_EQ(pasteboard.fileNames(), names);
    const auto tiff = pasteboard.data(QStringLiteral("image/tiff"));
    ASSERT_TRUE(tiff);
    EXPECT_EQ(Platform::ImageCodecs::typeIdentifierOfData(*tiff), QStringLiteral("public.tiff"));
}

TEST_F(PasteboardWritingTest, OnlyThePasteAndDragPictureOfAWholeDocumentCountsAsAnOutput) {
    // Each type a receiver may ask of the provider, and what that asking counts.
    struct Case {
        QString type;
        QStringList counted;
    };
    const QStringList output{"Output Paste | Sharing", "Share Count | Engagement Metric"};
    const Case cases[] = {
        {PasteboardManager::pasteDragType(), output},
        {PasteboardManager::documentType(), {}},
        {QStringLiteral("image/tiff"), {}},
        {QStringLiteral("text/uri-list"), {}},
    };
    DataCollector& collector = DataCollector::sharedDataCollector();
    collector.setUsageDataAllowed(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        collector.clearRecordedEvents();
        auto provider = WholeDocPasteboardProvider::providerForDocument(redCapture());
        EXPECT_FALSE(provider->dataForType(c.type).isEmpty());
        QStringList counted;
        for (const DataCollector::Event& event : collector.recordedEvents())
            counted << event.key + " | " + event.category;
        EXPECT_EQ(counted, c.counted);
    }
}

} // namespace

namespace {

TEST(PasteboardClipboardTest, ACopyReachesTheSystemClipboardAndItsProviderStays) {
    installPasteboardTestFactory();
    Platform::Pasteboard& clipboard = Platform::Pasteboard::general();
    std::weak_ptr<SubDocPasteboardProvider> provider;
    {
        auto document = std::make_shared<ImageDocument>();
        QImage pixels(30, 20, QImage::Format_ARGB32_Premultiplied);
        pixels.fill(Qt::red);
        document->setBackgroundImageRep(Platform::Bitmap(pixels));
        document->setCanvasSize({30, 20});
        auto object = std::make_shared<RegularPolygonGraphic>();
        object->updatePointsForRect({2, 2, 10, 10});
        document->addObject(object);
        provider = PasteboardManager::sharedPasteboardManager().registerSelection(
            {object}, document, clipboard);
    }
    // Nobody else holds the provider; the manager keeps it while it owns the clipboard.
    EXPECT_FALSE(provider.expired());
    EXPECT_TRUE(clipboard.hasType(PasteboardManager::documentType()));
    EXPECT_FALSE(clipboard.image().isNull());
    const auto objects = provider.lock()->dataForQuorbitPboardType();
    EXPECT_TRUE(PasteboardManager::objectsFromArchive(objects));
}

} // namespace

namespace {

class PasteboardTypeChoiceTest : public ::testing::Test {
protected:
    void SetUp() override { installPasteboardTestFactory(); }
    void TearDown() override {
        Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
            QString::fromLatin1(DocumentFileTypes::kPasteDragFileTypeKey));
        VistrelSharedUserDefaults::standardUserDefaults().removeObjectForKey(
            QLatin1String(keySharedPref_DownsizeRetina));
    }
    Platform::MemoryPasteboard pasteboard;
};

TEST_F(PasteboardTypeChoiceTest, JPEGCopiesOfAClearCanvasAreWhite) {
    Platform::UserDefaults::standardUserDefaults().setObject(
        QString::fromLatin1(DocumentFileTypes::kJPEGType),
        QString::fromLatin1(DocumentFileTypes::kPasteDragFileTypeKey));
    auto document = std::make_shared<ImageDocument>();
    document->setCanvasSize({40, 40});
    auto object = std::make_shared<RegularPolygonGraphic>();
    object->updatePointsForRect({5, 5, 30, 30});
    document->addObject(object);
    auto area = selectionArea(QRectF(0, 0, 40, 40));
    PasteboardManager::sharedPasteboardManager().registerSelection({area, object}, document,
                                                                   pasteboard, false);
    ASSERT_EQ(pasteboard.types(), (QStringList{"application/x-vistrel-document", "image/jpeg"}));
    const auto jpeg = pasteboard.data(QStringLiteral("image/jpeg"));
    ASSERT_TRUE(jpeg);
    const auto decoded = Platform::ImageCodecs::read(*jpeg);
    ASSERT_TRUE(decoded);
    const QColor corner = decoded->bitmap.image().pixelColor(0, 0);
    EXPECT_GT(corner.red(), 245);
    EXPECT_GT(corner.green(), 245);
    EXPECT_GT(corner.blue(), 245);
}

TEST_F(PasteboardTypeChoiceTest, ShiftInvertsTheDownsizingOfADoubleDensityCopy) {
    auto document = std::make_shared<ImageDocument>();
    QImage pixels(60, 40, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::red);
    document->setBackgroundImageRep(Platform::Bitmap(pixels, QSizeF(30, 20)));
    document->setCanvasSize({30, 20});
    auto area = selectionArea(QRectF(0, 0, 30, 20));
    struct Case {
        bool downsize;
        bool shift;
        QSize pixels;
    };
    for (const Case& c : {Case{false, false, {60, 40}}, Case{false, true, {30, 20}},
                          Case{true, false, {30, 20}}, Case{true, true, {60, 40}}}) {
        SCOPED_TRACE(testing::Message() << "downsize " << c.downsize << " shift " << c.shift);
        VistrelSharedUserDefaults::standardUserDefaults().setBool(
            c.downsize, QLatin1String(keySharedPref_DownsizeRetina));
        PasteboardManager::sharedPasteboardManager().registerSelection({area}, document, pasteboard,
                                                                       c.shift);
        const auto png = pasteboard.data(QStringLiteral("image/png"));
        ASSERT_TRUE(png);
        const auto decoded = Platform::ImageCodecs::read(*png);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->bitmap.image().size(), c.pixels);
    }
}

} // namespace
