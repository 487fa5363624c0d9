/*
 * Checks a text graphic through its archive form, its style properties, its layout and sizing, and
 * its drawn pixels. makeText builds a styled graphic; a test then changes it through setters or
 * string keys and reads back the properties, the text runs or the box. Archive tests send a
 * graphic, or hand-written keys in a RawText, through readBack, which registers the archive
 * classes first. Drawing tests paint through the graphic's drawer in drawText and measure the
 * result with inkBox, so they compare regions and not exact images. Fonts, registered classes,
 * user defaults and the alert script are shared by the whole process, so the code that needs them
 * sets them up itself.
 */
#include "AnnotationTestSupport.h"

#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Graphics/ParagraphStyle.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/GraphicDrawerBase.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "TestSupport/TestSupport.h"

#include <QFontDatabase>

#include <functional>

using Platform::AttributedString;
using Platform::Color;
using Platform::FontDescriptor;
using Platform::KeyedArchiver;
using Platform::KeyedUnarchiver;
using Platform::Shadow;

namespace {

// Two families, so that a test can tell a run that kept its own font from one that took over
// another's.
const QString kSans = QStringLiteral("Liberation Sans");
const QString kSerif = QStringLiteral("Liberation Serif");

// makeText calls this itself; a test that depends on these families without makeText has to call
// it before it sets or reads a font.
void loadFonts() {
    loadLiberationFonts();
}

// Writes whatever keys a test gives it, read back as a TextGraphic.
struct RawText : RawArchivedObject {
    // The name must match the one registerClasses hands to registerRawClass, where it is paired
    // with TextGraphic. That pairing lets hand-written keys come back as a real TextGraphic.
    explicit RawText(std::function<void(KeyedArchiver&)> w)
        : RawArchivedObject(QStringLiteral("RawTextGraphic"), std::move(w)) {}
};

// The static local runs the lambda on the first call and not again, so readBack can call this each
// time without registering the classes twice.
void registerClasses() {
    static const bool done = [] {
        ShapeGraphic::registerArchiveClass();
        TextGraphicBase::registerArchiveClass();
        TextGraphic::registerArchiveClass();
        registerRawClass(QStringLiteral("RawTextGraphic"), QStringLiteral("TextGraphic"));
        return true;
    }();
    (void)done;
}

// Archives the object and reads it back as a TextGraphic. Failures use EXPECT, because ASSERT
// cannot return from a function that has a result; the pointer may therefore be null, and callers
// assert it before use.
std::shared_ptr<TextGraphic> readBack(const Platform::ObjectRef& object) {
    registerClasses();
    Platform::Error error;
    const QByteArray data = KeyedArchiver::archivedData(Platform::toVariant(object), &error);
    EXPECT_FALSE(data.isEmpty()) << error.message.toStdString();
    KeyedUnarchiver::Options o;
    // The reader gets an explicit list of classes: the platform's value classes, which the style
    // values need, and the graphic itself.
    o.allowedClasses = KeyedUnarchiver::platformValueClasses();
    o.allowedClasses << QStringLiteral("TextGraphic");
    auto read = KeyedUnarchiver::unarchivedObjectAs<TextGraphic>(data, o, &error);
    EXPECT_TRUE(read) << error.message.toStdString();
    return read;
}

// Writes the keys that the hand-written archives share: a box 100 wide and 50 high from (10, 20)
// to (110, 70), a text without attributes, and the version that decides which other keys count.
void writeBaseKeys(KeyedArchiver& c, float version) {
    c.encodeObject(QVariantList{QStringLiteral("{10, 20}"), QStringLiteral("{110, 70}")},
                   QStringLiteral("_points"));
    c.encodeFloat(version, QStringLiteral("_shapeGraphicVersion"));
    c.encodeFloat(1, QStringLiteral("_opacity"));
    c.encodeObject(QVariant::fromValue(AttributedString(QStringLiteral("Hello"))),
                   QStringLiteral("_textString"));
    // 2 and 1 differ from a new TextGraphic's 1 and 0, so a test can see whether the stored
    // alignments were read or left at their starting values.
    c.encodeInt(2, QStringLiteral("_verticalAlignment"));
    c.encodeInt(1, QStringLiteral("_horizontalAlignment"));
}

// Name and size are set before the text, because the run attributes are taken from the properties
// at the moment setCurrentText is called. The box is set too, since measuring wraps at its width.
std::shared_ptr<TextGraphic> makeText(const QString& text, const QRectF& box,
                                      const QString& font = kSans, double size = 14) {
    loadFonts();
    auto t = std::make_shared<TextGraphic>();
    t->updatePointsForRect(box);
    t->setFontName(font);
    t->setFontSize(size);
    t->setCurrentText(AttributedString(text, t->currentTextAttributesFromGraphicProperties()));
    return t;
}

// Reads the size from the run that covers character i, not from the graphic's own property. A run
// without a font gives the size of a default FontDescriptor, so a lost attribute shows up as a
// wrong number.
double fontSizeAt(const TextGraphicBase& t, qsizetype i) {
    return t.currentText()
        .attributesAt(i)
        .value(TextGraphicBase::kFontAttribute)
        .value<FontDescriptor>()
        .pointSize();
}

} // namespace

