/*
 * Finds likely text rectangles in a colour picture from closely spaced edges and gives each a text
 * colour. Process runs nine stages in order, passing the sharpened picture, the rectangles and
 * their colours along in locals, and puts the resulting blocks in a SuiManager. The kernel sizes
 * and size limits are members set from the detail level in the first stage, so finding and pruning
 * depend on it having run. Blocks start with a colour of their own; a clustering over all blocks
 * then gives each an index into a small palette, which GetColor looks up.
 */
#include "Libraries/Visorix/Shared/Recognition/TextBlockDetector.h"

#include "Libraries/Visorix/Shared/Common/Assertion.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace KRVV::Recognition {
namespace {

// Goes through a one-pixel image because cvtColor works on matrices. Channels are rounded and
// clamped first, so 127.6 becomes 128 and 260 becomes 255, and the result follows OpenCV's 8-bit
// ranges, where hue runs from 0 to 179.
cv::Scalar ConvertScalar(const cv::Scalar& colour, int code) {
    cv::Mat pixel(1, 1, CV_8UC3);
    for (int c = 0; c < 3; ++c)
        pixel.at<cv::Vec3b>(0, 0)[c] = cv::saturate_cast<uchar>(std::lround(colour[c]));
    cv::Mat converted;
    cv::cvtColor(pixel, converted, code);
    const cv::Vec3b v = converted.at<cv::Vec3b>(0, 0);
    return cv::Scalar(v[0], v[1], v[2], 0);
}

} // namespace

