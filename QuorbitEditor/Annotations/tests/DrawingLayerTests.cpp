#include "QuorbitEditor/Annotations/DrawingContext.h"

#include <QPainter>

#include <optional>

#include <gtest/gtest.h>

using Platform::BezierPath;
using Platform::Color;

// Transparency layers hold only the area their drawing can reach (the clip, or the bounds
// the caller gives) and are put back at their place in the context's image.
namespace {

QImage blank(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

bool isWhite(const QImage& image, int x, int y) {
    return image.pixel(x, y) == qRgb(255, 255, 255);
}

} // namespace

TEST(DrawingLayers, ALayerWithinAClipLandsWhereItsDrawingWouldWithoutIt) {
    QImage image = blank(60, 40);
    {
        DrawingContext context(image, 1);
        context.saveGState();
        context.clipToRect(QRectF(20, 10, 30, 20)); // device x 20..50, y 10..30
        context.beginTransparencyLayer(0.5);
        context.setFillColor(Color::rgb(0, 0, 1));
        context.fillRect(QRectF(0, 0, 60, 40));
        // A nested layer, its own clip inside, drawn through the painter the way the text
        // drawer draws: model points first, then device pixels.
        context.saveGState();
        context.clipToRect(QRectF(40, 20, 10, 10));
        context.beginTransparencyLayer();
        context.setFillColor(Color::clear());
        context.fillRect(QRectF(40, 20, 10, 10)); // claims the area the painter draws in
        QPainter& p = context.painter();
        p.fillRect(QRectF(42, 22, 2, 2), Qt::red); // model (42, 22): device (42, 16)
        p.save();
        p.setWorldTransform(QTransform());
        p.fillRect(QRect(46, 12, 2, 2), Qt::green); // device pixels of the image
        p.restore();
        EXPECT_EQ(context.deviceRectForRect(QRectF(0, 0, 1, 1)), QRectF(0, 39, 1, 1));
        context.endTransparencyLayer();
        context.restoreGState();
        context.endTransparencyLayer();
        context.restoreGState();
        EXPECT_EQ(context.transparencyLayerDepth(), 0);
    }
    EXPECT_TRUE(isWhite(image, 10, 20));
    EXPECT_TRUE(isWhite(image, 55, 20));
    EXPECT_TRUE(isWhite(image, 30, 5));
    const QRgb inside = image.pixel(30, 20);
    EXPECT_NEAR(qBlue(inside), 255, 1);
    EXPECT_NEAR(qRed(inside), 128, 2);
    // The inner drawing went down at half strength with its group, at its own place.
    EXPECT_NEAR(qRed(image.pixel(42, 16)), 255, 1);
    EXPECT_NEAR(qGreen(image.pixel(42, 16)), 128, 2);
    EXPECT_NEAR(qGreen(image.pixel(46, 12)), 255, 1);
    EXPECT_NEAR(qRed(image.pixel(46, 12)), 128, 2);
    EXPECT_NEAR(qRed(image.pixel(45, 16)), 128, 2); // between them: the outer blue only
}

TEST(DrawingLayers, DrawingTheClipRemovesCastsNoShadow) {
    QImage image = blank(60, 30);
    {
        DrawingContext context(image, 1);
        context.clipToRect(QRectF(0, 0, 30, 30));
        context.setShadow(Platform::Shadow(QPointF(-12, 0), 0, Color::rgb(0, 0, 0, 1)));
        context.beginTransparencyLayer();
        context.setFillColor(Color::rgb(1, 0, 0));
        context.fillRect(QRectF(4, 10, 6, 10));  // inside: casts to x -8..-2, off the image
        context.fillRect(QRectF(36, 10, 6, 10)); // clipped away: its shadow would be at 24..30
        context.endTransparencyLayer();
    }
    EXPECT_EQ(image.pixel(6, 15), qRgb(255, 0, 0));
    EXPECT_TRUE(isWhite(image, 27, 15));
    EXPECT_TRUE(isWhite(image, 38, 15));
}

TEST(DrawingLayers, BoundsDropWhatFallsOutsideButNotTheShadow) {
    QImage image = blank(60, 30);
    {
        DrawingContext context(image, 1);
        context.setShadow(Platform::Shadow(QPointF(12, 0), 0, Color::rgb(0, 0, 0, 1)));
        context.beginTransparencyLayer(1, QRectF(0, 0, 20, 30));
        context.setFillColor(Color::rgb(1, 0, 0));
        context.fillRect(QRectF(4, 10, 26, 10)); // reaches x 30; kept up to the bounds' 22
        context.endTransparencyLayer();
    }
    EXPECT_EQ(image.pixel(10, 15), qRgb(255, 0, 0));
    EXPECT_EQ(qRed(image.pixel(28, 15)), 0); // the shadow of the kept part, outside the bounds
    EXPECT_TRUE(isWhite(image, 40, 15));     // what was dropped casts nothing
}

TEST(DrawingLayers, LayersThatCanReachNoPixelDrawNothing) {
    struct Case {
        const char* name;
        QRectF clip;
    };
    const Case cases[] = {
        {"clip off the image", QRectF(500, 500, 10, 10)},
        {"empty clip", QRectF(10, 10, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = blank(20, 20);
        {
            DrawingContext context(image, 2);
            context.clipToRect(c.clip);
            context.setShadow(Platform::Shadow(QPointF(2, -2), 1));
            context.beginTransparencyLayer(0.5);
            context.setFillColor(Color::rgb(0, 0, 0));
            context.fillRect(QRectF(0, 0, 20, 20));
            context.painter().fillRect(QRectF(0, 0, 20, 20), Qt::black);
            context.endTransparencyLayer();
            EXPECT_EQ(context.transparencyLayerDepth(), 0);
        }
        for (int y = 0; y < 20; y += 3)
            for (int x = 0; x < 20; x += 3)
                EXPECT_TRUE(isWhite(image, x, y));
    }
}

// Layers keep their pixel memory from one to the next: each must still start clear, whether
// the one before it at its depth was larger, smaller or shifted, and a nested layer must not
// see what an outer one drew. Drawing the objects in one context must give what drawing each
// in a context of its own gives.
TEST(DrawingLayers, EachLayerStartsClearWhateverTheLayersBeforeItDrew) {
    struct Object {
        QRectF bounds; // the layer's bounds, in points
        QRectF fill;   // what it fills, partly outside the bounds
        bool nested;   // with a second layer inside it
    };
    const Object objects[] = {
        {QRectF(5, 5, 50, 30), QRectF(0, 0, 60, 40), true},
        {QRectF(20, 10, 8, 6), QRectF(22, 12, 2, 2), false},
        {QRectF(2, 20, 70, 25), QRectF(60, 30, 20, 20), true},
        {QRectF(30, 8, 12, 12), QRectF(31, 9, 3, 3), true},
    };
    auto draw = [](DrawingContext& context, const Object& o) {
        context.saveGState();
        context.setShadow(Platform::Shadow(QPointF(2, -2), 2));
        context.beginTransparencyLayer(0.8, o.bounds);
        context.setFillColor(Color::rgb(0.9, 0.2, 0.1, 0.7));
        context.fillRect(o.fill);
        if (o.nested) {
            context.beginTransparencyLayer(0.5, o.bounds.adjusted(3, 3, -3, -3));
            context.setFillColor(Color::rgb(0.1, 0.3, 0.9));
            context.fillRect(o.fill.adjusted(4, 4, -4, -4));
            context.endTransparencyLayer();
        }
        context.endTransparencyLayer();
        context.restoreGState();
    };
    QImage together = blank(80, 50), apart = blank(80, 50);
    {
        DrawingContext context(together, 1.5);
        for (const Object& o : objects)
            draw(context, o);
    }
    for (const Object& o : objects) {
        DrawingContext context(apart, 1.5);
        draw(context, o);
    }
    EXPECT_EQ(together, apart);
}

// A layer takes over the clip in force: a rectangle as a rectangle, any other outline as
// itself, even one whose points are a rectangle's corners taken in a crossed order. What the
// clip removes casts no shadow into what it keeps.
TEST(DrawingLayers, ALayerKeepsTheShapeOfTheClip) {
    BezierPath bowTie; // device: the top and bottom triangles of the 40 x 40 square
    bowTie.moveTo(QPointF(0, 0));
    bowTie.lineTo(QPointF(40, 40));
    bowTie.lineTo(QPointF(0, 40));
    bowTie.lineTo(QPointF(40, 0));
    bowTie.closePath();
    const struct {
        const char* name;
        BezierPath clip;
        QRectF fill;
        std::optional<QPoint> black;
        QPoint white;
    } cases[] = {
        {"rectangle", BezierPath::withRect(QRectF(10, 10, 20, 20)), QRectF(0, 0, 40, 40),
         QPoint(15, 15), QPoint(5, 15)},
        // Device x 2..8, y 17..23: in the left triangle the clip removes; its shadow would
        // fall in the top one, around (17, 8).
        {"crossed corners", bowTie, QRectF(2, 17, 6, 6), std::nullopt, QPoint(17, 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = blank(40, 40);
        {
            DrawingContext context(image, 1);
            context.clipToPath(c.clip);
            context.setShadow(Platform::Shadow(QPointF(12, 12), 0, Color::rgb(0, 0, 0)));
            context.beginTransparencyLayer();
            context.setFillColor(Color::rgb(0, 0, 0));
            context.fillRect(c.fill);
            context.endTransparencyLayer();
        }
        if (c.black) {
            EXPECT_EQ(image.pixel(*c.black), qRgb(0, 0, 0));
        }
        EXPECT_TRUE(isWhite(image, c.white.x(), c.white.y()));
    }
}

// A picture keeps what its layers put down, even when a layer's drawing covers all of it and
// the next picture's layer is drawn in the same memory: put down later, each shows its own.
TEST(DrawingLayers, APictureKeepsItsPixelsWhateverTheNextOneDraws) {
    struct Case {
        std::optional<QRectF> bounds; // the layer's bounds, none for the whole canvas
        QRectF fill;                  // reaching past the layer on every side
    };
    const Case cases[] = {
        {std::nullopt, QRectF(-10, -10, 200, 200)},
        {QRectF(10, 10, 30, 20), QRectF(0, 0, 60, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bounds ? "bounded" : "whole canvas");
        const auto draw = [&](DrawingContext& context, const Color& color) {
            if (c.bounds)
                context.beginTransparencyLayer(1.0, *c.bounds);
            else
                context.beginTransparencyLayer(1.0);
            context.setFillColor(color);
            context.fillRect(c.fill);
            context.endTransparencyLayer();
        };
        QImage scratch = blank(60, 40);
        DrawingContext recorder(scratch);
        recorder.beginPicture();
        draw(recorder, Color::rgb(1, 0, 0));
        const std::optional<DrawingContext::Picture> red = recorder.endPicture();
        recorder.beginPicture();
        draw(recorder, Color::rgb(0, 0, 1));
        const std::optional<DrawingContext::Picture> blue = recorder.endPicture();
        ASSERT_TRUE(red && blue);
        for (const auto& [picture, color] :
             {std::pair{&*red, Color::rgb(1, 0, 0)}, std::pair{&*blue, Color::rgb(0, 0, 1)}}) {
            QImage kept = blank(60, 40), straight = blank(60, 40);
            {
                DrawingContext context(kept);
                context.drawPicture(*picture);
            }
            {
                DrawingContext context(straight);
                draw(context, color);
            }
            EXPECT_EQ(kept, straight);
        }
    }
}

// A layer goes down whole under its operation, its clear pixels and its shadow's with it: under
// source-over or multiply they leave what lies below, under a copy, source-in or
// destination-in they clear it, so a layer cut to what it painted would differ there.
TEST(DrawingLayers, ClearPixelsOfALayerGoDownWhereTheOperationUsesThem) {
    using Op = DrawingContext::CompositeOperation;
    struct Case {
        const char* name;
        Op operation;
        bool clearsAroundTheFill;
    };
    const Case cases[] = {
        {"source over", Op::SourceOver, false},
        {"multiply", Op::Multiply, false},
        {"copy", Op::Copy, true},
        {"source in", Op::SourceIn, true},
        {"destination in", Op::DestinationIn, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool shadowed : {false, true}) {
            SCOPED_TRACE(shadowed ? "with a shadow" : "without a shadow");
            QImage image = blank(60, 40);
            {
                DrawingContext context(image, 1);
                context.setCompositeOperation(c.operation);
                if (shadowed)
                    context.setShadow(Platform::Shadow(QPointF(0, 0), 1));
                context.beginTransparencyLayer(1.0, QRectF(5, 5, 40, 25));
                context.setFillColor(Color::rgb(0, 0, 1));
                context.fillRect(QRectF(20, 15, 10, 10));
                context.endTransparencyLayer();
            }
            // The layer's drawing reached two pixels past the fill (its antialiasing margin),
            // its shadow two more (the blur's reach), where the blur has faded to nothing.
            // The fill's left edge lies on the column 20.
            const int beside = shadowed ? 16 : 18;
            EXPECT_EQ(qAlpha(image.pixel(24, 40 - 20)), 255) << "the fill";
            EXPECT_EQ(isWhite(image, beside, 40 - 20), !c.clearsAroundTheFill)
                << "beside the fill, within what the layer put down";
            EXPECT_TRUE(isWhite(image, 2, 2)) << "beyond the layer";
        }
    }
}
