/*
 * Draws into small images in memory and checks single pixels, or whole images against stored
 * golden ones, for the drawing context, the knobs, the crop and the ants. The fixture loads the
 * font once for the suite and puts the shared knob settings back after each test. Golden
 * comparisons go through a local matchesGolden, which also collects the images for an enlarged
 * sheet, written only when goldens are being updated. The context counts y upwards from the bottom
 * edge while pixels are read with row 0 at the top, so checks get a row by subtracting the model
 * height from the image's height.
 */
#include "AnnotationTestSupport.h"

#include "Common/VistrelCommon/Foundation/Constants.h"
#include "QuorbitEditor/Annotations/AntsDrawer.h"
#include "QuorbitEditor/Annotations/CropGraphic.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/GraphicDrawerBase.h"
#include "QuorbitEditor/Annotations/KnobDrawer.h"
#include "TestSupport/GoldenImage.h"

#include <QDir>
#include <QFontDatabase>
#include <QPainter>

#include <algorithm>

using namespace std::chrono_literals;
using Platform::BezierPath;
using Platform::Color;
using CompositeOperation = DrawingContext::CompositeOperation;

namespace {

// Regenerates the golden images and the overview sheet instead of comparing.
QList<std::pair<QString, QImage>>& sheetEntries() {
    // One list for the whole process: matchesGolden fills it and writeSheet reads it after the
    // last test, so the sheet shows the images in the order they were compared.
    static QList<std::pair<QString, QImage>> entries;
    return entries;
}

QImage blank(int w, int h, QColor fill = Qt::white) {
    // The format has an alpha channel even under an opaque fill, which lets tests see pixels that
    // were cleared and not merely painted over.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

// Within a small tolerance: anti-aliased edges may differ slightly between library builds.
::testing::AssertionResult matchesGolden(const QImage& image, const QString& name) {
    // Recorded before the comparison, so an image that does not match still gets its entry.
    sheetEntries().append({name, image});
    return TestSupport::matchesGolden(image, QStringLiteral(ANNOTATION_GOLDEN_DIR "/") + name +
                                                 QStringLiteral(".png"));
}

class Drawing : public ::testing::Test {
protected:
    // Must come before any text is drawn: font() asks for its family by name, and Qt would quietly
    // substitute another one if it were not loaded, changing the golden text.
    static void SetUpTestSuite() { loadLiberationFonts(); }
    static void TearDownTestSuite() {
        if (TestSupport::updatingGoldens())
            writeSheet();
    }
    void TearDown() override {
        // The knob settings are static and outlive a test. Without this reset, the scale of 4 that
        // one test leaves behind would shrink the knobs in the tests after it.
        KnobDrawer::setKnobScale(1);
        KnobDrawer::setAvoidObjects({});
    }
    static QFont font(int pixelSize) {
        QFont f(QStringLiteral("Liberation Sans"));
        // A size in pixels does not depend on the resolution of the screen, as one in points
        // would.
        f.setPixelSize(pixelSize);
        // Hinting would fit the glyphs to the pixel grid in a way that differs between platforms.
        f.setHintingPreference(QFont::PreferNoHinting);
        return f;
    }
    // Every drawn image side by side, enlarged, with its name: for a person to look at.
    static void writeSheet() {
        const int zoom = 3, pad = 12, label = 18, columns = 3;
        int cellW = 0, cellH = 0;
        for (const auto& [name, image] : sheetEntries()) {
            // A first pass finds the largest enlarged width and height, so that all cells have one
            // size and x and y below follow from the index alone.
            cellW = std::max(cellW, image.width() * zoom);
            cellH = std::max(cellH, image.height() * zoom);
        }
        // Rounds up: 4 entries in 3 columns give (4 + 2) / 3 = 2 rows, the last one partly filled.
        const int rows = int((sheetEntries().size() + columns - 1) / columns);
        QImage sheet = blank(columns * (cellW + pad) + pad, rows * (cellH + label + pad) + pad,
                             QColor(236, 236, 236));
        QPainter p(&sheet);
        p.setFont(font(13));
        for (int i = 0; i < sheetEntries().size(); ++i) {
            const auto& [name, image] = sheetEntries().at(i);
            const int x = pad + (i % columns) * (cellW + pad);
            const int y = pad + (i / columns) * (cellH + label + pad);
            p.setPen(Qt::black);
            // The y given here is the text's baseline, 13 pixels down in the 18 pixel strip kept
            // for the name.
            p.drawText(x, y + 13, name);
            const QRect target(x, y + label, image.width() * zoom, image.height() * zoom);
            // The pattern goes down before the image and shows through wherever the image is
            // transparent.
            p.fillRect(target, QBrush(QColor(200, 200, 200), Qt::Dense6Pattern));
            p.drawImage(target, image);
        }
        p.end();
        // Saving an image does not create missing directories, so the whole path is made first.
        QDir().mkpath(QFileInfo(QStringLiteral(ANNOTATION_SHEET_PATH)).path());
        sheet.save(QStringLiteral(ANNOTATION_SHEET_PATH));
    }
};

QRgb at(const QImage& image, int x, int y) {
    return image.pixel(x, y);
}

// The darkest red in the square of side 2r + 1 round a device pixel.
int darkestNear(const QImage& image, int cx, int cy, int r) {
    // Red stands for brightness: white reads 255, and black or green ink reads low. A result of
    // 255 therefore means no such ink was found, which is also what a square wholly off the image
    // gives; pure red ink would go unnoticed.
    int darkest = 255;
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x)
            if (image.rect().contains(x, y))
                darkest = std::min(darkest, qRed(image.pixel(x, y)));
    return darkest;
}

} // namespace

