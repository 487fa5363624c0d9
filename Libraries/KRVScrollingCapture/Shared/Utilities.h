#pragma once

#include "Libraries/KRVScrollingCapture/Shared/Translation.h"

#include <opencv2/core.hpp>

#include <random>
#include <string>

namespace ScrollingCapture {

// Opaque black: what every new area of the live preview is filled with.
extern const cv::Scalar PreviewBackground;

// Stateless image operations on 8-bit red, green, blue, alpha frames; "transparent" is all
// four channels 0.
class Utilities {
public:
    static const std::string ALPHANUMERIC_CHARSET;
    // Park and Miller's minimal standard generator (multiplier 48271), seeded with the time.
    static std::minstd_rand RANDOM_ENGINE;

    // 1 minus the mean grey difference as a fraction of 255: 1.0 for equal grey images.
    static double CalculateSimilarity(const cv::Mat& first, const cv::Mat& second);
    static std::string GenerateRandomAlphanumericString(unsigned int length);
    static void MakeRowTransparent(cv::Mat& image, const cv::Point& point, bool towardStart);
    static void MakeColumnTransparent(cv::Mat& image, const cv::Point& point, bool towardStart);
    static void ClipCorner(cv::Mat& image, const cv::Point& first, const cv::Point& second,
                           bool towardStart);
    // Makes the part of the overlap on the previous frame's side transparent, so frames meet in
    // the middle of their overlap. Only the placement's width and height are read.
    static void CropCaptureImage(cv::Mat& frame, const Translation& translation,
                                 const cv::Rect& placement);
    // Copies the source's pixels whose alpha is not 0 into the target's rows and columns.
    static void BlendImages(const cv::Mat& source, cv::Mat& target, const cv::Range& rows,
                            const cv::Range& cols);
};

} // namespace ScrollingCapture
