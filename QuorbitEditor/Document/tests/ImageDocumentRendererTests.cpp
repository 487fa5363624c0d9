#include "QuorbitEditor/Document/ImageDocumentRenderer.h"

#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Platform/Image/ImageCodecs.h"
#include "QuorbitEditor/Annotations/FilterGraphic.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"

#include <QImage>

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

// Remembers the context info of every pass it is drawn in.
class RecordingGraphic : public ShapeGraphic {
public:
    void drawWithContextInfo(const QVariantMap& contextInfo) override {
        passes.append(contextInfo);
    }
    QList<QVariantMap> passes;
};

std::shared_ptr<ImageDocumentData> redSquareDocument(double scale) {
    auto data = std::make_shared<ImageDocumentData>();
    data->setCanvasSize({40, 40});
    QImage red(int(10 * scale), int(10 * scale), QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    data->setBackgroundImageRep(Platform::Bitmap(red, QSizeF(10, 10)));
    data->setBackgroundPosition({10, 10});
    return data;
}

TEST(ImageDocumentRendererTest, FactoriesChooseScaleAndPointSize) {
    const auto data = redSquareDocument(2);
    const struct {
        const char* name;
        std::shared_ptr<ImageDocumentRenderer> renderer;
        QSize pixels;
        QSizeF points;
    } cases[] = {
        {"points", ImageDocumentRenderer::pointsRenderForDocumentData(data), {80, 80}, {40, 40}},
        {"pixels",
         ImageDocumentRenderer::pixelRenderForDocumentData(data, false),
         {80, 80},
         {80, 80}},
        {"downsampled",
         ImageDocumentRenderer::pixelRenderForDocumentData(data, true),
         {40, 40},
         {40, 40}},
    };
    for (const auto& c : cases) {
        const Platform::Bitmap bitmap = c.renderer->renderWholeDocument();
        EXPECT_EQ(bitmap.image().size(), c.pixels) << c.name;
        EXPECT_EQ(bitmap.size(), c.points) << c.name;
        const QImage image = bitmap.image();
        const int s = c.pixels.width() / 40;
        // The bitmap sits at (10, 10) in y-up points: rows 20..30 from the top.
        EXPECT_EQ(image.pixelColor(15 * s, 25 * s), QColor(Qt::red)) << c.name;
        EXPECT_EQ(qAlpha(image.pixel(5 * s, 5 * s)), 0) << c.name;
    }
    EXPECT_FALSE(ImageDocumentRenderer::pointsRenderForDocumentData(nullptr));
}

TEST(ImageDocumentRendererTest, EmptyCanvasRendersNothing) {
    auto data = std::make_shared<ImageDocumentData>();
    const auto renderer = ImageDocumentRenderer::pixelRenderForDocumentData(data, false);
    EXPECT_TRUE(renderer->renderWholeDocument().isNull());
    EXPECT_TRUE(renderer->renderPNGData().isEmpty());
}

TEST(ImageDocumentRendererTest, CanvasColourAndShadowAroundTheFlatPicture) {
    const auto data = redSquareDocument(1);
    data->setBackgroundColor(Platform::Color::rgb(0, 0, 1, 1));
    const Platform::Bitmap plain =
        ImageDocumentRenderer::pixelRenderForDocumentData(data, false)->renderWholeDocument();
    EXPECT_EQ(plain.image().pixelColor(2, 2), QColor(Qt::blue));

    data->setBackgroundColor(Platform::Color::clear());
    data->setShadow(Platform::Shadow({0, -5}, 0, Platform::Color::rgb(0, 0, 0, 1)));
    const QImage shadowed = ImageDocumentRenderer::pixelRenderForDocumentData(data, false)
                                ->renderWholeDocument()
                                .image();
    // Below the square in y-up points (row 32 from the top) lies its shadow, black and opaque.
    EXPECT_EQ(qAlpha(shadowed.pixel(15, 32)), 255);
    EXPECT_EQ(qRed(shadowed.pixel(15, 32)), 0);
    EXPECT_EQ(shadowed.pixelColor(15, 25), QColor(Qt::red));
    EXPECT_EQ(qAlpha(shadowed.pixel(15, 36)), 0);
}

TEST(ImageDocumentRendererTest, ContextInfoAndPasses) {
    const auto data = redSquareDocument(2);
    auto flat = std::make_shared<RecordingGraphic>();
    auto live = std::make_shared<RecordingGraphic>();
    data->setFlattenedGraphics({flat});
    data->setGraphics({live});
    EXPECT_EQ(ImageDocumentRenderer::objectsFromDocument(*data),
              (ImageDocumentData::ObjectList{flat, live}));

    const auto renderer = ImageDocumentRenderer::pointsRenderForDocumentData(data);
    renderer->renderFlatDocument();
    EXPECT_EQ(flat->passes.size(), 1);
    EXPECT_EQ(live->passes.size(), 0);
    renderer->renderWholeDocument();
    ASSERT_EQ(live->passes.size(), 1);
    const QVariantMap info = live->passes.first();
    for (const char* key :
         {Constants::kContextInfoBounds, Constants::kContextInfoMainLayer,
          Constants::kContextInfoDirtyRect, Constants::kContextInfoRendering,
          Constants::kContextColorSpace, Constants::kEffectCurrentTargetRect,
          Constants::kContextInfoScaleFactor, Constants::kContextInfoTrueScaleFactor})
        EXPECT_TRUE(info.contains(QString::fromLatin1(key))) << key;
    EXPECT_TRUE(info.value(Constants::kContextInfoRendering).toBool());
    EXPECT_EQ(info.value(Constants::kContextInfoScaleFactor).toDouble(), 2.0);
    EXPECT_EQ(info.value(Constants::kContextInfoDirtyRect).toRectF(), QRectF(0, 0, 80, 80));
    EXPECT_EQ(info.value(Constants::kContextInfoBounds).toRectF(),
              QRectF(-10000, -10000, 20080, 20080));
    EXPECT_EQ(info.value(Constants::kEffectCurrentTargetRect).toRectF(), QRectF(0, 0, 80, 80));

    const QByteArray png = renderer->renderPNGData();
    const auto decoded = Platform::ImageCodecs::read(png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->bitmap.image().size(), QSize(80, 80));
}

// The export edge cases: canvas colour for types without transparency, the resolution of
// double-density documents with and without downsampling.
TEST(ImageDocumentRendererTest, FileDataForTypes) {
    const struct {
        const char* type;
        Platform::Color canvas;
        bool downsample;
        QSize pixels;
        double dpi;
        QRgb corner;
    } cases[] = {
        {"public.jpeg", Platform::Color::clear(), false, {80, 80}, 144, qRgb(255, 255, 255)},
        {"com.microsoft.bmp", Platform::Color::clear(), true, {40, 40}, 72, qRgb(255, 255, 255)},
        {"public.jpeg", Platform::Color::rgb(1, 0, 0), false, {80, 80}, 144, qRgb(255, 0, 0)},
        {"public.png", Platform::Color::clear(), false, {80, 80}, 144, qRgba(0, 0, 0, 0)},
        {"public.tiff", Platform::Color::clear(), true, {40, 40}, 72, qRgba(0, 0, 0, 0)},
        // GIF records no resolution, so it reads back at 72 dpi.
        {"com.compuserve.gif", Platform::Color::rgb(0, 1, 0), false, {80, 80}, 72, qRgb(0, 255, 0)},
    };
    for (const auto& c : cases) {
        const auto data = redSquareDocument(2);
        data->setBackgroundColor(c.canvas);
        const auto renderer = ImageDocumentRenderer::pixelRenderForDocumentData(data, c.downsample);
        const QByteArray file = renderer->renderDataForType(QString::fromLatin1(c.type));
        const auto decoded = Platform::ImageCodecs::read(file);
        ASSERT_TRUE(decoded) << c.type;
        EXPECT_EQ(decoded->bitmap.image().size(), c.pixels) << c.type;
        EXPECT_NEAR(decoded->properties.dpiX, c.dpi, 0.5) << c.type;
        const QRgb corner = decoded->bitmap.image().pixel(1, 1);
        if (qAlpha(c.corner) == 0) {
            EXPECT_EQ(qAlpha(corner), 0) << c.type;
        } else {
            EXPECT_NEAR(qRed(corner), qRed(c.corner), 3) << c.type;
            EXPECT_NEAR(qGreen(corner), qGreen(c.corner), 3) << c.type;
            EXPECT_NEAR(qBlue(corner), qBlue(c.corner), 3) << c.type;
        }
    }
    // A clear canvas becomes white only for types without transparency.
    const auto data = redSquareDocument(1);
    EXPECT_FALSE(ImageDocumentRenderer::pixelRenderForDocumentData(data, false)
                     ->adjustBackgroundColorForType(QStringLiteral("public.png")));
    EXPECT_TRUE(ImageDocumentRenderer::pixelRenderForDocumentData(data, false)
                    ->adjustBackgroundColorForType(QStringLiteral("public.jpeg")));
}

TEST(ImageDocumentRendererTest, ThumbnailsAndAreas) {
    const struct {
        const char* name;
        QSizeF canvas;
        QSizeF box;
        QSizeF points;
    } cases[] = {
        {"wide canvas: its left part", {400, 100}, {133, 80}, {133, 80}},
        {"tall canvas: its top", {100, 400}, {133, 80}, {100, 80}},
        {"small canvas: not enlarged", {40, 40}, {133, 80}, {40, 40}},
        {"a large capture", {2880, 1800}, {133, 80}, {133, 80}},
    };
    for (const auto& c : cases) {
        auto data = std::make_shared<ImageDocumentData>();
        data->setCanvasSize(c.canvas);
        auto live = std::make_shared<RecordingGraphic>();
        data->setGraphics({live});
        const auto renderer = ImageDocumentRenderer::pointsRenderForDocumentData(data);
        const Platform::Bitmap thumbnail = renderer->thumbnailWithSize(c.box);
        EXPECT_EQ(thumbnail.size(), c.points) << c.name;
        // Only the pixels the thumbnail shows are kept, not the whole source area's.
        EXPECT_EQ(thumbnail.image().size(), c.points.toSize()) << c.name;
        ASSERT_EQ(live->passes.size(), 1) << c.name;
        EXPECT_FALSE(live->passes.first().value(Constants::kContextInfoRendering).toBool())
            << c.name;
        EXPECT_TRUE(renderer->forceRender()) << c.name;
    }

    // An area: the part of the canvas inside it; none without area.
    const auto data = redSquareDocument(1);
    const auto renderer = ImageDocumentRenderer::pointsRenderForDocumentData(data);
    const Platform::Bitmap area = renderer->renderArea({10, 10, 5, 5}, false);
    EXPECT_EQ(area.image().size(), QSize(5, 5));
    EXPECT_EQ(area.image().pixelColor(2, 2), QColor(Qt::red));
    EXPECT_TRUE(renderer->renderArea({10, 10, 0, 5}, false).isNull());
}

TEST(ImageDocumentRendererTest, AnAreaComesOutAsThatPartOfTheWholePicture) {
    QuorbitDocument::registerAll();
    auto data = std::make_shared<ImageDocumentData>();
    data->setCanvasSize({120, 90});
    QImage stripes(120, 90, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x)
            stripes.setPixel(x, y, ((x + y) / 5) % 2 ? qRgb(230, 40, 40) : qRgb(30, 30, 200));
    data->setBackgroundImageRep(Platform::Bitmap(stripes, QSizeF(120, 90)));
    data->setBackgroundPosition({0, 0});
    auto shape = std::make_shared<RegularPolygonGraphic>();
    shape->updatePointsForRect(QRectF(20, 20, 50, 30));
    shape->setFillColor(Platform::Color::rgb(0.2, 0.8, 0.3));
    shape->setShadow(Platform::Shadow(QPointF(5, -5), 6, Platform::Color::rgb(0, 0, 0, 0.8)));
    auto blur = std::make_shared<FilterGraphic>();
    blur->updatePointsForRect(QRectF(40, 30, 60, 40));
    blur->setBlurRadius(5);
    data->setGraphics({shape, blur});
    const auto renderer = ImageDocumentRenderer::pointsRenderForDocumentData(data);
    const QImage whole = renderer->renderWholeDocument().image();
    ASSERT_EQ(whole.size(), QSize(120, 90));
    // Areas cutting through the blur and the shadow: the blur reads, and the shape casts,
    // across the area's edges.
    for (const QRectF area :
         {QRectF(50, 20, 40, 30), QRectF(0, 0, 60, 45), QRectF(65, 40, 30, 20)}) {
        const QImage part = renderer->renderArea(area, true).image();
        const QRect inWhole(int(area.x()), int(90 - area.y() - area.height()), int(area.width()),
                            int(area.height()));
        ASSERT_EQ(part.size(), inWhole.size());
        int differing = 0;
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                differing += part.pixel(x, y) != whole.pixel(inWhole.x() + x, inWhole.y() + y);
        EXPECT_EQ(differing, 0) << area.x() << ", " << area.y();
    }
}

// A double-density picture with a soft shadow on a coloured canvas, the flattened and
// live halves together. VISTREL_UPDATE_GOLDEN=1 rewrites the reference.
TEST(ImageDocumentRendererTest, GoldenImage) {
    auto data = std::make_shared<ImageDocumentData>();
    data->setCanvasSize({60, 40});
    data->setBackgroundColor(Platform::Color::rgb(0.9, 0.9, 0.8, 1));
    QImage picture(60, 40, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            picture.setPixel(x, y, qRgba(x * 4, y * 6, 128, 255));
    data->setBackgroundImageRep(Platform::Bitmap(picture, QSizeF(30, 20)));
    data->setBackgroundPosition({15, 12});
    data->setShadow(Platform::Shadow({3, -3}, 4, Platform::Color::rgb(0, 0, 0, 0.6)));
    const QImage rendered = ImageDocumentRenderer::pixelRenderForDocumentData(data, false)
                                ->renderWholeDocument()
                                .image()
                                .convertToFormat(QImage::Format_ARGB32);
    const QString path = QStringLiteral(DOCUMENT_GOLDEN_DIR "/document-render.png");
    if (qEnvironmentVariableIsSet("VISTREL_UPDATE_GOLDEN")) {
        ASSERT_TRUE(rendered.save(path));
    }
    const QImage golden = QImage(path).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(golden.size(), rendered.size());
    int worst = 0;
    for (int y = 0; y < golden.height(); ++y)
        for (int x = 0; x < golden.width(); ++x) {
            const QRgb a = golden.pixel(x, y), b = rendered.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
        }
    EXPECT_LE(worst, 2);
}

} // namespace
