/*
 * Writes property lists as XML and binary, reads them back, and feeds the parser damaged, deeply
 * nested and heavily shared input. Most tests go through serialize() and parse() and then compare
 * values, error codes or bytes. Small builders supply the input: one value of each common kind,
 * and lists that hold the same child twice, so that a few objects stand for millions of values.
 * The last test replays stored fuzzing inputs from disk.
 */
#include "Platform/Core/Limits.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/fuzz/PropertyListFuzzInput.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QPoint>
#include <QStringEncoder>

#include "TestSupport/HandBinaryPropertyList.h"
#include "TestSupport/QtPrinters.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Platform::PropertyList;
using Platform::PropertyListFormat;
using Platform::PropertyListUid;

namespace {

// One value of each common kind, chosen to strain the writers: text that XML must escape, an
// integer beyond 32 bits, and a date with half a second. The data begins with a zero byte, so its
// length is given explicitly; taken as a C string it would be empty.
QVariant sample() {
    return QVariantMap{
        {QStringLiteral("string"), QStringLiteral("Grüße \"quoted\" <&>")},
        {QStringLiteral("empty"), QString()},
        {QStringLiteral("int"), qlonglong(42)},
        {QStringLiteral("negative"), qlonglong(-3)},
        {QStringLiteral("large"), qlonglong(1) << 40},
        {QStringLiteral("real"), 0.1},
        {QStringLiteral("tiny"), 1e-12},
        {QStringLiteral("true"), true},
        {QStringLiteral("false"), false},
        {QStringLiteral("data"), QByteArray("\x00\x01\xff", 3)},
        {QStringLiteral("date"), QDateTime(QDate(2019, 5, 4), QTime(10, 20, 30, 500), Qt::UTC)},
        {QStringLiteral("list"),
         QVariantList{qlonglong(1), QStringLiteral("two"), QVariantMap{{"k", qlonglong(3)}}}},
    };
}

} // namespace

TEST(PropertyList, RoundTripsEveryKindInBothFormats) {
    for (PropertyListFormat format : {PropertyListFormat::Xml, PropertyListFormat::Binary}) {
        Platform::Error error;
        const QByteArray bytes = PropertyList::serialize(sample(), format, &error);
        ASSERT_FALSE(bytes.isEmpty()) << error.description().toStdString();
        PropertyListFormat detected{};
        const auto back = PropertyList::parse(bytes, &error, &detected);
        ASSERT_TRUE(back.has_value()) << error.description().toStdString();
        EXPECT_EQ(detected, format);
        const QVariantMap expected = sample().toMap();
        const QVariantMap actual = back->toMap();
        // Comparing the key sets first makes a lost or added entry stop the test here, before the
        // values are compared key by key.
        ASSERT_EQ(actual.keys(), expected.keys());
        for (const QString& key : expected.keys()) {
            if (key == QLatin1String("date")) {
                // The XML form writes whole seconds; the binary form keeps fractions.
                const QDateTime want = expected[key].toDateTime();
                // For XML the expected time loses its milliseconds: 10:20:30.500 minus 500 ms is
                // 10:20:30.000.
                EXPECT_EQ(actual[key].toDateTime(), format == PropertyListFormat::Xml
                                                        ? want.addMSecs(-want.time().msec())
                                                        : want);
            } else {
                EXPECT_EQ(actual[key], expected[key]) << key.toStdString();
            }
        }
    }
    EXPECT_TRUE(
        PropertyList::serialize(sample(), PropertyListFormat::Binary).startsWith("bplist00"));
}

