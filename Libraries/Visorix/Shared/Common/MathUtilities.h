#pragma once

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

namespace KRVV::Common {

class MathUtilities {
public:
    // Eight decimals, as every angle of the colour predicate was tuned with.
    static constexpr double Pi = 3.14159265;

    static double ToRadians(double degrees) { return degrees * Pi / 180.0; }
    static double ToDegrees(double radians) { return radians * 180.0 / Pi; }
    static double DegreeSin(double degrees) { return std::sin(degrees * Pi / 180.0); }
    static double DegreeCos(double degrees) { return std::cos(degrees * Pi / 180.0); }
    // From 0 up to 360 degrees; -0 stays -0.
    static double DegreeAtan2(double y, double x) {
        const double degrees = std::atan2(y, x) * 180.0 / Pi;
        return degrees < 0.0 ? degrees + 360.0 : degrees;
    }
    static double EuclideanDistance(cv::Point a, cv::Point b) {
        const double dx = double(b.x - a.x);
        const double dy = double(b.y - a.y);
        return std::sqrt(dx * dx + dy * dy);
    }

    // The matrix centred in a zero border of the given size, transformed into its full
    // complex spectrum (two float channels).
    static cv::Mat FourierTransform(const cv::Mat& matrix, cv::Size size);
    // The same into the caller's buffers, kept when they already have the size and type: a
    // worker transforming frame after frame then touches no fresh pages.
    static void FourierTransform(const cv::Mat& matrix, cv::Size size, cv::Mat& padded,
                                 cv::Mat& spectrum);
    // The real inverse, not divided by the element count.
    static cv::Mat InverseFourierTransform(const cv::Mat& spectrum);
    static void InverseFourierTransform(const cv::Mat& spectrum, cv::Mat& result);

    // Per-channel statistics over ranges of four-channel 8-bit values; an empty range gives
    // NaN in every channel.
    template <typename Iterator> static cv::Scalar Mean(Iterator first, Iterator last) {
        cv::Scalar sum(0, 0, 0, 0);
        double count = 0;
        for (; first != last; ++first, ++count)
            for (int c = 0; c < 4; ++c)
                sum[c] += double((*first)[c]);
        if (count == 0)
            return NaNScalar();
        for (int c = 0; c < 4; ++c)
            sum[c] /= count;
        return sum;
    }

    // The diagonal of the sample covariance: one value gives 0 / 0.
    template <typename Iterator>
    static cv::Scalar DiagonalVariance(Iterator first, Iterator last, const cv::Scalar& mean) {
        cv::Scalar sum(0, 0, 0, 0);
        double count = 0;
        for (; first != last; ++first, ++count)
            for (int c = 0; c < 4; ++c) {
                const double d = double((*first)[c]) - mean[c];
                sum[c] += d * d;
            }
        if (count == 0)
            return NaNScalar();
        for (int c = 0; c < 4; ++c)
            sum[c] /= count - 1;
        return sum;
    }

    // Reorders the range.
    template <typename Iterator> static double Median(Iterator first, Iterator last) {
        const auto n = std::distance(first, last);
        if (n == 0)
            return std::numeric_limits<double>::quiet_NaN();
        const auto middle = first + n / 2;
        std::nth_element(first, middle, last);
        if (n % 2 == 1)
            return *middle;
        const double upper = *middle;
        const auto lower = first + (n / 2 - 1);
        std::nth_element(first, lower, last);
        return (upper + *lower) / 2.0;
    }

    template <typename Iterator> static cv::Scalar MarginalMedian(Iterator first, Iterator last) {
        const auto n = std::size_t(std::distance(first, last));
        std::vector<double> channels[4];
        for (auto& channel : channels)
            channel.reserve(n);
        for (; first != last; ++first)
            for (int c = 0; c < 4; ++c)
                channels[c].push_back(double((*first)[c]));
        cv::Scalar median;
        for (int c = 0; c < 4; ++c)
            median[c] = Median(channels[c].begin(), channels[c].end());
        return median;
    }

private:
    static cv::Scalar NaNScalar() {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return cv::Scalar(nan, nan, nan, nan);
    }
};

} // namespace KRVV::Common
