/*
 * Fills masked pixels with straight colour ramps drawn between the pixels at the two ends of each
 * masked run. Inpaint checks its input, takes the mask's padded bounding rectangle and scores how
 * the colours change along its top row and left column to choose the first direction. It then runs
 * two passes over that rectangle, the second at right angles to the first and on its result. Both
 * passes go through InpaintLines, which treats rows and columns alike by swapping coordinates.
 */
#include "Libraries/Visorix/Shared/Inpainting/Lingo6Inpainter.h"

#include "Libraries/Visorix/Shared/Common/ImageUtilities.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace KRVV::Inpainting {

using Common::CancellationToken;
using Common::FinishState;
using Common::ImageUtilities;
using Common::IProgress;
using Common::MatElement;

namespace {

// The run of masked positions between s and e along one line; s and e are the unmasked
// neighbours, or the line's own ends when the run reaches them.
struct Span {
    int start;
    int end;
};

// Differences between neighbours, plus `interval` times those between samples that far apart.
long long LineScore(const cv::Mat& area, bool alongRows, int interval) {
    // Only the area's first row or first column is read. With the padded rectangle that line lies
    // outside the mask, unless the mask touches the picture's edge there.
    const int length = alongRows ? area.cols : area.rows;
    auto colour = [&](int k) {
        return ImageUtilities::ElementFromMat(area, alongRows ? cv::Point(k, 0) : cv::Point(0, k))
            .Value();
    };
    long long score = 0;
    cv::Scalar_<uchar> previous = colour(0);
    cv::Scalar_<uchar> anchor = previous;
    int counter = 0;
    for (int k = 0; k < length; ++k) {
        const cv::Scalar_<uchar> current = colour(k);
        score += Lingo6Inpainter::ScalarDiff(current, previous);
        previous = current;
        // With an interval of 10 this compares pixels 0 and 10, then 10 and 20. Over 21 pixels, a
        // steady rise of 2 per pixel in one channel scores 40 from the neighbours and 10 * 20
        // twice here, 440 in all, while a flicker between 0 and 2 scores just 40, so slow drift
        // outweighs noise.
        if (counter == interval) {
            score += (long long)interval * Lingo6Inpainter::ScalarDiff(current, anchor);
            anchor = current;
            counter = 0;
        }
        ++counter;
    }
    return score;
}

} // namespace

// Four 8-bit channels keep the result within 0 to 1020, the scale on which InpaintLines applies
// its thresholds of 51 and 10.
int Lingo6Inpainter::ScalarDiff(cv::Scalar_<uchar> a, cv::Scalar_<uchar> b) {
    int sum = 0;
    for (int c = 0; c < 4; ++c)
        sum += std::abs(int(a[c]) - int(b[c]));
    return sum;
}

cv::Mat Lingo6Inpainter::Inpaint(cv::Mat image, cv::Mat mask, std::shared_ptr<IProgress> progress,
                                 CancellationToken token) {
    // Comes before the checks, so a refused input still gets its OnFinish(Failed) after a start,
    // and before the exception leaves.
    progress->OnStart();
    // A mask that does not match the image would be read beside it, or fill the wrong pixels.
    if (image.empty()) {
        progress->OnFinish(FinishState::Failed);
        throw std::invalid_argument("'image' is empty.");
    }
    if (mask.type() != CV_8UC1) {
        progress->OnFinish(FinishState::Failed);
        throw std::invalid_argument("'mask' must be an 8 bit single channel image.");
    }
    if (mask.rows != image.rows || mask.cols != image.cols) {
        progress->OnFinish(FinishState::Failed);
        throw std::invalid_argument("'mask' must be the size of 'image'.");
    }
    const cv::Rect rect = GetPaddedBoundingRect(mask);
    const bool rowsFirst = HorizontalGradient(image(rect));
    if (token.Cancelled()) {
        progress->OnFinish(FinishState::Cancelled);
        return cv::Mat();
    }
    cv::Mat first = rowsFirst ? InpaintHorizontally(image, rect, mask, progress, token, false)
                              : InpaintVertically(image, rect, mask, progress, token, false);
    // The cancelled pass has already reported OnFinish, so reporting here again would finish the
    // run twice.
    if (first.empty())
        return first;
    // Takes the first pass's picture with the same mask, so spans that this pass leaves alone keep
    // their first fill.
    cv::Mat second = rowsFirst ? InpaintVertically(first, rect, mask, progress, token, true)
                               : InpaintHorizontally(first, rect, mask, progress, token, true);
    if (second.empty())
        return second;
    progress->OnFinish(FinishState::Finished);
    return second;
}

cv::Rect Lingo6Inpainter::GetPaddedBoundingRect(cv::Mat mask) {
    int minX = mask.cols - 1, minY = mask.rows - 1, maxX = 0, maxY = 0;
    for (int y = 0; y < mask.rows; ++y) {
        const uchar* row = mask.ptr<uchar>(y);
        for (int x = 0; x < mask.cols; ++x)
            if (row[x] != 0) {
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
            }
    }
    // A mask over columns 5 to 8 of 20 gives left 4 and right 10; right and bottom are exclusive,
    // so columns 4 to 9 are covered. The extra pixel on each side gives the spans unmasked ends to
    // read.
    const int left = minX >= 2 ? minX - 1 : 0;
    const int top = minY >= 2 ? minY - 1 : 0;
    const int right = std::min(maxX + 2, mask.cols);
    const int bottom = std::min(maxY + 2, mask.rows);
    return cv::Rect(cv::Point(left, top), cv::Point(right, bottom));
}

