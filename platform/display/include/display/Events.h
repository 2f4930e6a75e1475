// The display tree's event types and the events that carry data (frame time, stage size, touches).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "di/Event.h"
#include "display/Geom.h"

namespace display {

class DisplayObject;

struct Event {
    static constexpr const char* ADDED = "added";
    static constexpr const char* REMOVED = "removed";
    static constexpr const char* ADDED_TO_STAGE = "addedToStage";
    static constexpr const char* REMOVED_FROM_STAGE = "removedFromStage";
    static constexpr const char* ENTER_FRAME = "enterFrame";
    static constexpr const char* RESIZE = "resize";
    static constexpr const char* TOUCH = "touch";
    static constexpr const char* TRIGGERED = "triggered";
    static constexpr const char* COMPLETE = "complete";
};

class EnterFrameEvent : public di::Event {
public:
    explicit EnterFrameEvent(double passedTime)
        : di::Event(display::Event::ENTER_FRAME), passedTime(passedTime) {}
    double passedTime;  // seconds since the previous frame
};

class ResizeEvent : public di::Event {
public:
    ResizeEvent(float width, float height)
        : di::Event(display::Event::RESIZE), width(width), height(height) {}
    float width, height;
};

enum class TouchPhase { BEGAN, MOVED, STATIONARY, ENDED, HOVER };

const char* toString(TouchPhase p);

struct Touch {
    int id = 0;
    TouchPhase phase = TouchPhase::HOVER;
    float globalX = 0, globalY = 0;
    float previousGlobalX = 0, previousGlobalY = 0;
    int tapCount = 0;
    double timestamp = 0;  // seconds on the stage's clock
    std::shared_ptr<DisplayObject> target;

    Point getLocation(const DisplayObject& space) const;
    Point getPreviousLocation(const DisplayObject& space) const;
    // Movement since the previous report, in the given object's coordinates.
    Point getMovement(const DisplayObject& space) const;
    // True when the touch's target is `obj` or lies inside it.
    bool isTouching(const DisplayObject& obj) const;
};

// Raised on the object a touch hits (and bubbling up) whenever a touch changes. `touches` holds every
// current touch; the ones that did not change are STATIONARY.
class TouchEvent : public di::Event {
public:
    explicit TouchEvent(std::vector<Touch> touches)
        : di::Event(display::Event::TOUCH, true), touches(std::move(touches)) {}

    std::vector<Touch> touches;

    // The first touch on `target` (or inside it) in `phase`; any phase when none is given.
    const Touch* getTouch(const DisplayObject& target) const;
    const Touch* getTouch(const DisplayObject& target, TouchPhase phase) const;
    std::vector<const Touch*> getTouches(const DisplayObject& target) const;
    std::vector<const Touch*> getTouches(const DisplayObject& target, TouchPhase phase) const;
    bool interactsWith(const DisplayObject& target) const;
};

}  // namespace display