// The archive and copy() must both carry the full state, so the two results go through the same
// checks.
TEST(TextGraphicArchive, RoundTripAndCopyKeepStyleTextAndGeometry) {
    auto t = makeText(QStringLiteral("Two\nlines"), QRectF(12.5, 30, 80, 40));
    t->setFontColor(Color::rgb(0.2, 0.4, 0.6));
    t->setFontShadow(Shadow(QPointF(2, -2), 3));
    t->setFontStrokeColor(Color::rgb(1, 0, 0));
    // The sign has to survive as well as the magnitude: the check below expects -3, not 3.
    t->setFontStrokeWidth(-3.0);
    t->setFontUnderline(1);
    t->setFontStrikethrough(1);
    t->setHorizontalTextAlignment(2);
    // 0 differs from the 1 a new TextGraphic starts with, so a value that was not carried over
    // would be noticed.
    t->setVerticalAlignment(0);
    // Set after the text exists, so the run colours already hold half alpha when the texts are
    // compared.
    t->setVisibleOpacity(50);

    const auto read = readBack(t);
    const auto copy = std::static_pointer_cast<TextGraphic>(t->copy());
    for (const auto& other : {read, copy}) {
        ASSERT_TRUE(other);
        EXPECT_EQ(other->className(), QStringLiteral("TextGraphic"));
        EXPECT_EQ(other->points(), t->points());
        EXPECT_EQ(other->bodyBox(), t->bodyBox());
        EXPECT_EQ(other->currentText(), t->currentText());
        EXPECT_EQ(other->fontName(), kSans);
        EXPECT_EQ(other->fontSize(), 14);
        EXPECT_EQ(other->fontColor(), t->fontColor());
        EXPECT_EQ(other->fontShadow(), t->fontShadow());
        EXPECT_EQ(other->fontStrokeColor(), t->fontStrokeColor());
        EXPECT_EQ(other->fontStrokeWidth(), -3.0f);
        EXPECT_EQ(other->fontUnderline(), 1);
        EXPECT_EQ(other->fontStrikethrough(), 1);
        EXPECT_EQ(other->horizontalTextAlignment(), 2u);
        EXPECT_EQ(other->verticalAlignment(), 0u);
        EXPECT_EQ(other->toolTypeForChild(), ShapeGraphic::ToolText);
    }
}

// Two thresholds are tried. At 1.1 the stored alignments are passed over and the starting 1 and 0
// remain; from 1.2 the stored 2 and 1 are used; from 1.5 the font keys count too.
TEST(TextGraphicArchive, VersionSwitches) {
    loadFonts();
    struct Case {
        float version;
        quint64 vertical, horizontal;
    };
    // 1.2 in single precision lies just above 1.2, so a stored 1.2 reads the alignments.
    for (const Case& c : {Case{1.1f, 1, 0}, Case{1.2f, 2, 1}, Case{1.5f, 2, 1}}) {
        const auto read = readBack(std::make_shared<RawText>([&](KeyedArchiver& k) {
            writeBaseKeys(k, c.version);
            // Written for all three versions, so the rows below 1.5 show that the keys are ignored
            // and not merely absent.
            k.encodeObject(QStringLiteral("Liberation Serif"), QStringLiteral("fontName"));
            k.encodeFloat(30, QStringLiteral("fontSize"));
        }));
        ASSERT_TRUE(read) << c.version;
        EXPECT_EQ(read->verticalAlignment(), c.vertical) << c.version;
        EXPECT_EQ(read->horizontalTextAlignment(), c.horizontal) << c.version;
        EXPECT_EQ(read->currentText().string(), QStringLiteral("Hello"));
        // Below 1.5 the style keys are not read: without gallery text the new object's stays.
        EXPECT_EQ(read->fontSize(), c.version >= 1.5f ? 30 : 14) << c.version;
        // Compares two truth values: the serif font must appear at 1.5 and must not appear at 1.1
        // or 1.2.
        EXPECT_EQ(read->fontName() == kSerif, c.version >= 1.5f) << c.version;
    }
}

