#include "Pool.h"

namespace net::detail {

constinit thread_local PoolCache tPoolCache{};

namespace {

// Returns the thread's cached blocks to the heap when the thread ends. It is touched whenever a
// block is first taken from the heap, which is what registers its destructor for this thread.
struct PoolGuard {
    bool armed = false;
    ~PoolGuard() {
        PoolCache& cache = tPoolCache;
        cache.gone = true;
        for (std::size_t c = 0; c < kPoolClasses; ++c) {
            while (PoolBlock* b = cache.heads[c]) {
                cache.heads[c] = b->next;
                ::operator delete(b);
            }
            cache.counts[c] = 0;
        }
    }
};
thread_local PoolGuard tPoolGuard;

}  // namespace

void* poolAllocateSlow(std::size_t bytes) {
#ifndef NET_POOL_DISABLED
    const int c = poolClassOf(bytes);
    if (c >= 0 && !tPoolCache.gone) {
        tPoolGuard.armed = true;
        return ::operator new (std::size_t{1} << (kPoolMinShift + static_cast<std::size_t>(c)));
    }
#endif
    return ::operator new(bytes);
}

void poolDeallocateSlow(void* p, std::size_t bytes) noexcept {
#ifndef NET_POOL_DISABLED
    const int c = poolClassOf(bytes);
    PoolCache& cache = tPoolCache;
    if (p && c >= 0 && !cache.gone && cache.counts[c] == 0) {
        tPoolGuard.armed = true;
        poolPush(cache, c, p);
        return;
    }
#else
    (void)bytes;
#endif
    ::operator delete(p);
}

}  // namespace net::detail
