/*
 * Measures how far the content moved between two frames by phase correlation: both are turned
 * grey, padded and transformed, their cross-power spectrum is reduced to signs and transformed
 * back, and the position of the highest value gives the shift. The overload for a whole store runs
 * this for each consecutive pair on its own thread, with a cap on how many run at once. Its
 * workers share the progress, the stop flag and the first exception under one mutex, and the
 * results are handed out after all threads are joined.
 */
#include "Libraries/KRVScrollingCapture/Shared/PhaseCorrelationTranslationDetector.h"

#include "Libraries/KRVScrollingCapture/Shared/Messages.h"

#include <opencv2/imgproc.hpp>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace ScrollingCapture {

namespace {

bool isEmpty(const cv::Mat& m) {
    return m.empty() || m.data == nullptr || m.dims == 0;
}

} // namespace

// At least one thread must be allowed: with 0 the wait for a free slot in DetectTranslation could
// never end.
PhaseCorrelationTranslationDetector::PhaseCorrelationTranslationDetector(
    ScrollOrientation orientation, bool expectConsistent, unsigned int threadCount)
    : m_orientation(orientation), m_expectConsistent(expectConsistent),
      m_threadCount(threadCount == 0 ? 1 : threadCount) {}

bool PhaseCorrelationTranslationDetector::PerformDFT(const cv::Mat& grey, cv::Mat& spectrum,
                                                     cv::Size& transformSize) const {
    const bool horizontal = m_orientation == Horizontal || m_orientation == Both;
    const bool vertical = m_orientation == Vertical || m_orientation == Both;
    // A transform treats its input as periodic. Doubling the length along the scroll axis leaves
    // room for shifts in both directions, so that a large shift one way is not mistaken for a
    // small one the other way. getOptimalDFTSize may round up further, which is why the size is
    // passed back for decoding the peak.
    const int width = cv::getOptimalDFTSize(horizontal ? 2 * grey.cols : grey.cols);
    const int height = cv::getOptimalDFTSize(vertical ? 2 * grey.rows : grey.rows);
    transformSize = cv::Size(width, height);

    // The frame goes into the top-left corner of the zero padding. Both frames of a pair sit at
    // the same place, so where that is cancels out of the cross-power spectrum; at the top the
    // transform can skip the rows that are all zero. The spectrum of real input is kept in
    // OpenCV's packed form: its other half is the conjugate of this one, which the sign-only
    // normalisation keeps, so the inverse is the surface of the full complex spectrum.
    cv::Mat padded(height, width, CV_32FC1, cv::Scalar(0));
    // The region already has the size and type of the output, so convertTo writes into `padded`
    // itself instead of allocating a separate matrix.
    grey.convertTo(padded(cv::Rect(0, 0, grey.cols, grey.rows)), CV_32F);
    cv::dft(padded, padded, 0, grey.rows);
    if (isEmpty(padded)) {
        Messages::error("Error: PerformDFT failed.");
        return false;
    }
    spectrum = padded;
    return true;
}

bool PhaseCorrelationTranslationDetector::PerformIDFT(const cv::Mat& spectrum,
                                                      cv::Mat& surface) const {
    cv::Mat result;
    // The inverse is not scaled. That is enough here, because the values are compared only with
    // others of the same surface.
    cv::dft(spectrum, result, cv::DFT_INVERSE | cv::DFT_REAL_OUTPUT);
    if (isEmpty(result)) {
        Messages::error("Error: PerformIDFT failed.");
        return false;
    }
    surface = result;
    return true;
}

