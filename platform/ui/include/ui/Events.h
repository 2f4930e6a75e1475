// Event types raised by the UI controls (on the control itself, never bubbling). "triggered" is the
// display layer's own, so a listener does not care whether a button is a ui:: one.
#pragma once

#include "display/Events.h"

namespace ui {

struct Event {
    static constexpr const char* TRIGGERED = display::Event::TRIGGERED;
    // A value changed: a toggle's selection, a text input's text, a scroll bar's value.
    static constexpr const char* CHANGE = "change";
    // A list's scroll position changed (raised for every change, dragging and animations included).
    static constexpr const char* SCROLL = "scroll";
    static constexpr const char* SCROLL_START = "scrollStart";
    static constexpr const char* SCROLL_COMPLETE = "scrollComplete";
    static constexpr const char* FOCUS_IN = "focusIn";
    static constexpr const char* FOCUS_OUT = "focusOut";
    // The Return key was pressed in a focused text input.
    static constexpr const char* ENTER = "enter";
};

}  // namespace ui
