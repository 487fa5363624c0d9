#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace KRVV::Recognition {

// One dominant colour (blue, green, red, each 0 to 255) and the pixels of its cluster.
class BlueGreenRedColor {
public:
    BlueGreenRedColor(float blue, float green, float red, int count)
        : _color{blue, green, red}, _count(count) {}
    virtual ~BlueGreenRedColor() = default;

    float Blue() const { return _color[0] / 255.0f; }
    float Green() const { return _color[1] / 255.0f; }
    float Red() const { return _color[2] / 255.0f; }
    float ColorComponent(int index) const { return _color[index] / 255.0f; }
    float BlueChannel() const { return _color[0]; }
    float GreenChannel() const { return _color[1]; }
    float RedChannel() const { return _color[2]; }
    int Count() const { return _count; }

private:
    float _color[3];
    int _count;
};

// The colour used when no usable one exists (blue, green, red, 0).
inline const cv::Scalar greyDefaultColor(146, 146, 146, 0);

struct ColorCluster {
    cv::Scalar color; // blue, green, red, 0
    int count = 0;
};

// One row per pixel, one float column per channel; RGBA input becomes blue, green, red.
cv::Mat ConvertToBGR_32F(const cv::Mat& matrix);
// k-means (10 iterations, 3 attempts, k-means++) over the pixels, most frequent first; all
// white gives the default grey instead. Errors of the clustering (count <= 0, more clusters
// than pixels) are thrown as OpenCV raises them.
std::vector<ColorCluster> FindDominantColorsWithKMeans(int count, const cv::Mat& matrix);
std::vector<BlueGreenRedColor> FindDominantColors(int count, const cv::Mat& matrix);

} // namespace KRVV::Recognition
