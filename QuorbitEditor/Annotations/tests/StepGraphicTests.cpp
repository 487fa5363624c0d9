/*
 * Follows step badges from their label sequences and counters to their artwork, text size,
 * drawing, archives and tooltips. The next label lives in a document that StepUtil reaches through
 * an installed provider function: placing a badge writes the current label on it and then moves
 * the stored counter on. The provider is shared by the whole process, so tests install it for
 * their own scope and remove it afterwards, and a test without a document relies on that. Geometry
 * and text are tied as well: changing a badge's points changes its font size, and corners in
 * swapped x order mean a mirrored badge.
 */
#include "AnnotationTestSupport.h"
#include "ImageObjectsTestSupport.h"

#include "Platform/Graphics/ParagraphStyle.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/StepCounterStore.h"
#include "QuorbitEditor/Annotations/StepGraphic.h"
#include "QuorbitEditor/Annotations/StepGraphicDrawer.h"
#include "QuorbitEditor/Annotations/StepUtil.h"
#include "QuorbitEditor/Annotations/TextGraphicBase.h"
#include "TestSupport/TestSupport.h"

#include <QFontMetricsF>

using Platform::Color;

namespace {

// Keeps one general "next" label and one counter for each numbering style. All four start empty,
// which the tests read as a sequence not yet begun: "1" for numbers, "a" for lower case.
class FakeDocument : public StepCounterStore {
public:
    QString next, number, upper, lower;
    QString stepToolNextInc() const override { return next; }
    void setStepToolNextInc(const QString& v) override { next = v; }
    QString stepToolNextIncNumber() const override { return number; }
    void setStepToolNextIncNumber(const QString& v) override { number = v; }
    QString stepToolNextIncUpper() const override { return upper; }
    void setStepToolNextIncUpper(const QString& v) override { upper = v; }
    QString stepToolNextIncLower() const override { return lower; }
    void setStepToolNextIncLower(const QString& v) override { lower = v; }
};

// Installs a fresh document for one test. Declare it before the first call that needs a counter.
struct DocumentScope {
    std::shared_ptr<FakeDocument> document = std::make_shared<FakeDocument>();
    DocumentScope() {
        // The lambda holds its own reference, so the document lives for as long as the provider is
        // installed.
        StepUtil::setDocumentProvider([d = document] { return d; });
    }
    // Without this the next test would find this document's counters and would no longer run
    // without a document.
    ~DocumentScope() { StepUtil::setDocumentProvider({}); }
};

// Reads the font at the first character, so the text must not be empty. A missing font attribute
// would give a default descriptor's size and no error.
double fontSizeOf(const Platform::AttributedString& text) {
    return text.attributesAt(0)
        .value(TextGraphicBase::kFontAttribute)
        .value<Platform::FontDescriptor>()
        .pointSize();
}

} // namespace

// A letter label is one letter repeated: "aa" goes on to "bb", "zz" grows to "aaa" and "aa" goes
// back to "z". Five letters are the most, so "zzzzz" wraps to "a" and "a" goes back to "zzzzz".
// The first letter and the length decide, which is why "az" moves like "aa", to "bb" or "z". Upper
// case works the same way.
TEST(StepUtil, SequencesStepForwardAndBack) {
    const struct {
        const char* from;
        const char* forward;
        const char* backward;
    } cases[] = {
        {"9", "10", "8"},
        {"99999", "1", "99998"},
        {"1", "2", "99999"},
        {"0", "1", "99999"},
        {"007", "8", "6"},
        {"z", "aa", "y"},
        {"zz", "aaa", "yy"},
        {"zzzzz", "a", "yyyyy"},
        {"aa", "bb", "z"},
        {"a", "b", "zzzzz"},
        {"az", "bb", "z"},
        {"Z", "AA", "Y"},
        {"ZZZZZ", "A", "YYYYY"},
        {"AAA", "BBB", "ZZ"},
        {"A", "B", "ZZZZZ"},
        {"é", "", ""},
        {"", "", ""},
        {"-3", "", ""},
        {"99999999999999999999", "1", "99999"},
    };
    // Numbers run from 1 to 99999 and wrap at both ends. Leading zeros are dropped, so "007" goes
    // to "8", and a number too long for an integer wraps forward to "1" and back to "99999". Text
    // that is neither, such as "-3" or "é", gives an empty string.
    for (const auto& c : cases) {
        EXPECT_EQ(StepUtil::stepValue(QString::fromUtf8(c.from), true),
                  QString::fromUtf8(c.forward))
            << c.from;
        EXPECT_EQ(StepUtil::stepValue(QString::fromUtf8(c.from), false),
                  QString::fromUtf8(c.backward))
            << c.from;
    }
}

