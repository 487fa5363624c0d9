#include "AnnotationTestSupport.h"

#include "Common/VistrelCommon/Foundation/Constants.h"
#include "QuorbitEditor/Annotations/CalloutGraphic.h"
#include "QuorbitEditor/Annotations/CalloutGraphicDrawer.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphicDrawer.h"
#include "TestSupport/GoldenImage.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPainter>

using Platform::AttributedString;
using Platform::Color;

namespace {

const QString kSans = QStringLiteral("Liberation Sans");

QImage blank(int w, int h, QColor fill = Qt::white) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

std::shared_ptr<CalloutGraphic> makeCallout(const QRectF& rect, qint64 body,
                                            const QString& text = QString(), double fontSize = 12) {
    auto c = std::make_shared<CalloutGraphic>();
    c->updatePointsForRect(rect);
    c->setBodyStyleNum(body);
    c->setStrokeWidth(3);
    c->setStrokeColor(Color::rgb(0.85, 0.1, 0.1));
    c->setFillColor(Color::rgb(1, 0.97, 0.8));
    c->setShadow(std::nullopt);
    c->setFontName(kSans);
    c->setFontSize(fontSize);
    c->setHorizontalTextAlignment(2);
    if (!text.isEmpty())
        c->setCurrentText(AttributedString(text, c->currentTextAttributesFromGraphicProperties()));
    return c;
}

class CalloutDrawing : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loadLiberationFonts(); }
    static void TearDownTestSuite() {
        if (TestSupport::updatingGoldens())
            writeSheet();
    }
    static QList<std::pair<QString, QImage>>& entries() {
        static QList<std::pair<QString, QImage>> list;
        return list;
    }
    // Callout goldens compare colour only, as the line and shape ones do.
    static ::testing::AssertionResult matchesGolden(const QImage& image, const QString& name) {
        entries().append({name, image});
        return TestSupport::matchesGolden(
            image, QStringLiteral(ANNOTATION_GOLDEN_DIR "/") + name + QStringLiteral(".png"),
            /*compareAlpha=*/false);
    }
    // One sheet of every callout image, enlarged, for a person to look at.
    static void writeSheet() {
        const int zoom = 2, pad = 12, label = 18;
        int width = 0, height = pad;
        for (const auto& [name, image] : entries()) {
            width = std::max(width, image.width() * zoom + 2 * pad);
            height += label + image.height() * zoom + pad;
        }
        QImage sheet = blank(width, height, QColor(236, 236, 236));
        QPainter p(&sheet);
        QFont font(kSans);
        font.setPixelSize(13);
        p.setFont(font);
        int y = pad;
        for (const auto& [name, image] : entries()) {
            p.setPen(Qt::black);
            p.drawText(pad, y + 13, name);
            p.drawImage(QRect(pad, y + label, image.width() * zoom, image.height() * zoom), image);
            y += label + image.height() * zoom + pad;
        }
        p.end();
        const QString path = QFileInfo(QStringLiteral(ANNOTATION_SHEET_PATH)).path() +
                             QStringLiteral("/callouts.png");
        QDir().mkpath(QFileInfo(path).path());
        sheet.save(path);
    }
};

// Pixels of a model rectangle (y up) in an image of height h at scale 1.
QRect pixelRect(const QRectF& r, int h) {
    return QRect(int(std::floor(r.left())), int(std::floor(h - r.bottom())),
                 int(std::ceil(r.width())), int(std::ceil(r.height())));
}

int countDark(const QImage& image, const QRect& area, bool inside) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (area.contains(x, y) == inside && qGray(image.pixel(x, y)) < 80)
                ++n;
    return n;
}

} // namespace

TEST_F(CalloutDrawing, EveryBodyWithTextAndATail) {
    const int columns = 7, cellW = 120, cellH = 110;
    QImage image = blank(columns * cellW, 3 * cellH);
    {
        DrawingContext context(image);
        DrawingContext::Scope scope(context);
        for (int n = 0; n < CalloutGraphic::kBodyNumberCount; ++n) {
            const double x = (n % columns) * cellW, y = (2 - n / columns) * cellH;
            auto c =
                makeCallout(QRectF(x + 12, y + 40, 96, 60), n, QStringLiteral("Text %1").arg(n));
            if (c->supportsTails())
                c->setTailPoints({QPointF(x + 30, y + 6)});
            c->drawWithContextInfo({});
        }
    }
    EXPECT_TRUE(matchesGolden(image, QStringLiteral("callout-bodies")));
}

