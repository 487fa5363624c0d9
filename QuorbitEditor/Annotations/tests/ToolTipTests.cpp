/*
 * Checks the wording of style tool tips at two levels. The phrase tests call ToolTipHelper's
 * static functions on single values, including rounding edges, missing values and NaN. The object
 * tests set one group of styles on several kinds of graphic and compare the text from
 * tooltipForObject(), line breaks included. A kind that lists, names or orders its values
 * differently from the others is therefore pinned by its own expected string.
 */
#include "Platform/Graphics/FontDescriptor.h"
#include "QuorbitEditor/Annotations/BrushGraphic.h"
#include "QuorbitEditor/Annotations/CalloutGraphic.h"
#include "QuorbitEditor/Annotations/EraserGraphic.h"
#include "QuorbitEditor/Annotations/HighlightGraphic.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphicBase.h"
#include "QuorbitEditor/StyleToolTips/ToolTipHelper.h"

#include <gtest/gtest.h>

#include <limits>

using Platform::Color;
using Platform::Shadow;
using Tip = ToolTipHelper;

TEST(ToolTipPhrases, NumbersRoundAsTheGalleriesShowThem) {
    EXPECT_EQ(Tip::rgbStringForColor(Color::rgb(1, 0, 0)), QStringLiteral("R:255 G:0 B:0"));
    // An exact half rounds down.
    EXPECT_EQ(Tip::rgbStringForColor(Color::rgb(0.5, 128.0 / 255, 0.2)),
              QStringLiteral("R:127 G:128 B:51"));
    EXPECT_EQ(Tip::rgbStringForColor(Color::white(1)), QStringLiteral("R:255 G:255 B:255"));
    // The check is for a null string, not merely an empty one: a missing colour must not turn into
    // a prefix with nothing behind it.
    EXPECT_TRUE(Tip::rgbStringForColor(std::nullopt).isNull());
    EXPECT_TRUE(Tip::fillStringForColor(std::nullopt).isNull());
    EXPECT_EQ(Tip::outlineStringForColor(Color::white(0)),
              QStringLiteral("Outline Color: R:0 G:0 B:0"));

    struct Case {
        float opacity;
        const char* text;
    };
    // Opacity is shown as a whole percentage, with 0.505 and 0.504 on either side of the step from
    // 50 to 51. NaN has to read as 0%, since it cannot be turned into a whole number.
    for (const Case& c : {Case{1, "Opacity: 100%"}, Case{0, "Opacity: 0%"},
                          Case{0.505f, "Opacity: 51%"}, Case{0.504f, "Opacity: 50%"},
                          Case{std::numeric_limits<float>::quiet_NaN(), "Opacity: 0%"}})
        EXPECT_EQ(Tip::stringForOpacity(c.opacity), QString::fromUtf8(c.text)) << c.opacity;
    // Widths round halves up, unlike the colour parts above: 2.5 gives 3pt, while half of 255
    // gives 127.
    EXPECT_EQ(Tip::stringForStrokeWidth(2.5f), QStringLiteral("Line Width: 3pt"));
    EXPECT_EQ(Tip::stringForStrokeWidth(2.49f), QStringLiteral("Line Width: 2pt"));
    EXPECT_EQ(Tip::stringForSize(40), QStringLiteral("Size: 40pt"));
}

