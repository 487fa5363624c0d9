/*
 * Tests the CRC, the chunk walk and the gamma repair on small PNG images that helpers assemble in
 * memory. The helpers build single chunks with matching CRCs and join them into a file with an
 * optional gamma chunk. Results are read back through the same walk that the repair uses, so a
 * chunk with a bad CRC would show up as missing. The file tests work in a temporary folder and
 * cover a failed rename, a missing file and paths that must be refused.
 */
#include "Libraries/PNGFix/PNGChunk.h"
#include "Libraries/PNGFix/PNGCrc.h"
#include "Libraries/PNGFix/PNGGammaChunk.h"
#include "Libraries/PNGFix/PNGGammaRepair.h"
#include <QDir>
#include <QFileInfo>

#include "Platform/Core/FileFaults.h"
#include "Platform/Core/Limits.h"
#include "TestSupport/OddFiles.h"
#include "TestSupport/TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

namespace {

void appendBigEndian(QByteArray& out, quint32 value) {
    out.append(char(value >> 24));
    out.append(char(value >> 16));
    out.append(char(value >> 8));
    out.append(char(value));
}

QByteArray chunk(const char* type, const QByteArray& body) {
    QByteArray out;
    appendBigEndian(out, quint32(body.size()));
    // Type and body are joined first because the CRC runs over both, while the length in front
    // stays out of it. The length counts the body alone.
    const QByteArray typeAndBody = QByteArray(type, 4) + body;
    out += typeAndBody;
    appendBigEndian(out, PNGCrc::crc(reinterpret_cast<const std::uint8_t*>(typeAndBody.data()),
                                     std::size_t(typeAndBody.size())));
    return out;
}

QByteArray gammaBody(quint32 raw) {
    QByteArray body;
    appendBigEndian(body, raw);
    return body;
}

// A 2 × 2 opaque RGB image, written chunk by chunk.
QByteArray header() {
    // The body comes to 13 bytes: two 4-byte dimensions and five single bytes.
    QByteArray ihdr;
    appendBigEndian(ihdr, 2);
    appendBigEndian(ihdr, 2);
    ihdr.append(char(8)); // bit depth
    ihdr.append(char(2)); // colour type RGB
    ihdr.append(char(0));
    ihdr.append(char(0));
    ihdr.append(char(0));
    return chunk("IHDR", ihdr);
}

QByteArray imageData() {
    QByteArray rows;
    for (int y = 0; y < 2; ++y) {
        rows.append(char(0)); // no filter
        // A red and a green pixel. The explicit 6 is needed because the bytes contain zeros, at
        // which a plain C string would end.
        rows.append(QByteArray("\xff\x00\x00\x00\xff\x00", 6));
    }
    // qCompress puts the length in front of the zlib stream.
    return chunk("IDAT", qCompress(rows).mid(4));
}

// `before` lands between the header chunk and the gamma chunk, so a test can place damage that the
// walk meets ahead of the gamma.
QByteArray png(std::optional<quint32> gamma, const QByteArray& before = {}) {
    QByteArray out = PNGChunk::pngFileSignature() + header() + before;
    if (gamma)
        out += chunk("gAMA", gammaBody(*gamma));
    return out + imageData() + chunk("IEND", {});
}

std::optional<quint32> storedGamma(QByteArray& data) {
    for (const auto& c : PNGChunk::chunksInPNGData(data))
        if (auto* g = dynamic_cast<PNGGammaChunk*>(c.get()))
            return g->rawGammaValue();
    return std::nullopt;
}

} // namespace

TEST(PNGCrc, MatchesTheCheckValues) {
    const QByteArray check("123456789");
    // 0xCBF43926 is the well-known CRC-32 check value for these nine digits.
    EXPECT_EQ(PNGCrc::crc(reinterpret_cast<const std::uint8_t*>(check.data()), 9), 0xCBF43926u);
    const QByteArray iend = chunk("IEND", {});
    // An empty chunk is 12 bytes: a zero length, the type and a CRC over the type alone.
    EXPECT_EQ(iend.toHex(), QByteArray("0000000049454e44ae426082"));
}

