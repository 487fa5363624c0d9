/*
 * Checks the archive coders from three sides. Round trips archive a value and compare what comes
 * back; some tests parse the written property list and look at the stored keys, which catches a
 * layout change that writer and reader would agree on; others decode object tables put together by
 * hand, so the reader is tested without the writer. The sample builders at the top feed the round
 * trips, and the styled text also feeds a test of stored bytes, so its wording and attributes are
 * part of that expectation. No test leaves state behind for another, so they can run in any order.
 */
#include "ArchiveTestSupport.h"

#include "Platform/Archive/MutableArray.h"
#include "Platform/Archive/MutableDictionary.h"
#include "Platform/Archive/NullValue.h"
#include "Platform/Graphics/AttributedString.h"
#include "Platform/Graphics/BezierPath.h"
#include "Platform/Graphics/Bitmap.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/FontDescriptor.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/ParagraphStyle.h"
#include "Platform/Graphics/Shadow.h"
#include "Platform/Image/ImageCodecs.h"
#include "TestSupport/QtPrinters.h"

#include <QDateTime>
#include <QUuid>

#include <gtest/gtest.h>

using namespace Platform;
using ArchiveTest::classDict;
using ArchiveTest::handArchive;
using ArchiveTest::uid;

namespace {

// Uses the EXPECT macros because the ASSERT ones return without a value, which a function
// returning QVariant can't do. A failed decode therefore carries on and yields an invalid
// QVariant, so the caller's comparison normally fails as well, after the archiver's own error text
// has been printed.
QVariant roundTrip(const QVariant& value, bool preservesMutability = false) {
    Error error;
    const QByteArray data = KeyedArchiver::archivedData(value, &error);
    EXPECT_FALSE(data.isEmpty()) << error.description().toStdString();
    auto options = ArchiveTest::valueOptions();
    options.preservesMutability = preservesMutability;
    const auto back = ArchiveTest::decode(data, options, &error);
    EXPECT_TRUE(back) << error.description().toStdString();
    return back.value_or(QVariant());
}

QImage testImage(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    // Alpha starts at 128, so no pixel is fully transparent and the colour under it still counts.
    // The remainders keep each channel in a byte: at x = 7 red is 280 % 256 = 24.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x * 40 % 256, y * 70 % 256, (x + y) % 256, 128 + x % 128));
    return image;
}

AttributedString styledText() {
    AttributedString text;
    const QVariantMap plain{
        {QStringLiteral("NSFont"), QVariant::fromValue(FontDescriptor("Helvetica", 14))},
        {QStringLiteral("NSColor"), QVariant::fromValue(Color::rgb(1, 0, 0))}};
    // Bold starts as a copy of plain, so the colour is common to both and the insert below
    // replaces the font instead of adding a second one.
    QVariantMap bold = plain;
    bold.insert(QStringLiteral("NSFont"),
                QVariant::fromValue(FontDescriptor("Helvetica-Bold", 14)));
    ParagraphStyle centred;
    centred.alignment = ParagraphStyle::Center;
    centred.lineSpacing = 2.5;
    bold.insert(QStringLiteral("NSParagraphStyle"), QVariant::fromValue(centred));
    bold.insert(QStringLiteral("NSStrokeWidth"), -3.0);
    text.append(QStringLiteral("Hello "), plain);
    text.append(QStringLiteral("bold"), bold);
    // Ten UTF-16 units: a space, five letters, a space, the accented letter, and two for the
    // emoji, which needs a surrogate pair. Counting characters would give nine.
    text.append(QStringLiteral(" world \u00e9\U0001F600"), plain); // same attributes again
    return text;
}

BezierPath testPath() {
    BezierPath path;
    path.moveTo(QPointF(0, 0));
    path.lineTo(QPointF(10, 0.5));
    // One third has no finite decimal or binary form, so this control point carries a full-length
    // fraction through the coder beside the short ones.
    path.curveTo(QPointF(20, 20), QPointF(12, 3), QPointF(18, 1.0 / 3.0));
    path.closePath();
    path.appendOvalInRect(QRectF(-5, -5, 10, 10));
    path.setLineWidth(2.5);
    path.setLineCapStyle(BezierPath::LineCap::Round);
    path.setLineJoinStyle(BezierPath::LineJoin::Bevel);
    path.setMiterLimit(4);
    path.setWindingRule(BezierPath::WindingRule::EvenOdd);
    path.setLineDash({6, 2, 1, 2}, 1.5);
    return path;
}

} // namespace

