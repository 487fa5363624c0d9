#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace KRVV::Common {

// Memory for the element lists of image components: a growth over a whole screenshot adds
// millions of one-pixel list nodes, which the general-purpose allocator hands out and takes
// back one by one. An arena gives them out of large blocks and frees the blocks together when
// the last list using it goes. Nodes are never returned on their own; components only grow.
class ElementArena {
public:
    void* Allocate(std::size_t bytes, std::size_t alignment) {
        const std::size_t skip =
            (alignment - reinterpret_cast<std::uintptr_t>(_next) % alignment) % alignment;
        if (_next && skip + bytes <= _left) {
            void* result = _next + skip;
            _next += skip + bytes;
            _left -= skip + bytes;
            return result;
        }
        return AllocateInNewBlock(bytes, alignment);
    }

private:
    void* AllocateInNewBlock(std::size_t bytes, std::size_t alignment);

    struct FreeBlock {
        void operator()(std::byte* block) const noexcept;
    };

    // Blocks double from small (a growth of a few pixels) up to a size that the C library
    // still keeps for reuse once freed, rather than mapping fresh pages from the system for
    // every growth, which the kernel must clear first.
    static constexpr std::size_t kFirstBlockBytes = std::size_t(1) << 16;
    static constexpr std::size_t kLargestBlockBytes = std::size_t(1) << 23;
    std::vector<std::unique_ptr<std::byte[], FreeBlock>> _blocks;
    std::size_t _nextBlockBytes = kFirstBlockBytes;
    std::byte* _next = nullptr;
    std::size_t _left = 0;
};

// All instances compare equal, so lists may splice nodes between arenas; whoever splices
// must keep the other list's arena alive as long as the spliced nodes live. Only
// `ImageComponent::SpliceElementsFromComponent` does so: element lists are not spliced into
// one another by other means.
template <typename T>
class ElementAllocator {
public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using is_always_equal = std::true_type;

    ElementAllocator() : _arena(std::make_shared<ElementArena>()) {}
    template <typename U>
    ElementAllocator(const ElementAllocator<U>& other) noexcept : _arena(other.Arena()) {}

    T* allocate(std::size_t n) {
        return static_cast<T*>(_arena->Allocate(n * sizeof(T), alignof(T)));
    }
    void deallocate(T*, std::size_t) noexcept {}

    // A copied list gets an arena of its own.
    ElementAllocator select_on_container_copy_construction() const { return ElementAllocator(); }

    const std::shared_ptr<ElementArena>& Arena() const noexcept { return _arena; }

    template <typename U>
    bool operator==(const ElementAllocator<U>&) const noexcept {
        return true;
    }

private:
    std::shared_ptr<ElementArena> _arena;
};

} // namespace KRVV::Common