TEST_F(CalloutDrawing, EveryTailStyle) {
    QImage image = blank(5 * 130, 150);
    {
        DrawingContext context(image);
        DrawingContext::Scope scope(context);
        for (int tail = 1; tail <= 5; ++tail) {
            const double x = (tail - 1) * 130;
            auto c = makeCallout(QRectF(x + 30, 70, 90, 60), tail == 1 ? 0 : 2,
                                 QStringLiteral("Tail %1").arg(tail));
            c->setTailStyle(quint64(tail));
            c->setTailPoints({QPointF(x + 10, 8), QPointF(x + 120, 20)});
            c->drawWithContextInfo({});
        }
    }
    EXPECT_TRUE(matchesGolden(image, QStringLiteral("callout-tails")));
}

TEST_F(CalloutDrawing, GallerySamplesOfEveryBody) {
    const int columns = 7, cell = 64;
    QImage image = blank(columns * cell, 3 * cell);
    {
        DrawingContext context(image);
        DrawingContext::Scope scope(context);
        for (int n = 0; n < CalloutGraphic::kBodyNumberCount; ++n) {
            auto c = makeCallout(QRectF(0, 0, 120, 80), n);
            c->setTailCount(1);
            context.saveGState();
            context.translate((n % columns) * cell, (2 - n / columns) * cell);
            c->drawForGalleryInRect(QRectF(0, 0, cell, cell));
            context.restoreGState();
        }
    }
    EXPECT_TRUE(matchesGolden(image, QStringLiteral("callout-gallery")));
}

TEST_F(CalloutDrawing, TextStaysInsideItsAreaAndHidesWhileEdited) {
    auto c = makeCallout(QRectF(20, 20, 200, 100), 0, QStringLiteral("Inside the box"), 18);
    c->setStrokeColor(Color::rgb(1, 0.8, 0.8)); // a light outline: only the text is dark
    const int h = 140;
    QImage image = blank(240, h);
    {
        DrawingContext context(image);
        DrawingContext::Scope scope(context);
        c->drawWithContextInfo({});
    }
    const QRect area = pixelRect(c->textBounds(), h).adjusted(-1, -1, 1, 1);
    EXPECT_GT(countDark(image, area, true), 30);
    EXPECT_EQ(countDark(image, area, false), 0);

    // Being edited in place: drawn under the editor's caret while upright; turned, the editor
    // shows it upright over its background, so only rendering for output draws it.
    c->setIsBeingEdited(true);
    const auto drawnEdited = [&](bool rendering) {
        QImage edited = blank(240, h);
        QVariantMap info;
        if (rendering)
            info.insert(QLatin1String(Constants::kContextInfoRendering), true);
        {
            DrawingContext context(edited);
            DrawingContext::Scope scope(context);
            c->drawWithContextInfo(info);
        }
        return edited;
    };
    for (const bool rendering : {false, true})
        EXPECT_GT(countDark(drawnEdited(rendering), area, true), 0)
            << "upright, rendering " << rendering;
    c->setRotation(10);
    const QRect turnedArea = pixelRect(c->rotatedBoundingBox(), h);
    for (const bool rendering : {false, true})
        EXPECT_EQ(countDark(drawnEdited(rendering), turnedArea, true) > 0, rendering) << "turned";
}

TEST_F(CalloutDrawing, InvisibleObjectsShowAGreyFrameWhileMoved) {
    auto draw = [](ShapeGraphic& g) {
        QImage image = blank(120, 80, Qt::transparent);
        DrawingContext context(image);
        DrawingContext::Scope scope(context);
        g.drawWithContextInfo({});
        return image;
    };
    struct Case {
        std::optional<Color> fill, stroke;
        bool frame;
    };
    const Case cases[] = {
        {Color::clear(), Color::clear(), true},
        {std::nullopt, std::nullopt, true},
        {Color::white(1), Color::clear(), false},
        {Color::clear(), Color::rgb(1, 0, 0), false},
    };
    for (const Case& t : cases) {
        auto c = makeCallout(QRectF(20, 20, 80, 40), 0);
        c->setFillColor(t.fill);
        c->setStrokeColor(t.stroke);
        const QImage still = draw(*c);
        c->setIsBeingMovedOrResized(true);
        EXPECT_EQ(draw(*c) != still, t.frame) << t.frame;
    }
    // A text object is invisible by nature.
    auto text = std::make_shared<TextGraphic>();
    text->updatePointsForRect(QRectF(20, 20, 80, 40));
    const QImage still = draw(*text);
    text->setIsBeingMovedOrResized(true);
    EXPECT_NE(draw(*text), still);
}

