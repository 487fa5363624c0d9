// Finding streams in RIFF, atom and bare stream files, and in bytes held in memory.
#include "Libraries/KRVMetaData/MetaDataParser.h"
#include "Libraries/KRVMetaData/tests/MetaDataTestStreams.h"

#include <gtest/gtest.h>

#include <limits>

using namespace MetaDataTest;

namespace {

std::vector<uuid> idsOf(const MetaDataParser& parser) {
    // Keeps the parser's order, so comparisons with the result check order as well as content.
    const std::list<uuid> ids = parser.getAvailableMetaDataUUIDs();
    return {ids.begin(), ids.end()};
}

MetaDataMap loadAll(MetaDataParser& parser) {
    // Starts empty, so the result holds only what this parser loaded.
    MetaDataMap map;
    parser.loadAllData(map);
    return map;
}

// 48 bytes: the 24-byte header and two entries of 12. The identifiers it uses are inline variables
// defined earlier in this translation unit, so they are initialized before it.
const std::string kStreamA = uint32Stream({{0, 1}, {1, 2}});
const std::string kStreamB = header(kStringId) + stringEntry(0.5, "hello");

} // namespace

TEST(MetaDataParser, TheExtensionNamesTheContainer) {
    // Letter case is ignored and only the last extension counts: "movie.mp4.part" is not an atom
    // file, and the dot in the folder name of "/a.b/movie" is no extension.
    const std::vector<std::pair<std::string, MetaDataParser::StreamType>> cases = {
        {"movie.mp4", MetaDataParser::Atoms}, {"movie.MOV", MetaDataParser::Atoms},
        {"x.Krec", MetaDataParser::Atoms},    {"clip.avi", MetaDataParser::Riff},
        {"sound.WAV", MetaDataParser::Riff},  {"stream.dat", MetaDataParser::Raw},
        {"movie.m4v", MetaDataParser::None},  {"movie", MetaDataParser::None},
        {"/a.b/movie", MetaDataParser::None}, {"movie.mp4.part", MetaDataParser::None},
    };
    for (const auto& [path, type] : cases)
        EXPECT_EQ(MetaDataParser::streamTypeForPath(path), type) << path;

    // The content never decides: an atom file under another name holds nothing.
    TemporaryFolder folder;
    writeBytes(folder.path("movie.m4v"), moviePrefix() + krvmAtom({kStreamA}));
    EXPECT_TRUE(idsOf(*MetaDataParser::create(folder.path("movie.m4v"))).empty());
    // Same bytes as before under a recognised name, so the name alone accounts for the different
    // result.
    writeBytes(folder.path("movie.MOV"), moviePrefix() + krvmAtom({kStreamA}));
    EXPECT_EQ(idsOf(*MetaDataParser::create(folder.path("movie.MOV"))),
              std::vector<uuid>{kUInt32Id});
    // A file that does not exist still yields a parser, one without streams.
    EXPECT_TRUE(idsOf(*MetaDataParser::create(folder.path("absent.mp4"))).empty());
}

TEST(MetaDataParser, AtomFilesHoldStreamsInKRVMAtoms) {
    TemporaryFolder folder;
    const std::string path = folder.path("movie.mp4");
    // A non-DATA atom between two streams is passed over with one line.
    const std::string prefix = moviePrefix();
    writeBytes(path, prefix + atom64("KRVM", atom64("DATA", kStreamA) + atom32("free", "xx") +
                                                 atom64("DATA", kStreamB)));
    // Must be in place before create(), which scans the file and prints the diagnostic right
    // there.
    CapturedOutput output;
    const auto parser = MetaDataParser::create(path);
    EXPECT_EQ(output.err(), "Found a non DATA atom mixed in the KRV meta data\n");
    EXPECT_EQ(idsOf(*parser), (std::vector<uuid>{kUInt32Id, kStringId}));
    // The offset points at the stream's own header, past 16 bytes of KRVM header and 16 of DATA
    // header.
    EXPECT_EQ(parser->fileDataForUUID(kUInt32Id).offset, prefix.size() + 32);
    EXPECT_EQ(parser->fileDataForUUID(kUInt32Id).size, kStreamA.size());
    // An identifier the file lacks gives offset 0 and size 0 instead of an error.
    EXPECT_EQ(parser->fileDataForUUID(kScaleId).offset, 0u);
    EXPECT_EQ(parser->fileDataForUUID(kScaleId).size, 0u);
    MetaDataMap map = loadAll(*parser);
    EXPECT_EQ(map, (MetaDataMap{{kUInt32Id, kStreamA}, {kStringId, kStreamB}}));

    Recorder<std::string> strings;
    EXPECT_TRUE(parser->loadDataType(kStringId, &strings));
    EXPECT_EQ(strings.entries, (std::vector<std::pair<double, std::string>>{{0.5, "hello"}}));
    Recorder<double> none;
    // False tells the caller that the stream is absent, and the observer is never called.
    EXPECT_FALSE(parser->loadDataType(kScaleId, &none));
    EXPECT_TRUE(none.entries.empty());

    // A movie without metadata leaves the caller's map as it was.
    writeBytes(path, prefix);
    MetaDataMap kept{{kScaleId, "kept"}};
    // Streams are located during create(), so the rewritten file needs a new parser.
    const auto plain = MetaDataParser::create(path);
    EXPECT_TRUE(idsOf(*plain).empty());
    plain->loadAllData(kept);
    EXPECT_EQ(kept, (MetaDataMap{{kScaleId, "kept"}}));
}

