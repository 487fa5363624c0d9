// A redraw of part of the canvas must equal a whole redraw there, whatever lies outside it:
// shadows cast from outside, blurs and magnifiers reading pixels beyond its edge, cells cut
// by it. Each case draws one object over a textured picture whole, then redraws rectangles
// over a stale picture and compares the pixels inside them exactly.
#include "AnnotationTestSupport.h"

#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Platform/Graphics/AttributedString.h"
#include "QuorbitEditor/Annotations/AnnotationImage.h"
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Annotations/BrushGraphic.h"
#include "QuorbitEditor/Annotations/CalloutGraphic.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/DrawingFrame.h"
#include "QuorbitEditor/Annotations/EraserGraphic.h"
#include "QuorbitEditor/Annotations/FilterGraphic.h"
#include "QuorbitEditor/Annotations/HighlightGraphic.h"
#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Annotations/MagnifyGraphic.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/Annotations/StepGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"

#include <QPainter>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using Platform::AttributedString;
using Platform::Color;
using Platform::Shadow;

namespace {

// The size in canvas units. staleCanvas multiplies it by the scale, so scale 2 gives 480 × 360
// pixels.
constexpr int kWidth = 240, kHeight = 180;

// A picture that is a function of the position alone, so any part of it can be redrawn alike:
// diagonal stripes with fine noise, enough detail for blurs and cells to change.
void paintBackground(QImage& image, const QRect& area) {
    // Callers pass rectangles that reach far past the canvas, so the area is cut to the image
    // before any scan line is touched.
    const QRect part = area & image.rect();
    for (int y = part.top(); y <= part.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = part.left(); x <= part.right(); ++x) {
            // Unsigned arithmetic wraps on overflow, which gives the same noise for a position on
            // every run.
            const unsigned h = unsigned(x) * 73856093u ^ unsigned(y) * 19349663u;
            const int stripe = ((x + y) / 9) % 2 ? 200 : 90;
            // At (10, 0) the stripe is 10 / 9 = 1, odd, so red is 200; the noise adds 10 to
            // green's 30 and gives blue 7, making (200, 40, 7). Red is 90 or 200 everywhere, so
            // background never equals the magenta of a stale canvas.
            line[x] = qRgb(stripe, (x * 3 + int(h % 40)) % 256, (y * 2 + int(h >> 7) % 50) % 256);
        }
    }
}

// One frame: the area grown for readers, the picture there, then the objects, on the pool.
void drawFrame(QImage& image, const DrawingFrame::Objects& objects, const QRect& area, double scale,
               PictureCache* cache = nullptr) {
    // runOnPool returns when the work is done, so the lambda may hold references to the caller's
    // image and objects.
    DrawingFrame::runOnPool([&] {
        DrawingContext context(image, scale);
        DrawingContext::Scope current(context);
        // Blurs and magnifiers read pixels beyond the area asked for. Growing it first means the
        // background they read is fresh; stale pixels at the edge would otherwise be drawn into
        // the result.
        const QRect grown =
            DrawingFrame::areaToDraw(objects, area, context.painter().worldTransform(), scale);
        paintBackground(image, grown);
        context.setRedrawArea(grown);
        QVariantMap info = context.contextInfo(QRectF(grown), QRectF(image.rect()));
        // The target rectangle is the whole image even for a partial redraw, so objects are told
        // the same target whichever part is being drawn.
        info.insert(QString::fromLatin1(Constants::kEffectCurrentTargetRect), QRectF(image.rect()));
        DrawingFrame::drawObjects(context, objects, info, cache);
    });
}

QImage staleCanvas(double scale) {
    QImage image(int(kWidth * scale), int(kHeight * scale), QImage::Format_ARGB32_Premultiplied);
    // Opaque magenta stands for old contents: a pixel that a redraw should have covered but missed
    // shows up as a large difference.
    image.fill(qRgba(255, 0, 255, 255));
    return image;
}

