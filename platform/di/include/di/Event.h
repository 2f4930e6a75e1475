// Base of every event raised through an EventDispatcher: a type string, an optional
// payload, and the dispatch bookkeeping (target, current target, bubbling).
#pragma once

#include <any>
#include <memory>
#include <string>

namespace di {

class EventDispatcher;

class Event {
  public:
    explicit Event(std::string type, bool bubbles = false, std::any data = {})
        : type(std::move(type)), data(std::move(data)), bubbles(bubbles) {}
    virtual ~Event() = default;
    Event(const Event&) = default;
    Event& operator=(const Event&) = default;

    std::string type;
    std::any data;
    bool bubbles = false;

    // Set while the event is being dispatched.
    EventDispatcher* target = nullptr;
    EventDispatcher* currentTarget = nullptr;

    void stopPropagation() { stopped_ = true; }
    void stopImmediatePropagation() { stopped_ = stoppedNow_ = true; }
    bool propagationStopped() const { return stopped_; }
    bool immediatePropagationStopped() const { return stoppedNow_; }

    // Typed access to `data`; nullptr when empty or of another type.
    template <class T>
    const T* dataAs() const {
        return std::any_cast<T>(&data);
    }

  private:
    friend class EventDispatcher;
    bool stopped_ = false;
    bool stoppedNow_ = false;
};

}  // namespace di
