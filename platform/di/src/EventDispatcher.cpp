/*
 * Keeps one ordered list of shared listener entries per event type and runs them synchronously.
 * Subscribing and unsubscribing edit the lists through HandlerKey comparison, while a dispatch
 * walks a copy of the list. The alive flag links the two: code that drops an entry clears it
 * first, so a running copy skips that entry. Lists that become empty are erased from the map.
 */
#include "di/EventDispatcher.h"

#include <algorithm>

namespace di {

// Starts at 1 because token 0 marks a member-function key. The counter is shared by all
// dispatchers, so a token issued by one does not match a listener of another.
ListenerToken EventDispatcher::nextToken_ = 1;

EventDispatcher::~EventDispatcher() {
    // A dispatch in progress holds its own snapshot; marking entries dead keeps it from calling
    // handlers whose owner is going away.
    for (auto& [type, list] : listeners_)
        for (auto& l : list) l->alive = false;
}

bool EventDispatcher::HandlerKey::operator==(const HandlerKey& o) const {
    // Once either side has a token, tokens alone decide, so off() can match without knowing the
    // owner. Token 5 against a member-function key compares 5 with 0 and fails.
    if (token != 0 || o.token != 0) return token == o.token;
    return owner == o.owner && fnSize == o.fnSize && std::memcmp(fn, o.fn, fnSize) == 0;
}

void EventDispatcher::add(const std::string& type, const HandlerKey& key, std::function<void(Event&)> fn) {
    List& list = listeners_[type];
    // A duplicate keeps its original place in the order, and the new fn is discarded.
    for (const auto& l : list)
        if (l->key == key) return;
    auto entry = std::make_shared<Listener>();
    entry->key = key;
    entry->fn = std::move(fn);
    list.push_back(std::move(entry));
}

void EventDispatcher::remove(const std::string& type, const HandlerKey& key) {
    auto it = listeners_.find(type);
    if (it == listeners_.end()) return;
    List& list = it->second;
    for (auto li = list.begin(); li != list.end(); ++li) {
        if ((*li)->key == key) {
            (*li)->alive = false;
            // Erasing invalidates li, so the loop must end here; add() guarantees there is no
            // second match.
            list.erase(li);
            break;
        }
    }
    if (list.empty()) listeners_.erase(it);
}

ListenerToken EventDispatcher::on(const std::string& type, std::function<void(Event&)> fn,
                                  const void* owner) {
    HandlerKey key;
    key.owner = owner;
    key.token = nextToken_++;
    add(type, key, std::move(fn));
    return key.token;
}

void EventDispatcher::off(const std::string& type, ListenerToken token) {
    if (token == 0) return;
    HandlerKey key;
    key.token = token;
    remove(type, key);
}

void EventDispatcher::off(ListenerToken token) {
    if (token == 0) return;
    for (auto it = listeners_.begin(); it != listeners_.end();) {
        List& list = it->second;
        // The break leaves only this inner loop; the remaining types are still scanned.
        for (auto li = list.begin(); li != list.end(); ++li) {
            if ((*li)->key.token == token) {
                (*li)->alive = false;
                list.erase(li);
                break;
            }
        }
        it = list.empty() ? listeners_.erase(it) : std::next(it);
    }
}

void EventDispatcher::offAll(const void* owner) {
    // Lambdas subscribed without an owner have a null one, so a null argument would otherwise drop
    // all of them.
    if (!owner) return;
    for (auto it = listeners_.begin(); it != listeners_.end();) {
        List& list = it->second;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [owner](const std::shared_ptr<Listener>& l) {
                                      // Owners are compared by address, so pass the same pointer
                                      // that was given to on().
                                      if (l->key.owner != owner) return false;
                                      l->alive = false;
                                      return true;
                                  }),
                   list.end());
        it = list.empty() ? listeners_.erase(it) : std::next(it);
    }
}

void EventDispatcher::removeEventListeners(const std::string& type) {
    auto it = listeners_.find(type);
    if (it == listeners_.end()) return;
    for (auto& l : it->second) l->alive = false;
    listeners_.erase(it);
}

void EventDispatcher::removeEventListeners() {
    for (auto& [type, list] : listeners_)
        for (auto& l : list) l->alive = false;
    listeners_.clear();
}

bool EventDispatcher::hasEventListener(const std::string& type) const {
    auto it = listeners_.find(type);
    return it != listeners_.end() && !it->second.empty();
}

std::size_t EventDispatcher::listenerCount(const std::string& type) const {
    auto it = listeners_.find(type);
    return it == listeners_.end() ? 0 : it->second.size();
}

void EventDispatcher::invoke(Event& event) {
    auto it = listeners_.find(event.type);
    if (it == listeners_.end() || it->second.empty()) return;
    // Snapshot: listeners added during the dispatch wait for the next one; listeners removed
    // during it are skipped from then on.
    List snapshot = it->second;
    event.currentTarget = this;
    for (auto& l : snapshot) {
        if (!l->alive) continue;
        l->fn(event);  // the snapshot keeps the entry alive even if the handler removes it
        // stopImmediatePropagation also sets stopped_, so it ends the bubble chain too; after
        // plain stopPropagation the remaining listeners of this object still run.
        if (event.stoppedNow_) break;
    }
}

void EventDispatcher::dispatchEvent(Event& event) {
    event.target = this;
    // Clearing the flags lets one Event object be dispatched again after a handler stopped it.
    event.stopped_ = event.stoppedNow_ = false;
    if (!event.bubbles) {
        invoke(event);
        return;
    }
    // The chain is taken before any handler runs, so re-parenting during the dispatch does not
    // change who hears this event.
    std::vector<EventDispatcher*> chain;
    // The chain starts with this object and holds raw pointers, so its dispatchers must outlive
    // the dispatch.
    for (EventDispatcher* d = this; d; d = d->bubbleParent()) chain.push_back(d);
    for (EventDispatcher* d : chain) {
        d->invoke(event);
        if (event.stopped_) break;
    }
}

void EventDispatcher::dispatchEventWith(const std::string& type, bool bubbles, std::any data) {
    // The event lives on the stack, so handlers must not keep a pointer to it after they return.
    Event e(type, bubbles, std::move(data));
    dispatchEvent(e);
}

}  // namespace di
