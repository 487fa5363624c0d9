// Style dictionaries: the name tables, the number and boolean rules, and quick styles made from
// dictionaries and written back.
#include "ThemeTestSupport.h"

#include "Libraries/KorvaneKit/KRKColorText.h"
#include "QuorbitEditor/Annotations/AnnotationKinds.h"
#include "QuorbitEditor/Annotations/CalloutGraphic.h"
#include "QuorbitEditor/Annotations/FillGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/Themes/GalleryItemGenerator.h"
#include "QuorbitEditor/Themes/ToolConverter.h"

#include <QJsonArray>
#include <QJsonDocument>

using Platform::Color;
using TC = ToolConverter;

namespace {

// Checks that style dictionaries turn into values and objects and back again. Small tables of rows
// drive ToolConverter directly: a row's name or number is read, written again and compared, so
// most checks cover both directions. The later tests take whole dictionaries through
// GalleryItemGenerator to a gallery item holding a graphic, and through GalleryItemExporter back
// to a dictionary. They rest on the codes fixed by the name tables, such as 6 for "TArrow". The
// last test walks the table of annotation kinds, so a new kind is covered without a new row.
StyleDictionary json(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

TEST(ColorText, WritesUpperCaseARGBAndReadsTheLenientForms) {
    EXPECT_EQ(KRKColorText::argbHexString(Color::rgb(1, 0, 0)), QStringLiteral("#FFFF0000"));
    // Alpha is written first and each part is scaled to 0–255 and rounded: 0.5 gives 127.5, so 128
    // or 80 in hex, and the text is 80, 00, 80, FF.
    EXPECT_EQ(KRKColorText::argbHexString(Color::rgb(0, 0.5, 1, 0.5)), QStringLiteral("#800080FF"));
    // The "#" is optional and the case of the digits does not matter. Eight digits carry alpha
    // first, six digits get alpha 255, and other lengths or a character that is not a hex digit
    // give no colour.
    const struct {
        const char* text;
        std::optional<QColor> colour;
    } rows[] = {
        {"#FF00FF00", QColor(0, 255, 0, 255)},
        {"ff00ff00", QColor(0, 255, 0, 255)},
        {"#80102030", QColor(0x10, 0x20, 0x30, 0x80)},
        {"102030", QColor(0x10, 0x20, 0x30, 255)},
        {"#1020", std::nullopt},
        {"#GG102030", std::nullopt},
        {"", std::nullopt},
        {"#", std::nullopt},
        {"#FF00FF001", std::nullopt},
    };
    for (const auto& row : rows) {
        const auto read = KRKColorText::colorFromARGBHexString(QString::fromLatin1(row.text));
        // This has to be an ASSERT: once both sides agree on having a value, the check below can
        // dereference the row's colour whenever `read` is set.
        ASSERT_EQ(read.has_value(), row.colour.has_value()) << row.text;
        if (read) {
            EXPECT_EQ(read->toQColor().rgba(), row.colour->rgba()) << row.text;
        }
    }
}

// Reading is many-to-one and writing picks one name per value, so a name need not come back as
// itself: "Line" reads as 2, and 2 is written as "Arrow". A name the key does not know reads as 0,
// as "Rectangle" does for ArrowStart, and is then written as the name of 0, here "Flat".
TEST(StyleConverter, NameTablesReadAndWriteEveryName) {
    struct Row {
        const char* key;
        const char* name;
        qint64 value;
        const char* writtenBack; // what the value is written as
    };
    const Row rows[] = {
        {"ToolMode", "Line", 2, "Arrow"},
        {"ToolMode", "Arrow", 2, "Arrow"},
        {"ToolMode", "Magnify", 17, "Magnify"},
        {"ToolMode", "Callout", 1, "Callout"},
        {"ToolMode", "Nothing", 0, "Select"},
        {"ArrowStart", "BarbedArrow", 2, "TaperArrow"},
        {"ArrowStart", "SquareAnchor", 3, "RoundAnchor"},
        {"ArrowStart", "DiamondAnchor", 3, "RoundAnchor"},
        {"ArrowStart", "LineArrow", 4, "RoundedArrow"},
        {"ArrowStart", "Rectangle", 0, "Flat"},
        {"ArrowEnd", "TArrow", 6, "TArrow"},
        {"ArrowEnd", "Round", 5, "Round"},
        {"DashType", "DashDotDot", 4, "DashDotDot"},
        {"DashType", "MAX", 0, "Solid"},
        {"ToolShape", "Polygon", 3, "Polygon"},
        {"StepStyle", "SquarePointed", 2, "SquarePointed"},
        {"StepSequenceType", "Lowercase", 2, "Lowercase"},
        {"ToolHorizontalAlign", "Right", 1, "Right"},
        {"ToolVerticalAlign", "Bottom", 2, "Bottom"},
        {"ToolVerticalAlign", "center", 0, "Center"},
    };
    for (const Row& row : rows) {
        StyleDictionary info;
        info.insert(QString::fromLatin1(row.key), QString::fromLatin1(row.name));
        const QString key = QString::fromLatin1(row.key);
        // No row expects -1, so a value that was never read cannot pass for the code 0 that
        // unknown names give.
        qint64 read = -1;
        StyleDictionary written;
        if (key == QLatin1String("ToolMode")) {
            read = TC::toolModeForInfo(info);
            written = TC::infoForToolType(read);
        } else if (key == QLatin1String("ArrowStart")) {
            read = qint64(TC::lineStartCapForInfo(info));
            // The flag chooses the key that is written: true for ArrowStart, false for ArrowEnd.
            // The lookup by `key` below would find nothing if the two were exchanged.
            written = TC::infoForLineCap(quint64(read), true);
        } else if (key == QLatin1String("ArrowEnd")) {
            read = qint64(TC::lineEndCapForInfo(info));
            written = TC::infoForLineCap(quint64(read), false);
        } else if (key == QLatin1String("DashType")) {
            read = TC::lineDashForInfo(info);
            written = TC::infoForLineStyle(read);
        } else if (key == QLatin1String("ToolShape")) {
            read = qint64(TC::polygonShapeForInfo(info));
            written = TC::infoForShape(quint64(read));
        } else if (key == QLatin1String("StepStyle")) {
            read = qint64(TC::stepStyleForInfo(info));
            written = TC::infoForStepStyle(quint64(read));
        } else if (key == QLatin1String("StepSequenceType")) {
            read = qint64(TC::stepSequenceForInfo(info));
            written = TC::infoForStepSequence(quint64(read));
        } else if (key == QLatin1String("ToolHorizontalAlign")) {
            read = qint64(TC::horizontalAlignmentForInfo(info));
            written = TC::infoForHorizontalAlign(quint64(read));
        } else {
            // The last branch takes whatever key is left, so a row with a new key needs a branch
            // of its own or it is read as a vertical alignment.
            read = qint64(TC::verticalAlignmentForInfo(info));
            written = TC::infoForVerticalAlign(quint64(read));
        }
        EXPECT_EQ(read, row.value) << row.key << " " << row.name;
        // A key missing from the written dictionary reads as an empty string, which no row
        // expects, so writing under the wrong key fails here too.
        EXPECT_EQ(written.value(key).toString(), QString::fromLatin1(row.writtenBack))
            << row.key << " " << row.name;
    }
    // A number never matches a name.
    EXPECT_EQ(TC::toolModeForInfo(json(R"({"ToolMode": 2})")), 0);
    // The sizes are pinned because the rows above sample the tables only in part; adding or
    // dropping a name means changing the count here as well.
    EXPECT_EQ(TC::lineCapTable().size(), 11);
    EXPECT_EQ(TC::toolTable().size(), 20);
    EXPECT_EQ(TC::calloutStyleTable().size(), 25);
}

// One name stands for a body number together with a tail or none: "CTBalloon3" and "CTBalloon7"
// are both body 2, and only the first has tails. An unknown name gives body 0 without tails.
TEST(StyleConverter, CalloutNamesAreFixedAndCarryTheirTail) {
    const struct {
        const char* name;
        quint64 body;
        bool tails;
    } rows[] = {{"CTBalloon5", 1, false},  {"CTBalloon2", 1, true},
                {"CTBalloon3", 2, true},   {"CTBalloon7", 2, false},
                {"CTBalloon11", 12, true}, {"CloudWithThoughtBubbles", 11, false},
                {"CTArrow5", 8, false},    {"Nope", 0, false}};
    for (const auto& row : rows) {
        StyleDictionary info;
        info.insert(QStringLiteral("CalloutShape"), QString::fromLatin1(row.name));
        EXPECT_EQ(TC::calloutShapeForInfo(info), row.body) << row.name;
        EXPECT_EQ(TC::calloutHasTails(info), row.tails) << row.name;
        // Written back, the body keeps its tail or its lack of one.
        const StyleDictionary written = TC::infoForCalloutShape(row.body, row.tails);
        EXPECT_EQ(TC::calloutShapeForInfo(written), row.body) << row.name;
        // For bodies 0, 8 and 11 only the body number is held to survive the way back. In this
        // table the tail is checked again for bodies 1, 2 and 12.
        if (row.body != 0 && row.body != 11 && row.body != 8) {
            EXPECT_EQ(TC::calloutHasTails(written), row.tails) << row.name;
        }
    }
    // "CTBalloon2" also reads as body 1 with tails, yet that pair is written as "CTBalloon1": the
    // written name is fixed for a pair and need not be the one that was read.
    EXPECT_EQ(TC::infoForCalloutShape(1, true).value(QStringLiteral("CalloutShape")).toString(),
              QStringLiteral("CTBalloon1"));
    EXPECT_EQ(TC::infoForCalloutShape(1, false).value(QStringLiteral("CalloutShape")).toString(),
              QStringLiteral("CTBalloon5"));
    // Body 19 without tails and body 20 with tails have no name to write. toString() is empty for
    // a missing key as well, so this does not tell whether the key is there.
    EXPECT_EQ(TC::infoForCalloutShape(19, false).value(QStringLiteral("CalloutShape")).toString(),
              QString());
    EXPECT_EQ(TC::infoForCalloutShape(20, true).value(QStringLiteral("CalloutShape")).toString(),
              QString());
}

TEST(StyleConverter, NumbersFollowTheSharedRules) {
    // Opacity is cut to a whole percent, not rounded. The float nearest to 0.29 is slightly
    // smaller, so a hundred times it is about 28.9999992 and gives 28. Rounding that product to
    // float first would already make it 29.
    EXPECT_EQ(TC::infoForOpacity(0.29f).value(QStringLiteral("Opacity")).toInteger(), 28);
    EXPECT_EQ(TC::infoForOpacity(0.5f).value(QStringLiteral("Opacity")).toInteger(), 50);
    EXPECT_FLOAT_EQ(TC::opacityForInfo(json(R"({"Opacity": 28})")), 0.28f);
    // A number held as text is accepted. A fraction is cut before the division, so 99.9 becomes 99
    // and then 0.99, and text that is no number reads as 0, fully transparent.
    EXPECT_FLOAT_EQ(TC::opacityForInfo(json(R"({"Opacity": "75"})")), 0.75f);
    EXPECT_FLOAT_EQ(TC::opacityForInfo(json(R"({"Opacity": 99.9})")), 0.99f);
    EXPECT_FLOAT_EQ(TC::opacityForInfo(json(R"({"Opacity": "none"})")), 0.0f);
    const struct {
        float width;
        int stroke, half;
    } widths[] = {{2.5f, 3, 1}, {3.5f, 4, 2}, {5, 5, 3}, {0.4f, 0, 0}};
    // The stroke is rounded with halves going up, and the arrow widths are half the original
    // width, rounded by themselves. For 2.5 the stroke is 3 and the half is 1.25, so 1; halving
    // the rounded 3 would give 1.5 and round to 2.
    for (const auto& row : widths) {
        const StyleDictionary info = TC::infoForLineWidth(row.width);
        EXPECT_EQ(info.value(QStringLiteral("StrokeWidth")).toInteger(), row.stroke) << row.width;
        EXPECT_EQ(info.value(QStringLiteral("ArrowStartWidth")).toInteger(), row.half) << row.width;
        EXPECT_EQ(info.value(QStringLiteral("ArrowEndWidth")).toInteger(), row.half) << row.width;
    }
    // Tolerance is cut like opacity (15.9 gives 15), while padding is rounded like widths (2.5
    // gives 3). One shared helper for both would break one of these checks.
    EXPECT_EQ(TC::infoForTolerance(15.9f).value(QStringLiteral("Tolerance")).toInteger(), 15);
    EXPECT_EQ(TC::infoForPadding(2.5).value(QStringLiteral("ToolPadding")).toInteger(), 3);
    // Integers stay integers in the file.
    EXPECT_EQ(QJsonDocument(TC::infoForStrokeWidth(4.6f)).toJson(QJsonDocument::Compact),
              QByteArray(R"({"StrokeWidth":5})"));
}

TEST(StyleConverter, ShadowsKeepOnlyTheirDirection) {
    const auto shadow = TC::shadowForInfo(json(
        R"({"DropShadowEnabled": "true", "ShadowDirectionX": -7.5, "ShadowDirectionY": 1, "ShadowBlur": 2})"));
    ASSERT_TRUE(shadow);
    // Of each direction only the sign is kept, with a fixed length of 3: -7.5 becomes -3 and 1
    // becomes 3. The blur keeps its size.
    EXPECT_EQ(shadow->offset(), QPointF(-3, 3));
    EXPECT_EQ(shadow->blurRadius(), 2);
    // Being enabled is not enough: with a blur of 0 and no ShadowDirectionY the dictionary gives
    // no shadow at all.
    EXPECT_FALSE(TC::shadowForInfo(
        json(R"({"DropShadowEnabled": "true", "ShadowDirectionX": 2, "ShadowBlur": 0})")));
    EXPECT_FALSE(TC::shadowForInfo(json(R"({"DropShadowEnabled": "false", "ShadowBlur": 2})")));
    const StyleDictionary none = TC::infoForShadow(std::nullopt);
    // The flag is compared as a JSON string; a JSON boolean false would not be equal to it. The
    // absent shadow still writes its other keys, among them an opacity of 50.
    EXPECT_EQ(none.value(QStringLiteral("DropShadowEnabled")), QJsonValue(QStringLiteral("false")));
    EXPECT_EQ(none.value(QStringLiteral("ShadowOpacity")).toInteger(), 50);
    const StyleDictionary some = TC::infoForShadow(Platform::Shadow(QPointF(3, -3), 2.5));
    EXPECT_EQ(some.value(QStringLiteral("DropShadowEnabled")), QJsonValue(QStringLiteral("true")));
    // The blur is written with its fraction, unlike stroke widths, which become whole numbers.
    EXPECT_EQ(some.value(QStringLiteral("ShadowBlur")).toDouble(), 2.5);
}

// Text is read by its start, after blanks, a sign and leading zeros: "  Yes" is true by its letter
// and "-007" by its 7, while "000" has nothing left and is false. Numbers are true unless 0, and
// null and arrays are false.
TEST(StyleConverter, BooleansAreReadLeniently) {
    const struct {
        QJsonValue value;
        bool read;
    } rows[] = {{QJsonValue(true), true},
                {QJsonValue(false), false},
                {QJsonValue(2), true},
                {QJsonValue(0), false},
                {QJsonValue(QStringLiteral("true")), true},
                {QJsonValue(QStringLiteral("false")), false},
                {QJsonValue(QStringLiteral("  Yes")), true},
                {QJsonValue(QStringLiteral("-007")), true},
                {QJsonValue(QStringLiteral("000")), false},
                {QJsonValue(QStringLiteral("no")), false},
                {QJsonValue(), false},
                {QJsonValue(QJsonArray{1}), false}};
    for (const auto& row : rows)
        EXPECT_EQ(TC::boolFromValue(row.value), row.read)
            << QJsonDocument(QJsonArray{row.value}).toJson().constData();
}

class StyleDictionaries : public ThemeTest {};

TEST_F(StyleDictionaries, OnlyTheNineKindsBecomeQuickStyles) {
    // A tool outside the nine kinds gives no item. A dictionary without ToolMode gives none
    // either, so callers have to test the result before using it.
    EXPECT_FALSE(GalleryItemGenerator::galleryItemWithInfo(json(R"({"ToolMode": "Stamp"})")));
    EXPECT_FALSE(GalleryItemGenerator::galleryItemWithInfo(json(R"({"ToolMode": "Select"})")));
    EXPECT_FALSE(GalleryItemGenerator::galleryItemWithInfo(json("{}")));
    const auto arrow = GalleryItemGenerator::galleryItemWithInfo(json(
        R"({"ToolMode": "Arrow", "ArrowStart": "Flat", "ArrowEnd": "TArrow", "Opacity": 100, "ForegroundColor": "#FF0000FF"})"));
    ASSERT_TRUE(arrow);
    const auto* line = dynamic_cast<LineGraphic*>(arrow->docObject().get());
    ASSERT_TRUE(line);
    // "Flat" and "TArrow" arrive as the codes 0 and 6 of the name table, the start in the first
    // head and the end in the second.
    EXPECT_EQ(line->firstHeadStyle(), 0);
    EXPECT_EQ(line->secondHeadStyle(), 6);
    EXPECT_EQ(line->strokeColor()->toQColor().rgba(), QColor(0, 0, 255).rgba());
    const auto fill = GalleryItemGenerator::galleryItemWithInfo(
        json(R"({"ToolMode": "Fill", "BackgroundColor": "#FFFF0000", "Tolerance": 15})"));
    ASSERT_TRUE(fill);
    const auto* f = dynamic_cast<FillGraphic*>(fill->docObject().get());
    ASSERT_TRUE(f);
    // The dictionary holds hundredths, so 15 becomes 0.15. infoForTolerance does no such scaling,
    // as its 15.9 above is written as 15.
    EXPECT_NEAR(f->tolerance(), 0.15, 1e-6);
    // A fill's colour comes from BackgroundColor but is kept as the graphic's stroke colour.
    EXPECT_EQ(f->strokeColor()->toQColor().rgba(), QColor(255, 0, 0).rgba());
    const auto balloon = GalleryItemGenerator::galleryItemWithInfo(
        json(R"({"ToolMode": "Callout", "CalloutShape": "CTBalloon3"})"));
    const auto plain = GalleryItemGenerator::galleryItemWithInfo(
        json(R"({"ToolMode": "Callout", "CalloutShape": "CTBalloon7"})"));
    ASSERT_TRUE(balloon && plain);
    EXPECT_EQ(static_cast<CalloutGraphic&>(*balloon->docObject()).bodyStyleNum(), 2);
    // Both callouts have body 2; the tail that belongs to the name is the only difference, one for
    // "CTBalloon3" and none for "CTBalloon7".
    EXPECT_EQ(static_cast<CalloutGraphic&>(*balloon->docObject()).tailCount(), 1);
    EXPECT_EQ(static_cast<CalloutGraphic&>(*plain->docObject()).bodyStyleNum(), 2);
    EXPECT_EQ(static_cast<CalloutGraphic&>(*plain->docObject()).tailCount(), 0);
}

TEST_F(StyleDictionaries, AMissingFontIsRecordedAndReplacedByTheSystemFont) {
    // The list of requested fonts is shared by all calls of the generator, so it is emptied before
    // each part; names left by earlier items would spoil the exact comparison.
    GalleryItemGenerator::requestedFontNames().clear();
    const auto text = GalleryItemGenerator::galleryItemWithInfo(json(
        R"({"ToolMode": "Text", "FontFamily": "No Such Font 9", "FontSize": 20, "Opacity": 100})"));
    ASSERT_TRUE(text);
    // The graphic gets the system font at once, and the name that was asked for survives only in
    // the list.
    EXPECT_EQ(static_cast<TextGraphic&>(*text->docObject()).fontName(), TC::systemFontName());
    EXPECT_EQ(GalleryItemGenerator::requestedFontNames(),
              QStringList{QStringLiteral("No Such Font 9")});
    GalleryItemGenerator::requestedFontNames().clear();
    // Without a FontFamily nothing was asked for, so the fallback font must not be recorded as
    // missing.
    ASSERT_TRUE(GalleryItemGenerator::galleryItemWithInfo(json(R"({"ToolMode": "Text"})")));
    EXPECT_TRUE(GalleryItemGenerator::requestedFontNames().isEmpty());
}

TEST_F(StyleDictionaries, QuickStylesWriteTheKeysTheOtherEditionReads) {
    auto line = arrow(Color::rgb(1, 0, 0));
    line->setStrokeWidth(5);
    const auto lineInfo =
        GalleryItemExporter::infoDictionaryForItem(*GalleryItem::galleryItemWithGraphic(line));
    ASSERT_TRUE(lineInfo);
    EXPECT_EQ(lineInfo->value(QStringLiteral("ToolMode")).toString(), QStringLiteral("Arrow"));
    EXPECT_EQ(lineInfo->value(QStringLiteral("ArrowEnd")).toString(), QStringLiteral("TaperArrow"));
    // Half of the stroke width 5 is 2.5, which rounds up to 3.
    EXPECT_EQ(lineInfo->value(QStringLiteral("ArrowStartWidth")).toInteger(), 3);
    EXPECT_EQ(lineInfo->value(QStringLiteral("ForegroundColor")).toString(),
              QStringLiteral("#FFFF0000"));
    auto highlight = GalleryItemGenerator::galleryItemWithInfo(
        json(R"({"ToolMode": "Highlight", "BackgroundColor": "#FFFFFF00"})"));
    ASSERT_TRUE(highlight);
    const auto highlightInfo = GalleryItemExporter::infoDictionaryForItem(*highlight);
    ASSERT_TRUE(highlightInfo);
    // QJsonObject returns its keys sorted, hence the alphabetical list. Comparing the whole list
    // also catches a key a highlight should not write.
    EXPECT_EQ(highlightInfo->keys(),
              (QStringList{QStringLiteral("BackgroundColor"), QStringLiteral("ToolMode")}));
    // A pen writes its round tip and no dash; an object whose class does not match its tool has no
    // form.
    const auto pen = GalleryItemGenerator::galleryItemWithInfo(json(R"({"ToolMode": "Pen"})"));
    const auto penInfo = GalleryItemExporter::infoDictionaryForItem(*pen);
    ASSERT_TRUE(penInfo);
    EXPECT_EQ(penInfo->value(QStringLiteral("PenShape")).toString(), QStringLiteral("Round"));
    EXPECT_FALSE(penInfo->contains(QStringLiteral("DashType")));
    auto odd = shape(Color::rgb(1, 1, 1), Color::rgb(0, 0, 0));
    // The object stays a shape while its tool says arrow. The exporter has to notice the mismatch
    // and give no dictionary instead of writing half an arrow.
    odd->setToolType(ShapeGraphic::ToolArrow);
    EXPECT_FALSE(
        GalleryItemExporter::infoDictionaryForItem(*GalleryItem::galleryItemWithGraphic(odd)));
    EXPECT_FALSE(GalleryItemExporter::infoDictionaryForItem(GalleryItem()));
}

// The themes' conversions are a table of their own beside the kinds' records: an entry wired to
// another kind's functions, or a record whose tool type its objects do not carry, passes the
// build's checks and shows here.
TEST_F(StyleDictionaries, EveryThemeableKindGoesToItsDictionaryAndBackAsItself) {
    for (const AnnotationKindRecord& kind : kAnnotationKinds) {
        SCOPED_TRACE(kind.archivedClassName);
        // This comes before the test for `make`, so kinds that cannot be built here are still
        // compared with the themes' own table.
        EXPECT_EQ(ToolTheme::isThemeableToolType(kind.toolType), kind.themeable);
        if (!kind.make)
            continue;
        const auto info = GalleryItemExporter::infoDictionaryForItem(
            *GalleryItem::galleryItemWithGraphic(kind.make()));
        // Themeable kinds must give a dictionary and the others none; either mismatch ends the
        // test at that kind, which the trace names.
        ASSERT_EQ(info.has_value(), kind.themeable);
        if (!info)
            continue;
        EXPECT_EQ(TC::toolModeForInfo(*info), kind.toolType);
        const auto back = GalleryItemGenerator::galleryItemWithInfo(*info);
        ASSERT_TRUE(back && back->docObject());
        // Class and tool are compared separately, because the dictionary names only the tool and
        // the generator has to choose the class from it.
        EXPECT_EQ(back->docObject()->className(), QString::fromLatin1(kind.archivedClassName));
        EXPECT_EQ(back->docObject()->toolType(), kind.toolType);
    }
}