cv::Mat PhaseCorrelationTranslationDetector::CalculateCorrelationMatrix(
    const cv::Mat& first, const cv::Mat& second, cv::Size& transformSize) const {
    cv::Mat firstGrey;
    cv::Mat secondGrey;
    cv::cvtColor(first, firstGrey, cv::COLOR_RGBA2GRAY);
    cv::cvtColor(second, secondGrey, cv::COLOR_RGBA2GRAY);
    cv::Mat firstSpectrum;
    cv::Mat secondSpectrum;
    cv::Size secondSize;
    // mulSpectrums needs spectra of equal size, so both frames of a pair must pad to the same
    // transform size; the caller gets the first one's.
    if (!PerformDFT(firstGrey, firstSpectrum, transformSize) ||
        !PerformDFT(secondGrey, secondSpectrum, secondSize)) {
        Messages::error("Error: Failed to perform DFT.");
        return cv::Mat();
    }
    // Matrices are released as soon as they are used up, since several workers may be here at
    // once: a 1000 by 2000 frame padded for vertical scrolling takes 16,000,000 bytes per
    // spectrum.
    firstGrey.release();
    secondGrey.release();

    cv::Mat product;
    // The last argument conjugates the second spectrum, which fixes the sign of the shift: content
    // that moved up by 300 rows peaks at row 300.
    cv::mulSpectrums(firstSpectrum, secondSpectrum, product, 0, true);
    firstSpectrum.release();
    secondSpectrum.release();

    // Each real and imaginary component is divided by its own absolute value, so it keeps only
    // its sign (a zero component stays zero). This is not the complex magnitude; the measured
    // translations depend on it.
    for (int row = 0; row < product.rows; ++row) {
        float* values = product.ptr<float>(row);
        const int count = product.cols * product.channels();
        for (int i = 0; i < count; ++i)
            values[i] = values[i] > 0.0f ? 1.0f : (values[i] < 0.0f ? -1.0f : 0.0f);
    }

    cv::Mat surface;
    if (!PerformIDFT(product, surface)) {
        Messages::error("Error: Failed to perform IDFT.");
        return cv::Mat();
    }
    return surface;
}

// Positions in the first half are negative shifts and the rest wrap round to positive ones. With a
// transform height of 2000, row 300 gives -300 (the content moved up) and row 1700 gives 300. An
// axis outside the orientation stays 0, wherever the peak lies on it.
Translation PhaseCorrelationTranslationDetector::ConvertFrequencyCoordinatesToTranslation(
    int row, int col, const cv::Size& transformSize) const {
    const int height = transformSize.height;
    const int width = transformSize.width;
    int rows = 0;
    int cols = 0;
    if (m_orientation == Vertical || m_orientation == Both)
        rows = row < height / 2 ? -row : height - row;
    if (m_orientation == Horizontal || m_orientation == Both)
        cols = col < width / 2 ? -col : width - col;
    return Translation(rows, cols);
}

Translation PhaseCorrelationTranslationDetector::DetectTranslation(const cv::Mat& first,
                                                                   const cv::Mat& second) {
    cv::Size size;
    const cv::Mat surface = CalculateCorrelationMatrix(first, second, size);
    if (isEmpty(surface)) {
        Messages::error("Failed to create correlation matrix.");
        return Translation();
    }
    int maxIndex[2] = {0, 0};
    cv::minMaxIdx(surface, nullptr, nullptr, nullptr, maxIndex);
    return ConvertFrequencyCoordinatesToTranslation(maxIndex[0], maxIndex[1], size);
}

Translation PhaseCorrelationTranslationDetector::DetectTranslationWithAlternative(
    const cv::Mat& first, const cv::Mat& second, Translation& alternative) {
    cv::Size size;
    cv::Mat surface = CalculateCorrelationMatrix(first, second, size);
    if (isEmpty(surface)) {
        Messages::error("Failed to create correlation matrix.");
        return Translation();
    }
    double firstMax = 0;
    int firstIndex[2] = {0, 0};
    cv::minMaxIdx(surface, nullptr, &firstMax, nullptr, firstIndex);
    const Translation best =
        ConvertFrequencyCoordinatesToTranslation(firstIndex[0], firstIndex[1], size);
    // Starting from the best value means that "no alternative" reads as equal to the result, which
    // the consistency pass in DetectTranslation skips.
    alternative = best;
    surface.at<float>(firstIndex[0], firstIndex[1]) = 0;
    double secondMax = 0;
    int secondIndex[2] = {0, 0};
    cv::minMaxIdx(surface, nullptr, &secondMax, nullptr, secondIndex);
    // The runner-up counts when it exceeds half the peak: with a peak of 0.8, a value of 0.5 is
    // taken and 0.3 is not.
    if (secondMax > 0.5 * firstMax)
        alternative =
            ConvertFrequencyCoordinatesToTranslation(secondIndex[0], secondIndex[1], size);
    return best;
}