// A hash has no order of its own: the binary form writes it as the map of the same entries,
// keys sorted, so the same value always gives the same bytes.
TEST(PropertyList, AHashIsWrittenAsTheMapOfItsEntries) {
    QVariantMap map;
    QVariantHash hash;
    for (int i = 0; i < 40; ++i) {
        // Names run from "key 39 é" down to "key 0 é", so they are not inserted in sorted order,
        // and the accent makes every key non-ASCII. Values alternate between numbers and text.
        const QString name = QStringLiteral("key %1 é").arg(39 - i);
        const QVariant value =
            i % 2 ? QVariant(QStringLiteral("value %1").arg(i)) : QVariant(qlonglong(i));
        map.insert(name, value);
        hash.insert(name, value);
    }
    const QByteArray fromMap = PropertyList::serialize(map, PropertyListFormat::Binary);
    ASSERT_FALSE(fromMap.isEmpty());
    // Compared byte for byte, so the order of the entries counts as well as their content.
    EXPECT_EQ(PropertyList::serialize(hash, PropertyListFormat::Binary), fromMap);
    const auto back = PropertyList::parse(fromMap);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->toMap(), map);
}

TEST(PropertyList, UidsSurviveTheBinaryForm) {
    // Only the binary form is tried here, because references in XML are read as CF$UID
    // dictionaries, as a later test shows.
    const QVariant value =
        QVariantMap{{QStringLiteral("root"), QVariant::fromValue(PropertyListUid{7})}};
    const auto back =
        PropertyList::parse(PropertyList::serialize(value, PropertyListFormat::Binary));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->toMap().value(QStringLiteral("root")).value<PropertyListUid>().value, 7u);
}

TEST(PropertyList, RefusesValuesThatAreNotPropertyLists) {
    Platform::Error error;
    // QPoint is a valid QVariant but no property-list kind. It sits inside a dictionary, so the
    // check has to look into containers and not just at the outermost value.
    const QVariant bad = QVariantMap{{QStringLiteral("point"), QPoint(1, 2)}};
    EXPECT_TRUE(PropertyList::serialize(bad, PropertyListFormat::Xml, &error).isEmpty());
    EXPECT_EQ(error.code, PropertyList::InvalidValue);
    EXPECT_FALSE(PropertyList::isPropertyListValue(bad));
    EXPECT_TRUE(PropertyList::isPropertyListValue(sample()));
}

TEST(PropertyList, DamagedInputIsAnErrorNotACrash) {
    const QByteArray good = PropertyList::serialize(sample(), PropertyListFormat::Binary);
    QByteArray deep = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    // Deep enough to overflow the stack of a recursive parser.
    for (int i = 0; i < 100000; ++i)
        deep += "<array>";
    for (int i = 0; i < 100000; ++i)
        deep += "</array>";
    deep += "</plist>";
    struct Case {
        const char* name;
        QByteArray data;
    };
    // The truncated case keeps the binary signature but loses the trailer at the end, which says
    // where the objects are. The header-only case has nothing but the signature.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("hello")},
        {"truncated binary", good.left(good.size() / 2)},
        {"binary header only", QByteArray("bplist00")},
        {"unclosed xml", QByteArray("<plist><dict><key>a</key>")},
        {"deep nesting", deep},
    };
    for (const Case& c : cases) {
        Platform::Error error;
        EXPECT_FALSE(PropertyList::parse(c.data, &error).has_value()) << c.name;
        EXPECT_EQ(error.domain, QLatin1String(PropertyList::kErrorDomain)) << c.name;
    }
}

