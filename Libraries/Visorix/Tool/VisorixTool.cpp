// visorix-tool: runs one selection or fill of the vision engine on a picture file, the way
// the editor's tools call it, and writes the result as a PNG to look at.
#include "Libraries/Visorix/Shared/Common/ImageUtilities.h"
#include "Libraries/Visorix/Shared/Inpainting/Dingo7Inpainter.h"
#include "Libraries/Visorix/Shared/Inpainting/ExemplarInpainter.h"
#include "Libraries/Visorix/Shared/Inpainting/Lingo6Inpainter.h"
#include "Libraries/Visorix/Shared/Inpainting/NavierStokesInpainter.h"
#include "Libraries/Visorix/Shared/Recognition/StrokeWidthBasedTextDetector.h"
#include "Libraries/Visorix/Shared/Recognition/TextBlockDetector.h"
#include "Libraries/Visorix/Shared/Selection/GlobalWandSelector.h"
#include "Libraries/Visorix/Shared/Selection/LassoSelector.h"
#include "Libraries/Visorix/Shared/Selection/WandSelector.h"
#include "Libraries/Visorix/Shared/SmartMove/SmartMoveTolerance.h"
#include "Libraries/Visorix/Shared/Stitching/MemoryEfficientImageProvider.h"
#include "Libraries/Visorix/Shared/Stitching/SimpleImageProvider.h"
#include "Libraries/Visorix/Shared/Stitching/StitcherFactory.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <string>
#include <vector>

using namespace KRVV;

