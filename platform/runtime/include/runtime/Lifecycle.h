// The application's activate and deactivate events: the app is active while its window has
// focus and is not minimised (on a phone: while it is in the foreground). Each change is raised
// once, as "activate" or "deactivate", on this dispatcher.
#pragma once

#include "di/EventDispatcher.h"

union SDL_Event;

namespace runtime {

class Lifecycle : public di::EventDispatcher {
  public:
    static constexpr const char* ACTIVATE = "activate";
    static constexpr const char* DEACTIVATE = "deactivate";

    // Starts inactive: the owner calls activate() once the app is up (a headless run never gets
    // a focus event).
    Lifecycle() = default;

    void activate();
    void deactivate();
    bool active() const { return active_; }

    // Feeds the window and application events that change activation; returns whether it was
    // one of them. Every other event is ignored.
    bool handleSdlEvent(const SDL_Event& event);

  private:
    bool active_ = false;
};

}  // namespace runtime
