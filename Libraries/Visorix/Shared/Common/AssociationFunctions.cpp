/*
 * Builds yes-or-no tests that tell whether a candidate colour is close enough to a reference
 * colour, either by CIEDE2000 distance against an inclusive threshold or by per-channel ratio. The
 * plain and the memoised distance tests use the same formula; the memoised one keeps its answers
 * in a table that is valid for one reference at a time, so it pays off when many candidates are
 * tested against the same reference in a row. Bad thresholds and negative factors throw while the
 * test is being built, not when it is called.
 */
#include "Libraries/Visorix/Shared/Common/AssociationFunctions.h"

#include "Libraries/Visorix/Shared/Common/MathUtilities.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace KRVV::Common {

namespace {

void CheckThreshold(float threshold) {
    // Written so that NaN, for which every comparison is false, is refused as well.
    if (!(threshold > 0.0f && threshold <= 100.0f))
        throw std::invalid_argument(
            "'equalityThresold' must be a floating point number in the range (0, 100]");
}

double Squared(double v) {
    return v * v;
}

} // namespace

double AssociationFunctionFactory::DeltaE2000Distance(cv::Scalar_<uchar> reference,
                                                      cv::Scalar_<uchar> candidate) {
    const double L1 = reference[0], a1 = reference[1], b1 = reference[2];
    const double L2 = candidate[0], a2 = candidate[1], b2 = candidate[2];

    const double C1 = std::sqrt(a1 * a1 + b1 * b1);
    const double C2 = std::sqrt(a2 * a2 + b2 * b2);
    const double meanC = (C1 + C2) / 2.0;
    const double meanC7 = std::pow(meanC, 7.0);
    // The constant is 25 to the 7th power, so R is 0 for greys and nears 1 for vivid colours. The
    // a axis is therefore stretched by up to 1.5 near grey and hardly at all at high chroma.
    const double R = std::sqrt(meanC7 / (meanC7 + 6103515625.0));
    const double a1p = a1 * (1.0 + (1.0 - R) / 2.0);
    const double a2p = a2 * (1.0 + (1.0 - R) / 2.0);
    const double C1p = std::sqrt(a1p * a1p + b1 * b1);
    const double C2p = std::sqrt(a2p * a2p + b2 * b2);
    const double h1p = std::fmod(MathUtilities::DegreeAtan2(b1, a1p), 360.0);
    const double h2p = std::fmod(MathUtilities::DegreeAtan2(b2, a2p), 360.0);

    const double D = std::fabs(h1p - h2p);
    double dhp = h2p - h1p;
    // Takes the short way round the hue circle: hues 350 and 10 differ by -340, which becomes 20,
    // and their mean below becomes 360 instead of 180.
    if (D > 180.0)
        dhp += h1p >= h2p ? 360.0 : -360.0;

    const double dLp = L2 - L1;
    const double dCp = C2p - C1p;
    // The product of the chromas makes this term zero when either colour is grey, so a grey's
    // meaningless hue adds nothing.
    const double dHp = 2.0 * std::sqrt(C1p * C2p) * MathUtilities::DegreeSin(dhp / 2.0);

    const double meanLp = (L1 + L2) / 2.0;
    const double meanhp = D > 180.0 ? (h1p + h2p + 360.0) / 2.0 : (h1p + h2p) / 2.0;

    const double T = 1.0 - 0.17 * MathUtilities::DegreeCos(meanhp - 30.0) +
                     0.24 * MathUtilities::DegreeCos(2.0 * meanhp) +
                     0.32 * MathUtilities::DegreeCos(3.0 * meanhp + 6.0) -
                     0.20 * MathUtilities::DegreeCos(4.0 * meanhp - 63.0);
    const double SL =
        1.0 + 0.015 * Squared(meanLp - 50.0) / std::sqrt(Squared(meanLp - 50.0) + 20.0);
    const double SC = 1.0 + 0.045 * meanC;
    const double SH = 1.0 + 0.015 * meanC * T;
    const double dTheta = 30.0 * std::exp(-Squared((meanhp - 275.0) / 25.0));
    const double RT = -2.0 * R * MathUtilities::DegreeSin(2.0 * dTheta);

    return std::sqrt(Squared(dLp / SL) + Squared(dCp / SC) + Squared(dHp / SH) +
                     RT * (dCp / SC) * (dHp / SH));
}

AssociationFunction AssociationFunctionFactory::DeltaE2000(float threshold) {
    CheckThreshold(threshold);
    const double limit = threshold;
    return [limit](cv::Scalar_<uchar> reference, cv::Scalar_<uchar> candidate) {
        return limit >= DeltaE2000Distance(reference, candidate);
    };
}

AssociationFunction AssociationFunctionFactory::MemoisedDeltaE2000(float threshold) {
    CheckThreshold(threshold);
    return MemoisedDeltaE2000Predicate(threshold);
}

MemoisedDeltaE2000Predicate::MemoisedDeltaE2000Predicate(double threshold)
    : _table(std::make_shared<Table>()), _threshold(threshold) {}

// One byte per 24-bit key, 16 MiB in all. The zero fill matters: 0 means not yet computed, 1 no
// match and 2 match.
MemoisedDeltaE2000Predicate::Table::Table()
    : answers(static_cast<uchar*>(std::calloc(std::size_t(1) << 24, 1))) {
    if (!answers)
        throw std::bad_alloc();
}

MemoisedDeltaE2000Predicate::Table::~Table() {
    std::free(answers);
}

bool MemoisedDeltaE2000Predicate::Learn(cv::Scalar_<uchar> reference,
                                        cv::Scalar_<uchar> candidate) const {
    Table& table = *_table;
    if (!table.hasReference || reference[0] != table.reference[0] ||
        reference[1] != table.reference[1] || reference[2] != table.reference[2]) {
        // Only the colours met so far are cleared, not the whole table.
        for (const unsigned key : table.known)
            table.answers[key] = 0;
        table.known.clear();
        table.reference = reference;
        table.hasReference = true;
    }
    const unsigned key = Key(candidate);
    uchar& answer = table.answers[key];
    if (answer == 0) {
        // The key is recorded before the answer is stored: if push_back throws, the byte stays 0
        // and no answer can outlive a change of reference.
        table.known.push_back(key);
        answer = _threshold >= AssociationFunctionFactory::DeltaE2000Distance(reference, candidate)
                     ? 2
                     : 1;
    }
    return answer == 2;
}

AssociationFunction AssociationFunctionFactory::Scale(double factor) {
    if (factor < 0.0)
        throw std::invalid_argument("'factor' is negative.");
    // A factor and its reciprocal give the same range: 2 and 0.5 both accept ratios from 0.5 to 2.
    // Zero is handled apart to avoid dividing by it, and accepts everything.
    const double low = factor == 0.0 ? 0.0 : std::min(factor, 1.0 / factor);
    const double high =
        factor == 0.0 ? std::numeric_limits<double>::infinity() : std::max(factor, 1.0 / factor);
    return [low, high](cv::Scalar_<uchar> reference, cv::Scalar_<uchar> candidate) {
        for (int c = 0; c < 4; ++c) {
            // With a candidate channel of 0, a nonzero reference gives infinity and fails unless
            // the factor is 0, while 0 over 0 gives NaN, which fails neither comparison and so
            // passes.
            const double ratio = double(reference[c]) / double(candidate[c]);
            if (ratio < low || ratio > high)
                return false;
        }
        return true;
    };
}

} // namespace KRVV::Common
