/*
 * Builds a fixed gift catalogue with default prices and lets a login reply overwrite them. The
 * constructor fills a list in id order and an index by id; both hold the same shared Gift objects,
 * so a price set through the index also shows in the list and in the result of a search by type.
 * The hook set in postConstruct lets the game controller hand the reply over.
 */
#include "models/GiftModel.h"

#include "controllers/BaseGameController.h"
#include "net/ServerObject.h"
#include "runtime/Log.h"

namespace {
// Default prices in id order; ids run through the kinds, eight each and nine special ones.
constexpr std::int32_t kPrices[] = {50,    75,    75,    100,   75,     75,     50,     75,     50,    75,
                                    75,    100,   75,    75,    50,     25,     250,    250,    250,   250,
                                    250,   250,   250,   250,   1500,   2000,   3000,   3000,   3500,  4000,
                                    1000,  500,   3000,  5000,  1500,   4000,   5000,   15000,  25000, 10000,
                                    35000, 50000, 75000, 75000, 150000, 100000, 100000, 100000, 100000};
constexpr std::int32_t kPerKind = 8;
}  // namespace

GiftModel::GiftModel() {
    std::int32_t id = 1;
    for (std::int32_t price : kPrices) {
        // Eight ids in a row share a type: id 8 gives 7 / 8 + 1 = 1, id 9 gives 2. Id 49 would
        // give 7, so the cap keeps it among the special gifts.
        std::int32_t type = std::min<std::int32_t>(Gift::SPECIAL, (id - 1) / kPerKind + 1);
        auto g = std::make_shared<Gift>(id, type, price);
        gifts_.push_back(g);
        byId_[id] = g;
        ++id;
    }
}

void GiftModel::postConstruct() {
    if (gameController)
        gameController->applyGiftPrices = [this](const net::ServerObject& reply) { init(reply); };
}

void GiftModel::init(const net::ServerObject& loginData) {
    const net::ServerArray* list = loginData.tryGetArray("giftModel");
    if (!list) return;
    // Set as soon as the list is there, even if it is empty or no entry in it matches a gift.
    initialized = true;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const net::ServerObject* e = list->tryGetObject(i);
        auto id = e ? e->tryGetInt("id") : std::nullopt;
        auto price = e ? e->tryGetInt("price") : std::nullopt;
        auto gift = id ? getGiftById(*id) : nullptr;
        // A bad entry is logged and passed over, so it can't stop the prices behind it.
        if (!gift || !price) {
            runtime::trace("gift prices: entry " + std::to_string(i) + " names no gift of the catalogue");
            continue;
        }
        gift->setPrice(*price);
    }
}

std::shared_ptr<Gift> GiftModel::getGiftById(std::int32_t id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<Gift>> GiftModel::getGiftsFromType(std::int32_t type) const {
    std::vector<std::shared_ptr<Gift>> out;
    for (const auto& g : gifts_) {
        if (g->type == type) out.push_back(g);
    }
    return out;
}