TEST(MetaDataParser, TheLaterOfTwoMetadataAtomsWins) {
    TemporaryFolder folder;
    const std::string path = folder.path("movie.mp4");
    // Shares its identifier with kStreamA but holds one entry instead of two. It replaces the
    // older stream whole, with no merging of entries, while kStreamB, present only in the first
    // atom, survives.
    const std::string newerA = uint32Stream({{5, 9}});
    writeBytes(path, moviePrefix() + krvmAtom({kStreamA, kStreamB}) + krvmAtom({newerA}));
    MetaDataMap map = loadAll(*MetaDataParser::create(path));
    EXPECT_EQ(map, (MetaDataMap{{kUInt32Id, newerA}, {kStringId, kStreamB}}));
}

TEST(MetaDataParser, RiffFilesHoldStreamsInTopLevelKRVMChunks) {
    TemporaryFolder folder;
    const std::string path = folder.path("clip.avi");
    // 61 bytes: an odd child followed by its pad byte.
    const std::string odd = header(kStringId) + stringEntry(1, std::string(25, 's'));
    // 24 header bytes, 4 of size, 8 of time and 25 of text. The rest of the test needs an odd
    // length, hence the assertion: a scan that forgot the pad byte would read the next chunk
    // header one byte early.
    ASSERT_EQ(odd.size(), 61u);
    const std::string nested = chunk("KRVM", chunk("DATA", uint32Stream({{9, 9}})));
    writeBytes(
        path, chunk("RIFF", "AVI " + nested) +
                  chunk("KRVM", chunk("DATA", odd) + chunk("JUNK", "j") + chunk("DATA", kStreamA)));
    CapturedOutput output;
    const auto parser = MetaDataParser::create(path);
    EXPECT_EQ(output.err(), "Found a non DATA chunk mixed in the KRV meta data\n");
    // The metadata inside the RIFF chunk is not looked at.
    EXPECT_EQ(loadAll(*parser), (MetaDataMap{{kUInt32Id, kStreamA}, {kStringId, odd}}));

    // A child of size 0 ends the scan; what came before stays.
    writeBytes(path,
               chunk("KRVM", chunk("DATA", kStreamB) + "DATA" + le32(0) + chunk("DATA", kStreamA)) +
                   chunk("KRVM", chunk("DATA", kStreamA)));
    // The zero size ends the whole scan, not just its parent chunk: kStreamA is found neither
    // behind it nor in the second KRVM chunk.
    EXPECT_EQ(idsOf(*MetaDataParser::create(path)), std::vector<uuid>{kStringId});
}

