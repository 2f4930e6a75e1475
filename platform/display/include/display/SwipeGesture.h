// Recognises a swipe on an object (touches on it or on its children): a single touch that moves at
// least `minOffset` stage units or faster than `minVelocity` units per millisecond (either suffices)
// within `maxDuration`. Raises SwipeGesture::RECOGNIZED (a SwipeEvent) on itself, once per touch.
// The offset along the other axis than the swipe's direction is reported as 0.
#pragma once

#include <memory>

#include "di/EventDispatcher.h"
#include "display/DisplayObject.h"

namespace display {

enum SwipeDirection : unsigned {
    SWIPE_RIGHT = 1,
    SWIPE_LEFT = 2,
    SWIPE_UP = 4,
    SWIPE_DOWN = 8,
    SWIPE_HORIZONTAL = 3,
    SWIPE_VERTICAL = 12,
    SWIPE_ANY = 15
};

class SwipeEvent : public di::Event {
public:
    SwipeEvent(const char* type, float offsetX, float offsetY, SwipeDirection dir)
        : di::Event(type), offsetX(offsetX), offsetY(offsetY), direction(dir) {}
    float offsetX, offsetY;
    SwipeDirection direction;
};

class SwipeGesture : public di::EventDispatcher {
public:
    static constexpr const char* RECOGNIZED = "gestureRecognized";

    // Listens to touches of `target` until destroyed or detached.
    explicit SwipeGesture(const std::shared_ptr<DisplayObject>& target);
    ~SwipeGesture() override;

    float minOffset = 50;      // stage units; <= 0: offset alone never suffices
    float minVelocity = 0.8f;  // stage units per millisecond; <= 0: velocity alone never suffices
    float slop = 5;            // movements below this are taps, never swipes
    double maxDuration = 1.0;  // seconds
    unsigned direction = SWIPE_ANY;

    void detach();

private:
    void onTouch(di::Event& e);
    void check(float gx, float gy, double t);

    std::weak_ptr<DisplayObject> target_;
    di::ListenerToken token_ = 0;
    int touchId_ = -1;
    float startX_ = 0, startY_ = 0;
    double startTime_ = 0;
    bool done_ = false;
};

}  // namespace display
