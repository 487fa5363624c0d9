/*
 * Checks a loupe that enlarges the picture beneath it, mainly by drawing it over small synthetic
 * images whose colours encode their own coordinates. A helper copies the picture, prepares the
 * drawing information with the redrawn and document rectangles, can leave one entry out, and
 * returns the drawn copy for reading single pixels. Points are given with y upwards while image
 * rows run downwards, so the pixel reader flips them. The remaining tests call the drawer's
 * translation arithmetic directly and cover constraints, hit testing and archiving.
 */
#include "AnnotationTestSupport.h"
#include "ImageObjectsTestSupport.h"

#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Platform/Core/PropertyTable.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/MagnifyGraphic.h"
#include "QuorbitEditor/Annotations/MagnifyGraphicDrawer.h"
#include "QuorbitEditor/CanvasGeometry/CanvasModifierFlags.h"

using Platform::Color;

namespace {

// A document that answers its background colour.
class FakeDocument : public Platform::Object {
public:
    // Starts clear, which one of the tests below relies on to get the white fallback.
    Color background = Color::clear();
    QString className() const override { return QStringLiteral("FakeDocument"); }
    Color backgroundColor() const { return background; }
    void setBackgroundColor(const Color& c) { background = c; }
    const Platform::PropertyTable& propertyTable() const override {
        // Built once, from a copy of the base table, so the base keys still resolve. The added
        // entry lets code that knows just the general object type read the colour by key.
        static const Platform::PropertyTable table =
            Platform::PropertyTable(Platform::Object::propertyTable())
                .add(QStringLiteral("backgroundColor"), &FakeDocument::backgroundColor,
                     &FakeDocument::setBackgroundColor);
        return table;
    }
};

// 64 × 64: red rises to the right, green upwards (y-up).
QImage gradient() {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    // Row 0 is the top of an image, so 63 - y makes green grow upwards. A pixel at (x, y) counted
    // from the bottom left is (4x, 4y, 0), and a colour therefore tells where it came from.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, qRgb(x * 4, (63 - y) * 4, 0));
    return image;
}

std::shared_ptr<MagnifyGraphic> loupe(const QRectF& rect,
                                      quint64 shape = MagnifyGraphic::Rectangle) {
    auto g = std::make_shared<MagnifyGraphic>();
    g->updatePointsForRect(rect);
    g->setMagnifyShape(shape);
    // Without an outline, the pixels at the edge of the box show the enlarged picture alone.
    g->setStrokeWidth(0);
    return g;
}

// Names the entry of the drawing information that the helper below withholds.
enum class Leave { Nothing, Target, Scale };

QImage drawOver(const QImage& picture, const std::shared_ptr<MagnifyGraphic>& g,
                const QRectF& dirty, Leave leave = Leave::Nothing) {
    // Draws on a copy, so callers can compare the result with the untouched picture.
    QImage canvas = picture;
    DrawingContext context(canvas);
    DrawingContext::Scope scope(context);
    // The scale factor is already in this map, which is why it is removed below to be missing,
    // whereas the document rectangle has to be inserted.
    QVariantMap info = context.contextInfo(dirty, QRectF(canvas.rect()));
    if (leave != Leave::Target)
        info.insert(QString::fromLatin1(Constants::kEffectCurrentTargetRect),
                    QRectF(canvas.rect()));
    if (leave == Leave::Scale)
        info.remove(QString::fromLatin1(Constants::kContextInfoScaleFactor));
    g->drawWithContextInfo(info);
    return canvas;
}

QRgb modelPixel(const QImage& image, int x, int y) {
    // In a 64 high image, y = 2 is read from row 61.
    return image.pixel(x, image.height() - 1 - y);
}

} // namespace

TEST(MagnifyGraphic, EnlargesAboutTheCentre) {
    const QImage picture = gradient();
    const auto g = loupe(QRectF(16, 16, 32, 32));
    const QImage after = drawOver(picture, g, QRectF(picture.rect()));
    // Box point q lands from centre + (q − centre) / 2: (20, 40) shows (26, 36).
    const struct {
        // The box has its centre at (32, 32), which stays in place. For (44, 20) the offsets 12
        // and -12 are halved, giving (38, 26).
        int x, y, fromX, fromY;
    } cases[] = {{20, 40, 26, 36}, {32, 32, 32, 32}, {44, 20, 38, 26}};
    for (const auto& c : cases) {
        const QRgb got = modelPixel(after, c.x, c.y), want = modelPixel(picture, c.fromX, c.fromY);
        // One source pixel is 4 colour levels, so 6 allows one and a half pixels of blur from
        // resampling. The pixel outside the box must match exactly.
        EXPECT_NEAR(qRed(got), qRed(want), 6) << c.x << "," << c.y;
        EXPECT_NEAR(qGreen(got), qGreen(want), 6) << c.x << "," << c.y;
    }
    EXPECT_EQ(modelPixel(after, 2, 2), modelPixel(picture, 2, 2));
}