TEST(ValueCoders, EveryCoderRoundTrips) {
    // Seven by five pixels shown at 3.5 by 2.5 points, two pixels to a point, so a coder that
    // mixed up pixel size and point size would be noticed.
    const Bitmap bitmap(testImage(7, 5), QSizeF(3.5, 2.5));
    // Empty and default values stand beside filled ones, since a coder may leave out keys for
    // them. The byte array gives its length, 8, because it begins with a zero byte that would
    // otherwise end the literal at once. The shifted integer, 2 to the power of 60, doesn't fit in
    // 32 bits, and the date has 250 ms to show that fractions of a second survive. A new coder is
    // covered by adding a value here, provided its type has an equality operator.
    const QVariant cases[] = {
        QVariant(QStringLiteral("text with ünïcödé")),
        QVariant(QString()),
        QVariant(QByteArray("\0\1\2bytes", 8)),
        QVariant(true),
        QVariant(qlonglong(-42)),
        QVariant(qlonglong(1) << 60),
        QVariant(2.3),
        QVariant(QVariantList{1, QStringLiteral("two"), 3.5, QVariant()}),
        QVariant(QVariantMap{{"a", QVariantList{1, 2}}, {"b", QVariantMap{{"c", false}}}}),
        QVariant(QDateTime(QDate(2019, 6, 1), QTime(12, 30, 15, 250), Qt::UTC)),
        QVariant::fromValue(NullValue{}),
        QVariant(QUuid::fromString(QStringLiteral("{6f1c5f0e-8a3b-4c47-9a77-0d3a2c1e9b55}"))),
        QVariant(QPointF(12, 40.5)),
        QVariant(QSizeF(1440, 900)),
        QVariant(QRectF(1, 2, 3, 4.25)),
        QVariant::fromValue(Color::rgb(0.2, 0.4, 0.6)),
        QVariant::fromValue(Color::rgb(1.0 / 3.0, 0, 1, 0.5, Color::Space::Device)),
        QVariant::fromValue(Color::white(0.25, 0.75)),
        QVariant::fromValue(Color::white(1, 1, Color::Space::Device)),
        QVariant::fromValue(Color::catalog("System", "controlColor", Color::white(0.9))),
        QVariant::fromValue(Shadow(QPointF(3, -4), 5, Color::rgb(0, 0, 0, 0.5))),
        QVariant::fromValue(Shadow(QPointF(0, 0), 0)),
        QVariant::fromValue(FontDescriptor("Helvetica-Bold", 18.5)),
        QVariant::fromValue(ParagraphStyle{}),
        QVariant::fromValue(styledText()),
        QVariant::fromValue(AttributedString(QStringLiteral("plain"))),
        QVariant::fromValue(AttributedString()),
        QVariant::fromValue(testPath()),
        QVariant::fromValue(BezierPath()),
        QVariant::fromValue(bitmap),
        QVariant::fromValue(Image(QSizeF(3.5, 2.5), {bitmap, Bitmap(testImage(14, 10))})),
    };
    for (const QVariant& value : cases) {
        // The trace gives just the type name, which several cases share; for the colours, for
        // instance, the printed values have to tell which one failed.
        SCOPED_TRACE(value.typeName());
        EXPECT_EQ(roundTrip(value), value);
    }
}

TEST(ValueCoders, MutableCollectionsKeepTheirClassWhenAsked) {
    const QVariant array = QVariant::fromValue(MutableArray{{1, QStringLiteral("x")}});
    // The array sits inside the dictionary so that the option is tested on a nested collection as
    // well as on the root.
    const QVariant dict = QVariant::fromValue(MutableDictionary{{{"k", array}}});
    EXPECT_EQ(roundTrip(dict, /*preservesMutability=*/true), dict);
    // Without the option they read as the plain Qt containers.
    EXPECT_EQ(roundTrip(dict), QVariant(QVariantMap{{"k", QVariantList{1, QStringLiteral("x")}}}));
}

