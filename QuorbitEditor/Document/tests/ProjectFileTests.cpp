#include "Platform/Image/ImageCodecs.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/tests/DocumentTestSupport.h"
#include "QuorbitEditor/Document/tests/HandArchive.h"
#include "TestSupport/TestSupport.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kProject = QString::fromLatin1(DocumentFileTypes::kProjectType);
const QString kCorrupted = QString::fromLatin1(ImageDocument::kCorruptedDocumentText);

QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage solid(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// What a fixture holds besides the canvas, the bitmap and one rectangle object.
struct Fixture {
    std::optional<double> version = 2.3;
    QByteArray preview;
    // A class the graphics list names besides the rectangle.
    QString extraClass;
    // Edits of the root dictionary's references before it is written.
    std::function<void(HandArchive&, QVariantMap&)> edit;
};

// A project file as the published format lays it out: a 400 × 300 canvas at scale 2 with a
// 200 × 150 point background of 400 × 300 pixels at (10, 20), a red canvas colour and one
// rectangle with a blue outline.
QByteArray projectFile(const Fixture& fixture = {}) {
    HandArchive a;
    HandArchive colourArchive;
    const QByteArray canvasColour = colourArchive.finish(colourArchive.rgbColor(1, 0, 0, 1));

    const QVariant points = a.array(
        {a.string(QStringLiteral("{50, 60}")), a.string(QStringLiteral("{150, 110}"))}, false);
    QVariantList graphics{
        a.object(QStringLiteral("RegularPolygonGraphic"),
                 {{QStringLiteral("_points"), points},
                  {QStringLiteral("_degreesOfRotation"), 0.0},
                  {QStringLiteral("_strokeWidth"), 3.0},
                  {QStringLiteral("_opacity"), 1.0},
                  {QStringLiteral("_color"), a.rgbColor(0, 0, 1, 1)},
                  {QStringLiteral("objectGUID"), a.string(QStringLiteral("rect-1"))},
                  {QStringLiteral("_toolTypeString"), a.string(QStringLiteral("Shape"))},
                  {QStringLiteral("_polygonStyle"), 0},
                  {QStringLiteral("_controlPoint"), a.string(QStringLiteral("{0, 0}"))}},
                 {QStringLiteral("ShapeGraphic"), QStringLiteral("ResizableKnobControl")})};
    if (!fixture.extraClass.isEmpty())
        graphics.append(a.object(fixture.extraClass, {{QStringLiteral("anything"), 1}}));

    QVariantMap root{
        {QStringLiteral("imageRepData"), a.add(pngOf(solid(400, 300, qRgb(0, 200, 0))))},
        {QStringLiteral("position"), a.string(QStringLiteral("{10, 20}"))},
        {QStringLiteral("backgroundSize"), a.string(QStringLiteral("{200, 150}"))},
        {QStringLiteral("size"), a.string(QStringLiteral("{400, 300}"))},
        {QStringLiteral("scale"), a.add(2.0)},
        {QStringLiteral("backgroundColor"), a.add(canvasColour)},
        {QStringLiteral("lastModifiedByVistrelVersion"), a.string(QStringLiteral("2019.1.8"))},
        {QStringLiteral("graphics"), a.array(graphics)},
        {QStringLiteral("flatGraphics"), a.array({})},
        {QStringLiteral("stepNext"), a.string(QStringLiteral("7"))},
    };
    if (fixture.version)
        root.insert(QStringLiteral("version"), a.add(*fixture.version));
    if (!fixture.preview.isEmpty())
        root.insert(QStringLiteral("previewImageData"), a.add(fixture.preview));
    if (fixture.edit)
        fixture.edit(a, root);
    return a.finish(a.dictionary(root));
}

std::shared_ptr<ImageDocument> read(const QByteArray& data, Platform::Error* error,
                                    const QString& type = kProject) {
    registerDocumentTestClasses();
    auto document = std::make_shared<ImageDocument>();
    if (!document->readFromData(data, type, error))
        return nullptr;
    return document;
}

void expectCorrupted(const Platform::Error& error) {
    EXPECT_EQ(error.domain, QString::fromLatin1(Platform::kGeneralErrorDomain));
    EXPECT_EQ(error.code, 256);
    EXPECT_EQ(error.recoverySuggestion, kCorrupted);
}

TEST(ProjectFile, HandBuiltFileLoadsCanvasScaleObjectsAndColours) {
    Platform::Error error;
    const auto document = read(projectFile(), &error);
    ASSERT_TRUE(document) << error.description().toStdString();
    const auto& data = *document->docData();
    EXPECT_EQ(data.canvasSize(), QSizeF(400, 300));
    EXPECT_EQ(data.scale(), 2.0);
    EXPECT_EQ(data.backgroundPosition(), QPointF(10, 20));
    EXPECT_EQ(data.backgroundSize(), QSizeF(200, 150));
    ASSERT_TRUE(data.backgroundImageRep());
    EXPECT_EQ(data.backgroundImageRep()->image().pixel(5, 5), qRgb(0, 200, 0));
    EXPECT_EQ(data.backgroundColor(), Platform::Color::rgb(1, 0, 0, 1));
    EXPECT_EQ(data.stepToolNextInc(), QStringLiteral("7"));

    ASSERT_EQ(document->objects().size(), 1);
    const auto rect = std::dynamic_pointer_cast<RegularPolygonGraphic>(document->objects().first());
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->guid(), QStringLiteral("rect-1"));
    EXPECT_EQ(rect->points(), (QList<QPointF>{{50, 60}, {150, 110}}));
    EXPECT_EQ(rect->strokeWidth(), 3.0f);
    EXPECT_EQ(rect->strokeColor(), Platform::Color::rgb(0, 0, 1, 1));
    // Loaded objects are known by their identifiers and observed.
    EXPECT_EQ(document->guidToTextObjectMap().value(QStringLiteral("rect-1")), rect);
    EXPECT_GT(rect->observationCount(), 0);
}

