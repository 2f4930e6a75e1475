// The server's own player for bot seats nobody computes for and for turns that ran out. It plays
// legal, plain-sense King from what any seat may know: its own hand and the cards already played.
#pragma once

#include "server/king/KingMatch.h"

namespace server::king {

class ServerBot {
  public:
    // The contract for the declaring seat; only called while the seat may choose.
    static ContractChoice chooseContract(const KingMatch& match, int seat);
    // The card for the seat to play; only called while the seat has allowed cards.
    static Card chooseCard(const KingMatch& match, int seat);

    // Rating of one contract for a hand: the expected points relative to an average seat.
    static double rateContract(const Hand& hand, Contract c, Suit* bestTrump = nullptr);
};

}  // namespace server::king
