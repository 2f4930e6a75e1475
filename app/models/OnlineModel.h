// The players-online count of each stake tier for the tier cards: the login reply gives each tier
// a lower and an upper bound, and every second the numbers walk at random inside them, so that
// the lobby looks alive without any traffic. Raises "MODEL_UPDATED" on itself when it moved them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "models/BaseModel.h"

namespace net {
class ServerObject;
}

class OnlineModel : public BaseModel {
public:
    // Uniform in [0, 1); an event of probability p happens when a draw is below p.
    using RandomFn = std::function<double()>;

    OnlineModel();
    ~OnlineModel() override;

    // The login reply's "online" array of {roomId, min, max}; starts the walk.
    void setData(const net::ServerObject& loginReply);
    // One second of the walk.
    void onTick();

    void setRandom(RandomFn random) { random_ = std::move(random); }
    std::int32_t minOf(std::size_t tier) const { return tier < min_.size() ? min_[tier] : 0; }
    std::int32_t maxOf(std::size_t tier) const { return tier < max_.size() ? max_[tier] : 0; }

    // Indexed by tier id.
    std::vector<std::int32_t> onlinePlayers;

private:
    std::vector<std::int32_t> min_, max_;
    RandomFn random_;
};
