// The mini-game tests' replies, as the server sends them, and the app's frames on its headless
// stage: the stage's frame (reels, wheel, shakes) and the app's clocks, 1/60 s each.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "NavKit.h"
#include "display/Stage.h"
#include "display/Window.h"

namespace navtest {

inline const std::vector<std::int32_t> kScratchPrizes{100, 200, 300, 500, 750, 1000, 2500, 5000};
inline const std::vector<std::int32_t> kSlotPrizes{50, 100, 150, 250, 400, 600, 1000, 2000, 5000, 10000};
inline const std::vector<std::int32_t> kSectors{1, 2, 0, 3, 1, 4, 2, 5, 1, 0, 3, 6,
                                                2, 1, 4, 0, 3, 2, 7, 1, 0, 2, 5, 3};
inline const std::vector<std::int32_t> kSectorRewards{0, 50, 100, 250, 500, 1000, 2500, 10000};
constexpr std::int32_t kPrice = 100;

inline net::ServerObject common(std::int32_t reward) {
    return net::ServerObject()
        .putInt("price", kPrice)
        .putInt("moneyReward", reward)
        .putLong("miniGameCooldown", 3600)
        .putInt("miniGameType", 2);
}

inline net::ServerObject scratchReply(std::vector<std::int32_t> symbols, std::vector<std::int32_t> wins,
                                      std::int32_t reward,
                                      std::vector<std::int32_t> prizes = kScratchPrizes) {
    return common(reward)
        .putIntArray("scratchPrizes", std::move(prizes))
        .putIntArray("scratchSymbols", std::move(symbols))
        .putIntArray("scratchWinSymIndexes", std::move(wins));
}

inline net::ServerObject slotReply(std::vector<std::int32_t> symbols, std::int32_t reward,
                                   std::vector<std::int32_t> prizes = kSlotPrizes) {
    return common(reward)
        .putIntArray("slotSymbols", std::move(symbols))
        .putIntArray("slotPrizes", std::move(prizes));
}

inline net::ServerObject wheelReply(std::int32_t finalSector, std::int32_t reward,
                                    std::vector<std::int32_t> sectors = kSectors,
                                    std::vector<std::int32_t> rewards = kSectorRewards) {
    return common(reward)
        .putIntArray("wheelSectors", std::move(sectors))
        .putIntArray("sectorRewards", std::move(rewards))
        .putInt("finalSector", finalSector);
}

// The King controller's own choice of screen, reached from outside.
struct KingScreens : KingController {
    using KingController::miniGameViewClass;
};

inline void frames(NavApp& app, double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60) {
        app.screenWindow->stage().advanceFrame(1.0 / 60);
        app.advance(1.0 / 60);
    }
}

// The reply, then frames until its screen is built; the screen, null when it is not a V.
template <class V>
std::shared_ptr<V> play(NavApp& app, const std::string& reply, const net::ServerObject& params) {
    app.game->miniGameClass = KingScreens().miniGameViewClass(reply);
    apptest::reply(*app.server, reply, params);
    for (int i = 0; i < 600 && !(app.game->overlayView() && app.game->overlayView()->numChildren() > 0); ++i)
        frames(app, 1.0 / 60);
    return std::dynamic_pointer_cast<V>(app.game->overlayView());
}

}  // namespace navtest