bool Lingo6Inpainter::HorizontalGradient(cv::Mat area) const {
    const double rowScore = double(LineScore(area, true, _samplingInterval));
    const double columnScore = double(LineScore(area, false, _samplingInterval));
    // Dividing by the length makes a long and a short side comparable: 300 over 30 rows (10) beats
    // 400 over 80 columns (5), so the rows go first. A tie puts the columns first.
    return columnScore / double(area.rows) > rowScore / double(area.cols);
}

cv::Mat Lingo6Inpainter::InpaintHorizontally(cv::Mat image, cv::Rect rect, cv::Mat mask,
                                             const std::shared_ptr<IProgress>& progress,
                                             const CancellationToken& token,
                                             bool secondPass) const {
    return InpaintLines(image, rect, mask, progress, token, secondPass, true);
}

cv::Mat Lingo6Inpainter::InpaintVertically(cv::Mat image, cv::Rect rect, cv::Mat mask,
                                           const std::shared_ptr<IProgress>& progress,
                                           const CancellationToken& token, bool secondPass) const {
    return InpaintLines(image, rect, mask, progress, token, secondPass, false);
}

cv::Mat Lingo6Inpainter::InpaintLines(cv::Mat image, cv::Rect rect, cv::Mat mask,
                                      const std::shared_ptr<IProgress>& progress,
                                      const CancellationToken& token, bool secondPass,
                                      bool alongRows) const {
    // The copy keeps the caller's pixels untouched; area is a view into it, so writes through area
    // land in the returned picture.
    cv::Mat working = image.clone();
    cv::Mat area = working(rect);
    const cv::Mat areaMask = mask(rect);
    const int lines = alongRows ? rect.height : rect.width;
    const int n = alongRows ? rect.width : rect.height;
    auto at = [&](int line, int k) { return alongRows ? cv::Point(k, line) : cv::Point(line, k); };
    auto masked = [&](int line, int k) {
        const cv::Point p = at(line, k);
        return areaMask.ptr<uchar>(p.y)[p.x] != 0;
    };

    // These three carry over from one line to the next, so the first span of a line is compared
    // with the last one examined on an earlier line.
    bool switchOn = false;
    bool firstSpan = true;
    cv::Scalar_<uchar> previousStart(0, 0, 0, 0);
    std::vector<Span> spans;
    spans.reserve(std::size_t(n / 2 + 1));

    for (int i = 0; i < lines; ++i) {
        if (token.Cancelled()) {
            progress->OnFinish(FinishState::Cancelled);
            return cv::Mat();
        }
        progress->OnProgress(1, 1, 100.0f * float(i) / float(lines));

        spans.clear();
        int start = 0, end = 0;
        bool inSpan = false;
        for (int k = 0; k < n; ++k) {
            if (masked(i, k)) {
                // Moves along with the run and stops one past it: masked positions 3 to 5 give
                // start 2 and end 6.
                end = k + 1;
                inSpan = true;
            } else {
                if (inSpan)
                    spans.push_back({start, end});
                start = k;
                inSpan = false;
            }
        }
        // A run that reaches the line's last position leaves end at n, outside the area, so n - 1
        // is stored instead.
        if (inSpan)
            spans.push_back({start, n - 1});

        for (const Span& span : spans) {
            const int s = span.start, e = span.end;
            cv::Scalar_<uchar> startColour = ImageUtilities::ElementFromMat(area, at(i, s)).Value();
            cv::Scalar_<uchar> endColour = ImageUtilities::ElementFromMat(area, at(i, e)).Value();
            // An end that is itself masked lies on the image's edge (the work area reaches
            // past the mask by a pixel everywhere else): it has no colour of its own to give,
            // so the other end's colour stands in. Other spans keep both their ends.
            const bool startMasked = masked(i, s);
            const bool endMasked = masked(i, e);
            if (startMasked)
                startColour = endColour;
            if (endMasked)
                endColour = startColour;

            if (secondPass) {
                // The first span is compared with itself, a difference of 0, so it cannot flip the
                // switch.
                if (firstSpan) {
                    previousStart = startColour;
                    firstSpan = false;
                }
                // Each jump flips the switch, so a second one turns the refilling off again.
                if (ScalarDiff(startColour, previousStart) >= 51)
                    switchOn = !switchOn;
                previousStart = startColour;
                // Leaves the whole line, not just this span: the spans after it are neither
                // refilled nor taken into previousStart.
                if (!switchOn || ScalarDiff(startColour, endColour) > 10)
                    break;
            }

            // Only masked pixels are written: an unmasked end keeps its own colour.
            const int first = startMasked ? s : s + 1;
            // A single unmasked pixel between two runs ends one span and starts the next; leaving
            // it unwritten lets both read the same colour.
            const int last = endMasked ? e : e - 1;
            const int w = e - s;
            for (int p = first; p <= last; ++p) {
                // From 10 at position 2 to 50 at position 6, t is 0.25, 0.5 and 0.75, which gives
                // 20, 30 and 40. In a line of one pixel s equals e, and the test avoids a division
                // by zero.
                const float t = w > 0 ? float(p - s) / float(w) : 0.0f;
                cv::Scalar_<uchar> colour;
                for (int c = 0; c < 4; ++c)
                    colour[c] =
                        uchar(std::trunc(float(int(endColour[c]) - int(startColour[c])) * t +
                                         float(startColour[c])));
                ImageUtilities::SetMatElement(area, MatElement<uchar>(at(i, p), colour));
            }
        }
    }
    return working;
}

} // namespace KRVV::Inpainting