namespace {

// Goes to stderr with exit code 2 when the command line cannot be taken apart. The option names
// here are plain text, so a name changed in the code that looks it up has to be changed here as
// well.
const char* const kUsage =
    "usage: visorix-tool wand|global --in picture.png --point x,y [--tol t] --out mask.png\n"
    "       visorix-tool lasso --in picture.png --mask lasso.png [--tol t] --out mask.png\n"
    "       visorix-tool fill --in picture.png --mask area.png --out filled.png\n"
    "       visorix-tool simplify --in picture.png [--detail d]\n"
    "       visorix-tool text --in page.png [--out blocks.png]\n"
    "       visorix-tool tolerance --in picture.png\n"
    "       visorix-tool inpaint --method exemplar|dingo7|ns|lingo6 --in picture.png\n"
    "                    --mask hole.png [--detail D --quality Q | --patch P --max-window M\n"
    "                    --min-window m --neighbours K --dropoff F] [--window W] [--radius R]\n"
    "                    --out filled.png\n"
    "       visorix-tool stitch --orientation vertical|horizontal|both [--consistent]\n"
    "                    --threads N [--static-borders T N] [--spill DIR] FRAME...\n"
    "                    --out stitched.png\n"
    "The point is in pixels from the top left; the tolerance a colour distance in (0, 100]\n"
    "(10 unless given); masks are gray pictures of the picture's size, nonzero selected.\n"
    "simplify prints the text blocks (pixels from the top left) with their palette index,\n"
    "the palette and the background colour; the detail is 0 to 10 (5 unless given).\n"
    "text prints the box of each line of text found by stroke width (pixels from the top\n"
    "left) and draws them over the page; tolerance prints the Smart Move tolerance proposed\n"
    "for the picture. inpaint fills the hole with one inpainter as it stands (patches copied\n"
    "from the picture, by detail and quality in percent, 50 unless given, or the five settings;\n"
    "the flat colour of the ring W wide around it, 3 unless given; Navier-Stokes of radius R,\n"
    "3 unless given, on the colour without alpha; straight-line spans) and prints the time it\n"
    "took, and for patches their number.\n"
    "stitch joins frames of a scrolled view, in order, read as gray, into one picture, and\n"
    "prints the shift found between each pair (rows, columns); --static-borders keeps bars\n"
    "that stay the same (difference threshold T, at least N changed neighbours) out of the\n"
    "stitching and puts them back once; --spill keeps the frames under 200 MiB of memory,\n"
    "the rest in files in a private folder made inside DIR.\n";

// Turns a failure during the work into one line on stderr and exit code 1, which keeps it apart
// from the 2 returned for a malformed command line.
int fail(const std::string& message) {
    std::fprintf(stderr, "visorix-tool: %s\n", message.c_str());
    return 1;
}

// Gives back 8-bit samples whatever the depth of the file, while the channel count follows the
// flags. imread reports a missing or undecodable file by an empty matrix, not by an exception,
// hence the check before anything else looks at the picture.
cv::Mat readPicture(const std::string& path, int flags) {
    cv::Mat picture = cv::imread(path, flags);
    if (picture.empty())
        throw std::runtime_error("cannot read the picture '" + path + "'");
    // Dividing by 257 maps the 16-bit range onto the 8-bit one exactly, since 65535 / 257 = 255.
    // The number of channels stays the same.
    if (picture.depth() == CV_16U)
        picture.convertTo(picture, CV_8U, 1.0 / 257.0);
    else if (picture.depth() != CV_8U)
        throw std::runtime_error("'" + path + "' has samples of a kind that is not read");
    return picture;
}

// The colour matrix the editor hands the engine: 8-bit red, green, blue, alpha, colour
// premultiplied by alpha.
cv::Mat premultipliedRGBA(const cv::Mat& picture) {
    cv::Mat rgba;
    switch (picture.channels()) {
    case 1:
        // Gray and three-channel pictures get an alpha of 255 from the conversion, and multiplying
        // by a full alpha changes nothing, so just the four-channel case needs the second step.
        cv::cvtColor(picture, rgba, cv::COLOR_GRAY2RGBA);
        break;
    case 3:
        cv::cvtColor(picture, rgba, cv::COLOR_BGR2RGBA);
        break;
    case 4:
        cv::cvtColor(picture, rgba, cv::COLOR_BGRA2RGBA);
        // Scales each colour by its alpha: a red of 200 under an alpha of 128 becomes about 100.
        // The results go back through the opposite conversion before they are written.
        cv::cvtColor(rgba, rgba, cv::COLOR_RGBA2mRGBA);
        break;
    default:
        throw std::runtime_error("the picture has an unsupported number of channels");
    }
    return rgba;
}

// imwrite picks the format from the extension of the path. A false return becomes an exception
// here, so that main reports it and ends with 1.
void writePicture(const std::string& path, const cv::Mat& picture) {
    if (!cv::imwrite(path, picture))
        throw std::runtime_error("cannot write '" + path + "'");
}

// Falls back to 10 without the option. Only the form of the number is checked here; its size is
// passed on to the selector as it stands.
float tolerance(const std::map<std::string, std::string>& options) {
    const auto found = options.find("--tol");
    if (found == options.end())
        return 10.0f;
    char* end = nullptr;
    const float value = std::strtof(found->second.c_str(), &end);
    // An end pointer still at the start means no digits were read, as for an empty text; anything
    // left after the number, as in "10x", is refused too.
    if (end == found->second.c_str() || *end != '\0')
        throw std::runtime_error("the tolerance '" + found->second + "' is not a number");
    return value;
}

cv::Point point(const std::map<std::string, std::string>& options) {
    const auto found = options.find("--point");
    if (found == options.end())
        throw std::runtime_error("--point x,y is needed");
    int x = 0, y = 0;
    char extra = 0;
    // The extra %c catches trailing text: "12,34" converts two fields and passes, "12,34x"
    // converts three and "12" only one, so both of those are refused.
    if (std::sscanf(found->second.c_str(), "%d,%d%c", &x, &y, &extra) != 2)
        throw std::runtime_error("the point '" + found->second + "' is not x,y");
    return {x, y};
}

// Returns a reference into the map, so it holds only as long as the options live and the entry
// stays in place.
const std::string& required(const std::map<std::string, std::string>& options,
                            const std::string& name) {
    const auto found = options.find(name);
    if (found == options.end())
        throw std::runtime_error(name + " is needed");
    return found->second;
}

// The blocks Auto-Simplify would cover, found as the editor's job finds them.
void simplify(const cv::Mat& rgba, const std::map<std::string, std::string>& options) {
    int detail = 5;
    if (const auto found = options.find("--detail"); found != options.end()) {
        char* end = nullptr;
        const long value = std::strtol(found->second.c_str(), &end, 10);
        detail = int(value);
        // The range is tested on the long, not on the narrowed int. Where long has 64 bits,
        // 4294967301 would otherwise shrink to 5 and pass for a valid detail.
        if (found->second.empty() || *end != '\0' || value < 0 || value > 10)
            throw std::runtime_error("the detail must be a whole number from 0 to 10");
    }
    // Colours come out blue, green, red: the clustering reorders the red-first picture.
    Recognition::SuiManager manager;
    Recognition::SuiMorphologyBasedTextBlockDetector detector;
    // OpenCV keeps one default random generator per thread. Setting its state just before the call
    // gives whatever draws from it on this thread the same start in each run, so that two runs on
    // a picture can be compared.
    cv::theRNG().state = 0x12345678;
    // The detector's scale runs against the option's: a detail of 10 is passed as 0, a detail of 0
    // as 10, and the default 5 stays 5.
    detector.Process(rgba, manager, 10 - detail, std::make_shared<Common::NoProgress>(),
                     Common::CancellationToken::None());
    std::printf("%zu blocks (x y width height palette-index colour)\n", manager.Size());
    for (auto block = manager.CBegin(); block != manager.CEnd(); ++block) {
        // Takes the first rectangle of the block alone, so a block has to hold at least one.
        const cv::Rect r = block->rects.front();
        const cv::Scalar c = manager.GetColor(*block);
        // The channels are printed from last to first to get the usual red, green, blue order: a
        // colour stored as (40, 90, 200) comes out as #c85a28.
        std::printf("%d %d %d %d %d #%02x%02x%02x\n", r.x, r.y, r.width, r.height,
                    block->colorIndex, unsigned(c[2]), unsigned(c[1]), unsigned(c[0]));
    }
    std::printf("palette:");
    for (const cv::Scalar& c : manager.Colors())
        std::printf(" #%02x%02x%02x", unsigned(c[2]), unsigned(c[1]), unsigned(c[0]));
    const cv::Scalar b = manager.BackgroundColor();
    std::printf("\nbackground: #%02x%02x%02x\n", unsigned(b[2]), unsigned(b[1]), unsigned(b[0]));
}

// The strict parser behind the inpainting options. Infinity and NaN are refused along with
// trailing text, because callers convert the value to an integer, and such a conversion is
// undefined for them.
double number(const std::map<std::string, std::string>& options, const std::string& name,
              double otherwise) {
    const auto found = options.find(name);
    if (found == options.end())
        return otherwise;
    char* end = nullptr;
    const double value = std::strtod(found->second.c_str(), &end);
    if (end == found->second.c_str() || *end != '\0' || !std::isfinite(value))
        throw std::runtime_error(name + " '" + found->second + "' is not a number");
    return value;
}

// One inpainter on the picture as read; the time is that of the fill alone.
void inpaint(const std::string& in, const std::map<std::string, std::string>& options) {
    const std::string& method = required(options, "--method");
    const cv::Mat hole = readPicture(required(options, "--mask"), cv::IMREAD_GRAYSCALE);
    const std::string& out = required(options, "--out");
    // Read with its own channels, since dingo7 and ns work on the picture in the file's blue-first
    // order, while the other two methods convert it to premultiplied RGBA in their branches.
    cv::Mat picture = readPicture(in, cv::IMREAD_UNCHANGED);
    auto progress = std::make_shared<Common::NoProgress>();
    const auto token = Common::CancellationToken::None();
    // The clock starts once both pictures are loaded and is read before the result is written, so
    // file access stays out of the time; colour conversions made inside a branch count toward it.
    const auto start = std::chrono::steady_clock::now();
    cv::Mat filled;
    if (method == "dingo7") {
        const double window = number(options, "--window", 3);
        // Comparing with the floor refuses fractions such as 2.5, and the upper bound keeps the
        // conversion to int within range.
        if (window < 1 || window > 1e6 || window != std::floor(window))
            throw std::runtime_error("--window must be a whole number of 1 or more");
        filled = Inpainting::Dingo7Inpainter(int(window)).Inpaint(picture, hole, progress, token);
    } else if (method == "ns") {
        // Dropping the alpha leaves three colour channels for the inpainter, and no alpha is put
        // back afterwards. Gray and three-channel pictures go in as read.
        if (picture.channels() == 4)
            cv::cvtColor(picture, picture, cv::COLOR_BGRA2BGR);
        filled = Inpainting::NavierStokesInpainter(number(options, "--radius", 3))
                     .Inpaint(picture, hole, progress, token);
    } else if (method == "exemplar") {
        std::shared_ptr<Inpainting::ExemplarInpainterParameters> parameters;
        // The presence of --patch picks the constructor with five settings, and --detail and
        // --quality are then not looked at. Settings left out become 0, which the inpainter
        // refuses with a message naming the parameter, so all five have to be given together.
        if (options.count("--patch")) {
            parameters = std::make_shared<Inpainting::ExemplarInpainterParameters>(
                int(number(options, "--patch", 0)), int(number(options, "--max-window", 0)),
                int(number(options, "--min-window", 0)),
                unsigned(std::clamp(number(options, "--neighbours", 0), 0.0, 64.0)),
                float(number(options, "--dropoff", 0)));
        } else {
            // The clamp makes the conversion to int well defined, yet leaves a value outside 0 to
            // 100 on its own side: 1e20 becomes 101, which the parameters treat like 100.
            parameters = std::make_shared<Inpainting::ExemplarInpainterParameters>(
                int(std::clamp(number(options, "--detail", 50), -1.0, 101.0)),
                int(std::clamp(number(options, "--quality", 50), -1.0, 101.0)));
        }
        Inpainting::ExemplarInpainter inpainter(parameters);
        // The patches are searched in Lab, which has no alpha, so the split channels are kept to
        // give the picture its own alpha back after the fill.
        const cv::Mat rgba = premultipliedRGBA(picture);
        std::vector<cv::Mat> channels;
        cv::split(rgba, channels);
        auto counting = std::make_shared<Common::CustomProgress>();
        int patches = 0;
        // The inpainter reports once for each patch it places, so counting the calls counts the
        // patches. The lambda holds the counter by reference, and both live until the end of this
        // branch.
        counting->SetOnProgress([&](unsigned, unsigned, float) { ++patches; });
        const cv::Mat result =
            inpainter.Inpaint(Common::ImageUtilities::ChangeColorSpace(
                                  rgba, Common::ColorSpace::RGBA, Common::ColorSpace::Lab),
                              hole, counting, token);
        // A failed fill, such as one whose mask covers the whole picture, comes back as an empty
        // matrix. It must be caught here, before the colour conversion and the channel access
        // below.
        if (result.empty())
            throw std::runtime_error("no part of the picture fits the hole");
        std::vector<cv::Mat> filledChannels;
        cv::split(Common::ImageUtilities::ChangeColorSpace(result, Common::ColorSpace::Lab,
                                                           Common::ColorSpace::RGBA),
                  filledChannels);
        // Restores the alpha the picture had, inside the hole as well. This has to come before the
        // division by alpha, which would otherwise use values that do not belong to the picture.
        filledChannels[3] = channels[3];
        cv::Mat merged, straight;
        cv::merge(filledChannels, merged);
        cv::cvtColor(merged, straight, cv::COLOR_mRGBA2RGBA);
        cv::cvtColor(straight, filled, cv::COLOR_RGBA2BGRA);
        std::printf("%d patches\n", patches);
    } else if (method == "lingo6") {
        const cv::Mat rgba = premultipliedRGBA(picture);
        cv::Mat straight;
        // The result is taken as premultiplied RGBA with its own alpha, so unlike the exemplar
        // branch nothing is copied back from the picture; the colours are divided by alpha and
        // then put in blue-first order for writing.
        cv::cvtColor(Inpainting::Lingo6Inpainter().Inpaint(rgba, hole, progress, token), straight,
                     cv::COLOR_mRGBA2RGBA);
        cv::cvtColor(straight, filled, cv::COLOR_RGBA2BGRA);
    } else {
        throw std::runtime_error("the method '" + method +
                                 "' is not one of exemplar, dingo7, ns, lingo6");
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    writePicture(out, filled);
    std::printf("%s filled in %.1f ms\n", method.c_str(), ms);
}

// The lines of text the stroke-width detector finds, printed and drawn in red over the page.
void text(const cv::Mat& rgba, const std::map<std::string, std::string>& options) {
    cv::Mat gray;
    // The colours are already multiplied by alpha, so transparent parts turn dark: a fully
    // transparent pixel becomes 0, and white under an alpha of 128 about 128.
    cv::cvtColor(rgba, gray, cv::COLOR_RGBA2GRAY);
    const auto blocks = Recognition::StrokeWidthBasedTextDetector().FindText(
        gray, std::make_shared<Common::NoProgress>(), Common::CancellationToken::None());
    std::printf("%zu blocks (x y width height)\n", blocks.size());
    cv::Mat drawn;
    // Three equal channels make the page look gray while leaving room for coloured boxes; in
    // blue-first order (0, 0, 255) is red.
    cv::cvtColor(gray, drawn, cv::COLOR_GRAY2BGR);
    for (const auto& block : blocks) {
        const cv::Rect r = block.BoundingBox();
        std::printf("%d %d %d %d\n", r.x, r.y, r.width, r.height);
        cv::rectangle(drawn, r, cv::Scalar(0, 0, 255), 1);
    }
    // The picture is optional here: the boxes have been printed by now, and without --out the
    // drawing is dropped.
    if (const auto out = options.find("--out"); out != options.end())
        writePicture(out->second, drawn);
}

// strtoul accepts a minus sign and wraps the value round, so "-1" is refused by its first
// character. The upper bound matters where unsigned long has 64 bits, as the result must fit 32.
unsigned wholeNumber(const std::string& text, const std::string& what) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || text[0] == '-' || *end != '\0' || value > 0xffffffffUL)
        throw std::runtime_error(what + " '" + text + "' is not a whole number");
    return unsigned(value);
}

