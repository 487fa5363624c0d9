// The theme model: generation from a template and a palette, merging, the archive and the
// dictionary form.
#include "ThemeTestSupport.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "QuorbitEditor/Annotations/CalloutGraphic.h"
#include "QuorbitEditor/Annotations/FilterGraphic.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Annotations/StepGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/Themes/ThemeResources.h"
#include "QuorbitEditor/Themes/ToolThemeFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>

using Platform::Color;

namespace {

// The template colour is one that neither palette colour equals, so a recoloured style can't be
// mistaken for an untouched one. White and dark blue lie on opposite sides of the contrast rule,
// which makes the callout text come out black for one and white for the other.
const Color T = Color::rgb(1, 0, 1);
const Color c1 = Color::rgb(1, 1, 1);
const Color c2 = Color::rgb(0, 0, 0.4);

// Wraps a graphic without setting any flag, so a test marks an item as user created, new or
// favourite itself when the case needs it.
GalleryItemRef item(std::shared_ptr<ShapeGraphic> object) {
    return GalleryItem::galleryItemWithGraphic(std::move(object));
}

} // namespace

class ThemeModel : public ThemeTest {};

// Checks both what regenerateStyles() makes and its order: template styles in template order, each
// repeated for every palette colour, then the styles the user made. The result is written into the
// theme, and the template is only read.
TEST_F(ThemeModel, GenerationRecoloursTemplateStylesPerColourAndKeepsTheUsersOwn) {
    ToolTheme templ(QStringLiteral("Template"));
    templ.setColors({T});
    auto a = std::make_shared<CalloutGraphic>();
    a->setFillColor(T);
    auto b = arrow(T);
    auto c = std::make_shared<FilterGraphic>();
    // Neither the red fill nor the blue stroke is the template colour, so there is nothing to
    // replace and the style yields no copy in the new theme.
    auto d = shape(Color::rgb(1, 0, 0), Color::rgb(0, 0, 1));
    // Held in a variable because the test later compares the item itself, not merely an equal
    // style.
    const GalleryItemRef cItem = item(c);
    templ.setToolStyles({item(a), item(b), cItem, item(d)});

    ToolTheme theme(QStringLiteral("Mine"));
    theme.setColors({c1, c2});
    auto u = item(arrow(Color::rgb(0, 1, 0), 6));
    u->setIsUserCreated(true);
    auto temporary = item(arrow(Color::rgb(0, 1, 1)));
    temporary->setIsUserCreated(true);
    // Both flags are set on purpose: an item still marked as new is dropped by regeneration even
    // though it is also user created.
    temporary->setIsNewGalleryItem(true);
    theme.setToolStyles({u, temporary});
    theme.regenerateStyles(&templ);

    const auto& styles = theme.toolStyles();
    // Two recolourable styles times two colours give 4, then the filter style and the user's arrow
    // make 6. The size is asserted, not just expected, because the indexes below depend on it.
    ASSERT_EQ(styles.size(), 6) << "A in c1, A in c2, B in c1, B in c2, C, U; D dropped";
    EXPECT_EQ(styles[0]->docObject()->className(), QStringLiteral("CalloutGraphic"));
    EXPECT_EQ(*styles[0]->docObject()->fillColor(), c1);
    EXPECT_EQ(*styles[1]->docObject()->fillColor(), c2);
    // The callout's text contrasts with its new fill: black on white, white on dark blue.
    EXPECT_EQ(*static_cast<CalloutGraphic&>(*styles[0]->docObject()).fontColor(),
              Color::rgb(0, 0, 0));
    EXPECT_EQ(*static_cast<CalloutGraphic&>(*styles[1]->docObject()).fontColor(),
              Color::rgb(1, 1, 1));
    // Indexes 2 and 3 show that colours vary fastest: both copies of the callout come before the
    // first copy of the arrow.
    EXPECT_EQ(*styles[2]->docObject()->strokeColor(), c1);
    EXPECT_EQ(*styles[3]->docObject()->strokeColor(), c2);
    EXPECT_EQ(styles[4], cItem)
        << "a style of a tool themes do not recolour is the template's own item";
    EXPECT_EQ(styles[5], u);
    EXPECT_NE(styles[2]->docObject(), b) << "recoloured styles are copies";
    // Recolouring in place would leave the arrow in c1 or c2 here, and a second theme made from
    // the same template would find no template colour to replace.
    EXPECT_EQ(*b->strokeColor(), T) << "the template is unchanged";

    // An empty palette leaves the styles of tools that are not recoloured and the user's own.
    ToolTheme empty(QStringLiteral("Empty"));
    empty.setToolStyles({u});
    // With no colours, the callout and the arrow are repeated zero times, so 0 + 1 + 1 leaves two
    // items.
    empty.regenerateStyles(&templ);
    ASSERT_EQ(empty.toolStyles().size(), 2);
    EXPECT_EQ(empty.toolStyles()[0], cItem);
    EXPECT_EQ(empty.toolStyles()[1], u);
}

