// The editor's metadata manager, a round trip through a real movie, and the reviewer's tool.
#include "Libraries/KRVMetaData/MP4MetaData.h"
#include "Libraries/KRVMetaData/VideoMetaDataManager.h"
#include "Libraries/KRVMetaData/tests/MetaDataTestStreams.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

using namespace MetaDataTest;

namespace {

// An exitCode of -1 stands for a program that did not start, did not finish in time or crashed.
struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program to its end and collects both outputs. QProcess buffers them while it waits, so
// they can be read afterwards. The limits are 30 seconds to start and 120 to finish.
ToolRun run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    ToolRun result;
    if (!process.waitForStarted(30000) || !process.waitForFinished(120000)) {
        // The second wait lets the killed process end before the QProcess object is destroyed.
        process.kill();
        process.waitForFinished();
        result.err = "did not run: " + program.toStdString();
        return result;
    }
    // After a crash exitCode() has no meaning, so it is not passed on.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    return result;
}

// A one-second movie with pictures and sound, as FFmpeg writes it.
bool makeMovie(const std::string& path) {
    // Needs ffmpeg on the search path. With -nostdin it leaves the test's own input alone, and
    // both sources are generated, so no media file is required.
    const ToolRun made =
        run(QStringLiteral("ffmpeg"),
            {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
             "testsrc=duration=1:size=160x120:rate=10", "-f", "lavfi", "-i", "sine=duration=1",
             "-c:v", "mpeg4", "-c:a", "aac", "-shortest", QString::fromStdString(path)});
    return made.exitCode == 0;
}

// Each entry is an 8-byte time and two 4-byte coordinates, the 16 bytes named in the header. The
// casts keep the bit pattern of negative coordinates.
std::string pointStream(std::initializer_list<std::pair<double, Point>> entries) {
    std::string bytes = header(kPointId, 1, 16);
    for (const auto& [time, point] : entries)
        bytes += f64(time) + le32(std::uint32_t(point.x)) + le32(std::uint32_t(point.y));
    return bytes;
}

// Parses the file anew, so the tests see what was written and not what a manager holds in memory.
MetaDataMap streamsOf(const std::string& path) {
    MetaDataMap map;
    MetaDataParser::create(path)->loadAllData(map);
    return map;
}

} // namespace

// Goes through the manager's calls in the order a save uses them: cache the source, cut, write to
// the saved file.
TEST(MetaDataManager, CachesCutsAndWritesTheStreamsOfAFile) {
    TemporaryFolder folder;
    const std::string source = folder.path("source.mp4");
    const std::string four = uint32Stream({{0, 10}, {1.5, 11}, {3.5, 12}, {5, 13}});
    writeBytes(source, moviePrefix() + krvmAtom({four}));
    const std::string saved = folder.path("saved.mp4");
    writeBytes(saved, moviePrefix());

    // The two cut actions 1 s to 2 s, then 1 s to 3 s.
    VideoMetaDataManager manager;
    ASSERT_TRUE(manager.cacheMetaDataForFile(source).ok());
    EXPECT_EQ(manager.metaDataMap(), (MetaDataMap{{kUInt32Id, four}}));
    ASSERT_TRUE(manager.applyCutAt(1, 1).ok());
    // The start counts on the timeline the first cut left. The times go from 0, 1.5, 3.5, 5 to 0,
    // 1, 2.5, 4 and then to 0, 1, 2, with 12 in place of 11 at 1.
    ASSERT_TRUE(manager.applyCutAt(1, 2).ok());
    ASSERT_TRUE(manager.writeMetaDataToFile(saved).ok());
    EXPECT_EQ(streamsOf(saved),
              (MetaDataMap{{kUInt32Id, uint32Stream({{0, 10}, {1, 12}, {2, 13}})}}));

    // A second cache replaces everything; a file without metadata leaves nothing, and the
    // saved file then ends with an empty metadata atom.
    writeBytes(source, moviePrefix());
    // The path is the same but the file behind it has been rewritten, so an empty map shows that
    // nothing of the first load is kept.
    ASSERT_TRUE(manager.cacheMetaDataForFile(source).ok());
    EXPECT_TRUE(manager.metaDataMap().empty());
    EXPECT_TRUE(manager.applyCutAt(0, 1).ok());
    ASSERT_TRUE(manager.writeMetaDataToFile(saved).ok());
    const std::string bytes = readBytes(saved);
    // Only the last 16 bytes are checked, because the saved file still holds the atom of the first
    // write in front of them.
    EXPECT_EQ(bytes.substr(bytes.size() - 16), be32(1) + "KRVM" + be64(16));
    // A missing file counts as one without metadata, not as a failure.
    EXPECT_TRUE(manager.cacheMetaDataForFile(folder.path("absent.mp4")).ok());
}

