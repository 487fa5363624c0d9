#pragma once

#include "Libraries/Visorix/Shared/Common/CancellationToken.h"

#include <functional>
#include <memory>
#include <vector>

namespace KRVV::Common {

// How an operation ended, as every progress sink hears it.
enum class FinishState : int {
    Finished = 0,
    Failed = 1,
    Cancelled = 2,
};

// The sink every long-running algorithm reports to: one OnStart, any number of
// OnProgress (percent of the whole operation, or -1 when unknown), exactly one OnFinish.
class IProgress {
public:
    virtual ~IProgress() = default;
    virtual void OnStart() = 0;
    virtual void OnProgress(unsigned step, unsigned steps, float percent) = 0;
    virtual void OnFinish(FinishState state) = 0;
    virtual void CurrentStep(unsigned step);
    virtual unsigned CurrentStep() const;
    virtual void IncrementStep();
};

class NoProgress : public IProgress {
public:
    void OnStart() override {}
    void OnProgress(unsigned, unsigned, float) override {}
    void OnFinish(FinishState) override {}
};

// Forwards the three events to callables, synchronously; a missing callable ignores them.
class CustomProgress : public IProgress {
public:
    using StartFunction = std::function<void()>;
    using ProgressFunction = std::function<void(unsigned, unsigned, float)>;
    using FinishFunction = std::function<void(FinishState)>;

    CustomProgress();
    void SetOnStart(StartFunction onStart);
    void SetOnProgress(ProgressFunction onProgress);
    void SetOnFinish(FinishFunction onFinish);

    void OnStart() override;
    void OnProgress(unsigned step, unsigned steps, float percent) override;
    void OnFinish(FinishState state) override;

private:
    StartFunction _onStart;
    ProgressFunction _onProgress;
    FinishFunction _onFinish;
};

// Divides the parent's 0-100 % range into stages, equal or weighted (weights in percent,
// one per stage, summing to 100). Only a failure is passed on as a finish: the owner of the
// parent reports the other end states itself.
class NestedProgress : public IProgress {
public:
    NestedProgress(std::shared_ptr<IProgress> parent, unsigned reportStep,
                   unsigned reportTotalSteps, std::vector<unsigned> weights = {});

    void OnStart() override {}
    void OnProgress(unsigned step, unsigned steps, float percent) override;
    void OnFinish(FinishState state) override;
    void CurrentStep(unsigned step) override;
    unsigned CurrentStep() const override;
    void IncrementStep() override;

private:
    std::shared_ptr<IProgress> _parent;
    unsigned _reportStep;
    unsigned _reportTotalSteps;
    float _stepFraction = -1.0f;
    float _stepOffset = 0.0f;
    std::vector<unsigned> stepWeights;
};

// Turns a per-pixel count into at most `reports` progress reports. One reporter belongs to
// one thread.
class PixelProgressReporter {
public:
    PixelProgressReporter(int totalPixels, int reports, std::shared_ptr<IProgress> parent,
                          unsigned step, unsigned steps);
    PixelProgressReporter(int totalPixels, std::shared_ptr<IProgress> parent, unsigned step,
                          unsigned steps);

    void PixelProcessed() {
        ++_processed;
        const int report = _processed / _pixelsPerReport;
        if (report > _lastReport) {
            _lastReport = report;
            _parent->OnProgress(_step, _steps, float(report) * _percentPerReport);
        }
    }

private:
    std::shared_ptr<IProgress> _parent;
    int _processed = 0;
    float _percentPerReport;
    int _lastReport = 0;
    int _pixelsPerReport;
    unsigned _step;
    unsigned _steps;
};

// The sink and token that algorithms with options take inside their parameter record.
struct ProgressBarParams {
    ProgressBarParams();
    virtual ~ProgressBarParams() = default;
    std::shared_ptr<IProgress> progress;
    CancellationToken token;
};

} // namespace KRVV::Common
