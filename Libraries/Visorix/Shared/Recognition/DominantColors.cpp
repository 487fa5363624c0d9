/*
 * Finds a picture's main colours by clustering its pixels. The pixels become a float table with
 * one row each, k-means groups the rows, and each centre is paired with the number of pixels
 * labelled with it. FindDominantColors runs the same path and only repacks the clusters.
 */
#include "Libraries/Visorix/Shared/Recognition/DominantColors.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace KRVV::Recognition {

cv::Mat ConvertToBGR_32F(const cv::Mat& matrix) {
    cv::Mat samples;
    // Only four-channel input is reordered; other input keeps its channel order.
    if (matrix.channels() == 4) {
        cv::Mat bgr;
        cv::cvtColor(matrix, bgr, cv::COLOR_RGBA2BGR);
        bgr.convertTo(samples, CV_32F, 1, 0);
    } else {
        matrix.convertTo(samples, CV_32F, 1, 0);
    }
    // A 4 by 3 picture of three channels becomes 12 rows of 3 floats, the layout k-means reads as
    // 12 samples.
    return samples.reshape(1, int(matrix.total()));
}

std::vector<ColorCluster> FindDominantColorsWithKMeans(int count, const cv::Mat& matrix) {
    const cv::Mat samples = ConvertToBGR_32F(matrix);
    cv::Mat labels, centres;
    cv::kmeans(samples, count, labels, cv::TermCriteria(cv::TermCriteria::COUNT, 10, 1.0), 3,
               cv::KMEANS_PP_CENTERS, centres);
    // Turns each row of three floats into one Vec3f, so the samples must have three columns.
    centres = centres.reshape(3, centres.rows);
    std::vector<ColorCluster> clusters;
    for (int i = 0; i < centres.rows; ++i) {
        const cv::Vec3f c = centres.at<cv::Vec3f>(i, 0);
        clusters.push_back({cv::Scalar(c[0], c[1], c[2], 0), 0});
    }
    // Labels index the centres in k-means order, so counting has to come before the sort.
    for (int i = 0; i < labels.rows; ++i)
        ++clusters[std::size_t(labels.at<int>(i, 0))].count;
    const bool allWhite = std::all_of(clusters.begin(), clusters.end(), [](const ColorCluster& c) {
        return c.color[0] >= 255 && c.color[1] >= 255 && c.color[2] >= 255;
    });
    if (allWhite) {
        for (auto& c : clusters)
            c.color = greyDefaultColor;
        return clusters;
    }
    std::sort(clusters.begin(), clusters.end(),
              [](const ColorCluster& a, const ColorCluster& b) { return a.count > b.count; });
    return clusters;
}

std::vector<BlueGreenRedColor> FindDominantColors(int count, const cv::Mat& matrix) {
    std::vector<BlueGreenRedColor> colours;
    for (const auto& c : FindDominantColorsWithKMeans(count, matrix))
        colours.emplace_back(float(c.color[0]), float(c.color[1]), float(c.color[2]), c.count);
    return colours;
}

} // namespace KRVV::Recognition
