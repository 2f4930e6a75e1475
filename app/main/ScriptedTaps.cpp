/*
 * Plays a text script of taps and waits against the running window. load turns each line into a
 * step or refuses the whole script; frame, called repeatedly with a growing time, works on one
 * step at a time. A step's target is found by its path of names, must be shown within the step's
 * seconds, and for a tap is then pressed in one call and released in the next through SDL's event
 * queue.
 */
#include "ScriptedTaps.h"

#include <SDL2/SDL.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "display/Stage.h"
#include "display/Window.h"

namespace {

constexpr double kSettleSeconds = 1.0;  // windows fade in, buttons wait for their report

std::vector<std::string> split(const std::string& path) {
    std::vector<std::string> parts;
    std::stringstream in(path);
    for (std::string part; std::getline(in, part, '/');) {
        // Empty parts are dropped, so "a//b" equals "a/b" and "/" gives no parts, which load
        // refuses.
        if (!part.empty()) parts.push_back(part);
    }
    return parts;
}

display::DisplayObject* find(display::Stage& stage, const std::vector<std::string>& path) {
    display::DisplayObject* at = &stage;
    for (const std::string& name : path) {
        at = at->findByName(name);
        if (!at) return nullptr;
    }
    return at;
}

// On the stage, drawn and taking touches, with every parent so.
bool shown(const display::DisplayObject* obj) {
    // A null object skips the loop and ends as false, so the result of find can be passed in
    // unchecked. An object off the stage may pass the loop but fails the last test.
    for (const display::DisplayObject* o = obj; o; o = o->parent()) {
        if (!o->visible() || o->alpha() <= 0 || !o->touchable()) return false;
    }
    return obj && obj->stage();
}

void pushButton(display::Window& window, bool down, float x, float y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = window.sdlWindow() ? SDL_GetWindowID(window.sdlWindow()) : 0;
    e.button.which = 0;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<int>(x);
    e.button.y = static_cast<int>(y);
    SDL_PushEvent(&e);
}

}  // namespace

std::optional<ScriptedTaps> ScriptedTaps::load(const std::string& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot read the script " + file;
        return std::nullopt;
    }
    ScriptedTaps script;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Counted before blank and # lines are skipped, so messages give the line's true place in
        // the file.
        ++number;
        std::stringstream words(line);
        std::string verb, path, extra;
        words >> verb;
        if (verb.empty() || verb[0] == '#') continue;
        Step step;
        step.line = number;
        step.tap = verb == "tap";
        words >> path;
        step.text = path;
        step.path = split(path);
        bool ok = (verb == "tap" || verb == "wait") && !step.path.empty();
        if (ok && words >> extra) {
            try {
                std::size_t used = 0;
                step.seconds = std::stod(extra, &used);
                // The whole word must be a number above 0 and up to 3600, with nothing after it:
                // "5" passes, "5s" stops after one character and fails, and so does "5 6". stod
                // throws on a word like "abc", which is refused the same way.
                ok = used == extra.size() && step.seconds > 0 && step.seconds <= 3600 && !(words >> extra);
            } catch (const std::exception&) {
                ok = false;
            }
        }
        if (!ok) {
            error = file + ":" + std::to_string(number) + ": not a step: " + line;
            return std::nullopt;
        }
        script.steps_.push_back(std::move(step));
    }
    return script;
}

void ScriptedTaps::frame(display::Window& window, double elapsed) {
    if (finished()) return;
    const Step& step = steps_[next_];
    // The release comes before any lookup, because the press may already have changed the screen;
    // it uses the stored point, so both halves land on the same spot.
    if (buttonDown_) {
        pushButton(window, false, tapX_, tapY_);
        buttonDown_ = false;
        std::cout << "script: tapped " << step.text << " at " << elapsed << " s" << std::endl;
        ++next_;
        // -1 means not started: the next step's time runs from the first call that works on it.
        stepStarted_ = shownSince_ = -1;
        return;
    }
    if (stepStarted_ < 0) stepStarted_ = elapsed;
    display::Stage& stage = window.stage();
    display::DisplayObject* target = find(stage, step.path);
    if (!shown(target)) {
        // The settling time must be unbroken, so it starts again if the target vanishes; the
        // step's time limit does not. With 5 seconds from 10.0, a target not shown past 15.0
        // fails.
        shownSince_ = -1;
        if (elapsed - stepStarted_ > step.seconds) {
            std::cerr << "king: script line " << step.line << ": " << step.text << " was not shown within "
                      << step.seconds << " s" << std::endl;
            failed_ = true;
        }
        return;
    }
    if (!step.tap) {
        std::cout << "script: saw " << step.text << " at " << elapsed << " s" << std::endl;
        ++next_;
        stepStarted_ = shownSince_ = -1;
        return;
    }
    if (shownSince_ < 0) shownSince_ = elapsed;
    if (elapsed - shownSince_ < kSettleSeconds) return;
    // Stage points to window pixels, the other way from the window's own mapping of SDL's events.
    int ww = 0, wh = 0;
    if (window.sdlWindow()) SDL_GetWindowSize(window.sdlWindow(), &ww, &wh);
    // A window 1600 wide over a stage of 800 gives 2, so stage x 100 becomes pixel 200. With no
    // size known the scale is 1.
    const float sx = ww > 0 && stage.stageWidth() > 0 ? ww / stage.stageWidth() : 1;
    const float sy = wh > 0 && stage.stageHeight() > 0 ? wh / stage.stageHeight() : 1;
    const auto b = target->getBounds(nullptr);
    tapX_ = (b.x + b.width / 2) * sx;
    tapY_ = (b.y + b.height / 2) * sy;
    pushButton(window, true, tapX_, tapY_);
    buttonDown_ = true;
}
