/*
 * Holds a text block as box-sized pixels and expands them into a source-sized mask on demand.
 * TextBlock passes its calls to a private TextBlockImpl; copying a block makes a new one whose
 * matrices still share pixels with the first. Equality compares the boxes before it asks for the
 * masks.
 */
#include "Libraries/Visorix/Shared/Recognition/TextBlock.h"

#include "Libraries/Visorix/Shared/Common/ImageUtilities.h"

#include <stdexcept>

namespace KRVV::Recognition {

class TextBlockImpl {
public:
    TextBlockImpl(cv::Size sourceSize, cv::Rect box, cv::Mat pixels)
        : _sourceSize(sourceSize), _box(box), _pixels(std::move(pixels)) {}

    // Made once for the block and all its copies, which then share its pixels.
    const cv::Mat& Mask() {
        cv::Mat& mask = *_mask;
        // With no source area the mask stays empty; with a source but an empty box it is made all
        // zero.
        if (mask.empty() && _sourceSize.area() > 0) {
            mask = cv::Mat::zeros(_sourceSize.height, _sourceSize.width, CV_8UC1);
            if (_box.area() > 0)
                _pixels.copyTo(mask(_box));
        }
        return mask;
    }

    cv::Rect BoundingBox() const { return _box; }

private:
    cv::Size _sourceSize;
    cv::Rect _box;
    cv::Mat _pixels;
    // Held by pointer so that copies taken before the mask exists also see it once one of them
    // makes it; a plain matrix member would be filled in one copy only.
    std::shared_ptr<cv::Mat> _mask = std::make_shared<cv::Mat>();
};

cv::Size TextBlock::CommonSourceSize(const std::list<cv::Size>& sizes) {
    if (sizes.empty())
        return {};
    for (const cv::Size& size : sizes)
        if (size != sizes.front())
            throw std::invalid_argument("All elements in 'masks' must be the same size.");
    return sizes.front();
}

TextBlock::TextBlock(cv::Size sourceSize, cv::Rect box, cv::Mat pixels)
    : _impl(std::make_unique<TextBlockImpl>(sourceSize, box, std::move(pixels))) {}

TextBlock::TextBlock(const TextBlock& other)
    : _impl(std::make_unique<TextBlockImpl>(*other._impl)) {}

TextBlock& TextBlock::operator=(const TextBlock& other) {
    if (this != &other)
        *_impl = *other._impl;
    return *this;
}

// Defined here, where TextBlockImpl is complete, because unique_ptr needs the full type to delete
// it.
TextBlock::~TextBlock() = default;

cv::Mat TextBlock::Mask() const {
    return _impl->Mask();
}

cv::Rect TextBlock::BoundingBox() const {
    return _impl->BoundingBox();
}

bool TextBlock::operator==(const TextBlock& other) const {
    // Different boxes are different pixels; only blocks with one box need their masks.
    if (_impl->BoundingBox() != other._impl->BoundingBox())
        return false;
    return Common::ImageUtilities::MatsEqual(_impl->Mask(), other._impl->Mask());
}

} // namespace KRVV::Recognition
