// A per-thread free-list allocator for the small blocks of ServerObject and ServerArray storage.
// A decoded reply is dozens of small objects made and dropped together; glibc's per-thread cache
// holds only a few blocks per size, so without this most of decoding is spent in malloc and free.
// The common case (a block of a cached class is free, or there is room to keep one) is inline.
#pragma once

#include <bit>
#include <cstddef>
#include <new>

namespace net::detail {

// Classes of 32, 64, ... 4096 bytes; larger blocks go straight to operator new.
inline constexpr std::size_t kPoolClasses = 8;
inline constexpr std::size_t kPoolMinShift = 5;
// Enough for a few large replies in flight; beyond it blocks go back to the heap.
inline constexpr std::size_t kPoolMaxCachedPerClass = 4096;

struct PoolBlock {
    PoolBlock* next;
};

// Trivially destructible and constant-initialised, so every access is a plain thread-local
// load; the blocks are handed back to the heap by a separate guard when the thread ends.
struct PoolCache {
    PoolBlock* heads[kPoolClasses];
    std::size_t counts[kPoolClasses];
    bool gone;  // the thread is ending: blocks go straight back to the heap
};
extern constinit thread_local PoolCache tPoolCache;

constexpr int poolClassOf(std::size_t bytes) {
    if (bytes > (std::size_t{1} << (kPoolMinShift + kPoolClasses - 1))) return -1;
    if (bytes <= (std::size_t{1} << kPoolMinShift)) return 0;
    return static_cast<int>(std::bit_width(bytes - 1)) - static_cast<int>(kPoolMinShift);
}

void* poolAllocateSlow(std::size_t bytes);
void poolDeallocateSlow(void* p, std::size_t bytes) noexcept;
inline void poolPush(PoolCache& cache, int c, void* p) noexcept;

#if defined(__SANITIZE_ADDRESS__)
#define NET_POOL_DISABLED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NET_POOL_DISABLED 1
#endif
#endif

inline void* poolAllocate(std::size_t bytes) {
#ifndef NET_POOL_DISABLED
    const int c = poolClassOf(bytes);
    PoolCache& cache = tPoolCache;
    if (c >= 0) {
        if (PoolBlock* b = cache.heads[c]) {
            cache.heads[c] = b->next;
            --cache.counts[c];
            return b;
        }
    }
#endif
    return poolAllocateSlow(bytes);
}

inline void poolDeallocate(void* p, std::size_t bytes) noexcept {
#ifndef NET_POOL_DISABLED
    const int c = poolClassOf(bytes);
    PoolCache& cache = tPoolCache;
    // An empty list goes the slow way, which makes sure the thread will hand its blocks back.
    if (p && c >= 0 && cache.counts[c] - 1 < kPoolMaxCachedPerClass - 1) {
        poolPush(cache, c, p);
        return;
    }
#endif
    poolDeallocateSlow(p, bytes);
}

inline void poolPush(PoolCache& cache, int c, void* p) noexcept {
    auto* b = static_cast<PoolBlock*>(p);
    b->next = cache.heads[c];
    cache.heads[c] = b;
    ++cache.counts[c];
}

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
