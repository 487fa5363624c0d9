#include "Libraries/Visorix/Shared/Stitching/PhaseCorrelationTranslationDetector.h"

#include "Libraries/Visorix/Shared/Common/ImageUtilities.h"
#include "Libraries/Visorix/Shared/Common/MathUtilities.h"

#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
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
    progress->OnStart();
    progress->OnProgress(1, 1, 0);
    using Common::ImageUtilities;
    using Common::MathUtilities;
    cv::Mat grey1 = ImageUtilities::ChangeColorSpace(image1, colorSpace, Common::ColorSpace::Gray);
    cv::Mat grey2 = ImageUtilities::ChangeColorSpace(image2, colorSpace, Common::ColorSpace::Gray);
    // Only the searched dimensions are doubled: a shift wraps round the transform otherwise.
    const auto transformSize = [this](const cv::Mat& grey) {
        return cv::Size(cv::getOptimalDFTSize(searchesColumns(_orientation) ? 2 * grey.cols : grey.cols),
                        cv::getOptimalDFTSize(searchesRows(_orientation) ? 2 * grey.rows : grey.rows));
    };
    const cv::Size size = transformSize(grey1);
    cv::Mat spectrum1 = MathUtilities::FourierTransform(grey1, size);
    grey1.release();
    progress->OnProgress(1, 1, 33);
    if (token.Cancelled()) {
        progress->OnFinish(FinishState::Cancelled);
        return {cv::Mat(), size};
    }
    cv::Mat spectrum2 = MathUtilities::FourierTransform(grey2, transformSize(grey2));
    grey2.release();
    progress->OnProgress(1, 1, 66);
    if (token.Cancelled()) {
        progress->OnFinish(FinishState::Cancelled);
        return {cv::Mat(), size};
    }
    if (spectrum1.empty() || spectrum2.empty()) {
        progress->OnFinish(FinishState::Failed);
        throw std::runtime_error("Fourier transform failed.");
    }
    cv::Mat product;
    cv::mulSpectrums(spectrum1, spectrum2, product, 0, true);
    spectrum1.release();
    spectrum2.release();
    // Each real and each imaginary part keeps only its sign (a zero part counts as the
    // smallest positive value): not the complex magnitude, but it finds the same peaks on
    // screen content, and the measured shifts are what stitches rely on.
    const double epsilon = std::numeric_limits<double>::epsilon();
    for (int row = 0; row < product.rows; ++row) {
        float* values = product.ptr<float>(row);
        const int count = product.cols * product.channels();
        for (int i = 0; i < count; ++i) {
            const double v = values[i] == 0.0f ? epsilon : double(values[i]);
            values[i] = float(v / std::abs(v));
        }
    }
    cv::Mat surface = MathUtilities::InverseFourierTransform(product);
    product.release();
    progress->OnProgress(1, 1, 99);
    if (token.Cancelled()) {
        progress->OnFinish(FinishState::Cancelled);
        return {cv::Mat(), size};
    }
    if (surface.empty()) {
        progress->OnFinish(FinishState::Failed);
        throw std::runtime_error("Inverse fourier transform failed.");
    }
    progress->OnFinish(FinishState::Finished);
    return {surface, size};
}

Translation PhaseCorrelationTranslationDetector::ConvertFrequencyCoordinatesToTranslation(
    const std::array<int, 2>& peak, cv::Size size) const {
    Translation t;
    if (searchesRows(_orientation))
        t.rows = peak[0] < size.height / 2 ? -peak[0] : size.height - peak[0];
    if (searchesColumns(_orientation))
        t.cols = peak[1] < size.width / 2 ? -peak[1] : size.width - peak[1];
    return t;
}

Translation PhaseCorrelationTranslationDetector::DetectTranslation(
    const cv::Mat& image1, const cv::Mat& image2, Common::ColorSpace colorSpace,
    std::shared_ptr<Common::IProgress> progress, Common::CancellationToken token) {
    progress->OnStart();
    CheckPair(image1, image2, *progress);
    auto [surface, size] = CalculateCorrelationMatrix(
        image1, image2, colorSpace, std::make_shared<Common::NestedProgress>(progress, 1, 1), token);
    if (token.Cancelled()) {
        progress->OnFinish(FinishState::Cancelled);
        return Translation();
    }
    std::array<int, 2> peak{0, 0};
    cv::minMaxIdx(surface, nullptr, nullptr, nullptr, peak.data());
    progress->OnFinish(FinishState::Finished);
    return ConvertFrequencyCoordinatesToTranslation(peak, size);
}

