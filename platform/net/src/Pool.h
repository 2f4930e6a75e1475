// A per-thread free-list allocator for the small blocks of ServerObject and ServerArray storage.
// A decoded reply is dozens of small objects made and dropped together; glibc's per-thread cache
// holds only a few blocks per size, so without this most of decoding is spent in malloc and free.
#pragma once

#include <cstddef>
#include <new>

namespace net::detail {

void* poolAllocate(std::size_t bytes);
void poolDeallocate(void* p, std::size_t bytes) noexcept;

template <class T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) {}  // NOLINT: rebinding
    T* allocate(std::size_t n) { return static_cast<T*>(poolAllocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { poolDeallocate(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const PoolAllocator<U>&) const {
        return true;
    }
};

}  // namespace net::detail
