// The parts of the login reply whose models are not built yet, kept in the reply's order so that
// every step of the login still reads its keys. Each member names the model that will take it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/ServerObject.h"

struct LoginData {
    struct GiftPrice {
        std::int32_t id = 0;
        std::int32_t price = 0;
    };
    struct CampaignBonus {
        std::int32_t bonusCoinsPercent = 0;
        std::int32_t packId = 0;
    };
    // Players online in one tier; `known` is false for a tier the reply did not describe.
    struct OnlineCount {
        bool known = false;
        std::int32_t min = 0;
        std::int32_t max = 0;
    };

    // MailModel: the unread count, when the reply had one.
    std::optional<std::int32_t> newMessages;
    // GiftModel: the gift prices, when the reply had them.
    std::optional<std::vector<GiftPrice>> giftPrices;
    // TournamentModel: the tournament object as last sent (login or "LOAD_TOURNAMENT_INFO"),
    // with the two values that starting a game needs.
    net::ServerObject tournament;
    std::int32_t tournamentTier = -1;
    std::int32_t tournamentPhase = -1;
    // PurchaseController: owned shop items (the previous ones are dropped at every login) and
    // the coin-pack bonuses.
    std::vector<std::string> ownedItems;
    std::vector<CampaignBonus> campaigns;
    // FriendModel: the friend objects, when the reply had them.
    std::optional<std::vector<net::ServerObject>> friends;
    // OnlineModel: indexed by tier id.
    std::vector<OnlineCount> online;
};
