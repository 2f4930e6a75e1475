// The whole-game object of "INIT_GAME" and "MODEL_UPDATED", built for one recipient: the match
// state is the same for everybody; who may act now (and for whom), and which cards show their
// face, is not.
#pragma once

#include <array>
#include <string>

#include "net/ServerObject.h"
#include "server/king/KingMatch.h"

namespace server::king {

// Object ids, fixed for the life of a room: the app matches every update to what it holds by id
// alone. Which card a card id stands for changes at every deal (KingMatch::cardSlot), so that an
// id seen face up in one game says nothing about the hands of the next.
namespace ids {
inline constexpr int kDeck = 1;
inline constexpr int kPlay = 2;
inline constexpr int seat(int s) {
    return 10 * (s + 1);
}
inline constexpr int hand(int s) {
    return seat(s) + 1;
}
inline constexpr int trick(int s) {
    return seat(s) + 2;
}
inline constexpr int kFirstCard = 100;
inline int card(const KingMatch& m, const Card& c) {
    return kFirstCard + m.cardSlot(c);
}
// The card behind an id in the current deal; nullopt for an id that is not a card's.
std::optional<Card> cardFromId(const KingMatch& m, int id);
}  // namespace ids

// Who sits in a seat, as the table shows it.
struct SeatView {
    int userId = 0;
    std::string username;
    std::string avatar;
    int dbId = 0;
    int level = 1;
    int money = 0;
    bool isBot = true;
    bool isWinner = false;
    int moneyReward = 0;
    int xpReward = 0;
};

// What one recipient may do with, and see in, this snapshot. Cards show their suit and value
// only in the recipient's own hand, in the current trick and in the won piles; with calcBotMove
// also in the hand of the active bot seat it computes the move for. Every other card goes with an
// empty suit and value, never playable and without a penalty.
struct RecipientFlags {
    int seat = -1;             // the recipient's own seat (carries calcBotMove); -1 for none
    bool playAllowed = false;  // its own turn, or a delegated bot move
    bool calcBotMove = false;  // compute the active bot seat's move
    int timeout = 0;           // seconds left for its own decision
};

net::ServerObject buildSnapshot(const KingMatch& match, const std::array<SeatView, kSeats>& seats,
                                const RecipientFlags& flags);

}  // namespace server::king
