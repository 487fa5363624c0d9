#include "Libraries/Visorix/Shared/Recognition/TextBlock.h"

#include "Libraries/Visorix/Shared/Common/ImageUtilities.h"

#include <climits>
#include <stdexcept>

namespace KRVV::Recognition {

class TextBlockImpl {
public:
    explicit TextBlockImpl(cv::Mat mask) : _mask(std::move(mask)) {}

    const cv::Mat& Mask() const { return _mask; }

    cv::Rect BoundingBox() {
        if (!_boxKnown) {
            _box = CalculateBoundingBox();
            _boxKnown = true;
        }
        return _box;
    }

private:
    cv::Rect CalculateBoundingBox() const {
        if (_mask.empty() || _mask.rows <= 0 || _mask.cols <= 0)
            return {};
        int minX = INT_MAX, minY = INT_MAX, maxX = 0, maxY = 0;
        bool any = false;
        for (int y = 0; y < _mask.rows; ++y) {
            const uchar* row = _mask.ptr<uchar>(y);
            for (int x = 0; x < _mask.cols; ++x) {
                if (row[x] == 0)
                    continue;
                any = true;
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        }
        if (!any)
            return {};
        return {minX, minY, maxX - minX + 1, maxY - minY + 1};
    }

    bool _boxKnown = false;
    cv::Rect _box;
    cv::Mat _mask;
};

cv::Size TextBlock::CommonSourceSize(const std::list<cv::Size>& sizes) {
    if (sizes.empty())
        return {};
    for (const cv::Size& size : sizes)
        if (size != sizes.front())
            throw std::invalid_argument("All elements in 'masks' must be the same size.");
    return sizes.front();
}

TextBlock::TextBlock(cv::Mat mask) : _impl(std::make_unique<TextBlockImpl>(std::move(mask))) {}

TextBlock::TextBlock(const TextBlock& other)
    : _impl(std::make_unique<TextBlockImpl>(*other._impl)) {}

TextBlock& TextBlock::operator=(const TextBlock& other) {
    if (this != &other)
        *_impl = *other._impl;
    return *this;
}

TextBlock::~TextBlock() = default;

cv::Mat TextBlock::Mask() const {
    return _impl->Mask();
}

cv::Rect TextBlock::BoundingBox() const {
    return _impl->BoundingBox();
}

bool TextBlock::operator==(const TextBlock& other) const {
    return Common::ImageUtilities::MatsEqual(_impl->Mask(), other._impl->Mask());
}

} // namespace KRVV::Recognition
