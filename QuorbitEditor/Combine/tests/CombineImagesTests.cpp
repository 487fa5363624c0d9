/*
 * Runs the combine engine on small made-up documents and compares canvas size, object positions
 * and object order with worked-out figures, then checks how the settings are stored and what
 * replaces unreadable values. The fixture gives each test its own library folder and removes the
 * stored combine settings; the helpers build documents and collect the resulting objects by type.
 * Coordinates run upwards: the first image of a portrait layout has the larger y, and the title
 * lies 20 below the canvas height.
 */
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Bitmap.h"
#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Annotations/StepGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/Combine/CombineImages.h"
#include "QuorbitEditor/Combine/CombineImagesSettings.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentData.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// The keys the settings are stored under. A key added to CombineImagesSettings has to be added
// here too, or its value would pass from one test to the next.
const char* const kKeys[] = {
    CombineImagesSettings::kOrientationKey,  CombineImagesSettings::kFontKey,
    CombineImagesSettings::kFontColorKey,    CombineImagesSettings::kCanvasColorKey,
    CombineImagesSettings::kNumberImagesKey, CombineImagesSettings::kNumberImagesColorKey};

Platform::UserDefaults& defaults() {
    return Platform::UserDefaults::standardUserDefaults();
}

// The bitmap's size in points equals its size in pixels, so the sides given here can be compared
// directly with the layout figures.
std::shared_ptr<ImageDocument> document(int width, int height, QColor colour = Qt::blue) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return ImageDocument::createDocumentFromImageRep(
        Platform::Bitmap(image, QSizeF(width, height)));
}

// A plain object without a stroke, so that its bounding box is its rectangle.
std::shared_ptr<ShapeGraphic> shape(const QRectF& rect) {
    auto object =
        std::make_shared<ShapeGraphic>(QList<QPointF>{rect.topLeft(), rect.bottomRight()});
    object->setStrokeWidth(0);
    return object;
}

// The rectangle an object was placed on (its two points), without the stroke's allowance.
QRectF placed(const ShapeGraphic& object) {
    // Normalised because the two points may come in either order, for instance with top and bottom
    // swapped; value() gives (0, 0) for a point that is missing.
    const QList<QPointF> points = object.points();
    return QRectF(points.value(0), points.value(1)).normalized();
}

// Matches derived types as well and keeps the order of the document's objects, which lets the
// tests compare the result with a list position by position.
template <typename T> QList<std::shared_ptr<T>> objectsOf(const ImageDocument& document) {
    QList<std::shared_ptr<T>> found;
    for (const auto& object : document.objects())
        if (auto typed = std::dynamic_pointer_cast<T>(object))
            found.append(typed);
    return found;
}

// An object that is both a step and an image is left out here, so only the pictures are counted;
// stepCentres collects the steps.
QList<QPointF> imageCorners(const ImageDocument& document) {
    QList<QPointF> corners;
    for (const auto& image : objectsOf<ImageGraphic>(document))
        if (!std::dynamic_pointer_cast<StepGraphic>(image))
            corners.append(image->rotatedBoundingBox().topLeft());
    return corners;
}

QList<QPointF> stepCentres(const ImageDocument& document) {
    QList<QPointF> centres;
    for (const auto& step : objectsOf<StepGraphic>(document))
        centres.append(step->rotatedBoundingBox().center());
    return centres;
}

class CombineImagesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QuorbitDocument::registerAll(); }
    void SetUp() override {
        library = libraryParent.file(QStringLiteral("Autosaved Captures.localized"));
        // A failed ASSERT ends the set-up and the test body is not run, so a test does not go on
        // without its library.
        ASSERT_TRUE(QDir().mkpath(library));
        ASSERT_TRUE(AutoSaveDirectoryHelper::setAutoSaveDirectory(library));
        // The standard defaults are shared by the whole process, and the settings read them on
        // every use.
        for (const char* key : kKeys)
            defaults().removeObjectForKey(QString::fromLatin1(key));
        defaults().registerDefaults({});
    }

    std::shared_ptr<ImageDocument> combine(CombineImagesSettings& settings,
                                           QList<std::shared_ptr<ImageDocument>> documents) {
        CombineImages engine(std::move(documents), settings);
        auto result = engine.generateCombinedImage();
        EXPECT_TRUE(result);
        return result;
    }

    TestSupport::TemporaryFolder libraryParent;
    QString library;
};

