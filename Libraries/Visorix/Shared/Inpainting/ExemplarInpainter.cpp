/*
 * Fills a hole in a Lab image patch by patch with blends of similar patches from outside the hole.
 * Initialize pads the inputs and builds the maps. The loop in Inpaint then takes the last
 * candidate, searches source patches with FindKBestExemplars, writes their blend with
 * PropagateExemplars, and rebuilds the front and the candidate list for the next round. The
 * confidence map ties the steps together: 0 marks a pixel still to fill, a positive value a known
 * one. Because a fill changes that map, the front must be found again before candidates are
 * refreshed.
 */
#include "Libraries/Visorix/Shared/Inpainting/ExemplarInpainter.h"

#include "Libraries/Visorix/Shared/Common/ImageUtilities.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <list>
#include <stdexcept>
#include <vector>

namespace KRVV::Inpainting {

using Common::CancellationToken;
using Common::FinishState;
using Common::IProgress;

// Sums the patch's confidence and scales it for the part still unknown. With 9 pixels, 3 of them
// known at confidence 1, a dropoff of 1 gives 3 * ((6 + 3) / 3) / 9 = 1, the mean of the known
// pixels; a dropoff of 2 gives 3 * ((3 + 3) / 3) / 9 = 0.67. Dividing by the known count relies on
// the centre being a front pixel, which has a known neighbour inside the patch.
void FillCandidate::RefreshConfidence(cv::Mat confidence, float dropoff) {
    const cv::Mat patch = confidence(_region);
    const int known = cv::countNonZero(patch);
    const int n = patch.rows * patch.cols;
    const float sum = float(cv::sum(patch)[0]);
    _confidence = sum * ((float(n - known) / dropoff + float(known)) / float(known)) / float(n);
}

void FillCandidate::RefreshPriority(cv::Mat confidence, float dropoff, cv::Mat fillFront,
                                    cv::Mat structure, cv::Mat kernel) {
    // Runs before the early return below, because PropagateExemplars stores this confidence in the
    // filled pixels even for a candidate of priority 0.
    RefreshConfidence(confidence, dropoff);
    const cv::Mat front = fillFront(_region);
    std::vector<cv::Point> neighbours;
    for (int row = front.rows / 2 - 1; row <= front.rows / 2 + 1; ++row)
        for (int column = front.cols / 2 - 1; column <= front.cols / 2 + 1; ++column) {
            if (row == front.rows / 2 && column == front.cols / 2)
                continue;
            // FindFillFront marks with 127, which stays positive when read as schar; 255 would
            // read as -1 and be missed.
            if (front.at<schar>(row, column) > 0)
                neighbours.emplace_back(column, row);
        }
    // Other counts, as at line ends and branchings, give no single direction. Priority 0 goes to
    // the start of the ascending list, so such candidates are filled late.
    if (neighbours.size() != 2) {
        _priority = 0.0f;
        return;
    }
    // Two distinct neighbours keep l above zero. For one to the left and one to the right, dx is
    // -2, dy is 0 and l is 2, so the priority is s times the confidence.
    const int dx = neighbours[0].x - neighbours[1].x, dy = neighbours[0].y - neighbours[1].y;
    const float l = std::sqrt(float(dx * dx + dy * dy));
    cv::Mat weighted;
    cv::multiply(structure(_region), kernel, weighted, 1.0, structure.type());
    const float s = float(cv::sum(weighted)[0]);
    _priority = std::fabs((-float(dx) / l) * s + (float(dy) / l) * s) * _confidence;
}

cv::Mat FillCandidate::BuildInpaintMask(cv::Mat confidence) const {
    const cv::Mat patch = confidence(_region);
    cv::Mat thresholded = cv::Mat::zeros(patch.size(), patch.type());
    // The inverted threshold maps confidence 0 to 255 and anything above it, such as 0.4, to 0, so
    // the mask selects the pixels still to fill.
    cv::threshold(patch, thresholded, 0, 255, cv::THRESH_BINARY_INV);
    cv::Mat mask;
    thresholded.convertTo(mask, CV_8U, 1, 0);
    return mask;
}

cv::Mat FillCandidate::BuildCompareMask(cv::Mat inpaintMask) {
    cv::Mat compare = cv::Mat::ones(inpaintMask.size(), CV_8UC1);
    compare.setTo(0, inpaintMask);
    return compare;
}

std::vector<double> ExemplarBlendWeights(const std::list<ExemplarCandidate>& best) {
    // Weights growing with the error would let the worst match dominate the blend.
    std::vector<double> weights;
    double total = 0.0;
    for (const ExemplarCandidate& e : best) {
        // Adding 1 keeps a perfect match from dividing by zero. Errors 0 and 1 give 1 and 0.5,
        // which normalise to 2/3 and 1/3.
        weights.push_back(1.0 / (double(e.GetError()) + 1.0));
        total += weights.back();
    }
    for (double& w : weights)
        w /= total;
    return weights;
}

// Holds the state of one fill, with points and rectangles in padded coordinates, shifted by
// _patchSize from the caller's image. Initialize rebuilds this state on each call, so two calls
// must not run on one object at the same time.
class ExemplarInpainterImpl {
public:
    ExemplarInpainterImpl(int patchSize, int maxWindowSize, int minWindowSize,
                          unsigned numNeighbors, float dropoff)
        : _patchSize(patchSize), _maxWindowSize(maxWindowSize), _minWindowSize(minWindowSize),
          _numNeighbors(numNeighbors), _dropoff(dropoff) {}

