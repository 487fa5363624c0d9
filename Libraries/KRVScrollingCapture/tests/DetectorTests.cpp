/*
 * Checks a phase-correlation detector from its arithmetic up to whole runs over a store of frames.
 * Frames are cut from one fixed random texture at chosen offsets, so the movement between two of
 * them is known in advance. For the run and peak tests, subclasses replace a step of the detector,
 * one scripting the answer for a pair of frames and the other supplying a ready correlation
 * surface. Selection, progress, stops and threading can then be checked without real correlation.
 * The scripted answers are looked up by a number in a frame's first pixel.
 */
#include "Libraries/KRVScrollingCapture/Shared/BasicImageProvider.h"
#include "Libraries/KRVScrollingCapture/Shared/PhaseCorrelationTranslationDetector.h"
#include "Libraries/KRVScrollingCapture/tests/StitchingTestSupport.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include <sstream>
#include <stdexcept>

using namespace ScrollingCapture;
using namespace StitchingTest;

namespace {

// Built on first use and then shared, so the views of all tests overlap in the same content. A
// view has to stay inside it: row plus height and column plus width may not pass 300.
const cv::Mat& texture() {
    static const cv::Mat t = randomTexture(300, 300, 11);
    return t;
}

// The frame at (row, col) of the shared texture: a frame taken `d` rows higher shows the same
// content `d` rows lower.
cv::Mat view(int row, int col, int rows = 100, int cols = 120) {
    // Without the clone the frame would be a window into the shared texture, and a write to it
    // would alter the views cut later.
    return texture()(cv::Rect(col, row, cols, rows)).clone();
}

} // namespace

TEST(StitchingValues, TranslationComparesAndPrints) {
    std::ostringstream printed;
    printed << Translation(3, -4) << " " << Translation(-12, 0);
    EXPECT_EQ(printed.str(), "(3, -4) (-12, 0)");
    EXPECT_EQ(Translation(), Translation(0, 0));
    EXPECT_NE(Translation(1, 2), Translation(1, 3));
    EXPECT_NE(Translation(1, 2), Translation(0, 2));
}

TEST(StitchingValues, BasicStoreSharesPixelsAndChecksItsIndex) {
    BasicImageProvider store;
    cv::Mat frame = view(0, 0);
    store.Add(frame);
    // Equal data pointers mean that Add took a reference to the pixels and not a copy, so a later
    // write into the frame shows in the stored one too.
    EXPECT_EQ(store.GetLastImage()->data, frame.data);
    // Count() is one past the last valid index, the smallest index that must be refused.
    EXPECT_THROW(store.GetImageAt(store.Count()), std::out_of_range);
}

