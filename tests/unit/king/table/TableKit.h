// A whole app (NavKit) joined to a King room, with a hand-built table to send as the room's
// snapshots, and helpers to read what the controller sent back.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "KingTable.h"
#include "NavKit.h"
#include "net/ServerObject.h"

class KingModel;
class KingView;
class ShortPlayer;

namespace tabletest {

class TableTest : public navtest::NavTest {
protected:
    void SetUp() override;

    // Joins room 17 at tier 4 (fee 10, prize 40) and waits for "PLAYER_READY_FOR_GAME".
    void join();
    // The room's replies, as the server client raises them.
    void reply(const std::string& command, const net::ServerObject& params = {});
    void initGame() { reply("INIT_GAME", snapshot()); }
    // A running trump game in which the local player (seat 0) is to play one of `ownCards`, with
    // a 15 s turn.
    void ownTurn(const std::string& ownCards);
    void update() { reply("MODEL_UPDATED", snapshot()); }
    // The table's snapshot with the local player at `ownIndex` and per-seat overrides.
    net::ServerObject snapshot();
    // Waits until the peer has received `n` room requests of `command`; the last one's params.
    const net::Message* sentToRoom(const std::string& command, std::size_t n = 1);

    std::shared_ptr<KingModel> model();
    KingView* view();
    ShortPlayer& player();
    std::int32_t localUserId();

    kingtest::Table table;
    int ownIndex = 0;
    std::array<std::int32_t, 4> moneyReward{}, xpReward{};
    // Score rows by contract id: {declarer, s0, s1, s2, s3}.
    std::vector<std::pair<std::int32_t, std::array<std::int32_t, 5>>> scoreRows;
};

}  // namespace tabletest
