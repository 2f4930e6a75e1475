/*
 * Translates suits, values and contract ids to and from their text forms, and tells which cards
 * cost points under which contract. Everything is a stateless lookup, and lookups of outside input
 * give nullopt when nothing matches.
 */
#include "server/king/Cards.h"

namespace server::king {

namespace {
constexpr std::array<const char*, 4> kSuitNames = {"CLUB", "DIAMOND", "HEART", "SPADE"};
constexpr std::array<const char*, 13> kValueNames = {"_2", "_3",  "_4", "_5", "_6", "_7", "_8",
                                                     "_9", "_10", "_J", "_Q", "_K", "_A"};
}  // namespace

// The mask keeps the index inside the four names whatever number the suit holds.
const char* suitName(Suit s) {
    return kSuitNames[static_cast<int>(s) & 3];
}

const char* valueName(int value) {
    return value >= 0 && value < 13 ? kValueNames[value] : "";
}

std::optional<Suit> suitFromName(std::string_view name) {
    for (Suit s : kSuits)
        if (name == kSuitNames[static_cast<int>(s)]) return s;
    return std::nullopt;
}

std::optional<Contract> contractFromId(int id) {
    if (id < 0 || id >= kContracts) return std::nullopt;
    return static_cast<Contract>(id);
}

std::string cardName(const Card& c) {
    return std::string(valueName(c.value)) + " " + suitName(c.suit);
}

int cardPenalty(Contract contract, const Card& card) {
    switch (contract) {
        case Contract::NoHearts:
            return card.suit == Suit::Heart ? 30 : 0;
        case Contract::NoBoys:
            return card.value == VJ || card.value == VK ? 60 : 0;
        case Contract::NoQueens:
            return card.value == VQ ? 100 : 0;
        case Contract::NoKing:
            return card.suit == Suit::Heart && card.value == VK ? 320 : 0;
        default:
            return 0;
    }
}

// Must equal the number of cards cardPenalty charges for, because the match ends a game early once
// this many are taken. NoBoys has four jacks and four kings, so 8; 0 means no card can end the
// game early.
int penaltyCardCount(Contract contract) {
    switch (contract) {
        case Contract::NoHearts:
            return 13;
        case Contract::NoBoys:
            return 8;
        case Contract::NoQueens:
            return 4;
        case Contract::NoKing:
            return 1;
        default:
            return 0;
    }
}

}  // namespace server::king