// The runs are 6, 4 and 10 units long and use dictionaries 0, 1 and 0, which gives the pairs 06
// 00, 04 01 and 0a 00. The third run goes back to index 0 because its attributes equal those of
// the first.
TEST(ValueCoders, StyledTextStoresItsRunsCompactly) {
    const AttributedString text = styledText();
    // Equal attributes don't merge the first and third runs, as the bold one lies between them.
    // The byte comparison further down relies on this count.
    ASSERT_EQ(text.runs().size(), 3);
    const QByteArray data = KeyedArchiver::archivedData(QVariant::fromValue(text));
    const QVariantList objects =
        PropertyList::parse(data)->toMap().value(QStringLiteral("$objects")).toList();
    // Entry 0 of the object table is the "$null" placeholder, so the root object is entry 1.
    const QVariantMap root = objects.at(1).toMap();
    // Two distinct attribute dictionaries for three runs; run info as (length, index) pairs.
    EXPECT_EQ(root.value(QStringLiteral("NSAttributeInfo")).toByteArray(),
              QByteArray::fromHex("060004010a00"));
    // NSAttributes holds a reference, not the table itself: its UID is a position in the object
    // list and has to be looked up there.
    const QVariantMap table =
        objects.at(root.value("NSAttributes").value<PropertyListUid>().value).toMap();
    EXPECT_EQ(table.value(QStringLiteral("NS.objects")).toList().size(), 2);
}

// Archives built by hand in the published form, the way the platform writes them.
TEST(ValueCoders, HandBuiltPlatformArchivesDecode) {
    const QVariantMap colorClass = classDict(QStringLiteral("NSColor"));
    // The objects form the archive's whole table in order: "$null" at 0, the root at 1, the rest
    // wherever the uid() references point. Inserting an entry shifts those behind it, and their
    // references must be renumbered too.
    struct Case {
        const char* name;
        QVariantList objects;
        QVariant expected;
    };
    // Component texts end in a zero byte that the explicit length keeps: "0.2 0.4 0.6 0.5" is 15
    // characters, so 16 are passed. In the dictionary case keys 2 and 3 pair with objects 4 and 6;
    // object 4 names entry 5 twice, so one stored string must appear twice in the result, while
    // object 6 is an empty array and must stay a list. The date counts seconds from the start of
    // 2001 in UTC: 86400.5 is one day and half a second, hence 2 January at 00:00:00.500.
    const Case cases[] = {
        {"calibrated RGB colour with alpha",
         {"$null",
          QVariantMap{{"$class", uid(2)},
                      {"NSColorSpace", 1},
                      {"NSRGB", QByteArray("0.2 0.4 0.6 0.5\0", 16)}},
          colorClass},
         QVariant::fromValue(Color::rgb(0.2, 0.4, 0.6, 0.5))},
        {"device white colour",
         {"$null",
          QVariantMap{{"$class", uid(2)}, {"NSColorSpace", 4}, {"NSWhite", QByteArray("1\0", 2)}},
          colorClass},
         QVariant::fromValue(Color::white(1, 1, Color::Space::Device))},
        {"catalogue colour",
         {"$null",
          QVariantMap{{"$class", uid(2)},
                      {"NSColorSpace", 6},
                      {"NSCatalogName", uid(3)},
                      {"NSColorName", uid(4)},
                      {"NSColor", uid(5)}},
          colorClass, "System", "labelColor",
          QVariantMap{
              {"$class", uid(2)}, {"NSColorSpace", 3}, {"NSWhite", QByteArray("0 1\0", 4)}}},
         QVariant::fromValue(Color::catalog("System", "labelColor", Color::white(0)))},
        {"shadow",
         {"$null",
          QVariantMap{{"$class", uid(2)},
                      {"NSShadowHoriz", 3.0},
                      {"NSShadowVert", -4.0},
                      {"NSShadowBlurRadius", 5.0},
                      {"NSShadowColor", uid(3)}},
          classDict(QStringLiteral("NSShadow")),
          QVariantMap{
              {"$class", uid(4)}, {"NSColorSpace", 3}, {"NSWhite", QByteArray("0 0.333333\0", 11)}},
          colorClass},
         QVariant::fromValue(Shadow(QPointF(3, -4), 5, Color::white(0, 0.333333)))},
        {"dictionary of arrays",
         {"$null",
          QVariantMap{{"$class", uid(7)},
                      {"NS.keys", QVariantList{uid(2), uid(3)}},
                      {"NS.objects", QVariantList{uid(4), uid(6)}}},
          "graphics", "flatGraphics",
          QVariantMap{{"$class", uid(8)}, {"NS.objects", QVariantList{uid(5), uid(5)}}}, "shared",
          QVariantMap{{"$class", uid(9)}, {"NS.objects", QVariantList{}}},
          classDict(QStringLiteral("NSMutableDictionary"),
                    {"NSMutableDictionary", "NSDictionary", "NSObject"}),
          classDict(QStringLiteral("NSMutableArray"), {"NSMutableArray", "NSArray", "NSObject"}),
          classDict(QStringLiteral("NSArray"))},
         QVariant(QVariantMap{{"graphics", QVariantList{"shared", "shared"}},
                              {"flatGraphics", QVariantList{}}})},
        {"inline string", {"$null", "a string"}, QVariant(QStringLiteral("a string"))},
        {"mutable string",
         {"$null", QVariantMap{{"$class", uid(2)}, {"NS.string", "mutable"}},
          classDict(QStringLiteral("NSMutableString"),
                    {"NSMutableString", "NSString", "NSObject"})},
         QVariant(QStringLiteral("mutable"))},
        {"integer number", {"$null", qlonglong(100)}, QVariant(qlonglong(100))},
        {"real number", {"$null", 2.3}, QVariant(2.3)},
        {"date",
         {"$null", QVariantMap{{"$class", uid(2)}, {"NS.time", 86400.5}},
          classDict(QStringLiteral("NSDate"))},
         QVariant(QDateTime(QDate(2001, 1, 2), QTime(0, 0, 0, 500), Qt::UTC))},
    };
    for (const Case& c : cases) {
        Error error;
        const auto value =
            ArchiveTest::decode(handArchive(c.objects), ArchiveTest::valueOptions(), &error);
        // Stops the test at the first archive that won't decode, because the next line
        // dereferences the optional. A wrong value is merely recorded, and the loop goes on.
        ASSERT_TRUE(value) << c.name << ": " << error.description().toStdString();
        EXPECT_EQ(*value, c.expected) << c.name;
    }
}