TEST_F(Drawing, TheModelIsUpsideUpAndImagesAndTextStayUpright) {
    QImage image = blank(20, 10, Qt::transparent);
    QImage marker = blank(4, 4, Qt::blue);
    for (int x = 0; x < 4; ++x)
        marker.setPixel(x, 0, qRgb(255, 0, 0)); // its top row
    {
        // The context lives only inside the block, so the pixels below are read once it is gone.
        DrawingContext context(image);
        context.setFillColor(Color::rgb(0, 1, 0));
        // Model y 0..4 is device rows 6..9 of the 10. The marker, at model y 2..6, takes rows 4..7
        // with its own top row uppermost.
        context.fillRect(QRectF(0, 0, 4, 4));
        context.drawImage(marker, QRectF(10, 2, 4, 4));
    }
    EXPECT_EQ(qGreen(at(image, 1, 8)), 255); // model (1, 1) is near the bottom
    EXPECT_EQ(qAlpha(at(image, 1, 1)), 0);
    EXPECT_EQ(at(image, 11, 4), qRgb(255, 0, 0)); // model y 5 is device row 4
    EXPECT_EQ(at(image, 11, 7), qRgb(0, 0, 255));

    QImage text = blank(80, 24);
    {
        DrawingContext context(text);
        context.setFillColor(Color::rgb(0, 0, 0));
        context.drawText(QStringLiteral("Ag"), font(16), QPointF(4, 6));
        context.drawImage(marker, QRectF(60, 8, 8, 8));
    }
    // Glyphs sit above the baseline at device row 24 - 6 = 18: ink above it, little below.
    int above = 0, below = 0;
    // Columns stop at 40 so that the marker at x 60 is not counted as ink.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            if (qRed(at(text, x, y)) < 128)
                (y < 18 ? above : below)++;
    // The descender of the "g" puts some ink below the baseline, hence a ratio and not zero. Text
    // drawn upside down would turn the ratio round.
    EXPECT_GT(above, 5 * below);
    EXPECT_TRUE(matchesGolden(text, QStringLiteral("upright-text-and-image")));
}