// Version 1.3 lies between the two thresholds: alignments come from their own keys, while the
// style comes from the gallery text.
TEST(TextGraphicArchive, OldFilesTakeTheStyleFromTheGalleryText) {
    loadFonts();
    QVariantMap first{
        {TextGraphicBase::kFontAttribute, QVariant::fromValue(FontDescriptor(kSerif, 22))},
        {TextGraphicBase::kForegroundColorAttribute, QVariant::fromValue(Color::rgb(0, 1, 0))},
        {TextGraphicBase::kStrokeWidthAttribute, 2.0}};
    // Just the first letter has attributes. The style must come from the start of the text, as the
    // rest would give no font, colour or stroke width.
    AttributedString gallery(QStringLiteral("S"), first);
    gallery.append(QStringLiteral("ample"), {});
    const auto read = readBack(std::make_shared<RawText>([&](KeyedArchiver& k) {
        writeBaseKeys(k, 1.3f);
        k.encodeObject(QVariant::fromValue(gallery), QStringLiteral("_globalStyleAndGalleryText"));
        // A decoy: the gallery text has no underline, so the 0 expected below shows that this key
        // is not read at version 1.3.
        k.encodeInt(1, QStringLiteral("fontUnderline"));
    }));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->fontName(), kSerif);
    EXPECT_EQ(read->fontSize(), 22);
    EXPECT_EQ(read->fontColor(), Color::rgb(0, 1, 0));
    EXPECT_EQ(read->fontStrokeWidth(), 2.0f);
    EXPECT_EQ(read->fontUnderline(), 0);
    EXPECT_EQ(read->verticalAlignment(), 2u);
}

TEST(TextGraphicArchive, DamagedValuesReadAsNone) {
    const auto read = readBack(std::make_shared<RawText>([](KeyedArchiver& k) {
        // 1.5 is needed here, because an older version would skip fontColor and the bad value
        // would never be tried.
        writeBaseKeys(k, 1.5f);
        // Replaces the valid text that writeBaseKeys stored under the same key; if the first value
        // stayed, the text would read as Hello.
        k.encodeObject(QStringLiteral("not a text"), QStringLiteral("_textString"));
        k.encodeObject(QStringLiteral("not a colour"), QStringLiteral("fontColor"));
    }));
    // A value of the wrong kind must not make the whole read fail: the graphic still arrives, with
    // an empty text and no colour.
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->currentText().string().isEmpty());
    EXPECT_FALSE(read->fontColor());
}

