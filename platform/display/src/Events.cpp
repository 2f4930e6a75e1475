/*
 * Answers which touches of an event concern a given object, and where they lie in that object's
 * coordinates. A touch carries its global position, the one before and a target. The queries of
 * TouchEvent walk the touches in order and ask isTouching about them. The pointers they hand out
 * refer to elements of the event's own list, so they hold just as long as that list lives
 * unchanged.
 */
#include "display/Events.h"

#include "display/DisplayObject.h"
#include "display/Sprite.h"

namespace display {

const char* toString(TouchPhase p) {
    switch (p) {
        case TouchPhase::BEGAN:
            return "began";
        case TouchPhase::MOVED:
            return "moved";
        case TouchPhase::STATIONARY:
            return "stationary";
        case TouchPhase::ENDED:
            return "ended";
        case TouchPhase::HOVER:
            return "hover";
    }
    return "?";
}

Point Touch::getLocation(const DisplayObject& space) const {
    return space.globalToLocal({globalX, globalY});
}

Point Touch::getPreviousLocation(const DisplayObject& space) const {
    return space.globalToLocal({previousGlobalX, previousGlobalY});
}

Point Touch::getMovement(const DisplayObject& space) const {
    // Converts both points before subtracting, so the difference is in the units of `space`, not
    // in global ones.
    Point a = getLocation(space), b = getPreviousLocation(space);
    return {a.x - b.x, a.y - b.y};
}

bool Touch::isTouching(const DisplayObject& obj) const {
    if (!target) return false;
    if (target.get() == &obj) return true;
    // The cast to Sprite relies on isContainer() being tested first; keep that order.
    return obj.isContainer() && static_cast<const Sprite&>(obj).contains(target.get());
}

const Touch* TouchEvent::getTouch(const DisplayObject& target) const {
    for (auto& t : touches)
        if (t.isTouching(target)) return &t;
    return nullptr;
}

const Touch* TouchEvent::getTouch(const DisplayObject& target, TouchPhase phase) const {
    // With several matches the first in list order wins; null means none.
    for (auto& t : touches)
        if (t.phase == phase && t.isTouching(target)) return &t;
    return nullptr;
}

std::vector<const Touch*> TouchEvent::getTouches(const DisplayObject& target) const {
    std::vector<const Touch*> out;
    for (auto& t : touches)
        if (t.isTouching(target)) out.push_back(&t);
    return out;
}

std::vector<const Touch*> TouchEvent::getTouches(const DisplayObject& target, TouchPhase phase) const {
    std::vector<const Touch*> out;
    for (auto& t : touches)
        if (t.phase == phase && t.isTouching(target)) out.push_back(&t);
    return out;
}

bool TouchEvent::interactsWith(const DisplayObject& target) const {
    return getTouch(target) != nullptr;
}

}  // namespace display
