#include "minigames/MiniGameReply.h"

#include <algorithm>

#include "components/AlertWindow.h"
#include "controllers/BaseGameController.h"
#include "di/EventBus.h"
#include "events/AppEvent.h"
#include "minigames/C_Slot.h"
#include "models/AppModel.h"
#include "runtime/Log.h"
#include "tween/Manager.h"
#include "views/BaseView.h"

namespace {

bool allIn(const std::vector<std::int32_t>& values, std::int32_t lo, std::int32_t hi) {
    return std::all_of(values.begin(), values.end(), [lo, hi](std::int32_t v) { return v >= lo && v <= hi; });
}

bool noNegative(const std::vector<std::int32_t>& values) {
    return std::all_of(values.begin(), values.end(), [](std::int32_t v) { return v >= 0; });
}

}  // namespace

bool MiniGameReply::scratchFits(const AppModel& m) {
    if (m.scratchSymbols.size() != SCRATCH_CARDS || m.scratchPrizes.size() != SCRATCH_PRIZES) return false;
    if (m.scratchWinSymIndexes.size() > SCRATCH_CARDS) return false;
    // Symbol pictures exist for as many symbols as the pay table has rows.
    if (!allIn(m.scratchSymbols, 0, static_cast<std::int32_t>(SCRATCH_PRIZES) - 1)) return false;
    if (!allIn(m.scratchWinSymIndexes, 0, static_cast<std::int32_t>(SCRATCH_CARDS) - 1)) return false;
    // A card counted twice would never let the win come.
    auto sorted = m.scratchWinSymIndexes;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return false;
    // Winnings come when the last winning card opens: without one they would never come.
    if (m.moneyReward > 0 && m.scratchWinSymIndexes.empty()) return false;
    return noNegative(m.scratchPrizes) && m.moneyReward >= 0;
}

bool MiniGameReply::slotFits(const AppModel& m) {
    if (m.slotSymbols.size() != static_cast<std::size_t>(C_Slot::REELS)) return false;
    if (m.slotPrizes.size() != SLOT_PRIZES) return false;
    return allIn(m.slotSymbols, 0, C_Slot::SYMBOL_TYPES - 1) && noNegative(m.slotPrizes) &&
           m.moneyReward >= 0;
}

bool MiniGameReply::wheelFits(const AppModel& m) {
    if (m.wheelSectors.size() != WHEEL_SECTORS || m.sectorRewards.empty()) return false;
    // Every sector's symbol has a reward to show (rewards are indexed by symbol id).
    if (!allIn(m.wheelSectors, 0, static_cast<std::int32_t>(m.sectorRewards.size()) - 1)) return false;
    if (m.finalSector < 0 || m.finalSector >= static_cast<std::int32_t>(WHEEL_SECTORS)) return false;
    return noNegative(m.sectorRewards) && m.moneyReward >= 0;
}

void MiniGameReply::refuse(BaseView& view, const std::string& game) {
    runtime::trace("mini-game reply for " + game + " does not fit its screen; back to the lobby");
    if (view.appModel && view.appModel->moneyReward < 0) view.appModel->moneyReward = 0;
    if (view.dispatcher && view.appModel && view.appModel->moneyReward > 0) {
        AppEvent gained(AppEvent::MONEY_GAINED);
        view.dispatcher->dispatchEvent(gained);
    }
    if (view.gameController) view.gameController->displayWindow(std::make_shared<AlertWindow>("T_Error"));
    // The screen is in the middle of being built or reset: it goes on the next step.
    std::weak_ptr<di::EventBus> bus = view.dispatcher;
    tween::delayedCall(0, [bus] {
        if (auto b = bus.lock()) {
            AppEvent e(AppEvent::GOTO_LOBBY_REQ);
            b->dispatchEvent(e);
        }
    });
}