TEST_F(CombineImagesTest, SelectionCountsFromTwoToTen) {
    // Both limits are tested from either side: 1 and 2 at the lower end, 10 and 11 at the upper.
    const std::pair<quint64, bool> cases[] = {
        {0, false}, {1, false}, {2, true}, {10, true}, {11, false}};
    for (const auto& [count, allowed] : cases)
        EXPECT_EQ(CombineImages::canCombineImagesForSelectionCount(count), allowed) << count;
}

// Two 100 × 100 documents with an empty title and no captions, in every arrangement.
TEST_F(CombineImagesTest, LaysOutTwoDocumentsAsTheTableSays) {
    struct Case {
        CombineOrientation orientation;
        bool numbered;
        QSizeF canvas;
        QList<QPointF> images;
        QList<QPointF> steps;
    };
    // With numbers in landscape, each 100-wide image takes 242, so two of them and 20 more make
    // 504, and the second image stands at 82 + 242 = 324. In portrait the canvas is 300 wide and
    // centring gives (300 - 100) / 2 = 100; the first image ends at 180 + 100 = 280, 20 below the
    // top.
    const Case cases[] = {
        {CombineOrientation::landscape,
         true,
         {504, 160},
         {{82, 40}, {324, 40}},
         {{41, 98}, {283, 98}}},
        {CombineOrientation::portrait,
         true,
         {300, 300},
         {{100, 180}, {100, 40}},
         {{41, 259}, {41, 119}}},
        // Without numbers: 20 on the left, 80 between and after; portrait centred.
        {CombineOrientation::landscape, false, {380, 160}, {{20, 40}, {200, 40}}, {}},
        {CombineOrientation::portrait, false, {300, 300}, {{100, 180}, {100, 40}}, {}},
    };
    for (const auto& c : cases) {
        // Marks a failure with its case: 11 is landscape with numbers, 10 landscape without, 1
        // portrait with numbers, 0 portrait without.
        SCOPED_TRACE(int(c.orientation) * 10 + int(c.numbered));
        CombineImagesSettings settings;
        settings.setOrientation(c.orientation);
        settings.setShouldNumberImages(c.numbered);
        // An empty title still counts as a title and adds an empty text object; leaving the
        // optional unset would add none.
        settings.title = QString();
        const auto result = combine(settings, {document(100, 100), document(100, 100)});
        EXPECT_EQ(result->canvasRect().size(), c.canvas);
        EXPECT_EQ(imageCorners(*result), c.images);
        EXPECT_EQ(stepCentres(*result), c.steps);
        // The empty title is an empty text object on (W/2, H − 20), with no band reserved.
        const auto texts = objectsOf<TextGraphic>(*result);
        ASSERT_EQ(texts.size(), 1);
        EXPECT_EQ(placed(*texts[0]).topLeft(),
                  QPointF(c.canvas.width() / 2, c.canvas.height() - 20));
        EXPECT_TRUE(texts[0]->currentText().string().isEmpty());
        // Every image object shows its source's flat picture.
        for (const auto& image : objectsOf<ImageGraphic>(*result)) {
            if (!std::dynamic_pointer_cast<StepGraphic>(image)) {
                EXPECT_EQ(image->rotatedBoundingBox().size(), QSizeF(100, 100));
            }
        }
        // Combining also writes the result to disk.
        EXPECT_TRUE(QFileInfo::exists(result->fileURL()));
    }
}

