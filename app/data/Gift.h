// One gift of the catalogue: its picture and translation key follow from the id.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class Gift {
public:
    static constexpr std::int32_t DRINK = 1;
    static constexpr std::int32_t FOOD = 2;
    static constexpr std::int32_t HOOKAH = 3;
    static constexpr std::int32_t FUN = 4;
    static constexpr std::int32_t DATING = 5;
    static constexpr std::int32_t SPECIAL = 6;
    // The order of the gift window's tabs.
    static constexpr std::array<std::int32_t, 6> TYPES = {DRINK, FOOD, HOOKAH, FUN, DATING, SPECIAL};

    Gift(std::int32_t id, std::int32_t type, std::int32_t price) : id(id), type(type) { setPrice(price); }

    std::int32_t id = 0;
    std::int32_t type = 0;
    std::int32_t price() const { return price_; }
    const std::string& priceString() const { return priceString_; }
    void setPrice(std::int32_t p) {
        price_ = p;
        priceString_ = std::to_string(p);
    }

private:
    std::int32_t price_ = 0;
    std::string priceString_;
};
