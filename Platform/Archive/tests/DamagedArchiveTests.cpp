#include "ArchiveTestSupport.h"

#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/fuzz/ArchiveFuzzInput.h"
#include "Platform/Core/Limits.h"
#include "Platform/Graphics/AttributedString.h"
#include "Platform/Graphics/Bitmap.h"
#include "Platform/Graphics/Color.h"
#include "TestSupport/HandBinaryPropertyList.h"
#include "TestSupport/QtPrinters.h"
#include "TestSupport/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace Platform;
using ArchiveTest::classDict;
using ArchiveTest::handArchive;
using ArchiveTest::uid;

namespace {

quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xffffffffu;
    for (char c : bytes) {
        crc ^= static_cast<quint8>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A real PNG whose header claims other dimensions, its checksum mended.
QByteArray pngClaiming(quint32 width, quint32 height) {
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Signature (8), IHDR length (4), "IHDR" (4), width, height, ...; CRC after 13 bytes.
    qToBigEndian(width, png.data() + 16);
    qToBigEndian(height, png.data() + 20);
    qToBigEndian(crc32(png.mid(12, 17)), png.data() + 29);
    return png;
}

QByteArray nestedArrays(int depth) {
    QVariantList objects{"$null"};
    for (int i = 0; i < depth; ++i) {
        const qsizetype self = objects.size();
        objects.append(QVariantMap{
            {"$class", uid(static_cast<quint64>(self + 1))},
            {"NS.objects",
             i + 1 < depth ? QVariantList{uid(static_cast<quint64>(self + 2))} : QVariantList{}}});
        objects.append(classDict("NSArray"));
    }
    return handArchive(objects);
}

// The object table of a binary property list nested `depth` deep, written by hand: past
// some ten thousand levels libplist itself runs out of stack.
QByteArray deepBinaryPropertyList(quint32 depth) {
    QByteArray out("bplist00");
    QList<quint32> offsets;
    for (quint32 i = 0; i < depth; ++i) {
        offsets.append(static_cast<quint32>(out.size()));
        if (i + 1 < depth) {
            out.append(char(0xA1));
            char ref[4];
            qToBigEndian(i + 1, ref);
            out.append(ref, 4);
        } else {
            out.append(char(0xA0));
        }
    }
    return TestSupport::endBinaryPropertyList(out, offsets, 4, 0);
}

// A readable image that is neither PNG nor TIFF: Qt would decode it by its content.
QByteArray bmpBytes() {
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bmp;
}

// A keyed archive of one object of the unknown class "Mystery" whose "payload" is an array
// holding the array below it twice, `levels` deep: a few hundred bytes, 2^levels paths.
QByteArray mysteryWithSharedArrays(int levels) {
    TestSupport::HandBinaryPropertyList plist;
    auto shared = plist.string("x");
    for (int i = 0; i < levels; ++i)
        shared = plist.array({shared, shared});
    const auto classKey = plist.string("$class");
    const auto object =
        plist.dictionary({{classKey, plist.uid(2)}, {plist.string("payload"), shared}});
    const auto mystery = plist.string("Mystery");
    const auto classDescription = plist.dictionary(
        {{plist.string("$classname"), mystery},
         {plist.string("$classes"), plist.array({mystery, plist.string("NSObject")})}});
    const auto objects = plist.array({plist.string("$null"), object, classDescription});
    const auto top = plist.dictionary({{plist.string("root"), plist.uid(1)}});
    return plist.finish(
        plist.dictionary({{plist.string("$archiver"), plist.string("NSKeyedArchiver")},
                          {plist.string("$version"), plist.integer(100000)},
                          {plist.string("$top"), top},
                          {plist.string("$objects"), objects}}));
}

} // namespace

TEST(DamagedArchives, SharedPropertyListNodesEndWithTheBudgetOrAValue) {
    KeyedUnarchiver::Options options = ArchiveTest::valueOptions();
    options.placeholdersForUnknownClasses = true;
    options.keepsPlaceholderContents = true;
    const QByteArray laughs = mysteryWithSharedArrays(40);
    ASSERT_LT(laughs.size(), 1000);
    Error error;
    EXPECT_FALSE(ArchiveTest::decode(laughs, options, &error));
    EXPECT_EQ(error.code, KeyedUnarchiver::NotAnArchive);
    EXPECT_TRUE(error.message.contains("more than 8000000 values")) << error.message.toStdString();

    // Within the budget the placeholder keeps the payload and writes it back expanded.
    const auto kept = ArchiveTest::decode(mysteryWithSharedArrays(8), options, &error);
    ASSERT_TRUE(kept) << error.description().toStdString();
    const QByteArray again = KeyedArchiver::archivedData(*kept, &error);
    ASSERT_FALSE(again.isEmpty()) << error.description().toStdString();
    const auto reread = ArchiveTest::decode(again, options, &error);
    ASSERT_TRUE(reread) << error.description().toStdString();
    EXPECT_EQ(KeyedArchiver::archivedData(*reread), again);
}

// Many images each within the image limits must not add up to more than memory holds.
TEST(DamagedArchives, ImagesOfOneArchiveShareOnePixelBudget) {
    struct Hog : Object {
        QString className() const override { return QStringLiteral("TestPixelHog"); }
    };
    ArchiveClass hog;
    hog.name = QStringLiteral("TestPixelHog");
    hog.make = [] { return std::make_shared<Hog>(); };
    hog.decode = [](Object&, KeyedUnarchiver& coder) {
        return coder.chargeImagePixels(coder.decodeInt64(QStringLiteral("w")),
                                       coder.decodeInt64(QStringLiteral("h")));
    };
    hog.encode = [](const Object&, KeyedArchiver&) {};
    ArchiveClassRegistry::registerClass(hog);
    auto options = ArchiveTest::valueOptions();
    options.allowedClasses.insert(QStringLiteral("TestPixelHog"));
    auto hogs = [](int count) {
        QVariantList objects{"$null",
                             QVariantMap{{"$class", uid(2)}, {"NS.objects", QVariantList{}}},
                             classDict("NSArray"), classDict("TestPixelHog")};
        QVariantList members;
        for (int i = 0; i < count; ++i) {
            members.append(uid(static_cast<quint64>(objects.size())));
            objects.append(QVariantMap{{"$class", uid(3)}, {"w", 20000}, {"h", 20000}});
        }
        QVariantMap array = objects[1].toMap();
        array.insert("NS.objects", members);
        objects[1] = array;
        return handArchive(objects);
    };
    Error error;
    EXPECT_TRUE(ArchiveTest::decode(hogs(2), options, &error)) << error.description().toStdString();
    EXPECT_FALSE(ArchiveTest::decode(hogs(3), options, &error));
    EXPECT_EQ(error.code, KeyedUnarchiver::ImageTooLarge);
    EXPECT_TRUE(error.message.contains("more than 1000000000 pixels"))
        << error.message.toStdString();
    // The budget is the archive's, not the process's.
    EXPECT_TRUE(ArchiveTest::decode(hogs(2), options, &error)) << error.description().toStdString();
}

TEST(DamagedArchives, EachGivesItsError) {
    const QByteArray good = KeyedArchiver::archivedData(
        QVariantMap{{"colour", QVariant::fromValue(Color::rgb(1, 0, 0))}, {"n", 5}});
    QByteArray wrongMagic = good;
    wrongMagic.replace(0, 6, "xplist");
    const QByteArray stringEntry("\0\0\0", 3);

    struct Case {
        const char* name;
        QByteArray data;
        KeyedUnarchiver::ErrorCode code;
        const char* message;
    };
    const Case cases[] = {
        {"empty", QByteArray(), KeyedUnarchiver::NotAnArchive, "not a keyed archive"},
        {"truncated", good.left(good.size() / 2), KeyedUnarchiver::NotAnArchive,
         "not a keyed archive"},
        {"wrong magic", wrongMagic, KeyedUnarchiver::NotAnArchive, "not a keyed archive"},
        {"another archiver",
         PropertyList::serialize(QVariantMap{{"$archiver", "NSArchiver"},
                                             {"$version", 100000},
                                             {"$top", QVariantMap{{"root", uid(1)}}},
                                             {"$objects", QVariantList{"$null", "x"}}},
                                 PropertyListFormat::Binary),
         KeyedUnarchiver::NotAnArchive, "NSKeyedArchiver"},
        {"another version", handArchive({"$null", "x"}, 200000), KeyedUnarchiver::NotAnArchive,
         "100000"},
        {"UID past the end",
         handArchive({"$null",
                      QVariantMap{{"$class", uid(2)}, {"NS.objects", QVariantList{uid(99)}}},
                      classDict("NSArray")}),
         KeyedUnarchiver::BadReference, "object 99 of 3"},
        {"class UID past the end", handArchive({"$null", QVariantMap{{"$class", uid(7)}}}),
         KeyedUnarchiver::BadReference, "no class"},
        {"unknown class",
         handArchive({"$null", QVariantMap{{"$class", uid(2)}}, classDict("ImageDocument")}),
         KeyedUnarchiver::UnknownClass, "ImageDocument"},
        {"keys and objects of different counts",
         handArchive({"$null",
                      QVariantMap{{"$class", uid(3)},
                                  {"NS.keys", QVariantList{uid(2), uid(2)}},
                                  {"NS.objects", QVariantList{uid(2)}}},
                      "k", classDict("NSDictionary")}),
         KeyedUnarchiver::CountMismatch, "2 keys and 1 objects"},
        {"deep nest", nestedArrays(Limits::kMaxArchiveNesting + 2), KeyedUnarchiver::TooDeep,
         "nested more than 64 deep"},
        {"property list deeper than libplist can take", deepBinaryPropertyList(200000),
         KeyedUnarchiver::NotAnArchive, "nested more than 128 deep"},
        {"property list that contains itself",
         [] {
             QByteArray b = deepBinaryPropertyList(3);
             b[8 + 5 + 4] = 0; // the second array now refers to the first
             return b;
         }(),
         KeyedUnarchiver::NotAnArchive, "contains itself"},
        {"XML nested too deep",
         "<plist>" + QByteArray("<array>").repeated(5000) + QByteArray("</array>").repeated(5000) +
             "</plist>",
         KeyedUnarchiver::NotAnArchive, "nested more than 128 deep"},
        {"array that contains itself",
         handArchive({"$null",
                      QVariantMap{{"$class", uid(2)}, {"NS.objects", QVariantList{uid(1)}}},
                      classDict("NSArray")}),
         KeyedUnarchiver::BadReference, "still being read"},
        {"number where a colour space is",
         handArchive({"$null", QVariantMap{{"$class", uid(2)}, {"NSColorSpace", uid(3)}},
                      classDict("NSColor"), "one"}),
         KeyedUnarchiver::WrongKind, "NSColorSpace"},
        {"colour with too few components",
         handArchive({"$null",
                      QVariantMap{{"$class", uid(2)}, {"NSColorSpace", 1}, {"NSRGB", stringEntry}},
                      classDict("NSColor")}),
         KeyedUnarchiver::WrongKind, "too few components"},
        {"member that is not a reference",
         handArchive({"$null", QVariantMap{{"$class", uid(2)}, {"NS.objects", QVariantList{5}}},
                      classDict("NSArray")}),
         KeyedUnarchiver::WrongKind, "not a reference"},
        {"list as an object", handArchive({"$null", QVariantList{}}), KeyedUnarchiver::WrongKind,
         "wrong kind"},
        {"image larger than the limits",
         handArchive(
             {"$null",
              QVariantMap{{"$class", uid(2)}, {"NSTIFFRepresentation", pngClaiming(70000, 2)}},
              classDict("NSBitmapImageRep")}),
         KeyedUnarchiver::ImageTooLarge, "70000"},
        {"image with too many pixels",
         handArchive(
             {"$null",
              QVariantMap{{"$class", uid(2)}, {"NSTIFFRepresentation", pngClaiming(30000, 30000)}},
              classDict("NSBitmapImageRep")}),
         KeyedUnarchiver::ImageTooLarge, "30000"},
        {"styled text whose runs exceed its text",
         handArchive({"$null",
                      QVariantMap{{"$class", uid(2)},
                                  {"NSString", uid(3)},
                                  {"NSAttributes", uid(4)},
                                  {"NSAttributeInfo", QByteArray::fromHex("ffffffff0f00")}},
                      classDict("NSAttributedString"), "abc",
                      QVariantMap{{"$class", uid(5)}, {"NS.objects", QVariantList{}}},
                      classDict("NSArray")}),
         KeyedUnarchiver::CountMismatch, "longer than its text"},
        {"path cut short",
         handArchive({"$null",
                      QVariantMap{{"$class", uid(2)}, {"NSSegments", QByteArray(20, '\0')}},
                      classDict("NSBezierPath")}),
         KeyedUnarchiver::CountMismatch, "cut short"},
        {"colour space that is no colour space",
         handArchive({"$null",
                      QVariantMap{{"$class", uid(2)},
                                  {"NSComponents", QByteArray("1 0 0 1\0", 8)},
                                  {"NSCustomColorSpace", uid(3)}},
                      classDict("NSColor"), "sRGB"}),
         KeyedUnarchiver::WrongKind, "NSCustomColorSpace"},
        {"bitmap size that is no size",
         handArchive({"$null",
                      QVariantMap{{"$class", uid(2)},
                                  {"NSTIFFRepresentation", pngClaiming(2, 2)},
                                  {"NSSize", uid(3)}},
                      classDict("NSBitmapImageRep"), "wide"}),
         KeyedUnarchiver::WrongKind, "NSSize"},
        {"bitmap in a format archives do not hold",
         handArchive({"$null",
                      QVariantMap{{"$class", uid(2)}, {"NSTIFFRepresentation", bmpBytes()}},
                      classDict("NSBitmapImageRep")}),
         KeyedUnarchiver::WrongKind, "neither PNG nor TIFF"},
        {"UUID of the wrong length",
         handArchive({"$null",
                      QVariantMap{{"$class", uid(2)}, {"NS.uuidbytes", QByteArray(3, 'x')}},
                      classDict("NSUUID")}),
         KeyedUnarchiver::WrongKind, "16 bytes"},
    };
    auto options = ArchiveTest::valueOptions();
    options.allowedClasses.remove(QStringLiteral("ImageDocument"));
    for (const Case& c : cases) {
        Error error;
        EXPECT_FALSE(ArchiveTest::decode(c.data, options, &error)) << c.name;
        EXPECT_EQ(error.domain, KeyedUnarchiver::kErrorDomain) << c.name;
        EXPECT_EQ(error.code, c.code) << c.name << ": " << error.message.toStdString();
        EXPECT_TRUE(error.message.contains(QString::fromUtf8(c.message)))
            << c.name << ": " << error.message.toStdString();
    }
}

TEST(DamagedArchives, AClassOutsideTheCallersSetIsRefusedByName) {
    auto options = ArchiveTest::valueOptions();
    options.allowedClasses.remove(QStringLiteral("NSColor"));
    Error error;
    EXPECT_FALSE(ArchiveTest::decode(
        KeyedArchiver::archivedData(QVariant::fromValue(Color::white(1))), options, &error));
    EXPECT_EQ(error.code, KeyedUnarchiver::ClassNotAllowed);
    EXPECT_TRUE(error.message.contains("NSColor"));
}

TEST(DamagedArchives, WritingRefusesGraphsDeeperThanReadersAccept) {
    QVariant value = QVariantList{};
    for (int i = 0; i < Limits::kMaxArchiveNesting + 1; ++i)
        value = QVariantList{value};
    Error error;
    EXPECT_TRUE(KeyedArchiver::archivedData(value, &error).isEmpty());
    EXPECT_TRUE(error.message.contains("nested")) << error.message.toStdString();
}

// The committed fuzzing corpus and the inputs of past findings, replayed on every run.
TEST(DamagedArchives, FuzzCorpusReplaysWithoutCrashing) {
    int inputs = 0;
    for (const char* folder : {"corpus", "regressions"}) {
        QDirIterator it(QStringLiteral(VISTREL_ARCHIVE_FUZZ_DIR "/") + QLatin1String(folder),
                        QDir::Files);
        while (it.hasNext()) {
            const QByteArray data = TestSupport::readFile(it.next());
            SCOPED_TRACE(it.fileName().toStdString());
            archiveFuzzInput(reinterpret_cast<const std::uint8_t*>(data.constData()),
                             static_cast<std::size_t>(data.size()));
            ++inputs;
        }
    }
    EXPECT_GT(inputs, 10);
}
