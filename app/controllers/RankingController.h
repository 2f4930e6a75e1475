// Loads the rankings with "LOAD_RANKS" and keeps the loaded stretch of the current one: the first
// page with the player's own row, then five rows before or after it at a time, trimmed when too
// many are held. One load at a time; positions are reckoned in 64 bits, so no stretch wraps.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "controllers/BaseController.h"
#include "models/RankItem.h"
#include "ui/List.h"

namespace net {
class ServerObject;
class ServerClient;
}  // namespace net

class RankingController : public BaseController {
public:
    static constexpr const char* MONEY = "money";
    static constexpr const char* VICTORIES = "victories";
    static constexpr const char* LEVEL = "level";
    static constexpr std::array<const char*, 3> FILTER_TYPES = {MONEY, VICTORIES, LEVEL};
    static constexpr std::int32_t PAGE_SIZE = 5;
    static constexpr std::int32_t MAX_ITEMS_LOADED = 50;
    static constexpr std::int32_t TRIM_SIZE = 20;
    static constexpr std::int32_t LOAD_DIR_UP = 1;
    static constexpr std::int32_t LOAD_DIR_DOWN = -1;
    static constexpr double LOADING_HOLD = 0.2;
    static constexpr std::int64_t NO_END = 4294967295;

    RankingController();
    ~RankingController() override;

    void inject(di::Injector& in) override;

    void initialLoad(const std::string& type);
    void requestRangeLoad(std::int32_t direction);
    void setNameFilter(const std::string& name) { nameFilter_ = name; }

    std::string rankType = MONEY;
    ui::ListCollectionPtr rankings;
    std::int32_t itemsLoaded = 0;
    RankItem localPlayerRankInfo;

    bool loading() const { return loading_; }
    std::int64_t startIndex() const { return startIndex_; }
    std::int64_t endIndex() const { return endIndex_; }
    std::int64_t total() const { return total_; }

    std::shared_ptr<net::ServerClient> server;

private:
    void send(std::int64_t from, std::int64_t to, bool isPlayer);
    void onOwnRow(const net::ServerObject& reply);
    void onList(const net::ServerObject& reply);
    void raise(const char* type);

    std::int64_t startIndex_ = 0, endIndex_ = 0;
    std::int64_t total_ = NO_END;
    bool loading_ = false;
    std::int32_t direction_ = 0;
    bool firstLoad_ = false;
    std::string nameFilter_;
    std::shared_ptr<int> lifeToken_ = std::make_shared<int>(0);
};
