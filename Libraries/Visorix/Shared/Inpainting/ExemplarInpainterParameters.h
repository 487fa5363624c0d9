#pragma once

#include <opencv2/core.hpp>

#include <cstdint>

namespace KRVV::Inpainting {

// The exemplar inpainter's settings.
class ExemplarInpainterParameters {
public:
    ExemplarInpainterParameters(int patchSize, int maxWindowSize, int minWindowSize,
                                unsigned int numNeighbors, float confidenceDropOff)
        : _patchSize(patchSize), _maxWindowSize(maxWindowSize), _minWindowSize(minWindowSize),
          _numNeighbors(numNeighbors), _confidenceDropOff(confidenceDropOff) {}
    virtual ~ExemplarInpainterParameters() = default;

    int _patchSize;
    int _maxWindowSize;
    int _minWindowSize;
    unsigned int _numNeighbors;
    float _confidenceDropOff;
};

// The preset for gradient-like backgrounds.
class GradientExemplarInpainterParameters : public ExemplarInpainterParameters {
public:
    GradientExemplarInpainterParameters() : ExemplarInpainterParameters(15, 17, 17, 1, 1.0f) {}
};

// A region the exemplar inpainter may copy from, with the error of its last comparison.
class ExemplarCandidate {
public:
    explicit ExemplarCandidate(cv::Rect region) : _region(region) {}
    cv::Rect Region() const { return _region; }
    cv::Point Origin() const {
        return {_region.x + _region.width / 2, _region.y + _region.height / 2};
    }
    std::int64_t GetError() const { return _error; }
    void SetError(std::int64_t error) { _error = error; }

private:
    cv::Rect _region;
    std::int64_t _error = 0;
};

} // namespace KRVV::Inpainting
