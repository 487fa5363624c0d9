/*
 * Passes a worker's progress events to the caller's callbacks through the main queue. The posted
 * closures hold their own reference to the callbacks, so they can still run after this object is
 * gone.
 */
#include "Libraries/Visorix/KRVVBlockProgress.h"

#include "Platform/Core/DispatchQueue.h"

KRVVBlockProgress::KRVVBlockProgress(ProgressBlocks::StartBlock start,
                                     ProgressBlocks::ProgressBlock progress,
                                     ProgressBlocks::FinishBlock finish)
    : _blocks(std::make_shared<ProgressBlocks>(std::move(start), std::move(progress),
                                               std::move(finish))) {}

KRVVBlockProgress::~KRVVBlockProgress() {
    // Inside a destructor the call resolves to this class's own OnFinish, not to an override in a
    // derived class.
    if (!_finished)
        OnFinish(KRVV::Common::FinishState::Failed);
}

void KRVVBlockProgress::OnStart() {
    if (_blocks->startBlock)
        Platform::DispatchQueue::main()->async([blocks = _blocks] { blocks->startBlock(); });
}

void KRVVBlockProgress::OnProgress(unsigned step, unsigned steps, float percent) {
    if (_blocks->progressBlock)
        Platform::DispatchQueue::main()->async([blocks = _blocks, step, steps, percent] {
            blocks->progressBlock(step, steps, percent);
        });
}

void KRVVBlockProgress::OnFinish(KRVV::Common::FinishState state) {
    // Set even without a finish callback, and before posting, so the destructor adds no second
    // end.
    _finished = true;
    if (_blocks->finishBlock)
        Platform::DispatchQueue::main()->async(
            [blocks = _blocks, state] { blocks->finishBlock(state); });
}
