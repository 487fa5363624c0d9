/*
 * Checks how frames are stored on disk and moved between disk and memory. The FrameFile tests
 * write a matrix, look at the raw bytes, then hand the reader files with one kind of damage each.
 * The SpillStore tests give a provider a folder and a byte limit, add frames with known pixels,
 * and judge it by its loaded and saved flags, the folder listing and the pixels that come back.
 */
#include "Libraries/KRVScrollingCapture/Shared/FrameFile.h"
#include "Libraries/KRVScrollingCapture/Shared/MemoryEfficientImageProvider.h"
#include "Libraries/KRVScrollingCapture/tests/StitchingTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <set>
#include <stdexcept>
#include <thread>

#include <sys/stat.h>

using namespace ScrollingCapture;
using namespace StitchingTest;

namespace {

// Hidden files are listed too, so a dot-named leftover counts. The sorted set is what
// std::set_difference needs later.
std::set<std::string> filesIn(const QString& folder) {
    std::set<std::string> names;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        names.insert((folder + "/" + name).toStdString());
    return names;
}

// Builds the 20 bytes that precede the pixels: columns at byte 0, rows at 4, element size at 8,
// type at 16, in the machine's own byte order.
QByteArray header(std::int32_t cols, std::int32_t rows, std::uint64_t elementSize,
                  std::int32_t type) {
    QByteArray bytes(20, '\0');
    std::memcpy(bytes.data(), &cols, 4);
    std::memcpy(bytes.data() + 4, &rows, 4);
    std::memcpy(bytes.data() + 8, &elementSize, 8);
    std::memcpy(bytes.data() + 16, &type, 4);
    return bytes;
}

// ASSERT_TRUE needs a void function and returns from this helper only; after a failed open the
// calling test still runs on.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

TEST(FrameFile, RoundTripKeepsSizeTypeAndPixels) {
    QTemporaryDir folder;
    const cv::Mat page = randomTexture(40, 50, 4);
    const cv::Mat part = page(cv::Rect(5, 5, 30, 20)); // a sub-matrix view, not continuous
    const std::string path = (folder.path() + "/frame").toStdString();
    ASSERT_EQ(FrameFile::write(part, path), FrameFile::WriteStatus::Written);
    const QFileInfo info(QString::fromStdString(path));
    // Only the view is stored: 30 × 20 × 4 = 2400 bytes after the header. Writing the parent's
    // full 200-byte rows would give a longer file.
    EXPECT_EQ(info.size(), 20 + 30 * 20 * 4);
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
    QFile file(info.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(20), header(30, 20, 4, CV_8UC4));
    cv::Mat back;
    FrameFile::read(back, path);
    EXPECT_TRUE(same(back, part));
    // An existing name is never replaced, and a link is never followed.
    EXPECT_EQ(FrameFile::write(part, path), FrameFile::WriteStatus::Exists);
    const std::string link = (folder.path() + "/link").toStdString();
    // The target was just read successfully, so the throw below comes from the link and not from
    // the contents.
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    EXPECT_THROW(FrameFile::read(back, link), std::runtime_error);
}

TEST(FrameFile, DamagedFilesAreRefusedBeforeAnythingIsAllocated) {
    QTemporaryDir folder;
    const QByteArray pixels(4 * 3 * 4, 'x');
    // The cases vary a valid 4 × 3 frame of 48 pixel bytes. The zero-column file is exactly as
    // long as its header promises, so a length check alone would pass it. The low 12 bits of the
    // unknown type are 24, which is CV_8UC4, so masking the type instead of comparing it whole
    // would accept it.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"short header", header(4, 3, 4, CV_8UC4).left(12)},
        {"short pixels", header(4, 3, 4, CV_8UC4) + pixels.left(20)},
        {"longer than its pixels", header(4, 3, 4, CV_8UC4) + pixels + "x"},
        {"wrong element size", header(4, 3, 3, CV_8UC4) + pixels},
        {"unknown type", header(4, 3, 4, 4096 + 24) + pixels},
        {"huge dimensions", header(1 << 30, 1 << 30, 4, CV_8UC4) + pixels},
        {"zero columns", header(0, 3, 4, CV_8UC4)},
        {"negative rows", header(4, -3, 4, CV_8UC4) + pixels},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.path() + "/damaged";
        writeBytes(path, c.bytes);
        cv::Mat frame;
        // Only std::runtime_error is caught. A failed allocation from the bad sizes would arrive
        // as cv::Exception or std::bad_alloc, which do not derive from it, and would fail the
        // test.
        try {
            FrameFile::read(frame, path.toStdString());
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Could not open or read file.");
        }
    }
}

