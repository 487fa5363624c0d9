#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

namespace KRVV::Common {

// Memory of component element arrays. A growth over a whole screenshot writes tens of
// megabytes of elements: fresh pages cost a fault each and must be cleared by the kernel first,
// a good part of such a growth. So the last large array given back is kept as the spare for
// the next (up to kKeptBytes, so that an idle process does not hold a 5K screen's worth), and
// large arrays are asked for in huge pages.
class ElementMemory {
public:
    static constexpr std::size_t kLargeBytes = std::size_t(1) << 20;
    static constexpr std::size_t kKeptBytes = std::size_t(64) << 20;

    static void* Allocate(std::size_t bytes);
    static void Free(void* block, std::size_t bytes) noexcept;
};

template <typename T> class ElementAllocator {
public:
    using value_type = T;
    using is_always_equal = std::true_type;

    ElementAllocator() noexcept = default;
    template <typename U> ElementAllocator(const ElementAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        static_assert(alignof(T) <= alignof(std::max_align_t));
        return static_cast<T*>(ElementMemory::Allocate(n * sizeof(T)));
    }
    void deallocate(T* block, std::size_t n) noexcept { ElementMemory::Free(block, n * sizeof(T)); }

    template <typename U> bool operator==(const ElementAllocator<U>&) const noexcept {
        return true;
    }
};

} // namespace KRVV::Common
