#include "EffectRendererDouble.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Annotations/SelectionObjectProtocol.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"

#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Platform/Image/ImageCodecs.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// A live object that paints a rectangle in one colour and remembers its passes.
class Patch : public ShapeGraphic {
public:
    Patch(const QRectF& rect, QColor color) : m_rect(rect), m_color(color) {}
    void drawWithContextInfo(const QVariantMap& info) override {
        passes.append(info);
        auto* context = DrawingContext::fromContextInfo(info);
        context->saveGState();
        context->setFillColor(
            Platform::Color::rgb(m_color.redF(), m_color.greenF(), m_color.blueF(), 1));
        context->fillRect(m_rect);
        context->restoreGState();
    }
    QList<QVariantMap> passes;

private:
    QRectF m_rect;
    QColor m_color;
};

// An effect renderer whose effects reach beyond the canvas.
class WideEffects : public EffectRendererDouble {
public:
    QRectF perspectiveEffectedRect() const override { return {-10, -5, 60, 30}; }
    void drawWithContextInfo(const QVariantMap& info) override { passes.append(info); }
    QList<QVariantMap> passes;
};

// A 40 × 40 canvas with a red 10 × 10 background at (10, 10) and a blue live patch on it.
std::shared_ptr<ImageDocumentData> document(double scale, std::shared_ptr<Patch>* live = nullptr) {
    auto data = std::make_shared<ImageDocumentData>();
    data->setCanvasSize({40, 40});
    QImage red(int(10 * scale), int(10 * scale), QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    data->setBackgroundImageRep(Platform::Bitmap(red, QSizeF(10, 10)));
    data->setBackgroundPosition({10, 10});
    auto patch = std::make_shared<Patch>(QRectF(12, 12, 4, 4), Qt::blue);
    data->setGraphics({patch});
    if (live)
        *live = patch;
    return data;
}

// y-up canvas point → pixel of a bitmap covering `area` at `scale`.
QColor at(const Platform::Bitmap& bitmap, const QRectF& area, double scale, QPointF point) {
    const QImage& image = bitmap.image();
    return image.pixelColor(int((point.x() - area.x()) * scale),
                            int(image.height() - (point.y() - area.y()) * scale));
}

TEST(DocumentRendererAreasTest, SelectionsFollowThePathAndItsWindingRule) {
    const auto data = document(2);
    const auto points = ImageDocumentRenderer::pointsRenderForDocumentData(data);
    const auto pixels = ImageDocumentRenderer::pixelRenderForDocumentData(data, false);

    const auto oval = Platform::BezierPath::withOvalInRect({8, 8, 14, 14});
    const Platform::Bitmap live = points->renderBitmapForSelection(oval);
    EXPECT_EQ(live.image().size(), QSize(28, 28));
    EXPECT_EQ(live.size(), QSizeF(14, 14));
    EXPECT_EQ(at(live, oval.bounds(), 2, {14, 14}), QColor(Qt::blue));
    EXPECT_EQ(at(live, oval.bounds(), 2, {18, 18}), QColor(Qt::red));
    EXPECT_EQ(at(live, oval.bounds(), 2, {8.2, 8.2}).alpha(), 0); // outside the oval
    EXPECT_EQ(points->renderBitmapForSelection(oval, QSizeF(7, 7)).size(), QSizeF(7, 7));
    EXPECT_EQ(pixels->renderBitmapForSelection(oval).size(), QSizeF(28, 28));

    const Platform::Bitmap flat = points->renderFlatBitmapForSelection(oval);
    EXPECT_EQ(at(flat, oval.bounds(), 2, {14, 14}), QColor(Qt::red)); // no live objects
    EXPECT_TRUE(points->renderFlatBitmapForSelection(Platform::BezierPath()).isNull());
    EXPECT_TRUE(points->renderFlatBitmapForSelection(Platform::BezierPath::withRect({5, 5, 0, 9}))
                    .isNull());

    // Two squares drawn the same way round: the live render fills the inner one (non-zero),
    // the flat render leaves it out (even-odd).
    Platform::BezierPath ring = Platform::BezierPath::withRect({10, 10, 10, 10});
    ring.path().addRect(QRectF(13, 13, 4, 4));
    const QRectF box = ring.bounds();
    EXPECT_EQ(at(points->renderBitmapForSelection(ring), box, 2, {15, 15}), QColor(Qt::blue));
    EXPECT_EQ(at(points->renderFlatBitmapForSelection(ring), box, 2, {15, 15}).alpha(), 0);
    EXPECT_EQ(at(points->renderFlatBitmapForSelection(ring), box, 2, {11, 11}), QColor(Qt::red));
}

// The operations with an explicit colour take their paths in output pixels.
TEST(DocumentRendererAreasTest, LayersAndImagesWithAColour) {
    std::shared_ptr<Patch> live;
    const auto data = document(2, &live);
    const auto renderer = ImageDocumentRenderer::pointsRenderForDocumentData(data);
    const Platform::Color green = Platform::Color::rgb(0, 1, 0, 1);
    const Platform::Bitmap layer = renderer->createLayerOfDocument(green);
    EXPECT_EQ(layer.size(), QSizeF(80, 80));
    EXPECT_EQ(at(layer, {0, 0, 40, 40}, 2, {2, 2}), QColor(Qt::green));
    EXPECT_EQ(at(layer, {0, 0, 40, 40}, 2, {14, 14}), QColor(Qt::blue));

    const auto pixels = Platform::BezierPath::withRect({20, 20, 40, 40}); // canvas (10, 10) on
    const Platform::Bitmap whole = renderer->createImageOfDocumentInPath(pixels, green);
    const Platform::Bitmap flat = renderer->createImageOfFlatDocumentInPath(pixels, green);
    const QRectF area(10, 10, 20, 20);
    EXPECT_EQ(whole.image().size(), QSize(40, 40));
    EXPECT_EQ(whole.size(), QSizeF(40, 40));
    EXPECT_EQ(at(whole, area, 2, {14, 14}), QColor(Qt::blue));
    EXPECT_EQ(at(flat, area, 2, {14, 14}), QColor(Qt::red));
    EXPECT_EQ(at(flat, area, 2, {25, 25}), QColor(Qt::green));
    EXPECT_TRUE(
        renderer
            ->createImageOfFlatDocumentInPath(Platform::BezierPath::withRect({1, 1, 5, 0}), green)
            .isNull());
}

class FakeSelection : public SelectionObjectProtocol {
public:
    Platform::BezierPath selectionPath() const override { return path; }
    bool isSmartMove() const override { return smartMove; }
    bool hasParentGraphic() const override { return parent.has_value(); }
    std::optional<Platform::Bitmap> createNewImageFromParent() const override { return parent; }
    void transformPathToRelativeLocationOfEUIObject() override {
        path = Platform::BezierPath::withRect({10, 10, 4, 4});
    }
    Platform::BezierPath path = Platform::BezierPath::withRect({0, 0, 40, 40});
    bool smartMove = false;
    std::optional<Platform::Bitmap> parent;
};

TEST(DocumentRendererAreasTest, BitmapsOfSelectionObjects) {
    const auto renderer = ImageDocumentRenderer::pixelRenderForDocumentData(document(1), false);
    QImage cut(3, 3, QImage::Format_ARGB32_Premultiplied);
    cut.fill(Qt::green);
    const auto given = Platform::BezierPath::withRect({10, 10, 20, 20});
    const struct {
        const char* name;
        bool smartMove;
        std::optional<Platform::Bitmap> parent;
        std::optional<Platform::BezierPath> path;
        QSize size; // 0 × 0: no bitmap
        QColor corner;
    } cases[] = {
        {"selection area", false, std::nullopt, given, {20, 20}, Qt::red},
        {"without a path", false, std::nullopt, std::nullopt, {0, 0}, {}},
        {"detected, from its parent", true, Platform::Bitmap(cut), given, {3, 3}, Qt::green},
        {"detected, no parent: its own place", true, std::nullopt, given, {4, 4}, Qt::red},
    };
    for (const auto& c : cases) {
        FakeSelection selection;
        selection.smartMove = c.smartMove;
        selection.parent = c.parent;
        const Platform::Bitmap bitmap =
            renderer->renderFlatBitmapForSelectionGraphic(selection, c.path);
        EXPECT_EQ(bitmap.image().size(), c.size) << c.name;
        if (!c.size.isEmpty()) {
            EXPECT_EQ(bitmap.image().pixelColor(0, c.size.height() - 1), c.corner) << c.name;
        }
    }
}

// The selection tools' own object reaches the renderer through the same view.
TEST(DocumentRendererAreasTest, RectangleSelectionObjectCutsItsArea) {
    const auto renderer = ImageDocumentRenderer::pixelRenderForDocumentData(document(1), false);
    SelectionGraphic selection; // as the rectangle tool finishes one
    selection.setPoints({{10, 10}, {30, 30}});
    selection.setSrcRect(selection.boundingBox());
    selection.setSrcPath(selection.pathForRect(selection.srcRect()));
    const Platform::Bitmap bitmap =
        renderer->renderFlatBitmapForSelectionGraphic(selection, selection.path());
    EXPECT_EQ(bitmap.image().size(), QSize(20, 20));
    EXPECT_EQ(bitmap.image().pixelColor(0, 19), QColor(Qt::red));
}

TEST(DocumentRendererAreasTest, FlatImageAndPrinterLayer) {
    std::shared_ptr<Patch> live;
    const auto data = document(2, &live);
    const auto renderer = ImageDocumentRenderer::pointsRenderForDocumentData(data);
    const auto image = renderer->imageOfFlatDocument();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSizeF(40, 40));
    const Platform::Bitmap flat = image->bestRepresentation();
    EXPECT_EQ(flat.image().size(), QSize(80, 80));
    EXPECT_EQ(at(flat, {0, 0, 40, 40}, 2, {14, 14}), QColor(Qt::red));
    EXPECT_EQ(live->passes.size(), 0);
    EXPECT_FALSE(
        ImageDocumentRenderer::pointsRenderForDocumentData(std::make_shared<ImageDocumentData>())
            ->imageOfFlatDocument());

    const Platform::Color white = Platform::Color::white(1.0);
    const Platform::Bitmap whole = renderer->createPrinterFriendlyLayer(white);
    EXPECT_EQ(whole.image().size(), QSize(80, 80));
    EXPECT_EQ(whole.size(), QSizeF(80, 80));
    EXPECT_EQ(at(whole, {0, 0, 40, 40}, 2, {2, 2}), QColor(Qt::white));
    EXPECT_EQ(at(whole, {0, 0, 40, 40}, 2, {14, 14}), QColor(Qt::blue));

    // A page away from the origin: the live patch stays on the same spot of the picture.
    renderer->setCustomPrintingRect({20, 22, 30, 30}); // output pixels, y-up
    const Platform::Bitmap page = renderer->createPrinterFriendlyLayer(white);
    ASSERT_EQ(page.image().size(), QSize(30, 30));
    const QRectF pageArea(10, 11, 15, 15);
    EXPECT_EQ(at(page, pageArea, 2, {11, 18}), QColor(Qt::red));
    EXPECT_EQ(at(page, pageArea, 2, {13, 13}), QColor(Qt::blue));
    EXPECT_EQ(at(page, pageArea, 2, {24, 24}), QColor(Qt::white));
}