TEST(MetaDataParser, BareStreamFilesAreOneStream) {
    TemporaryFolder folder;
    const std::string stream = uint32Stream({{0, 1}, {1, 2}, {2, 3}});
    writeBytes(folder.path("s.dat"), stream);
    const auto parser = MetaDataParser::create(folder.path("s.dat"));
    EXPECT_EQ(idsOf(*parser), std::vector<uuid>{kUInt32Id});
    // No container surrounds the stream, so its size is the file's: the header and three entries
    // of 12 bytes.
    EXPECT_EQ(parser->fileDataForUUID(kUInt32Id).size, 24u + 36u);
    EXPECT_EQ(loadAll(*parser), (MetaDataMap{{kUInt32Id, stream}}));

    // Shorter than a header, empty or absent: nothing is filed.
    writeBytes(folder.path("short.dat"), stream.substr(0, 10));
    writeBytes(folder.path("empty.dat"), "");
    // Ten bytes cannot hold the 24-byte header. All three names still give a usable parser that
    // loads nothing.
    for (const char* name : {"short.dat", "empty.dat", "absent.dat"}) {
        const auto none = MetaDataParser::create(folder.path(name));
        EXPECT_TRUE(idsOf(*none).empty()) << name;
        EXPECT_TRUE(loadAll(*none).empty()) << name;
    }

    // Bytes in memory, parsed in place.
    MemoryInputStream in(stream);
    const auto memory = MetaDataParser::create(in, MetaDataParser::Raw);
    EXPECT_EQ(memory->getStreamType(), MetaDataParser::Raw);
    Recorder<std::uint32_t> recorder;
    EXPECT_TRUE(memory->loadDataType(kUInt32Id, &recorder));
    EXPECT_EQ(recorder.entries.size(), 3u);
}

// Damaged containers: the scan always moves forward, stops where sizes make no sense, keeps
// what it found before, and never copies bytes the file does not have.
TEST(MetaDataParser, DamagedContainersStopTheScanSafely) {
    // The diagnostic is the complete error output expected, empty where the scan must end
    // silently.
    struct Case {
        const char* name;
        std::string file;
        MetaDataMap expected;
        std::string diagnostic;
    };
    const std::string invalidSize = "Found an atom of invalid size in the KRV meta data file\n";
    // 80 bytes: two 16-byte atom headers around a 48-byte stream. Where it comes first, its stream
    // must survive the damage behind it.
    const std::string good = krvmAtom({kStreamA});
    // Mostly placed behind the damage as a probe: if kStringId turns up in the result, the scan
    // went on past that point.
    const std::string streamB = atom64("DATA", kStreamB);
    // The wrapping size is 2^64 - 9. Added to the atom's offset of 80 it would give 71, sending
    // the scan backwards into the good atom. Size 5 is less than the 8-byte header and a 64-bit
    // size of 8 less than the 16-byte one. Twenty bytes of DATA cannot hold a 24-byte stream
    // header, but the atom's own size is sound, so the scan carries on to its neighbour. The
    // oversized DATA atom claims 100000 bytes where 48 exist; its header is readable, so the
    // message can name the stream.
    const std::vector<Case> cases = {
        {"size 0 runs to the end of the file",
         moviePrefix() + good + be32(0) + "KRVM" + streamB,
         {{kUInt32Id, kStreamA}, {kStringId, kStreamB}},
         ""},
        {"32-bit sizes 2 to 7 are invalid",
         good + be32(5) + "KRVM" + streamB,
         {{kUInt32Id, kStreamA}},
         invalidSize},
        {"a 64-bit size that wraps",
         good + be32(1) + "free" + be64(UINT64_MAX - 8) + krvmAtom({kStreamB}),
         {{kUInt32Id, kStreamA}},
         invalidSize},
        {"a 64-bit size below the header",
         good + be32(1) + "free" + be64(8) + krvmAtom({kStreamB}),
         {{kUInt32Id, kStreamA}},
         invalidSize},
        {"a DATA atom too small for a stream",
         atom64("KRVM", atom64("DATA", kStreamA.substr(0, 20)) + streamB),
         {{kStringId, kStreamB}},
         "Found a DATA atom too small for a meta data stream\n"},
        {"a DATA atom longer than the file",
         krvmAtom({kStreamB}) + be32(1) + "KRVM" + be64(16 + 16 + 100000) + be32(1) + "DATA" +
             be64(100016) + kStreamA,
         {{kStringId, kStreamB}},
         "Skipped a truncated KRV meta data stream 2b7b6aef-7a1f-11e2-83d0-0017f200be7f\n"},
        {"an atom header cut short", good + be32(100), {{kUInt32Id, kStreamA}}, ""},
    };
    TemporaryFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(folder.path("damaged.mp4"), c.file);
        // Renewed for each case so that messages do not add up, and kept across both create() and
        // the load, since either may print.
        CapturedOutput output;
        const auto parser = MetaDataParser::create(folder.path("damaged.mp4"));
        EXPECT_EQ(loadAll(*parser), c.expected);
        EXPECT_EQ(output.err(), c.diagnostic);
    }
}
