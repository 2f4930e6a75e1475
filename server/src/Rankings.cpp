/*
 * Answers ranking queries with either the player's own row or a stretch of positions. Positions
 * are zero-based in the request and in storage, while the rank inside a row is one-based. Missing
 * or unknown parameters set an error and leave the reply unfilled; a player without a row gets an
 * empty list.
 */
#include "server/Rankings.h"

#include <algorithm>
#include <limits>

#include "server/Accounts.h"

namespace server {

namespace {

int toInt(std::int64_t v) {
    return static_cast<int>(
        std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

net::ServerObject rowObject(const RankRow& r) {
    net::ServerObject o;
    // Empty names and avatars are left out of the row.
    if (!r.fbName.empty()) o.putUtfString("fbName", r.fbName);
    o.putInt("userId", r.accountId);
    o.putInt("money", r.money);
    o.putInt("level", r.level);
    o.putInt("victories", r.victories);
    o.putInt("rank", toInt(r.position + 1));
    if (!r.fbAvatar.empty()) o.putUtfString("fbAvatar", r.fbAvatar);
    return o;
}

}  // namespace

std::optional<RankBy> rankByName(const std::string& name) {
    if (name == "money") return RankBy::Money;
    if (name == "victories") return RankBy::Victories;
    if (name == "level") return RankBy::Level;
    return std::nullopt;
}

RanksReply loadRanks(Storage& storage, int accountId, const net::ServerObject& params) {
    RanksReply out;
    const std::string* type = params.tryGetUtfString("rankType");
    const std::optional<RankBy> named = type ? rankByName(*type) : std::nullopt;
    auto isPlayer = params.tryGetBool("isPlayer");
    if (!named || !isPlayer) {
        out.error = errors::kBadRequest;
        return out;
    }
    const RankBy by = named.value_or(RankBy::Money);
    net::ServerArray rows;
    if (*isPlayer) {
        if (auto own = storage.rankOf(by, accountId)) rows.addObject(rowObject(*own));
        out.reply.putArray("rankings", std::move(rows));
        return out;
    }
    auto fromParam = params.tryGetInt("from");
    auto toParam = params.tryGetInt("to");
    if (!fromParam || !toParam) {
        out.error = errors::kBadRequest;
        return out;
    }
    // Positions in 64 bits: to + 1 - from never wraps, whatever the two ints are.
    const std::int64_t from = std::max<std::int64_t>(0, *fromParam);
    // Both ends are inclusive, so 5 to 9 asks for five rows, and a longer request is cut to
    // kMaxRankStretch rows. A to before from reads nothing.
    const std::int64_t to = std::min<std::int64_t>(*toParam, from + kMaxRankStretch - 1);
    std::vector<RankRow> found;
    if (to >= from) found = storage.rankStretch(by, from, static_cast<int>(to - from + 1));
    for (const RankRow& r : found) rows.addObject(rowObject(r));
    out.reply.putArray("rankings", std::move(rows));
    out.reply.putInt("from", toInt(from));
    // The last position found, which is lower than the one requested when the list ends early;
    // without rows it is the capped to.
    out.reply.putInt("to", toInt(found.empty() ? to : found.back().position));
    return out;
}

}  // namespace server
