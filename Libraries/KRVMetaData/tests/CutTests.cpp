// Cutting time ranges out of the streams of a recording.
#include "Libraries/KRVMetaData/MetaDataEditor.h"
#include "Libraries/KRVMetaData/tests/MetaDataTestStreams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace MetaDataTest;

namespace {

using Entries = std::vector<std::pair<double, std::uint32_t>>;

// Entries are written in the order given, unsorted and with NaN times included, so a case can
// start from a stream that is out of order. Each takes 12 bytes: an 8-byte time and a 4-byte
// value.
std::string uint32StreamOf(const Entries& entries) {
    std::string bytes = header(kUInt32Id, 1, 12);
    for (const auto& [time, value] : entries)
        bytes += u32Entry(time, value);
    return bytes;
}

// Decodes with the library's own reader, from offset 0 to the end, so results compare as times and
// values instead of bytes.
Entries entriesOf(const std::string& bytes) {
    MemoryInputStream in(bytes);
    Recorder<std::uint32_t> recorder;
    MetaDataReader<std::uint32_t>().parseStream(&recorder, in, 0, bytes.size());
    return recorder.entries;
}

// Each inner vector is one applyCuts call. An empty one is still a call: it cuts nothing but
// rewrites the stream in time order.
Entries cutEntries(const Entries& entries, const std::vector<std::vector<Cut>>& calls) {
    MetaDataMap map{{kUInt32Id, uint32StreamOf(entries)}};
    for (const std::vector<Cut>& cuts : calls)
        MetaDataEditor(&map).applyCuts(cuts);
    return entriesOf(map.at(kUInt32Id));
}

} // namespace