TEST(ProjectFile, VersionsUpToTheCurrentOneLoad) {
    for (const std::optional<double> version :
         {std::optional<double>(), std::optional(2.3), std::optional(1.0)}) {
        Fixture fixture;
        fixture.version = version;
        Platform::Error error;
        EXPECT_TRUE(read(projectFile(fixture), &error)) << error.description().toStdString();
    }
}

TEST(ProjectFile, DamagedNewerAndForeignFilesFailWithTheCorruptedError) {
    const QByteArray good = projectFile();
    Fixture newer;
    newer.version = 2.4;
    Fixture foreign;
    foreign.extraClass = QStringLiteral("NSTask");
    Fixture nestedForeign;
    // A class outside the set deep inside an object, where a placeholder would hide it.
    nestedForeign.edit = [](HandArchive& a, QVariantMap& root) {
        root.insert(
            QStringLiteral("backgroundShadow"),
            a.object(QStringLiteral("NSShadow"), {{QStringLiteral("NSShadowColor"),
                                                   a.object(QStringLiteral("WebArchive"), {})}}));
    };
    Fixture wordVersion;
    wordVersion.edit = [](HandArchive& a, QVariantMap& root) {
        root.insert(QStringLiteral("version"), a.string(QStringLiteral("newest")));
    };
    const struct {
        const char* name;
        QByteArray data;
        QString type;
    } cases[] = {
        {"version 2.4", projectFile(newer), kProject},
        {"truncated", good.left(good.size() / 2), kProject},
        {"cut before the trailer", good.left(good.size() - 8), kProject},
        {"class outside the allowed set", projectFile(foreign), kProject},
        {"nested class outside the set", projectFile(nestedForeign), kProject},
        {"version that is no number", projectFile(wordVersion), kProject},
        {"not an archive", QByteArray("hello, world"), kProject},
        {"empty", QByteArray(), kProject},
        {"older project identifier", good, QString::fromLatin1(ImageDocument::kLegacyProjectType)},
        {"unsupported type", good, QStringLiteral("public.plain-text")},
        {"image that does not decode", QByteArray("\x89PNG\r\n\x1a\nbroken"),
         QStringLiteral("public.png")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::Error error;
        EXPECT_FALSE(read(c.data, &error, c.type));
        expectCorrupted(error);
    }
}

// What the platform's own writer puts in project files, besides what the system writes.
TEST(ProjectFile, FilesOfThePlatformsWriterLoad) {
    // A colour in the component form, as newer writers store text and shadow colours.
    Fixture componentColour;
    componentColour.edit = [](HandArchive& a, QVariantMap& root) {
        const QVariant space =
            a.object(QStringLiteral("NSColorSpace"), {{QStringLiteral("NSID"), 7}});
        const QVariant colour =
            a.object(QStringLiteral("NSColor"),
                     {{QStringLiteral("NSColorSpace"), 1},
                      {QStringLiteral("NSRGB"), QByteArray("1 1 1\0", 6)},
                      {QStringLiteral("NSComponents"), QByteArray("0.25 0.5 0.75 0.5\0", 18)},
                      {QStringLiteral("NSCustomColorSpace"), space}});
        root.insert(
            QStringLiteral("backgroundShadow"),
            a.object(QStringLiteral("NSShadow"), {{QStringLiteral("NSShadowHoriz"), 2.0},
                                                  {QStringLiteral("NSShadowVert"), -2.0},
                                                  {QStringLiteral("NSShadowColor"), colour}}));
    };
    Platform::Error error;
    auto document = read(projectFile(componentColour), &error);
    ASSERT_TRUE(document) << error.description().toStdString();
    ASSERT_TRUE(document->docData()->shadow());
    EXPECT_EQ(document->docData()->shadow()->color(), Platform::Color::rgb(0.25, 0.5, 0.75, 0.5));

    // An archived bitmap with its TIFF data and no size: its pixels at the file's resolution.
    QImage pixels = solid(400, 300, qRgb(0, 0, 200));
    const QByteArray tiff = Platform::ImageCodecs::write(Platform::Bitmap(pixels, QSizeF(200, 150)),
                                                         Platform::BitmapFileType::TIFF);
    Fixture sizelessBitmap;
    sizelessBitmap.edit = [&tiff](HandArchive& a, QVariantMap& root) {
        root.remove(QStringLiteral("imageRepData"));
        root.insert(QStringLiteral("imageRep"),
                    a.object(QStringLiteral("NSBitmapImageRep"),
                             {{QStringLiteral("NSTIFFRepresentation"), a.add(tiff)}},
                             {QStringLiteral("NSImageRep")}));
    };
    document = read(projectFile(sizelessBitmap), &error);
    ASSERT_TRUE(document) << error.description().toStdString();
    ASSERT_TRUE(document->docData()->backgroundImageRep());
    EXPECT_EQ(document->docData()->backgroundImageRep()->size(), QSizeF(200, 150));
    EXPECT_EQ(document->docData()->backgroundImageRep()->image().pixel(5, 5), qRgb(0, 0, 200));

    // A root without sizes or position: zero, as every missing string.
    Fixture noSizes;
    noSizes.edit = [](HandArchive&, QVariantMap& root) {
        for (const char* name : {"size", "backgroundSize", "position"})
            root.remove(QString::fromLatin1(name));
    };
    document = read(projectFile(noSizes), &error);
    ASSERT_TRUE(document) << error.description().toStdString();
    EXPECT_EQ(document->docData()->canvasSize(), QSizeF(0, 0));
    EXPECT_EQ(document->docData()->backgroundSize(), QSizeF(0, 0));
    EXPECT_EQ(document->docData()->backgroundPosition(), QPointF(0, 0));
}

TEST(ProjectFile, ARefusedProjectNamesItsCauseInTheLog) {
    Fixture foreign;
    foreign.extraClass = QStringLiteral("NSTask");
    Fixture newer;
    newer.version = 2.4;
    Fixture badSize;
    badSize.edit = [](HandArchive& a, QVariantMap& root) {
        root.remove(QStringLiteral("imageRepData"));
        root.insert(QStringLiteral("imageRep"),
                    a.object(QStringLiteral("NSBitmapImageRep"),
                             {{QStringLiteral("NSTIFFRepresentation"),
                               a.add(pngOf(solid(4, 4, qRgb(1, 2, 3))))},
                              {QStringLiteral("NSSize"), a.string(QStringLiteral("wide"))}},
                             {QStringLiteral("NSImageRep")}));
    };
    const struct {
        const char* name;
        QByteArray data;
        const char* cause;
    } cases[] = {
        {"class outside the allowed set", projectFile(foreign), "NSTask"},
        {"newer version", projectFile(newer), "\"version\""},
        {"bitmap size that is no size", projectFile(badSize), "\"NSSize\""},
        {"not an archive", QByteArray("hello"), "not"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::LogCapture log;
        Platform::Error error;
        EXPECT_FALSE(read(c.data, &error));
        expectCorrupted(error); // the alert keeps its texts
        ASSERT_EQ(log.messages().size(), 1) << log.messages().join('\n').toStdString();
        EXPECT_TRUE(
            log.messages().first().startsWith(QStringLiteral("The project data was refused: ")))
            << log.messages().first().toStdString();
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.cause)))
            << log.messages().first().toStdString();
    }
}