TEST(MagnifyGraphic, TranslationsKeepTheContentInsideTheDocument) {
    const QRectF box(10, 10, 20, 20); // centre (20, 20)
    // In the first row the centre lies inside the document and nothing shifts. In the second the
    // document starts at 25, right of the centre, and the shift is 20 - 10 - 25 = -15. In the
    // third it ends at 15, 5 left of the centre: less half of that for magnification 2, and times
    // the scale 2, the shift is 5.
    const struct {
        QRectF target;
        double m, s;
        QPointF edge;
    } cases[] = {
        {{0, 0, 100, 100}, 2, 1, {0, 0}},
        {{25, 0, 100, 100}, 2, 1, {20 - 10 - 25, 0}}, // document starts right of the centre
        {{0, -90, 15, 100}, 2, 2, {(5 - 2.5) * 2, (10 - 5) * 2}}, // ends left of and below it
        {{0, 30, 100, 100}, 4, 1, {0, 20 - 5 - 30}},
    };
    for (const auto& c : cases) {
        const QPointF edge =
            MagnifyGraphicDrawer::edgeOfDocumentTranslationFix(box, c.target, c.m, c.s);
        EXPECT_NEAR(edge.x(), c.edge.x(), 1e-9) << c.target.x();
        EXPECT_NEAR(edge.y(), c.edge.y(), 1e-9) << c.target.y();
    }
    EXPECT_EQ(MagnifyGraphicDrawer::magnificationTranslationFix(box, 2), QPointF(-10, -10));
    // The result is the corner of the redrawn area less 20 on both axes: 4 - 20 = -16 and 6 - 20 =
    // -14.
    EXPECT_EQ(MagnifyGraphicDrawer::dirtyRectTranslationFix(QRectF(4, 6, 10, 10), box, 2),
              QPointF(-16, -14));
}

TEST(MagnifyGraphic, ReducedDrawingForMissingOrDistantInformation) {
    const QImage picture = gradient();
    auto g = loupe(QRectF(16, 16, 32, 32));
    // A visible blue outline separates the two outcomes: nothing drawn at all, or the outline
    // without the enlarged content.
    g->setStrokeWidth(2);
    g->setStrokeColor(Color::rgb(0, 0, 1));
    // Outside the redrawn area: nothing, not even the outline.
    EXPECT_EQ(drawOver(picture, g, QRectF(0, 0, 8, 8)), picture);
    // Without a scale factor: nothing.
    EXPECT_EQ(drawOver(picture, g, QRectF(picture.rect()), Leave::Scale), picture);
    // Without the document's rectangle: the outline only.
    const QImage outline = drawOver(picture, g, QRectF(picture.rect()), Leave::Target);
    // The box's left edge is at x = 16 and the outline 2 wide, so this pixel is covered. (20, 40)
    // lies inside the box and must keep the picture's own colour.
    EXPECT_EQ(modelPixel(outline, 16, 32), qRgb(0, 0, 255));
    EXPECT_EQ(modelPixel(outline, 20, 40), modelPixel(picture, 20, 40));
}

// The canvas view composes a frame whose corner is not the canvas origin, and it redraws only
// the area around a new object: the dirty and target rectangles arrive as that layer's pixels,
// flipped and offset, and the loupe draws there all the same, as it does over the whole layer.
TEST(MagnifyGraphic, ALoupeRedrawnAloneDrawsWhereverTheLayerLiesOverTheCanvas) {
    QImage picture(96, 96, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x)
            picture.setPixel(x, y, qRgb(x * 2, (95 - y) * 2, 0));
    const auto g = loupe(QRectF(24, 40, 24, 24));
    // With these shifts the box stays between 8 and 58 across and 20 and 70 up, well inside the 96
    // pixel layer.
    const QPointF shifts[] = {{0, 0}, {-16, 0}, {0, -20}, {-12, -8}, {10, 6}};
    for (const QPointF& shift : shifts) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(shift.x()).arg(shift.y()).toStdString());
        QRect inBox;
        const auto draw = [&](bool alone) {
            QImage layer = picture;
            DrawingContext context(layer);
            DrawingContext::Scope scope(context);
            context.translate(shift.x(), shift.y());
            // Read after the translation, so that it holds both the shift and the flip. The
            // rectangles in the drawing information are in layer pixels and have to pass through
            // it.
            const QTransform toDevice = context.worldTransform();
            // Pulled in by 3 pixels to keep the blended edge out of the comparison. Both calls
            // compute the same rectangle, since the transform does not depend on the flag.
            inBox = toDevice.mapRect(g->boundingBox()).toAlignedRect().adjusted(3, 3, -3, -3);
            const QRectF dirty = alone ? toDevice.mapRect(g->boundingBox().adjusted(-2, -2, 2, 2))
                                       : QRectF(layer.rect());
            QVariantMap info = context.contextInfo(dirty, QRectF(layer.rect()));
            info.insert(QString::fromLatin1(Constants::kEffectCurrentTargetRect),
                        toDevice.mapRect(QRectF(-200, -200, 500, 500)));
            g->drawWithContextInfo(info);
            return layer;
        };
        const QImage whole = draw(false), alone = draw(true);
        // Two draws that both left the picture alone would also be equal, so this check has to
        // accompany the next one.
        EXPECT_NE(alone.copy(inBox), picture.copy(inBox)) << "nothing drawn in the loupe";
        EXPECT_EQ(alone.copy(inBox), whole.copy(inBox)) << "not what a whole redraw draws";
    }
}

