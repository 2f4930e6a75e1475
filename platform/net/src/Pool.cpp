#include "Pool.h"

#include <cstdint>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NET_POOL_DISABLED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define NET_POOL_DISABLED 1
#endif

namespace net::detail {

#ifndef NET_POOL_DISABLED
namespace {

// Classes of 32, 64, ... 4096 bytes; larger blocks go straight to operator new.
constexpr std::size_t kClasses = 8;
constexpr std::size_t kMinShift = 5;
// Enough for a few large replies in flight; beyond it blocks go back to the heap.
constexpr std::size_t kMaxCachedPerClass = 4096;

struct FreeBlock {
    FreeBlock* next;
};

struct Cache {
    FreeBlock* heads[kClasses] = {};
    std::size_t counts[kClasses] = {};
    ~Cache();
};

// Trivially destructible, so it can still be read while (and after) the thread's cache is torn
// down: a value destroyed that late returns its block to the heap.
thread_local bool tCacheGone = false;
thread_local Cache tCache;

Cache::~Cache() {
    tCacheGone = true;
    for (auto& head : heads) {
        while (head) {
            FreeBlock* b = head;
            head = b->next;
            ::operator delete(b);
        }
    }
}

inline int classOf(std::size_t bytes) {
    if (bytes > (std::size_t{1} << (kMinShift + kClasses - 1))) return -1;
    int c = 0;
    while ((std::size_t{1} << (kMinShift + c)) < bytes) ++c;
    return c;
}

}  // namespace
#endif

void* poolAllocate(std::size_t bytes) {
#ifdef NET_POOL_DISABLED
    return ::operator new(bytes);
#else
    int c = classOf(bytes);
    if (c < 0 || tCacheGone) return ::operator new(bytes);
    Cache& cache = tCache;
    if (FreeBlock* b = cache.heads[c]) {
        cache.heads[c] = b->next;
        --cache.counts[c];
        return b;
    }
    return ::operator new (std::size_t{1} << (kMinShift + c));
#endif
}

void poolDeallocate(void* p, std::size_t bytes) noexcept {
#ifdef NET_POOL_DISABLED
    (void)bytes;
    ::operator delete(p);
#else
    if (!p) return;
    int c = classOf(bytes);
    if (c < 0 || tCacheGone) {
        ::operator delete(p);
        return;
    }
    Cache& cache = tCache;
    if (cache.counts[c] >= kMaxCachedPerClass) {
        ::operator delete(p);
        return;
    }
    auto* b = static_cast<FreeBlock*>(p);
    b->next = cache.heads[c];
    cache.heads[c] = b;
    ++cache.counts[c];
#endif
}

}  // namespace net::detail