std::pair<Translation, Translation>
PhaseCorrelationTranslationDetector::DetectTranslationWithAlternative(
    const cv::Mat& image1, const cv::Mat& image2, Common::ColorSpace colorSpace,
    std::shared_ptr<Common::IProgress> progress, Common::CancellationToken token) {
    progress->OnStart();
    CheckPair(image1, image2, *progress);
    auto [surface, size] = CalculateCorrelationMatrix(
        image1, image2, colorSpace, std::make_shared<Common::NestedProgress>(progress, 1, 1), token);
    if (token.Cancelled()) {
        progress->OnFinish(FinishState::Cancelled);
        return {Translation(), Translation()};
    }
    double first = 0;
    std::array<int, 2> firstPeak{0, 0};
    cv::minMaxIdx(surface, nullptr, &first, nullptr, firstPeak.data());
    const Translation primary = ConvertFrequencyCoordinatesToTranslation(firstPeak, size);
    surface.at<float>(firstPeak[0], firstPeak[1]) = 0;
    double second = 0;
    std::array<int, 2> secondPeak{0, 0};
    cv::minMaxIdx(surface, nullptr, &second, nullptr, secondPeak.data());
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
    for (std::uint64_t k = 1; k < count; ++k)
        queue.push_back(k);

    std::mutex mutex;
    std::condition_variable workerDone;
    unsigned running = 0;
    float done = 0;
    const float total = float(queue.size());
    // One slot per pair: each worker writes only its own.
    std::vector<std::exception_ptr> failures(count - 1);
    bool failed = false;

    const auto worker = [&](std::uint64_t k) {
        try {
            if (!token.Cancelled()) {
                const cv::Mat previous = provider->At(k - 1);
                const cv::Mat current = provider->At(k);
                auto quiet = std::make_shared<Common::NoProgress>();
                if (_consistencyMode) {
                    std::tie(results[k - 1], alternatives[k - 1]) = DetectTranslationWithAlternative(
                        previous, current, colorSpace, quiet, token);
                } else {
                    results[k - 1] = DetectTranslation(previous, current, colorSpace, quiet, token);
                }
            }
        } catch (...) {
            failures[k - 1] = std::current_exception();
        }
        std::lock_guard lock(mutex);
        done += 1;
        if (failures[k - 1])
            failed = true;
        else if (!token.Cancelled() && !failed)
            progress->OnProgress(1, 1, done / total * 100.0f);
        --running;
        workerDone.notify_one();
    };

    std::vector<std::thread> workers;
    workers.reserve(queue.size());
    std::exception_ptr dispatchFailure;
    while (!queue.empty()) {
        if (token.Cancelled())
            break;
        std::unique_lock lock(mutex);
        workerDone.wait(lock, [&] { return running < _threadCount; });
        // After a failure no further pair is started: its error is what the caller hears.
        if (failed)
            break;
        try {
            workers.emplace_back(worker, queue.front());
        } catch (...) {
            dispatchFailure = std::current_exception();
            break;
        }
        queue.pop_front();
        ++running;
    }
    for (std::thread& thread : workers)
        thread.join();

    std::exception_ptr failure = dispatchFailure;
    for (const std::exception_ptr& f : failures)
        if (!failure && f)
            failure = f;
    if (failure) {
        progress->OnFinish(FinishState::Failed);
        std::rethrow_exception(failure);
    }
    if (token.Cancelled()) {
        progress->OnFinish(FinishState::Cancelled);
        return {};
    }
    if (_consistencyMode)
        MakeConsistent(results, alternatives);
    progress->OnFinish(FinishState::Finished);
    return results;
}

void PhaseCorrelationTranslationDetector::MakeConsistent(std::vector<Translation>& results,
                                                         const std::vector<Translation>& alternatives) {
    for (std::size_t j = 1; j < results.size() && j < alternatives.size(); ++j)
        if (alternatives[j] != results[j] && alternatives[j] == results[j - 1])
            results[j] = alternatives[j];
}

} // namespace KRVV::Stitching