TEST(TextGraphicStyle, FontChangesKeepEveryRunsOwnFont) {
    auto t = makeText(QStringLiteral("ab"), QRectF(0, 0, 100, 50));
    // Replaces the uniform text with two runs that differ in both family and size, so a change of
    // size can be told apart from a change of the whole font.
    AttributedString two(QStringLiteral("a"), {{TextGraphicBase::kFontAttribute,
                                                QVariant::fromValue(FontDescriptor(kSans, 10))}});
    two.append(QStringLiteral("b"), {{TextGraphicBase::kFontAttribute,
                                      QVariant::fromValue(FontDescriptor(kSerif, 20))}});
    t->setCurrentText(two);
    // Sets one size on both runs, 10 and 20 becoming 30, while the families stay as they were.
    t->setFontSize(30);
    EXPECT_EQ(fontSizeAt(*t, 0), 30);
    EXPECT_EQ(fontSizeAt(*t, 1), 30);
    EXPECT_EQ(t->currentText()
                  .attributesAt(0)
                  .value(TextGraphicBase::kFontAttribute)
                  .value<FontDescriptor>()
                  .name(),
              kSans);
    EXPECT_EQ(t->currentText()
                  .attributesAt(1)
                  .value(TextGraphicBase::kFontAttribute)
                  .value<FontDescriptor>()
                  .name(),
              kSerif);

    struct Case {
        float factor;
        double expected;
    };
    // Scaling is not purely linear: shrinking multiplies by a further 0.94 and growing divides by
    // it. From 30, a factor of 0.5 gives 14.1, 2 gives about 63.83, and 1 leaves 30 untouched.
    for (const Case& c : {Case{0.5f, 30 * 0.5 * 0.94}, Case{2.0f, 30 * 2 / 0.94}, Case{1.0f, 30}}) {
        // A fresh copy for each factor, since scaling changes the runs and the factors would
        // otherwise add up.
        auto s = std::static_pointer_cast<TextGraphic>(t->copy());
        s->scaleByXbyY(c.factor, c.factor);
        EXPECT_NEAR(fontSizeAt(*s, 0), c.expected, 1e-3) << c.factor;
        EXPECT_NEAR(fontSizeAt(*s, 1), c.expected, 1e-3) << c.factor;
    }
}

TEST(TextGraphicStyle, OpacityReachesTheTextColour) {
    auto t = makeText(QStringLiteral("x"), QRectF(0, 0, 100, 50));
    t->setFontColor(Color::rgb(1, 0, 0, 0.3));
    // The 0.3 passed in is dropped: the font colour is kept opaque, and transparency comes from
    // the graphic's opacity alone.
    EXPECT_EQ(t->fontColor()->alpha(), 1.0);
    // Panels and tools change the opacity through the base class or by key.
    ShapeGraphic& base = *t;
    base.setVisibleOpacity(50);
    // Both places must agree: attributes built now, which newly set text would use, and those
    // already stored in the run. 50 percent gives alpha 0.5 in each.
    const auto attributes = t->currentTextAttributesFromGraphicProperties();
    EXPECT_DOUBLE_EQ(
        attributes.value(TextGraphicBase::kForegroundColorAttribute).value<Color>().alpha(), 0.5);
    EXPECT_DOUBLE_EQ(t->currentText()
                         .attributesAt(0)
                         .value(TextGraphicBase::kForegroundColorAttribute)
                         .value<Color>()
                         .alpha(),
                     0.5);
}

TEST(TextGraphicStyle, ZeroSizeAndShadowNone) {
    auto t = makeText(QStringLiteral("x"), QRectF(0, 0, 100, 50));
    // The shadow panel sets the object's shadow by key; the text's shadow follows.
    t->setValue(QVariant::fromValue(Shadow(QPointF(1, 1), 2)), QStringLiteral("shadow"));
    EXPECT_TRUE(t->currentText().attributesAt(0).contains(TextGraphicBase::kShadowAttribute));
    EXPECT_EQ(t->fontShadow()->blurRadius(), 2);
    // Asking through the base class checks that the object's shadow and the text's shadow are the
    // same after a change by key.
    const ShapeGraphic& base = *t;
    EXPECT_EQ(base.shadow()->blurRadius(), 2);
    // An empty QVariant clears the shadow, and the attribute must leave the runs instead of
    // staying with an empty value.
    t->setValue(QVariant(), QStringLiteral("shadow"));
    EXPECT_FALSE(t->currentText().attributesAt(0).contains(TextGraphicBase::kShadowAttribute));
    EXPECT_FALSE(t->fontShadow());
    EXPECT_FALSE(base.shadow());

    // Size 0 yields no font at all, so the font attribute is left out; measuring must still work
    // without it.
    t->setFontSize(0);
    EXPECT_FALSE(t->validFont());
    EXPECT_FALSE(
        t->currentTextAttributesFromGraphicProperties().contains(TextGraphicBase::kFontAttribute));
    EXPECT_GE(t->heightOfText(), 0.0); // measured with the text system's default font
}

