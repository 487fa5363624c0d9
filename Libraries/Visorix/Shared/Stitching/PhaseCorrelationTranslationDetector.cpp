/*
 * Finds the shift between two equally sized grey frames from the highest point of their
 * correlation surface. Correlate transforms both frames, multiplies the spectra, reduces the
 * product to signs and transforms it back; Detect and DetectWithAlternative then locate the peak,
 * which ConvertFrequencyCoordinatesToTranslation turns into a signed shift. For a store of frames,
 * neighbouring pairs run on a limited number of threads, with transform buffers passed from
 * finished pairs to later ones. In consistency mode the runner-up peaks are kept too, and
 * MakeConsistent uses them once the threads have been joined.
 */
#include "Libraries/Visorix/Shared/Stitching/PhaseCorrelationTranslationDetector.h"

#include "Libraries/Visorix/Shared/Common/ImageUtilities.h"
#include "Libraries/Visorix/Shared/Common/MathUtilities.h"

#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace KRVV::Stitching {

using Common::FinishState;

namespace {

bool searchesRows(TranslationOrientation o) {
    return o == TranslationOrientation::Vertical || o == TranslationOrientation::Both;
}

bool searchesColumns(TranslationOrientation o) {
    return o == TranslationOrientation::Horizontal || o == TranslationOrientation::Both;
}

} // namespace

PhaseCorrelationTranslationDetector::PhaseCorrelationTranslationDetector(
    TranslationOrientation orientation, bool consistencyMode, unsigned threadCount)
    : _orientation(orientation), _consistencyMode(consistencyMode), _threadCount(threadCount) {
    // With no worker slot no pair could ever be dispatched.
    if (threadCount == 0)
        throw std::invalid_argument("'threadCount' must be 1 or greater.");
}

void PhaseCorrelationTranslationDetector::CheckPair(const cv::Mat& image1, const cv::Mat& image2,
                                                    Common::IProgress& progress) const {
    // Emptiness is tested first because a default matrix reports type CV_8UC1: two of them would
    // pass both checks below. The progress is finished before each throw, so its listener is not
    // left waiting.
    if (image1.empty() || image2.empty()) {
        progress.OnFinish(FinishState::Failed);
        throw std::invalid_argument("'image1' or 'image2' is empty.");
    }
    if (image1.type() != CV_8UC1 || image2.type() != CV_8UC1) {
        progress.OnFinish(FinishState::Failed);
        throw std::invalid_argument("'image1' and 'image2' must be 8 bit single channel images.");
    }
    if (image1.size() != image2.size()) {
        progress.OnFinish(FinishState::Failed);
        throw std::invalid_argument("'image1' and 'image2' must be the same size");
    }
}

std::pair<cv::Mat, cv::Size> PhaseCorrelationTranslationDetector::CalculateCorrelationMatrix(
    const cv::Mat& image1, const cv::Mat& image2, Common::ColorSpace colorSpace,
    std::shared_ptr<Common::IProgress> progress, Common::CancellationToken token) {
    Workspace workspace;
    // The size goes back with the surface because a peak position can be turned into a shift only
    // with the transform size, padding included. After cancellation the surface may be empty.
    const cv::Size size = Correlate(image1, image2, colorSpace, progress, token, workspace);
    return {workspace.surface, size};
}

