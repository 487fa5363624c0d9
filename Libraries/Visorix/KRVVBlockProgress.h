#pragma once

#include "Libraries/Visorix/Shared/Common/Progress.h"

#include <functional>
#include <memory>

// The three callbacks of a background operation; each may be absent.
class ProgressBlocks {
public:
    using StartBlock = std::function<void()>;
    using ProgressBlock = std::function<void(unsigned, unsigned, float)>;
    using FinishBlock = std::function<void(KRVV::Common::FinishState)>;

    ProgressBlocks(StartBlock start, ProgressBlock progress, FinishBlock finish)
        : startBlock(std::move(start)), progressBlock(std::move(progress)),
          finishBlock(std::move(finish)) {}
    const StartBlock startBlock;
    const ProgressBlock progressBlock;
    const FinishBlock finishBlock;
};

// Posts every event to the main queue in order; one destroyed before it was told an end
// reports Failed itself, so the owner always hears exactly one end.
class KRVVBlockProgress : public KRVV::Common::CustomProgress {
public:
    KRVVBlockProgress(ProgressBlocks::StartBlock start, ProgressBlocks::ProgressBlock progress,
                      ProgressBlocks::FinishBlock finish);
    ~KRVVBlockProgress() override;
    KRVVBlockProgress(const KRVVBlockProgress&) = delete;
    KRVVBlockProgress& operator=(const KRVVBlockProgress&) = delete;

    void OnStart() override;
    void OnProgress(unsigned step, unsigned steps, float percent) override;
    void OnFinish(KRVV::Common::FinishState state) override;

private:
    std::shared_ptr<ProgressBlocks> _blocks;
    bool _finished = false;
};