double HsvDistance(const cv::Scalar& a, const cv::Scalar& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

void SuiManager::Reset() {
    _dominantColors.clear();
    _textBlocks.clear();
    _backgroundColor = cv::Scalar(0, 0, 0, 0);
}

cv::Scalar SuiManager::GetColor(const SuiTextBlocks& block) const {
    // An index inside the palette wins over the block's own colour, so one block can answer with
    // its own colour before clustering and with a palette colour after it.
    if (block.colorIndex >= 0 && std::size_t(block.colorIndex) < _dominantColors.size())
        return _dominantColors[std::size_t(block.colorIndex)];
    KRVV_ASSERT(block.colorIndex == SuiTextBlocks::CustomColor,
                "tb.colorIndex == SuiTextBlocks::CustomColor");
    return block.color;
}

void SuiManager::FindDominantColors(short count, const cv::Mat& image) {
    _dominantColors.clear();
    for (const auto& cluster : FindDominantColorsWithKMeans(count, image))
        _dominantColors.push_back(cluster.color);
}

void SuiMorphologyBasedTextBlockDetector::DetailLevelToTechnicalSettings(int level) {
    // Levels outside 1 to 10 are pulled to the nearest end. Level 5 gives a 6 by 6 gradient
    // kernel, a 21 by 1 closing kernel and limits of 18 wide and 10 high; level 1 has its own
    // width limit of 8 where the formula would give 10.
    level = std::clamp(level, 1, 10);
    _gradientKernelSize = cv::Size(level + 1, level + 1);
    _closingKernelSize = cv::Size(4 * level + 1, 1);
    _minimumWidth = level == 1 ? 8 : 2 * level + 8;
    _minimumHeight = level + 5;
}

cv::Mat SuiMorphologyBasedTextBlockDetector::Unsharp(const cv::Mat& image) const {
    cv::Mat blurred;
    cv::GaussianBlur(image, blurred, cv::Size(0, 0), _unsharpSigma, _unsharpSigma);
    cv::Mat difference;
    cv::absdiff(image, blurred, difference);
    const cv::Mat lowContrast = difference < _unsharpThreshold;
    cv::Mat sharpened;
    // This is the image plus the amount times its difference from the blur: with an amount of 1, a
    // value of 120 over a blur of 100 becomes 140. Where the difference is under the threshold the
    // original value is put back, so sharpening does not raise faint noise in flat areas.
    cv::addWeighted(image, 1.0 + _unsharpAmount, blurred, -_unsharpAmount, 0, sharpened);
    image.copyTo(sharpened, lowContrast);
    return sharpened;
}

std::vector<cv::Rect>
SuiMorphologyBasedTextBlockDetector::FindInterestingRects(const cv::Mat& sharpened) const {
    cv::Mat grey, gradient, bw, connected;
    cv::cvtColor(sharpened, grey, cv::COLOR_BGR2GRAY);
    cv::morphologyEx(grey, gradient, cv::MORPH_GRADIENT,
                     cv::getStructuringElement(cv::MORPH_ELLIPSE, _gradientKernelSize));
    cv::threshold(gradient, bw, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    // The kernel is one row high, so closing bridges gaps between letters along a line but does
    // not itself bridge the gap between one line and the next.
    cv::morphologyEx(bw, connected, cv::MORPH_CLOSE,
                     cv::getStructuringElement(cv::MORPH_RECT, _closingKernelSize));
    cv::Mat mask = cv::Mat::zeros(bw.size(), CV_8UC1);
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(connected, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE);
    std::vector<cv::Rect> result;
    if (contours.empty())
        return result;
    // The first hierarchy entry is the next contour on the same level, negative at the end. With
    // RETR_CCOMP this walks the outer outlines and passes over the holes, which are their
    // children.
    for (int index = 0; index >= 0; index = hierarchy[std::size_t(index)][0]) {
        const cv::Rect rect = cv::boundingRect(contours[std::size_t(index)]);
        cv::Mat inside = mask(rect);
        // This view shares the mask's pixels, so clearing it wipes what earlier contours drew
        // there and keeps them out of this one's count. An outline filling 180 pixels of a 30 by
        // 10 box has a ratio of 0.6.
        inside.setTo(0);
        cv::drawContours(mask, contours, index, cv::Scalar(255), -1, cv::LINE_8);
        const double ratio =
            double(cv::countNonZero(mask(rect))) / double(rect.width * rect.height);
        if (ratio > _minimumFillRatio)
            result.push_back(rect);
    }
    return result;
}

std::vector<cv::Rect>
SuiMorphologyBasedTextBlockDetector::PruneSmallRects(const std::vector<cv::Rect>& rects) const {
    std::vector<cv::Rect> kept;
    for (const auto& r : rects)
        if (r.height > _minimumHeight && r.width > _minimumWidth)
            kept.push_back(r);
    return kept;
}

std::vector<cv::Rect>
SuiMorphologyBasedTextBlockDetector::PruneOutsideRects(const std::vector<cv::Rect>& rects) const {
    std::vector<cv::Rect> kept;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        bool enclosesAnother = false;
        for (std::size_t j = 0; j < rects.size() && !enclosesAnother; ++j)
            enclosesAnother = j != i && (rects[i] & rects[j]) == rects[j];
        if (!enclosesAnother)
            kept.push_back(rects[i]);
    }
    return kept;
}

// Averages one-pixel strips beside the rectangle, leaving out sides with no room. It returns false
// with a zero colour when no strip fits, as when the rectangle covers the whole picture.
bool SuiMorphologyBasedTextBlockDetector::FindOutsideColor(const cv::Mat& image, cv::Rect rect,
                                                           cv::Scalar& out) {
    const int x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    std::vector<cv::Rect> strips;
    if (y > 0)
        strips.emplace_back(x, y - 1, w, 1);
    // The row directly under the rectangle is skipped, as the tolerances expect.
    if (y + h < image.rows - 1)
        strips.emplace_back(x, y + h + 1, w, 1);
    if (x > 0)
        strips.emplace_back(x - 1, y, 1, h);
    if (x + w < image.cols - 1)
        strips.emplace_back(x + w, y, 1, h);
    if (strips.empty()) {
        out = cv::Scalar(0, 0, 0, 0);
        return false;
    }
    cv::Scalar sum(0, 0, 0, 0);
    double count = 0;
    // Each strip gets this same weight, so the result is the plain mean of the strip means: a
    // strip 100 pixels long counts no more than one 10 pixels long.
    const double weight = double(w) * double(h);
    for (const auto& strip : strips) {
        sum += cv::mean(image(strip)) * weight;
        count += weight;
    }
    out = sum / count;
    return true;
}

std::vector<std::pair<cv::Rect, cv::Scalar>>
SuiMorphologyBasedTextBlockDetector::FindRectColors(const cv::Mat& image,
                                                    const std::vector<cv::Rect>& rects) const {
    std::vector<std::pair<cv::Rect, cv::Scalar>> pairs;
    for (const auto& rect : rects) {
        const auto clusters = FindDominantColorsWithKMeans(_dominantColorCount, image(rect));
        // With fewer than three clusters the last one is repeated: given two, at(2) is the same as
        // at(1).
        const auto at = [&](std::size_t i) { return clusters[std::min(i, clusters.size() - 1)]; };
        const cv::Scalar a = ConvertScalar(at(0).color, cv::COLOR_BGR2HSV);
        const cv::Scalar b = ConvertScalar(at(1).color, cv::COLOR_BGR2HSV);
        const cv::Scalar c = ConvertScalar(at(2).color, cv::COLOR_BGR2HSV);
        // The first candidate for the text colour is the second cluster. If it is too like the
        // first while the third is clearly different, the third takes its place.
        cv::Scalar f = b;
        if (HsvDistance(a, b) < 40 && HsvDistance(a, c) > 40)
            f = c;
        // When the second and third clusters are nearly equal in size, such as 105 to 100, and the
        // candidate is nearer to the first than to the third, the third is taken. If f is already
        // c, its distance to c is 0 and nothing changes.
        if (double(at(1).count) / double(at(2).count) < 1.1 &&
            HsvDistance(f, c) > HsvDistance(a, f))
            f = c;
        cv::Scalar colour = f;
        cv::Scalar outside;
        if (FindOutsideColor(image, rect, outside)) {
            const cv::Scalar o = ConvertScalar(outside, cv::COLOR_BGR2HSV);
            // The colour that stands out more from the surroundings wins: with distances of 30 for
            // f and 90 for a, a is taken. A tie also goes to a.
            colour = HsvDistance(f, o) > HsvDistance(a, o) ? f : a;
        }
        pairs.emplace_back(rect, ConvertScalar(colour, cv::COLOR_HSV2BGR));
    }
    return pairs;
}

void SuiMorphologyBasedTextBlockDetector::FindDominantColorsForManager(SuiManager& manager) const {
    int total = 0;
    for (auto b = manager.CBegin(); b != manager.CEnd(); ++b)
        for (const auto& r : b->rects)
            total += r.width * r.height;
    if (total == 0)
        return;
    // There is one row per pixel of rectangle area, and the rows of a block all hold its colour,
    // so clustering weighs blocks by area: a 20 by 10 block contributes 200 equal rows.
    cv::Mat samples(total, 3, CV_32F);
    int offset = 0;
    for (auto b = manager.CBegin(); b != manager.CEnd(); ++b) {
        int area = 0;
        for (const auto& r : b->rects)
            area += r.width * r.height;
        const cv::Scalar colour = manager.GetColor(*b);
        for (int c = 0; c < 3; ++c)
            samples(cv::Rect(c, offset, 1, area))
                .setTo(float(cv::saturate_cast<uchar>(std::lround(colour[c]))));
        offset += area;
    }
    cv::Mat labels, centres;
    cv::kmeans(samples, _paletteColorCount, labels,
               cv::TermCriteria(cv::TermCriteria::COUNT, 10, 1.0), 3, cv::KMEANS_PP_CENTERS,
               centres);
    if (!manager.HasColors()) {
        std::vector<cv::Scalar> palette;
        for (int i = 0; i < centres.rows; ++i)
            palette.emplace_back(centres.at<float>(i, 0), centres.at<float>(i, 1),
                                 centres.at<float>(i, 2), 0);
        manager.SetColors(palette);
    }
    // Each cluster keeps its own palette index: index 0 is a palette colour of its own.
    offset = 0;
    for (auto b = manager.Begin(); b != manager.End(); ++b) {
        int area = 0;
        for (const auto& r : b->rects)
            area += r.width * r.height;
        // Equal rows get the same label, so a block's first row speaks for all of it. The offsets
        // line up with the samples because both passes visit the blocks in the same order and add
        // the same areas.
        b->colorIndex = labels.at<int>(offset, 0);
        offset += area;
    }
}

std::vector<ColorCluster>
SuiMorphologyBasedTextBlockDetector::FindDominantColors(const cv::Mat& image) const {
    return FindDominantColorsWithKMeans(_dominantColorCount, image);
}

cv::Scalar SuiMorphologyBasedTextBlockDetector::FindBackgroundColor(const cv::Mat& image) const {
    return FindDominantColors(image).front().color;
}

void SuiMorphologyBasedTextBlockDetector::Process(
    const cv::Mat& image, SuiManager& manager, int detailLevel,
    const std::shared_ptr<Common::IProgress>& progress, const Common::CancellationToken& token) {
    using Common::FinishState;
    progress->OnStart();
    // This check comes before the emptiness test, so a default-constructed matrix, which has one
    // channel, ends in the exception. It also comes before the clearing, so a refused picture
    // leaves the manager's earlier blocks alone.
    if (image.channels() < 3 || image.channels() > 4) {
        progress->OnFinish(FinishState::Failed);
        throw std::invalid_argument("Input Matrix needs 3 or 4 channels");
    }
    manager.ClearSUIBlocks();
    if (image.empty()) {
        // An ending the caller hears of, so its progress window closes.
        progress->OnFinish(FinishState::Failed);
        return;
    }
    cv::Mat sharpened;
    std::vector<cv::Rect> rects;
    std::vector<std::pair<cv::Rect, cv::Scalar>> pairs;
    for (unsigned stage = 1; stage <= 9; ++stage) {
        // The token is read between stages, so a running stage completes first. Blocks are added
        // in stage 7; a run cancelled after that leaves them in the manager, and one cancelled
        // before stage 8 leaves them without a palette index.
        if (token.Cancelled()) {
            progress->OnFinish(FinishState::Cancelled);
            return;
        }
        progress->OnProgress(stage, 10, float(stage) / 10.0f * 100.0f);
        switch (stage) {
        case 1:
            DetailLevelToTechnicalSettings(detailLevel);
            break;
        case 2:
            sharpened = Unsharp(image);
            break;
        case 3:
            rects = FindInterestingRects(sharpened);
            break;
        case 4:
            rects = PruneSmallRects(rects);
            break;
        case 5:
            rects = PruneOutsideRects(rects);
            break;
        case 6:
            // Colours are taken from the original picture, because sharpening shifts pixel values
            // around edges.
            pairs = FindRectColors(image, rects);
            break;
        case 7:
            for (const auto& [rect, colour] : pairs)
                manager.Add(SuiTextBlocks{{rect}, SuiTextBlocks::CustomColor, colour});
            break;
        case 8:
            FindDominantColorsForManager(manager);
            break;
        case 9:
            manager.SetBackgroundColor(FindBackgroundColor(image));
            break;
        }
    }
    // The loop reads the token only before a stage, so this catches a cancellation that arrives
    // during the last one.
    if (token.Cancelled()) {
        progress->OnFinish(FinishState::Cancelled);
        return;
    }
    progress->OnProgress(10, 10, 100.0f);
    progress->OnFinish(FinishState::Finished);
}

} // namespace KRVV::Recognition
