// One store product of the shop: a coin pack or a cosmetic item of the zone.
#pragma once

#include <cstdint>
#include <string>

struct PurchasePackage {
    std::int32_t type = 0;
    std::int32_t ingameId = 0;  // the row's position in its table, from 1
    std::uint32_t qty = 1;      // coins of a pack; 1 for an item
    std::string iosId;
    std::string androidId;
    std::string localizedPrice;  // the store's price text; empty until the store supplied it
    std::string title;
    std::string description;
    bool loaded = false;
    bool owned = false;
    bool selected = false;
    bool consumable = false;
    double bonus = 0;  // campaign bonus in percent of qty
};