TEST(MagnifyGraphic, BackgroundWhereTheMagnifiedPictureEnds) {
    QImage picture(64, 64, QImage::Format_ARGB32_Premultiplied);
    // With nothing in the picture, any colour found inside the loupe must come from the background
    // fill.
    picture.fill(Qt::transparent);
    auto document = std::make_shared<FakeDocument>();
    auto g = loupe(QRectF(8, 8, 32, 32));
    g->setDocumentData(document);
    // A clear background colour counts as white.
    EXPECT_EQ(modelPixel(drawOver(picture, g, QRectF(picture.rect())), 24, 24),
              qRgb(255, 255, 255));
    // The same loupe is drawn again after the colour changes, so the colour has to be read at
    // drawing time and not kept from the first draw.
    document->background = Color::rgb(0, 1, 0);
    EXPECT_EQ(modelPixel(drawOver(picture, g, QRectF(picture.rect())), 24, 24), qRgb(0, 255, 0));
}

TEST(MagnifyGraphic, GeometryAndArchive) {
    const auto ellipse = loupe(QRectF(0, 0, 40, 40), MagnifyGraphic::Ellipse);
    // Shift inverts the default: an ellipse is constrained until Shift is held, a rectangle just
    // while it is held.
    EXPECT_TRUE(ellipse->shouldConstrainAspectRatio(0));
    EXPECT_FALSE(ellipse->shouldConstrainAspectRatio(CanvasModifierFlags::Shift));
    const auto rect = loupe(QRectF(0, 0, 40, 40), MagnifyGraphic::Rectangle);
    EXPECT_FALSE(rect->shouldConstrainAspectRatio(0));
    EXPECT_TRUE(rect->shouldConstrainAspectRatio(CanvasModifierFlags::Shift));
    // (2, 2) is about 25.5 from the centre, beyond the radius of 20 even with the 5 added.
    EXPECT_FALSE(rect->hitTest(QPointF(2, 2), 5)); // a corner outside the inscribed ellipse
    EXPECT_TRUE(rect->hitTest(QPointF(20, 20), 0));
    const auto narrow = loupe(QRectF(0, 0, 10, 40));
    // The cast gives the member function the general mover type, so that it can be compared with
    // the returned pointer.
    EXPECT_EQ(
        narrow->grabKnobModifierUnderPoint(QPointF(5, 20), 3),
        static_cast<ResizableKnobControl::KnobMover>(&ResizableKnobControl::moveFirstPointTo));
    EXPECT_FALSE(rect->rotatable());
    EXPECT_EQ(std::make_shared<MagnifyGraphic>()->toolType(), ShapeGraphic::ToolMagnify);

    ShapeGraphic::registerArchiveClass();
    MagnifyGraphic::registerArchiveClass();
    auto g = loupe(QRectF(0, 0, 30, 30), MagnifyGraphic::RoundedRectangle);
    g->setMagnifyScale(350);
    // The allowed name carries the prefix because it has to match the class name stored in the
    // archive.
    const auto read = archiveRoundTrip(g, {QStringLiteral("Vistrel.MagnifyGraphic")});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->className(), QStringLiteral("Vistrel.MagnifyGraphic"));
    EXPECT_EQ(read->magnifyScale(), 350);
    EXPECT_EQ(read->magnifyShape(), quint64(MagnifyGraphic::RoundedRectangle));

    // Skips the loupe's own encoding, so the scale is absent and the shape is a string instead of
    // a number. The class name is inherited, and the data is therefore read back as an ordinary
    // loupe.
    struct Bare : MagnifyGraphic {
        void encodeWithCoder(Platform::KeyedArchiver& coder) const override {
            ShapeGraphic::encodeWithCoder(coder);
            coder.encodeObject(QStringLiteral("two"), QStringLiteral("magnifyShapeKey"));
        }
    };
    auto bare = std::make_shared<Bare>();
    bare->setMagnifyShape(MagnifyGraphic::Rectangle);
    // The cast makes the round trip work with the loupe type and not with this local subclass.
    const auto readBare = archiveRoundTrip(std::static_pointer_cast<MagnifyGraphic>(bare),
                                           {QStringLiteral("Vistrel.MagnifyGraphic")});
    ASSERT_TRUE(readBare);
    // A missing scale reads as 0, not as the enlargement a new loupe starts with. The unusable
    // shape gives an ellipse, although the written object was a rectangle.
    EXPECT_EQ(readBare->magnifyScale(), 0);
    EXPECT_EQ(readBare->magnifyShape(), quint64(MagnifyGraphic::Ellipse));
}
