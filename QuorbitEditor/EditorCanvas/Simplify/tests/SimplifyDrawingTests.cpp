// Placeholders as they are painted: each kind in its colours, show-original opacity, fully
// transparent colours, rotation and clip, mirroring after a resize past the other corner, and
// the cases that must still cover what lies under them (no palette colour, no shape file).
#include "SimplifyTestSupport.h"

#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/EditorCanvas/Simplify/SimplifyGraphicDrawer.h"
#include "TestSupport/GoldenImage.h"

#include <QPainter>

namespace {

QImage draw(const QList<std::shared_ptr<SimplifyGraphic>>& objects, QSize size = QSize(64, 64)) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    DrawingContext context(image);
    DrawingContext::Scope current(context);
    for (const auto& o : objects)
        o->drawWithContextInfo({});
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The pixel at model point (x, y), y up.
QColor at(const QImage& image, int x, int y) {
    return image.pixelColor(x, image.height() - 1 - y);
}

std::shared_ptr<SimplifyGraphic> placed(qint64 type, const QRectF& rect, qint32 group = 4,
                                        const Color& fill = kBlue) {
    auto g = std::make_shared<SimplifyGraphic>();
    if (type == SimplifyGraphic::Image || type == SimplifyGraphic::MediaPlaceholder ||
        type == SimplifyGraphic::Avatar) {
        static const char* files[] = {"09-SUI_ImageHorizontal.pdf", "08-SUI_ImageSquare.pdf",
                                      "07-SUI_Avatar.pdf"};
        g->setImage(SimplifyGraphic::shapeImageNamed(QString::fromLatin1(files[type - 6])));
        EXPECT_TRUE(g->image()) << "the shape files are in the resources";
    }
    g->setSimplifyGraphicType(type);
    g->setColorPaletteGroup(group);
    g->setPrivateFillColor(fill);
    g->updateImageWithColor(fill);
    g->setPointsByBoundingBox(rect);
    SimplifyTool::finalizeGraphic(*g);
    return g;
}

bool near(const QColor& a, const QColor& b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance &&
           std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// Pixels that differ by more than antialiasing does.
int differing(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            n += !near(p, q, 40);
        }
    return n;
}

} // namespace

TEST_F(SimplifyCanvas, EveryKindPaintsItsShapeInFlatColour) {
    setPalette({kRed, kGreen, kBlue, kYellow});
    for (qint64 type = 0; type <= 8; ++type) {
        auto g = placed(type, QRectF(4, 4, 56, 56));
        if (type >= 3 && type <= 5)
            g->setBackgroundTextColor(kYellow);
        const QImage image = draw({g});
        // On white: the edges' faint alpha would otherwise carry unsteady colour channels.
        QImage onWhite(image.size(), QImage::Format_ARGB32);
        onWhite.fill(Qt::white);
        QPainter(&onWhite).drawImage(0, 0, image);
        EXPECT_TRUE(TestSupport::matchesGolden(
            onWhite, QStringLiteral(SIMPLIFY_GOLDEN_DIR "/kind-%1.png").arg(type)))
            << type;
        const QColor corner = at(image, 5, 5);
        switch (type) {
        case SimplifyGraphic::Circle:
        case SimplifyGraphic::Avatar:
            EXPECT_EQ(corner.alpha(), 0) << "an ellipse leaves the corners " << type;
            break;
        case SimplifyGraphic::VariableText:
        case SimplifyGraphic::JustifiedText:
        case SimplifyGraphic::AllJustifiedText:
            EXPECT_TRUE(near(corner, kYellow.toQColor()) || near(corner, kBlue.toQColor())) << type;
            EXPECT_TRUE(near(at(image, 30, 58), kBlue.toQColor())) << "top line " << type;
            EXPECT_TRUE(near(at(image, 30, 40), kYellow.toQColor())) << "gap " << type;
            break;
        default:
            EXPECT_TRUE(near(corner, kBlue.toQColor())) << type;
        }
        EXPECT_EQ(at(image, 1, 1).alpha(), 0) << "nothing outside the box " << type;
    }
}

