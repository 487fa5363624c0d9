// Appending streams to MPEG-4 files, and reading the recording scale back.
#include "Libraries/KRVMetaData/MP4MetaData.h"
#include "Libraries/KRVMetaData/tests/MetaDataTestStreams.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace MetaDataTest;

namespace {

// Records the size of every read the copy makes.
class CountingBuffer : public std::streambuf {
public:
    // The string is moved in before reset() takes pointers into it.
    explicit CountingBuffer(std::string bytes) : m_bytes(std::move(bytes)) { reset(0); }
    std::vector<std::streamsize> reads;

protected:
    // Notes the count asked for, not the count delivered, so a short last read would show up at
    // its full requested size. The base class does the copying.
    std::streamsize xsgetn(char* into, std::streamsize count) override {
        reads.push_back(count);
        return std::streambuf::xsgetn(into, count);
    }
    // std::streambuf refuses to seek unless these two functions are overridden. The offset is
    // turned into an absolute position here: with 5000 bytes, -904 from the end becomes 4096.
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir,
                     std::ios_base::openmode) override {
        const off_type base = dir == std::ios_base::beg   ? 0
                              : dir == std::ios_base::cur ? gptr() - eback()
                                                          : off_type(m_bytes.size());
        return seekpos(pos_type(base + offset), std::ios_base::in);
    }
    pos_type seekpos(pos_type at, std::ios_base::openmode) override {
        // The position just past the last byte is valid, so seeking to the end works; anything
        // outside answers -1, the stream library's sign of a failed seek.
        if (off_type(at) < 0 || off_type(at) > off_type(m_bytes.size()))
            return pos_type(off_type(-1));
        reset(std::size_t(off_type(at)));
        return at;
    }

private:
    // The whole string is the get area and only the read pointer moves. Nothing refills it, so
    // running off the end reads as end of file.
    void reset(std::size_t at) {
        setg(m_bytes.data(), m_bytes.data() + at, m_bytes.data() + m_bytes.size());
    }
    std::string m_bytes;
};

// Gives the bytes of the metadata atom alone, with no movie in front, so offsets in the tests
// count from the atom's start. Errors of the writer come through as exceptions.
std::string appended(const MetaDataMap& map) {
    std::string bytes;
    StringOutputStream out(bytes);
    MP4MetaData::writeMetaDataAtom(out, map);
    return bytes;
}

// Reads 8 bytes without a bounds check: `at` + 8 must not exceed the string's size.
std::uint64_t bigEndianAt(const std::string& bytes, std::size_t at) {
    return loadBigEndian<std::uint64_t>(reinterpret_cast<const unsigned char*>(bytes.data()) + at);
}

} // namespace

// Both atoms start with 16 bytes: a 32-bit 1, four letters, then a 64-bit size that includes these
// 16 bytes. For a single stream that puts the outer size at offset 8, the DATA size at 24 and the
// stream itself at 32.
TEST(MetaDataAppend, AtomsHoldCompleteEntriesOnly) {
    // An empty map still gives the 16-byte metadata atom.
    EXPECT_EQ(appended({}), be32(1) + "KRVM" + be64(16));
    // A stream without entries is one 40-byte DATA atom.
    const std::string headerOnly = header(kUInt32Id, 1, 12);
    // 24 header bytes and 16 for the DATA atom make 40; another 16 for the outer atom make 56.
    EXPECT_EQ(appended({{kUInt32Id, headerOnly}}),
              be32(1) + "KRVM" + be64(56) + be32(1) + "DATA" + be64(40) + headerOnly);
    // Three whole uint32 entries and five stray bytes: the stray bytes stay behind.
    const std::string three = uint32Stream({{0, 1}, {1, 2}, {2, 3}});
    const std::string bytes = appended({{kUInt32Id, three + "12345"}});
    // 16 + 24 + 3 * 12 = 76. The five stray bytes would have made it 81.
    EXPECT_EQ(bigEndianAt(bytes, 24), 76u);
    EXPECT_EQ(bytes.substr(32), three);
    EXPECT_EQ(bigEndianAt(bytes, 8), bytes.size());

    // Variable entries: up to the last whole one; a stream whose first entry is already
    // incomplete is kept whole.
    const std::string strings = header(kStringId) + stringEntry(0, "one") + stringEntry(1, "two");
    // The third entry announces 50 bytes, but only 4 + 8 + 3 = 15 are there.
    const std::string cutShort = strings + le32(50) + f64(2) + "thr";
    EXPECT_EQ(appended({{kStringId, cutShort}}).substr(32), strings);
    const std::string firstShort = header(kStringId) + le32(50) + f64(2) + "thr";
    EXPECT_EQ(appended({{kStringId, firstShort}}).substr(32), firstShort);
    // A stream shorter than its header is left out.
    EXPECT_EQ(appended({{kStringId, "short"}}), be32(1) + "KRVM" + be64(16));
}

