#pragma once

#include <atomic>
#include <memory>

namespace KRVV::Common {

// A flag that one thread sets and an algorithm on another polls. Copies share the flag, so
// a copy handed to a running operation sees a cancel made through any other copy.
class CancellationToken {
public:
    explicit CancellationToken(bool cancelled);
    // A token that never cancels: Cancel() changes nothing.
    static CancellationToken None();

    void Cancel() const {
        if (_flag)
            _flag->store(true);
    }
    // Polled per pixel, so read inline.
    bool Cancelled() const { return _flag && _flag->load(); }

private:
    CancellationToken() = default;

    // Absent in a token that never cancels.
    std::shared_ptr<std::atomic<bool>> _flag;
};

} // namespace KRVV::Common
