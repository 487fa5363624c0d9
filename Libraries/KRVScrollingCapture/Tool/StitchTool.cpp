// stitch-tool: stitches frames the way a scrolling capture does (border detection around the
// basic stitcher around the phase-correlation detector) and writes the result as a PNG.
#include "Libraries/KRVScrollingCapture/Shared/FrameFile.h"
#include "Libraries/KRVScrollingCapture/Shared/MemoryEfficientImageProvider.h"
#include "Libraries/KRVScrollingCapture/Shared/PreviewImage.h"
#include "Libraries/KRVScrollingCapture/Shared/StitcherAdapter.h"
#include "Libraries/KRVScrollingCapture/Shared/StitcherFactory.h"
#include "Platform/Core/Limits.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Goes to standard output for --help and to standard error after a usage error. The limits,
// defaults and box size it names are set elsewhere in the code, so they must be changed in both
// places.
const char* const kUsage =
    "usage: stitch-tool FRAME... -o OUT.png [--threads N] [--consistent] [--no-borders]\n"
    "                   [--preview P.png] [--spill DIR]\n"
    "Each frame is a picture file (PNG, JPEG, ...) or a frame file of the stitching framework;\n"
    "all frames have one size and are given in capture order. --threads sets the detector's\n"
    "threads (1 unless given), --consistent prefers translations that repeat the previous one,\n"
    "--no-borders stitches the whole frames without taking fixed borders off, --preview also\n"
    "writes the live preview a capture shows (250 x 250 box), --spill keeps frames beyond\n"
    "200 MiB in a private folder made inside DIR.\n";

// An empty preview or spill path means that option was not asked for. What parse returns has at
// least one frame, an output path and 1 to 64 threads.
struct Options {
    std::vector<std::string> frames;
    std::string output;
    std::string preview;
    std::string spill;
    int threads = 1;
    bool consistent = false;
    bool borders = true;
};

// A type of its own lets main answer a wrong command line with the usage text and exit code 2,
// apart from failures of the work itself.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Options parse(int argc, char** argv) {
    Options options;
    // Moves the loop's own index onto the value, so the loop does not read it again as an
    // argument. The value is taken whatever it looks like, even with a leading dash.
    const auto value = [&](int& i) -> std::string {
        if (i + 1 >= argc)
            throw UsageError(std::string(argv[i]) + " needs a value");
        return argv[++i];
    };
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "-o") {
            options.output = value(i);
        } else if (argument == "--threads") {
            const std::string text = value(i);
            char* end = nullptr;
            // strtol sets errno on overflow but never clears it, so an older error would otherwise
            // refuse a good number.
            errno = 0;
            const long threads = std::strtol(text.c_str(), &end, 10);
            // An empty text also leaves end at the terminator, so it needs its own test; "4x"
            // stops at the x and is refused.
            if (text.empty() || *end != '\0' || errno != 0 || threads < 1 || threads > 64)
                throw UsageError("--threads takes a whole number from 1 to 64, not '" + text + "'");
            options.threads = static_cast<int>(threads);
        } else if (argument == "--consistent") {
            options.consistent = true;
        } else if (argument == "--no-borders") {
            options.borders = false;
        } else if (argument == "--preview") {
            options.preview = value(i);
        } else if (argument == "--spill") {
            options.spill = value(i);
        } else if (argument == "-h" || argument == "--help") {
            std::fputs(kUsage, stdout);
            // Leaves at once, so arguments after --help are not looked at.
            std::exit(0);
        } else if (argument.size() > 1 && argument[0] == '-') {
            // A lone "-" is not an option and falls through to the frame paths.
            throw UsageError("unknown option " + argument);
        } else {
            options.frames.push_back(argument);
        }
    }
    if (options.frames.empty())
        throw UsageError("no frames given");
    if (options.output.empty())
        throw UsageError("no output given (-o OUT.png)");
    return options;
}

