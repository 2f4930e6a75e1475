// The listener book of a component: listeners it adds to other objects (models, countdowns, the
// EventBus), recorded so that they can all be removed in one go when the component is destroyed.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "di/EventDispatcher.h"

class ListenerMap {
public:
    ListenerMap() = default;
    ~ListenerMap() { removeAllMappedEvents(); }
    ListenerMap(const ListenerMap&) = delete;
    ListenerMap& operator=(const ListenerMap&) = delete;

    // Adds `owner->fn` as a listener of `type` on `target` and records it; a (target, type,
    // handler) already recorded is ignored.
    template <class D, class T, class E>
    void addMap(const std::shared_ptr<D>& target, const std::string& type, T* owner, void (T::*fn)(E&)) {
        addMember(target, type, owner, fn);
    }
    template <class D, class T>
    void addMap(const std::shared_ptr<D>& target, const std::string& type, T* owner, void (T::*fn)()) {
        addMember(target, type, owner, fn);
    }
    // A function listener: every call records a new one.
    template <class D>
    di::ListenerToken addMap(const std::shared_ptr<D>& target, const std::string& type,
                             std::function<void(di::Event&)> fn) {
        if (!target) return 0;
        std::weak_ptr<di::EventDispatcher> weak = target;
        di::ListenerToken token = target->on(type, std::move(fn));
        Entry e;
        e.target = target.get();
        e.type = type;
        e.token = token;
        e.remove = [weak, type, token] {
            if (auto t = weak.lock()) t->off(type, token);
        };
        entries_.push_back(std::move(e));
        return token;
    }

    // Removes every recorded listener from its target (targets already gone are skipped).
    void removeAllMappedEvents();
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        const void* target = nullptr;
        std::string type;
        const void* owner = nullptr;
        unsigned char fn[2 * sizeof(void*)] = {};
        std::size_t fnSize = 0;
        di::ListenerToken token = 0;
        std::function<void()> remove;
    };

    template <class D, class T, class F>
    void addMember(const std::shared_ptr<D>& target, const std::string& type, T* owner, F fn) {
        static_assert(sizeof(F) <= sizeof(Entry::fn), "member pointer too large");
        if (!target) return;
        Entry e;
        e.target = target.get();
        e.type = type;
        e.owner = owner;
        std::memcpy(e.fn, &fn, sizeof(F));
        e.fnSize = sizeof(F);
        for (const Entry& o : entries_) {
            if (o.token == 0 && o.target == e.target && o.type == type && o.owner == owner &&
                o.fnSize == e.fnSize && std::memcmp(o.fn, e.fn, e.fnSize) == 0)
                return;
        }
        target->on(type, owner, fn);
        std::weak_ptr<D> weak = target;
        e.remove = [weak, type, owner, fn] {
            if (auto t = weak.lock()) t->off(type, owner, fn);
        };
        entries_.push_back(std::move(e));
    }

    std::vector<Entry> entries_;
};
