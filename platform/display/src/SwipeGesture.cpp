/*
 * Turns the touches of one target into swipe events by following a single touch at a time. The
 * first touch to begin sets the start point and time, later samples are measured against it, and
 * each touch gives at most one swipe. The target is held weakly, so the gesture does not keep it
 * alive.
 */
#include "display/SwipeGesture.h"

#include <cmath>

namespace display {

SwipeGesture::SwipeGesture(const std::shared_ptr<DisplayObject>& target) : target_(target) {
    if (target)
        token_ = target->on(
            Event::TOUCH, [this](di::Event& e) { onTouch(e); }, this);
}

SwipeGesture::~SwipeGesture() {
    detach();
}

void SwipeGesture::detach() {
    if (auto t = target_.lock()) t->off(Event::TOUCH, token_);
    target_.reset();
    token_ = 0;
}

void SwipeGesture::onTouch(di::Event& e) {
    auto* te = dynamic_cast<TouchEvent*>(&e);
    auto target = target_.lock();
    if (!te || !target) return;
    if (touchId_ < 0) {
        const Touch* t = te->getTouch(*target, TouchPhase::BEGAN);
        if (!t) return;
        touchId_ = t->id;
        startX_ = t->globalX;
        startY_ = t->globalY;
        startTime_ = t->timestamp;
        done_ = false;
        return;
    }
    for (const Touch& t : te->touches) {
        if (t.id != touchId_) continue;
        // The end sample is checked too, before the touch is let go, so a quick flick can still
        // count on release.
        if (t.phase == TouchPhase::MOVED || t.phase == TouchPhase::ENDED)
            check(t.globalX, t.globalY, t.timestamp);
        if (t.phase == TouchPhase::ENDED) touchId_ = -1;
        break;
    }
}

void SwipeGesture::check(float gx, float gy, double time) {
    if (done_) return;
    double elapsed = time - startTime_;
    if (elapsed > maxDuration) {
        done_ = true;
        return;
    }
    float dx = gx - startX_, dy = gy - startY_;
    if (std::hypot(dx, dy) < slop) return;
    bool horizontal = std::fabs(dx) >= std::fabs(dy);
    float along = horizontal ? dx : dy;
    // Ties go to horizontal. An offset of (-30, 20) is a left swipe reported as (-30, 0).
    SwipeDirection dir = horizontal ? (dx > 0 ? SWIPE_RIGHT : SWIPE_LEFT) : (dy > 0 ? SWIPE_DOWN : SWIPE_UP);
    // A wrong direction does not finish the touch; a later sample may still qualify.
    if (!(direction & dir)) return;
    bool farEnough = minOffset > 0 && std::fabs(along) >= minOffset;
    // Touches reported within one frame have no measurable duration: only their offset counts.
    bool fastEnough = minVelocity > 0 && elapsed > 0 && std::fabs(along) / (elapsed * 1000.0) >= minVelocity;
    if (!farEnough && !fastEnough) return;
    done_ = true;
    SwipeEvent ev(RECOGNIZED, horizontal ? dx : 0, horizontal ? 0 : dy, dir);
    dispatchEvent(ev);
}

}  // namespace display