TEST(PhaseCorrelation, PairsOfFramesGiveTheirMovement) {
    struct Case {
        const char* name;
        ScrollOrientation orientation;
        int rowShift; // content moves down by this many rows from the first frame to the second
        int colShift;
        Translation expected;
    } cases[] = {
        {"identical", Both, 0, 0, {0, 0}},
        {"down by 5", Both, 5, 0, {5, 0}},
        {"up by 7", Both, -7, 0, {-7, 0}},
        {"diagonal", Both, -9, 6, {-9, 6}},
        {"vertical never measures columns", Vertical, -9, 6, {-9, 0}},
        {"horizontal never measures rows", Horizontal, 0, -13, {0, -13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhaseCorrelationTranslationDetector detector(c.orientation, false, 1);
        const cv::Mat first = view(100, 100);
        // The window moves against the shift so that the content moves with it. For "up by 7" the
        // second view starts at row 107, and what was at row 7 of the first is now at row 0.
        // Starting from 100 leaves room for shifts of either sign.
        const cv::Mat second = view(100 - c.rowShift, 100 - c.colShift);
        EXPECT_EQ(detector.DetectTranslation(first, second), c.expected);
    }
}

// cv::Size is width first, so for a frame 120 wide and 100 high Vertical doubles just the 100 and
// Horizontal just the 120. getOptimalDFTSize rounds up to a product of 2, 3 and 5, which 100, 120,
// 200 and 240 already are, so here it changes nothing.
TEST(PhaseCorrelation, OrientationDecidesWhichSidesOfTheTransformDouble) {
    const cv::Mat grey(100, 120, CV_8UC1, cv::Scalar(7));
    const struct {
        ScrollOrientation orientation;
        cv::Size size;
    } cases[] = {
        {Vertical, {cv::getOptimalDFTSize(120), cv::getOptimalDFTSize(200)}},
        {Horizontal, {cv::getOptimalDFTSize(240), cv::getOptimalDFTSize(100)}},
        {Both, {cv::getOptimalDFTSize(240), cv::getOptimalDFTSize(200)}},
    };
    for (const auto& c : cases) {
        PhaseCorrelationTranslationDetector detector(c.orientation, false, 1);
        cv::Mat spectrum;
        cv::Size size;
        ASSERT_TRUE(detector.PerformDFT(grey, spectrum, size));
        EXPECT_EQ(size, c.size) << c.orientation;
        EXPECT_EQ(spectrum.size(), c.size);
    }
}

TEST(PhaseCorrelation, PeakPositionsTurnIntoSignedMovements) {
    PhaseCorrelationTranslationDetector detector(Both, false, 1);
    const cv::Size size(240, 200);
    // A position below half the side turns into its negative, so row 5 gives -5. From half the
    // side on, the distance to the end counts: row 195 of 200 gives 5 and column 230 of 240 gives
    // 10.
    EXPECT_EQ(detector.ConvertFrequencyCoordinatesToTranslation(5, 0, size), Translation(-5, 0));
    EXPECT_EQ(detector.ConvertFrequencyCoordinatesToTranslation(195, 230, size),
              Translation(5, 10));
    // Exactly half belongs to the wrapped side, 200 - 100 = 100 and 240 - 120 = 120. One position
    // less, 99 and 119 in the next check, flips the sign.
    EXPECT_EQ(detector.ConvertFrequencyCoordinatesToTranslation(100, 120, size),
              Translation(100, 120));
    EXPECT_EQ(detector.ConvertFrequencyCoordinatesToTranslation(99, 119, size),
              Translation(-99, -119));
}

// The spectrum's components are divided by their own absolute values: each keeps only its sign.
TEST(PhaseCorrelation, NormalisationKeepsOnlyTheSignOfEachComponent) {
    PhaseCorrelationTranslationDetector detector(Both, false, 1);
    const cv::Mat first = view(0, 0, 20, 20);
    const cv::Mat second = view(3, 2, 20, 20);
    cv::Size size;
    // The call also fills in the transform size, which the hand-made version below needs to pad
    // its frames to the same dimensions.
    const cv::Mat surface = detector.CalculateCorrelationMatrix(first, second, size);
    ASSERT_FALSE(surface.empty());

    // The same surface made by hand the plain way: frames centred in the padding, the full
    // complex spectrum, each component reduced to its sign, the unscaled real inverse.
    cv::Mat product;
    for (const cv::Mat* frame : {&first, &second}) {
        cv::Mat grey;
        cv::cvtColor(*frame, grey, cv::COLOR_RGBA2GRAY);
        cv::Mat padded(size, CV_32FC1, cv::Scalar(0));
        // The target window already has the right size and type, so convertTo writes into the
        // padding matrix in place and does not allocate a new one.
        grey.convertTo(padded(cv::Rect((size.width - grey.cols) / 2, (size.height - grey.rows) / 2,
                                       grey.cols, grey.rows)),
                       CV_32F);
        cv::Mat spectrum;
        cv::dft(padded, spectrum, cv::DFT_COMPLEX_OUTPUT);
        // The last argument of mulSpectrums conjugates the second frame's spectrum, so the order
        // of the frames sets the sign of the result. Content 5 rows lower in the second frame puts
        // the peak at row -5, which wraps to 195 in a height of 200 and converts back to 5.
        if (product.empty())
            product = spectrum;
        else
            cv::mulSpectrums(product, spectrum, product, 0, true);
    }
    // A zero component stays 0, where dividing it by its own absolute value would give NaN and
    // spread through the inverse transform.
    for (auto it = product.begin<cv::Vec2f>(); it != product.end<cv::Vec2f>(); ++it)
        for (int k = 0; k < 2; ++k)
            (*it)[k] = (*it)[k] > 0 ? 1.0f : ((*it)[k] < 0 ? -1.0f : 0.0f);
    cv::Mat expected;
    // Without DFT_SCALE the sums are not divided by the number of elements, so the tolerance below
    // applies to unscaled values.
    cv::dft(product, expected, cv::DFT_INVERSE | cv::DFT_REAL_OUTPUT);
    EXPECT_LT(cv::norm(surface, expected, cv::NORM_INF), 1e-2);
}

namespace {

// A detector whose two-frame answers are scripted, for the run over a store.
class ScriptedDetector : public PhaseCorrelationTranslationDetector {
public:
    using PhaseCorrelationTranslationDetector::PhaseCorrelationTranslationDetector;
    std::vector<std::pair<Translation, Translation>> answers; // best, alternative per pair
    // Guards running, mostRunning and heldEnough, which the workers change. The answers and the
    // other settings are written before a run and only read during it.
    std::mutex mutex;
    int running = 0;
    int mostRunning = 0;
    bool throwOnSecond = false;
    // When set, the first workers are held until this many run side by side, so that one
    // worker too many would be seen running with them.
    int holdUntilRunning = 0;
    std::condition_variable runningChanged;
    // Stays true once reached. A worker that wakes late may find running already lower again, and
    // would otherwise wait on until the deadline.
    bool heldEnough = false;

    Translation answer(const cv::Mat& second, Translation* alternative) {
        {
            // A unique_lock, because wait_for has to release the mutex while it waits so that
            // other workers can enter and be counted.
            std::unique_lock<std::mutex> lock(mutex);
            mostRunning = std::max(mostRunning, ++running);
            // With holdUntilRunning left at 0 the first worker already meets the condition, so
            // tests that don't set it are not held up.
            heldEnough = heldEnough || running >= holdUntilRunning;
            runningChanged.notify_all();
            // A pool that never fills goes on after a long deadline; the test then still checks
            // that it never overfilled.
            runningChanged.wait_for(lock, std::chrono::seconds(30), [this] { return heldEnough; });
        }
        // Pair k consists of frames k and k + 1, and its second frame carries k + 1. Subtracting 1
        // finds the right answer whichever worker asks, and in whatever order.
        const auto k = static_cast<std::size_t>(second.at<cv::Vec4b>(0, 0)[0]) - 1;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Counted down before the possible throw, so a failing worker does not stay counted as
            // running.
            --running;
        }
        if (throwOnSecond && k == 1)
            throw std::runtime_error("frame gone");
        if (alternative)
            *alternative = answers[k].second;
        return answers[k].first;
    }
    // Declaring this overload hides the base's others of the same name. The using line below
    // brings them back, and the tests call the one that runs over a store.
    Translation DetectTranslation(const cv::Mat&, const cv::Mat& second) override {
        return answer(second, nullptr);
    }
    using PhaseCorrelationTranslationDetector::DetectTranslation;
    Translation DetectTranslationWithAlternative(const cv::Mat&, const cv::Mat& second,
                                                 Translation& alternative) override {
        return answer(second, &alternative);
    }
};

// Frame k carries k in its first pixel, so the scripted detector knows its pair.
BasicImageProvider numberedFrames(int count) {
    BasicImageProvider store;
    for (int k = 0; k < count; ++k) {
        // A new matrix each time, since the store shares pixels and a reused one would give every
        // frame the last number. The 8-bit channel saturates at 255, so the numbering holds for at
        // most 256 frames.
        cv::Mat frame(4, 4, CV_8UC4, cv::Scalar(k, 0, 0, 255));
        store.Add(frame);
    }
    return store;
}

} // namespace

// Each pair is compared with the translation chosen for the pair before, not with that pair's own
// best. In the third case the second pair swaps B for A, and the third pair then swaps C for A
// because it is measured against that A. The two workers may finish in any order, yet the choice
// follows the order of the pairs.
TEST(PhaseCorrelation, ConsistentRunsPreferAnAlternativeThatRepeatsThePreviousPair) {
    const Translation A(-40, 0), B(-3, 7), C(-12, 0);
    struct Case {
        const char* name;
        std::vector<std::pair<Translation, Translation>> answers;
        std::vector<Translation> expected;
    } cases[] = {
        {"A, B with alternative A gives A, A", {{A, B}, {B, A}}, {A, A}},
        {"the first pair never takes its alternative", {{A, C}, {C, C}}, {A, C}},
        {"a run of consistent alternatives carries forward", {{A, A}, {B, A}, {C, A}}, {A, A, A}},
        {"an alternative that repeats nothing is not taken", {{A, A}, {B, C}}, {A, B}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDetector detector(Both, true, 2);
        detector.answers = c.answers;
        BasicImageProvider store = numberedFrames(static_cast<int>(c.answers.size()) + 1);
        EXPECT_EQ(detector.DetectTranslation(store, nullptr, 0, 90), c.expected);
    }
}

namespace {

// A surface with a peak of 2 at row 3 and a second one at row 10 of the given height.
class TwoPeaks : public PhaseCorrelationTranslationDetector {
public:
    explicit TwoPeaks(float second)
        : PhaseCorrelationTranslationDetector(Both, false, 1), m_second(second) {}
    cv::Mat CalculateCorrelationMatrix(const cv::Mat&, const cv::Mat&,
                                       cv::Size& size) const override {
        cv::Mat surface(40, 40, CV_32FC1, cv::Scalar(0));
        surface.at<float>(3, 0) = 2.0f;
        surface.at<float>(10, 0) = m_second;
        // The size must be set along with the surface because the peak's position is wrapped by
        // it. Rows 3 and 10 are both below half of 40 and so become -3 and -10.
        size = surface.size();
        return surface;
    }

private:
    float m_second;
};

} // namespace

TEST(PhaseCorrelation, AlternativeIsTheSecondPeakOnlyAboveHalfTheFirst) {
    const cv::Mat frame = view(0, 0);
    const struct {
        float second;
        Translation alternative;
    } cases[] = {{1.0f, {-3, 0}}, {1.01f, {-10, 0}}};
    for (const auto& c : cases) {
        TwoPeaks detector(c.second);
        // A start value that no case expects shows whether the detector wrote the alternative at
        // all. At exactly half of the first peak, 1.0 against 2, it has to be set to the best
        // translation.
        Translation alternative(99, 99);
        EXPECT_EQ(detector.DetectTranslationWithAlternative(frame, frame, alternative),
                  Translation(-3, 0));
        EXPECT_EQ(alternative, c.alternative) << c.second;
    }
    // A real pair with one clear peak leaves the alternative at the best.
    PhaseCorrelationTranslationDetector detector(Both, false, 1);
    Translation alternative(99, 99);
    EXPECT_EQ(detector.DetectTranslationWithAlternative(view(100, 100), view(95, 100), alternative),
              Translation(5, 0));
    EXPECT_EQ(alternative, Translation(5, 0));
}

// Five frames make four pairs, and 90 / 4 = 22.5 a pair gives 22, 45, 67 and 90, with 90 asked
// once more at the end. A no to that last question still empties the result, although both pairs
// of the second case were measured by then.
TEST(PhaseCorrelation, RunOverAStoreReportsProgressAndHonoursStops) {
    struct Case {
        const char* name;
        int frames;
        int stopAfter;
        std::size_t translations;
        std::vector<int> progress;
        bool stopped;
    } cases[] = {
        {"five frames: steps of 90 / 4, truncated, then the end",
         5,
         -1,
         4,
         {22, 45, 67, 90, 90},
         false},
        {"a stop at the final question empties the run", 3, 2, 0, {45, 90, 90}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One worker keeps the progress values in a fixed order, which the exact comparison below
        // relies on.
        ScriptedDetector detector(Both, false, 1);
        detector.answers.assign(static_cast<std::size_t>(c.frames),
                                {Translation(-1, 0), Translation()});
        BasicImageProvider store = numberedFrames(c.frames);
        RecordingListener listener;
        listener.stopAtProgressCall = c.stopAfter;
        EXPECT_EQ(detector.DetectTranslation(store, &listener, 0, 90).size(), c.translations);
        EXPECT_EQ(listener.progress, c.progress);
        EXPECT_EQ(listener.errors.size(), c.stopped ? 1u : 0u);
        if (c.stopped) {
            EXPECT_EQ(listener.errors[0], std::make_pair(IStitcherListener::Stopped, false));
        }
    }
}

TEST(PhaseCorrelation, TooFewFramesAreRefusedWithoutAskingTheListener) {
    for (int count : {0, 1}) {
        MessageCapture messages;
        PhaseCorrelationTranslationDetector detector(Both, false, 1);
        BasicImageProvider store = numberedFrames(count);
        RecordingListener listener;
        EXPECT_TRUE(detector.DetectTranslation(store, &listener, 0, 90).empty());
        EXPECT_EQ(messages.errors(),
                  std::vector<std::string>{"Error: Not enough images in the IImageProvider."});
        EXPECT_TRUE(listener.progress.empty());
        EXPECT_TRUE(listener.errors.empty());
    }
}

// A thread count of 0 is taken as 1. Twelve frames make 11 pairs, more than the largest pool of 3,
// so the pool can fill and a worker too many would still find a pair to run on.
TEST(PhaseCorrelation, WorkersNeverOutnumberTheThreadCount) {
    for (unsigned int threads : {0u, 1u, 3u}) {
        ScriptedDetector detector(Both, false, threads);
        detector.answers.assign(12, {Translation(-1, 0), Translation()});
        detector.holdUntilRunning = static_cast<int>(std::max(threads, 1u));
        BasicImageProvider store = numberedFrames(12);
        EXPECT_EQ(detector.DetectTranslation(store, nullptr, 0, 90).size(), 11u);
        EXPECT_LE(detector.mostRunning, static_cast<int>(std::max(threads, 1u))) << threads;
        EXPECT_EQ(detector.GetThreadCount(), std::max(threads, 1u));
    }
}

TEST(PhaseCorrelation, AWorkerFailureEndsTheRunAndReachesTheCaller) {
    ScriptedDetector detector(Both, false, 4);
    // The second pair throws inside a worker. An exception that left a std::thread would end the
    // program, so the detector has to carry it over to the calling thread.
    detector.throwOnSecond = true;
    detector.answers.assign(8, {Translation(-1, 0), Translation()});
    BasicImageProvider store = numberedFrames(8);
    EXPECT_THROW(detector.DetectTranslation(store, nullptr, 0, 90), std::runtime_error);
    // A store that throws on reading a frame reaches the caller the same way.
    PhaseCorrelationTranslationDetector real(Both, false, 2);
    struct Failing : BasicImageProvider {
        std::shared_ptr<cv::Mat> GetImageAt(std::size_t) override {
            throw std::runtime_error("Could not open or read file.");
        }
    } failing;
    // The pixels stay unset because reading a frame throws first. Two frames are needed to get
    // past the refusal of too few.
    cv::Mat frame(4, 4, CV_8UC4);
    failing.Add(frame);
    failing.Add(frame);
    EXPECT_THROW(real.DetectTranslation(failing, nullptr, 0, 90), std::runtime_error);
}