// The first half pins the switch between black and white text, the second shows which part of each
// kind of graphic takes the palette colour.
TEST_F(ThemeModel, TextAndStepColoursFollowTheContrastRule) {
    EXPECT_EQ(ToolTheme::contrastingColor(Color::rgb(1, 1, 0)), Color::rgb(0, 0, 0));
    EXPECT_EQ(ToolTheme::contrastingColor(Color::rgb(0, 0, 1)), Color::rgb(1, 1, 1));
    // Green counts with a weight of about 0.71516 on the plain component, with no gamma step: 0.7
    // × 0.71516 = 0.50061 gives black, while 0.69 × 0.71516 = 0.49346 in the next check gives
    // white. The pair holds the switch to a narrow band around one half.
    EXPECT_EQ(ToolTheme::contrastingColor(Color::rgb(0, 0.7, 0)), Color::rgb(0, 0, 0))
        << "Y = 0.50061";
    EXPECT_EQ(ToolTheme::contrastingColor(Color::rgb(0, 0.69, 0)), Color::rgb(1, 1, 1))
        << "Y = 0.49346";
    EXPECT_EQ(ToolTheme::contrastingColor(Color::white(0.5)), Color::rgb(0, 0, 0))
        << "grey counts in RGB";

    ToolTheme templ(QStringLiteral("Template"));
    // A text without a fill carries the template colour in its letters, so the letters become
    // yellow and their outline takes the contrasting black.
    auto text = std::make_shared<TextGraphic>();
    text->setFontColor(Color::rgb(0, 0, 0));
    auto filledText = std::make_shared<TextGraphic>();
    // Green letters on a black fill: only the fill matches the template colour. Unlike the
    // callout, whose text follows the contrast rule, this text must keep its green.
    filledText->setFontColor(Color::rgb(0, 1, 0));
    filledText->setFillColor(Color::rgb(0, 0, 0));
    auto step = StepGraphic::graphicForStyle(0, Color::rgb(0, 0, 0));
    ASSERT_TRUE(step);
    templ.setToolStyles(
        {item(text), item(filledText), item(step)}); // no palette: black is the template colour
    ToolTheme theme(QStringLiteral("Bright"));
    theme.setColors({Color::rgb(1, 1, 0)});
    theme.regenerateStyles(&templ);
    // Three styles times one colour: each of them holds the template colour somewhere, so none is
    // dropped and the order stays text, filled text, step.
    ASSERT_EQ(theme.toolStyles().size(), 3);
    const auto& recoloured = static_cast<TextGraphic&>(*theme.toolStyles()[0]->docObject());
    EXPECT_EQ(*recoloured.fontColor(), Color::rgb(1, 1, 0));
    EXPECT_EQ(*recoloured.fontStrokeColor(), Color::rgb(0, 0, 0));
    const auto& keptText = static_cast<TextGraphic&>(*theme.toolStyles()[1]->docObject());
    EXPECT_EQ(*keptText.fontColor(), Color::rgb(0, 1, 0))
        << "a text whose fill is the template colour keeps its text colour";
    EXPECT_EQ(*keptText.fillColor(), Color::rgb(1, 1, 0));
    EXPECT_EQ(*theme.toolStyles()[2]->docObject()->fillColor(), Color::rgb(1, 1, 0));
}

// Five entries go in and two stay: the second red arrow equals the first, the pixel selection and
// the null entry are skipped, and the green arrow is new.
TEST_F(ThemeModel, MergingAddsNoDuplicateAndNoPixelSelection) {
    ToolTheme theme(QStringLiteral("Merged"));
    const auto first = item(arrow(Color::rgb(1, 0, 0)));
    // The two red arrows are separate objects with the same look, so the duplicate is found by
    // comparing styles, not pointers.
    theme.addStyles({first, item(arrow(Color::rgb(1, 0, 0))),
                     item(std::make_shared<SelectionGraphic>()), nullptr,
                     item(arrow(Color::rgb(0, 1, 0)))});
    ASSERT_EQ(theme.toolStyles().size(), 2);
    EXPECT_EQ(theme.toolStyles()[0], first) << "the very item passed, not a copy";
    const int before = int(theme.toolStyles().size());
    // Adding a theme's own styles to itself must change nothing, since every one of them is
    // already there.
    theme.addStyles(theme.toolStyles());
    EXPECT_EQ(theme.toolStyles().size(), before);
}

