// Synchronous event dispatcher: listeners run in subscription order, over a snapshot of the
// listener list, so a listener may subscribe or unsubscribe others while an event is running.
// A handler is identified by (type, owner, member function) or by the token returned for a lambda;
// subscribing the same handler twice for one type subscribes it once.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "di/Event.h"

namespace di {

using ListenerToken = std::uint64_t;

class EventDispatcher {
  public:
    EventDispatcher() = default;
    virtual ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // Member-function handler: on("TICK", this, &Clock::onTick). The handler's parameter may be
    // Event& or any subclass of it; an event of another class is not delivered to it.
    template <class T, class E>
    void on(const std::string& type, T* owner, void (T::*fn)(E&)) {
        HandlerKey key = makeKey(owner, fn);
        add(type, key, [owner, fn](Event& e) {
            if (auto* typed = dynamic_cast<E*>(&e)) (owner->*fn)(*typed);
        });
    }
    template <class T>
    void on(const std::string& type, T* owner, void (T::*fn)()) {
        HandlerKey key = makeKey(owner, fn);
        add(type, key, [owner, fn](Event&) { (owner->*fn)(); });
    }
    template <class T, class E>
    void off(const std::string& type, T* owner, void (T::*fn)(E&)) {
        remove(type, makeKey(owner, fn));
    }
    template <class T>
    void off(const std::string& type, T* owner, void (T::*fn)()) {
        remove(type, makeKey(owner, fn));
    }

    // Lambda handler, optionally tagged with an owner so offAll(owner) drops it.
    ListenerToken on(const std::string& type, std::function<void(Event&)> fn, const void* owner = nullptr);
    void off(const std::string& type, ListenerToken token);
    void off(ListenerToken token);

    // Drops every listener of this owner (all types).
    void offAll(const void* owner);
    // Drops every listener of a type, or of every type.
    void removeEventListeners(const std::string& type);
    void removeEventListeners();

    bool hasEventListener(const std::string& type) const;
    std::size_t listenerCount(const std::string& type) const;

    // Raises the event on this object (and its bubble chain when the event bubbles).
    void dispatchEvent(Event& event);
    // Convenience: dispatches a plain Event of this type.
    void dispatchEventWith(const std::string& type, bool bubbles = false, std::any data = {});

  protected:
    // The next object up for bubbling events; display objects return their parent.
    virtual EventDispatcher* bubbleParent() const { return nullptr; }

  private:
    struct HandlerKey {
        const void* owner = nullptr;
        unsigned char fn[2 * sizeof(void*)] = {};
        std::size_t fnSize = 0;
        ListenerToken token = 0;
        bool operator==(const HandlerKey& o) const;
    };
    struct Listener {
        HandlerKey key;
        std::function<void(Event&)> fn;
        bool alive = true;
    };

    template <class T, class F>
    static HandlerKey makeKey(T* owner, F fn) {
        static_assert(sizeof(F) <= sizeof(HandlerKey::fn), "member pointer too large");
        HandlerKey k;
        k.owner = owner;
        std::memcpy(k.fn, &fn, sizeof(F));
        k.fnSize = sizeof(F);
        return k;
    }

    void add(const std::string& type, const HandlerKey& key, std::function<void(Event&)> fn);
    void remove(const std::string& type, const HandlerKey& key);
    void invoke(Event& event);

    using List = std::vector<std::shared_ptr<Listener>>;
    std::unordered_map<std::string, List> listeners_;
    static ListenerToken nextToken_;
};

}  // namespace di
