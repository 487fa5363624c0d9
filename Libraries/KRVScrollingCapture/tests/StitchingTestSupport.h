#pragma once

#include "Libraries/KRVScrollingCapture/Shared/IStitcherListener.h"
#include "Libraries/KRVScrollingCapture/Shared/ITranslationDetector.h"
#include "Libraries/KRVScrollingCapture/Shared/Messages.h"

#include <opencv2/core.hpp>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace StitchingTest {

// Opaque random colours from a generator of its own.
inline cv::Mat randomTexture(int rows, int cols, std::uint64_t seed) {
    cv::Mat texture(rows, cols, CV_8UC4);
    cv::RNG rng(seed);
    rng.fill(texture, cv::RNG::UNIFORM, 0, 256);
    std::vector<cv::Mat> channels;
    cv::split(texture, channels);
    channels[3].setTo(255);
    cv::merge(channels, texture);
    return texture;
}

inline bool same(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// A page as a capture meets it: a fixed header, footer and side panel around content that
// scrolls. The page is 600 x 3000 with a 40-row header, a 20-row footer and a 15-column panel
// on the right; frames show `frameRows` rows of it.
struct Page {
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 3000;
    static constexpr int kHeader = 40;
    static constexpr int kFooter = 20;
    static constexpr int kPanel = 15;

    cv::Mat image = randomTexture(kHeight, kWidth, 78);

    int viewport(int frameRows) const { return frameRows - kHeader - kFooter; }
    cv::Rect contentBox() const {
        return cv::Rect(0, kHeader, kWidth - kPanel, kHeight - kHeader - kFooter);
    }

    // The frame whose scrolling part starts `offset` rows into the content.
    cv::Mat frame(int frameRows, int offset) const {
        cv::Mat shown(frameRows, kWidth, CV_8UC4);
        const int view = viewport(frameRows);
        image(cv::Rect(0, 0, kWidth, kHeader)).copyTo(shown(cv::Rect(0, 0, kWidth, kHeader)));
        image(cv::Rect(0, kHeader + offset, kWidth - kPanel, view))
            .copyTo(shown(cv::Rect(0, kHeader, kWidth - kPanel, view)));
        image(cv::Rect(kWidth - kPanel, kHeader, kPanel, view))
            .copyTo(shown(cv::Rect(kWidth - kPanel, kHeader, kPanel, view)));
        image(cv::Rect(0, kHeight - kFooter, kWidth, kFooter))
            .copyTo(shown(cv::Rect(0, frameRows - kFooter, kWidth, kFooter)));
        return shown;
    }

    // 200-row frames scrolled by 120, the last one reaching the end of the content.
    std::vector<cv::Mat> frames(int frameRows = 200, int step = 120) const {
        std::vector<cv::Mat> all;
        const int last = kHeight - kHeader - kFooter - viewport(frameRows);
        int offset = 0;
        for (; offset < last; offset += step)
            all.push_back(frame(frameRows, offset));
        all.push_back(frame(frameRows, last));
        return all;
    }
};

// Records every line of the framework with its stream.
class MessageCapture {
public:
    MessageCapture() {
        m_previous = ScrollingCapture::Messages::setSink(
            [this](ScrollingCapture::MessageStream stream, const std::string& line) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_lines.emplace_back(stream, line);
            });
    }
    ~MessageCapture() { ScrollingCapture::Messages::setSink(m_previous); }

    std::vector<std::pair<ScrollingCapture::MessageStream, std::string>> lines() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    std::vector<std::string> errors() const { return of(ScrollingCapture::MessageStream::Error); }
    std::vector<std::string> outputs() const { return of(ScrollingCapture::MessageStream::Output); }

private:
    std::vector<std::string> of(ScrollingCapture::MessageStream stream) const {
        std::vector<std::string> texts;
        for (const auto& [s, line] : lines())
            if (s == stream)
                texts.push_back(line);
        return texts;
    }

    mutable std::mutex m_mutex;
    std::vector<std::pair<ScrollingCapture::MessageStream, std::string>> m_lines;
    ScrollingCapture::Messages::Sink m_previous;
};

// A listener that records what it is told and stops when asked to at a given progress call.
class RecordingListener : public ScrollingCapture::IStitcherListener {
public:
    std::vector<int> progress;
    std::vector<std::pair<StitcherErrorCodes, bool>> errors;
    std::vector<bool> completions;
    int stopAtProgressCall = -1; // 0-based index of the progress call after which to stop
    bool errorReply = false;

    bool ProgressCallback(int percent) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        progress.push_back(percent);
        return true;
    }
    bool ContinueStitching() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return stopAtProgressCall < 0 || static_cast<int>(progress.size()) <= stopAtProgressCall;
    }
    void StitchingComplete(bool success) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        completions.push_back(success);
    }
    bool StitchingError(StitcherErrorCodes code, bool flag) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        errors.emplace_back(code, flag);
        return errorReply;
    }

private:
    std::mutex m_mutex;
};

// A detector that answers fixed translations, for the stitcher's own arithmetic.
class FixedDetector : public ScrollingCapture::ITranslationDetector {
public:
    explicit FixedDetector(std::vector<ScrollingCapture::Translation> translations)
        : m_translations(std::move(translations)) {}

    ScrollingCapture::Translation DetectTranslation(const cv::Mat&, const cv::Mat&) override {
        return {};
    }
    std::vector<ScrollingCapture::Translation>
    DetectTranslation(ScrollingCapture::IImageProvider&, ScrollingCapture::IStitcherListener*, int,
                      int) override {
        return m_translations;
    }
    ScrollingCapture::Translation
    DetectTranslationWithAlternative(const cv::Mat&, const cv::Mat&,
                                     ScrollingCapture::Translation&) override {
        return {};
    }

private:
    std::vector<ScrollingCapture::Translation> m_translations;
};

} // namespace StitchingTest
