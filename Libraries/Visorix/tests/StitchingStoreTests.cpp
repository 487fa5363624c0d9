// The frame stores: the frame file, the spill store's recency and limit, its files and folder,
// and what it does with damaged files.
#include "Libraries/Visorix/Shared/Common/Random.h"
#include "Libraries/Visorix/Shared/Stitching/MemoryEfficientImageProvider.h"
#include "Libraries/Visorix/Shared/Stitching/SimpleImageProvider.h"

#include "StitchingTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <sys/stat.h>

namespace {

using namespace StitchingTest;
using Stitching::MemoryEfficientImageProvider;
namespace fs = std::filesystem;

// A frame of 10240 x 10240 one-byte pixels is exactly 100 of these.
constexpr std::uint64_t MiB = 1024 * 1024;

// Gives each test a folder of its own. The stores are locals of the test body, so their
// destructors have run before TearDown removes the folder.
class SpillStore : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run side by side in separate processes
        // out of each other's folder.
        folder = fs::temp_directory_path() /
                 ("stitching-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, so a run that ended early may have left a folder of this
        // name, and files() would count what is in it.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string prefix() const { return folder.string() + "/"; }
    // Every frame file under the folder.
    std::vector<fs::path> files() const {
        // Recursive because the stores write into a private subfolder and not into the folder
        // itself.
        std::vector<fs::path> found;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                found.push_back(entry.path());
        return found;
    }
    fs::path folder;
};

// A file that cannot be opened comes back as no bytes, not as an error.
std::vector<char> bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Truncates first, so a shorter version does not keep the tail of the one it replaces.
void writeBytes(const fs::path& path, const std::vector<char>& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), std::streamsize(data.size()));
}

// Only runtime_error is turned into text. An out_of_range is a logic_error, so it passes through
// and fails the test.
std::string runtimeErrorText(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(nothing thrown)";
}

TEST(StitchingValues, TranslationEqualityAndAlphanumericNames) {
    EXPECT_EQ(Translation(), Translation(0, 0));
    EXPECT_NE(Translation(1, 0), Translation(0, 1));
    EXPECT_FALSE(Translation(-10, 0) != Translation(-10, 0));

    Common::Random random;
    EXPECT_EQ(random.Alphanumeric(0), "");
    const std::string name = random.Alphanumeric(24);
    ASSERT_EQ(name.size(), 24u);
    // The cast matters where char is signed: isalnum is undefined for negative values other than
    // EOF.
    for (char c : name)
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << name;
}

TEST(StitchingSimpleStore, KeepsHeadersAndRefusesBadIndices) {
    cv::Mat frame(4, 5, CV_8UC1, cv::Scalar(7));
    Stitching::SimpleImageProvider provider;
    EXPECT_TRUE(provider.Empty());
    EXPECT_THROW(provider.Back(), std::out_of_range);
    provider.Add(frame);
    // The same data pointer shows that the store keeps a header onto the caller's pixels and
    // copies none.
    EXPECT_EQ(provider.At(0).data, frame.data);
    EXPECT_THROW(provider.At(1), std::out_of_range);
    provider.Set(0, cv::Mat(2, 2, CV_8UC1));
    EXPECT_EQ(provider.Back().rows, 2);
    provider.Clear();
    EXPECT_EQ(provider.Count(), 0u);
}

