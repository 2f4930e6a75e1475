/*
 * Turns SDL mouse and finger input, or injected touches, into touch events on display objects.
 * Each input updates one entry in the list of live touches, and a snapshot of the whole list is
 * then sent to that touch's target. A pressed touch keeps the target it began on, while a hovering
 * one is tested again at every move. Listeners may inject further touches during dispatch, so
 * pointers into the list must not be used after it.
 */
#include "display/TouchProcessor.h"

#include <cmath>

#include "display/Stage.h"

namespace display {

Touch* TouchProcessor::find(int id) {
    for (auto& t : touches_)
        if (t.id == id) return &t;
    return nullptr;
}

void TouchProcessor::dispatch(std::size_t changed) {
    // Listeners get a copy, so changes they cause to the live list do not alter the event in
    // progress.
    std::vector<Touch> snapshot = touches_;
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
        TouchPhase& p = snapshot[i].phase;
        // Only the touch that caused the event may show as begun or moved; the others are reported
        // as stationary. The stored phases stay unchanged.
        if (i != changed && (p == TouchPhase::BEGAN || p == TouchPhase::MOVED)) p = TouchPhase::STATIONARY;
    }
    // Taken before the snapshot is moved into the event, and held so the target survives its own
    // listeners.
    std::shared_ptr<DisplayObject> target = snapshot[changed].target;
    if (!target) return;
    TouchEvent e(std::move(snapshot));
    target->dispatchEvent(e);
}

void TouchProcessor::inject(TouchPhase phase, float x, float y, int id) {
    auto hit = [this](float gx, float gy) -> std::shared_ptr<DisplayObject> {
        DisplayObject* h = stage_.hitTest(stage_.globalToLocal({gx, gy}));
        return h ? h->weak_from_this().lock() : nullptr;
    };
    Touch* t = find(id);
    switch (phase) {
        case TouchPhase::BEGAN: {
            // A second press of a touch already down counts as a move, so it keeps its target and
            // tap count.
            if (t && t->phase != TouchPhase::HOVER) {
                inject(TouchPhase::MOVED, x, y, id);
                return;
            }
            // A hovering entry is reused for the press, so each id has one entry at most.
            if (!t) {
                touches_.push_back({});
                t = &touches_.back();
            }
            t->id = id;
            t->phase = TouchPhase::BEGAN;
            t->previousGlobalX = x;
            t->previousGlobalY = y;
            t->globalX = x;
            t->globalY = y;
            t->timestamp = time_;
            t->target = hit(x, y);
            // Taps that follow one another closely count up.
            int count = 1;
            for (auto it = lastTaps_.begin(); it != lastTaps_.end();) {
                if (time_ - it->time > multiTapTime) {
                    it = lastTaps_.erase(it);
                    continue;
                }
                // The count is one more than the highest among recent presses nearby: a press
                // close to one counted 2 becomes 3. Presses that are recent but too far away are
                // kept, yet do not raise it.
                if (std::hypot(it->x - x, it->y - y) <= multiTapDistance)
                    count = std::max(count, it->count + 1);
                ++it;
            }
            lastTaps_.push_back({x, y, time_, count});
            t->tapCount = count;
            dispatch(static_cast<std::size_t>(t - touches_.data()));
            return;
        }
        case TouchPhase::MOVED:
        case TouchPhase::STATIONARY: {
            // Moves without a press are dropped. The target is not looked up again, so a drag
            // still reports to where it began after leaving that object.
            if (!t || t->phase == TouchPhase::HOVER) return;
            t->previousGlobalX = t->globalX;
            t->previousGlobalY = t->globalY;
            t->globalX = x;
            t->globalY = y;
            t->timestamp = time_;
            t->phase = TouchPhase::MOVED;
            dispatch(static_cast<std::size_t>(t - touches_.data()));
            return;
        }
        case TouchPhase::ENDED: {
            if (!t || t->phase == TouchPhase::HOVER) return;
            t->previousGlobalX = t->globalX;
            t->previousGlobalY = t->globalY;
            t->globalX = x;
            t->globalY = y;
            t->timestamp = time_;
            t->phase = TouchPhase::ENDED;
            dispatch(static_cast<std::size_t>(t - touches_.data()));
            // The entry stays listed during dispatch so that listeners see the ended touch. It is
            // then searched for afresh, because a listener may have changed the list and left the
            // old pointer invalid.
            for (auto it = touches_.begin(); it != touches_.end(); ++it) {
                if (it->id == id && it->phase == TouchPhase::ENDED) {
                    touches_.erase(it);
                    break;
                }
            }
            return;
        }
        case TouchPhase::HOVER: {
            if (t && t->phase != TouchPhase::HOVER) return;
            if (!t) {
                touches_.push_back({});
                t = &touches_.back();
                t->id = id;
                t->previousGlobalX = x;
                t->previousGlobalY = y;
            } else {
                t->previousGlobalX = t->globalX;
                t->previousGlobalY = t->globalY;
            }
            t->phase = TouchPhase::HOVER;
            t->globalX = x;
            t->globalY = y;
            t->timestamp = time_;
            std::shared_ptr<DisplayObject> old = t->target;
            t->target = hit(x, y);
            std::size_t index = static_cast<std::size_t>(t - touches_.data());
            // This event carries the new target already. If the pointer stays on the same object,
            // only the dispatch below runs.
            if (old && old != t->target) {
                // The object the mouse left hears of it: the touch no longer lies on it.
                TouchEvent e(touches_);
                old->dispatchEvent(e);
            }
            // A listener of the old target may have shortened the list, so the index is checked
            // again.
            if (index < touches_.size()) dispatch(index);
            return;
        }
    }
}