TEST_F(SimplifyCanvas, ShowOriginalPaintsFillsAtItsOpacityAndClearColoursPaintNothing) {
    auto g = placed(SimplifyGraphic::Rectangle, QRectF(0, 0, 64, 64));
    EXPECT_EQ(at(draw({g}), 32, 32).alpha(), 255);
    tool->setSimplifyOpacity(0.5);
    tool->setSimplifyShowOriginal(true);
    EXPECT_NEAR(at(draw({g}), 32, 32).alpha(), 128, 2);
    tool->setSimplifyShowOriginal(false);

    g->setPrivateFillColor(Color::rgb(1, 0, 0, 0));
    EXPECT_EQ(at(draw({g}), 32, 32).alpha(), 0);
    g->setPrivateFillColor(Color::rgb(1, 0, 0, 0.01));
    const QImage faint = draw({g});
    // 0.01 of 255 rounds to 3 levels: it paints.
    EXPECT_GT(at(faint, 32, 32).alpha(), 0);
}

TEST_F(SimplifyCanvas, RotatedObjectsTurnAboutTheirCentreInsideTheirDirtyRect) {
    auto g = placed(SimplifyGraphic::Rectangle, QRectF(12, 28, 40, 8));
    g->setRotation(90);
    const QImage image = draw({g});
    EXPECT_TRUE(near(at(image, 32, 12), kBlue.toQColor())) << "a tall bar after the turn";
    EXPECT_EQ(at(image, 14, 32).alpha(), 0);
}

TEST_F(SimplifyCanvas, ImagesMirrorOnlyAfterAResizeCarriedOneCornerPastTheOther) {
    auto g = placed(SimplifyGraphic::Image, QRectF(0, 0, 64, 40));
    EXPECT_EQ(SimplifyGraphicDrawer::drawingScale(*g), QPointF(1, 1));
    const QImage upright = draw({g}, QSize(64, 40));
    auto flipped = g->copyAs<SimplifyGraphic>();
    flipped->setFinalized(true);
    const QList<QPointF> p = g->points();
    flipped->setPoints(
        {QPointF(p.last().x(), p.first().y()), QPointF(p.first().x(), p.last().y())});
    EXPECT_EQ(SimplifyGraphicDrawer::drawingScale(*flipped), QPointF(-1, 1));
    const QImage mirrored = draw({flipped}, QSize(64, 40));
    EXPECT_LT(differing(mirrored, upright.mirrored(true, false)), 40);
    EXPECT_GT(differing(mirrored, upright), 200) << "the picture is not symmetric";

    // A plain shape in the same state looks the same as before.
    auto shape = placed(SimplifyGraphic::Rectangle, QRectF(0, 0, 64, 40));
    const QImage before = draw({shape}, QSize(64, 40));
    shape->setPoints({QPointF(0, 40), QPointF(64, 0)});
    EXPECT_EQ(differing(draw({shape}, QSize(64, 40)), before), 0);
    // Objects being drawn out are never mirrored.
    flipped->setFinalized(false);
    EXPECT_EQ(SimplifyGraphicDrawer::drawingScale(*flipped), QPointF(1, 1));
}

TEST_F(SimplifyCanvas, PlaceholdersStillCoverWithoutAPaletteColourOrAShapeFile) {
    // A detected block of palette index 7 has no slot: it takes the nearest palette colour.
    setPalette({kRed, kGreen, kBlue, kYellow});
    auto outOfRange = SimplifyGraphic::withSimplification(QRectF(0, 0, 64, 64), 7);
    EXPECT_EQ(outOfRange->colorPaletteGroup(), 4);
    EXPECT_TRUE(at(draw({outOfRange}), 32, 32).alpha() == 255);

    // An image kind whose shape file could not be read paints a filled rectangle.
    auto noImage = std::make_shared<SimplifyGraphic>();
    noImage->setSimplifyGraphicType(SimplifyGraphic::MediaPlaceholder);
    noImage->setPointsByBoundingBox(QRectF(0, 0, 64, 64));
    ASSERT_FALSE(noImage->image());
    EXPECT_TRUE(near(at(draw({noImage}), 2, 2), QColor(146, 146, 146)));

    // A document whose tool data lacks the palette still gives grouped objects a colour.
    auto grouped = placed(SimplifyGraphic::Rectangle, QRectF(0, 0, 64, 64), 2);
    grouped->setDocumentToolData(QVariantMap{{QStringLiteral("Other"), QVariantMap()}});
    EXPECT_EQ(at(draw({grouped}), 32, 32).alpha(), 255);
}
