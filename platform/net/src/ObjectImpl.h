// The storage behind ServerObject and ServerArray, shared by the value types and the decoder
// (which fills it directly instead of going through put/add).
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Pool.h"
#include "net/ServerObject.h"

namespace net {

namespace detail {

struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using KeyIndex = std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>>;

// Small objects are searched linearly; past this size a hash index keeps lookups (and the
// decoder's duplicate-key check) from turning quadratic.
inline constexpr std::size_t kIndexThreshold = 32;

}  // namespace detail

struct ServerObject::Impl {
    std::vector<Entry, detail::PoolAllocator<Entry>> entries;
    std::unique_ptr<detail::KeyIndex> index;  // only past kIndexThreshold

    Impl() = default;
    Impl(const Impl& o)
        : entries(o.entries), index(o.index ? std::make_unique<detail::KeyIndex>(*o.index) : nullptr) {}

    std::ptrdiff_t findPos(std::string_view key) const {
        if (index) {
            auto it = index->find(key);
            return it == index->end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].key == key) return static_cast<std::ptrdiff_t>(i);
        }
        return -1;
    }
    // Returns false when two entries share a key.
    bool rebuildIndex() {
        index.reset();
        if (entries.size() <= detail::kIndexThreshold) return true;
        auto idx = std::make_unique<detail::KeyIndex>();
        idx->reserve(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (!idx->emplace(entries[i].key, i).second) return false;
        }
        index = std::move(idx);
        return true;
    }
};

struct ServerArray::Impl {
    std::vector<Value, detail::PoolAllocator<Value>> items;
};

namespace detail {

template <class T, class... Args>
std::shared_ptr<T> makeShared(Args&&... args) {
    return std::allocate_shared<T>(PoolAllocator<T>(), std::forward<Args>(args)...);
}

struct ObjectAccess {
    // What an object or array holds, read in place (the encoder walks every one of them).
    static std::span<const ServerObject::Entry> entries(const ServerObject& o) {
        if (!o.impl_) return {};
        return {o.impl_->entries.data(), o.impl_->entries.size()};
    }
    static std::span<const Value> items(const ServerArray& a) {
        if (!a.impl_) return {};
        return {a.impl_->items.data(), a.impl_->items.size()};
    }
    // A fresh, unshared storage for a value that is being built.
    static ServerObject::Impl& fresh(ServerObject& o) {
        o.impl_ = std::allocate_shared<ServerObject::Impl>(PoolAllocator<ServerObject::Impl>());
        return *o.impl_;
    }
    static ServerArray::Impl& fresh(ServerArray& a) {
        a.impl_ = std::allocate_shared<ServerArray::Impl>(PoolAllocator<ServerArray::Impl>());
        return *a.impl_;
    }
};

}  // namespace detail

}  // namespace net