// Equal bytes are a stronger check than equal fields: they also fail when the archive's order
// changes from one run to the next or a value is lost on reading.
TEST_F(ThemeModel, ArchivesRoundTripAndGiveTheSameBytesTwice) {
    ToolTheme theme(QStringLiteral("Bright"));
    // The second colour is half transparent, so the comparison of palettes below also covers
    // alpha.
    theme.setColors({Color::rgb(1, 0, 0), Color::rgb(0, 0.5, 1, 0.5)});
    auto favourite = item(arrow(Color::rgb(1, 0, 0)));
    favourite->setIsFavorite(true);
    // A shape with a stroke but no fill, to show that a missing colour is kept apart from a
    // transparent or default one.
    auto own = item(shape(std::nullopt, Color::rgb(0, 0, 1)));
    own->setIsUserCreated(true);
    theme.setToolStyles({favourite, own});
    theme.setBackupFilePath(QStringLiteral("/tmp/Backups/Bright (1)"));
    const QByteArray bytes = theme.archivedData();
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(theme.archivedData(), bytes);
    QString why;
    // The reason for a refusal comes back through the second argument, and the assertion prints it
    // if reading fails.
    const auto read = ToolTheme::unarchiveTheme(bytes, &why);
    ASSERT_TRUE(read) << why.toStdString();
    EXPECT_EQ(read->name(), QStringLiteral("Bright"));
    EXPECT_TRUE(read->editable());
    EXPECT_EQ(read->colors(), theme.colors());
    ASSERT_EQ(read->toolStyles().size(), 2);
    EXPECT_TRUE(read->toolStyles()[0]->isFavorite());
    EXPECT_TRUE(read->toolStyles()[1]->isUserCreated());
    EXPECT_TRUE(read->toolStyles()[0]->isEqualToGalleryItem(*favourite));
    EXPECT_FALSE(read->toolStyles()[1]->docObject()->fillColor()) << "no fill stays no fill";
    EXPECT_EQ(read->backupFilePath(), theme.backupFilePath());
    // Together with the check that two writings agree, this shows that reading adds, drops and
    // reorders nothing that the archive holds.
    EXPECT_EQ(read->archivedData(), bytes) << "read and written again, the same bytes";
    // Not a theme: refused, nothing made.
    EXPECT_FALSE(ToolTheme::unarchiveTheme(QByteArray("bplist00 garbage")));
    // This archive is well formed, but its root is a string. It is refused for its content,
    // whereas the bytes above fail as an archive.
    EXPECT_FALSE(ToolTheme::unarchiveTheme(
        Platform::KeyedArchiver::archivedData(QVariant(QStringLiteral("x")))));
    // An archive without "Editable" gives a theme that is not editable; copies always are.
    ToolTheme plain;
    EXPECT_FALSE(ToolTheme::unarchiveTheme(plain.archivedData())->editable());
    EXPECT_TRUE(plain.copy()->editable());
}

