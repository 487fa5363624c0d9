/*
 * Keeps the frames in a vector, in the order they were added.
 */
#pragma once

#include "Libraries/KRVScrollingCapture/Shared/IImageProvider.h"

#include <vector>

namespace ScrollingCapture {

// The in-memory frame store.
class BasicImageProvider : public IImageProvider {
public:
    std::size_t Count() override { return m_images.size(); }
    bool IsEmpty() override { return m_images.empty(); }
    // Throws std::out_of_range for an index at or past the end.
    std::shared_ptr<cv::Mat> GetImageAt(std::size_t index) override { return m_images.at(index); }
    // The index must already exist. Copying a cv::Mat shares its pixels, so the caller's image and
    // the stored one use the same buffer; a pointer handed out earlier still refers to the
    // replaced frame.
    void SetImageAt(std::size_t index, cv::Mat& image) override {
        m_images[index] = std::make_shared<cv::Mat>(image);
    }
    void Clear() override { m_images.clear(); }
    void Add(cv::Mat& image) override { m_images.push_back(std::make_shared<cv::Mat>(image)); }
    std::shared_ptr<cv::Mat> GetLastImage() override { return m_images.back(); }

private:
    std::vector<std::shared_ptr<cv::Mat>> m_images;
};

} // namespace ScrollingCapture
