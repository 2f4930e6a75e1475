// The King match vocabulary: table size, the match states the server sends, the contract ids and
// the lists that order them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

struct C_King {
    static constexpr std::int32_t NUM_PLAYERS = 4;

    static constexpr std::string_view WAITING_FOR_PLAYERS = "WAITING_FOR_PLAYERS";
    static constexpr std::string_view SELECT_CONTRACT = "SELECT_CONTRACT";
    static constexpr std::string_view GAME_RUNNING = "GAME_RUNNING";
    static constexpr std::string_view GAME_COMPLETE = "GAME_COMPLETE";
    static constexpr std::string_view MATCH_COMPLETE = "MATCH_COMPLETE";

    static constexpr std::int32_t TRUMP = 0;
    static constexpr std::int32_t NO_TRICKS = 1;
    static constexpr std::int32_t NO_HEARTS = 2;
    static constexpr std::int32_t NO_BOYS = 3;
    static constexpr std::int32_t NO_QUEENS = 4;
    static constexpr std::int32_t NO_KING = 5;
    static constexpr std::int32_t NO_LAST_2 = 6;
    static constexpr std::int32_t NUM_CONTRACTS = 7;

    // The contract selector's button order.
    static constexpr std::array<std::int32_t, 6> NEGATIVE_CONTRACTS = {1, 2, 3, 4, 5, 6};
    // The score sheet's row order, and the order in which the bot rates contracts.
    static constexpr std::array<std::int32_t, 7> ALL_CONTRACTS = {1, 2, 3, 4, 5, 6, 0};
    // By position in ALL_CONTRACTS, not by id: trump (id 0, last) has 8.
    static constexpr std::array<std::int32_t, 7> GAMES_PER_CONTRACT = {2, 2, 2, 2, 2, 2, 8};

    static constexpr bool isContract(std::int32_t id) { return id >= 0 && id < NUM_CONTRACTS; }

    // What a card costs in a game of the contract, as the server counts it while cards are
    // played. The server sends every visible card's penalty; the bot needs this only for the cards
    // of other hands, which it cannot see.
    static constexpr std::int32_t cardPenalty(std::int32_t id, std::string_view suit,
                                              std::string_view value) {
        switch (id) {
            case NO_HEARTS:
                return suit == "HEART" ? 30 : 0;
            case NO_BOYS:
                return value == "_J" || value == "_K" ? 60 : 0;
            case NO_QUEENS:
                return value == "_Q" ? 100 : 0;
            case NO_KING:
                return suit == "HEART" && value == "_K" ? 320 : 0;
            default:
                return 0;
        }
    }
    // Games of a contract per match, looked up by id; 0 for an unknown id.
    static constexpr std::int32_t gamesOfContract(std::int32_t id) {
        for (std::size_t i = 0; i < ALL_CONTRACTS.size(); ++i)
            if (ALL_CONTRACTS[i] == id) return GAMES_PER_CONTRACT[i];
        return 0;
    }
};
