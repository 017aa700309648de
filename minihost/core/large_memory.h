// An allocator for the large buffers of a step (a member's rows and values,
// a sort's keys, long collections): their elements are left uninitialized,
// since whoever grows them writes every element, and a large block is asked
// for in huge pages, since such a buffer is touched page by page and a
// fault per small page costs as much as writing it.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

namespace mh {

constexpr size_t kHugePage = size_t{2} << 20;

// Tests make the N-th large allocation from the time they set this fail,
// as one fails when memory runs out; 0: none fails.
inline long fail_large_allocation = 0;

inline void* allocate_large(size_t bytes) {
    if (fail_large_allocation > 0 && --fail_large_allocation == 0) throw std::bad_alloc();
    if (bytes < 2 * kHugePage) return ::operator new(bytes);
    size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (!p) throw std::bad_alloc();
    madvise(p, rounded, MADV_HUGEPAGE);   // only advice: without huge pages the block still works
    return p;
}

inline void release_large(void* p, size_t bytes) {
    if (bytes < 2 * kHugePage) ::operator delete(p);
    else std::free(p);
}

template <class T>
struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <class U>
    LargeAllocator(const LargeAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(allocate_large(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { release_large(p, n * sizeof(T)); }
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U>
    bool operator==(const LargeAllocator<U>&) const {
        return true;
    }
};

}  // namespace mh
