// The mouse pointer's look over a control that takes taps: the system's hand cursor while a pointer
// hovers over it, the arrow again once the pointer leaves it or the control leaves the stage.
#pragma once

#include "di/EventDispatcher.h"
#include "display/DisplayObject.h"
#include "display/Events.h"

namespace ui {

enum class Cursor { Arrow, Hand };

// The cursor the controls last asked for (also where the display has no pointer to show it on).
Cursor shownCursor();

class HandCursor {
public:
    explicit HandCursor(display::DisplayObject& owner) : owner_(owner) {}
    ~HandCursor();
    HandCursor(const HandCursor&) = delete;
    HandCursor& operator=(const HandCursor&) = delete;

    // A touch event that reached the owner: a pointer hovering over `area` (the owner itself when
    // null) shows the hand.
    void onTouch(const display::TouchEvent& e, const display::DisplayObject* area = nullptr);
    void hide() { show(false); }
    bool shown() const { return shown_; }

private:
    void show(bool on);

    display::DisplayObject& owner_;
    const display::DisplayObject* area_ = nullptr;
    bool shown_ = false;
    display::DisplayObject* stageWatched_ = nullptr;
    di::ListenerToken stageToken_ = 0;
};

}  // namespace ui
