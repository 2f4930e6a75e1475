// A King table on king-server: four seats, bots in every seat no member holds, one match after
// another in the same room. It turns the rules engine's steps into one "MODEL_UPDATED" each, hands
// bot moves to one app when it can, and settles the match in storage as the result goes out.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "server/Room.h"
#include "server/king/KingMatch.h"
#include "server/king/Snapshot.h"

namespace server::king {

struct KingRoomOptions {
    MatchConfig match;
    // Let a member's app compute the bot seats' moves; only the move the server's bot would make
    // is taken from it, so an app cannot steer a bot seat.
    bool delegateBots = false;
    double rematchWait = 30.0;  // after the first "KING_REMATCH", the others have this long to join in
    std::optional<std::uint64_t> seed;  // default: from the server's random source
};

class KingRoom : public Room {
public:
    KingRoom(RoomContext& context, RoomInfo info, KingRoomOptions options = {});

    int join(SessionId session) override;
    void leave(SessionId session) override;
    void onCommand(SessionId session, const std::string& command, const net::ServerObject& params) override;
    void tick(double seconds) override;
    bool acceptsPlayers() const override;

    const KingMatch& match() const { return match_; }
    // The snapshot as the given member would receive it now (no delegation is started by asking).
    net::ServerObject snapshotFor(SessionId session) const;
    // The member computing the current bot move, or kNoSession.
    SessionId delegate() const { return delegate_; }
    // Delegated moves that were legal but not the bot's own, and so replaced by it.
    int replacedDelegatedMoves() const { return replacedDelegatedMoves_; }

private:
    struct Seat {
        bool human = false;
        SessionId session = kNoSession;
        int accountId = 0;
        int botUserId = 0;
        std::string botName;
        int botLevel = 1;
        int botMoney = 0;
        bool isWinner = false;
        int moneyReward = 0;
        int xpReward = 0;
    };

    void onChange(const Change& change);
    void publish();
    void decideDelegation();
    void settleMatch();
    void seatBot(int seat);
    void startRematch();
    bool inMatch() const;
    std::array<SeatView, kSeats> seatViews() const;
    RecipientFlags flagsFor(SessionId session, bool delegating) const;
    void playCard(SessionId session, const net::ServerObject& params);
    void replaceDelegatedMove();
    void selectContract(SessionId session, const net::ServerObject& params);
    // The engine seat whose move the session may make now, or -1.
    int actingSeatFor(SessionId session) const;

    KingRoomOptions options_;
    KingMatch match_;
    std::array<Seat, kSeats> seats_;
    std::set<SessionId> initSent_;  // every app that ever got INIT_GAME in this room
    int nextBotId_ = 0;
    SessionId delegate_ = kNoSession;
    std::uint64_t decidedTurn_ = 0;   // the bot turn whose delegation was decided
    bool delegationPending_ = false;  // the next update carries the delegation
    int replacedDelegatedMoves_ = 0;
    std::set<SessionId> rematchVotes_;
    std::optional<double> rematchDeadline_;
    double clock_ = 0.0;
};

}  // namespace server::king