cv::Size PhaseCorrelationTranslationDetector::Correlate(
    const cv::Mat& image1, const cv::Mat& image2, Common::ColorSpace colorSpace,
    const std::shared_ptr<Common::IProgress>& progress, const Common::CancellationToken& token,
    Workspace& workspace) {
    progress->OnStart();
    progress->OnProgress(1, 1, 0);
    using Common::ImageUtilities;
    using Common::MathUtilities;
    cv::Mat grey1 = ImageUtilities::ChangeColorSpace(image1, colorSpace, Common::ColorSpace::Gray);
    cv::Mat grey2 = ImageUtilities::ChangeColorSpace(image2, colorSpace, Common::ColorSpace::Gray);
    // Only the searched dimensions are doubled: a shift wraps round the transform otherwise.
    const auto transformSize = [this](const cv::Mat& grey) {
        // For a vertical search, a frame of 600 columns and 400 rows gets a transform 600 wide and
        // 800 high: the columns are not doubled, the rows are.
        return cv::Size(
            cv::getOptimalDFTSize(searchesColumns(_orientation) ? 2 * grey.cols : grey.cols),
            cv::getOptimalDFTSize(searchesRows(_orientation) ? 2 * grey.rows : grey.rows));
    };
    const cv::Size size = transformSize(grey1);
    cv::Mat& spectrum1 = workspace.spectrum1;
    cv::Mat& spectrum2 = workspace.spectrum2;
    MathUtilities::FourierTransform(grey1, size, workspace.padded, spectrum1);
    grey1.release();
    progress->OnProgress(1, 1, 33);
    if (token.Cancelled()) {
        progress->OnFinish(FinishState::Cancelled);
        // A workspace is reused between pairs, so the surface is emptied here; otherwise the
        // previous pair's surface would still be in it.
        workspace.surface = cv::Mat();
        return size;
    }
    MathUtilities::FourierTransform(grey2, transformSize(grey2), workspace.padded, spectrum2);
    grey2.release();
    progress->OnProgress(1, 1, 66);
    if (token.Cancelled()) {
        progress->OnFinish(FinishState::Cancelled);
        workspace.surface = cv::Mat();
        return size;
    }
    if (spectrum1.empty() || spectrum2.empty()) {
        progress->OnFinish(FinishState::Failed);
        throw std::runtime_error("Fourier transform failed.");
    }
    // The product goes over the first spectrum, element by element.
    cv::Mat& product = spectrum1;
    // The last argument conjugates the second spectrum, which makes this a correlation and not a
    // convolution. The result overwrites spectrum1, so the first frame's spectrum is gone from
    // here on. Both spectra must have the same size.
    cv::mulSpectrums(spectrum1, spectrum2, product, 0, true);
    // Each real and each imaginary part keeps only its sign, a zero part counting as the
    // smallest positive value (x / |x| with 0 taken as machine epsilon): not the complex
    // magnitude, but it finds the same peaks on screen content, and the shifts that stitches
    // were made with are this surface's.
    for (int row = 0; row < product.rows; ++row) {
        float* values = product.ptr<float>(row);
        // Counting channels makes the loop visit real and imaginary parts as separate floats.
        // Going row by row stays correct when rows are not contiguous in memory.
        const int count = product.cols * product.channels();
        for (int i = 0; i < count; ++i)
            values[i] = values[i] < 0.0f ? -1.0f : 1.0f;
    }
    MathUtilities::InverseFourierTransform(product, workspace.surface);
    progress->OnProgress(1, 1, 99);
    if (token.Cancelled()) {
        progress->OnFinish(FinishState::Cancelled);
        workspace.surface = cv::Mat();
        return size;
    }
    if (workspace.surface.empty()) {
        progress->OnFinish(FinishState::Failed);
        throw std::runtime_error("Inverse fourier transform failed.");
    }
    progress->OnFinish(FinishState::Finished);
    return size;
}

Translation PhaseCorrelationTranslationDetector::ConvertFrequencyCoordinatesToTranslation(
    const std::array<int, 2>& peak, cv::Size size) const {
    Translation t;
    // The transform is periodic, so positions from the middle on stand for shifts the other way.
    // With a height of 800, row 100 gives -100, row 750 gives 50 and row 400 gives 400. An axis
    // that is not searched keeps the Translation default.
    if (searchesRows(_orientation))
        t.rows = peak[0] < size.height / 2 ? -peak[0] : size.height - peak[0];
    if (searchesColumns(_orientation))
        t.cols = peak[1] < size.width / 2 ? -peak[1] : size.width - peak[1];
    return t;
}

Translation PhaseCorrelationTranslationDetector::DetectTranslation(
    const cv::Mat& image1, const cv::Mat& image2, Common::ColorSpace colorSpace,
    std::shared_ptr<Common::IProgress> progress, Common::CancellationToken token) {
    // A workspace local to the call lets several threads use the detector without sharing buffers.
    Workspace workspace;
    return Detect(image1, image2, colorSpace, progress, token, workspace);
}