TEST(TextGraphicStyle, MissingFontAlertIsShownOnce) {
    loadFonts();
    // The flag lives in the standard defaults, so a value left by earlier code could change the
    // result; false is the state from which one alert is expected.
    Platform::UserDefaults::standardUserDefaults().setBool(false,
                                                           TextGraphicBase::kShowFontMissingKey);
    Platform::Alert::clearRecordedAlerts();
    // The script answers the alert in code, so the test does not depend on someone pressing a
    // button.
    Platform::Alert::setTestScript(
        [](const Platform::Alert&) { return Platform::Alert::Answer{}; });
    TextGraphic t;
    t.setFontName(QStringLiteral("No Such Font Family Xq"));
    // A missing family still gives a usable font under another name, so callers need not handle a
    // null here, unlike at size 0.
    const auto font = t.validFont();
    ASSERT_TRUE(font);
    EXPECT_NE(font->name(), QStringLiteral("No Such Font Family Xq"));
    // The alert may come after validFont has returned, so the test waits for it before looking at
    // its text.
    ASSERT_TRUE(
        TestSupport::waitUntil([] { return !Platform::Alert::recordedAlerts().isEmpty(); }));
    const Platform::Alert shown = Platform::Alert::recordedAlerts().first();
    EXPECT_TRUE(shown.messageText.contains(QStringLiteral("No Such Font Family Xq")));
    EXPECT_EQ(shown.buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("Learn More")}));

    t.validFont();
    bool later = false;
    // Queued after the second validFont call. Once this block has run, work that call put on the
    // main queue earlier has run too, so a second alert would already be counted.
    Platform::DispatchQueue::main()->async([&] { later = true; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return later; }));
    EXPECT_EQ(Platform::Alert::recordedAlerts().size(), 1);
    // The script is shared by the process; removing it keeps it from answering alerts in later
    // tests.
    Platform::Alert::setTestScript({});
}

// y grows upwards and r spans 20 to 70. For a height of 10, alignment 0 centres at 20 + (50 - 10)
// / 2 = 40, 2 sits at the bottom at 20, and 1 at the top at 70 - 10 = 60. The unknown 7 acts like
// 1, and a text taller than the rectangle gets the whole rectangle.
TEST(TextGraphicLayout, PlaceTextWithinRect) {
    const QRectF r(10, 20, 100, 50);
    struct Case {
        double height;
        quint64 alignment;
        QRectF expected;
    };
    for (const Case& c :
         {Case{10, 0, QRectF(10, 40, 100, 10)}, Case{10, 2, QRectF(10, 20, 100, 10)},
          Case{10, 1, QRectF(10, 60, 100, 10)}, Case{10, 7, QRectF(10, 60, 100, 10)},
          Case{80, 0, QRectF(10, 20, 100, 50)}})
        EXPECT_EQ(TextGraphicBase::placeTextWithinRect(r, c.height, c.alignment), c.expected)
            << c.height << " " << c.alignment;
}

TEST(TextGraphicLayout, HeightGrowsWithLinesAndSize) {
    const auto empty = makeText(QString(), QRectF(0, 0, 200, 50));
    const auto one = makeText(QStringLiteral("A"), QRectF(0, 0, 200, 50));
    const auto two = makeText(QStringLiteral("A\nB"), QRectF(0, 0, 200, 50));
    const auto big = makeText(QStringLiteral("A"), QRectF(0, 0, 200, 50), kSans, 40);
    EXPECT_GT(empty->heightOfText(), 0.0);
    // An empty text measures as one full line, so its box has room for the first typed letter.
    EXPECT_DOUBLE_EQ(empty->heightOfText(), one->heightOfText());
    EXPECT_GT(two->heightOfText(), one->heightOfText());
    EXPECT_GT(big->heightOfText(), one->heightOfText());
    // Measuring must leave the text itself empty, whatever is used to find the line height.
    EXPECT_TRUE(empty->currentText().string().isEmpty());

    // A long text in a narrow box wraps, so it is taller there than in a wide one.
    const QString words = QStringLiteral("many words that wrap at a narrow width");
    EXPECT_GT(makeText(words, QRectF(0, 0, 40, 50))->heightOfText(),
              makeText(words, QRectF(0, 0, 1000, 50))->heightOfText());
}