// The dictionary form holds less than the archive: a style not yet kept and a filter style are
// left out, and no key tells whether the theme is editable.
TEST_F(ThemeModel, TheDictionaryFormLeavesOutWhatItCannotExpress) {
    ToolTheme empty(QStringLiteral("Nothing"), false);
    // Comparing text is stable because QJsonObject keeps its keys sorted. An empty theme still
    // writes both arrays, so a reader finds each of the four keys.
    EXPECT_EQ(
        QJsonDocument(empty.dictionaryRep()).toJson(QJsonDocument::Compact),
        QByteArray(R"({"Name":"Nothing","QuickStyles":[],"ThemeColors":[],"Version":"1.0"})"));
    ToolTheme theme(QStringLiteral("Bright"));
    theme.setColors({Color::rgb(1, 0, 0)});
    auto temporary = item(arrow(Color::rgb(0, 1, 0)));
    temporary->setIsNewGalleryItem(true);
    theme.setToolStyles(
        {item(arrow(Color::rgb(1, 0, 0))), temporary, item(std::make_shared<FilterGraphic>())});
    const QJsonObject form = theme.dictionaryRep();
    // Of three styles only the plain red arrow is written; the new item and the filter are passed
    // over.
    EXPECT_EQ(form.value(QStringLiteral("QuickStyles")).toArray().size(), 1);
    // Alpha comes first in the text, then red, green and blue: opaque red (1, 0, 0) becomes FF,
    // FF, 00, 00.
    EXPECT_EQ(form.value(QStringLiteral("ThemeColors")).toArray(),
              QJsonArray{QStringLiteral("#FFFF0000")});
    // Read back: editable, an unreadable colour dropped, the rest in order.
    QJsonObject changed = form;
    // Two kinds of bad entry stand between good ones, a string that is no colour and a number.
    // Both are skipped, so four entries give green and then blue.
    changed.insert(QStringLiteral("ThemeColors"),
                   QJsonArray{QStringLiteral("#FF00FF00"), QStringLiteral("zz"), 7,
                              QStringLiteral("#FF0000FF")});
    // A version other than the one written does not stop the reading.
    changed.insert(QStringLiteral("Version"), QStringLiteral("9.9"));
    const auto read = ToolTheme::fromDictionary(changed);
    EXPECT_TRUE(read->editable());
    EXPECT_EQ(read->colors(), (QList<Color>{Color::rgb(0, 1, 0), Color::rgb(0, 0, 1)}));
    EXPECT_EQ(read->toolStyles().size(), 1);
    // An empty dictionary still gives a theme, with an empty name and no styles, rather than a
    // null result.
    const auto nothing = ToolTheme::fromDictionary({});
    EXPECT_EQ(nothing->name(), QString());
    EXPECT_TRUE(nothing->toolStyles().isEmpty());
}

// Guards the order of styles in the built-in theme: the first arrow and the first shape must be in
// the first palette colour, the arrow with a head and the shape without a fill.
TEST_F(ThemeModel, TheBuiltInThemesGiveEachToolItsFirstStyle) {
    const auto templ = ThemeResources::templateTheme();
    ASSERT_TRUE(templ) << "the template ships with the editor";
    const auto basic =
        ThemeResources::builtInTheme(QString::fromLatin1(ThemeResources::kBasicThemeResource));
    ASSERT_TRUE(basic);
    EXPECT_FALSE(basic->editable());
    ASSERT_FALSE(basic->colors().isEmpty());
    std::shared_ptr<ShapeGraphic> firstArrow, firstShape;
    for (const auto& style : basic->toolStyles()) {
        // The test for an empty pointer keeps the first match of each class; without it the last
        // one would win.
        if (!firstArrow && style->docObject()->className() == QLatin1String("LineGraphic"))
            firstArrow = style->docObject();
        if (!firstShape &&
            style->docObject()->className() == QLatin1String("RegularPolygonGraphic"))
            firstShape = style->docObject();
    }
    // Both pointers are dereferenced below, so the test must stop here if either kind is missing.
    ASSERT_TRUE(firstArrow && firstShape);
    EXPECT_NE(static_cast<LineGraphic&>(*firstArrow).secondHeadStyle(), 0)
        << "the first arrow has its head";
    EXPECT_EQ(*firstArrow->strokeColor(), basic->colors().first());
    EXPECT_FALSE(firstShape->fillColor()) << "the first shape is an outline without a fill";
    EXPECT_EQ(*firstShape->strokeColor(), basic->colors().first());
}

class GalleryItems : public ThemeTest {};

