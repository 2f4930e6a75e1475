/*
 * Pays coins for a watched advert, up to a daily cap per account, and answers the player's
 * session. The zone's handler builds an Adverts object for the one call, with the zone's own
 * clock, and sends either an error or the amount added.
 */
#include "server/Adverts.h"

#include <algorithm>
#include <cstdint>
#include <iostream>

#include "server/Zone.h"

namespace server {

AdRewardOutcome Adverts::reward(int accountId) {
    AdRewardOutcome out;
    try {
        storage_.transaction([&] {
            auto acc = storage_.accountById(accountId);
            if (!acc) {
                out.error = errors::kNotLoggedIn;
                return;
            }
            // Days are counted in whole blocks of 86400 seconds, so the cap starts afresh at a
            // fixed moment: 86399 is day 0 and 86400 is day 1.
            const std::int64_t day = clock_() / 86400;
            const int paid = storage_.adRewardsPaid(accountId, day);
            out.ok = true;
            out.money = acc->money;
            // Reaching the cap is not an error: ok and the balance are already set, and nothing is
            // written.
            if (paid >= settings_.adDailyCap) return;
            out.moneyAdded = settings_.adReward;
            acc->money = static_cast<int>(
                std::clamp<std::int64_t>(std::int64_t{acc->money} + settings_.adReward, 0, INT32_MAX));
            storage_.updateAccount(*acc);
            // Stored in the same transaction as the money, so the count and the payment stay in
            // step.
            storage_.setAdRewardsPaid(accountId, day, paid + 1);
            out.money = acc->money;
        });
    } catch (const StorageError& e) {
        std::cerr << "king-server: advert reward failed in storage: " << e.what() << "\n";
        out = AdRewardOutcome{};
        out.error = errors::kServerError;
    }
    return out;
}

void Zone::adReward(Session& s) {
    AdRewardOutcome r = Adverts(settings_, storage_, [this] { return accounts_.now(); }).reward(s.accountId);
    if (!r.ok) {
        pushError(s.id, r.error);
        return;
    }
    net::ServerObject o;
    o.putInt("moneyAdded", r.moneyAdded);
    reply(s.id, "GET_AD_REWARD", std::move(o));
    reachStoredCoins(s.accountId);
}

}  // namespace server