TEST_F(Drawing, ScaleFactorAndReadBackInDevicePixels) {
    QImage image = blank(40, 20, Qt::transparent);
    // At 2 pixels a point the 40 x 20 image is a canvas of 20 x 10 points.
    DrawingContext context(image, 2);
    context.setFillColor(Color::rgb(1, 0, 0));
    context.fillRect(QRectF(0, 0, 5, 5)); // 10 × 10 device pixels at the bottom left
    EXPECT_TRUE(rectNear(context.deviceRectForRect(QRectF(0, 0, 5, 5)), QRectF(0, 10, 10, 10)));
    // The rectangle is in device pixels, and the result counts from its corner: pixel (4, 9) is
    // device (9, 14), the last column of the fill, and (5, 9) is device (10, 14), just past it.
    const QImage below = context.readBack(QRect(5, 5, 10, 10));
    EXPECT_EQ(below.size(), QSize(10, 10));
    EXPECT_EQ(qRed(below.pixel(4, 9)), 255); // device (9, 14)
    EXPECT_EQ(qAlpha(below.pixel(0, 0)), 0); // device (5, 5)
    EXPECT_EQ(qAlpha(below.pixel(5, 9)), 0);
    // Outside the image: transparent.
    EXPECT_EQ(qAlpha(context.readBack(QRect(-4, 15, 4, 4)).pixel(0, 0)), 0);

    const QVariantMap info = context.contextInfo(QRectF(0, 0, 40, 20), QRectF(0, 0, 40, 20));
    // The info leads back to this very context, compared by address and not by value.
    EXPECT_EQ(DrawingContext::fromContextInfo(info), &context);
    EXPECT_EQ(DrawingContext::scaleFactorFromContextInfo(info), 2.0);
    // Without an entry for the scale the fallback is 1, and a missing rectangle comes back null.
    EXPECT_EQ(DrawingContext::scaleFactorFromContextInfo({}), 1.0);
    EXPECT_FALSE(info.contains(QString::fromLatin1(Constants::kContextInfoRendering)));
    EXPECT_TRUE(DrawingContext::rectFromContextInfo({}, Constants::kContextInfoBounds).isNull());
}

TEST_F(Drawing, TransparencyLayersComposeBeforeTheirAlpha) {
    QImage image = blank(30, 10, Qt::transparent);
    {
        DrawingContext context(image);
        context.setFillColor(Color::rgb(0, 0, 1));
        // The alpha is applied once, when the layer ends. Inside it both fills are opaque, so
        // their overlap at x 10..20 is no denser than the rest.
        context.beginTransparencyLayer(0.5);
        context.fillRect(QRectF(0, 0, 20, 10));
        context.fillRect(QRectF(10, 0, 20, 10)); // overlapping: still one coat
        EXPECT_EQ(context.transparencyLayerDepth(), 1);
        context.endTransparencyLayer();
        EXPECT_EQ(context.transparencyLayerDepth(), 0);
    }
    EXPECT_NEAR(qAlpha(at(image, 5, 5)), 128, 2);
    // Two separate coats at half strength would cover 0.75 here, an alpha of about 191 instead of
    // 128.
    EXPECT_NEAR(qAlpha(at(image, 15, 5)), 128, 2);

    // Composite operations: Clear and source-atop.
    QImage ops = blank(30, 10, Qt::transparent);
    {
        DrawingContext context(ops);
        context.setFillColor(Color::rgb(1, 0, 0));
        context.fillRect(QRectF(0, 0, 20, 10));
        context.setCompositeOperation(CompositeOperation::SourceAtop);
        context.setFillColor(Color::rgb(0, 1, 0));
        context.fillRect(QRectF(10, 0, 20, 10));
        context.setCompositeOperation(CompositeOperation::Clear);
        // The fill colour is still green, but Clear takes no account of it and empties x 0..5.
        context.fillRect(QRectF(0, 0, 5, 10));
    }
    EXPECT_EQ(qAlpha(at(ops, 2, 5)), 0);
    EXPECT_EQ(at(ops, 7, 5), qRgb(255, 0, 0));
    EXPECT_EQ(at(ops, 15, 5), qRgb(0, 255, 0));
    EXPECT_EQ(qAlpha(at(ops, 25, 5)), 0); // atop paints only over what is there
}