// The stitcher family on frame files, as a stitch of frames in memory (or spilled) runs.
int stitch(int argc, char** argv) {
    std::string orientationName, threads, out, spill;
    bool consistent = false, borders = false;
    unsigned threshold = 0, neighbours = 0;
    std::vector<std::string> frames;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // Hands out the next argument and moves the loop's own index past it, so that the loop
        // goes on behind the value. The next argument is taken whatever it looks like, even when
        // it starts with two dashes.
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::runtime_error(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--orientation")
            orientationName = value();
        else if (arg == "--consistent")
            consistent = true;
        else if (arg == "--threads")
            threads = value();
        else if (arg == "--static-borders") {
            // Two separate statements fix the order in which the arguments are consumed:
            // "--static-borders 12 3" gives a threshold of 12 and a minimum of 3. As arguments of
            // a single call their order would be unspecified.
            threshold = wholeNumber(value(), "the difference threshold");
            neighbours = wholeNumber(value(), "the neighbour minimum");
            borders = true;
        } else if (arg == "--spill")
            spill = value();
        else if (arg == "--out")
            out = value();
        else if (arg.rfind("--", 0) == 0)
            throw std::runtime_error("unknown option " + arg);
        else
            frames.push_back(arg);
    }
    Stitching::TranslationOrientation orientation;
    if (orientationName == "vertical")
        orientation = Stitching::TranslationOrientation::Vertical;
    else if (orientationName == "horizontal")
        orientation = Stitching::TranslationOrientation::Horizontal;
    else if (orientationName == "both")
        orientation = Stitching::TranslationOrientation::Both;
    else
        throw std::runtime_error("--orientation must be vertical, horizontal or both");
    if (threads.empty())
        throw std::runtime_error("--threads is needed");
    if (out.empty())
        throw std::runtime_error("--out is needed");
    if (frames.empty())
        throw std::runtime_error("no frames given");
    // Checks the form only; a 0 gets through here and is refused by the factory call that follows,
    // before any frame has been read.
    const unsigned threadCount = wholeNumber(threads, "the thread count");
    const auto stitcher =
        borders ? Stitching::StitcherFactory::CreateStitcherWithStaticBorderDetector(
                      orientation, consistent, threadCount, threshold, neighbours)
                : Stitching::StitcherFactory::CreateStitcher(orientation, consistent, threadCount);
    // Both stores sit behind the same interface, so the stitching below does not depend on where
    // the frames are kept. The spill folder gets a trailing slash if it has none: "tmp" becomes
    // "tmp/".
    std::shared_ptr<Stitching::IImageProvider> store;
    if (spill.empty())
        store = std::make_shared<Stitching::SimpleImageProvider>();
    else
        store = std::make_shared<Stitching::MemoryEfficientImageProvider>(
            spill.back() == '/' ? spill : spill + "/");
    // Frames go in by their order on the command line, and a shift is measured from each to the
    // next, so another order gives another picture. Loading ends before the clock starts.
    for (const std::string& frame : frames)
        store->Add(readPicture(frame, cv::IMREAD_GRAYSCALE));
    const auto start = std::chrono::steady_clock::now();
    const auto [image, translations] =
        stitcher->Stitch(store, Common::ColorSpace::Gray, std::make_shared<Common::NoProgress>(),
                         Common::CancellationToken::None());
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Rows come before columns, and the sign follows the content: a view scrolled down by 40
    // pixels prints "-40 0".
    for (const Stitching::Translation& t : translations)
        std::printf("%d %d\n", t.rows, t.cols);
    writePicture(out, image);
    std::printf("stitched %zu frames into %d x %d in %.1f ms\n", frames.size(), image.cols,
                image.rows, ms);
    return 0;
}

} // namespace