// Every failure comes back as a status; the streams and the saved file stay as they were.
TEST(MetaDataManager, FailuresAreAnsweredNotThrown) {
    TemporaryFolder folder;
    const std::string source = folder.path("source.mp4");
    const std::string good = uint32Stream({{0, 1}, {4, 2}});
    // The second entry has size 0. Loading accepts the stream; cutting and writing each refuse it,
    // with messages of their own.
    const std::string damaged = header(kStringId) + stringEntry(0, "a") + le32(0) + f64(2);
    writeBytes(source, moviePrefix() + krvmAtom({good, damaged}));
    const std::string saved = folder.path("saved.mp4");
    writeBytes(saved, moviePrefix());

    VideoMetaDataManager manager;
    ASSERT_TRUE(manager.cacheMetaDataForFile(source).ok());
    // Kept for comparison: the cut would move the good stream's entry from 4 to 3, so an equal map
    // means that no stream was changed.
    const MetaDataMap cached = manager.metaDataMap();
    const Status cut = manager.applyCutAt(1, 1);
    EXPECT_FALSE(cut.ok());
    EXPECT_EQ(cut.message(), "invalid meta data entry");
    EXPECT_EQ(manager.metaDataMap(), cached);
    EXPECT_FALSE(manager.applyCutAt(1, -1).ok());

    const Status zero = manager.writeMetaDataToFile(saved);
    EXPECT_FALSE(zero.ok());
    EXPECT_EQ(zero.message(), "Got an entry size of 0");
    // The refusal comes before any byte is appended.
    EXPECT_EQ(readBytes(saved), moviePrefix());
    EXPECT_FALSE(manager.writeMetaDataToFile(folder.path("missing/saved.mp4")).ok());
}

// Checks with real tools that the extra atom does not disturb a movie, first with the full streams
// and then with cut ones.
TEST(MetaDataManager, AMovieKeepsPlayingWithItsStreamsAppendedAndCut) {
    TemporaryFolder folder;
    const std::string movie = folder.path("movie.mp4");
    ASSERT_TRUE(makeMovie(movie)) << "ffmpeg could not make a movie";
    const std::string original = readBytes(movie);

    const std::string scale = header(kScaleId, 1, 16) + f64Entry(0, 2.0);
    // The cut below covers 0.2 to 0.5. The point at 0.25 lies inside it and gives way to the one
    // at 0.5, which lands at 0.2.
    const std::string points = pointStream(
        {{0, Point(1, 1)}, {0.25, Point(2, 2)}, {0.5, Point(3, 3)}, {0.9, Point(4, 4)}});
    // The second picture has no image bytes, so the empty case takes part in the round trip and
    // the cut.
    const std::string cursors =
        header(kCursorId) + cursorEntry(0.1, 1, std::string(64, 'c')) + cursorEntry(0.6, 2, "");
    ASSERT_TRUE(MP4MetaData::appendMetaData(
                    movie, {{kScaleId, scale}, {kPointId, points}, {kCursorId, cursors}})
                    .ok());

    // ffprobe prints errors only, so an empty error output means it read the file without
    // complaint, and the duration on standard output shows that it found the movie.
    const ToolRun probe =
        run(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format=duration", "-of",
                                        "csv=p=0", QString::fromStdString(movie)});
    EXPECT_EQ(probe.exitCode, 0);
    EXPECT_EQ(probe.err, "");
    EXPECT_NE(probe.out, "");
    const std::string withStreams = readBytes(movie);
    EXPECT_EQ(withStreams.substr(0, original.size()), original);
    EXPECT_EQ(streamsOf(movie),
              (MetaDataMap{{kScaleId, scale}, {kPointId, points}, {kCursorId, cursors}}));
    EXPECT_EQ(Util::recordingScaleForMP4AtPath(movie), 2.0);

    // As a save of a cut video: cache the source, cut, append to the written copy.
    const std::string copy = folder.path("copy.mp4");
    // The copy starts from the bytes saved before any streams were appended, so what it holds
    // later can only come from the manager.
    writeBytes(copy, original);
    VideoMetaDataManager manager;
    ASSERT_TRUE(manager.cacheMetaDataForFile(movie).ok());
    ASSERT_TRUE(manager.applyCutAt(0.2, 0.3).ok());
    ASSERT_TRUE(manager.writeMetaDataToFile(copy).ok());
    const MetaDataMap cut = streamsOf(copy);
    // Its one entry lies at 0, before the cut, so the stream comes back unchanged.
    EXPECT_EQ(cut.at(kScaleId), scale);
    // The streams are compared as bytes, so the expected time repeats the subtraction: in doubles
    // 0.9 - 0.3 is not the same number as 0.6.
    EXPECT_EQ(cut.at(kPointId),
              pointStream({{0, Point(1, 1)}, {0.2, Point(3, 3)}, {0.9 - 0.3, Point(4, 4)}}));
    EXPECT_EQ(cut.at(kCursorId), header(kCursorId) + cursorEntry(0.1, 1, std::string(64, 'c')) +
                                     cursorEntry(0.6 - 0.3, 2, ""));
    const ToolRun probeCopy =
        run(QStringLiteral("ffprobe"), {"-v", "error", QString::fromStdString(copy)});
    EXPECT_EQ(probeCopy.exitCode, 0);
    EXPECT_EQ(probeCopy.err, "");
}