TEST(ValueCoders, ColoursWriteTheirComponentsAsText) {
    const QByteArray data = KeyedArchiver::archivedData(
        QVariant::fromValue(Color::rgb(1, 0.5, 0, 0.25, Color::Space::Device)));
    const QVariantMap root =
        PropertyList::parse(data)->toMap().value("$objects").toList().at(1).toMap();
    EXPECT_EQ(root.value("NSColorSpace").toLongLong(), 2);
    // Compares the exact bytes: whole numbers without a decimal point, single spaces, alpha last
    // and a closing zero byte, which makes 12 characters plus one.
    EXPECT_EQ(root.value("NSRGB").toByteArray(), QByteArray("1 0.5 0 0.25\0", 13));
}

// The component form of newer writers: the components in the colour's own space under
// NSComponents, that space as an NSColorSpace object, the classic keys a conversion at most.
TEST(ValueCoders, ComponentFormColoursReadTheirOwnComponents) {
    // An ICC header is 128 bytes long and names its colour space in the four bytes at offset 16.
    // The rest stays zero, as that signature is the part these cases vary. "RGB " needs its
    // trailing space: a three-byte replacement would shorten the header by one.
    QByteArray grayProfile(128, '\0');
    grayProfile.replace(16, 4, "GRAY");
    QByteArray rgbProfile(128, '\0');
    rgbProfile.replace(16, 4, "RGB ");
    // The zero byte is appended separately because building a QByteArray from a C string stops
    // before the terminator.
    const auto text = [](const char* components) {
        return QByteArray(components) + QByteArray(1, '\0');
    };
    struct Case {
        const char* name;
        QVariantMap colour; // besides $class and NSCustomColorSpace
        QVariantMap space;  // the colour space's keys
        Color expected;
    };
    // In the first case the classic key says white (1 1 1) and must lose to the components. In the
    // fourth the classic space is a white one, yet the RGB profile makes 0 0.5 1 1 three colours
    // and an alpha. The last has neither a profile nor a classic number, so four components are
    // taken as RGB with alpha.
    const Case cases[] = {
        {"components win over the classic conversion",
         {{"NSColorSpace", 1}, {"NSRGB", text("1 1 1")}, {"NSComponents", text("0.2 0.4 0.6 0.8")}},
         {{"NSID", 7}},
         Color::rgb(0.2, 0.4, 0.6, 0.8)},
        {"a device space keeps its kind",
         {{"NSColorSpace", 2}, {"NSComponents", text("1 0 0 1")}},
         {},
         Color::rgb(1, 0, 0, 1, Color::Space::Device)},
        {"a grey profile makes a white colour",
         {{"NSComponents", text("0.25 0.5")}},
         {{"NSICC", grayProfile}},
         Color::white(0.25, 0.5)},
        {"the profile outranks the classic space",
         {{"NSColorSpace", 3}, {"NSWhite", text("1")}, {"NSComponents", text("0 0.5 1 1")}},
         {{"NSICC", rgbProfile}},
         Color::rgb(0, 0.5, 1, 1)},
        {"a space without a profile or number goes by the count",
         {{"NSComponents", text("0.1 0.2 0.3 1")}},
         {{"NSID", 12}},
         Color::rgb(0.1, 0.2, 0.3, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases are const, so a copy receives the references they share. The numbers follow
        // the table built below: colour 1, its class 2, colour space 3, that space's class 4.
        QVariantMap colour = c.colour;
        colour.insert("$class", uid(2));
        colour.insert("NSCustomColorSpace", uid(3));
        QVariantMap space = c.space;
        space.insert("$class", uid(4));
        Error error;
        const auto value = ArchiveTest::decode(
            handArchive({"$null", colour, classDict("NSColor"), space, classDict("NSColorSpace")}),
            ArchiveTest::valueOptions(), &error);
        ASSERT_TRUE(value) << error.description().toStdString();
        // Checked before the conversion, since value<Color>() hands back a default colour for a
        // variant of another type and the comparison would then mislead.
        ASSERT_EQ(value->metaType(), QMetaType::fromType<Color>());
        EXPECT_EQ(value->value<Color>(), c.expected);
    }
    EXPECT_TRUE(KeyedUnarchiver::platformValueClasses().contains("NSColorSpace"));
}

// The platform's writer leaves a bitmap's size out when it is the pixels at the file's own
// resolution; an image without a size is as large as its first bitmap.
TEST(ValueCoders, BitmapsAndImagesWithoutASizeTakeTheirFilesSize) {
    // 200 pixels over 100 points are two per point, and at 72 points to the inch that is 144 dpi.
    // The PNG is made without a size, so its points equal its pixels.
    QImage pixels(200, 100, QImage::Format_ARGB32);
    pixels.fill(qRgb(0, 0, 255));
    const QByteArray tiff144 =
        ImageCodecs::write(Bitmap(pixels, QSizeF(100, 50)), BitmapFileType::TIFF); // 144 dpi
    const QByteArray png72 = ImageCodecs::write(Bitmap(pixels), BitmapFileType::PNG);
    struct Case {
        const char* name;
        QByteArray data;
        QSizeF expected;
    };
    for (const Case& c : {Case{"TIFF at 144 dpi", tiff144, QSizeF(100, 50)},
                          Case{"PNG at 72 dpi", png72, QSizeF(200, 100)}}) {
        SCOPED_TRACE(c.name);
        Error error;
        // The PNG bytes go under the same TIFF key, so the reader has to recognise the file format
        // from the data and not from the key.
        const auto bitmap = ArchiveTest::decode(
            handArchive(
                {"$null", QVariantMap{{"$class", uid(2)}, {"NSTIFFRepresentation", c.data}},
                 classDict("NSBitmapImageRep", {"NSBitmapImageRep", "NSImageRep", "NSObject"})}),
            ArchiveTest::valueOptions(), &error);
        ASSERT_TRUE(bitmap) << error.description().toStdString();
        ASSERT_EQ(bitmap->metaType(), QMetaType::fromType<Bitmap>());
        // The pixel count is the same for both files; the resolution changes the point size alone.
        EXPECT_EQ(bitmap->value<Bitmap>().image().size(), QSize(200, 100));
        EXPECT_EQ(bitmap->value<Bitmap>().size(), c.expected);

        // The image reaches its bitmap through an array: entry 1 refers to 3, which lists 5. No
        // size is given at any step, so the expected one can come from the file data alone.
        const auto image = ArchiveTest::decode(
            handArchive({"$null", QVariantMap{{"$class", uid(2)}, {"NSReps", uid(3)}},
                         classDict("NSImage"),
                         QVariantMap{{"$class", uid(4)}, {"NS.objects", QVariantList{uid(5)}}},
                         classDict("NSArray"),
                         QVariantMap{{"$class", uid(6)}, {"NSTIFFRepresentation", c.data}},
                         classDict("NSBitmapImageRep")}),
            ArchiveTest::valueOptions(), &error);
        ASSERT_TRUE(image) << error.description().toStdString();
        EXPECT_EQ(image->value<Image>().size(), c.expected);
    }
    // A value with its size left out reads as zero, never as an invalid size.
    const auto size = ArchiveTest::decode(handArchive(
        {"$null", QVariantMap{{"$class", uid(2)}, {"NS.special", 2}}, classDict("NSValue")}));
    // A default QSizeF is -1 by -1, so comparing with 0 by 0 below tells a decoded zero from a
    // failed conversion.
    ASSERT_TRUE(size);
    EXPECT_EQ(size->toSizeF(), QSizeF(0, 0));
}

// Capture archives hold their bitmaps uncompressed, and the editor reads those rows itself:
// every kind of picture a capture holds comes back pixel for pixel, in its own format, with
// its point size.
TEST(ValueCoders, BitmapsOfCaptureArchivesComeBackPixelForPixel) {
    struct Case {
        const char* name;
        QImage::Format format;
    };
    for (const Case& c :
         {Case{"opaque", QImage::Format_RGB32}, Case{"straight alpha", QImage::Format_ARGB32},
          Case{"premultiplied alpha", QImage::Format_ARGB32_Premultiplied}}) {
        SCOPED_TRACE(c.name);
        // The size given later, 20.5 by 11.5 points, is exactly half of these odd pixel counts, so
        // rounding to whole points would show.
        QImage pixels(41, 23, c.format);
        // Raw pixels, premultiplied ones within their alpha.
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x) {
                // The factors suit this picture size: at x = 40 and y = 22 the channels are 240,
                // 242 and 80 with alpha 240. Beyond 43 by 24 pixels red or green would pass 255
                // and wrap. RGB32 gets alpha 255 because its top byte is expected to be 0xff.
                const QRgb straight = qRgba(x * 6, y * 11, 200 - x * 3,
                                            c.format == QImage::Format_RGB32 ? 255 : 40 + x * 5);
                // Writes the stored words directly, as setPixel() would convert the colour to the
                // image's format. The cast holds because the three formats tested use 32 bits a
                // pixel; one of another depth would need its own loop.
                reinterpret_cast<QRgb*>(pixels.scanLine(y))[x] =
                    c.format == QImage::Format_ARGB32_Premultiplied ? qPremultiply(straight)
                                                                    : straight;
            }
        const Bitmap bitmap(pixels, QSizeF(20.5, 11.5));
        Error error;
        const QByteArray data = KeyedArchiver::archivedData(
            QVariant::fromValue(bitmap), KeyedArchiver::BitmapEncoding::UncompressedTiff, &error);
        ASSERT_FALSE(data.isEmpty()) << error.description().toStdString();
        const auto back = ArchiveTest::decode(data, ArchiveTest::valueOptions(), &error);
        ASSERT_TRUE(back) << error.description().toStdString();
        const Bitmap read = back->value<Bitmap>();
        EXPECT_EQ(read.size(), bitmap.size());
        // The format has its own check so that a change, say from premultiplied to straight alpha,
        // is reported by name and not just as differing pixels.
        EXPECT_EQ(read.image().format(), c.format);
        EXPECT_TRUE(read.image() == pixels) << "the pixels differ";
    }
}

TEST(ValueCoders, XmlArchivesReadToo) {
    // XML has no UID type, so a reference is a dictionary with the single key CF$UID. The root
    // points to entry 1, whose class is entry 2 and whose one element is entry 3, "item". The
    // decode call is the same as for the other archives, so the reader must tell the format from
    // the data.
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>$archiver</key><string>NSKeyedArchiver</string>
<key>$version</key><integer>100000</integer>
<key>$top</key><dict><key>root</key><dict><key>CF$UID</key><integer>1</integer></dict></dict>
<key>$objects</key><array><string>$null</string>
<dict><key>$class</key><dict><key>CF$UID</key><integer>2</integer></dict>
<key>NS.objects</key><array><dict><key>CF$UID</key><integer>3</integer></dict></array></dict>
<dict><key>$classname</key><string>NSArray</string>
<key>$classes</key><array><string>NSArray</string><string>NSObject</string></array></dict>
<string>item</string></array>
</dict></plist>)";
    Error error;
    const auto value = ArchiveTest::decode(xml, ArchiveTest::valueOptions(), &error);
    ASSERT_TRUE(value) << error.description().toStdString();
    EXPECT_EQ(*value, QVariant(QVariantList{QStringLiteral("item")}));
}
