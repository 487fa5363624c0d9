#pragma once

#include "QuorbitEditor/Document/EffectRendererProtocol.h"

#include <algorithm>
#include <memory>

// An entry of the flattened objects that draws part of the effects at its place in the
// drawing order (the reflection proxy). Its renderer is not archived: the document gives
// it one after every load and clone.
class EffectProxy {
public:
    virtual ~EffectProxy() = default;
    virtual void setRenderer(const std::shared_ptr<EffectRendererProtocol>& renderer) = 0;

    // How many applied effects draw through this proxy: the canvas keeps one proxy of each
    // class and drops it with the last effect that needs it.
    void incrementRefCount() { ++m_referenceCount; }
    void decrementRefCount() {
        if (m_referenceCount > 0)
            --m_referenceCount;
    }
    int referenceCount() const { return m_referenceCount; }
    void setReferenceCount(int count) { m_referenceCount = std::max(0, count); }

private:
    int m_referenceCount = 1;
};