Translation PhaseCorrelationTranslationDetector::Detect(
    const cv::Mat& image1, const cv::Mat& image2, Common::ColorSpace colorSpace,
    const std::shared_ptr<Common::IProgress>& progress, const Common::CancellationToken& token,
    Workspace& workspace) {
    progress->OnStart();
    CheckPair(image1, image2, *progress);
    const cv::Size size =
        Correlate(image1, image2, colorSpace,
                  std::make_shared<Common::NestedProgress>(progress, 1, 1), token, workspace);
    // This must come before the peak search: a cancelled Correlate leaves an empty surface.
    if (token.Cancelled()) {
        progress->OnFinish(FinishState::Cancelled);
        return Translation();
    }
    std::array<int, 2> peak{0, 0};
    // The peak is filled as row, then column, the order the conversion expects.
    cv::minMaxIdx(workspace.surface, nullptr, nullptr, nullptr, peak.data());
    progress->OnFinish(FinishState::Finished);
    return ConvertFrequencyCoordinatesToTranslation(peak, size);
}

std::pair<Translation, Translation>
PhaseCorrelationTranslationDetector::DetectTranslationWithAlternative(
    const cv::Mat& image1, const cv::Mat& image2, Common::ColorSpace colorSpace,
    std::shared_ptr<Common::IProgress> progress, Common::CancellationToken token) {
    Workspace workspace;
    return DetectWithAlternative(image1, image2, colorSpace, progress, token, workspace);
}

std::pair<Translation, Translation> PhaseCorrelationTranslationDetector::DetectWithAlternative(
    const cv::Mat& image1, const cv::Mat& image2, Common::ColorSpace colorSpace,
    const std::shared_ptr<Common::IProgress>& progress, const Common::CancellationToken& token,
    Workspace& workspace) {
    progress->OnStart();
    CheckPair(image1, image2, *progress);
    const cv::Size size =
        Correlate(image1, image2, colorSpace,
                  std::make_shared<Common::NestedProgress>(progress, 1, 1), token, workspace);
    if (token.Cancelled()) {
        progress->OnFinish(FinishState::Cancelled);
        return {Translation(), Translation()};
    }
    cv::Mat& surface = workspace.surface;
    double first = 0;
    std::array<int, 2> firstPeak{0, 0};
    cv::minMaxIdx(surface, nullptr, &first, nullptr, firstPeak.data());
    const Translation primary = ConvertFrequencyCoordinatesToTranslation(firstPeak, size);
    // Blanking the highest point lets the second search find the next one. Just this one element
    // is cleared, so the runner-up may be its direct neighbour. The surface must hold
    // single-channel floats for this access.
    surface.at<float>(firstPeak[0], firstPeak[1]) = 0;
    double second = 0;
    std::array<int, 2> secondPeak{0, 0};
    cv::minMaxIdx(surface, nullptr, &second, nullptr, secondPeak.data());
    // With a first peak of 0.08, a second of 0.05 counts as an alternative, while 0.03 does not.
    // The primary is then returned twice, which MakeConsistent reads as having no alternative.
    const Translation alternative =
        second > 0.5 * first ? ConvertFrequencyCoordinatesToTranslation(secondPeak, size) : primary;
    progress->OnFinish(FinishState::Finished);
    return {primary, alternative};
}

