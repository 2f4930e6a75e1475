/*
 * Drains SDL's queue in the loop's input phase, offering each event to the handlers in the order
 * added until one returns true.
 */
#include "runtime/InputPump.h"

#include <SDL.h>

namespace runtime {

InputPump::InputPump(FrameLoop& loop) : loop_(loop) {
    step_ = loop_.add(
        FramePhase::PollInput,
        [this](double) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) dispatch(e);
        },
        "input");
}

void InputPump::add(Handler handler) {
    if (handler) handlers_.push_back(std::move(handler));
}

bool InputPump::dispatch(const SDL_Event& event) {
    // Handlers still see the quit event, and the result stays false unless one takes it.
    if (event.type == SDL_QUIT) loop_.quit();
    for (const Handler& h : handlers_)
        if (h(event)) return true;
    return false;
}

}  // namespace runtime
