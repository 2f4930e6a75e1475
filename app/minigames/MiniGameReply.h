// Whether a mini-game reply, as the AppModel keeps it, fits the screen that plays it: every array
// has the length the screen draws and every index names something drawn. A screen plays nothing
// from a reply that does not fit: it shows the error alert and goes back to the lobby.
#pragma once

#include <memory>
#include <string>

class AppModel;
class BaseView;

class MiniGameReply {
public:
    static constexpr std::size_t SCRATCH_CARDS = 9;
    static constexpr std::size_t SCRATCH_PRIZES = 8;
    static constexpr std::size_t SLOT_PRIZES = 10;
    static constexpr std::size_t WHEEL_SECTORS = 24;

    static bool scratchFits(const AppModel& model);
    static bool slotFits(const AppModel& model);
    static bool wheelFits(const AppModel& model);

    // The "T_Error" alert, then the lobby once the screen's current step has returned. What the
    // server stored stands: the reply's winnings are credited, so the coins agree with it.
    static void refuse(BaseView& view, const std::string& game);
};