// Alignment 2 shares the growth, 5 on either side for a delta of 10, and ignores the delta of -3.
// Alignment 1 keeps the right edge at 100 and moves the left to -10; 0 and the unknown 4 keep the
// left edge and move the right to 110.
TEST(TextGraphicSizing, GrowsAwayFromTheAlignedSide) {
    struct Case {
        quint64 alignment;
        double dx;
        QRectF expected;
    };
    for (const Case& c : {Case{2, 10, QRectF(-5, 0, 110, 40)}, Case{2, -3, QRectF(0, 0, 100, 40)},
                          Case{1, 10, QRectF(-10, 0, 110, 40)}, Case{0, 10, QRectF(0, 0, 110, 40)},
                          Case{4, 10, QRectF(0, 0, 110, 40)}}) {
        TextGraphic t;
        t.updatePointsForRect(QRectF(0, 0, 100, 40));
        t.setHorizontalTextAlignment(c.alignment);
        t.growHorizontallyByXDelta(c.dx);
        EXPECT_TRUE(rectNear(t.bodyBox(), c.expected)) << c.alignment << " " << c.dx;
    }
}

TEST(TextGraphicSizing, GrowingToAHeightIsBoundByTheScreen) {
    auto t = makeText(QStringLiteral("x"), QRectF(0, 0, 50, 20));
    t->resizeForHeight(10000, 0); // no screen
    EXPECT_EQ(t->bodyBox(), QRectF(0, 0, 50, 20));
    t->resizeForHeight(10000, 15); // already as tall as the screen
    EXPECT_EQ(t->bodyBox(), QRectF(0, 0, 50, 20));
    // The height must rise from 20 to at least 100, a delta of 80, and the same 80 is added to the
    // width of 50, which gives the 130 below.
    t->resizeForHeight(100, 1000);
    EXPECT_GE(t->bodyBox().height(), 100);
    EXPECT_GE(t->bodyBox().width(), 130); // grows by the same delta sideways
}

TEST(TextGraphicSizing, LargerFontGrowsTheBox) {
    auto t = makeText(QStringLiteral("Some words"), QRectF(0, 0, 30, 10));
    const QRectF before = t->bodyBox();
    // A longer text stands in for a larger font: either way the 30 by 10 box is too small for its
    // contents.
    t->setCurrentText(AttributedString(QStringLiteral("Some longer words to fit"),
                                       t->currentTextAttributesFromGraphicProperties()));
    t->resizeForLargerText(2000);
    EXPECT_GE(t->bodyBox().width(), before.width());
    // Compares areas, since the growth may be split between width and height in different ways;
    // the width on its own may stay equal.
    EXPECT_GT(t->bodyBox().height() * t->bodyBox().width(), before.height() * before.width());
    const auto storage = t->textStorage();
    // Measured again at the new width, the text has to fit the new text bounds, with 6 percent of
    // slack.
    EXPECT_LE(TextGraphicBase::heightOfText(*storage), t->textBounds().height() * 1.06);
}

TEST(TextGraphicPolicies, TypingBoxFlipsAndDeselection) {
    auto t = makeText(QString(), QRectF(200, 300, 0, 0));
    // Both points coincide, as after a click without a drag, so the box has no size until
    // expandBoundsToFixText gives it one.
    t->setPoints({QPointF(200, 300), QPointF(200, 300)});
    t->expandBoundsToFixText();
    EXPECT_TRUE(t->growHorizontally());
    const QList<QPointF> p = t->points();
    // The left edge stays at the starting point and the box opens 50 to the right, while its
    // height is spread evenly about y = 300.
    EXPECT_EQ(p[0].x(), 200);
    EXPECT_EQ(p[1].x(), 250);
    EXPECT_DOUBLE_EQ((p[0].y() + p[1].y()) / 2, 300);
    EXPECT_GE(p[1].y() - p[0].y(), 10);

    // The answer depends on whether there is text: 2 while it is empty, 0 as soon as it holds a
    // character.
    EXPECT_EQ(t->deselectBehavior(), 2u);
    t->setCurrentText(AttributedString(QStringLiteral("x")));
    EXPECT_EQ(t->deselectBehavior(), 0u);
    EXPECT_FALSE(t->supportsAction(QStringLiteral("flipHorizontal:")));
    EXPECT_FALSE(t->supportsAction(QStringLiteral("flipVertical:")));
    EXPECT_TRUE(t->supportsAction(QStringLiteral("copy:")));
    // The derived class starts at 1, the base class at 0; code that relies on a starting alignment
    // must know which of the two it has.
    EXPECT_EQ(TextGraphic().verticalAlignment(), 1u);
    EXPECT_EQ(TextGraphicBase().verticalAlignment(), 0u);
}