TEST(StepUtil, CountersLiveInTheDocument) {
    // Without a document nothing advances and every sequence starts at "1".
    EXPECT_EQ(StepUtil::currentStringForNumberStyle(StepUtil::UpperCase), QStringLiteral("1"));
    // A new badge numbers in upper case and shows "A"; with no document to ask, the increment
    // leaves that label alone.
    StepGraphic lone;
    StepUtil::incrementStepForGraphic(lone);
    EXPECT_EQ(lone.currentText().string(), QStringLiteral("A"));

    DocumentScope scope;
    auto& doc = *scope.document;
    EXPECT_EQ(StepUtil::currentStringForNumberStyle(StepUtil::Numbers), QStringLiteral("1"));
    EXPECT_EQ(StepUtil::currentStringForNumberStyle(StepUtil::LowerCase), QStringLiteral("a"));
    StepGraphic badge;
    badge.setNumberingStyle(StepUtil::Numbers);
    // The badge gets the current label first and the counter moves afterwards, so it shows "1"
    // while the document already holds "2". The general label and the one for numbers advance
    // together.
    StepUtil::incrementStepForGraphic(badge);
    EXPECT_EQ(badge.currentText().string(), QStringLiteral("1"));
    EXPECT_EQ(doc.next, QStringLiteral("2"));
    EXPECT_EQ(doc.number, QStringLiteral("2"));
    StepUtil::incrementStepForGraphic(badge);
    EXPECT_EQ(badge.currentText().string(), QStringLiteral("2"));
    // The second increment left "3" in the document; going back gives "2" in both places and frees
    // the label last used.
    StepUtil::decrementStep();
    EXPECT_EQ(doc.next, QStringLiteral("2"));
    EXPECT_EQ(doc.number, QStringLiteral("2"));

    {
        TestSupport::LogCapture log;
        // Style 7 has no counter of its own, so the general label is returned as it stands and a
        // line is logged.
        doc.next = QStringLiteral("q");
        EXPECT_EQ(StepUtil::currentStringForNumberStyle(7), QStringLiteral("q"));
        EXPECT_TRUE(log.contains(QStringLiteral("StepTool: This style doesn't exist: 7\n")));
    }

    // Switching a badge showing 4 to upper-case letters: A, and the stored upper counter.
    badge.setCurrentTextString(QStringLiteral("4"));
    // The 4 is not translated to "D": the upper-case counter is still empty, so the sequence
    // starts at "A", and the general label follows the new style.
    badge.setNumberingStyle(StepUtil::UpperCase);
    EXPECT_EQ(badge.currentText().string(), QStringLiteral("A"));
    EXPECT_EQ(doc.next, QStringLiteral("A"));
    doc.upper = QStringLiteral("D");
    // The badge is already in upper case, so it goes through numbers first to make the next call a
    // real change of style that picks up the stored "D".
    badge.setNumberingStyle(StepUtil::Numbers);
    badge.setNumberingStyle(StepUtil::UpperCase);
    EXPECT_EQ(doc.next, QStringLiteral("D"));
}

TEST(StepUtil, DraggingFromTheGalleryTakesNoNumberUntilTheDrop) {
    DocumentScope scope;
    auto badge = StepGraphic::graphicForStyle(StepGraphic::Circle, Color::rgb(0, 0, 1));
    badge->setNumberingStyle(StepUtil::Numbers);
    scope.document->number = QStringLiteral("5");
    QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    DrawingContext context(image);
    DrawingContext::Scope current(context);
    // A drag image may be drawn many times, so drawing must read the counter without advancing it.
    for (int i = 0; i < 3; ++i)
        badge->drawForDragImageInRect(QRectF(0, 0, 60, 60));
    EXPECT_EQ(scope.document->number, QStringLiteral("5"));
    // The dragged badge shows the number it would get, 5, but does not take it: the stored counter
    // stays at 5.
    const auto dragged = badge->draggableGalleryObject();
    EXPECT_EQ(dragged->currentText().string(), QStringLiteral("5"));
    EXPECT_EQ(scope.document->number, QStringLiteral("5"));
    // The drop places it.
    StepUtil::incrementStepForGraphic(*dragged);
    EXPECT_EQ(dragged->currentText().string(), QStringLiteral("5"));
    EXPECT_EQ(scope.document->number, QStringLiteral("6"));
}

