// The reward of a rewarded video advert: a setting's worth of coins, paid at most `adDailyCap`
// times per account and UTC day (0 beyond). The client never names an amount.
#pragma once

#include <string>

#include "server/Accounts.h"
#include "server/Settings.h"
#include "server/Storage.h"

namespace server {

struct AdRewardOutcome {
    bool ok = false;
    int moneyAdded = 0;
    int money = 0;  // the account's coins afterwards
    std::string error;
};

class Adverts {
public:
    Adverts(const Settings& settings, Storage& storage, Clock clock)
        : settings_(settings), storage_(storage), clock_(std::move(clock)) {}

    AdRewardOutcome reward(int accountId);

private:
    const Settings& settings_;
    Storage& storage_;
    Clock clock_;
};

}  // namespace server
