#include "ArchiveTestSupport.h"

#include "Platform/Archive/fuzz/ArchiveFuzzInput.h"
#include "Platform/Core/Limits.h"
#include "Platform/Graphics/AttributedString.h"
#include "Platform/Graphics/Bitmap.h"
#include "Platform/Graphics/Color.h"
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
    QVector<quint32> offsets;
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
    const auto table = static_cast<quint64>(out.size());
    for (quint32 offset : offsets) {
        char b[4];
        qToBigEndian(offset, b);
        out.append(b, 4);
    }
    char trailer[32] = {};
    trailer[6] = 4;
    trailer[7] = 4;
    qToBigEndian(static_cast<quint64>(depth), trailer + 8);
    qToBigEndian(table, trailer + 24);
    out.append(trailer, 32);
    return out;
}

} // namespace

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
