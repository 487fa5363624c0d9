#pragma once

#include <opencv2/core.hpp>

#include <functional>
#include <memory>
#include <vector>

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

// The predicate MemoisedDeltaE2000 makes. Candidate answers for the current reference colour
// live in a table of 2^24 bytes (0 not known yet, 1 rejected, 2 accepted), whose zero pages
// from calloc cost nothing until a colour touches them. Loops that hold this type call it
// directly, without the indirection of std::function.
class MemoisedDeltaE2000Predicate {
public:
    explicit MemoisedDeltaE2000Predicate(double threshold);

    bool operator()(cv::Scalar_<uchar> reference, cv::Scalar_<uchar> candidate) const {
        const Table& table = *_table;
        if (table.hasReference && reference[0] == table.reference[0] &&
            reference[1] == table.reference[1] && reference[2] == table.reference[2]) {
            const uchar answer = table.answers[Key(candidate)];
            if (answer != 0)
                return answer == 2;
        }
        return Learn(reference, candidate);
    }

private:
    struct Table {
        Table();
        ~Table();
        Table(const Table&) = delete;
        Table& operator=(const Table&) = delete;
        uchar* answers;
        std::vector<unsigned> known;
        cv::Scalar_<uchar> reference;
        bool hasReference = false;
    };

    static unsigned Key(cv::Scalar_<uchar> colour) {
        return (unsigned(colour[0]) << 16) | (unsigned(colour[1]) << 8) | unsigned(colour[2]);
    }
    bool Learn(cv::Scalar_<uchar> reference, cv::Scalar_<uchar> candidate) const;

    std::shared_ptr<Table> _table;
    double _threshold;
};

} // namespace KRVV::Common