void TouchProcessor::tap(float x, float y, int id) {
    inject(TouchPhase::BEGAN, x, y, id);
    inject(TouchPhase::ENDED, x, y, id);
}

// Pressed touches end at their last position, so their targets hear of it. Hovering ones are
// removed without an event.
void TouchProcessor::cancelAll() {
    while (!touches_.empty()) {
        Touch& t = touches_.back();
        if (t.phase == TouchPhase::HOVER) {
            touches_.pop_back();
            continue;
        }
        inject(TouchPhase::ENDED, t.globalX, t.globalY, t.id);
    }
}

// Window coordinates are divided by the scale: 300 at 1.5 becomes 200. Returns true if the event
// was passed on to inject, even if inject then ignored it.
bool TouchProcessor::handleSdlEvent(const SDL_Event& e, float sx, float sy) {
    if (sx <= 0) sx = 1;
    if (sy <= 0) sy = 1;
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // SDL also makes mouse events out of finger touches; dropping those keeps one finger
            // from counting twice.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
            inject(TouchPhase::BEGAN, e.button.x / sx, e.button.y / sy, 0);
            return true;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
            inject(TouchPhase::ENDED, e.button.x / sx, e.button.y / sy, 0);
            return true;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
            inject((e.motion.state & SDL_BUTTON_LMASK) ? TouchPhase::MOVED : TouchPhase::HOVER,
                   e.motion.x / sx, e.motion.y / sy, 0);
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Id 0 is the mouse, so fingers map to 1 through 1000000. The unsigned cast keeps the
            // remainder from being negative.
            int id = 1 + static_cast<int>(static_cast<unsigned long long>(e.tfinger.fingerId) % 1000000ULL);
            // SDL gives finger positions as fractions of the window, so they scale by the stage
            // size and ignore sx and sy: 0.25 on a stage 800 wide is 200.
            float x = e.tfinger.x * stage_.stageWidth(), y = e.tfinger.y * stage_.stageHeight();
            TouchPhase p = e.type == SDL_FINGERDOWN ? TouchPhase::BEGAN
                           : e.type == SDL_FINGERUP ? TouchPhase::ENDED
                                                    : TouchPhase::MOVED;
            inject(p, x, y, id);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace display
