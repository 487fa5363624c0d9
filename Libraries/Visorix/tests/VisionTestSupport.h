#pragma once

#include "Libraries/Visorix/Shared/Common/Progress.h"

#include <opencv2/core.hpp>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace VisionTest {

using KRVV::Common::FinishState;

inline constexpr const char* kThresholdText =
    "'equalityThresold' must be a floating point number in the range (0, 100]";

inline std::shared_ptr<KRVV::Common::IProgress> quiet() {
    return std::make_shared<KRVV::Common::NoProgress>();
}

struct Report {
    unsigned step;
    unsigned steps;
    float percent;
};

// Records every event in order; `onStart`, when set, runs inside OnStart (a cancel from
// another thread while the operation is under way).
class RecordingProgress : public KRVV::Common::IProgress {
public:
    void OnStart() override {
        ++starts;
        if (onStart)
            onStart();
    }
    void OnProgress(unsigned step, unsigned steps, float percent) override {
        reports.push_back({step, steps, percent});
    }
    void OnFinish(FinishState state) override { finishes.push_back(state); }

    std::function<void()> onStart;
    int starts = 0;
    std::vector<Report> reports;
    std::vector<FinishState> finishes;
};

// A progress that cancels the token from another thread as soon as the operation starts.
inline std::shared_ptr<RecordingProgress>
cancellingFromAnotherThread(const KRVV::Common::CancellationToken& token) {
    auto progress = std::make_shared<RecordingProgress>();
    progress->onStart = [token] { std::thread([token] { token.Cancel(); }).join(); };
    return progress;
}

template <typename F> std::string invalidArgumentText(F&& f) {
    try {
        f();
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "(nothing thrown)";
}

// A Lab-like picture of flat patches of seeded random colours on a background, with soft
// ramps between some of them, so that tolerances change which patches join.
inline cv::Mat patchwork(int width, int height, unsigned seed) {
    cv::Mat image(height, width, CV_8UC3, cv::Scalar(180, 128, 128));
    std::mt19937 random(seed);
    for (int i = 0; i < 40; ++i) {
        const int w = 2 + int(random() % unsigned(width / 3));
        const int h = 2 + int(random() % unsigned(height / 3));
        const int x = int(random() % unsigned(width - w));
        const int y = int(random() % unsigned(height - h));
        const uchar l = uchar(150 + random() % 60), a = uchar(120 + random() % 16),
                    b = uchar(120 + random() % 16);
        image(cv::Rect(x, y, w, h)).setTo(cv::Scalar(l, a, b));
    }
    // A ramp across the bottom rows: neighbours close, ends far apart.
    for (int y = height - 6; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(100 + x % 120), 128, 128);
    return image;
}

// A gray picture as a binary PGM, which visorix-tool reads like any other picture file.
inline void writePgm(const std::filesystem::path& path, const cv::Mat& gray) {
    std::ofstream file(path, std::ios::binary);
    file << "P5\n" << gray.cols << " " << gray.rows << "\n255\n";
    for (int y = 0; y < gray.rows; ++y)
        file.write(reinterpret_cast<const char*>(gray.ptr<uchar>(y)), gray.cols);
}

struct ToolRun {
    int status;
    std::string output;
};

#ifdef VISORIX_TOOL
// Runs the built visorix-tool with the arguments (quoted by the caller), stdout and stderr
// together.
inline ToolRun runTool(const std::string& arguments) {
    const std::string command = std::string("'") + VISORIX_TOOL + "' " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    const int status = pipe ? pclose(pipe) : -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}
#endif

} // namespace VisionTest
