// SDL's event queue, read once per frame in the PollInput phase. Each event is offered to the
// handlers in the order they were added until one takes it (returns true), so a handler added
// first sees an event before the others and may keep it from them; SDL_QUIT ends the loop.
#pragma once

#include <functional>
#include <vector>

#include "runtime/FrameLoop.h"

union SDL_Event;

namespace runtime {

class InputPump {
public:
    using Handler = std::function<bool(const SDL_Event&)>;

    explicit InputPump(FrameLoop& loop);
    InputPump(const InputPump&) = delete;
    InputPump& operator=(const InputPump&) = delete;

    void add(Handler handler);
    // Offers one event to the handlers; true when one took it.
    bool dispatch(const SDL_Event& event);

private:
    FrameLoop& loop_;
    std::vector<Handler> handlers_;
    StepHandle step_;
};

}  // namespace runtime