TEST(StepGraphic, StylesDefaultsAndTemplates) {
    const struct {
        std::optional<qint64> number;
        quint64 style;
        const char* name;
    } cases[] = {
        {0, 0, "StepTool_Circle"},       {1, 1, "StepTool_CirclePointer"},
        {2, 2, "StepTool_PointySquare"}, {3, 3, "StepTool_Square"},
        {9, 0, "StepTool_Circle"},       {std::nullopt, 3, "StepTool_Square"},
    };
    // A style number that is not known, such as 9, falls back to the circle, while a missing one
    // means the plain square. The two cases are distinct and must stay so.
    for (const auto& c : cases) {
        StepGraphic g;
        g.setStepStyleNum(c.number);
        EXPECT_EQ(g.stepStyle(), c.style);
        EXPECT_EQ(StepGraphic::fileNameForStyle(g.stepStyle()), QString::fromLatin1(c.name));
        ASSERT_TRUE(g.image()) << c.name;
        // No points are set here, so the badge takes the size of its artwork.
        EXPECT_EQ(g.calculateStepSize(),
                  QSizeF(g.image()->size().width(), g.image()->size().height()));
    }
    StepGraphic g;
    EXPECT_EQ(g.toolType(), ShapeGraphic::ToolStep);
    EXPECT_EQ(g.fillColor(), Color::white(1));
    ASSERT_TRUE(g.shadow());
    EXPECT_EQ(g.shadow()->offset(), QPointF(0, -3));
    EXPECT_EQ(g.shadow()->blurRadius(), 2);
    // Style 1 is upper case, matching the "A" on the next line; numbers are 0 and lower case is 2.
    EXPECT_EQ(g.numberingStyle(), 1u);
    EXPECT_EQ(g.currentText().string(), QStringLiteral("A"));
    EXPECT_FALSE(g.supportsAction(QStringLiteral("flipVertically:")));
    EXPECT_TRUE(g.supportsAction(QStringLiteral("flipHorizontally:")));
    EXPECT_EQ(StepGraphic::styleForText(QStringLiteral("7")), 0u);
    EXPECT_EQ(StepGraphic::styleForText(QStringLiteral("b")), 2u);
    EXPECT_EQ(StepGraphic::styleForText(QStringLiteral("B")), 1u);
    // A digit outside ASCII counts as a number as well.
    EXPECT_EQ(StepGraphic::styleForText(QStringLiteral("٣")), 0u);
}

TEST(StepGraphic, RecoloursItsBadgeAndItsText) {
    auto g = StepGraphic::graphicForStyle(StepGraphic::Square, Color::rgb(1, 0, 0));
    // The lines below search the PDF data, so both the image and its being a PDF are asserted and
    // not just expected.
    ASSERT_TRUE(g->image() && g->image()->isPdf());
    // "rg" is the PDF operator that sets the fill colour from the three components before it. The
    // match is on literal text, so it depends on six decimals and on an uncompressed content
    // stream.
    EXPECT_TRUE(g->image()->pdfData().contains("1.000000 0.000000 0.000000 rg"));
    g->setFillColor(Color::rgb(0, 1, 0));
    EXPECT_TRUE(g->image()->pdfData().contains("0.000000 1.000000 0.000000 rg"));
    // The stroke colour is also the text colour: it has to reach both the label shown now and the
    // attributes used for later text.
    g->setStrokeColor(Color::rgb(0, 0, 1));
    const QVariant colour =
        g->currentText().attributesAt(0).value(TextGraphicBase::kForegroundColorAttribute);
    EXPECT_EQ(colour.value<Color>(), Color::rgb(0, 0, 1));
    EXPECT_EQ(
        g->globalFontAttributes().value(TextGraphicBase::kForegroundColorAttribute).value<Color>(),
        Color::rgb(0, 0, 1));
}