TEST(ProjectFile, WrittenProjectReadsBackWithAFreshPreview) {
    registerDocumentTestClasses();
    Platform::Error error;
    const auto original = read(projectFile(), &error);
    ASSERT_TRUE(original);
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file(QStringLiteral("shot.vistproj"));
    ASSERT_TRUE(original->writeToURL(path, kProject, &error)) << error.description().toStdString();

    auto copy = std::make_shared<ImageDocument>();
    ASSERT_TRUE(copy->initWithContentsOfURL(path, kProject, &error));
    EXPECT_EQ(copy->fileType(), kProject);
    EXPECT_EQ(copy->docData()->canvasSize(), QSizeF(400, 300));
    EXPECT_EQ(copy->objects().size(), 1);
    EXPECT_FALSE(copy->isDocumentEdited());

    // The preview is the rendered canvas: red canvas colour around the green background.
    const auto preview = ImageDocument::previewDataForDocument(path);
    ASSERT_TRUE(preview);
    const auto decoded = Platform::ImageCodecs::read(*preview);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->bitmap.image().size(), QSize(800, 600));
    EXPECT_EQ(QColor(decoded->bitmap.image().pixel(2, 2)), QColor(255, 0, 0));
}

TEST(ProjectFile, ThePreviewIsReadAndExportedWithoutRendering) {
    // A stored preview that rendering the document would never give: blue, 30 × 20.
    Fixture fixture;
    fixture.preview = pngOf(solid(30, 20, qRgb(0, 0, 255)));
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file(QStringLiteral("stored.vistproj"));
    TestSupport::writeFile(path, projectFile(fixture));
    registerDocumentTestClasses();

    EXPECT_EQ(ImageDocument::previewDataForDocument(path), fixture.preview);
    EXPECT_EQ(ImageDocument::exportDataForVistprojAtUrl(path, QStringLiteral("public.png")),
              fixture.preview);
    for (const char* type : {"public.jpeg", "public.tiff", "com.microsoft.bmp"}) {
        SCOPED_TRACE(type);
        const QByteArray exported =
            ImageDocument::exportDataForVistprojAtUrl(path, QLatin1String(type));
        const auto decoded = Platform::ImageCodecs::read(exported);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->properties.typeIdentifier, QLatin1String(type));
        EXPECT_EQ(decoded->bitmap.image().size(), QSize(30, 20));
        const QColor pixel(decoded->bitmap.image().pixel(10, 10));
        EXPECT_LT(pixel.red(), 8);
        EXPECT_GT(pixel.blue(), 247);
    }

    // No preview, no file, or not a project: nothing, and no crash.
    const QString bare = folder.file(QStringLiteral("bare.vistproj"));
    TestSupport::writeFile(bare, projectFile());
    const QString png = folder.file(QStringLiteral("picture.png"));
    TestSupport::writeFile(png, pngOf(solid(4, 4, qRgb(1, 2, 3))));
    for (const QString& other : {bare, png, folder.file(QStringLiteral("gone.vistproj"))}) {
        EXPECT_FALSE(ImageDocument::previewDataForDocument(other));
        EXPECT_TRUE(ImageDocument::exportDataForVistprojAtUrl(other, QStringLiteral("public.jpeg"))
                        .isEmpty());
    }
}