TEST_F(SpillStore, FrameFileHeaderModesAndRoundTrip) {
    MemoryEfficientImageProvider provider(prefix());
    cv::Mat frame(10, 20, CV_8UC3);
    cv::randu(frame, 0, 255);
    // This only yields a name. The file comes with SaveMat, which refuses a name that already
    // exists.
    const std::string path = provider.GetTempFileName();
    ASSERT_FALSE(path.empty());
    // The frame files lie in a private folder of the store's own, made inside the one given.
    const fs::path privateFolder = fs::path(path).parent_path();
    EXPECT_EQ(privateFolder.parent_path(), folder);
    struct stat status {};
    ASSERT_EQ(::stat(privateFolder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(fs::path(path).filename().string().size(), 24u);

    ASSERT_TRUE(provider.SaveMat(frame, path));
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    const std::vector<char> data = bytes(path);
    // A header of 20 bytes and 10 x 20 x 3 = 600 bytes of pixels.
    ASSERT_EQ(data.size(), 620u);
    // The header holds the columns at offset 0, the rows at 4, the element size in 64 bits at 8
    // and the type at 16. memcpy takes them in the machine's own byte order and needs no
    // alignment. Type 16 is CV_8UC3.
    std::int32_t cols = 0, rows = 0, type = 0;
    std::uint64_t elementSize = 0;
    std::memcpy(&cols, data.data(), 4);
    std::memcpy(&rows, data.data() + 4, 4);
    std::memcpy(&elementSize, data.data() + 8, 8);
    std::memcpy(&type, data.data() + 16, 4);
    EXPECT_EQ(cols, 20);
    EXPECT_EQ(rows, 10);
    EXPECT_EQ(elementSize, 3u);
    EXPECT_EQ(type, 16);
    cv::Mat loaded;
    provider.LoadMat(loaded, path);
    EXPECT_TRUE(same(loaded, frame));

    // A file that exists, or a link planted at the name, is never written through.
    EXPECT_FALSE(provider.SaveMat(frame, path));
    const fs::path victim = folder / "victim";
    writeBytes(victim, {'k', 'e', 'e', 'p'});
    const fs::path link = privateFolder / "planted";
    fs::create_symlink(victim, link);
    // If the link were followed, the four bytes of the victim would be overwritten.
    EXPECT_FALSE(provider.SaveMat(frame, link.string()));
    EXPECT_EQ(bytes(victim).size(), 4u);

    // A view into a larger matrix is written as the pixels it shows.
    cv::Mat large(40, 40, CV_8UC1);
    cv::randu(large, 0, 255);
    // Rows of the view are 11 pixels wide but lie 40 bytes apart in memory, so a single block copy
    // from its first pixel would bring in pixels from beside it.
    const cv::Mat view = large(cv::Rect(5, 7, 11, 13));
    const std::string viewPath = provider.GetTempFileName();
    ASSERT_TRUE(provider.SaveMat(view, viewPath));
    provider.LoadMat(loaded, viewPath);
    EXPECT_TRUE(same(loaded, view));
}

TEST_F(SpillStore, DamagedFrameFilesAreRefusedBeforeAnythingIsAllocated) {
    MemoryEfficientImageProvider provider(prefix());
    const std::string good = provider.GetTempFileName();
    ASSERT_TRUE(provider.SaveMat(cv::Mat(10, 20, CV_8UC3, cv::Scalar(1, 2, 3)), good));
    const std::vector<char> original = bytes(good);
    // Patches a copy, so each case differs from the good file in one field only. offset + size
    // must stay within the 620 bytes.
    const auto patched = [&](std::size_t offset, const void* value, std::size_t size) {
        std::vector<char> data = original;
        std::memcpy(data.data() + offset, value, size);
        return data;
    };
    // As a row count this claims 2^30 x 20 x 3 bytes, 60 GiB, for a file of 620 bytes.
    const std::int32_t huge = 1 << 30;
    // The type in the file has three one-byte channels, so an element size of 4 contradicts it.
    const std::uint64_t wrongElement = 4;
    const std::int32_t badType = 0x7fff;
    struct Case {
        const char* name;
        std::vector<char> data;
    } cases[] = {
        {"cut inside the elements", std::vector<char>(original.begin(), original.end() - 7)},
        {"cut inside the header", std::vector<char>(original.begin(), original.begin() + 12)},
        {"longer than its header says",
         [&] {
             auto d = original;
             d.push_back(0);
             return d;
         }()},
        {"element size not that of the type", patched(8, &wrongElement, 8)},
        {"huge dimensions", patched(4, &huge, 4)},
        {"unknown type", patched(16, &badType, 4)},
    };
    for (const Case& c : cases) {
        const fs::path path = folder / "tampered";
        writeBytes(path, c.data);
        cv::Mat loaded;
        EXPECT_EQ(runtimeErrorText([&] { provider.LoadMat(loaded, path.string()); }),
                  "'filename' could not be read.")
            << c.name;
        // The target stays empty after a refusal, so a caller is not left with a half-filled
        // matrix.
        EXPECT_TRUE(loaded.empty()) << c.name;
    }
    cv::Mat loaded;
    EXPECT_EQ(runtimeErrorText([&] { provider.LoadMat(loaded, (folder / "missing").string()); }),
              "'filename' could not be opened.");
}

TEST_F(SpillStore, AFrameWhoseFileWasDamagedStaysOnDiskAndNothingElseMoves) {
    MemoryEfficientImageProvider provider(prefix(), 0);
    const cv::Mat source = page(60, 30);
    // Two frames stay in memory even at limit 0, so the third Add is the one that sends frame 0 to
    // its file.
    for (int k = 0; k < 3; ++k)
        provider.Add(source(cv::Rect(0, k * 10, 30, 30)).clone());
    ASSERT_TRUE(provider.MatSaved(0));
    const std::string path = provider.FramePath(0);
    std::vector<char> data = bytes(path);
    data.resize(data.size() - 1);
    writeBytes(path, data);
    EXPECT_EQ(runtimeErrorText([&] { provider.At(0); }), "'filename' could not be read.");
    // The failed read must leave the store as it was: frame 0 still counts as saved under the same
    // path, and neither of the other two was moved out to make room for it.
    EXPECT_TRUE(provider.MatSaved(0));
    EXPECT_EQ(provider.FramePath(0), path);
    EXPECT_TRUE(provider.MatLoaded(1));
    EXPECT_TRUE(provider.MatLoaded(2));
    fs::remove(path);
    // The message changes once the file is gone, which shows that At goes back to the file and
    // does not remember the first failure.
    EXPECT_EQ(runtimeErrorText([&] { provider.At(0); }), "'filename' could not be opened.");
}

TEST_F(SpillStore, LeastRecentlyUsedFramesGoToFilesUnderTheLimit) {
    {
        // Three frames of 100 MiB under the default 200 MiB: the third Add moves the first out.
        MemoryEfficientImageProvider provider(prefix());
        // This vector keeps its own hold on the pixels, so the test can check only what the store
        // counts, not what the process really uses.
        std::vector<cv::Mat> frames;
        for (int k = 0; k < 3; ++k)
            frames.emplace_back(10240, 10240, CV_8UC1, cv::Scalar(k + 1));
        provider.Add(frames[0]);
        provider.Add(frames[1]);
        EXPECT_TRUE(provider.MatLoaded(0));
        // Exactly at the limit is still allowed. The third frame would bring the total to 300 MiB.
        EXPECT_EQ(provider.MemoryUsage(), 200 * MiB);
        provider.Add(frames[2]);
        EXPECT_TRUE(provider.MatSaved(0));
        EXPECT_TRUE(provider.MatLoaded(1));
        EXPECT_TRUE(provider.MatLoaded(2));
        EXPECT_EQ(provider.MemoryUsage(), 200 * MiB);
        EXPECT_EQ(files().size(), 1u);
        // Reading it back makes it the most recent and moves the then least recent out; its
        // own file goes as it comes back.
        const std::string firstFile = provider.FramePath(0);
        EXPECT_EQ(provider.At(0).at<uchar>(5000, 5000), 1);
        EXPECT_FALSE(fs::exists(firstFile));
        // Frames 1 and 2 were in memory, 1 the older of them. Frame 0 comes in as the newest, so 1
        // has to go.
        EXPECT_TRUE(provider.MatSaved(1));
        EXPECT_TRUE(provider.MatLoaded(0));
        EXPECT_EQ(files().size(), 1u);
        // A frame in memory only moves in the order.
        provider.At(2);
        EXPECT_TRUE(provider.MatLoaded(0));
        EXPECT_TRUE(provider.MatLoaded(2));
        provider.Clear();
        EXPECT_TRUE(files().empty());
    }
    {
        // One frame larger than the limit takes a second one beside it: fewer than two are in
        // memory when the check runs.
        MemoryEfficientImageProvider provider(prefix(), 1000);
        // 10000 bytes against a limit of 1000; the second frame adds 100 more.
        provider.Add(cv::Mat(100, 100, CV_8UC1, cv::Scalar(1)));
        provider.Add(cv::Mat(10, 10, CV_8UC1, cv::Scalar(2)));
        EXPECT_TRUE(provider.MatLoaded(0));
        EXPECT_TRUE(provider.MatLoaded(1));
    }
    {
        // Limit 0 keeps the last two in memory, the rest in files, each read back whole.
        MemoryEfficientImageProvider provider(prefix(), 0);
        const cv::Mat source = page(200, 40);
        const auto frames = scrolled(source, 40, {0, 20, 40, 60, 80});
        for (const cv::Mat& frame : frames)
            provider.Add(frame);
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(provider.MatSaved(k)) << k;
        EXPECT_EQ(files().size(), 3u);
        // Reading backwards swaps a frame for each one on disk: 4 and 3 are in memory, then 2
        // pushes out 4, 1 pushes out 3 and 0 pushes out 2. Frames 0 and 1 end in memory and the
        // other three in files, which gives the counts below.
        for (int k = 4; k >= 0; --k)
            EXPECT_TRUE(same(provider.At(k), frames[k])) << k;
        EXPECT_EQ(provider.MemoryUsage(), 2 * 40 * 40u);
        EXPECT_EQ(files().size(), 3u);
    }
    // Destruction takes the frame files and the private folder with it.
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(SpillStore, AFrameHandedOutStaysWholeWhenTheStoreLetsGoOfIt) {
    MemoryEfficientImageProvider provider(prefix(), 0);
    const cv::Mat source = page(100, 30);
    provider.Add(source(cv::Rect(0, 0, 30, 30)).clone());
    // Copying a cv::Mat copies only its header, so held refers to the pixels At gave out, while
    // expected has its own. When the store moves the frame to disk it may give up its own hold but
    // must not reuse or overwrite those pixels.
    const cv::Mat held = provider.At(0);
    const cv::Mat expected = held.clone();
    provider.Add(source(cv::Rect(0, 30, 30, 30)).clone());
    provider.Add(source(cv::Rect(0, 60, 30, 30)).clone());
    ASSERT_TRUE(provider.MatSaved(0));
    EXPECT_TRUE(same(held, expected));
    // Replacing a frame on disk drops its file.
    const std::string file = provider.FramePath(0);
    provider.Set(0, cv::Mat(5, 5, CV_8UC1, cv::Scalar(9)));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(provider.At(0).at<uchar>(2, 2), 9);
    EXPECT_THROW(provider.At(3), std::out_of_range);
    // Asking for a frame's state checks the index as strictly as reading the frame does.
    EXPECT_THROW(provider.MatLoaded(3), std::out_of_range);
    provider.Clear();
    EXPECT_THROW(provider.Back(), std::out_of_range);
}

TEST_F(SpillStore, WithoutAWritableFolderTheStoreRunsOverItsLimitAndSaysSoOnce) {
    // The parent folder does not exist, so no frame file can be created there. The frames that
    // limit 0 would send to disk have to stay in memory, which gives 5 x 100 bytes.
    MemoryEfficientImageProvider provider((folder / "missing" / "").string(), 0);
    ::testing::internal::CaptureStderr();
    for (int k = 0; k < 5; ++k)
        provider.Add(cv::Mat(10, 10, CV_8UC1, cv::Scalar(k)));
    const std::string said = ::testing::internal::GetCapturedStderr();
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(provider.MatLoaded(k));
    EXPECT_EQ(provider.MemoryUsage(), 500u);
    EXPECT_NE(said.find("could not be written"), std::string::npos) << said;
    // The first and last positions agree only if the text occurs once. Both would be npos if it
    // were absent, which the check before this one rules out.
    EXPECT_EQ(said.find("could not be written"), said.rfind("could not be written")) << said;
}

} // namespace
