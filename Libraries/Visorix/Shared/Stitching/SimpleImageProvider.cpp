/*
 * Forwards the frame store operations to a vector of matrix headers; an index past the end raises
 * std::out_of_range from `at`.
 */
#include "Libraries/Visorix/Shared/Stitching/SimpleImageProvider.h"

#include <stdexcept>

namespace KRVV::Stitching {

std::uint64_t SimpleImageProvider::Count() {
    return _frames.size();
}

bool SimpleImageProvider::Empty() {
    return _frames.empty();
}

cv::Mat SimpleImageProvider::At(std::uint64_t index) {
    return _frames.at(index);
}

void SimpleImageProvider::Clear() {
    _frames.clear();
}

void SimpleImageProvider::Add(const cv::Mat& frame) {
    _frames.push_back(frame);
}

cv::Mat SimpleImageProvider::Back() {
    // vector::back on an empty vector is undefined behaviour, so an empty store is refused before
    // reaching it.
    if (_frames.empty())
        throw std::out_of_range("the frame store is empty");
    return _frames.back();
}

void SimpleImageProvider::Set(std::uint64_t index, const cv::Mat& frame) {
    _frames.at(index) = frame;
}

} // namespace KRVV::Stitching