TEST(ProjectFile, ImageFilesOpenAtOnePixelPerPoint) {
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file(QStringLiteral("photo.png"));
    QImage image = solid(64, 32, qRgb(9, 9, 9));
    image.setDotsPerMeterX(5669); // 144 dpi
    image.setDotsPerMeterY(5669);
    image.save(path, "PNG");
    registerDocumentTestClasses();
    auto document = std::make_shared<ImageDocument>();
    Platform::Error error;
    ASSERT_TRUE(document->initWithContentsOfURL(path, QStringLiteral("public.png"), &error));
    EXPECT_EQ(document->scale(), 1.0);
    EXPECT_EQ(document->canvasSize(), QSizeF(64, 32));
    EXPECT_EQ(document->fileType(), QStringLiteral("public.png"));
}

TEST(ProjectFile, WritingGivesMinusFourWhenNothingCanBeEncoded) {
    registerDocumentTestClasses();
    auto document = std::make_shared<ImageDocument>();
    document->setCanvasSize({0, 0});
    Platform::Error error;
    // An empty canvas renders nothing to encode as PNG.
    EXPECT_TRUE(document->dataOfType(QStringLiteral("public.png"), &error).isEmpty());
    EXPECT_EQ(error.domain, QString::fromLatin1(Platform::kGeneralErrorDomain));
    EXPECT_EQ(error.code, -4);
    EXPECT_TRUE(error.userInfo.isEmpty());

    TestSupport::TemporaryFolder folder;
    const QString path = folder.file(QStringLiteral("kept.png"));
    TestSupport::writeFile(path, QByteArray("the good file"));
    EXPECT_FALSE(document->writeToURL(path, QStringLiteral("public.png"), &error));
    EXPECT_EQ(TestSupport::readFile(path), QByteArray("the good file"));
}