// Two frames stay loaded even though the limit allows no bytes: after frames 0 to 4, the first
// three are on disk only, and 3 and 4 are in memory without files.
TEST(SpillStore, LimitZeroKeepsExactlyTheLastTwoFramesInMemory) {
    QTemporaryDir folder;
    MemoryEfficientImageProvider store(folder.path().toStdString(), 0);
    std::vector<cv::Mat> frames;
    for (int k = 0; k < 5; ++k) {
        frames.push_back(randomTexture(10, 12, static_cast<std::uint64_t>(k)));
        store.Add(frames.back());
    }
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(store.IsMatLoaded(k), k >= 3) << k;
        EXPECT_EQ(store.IsMatSaved(k), k < 3) << k;
    }
    EXPECT_EQ(store.GetMemoryUsage(), 2u * 10 * 12 * 4);
    EXPECT_EQ(filesIn(folder.path()).size(), 3u);

    // A frame that comes back keeps its file: no second write, no file left behind.
    EXPECT_TRUE(same(*store.GetImageAt(0), frames[0]));
    EXPECT_TRUE(store.IsMatSaved(0));
    // Walking through the frames pushes 3 and 4 out of memory as well, so they get files and the
    // count rises from three to five.
    for (std::size_t k = 0; k < 5; ++k)
        EXPECT_TRUE(same(*store.GetImageAt(k), frames[k])) << k;
    const std::set<std::string> all = filesIn(folder.path());
    EXPECT_EQ(all.size(), 5u);
    // These reads evict frames that already have files. Comparing names as well as the count also
    // catches a file rewritten under a new name.
    EXPECT_TRUE(same(*store.GetImageAt(0), frames[0]));
    EXPECT_TRUE(same(*store.GetImageAt(1), frames[1]));
    EXPECT_EQ(filesIn(folder.path()), all);
}

TEST(SpillStore, ReplacingAndClearingDeleteOnlyTheStoresFiles) {
    QTemporaryDir folder;
    writeBytes(folder.path() + "/someone-elses", "keep");
    std::set<std::string> written;
    {
        MemoryEfficientImageProvider store(folder.path().toStdString() + "/", 0);
        std::vector<cv::Mat> frames;
        for (int k = 0; k < 4; ++k) {
            frames.push_back(randomTexture(8, 8, static_cast<std::uint64_t>(k)));
            store.Add(frames.back());
        }
        written = filesIn(folder.path());
        EXPECT_EQ(written.size(), 3u) << "two frames of the store and the foreign file";
        // Replacing a saved frame deletes its file at once; the new frame has none (making room
        // for it writes the least recently used frame).
        cv::Mat replacement = randomTexture(8, 8, 99);
        store.SetImageAt(0, replacement);
        EXPECT_FALSE(store.IsMatSaved(0));
        const std::set<std::string> after = filesIn(folder.path());
        std::vector<std::string> removed;
        std::set_difference(written.begin(), written.end(), after.begin(), after.end(),
                            std::back_inserter(removed));
        // The file of the old frame 0 goes and one for the evicted frame 2 arrives, so the total
        // stays at three.
        EXPECT_EQ(removed.size(), 1u);
        EXPECT_EQ(after.size(), 3u);
        written.insert(after.begin(), after.end());
        EXPECT_TRUE(same(*store.GetImageAt(0), replacement));
    }
    EXPECT_EQ(filesIn(folder.path()),
              std::set<std::string>{(folder.path() + "/someone-elses").toStdString()});
    // Names are joined to the folder whether or not it ends with a separator.
    for (const std::string& path : written)
        EXPECT_EQ(path.find("//"), std::string::npos);
}

TEST(SpillStore, AFrameWhoseFileWentAwayThrowsAndLeavesTheStoreAsItWas) {
    QTemporaryDir folder;
    MemoryEfficientImageProvider store(folder.path().toStdString(), 0);
    for (int k = 0; k < 3; ++k) {
        cv::Mat frame = randomTexture(8, 8, static_cast<std::uint64_t>(k));
        store.Add(frame);
    }
    for (const std::string& path : filesIn(folder.path()))
        QFile::remove(QString::fromStdString(path));
    try {
        store.GetImageAt(0);
        ADD_FAILURE() << "read";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Could not open or read file.");
    }
    // The failed read leaves the frame marked as saved and not loaded, and it keeps its place in
    // the count.
    EXPECT_FALSE(store.IsMatLoaded(0));
    EXPECT_TRUE(store.IsMatSaved(0));
    EXPECT_EQ(store.Count(), 3u);
}

// The third frame at limit 0 calls for writing frame 0. When that write fails the frame stays in
// memory, over the limit, because dropping it would lose its pixels.
TEST(SpillStore, AFolderThatCannotBeWrittenKeepsFramesInMemory) {
    MemoryEfficientImageProvider store("/nonexistent/folder", 0);
    std::vector<cv::Mat> frames;
    for (int k = 0; k < 3; ++k) {
        frames.push_back(randomTexture(8, 8, static_cast<std::uint64_t>(k)));
        store.Add(frames.back());
    }
    EXPECT_TRUE(store.IsMatLoaded(0));
    EXPECT_FALSE(store.IsMatSaved(0));
    EXPECT_TRUE(same(*store.GetImageAt(0), frames[0]));
}

TEST(SpillStore, ConcurrentReadersGetTheirFrames) {
    QTemporaryDir folder;
    // Room for three frames of 1024 bytes against twelve added, so the readers keep causing loads
    // and evictions for each other.
    MemoryEfficientImageProvider store(folder.path().toStdString(), 3 * 16 * 16 * 4);
    std::vector<cv::Mat> frames;
    for (int k = 0; k < 12; ++k) {
        frames.push_back(randomTexture(16, 16, static_cast<std::uint64_t>(k)));
        store.Add(frames.back());
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                // 5 and 12 share no factor, so each reader meets all twelve frames in 12 rounds:
                // reader 0 asks for 0, 5, 10, 3, 8, 1 and so on. The offset t makes the readers
                // start on different frames.
                const std::size_t k = static_cast<std::size_t>((round * 5 + t) % 12);
                if (!same(*store.GetImageAt(k), frames[k]))
                    ++wrong;
            }
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
}
