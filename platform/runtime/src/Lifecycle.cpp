/*
 * Turns SDL's foreground, background and window events into ACTIVATE and DEACTIVATE events.
 * handleSdlEvent() returns whether the event was one it acts on, even if the state was already
 * right.
 */
#include "runtime/Lifecycle.h"

#include <SDL.h>

namespace runtime {

void Lifecycle::activate() {
    if (active_) return;
    // Set before dispatching, so that a listener calling activate() again returns at once and
    // causes no second event.
    active_ = true;
    dispatchEventWith(ACTIVATE);
}

void Lifecycle::deactivate() {
    if (!active_) return;
    active_ = false;
    dispatchEventWith(DEACTIVATE);
}

bool Lifecycle::handleSdlEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_APP_DIDENTERFOREGROUND:
            activate();
            return true;
        case SDL_APP_WILLENTERBACKGROUND:
            deactivate();
            return true;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_RESTORED:
                    activate();
                    return true;
                // Several of these can arrive for one user action, such as minimising a focused
                // window; the test in deactivate() lets just the first through.
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    deactivate();
                    return true;
                default:
                    return false;
            }
        default:
            return false;
    }
}

}  // namespace runtime
