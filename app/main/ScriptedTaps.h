// A list of taps played through SDL's event queue, as a player's mouse would give them, so that a
// run from the command line (a headless check of the whole app) goes the way a player goes.
//
// One step a line; blank lines and lines starting with '#' are skipped:
//   tap PATH [SECONDS]   wait until the object is shown, let it settle for a second, tap its middle
//   wait PATH [SECONDS]  wait until the object is shown
// PATH names objects from the stage down, '/' between names ("purchaseWin/buyBut": the first
// "buyBut" inside the first "purchaseWin"). SECONDS (app time, 60 by default) bounds the wait.
// The app quits when the last step is done, or when a step's time runs out.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace display {
class Window;
}

class ScriptedTaps {
public:
    // The steps of `file`; none, with `error` set, when it cannot be read or a line is not a step.
    static std::optional<ScriptedTaps> load(const std::string& file, std::string& error);

    // Runs once a frame with the loop's elapsed app time.
    void frame(display::Window& window, double elapsed);
    bool finished() const { return next_ >= steps_.size() || failed_; }
    bool failed() const { return failed_; }

private:
    struct Step {
        bool tap = false;
        std::vector<std::string> path;
        std::string text;  // the path as written, for messages
        double seconds = 60;
        int line = 0;
    };
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    bool failed_ = false;
    double stepStarted_ = -1;  // elapsed time the current step began
    double shownSince_ = -1;   // elapsed time its object was first seen shown
    bool buttonDown_ = false;  // the press went out; the release follows in the next frame
    float tapX_ = 0, tapY_ = 0;
};