TEST_F(Drawing, ShadowsFallDownAndRight) {
    QImage image = blank(64, 40);
    {
        DrawingContext context(image);
        context.setShadow(Platform::Shadow(QPointF(4, -4), 3, Color::rgb(0, 0, 0, 0.6)));
        context.setFillColor(Color::rgb(1, 0.6, 0));
        // In device pixels the box covers x 8..32, y 8..24 and its shadow x 12..36, y 12..28. So
        // (34, 14) lies in the shadow alone, while (6, 6) is outside both.
        context.fillRect(QRectF(8, 16, 24, 16));
        // A group casts one shadow.
        context.beginTransparencyLayer();
        context.setFillColor(Color::rgb(0, 0.5, 1));
        context.fillPath(BezierPath::withOvalInRect(QRectF(38, 14, 18, 18)));
        context.fillRect(QRectF(44, 8, 6, 10));
        context.endTransparencyLayer();
    }
    // Below and to the right of the orange box is darker than above and to the left of it.
    EXPECT_LT(qRed(at(image, 34, 14)), qRed(at(image, 6, 6)) - 40);
    EXPECT_EQ(at(image, 6, 6), qRgb(255, 255, 255));
    EXPECT_TRUE(matchesGolden(image, QStringLiteral("shadows")));
}

TEST_F(Drawing, ShadowsFollowTheZoomAndNestedLayers) {
    QImage image = blank(48, 48);
    {
        DrawingContext context(image);
        context.scale(2, 2); // the canvas at 200 %
        // The offset is set in zoomed units: 4 points at 200 % become 8 pixels.
        context.setShadow(Platform::Shadow(QPointF(4, -4), 0.5, Color::rgb(0, 0, 0, 1)));
        context.beginTransparencyLayer();
        context.setFillColor(Color::rgb(0, 0, 1));
        context.beginTransparencyLayer(0.5); // an inner group without its own shadow
        context.fillRect(QRectF(2, 2, 6, 6));
        context.endTransparencyLayer();
        context.endTransparencyLayer();
    }
    // The box covers device x 4..16, y 32..44; its shadow lies 8 pixels right and down.
    EXPECT_NEAR(qBlue(at(image, 10, 38)), 255, 3);
    EXPECT_LT(qRed(at(image, 10, 38)), 160); // half-transparent blue over white
    // The shadow of the half-transparent group, at the zoom's offset (at 4 pixels it would
    // end at x 20).
    EXPECT_LT(qRed(at(image, 22, 44)), 160);
    // The shadow starts at device row 32 + 8 = 40, so this pixel, in the same column but at row
    // 30, must stay untouched.
    EXPECT_EQ(at(image, 22, 30), qRgb(255, 255, 255));
}

TEST_F(Drawing, KnobsOfEveryKind) {
    QImage image = blank(96, 60);
    auto g = makeGraphic(QRectF(10, 10, 44, 24));
    g->setShadow(std::nullopt);
    {
        DrawingContext context(image);
        // The knob functions take no context argument; the scope makes this one the context they
        // draw in.
        DrawingContext::Scope scope(context);
        // Each group of knobs draws within its own saved state, so colours or transforms it sets
        // do not carry over to the next.
        context.saveGState();
        g->drawKnobsInRect(QRectF());
        context.restoreGState();
        context.saveGState();
        g->drawSpecialKnobsInRect(QRectF());
        KnobDrawer::drawEditKnobs({QPointF(66, 10)});
        KnobDrawer::drawHoveredRegularKnobs({QPointF(76, 10)});
        KnobDrawer::drawSpecialKnobs({QPointF(86, 10)});
        KnobDrawer::drawNewTailKnob(QPointF(66, 22));
        context.restoreGState();
        KnobDrawer::drawCenterControlPoint(QPointF(80, 30));
    }
    EXPECT_EQ(at(image, 24, 60 - 20), qRgb(255, 255, 255)); // the object itself is not drawn
    EXPECT_LT(darkestNear(image, 10, 60 - 10, 4), 128);     // the first corner knob
    // The centre of the object: x 10 + 44 / 2 = 32, y 10 + 24 / 2 = 22.
    EXPECT_EQ(darkestNear(image, 32, 60 - 22, 2), 255);     // nothing at the centre
    // The object's top edge is at y 34, so this looks 15 points above it.
    EXPECT_LT(qBlue(at(image, 32, 60 - 49)), 128);          // the green rotation knob above
    EXPECT_TRUE(matchesGolden(image, QStringLiteral("knobs")));
}