// Data whose first character past white space is not '<' is refused as no XML before the
// parser copies it; a property list after white space, a byte-order mark or in UTF-16 reads.
TEST(PropertyList, OnlyDataBeginningWithAnElementIsReadAsXml) {
    const QString plist =
        QStringLiteral("<plist version=\"1.0\"><string>caf\u00e9</string></plist>");
    const auto encoded = [&](QStringConverter::Encoding encoding, bool bom) {
        QStringEncoder encoder(encoding, bom ? QStringConverter::Flag::WriteBom
                                             : QStringConverter::Flag::Default);
        // The encoder does its work when its result is converted, so the conversion to QByteArray
        // happens here while the encoder still exists.
        return QByteArray(encoder(plist));
    };
    struct Row {
        const char* name;
        QByteArray data;
        bool read;
    };
    // In UTF-16 without a mark, '<' is the bytes 3C 00 or 00 3C. A zero byte next to it must
    // therefore be accepted, while a megabyte of nothing but zeros must be refused.
    const Row rows[] = {
        {"UTF-8 after white space", QByteArray(" \t\r\n") + plist.toUtf8(), true},
        {"UTF-8 after a byte-order mark", QByteArray("\xEF\xBB\xBF") + plist.toUtf8(), true},
        {"UTF-16 LE with a mark", encoded(QStringConverter::Utf16LE, true), true},
        {"UTF-16 BE with a mark", encoded(QStringConverter::Utf16BE, true), true},
        {"UTF-16 LE without one", encoded(QStringConverter::Utf16LE, false), true},
        {"UTF-16 BE without one", encoded(QStringConverter::Utf16BE, false), true},
        {"text first", QByteArray("x") + plist.toUtf8(), false},
        {"only white space", QByteArray(" \n\t"), false},
        {"zeros", QByteArray(1 << 20, '\0'), false},
        {"a large buffer of no XML", QByteArray(64 << 20, 'A'), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Platform::Error error;
        const auto value = PropertyList::parse(row.data, &error);
        EXPECT_EQ(value.has_value(), row.read) << error.message.toStdString();
        if (row.read) {
            EXPECT_EQ(value->toString(), QStringLiteral("caf\u00e9"));
        } else {
            // The wording is checked because a failure inside the XML parser would also give no
            // value; this message shows that the data was turned away before that.
            EXPECT_TRUE(error.message.contains(QStringLiteral("no XML")))
                << error.message.toStdString();
        }
    }
}

// Closing tags inside markup that is not an element (a processing instruction, the document
// type's internal subset, an attribute value) once hid real nesting from a text scan, and
// the parser behind it then ran out of stack. Each must end with the nesting error.
TEST(PropertyList, XmlNestingIsCountedAsTheXmlParserSeesIt) {
    // As many closing tags as there are real opening ones. A scan that counted the hidden ones
    // would start the real arrays at -100000 and reach just 0 at the deepest point, never noticing
    // the nesting.
    const QByteArray closes = QByteArray("</array>").repeated(100000);
    const QByteArray deep = QByteArray("<array>").repeated(100000) + closes;
    struct Case {
        const char* where;
        QByteArray data;
        bool wellFormed = true; // '<' may not stand in an attribute value at all
    };
    const Case cases[] = {
        {"processing instruction", "<?xml version=\"1.0\"?><?hide " + closes +
                                       "?><plist version=\"1.0\">" + deep + "</plist>"},
        {"document type", "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY hide \"" + closes +
                              "\">]><plist version=\"1.0\">" + deep + "</plist>"},
        {"attribute value",
         "<?xml version=\"1.0\"?><plist version=\"1.0\" hide=\"" + closes + "\">" + deep +
             "</plist>",
         false},
        {"comment", "<plist><!-- " + closes + " -->" + deep + "</plist>"},
    };
    for (const Case& c : cases) {
        Platform::Error error;
        EXPECT_FALSE(PropertyList::parse(c.data, &error).has_value()) << c.where;
        EXPECT_EQ(error.code, PropertyList::Unreadable) << c.where;
        // The comparison works both ways. The three well-formed cases must name the depth limit;
        // the attribute case must fail without naming it, since the parser stops at the bad
        // attribute before any array opens.
        EXPECT_EQ(error.message.contains(QStringLiteral("nested more than 128 deep")), c.wellFormed)
            << c.where << ": " << error.message.toStdString();
    }
}

TEST(PropertyList, XmlReadsAsTheFormatDefinesIt) {
    // The raw string opens directly with the declaration because XML allows nothing before it, not
    // even a line break.
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<!-- written by hand -->
<dict>
	<key>text</key><string><![CDATA[a <b> & c]]> &amp; d</string>
	<key>empty</key><string/>
	<key>numbers</key><array><integer>-3</integer><integer>18446744073709551615</integer><real>2.5</real><real>nan</real><integer>0x1F</integer><integer>+7</integer><integer>-0X10</integer><integer>-9223372036854775808</integer></array>
	<key>data</key><data>
	AAH/
	</data>
	<key>date</key><date>2019-05-04T10:20:30Z</date>
	<key>flags</key><array><true/><false/></array>
	<key>reference</key><dict><key>CF$UID</key><integer>7</integer></dict>
</dict>
</plist>
)";
    Platform::Error error;
    // Starts as the other format, so the check below proves that parse() set it.
    PropertyListFormat format = PropertyListFormat::Binary;
    const auto value = PropertyList::parse(xml, &error, &format);
    ASSERT_TRUE(value) << error.description().toStdString();
    EXPECT_EQ(format, PropertyListFormat::Xml);
    const QVariantMap map = value->toMap();
    // The CDATA section and the ordinary text after it join into one string. Markup inside the
    // section stays literal, while the entity outside it is decoded.
    EXPECT_EQ(map.value("text").toString(), QStringLiteral("a <b> & c & d"));
    EXPECT_EQ(map.value("empty"), QVariant(QString()));
    const QVariantList numbers = map.value("numbers").toList();
    ASSERT_EQ(numbers.size(), 8);
    EXPECT_EQ(numbers[0], QVariant(qlonglong(-3)));
    EXPECT_EQ(numbers[1], QVariant(qulonglong(18446744073709551615ULL))); // unsigned, as written
    EXPECT_EQ(numbers[2], QVariant(2.5));
    EXPECT_TRUE(std::isnan(numbers[3].toDouble()));
    // Hexadecimal and signed integers, as other writers put them.
    EXPECT_EQ(numbers[4], QVariant(qlonglong(31)));
    EXPECT_EQ(numbers[5], QVariant(qlonglong(7)));
    // The sign stands before the prefix and the X may be a capital: 0X10 is 16, negated to -16.
    EXPECT_EQ(numbers[6], QVariant(qlonglong(-16)));
    // Its magnitude is one more than the largest signed value, so reading the digits into a signed
    // number and negating afterwards would overflow.
    EXPECT_EQ(numbers[7], QVariant(std::numeric_limits<qlonglong>::min()));
    // The largest unsigned value keeps its value through both forms.
    for (const PropertyListFormat written : {PropertyListFormat::Binary, PropertyListFormat::Xml}) {
        // These two numbers have the same 64 bits, all ones. Holding both in one list shows that
        // each form records which is unsigned and which is negative.
        const QVariant largest = QVariantList{qulonglong(18446744073709551615ULL), qlonglong(-1)};
        const auto again =
            PropertyList::parse(PropertyList::serialize(largest, written, &error), &error);
        ASSERT_TRUE(again) << error.description().toStdString();
        EXPECT_EQ(again->toList().value(0).toULongLong(), 18446744073709551615ULL);
        EXPECT_EQ(again->toList().value(1), QVariant(qlonglong(-1)));
    }
    // Line breaks and tabs around the base64 text are skipped and add no bytes.
    EXPECT_EQ(map.value("data"), QVariant(QByteArray("\x00\x01\xff", 3)));
    EXPECT_EQ(map.value("date").toDateTime(),
              QDateTime(QDate(2019, 5, 4), QTime(10, 20, 30), Qt::UTC));
    EXPECT_EQ(map.value("flags"), QVariant(QVariantList{true, false}));
    // XML keeps references as dictionaries; the archive reader turns them into UIDs.
    EXPECT_EQ(map.value("reference"),
              QVariant(QVariantMap{{QStringLiteral("CF$UID"), qlonglong(7)}}));

    // Writers put control characters into XML strings as they are; they read back (a bare
    // carriage return reads as a line feed, as XML ends every line).
    const QVariant controls = QVariantMap{
        {QStringLiteral("escape\x1b"), QStringLiteral("bell\x07 tab\t vt\x0b nul-free\x01")},
        {QStringLiteral("noncharacters"), QString::fromUtf16(u"a\uFFFF b\uFFFE")}};
    const auto back = PropertyList::parse(
        PropertyList::serialize(controls, PropertyListFormat::Xml, &error), &error);
    ASSERT_TRUE(back) << error.description().toStdString();
    EXPECT_EQ(*back, controls);

    struct Case {
        const char* name;
        QByteArray data;
    };
    // Only the last two are broken as XML. The others are well formed, so the refusal has to come
    // from the property-list rules: one root, keys and values in pairs, known elements, and text
    // that fits its type. The integer below the signed range misses it by one.
    const Case damaged[] = {
        {"two roots", "<plist><true/><false/></plist>"},
        {"text between values", "<plist><array>loose<true/></array></plist>"},
        {"key without value", "<plist><dict><key>a</key></dict></plist>"},
        {"value without key", "<plist><dict><string>a</string></dict></plist>"},
        {"unknown element", "<plist><thing/></plist>"},
        {"element inside a string", "<plist><string>a<b/></string></plist>"},
        {"bad integer", "<plist><integer>12abc</integer></plist>"},
        {"two signs", "<plist><integer>+-5</integer></plist>"},
        {"below the signed range", "<plist><integer>-9223372036854775809</integer></plist>"},
        {"sign alone", "<plist><integer>-</integer></plist>"},
        {"bad base64", "<plist><data>!!!!</data></plist>"},
        {"bad date", "<plist><date>yesterday</date></plist>"},
        {"not a plist", "<html><body/></html>"},
        {"mismatched tags", "<plist><array></dict></plist>"},
        {"unclosed", "<plist><array><true/>"},
    };
    for (const Case& c : damaged) {
        Platform::Error caseError;
        EXPECT_FALSE(PropertyList::parse(c.data, &caseError)) << c.name;
        EXPECT_EQ(caseError.code, PropertyList::Unreadable) << c.name;
    }
}

