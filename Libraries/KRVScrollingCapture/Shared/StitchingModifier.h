/*
 * Base for stitchers that add work around another one, which they share ownership of and reach
 * through a protected member.
 */
#pragma once

#include "Libraries/KRVScrollingCapture/Shared/IStitcher.h"

#include <memory>

namespace ScrollingCapture {

// A stitcher that wraps another.
class StitchingModifier : public IStitcher {
protected:
    explicit StitchingModifier(std::shared_ptr<IStitcher> wrapped)
        : m_stitcher(std::move(wrapped)) {}

    std::shared_ptr<IStitcher> m_stitcher;
};

} // namespace ScrollingCapture