// Follows the dirty flag through its whole cycle: a request for the thumbnail clears it, a style
// change sets it, and neither the drag image nor the tooltip touches it.
TEST_F(GalleryItems, TheThumbnailFollowsItsObjectAndTheDragImageAndTooltipLeaveItAlone) {
    const auto line = arrow(Color::rgb(1, 0, 0), 4);
    const auto item = GalleryItem::galleryItemWithGraphic(line);
    int dirtied = 0;
    const auto token =
        item->observe(QStringLiteral("isDirty"), 0,
                      [&](const Platform::KeyValueChange&) { dirtied += item->isDirty(); });
    // Counts nearly opaque, strongly red pixels. The limits on blue and alpha leave out faint
    // edges and anything pale.
    const auto redIn = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += qRed(image.pixel(x, y)) > 200 && qBlue(image.pixel(x, y)) < 60 &&
                         qAlpha(image.pixel(x, y)) > 200;
        return count;
    };
    const QImage first = item->imageRepresentation();
    EXPECT_FALSE(item->isDirty());
    // QImage gives a newly drawn image a new cache key, so equal keys prove that the stored
    // thumbnail was returned and not an identical redrawing.
    EXPECT_EQ(item->imageRepresentation().cacheKey(), first.cacheKey())
        << "drawn once without a change";
    EXPECT_GT(redIn(first), 20);

    // A drag image is drawn afresh and the thumbnail stays as the gallery shows it.
    const QImage drag = item->dragImageRepresentation();
    EXPECT_EQ(drag.size(), QSize(GalleryItem::kThumbnailSide, GalleryItem::kThumbnailSide));
    EXPECT_GT(redIn(drag), 20);
    EXPECT_FALSE(item->isDirty());
    EXPECT_EQ(item->imageRepresentation().cacheKey(), first.cacheKey());

    EXPECT_TRUE(item->tooltipForDocumentObject().contains(QStringLiteral("Color: R:255 G:0 B:0")))
        << item->tooltipForDocumentObject().toStdString();
    item->setSuppressTooltip(true);
    // A suppressed tooltip is a null string, which is stricter than an empty one.
    EXPECT_TRUE(item->tooltipForDocumentObject().isNull());

    // A change of an observed style key (as the tools and panels make it) is drawn at the next
    // request, and reported once.
    ASSERT_TRUE(line->setValue(QVariant(12.0), QStringLiteral("strokeWidth")));
    EXPECT_TRUE(item->isDirty());
    EXPECT_EQ(dirtied, 1);
    // The stroke is three times as wide, 12 against 4, but only half as many red pixels again are
    // asked for, so the test doesn't hang on exact rendering.
    EXPECT_GT(redIn(item->imageRepresentation()), redIn(first) * 3 / 2)
        << "the thumbnail shows the wider line";

    // A replaced object is no longer watched.
    item->setDocObject(arrow(Color::rgb(0, 1, 0), 4));
    // This request draws the new object and clears the flag that the replacement may have set. A
    // dirty flag after the next line could then come only from the old line still being watched.
    item->imageRepresentation();
    ASSERT_TRUE(line->setValue(QVariant(2.0), QStringLiteral("strokeWidth")));
    EXPECT_FALSE(item->isDirty());
}

// Recomputes the expected result for each pixel the slow way and compares it with withShadow(), so
// a faster method there must still give the same picture.
TEST(GalleryCellShadow, EachPixelIsTheLayerOverTheMeanAlphaAroundIt) {
    // Opaque white in a corner, at an edge and inside, one half-transparent red pixel, on a
    // transparent 6 × 5 layer; then paint away from every edge of a wider layer, where only the
    // painted bounds are worked on, and an empty layer. The shadow in a grey at 80% opacity.
    QImage corners(6, 5, QImage::Format_ARGB32_Premultiplied);
    corners.fill(Qt::transparent);
    corners.setPixel(0, 0, qRgba(255, 255, 255, 255));
    corners.setPixel(5, 2, qRgba(255, 255, 255, 255));
    corners.setPixel(2, 2, qRgba(255, 255, 255, 255));
    // setPixel() stores the value as it is, so a colour for a premultiplied image must be
    // multiplied first: half-transparent red is stored as red 128, alpha 128.
    corners.setPixel(3, 3, qPremultiply(qRgba(255, 0, 0, 128)));
    QImage inside(21, 9, QImage::Format_ARGB32_Premultiplied);
    inside.fill(Qt::transparent);
    // Alpha rises by 20 a pixel from 40 at x = 5 to 240 at x = 15, so neighbouring means all
    // differ and a window shifted by one pixel shows up.
    for (int x = 5; x <= 15; ++x)
        inside.setPixel(x, 4, qPremultiply(qRgba(0, 0, 255, 40 + 20 * (x - 5))));
    inside.setPixel(9, 3, qRgba(255, 255, 255, 255));
    QImage empty(7, 3, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    const QColor grey(100, 100, 100, 204);
    for (const QImage& layer : {corners, inside, empty}) {
        const QImage shown = GalleryItem::withShadow(layer, grey);
        ASSERT_EQ(shown.size(), layer.size());
        const int w = layer.width(), h = layer.height();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The 3 × 3 window is cut off at the layer's edges and divided by the pixels it
                // really covers: 4 in a corner, 6 at an edge, 9 inside.
                int sum = 0, count = 0;
                for (int yy = std::max(0, y - 1); yy <= std::min(h - 1, y + 1); ++yy)
                    for (int xx = std::max(0, x - 1); xx <= std::min(w - 1, x + 1); ++xx) {
                        sum += qAlpha(layer.pixel(xx, yy));
                        ++count;
                    }
                // At (1, 0) of the first layer, one opaque pixel among six gives 255 / 6 = 42.5,
                // and the shadow's alpha of 204 brings that to 34.
                const double shade = double(sum) / count * grey.alpha() / 255;
                const QRgb top = layer.pixel(x, y);
                // Only the share the layer leaves uncovered lets the shadow through: all 34 under
                // a transparent pixel, nothing under an opaque one.
                const double through = shade * (255 - qAlpha(top)) / 255;
                const QRgb seen = shown.pixel(x, y);
                SCOPED_TRACE(testing::Message() << w << " × " << h << " at " << x << ", " << y);
                // The tolerance of 1.5 allows for rounding to whole channel values. The colours
                // are premultiplied on both sides, so the layer's share is added without
                // multiplying by its alpha.
                EXPECT_NEAR(qAlpha(seen), qAlpha(top) + through, 1.5);
                EXPECT_NEAR(qRed(seen), qRed(top) + grey.red() * through / 255, 1.5);
                EXPECT_NEAR(qBlue(seen), qBlue(top) + grey.blue() * through / 255, 1.5);
            }
    }
}