namespace {

// Each level is a list holding the level below twice. Copies share their storage, so memory grows
// with the number of levels while the places double: n levels stand for 2^n strings and 2^(n+1) -
// 1 values in all. Two levels give 4 strings and 3 lists, 7 values; zero levels give the bare
// string.
QVariant sharedInMemory(int levels) {
    QVariant below = QStringLiteral("x");
    for (int i = 0; i < levels; ++i)
        below = QVariantList{below, below};
    return below;
}

} // namespace

TEST(PropertyList, SharedObjectsCountInEveryPlaceTheyAppear) {
    const QByteArray laughs = TestSupport::sharedArraysPropertyList(40);
    // The input is tiny, so a limit on the number of bytes could not catch it; only counting the
    // values it stands for can.
    ASSERT_LT(laughs.size(), 500);
    Platform::Error error;
    EXPECT_FALSE(PropertyList::parse(laughs, &error));
    EXPECT_EQ(error.code, PropertyList::TooLarge);
    EXPECT_TRUE(error.message.contains(QStringLiteral("more than 8000000 values")))
        << error.message.toStdString();

    // Sharing within the budget reads, and reads as the expanded value.
    const auto small = PropertyList::parse(TestSupport::sharedArraysPropertyList(10), &error);
    ASSERT_TRUE(small) << error.description().toStdString();
    EXPECT_EQ(*small, sharedInMemory(10));

    // The same shape built in memory: the walks that check and write values stop too.
    const QVariant vast = sharedInMemory(40);
    EXPECT_FALSE(PropertyList::isPropertyListValue(vast));
    EXPECT_TRUE(PropertyList::serialize(vast, PropertyListFormat::Binary, &error).isEmpty());
    EXPECT_EQ(error.code, PropertyList::TooLarge);
    // Sharing by itself is no reason for refusal: ten levels make 2047 values, well within the
    // budget.
    EXPECT_TRUE(PropertyList::isPropertyListValue(sharedInMemory(10)));
}