namespace {

// The device-pixel box (y down) of the pixels whose alpha is above `minAlpha` and that
// `match` accepts; empty when there are none.
QRect inkBox(const QImage& image, const std::function<bool(QColor)>& match, int minAlpha = 128) {
    // Starts as a null rectangle, which a union ignores, so the first accepted pixel becomes the
    // box and no match leaves it empty.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // pixelColor undoes the premultiplication, so a half-covered edge pixel keeps its full
            // hue; coverage is judged by alpha and colour by match.
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > minAlpha && match(c))
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// Draws on a transparent image, so alpha marks what the drawer painted. The inner block ends the
// scope and the context before the image is returned, so painting is finished by then.
QImage drawText(TextGraphic& text, const QVariantMap& extra = {}) {
    QImage image(240, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        DrawingContext context(image);
        DrawingContext::Scope scope(context);
        QVariantMap info = context.contextInfo(QRectF(0, 0, 240, 120), QRectF(0, 0, 240, 120));
        // Added after the standard entries, so a caller's value replaces a standard one with the
        // same key.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            info.insert(it.key(), it.value());
        text.drawer()->drawWithContextInfo(info);
    }
    return image;
}

} // namespace

TEST(TextGraphicDrawing, TextIsDrawnUprightInsideItsBoxWithItsOutline) {
    auto t = makeText(QStringLiteral("Hg"), QRectF(20, 20, 200, 80), kSans, 40);
    ASSERT_TRUE(t->drawer());
    EXPECT_EQ(t->drawer()->drawerClassName(), QStringLiteral("TextGraphicDrawer"));
    const QImage plain = drawText(*t);
    const auto dark = [](QColor c) { return c.red() < 80 && c.green() < 80 && c.blue() < 80; };
    const QRect ink = inkBox(plain, dark);
    ASSERT_FALSE(ink.isEmpty());
    // The box spans y 20..100 upwards, so device rows 20..100 of the 120-high image; the
    // text sits at the top of the box (vertical alignment 1).
    const QRect box(20, 20, 201, 81);
    // Flipping maps the box onto itself: 120 - 100 = 20 and 120 - 20 = 100. The extra pixel in the
    // rectangle's width and height admits ink on the far edges.
    EXPECT_TRUE(box.contains(ink))
        << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    EXPECT_LT(ink.top(), 20 + 20);
    // Upright: the capital H's top is above the descender of g, which reaches lowest.
    const QRect left = inkBox(plain.copy(0, 0, ink.left() + ink.width() / 2, 120), dark);
    EXPECT_LT(left.bottom(), ink.bottom());

    t->setFontStrokeColor(Color::rgb(1, 0, 0));
    t->setFontStrokeWidth(3.0);
    const QImage outlined = drawText(*t);
    const QRect red =
        inkBox(outlined, [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; });
    ASSERT_FALSE(red.isEmpty());
    // The outline must enclose the letters; trimming the ink by one pixel per side leaves room for
    // soft edges.
    EXPECT_TRUE(red.contains(ink.adjusted(1, 1, -1, -1)));

    // A shadow reaches beyond the letters, down and to the right for offset (4, -4).
    t->setFontStrokeWidth(0.0);
    // A blur of 0 keeps the shadow a solid blue, so colour can separate it from the dark letters.
    // The lower alpha limit of 60 also accepts its faint edge pixels.
    t->setFontShadow(Shadow(QPointF(4, -4), 0, Color::rgb(0, 0, 1)));
    const QRect shadowed = inkBox(
        drawText(*t), [](QColor c) { return c.blue() > 200 && c.red() < 60; }, 60);
    ASSERT_FALSE(shadowed.isEmpty());
    EXPECT_GT(shadowed.right(), ink.right());
    EXPECT_GT(shadowed.bottom(), ink.bottom());
    t->setFontShadow(std::nullopt);

    // Being edited in place: drawn upright under the editor's caret; turned, only rendering
    // for output draws it (the editor shows it upright meanwhile).
    t->setIsBeingEdited(true);
    EXPECT_FALSE(inkBox(drawText(*t), dark).isEmpty());
    // The graphic is still being edited here; adding the rotation is what makes the normal drawing
    // come out empty, and the rendering flag brings the text back.
    t->setRotation(10);
    EXPECT_TRUE(inkBox(drawText(*t), dark).isEmpty());
    EXPECT_FALSE(
        inkBox(drawText(*t, {{QString::fromLatin1(Constants::kContextInfoRendering), true}}), dark)
            .isEmpty());
}

