#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/InputPump.h"

namespace {

SDL_Event keyDown(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    return e;
}

// Events pushed on SDL's queue are read at the next frame and offered to the handlers in order:
// the first that takes an event keeps it from the later ones; what nobody takes is dropped.
TEST(InputPump, OffersEachQueuedEventInOrderUntilOneTakesIt) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    runtime::FrameLoop loop;
    runtime::InputPump pump(loop);
    std::vector<std::string> seen;
    bool fieldFocused = true;
    pump.add([&](const SDL_Event& e) {
        if (!fieldFocused || e.type != SDL_KEYDOWN || e.key.keysym.sym != SDLK_BACKSPACE) return false;
        seen.push_back("field");
        return true;
    });
    pump.add([&](const SDL_Event& e) {
        if (e.type == SDL_KEYDOWN) seen.push_back("app " + std::string(SDL_GetKeyName(e.key.keysym.sym)));
        return e.type == SDL_KEYDOWN;
    });

    SDL_Event e = keyDown(SDLK_BACKSPACE);
    SDL_PushEvent(&e);
    e = keyDown(SDLK_a);
    SDL_PushEvent(&e);
    EXPECT_TRUE(seen.empty()) << "read only by the frame loop";
    loop.step(1.0 / 60);
    EXPECT_EQ(seen, (std::vector<std::string>{"field", "app A"}));

    // No field focused: the key goes on to what handled it before.
    fieldFocused = false;
    seen.clear();
    e = keyDown(SDLK_BACKSPACE);
    SDL_PushEvent(&e);
    loop.step(1.0 / 60);
    EXPECT_EQ(seen, (std::vector<std::string>{"app Backspace"}));

    e = SDL_Event{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    loop.step(1.0 / 60);
    EXPECT_TRUE(loop.quitRequested());
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

}  // namespace