TEST(ToolTipPhrases, ShadowsAreNamedByTheDirectionTheyFallTo) {
    struct Case {
        QPointF offset;
        const char* word;
    };
    // A positive y counts as north, so {3, -3} falls to the south-east. An offset that points
    // nowhere, because it is zero or holds a NaN, is named "All".
    const Case cases[] = {
        {{0, 2}, "N"},   {{2, 2}, "NE"},
        {{2, 0}, "E"},   {{3, -3}, "SE"},
        {{0, -2}, "S"},  {{-2, -2}, "SW"},
        {{-2, 0}, "W"},  {{-2, 2}, "NW"},
        {{0, 0}, "All"}, {{std::numeric_limits<double>::quiet_NaN(), 1}, "All"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tip::directionForShadow(Shadow(c.offset, 2)), QString::fromUtf8(c.word))
            << c.word;
    // Having no shadow reads "None", which is distinct from the "All" of a shadow with a zero
    // offset.
    EXPECT_EQ(Tip::directionStringForShadow(std::nullopt), QStringLiteral("Shadow: None"));
    EXPECT_EQ(Tip::directionStringForShadow(Shadow({3, -3}, 2)), QStringLiteral("Shadow: SE"));
}

TEST(ToolTipForObject, EveryKindListsItsOwnStyleValues) {
    auto line = std::make_shared<LineGraphic>();
    auto shape = std::make_shared<RegularPolygonGraphic>();
    auto highlight = std::make_shared<HighlightGraphic>();
    auto pen = std::make_shared<BrushGraphic>(QPointF(1, 1));
    auto eraser = std::make_shared<EraserGraphic>(QPointF(1, 1));
    auto plain = std::make_shared<ShapeGraphic>();
    // The list's type is spelled out because its pointers are of different classes, and a bare
    // braced list of them could not be deduced.
    for (const std::shared_ptr<ShapeGraphic>& g :
         std::initializer_list<std::shared_ptr<ShapeGraphic>>{line, shape, highlight, pen, eraser,
                                                              plain}) {
        g->setStrokeColor(Color::rgb(1, 0.5, 0));
        g->setFillColor(Color::rgb(0, 0, 1));
        g->setOpacity(0.505f);
        g->setStrokeWidth(2.5f);
        g->setShadow(Shadow({3, -3}, 2));
    }
    // This has to follow the loop, which gives every graphic a width of 2.5; the eraser's row
    // expects 100pt.
    eraser->setStrokeWidth(100);
    struct Case {
        const char* kind;
        std::shared_ptr<ShapeGraphic> graphic;
        const char* text;
    };
    // Every graphic holds the same colours, opacity and shadow, so the rows differ only by kind.
    // The line and pen name the stroke colour, the highlight names the fill colour, the pen calls
    // its width "Size", and the plain shape lists no width at all.
    const Case cases[] = {
        {"line", line, "Color: R:255 G:127 B:0\nOpacity: 51%\nLine Width: 3pt\nShadow: SE"},
        {"shape", shape,
         "Outline Color: R:255 G:127 B:0\nFill Color: R:0 G:0 B:255\nOpacity: 51%\n"
         "Line Width: 3pt\nShadow: SE"},
        {"highlight", highlight, "Color: R:0 G:0 B:255\nOpacity: 51%"},
        {"pen", pen, "Color: R:255 G:127 B:0\nOpacity: 51%\nSize: 3pt\nShadow: SE"},
        {"eraser", eraser, "Size: 100pt"},
        {"any other object", plain,
         "Outline Color: R:255 G:127 B:0\nFill Color: R:0 G:0 B:255\nOpacity: 51%\nShadow: SE"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.graphic->tooltipForObject(), QString::fromUtf8(c.text)) << c.kind;

    // No colour leaves its line empty rather than naming a null value.
    shape->setFillColor(std::nullopt);
    // Unlike the missing fill, a missing shadow still gets words. Both changes come after the
    // table's loop because its "shape" row points to this same object.
    shape->setShadow(std::nullopt);
    EXPECT_EQ(shape->tooltipForObject(),
              QStringLiteral("Outline Color: R:255 G:127 B:0\n\nOpacity: 51%\nLine Width: "
                             "3pt\nShadow: None"));
}

TEST(ToolTipForObject, TextObjectsNameTheirFontAndTextColour) {
    auto base = std::make_shared<TextGraphicBase>(QPointF(1, 1));
    auto text = std::make_shared<TextGraphic>(QPointF(1, 1));
    auto callout = std::make_shared<CalloutGraphic>(QPointF(1, 1));
    for (const std::shared_ptr<TextGraphicBase>& g :
         std::initializer_list<std::shared_ptr<TextGraphicBase>>{base, text, callout}) {
        g->setFontName(QStringLiteral("Liberation Sans"));
        g->setFontSize(18.4);
        g->setFontColor(Color::rgb(0, 1, 0));
        // The text's outline and shadow differ from the object's own, red against orange and NW
        // against SE, so the expected strings show which of the two a kind lists.
        g->setFontStrokeColor(Color::rgb(1, 0, 0));
        g->setFontShadow(Shadow({-2, 2}, 2));
        g->setStrokeColor(Color::rgb(1, 0.5, 0));
        g->setFillColor(Color::rgb(0, 0, 1));
        g->setOpacity(0.5f);
        g->setShadow(Shadow({3, -3}, 2));
    }
    struct Case {
        const char* kind;
        std::shared_ptr<ShapeGraphic> graphic;
        const char* text;
    };
    // The size shows rounded; the text's colour is listed opaque, as the opacity has a line.
    const Case cases[] = {
        {"text-bearing base", base,
         "Font: Liberation Sans 18pt\nText Color: R:0 G:255 B:0\nOutline Color: R:255 G:127 "
         "B:0\nFill Color: R:0 G:0 B:255\nOpacity: 50%\nShadow: SE"},
        // A text object's outline is its text's outline, and its shadow (set last) is its
        // text's shadow too.
        {"text", text,
         "Font: Liberation Sans 18pt\nText Color: R:0 G:255 B:0\nOutline Color: R:255 G:0 "
         "B:0\nOpacity: 50%\nShadow: SE"},
        {"callout", callout,
         "Font: Liberation Sans 18pt\nText Color: R:0 G:255 B:0\nOutline Color: R:255 G:127 "
         "B:0\nFill Color: R:0 G:0 B:255\nOpacity: 50%\nShadow: SE"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.graphic->tooltipForObject(), QString::fromUtf8(c.text)) << c.kind;

    // Fonts are named as menus show them.
    struct Name {
        const char* stored;
        const char* shown;
    };
    // Only the first hyphen becomes a space, and a leading one stays, as there is no family name
    // in front of it.
    for (const Name& n :
         {Name{"Helvetica-Bold", "Helvetica Bold"}, Name{"Liberation Sans", "Liberation Sans"},
          Name{"Helvetica-Bold-Oblique", "Helvetica Bold-Oblique"}, Name{"-Odd", "-Odd"}})
        EXPECT_EQ(TextGraphicBase::displayNameForFont(
                      Platform::FontDescriptor(QString::fromUtf8(n.stored), 12)),
                  QString::fromUtf8(n.shown));

    // Without a font size there is no font to name: the line stays empty.
    text->setFontSize(0);
    // The line break at the start is the empty font line, kept so that the other values hold their
    // places.
    EXPECT_TRUE(text->tooltipForObject().startsWith(QStringLiteral("\nText Color:")));
}