TEST(StepGraphic, ToolFontAttributes) {
    StepGraphic g;
    const QVariant big =
        QVariant::fromValue(Platform::FontDescriptor(QStringLiteral("Courier"), 30));
    // The tool's font also becomes the default font, as the two checks that follow show.
    g.setToolFontAttributes({{TextGraphicBase::kFontAttribute, big}});
    EXPECT_EQ(g.toolFontAttributes().value(TextGraphicBase::kFontAttribute), big);
    EXPECT_EQ(g.defaultFont(), Platform::FontDescriptor(QStringLiteral("Courier"), 30));
    // Whatever alignment is asked for here, the label's paragraph style has to stay centred.
    g.setHorizontalTextAlignment(0);
    EXPECT_EQ(g.globalFontAttributes()
                  .value(TextGraphicBase::kParagraphStyleAttribute)
                  .value<Platform::ParagraphStyle>()
                  .alignment,
              Platform::ParagraphStyle::Center);
}

TEST(StepGraphic, TextFillsThreeQuartersOfItsArea) {
    // A font loaded by path: the size follows the font's own measures, which a fontconfig
    // substitute would change from machine to machine.
    loadLiberationFonts();
    const QString family = QStringLiteral("Liberation Sans");
    const QSizeF area(40, 40);
    const double size = StepGraphic::fontSizeForAreaSize(area, QStringLiteral("12"), family);
    ASSERT_GT(size, 0);
    // Measured one weight heavier, the text at that size takes at most three quarters of the
    // area on both axes, and one point more would overflow one of them.
    QFont heavy(family);
    // Measured at 1000 points and divided by 1000, which gives the extent for one point with
    // little rounding error.
    heavy.setPointSizeF(1000);
    heavy.setWeight(QFont::Medium);
    const QFontMetricsF metrics(heavy);
    const double width = metrics.horizontalAdvance(QStringLiteral("12")) / 1000;
    const double height = metrics.height() / 1000;
    // The limit is 0.75 × 40 = 30 on both axes; the 0.01 absorbs floating-point error.
    EXPECT_LE(width * size, 0.75 * area.width() + 0.01);
    EXPECT_LE(height * size, 0.75 * area.height() + 0.01);
    EXPECT_TRUE(width * (size + 1) > 0.75 * area.width() ||
                height * (size + 1) > 0.75 * area.height());
    // Longer text, or a smaller area, takes a smaller size.
    EXPECT_LT(StepGraphic::fontSizeForAreaSize(area, QStringLiteral("1234"), family), size);
    EXPECT_LT(StepGraphic::fontSizeForAreaSize(QSizeF(20, 20), QStringLiteral("12"), family), size);
    // An area of zero gives size 0 and not a negative or smallest size.
    EXPECT_EQ(StepGraphic::fontSizeForAreaSize(QSizeF(0, 0), QStringLiteral("1"), family), 0);

    // The pointer badge keeps its text in the left three quarters, mirrored or not.
    StepGraphic pointer;
    pointer.setStepStyle(StepGraphic::CirclePointer);
    pointer.setPoints({QPointF(0, 0), QPointF(80, 40)});
    EXPECT_TRUE(rectNear(pointer.textBounds(), QRectF(0, 0, 60, 40)));
    // Swapping the x coordinates mirrors the badge. The text area is the same (0, 0, 60, 40),
    // three quarters of the width of 80, and does not move to the right.
    pointer.setPoints({QPointF(80, 0), QPointF(0, 40)});
    EXPECT_TRUE(rectNear(pointer.textBounds(), QRectF(0, 0, 60, 40)));

    // The text size follows the badge's geometry.
    StepGraphic badge;
    badge.setPoints({QPointF(0, 0), QPointF(20, 20)});
    const double small = fontSizeOf(badge.currentText());
    badge.setPoints({QPointF(0, 0), QPointF(80, 80)});
    // The side grows fourfold, from 20 to 80, and the font size should grow nearly as much; three
    // times leaves room for a size that does not scale exactly.
    EXPECT_GT(fontSizeOf(badge.currentText()), 3 * small);
    // Centred vertically at (40 - 10) / 2 = 15, with the full width kept.
    EXPECT_TRUE(rectNear(StepGraphic::placeTextWithinRect(QRectF(0, 0, 40, 40), 10),
                         QRectF(0, 15, 40, 10)));
}