// Runs all four combinations of selected and new, to show that the ring depends only on the first
// and the corner mark and fading only on the second.
TEST_F(GalleryItems, TheCellShowsTheRingWhenSelectedAndFadesAStyleNotYetKept) {
    const QColor blue = KRKThemeManager::sharedInstance().vistrelBlueColor();
    // A margin of 40 per channel accepts pixels slightly blended with what lies beneath, and the
    // alpha limit rejects the ring's soft edge.
    const auto near = [](QRgb pixel, const QColor& colour) {
        return qAlpha(pixel) > 200 && std::abs(qRed(pixel) - colour.red()) < 40 &&
               std::abs(qGreen(pixel) - colour.green()) < 40 &&
               std::abs(qBlue(pixel) - colour.blue()) < 40;
    };
    const struct {
        bool selected, temporary;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "selected " << c.selected << ", temporary " << c.temporary);
        const auto item = GalleryItem::galleryItemWithGraphic(arrow(Color::rgb(1, 0, 0), 4));
        item->setIsNewGalleryItem(c.temporary);
        QImage cell(56, 56, QImage::Format_ARGB32_Premultiplied);
        cell.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is saved or read. The rectangle
            // passed lies wholly outside the 56 × 56 image, so whatever the checks find was placed
            // without it.
            QPainter painter(&cell);
            item->drawInRect(painter, QRectF(100, 100, 10, 10),
                             c.selected); // the rectangle is not used
        }
        // Pictures are written only when the variable names a folder; the two digits in each name
        // are the selected and temporary flags.
        if (const QString folder = qEnvironmentVariable("VISTREL_TEST_SCREENSHOTS");
            !folder.isEmpty())
            cell.save(folder + QStringLiteral("/gallery-cell-%1%2.png")
                                   .arg(int(c.selected))
                                   .arg(int(c.temporary)));
        // The ring runs along the cell's right edge, inside its 2-point inset.
        int ring = 0;
        // The strip holds 16 × 5 = 80 pixels, and more than 10 near the blue count as a ring.
        // Comparing with the flag also fails when a ring appears on an unselected cell.
        for (int y = 20; y < 36; ++y)
            for (int x = 49; x < 54; ++x)
                ring += near(cell.pixel(x, y), blue);
        EXPECT_EQ(ring > 10, c.selected) << ring;
        // The mark sits in the top-left corner; without it the corner is empty.
        EXPECT_EQ(qAlpha(cell.pixel(1, 1)) > 200, c.temporary);
        // The thumbnail lies in (4, 4, 48, 48), faded (over its shadow) for a style not yet kept.
        int reddest = 0;
        // Red minus green is near 255 for the opaque arrow and 0 for any grey, so the shadow
        // cannot raise it.
        for (int y = 4; y < 52; ++y)
            for (int x = 4; x < 52; ++x)
                reddest = std::max(reddest, qRed(cell.pixel(x, y)) - qGreen(cell.pixel(x, y)));
        EXPECT_GT(reddest, 100) << "the thumbnail is drawn";
        // A kept style must reach at least 200, and a faded one must end between 101 and 199.
        EXPECT_EQ(reddest < 200, c.temporary) << reddest;
    }
}