TEST_F(CombineImagesTest, PortraitWithoutTitleIsFortyWiderThanTheWidestBox) {
    CombineImagesSettings settings;
    settings.setShouldNumberImages(false);
    const auto result = combine(settings, {document(100, 60), document(160, 40)});
    // 60 + 20 and 40 + 20 for the boxes, a caption band of 20 + 20 per image and 20 more.
    EXPECT_EQ(result->canvasRect().size(), QSizeF(200, 200));
    // Both images are centred in the width of 200: (200 - 100) / 2 = 50 and (200 - 160) / 2 = 20.
    // The first spans 120 to 180 in height and the second 40 to 80, which leaves 40 between them.
    EXPECT_EQ(imageCorners(*result), (QList<QPointF>{{50, 120}, {20, 40}}));
}

TEST_F(CombineImagesTest, ObjectsTouchingTheCanvasGrowItsBoxAndTravelWithTheirImage) {
    CombineImagesSettings settings;
    settings.setOrientation(CombineOrientation::landscape);
    settings.setShouldNumberImages(false);
    auto first = document(100, 100);
    first->addObject(shape(QRectF(90, 40, 40, 20)));   // sticks out 30 on the right
    first->addObject(shape(QRectF(300, 300, 10, 10))); // wholly outside
    const auto result = combine(settings, {first, document(100, 100)});
    // The first box is 130 wide; the outside object neither grows it nor is copied.
    EXPECT_EQ(result->canvasRect().size(), QSizeF(130 + 80 + 100 + 80 + 20, 160));
    // The second image starts after the first box and the room behind it: 20 + 130 + 80 = 230.
    EXPECT_EQ(imageCorners(*result), (QList<QPointF>{{20, 40}, {230, 40}}));
    const auto copies = objectsOf<ShapeGraphic>(*result);
    // Images and texts can be shapes by type as well, so they are filtered out to leave the
    // objects that came from the sources.
    QList<QRectF> plain;
    for (const auto& object : copies)
        if (!std::dynamic_pointer_cast<ImageGraphic>(object) &&
            !std::dynamic_pointer_cast<TextGraphic>(object))
            plain.append(placed(*object));
    // The copy keeps its place on the image: (90, 40) moved by the image corner (20, 40) is (110,
    // 80).
    EXPECT_EQ(plain, (QList<QRectF>{QRectF(110, 80, 40, 20)}));
    // The source keeps its objects where they were.
    EXPECT_EQ(first->objects().size(), 2);
    EXPECT_EQ(std::dynamic_pointer_cast<ShapeGraphic>(first->objects()[0])->rotatedBoundingBox(),
              QRectF(90, 40, 40, 20));
}

TEST_F(CombineImagesTest, ASkippedDocumentLeavesItsRoomAndGivesItsNumberToTheNext) {
    CombineImagesSettings settings;
    settings.setOrientation(CombineOrientation::landscape);
    auto empty = std::make_shared<ImageDocument>(); // zero canvas: no flat picture
    empty->addObject(shape(QRectF(0, 0, 50, 50)));
    const auto result = combine(settings, {document(100, 100), empty, document(100, 100)});
    // The zero canvas's objects size its box but none is copied.
    EXPECT_EQ(result->canvasRect().size(), QSizeF(242 + 192 + 242 + 20, 160));
    // The skipped box of 50 adds 192 to the canvas width, yet the next picture stands at 82 + 242
    // = 324, directly after the first; the spare room ends up on the right.
    EXPECT_EQ(imageCorners(*result), (QList<QPointF>{{82, 40}, {324, 40}}));
    const auto steps = objectsOf<StepGraphic>(*result);
    ASSERT_EQ(steps.size(), 2);
    EXPECT_EQ(steps[0]->currentText().string(), QStringLiteral("1"));
    EXPECT_EQ(steps[1]->currentText().string(), QStringLiteral("2"));
    // Two images and two steps; with no title and no captions there are no text objects.
    EXPECT_EQ(result->objects().size(), 4);
}