TEST(StepGraphic, MirroredBadgeTextReadsNormally) {
    auto draw = [](bool mirrored) {
        auto g = StepGraphic::graphicForStyle(StepGraphic::Square, Color::white(1));
        // With no shadow and a white badge, the black letter is what makes pixels dark, so
        // counting dark pixels counts the letter.
        g->setShadow(std::nullopt);
        g->setStrokeColor(Color::white(0));
        // An "L" has no left-right symmetry, so a mirrored one would differ clearly from a plain
        // one.
        g->setCurrentTextString(QStringLiteral("L"));
        g->setPoints(mirrored ? QList<QPointF>{{60, 0}, {0, 60}}
                              : QList<QPointF>{{0, 0}, {60, 60}});
        QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        DrawingContext context(image);
        DrawingContext::Scope scope(context);
        g->drawWithContextInfo({});
        return image;
    };
    const QImage plain = draw(false), mirrored = draw(true);
    int differing = 0, dark = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            if (qGray(plain.pixel(x, y)) < 128)
                ++dark;
            // Differences up to 64 grey levels are let through, so slightly different edge
            // smoothing in the two drawings does not count.
            if (std::abs(qGray(plain.pixel(x, y)) - qGray(mirrored.pixel(x, y))) > 64)
                ++differing;
        }
    // Guards the comparison below: two blank images would not differ at all. It also keeps dark /
    // 10, an integer division, at 2 or more.
    EXPECT_GT(dark, 20);             // the letter is drawn
    EXPECT_LT(differing, dark / 10); // and not mirrored
}

TEST(StepGraphic, ArchiveKeepsStepSizeAndText) {
    ShapeGraphic::registerArchiveClass();
    StepGraphic::registerArchiveClass();
    auto g = StepGraphic::graphicForStyle(StepGraphic::Circle, Color::rgb(1, 0, 0));
    g->setNumberingStyle(StepUtil::Numbers);
    g->setCurrentTextString(QStringLiteral("12"));
    // The width is the second x minus the first, 20 - 60 = -40. The sign carries the mirroring, so
    // it has to survive the archive.
    g->setPoints({QPointF(60, 0), QPointF(20, 40)}); // mirrored: size (−40, 40)
    const auto read = archiveRoundTrip(g, {QStringLiteral("StepGraphic")});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->calculateStepSize(), QSizeF(-40, 40));
    EXPECT_EQ(read->points(), g->points());
    EXPECT_EQ(read->currentText().string(), QStringLiteral("12"));
    EXPECT_EQ(read->numberingStyle(), 0u);
    EXPECT_EQ(read->stepStyle(), 0u);
    ASSERT_TRUE(read->image());
    EXPECT_TRUE(read->image()->pdfData().contains("1.000000 0.000000 0.000000 rg"));

    // Older archives: no step size collapses the badge onto its centre; the text style
    // comes from the legacy font and colour keys.
    struct Legacy : StepGraphic {
        // Calls the encoder of ImageGraphic directly and so skips what StepGraphic itself would
        // write, the step size included. The label and one colour are then added by hand.
        void encodeWithCoder(Platform::KeyedArchiver& coder) const override {
            ImageGraphic::encodeWithCoder(coder);
            coder.encodeObject(QVariant::fromValue(currentText()), QStringLiteral("currentText"));
            coder.encodeObject(QVariant::fromValue(Color::rgb(0, 1, 0)),
                               QStringLiteral("defaultColor"));
        }
    };
    auto legacy = std::make_shared<Legacy>();
    legacy->setPoints({QPointF(0, 0), QPointF(40, 40)});
    // The cast makes the template work with StepGraphic, the type expected back, and not with the
    // local subclass.
    const auto old = archiveRoundTrip(std::static_pointer_cast<StepGraphic>(legacy),
                                      {QStringLiteral("StepGraphic")});
    ASSERT_TRUE(old);
    // The corners (0, 0) and (40, 40) both become their midpoint (20, 20), a badge of size zero.
    EXPECT_EQ(old->points(), (QList<QPointF>{{20, 20}, {20, 20}}));
    const QVariantMap attributes = old->globalFontAttributes();
    EXPECT_EQ(attributes.value(TextGraphicBase::kForegroundColorAttribute).value<Color>(),
              Color::rgb(0, 1, 0));
    // This archive holds a colour key but no font key, so the font is the default, Helvetica at 14
    // points.
    EXPECT_EQ(attributes.value(TextGraphicBase::kFontAttribute).value<Platform::FontDescriptor>(),
              Platform::FontDescriptor(QStringLiteral("Helvetica"), 14));

    auto copy = g->copyAs<StepGraphic>();
    EXPECT_EQ(copy->calculateStepSize(), QSizeF(-40, 40));
    EXPECT_EQ(copy->currentText().string(), QStringLiteral("12"));
    // The gallery label is separate from the badge's own: it shows the first label of the
    // numbering style, "1", while the badge keeps "12".
    EXPECT_EQ(copy->globalStylesAndGalleryText().string(), QStringLiteral("1"));
}

