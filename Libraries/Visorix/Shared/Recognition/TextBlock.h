#pragma once

#include "Libraries/Visorix/Shared/Common/ImageComponent.h"

#include <opencv2/core.hpp>

#include <list>
#include <memory>

namespace KRVV::Recognition {

class TextBlockImpl;

// One block of text: the pixels of a group of components as a mask of the source image's
// size (255 inside), and the mask's bounding box, found on first request and kept. Copies
// share the mask's pixels. A block has no move of its own: moving copies, so a block is never
// left empty while a list of blocks is rearranged under a predicate that reads the same list.
class TextBlock {
public:
    // The OR of the components' masks; no components give an empty mask. Components of
    // images of different sizes are refused.
    template <typename T>
    explicit TextBlock(const std::list<Common::ImageComponent<T>>& components);
    TextBlock(const TextBlock& other);
    TextBlock& operator=(const TextBlock& other);
    ~TextBlock();

    cv::Mat Mask() const;
    // The tightest rectangle holding every nonzero mask pixel; (0, 0, 0, 0) when there is none.
    cv::Rect BoundingBox() const;

    // Equal masks: both empty, or one size and the same value everywhere.
    bool operator==(const TextBlock& other) const;

private:
    static cv::Size CommonSourceSize(const std::list<cv::Size>& sizes);
    explicit TextBlock(cv::Mat mask);

    std::unique_ptr<TextBlockImpl> _impl;
};

template <typename T>
TextBlock::TextBlock(const std::list<Common::ImageComponent<T>>& components)
    : TextBlock([&] {
          // One mask written directly: the same OR as combining one mask per component, the
          // same refusal of differing sizes, without a full-size matrix per letter.
          std::list<cv::Size> sizes;
          for (const auto& component : components)
              sizes.push_back(component.SourceImageSize());
          const cv::Size size = CommonSourceSize(sizes);
          if (components.empty())
              return cv::Mat();
          cv::Mat mask = cv::Mat::zeros(size.height, size.width, CV_8UC1);
          for (const auto& component : components)
              for (const auto& element : component) {
                  const cv::Point p = element.Position();
                  mask.at<uchar>(p.y, p.x) = 255;
              }
          return mask;
      }()) {}

} // namespace KRVV::Recognition
