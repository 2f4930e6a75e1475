// The catalogue of the 49 gifts a player can send, with the prices the login reply gives.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "data/Gift.h"
#include "models/BaseModel.h"

namespace net {
class ServerObject;
}

class GiftModel : public BaseModel {
public:
    GiftModel();
    void postConstruct() override;

    // Takes the login reply's price list `giftModel`: named gifts get its price, the others keep
    // theirs; a reply without the list changes nothing.
    void init(const net::ServerObject& loginData);
    // Null for an id outside the catalogue.
    std::shared_ptr<Gift> getGiftById(std::int32_t id) const;
    std::vector<std::shared_ptr<Gift>> getGiftsFromType(std::int32_t type) const;
    const std::vector<std::shared_ptr<Gift>>& catalogue() const { return gifts_; }

    // A login reply of this run carried the price list.
    bool initialized = false;
    // The tab chosen last; the gift window reopens on it.
    std::int32_t giftTypeSelected = Gift::TYPES[0];

private:
    std::vector<std::shared_ptr<Gift>> gifts_;
    std::map<std::int32_t, std::shared_ptr<Gift>> byId_;
};