TEST(StepGraphic, ToolTipAndDescriptionNameTheBadgeText) {
    auto g = StepGraphic::graphicForStyle(StepGraphic::Circle, Color::rgb(1, 0, 0));
    // The badge's text colour is its stroke colour, so both lines follow it.
    g->setStrokeColor(Color::rgb(0, 0, 1));
    g->setOpacity(1);
    // Blue appears twice because text and outline share the stroke colour. The text is compared
    // whole, so the order of the lines, the line breaks and the rounding to whole percent all
    // count.
    EXPECT_EQ(g->tooltipForObject(),
              QStringLiteral("Font: Helvetica 20pt\nText Color: R:0 G:0 B:255\n"
                             "Outline Color: R:0 G:0 B:255\nFill Color: R:255 G:0 B:0\n"
                             "Opacity: 100%\nShadow: S"));
    // Changes the badge's own label but not the one for global styles, which stays "A" in the
    // description.
    g->setCurrentTextString(QStringLiteral("7"));
    EXPECT_TRUE(g->description().endsWith(QStringLiteral(" currentText:(7) globalStylesText(A):")))
        << g->description().toStdString();
}

TEST(StepGraphic, FontAttributesCompareAsDrawn) {
    const QVariant helvetica =
        QVariant::fromValue(Platform::FontDescriptor(QStringLiteral("Helvetica"), 20));
    const QVariant courier =
        QVariant::fromValue(Platform::FontDescriptor(QStringLiteral("Courier"), 20));
    Platform::ParagraphStyle left, centred;
    left.alignment = Platform::ParagraphStyle::Left;
    centred.alignment = Platform::ParagraphStyle::Center;
    const QString font = TextGraphicBase::kFontAttribute;
    const QString paragraph = TextGraphicBase::kParagraphStyleAttribute;
    const QString underlineColour = QStringLiteral("NSUnderlineColor");
    const QVariant red = QVariant::fromValue(Color::rgb(1, 0, 0));
    const QVariant blue = QVariant::fromValue(Color::rgb(0, 0, 1));
    struct Case {
        const char* name;
        QVariant a, b;
        bool equal;
    };
    // Alignment and underline colour do not count, while font and text colour do, and a side
    // without attributes equals anything. The first entry is used again after the loop under
    // another key, so it must stay a pair that differs as a map but not as drawn.
    const Case cases[] = {
        {"only the alignment differs",
         QVariantMap{{font, helvetica}, {paragraph, QVariant::fromValue(left)}},
         QVariantMap{{font, helvetica}, {paragraph, QVariant::fromValue(centred)}}, true},
        {"only the underline colour differs",
         QVariantMap{{font, helvetica}, {underlineColour, red}},
         QVariantMap{{font, helvetica}, {underlineColour, blue}}, true},
        {"the fonts differ", QVariantMap{{font, helvetica}}, QVariantMap{{font, courier}}, false},
        {"a text colour is added", QVariantMap{{font, helvetica}},
         QVariantMap{{font, helvetica}, {TextGraphicBase::kForegroundColorAttribute, red}}, false},
        {"one side has none", QVariant(), QVariantMap{{font, courier}}, true},
    };
    StepGraphic g;
    for (const Case& c : cases)
        EXPECT_EQ(g.isPropertyEqualForKey(c.a, c.b, QStringLiteral("globalFontAttributes")),
                  c.equal)
            << c.name;
    // Other keys keep the strict comparison.
    EXPECT_FALSE(g.isPropertyEqualForKey(cases[0].a, cases[0].b, QStringLiteral("other")));
}
