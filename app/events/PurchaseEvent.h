// Shop requests on the bus: buy a package, or open the coin window (no package).
#pragma once

#include <any>
#include <string>

#include "di/Event.h"

class PurchaseEvent : public di::Event {
public:
    static constexpr const char* BUY_REQ = "BUY_REQ";
    static constexpr const char* SHOW_PURCHASE_WINDOW = "SHOW_PURCHASE_WINDOW";

    // `pack` is the shop package to buy; empty for the coin window.
    explicit PurchaseEvent(std::string type, std::any pack = {})
        : di::Event(std::move(type), false, std::move(pack)) {}
};