TEST_F(Drawing, SingleKnobsAreOutlinedInTheCurrentStrokeColour) {
    QImage image = blank(20, 20);
    {
        DrawingContext context(image);
        DrawingContext::Scope scope(context);
        KnobDrawer::drawRotateKnob(QPointF(10, 10)); // a fresh context strokes in black
        // Set after the first knob, so the same context yields one ring in its starting colour and
        // one in red.
        context.setStrokeColor(Color::rgb(1, 0, 0));
        KnobDrawer::drawSpecialKnobs({QPointF(3, 3)});
    }
    // The ring at x 7 darkens the green and white on either side of it.
    EXPECT_LT(std::min(qGreen(at(image, 6, 10)), qGreen(at(image, 7, 10))), 160);
    EXPECT_EQ(at(image, 10, 10), qRgb(0, 255, 0));
    // Model y 3 is device row 20 - 3 = 17. High red with low blue tells the ring from the white
    // background, where both are 255, and from black, where both are 0.
    const QRgb ring = at(image, 0, 17); // the red ring's left edge
    EXPECT_GT(qRed(ring), 200);
    EXPECT_LT(qBlue(ring), 160);
}

TEST_F(Drawing, KnobsKeepTheirSizeOnScreenAtAnyZoom) {
    // Measures from the first inked column to the last, gaps included. An image without ink gives
    // minus its width, here -20 and -40, so two empty drawings would not pass as equally wide.
    const auto inkWidth = [](const QImage& image) {
        int minX = image.width(), maxX = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qRed(image.pixel(x, y)) < 200) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                }
        return maxX - minX + 1;
    };
    QImage zoom1 = blank(20, 20), zoom2 = blank(40, 40);
    {
        DrawingContext context(zoom1, 1);
        DrawingContext::Scope scope(context);
        KnobDrawer::drawRegularKnobs({QPointF(10, 10)});
    }
    // The drawing below puts 2 pixels to a point; a knob scale of 2 makes up for it, so the knob
    // takes as many pixels as at zoom 1. The first image had to be drawn before this call, since
    // the setting is shared.
    KnobDrawer::setKnobScale(2);
    {
        DrawingContext context(zoom2, 2);
        DrawingContext::Scope scope(context);
        KnobDrawer::drawRegularKnobs({QPointF(10, 10)});
    }
    // The half-point shift lands on another pixel fraction at another zoom.
    EXPECT_NEAR(inkWidth(zoom1), inkWidth(zoom2), 1);
    EXPECT_LE(inkWidth(zoom1), 9);

    // The centre control point keeps radius 8 in canvas units whatever the knob scale.
    KnobDrawer::setKnobScale(4);
    QImage centre = blank(30, 30);
    {
        DrawingContext context(centre, 1);
        DrawingContext::Scope scope(context);
        KnobDrawer::drawCenterControlPoint(QPointF(15, 15));
    }
    // A radius of 8 gives a diameter of 16, and the outline adds about a pixel. If the scale of 4
    // applied, the width would be only about a quarter of that.
    EXPECT_NEAR(inkWidth(centre), 17, 1);
}

TEST_F(Drawing, KnobsSkipAvoidObjectsAndMovingObjects) {
    auto g = makeGraphic(QRectF(4, 4, 30, 12));
    // This object spans x 0..10 over the full height of the canvas, so it takes in the left knobs
    // of g and none of the others.
    KnobDrawer::setAvoidObjects({makeGraphic(QRectF(0, 0, 10, 20))});
    QImage image = blank(40, 20);
    {
        DrawingContext context(image);
        DrawingContext::Scope scope(context);
        g->drawKnobsInRect(QRectF());
    }
    // The knobs at x 4 lie in the avoided object; those at x 19 and 34 are drawn.
    EXPECT_EQ(darkestNear(image, 4, 20 - 4, 4), 255);
    EXPECT_LT(darkestNear(image, 34, 20 - 4, 4), 128);
    EXPECT_LT(darkestNear(image, 19, 20 - 4, 4), 128);

    // With nothing left to avoid, the empty image below can only be due to the moving flag.
    KnobDrawer::setAvoidObjects({});
    g->setIsBeingMovedOrResized(true);
    QImage moving = blank(40, 20), hovered = blank(40, 20);
    {
        DrawingContext context(moving);
        DrawingContext::Scope scope(context);
        g->drawKnobsInRect(QRectF());
        g->drawSpecialKnobsInRect(QRectF());
    }
    EXPECT_EQ(moving, blank(40, 20));
    {
        DrawingContext context(hovered);
        DrawingContext::Scope scope(context);
        // The flag holds back the regular and special knobs but not the hovered ones, which still
        // draw while the object moves.
        g->drawHoveredKnobsInRect(QRectF());
    }
    EXPECT_NE(hovered, blank(40, 20));
}

