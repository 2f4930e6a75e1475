// Cards, suits, values and contracts of King as the rules engine sees them, with the names the app
// reads on the wire ("CLUB", "_10", contract ids 0 to 6).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server::king {

inline constexpr int kSeats = 4;
inline constexpr int kCardsPerHand = 13;
inline constexpr int kDeckSize = 52;
inline constexpr int kGamesPerMatch = 20;

// Suit order is the app's: its bots break ties by it.
enum class Suit : std::uint8_t { Club = 0, Diamond = 1, Heart = 2, Spade = 3 };
inline constexpr std::array<Suit, 4> kSuits = {Suit::Club, Suit::Diamond, Suit::Heart, Suit::Spade};

// Values 0 ("_2") to 12 ("_A").
enum Value : std::uint8_t { V2, V3, V4, V5, V6, V7, V8, V9, V10, VJ, VQ, VK, VA };

struct Card {
    Suit suit = Suit::Club;
    std::uint8_t value = V2;

    // 0..51, suit-major: the card's identity for the whole room.
    constexpr int index() const { return static_cast<int>(suit) * 13 + value; }
    static constexpr Card fromIndex(int i) {
        return Card{static_cast<Suit>(i / 13), static_cast<std::uint8_t>(i % 13)};
    }
    bool operator==(const Card&) const = default;
};

enum class Contract : std::uint8_t {
    Trump = 0,
    NoTricks = 1,
    NoHearts = 2,
    NoBoys = 3,
    NoQueens = 4,
    NoKing = 5,
    NoLastTwo = 6,
};
inline constexpr int kContracts = 7;
inline constexpr std::array<Contract, 6> kNegativeContracts = {Contract::NoTricks, Contract::NoHearts,
                                                               Contract::NoBoys,   Contract::NoQueens,
                                                               Contract::NoKing,   Contract::NoLastTwo};
// Games of each contract per match, by contract id.
inline constexpr std::array<int, kContracts> kGamesOfContract = {8, 2, 2, 2, 2, 2, 2};
// Declarations per seat and match.
inline constexpr int kTrumpGamesPerSeat = 2;
inline constexpr int kNegativeGamesPerSeat = 3;

const char* suitName(Suit s);
const char* valueName(int value);
std::optional<Suit> suitFromName(std::string_view name);
std::optional<Contract> contractFromId(int id);
std::string cardName(const Card& c);  // "_Q HEART", for logs and test messages

inline bool isNegative(Contract c) {
    return c != Contract::Trump;
}

// What a card costs in the given contract (positive; 0 for none). Trick-based contracts put no
// penalty on single cards: the tricks themselves cost.
int cardPenalty(Contract contract, const Card& card);

// Penalty cards of a contract that can end a game early once all of them are taken.
int penaltyCardCount(Contract contract);

using Hand = std::vector<Card>;

}  // namespace server::king
