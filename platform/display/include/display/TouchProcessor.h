// Turns input (SDL mouse and finger events, or touches injected by tests) into Touches and raises
// TouchEvents on the objects they hit. A touch stays with the object where it began until it ends;
// taps that begin close together in space and time count up (double taps).
#pragma once

#include <SDL2/SDL.h>

#include <memory>
#include <vector>

#include "display/Events.h"

namespace display {

class Stage;

class TouchProcessor {
public:
    explicit TouchProcessor(Stage& stage) : stage_(stage) {}

    // Feeds one SDL event; returns true when it was a pointer event. Window coordinates are divided
    // by `scaleX/Y` (window pixels per stage unit).
    bool handleSdlEvent(const SDL_Event& e, float scaleX = 1, float scaleY = 1);
    // Programmatic input in stage coordinates. BEGAN, MOVED and ENDED act like a finger (MOVED and
    // ENDED without a BEGAN are ignored); HOVER like a mouse without a button.
    void inject(TouchPhase phase, float x, float y, int id = 0);
    // A whole tap at a point (began then ended).
    void tap(float x, float y, int id = 0);

    // Seconds on the stage's clock (advanced by Stage::advanceFrame).
    void advanceTime(double dt) { time_ += dt; }
    double time() const { return time_; }
    // Ends every touch (a touch's target that leaves the stage keeps it until it ends).
    void cancelAll();

    const std::vector<Touch>& currentTouches() const { return touches_; }
    double multiTapTime = 0.3;    // seconds between the taps of a double tap
    float multiTapDistance = 25;  // stage units between them

private:
    void dispatch(std::size_t changed);
    Touch* find(int id);

    Stage& stage_;
    std::vector<Touch> touches_;
    struct LastTap {
        float x, y;
        double time;
        int count;
    };
    std::vector<LastTap> lastTaps_;
    double time_ = 0;
    int mouseButtons_ = 0;
};

}  // namespace display