// The copy has to work in pieces, so a long stream is not pulled into memory by one read. The
// reads themselves are checked, as the output would look the same either way.
TEST(MetaDataAppend, StreamsAreCopiedThroughA2048ByteBuffer) {
    std::string stream = header(kDoubleId, 1, 16);
    for (int i = 0; i < 311; ++i)
        stream += f64Entry(i, i * 0.5);
    // 24 header bytes and 311 entries of 16. The split below depends on this size: 2048 + 2048 +
    // 904 = 5000.
    ASSERT_EQ(stream.size(), 5000u);
    CountingBuffer counting(stream);
    std::istream in(&counting);
    std::string out;
    StringOutputStream sink(out);
    MP4MetaData::writeStream(sink, in);
    // Keeps end() - 3 inside the vector. Only the last three reads are compared, which leaves room
    // for others before the copy starts.
    ASSERT_GE(counting.reads.size(), 3u);
    EXPECT_EQ(std::vector<std::streamsize>(counting.reads.end() - 3, counting.reads.end()),
              (std::vector<std::streamsize>{2048, 2048, 904}));
    EXPECT_EQ(out, be32(1) + "DATA" + be64(5016) + stream);
}

// Atoms add up stream by stream: the second append carries only the uint32 stream, so the strings
// must still come from the first atom.
TEST(MetaDataAppend, AppendedStreamsAreFoundAndTheLaterAtomWins) {
    TemporaryFolder folder;
    const std::string path = folder.path("movie.mp4");
    const std::string movie = moviePrefix();
    writeBytes(path, movie);
    const std::string older = uint32Stream({{0, 1}});
    const std::string newer = uint32Stream({{0, 2}});
    const std::string strings = header(kStringId) + stringEntry(0, "s");
    ASSERT_TRUE(MP4MetaData::appendMetaData(path, {{kUInt32Id, older}, {kStringId, strings}}).ok());
    ASSERT_TRUE(MP4MetaData::appendMetaData(path, {{kUInt32Id, newer}}).ok());
    // Appending leaves the movie's own bytes in place at the front.
    EXPECT_EQ(readBytes(path).substr(0, movie.size()), movie);
    MetaDataMap map;
    MetaDataParser::create(path)->loadAllData(map);
    EXPECT_EQ(map, (MetaDataMap{{kUInt32Id, newer}, {kStringId, strings}}));

    // A path that does not exist becomes a file holding only the atom.
    EXPECT_TRUE(MP4MetaData::appendMetaData(folder.path("new.mp4"), {}).ok());
    EXPECT_EQ(readBytes(folder.path("new.mp4")), be32(1) + "KRVM" + be64(16));
}

// The missing file sits between two good ones, so the result shows whether work goes on after it.
TEST(MetaDataAppend, AppendingFilesSkipsOnesThatCannotBeOpened) {
    TemporaryFolder folder;
    const std::string first = uint32Stream({{0, 1}});
    const std::string third = header(kStringId) + stringEntry(1, "x");
    writeBytes(folder.path("a.dat"), first);
    writeBytes(folder.path("c.dat"), third);
    const std::string path = folder.path("movie.mp4");
    writeBytes(path, moviePrefix());
    CapturedOutput output;
    const Status status = MP4MetaData::appendMetaDataFiles(
        path, {folder.path("a.dat"), folder.path("b.dat"), folder.path("c.dat")});
    // The status reports a failure although both readable files have been appended.
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(output.out(), "Couldn't open meta data file: " + folder.path("b.dat") + "\n");
    MetaDataMap map;
    MetaDataParser::create(path)->loadAllData(map);
    EXPECT_EQ(map, (MetaDataMap{{kUInt32Id, first}, {kStringId, third}}));

    // Here the folder of the output file is missing, so there is nothing to append to.
    const Status noOutput =
        MP4MetaData::appendMetaDataFiles(folder.path("none/movie.mp4"), {folder.path("a.dat")});
    EXPECT_FALSE(noOutput.ok());
    EXPECT_NE(output.out().find("Couldn't open output file for appending meta data: " +
                                folder.path("none/movie.mp4")),
              std::string::npos);
}

