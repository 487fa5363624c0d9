#include "AnnotationTestSupport.h"

#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphicDrawerBase.h"

#include <QFontDatabase>
#include <QPainter>
#include <QTextDocument>

using Platform::AttributedString;
using Platform::Color;
using Platform::Shadow;
using Batch = TextGraphicDrawerBase::StrokeBatch;

namespace {

std::shared_ptr<TextGraphic> outlined(double width, const std::optional<Color>& color,
                                      const QString& text = QStringLiteral("Ab")) {
    loadLiberationFonts();
    auto t = std::make_shared<TextGraphic>();
    t->updatePointsForRect(QRectF(10, 10, 200, 80));
    t->setFontName(QStringLiteral("Liberation Sans"));
    t->setFontSize(20);
    t->setShadow(std::nullopt);
    t->setFontStrokeColor(color);
    t->setFontStrokeWidth(width);
    t->setCurrentText(AttributedString(text, t->currentTextAttributesFromGraphicProperties()));
    return t;
}

QList<Batch> batchesOf(const TextGraphic& t) {
    const std::unique_ptr<QTextDocument> document = t.textStorage();
    return TextGraphicDrawerBase::strokeBatches(*document, t.currentText(), t.opacity());
}

} // namespace

TEST(TextStrokePass, WidthsColoursAndShadows) {
    // No outline: no outline pass at all.
    EXPECT_TRUE(batchesOf(*outlined(0, Color::rgb(1, 0, 0))).isEmpty());
    // Width 3 (or -3: the magnitude counts) draws a 6-point line in the outline colour.
    for (const double width : {3.0, -3.0}) {
        const QList<Batch> batches = batchesOf(*outlined(width, Color::rgb(1, 0, 0)));
        ASSERT_EQ(batches.size(), 1) << width;
        EXPECT_EQ(batches.first().lineWidth, 6);
        EXPECT_EQ(batches.first().glyphs.size(), 2);
        EXPECT_EQ(batches.first().color.resolved().toQColor(), QColor(255, 0, 0));
    }
    // A clear outline alone shows nothing; under a shadow it shows at half strength with a
    // 2-point line, times the opacity.
    EXPECT_TRUE(batchesOf(*outlined(3, Color::clear())).isEmpty());
    auto shadowed = outlined(3, Color::clear());
    shadowed->setShadow(Shadow(QPointF(2, -2), 2));
    shadowed->setOpacity(0.6f);
    const QList<Batch> half = batchesOf(*shadowed);
    ASSERT_EQ(half.size(), 1);
    EXPECT_EQ(half.first().lineWidth, 2);
    EXPECT_NEAR(half.first().color.resolved().alpha(), 0.3, 0.01);
    EXPECT_TRUE(half.first().shadow);
    // At opacity 0 nothing is outlined.
    auto invisible = outlined(3, Color::rgb(1, 0, 0));
    invisible->setOpacity(0);
    EXPECT_TRUE(batchesOf(*invisible).isEmpty());
}

TEST(TextStrokePass, BatchesSplitAtLineEndsAndAttributeChanges) {
    // Two lines: one batch each.
    const QList<Batch> lines =
        batchesOf(*outlined(2, Color::rgb(1, 0, 0), QStringLiteral("One\nTwo")));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0).glyphs.size(), 3);
    EXPECT_LT(lines.at(0).glyphs.first().position.y(), lines.at(1).glyphs.first().position.y());

    // Per run: two outline colours on one line are outlined apart; a run without an outline
    // is left out.
    auto t = outlined(2, Color::rgb(1, 0, 0));
    QVariantMap blue = t->currentTextAttributesFromGraphicProperties();
    blue.insert(TextGraphicBase::kStrokeColorAttribute, QVariant::fromValue(Color::rgb(0, 0, 1)));
    QVariantMap plain = blue;
    plain.insert(TextGraphicBase::kStrokeWidthAttribute, 0.0);
    AttributedString text(QStringLiteral("ab"), t->currentTextAttributesFromGraphicProperties());
    text.append(QStringLiteral("cd"), blue);
    text.append(QStringLiteral("ef"), plain);
    t->setCurrentText(text);
    const QList<Batch> runs = batchesOf(*t);
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs.at(0).color.resolved().toQColor(), QColor(255, 0, 0));
    EXPECT_EQ(runs.at(1).color.resolved().toQColor(), QColor(0, 0, 255));
    EXPECT_EQ(runs.at(0).glyphs.size() + runs.at(1).glyphs.size(), 4);
}