// A cut is a start and a duration: {1, 2} takes out the time from 1 to 3, and later entries move
// back by 2.
TEST(MetaDataCut, CutsMoveEntriesAsTheTimelineDoes) {
    struct Case {
        const char* name;
        Entries entries;
        std::vector<std::vector<Cut>> calls;
        Entries expected;
    };
    // With the cut {1, 2}, the entries at 1, 2 and 3 all come to lie at 1. Only the last of them,
    // value 13, is kept; 14 moves from 4 to 2.
    const Entries five = {{0, 10}, {1, 11}, {2, 12}, {3, 13}, {4, 14}};
    // The cut {1, 1} gives times 0, 1, 2.5 and 4. The cut {1, 2} then covers 1 to 3 on that
    // shortened timeline: 12 replaces 11 at 1, and 13 moves to 2. Counted on the original
    // timeline, the second cut would give other times.
    const Entries four = {{0, 10}, {1.5, 11}, {3.5, 12}, {5, 13}};
    const std::vector<Case> cases = {
        // Inside the cut: one entry at its start; the entry at its end lands there last.
        {"entries 0 to 4, cut (1, 2)", five, {{{1, 2}}}, {{0, 10}, {1, 13}, {2, 14}}},
        {"an entry exactly at the start stays",
         {{0, 10}, {1, 11}, {5, 12}},
         {{{1, 2}}},
         {{0, 10}, {1, 11}, {3, 12}}},
        {"nothing inside: nothing at the start",
         {{0, 10}, {5, 11}},
         {{{1, 2}}},
         {{0, 10}, {3, 11}}},
        {"past the last entry",
         {{0, 10}, {1, 11}, {2, 12}},
         {{{1.5, 10}}},
         {{0, 10}, {1, 11}, {1.5, 12}}},
        {"length 0 moves nothing", five, {{{2, 0}}}, five},
        {"two cuts in one call", four, {{{1, 1}, {1, 2}}}, {{0, 10}, {1, 12}, {2, 13}}},
        {"two cuts in two calls", four, {{{1, 1}}, {{1, 2}}}, {{0, 10}, {1, 12}, {2, 13}}},
        {"no cuts orders by time", {{2, 10}, {1, 11}}, {{}}, {{1, 11}, {2, 10}}},
        // Events that share a time are all kept, in stored order.
        {"same times are all kept",
         {{1, 10}, {1, 11}, {3, 12}, {3, 13}},
         {{}, {{2, 0.5}}},
         {{1, 10}, {1, 11}, {2.5, 12}, {2.5, 13}}},
        {"not-a-number times are dropped",
         {{0, 10}, {std::nan(""), 11}, {4, 12}},
         {{{1, 1}}},
         {{0, 10}, {3, 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Times are compared exactly. The cases use numbers such as 1.5 and 2.5, which binary
        // floating point holds without rounding.
        EXPECT_EQ(cutEntries(c.entries, c.calls), c.expected);
    }
}

// The cut {1, 2} runs on four streams at once, three of them with entries of varying length.
// Entries at 4 and 5 move to 2 and 3.
TEST(MetaDataCut, EveryKnownTypeIsCutAndTheScaleKeepsItsBits) {
    // A scale value with a bit pattern a round trip through arithmetic would not keep.
    const double odd = std::nextafter(1.5, 2.0);
    const std::string scale = header(kScaleId, 1, 16) + f64Entry(0, 2.0) + f64Entry(3, odd);
    const std::string cursors =
        header(kCursorId) + cursorEntry(0, 1, "abc") + cursorEntry(5, 2, std::string(100, 'c'));
    const std::string lists =
        header(kListId) + listEntry(0, {"a"}) + listEntry(4, {"b", "c"}) + listEntry(9, {});
    const std::string strings = header(kStringId) + stringEntry(0, "x") + stringEntry(4, "y");
    MetaDataMap map{
        {kScaleId, scale}, {kCursorId, cursors}, {kListId, lists}, {kStringId, strings}};
    MetaDataEditor(&map).applyCut({1, 2});
    // The scale entry at 3 lies exactly at the cut's end and lands at 1. Comparing whole streams
    // as bytes also shows that the value kept each bit.
    EXPECT_EQ(map.at(kScaleId), header(kScaleId, 1, 16) + f64Entry(0, 2.0) + f64Entry(1, odd));
    EXPECT_EQ(map.at(kCursorId), header(kCursorId) + cursorEntry(0, 1, "abc") +
                                     cursorEntry(3, 2, std::string(100, 'c')));
    // The empty list carries no time: it is read at 0 and sorts after the entry stored there.
    EXPECT_EQ(map.at(kListId),
              header(kListId) + listEntry(0, {"a"}) + listEntry(0, {}) + listEntry(2, {"b", "c"}));
    EXPECT_EQ(map.at(kStringId), header(kStringId) + stringEntry(0, "x") + stringEntry(2, "y"));
}

// A stream that cannot be handled is passed over with a message on standard output, and the others
// are still cut: the scale entry moves from 5 to 3.
TEST(MetaDataCut, StreamsItCannotReadKeepTheirBytes) {
    const std::string unknown = header(kUnknownId) + "whatever";
    // Same identifier and entry size as a normal uint32 stream; the header's format number 2 alone
    // makes it unreadable.
    const std::string version2 = header(kUInt32Id, 2, 12) + u32Entry(0, 1) + u32Entry(5, 2);
    const std::string scale = header(kScaleId, 1, 16) + f64Entry(5, 2.0);
    MetaDataMap map{{kUnknownId, unknown}, {kUInt32Id, version2}, {kScaleId, scale}};
    CapturedOutput output;
    MetaDataEditor(&map).applyCut({1, 2});
    EXPECT_EQ(map.at(kUnknownId), unknown);
    EXPECT_EQ(map.at(kUInt32Id), version2);
    EXPECT_EQ(map.at(kScaleId), header(kScaleId, 1, 16) + f64Entry(3, 2.0));
    EXPECT_EQ(output.out(),
              "MetaDataReader<T>::parseFile - Version is larger than what we can handle\n"
              "MetaDataCutter::ApplyCut- unsupported UUID: 2b7b6af4-7a1f-11e2-83d0-0017f200be7f\n");

    // An empty map: nothing happens and nothing is said.
    MetaDataMap empty;
    CapturedOutput quiet;
    MetaDataEditor(&empty).applyCuts({{0, 1}});
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(quiet.out(), "");
}

// A damaged stream or an impossible cut changes nothing at all.
TEST(MetaDataCut, ErrorsLeaveTheMapAsItWas) {
    // A sound stream that this cut would change, moving 5 to 4. It must stay as it is because
    // another stream in the map is damaged.
    const std::string good = uint32StreamOf({{0, 1}, {5, 2}});
    // The second entry announces 90 bytes, but only the 12 of its size and time follow.
    const std::string damaged = header(kStringId) + stringEntry(0, "ok") + le32(90) + f64(1);
    const MetaDataMap original{{kUInt32Id, good},
                               {kStringId, damaged},
                               {kScaleId, header(kScaleId, 1, 16) + f64Entry(4, 2)}};
    MetaDataMap map = original;
    try {
        MetaDataEditor(&map).applyCut({1, 1});
        // Reached only if applyCut returns normally, which would otherwise let the test pass
        // unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "invalid meta data entry");
    }
    EXPECT_EQ(map, original);

    // The same map serves all four bad cuts, so each of them has to leave it untouched for the
    // next.
    MetaDataMap clean{{kUInt32Id, good}};
    for (const Cut& cut : {Cut{1, -1}, Cut{1, std::nan("")}, Cut{std::nan(""), 1},
                           Cut{0, std::numeric_limits<double>::infinity()}}) {
        // A valid cut goes first in the list. On its own it would move 5 to 4, so unchanged bytes
        // show that no part of a list is kept when one of its cuts is refused.
        EXPECT_THROW(MetaDataEditor(&clean).applyCuts({{0, 1}, cut}), std::runtime_error);
        EXPECT_EQ(clean.at(kUInt32Id), good);
    }
}