TEST(PropertyList, WritingASharedValueCostsWhatItHoldsNotWhatItStandsFor) {
    // Read from a few hundred bytes: over four million values once every place is counted,
    // within the readers' budget. Written through one expanded tree, such a value took
    // minutes and megabytes.
    const QByteArray hostile = TestSupport::sharedArraysPropertyList(21);
    ASSERT_LT(hostile.size(), 400);
    Platform::Error error;
    const auto value = PropertyList::parse(hostile, &error);
    ASSERT_TRUE(value) << error.description().toStdString();
    const QByteArray binary = PropertyList::serialize(*value, PropertyListFormat::Binary, &error);
    ASSERT_FALSE(binary.isEmpty()) << error.description().toStdString();
    EXPECT_LT(binary.size(), 2 * hostile.size()) << "each shared list is written once";
    const auto back = PropertyList::parse(binary, &error);
    ASSERT_TRUE(back) << error.description().toStdString();
    // Writing the value that was read back gives the same bytes, so the sharing survives reading
    // and the output does not vary from one run of the writer to the next.
    EXPECT_EQ(PropertyList::serialize(*back, PropertyListFormat::Binary), binary);

    // XML writes every place: a smaller one is written whole and reads back as it was.
    const QVariant smaller = sharedInMemory(12);
    const QByteArray xml = PropertyList::serialize(smaller, PropertyListFormat::Xml, &error);
    ASSERT_FALSE(xml.isEmpty()) << error.description().toStdString();
    // Twelve doublings make 2^12 = 4,096 places, and XML, which cannot refer back to an earlier
    // value, spells out the string in each.
    EXPECT_EQ(xml.count("<string>x</string>"), 4096);
    const auto xmlBack = PropertyList::parse(xml, &error);
    ASSERT_TRUE(xmlBack) << error.description().toStdString();
    EXPECT_EQ(*xmlBack, smaller);

    // A megabyte string in 4,096 places: 8,191 values, four gigabytes of XML. It is refused
    // before anything is written; the binary form holds the string once.
    QVariant big = QString(1 << 20, QLatin1Char('m'));
    for (int i = 0; i < 12; ++i)
        big = QVariantList{big, big};
    Platform::Error xmlError;
    EXPECT_TRUE(PropertyList::serialize(big, PropertyListFormat::Xml, &xmlError).isEmpty());
    EXPECT_EQ(xmlError.code, PropertyList::TooLarge) << xmlError.description().toStdString();
    const QByteArray bigBinary = PropertyList::serialize(big, PropertyListFormat::Binary, &error);
    // The text alone takes 1,048,576 bytes at one byte per ASCII character. The upper bound leaves
    // less than 1000 bytes for the twelve lists and the rest of the format, so a second copy of
    // the string could not fit.
    EXPECT_GT(bigBinary.size(), 1 << 20);
    EXPECT_LT(bigBinary.size(), (1 << 20) + 1000);
}

// The committed fuzzing corpus and the inputs of past findings, replayed on every run.
TEST(PropertyList, FuzzCorpusReplaysWithoutCrashing) {
    int inputs = 0;
    for (const char* folder : {"corpus", "regressions"}) {
        // The folder macro is joined to "/" by literal concatenation, so the build must define it
        // as a quoted string. Only files directly inside each folder are visited, not those in
        // subfolders.
        QDirIterator it(QStringLiteral(VISTREL_CORE_FUZZ_DIR "/") + QLatin1String(folder),
                        QDir::Files);
        while (it.hasNext()) {
            const QByteArray data = TestSupport::readFile(it.next());
            SCOPED_TRACE(it.fileName().toStdString());
            // No result is examined: an input passes when the call returns, and the trace above
            // names the file if an expectation fails meanwhile.
            Platform::propertyListFuzzInput(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                            static_cast<std::size_t>(data.size()));
            ++inputs;
        }
    }
    // A missing or empty folder gives the iterator nothing, and the loop would then pass without
    // testing anything. Requiring more than ten inputs catches a wrong path.
    EXPECT_GT(inputs, 10);
}
