#pragma once

#include "Libraries/Visorix/Shared/Common/ImageComponent.h"

#include <opencv2/core.hpp>

#include <list>
#include <memory>

namespace KRVV::Recognition {

class TextBlockImpl;

// One block of text: the pixels of a group of components as a mask of the source image's
// size (255 inside), and the mask's bounding box. Copies share the mask's pixels. A block has
// no move of its own: moving copies, so a block is never left empty while a list of blocks is
// rearranged under a predicate that reads the same list.
//
// A detection makes hundreds of short-lived blocks that are only compared by box, so a block
// keeps its pixels in a matrix the size of its box and its box from the pixels it was made of;
// the source-size mask is made the first time it is asked for.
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
    // `pixels` covers `box` of a source of `sourceSize`; no source size: no mask at all.
    TextBlock(cv::Size sourceSize, cv::Rect box, cv::Mat pixels);

    std::unique_ptr<TextBlockImpl> _impl;
};

template <typename T>
TextBlock::TextBlock(const std::list<Common::ImageComponent<T>>& components)
    : TextBlock([&] {
          std::list<cv::Size> sizes;
          for (const auto& component : components)
              sizes.push_back(component.SourceImageSize());
          const cv::Size size = CommonSourceSize(sizes);
          cv::Rect box;
          for (const auto& component : components)
              if (component.ElementCount() > 0)
                  box = box.area() > 0 ? (box | component.BoundingBox()) : component.BoundingBox();
          cv::Mat pixels = cv::Mat::zeros(box.height, box.width, CV_8UC1);
          for (const auto& component : components)
              for (const auto& element : component) {
                  const cv::Point p = element.Position() - box.tl();
                  pixels.at<uchar>(p.y, p.x) = 255;
              }
          return TextBlock(components.empty() ? cv::Size() : size, box, pixels);
      }()) {}

} // namespace KRVV::Recognition