TEST(TextGraphicStyle, ToolsCopyAndCompareTheTextStyleByKey) {
    auto style = makeText(QStringLiteral("style"), QRectF(0, 0, 100, 50), kSerif, 20);
    style->setFontColor(Color::rgb(0, 0.5, 1));
    style->setFontStrokeWidth(2.0);
    style->setFontUnderline(1);
    style->setHorizontalTextAlignment(2);
    auto t = makeText(QStringLiteral("text"), QRectF(0, 0, 100, 50));
    // The boxes are the same, so the difference lies in the contents and style; copying the tool
    // keys alone is enough to make the comparison below true.
    EXPECT_FALSE(t->isEqualTo(*style));
    t->copyToolModifyableKeysFrom(*style);
    EXPECT_EQ(t->fontName(), kSerif);
    EXPECT_EQ(t->fontSize(), 20);
    EXPECT_EQ(t->fontColor(), style->fontColor());
    EXPECT_EQ(t->fontStrokeWidth(), 2.0f);
    EXPECT_EQ(t->fontUnderline(), 1);
    EXPECT_EQ(t->horizontalTextAlignment(), 2u);
    EXPECT_TRUE(t->isEqualTo(*style));
    // The text follows the copied style.
    EXPECT_EQ(fontSizeAt(*t, 0), 20);
    // A value of another kind is logged and changes nothing.
    TestSupport::LogCapture log;
    t->setValue(QVariant(42), QStringLiteral("fontColor"));
    EXPECT_EQ(t->fontColor(), style->fontColor());
    EXPECT_TRUE(
        log.contains(QStringLiteral("Ignoring the value of kind int for the key fontColor")));
    // Cleared by a binding: no outline.
    t->setValue(QVariant(), QStringLiteral("fontStrokeWidth"));
    // An empty value is accepted as a reset to 0, unlike the 42 above, whose kind does not fit its
    // key.
    EXPECT_EQ(t->fontStrokeWidth(), 0);
}

TEST(TextGraphicStyle, StyleDictionariesOfTheStepObject) {
    const QVariantMap master{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}};
    const QVariantMap changes{
        {QStringLiteral("a"), 1}, {QStringLiteral("b"), 3}, {QStringLiteral("c"), 4}};
    // a is equal in both and drops out; b differs and takes the value 3 from the changes; c is
    // missing from the master and is kept.
    EXPECT_EQ(TextGraphicBase::getChangesOnlyDictionary(master, changes),
              (QVariantMap{{QStringLiteral("b"), 3}, {QStringLiteral("c"), 4}}));

    QVariantMap left{{TextGraphicBase::kUnderlineAttribute, 1},
                     {TextGraphicBase::kParagraphStyleAttribute, 1},
                     {QStringLiteral("NSUnderlineColor"), 2}};
    QVariantMap right{{TextGraphicBase::kUnderlineAttribute, 1}};
    // Equal although the left side alone has a paragraph style and an underline colour: those two
    // are left out of the comparison.
    EXPECT_TRUE(TextGraphicBase::compareOldFontAttributes(left, right));
    right.insert(TextGraphicBase::kStrikethroughAttribute, 1);
    // The new key exists just on the right, so keys missing from the left must be noticed too.
    EXPECT_FALSE(TextGraphicBase::compareOldFontAttributes(left, right));
    // No left style counts as a match, whatever the right holds; that differs from a style that is
    // present and lacks the key.
    EXPECT_TRUE(TextGraphicBase::compareOldFontAttributes(std::nullopt, right));
}