TEST_F(CalloutDrawing, OpacityAndShadowApplyToBodyAndTailsAsOne) {
    auto c = makeCallout(QRectF(20, 30, 80, 40), 0);
    c->setFillColor(Color::rgb(0, 0, 1));
    c->setStrokeColor(Color::rgb(0, 0, 1));
    c->setTailPoints({QPointF(60, 5)});
    c->setOpacity(0.5f);
    QImage image = blank(120, 90, Qt::transparent);
    {
        DrawingContext context(image);
        DrawingContext::Scope scope(context);
        c->drawWithContextInfo({});
    }
    // Where the tail overlaps the body the layer keeps one alpha.
    const int overlap = qAlpha(image.pixel(60, 90 - 45));
    const int body = qAlpha(image.pixel(30, 90 - 60));
    EXPECT_NEAR(overlap, 128, 3);
    EXPECT_NEAR(body, 128, 3);
    EXPECT_GT(qAlpha(image.pixel(60, 90 - 12)), 100); // the tail is drawn
}

TEST_F(CalloutDrawing, AStyleWithoutAFontDrawsTheBodyAlone) {
    // A font size of 0 gives the style no font: the sample shows its body without a letter,
    // and the callout's own text falls back to the text system's default font.
    auto c = makeCallout(QRectF(0, 0, 120, 80), 2, QStringLiteral("x"));
    c->setFontSize(0);
    EXPECT_FALSE(c->validFont());
    QImage sample = blank(64, 64), drawn = blank(140, 100);
    {
        DrawingContext context(sample);
        DrawingContext::Scope scope(context);
        c->drawForGalleryInRect(QRectF(0, 0, 64, 64));
    }
    {
        DrawingContext context(drawn);
        DrawingContext::Scope scope(context);
        c->drawWithContextInfo({});
    }
    EXPECT_NE(sample, blank(64, 64));
    EXPECT_NE(drawn, blank(140, 100));
}

TEST_F(CalloutDrawing, GallerySampleRules) {
    // The text sample's scale: down to fit inside the padding, up to the minimum size.
    struct Case {
        QRectF a, b;
        float expected;
    };
    const Case cases[] = {
        {QRectF(0, 0, 5, 5), QRectF(0, 0, 100, 100), 2},
        {QRectF(0, 0, 200, 50), QRectF(0, 0, 100, 100), 85.0f / 200},
        {QRectF(0, 0, 40, 40), QRectF(0, 0, 100, 100), 0},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(TextGraphicDrawer::scaleForRect(c.a, c.b, 15, 10), c.expected);

    // The text arrows' sample letter gets 15 more points of width, no other body does.
    for (qint64 n = 0; n < CalloutGraphic::kBodyNumberCount; ++n) {
        auto c = makeCallout(QRectF(0, 0, 100, 50), n);
        const QRectF widened = CalloutGraphicDrawer::scaleTextBoundsOfGraphic(*c, c->textBounds());
        EXPECT_EQ(widened.width() - c->textBounds().width(), n == 17 || n == 18 ? 15 : 0) << n;
    }

    // The gallery item's own callout: drawn unmirrored (points swapped) except a note, and
    // stale tails of a body without tails dropped.
    auto drawSample = [](ShapeGraphic& g) {
        QImage image = blank(64, 64);
        DrawingContext context(image);
        DrawingContext::Scope scope(context);
        g.drawForGalleryInRect(QRectF(0, 0, 64, 64));
        return image;
    };
    auto ellipse = makeCallout(QRectF(0, 0, 120, 80), 2);
    drawSample(*ellipse);
    EXPECT_GT(ellipse->points()[0].x(), ellipse->points()[1].x());
    auto note = makeCallout(QRectF(0, 0, 120, 80), 10);
    const QList<QPointF> notePoints = note->points();
    drawSample(*note);
    EXPECT_EQ(note->points(), notePoints);
    auto arrow = makeCallout(QRectF(0, 0, 120, 80), 2);
    arrow->setTailCount(2);
    arrow->setBodyStyleNum(6);
    drawSample(*arrow);
    EXPECT_TRUE(arrow->tailPoints().isEmpty());

    // A text object's sample shows its letter.
    auto text = std::make_shared<TextGraphic>();
    text->updatePointsForRect(QRectF(0, 0, 100, 40));
    text->setFontName(kSans);
    EXPECT_NE(drawSample(*text), blank(64, 64));
}