TEST(PNGChunk, WalksTheChunksAndKnowsTheirFields) {
    QByteArray data = png(45455);
    const auto chunks = PNGChunk::chunksInPNGData(data);
    ASSERT_EQ(chunks.size(), 4u);
    QStringList types;
    for (const auto& c : chunks)
        types << c->chunkTypeStr();
    EXPECT_EQ(types, QStringList({"IHDR", "gAMA", "IDAT", "IEND"}));
    EXPECT_EQ(chunks[0]->dataLength(), 13u);
    // 13 data bytes plus 12 for length, type and CRC.
    EXPECT_EQ(chunks[0]->size(), 25u);
    EXPECT_EQ(chunks[0]->chunkType(), 0x49484452u);
    // The first chunk lies right behind the 8-byte signature in the caller's own array, which
    // shows that the walk made no copy of its own.
    EXPECT_EQ(chunks[0]->bytePtr(), reinterpret_cast<std::uint8_t*>(data.data()) + 8);
    EXPECT_TRUE(chunks[0]->crcIsValid());
    EXPECT_EQ(chunks[3]->data(), nullptr);
    EXPECT_NE(dynamic_cast<PNGGammaChunk*>(chunks[1].get()), nullptr);
    EXPECT_EQ(dynamic_cast<PNGGammaChunk*>(chunks[0].get()), nullptr);
    EXPECT_TRUE(chunks[1]->description().startsWith("<PNGGammaChunk: 0x"));
    EXPECT_TRUE(chunks[1]->description().endsWith(", type: gAMA, dataLength: 4>"));
    EXPECT_EQ(PNGChunk::initWithPNGChunkHeaderPtr(nullptr, 100), nullptr);
}

TEST(PNGGammaRepair, AppliesTheGammaRule) {
    struct Case {
        quint32 stored;
        int result;
        quint32 after;
    };
    const Case cases[] = {
        {45455, 0, 45455},  // a sound gamma
        {220000, 2, 45454}, // 1 / 2.2 is 0.454545…: truncated, not rounded
        {100000, 0, 100000}, {100001, 2, 99999}, {0, 0, 0},
    };
    // 100000 is exactly 1.0 and not above it, so it stays. 100001 gives a reciprocal of about
    // 99999.00001, cut to 99999. A stored 0 also fails the test for above 1.0 and is never divided
    // by.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        QByteArray data = png(c.stored);
        EXPECT_EQ(validatePNGGammaChunk(data), c.result);
        EXPECT_EQ(storedGamma(data), c.after);
        for (const auto& chunk : PNGChunk::chunksInPNGData(data))
            EXPECT_TRUE(chunk->crcIsValid()) << chunk->chunkTypeStr().toStdString();
        // The walk stops at a bad CRC, so a gamma chunk with a stale one would leave a single
        // chunk here instead of four.
        EXPECT_EQ(PNGChunk::chunksInPNGData(data).size(), 4u);
        QImage decoded;
        EXPECT_TRUE(decoded.loadFromData(data, "PNG"));
        EXPECT_EQ(decoded.size(), QSize(2, 2));
    }
}

TEST(PNGGammaRepair, SecondRunFindsNothing) {
    QByteArray data = png(220000);
    EXPECT_EQ(validatePNGGammaChunk(data), 2);
    // Shares the bytes until the next walk detaches `data`, so it keeps the result of the first
    // run for the comparison.
    const QByteArray repaired = data;
    // The first run stored 45454, a gamma below 1.0, which the rule leaves alone.
    EXPECT_EQ(validatePNGGammaChunk(data), 0);
    EXPECT_EQ(data, repaired);
}