// A picture file through imgcodecs (its size checked from the header first), else a frame
// file; frames become 8-bit premultiplied RGBA as a capture makes them.
cv::Mat readFrame(const std::string& path) {
    // Asked first so that a missing or forbidden file is reported with the system's reason, not as
    // an unknown format.
    if (::access(path.c_str(), R_OK) != 0)
        throw std::runtime_error("cannot read '" + path + "': " + std::strerror(errno));
    if (cv::haveImageReader(path)) {
        // Unchanged loading keeps the alpha channel and 16-bit samples, both of which are dealt
        // with below.
        cv::Mat picture = cv::imread(path, cv::IMREAD_UNCHANGED);
        if (picture.empty())
            throw std::runtime_error("cannot read the picture '" + path + "'");
        // 65535 / 257 is exactly 255, so the full 16-bit range maps onto the full 8-bit range.
        if (picture.depth() == CV_16U)
            picture.convertTo(picture, CV_8U, 1.0 / 257.0);
        else if (picture.depth() != CV_8U)
            throw std::runtime_error("'" + path + "' has samples of a kind that is not read");
        cv::Mat rgba;
        // OpenCV loads colour as blue, green, red, hence the swaps. Pictures without alpha come
        // out fully opaque and need no premultiplying.
        switch (picture.channels()) {
        case 1:
            cv::cvtColor(picture, rgba, cv::COLOR_GRAY2RGBA);
            break;
        case 3:
            cv::cvtColor(picture, rgba, cv::COLOR_BGR2RGBA);
            break;
        case 4:
            cv::cvtColor(picture, rgba, cv::COLOR_BGRA2RGBA);
            // Colour is scaled by alpha: red 200 at alpha 128 becomes 100.
            cv::cvtColor(rgba, rgba, cv::COLOR_RGBA2mRGBA);
            break;
        default:
            throw std::runtime_error("'" + path + "' has an unsupported number of channels");
        }
        return rgba;
    }
    cv::Mat frame;
    try {
        ScrollingCapture::FrameFile::read(frame, path);
    } catch (const std::exception& error) {
        throw std::runtime_error("'" + path +
                                 "' is neither a picture nor a frame file: " + error.what());
    }
    // Accepts and the PNG conversion both expect this layout, and a frame file may hold another.
    if (frame.type() != CV_8UC4)
        throw std::runtime_error("'" + path + "' is not a frame of 8-bit red, green, blue, alpha");
    return frame;
}

// The PNG is made in memory and written beside its place, then renamed over it: a failure
// never leaves part of a file where a good one was.
void writePicture(const std::string& path, const cv::Mat& rgba) {
    // PNG stores colour that is not multiplied by alpha, and the encoder takes blue first, so both
    // steps of reading are undone.
    cv::Mat straight;
    cv::cvtColor(rgba, straight, cv::COLOR_mRGBA2RGBA);
    cv::cvtColor(straight, straight, cv::COLOR_RGBA2BGRA);
    std::vector<unsigned char> bytes;
    if (!cv::imencode(".png", straight, bytes))
        throw std::runtime_error("cannot encode '" + path + "'");
    // The temporary file lies in the same folder because rename cannot cross file systems. mkstemp
    // writes the final name over the X's, so it needs a writable buffer with its terminator.
    std::string temporary = path + ".XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        throw std::runtime_error("cannot write '" + path + "': " + std::strerror(errno));
    temporary = name.data();
    std::size_t done = 0;
    bool ok = true;
    // One write may take fewer bytes than offered, so the loop goes on from where it stopped. An
    // interrupted call is repeated; a result of 0 counts as failure, which keeps the loop from
    // spinning.
    while (ok && done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        ok = written > 0;
        if (ok)
            done += static_cast<std::size_t>(written);
    }
    const int saved = errno;
    // mkstemp gives access to the owner alone, so the usual mode is set here. Syncing before the
    // rename puts the data on disk before the final name points to it.
    ok = ok && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    // close stands on the left so that the descriptor is released after a failure too.
    ok = (::close(fd) == 0) && ok;
    // The rename is tried only when everything before it succeeded; otherwise the old file stays
    // untouched and the temporary one is removed.
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        const int err = ok ? errno : saved;
        ::unlink(temporary.c_str());
        throw std::runtime_error("cannot write '" + path + "': " + std::strerror(err));
    }
}