TEST(ProjectFile, SnapshotEncodesLaterWithoutLaterEdits) {
    Platform::Error error;
    const auto document = read(projectFile(), &error);
    ASSERT_TRUE(document);
    const auto encoder = document->snapshotOfType(kProject, &error);
    ASSERT_TRUE(encoder);
    // Edits after the snapshot do not reach what it writes.
    auto rect = std::static_pointer_cast<ShapeGraphic>(document->objects().first());
    rect->setStrokeWidth(9);
    document->removeObject(rect);
    document->setCanvasSize({10, 10});
    const QByteArray data = encoder(&error);
    const auto reread = read(data, &error);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->canvasSize(), QSizeF(400, 300));
    ASSERT_EQ(reread->objects().size(), 1);
    EXPECT_EQ(std::static_pointer_cast<ShapeGraphic>(reread->objects().first())->strokeWidth(),
              3.0f);
}

TEST(DocumentArchive, WholeDocumentRoundTripsAndOlderArchivesRead) {
    Platform::Error error;
    const auto document = read(projectFile(), &error);
    ASSERT_TRUE(document);
    const QByteArray archive = document->documentArchive(&error);
    ASSERT_FALSE(archive.isEmpty()) << error.description().toStdString();
    const auto copy = ImageDocument::documentFromArchive(archive, &error);
    ASSERT_TRUE(copy) << error.description().toStdString();
    EXPECT_EQ(copy->canvasSize(), QSizeF(400, 300));
    EXPECT_EQ(copy->scale(), 2.0);
    ASSERT_EQ(copy->objects().size(), 1);
    EXPECT_EQ(std::static_pointer_cast<ShapeGraphic>(copy->objects().first())->guid(),
              QStringLiteral("rect-1"));

    // An older archive: no data dictionary, the canvas and counters under their old keys.
    HandArchive a;
    const QVariant old = a.object(
        QStringLiteral("ImageDocument"),
        {{QStringLiteral("editorDocumentVersion"), 2.3},
         {QStringLiteral("canvasSize"), a.string(QStringLiteral("{120, 80}"))},
         {QStringLiteral("dataBackgroundImageRep"), a.add(pngOf(solid(12, 8, qRgb(1, 1, 1))))},
         {QStringLiteral("bgSize"), a.string(QStringLiteral("{12, 8}"))},
         {QStringLiteral("graphics"), a.array({})},
         {QStringLiteral("flatGraphics"), a.array({})},
         {QStringLiteral("stepIncNext"), a.string(QStringLiteral("C"))},
         {QStringLiteral("stepIncNextNumber"), a.string(QStringLiteral("3"))},
         {QStringLiteral("stepIncNextLower"), a.string(QStringLiteral("c"))},
         {QStringLiteral("stepIncNextUpper"), a.string(QStringLiteral("C"))}});
    const auto older = ImageDocument::documentFromArchive(a.finish(old), &error);
    ASSERT_TRUE(older) << error.description().toStdString();
    EXPECT_EQ(older->canvasSize(), QSizeF(120, 80));
    EXPECT_EQ(older->docData()->backgroundSize(), QSizeF(12, 8));
    EXPECT_EQ(older->docData()->stepToolNextIncNumber(), QStringLiteral("3"));
    EXPECT_EQ(older->docData()->stepToolNextIncUpper(), QStringLiteral("C"));

    // The pasteboard's archive is read with the same allowed set as files.
    HandArchive hostile;
    const QVariant bad =
        hostile.object(QStringLiteral("ImageDocument"),
                       {{QStringLiteral("graphics"),
                         hostile.array({hostile.object(QStringLiteral("NSTask"), {})})}});
    EXPECT_FALSE(ImageDocument::documentFromArchive(hostile.finish(bad), &error));
    expectCorrupted(error);
}

} // namespace