TEST(PNGGammaRepair, DamagedOrForeignDataIsLeftAlone) {
    // Not PNG at all.
    QByteArray notPng = png(220000);
    notPng[1] = 'Q';
    QByteArray untouched = notPng;
    EXPECT_EQ(validatePNGGammaChunk(notPng), 0);
    EXPECT_EQ(notPng, untouched);
    EXPECT_TRUE(PNGChunk::chunksInPNGData(notPng).empty());

    // A damaged chunk before the gamma chunk ends the walk there.
    QByteArray damagedText = chunk("tEXt", "Comment\0hello");
    // Flipping one bit in the last CRC byte makes the stored CRC disagree with intact contents.
    damagedText[damagedText.size() - 1] = char(damagedText.back() ^ 0x01);
    QByteArray damaged = png(220000, damagedText);
    untouched = damaged;
    EXPECT_EQ(PNGChunk::chunksInPNGData(damaged).size(), 1u);
    // The result is 0 and not 1: the damaged chunk never gets into the list, so nothing validates
    // it, and the gamma chunk behind it is not reached.
    EXPECT_EQ(validatePNGGammaChunk(damaged), 0);
    EXPECT_EQ(damaged, untouched);

    // No gamma chunk.
    QByteArray noGamma = png(std::nullopt);
    EXPECT_EQ(validatePNGGammaChunk(noGamma), 0);

    // A length that points past the end: the list stops before it. The buffer is cut right
    // after the bad length, so a read past it would leave the array.
    QByteArray pastEnd = PNGChunk::pngFileSignature() + header();
    appendBigEndian(pastEnd, 0xfffffff0u);
    pastEnd += "gAMA";
    QByteArray exact(pastEnd.constData(), pastEnd.size()); // no spare capacity
    // The one chunk is the header. Only 8 bytes follow it, fewer than the 12 that the smallest
    // chunk takes.
    EXPECT_EQ(PNGChunk::chunksInPNGData(exact).size(), 1u);
    EXPECT_EQ(validatePNGGammaChunk(exact), 0);

    // Shorter than a signature, and a signature alone.
    QByteArray tiny("\x89PNG", 4);
    EXPECT_EQ(validatePNGGammaChunk(tiny), 0);
    QByteArray signatureOnly = PNGChunk::pngFileSignature();
    EXPECT_EQ(validatePNGGammaChunk(signatureOnly), 0);

    // A gamma chunk without room for its value has nothing to repair and is not written.
    QByteArray empty =
        PNGChunk::pngFileSignature() + header() + chunk("gAMA", {}) + chunk("IEND", {});
    untouched = empty;
    EXPECT_EQ(validatePNGGammaChunk(empty), 0);
    EXPECT_EQ(empty, untouched);
}

TEST(PNGGammaRepair, RepairOnlyTouchesTheCallersBytes) {
    const QByteArray original = png(220000);
    QByteArray shared = original; // implicitly shared until written
    EXPECT_EQ(validatePNGGammaChunk(shared), 2);
    EXPECT_EQ(storedGamma(shared), 45454u);
    // The walk needs a non-const array, so the constant original is checked through a copy that
    // shares its bytes.
    QByteArray copy = original;
    EXPECT_EQ(storedGamma(copy), 220000u);
}

TEST(PNGGammaRepair, RepairsFilesInOneStep) {
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file("background.png");
    TestSupport::writeFile(path, png(220000));
    {
        // The fault is confined to this block, because the repair after it must succeed on the
        // same path.
        Platform::ScopedFileFaults faults;
        Platform::FileFaults::inject(Platform::FileOperation::Rename, ENOSPC);
        Platform::Error error;
        EXPECT_EQ(repairPNGGammaInFile(path, &error), -1);
        EXPECT_FALSE(error.isNull());
        EXPECT_EQ(TestSupport::readFile(path), png(220000));
        // A single entry shows that the failed replacement left no temporary file beside the old
        // one.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"background.png"});
    }
    EXPECT_EQ(repairPNGGammaInFile(path), 2);
    QByteArray written = TestSupport::readFile(path);
    EXPECT_EQ(storedGamma(written), 45454u);
    // The file now holds the corrected value, so another repair has nothing to change.
    EXPECT_EQ(repairPNGGammaInFile(path), 0);

    Platform::Error missing;
    EXPECT_EQ(repairPNGGammaInFile(folder.file("absent.png"), &missing), -1);
    EXPECT_FALSE(missing.isNull());
}

// A FIFO, a device, a file past the picture bound or a folder under a PNG's name is refused
// unread and left as it is.
TEST(PNGGammaRepair, WhatIsNoRegularFileIsRefusedUnread) {
    TestSupport::TemporaryFolder folder;
    // One byte past the limit is the smallest size that must be refused.
    TestSupport::OddFiles odd(folder.path(), QStringLiteral("background.png"),
                              Platform::Limits::kMaxImageFileBytes + 1);
    for (const auto& file : odd.files()) {
        SCOPED_TRACE(file.kind);
        Platform::Error error;
        EXPECT_EQ(repairPNGGammaInFile(file.path, &error), -1);
        EXPECT_FALSE(error.isNull());
    }
    // Opening a FIFO for reading normally blocks until a writer appears, so a repair that merely
    // opened the path could hang.
    EXPECT_FALSE(odd.fifoWasReleased()) << "the repair waited in the FIFO";
    EXPECT_EQ(QFileInfo(odd.files()[2].path).size(), Platform::Limits::kMaxImageFileBytes + 1);
}
