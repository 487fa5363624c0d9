#include "AnnotationTestSupport.h"

#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/HighlightGraphic.h"
#include "QuorbitEditor/Annotations/HighlightGraphicDrawer.h"

#include <QImage>

using Platform::Color;

namespace {

// Half black, half white, the highlighter over both halves.
QImage drawOverBlackAndWhite(const std::optional<Color>& color, float opacity = 1) {
    QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            image.setPixel(x, y, qRgb(0, 0, 0));
    auto h = std::make_shared<HighlightGraphic>();
    h->updatePointsForRect(QRectF(0, 0, 40, 20));
    h->setFillColor(color);
    h->setOpacity(opacity);
    DrawingContext context(image);
    DrawingContext::Scope scope(context);
    h->drawWithContextInfo({});
    return image;
}

} // namespace

TEST(HighlightGraphic, BlendsByMultiplyExceptWhiteAndBlack) {
    const struct {
        Color color;
        QRgb overBlack, overWhite;
    } cases[] = {
        {Color::rgb(1, 1, 0), qRgb(0, 0, 0), qRgb(255, 255, 0)},
        {Color::white(1), qRgb(128, 128, 128), qRgb(255, 255, 255)},
        {Color::white(0), qRgb(0, 0, 0), qRgb(128, 128, 128)},
    };
    for (const auto& c : cases) {
        const QImage image = drawOverBlackAndWhite(c.color);
        for (const auto& [x, want] : {std::pair{10, c.overBlack}, std::pair{30, c.overWhite}}) {
            const QRgb got = image.pixel(x, 10);
            EXPECT_NEAR(qRed(got), qRed(want), 2) << x;
            EXPECT_NEAR(qGreen(got), qGreen(want), 2) << x;
            EXPECT_NEAR(qBlue(got), qBlue(want), 2) << x;
        }
    }
    // No colour: nothing drawn.
    EXPECT_EQ(drawOverBlackAndWhite(std::nullopt).pixel(30, 10), qRgb(255, 255, 255));
}

TEST(HighlightGraphic, DefaultsAndArchive) {
    ShapeGraphic::registerArchiveClass();
    HighlightGraphic::registerArchiveClass();
    auto h = std::make_shared<HighlightGraphic>();
    EXPECT_EQ(h->toolType(), ShapeGraphic::ToolHighlight);
    EXPECT_EQ(h->strokeWidth(), 0);
    EXPECT_EQ(h->fillColor(), Color::rgb(1, 1, 0));
    EXPECT_EQ(h->setOfFloatyPropertyKeys(), QSet<QString>{QStringLiteral("fillColor")});
    h->updatePointsForRect(QRectF(1, 2, 30, 40));
    h->setStrokeColor(Color::rgb(0, 1, 0));

    Platform::KeyedUnarchiver::Options options;
    options.allowedClasses = Platform::KeyedUnarchiver::platformValueClasses();
    options.allowedClasses << QStringLiteral("HighlightGraphic");
    auto roundTrip = [&](const std::shared_ptr<HighlightGraphic>& g) {
        Platform::Error error;
        const QByteArray data = Platform::KeyedArchiver::archivedData(
            Platform::toVariant(Platform::ObjectRef(g)), &error);
        return Platform::KeyedUnarchiver::unarchivedObjectAs<HighlightGraphic>(data, options,
                                                                               &error);
    };
    h->setFillColor(Color::rgb(1, 0.5, 0));
    auto read = roundTrip(h);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->fillColor(), Color::rgb(1, 0.5, 0));
    EXPECT_EQ(read->points(), h->points());
    // Without a highlight colour the stroke colour becomes the colour.
    h->setFillColor(std::nullopt);
    read = roundTrip(h);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->fillColor(), Color::rgb(0, 1, 0));
}
