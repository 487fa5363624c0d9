#pragma once

#include "Libraries/Visorix/Shared/Stitching/IStitcher.h"

namespace KRVV::Stitching {

// A stitcher that works around another one, which it holds for its whole life.
class StitcherMod : public IStitcher {
public:
    explicit StitcherMod(std::shared_ptr<IStitcher> stitcher) : _stitcher(std::move(stitcher)) {}

    const std::shared_ptr<IStitcher>& WrappedStitcher() const { return _stitcher; }

protected:
    std::shared_ptr<IStitcher> _stitcher;
};

} // namespace KRVV::Stitching
