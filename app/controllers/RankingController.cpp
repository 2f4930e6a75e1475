/*
 * Each load is a chain: `loading_` is set, `send` registers a one-time listener and sends the
 * request, and the reply handler updates rows and indexes. A first load makes two requests in
 * turn, the player's own row and then the list; a range load asks for the list at once. Both kinds
 * share one reply command, so `loading_` turns away further loads until shortly after the list has
 * arrived.
 */
#include "controllers/RankingController.h"

#include <algorithm>
#include <limits>

#include "constants/C_CommType.h"
#include "controllers/BaseGameController.h"
#include "di/ServiceContainer.h"
#include "events/RankEvent.h"
#include "net/ServerClient.h"
#include "net/ServerObject.h"
#include "runtime/Log.h"
#include "tween/Manager.h"

namespace {
constexpr std::int64_t kIntMax = std::numeric_limits<std::int32_t>::max();
}  // namespace

RankingController::RankingController() : rankings(std::make_shared<ui::ListCollection>()) {}

RankingController::~RankingController() = default;

void RankingController::inject(di::Injector& in) {
    BaseController::inject(in);
    in.inject(server);
}

void RankingController::raise(const char* type) {
    if (!dispatcher) return;
    RankEvent e(type);
    dispatcher->dispatchEvent(e);
}

void RankingController::send(std::int64_t from, std::int64_t to, bool isPlayer) {
    net::ServerObject p;
    // Clamped while still 64 bits wide, so the narrowing cast cannot wrap a large position into a
    // negative one.
    p.putInt("from", static_cast<std::int32_t>(std::clamp<std::int64_t>(from, 0, kIntMax)));
    p.putInt("to", static_cast<std::int32_t>(std::clamp<std::int64_t>(to, 0, kIntMax)));
    p.putUtfString("rankType", rankType);
    p.putBool("isPlayer", isPlayer);
    std::weak_ptr<int> alive = lifeToken_;
    if (gameController) {
        // The listener goes in before the request leaves, so that even an immediate reply finds
        // it.
        gameController->listenOnceFor(C_CommType::LOAD_RANKS,
                                      [this, alive, isPlayer](const net::ServerObject& r) {
                                          // The token dies with the controller; this test must
                                          // come before any use of `this`.
                                          if (alive.expired()) return;
                                          if (isPlayer) {
                                              onOwnRow(r);
                                          } else {
                                              onList(r);
                                          }
                                      });
    }
    if (server) server->send(net::ExtensionRequest{C_CommType::LOAD_RANKS, p, nullptr});
}

void RankingController::initialLoad(const std::string& type) {
    if (loading_) return;
    rankType = type;
    rankings = std::make_shared<ui::ListCollection>();
    firstLoad_ = true;
    startIndex_ = endIndex_ = 0;
    // NO_END lies above the 32-bit range, so `total_` sets no limit until an empty reply replaces
    // it.
    total_ = NO_END;
    loading_ = true;
    raise(RankEvent::RANK_LOADING_STARTED);
    send(0, 9, true);
}

void RankingController::onOwnRow(const net::ServerObject& reply) {
    localPlayerRankInfo = RankItem{};
    const net::ServerArray* rows = reply.tryGetArray("rankings");
    if (rows && rows->size() == 1) {
        if (const net::ServerObject* row = rows->tryGetObject(0)) {
            localPlayerRankInfo.initFromObject(*row);
            localPlayerRankInfo.rankType = rankType;
            raise(RankEvent::PLAYER_RANK_LOADED);
        }
    }
    // The list is requested even when no own row came back. `loading_` stays set from the first
    // request to here, so no range load can slip in between.
    send(0, 9, false);
}

void RankingController::onList(const net::ServerObject& reply) {
    const net::ServerArray* rows = reply.tryGetArray("rankings");
    const std::size_t count = rows ? rows->size() : 0;
    std::int64_t from = startIndex_, to = endIndex_;
    if (count == 0) {
        // An empty reply marks the end. With 0 to 14 held and nothing returned for 15 to 19,
        // `total_` becomes 14, and the test 14 < 13 stops further upward loads.
        total_ = endIndex_;
    } else {
        from = reply.tryGetInt("from").value_or(static_cast<std::int32_t>(std::min(startIndex_, kIntMax)));
        to = reply.tryGetInt("to").value_or(static_cast<std::int32_t>(std::min(endIndex_, kIntMax)));
    }
    itemsLoaded = 0;
    const bool before = from < startIndex_;
    for (std::size_t i = 0; i < count; ++i) {
        const net::ServerObject* row = rows->tryGetObject(i);
        if (!row) continue;
        RankItem item;
        item.initFromObject(*row);
        item.rankType = rankType;
        if (before) {
            // `itemsLoaded` doubles as the insert position: rows 15, 16, 17 go in at 0, 1, 2 and
            // keep their order, and a skipped entry leaves no gap.
            rankings->addItemAt(std::move(item), itemsLoaded);
        } else {
            rankings->addItem(std::move(item));
        }
        ++itemsLoaded;
    }
    if (before) {
        startIndex_ = from;
    } else {
        endIndex_ = to;
    }
    if (rankings->length() > MAX_ITEMS_LOADED) {
        if (direction_ == LOAD_DIR_UP) {
            // Rows are dropped from the end opposite to the load. Going up with 0 to 54 held, 55
            // rows become 35 and `startIndex_` moves to 20.
            for (int i = 0; i < TRIM_SIZE; ++i) rankings->removeItemAt(0);
            startIndex_ += TRIM_SIZE;
        } else if (direction_ == LOAD_DIR_DOWN) {
            for (int i = 0; i < TRIM_SIZE; ++i) rankings->removeItemAt(rankings->length() - 1);
            endIndex_ -= TRIM_SIZE;
        }
    }
    if (firstLoad_) {
        firstLoad_ = false;
        startIndex_ = from;
        endIndex_ = to;
        raise(RankEvent::INITIAL_RANKINGS_LOADED);
    } else {
        raise(RankEvent::RANKINGS_UPDATED);
    }
    std::weak_ptr<int> alive = lifeToken_;
    // `loading_` is released only after a short hold, which spaces out loads requested in quick
    // succession.
    tween::delayedCall(LOADING_HOLD,
                       [this, alive] {
                           if (!alive.expired()) loading_ = false;
                       },
                       {this, "rankLoading"});
}

void RankingController::requestRangeLoad(std::int32_t direction) {
    if (loading_) return;
    std::int64_t from = 0, to = 0;
    if (direction == LOAD_DIR_DOWN && startIndex_ > 0) {
        // Ranges include both ends: from a start of 20 this asks for 15 to 19, and from a start of
        // 3 for 0 to 2.
        from = std::max<std::int64_t>(0, startIndex_ - PAGE_SIZE);
        to = startIndex_ - 1;
    } else if (direction == LOAD_DIR_UP && endIndex_ < total_ - 1 && endIndex_ < kIntMax) {
        from = endIndex_ + 1;
        to = std::min(endIndex_ + PAGE_SIZE, kIntMax);
    } else {
        return;
    }
    direction_ = direction;
    loading_ = true;
    raise(RankEvent::RANK_LOADING_STARTED);
    send(from, to, false);
}