TEST_F(Drawing, AnObjectWithoutPointsDrawsNothing) {
    // Built directly and not through makeGraphic, so it has no points.
    auto g = std::make_shared<ShapeGraphic>();
    auto crop = std::make_shared<CropGraphic>(); // no crop path either
    // On an opaque red ground both kinds of stray drawing would show: paint, and the clearing a
    // crop does outside its path.
    QImage image = blank(30, 30, Qt::red);
    {
        DrawingContext context(image);
        DrawingContext::Scope scope(context);
        const QVariantMap info = context.contextInfo(QRectF(0, 0, 30, 30), QRectF(0, 0, 30, 30));
        // The braced list needs one element type, so the crop goes in as its base class.
        for (const auto& object : {g, std::static_pointer_cast<ShapeGraphic>(crop)}) {
            object->drawWithContextInfo(info);
            object->drawKnobsInRect(QRectF());
            object->drawSpecialKnobsInRect(QRectF());
            object->drawHoveredKnobsInRect(QRectF());
        }
    }
    EXPECT_EQ(image, blank(30, 30, Qt::red));
}

TEST_F(Drawing, CropClearsOutsideItsPathAndFollowsACanvasShift) {
    const auto draw = [](CropGraphic& crop, double scale) {
        // The canvas is 48 x 32 points at any scale, and its ground is opaque, so an alpha of 0
        // can only come from the crop's clearing.
        QImage image = blank(int(48 * scale), int(32 * scale), QColor(200, 40, 40));
        DrawingContext context(image, scale);
        DrawingContext::Scope scope(context);
        crop.drawWithContextInfo(
            context.contextInfo(QRectF(QPointF(), image.size()), QRectF(QPointF(), image.size())));
        return image;
    };
    auto crop = std::make_shared<CropGraphic>();
    crop->setPoints({{0, 0}, {30, 0}, {0, 20}, {30, 20}});
    // The oval spans x 4..30, y 4..22, with its centre at (17, 13), the point checked as inside.
    crop->setCropPath(BezierPath::withOvalInRect(QRectF(4, 4, 26, 18)));
    const QImage before = draw(*crop, 1);
    EXPECT_EQ(qAlpha(at(before, 2, 30)), 0);         // outside the oval
    EXPECT_EQ(qAlpha(at(before, 17, 32 - 13)), 255); // inside
    EXPECT_EQ(qAlpha(at(before, 44, 4)), 0);         // inside the bounds, far outside the path
    EXPECT_TRUE(matchesGolden(before, QStringLiteral("crop")));

    // The oval moves to x 14..40, y -1..17, centred on (27, 8).
    crop->canvasShiftedBy(QPointF(10, -5));
    const QImage after = draw(*crop, 1);
    EXPECT_EQ(qAlpha(at(after, 27, 32 - 8)), 255);
    // Model (9, 13) was inside the oval before the shift and is now left of it. This check shows
    // that the path moved, since (27, 8) lies in the oval both before and after.
    EXPECT_EQ(qAlpha(at(after, 17 - 10 + 2, 32 - 13)), 0);

    // At scale 2 the bounds in pixels map back to the same points.
    const QImage doubled = draw(*crop, 2);
    // The same shifted centre at 2 pixels a point: x 2 * 27 = 54, row 64 - 2 * 8 = 48.
    EXPECT_EQ(qAlpha(at(doubled, 54, 64 - 16)), 255);
    EXPECT_EQ(qAlpha(at(doubled, 4, 4)), 0);
}