std::vector<Translation> PhaseCorrelationTranslationDetector::DetectTranslation(
    std::shared_ptr<IImageProvider> provider, Common::ColorSpace colorSpace,
    std::shared_ptr<Common::IProgress> progress, Common::CancellationToken token) {
    progress->OnStart();
    const std::uint64_t count = provider->Count();
    if (count < 2) {
        progress->OnFinish(FinishState::Failed);
        throw std::invalid_argument("'imageProvider' does not contain enough images.");
    }
    std::vector<Translation> results(count - 1);
    std::vector<Translation> alternatives(count - 1);
    std::deque<std::uint64_t> queue;
    // An entry k stands for the pair of frames k - 1 and k, whose result goes to slot k - 1.
    for (std::uint64_t k = 1; k < count; ++k)
        queue.push_back(k);

    // Guards idle, running, done and failed. The result and failure slots are written without it,
    // since no two workers share a slot, and are read here after the joins.
    std::mutex mutex;
    std::condition_variable workerDone;
    unsigned running = 0;
    float done = 0;
    const float total = float(queue.size());
    // One slot per pair: each worker writes only its own.
    std::vector<std::exception_ptr> failures(count - 1);
    bool failed = false;

    // One set of transform buffers per worker slot, handed from a finished pair to the next:
    // fresh buffers of this size cost a page fault per page, and faults of several threads
    // queue on the process's one memory map.
    std::vector<std::unique_ptr<Workspace>> idle;

    const auto worker = [&](std::uint64_t k, std::unique_ptr<Workspace> workspace) {
        try {
            if (!token.Cancelled()) {
                const cv::Mat previous = provider->At(k - 1);
                const cv::Mat current = provider->At(k);
                // Pairs overlap in time, so their own progress is silenced; the caller hears the
                // share of finished pairs instead.
                auto quiet = std::make_shared<Common::NoProgress>();
                if (_consistencyMode) {
                    std::tie(results[k - 1], alternatives[k - 1]) = DetectWithAlternative(
                        previous, current, colorSpace, quiet, token, *workspace);
                } else {
                    results[k - 1] =
                        Detect(previous, current, colorSpace, quiet, token, *workspace);
                }
            }
        } catch (...) {
            // An exception leaving a thread function would end the process, so it is kept for the
            // calling thread.
            failures[k - 1] = std::current_exception();
        }
        std::lock_guard lock(mutex);
        idle.push_back(std::move(workspace));
        // Progress is reported under the lock, so calls from different workers do not overlap.
        // With 3 of 4 pairs done it reports 75.
        done += 1;
        if (failures[k - 1])
            failed = true;
        else if (!token.Cancelled() && !failed)
            progress->OnProgress(1, 1, done / total * 100.0f);
        --running;
        // Waking one thread is enough, as the dispatching loop is the sole waiter.
        workerDone.notify_one();
    };

    std::vector<std::thread> workers;
    workers.reserve(queue.size());
    std::exception_ptr dispatchFailure;
    while (!queue.empty()) {
        if (token.Cancelled())
            break;
        // The lock is held to the end of the iteration. A new worker therefore cannot reach its
        // decrement of running before the increment below, which would wrap the unsigned counter.
        std::unique_lock lock(mutex);
        workerDone.wait(lock, [&] { return running < _threadCount; });
        // After a failure no further pair is started: its error is what the caller hears.
        if (failed)
            break;
        try {
            std::unique_ptr<Workspace> workspace;
            if (idle.empty()) {
                workspace = std::make_unique<Workspace>();
            } else {
                workspace = std::move(idle.back());
                idle.pop_back();
            }
            workers.emplace_back(worker, queue.front(), std::move(workspace));
        } catch (...) {
            // Returning or throwing from here would destroy joinable threads and terminate the
            // process, so the error waits until the joins are done.
            dispatchFailure = std::current_exception();
            break;
        }
        queue.pop_front();
        ++running;
    }
    // The workers hold references to this function's locals, so they must end before it returns or
    // throws.
    for (std::thread& thread : workers)
        thread.join();

    // An error in starting a thread takes precedence, then the failure with the lowest pair index,
    // not the earliest in time. A failure also outranks cancellation.
    std::exception_ptr failure = dispatchFailure;
    for (const std::exception_ptr& f : failures)
        if (!failure && f)
            failure = f;
    if (failure) {
        progress->OnFinish(FinishState::Failed);
        std::rethrow_exception(failure);
    }
    // Pairs skipped after cancellation hold default translations, so the partial results are
    // dropped as a whole.
    if (token.Cancelled()) {
        progress->OnFinish(FinishState::Cancelled);
        return {};
    }
    if (_consistencyMode)
        MakeConsistent(results, alternatives);
    progress->OnFinish(FinishState::Finished);
    return results;
}

void PhaseCorrelationTranslationDetector::MakeConsistent(
    std::vector<Translation>& results, const std::vector<Translation>& alternatives) {
    // Replaces a shift by its runner-up when that equals the shift before it. Row shifts of -50,
    // -120, -50 with an alternative of -50 for the second become -50, -50, -50. The first element
    // is never changed, and a corrected value serves as the reference for the next, so the order
    // matters.
    for (std::size_t j = 1; j < results.size() && j < alternatives.size(); ++j)
        if (alternatives[j] != results[j] && alternatives[j] == results[j - 1])
            results[j] = alternatives[j];
}

} // namespace KRVV::Stitching