::testing::AssertionResult sameInside(const QImage& got, const QImage& want, const QRect& area) {
    // Pixels must match exactly, with no tolerance. The count, the largest channel difference and
    // the first position in row order only serve the failure message. An area wholly outside the
    // image compares nothing and succeeds.
    int differing = 0, worst = 0;
    QPoint first;
    const QRect part = area & want.rect();
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x) {
            const QRgb a = got.pixel(x, y), b = want.pixel(x, y);
            if (a == b)
                continue;
            if (differing++ == 0)
                first = QPoint(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
        }
    if (differing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << differing << " pixels differ inside (" << area.x() << ", " << area.y() << ", "
           << area.width() << ", " << area.height() << "), by up to " << worst
           << " levels, the first at (" << first.x() << ", " << first.y() << ")";
}

AnnotationImage twoColourBitmap() {
    // The two rectangles together cover all 40 × 30 pixels, so nothing of the unfilled image
    // remains. The painter is ended before the image is read.
    QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.fillRect(0, 0, 20, 30, Qt::red);
    p.fillRect(20, 0, 20, 30, Qt::blue);
    p.end();
    return *AnnotationImage::fromBitmap(image);
}

void giveText(TextGraphicBase& g, const QString& text) {
    // Font and size come before the text, because the attributes for the string are derived from
    // the graphic's properties at the moment it is made.
    g.setFontName(QStringLiteral("Liberation Sans"));
    g.setFontSize(16);
    g.setCurrentText(AttributedString(text, g.currentTextAttributesFromGraphicProperties()));
}

// Each call of make builds a new object, so a shadow, turn or move given to it in one case does
// not carry over into the next.
struct Kind {
    const char* name;
    std::function<std::shared_ptr<ShapeGraphic>()> make;
};

// Every kind of object, placed over the middle of the canvas.
const std::vector<Kind>& kinds() {
    // Tests pick entries by index: 0 is the arrow, 1 the rectangle, 4 the pen, 6 the text and 7
    // the callout. Reordering the list, or inserting anything but at its end, changes what they
    // draw, and two of them cast the result to a fixed type.
    static const std::vector<Kind> list = {
        {"arrow",
         [] {
             auto g = std::make_shared<LineGraphic>();
             g->setPoints({{50, 50}, {190, 130}});
             g->setFirstHeadStyle(1);
             g->setStrokeWidth(5);
             g->setLineStyle(1);
             g->setStrokeColor(Color::rgb(0.8, 0.1, 0.1));
             return g;
         }},
        {"rectangle",
         [] {
             auto g = std::make_shared<RegularPolygonGraphic>();
             g->updatePointsForRect(QRectF(70, 55, 100, 70));
             g->setStrokeWidth(4);
             g->setStrokeColor(Color::rgb(0.1, 0.2, 0.8));
             // The fill is partly transparent, so whatever lies below shows through and an error
             // there becomes visible inside the rectangle too.
             g->setFillColor(Color::rgb(1, 0.9, 0.2, 0.6));
             return g;
         }},
        {"ellipse",
         [] {
             auto g = std::make_shared<RegularPolygonGraphic>();
             g->updatePointsForRect(QRectF(70, 55, 100, 70));
             g->setStyle(2);
             g->setStrokeWidth(3);
             g->setStrokeColor(Color::rgb(0.1, 0.5, 0.2));
             return g;
         }},
        {"highlight",
         [] {
             auto g = std::make_shared<HighlightGraphic>();
             g->updatePointsForRect(QRectF(60, 70, 120, 40));
             return g;
         }},
        {"pen",
         [] {
             auto g = std::make_shared<BrushGraphic>(QPointF(60, 60));
             for (const QPointF p : {QPointF(90, 120), QPointF(130, 70), QPointF(180, 125)})
                 g->appendCurrentPoint(p, 0);
             g->setStrokeWidth(9);
             g->setStrokeColor(Color::rgb(0.2, 0.6, 0.9));
             return g;
         }},
        {"eraser",
         [] {
             auto g = std::make_shared<EraserGraphic>(QPointF(60, 90));
             g->appendCurrentPoint(QPointF(180, 95), 0);
             g->setStrokeWidth(14);
             return g;
         }},
        {"text",
         [] {
             auto g = std::make_shared<TextGraphic>();
             g->updatePointsForRect(QRectF(60, 60, 130, 60));
             giveText(*g, QStringLiteral("Partial redraws match"));
             return g;
         }},
        {"callout",
         [] {
             auto g = std::make_shared<CalloutGraphic>();
             g->updatePointsForRect(QRectF(65, 60, 110, 60));
             g->setBodyStyleNum(0);
             g->setStrokeWidth(3);
             g->setStrokeColor(Color::rgb(0.85, 0.1, 0.1));
             g->setFillColor(Color::rgb(1, 0.97, 0.8));
             giveText(*g, QStringLiteral("Look here"));
             return g;
         }},
        {"step",
         [] {
             // The factory's result is tested before the move; a null one goes back to the test,
             // which stops on it.
             std::shared_ptr<ShapeGraphic> g =
                 StepGraphic::graphicForStyle(StepGraphic::Circle, Color::rgb(0, 0, 1));
             if (g)
                 g->moveBy(QPointF(120, 90));
             return g;
         }},
        {"image",
         [] {
             std::shared_ptr<ShapeGraphic> g =
                 ImageGraphic::graphicWithImage(twoColourBitmap(), QPointF(120, 90));
             // The 40 × 30 bitmap is stretched to 90 × 60, so partial redraws also cut through a
             // scaled picture.
             g->updatePointsForRect(QRectF(75, 60, 90, 60));
             return g;
         }},
        {"blur",
         [] {
             auto g = std::make_shared<FilterGraphic>();
             g->updatePointsForRect(QRectF(70, 55, 100, 70));
             g->setBlurType(FilterGraphic::GaussianBlur);
             g->setBlurRadius(6);
             return g;
         }},
        {"pixelate",
         [] {
             auto g = std::make_shared<FilterGraphic>();
             g->updatePointsForRect(QRectF(70, 55, 100, 70));
             g->setBlurType(FilterGraphic::Pixelate);
             g->setBlurRadius(9);
             return g;
         }},
        {"magnifier",
         [] {
             auto g = std::make_shared<MagnifyGraphic>();
             g->updatePointsForRect(QRectF(80, 50, 80, 80));
             g->setMagnifyShape(MagnifyGraphic::Ellipse);
             return g;
         }},
    };
    return list;
}

class PartialRedraw : public ::testing::Test {
protected:
    // Runs once before the suite's first test, so that the fonts and registered graphics are in
    // place before any object is made.
    static void SetUpTestSuite() {
        loadLiberationFonts();
        QuorbitAnnotations::registerAll();
    }
};

// Rectangles that cut through the object's middle: each half, a strip along each axis and a
// corner, so every edge passes through drawing and through its shadow.
QList<QRect> cuttingRects(const QRect& box) {
    // Rectangles built from two corner points include both corners, so halves start one pixel
    // apart. For a box 240 wide at 0 the centre is 119, and the halves cover 0 to 119 and 120
    // onwards, without overlap or gap. The far corner of 10000 lies beyond every canvas used here.
    const QPoint c = box.center();
    return {
        QRect(QPoint(0, 0), QPoint(c.x(), 10000)),
        QRect(QPoint(c.x() + 1, 0), QPoint(10000, 10000)),
        QRect(QPoint(0, 0), QPoint(10000, c.y())),
        QRect(QPoint(0, c.y() + 1), QPoint(10000, 10000)),
        QRect(c.x() - 7, box.top() - 20, 15, box.height() + 40),
        QRect(box.left() - 20, c.y() - 4, box.width() + 40, 9),
        QRect(box.left() + box.width() / 4, box.top() + box.height() / 4, box.width() / 3,
              box.height() / 3),
    };
}

// One full frame drawn without a cache is the reference. Against it go full frames from a cache,
// single rectangles, and a canvas put together from tiles, the last two both live and from
// pictures.
TEST_F(PartialRedraw, EqualsTheWholeRedrawForEveryKindShadowAndTurn) {
    const std::vector<std::optional<Shadow>> shadows = {
        std::nullopt,
        Shadow(QPointF(6, -6), 8, Color::rgb(0, 0, 0, 0.7)),
        // Wide enough to be worked out on the reduced picture.
        Shadow(QPointF(-12, 10), 34, Color::rgb(0.2, 0, 0.4, 0.9)),
    };
    for (const double scale : {1.0, 2.0}) {
        for (const Kind& kind : kinds()) {
            for (size_t s = 0; s < shadows.size(); ++s) {
                for (const float turn : {0.0f, 25.0f}) {
                    // Scale 1 runs all three shadows at both turns. Scale 2 keeps the unturned
                    // runs with shadow 0, which is none, and shadow 2, which makes eight runs for
                    // each kind.
                    if (scale == 2.0 && (s == 1 || turn != 0))
                        continue; // the second scale once per kind with the wide shadow
                    SCOPED_TRACE(::testing::Message()
                                 << kind.name << ", shadow " << s << ", turned " << turn
                                 << ", scale " << scale);
                    std::shared_ptr<ShapeGraphic> object = kind.make();
                    ASSERT_TRUE(object);
                    // Set even when it is nullopt, so that a shadow the object may have been
                    // created with does not blur the case.
                    object->setShadow(shadows[s]);
                    if (turn != 0)
                        object->setRotation(turn);
                    // A plain object below, so readers and blend modes meet drawing too.
                    auto below = std::make_shared<RegularPolygonGraphic>();
                    below->updatePointsForRect(QRectF(30, 30, 60, 50));
                    below->setFillColor(Color::rgb(0.3, 0.8, 0.3));
                    below->setShadow(std::nullopt);
                    // Drawn in list order, so the plain object comes first and lies underneath.
                    const DrawingFrame::Objects objects{below, object};

                    QImage whole = staleCanvas(scale);
                    drawFrame(whole, objects, whole.rect(), scale);
                    // Canvas y points up and image y down, hence the negative scale and the shift
                    // by the height. At scale 2 the image is 360 high, so y from 55 to 125 becomes
                    // 110 to 250. Rounding goes outwards and the result is cut to the image.
                    const QRect box = QTransform(scale, 0, 0, -scale, 0, whole.height())
                                          .mapRect(object->dirtyRect())
                                          .toAlignedRect() &
                                      whole.rect();
                    // Put down from pictures, cold and then warm, the frame is the same.
                    PictureCache cache;
                    // Pass 0 has to make the pictures, pass 1 finds them in the cache. Both start
                    // on a new stale canvas, so the second cannot profit from pixels of the first.
                    for (int pass = 0; pass < 2; ++pass) {
                        QImage cached = staleCanvas(scale);
                        drawFrame(cached, objects, cached.rect(), scale, &cache);
                        EXPECT_TRUE(sameInside(cached, whole, whole.rect())) << "pass " << pass;
                    }
                    // The null pointer stands for live drawing. The cache is already filled by the
                    // two passes above, so the other round uses warm pictures.
                    for (PictureCache* pictures : {static_cast<PictureCache*>(nullptr), &cache}) {
                        for (const QRect& area : cuttingRects(box)) {
                            // Each rectangle gets its own stale canvas; a pixel it misses cannot
                            // be hidden by an earlier redraw.
                            QImage part = staleCanvas(scale);
                            drawFrame(part, objects, area, scale, pictures);
                            EXPECT_TRUE(sameInside(part, whole, area));
                        }
                        // A 4 × 4 tiling of the canvas, each tile over what the last one left.
                        QImage tiled = staleCanvas(scale);
                        // The extra pixel makes up for the division rounding down and makes the
                        // tiles overhang: 240 / 4 + 1 = 61, and four tiles reach 244. The overhang
                        // is cut off when drawing and comparing.
                        const int w = whole.width() / 4 + 1, h = whole.height() / 4 + 1;
                        for (int ty = 0; ty < 4; ++ty)
                            for (int tx = 0; tx < 4; ++tx)
                                drawFrame(tiled, objects, QRect(tx * w, ty * h, w, h), scale,
                                          pictures);
                        // Checked only after all sixteen tiles are down. A frame may paint beyond
                        // its tile, so a later one could spoil a neighbour that was right when it
                        // was drawn.
                        for (int ty = 0; ty < 4; ++ty)
                            for (int tx = 0; tx < 4; ++tx)
                                EXPECT_TRUE(sameInside(tiled, whole, QRect(tx * w, ty * h, w, h)));
                        EXPECT_TRUE(sameInside(tiled, whole, whole.rect()));
                    }
                }
            }
        }
    }
}

// A picture keeps only the painted part of each layer and, row by row, its painted stretch;
// put down, it must give exactly the pixels its whole layers give through the painter, and
// the frame drawn live. Objects reach past the canvas's edges, strokes and shadows are cut
// by them and by the redraw area, at zooms that put edges on fractions of pixels.
TEST_F(PartialRedraw, TrimmedPicturesPutDownWhatTheirWholeLayersWould) {
    const auto shadowed = [](std::shared_ptr<ShapeGraphic> g, const Shadow& shadow) {
        g->setShadow(shadow);
        return g;
    };
    const Shadow near(QPointF(6, -6), 8, Color::rgb(0, 0, 0, 0.7));
    const Shadow wide(QPointF(-12, 10), 34, Color::rgb(0.2, 0, 0.4, 0.9));
    // New objects are built for each zoom. The first starts at x = -30, the second reaches 275 on
    // a canvas 240 wide and below y = 0, and the third reaches 200 on a height of 180, so three
    // edges or more cut into drawing.
    const auto makeObjects = [&] {
        auto offLeft = std::make_shared<LineGraphic>();
        offLeft->setPoints({{-30, 40}, {100, 150}});
        offLeft->setFirstHeadStyle(2);
        offLeft->setStrokeWidth(6);
        offLeft->setStrokeColor(Color::rgb(0.8, 0.1, 0.1));
        auto corner = std::make_shared<RegularPolygonGraphic>();
        corner->updatePointsForRect(QRectF(185, -25, 90, 60));
        corner->setStrokeWidth(9);
        corner->setStrokeColor(Color::rgb(0.1, 0.2, 0.8));
        corner->setFillColor(Color::rgb(1, 0.9, 0.2, 0.5));
        auto top = std::make_shared<RegularPolygonGraphic>();
        top->updatePointsForRect(QRectF(60, 150, 110, 50));
        top->setStyle(2);
        top->setStrokeWidth(3);
        top->setStrokeColor(Color::rgb(0.1, 0.5, 0.2));
        auto turned = std::make_shared<RegularPolygonGraphic>();
        turned->updatePointsForRect(QRectF(110, 40, 70, 50));
        turned->setStrokeWidth(5);
        turned->setStrokeColor(Color::rgb(0.6, 0.1, 0.6));
        turned->setRotation(25);
        return DrawingFrame::Objects{
            shadowed(offLeft, near),
            shadowed(corner, wide),
            shadowed(top, wide),
            turned,
            kinds()[4].make(),                 // a pen stroke
            shadowed(kinds()[6].make(), wide), // text
            shadowed(kinds()[7].make(), near), // a callout with text
        };
    };
    for (const double zoom : {0.5, 1.0, 1.5, 2.0, 3.0}) {
        SCOPED_TRACE(::testing::Message() << "zoom " << zoom);
        const DrawingFrame::Objects objects = makeObjects();
        QImage live = staleCanvas(zoom);
        drawFrame(live, objects, live.rect(), zoom);
        PictureCache cache;
        QImage warm = staleCanvas(zoom);
        drawFrame(warm, objects, warm.rect(), zoom, &cache);
        // The second frame draws over the first, so what is compared below comes from the warm
        // cache.
        drawFrame(warm, objects, warm.rect(), zoom, &cache);
        EXPECT_TRUE(sameInside(warm, live, live.rect()));

        // The same pictures with every piece widened to the whole canvas and no stretches.
        std::vector<DrawingContext::Picture> pictures;
        // One flat list of layers, in the order of pictures and then of their pieces. The
        // reference drawing below counts through it in that same order, so both loops must stay
        // alike.
        std::vector<QImage> widened;
        QTransform toDevice;
        int cutRows = 0;
        DrawingFrame::runOnPool([&] {
            // This canvas only supplies a context of the right size and zoom for asking the cache;
            // its pixels are not compared.
            QImage scratch = staleCanvas(zoom);
            DrawingContext context(scratch, zoom);
            DrawingContext::Scope current(context);
            toDevice = context.worldTransform();
            const QVariantMap info =
                context.contextInfo(QRectF(scratch.rect()), QRectF(scratch.rect()));
            for (const auto& object : objects) {
                // A null result means the object has no picture and is drawn live. None of the
                // objects chosen here may do that. The pictures are copied, as they are used after
                // this block has ended.
                const DrawingContext::Picture* picture = cache.picture(context, object, info);
                EXPECT_TRUE(picture) << "object " << pictures.size() << " is drawn live";
                if (picture)
                    pictures.push_back(*picture);
            }
        });
        // Stops before the comparisons when a picture is missing, since the expectation inside the
        // block only records the failure.
        ASSERT_EQ(pictures.size(), objects.size());
        for (size_t i = 0; i < pictures.size(); ++i)
            for (const DrawingContext::Picture::Piece& piece : pictures[i].pieces) {
                QImage whole(live.size(), QImage::Format_ARGB32_Premultiplied);
                whole.fill(Qt::transparent);
                // The temporary painter ends with this statement, so the layer is finished before
                // it is stored.
                QPainter(&whole).drawImage(piece.at, piece.image);
                widened.push_back(whole);
                // The drawers' rectangle clips are cut into the pieces.
                EXPECT_TRUE(piece.clips.empty()) << "object " << i;
                // Both ends of a stretch are included. In a piece 10 wide, 0 to 9 is a full row,
                // while 0 to 8 or 1 to 9 counts as cut.
                for (const auto& [first, last] : piece.rowSpans)
                    cutRows += first > 0 || last < piece.image.width() - 1;
            }
        // Without any shortened row, the comparisons below would pass without testing the
        // trimming.
        EXPECT_GT(cutRows, 0) << "no row of any piece was cut to its painted stretch";

        QList<QRect> areas = cuttingRects(live.rect());
        // The whole canvas comes first, followed by the seven cutting rectangles.
        areas.prepend(live.rect());
        for (const QRect& area : areas) {
            SCOPED_TRACE(::testing::Message() << "area " << area.x() << ", " << area.y() << ", "
                                              << area.width() << " × " << area.height());
            QImage untrimmed = staleCanvas(zoom);
            paintBackground(untrimmed, untrimmed.rect());
            {
                QPainter p(&untrimmed);
                // Set before the first save, so this clip survives each restore and limits every
                // layer to the area.
                p.setClipRect(area);
                size_t next = 0;
                for (const DrawingContext::Picture& picture : pictures)
                    for (const DrawingContext::Picture::Piece& piece : picture.pieces) {
                        // Clip, mode and opacity belong to one piece. Restoring afterwards keeps
                        // them from reaching the next one.
                        p.save();
                        // A piece's clips are given in canvas coordinates and need the canvas
                        // transform while being applied. The painter then keeps them in place when
                        // the transform is reset for drawing the layer, which is already in device
                        // pixels.
                        p.setWorldTransform(toDevice);
                        for (const DrawingContext::Clip& clip : piece.clips)
                            clip.applyTo(p);
                        p.setWorldTransform(QTransform());
                        p.setCompositionMode(piece.mode);
                        p.setOpacity(piece.opacity);
                        p.drawImage(0, 0, widened[next++]);
                        p.restore();
                    }
            }
            QImage trimmed = staleCanvas(zoom);
            paintBackground(trimmed, trimmed.rect());
            DrawingFrame::runOnPool([&] {
                DrawingContext context(trimmed, zoom);
                context.setRedrawArea(area);
                // These pointers lead into the pictures vector, which must not change until
                // drawPictures has returned.
                std::vector<const DrawingContext::Picture*> all;
                for (const DrawingContext::Picture& picture : pictures)
                    all.push_back(&picture);
                context.drawPictures(all);
            });
            // Compared over the whole canvas, not just the area: outside it both must still show
            // bare background, so a picture that spills over the edge is caught. The live frame
            // has objects everywhere and can only be compared inside the area.
            EXPECT_TRUE(sameInside(trimmed, untrimmed, live.rect()));
            EXPECT_TRUE(sameInside(trimmed, live, area & live.rect()));
        }
    }
}

TEST_F(PartialRedraw, PicturesFollowChangesAndTheirBound) {
    auto shape = kinds()[1].make();
    auto line = kinds()[0].make();
    const DrawingFrame::Objects objects{shape, line};
    // Draws the objects in the state they have when it is called, without a cache. Calling it
    // after each change therefore gives the right answer for that change.
    const auto live = [&] {
        QImage image = staleCanvas(1);
        drawFrame(image, objects, image.rect(), 1);
        return image;
    };
    PictureCache cache;
    QImage image = staleCanvas(1);
    drawFrame(image, objects, image.rect(), 1, &cache);
    EXPECT_EQ(cache.pictureCount(), 2);
    EXPECT_GT(cache.bytes(), 0);
    // A style changed through key-value coding, reported to observers.
    ASSERT_TRUE(shape->setValue(QVariant::fromValue(Color::rgb(0.9, 0.1, 0.6)),
                                QStringLiteral("fillColor")));
    // The cache already holds a picture with the old fill. Using that one again would make the
    // comparison with the live frame fail.
    drawFrame(image, objects, image.rect(), 1, &cache);
    EXPECT_TRUE(sameInside(image, live(), image.rect()));
    // A move, and another scale.
    line->moveBy(QPointF(7, -5));
    drawFrame(image, objects, image.rect(), 1, &cache);
    EXPECT_TRUE(sameInside(image, live(), image.rect()));
    QImage twice = staleCanvas(2);
    // The same cache now serves a frame at twice the scale; pictures made for scale 1 would not
    // fit its pixels.
    drawFrame(twice, objects, twice.rect(), 2, &cache);
    QImage twiceLive = staleCanvas(2);
    drawFrame(twiceLive, objects, twiceLive.rect(), 2);
    EXPECT_TRUE(sameInside(twice, twiceLive, twice.rect()));
    // Over its bound the cache keeps less, and the frame is still right.
    PictureCache small(1);
    // A bound of one byte leaves no room for a real picture, so this frame must come out right
    // with practically nothing kept.
    QImage bounded = staleCanvas(1);
    drawFrame(bounded, objects, bounded.rect(), 1, &small);
    EXPECT_LE(small.bytes(), 1);
    EXPECT_TRUE(sameInside(bounded, live(), bounded.rect()));
    // A dropped object's picture goes with it.
    PictureCache dropping;
    {
        DrawingFrame::Objects gone{kinds()[1].make()};
        drawFrame(bounded, gone, bounded.rect(), 1, &dropping);
        EXPECT_EQ(dropping.pictureCount(), 1);
    }
    // A frame without objects still tells the cache which ones are in use. The picture from the
    // frame before must go, and its bytes must leave the total.
    drawFrame(bounded, {}, bounded.rect(), 1, &dropping);
    EXPECT_EQ(dropping.pictureCount(), 0);
    EXPECT_EQ(dropping.bytes(), 0);
}

// Every way a change reaches key-value observers makes the changed object's picture stale,
// whether anybody observes the object or not: the cache counts changes rather than observing.
TEST_F(PartialRedraw, EveryReportedChangeMakesThePictureStale) {
    struct Case {
        const char* name;
        std::function<void(LineGraphic&, CalloutGraphic&)> change;
    };
    const std::vector<Case> cases = {
        {"a setter that reports itself, through key-value coding (the callout's tail)",
         [](LineGraphic&, CalloutGraphic& callout) {
             // A failing ASSERT leaves only this lambda, and the test goes on. The later check
             // that the change is visible would then fail too.
             ASSERT_TRUE(callout.setValue(QVariant::fromValue(QList<QPointF>{QPointF(30, 160)}),
                                          QStringLiteral("tailPoints")));
         }},
        {"a plain setter inside will/did brackets",
         [](LineGraphic& line, CalloutGraphic&) {
             // The brackets around the setter are what report the change here; the case relies on
             // them and not on the setter.
             line.changeValueForKey(QStringLiteral("strokeColor"),
                                    [&] { line.setStrokeColor(Color::rgb(0.1, 0.7, 0.3)); });
         }},
        {"setValue of a key another observer watches too",
         [](LineGraphic& line, CalloutGraphic&) {
             int heard = 0;
             // The token is held to the end of the lambda, so the observer is registered while the
             // value is set. Hearing exactly one change shows that observing and the cache's own
             // counting do not disturb each other.
             const Platform::ObserverToken token =
                 line.observe(QStringLiteral("strokeWidth"), 0,
                              [&](const Platform::KeyValueChange&) { ++heard; });
             ASSERT_TRUE(line.setValue(11.0, QStringLiteral("strokeWidth")));
             EXPECT_EQ(heard, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The casts are unchecked and rely on entry 0 making a LineGraphic and entry 7 a
        // CalloutGraphic.
        const auto line = std::static_pointer_cast<LineGraphic>(kinds()[0].make());
        const auto callout = std::static_pointer_cast<CalloutGraphic>(kinds()[7].make());
        const DrawingFrame::Objects objects{line, callout};
        PictureCache cache;
        QImage before = staleCanvas(1);
        drawFrame(before, objects, before.rect(), 1, &cache);
        ASSERT_EQ(cache.pictureCount(), 2);
        c.change(*line, *callout);
        QImage after = staleCanvas(1);
        drawFrame(after, objects, after.rect(), 1, &cache);
        QImage live = staleCanvas(1);
        drawFrame(live, objects, live.rect(), 1);
        // Guards the test itself: if the change left the pixels alone, a stale picture would match
        // the live frame as well and the next check would prove nothing.
        EXPECT_FALSE(sameInside(live, before, live.rect())) << "the change draws nothing new";
        EXPECT_TRUE(sameInside(after, live, after.rect()));
    }
}

TEST_F(PartialRedraw, PicturesMadeSideBySideMatchTheLiveFrame) {
    // Enough missing pictures for the pool's threads to share the work: every kind many times
    // over, scattered and overlapping, shadowed and not.
    DrawingFrame::Objects objects;
    // Ninety-six objects over thirteen kinds give each kind seven or eight times.
    for (int i = 0; i < 96; ++i) {
        std::shared_ptr<ShapeGraphic> object = kinds()[size_t(i) % kinds().size()].make();
        ASSERT_TRUE(object);
        // The remainders spread the objects without chance, from -80 to 79 across and -60 to 59
        // up. For i = 5 the move is 185 % 160 - 80 = -55 and 115 % 120 - 60 = 55.
        object->moveBy(QPointF((i * 37) % 160 - 80, (i * 23) % 120 - 60));
        // Every third object gets this shadow and every fifth a turn, so those at 0, 15, 30 and so
        // on have both. The others keep what they were made with.
        if (i % 3 == 0)
            object->setShadow(Shadow(QPointF(4, -4), 6, Color::rgb(0, 0, 0, 0.6)));
        if (i % 5 == 0)
            object->setRotation(15);
        objects.append(object);
    }
    QImage live = staleCanvas(1);
    drawFrame(live, objects, live.rect(), 1);
    PictureCache cache;
    for (int pass = 0; pass < 2; ++pass) {
        QImage cached = staleCanvas(1);
        drawFrame(cached, objects, cached.rect(), 1, &cache);
        EXPECT_TRUE(sameInside(cached, live, live.rect())) << "pass " << pass;
    }
    // Matching frames alone would also result if everything were drawn live. This lower limit
    // shows that many objects really came from pictures.
    EXPECT_GT(cache.pictureCount(), 40);
}

TEST_F(PartialRedraw, ObjectsOutsideTheAreaAreNotDrawn) {
    // An object whose dirty rectangle stays clear of the area costs nothing in it: a filter far
    // away would otherwise grow the area to its own reach.
    auto far = std::make_shared<FilterGraphic>();
    // In image pixels, with y counted from the top, the filter covers x from 200 to 230 and y from
    // 180 - 170 = 10 to 180 - 140 = 40. The first area ends at x = 40, well clear of it.
    far->updatePointsForRect(QRectF(200, 140, 30, 30));
    far->setBlurRadius(4);
    const DrawingFrame::Objects objects{far};
    QImage image = staleCanvas(1);
    DrawingContext context(image);
    const QRect area(0, 0, 40, 40);
    // Exact equality: a filter that does not touch the area must not enlarge it by a single pixel.
    EXPECT_EQ(DrawingFrame::areaToDraw(objects, area, context.painter().worldTransform(), 1), area);
    // Reaching in, it grows the area by what it reads.
    const QRect near(190, 0, 50, 30);
    const QRect grown =
        DrawingFrame::areaToDraw(objects, near, context.painter().worldTransform(), 1);
    EXPECT_TRUE(grown.contains(near));
    EXPECT_GT(grown.height(), near.height());
}

TEST_F(PartialRedraw, AFrameRunsOnTheGlobalPoolAndWaits) {
    bool onPool = false;
    int ran = 0;
    // Plain variables are enough for the results, because the call returns only after the work has
    // finished.
    DrawingFrame::runOnPool([&] {
        onPool = QThreadPool::globalInstance()->contains(QThread::currentThread());
        ++ran;
        // A frame run from a frame runs in place rather than waiting on itself.
        DrawingFrame::runOnPool([&] { ++ran; });
    });
    EXPECT_TRUE(onPool);
    EXPECT_EQ(ran, 2);
}

} // namespace
