#include "ui/HandCursor.h"

#include <SDL2/SDL.h>

#include "display/Stage.h"

namespace ui {

namespace {

Cursor g_shown = Cursor::Arrow;

void showSystemCursor(Cursor c) {
    g_shown = c;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    // Made once; a display without a pointer (the dummy driver) has none, and nothing is shown.
    static SDL_Cursor* hand = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    static SDL_Cursor* arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    if (SDL_Cursor* sc = c == Cursor::Hand ? hand : arrow) SDL_SetCursor(sc);
}

}  // namespace

Cursor shownCursor() {
    return g_shown;
}

HandCursor::~HandCursor() {
    if (stageWatched_) stageWatched_->off(stageToken_);
    if (shown_) showSystemCursor(Cursor::Arrow);
}

void HandCursor::onTouch(const display::TouchEvent& e, const display::DisplayObject* area) {
    const display::DisplayObject& over = area ? *area : owner_;
    if (!shown_ && e.getTouch(over, display::TouchPhase::HOVER)) {
        area_ = &over;
        show(true);
    }
}

void HandCursor::show(bool on) {
    if (on == shown_) return;
    shown_ = on;
    showSystemCursor(on ? Cursor::Hand : Cursor::Arrow);
    if (!on) {
        if (stageWatched_) stageWatched_->off(stageToken_);
        stageWatched_ = nullptr;
        return;
    }
    display::Stage* st = owner_.stage();
    if (!st) return;
    // The pointer leaving the area is seen by the stage, which every touch event reaches.
    stageWatched_ = st;
    stageToken_ = st->on(
        display::Event::TOUCH,
        [this](di::Event& ev) {
            auto* te = dynamic_cast<display::TouchEvent*>(&ev);
            if (te && area_ && !te->getTouch(*area_)) show(false);
        },
        this);
}

}  // namespace ui
