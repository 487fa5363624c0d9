#pragma once

#include "Libraries/Visorix/Shared/Stitching/IImageProvider.h"
#include "Libraries/Visorix/Shared/Stitching/ITranslationDetector.h"
#include "Libraries/Visorix/Shared/Stitching/SimpleImageProvider.h"

#include <opencv2/imgproc.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace StitchingTest {

using namespace KRVV;
using Stitching::Translation;

// A grey page of boxes and lines over fine noise, so every part of it differs from every
// other and each shift has one clear correlation peak.
inline cv::Mat page(int rows, int cols, unsigned seed = 90) {
    cv::Mat image(rows, cols, CV_8UC1);
    cv::RNG rng(seed);
    rng.fill(image, cv::RNG::UNIFORM, 100, 140);
    for (int k = 0; k < rows * cols / 900; ++k) {
        const cv::Point a(rng.uniform(0, cols), rng.uniform(0, rows));
        const int shade = rng.uniform(0, 255);
        if (k % 2 == 0)
            cv::rectangle(image, a, a + cv::Point(rng.uniform(4, 60), rng.uniform(3, 20)),
                          cv::Scalar(shade), -1);
        else
            cv::line(image, a, a + cv::Point(rng.uniform(-40, 40), rng.uniform(-20, 20)),
                     cv::Scalar(shade), 2);
    }
    return image;
}

// Frame k shows the page's rows from offsets[k], `rows` high (a view scrolled down).
inline std::vector<cv::Mat> scrolled(const cv::Mat& source, int rows,
                                     const std::vector<int>& offsets) {
    std::vector<cv::Mat> frames;
    for (int offset : offsets)
        frames.push_back(source(cv::Rect(0, offset, source.cols, rows)).clone());
    return frames;
}

// The same frames between two bars that stay where they are.
inline std::vector<cv::Mat> withBars(const std::vector<cv::Mat>& frames, const cv::Mat& top,
                                     const cv::Mat& bottom) {
    std::vector<cv::Mat> result;
    for (const cv::Mat& frame : frames) {
        cv::Mat joined;
        cv::vconcat(std::vector<cv::Mat>{top, frame, bottom}, joined);
        result.push_back(joined);
    }
    return result;
}

inline std::shared_ptr<Stitching::SimpleImageProvider> store(const std::vector<cv::Mat>& frames) {
    auto provider = std::make_shared<Stitching::SimpleImageProvider>();
    for (const cv::Mat& frame : frames)
        provider->Add(frame);
    return provider;
}

inline bool same(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() &&
           (a.empty() || cv::countNonZero(a.reshape(1) != b.reshape(1)) == 0);
}

// A store that counts its reads and can fail or act on one of them.
class WatchedStore : public Stitching::SimpleImageProvider {
public:
    cv::Mat At(std::uint64_t index) override {
        ++reads;
        if (onRead)
            onRead(index);
        return SimpleImageProvider::At(index);
    }
    std::atomic<int> reads{0};
    std::function<void(std::uint64_t)> onRead;
};

// A detector that answers fixed translations and may act first (a cancel while it runs).
class FixedDetector : public Stitching::ITranslationDetector {
public:
    explicit FixedDetector(std::vector<Translation> answer) : translations(std::move(answer)) {}
    Translation DetectTranslation(const cv::Mat&, const cv::Mat&, Common::ColorSpace,
                                  std::shared_ptr<Common::IProgress>,
                                  Common::CancellationToken) override {
        return translations.empty() ? Translation() : translations.front();
    }
    std::vector<Translation> DetectTranslation(std::shared_ptr<Stitching::IImageProvider>,
                                               Common::ColorSpace,
                                               std::shared_ptr<Common::IProgress> progress,
                                               Common::CancellationToken) override {
        progress->OnStart();
        if (whileRunning)
            whileRunning();
        progress->OnFinish(Common::FinishState::Finished);
        return translations;
    }
    std::vector<Translation> translations;
    std::function<void()> whileRunning;
};

} // namespace StitchingTest