TEST(TextStrokePass, TheOutlineShowsOutsideTheLetters) {
    auto count = [](const TextGraphic& t) {
        QImage image(220, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            DrawingContext context(image);
            DrawingContext::Scope scope(context);
            TextGraphicDrawerBase::drawText(t);
        }
        int red = 0, dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                red += qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
                dark += qGray(p) < 60;
            }
        return std::pair{red, dark};
    };
    const auto [noRed, plainDark] = count(*outlined(0, Color::rgb(1, 0, 0)));
    const auto [red, outlinedDark] = count(*outlined(3, Color::rgb(1, 0, 0)));
    EXPECT_EQ(noRed, 0);
    EXPECT_GT(red, 50);
    // The letters are filled on top of their outline.
    EXPECT_GT(outlinedDark, plainDark / 2);
}

// The outline filled in parts that lie apart gives the very pixels of the whole outline filled
// once, whatever the transform and however translucent the colour; glyphs that reach back into
// an earlier part keep the whole outline in one fill.
TEST(TextStrokePass, TheOutlineInPartsIsTheWholeOutlineFilledOnce) {
    struct Case {
        const char* text;
        double width;
        QTransform toDevice;
        QColor color;
    };
    const Case cases[] = {
        {"Callout 12\nsecond line", 2, QTransform::fromTranslate(10.3, 20.6), QColor(255, 0, 0)},
        {"Callout 12\nsecond line", 2, QTransform::fromTranslate(10.3, 20.6),
         QColor(0, 0, 255, 120)},
        {"a b  c d", 1, QTransform::fromTranslate(3.5, 4.25).scale(2, 2), QColor(0, 128, 0)},
        {"AVAV W i.j", 3, QTransform().translate(60, 5).rotate(30), QColor(20, 20, 20, 200)},
        {"x", 4, QTransform::fromTranslate(0.5, 0.5), QColor(200, 0, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto text = outlined(c.width, Color::rgb(1, 0, 0), QString::fromUtf8(c.text));
        const QList<Batch> batches = batchesOf(*text);
        ASSERT_FALSE(batches.isEmpty());
        const auto draw = [&](bool inParts) {
            QImage image(420, 240, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setTransform(c.toDevice);
            for (const Batch& batch : batches) {
                if (!inParts) {
                    painter.fillPath(TextGraphicDrawerBase::strokedOutline(batch), c.color);
                    continue;
                }
                for (const QPainterPath& part :
                     TextGraphicDrawerBase::strokedOutlineParts(batch, painter.combinedTransform()))
                    painter.fillPath(part, c.color);
            }
            return image;
        };
        const QImage whole = draw(false);
        EXPECT_EQ(draw(true), whole);
        // Something was drawn at all.
        EXPECT_NE(whole, [] {
            QImage white(420, 240, QImage::Format_ARGB32_Premultiplied);
            white.fill(Qt::white);
            return white;
        }());
    }
    // The words of a line come apart, so the fills are small.
    const QList<Batch> words =
        batchesOf(*outlined(2, Color::rgb(1, 0, 0), QStringLiteral("ab cd")));
    ASSERT_EQ(words.size(), 1);
    EXPECT_GE(TextGraphicDrawerBase::strokedOutlineParts(words.first(), QTransform()).size(), 2);
}
