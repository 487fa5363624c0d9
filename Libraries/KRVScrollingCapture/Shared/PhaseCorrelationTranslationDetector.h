#pragma once

#include "Libraries/KRVScrollingCapture/Shared/ITranslationDetector.h"
#include "Libraries/KRVScrollingCapture/Shared/ScrollOrientation.h"

namespace ScrollingCapture {

// Measures how far content moved between frames by phase correlation: the highest cell of the
// inverse transform of the normalised cross-power spectrum marks the displacement. Holds only
// its settings, so one detector may serve any number of calls at once.
class PhaseCorrelationTranslationDetector : public ITranslationDetector {
public:
    // A thread count of 0 acts as 1.
    PhaseCorrelationTranslationDetector(ScrollOrientation orientation, bool expectConsistent,
                                        unsigned int threadCount);

    Translation DetectTranslation(const cv::Mat& first, const cv::Mat& second) override;
    // Pairs run on threads of their own, never more at once than the thread count. An exception
    // inside a worker, or a thread that cannot start, ends the run once the started workers are
    // joined and is thrown again here.
    std::vector<Translation> DetectTranslation(IImageProvider& frames, IStitcherListener* listener,
                                               int progressStart, int progressEnd) override;
    Translation DetectTranslationWithAlternative(const cv::Mat& first, const cv::Mat& second,
                                                 Translation& alternative) override;

    ScrollOrientation GetOrientation() const { return m_orientation; }
    bool GetExpectConsistentTranslations() const { return m_expectConsistent; }
    unsigned int GetThreadCount() const { return m_threadCount; }

    virtual cv::Mat CalculateCorrelationMatrix(const cv::Mat& first, const cv::Mat& second,
                                               cv::Size& transformSize) const;
    bool PerformDFT(const cv::Mat& grey, cv::Mat& spectrum, cv::Size& transformSize) const;
    bool PerformIDFT(const cv::Mat& spectrum, cv::Mat& surface) const;
    Translation ConvertFrequencyCoordinatesToTranslation(int row, int col,
                                                         const cv::Size& transformSize) const;

private:
    ScrollOrientation m_orientation;
    bool m_expectConsistent;
    unsigned int m_threadCount;
};

} // namespace ScrollingCapture