TEST_F(CombineImagesTest, ObjectsAreImagesWithTheirObjectsThenTitleStepsAndCaptions) {
    CombineImagesSettings settings;
    settings.setOrientation(CombineOrientation::portrait);
    settings.title = QStringLiteral("Steps");
    settings.captions = {QStringLiteral("First"), QStringLiteral("Second")};
    auto a = document(100, 100);
    a->addObject(shape(QRectF(10, 10, 20, 20)));
    auto b = document(100, 100);
    b->addObject(shape(QRectF(10, 10, 20, 20)));
    const auto result = combine(settings, {a, b});
    QStringList kinds;
    for (const auto& object : result->objects()) {
        // The order of the casts matters: an object that is both a step and an image has to be
        // named a step.
        if (std::dynamic_pointer_cast<StepGraphic>(object))
            kinds.append(QStringLiteral("step"));
        else if (std::dynamic_pointer_cast<ImageGraphic>(object))
            kinds.append(QStringLiteral("image"));
        else if (const auto text = std::dynamic_pointer_cast<TextGraphic>(object))
            kinds.append(text->currentText().string());
        else
            kinds.append(QStringLiteral("shape"));
    }
    EXPECT_EQ(kinds, (QStringList{"image", "shape", "image", "shape", "Steps", "step", "step",
                                  "First", "Second"}));
    // The title band and the caption gaps come from the measured text: the title stays 20 below
    // the top, each caption 10 under its image, and the next image below the caption.
    const auto texts = objectsOf<TextGraphic>(*result);
    const QRectF title = placed(*texts[0]);
    const QRectF caption1 = placed(*texts[1]);
    const QList<QPointF> images = imageCorners(*result);
    const double H = result->canvasRect().height();
    EXPECT_GT(title.height(), 0);
    // The text object keeps its box to a tenth of a point or so.
    EXPECT_NEAR(title.bottom(), H - 20, 0.5);
    EXPECT_NEAR(images[0].y() + 100, H - 20 - (title.height() + 20), 0.5);
    EXPECT_GT(caption1.height(), 0);
    EXPECT_NEAR(caption1.bottom(), images[0].y() - 10, 0.5);
    EXPECT_NEAR(caption1.width(), 300, 0.5); // the caption measuring width
    // The distance between the images is the caption's height plus 40, of which 10 lie above the
    // caption.
    EXPECT_NEAR(images[1].y() + 100, images[0].y() - 20 - caption1.height() - 20, 0.5);
    EXPECT_EQ(texts[1]->horizontalTextAlignment(), 2u);
    EXPECT_EQ(texts[1]->fontSize(), 20);
}

