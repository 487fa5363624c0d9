#pragma once

#include <opencv2/core.hpp>

#include <cstdint>

namespace KRVV::Inpainting {

// The exemplar inpainter's settings: the side of the copied patches, the largest and smallest
// side of the search window, how many of the best source patches are blended, and how much
// the unfilled pixels of a patch lower its confidence (1: not at all). Values are not checked
// here; the inpainter checks them.
class ExemplarInpainterParameters {
public:
    ExemplarInpainterParameters(int patchSize, int maxWindowSize, int minWindowSize,
                                unsigned int numNeighbors, float confidenceDropOff)
        : _patchSize(patchSize), _maxWindowSize(maxWindowSize), _minWindowSize(minWindowSize),
          _numNeighbors(numNeighbors), _confidenceDropOff(confidenceDropOff) {}
    // Percentages, clamped to 0..100: more detail, larger patches in smaller windows; more
    // quality, more blended neighbours and a larger drop-off.
    ExemplarInpainterParameters(int detail, int quality) {
        detail = detail < 0 ? 0 : detail > 100 ? 100 : detail;
        quality = quality < 0 ? 0 : quality > 100 ? 100 : quality;
        auto odd = [](int value) { return value % 2 == 0 ? value + 1 : value; };
        _patchSize = odd(9 + 22 * detail / 100);
        _maxWindowSize = odd(33 + 222 * (100 - detail) / 100);
        _minWindowSize = odd(1 + 122 * (100 - detail) / 100);
        _numNeighbors = unsigned(quality) / 25u + 1u;
        _confidenceDropOff = float(quality) * 0.5f / 100.0f + 1.0f;
    }
    virtual ~ExemplarInpainterParameters() = default;

    int PatchSize() const { return _patchSize; }
    int MaxWindowSize() const { return _maxWindowSize; }
    int MinWindowSize() const { return _minWindowSize; }
    unsigned int NumNeighbors() const { return _numNeighbors; }
    float ConfidenceDropoffFactor() const { return _confidenceDropOff; }

    int _patchSize;
    int _maxWindowSize;
    int _minWindowSize;
    unsigned int _numNeighbors;
    float _confidenceDropOff;
};

// The preset for photographs.
class RealWorldExemplarInpainterParameters : public ExemplarInpainterParameters {
public:
    RealWorldExemplarInpainterParameters() : ExemplarInpainterParameters(11, 43, 21, 3, 1.415f) {}
};

// The preset for screenshots of user interfaces.
class UIExemplarInpainterParameters : public ExemplarInpainterParameters {
public:
    UIExemplarInpainterParameters() : ExemplarInpainterParameters(15, 31, 1, 1, 100.0f) {}
};

// The preset for gradient-like backgrounds.
class GradientExemplarInpainterParameters : public ExemplarInpainterParameters {
public:
    GradientExemplarInpainterParameters() : ExemplarInpainterParameters(15, 17, 17, 1, 1.0f) {}
};

// A target patch on the fill front, centred on its front pixel, with the confidence and
// priority that decide which is filled next. The maps it reads are the inpainter's padded ones.
class FillCandidate {
public:
    explicit FillCandidate(cv::Rect region) : _region(region) {}
    cv::Rect Region() const { return _region; }
    float Priority() const { return _priority; }
    float Confidence() const { return _confidence; }
    cv::Point Origin() const {
        return {_region.x + _region.width / 2, _region.y + _region.height / 2};
    }

    // The mean confidence of the known pixels, pulled towards the plain mean over the patch as
    // the drop-off grows.
    void RefreshConfidence(cv::Mat confidence, float dropoff);
    // The confidence, then the structure along the front: only a front pixel with exactly two
    // front neighbours has a direction and so a priority.
    void RefreshPriority(cv::Mat confidence, float dropoff, cv::Mat fillFront, cv::Mat structure,
                         cv::Mat kernel);
    // 255 at the patch's pixels still to fill.
    cv::Mat BuildInpaintMask(cv::Mat confidence) const;
    // 1 where the inpaint mask is 0.
    static cv::Mat BuildCompareMask(cv::Mat inpaintMask);

private:
    cv::Rect _region;
    float _priority = 0.0f;
    float _confidence = 0.0f;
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