TEST_F(Drawing, MarchingAndStaticAnts) {
    // Time moves only through advance(), so the phase of the dashes is the same in each run and
    // can be held to a golden image.
    Platform::ManualClock clock;
    AntsDrawer ants(clock);
    const BezierPath first = BezierPath::withRect(QRectF(4, 4, 40, 24));
    const BezierPath second = BezierPath::withOvalInRect(QRectF(6, 6, 36, 20));
    ants.showMarchingAntsForPath(first);
    ants.showMarchingAntsForPath(second);
    // The second call replaces the first: still one animation and one pair of layers, now on the
    // second path.
    EXPECT_EQ(ants.whiteDashes().animations.size(), 1);
    EXPECT_EQ(ants.viewLayer()->sublayers.size(), 2);
    EXPECT_EQ(ants.whiteDashes().path, second);
    ASSERT_EQ(ants.whiteDashes().lineDashPattern.size(), 2);
    EXPECT_NEAR(ants.whiteDashes().lineDashPattern.at(0), 5.6, 1e-9);
    EXPECT_NEAR(ants.whiteDashes().lineWidth, 0.8, 1e-9);
    EXPECT_TRUE(ants.isShowing());

    QImage marching = blank(96, 32, QColor(120, 160, 200));
    {
        DrawingContext context(marching);
        ants.drawInContext(context);
        clock.advance(250ms);
        // Moves the second drawing into the right half of the 96 pixel image, so one golden holds
        // both phases side by side.
        context.translate(48, 0);
        ants.drawInContext(context); // half a period later the dashes have moved
    }
    EXPECT_TRUE(matchesGolden(marching, QStringLiteral("marching-ants")));
    ants.hide();
    EXPECT_FALSE(ants.isShowing());
    EXPECT_TRUE(ants.viewLayer()->sublayers.isEmpty());
    EXPECT_TRUE(ants.whiteDashes().animations.isEmpty());

    // The zoom level is set to agree with the context's scale of 2 below, under which 96 x 64
    // pixels are 48 x 32 points.
    ants.setZoomLevel(2);
    ants.showStaticAntsForPath(first);
    EXPECT_TRUE(ants.staticAntsShowing());
    QImage still = blank(96, 64, QColor(120, 160, 200));
    {
        DrawingContext context(still, 2);
        ants.drawInContext(context);
    }
    EXPECT_TRUE(matchesGolden(still, QStringLiteral("static-ants")));
}

TEST_F(Drawing, PulsingOutlineShowsEachPathInTurn) {
    Platform::ManualClock clock;
    AntsDrawer ants(clock);
    const QList<BezierPath> paths = {BezierPath::withRect(QRectF(0, 0, 10, 10)),
                                     BezierPath::withRect(QRectF(20, 0, 10, 10)),
                                     BezierPath::withRect(QRectF(40, 0, 10, 10))};
    ants.showBluePulsingOutlineForArrayOfPaths(paths);
    EXPECT_TRUE(ants.pulsingOutlineShowing());
    // isShowing() speaks for the ants and stays false while only the pulsing outline is up.
    EXPECT_FALSE(ants.isShowing());
    EXPECT_EQ(ants.bluePulsingOutline().path, paths.at(0));
    ants.showBluePulsingOutlineForPath(paths.at(2)); // ignored while a pulse shows
    EXPECT_EQ(ants.bluePulsingOutline().path, paths.at(0));

    QImage image = blank(64, 16);
    clock.advance(500ms); // the height of the pulse
    {
        DrawingContext context(image);
        // Brings the first square's left edge to column 2. Half way up that edge is model y 3 + 5
        // = 8, the row read below.
        context.translate(2, 3);
        ants.drawInContext(context);
    }
    EXPECT_LT(qRed(at(image, 2, 16 - 3 - 5)), 128);

    // Completes the first 1000 ms pulse. The outline moves on to the next path as the clock
    // advances, with no drawing in between.
    clock.advance(500ms);
    EXPECT_EQ(ants.animationIndex(), 1u);
    EXPECT_EQ(ants.bluePulsingOutline().path, paths.at(1));
    clock.advance(1000ms);
    EXPECT_EQ(ants.bluePulsingOutline().path, paths.at(2));
    clock.advance(1000ms);
    // The index has run one past the last of the three paths; the outline stays on the last one
    // and does not start again at the first.
    EXPECT_EQ(ants.animationIndex(), 3u);
    EXPECT_EQ(ants.bluePulsingOutline().path, paths.at(2));
    ants.hide();
    EXPECT_FALSE(ants.pulsingOutlineShowing());
}