// Measured titles and captions have fractional heights; the picture written and the size the
// bottom bar shows are the same whole numbers.
TEST_F(CombineImagesTest, TheCanvasIsWholePointsSoThePictureHasTheSizeShown) {
    // The cases cover single lines, wrapped text and an empty title or caption next to a filled
    // one, so that different measured heights enter the sum.
    const struct {
        CombineOrientation orientation;
        const char* title;
        QStringList captions;
    } cases[] = {
        {CombineOrientation::portrait, "Steps", {"First", "Second"}},
        {CombineOrientation::landscape, "Steps", {"First", "Second"}},
        {CombineOrientation::portrait,
         "A title long enough to wrap onto a second line here",
         {"One", "A caption long enough to wrap onto a second line under the picture"}},
        {CombineOrientation::landscape, "", {"", "Only the second"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        CombineImagesSettings settings;
        settings.setOrientation(c.orientation);
        settings.title = QString::fromUtf8(c.title);
        settings.captions = c.captions;
        const auto result = combine(settings, {document(333, 201), document(120, 77)});
        const QSizeF size = result->canvasRect().size();
        EXPECT_EQ(size, QSizeF(size.toSize())) << size.width() << "x" << size.height();
        const auto renderer =
            ImageDocumentRenderer::pixelRenderForDocumentData(result->docData(), false);
        ASSERT_TRUE(renderer);
        // The picture is really rendered and its pixel size compared with the text shown, so the
        // check does not rest on the canvas size alone.
        const QSize picture = renderer->renderArea(result->canvasRect(), true).image().size();
        EXPECT_EQ(result->canvasSizeAsString(),
                  QStringLiteral("%1 x %2").arg(picture.width()).arg(picture.height()));
    }
}

TEST_F(CombineImagesTest, SettingsReadBackAndFallBackOnWhatCannotBeRead) {
    {
        // This object is gone before the next one reads, so the values compared below can only
        // come from the user defaults.
        CombineImagesSettings settings;
        settings.setOrientation(CombineOrientation::landscape);
        settings.setFontColor(Platform::Color::rgb(0, 0.5, 0));
        settings.setCanvasColor(Platform::Color::white(1));
        settings.setNumberImagesColor(Platform::Color::rgb(0, 0, 1));
        settings.setShouldNumberImages(false);
        settings.setFontName(QStringLiteral("Liberation Serif"));
    }
    CombineImagesSettings settings;
    EXPECT_EQ(settings.orientation(), CombineOrientation::landscape);
    EXPECT_EQ(settings.resolvedFontColor(), Platform::Color::rgb(0, 0.5, 0));
    EXPECT_EQ(settings.resolvedCanvasColor(), Platform::Color::white(1));
    EXPECT_EQ(settings.resolvedNumberImagesColor(), Platform::Color::rgb(0, 0, 1));
    EXPECT_FALSE(settings.shouldNumberImages());
    EXPECT_EQ(settings.font(), Platform::FontDescriptor(QStringLiteral("Liberation Serif"), 24));

    // Unreadable values: a string, bytes that are no archive, an archive of no colour.
    defaults().setObject(QStringLiteral("red"),
                         QString::fromLatin1(CombineImagesSettings::kFontColorKey));
    defaults().setObject(QByteArray("garbage"),
                         QString::fromLatin1(CombineImagesSettings::kCanvasColorKey));
    defaults().setObject(Platform::KeyedArchiver::archivedData(QStringLiteral("blue")),
                         QString::fromLatin1(CombineImagesSettings::kNumberImagesColorKey));
    // 2 is neither of the two orientations, so it reads as portrait.
    defaults().setInteger(2, QString::fromLatin1(CombineImagesSettings::kOrientationKey));
    defaults().setObject(QStringLiteral("NoSuchFontAnywhere-Bold"),
                         QString::fromLatin1(CombineImagesSettings::kFontKey));
    // The same settings object sees the bad values without being built again, because its getters
    // read the defaults afresh. Text falls back to black, canvas to clear and numbers to red.
    EXPECT_EQ(settings.resolvedFontColor(), Platform::Color::rgb(0, 0, 0));
    EXPECT_EQ(settings.resolvedCanvasColor(), Platform::Color::clear());
    EXPECT_EQ(settings.resolvedNumberImagesColor(), Platform::Color::rgb(1, 0, 0));
    EXPECT_EQ(settings.orientation(), CombineOrientation::portrait);
    EXPECT_EQ(settings.font().name(),
              QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    EXPECT_EQ(settings.font().pointSize(), 24);
    // A combine with them still makes a document.
    settings.captions = {QStringLiteral("x")};
    EXPECT_TRUE(combine(settings, {document(50, 50), document(50, 50)}));
}

TEST_F(CombineImagesTest, TheDefaultFontIsFoundThroughTheMetricAliases) {
    CombineImagesSettings settings;
    EXPECT_EQ(settings.font().name(), QStringLiteral("Arial-BoldMT"));
    EXPECT_TRUE(settings.shouldNumberImages()); // registered on first use
    // The settings keep the default name, while QFontInfo tells which face was really picked for
    // it; the test therefore needs Liberation Sans to be installed and to stand in for Arial.
    const QFontInfo face(settings.font().toQFont());
    EXPECT_EQ(face.family(), QStringLiteral("Liberation Sans"));
    EXPECT_TRUE(face.bold());
}

} // namespace