    cv::Mat Inpaint(cv::Mat image, cv::Mat mask, const std::shared_ptr<IProgress>& progress,
                    const CancellationToken& token);

private:
    void Initialize(const cv::Mat& image, const cv::Mat& mask);
    void CalculateStructureTensorsAndKernel(const cv::Mat& paddedImage, const cv::Mat& paddedMask);
    void FindFillFront();
    void UpdateFillCandidateList();
    std::list<ExemplarCandidate> FindKBestExemplars(const FillCandidate& target);
    static bool ValidExemplar(const cv::Mat& mask, const ExemplarCandidate& exemplar);
    std::int64_t MaskedSumOfSquaredDifferences(const ExemplarCandidate& exemplar,
                                               const FillCandidate& target,
                                               const cv::Mat& compareMask) const;
    void InsertExemplarIfAppropriate(std::list<ExemplarCandidate>& best,
                                     const ExemplarCandidate& exemplar) const;
    void PropagateExemplars(const FillCandidate& target, const std::list<ExemplarCandidate>& best);

    int _patchSize;
    int _maxWindowSize;
    int _minWindowSize;
    unsigned _numNeighbors;
    float _dropoff;
    int _rowStart = 0, _colStart = 0, _rowEnd = 0, _colEnd = 0;
    // Sorted ascending by UpdateFillCandidateList; the back is tried next.
    std::list<FillCandidate> _fillCandidates;
    // Centres of filled targets and of their best sources; later searches start from them.
    std::list<cv::Point> _exemplarCentres;
    int _pixelsToFill = 0;
    int _pixelsRemaining = 0;

