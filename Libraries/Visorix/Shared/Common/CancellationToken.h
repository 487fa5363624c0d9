#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace KRVV::Common {

// A flag that one thread sets and an algorithm on another polls. Copies share the flag, so
// a copy handed to a running operation sees a cancel made through any other copy.
class CancellationToken {
public:
    explicit CancellationToken(bool cancelled);
    // A token that never cancels: Cancel() changes nothing.
    static CancellationToken None();

    void Cancel() const { _cancel(); }
    bool Cancelled() const { return _cancelled(); }

private:
    CancellationToken() = default;

    std::function<void()> _cancel;
    std::function<bool()> _cancelled;
    std::shared_ptr<std::atomic<bool>> _flag;
};

} // namespace KRVV::Common
