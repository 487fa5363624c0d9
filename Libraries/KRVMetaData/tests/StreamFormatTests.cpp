// The stream format: identifiers, value encodings, the reader and what it does with damage.
#include "Libraries/KRVMetaData/MetaDataReader.h"
#include "Libraries/KRVMetaData/MetaDataWriter.h"
#include "Libraries/KRVMetaData/tests/MetaDataTestStreams.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <set>
#include <stdexcept>

using namespace MetaDataTest;

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Every allocation of the process passes here, so a test can see the largest one a read made.
extern "C" void* __libc_malloc(std::size_t size);
namespace {
// Constant-initialized, so it is ready for allocations made before other globals are constructed,
// and atomic because any thread may allocate.
std::atomic<std::size_t> largestAllocation{0};
}
// Defined in the test program, this takes the place of the C library's malloc and hands the work
// to glibc's own entry point, so free() still matches. Allocations through operator new are seen
// too, as its usual implementation calls malloc. Nothing in the body may allocate, or it would
// call itself without end. The sanitizers bring their own malloc, so the hook is left out of those
// builds.
extern "C" void* malloc(std::size_t size) {
    std::size_t seen = largestAllocation.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends once the stored maximum is large enough.
    // With size 300 and seen 100, another thread storing 500 first makes seen 500, and 500 stays.
    while (size > seen &&
           !largestAllocation.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
    return __libc_malloc(size);
}
constexpr bool kAllocationsHooked = true;
#else
namespace {
// Present without the hook too, so the tests compile unchanged, but no allocation updates it here.
std::atomic<std::size_t> largestAllocation{0};
}
constexpr bool kAllocationsHooked = false;
#endif

namespace {

// Reads all the bytes as one stream at offset 0 and returns what the observer received. The
// optional flag takes parseStream's result, which tells a refused stream from one without entries.
// A reader error passes through as an exception.
template <typename T>
std::vector<std::pair<double, T>> parse(const std::string& bytes, std::size_t stopAfter = SIZE_MAX,
                                        bool* accepted = nullptr) {
    MemoryInputStream in(bytes);
    Recorder<T> recorder;
    recorder.stopAfter = stopAfter;
    const bool read = MetaDataReader<T>().parseStream(&recorder, in, 0, bytes.size());
    if (accepted)
        *accepted = read;
    return recorder.entries;
}

template <typename T>
std::string writeStream(const uuid& id, const std::vector<std::pair<double, T>>& entries) {
    std::string bytes;
    StringOutputStream out(bytes);
    MetaDataStreamWriter<T> writer(out);
    // Writes the header, so it has to come before the first entry. With no entries the header is
    // the whole result.
    writer.init(id, currentVersionForUUID(id));
    for (const auto& [time, value] : entries)
        writer.write(time, value, true);
    return bytes;
}

CursorImage cursor(std::uint64_t id, const std::string& image, std::int32_t a = 1,
                   std::int32_t b = 2) {
    // No image means no data block, so a and b are dropped, just as in cursorEntry.
    if (image.empty())
        return CursorImage(id, 0, 0, 0, nullptr);
    // The image takes ownership of this buffer. It comes from malloc because cursor pixels are
    // released with free().
    auto* buffer = static_cast<std::uint8_t*>(std::malloc(image.size()));
    std::memcpy(buffer, image.data(), image.size());
    // The data size counts the two 32-bit values in front of the pixels, hence the extra 8.
    return CursorImage(id, static_cast<std::uint32_t>(image.size() + 8), a, b, buffer);
}

// How many entries a stream delivered before the reader's error, and the error.
template <typename T>
std::pair<std::size_t, std::string> parseUntilError(const std::string& bytes) {
    MemoryInputStream in(bytes);
    // Lives outside the try block, so the entries delivered before the throw can still be counted.
    Recorder<T> recorder;
    try {
        MetaDataReader<T>().parseStream(&recorder, in, 0, bytes.size());
    } catch (const std::runtime_error& error) {
        return {recorder.entries.size(), error.what()};
    }
    return {recorder.entries.size(), "no error"};
}

} // namespace

TEST(MetaDataStreams, IdentifiersPrintReadAndSortByTheirBytes) {
    std::ostringstream text;
    text << kScaleId;
    EXPECT_EQ(text.str(), "2b7b6afb-7a1f-11e2-83d0-0017f200be7f");

    uuid read;
    // Upper and lower case digits may be mixed on input, while printing gives lower case.
    std::istringstream in("2B7B6AFB-7a1f-11e2-83d0-0017f200be7f");
    ASSERT_TRUE(in >> read);
    EXPECT_EQ(read, kScaleId);
    // The separators are not checked, the digits are.
    std::istringstream other("2b7b6afbx7a1fx11e2x83d0x0017f200be7f");
    ASSERT_TRUE(other >> read);
    EXPECT_EQ(read, kScaleId);
    std::istringstream bad("2b7b6afb-7a1f-11e2-83d0-0017f200beZZ");
    // The bad digits sit in the last byte, so the whole identifier has to be checked before it is
    // accepted.
    EXPECT_FALSE(bad >> read);

    // These two differ only in their fourth byte, 0x00 against 0xef, which decides the order.
    EXPECT_LT(tableId(0x00), kUInt32Id);
    EXPECT_FALSE(kUInt32Id < tableId(0x00));
    std::set<uuid> ids;
    for (const KnownStream& row : knownStreams()) {
        // A set drops duplicates, so the size of 18 below also proves that no identifier is listed
        // twice.
        ids.insert(row.id);
        EXPECT_EQ(currentVersionForUUID(row.id), 1);
    }
    EXPECT_EQ(ids.size(), 18u);
    EXPECT_EQ(*ids.begin(), tableId(0x00));
    EXPECT_EQ(findKnownStream(kUnknownId), nullptr);
    EXPECT_EQ(findKnownStream(kScaleId)->kind, ValueKind::Double);
    // The kind a stream is read as and the kind it is cut as are separate properties, and here
    // they differ.
    EXPECT_EQ(findKnownStream(kScaleId)->cutAs, ValueKind::Int64);

    CapturedOutput output;
    // An unknown identifier gives -1 and a line on standard output, not on the error stream.
    EXPECT_EQ(currentVersionForUUID(kUnknownId), -1);
    EXPECT_EQ(output.out(), "MetaDataUUID::currentVersionForUUID - unsupported UUID = "
                            "2b7b6af4-7a1f-11e2-83d0-0017f200be7f\n");
}

TEST(MetaDataStreams, EntriesHaveTheSizesOfTheFormat) {
    // Each fixed size is the 8-byte time plus the value: 4 bytes for a 32-bit number, 64 for a
    // Quad. Zero stands for entries of varying length, which carry their own size.
    EXPECT_EQ(metaDataFixedEntrySize<std::uint32_t>(), 12u);
    EXPECT_EQ(metaDataFixedEntrySize<std::int64_t>(), 16u);
    EXPECT_EQ(metaDataFixedEntrySize<double>(), 16u);
    EXPECT_EQ(metaDataFixedEntrySize<Point>(), 16u);
    EXPECT_EQ(metaDataFixedEntrySize<KeyStroke>(), 16u);
    EXPECT_EQ(metaDataFixedEntrySize<Rect>(), 24u);
    EXPECT_EQ(metaDataFixedEntrySize<Quad>(), 72u);
    EXPECT_EQ(metaDataFixedEntrySize<std::string>(), 0u);
    EXPECT_EQ(metaDataFixedEntrySize<StringList>(), 0u);
    EXPECT_EQ(metaDataFixedEntrySize<CursorImage>(), 0u);

    // No entries leaves the bare 24 bytes, and five give 24 + 60 = 84.
    for (std::size_t n : {0u, 1u, 5u}) {
        std::vector<std::pair<double, std::uint32_t>> entries;
        for (std::size_t i = 0; i < n; ++i)
            entries.emplace_back(double(i), std::uint32_t(i * 3));
        const std::string bytes = writeStream(kUInt32Id, entries);
        EXPECT_EQ(bytes.size(), 24 + 12 * n);
        // Bytes 16 to 23 hold the version, then the entry size.
        EXPECT_EQ(bytes.substr(16, 8), le32(1) + le32(12));
        EXPECT_EQ(bytes.substr(0, 16),
                  std::string(reinterpret_cast<const char*>(kUInt32Id.bytes.data()), 16));
    }
    // Little-endian, exactly as the recorder lays it out.
    EXPECT_EQ(writeStream<std::uint32_t>(kUInt32Id, {{1.5, 0x01020304}}).substr(24),
              u32Entry(1.5, 0x01020304));
    // A size of 8 covers the time alone.
    EXPECT_EQ(writeStream<std::string>(kStringId, {{2, ""}}).substr(24), le32(8) + f64(2));
    // The size of 4 covers just the count. The time 3 appears nowhere in the bytes.
    EXPECT_EQ(writeStream<StringList>(kListId, {{3, {}}}).substr(24), le32(4) + le32(0));
    EXPECT_EQ(writeStream<StringList>(kListId, {{3, {"ab", "c"}}}).substr(24),
              listEntry(3, {"ab", "c"}));
    // Without an image an entry is 24 bytes: size field 4, time 8, id 8 and dataSize 4.
    EXPECT_EQ(writeStream<CursorImage>(kCursorId, {{1, cursor(5, "")}}).size(), 24u + 24u);
    const std::string image(92, 'p');
    const std::string withImage =
        writeStream<CursorImage>(kCursorId, {{1, cursor(5, image, 7, 9)}});
    EXPECT_EQ(withImage.size(), 24u + 124u);
    EXPECT_EQ(withImage.substr(24), cursorEntry(1, 5, image, 7, 9));
    // The entry's size field leaves out its own four bytes, hence 120 in an entry of 124.
    EXPECT_EQ(withImage.substr(24, 4), le32(120));
}

TEST(MetaDataStreams, EveryValueTypeReadsBackAsWritten) {
    const Quad quad({1.5, 2.5}, {3, 4}, {-5, 6}, {7, 8.25});
    // The extra parentheses keep the macro from splitting its arguments at the commas inside angle
    // brackets and braces.
    EXPECT_EQ(
        (parse<std::uint32_t>(writeStream<std::uint32_t>(kUInt32Id, {{0, 7}, {1, 0xffffffffu}}))),
        (std::vector<std::pair<double, std::uint32_t>>{{0, 7}, {1, 0xffffffffu}}));
    // Negative values must survive being stored as unsigned bits.
    EXPECT_EQ((parse<std::int64_t>(writeStream<std::int64_t>(kInt64Id, {{2, -9}}))),
              (std::vector<std::pair<double, std::int64_t>>{{2, -9}}));
    EXPECT_EQ((parse<double>(writeStream<double>(kDoubleId, {{0.5, 2.0}}))),
              (std::vector<std::pair<double, double>>{{0.5, 2.0}}));
    EXPECT_EQ((parse<Point>(writeStream<Point>(kPointId, {{1, Point(-3, 4)}}))),
              (std::vector<std::pair<double, Point>>{{1, Point(-3, 4)}}));
    EXPECT_EQ((parse<KeyStroke>(writeStream<KeyStroke>(kKeyStrokeId, {{1, KeyStroke(36, 0x100)}}))),
              (std::vector<std::pair<double, KeyStroke>>{{1, KeyStroke(36, 0x100)}}));
    EXPECT_EQ((parse<Rect>(writeStream<Rect>(kRectId, {{1, Rect(1, -2, 3, 4)}}))),
              (std::vector<std::pair<double, Rect>>{{1, Rect(1, -2, 3, 4)}}));
    EXPECT_EQ((parse<Quad>(writeStream<Quad>(kQuadId, {{1, quad}}))),
              (std::vector<std::pair<double, Quad>>{{1, quad}}));
    EXPECT_EQ((parse<std::string>(writeStream<std::string>(kStringId, {{1, "title"}, {2, ""}}))),
              (std::vector<std::pair<double, std::string>>{{1, "title"}, {2, ""}}));
    // The empty list written at time 5 comes back at time 0, because a list's time is stored only
    // with its items.
    EXPECT_EQ((parse<StringList>(writeStream<StringList>(kListId, {{4, {"a", "bc"}}, {5, {}}}))),
              (std::vector<std::pair<double, StringList>>{{4, {"a", "bc"}}, {0, {}}}));
    const auto cursors = parse<CursorImage>(
        writeStream<CursorImage>(kCursorId, {{1, cursor(3, "xyz")}, {2, cursor(4, "")}}));
    ASSERT_EQ(cursors.size(), 2u);
    EXPECT_EQ(cursors[0].second, cursor(3, "xyz"));
    // Same id and size with one pixel byte changed: equality has to look at the image contents.
    EXPECT_NE(cursors[0].second, cursor(3, "xyw"));
    EXPECT_EQ(cursors[1].second, cursor(4, ""));
    // Without a data block the pair of values is not compared.
    EXPECT_EQ(CursorImage(4, 0, 1, 2, nullptr), CursorImage(4, 0, 8, 9, nullptr));
    // NaN is never equal, not even to itself.
    const Quad nan({std::nan(""), 0}, {}, {}, {});
    // One NaN coordinate is enough to make the whole Quad unequal to itself.
    EXPECT_NE(nan, nan);

    std::ostringstream text;
    text << Point(1, -2) << Rect(1, 2, 3, 4) << KeyStroke(5, 6)
         << Quad({1, 2}, {3, 4}, {5, 6}, {7, 8});
    EXPECT_EQ(text.str(), "(1,-2)(1,2,3,4)(5,6)((1,2) (3,4) (5,6) (7,8))");
}

TEST(MetaDataStreams, CursorImagesOwnTheirPixels) {
    CursorImage a = cursor(1, "abcd");
    CursorImage b(a);
    // A copy gets its own buffer, otherwise both objects would free the same one.
    EXPECT_NE(a.imageData, b.imageData);
    EXPECT_EQ(a, b);
    CursorImage c;
    c = a;
    // Self-assignment must not release the buffer before copying from it.
    c = c;
    EXPECT_EQ(c, a);
    // The move takes the buffer over and leaves the source with null, so it is freed once.
    CursorImage moved(std::move(c));
    EXPECT_EQ(c.imageData, nullptr);
    EXPECT_EQ(moved, a);
    // Saved first because freeImageData(false) forgets the buffer without freeing it. Ownership
    // passes to the caller, who frees it below.
    std::uint8_t* kept = moved.imageData;
    moved.freeImageData(false);
    EXPECT_EQ(moved.imageData, nullptr);
    std::free(kept);
    // The pixels start after the two 32-bit values of the data block.
    EXPECT_EQ(CursorImage::imageOffset(), 8u);
}

TEST(MetaDataStreams, ReaderDeliversEntriesInStoredOrder) {
    // Out of order and with repeated times, exactly as stored.
    EXPECT_EQ((parse<std::uint32_t>(uint32Stream({{2, 1}, {1, 2}, {1, 3}}))),
              (std::vector<std::pair<double, std::uint32_t>>{{2, 1}, {1, 2}, {1, 3}}));
    // A stream with a header and no entries is valid and simply delivers nothing.
    EXPECT_TRUE(parse<std::uint32_t>(header(kUInt32Id, 1, 12)).empty());
    // An observer that says stop gets nothing more.
    EXPECT_EQ(parse<std::uint32_t>(uint32Stream({{0, 1}, {1, 2}}), 1).size(), 1u);
    // A stored dataSize of 1 to 8 holds no block; the next entry follows its dataSize field.
    for (std::uint32_t dataSize = 1; dataSize <= 8; ++dataSize) {
        // The entry size here promises more than is stored: with a dataSize of 8 it says 28, yet
        // only 20 bytes follow it. A reader that moved on by either stored size would land inside
        // the next entry.
        const std::string odd = le32(dataSize + 20) + f64(1) + le64(77) + le32(dataSize);
        const auto entries = parse<CursorImage>(header(kCursorId) + odd + cursorEntry(2, 78, ""));
        // An assertion, since the lines below index both entries.
        ASSERT_EQ(entries.size(), 2u) << dataSize;
        EXPECT_EQ(entries[0].second.dataSize, 0u);
        EXPECT_EQ(entries[0].second.id, 77u);
        EXPECT_EQ(entries[1].second.id, 78u);
    }
}

TEST(MetaDataStreams, UnknownIdentifiersAndVersionsDeliverNothing) {
    const std::string versionLine =
        "MetaDataReader<T>::parseFile - Version is larger than what we can handle\n";
    // Only version 1 is accepted. Lower and negative versions get the same message as a higher
    // one.
    for (std::int32_t version : {0, 2, -1}) {
        CapturedOutput output;
        // Starts as true, so the false checked below must come from the reader.
        bool accepted = true;
        EXPECT_TRUE(parse<std::uint32_t>(header(kUInt32Id, version, 12) + u32Entry(0, 1), SIZE_MAX,
                                         &accepted)
                        .empty());
        EXPECT_FALSE(accepted);
        EXPECT_EQ(output.out(), versionLine) << version;
    }
    CapturedOutput output;
    EXPECT_TRUE(parse<std::uint32_t>(header(kUnknownId, 1, 12) + u32Entry(0, 1)).empty());
    // Two lines: the lookup reports the unknown identifier and returns -1, and the version check
    // then refuses the stream.
    EXPECT_EQ(output.out(), "MetaDataUUID::currentVersionForUUID - unsupported UUID = "
                            "2b7b6af4-7a1f-11e2-83d0-0017f200be7f\n" +
                                versionLine);
}

// Damaged entries: each is refused as a whole, after the entries before it were delivered,
// and nothing larger than the input is ever allocated for it.
TEST(MetaDataStreams, DamagedEntriesAreRefusedWithoutLargeAllocations) {
    // The type number picks the reader at run time, and the count says how many sound entries come
    // before the damage.
    struct Case {
        const char* name;
        std::string stream;
        std::size_t deliveredBefore;
        int type; // 0 uint32, 1 string, 2 list, 3 cursor
    };
    const std::string good = u32Entry(0, 1);
    // A string size of 7 cannot even cover the 8-byte time, and subtracting 8 from it unsigned
    // would wrap. In the list cases a size of 8 leaves 4 bytes after the count, while the smallest
    // item needs 12 and "long item" needs 21. Sizes such as 0xfffffff0 claim almost 4 GiB from a
    // few bytes of input, so they must be checked against what remains before a buffer is made.
    const std::vector<Case> cases = {
        {"fixed entry cut short in its time", uint32Stream({{0, 1}}) + f64(1).substr(0, 5), 1, 0},
        {"fixed entry cut short in its value", uint32Stream({{0, 1}}) + f64(1) + "\x01\x02", 1, 0},
        {"string size below 8", header(kStringId) + stringEntry(0, "ok") + le32(7) + f64(1), 1, 1},
        {"string size past the end", header(kStringId) + le32(0xfffffff0u) + f64(1) + "abc", 0, 1},
        {"list count that cannot fit", header(kListId) + le32(8) + le32(0x7fffffffu) + le32(0), 0,
         2},
        {"list item past its entry",
         header(kListId) + le32(8) + le32(1) + stringEntry(0, "long item"), 0, 2},
        {"list size past the end", header(kListId) + le32(0xffffff00u) + le32(1), 0, 2},
        {"cursor dataSize past the end",
         header(kCursorId) + cursorEntry(0, 1, "") + le32(40) + f64(1) + le64(2) +
             le32(0xfffffff0u) + le64(0),
         1, 3},
        {"cursor size field cut short", header(kCursorId) + cursorEntry(0, 1, "") + "\x01\x02", 1,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset after the case's own strings were built, so that just the parse and its checks are
        // measured.
        largestAllocation = 0;
        std::pair<std::size_t, std::string> outcome;
        // The value type is a template argument fixed at compile time, so each type number needs
        // its own call.
        switch (c.type) {
        case 0:
            outcome = parseUntilError<std::uint32_t>(c.stream);
            break;
        case 1:
            outcome = parseUntilError<std::string>(c.stream);
            break;
        case 2:
            outcome = parseUntilError<StringList>(c.stream);
            break;
        default:
            outcome = parseUntilError<CursorImage>(c.stream);
            break;
        }
        const auto [delivered, error] = outcome;
        // Every kind of damage ends in the same error text.
        EXPECT_EQ(error, "invalid meta data entry");
        EXPECT_EQ(delivered, c.deliveredBefore);
        // Without the hook the maximum stays 0 and the comparison would prove nothing.
        if (kAllocationsHooked) {
            // One MiB is far more than these short inputs need and far less than the sizes they
            // claim.
            EXPECT_LT(largestAllocation.load(), std::size_t(1) << 20);
        }
    }
}

// A stream inside a larger input ends where its size says, not where the input does.
TEST(MetaDataStreams, EntriesAreBoundedByTheStreamNotTheFile) {
    const std::string stream = uint32Stream({{0, 1}, {1, 2}});
    // The entry after the stream is well formed, so a reader that ran to the end of the input
    // would deliver three entries. The prefix makes the stream start at offset 6.
    const std::string file = "prefix" + stream + u32Entry(2, 3);
    MemoryInputStream in(file);
    Recorder<std::uint32_t> recorder;
    EXPECT_TRUE(MetaDataReader<std::uint32_t>().parseStream(&recorder, in, 6, stream.size()));
    EXPECT_EQ(recorder.entries.size(), 2u);
    // An entry straddling the stream's end is damage, not a value to read from what follows.
    Recorder<std::uint32_t> straddling;
    // 44 bytes leave 20 after the header: one entry of 12 and 8 bytes of the next. That entry's
    // value does exist in the input, just past the limit. The same input can be used again because
    // the offset is passed in with each call.
    EXPECT_THROW(MetaDataReader<std::uint32_t>().parseStream(&straddling, in, 6, stream.size() - 4),
                 std::runtime_error);
    // The complete entry was delivered before the error was thrown.
    EXPECT_EQ(straddling.entries.size(), 1u);
}