TEST(MetaDataTool, ListsDumpsAndCutsARecordingsStreams) {
    TemporaryFolder folder;
    const std::string movie = folder.path("movie.mp4");
    const std::string scale = header(kScaleId, 1, 16) + f64Entry(0, 2.0) + f64Entry(3, 1.5);
    const std::string strings =
        header(kStringId) + stringEntry(0.5, "Terminal") + stringEntry(4, "Editor");
    // Stored as scale, strings, unknown; the listing below comes out in identifier order instead.
    writeBytes(movie, moviePrefix() + krvmAtom({scale, strings, header(kUnknownId)}));
    const QString tool = QStringLiteral(VISTREL_METADATA_TOOL);

    const ToolRun list = run(tool, {"list", QString::fromStdString(movie)});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    // Sizes include the 24-byte header. The strings take 24 + 20 + 18 = 62 bytes, each entry being
    // 4 for its size, 8 for its time and the text; the scale takes 24 + 2 * 16 = 56. The unknown
    // stream is a bare header.
    EXPECT_EQ(list.out, "2b7b6af4-7a1f-11e2-83d0-0017f200be7f version 1 entry-size 0 bytes 24 "
                        "(unknown identifier)\n"
                        "2b7b6af8-7a1f-11e2-83d0-0017f200be7f version 1 entry-size 0 bytes 62 "
                        "entries 2 first 0.5 last 4\n"
                        "2b7b6afb-7a1f-11e2-83d0-0017f200be7f version 1 entry-size 16 bytes 56 "
                        "entries 2 first 0 last 3\n");

    const ToolRun dump =
        run(tool, {"dump", QString::fromStdString(movie), "2b7b6af8-7a1f-11e2-83d0-0017f200be7f"});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    // One line for each entry: the time, then the text in quotes.
    EXPECT_EQ(dump.out, "0.5 \"Terminal\"\n4 \"Editor\"\n");

    const std::string out = folder.path("cut.mp4");
    // The two numbers are start and duration. The cut runs from 1 to 3, so "Editor" moves from 4
    // to 2 and "Terminal" at 0.5 stays.
    const ToolRun cut =
        run(tool, {"cut", QString::fromStdString(movie), "1", "2", QString::fromStdString(out)});
    EXPECT_EQ(cut.exitCode, 0) << cut.err;
    EXPECT_EQ(streamsOf(out).at(kStringId),
              header(kStringId) + stringEntry(0.5, "Terminal") + stringEntry(2, "Editor"));
    // The scale entry at 3 moves to 1 and is still the last, so the scale read back does not
    // change.
    EXPECT_EQ(Util::recordingScaleForMP4AtPath(out), 1.5);

    // Bad input is told, and leaves no output behind.
    const std::string damagedPath = folder.path("damaged.mp4");
    // The entry announces 500 bytes where only 12 are present.
    writeBytes(damagedPath, moviePrefix() + krvmAtom({header(kStringId) + le32(500) + f64(0)}));
    const ToolRun refused = run(tool, {"cut", QString::fromStdString(damagedPath), "0", "1",
                                       QString::fromStdString(folder.path("no.mp4"))});
    // Exit code 1 reports input that could not be processed; a wrong command line, as in the
    // checks further down, gives 2.
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "krvmetadata-tool: invalid meta data entry\n");
    EXPECT_FALSE(std::filesystem::exists(folder.path("no.mp4")));
    // The movie is sound here; the negative duration alone makes the tool refuse.
    EXPECT_EQ(run(tool, {"cut", QString::fromStdString(movie), "1", "-2",
                         QString::fromStdString(folder.path("no.mp4"))})
                  .exitCode,
              1);
    EXPECT_EQ(run(tool, {"list"}).exitCode, 2);
    const ToolRun absent = run(tool, {"list", QString::fromStdString(folder.path("absent.mp4"))});
    EXPECT_EQ(absent.exitCode, 1);
    EXPECT_EQ(absent.err, "krvmetadata-tool: cannot open " + folder.path("absent.mp4") + "\n");
    // Text that is no identifier counts as a wrong command line, although the movie itself can be
    // read.
    EXPECT_EQ(run(tool, {"dump", QString::fromStdString(movie), "nonsense"}).exitCode, 2);
}