// Returns 0 after success, 1 when the work fails and 2 with the usage text when the command or the
// form of its options is wrong.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string command = argv[1];
    // Handled ahead of the shared option parsing, because its command line mixes a flag without a
    // value, an option with two values and bare file names, which do not fit name and value pairs.
    if (command == "stitch") {
        try {
            return stitch(argc, argv);
        } catch (const cv::Exception& error) {
            return fail(error.what());
        } catch (const std::exception& error) {
            return fail(error.what());
        }
    }
    // An unknown command is turned away before its options are parsed. A new command has to be
    // named here and also get a branch below.
    if (command != "wand" && command != "global" && command != "lasso" && command != "fill" &&
        command != "simplify" && command != "text" && command != "tolerance" &&
        command != "inpaint") {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::map<std::string, std::string> options;
    // Arguments are taken two at a time as name and value. A name without leading dashes or
    // without a value ends the run with the usage text; when a name is repeated, the last value
    // wins.
    for (int i = 2; i < argc; i += 2) {
        const std::string name = argv[i];
        if (name.rfind("--", 0) != 0 || i + 1 >= argc) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        options[name] = argv[i + 1];
    }

    try {
        // Goes first because it reads the picture itself: two of its methods need the channels as
        // they are in the file, not the converted matrix made next.
        if (command == "inpaint") {
            inpaint(required(options, "--in"), options);
            return 0;
        }
        const cv::Mat rgba =
            premultipliedRGBA(readPicture(required(options, "--in"), cv::IMREAD_UNCHANGED));
        auto progress = std::make_shared<Common::NoProgress>();
        if (command == "simplify") {
            simplify(rgba, options);
            return 0;
        }
        if (command == "text") {
            text(rgba, options);
            return 0;
        }
        if (command == "tolerance") {
            std::printf("%g\n", double(Common::SmartMove::GetSmartMoveAutoTolerance(&rgba)));
            return 0;
        }
        // Looked up before the selection or fill runs, so a forgotten --out fails at once. The
        // commands that can do without it have returned by now.
        const std::string& out = required(options, "--out");
        if (command == "wand" || command == "global") {
            // The selectors get the picture in Lab, so the tolerance is a distance between Lab
            // colours rather than between red, green and blue values.
            const cv::Mat lab = Common::ImageUtilities::ChangeColorSpace(
                rgba, Common::ColorSpace::RGBA, Common::ColorSpace::Lab);
            cv::Mat mask;
            if (command == "wand") {
                Selection::WandSelector selector;
                mask = selector
                           .Select(lab, point(options), tolerance(options), progress,
                                   Common::CancellationToken::None())
                           .Matrix();
            } else {
                Selection::GlobalWandSelector selector;
                mask = selector
                           .Select(lab, point(options), tolerance(options), progress,
                                   Common::CancellationToken::None())
                           .Matrix();
            }
            writePicture(out, mask);
        } else if (command == "lasso") {
            const cv::Mat lab = Common::ImageUtilities::ChangeColorSpace(
                rgba, Common::ColorSpace::RGBA, Common::ColorSpace::Lab);
            const cv::Mat lasso = readPicture(required(options, "--mask"), cv::IMREAD_GRAYSCALE);
            Selection::LassoSelector selector;
            writePicture(out, selector
                                  .Select(lab, lasso, tolerance(options), progress,
                                          Common::CancellationToken::None())
                                  .Matrix());
        } else if (command == "fill") {
            const cv::Mat area = readPicture(required(options, "--mask"), cv::IMREAD_GRAYSCALE);
            // The editor fills a little beyond the selection, so that its soft edge goes too.
            const cv::Mat grown = Common::ImageUtilities::ExpandSelectionMat(area, 2);
            // The same inpainter as "inpaint --method lingo6", but with the mask grown by 2 first;
            // the other command uses the mask exactly as given.
            Inpainting::Lingo6Inpainter inpainter;
            const cv::Mat filled =
                inpainter.Inpaint(rgba, grown, progress, Common::CancellationToken::None());
            cv::Mat straight, bgra;
            cv::cvtColor(filled, straight, cv::COLOR_mRGBA2RGBA);
            cv::cvtColor(straight, bgra, cv::COLOR_RGBA2BGRA);
            writePicture(out, bgra);
        } else {
            // Each command let through by the check above has its own branch, so this is reached
            // only when a name is added there without one here.
            std::fputs(kUsage, stderr);
            return 2;
        }
    } catch (const cv::Exception& error) {
        return fail(error.what());
    } catch (const std::exception& error) {
        return fail(error.what());
    }
    return 0;
}