// The effect renderer draws in the flat pass over the canvas and the effects' area; the
// stand-in changes no pixel.
TEST(DocumentRendererAreasTest, EffectsPassAndStandIn) {
    std::shared_ptr<Patch> live;
    const auto data = document(1, &live);
    const QImage plain = ImageDocumentRenderer::pixelRenderForDocumentData(data, false)
                             ->renderWholeDocument()
                             .image();
    auto standIn = std::make_shared<EffectRendererDouble>();
    standIn->addEffect(std::make_shared<Platform::Object>());
    data->setEffectRenderer(standIn);
    EXPECT_EQ(ImageDocumentRenderer::pixelRenderForDocumentData(data, false)
                  ->renderWholeDocument()
                  .image(),
              plain);

    auto wide = std::make_shared<WideEffects>();
    data->setEffectRenderer(wide);
    live->passes.clear();
    ImageDocumentRenderer::pixelRenderForDocumentData(data, false)->renderWholeDocument();
    ASSERT_EQ(wide->passes.size(), 1);
    ASSERT_EQ(live->passes.size(), 1);
    const QRectF effected(-10, -5, 60, 45);
    for (const QVariantMap& info : {wide->passes.first(), live->passes.first()})
        EXPECT_EQ(info.value(Constants::kEffectCurrentTargetRect).toRectF(), effected);
    EXPECT_EQ(wide->passes.first().value(Constants::kContextInfoDirtyRect).toRectF(), effected);
    EXPECT_EQ(live->passes.first().value(Constants::kContextInfoDirtyRect).toRectF(),
              QRectF(0, 0, 40, 40));
}

// Renders and exports carry the document's colour space.
TEST(DocumentRendererAreasTest, ColourSpaceOfRendersAndFiles) {
    const auto data = document(1);
    QImage background = data->backgroundImageRep()->image();
    background.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    data->setBackgroundImageRep(Platform::Bitmap(background, QSizeF(10, 10)));
    const auto renderer = ImageDocumentRenderer::pixelRenderForDocumentData(data, false);
    EXPECT_EQ(renderer->renderWholeDocument().image().colorSpace(),
              QColorSpace(QColorSpace::DisplayP3));
    for (const char* type : {"public.png", "public.jpeg", "public.tiff"}) {
        const auto decoded = Platform::ImageCodecs::read(renderer->renderDataForType(type));
        ASSERT_TRUE(decoded) << type;
        EXPECT_EQ(decoded->bitmap.image().colorSpace(), QColorSpace(QColorSpace::DisplayP3))
            << type;
    }
}

} // namespace