// A failed append leaves the movie exactly as it was.
TEST(MetaDataAppend, FailedAppendsLeaveTheFileAsItWas) {
    TemporaryFolder folder;
    const std::string path = folder.path("movie.mp4");
    // The movie already holds a metadata atom, so a failed append must spare earlier streams as
    // well.
    const std::string movie = moviePrefix() + krvmAtom({uint32Stream({{0, 1}})});
    writeBytes(path, movie);

    // An entry size of 0 in a variable stream is refused before the file is opened.
    const std::string zero = header(kStringId) + stringEntry(0, "ok") + le32(0) + f64(1);
    // A sound stream goes along with the bad one: the whole map is refused, not just the stream at
    // fault.
    const Status refused =
        MP4MetaData::appendMetaData(path, {{kUInt32Id, uint32Stream({})}, {kStringId, zero}});
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.message(), "Got an entry size of 0");
    EXPECT_EQ(readBytes(path), movie);
    // The writer throws where appendMetaData answers with a status.
    EXPECT_THROW(appended({{kStringId, zero}}), std::runtime_error);

    // An output that cannot be opened.
    EXPECT_FALSE(MP4MetaData::appendMetaData(folder.path("missing/movie.mp4"), {}).ok());
    EXPECT_FALSE(MP4MetaData::appendMetaData(folder.path(""), {}).ok());

    // A write that fails part way (the file size limit stands in for a full disk): the file
    // is cut back to its original length.
    std::string big = header(kDoubleId, 1, 16);
    // 40000 entries of 16 bytes make about 640000 bytes, far beyond the 100000 the limit below
    // leaves, so the write starts well and fails later.
    for (int i = 0; i < 40000; ++i)
        big += f64Entry(i, i);
    rlimit kept{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &kept), 0);
    // Only the soft limit is lowered; the hard limit stays, which lets the process raise it again
    // afterwards.
    rlimit limited = kept;
    limited.rlim_cur = movie.size() + 100000;
    // By default SIGXFSZ ends the process. Ignored, it leaves the write to fail with an error that
    // the library can handle.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const Status failed = MP4MetaData::appendMetaData(path, {{kDoubleId, big}});
    // Limit and signal handling apply to the whole process, so both are restored before the
    // results are checked.
    setrlimit(RLIMIT_FSIZE, &kept);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.message(), "Couldn't write meta data to file: " + path);
    EXPECT_EQ(readBytes(path), movie);
}

// The entry at 3 comes last and gives 1.5; the earlier 2.0 does not count.
TEST(MetaDataAppend, TheRecordingScaleIsTheStreamsLastValue) {
    TemporaryFolder folder;
    const std::string scale = header(kScaleId, 1, 16) + f64Entry(0, 2.0) + f64Entry(3, 1.5);
    writeBytes(folder.path("scaled.mp4"), moviePrefix() + krvmAtom({scale}));
    EXPECT_EQ(Util::recordingScaleForMP4AtPath(folder.path("scaled.mp4")), 1.5);
    // Any kind the parser knows serves.
    writeBytes(folder.path("scale.dat"), scale);
    EXPECT_EQ(Util::recordingScaleForMP4AtPath(folder.path("scale.dat")), 1.5);
    writeBytes(folder.path("plain.mp4"), moviePrefix() + krvmAtom({uint32Stream({{0, 1}})}));
    // A file without a scale stream and a file that does not exist both give 1.0.
    EXPECT_EQ(Util::recordingScaleForMP4AtPath(folder.path("plain.mp4")), 1.0);
    EXPECT_EQ(Util::recordingScaleForMP4AtPath(folder.path("absent.mp4")), 1.0);
    writeBytes(folder.path("damaged.mp4"), moviePrefix() + krvmAtom({scale + "\x01\x02"}));
    // Two stray bytes after the last entry make the read throw; neither the 1.5 before them nor
    // the default of 1.0 is returned.
    EXPECT_THROW(Util::recordingScaleForMP4AtPath(folder.path("damaged.mp4")), std::runtime_error);
}
