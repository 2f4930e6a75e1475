// The King game's central controller.
#pragma once

#include <array>
#include <cstdint>

#include "controllers/BaseGameController.h"

class KingController : public BaseGameController {
public:
    // The stake tiers until the first login reply replaces them.
    static constexpr std::array<std::int32_t, 12> DEFAULT_ENTRY_FEES = {
        25, 50, 75, 100, 250, 500, 1000, 2500, 5000, 10000, 25000, 50000};
    static constexpr std::array<std::int32_t, 12> DEFAULT_PRIZES = {
        100, 200, 300, 400, 1000, 2000, 4000, 10000, 20000, 40000, 100000, 200000};

    // Writes the default tiers, subscribes to the lobby's requests, then starts the connection.
    void postConstruct() override;
};