    // The working matrices of one fill, padded by a patch on every side.
    cv::Mat _image, _mask, _exclusion, _confidence, _structure, _kernel, _front, _previousFront;
};

void ExemplarInpainterImpl::Initialize(const cv::Mat& image, const cv::Mat& mask) {
    _pixelsToFill = _pixelsRemaining = cv::countNonZero(mask);
    _fillCandidates.clear();
    _exemplarCentres.clear();
    const int p = _patchSize;
    cv::Mat exclusion = cv::Mat::zeros(image.size(), CV_8UC1);
    // A full patch of padding keeps patches centred on any image pixel, and the neighbour reads in
    // FindFillFront, inside the matrices.
    cv::copyMakeBorder(image, _image, p, p, p, p, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    cv::copyMakeBorder(mask, _mask, p, p, p, p, cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::copyMakeBorder(exclusion, _exclusion, p, p, p, p, cv::BORDER_CONSTANT, cv::Scalar(1));
    // The gradients see the hole's own pixels next to it, before they are cleared.
    CalculateStructureTensorsAndKernel(_image, _mask);
    _image.setTo(cv::Scalar::all(0), _mask);
    _exclusion.setTo(1, _mask);
    _confidence = cv::Mat::ones(_image.size(), CV_32FC1);
    _confidence.setTo(0, _mask);
    _rowStart = _colStart = p;
    _rowEnd = _image.rows - p;
    _colEnd = _image.cols - p;
    // The front starts blank and FindFillFront copies it to _previousFront first, so the whole
    // initial front counts as changed and becomes candidates; the uninitialised contents of
    // _previousFront are never read.
    _front = cv::Mat::zeros(_image.size(), CV_8UC1);
    _previousFront = cv::Mat(_image.size(), CV_8UC1);
    FindFillFront();
    UpdateFillCandidateList();
}

void ExemplarInpainterImpl::CalculateStructureTensorsAndKernel(const cv::Mat& paddedImage,
                                                               const cv::Mat& paddedMask) {
    const cv::Mat grey = Common::ImageUtilities::ChangeColorSpace(
        paddedImage, Common::ColorSpace::Lab, Common::ColorSpace::Gray);
    // Squared in place: a full-size float map less at the peak of a large picture.
    cv::Mat gx, gy;
    cv::Scharr(grey, gx, CV_32F, 1, 0, 1, 0, cv::BORDER_REFLECT_101);
    cv::Scharr(grey, gy, CV_32F, 0, 1, 1, 0, cv::BORDER_REFLECT_101);
    cv::multiply(gx, gx, gx);
    cv::multiply(gy, gy, gy);
    cv::add(gx, gy, gx);
    gy.release();
    _structure = gx;
    _structure.setTo(0, paddedMask);
    const cv::Mat k = cv::getGaussianKernel(_patchSize, -1, CV_32F);
    // The outer product makes a square Gaussian window that sums to 1, so RefreshPriority gets a
    // weighted mean of the structure, heaviest at the centre.
    _kernel = k * k.t();
}

// Marks unknown pixels with a known neighbour above, below, left or right. The padding has
// confidence 1, so hole pixels at the image edge also belong to the front.
void ExemplarInpainterImpl::FindFillFront() {
    _front.copyTo(_previousFront);
    _front.setTo(0);
    for (int y = _rowStart; y < _rowEnd; ++y) {
        const float* above = _confidence.ptr<float>(y - 1);
        const float* row = _confidence.ptr<float>(y);
        const float* below = _confidence.ptr<float>(y + 1);
        uchar* front = _front.ptr<uchar>(y);
        for (int x = _colStart; x < _colEnd; ++x)
            if (row[x] <= 0 && (above[x] > 0 || row[x - 1] > 0 || row[x + 1] > 0 || below[x] > 0))
                front[x] = 127;
    }
}

void ExemplarInpainterImpl::UpdateFillCandidateList() {
    const int half = _patchSize / 2;
    for (int y = _rowStart; y < _rowEnd; ++y) {
        const uchar* now = _front.ptr<uchar>(y);
        const uchar* before = _previousFront.ptr<uchar>(y);
        for (int x = _colStart; x < _colEnd; ++x)
            if (now[x] != before[x])
                _fillCandidates.emplace_back(cv::Rect(x - half, y - half, _patchSize, _patchSize));
    }
    // A changed pixel has either joined or left the front, and both were appended above; those off
    // the front are dropped here, along with older candidates that have been filled. With an odd
    // patch size the middle of the region is the front pixel again.
    _fillCandidates.remove_if([&](const FillCandidate& c) {
        const cv::Rect r = c.Region();
        return _front.at<uchar>(r.y + r.height / 2, r.x + r.width / 2) == 0;
    });
    // Candidates kept from earlier rounds are refreshed too, because a fill changes confidence,
    // front and structure inside overlapping patches.
    for (FillCandidate& c : _fillCandidates)
        c.RefreshPriority(_confidence, _dropoff, _front, _structure, _kernel);
    // Stable and ascending: the last is filled next, so of equal priorities the later wins.
    _fillCandidates.sort(
        [](const FillCandidate& a, const FillCandidate& b) { return a.Priority() < b.Priority(); });
}

// FindKBestExemplars passes the hole as first given, which filling does not change, so a patch
// touching pixels already filled in is still turned down as a source.
bool ExemplarInpainterImpl::ValidExemplar(const cv::Mat& mask, const ExemplarCandidate& exemplar) {
    const cv::Rect r = exemplar.Region();
    for (int y = r.y; y < r.y + r.height; ++y) {
        const uchar* row = mask.ptr<uchar>(y);
        for (int x = r.x; x < r.x + r.width; ++x)
            if (row[x] != 0)
                return false;
    }
    return true;
}

std::int64_t
ExemplarInpainterImpl::MaskedSumOfSquaredDifferences(const ExemplarCandidate& exemplar,
                                                     const FillCandidate& target,
                                                     const cv::Mat& compareMask) const {
    // Integer sums of integer squares: the same total as summing per channel in double
    // precision, which is exact at these sizes.
    const cv::Rect e = exemplar.Region(), t = target.Region();
    const int channels = _image.channels();
    std::int64_t total = 0;
    for (int row = 0; row < t.height; ++row) {
        const uchar* tp = _image.ptr<uchar>(t.y + row) + std::size_t(t.x) * channels;
        const uchar* ep = _image.ptr<uchar>(e.y + row) + std::size_t(e.x) * channels;
        const uchar* compare = compareMask.ptr<uchar>(row);
        for (int column = 0; column < t.width; ++column) {
            if (!compare[column])
                continue;
            for (int c = 0; c < channels; ++c) {
                const int d = int(tp[column * channels + c]) - int(ep[column * channels + c]);
                // The total needs 64 bits: a pixel can add up to 3 * 255 * 255 = 195075, so a
                // patch of 105 by 105 could pass the signed 32 bit limit.
                total += std::int64_t(d) * d;
            }
        }
    }
    return total;
}

// Keeps the list ascending by error and at most _numNeighbors long. With room for two, errors 5
// and 9 and a new 7 become 5, 7, 9 and then 5, 7. In a list with room, an equal error goes behind
// those already there.
void ExemplarInpainterImpl::InsertExemplarIfAppropriate(std::list<ExemplarCandidate>& best,
                                                        const ExemplarCandidate& exemplar) const {
    if (best.empty()) {
        best.push_back(exemplar);
        return;
    }
    if (best.size() == _numNeighbors && best.back().GetError() <= exemplar.GetError())
        return;
    const auto after = std::find_if(best.begin(), best.end(), [&](const ExemplarCandidate& e) {
        return e.GetError() > exemplar.GetError();
    });
    if (after != best.end())
        best.insert(after, exemplar);
    else if (best.size() < _numNeighbors)
        best.push_back(exemplar);
    if (best.size() > _numNeighbors)
        best.pop_back();
}

std::list<ExemplarCandidate>
ExemplarInpainterImpl::FindKBestExemplars(const FillCandidate& target) {
    _exemplarCentres.push_back(target.Origin());
    const cv::Mat inpaintMask = target.BuildInpaintMask(_confidence);
    const cv::Mat compareMask = FillCandidate::BuildCompareMask(inpaintMask);
    const std::size_t n = _exemplarCentres.size();
    // Windows shrink as centres accumulate, which holds their total area near _maxWindowSize
    // squared. Before the minimum is applied, a maximum of 75 gives 75 for 1 centre, 38 for 4 and
    // 8 for 100.
    int window = int(std::ceil(double(_maxWindowSize) / std::sqrt(double(n))));
    if (_minWindowSize > window)
        window = _minWindowSize;
    const int half = window / 2, patchHalf = _patchSize / 2;

    std::deque<cv::Point> queue(_exemplarCentres.begin(), _exemplarCentres.end());
    cv::Mat visited = cv::Mat::zeros(_image.size(), CV_8UC1);
    std::size_t expansions = 0;
    std::list<ExemplarCandidate> best;
    while (!queue.empty()) {
        const cv::Point p = queue.front();
        queue.pop_front();
        uchar& seen = visited.at<uchar>(p);
        if (seen)
            continue;
        seen = 255;
        ExemplarCandidate exemplar(
            cv::Rect(p.x - patchHalf, p.y - patchHalf, _patchSize, _patchSize));
        if (ValidExemplar(_mask, exemplar)) {
            // No border or hole pixel of the source may lie under a known pixel of the target.
            const cv::Rect r = exemplar.Region();
            bool overlaps = false;
            for (int row = 0; row < r.height && !overlaps; ++row) {
                const uchar* compare = compareMask.ptr<uchar>(row);
                const uchar* excluded = _exclusion.ptr<uchar>(r.y + row) + r.x;
                for (int column = 0; column < r.width; ++column)
                    if (compare[column] * excluded[column] != 0) {
                        overlaps = true;
                        break;
                    }
            }
            if (!overlaps) {
                exemplar.SetError(MaskedSumOfSquaredDifferences(exemplar, target, compareMask));
                InsertExemplarIfAppropriate(best, exemplar);
                // A full list whose worst error is 0 cannot improve, so the search ends early.
                if (best.size() == _numNeighbors && best.back().GetError() == 0)
                    break;
            }
        }
        // The centres stand first in the queue and use up the n expansions, so points from their
        // windows are tested but open no windows of their own.
        if (expansions < n) {
            // Clamped to the image inside the padding. A window of 38 has half 19 and runs from
            // p.x - 19 to p.x + 18.
            const int x0 = std::max(_colStart, p.x - half),
                      x1 = std::min(_colEnd, p.x - half + window);
            const int y0 = std::max(_rowStart, p.y - half),
                      y1 = std::min(_rowEnd, p.y - half + window);
            for (int x = x0; x < x1; ++x)
                for (int y = y0; y < y1; ++y)
                    queue.emplace_back(x, y);
            ++expansions;
        }
    }
    if (best.empty()) {
        // Takes back the target's centre pushed at the start, so a failed search neither seeds nor
        // narrows later ones.
        _exemplarCentres.pop_back();
    } else {
        const cv::Point origin = best.front().Origin();
        if (std::find(_exemplarCentres.begin(), _exemplarCentres.end(), origin) ==
            _exemplarCentres.end())
            _exemplarCentres.push_back(origin);
    }
    return best;
}

void ExemplarInpainterImpl::PropagateExemplars(const FillCandidate& target,
                                               const std::list<ExemplarCandidate>& best) {
    const cv::Rect t = target.Region();
    cv::Mat imageView = _image(t), confidenceView = _confidence(t), structureView = _structure(t);
    // Taken before the confidence is overwritten below; afterwards the patch would have no pixel
    // left to fill and the count would be 0.
    const cv::Mat inpaintMask = target.BuildInpaintMask(_confidence);
    cv::Mat blendedImage = cv::Mat::zeros(imageView.size(), imageView.type());
    cv::Mat blendedStructure = cv::Mat::zeros(structureView.size(), structureView.type());
    const std::vector<double> weights = ExemplarBlendWeights(best);
    auto weight = weights.begin();
    for (const ExemplarCandidate& e : best) {
        const double w = *weight++;
        cv::Mat scaled;
        _image(e.Region()).convertTo(scaled, _image.type(), w);
        cv::add(blendedImage, scaled, blendedImage);
        cv::scaleAdd(_structure(e.Region()), w, blendedStructure, blendedStructure);
    }
    blendedImage.copyTo(imageView, inpaintMask);
    blendedStructure.copyTo(structureView, inpaintMask);
    confidenceView.setTo(target.Confidence(), inpaintMask);
    _pixelsRemaining -= cv::countNonZero(inpaintMask);
}

cv::Mat ExemplarInpainterImpl::Inpaint(cv::Mat image, cv::Mat mask,
                                       const std::shared_ptr<IProgress>& progress,
                                       const CancellationToken& token) {
    progress->OnStart();
    auto refuse = [&](const char* message) {
        progress->OnFinish(FinishState::Failed);
        throw std::invalid_argument(message);
    };
    if (mask.type() != CV_8UC1)
        refuse("'selectionMask' must be an 8 bit single channel image.");
    if (image.empty())
        refuse("'image' is empty.");
    if (image.type() != CV_8UC3)
        refuse("'image' must be an 8 bit three channel Lab image.");
    if (mask.size() != image.size())
        refuse("'selectionMask' must be the size of 'image'.");

    Initialize(image, mask);
    std::size_t failures = 0;
    for (;;) {
        // An empty mask ends here in the first round, before the division by _pixelsToFill.
        if (_fillCandidates.empty()) {
            progress->OnFinish(FinishState::Finished);
            // Cuts off the padding: a width of 100 and a patch of 9 give _colEnd = 109, and 109 -
            // 9 = 100.
            return _image(
                cv::Rect(_colStart, _rowStart, _colEnd - _patchSize, _rowEnd - _patchSize));
        }
        const FillCandidate target = _fillCandidates.back();
        const auto best = FindKBestExemplars(target);
        if (!best.empty()) {
            PropagateExemplars(target, best);
            _fillCandidates.pop_back();
            FindFillFront();
            UpdateFillCandidateList();
            if (token.Cancelled()) {
                progress->OnFinish(FinishState::Cancelled);
                return cv::Mat();
            }
            progress->OnProgress(
                1, 1, float(_pixelsToFill - _pixelsRemaining) / float(_pixelsToFill) * 100.0f);
            failures = 0;
            continue;
        }
        ++failures;
        // Gives up once each candidate in turn has found no source: with three candidates, the
        // third failure in a row ends the fill with an empty image and no exception.
        if (_fillCandidates.size() <= failures) {
            progress->OnFinish(FinishState::Failed);
            return cv::Mat();
        }
        // Moves the failed target to the head, so that the one before it is tried next; this order
        // lasts until a successful fill sorts the list again.
        _fillCandidates.push_front(target);
        _fillCandidates.pop_back();
    }
}

namespace {

void CheckParameters(int patchSize, int maxWindowSize, int minWindowSize, unsigned numNeighbors,
                     float dropoff) {
    // An odd size gives the patch a centre pixel, and at least 3 leaves room for the 3 by 3
    // neighbourhood RefreshPriority reads.
    if (patchSize < 3 || patchSize % 2 == 0)
        throw std::invalid_argument("'patchSize' must be an odd number 3 or greater.");
    if (maxWindowSize <= patchSize || maxWindowSize % 2 == 0)
        throw std::invalid_argument(
            "'maxWindowSize' must be an odd number greater than 'patchSize'.");
    if (minWindowSize < 1 || minWindowSize % 2 == 0)
        throw std::invalid_argument("'minWindowSize' must be an odd number 1 or greater.");
    if (numNeighbors == 0)
        throw std::invalid_argument("'numNeighbors' must be 1 or greater.");
    // Written so that not a number is refused too: it would break the priority order.
    if (!(dropoff >= 1.0f))
        throw std::invalid_argument("'confidenceDropoffFactor' must be 1.0 or greater.");
}

} // namespace

ExemplarInpainter::ExemplarInpainter(int patchSize, int maxWindowSize, int minWindowSize,
                                     unsigned numNeighbors, float confidenceDropoffFactor) {
    CheckParameters(patchSize, maxWindowSize, minWindowSize, numNeighbors, confidenceDropoffFactor);
    _impl = std::make_unique<ExemplarInpainterImpl>(patchSize, maxWindowSize, minWindowSize,
                                                    numNeighbors, confidenceDropoffFactor);
}

// Delegates so that both ways of construction pass the same checks; parameters is dereferenced and
// must not be null.
ExemplarInpainter::ExemplarInpainter(const std::shared_ptr<ExemplarInpainterParameters>& parameters)
    : ExemplarInpainter(parameters->PatchSize(), parameters->MaxWindowSize(),
                        parameters->MinWindowSize(), parameters->NumNeighbors(),
                        parameters->ConfidenceDropoffFactor()) {}

// Defined here, where ExemplarInpainterImpl is complete, because a unique_ptr needs the whole type
// to delete it.
ExemplarInpainter::~ExemplarInpainter() = default;

cv::Mat ExemplarInpainter::Inpaint(cv::Mat image, cv::Mat selectionMask,
                                   std::shared_ptr<IProgress> progress, CancellationToken token) {
    return _impl->Inpaint(image, selectionMask, progress, token);
}

} // namespace KRVV::Inpainting