std::vector<Translation> PhaseCorrelationTranslationDetector::DetectTranslation(
    IImageProvider& frames, IStitcherListener* listener, int progressStart, int progressEnd) {
    const std::size_t count = frames.Count();
    if (count < 2) {
        Messages::error("Error: Not enough images in the IImageProvider.");
        return {};
    }
    const std::size_t pairs = count - 1;
    // Sized in advance, so each worker writes its own elements without taking the lock.
    std::vector<Translation> results(pairs);
    std::vector<Translation> alternatives(pairs);
    std::deque<std::size_t> queue;
    for (std::size_t k = 1; k < count; ++k)
        queue.push_back(k);

    // Kept as a float so that fractions add up: from 0 to 50 over 4 pairs the step is 12.5,
    // reported as 12, 25, 37 and 50.
    const float step = static_cast<float>(progressEnd - progressStart) / static_cast<float>(pairs);
    float progress = static_cast<float>(progressStart);
    bool stop = false;
    unsigned int active = 0;
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable slotFree;
    std::vector<std::thread> threads;
    threads.reserve(pairs);

    const auto worker = [&](std::size_t k) {
        try {
            const std::shared_ptr<cv::Mat> previous = frames.GetImageAt(k - 1);
            const std::shared_ptr<cv::Mat> current = frames.GetImageAt(k);
            if (m_expectConsistent)
                results[k - 1] =
                    DetectTranslationWithAlternative(*previous, *current, alternatives[k - 1]);
            else
                results[k - 1] = DetectTranslation(*previous, *current);
        } catch (...) {
            // An exception leaving a thread function would end the program, so the first one is
            // kept for the calling thread. This lock ends with the handler, before the same
            // non-recursive mutex is taken again below.
            std::lock_guard<std::mutex> lock(mutex);
            if (!failure)
                failure = std::current_exception();
            stop = true;
        }
        // Holding the mutex here keeps listener calls one at a time and in step with the progress
        // value. Once `stop` is set, the remaining workers no longer call the listener.
        std::lock_guard<std::mutex> lock(mutex);
        try {
            if (listener && !stop) {
                progress += step;
                listener->ProgressCallback(static_cast<int>(progress));
                stop = !listener->ContinueStitching();
            }
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
            stop = true;
        }
        --active;
        slotFree.notify_one();
    };

    while (!queue.empty()) {
        std::unique_lock<std::mutex> lock(mutex);
        slotFree.wait(lock, [&] { return active < m_threadCount; });
        const std::size_t pair = queue.front();
        try {
            // The mutex is still held from the wait, so even a very quick worker cannot lower
            // `active` before it has been raised here.
            threads.emplace_back(worker, pair);
            ++active;
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
            stop = true;
        }
        queue.pop_front();
        if (stop)
            break;
    }
    // The workers refer to locals of this method, so all must end before it returns or throws. The
    // loop's lock is already released; holding it would block them.
    for (std::thread& thread : threads)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);

    if (!stop) {
        if (m_expectConsistent) {
            // A pair whose runner-up equals the previous pair's movement takes that movement.
            // Corrections carry forward, as results[k - 1] may itself have just been replaced:
            // with results -300, 0, -12 and an alternative of -300 for the last two, all three
            // become -300.
            for (std::size_t k = 1; k + 1 < count; ++k) {
                if (alternatives[k] != results[k] && alternatives[k] == results[k - 1])
                    results[k] = alternatives[k];
            }
        }
        if (listener) {
            // Reaches the exact end value, which the truncated sums may miss, and gives the
            // listener a last chance to stop.
            listener->ProgressCallback(progressEnd);
            stop = !listener->ContinueStitching();
        }
        if (!stop)
            return results;
    }
    // A stop discards even the finished pairs, so the caller gets either a movement for each pair
    // or none.
    results.clear();
    if (listener)
        listener->StitchingError(IStitcherListener::Stopped, false);
    return results;
}

} // namespace ScrollingCapture
