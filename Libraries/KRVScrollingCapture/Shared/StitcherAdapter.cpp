#include "Libraries/KRVScrollingCapture/Shared/StitcherAdapter.h"

#include "Libraries/KRVScrollingCapture/Shared/BasicImageProvider.h"
#include "Libraries/KRVScrollingCapture/Shared/StitcherFactory.h"

using namespace ScrollingCapture;

std::atomic<long> StitcherAdapter::s_liveFrames{0};

StitcherAdapter::StitcherAdapter() : StitcherAdapter(Both, false, 1) {}

StitcherAdapter::StitcherAdapter(ScrollOrientation orientation, bool expectConsistent, int threads,
                                 std::shared_ptr<IImageProvider> store)
    : m_store(store ? std::move(store) : std::make_shared<BasicImageProvider>()),
      m_stitcher(StitcherFactory::CreateStitcherWithBasicBorderDetection(
          orientation, expectConsistent, static_cast<unsigned int>(threads), 0, 2)) {}

StitcherAdapter::~StitcherAdapter() {
    Clear();
}

void StitcherAdapter::Clear() {
    m_store->Clear();
    s_liveFrames -= m_frames;
    m_frames = 0;
}

void StitcherAdapter::Add(cv::Mat& image) {
    m_store->Add(image);
    if (m_frames == 0)
        m_firstSize = image.size();
    ++m_frames;
    ++s_liveFrames;
}

bool StitcherAdapter::Accepts(const cv::Mat& frame) {
    if (frame.empty() || frame.type() != CV_8UC4)
        return false;
    // The first kept frame's size is what every later one must have (read from the store it
    // could come back from a file, or be cropped by border detection).
    return m_frames == 0 || frame.size() == m_firstSize;
}

bool StitcherAdapter::stitchImages() {
    return m_stitcher->Stitch(*this, m_result, m_listener, 0, 100, true);
}
