#pragma once

#include <opencv2/core.hpp>

#include <functional>

namespace KRVV::Common {

// Decides whether a candidate colour (second) belongs with a reference colour (first).
using AssociationFunction = std::function<bool(cv::Scalar_<uchar>, cv::Scalar_<uchar>)>;

class AssociationFunctionFactory {
public:
    // CIEDE2000 on the first three channels as stored (L, a, b as 0..255 bytes, channel 3
    // ignored); accepts when the difference is at most the threshold, which must lie in
    // (0, 100].
    static AssociationFunction DeltaE2000(float threshold);
    // The same answers, remembered per candidate colour in a 24-bit table while the
    // reference colour stays the same (a seeded growth or scan). The table is filled as
    // colours are met, so one such predicate serves one thread; copies share the table.
    static AssociationFunction MemoisedDeltaE2000(float threshold);
    // Every channel of one colour within the factor's ratio of the other's.
    static AssociationFunction Scale(double factor);

    // The colour difference itself, as the predicates compute it.
    static double DeltaE2000Distance(cv::Scalar_<uchar> reference, cv::Scalar_<uchar> candidate);
};

} // namespace KRVV::Common
