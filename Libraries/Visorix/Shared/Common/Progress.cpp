/*
 * Carries progress events from long-running work to a listener, rescaling them on the way. A pixel
 * loop calls PixelProcessed, which turns counts into percentages for its parent sink. If that
 * parent is a NestedProgress, it squeezes them into one stage of a larger range and passes them
 * on; a CustomProgress hands them to callables. Parents are called directly, so the listener's
 * code runs inside the worker's own call.
 */
#include "Libraries/Visorix/Shared/Common/Progress.h"

#include "Libraries/Visorix/Shared/Common/Assertion.h"

#include <cstdio>
#include <cstdlib>
#include <numeric>

namespace KRVV::Common {

void AssertionFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: Assertion failed: %s\n", file, line, condition);
    std::abort();
}

// Sinks that keep no step of their own ignore changes and report step 1; NestedProgress overrides
// all three methods.
void IProgress::CurrentStep(unsigned) {}

unsigned IProgress::CurrentStep() const {
    return 1;
}

void IProgress::IncrementStep() {}

CustomProgress::CustomProgress()
    : _onStart([] {}), _onProgress([](unsigned, unsigned, float) {}),
      _onFinish([](FinishState) {}) {}

void CustomProgress::SetOnStart(StartFunction onStart) {
    // An empty function is swapped for one that does nothing, because OnStart calls the member
    // without a check and an empty std::function throws when called.
    _onStart = onStart ? std::move(onStart) : StartFunction([] {});
}

void CustomProgress::SetOnProgress(ProgressFunction onProgress) {
    _onProgress =
        onProgress ? std::move(onProgress) : ProgressFunction([](unsigned, unsigned, float) {});
}

void CustomProgress::SetOnFinish(FinishFunction onFinish) {
    _onFinish = onFinish ? std::move(onFinish) : FinishFunction([](FinishState) {});
}

void CustomProgress::OnStart() {
    _onStart();
}

void CustomProgress::OnProgress(unsigned step, unsigned steps, float percent) {
    _onProgress(step, steps, percent);
}

void CustomProgress::OnFinish(FinishState state) {
    _onFinish(state);
}

NestedProgress::NestedProgress(std::shared_ptr<IProgress> parent, unsigned reportStep,
                               unsigned reportTotalSteps, std::vector<unsigned> weights)
    : _parent(std::move(parent)), _reportStep(reportStep), _reportTotalSteps(reportTotalSteps),
      stepWeights(std::move(weights)) {
    // The checks read the member, since the parameter has been moved from. No weights means equal
    // stages, so there is nothing to check.
    if (!stepWeights.empty()) {
        KRVV_ASSERT(stepWeights.size() == _reportTotalSteps,
                    "stepWeights.size() == _reportTotalSteps");
        KRVV_ASSERT(std::accumulate(stepWeights.begin(), stepWeights.end(), 0) == 100,
                    "std::accumulate( stepWeights.begin(), stepWeights.end(), 0 ) == 100");
    }
}

void NestedProgress::OnProgress(unsigned step, unsigned, float percent) {
    if (!stepWeights.empty()) {
        // Stages are numbered from 1; a stage past the weights is a caller's mistake and
        // reads as the last one rather than past the list.
        const unsigned stage = std::min<unsigned>(std::max(step, 1u), stepWeights.size());
        // With weights 20, 30 and 50, step 2 at 50 percent has fraction 0.3 and offset 20, so the
        // parent hears 50 * 0.3 + 20 = 35.
        _stepFraction = float(stepWeights[stage - 1]) / 100.0f;
        unsigned offset = 0;
        for (unsigned i = 0; i + 1 < stage; ++i)
            offset += stepWeights[i];
        _stepOffset = float(offset);
    } else {
        // With four equal stages, step 3 at 50 percent gives 50 * 0.25 + 50 = 62.5.
        _stepFraction = 1.0f / float(_reportTotalSteps);
        _stepOffset = (100.0f / float(_reportTotalSteps)) * float(step - 1);
    }
    _parent->OnProgress(_reportStep, _reportTotalSteps, percent * _stepFraction + _stepOffset);
}

void NestedProgress::OnFinish(FinishState state) {
    if (state == FinishState::Failed)
        _parent->OnFinish(FinishState::Failed);
}

// Changes the step number shown to the parent, not the stage: that comes from the step given to
// OnProgress.
void NestedProgress::CurrentStep(unsigned step) {
    _reportStep = step;
}

unsigned NestedProgress::CurrentStep() const {
    return _reportStep;
}

void NestedProgress::IncrementStep() {
    ++_reportStep;
}

PixelProgressReporter::PixelProgressReporter(int totalPixels, int reports,
                                             std::shared_ptr<IProgress> parent, unsigned step,
                                             unsigned steps)
    : _parent(std::move(parent)), _step(step), _steps(steps) {
    // No report count below one: it would divide by zero.
    reports = std::max(reports, 1);
    _pixelsPerReport = totalPixels / reports;
    // For 1000 pixels and 10 reports, each 100 pixels add 10 percent.
    _percentPerReport = 100.0f / float(reports);
    if (_pixelsPerReport == 0) {
        // Fewer pixels than reports: one report per pixel. Worked out in float, so an empty
        // image (no pixel is ever counted) divides by nothing.
        _pixelsPerReport = 1;
        // 4 pixels and 10 reports give 25 percent per pixel.
        _percentPerReport = 100.0f / float(totalPixels);
    }
}

PixelProgressReporter::PixelProgressReporter(int totalPixels, std::shared_ptr<IProgress> parent,
                                             unsigned step, unsigned steps)
    : PixelProgressReporter(totalPixels, 100, std::move(parent), step, steps) {}

// Starts with a sink that ignores events, so an algorithm can report through the default record
// without a null check.
ProgressBarParams::ProgressBarParams()
    : progress(std::make_shared<NoProgress>()), token(CancellationToken::None()) {}

CancellationToken::CancellationToken(bool cancelled)
    : _flag(std::make_shared<std::atomic<bool>>(cancelled)) {}

CancellationToken CancellationToken::None() {
    return CancellationToken();
}

} // namespace KRVV::Common
