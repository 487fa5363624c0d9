#pragma once

#include "Libraries/Visorix/Shared/Stitching/ITranslationDetector.h"

#include <array>
#include <utility>

namespace KRVV::Stitching {

// Finds the shift between frames by phase correlation: the peak of the inverse transform of
// the normalised cross-power spectrum. Over a store it compares consecutive pairs on up to
// `threadCount` worker threads; in consistency mode a pair whose second peak repeats the
// previous pair's shift takes that shift instead (a scroll keeps its pace).
class PhaseCorrelationTranslationDetector : public ITranslationDetector {
public:
    // Throws std::invalid_argument "'threadCount' must be 1 or greater." for 0.
    PhaseCorrelationTranslationDetector(TranslationOrientation orientation, bool consistencyMode,
                                        unsigned threadCount);

    Translation DetectTranslation(const cv::Mat& image1, const cv::Mat& image2,
                                  Common::ColorSpace colorSpace,
                                  std::shared_ptr<Common::IProgress> progress,
                                  Common::CancellationToken token) override;
    // An error inside a worker reaches the caller: once every started worker has ended, the
    // first one is raised here after OnFinish(1).
    std::vector<Translation> DetectTranslation(std::shared_ptr<IImageProvider> provider,
                                               Common::ColorSpace colorSpace,
                                               std::shared_ptr<Common::IProgress> progress,
                                               Common::CancellationToken token) override;

    // (primary, alternative): the alternative is the second peak when it is more than half
    // the first, else the primary.
    std::pair<Translation, Translation> DetectTranslationWithAlternative(
        const cv::Mat& image1, const cv::Mat& image2, Common::ColorSpace colorSpace,
        std::shared_ptr<Common::IProgress> progress, Common::CancellationToken token);
    // The correlation surface (one float channel) and the transform size.
    std::pair<cv::Mat, cv::Size> CalculateCorrelationMatrix(
        const cv::Mat& image1, const cv::Mat& image2, Common::ColorSpace colorSpace,
        std::shared_ptr<Common::IProgress> progress, Common::CancellationToken token);
    // The peak at (row, column) of a surface of `size` as a translation.
    Translation ConvertFrequencyCoordinatesToTranslation(const std::array<int, 2>& peak,
                                                         cv::Size size) const;

    // The consistency pass: result j takes alternative j when that repeats result j - 1 (as
    // already rewritten), from the second pair on.
    static void MakeConsistent(std::vector<Translation>& results,
                               const std::vector<Translation>& alternatives);

    TranslationOrientation Orientation() const { return _orientation; }
    bool ConsistencyMode() const { return _consistencyMode; }
    unsigned ThreadCount() const { return _threadCount; }

private:
    // The buffers of one comparison, kept by a worker slot from pair to pair.
    struct Workspace {
        cv::Mat padded, spectrum1, spectrum2, surface;
    };

    cv::Size Correlate(const cv::Mat& image1, const cv::Mat& image2, Common::ColorSpace colorSpace,
                       const std::shared_ptr<Common::IProgress>& progress,
                       const Common::CancellationToken& token, Workspace& workspace);
    Translation Detect(const cv::Mat& image1, const cv::Mat& image2, Common::ColorSpace colorSpace,
                       const std::shared_ptr<Common::IProgress>& progress,
                       const Common::CancellationToken& token, Workspace& workspace);
    std::pair<Translation, Translation>
    DetectWithAlternative(const cv::Mat& image1, const cv::Mat& image2,
                          Common::ColorSpace colorSpace,
                          const std::shared_ptr<Common::IProgress>& progress,
                          const Common::CancellationToken& token, Workspace& workspace);
    void CheckPair(const cv::Mat& image1, const cv::Mat& image2, Common::IProgress& progress) const;

    TranslationOrientation _orientation;
    bool _consistencyMode;
    unsigned _threadCount;
};

} // namespace KRVV::Stitching