// A private folder inside the one given, removed with what the store left in it.
class SpillFolder {
public:
    // mkdtemp fills in the X's and makes the folder with access for the owner only. A slash is
    // added only where the parent does not end in one.
    explicit SpillFolder(const std::string& parent) {
        std::string pattern =
            parent + (parent.empty() || parent.back() == '/' ? "" : "/") + "stitch-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!::mkdtemp(name.data()))
            throw std::runtime_error("cannot make a folder in '" + parent +
                                     "': " + std::strerror(errno));
        m_path = name.data();
    }
    // rmdir takes away only an empty folder, so the store must be finished with its files before
    // this runs.
    ~SpillFolder() { ::rmdir(m_path.c_str()); }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace

// Exit codes are 0 for success or --help, 1 when reading, stitching or writing fails and 2 for a
// wrong command line.
int main(int argc, char** argv) {
    Options options;
    try {
        options = parse(argc, argv);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "stitch-tool: %s\n%s", error.what(), kUsage);
        return 2;
    }
    try {
        // Declared before the store because locals end in reverse order: the adapter goes first,
        // then the store, then the folder, also when an exception leaves the block.
        std::unique_ptr<SpillFolder> folder;
        std::shared_ptr<ScrollingCapture::IImageProvider> store;
        if (!options.spill.empty()) {
            folder = std::make_unique<SpillFolder>(options.spill);
            store = std::make_shared<ScrollingCapture::MemoryEfficientImageProvider>(
                folder->path(),
                ScrollingCapture::MemoryEfficientImageProvider::kDefaultMemoryLimit);
        }
        {
            // Without --spill the store is null, and the adapter then makes its in-memory one.
            StitcherAdapter adapter(ScrollingCapture::Both, options.consistent, options.threads,
                                    store);
            std::unique_ptr<ScrollingCapture::PreviewImage> preview;
            for (const std::string& path : options.frames) {
                cv::Mat frame = readFrame(path);
                // The first frame sets the size; a later one that differs ends the run before
                // anything is written.
                if (!adapter.Accepts(frame)) {
                    const cv::Size first = adapter.firstFrameSize();
                    throw std::runtime_error("'" + path + "' is " + std::to_string(frame.cols) +
                                             " x " + std::to_string(frame.rows) +
                                             ", the first frame " + std::to_string(first.width) +
                                             " x " + std::to_string(first.height));
                }
                adapter.Add(frame);
                if (!options.preview.empty()) {
                    if (!preview)
                        preview = std::make_unique<ScrollingCapture::PreviewImage>(
                            cv::Size(250, 250), 1, 0);
                    // The status is not looked at: a frame without detected movement is absent
                    // from the preview but still takes part in the stitch.
                    preview->AddCapture(frame);
                }
            }
            cv::Mat result;
            bool stitched = false;
            if (options.borders) {
                stitched = adapter.stitchImages();
                result = adapter.getResult();
            } else {
                // The adapter serves only as the frame store here; its own stitcher, which has
                // border detection around it, is not run.
                const auto basic = ScrollingCapture::StitcherFactory::CreateBasicStitcher(
                    ScrollingCapture::Both, options.consistent,
                    static_cast<unsigned int>(options.threads));
                stitched = basic->Stitch(adapter, result, nullptr, 0, 100, false);
            }
            if (!stitched || result.empty())
                throw std::runtime_error("the frames could not be stitched");
            // Written before the preview, so if the preview fails the stitched picture is already
            // in place, although the exit code is 1.
            writePicture(options.output, result);
            if (preview)
                writePicture(options.preview, preview->GetPreview(250, 250));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "stitch-tool: %s\n", error.what());
        return 1;
    }
    return 0;
}
