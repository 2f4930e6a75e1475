/*
 * Builds the server's settings by laying a JSON document over a full set of built-in values.
 * Settings::fromFile loads the text, fromJsonText parses it, and applyJson walks the known keys,
 * writing into the copy that defaults() filled. The small read helpers share one rule: an absent
 * key leaves the target alone, and a value of the wrong type or range is reported on stderr and
 * leaves it alone too. Order matters in applyJson where one setting bounds another, and the
 * tournament's cross-checks come after everything they depend on. A file that cannot be opened
 * throws, while malformed text falls back to the defaults.
 */
#include "server/Settings.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <numeric>
#include <sstream>
#include <stdexcept>

#include "server/Deeds.h"
#include "server/Mail.h"

namespace server {

namespace {

using nlohmann::json;

// Only reports. Keeping the old value is the caller's part, so a caller must leave its target
// untouched after a warning. The second argument is the wording that follows "is not" in the
// message.
void warn(const std::string& key, const char* expected) {
    std::cerr << "king-server: settings: '" << key << "' is not " << expected << "; using the default\n";
}

// The pattern for the overloads below: the target already holds the value to fall back on, so
// leaving early is all it takes to keep it. A JSON null is present but of the wrong type, so it is
// warned about rather than treated as absent.
void read(const json& obj, const char* key, std::string& out) {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    if (it->is_string()) {
        out = it->get<std::string>();
    } else {
        warn(key, "a string");
    }
}

// Takes JSON true and false alone; 0, 1 or the text "true" are reported and ignored.
void read(const json& obj, const char* key, bool& out) {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    if (it->is_boolean()) {
        out = it->get<bool>();
    } else {
        warn(key, "a boolean");
    }
}

// Shared by the int and 64-bit overloads. Both bounds are inclusive, so a port of 65535 passes a
// maximum of 65535 and 65536 does not.
template <class Int>
void readInt(const json& obj, const char* key, Int& out, Int min, Int max) {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    // The parser tells integers from floats by how they are written: 5 passes here, 5.0 is
    // refused.
    if (!it->is_number_integer()) {
        warn(key, "an integer");
        return;
    }
    auto v = it->get<std::int64_t>();
    // The comparison is made in 64 bits, before the value is narrowed. For an int target
    // 4294967297 is refused here, whereas casting first would have turned it into 1.
    if (v < static_cast<std::int64_t>(min) || v > static_cast<std::int64_t>(max)) {
        warn(key, "in range");
        return;
    }
    out = static_cast<Int>(v);
}

// Without explicit bounds a setting runs from 0 to one billion, so a negative number is refused
// unless the caller passes a lower minimum.
void read(const json& obj, const char* key, int& out, int min = 0, int max = 1'000'000'000) {
    readInt<int>(obj, key, out, min, max);
}

void read(const json& obj, const char* key, std::int64_t& out, std::int64_t min = 0,
          std::int64_t max = std::int64_t{1} << 40) {
    readInt<std::int64_t>(obj, key, out, min, max);
}

// The bounds have no default values here, so each call states its own. Whole numbers are accepted
// as well: 1 is a valid winChance.
void read(const json& obj, const char* key, double& out, double min, double max) {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    if (!it->is_number() || it->get<double>() < min || it->get<double>() > max) {
        warn(key, "a number in range");
        return;
    }
    out = it->get<double>();
}

// Goes through a 64-bit integer because readInt compares signed values. The variable starts with
// the current size, so writing it back unconditionally changes nothing when the key is absent or
// refused.
void readSize(const json& obj, const char* key, std::size_t& out, std::size_t min, std::size_t max) {
    std::int64_t v = static_cast<std::int64_t>(out);
    readInt<std::int64_t>(obj, key, v, static_cast<std::int64_t>(min), static_cast<std::int64_t>(max));
    out = static_cast<std::size_t>(v);
}

// All or nothing: one bad element rejects the whole array, and the target keeps its former
// contents. Equal size bounds demand an exact length, as with the 8 scratch prizes.
void read(const json& obj, const char* key, std::vector<int>& out, std::size_t minSize, std::size_t maxSize,
          int min = 0, int max = 1'000'000'000) {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    if (!it->is_array() || it->size() < minSize || it->size() > maxSize) {
        warn(key, "an array of the right length");
        return;
    }
    // Collected apart from the target, so that returning halfway through the loop cannot leave a
    // partly replaced list.
    std::vector<int> values;
    for (const auto& v : *it) {
        if (!v.is_number_integer() || v.get<std::int64_t>() < min || v.get<std::int64_t>() > max) {
            warn(key, "an array of integers in range");
            return;
        }
        values.push_back(v.get<int>());
    }
    out = std::move(values);
}

// Returns null both for an absent key and for a wrong type, the latter after a warning, so callers
// need a single test. The pointer refers into the parsed document and is good only while that
// document lives.
const json* object(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end()) return nullptr;
    if (!it->is_object()) {
        warn(key, "an object");
        return nullptr;
    }
    return &*it;
}

const json* array(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end()) return nullptr;
    if (!it->is_array()) {
        warn(key, "an array");
        return nullptr;
    }
    return &*it;
}

// Once a table is given, it is taken whole or not at all, so a half-valid table never mixes with
// the defaults.
void readTiers(const json& root, Settings& s) {
    const json* tiers = array(root, "tiers");
    if (!tiers) return;
    // Refusing an empty table also means that tier 0 exists afterwards, which the fallback at the
    // end of applyJson relies on.
    if (tiers->empty() || tiers->size() > 64) {
        warn("tiers", "an array of 1 to 64 tiers");
        return;
    }
    std::vector<TierSettings> out;
    for (const auto& t : *tiers) {
        if (!t.is_object()) {
            warn("tiers", "an array of objects");
            return;
        }
        TierSettings tier;
        // A bad field does not reject the table: it is warned about and keeps the value a fresh
        // TierSettings starts with.
        read(t, "entryFee", tier.entryFee);
        read(t, "prize", tier.prize);
        read(t, "onlineMin", tier.onlineMin);
        read(t, "onlineMax", tier.onlineMax);
        // Keeps the range from being inverted: a minimum of 50 with a maximum of 20 becomes 50 to
        // 50.
        if (tier.onlineMax < tier.onlineMin) tier.onlineMax = tier.onlineMin;
        out.push_back(tier);
    }
    s.tiers = std::move(out);
}

// Unlike the tiers, entries are judged one by one and unusable ones are left out. The result
// replaces the built-in identities as soon as the key holds an array, so an empty array leaves
// none at all.
void readIdentities(const json& root, Settings& s) {
    const json* ids = array(root, "testIdentities");
    if (!ids) return;
    std::vector<TestIdentity> out;
    for (const auto& e : *ids) {
        if (!e.is_object()) continue;
        TestIdentity id;
        read(e, "token", id.token);
        read(e, "id", id.id);
        read(e, "name", id.name);
        read(e, "avatar", id.avatar);
        if (id.token.empty() || id.id.empty()) {
            std::cerr << "king-server: settings: a test identity without token or id is skipped\n";
            continue;
        }
        out.push_back(std::move(id));
    }
    s.testIdentities = std::move(out);
}

void readFriendships(const json& root, Settings& s) {
    const json* pairs = array(root, "testFriendships");
    if (!pairs) return;
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : *pairs) {
        // The length is tested before the elements are touched, as each later test depends on it.
        // Whether the two ids belong to known identities is not checked here.
        if (!e.is_array() || e.size() != 2 || !e[0].is_string() || !e[1].is_string() || e[0] == e[1]) {
            std::cerr
                << "king-server: settings: a test friendship that is not two different ids is skipped\n";
            continue;
        }
        out.emplace_back(e[0].get<std::string>(), e[1].get<std::string>());
    }
    s.testFriendships = std::move(out);
}

// Expects a Settings that already holds usable values, since whatever the document omits stays as
// it was. Keys that are not asked for below are ignored without a message.
void applyJson(const json& root, Settings& s) {
    if (!root.is_object()) {
        std::cerr << "king-server: settings: the file is not a JSON object; using the defaults\n";
        return;
    }
    read(root, "listenAddress", s.listenAddress);
    read(root, "port", s.port, 0, 65535);
    read(root, "httpPort", s.httpPort, 0, 65535);
    read(root, "httpEnabled", s.httpEnabled);
    read(root, "databasePath", s.databasePath);
    read(root, "zone", s.zone);
    read(root, "minClientVersion", s.minClientVersion);
    // Has to come before the tournament's tier is checked at the end, because that check counts
    // the tiers in force.
    readTiers(root, s);
    read(root, "startMoney", s.startMoney);
    read(root, "miniGamePrice", s.miniGamePrice);
    read(root, "giftAmount", s.giftAmount);
    read(root, "giftIntervalSeconds", s.giftIntervalSeconds);
    read(root, "miniGameCooldownSeconds", s.miniGameCooldownSeconds);
    read(root, "countdownGraceSeconds", s.countdownGraceSeconds, 0, 60);
    read(root, "levelThresholds", s.levelThresholds, 1, 1000);
    read(root, "levelUpRewardPerLevel", s.levelUpRewardPerLevel);
    read(root, "matchExperienceWinner", s.matchExperienceWinner);
    read(root, "matchExperiencePlayer", s.matchExperiencePlayer);
    read(root, "fbLinkReward", s.fbLinkReward);
    read(root, "adReward", s.adReward, 0, 1000000);
    read(root, "adDailyCap", s.adDailyCap, 0, 1000);
    readIdentities(root, s);
    readFriendships(root, s);
    read(root, "graphPostsKept", s.graphPostsKept, 1, 1000000);
    read(root, "graphBaseUrl", s.graphBaseUrl);
    read(root, "googlePlayPublicKey", s.googlePlayPublicKey);
    read(root, "appStorePublicKey", s.appStorePublicKey);
    read(root, "androidPackageName", s.androidPackageName);
    read(root, "iosBundleId", s.iosBundleId);
    // A given list replaces the former one entirely, even when it is empty. Entries that are not
    // objects are dropped silently, and fields missing from an entry keep the initial values of a
    // new CampaignSettings. The gift prices and deeds below follow the same scheme.
    if (const json* c = array(root, "campaigns")) {
        s.campaigns.clear();
        for (const auto& e : *c) {
            if (!e.is_object()) continue;
            CampaignSettings cs;
            read(e, "packId", cs.packId);
            read(e, "bonusCoinsPercent", cs.bonusCoinsPercent, 0, 1000);
            s.campaigns.push_back(cs);
        }
    }
    if (const json* g = array(root, "giftPrices")) {
        s.giftPrices.clear();
        for (const auto& e : *g) {
            if (!e.is_object()) continue;
            GiftPrice gp;
            read(e, "id", gp.id);
            read(e, "price", gp.price);
            s.giftPrices.push_back(gp);
        }
    }
    if (const json* sc = object(root, "scratch")) {
        read(*sc, "prizes", s.scratch.prizes, 8, 8);
        read(*sc, "weights", s.scratch.weights, 8, 8, 0, 1'000'000);
        read(*sc, "winChance", s.scratch.winChance, 0.0, 1.0);
    }
    if (const json* sl = object(root, "slot")) {
        read(*sl, "prizes", s.slot.prizes, 10, 10);
        read(*sl, "weights", s.slot.weights, 10, 10, 0, 1'000'000);
        read(*sl, "winChance", s.slot.winChance, 0.0, 1.0);
    }
    if (const json* w = object(root, "wheel")) {
        // The three lists depend on each other, so they are read into a copy and taken over
        // together or not at all. Six rewards given alone would be refused, because the default
        // weights still number eight.
        WheelSettings wheel = s.wheel;
        read(*w, "rewards", wheel.rewards, 1, 64);
        read(*w, "weights", wheel.weights, 1, 64, 0, 1'000'000);
        read(*w, "sectors", wheel.sectors, 24, 24, 0, 63);
        bool ok = wheel.weights.size() == wheel.rewards.size();
        // A sector is an index into the rewards. The range of 0 to 63 used while reading fits the
        // longest list allowed; this test narrows it to the list actually given.
        for (int sym : wheel.sectors) ok = ok && sym < static_cast<int>(wheel.rewards.size());
        if (ok) {
            s.wheel = std::move(wheel);
        } else {
            warn("wheel", "consistent (sectors name symbols that rewards and weights cover)");
        }
    }
    if (const json* t = object(root, "tournament")) {
        read(*t, "tier", s.tournament.tier);
        read(*t, "fee", s.tournament.fee);
        read(*t, "prizePool", s.tournament.prizePool);
        read(*t, "cycleStart", s.tournament.cycleStart);
        // Each phase lasts at least one second, so the three together can never make a cycle of
        // length zero.
        read(*t, "upcomingSeconds", s.tournament.upcomingSeconds, 1);
        read(*t, "runningSeconds", s.tournament.runningSeconds, 1);
        read(*t, "resultsSeconds", s.tournament.resultsSeconds, 1);
        read(*t, "payoutPercents", s.tournament.payoutPercents, 0, 100, 0, 100);
        read(*t, "winScore", s.tournament.winScore);
        read(*t, "playScore", s.tournament.playScore);
        read(*t, "clockFile", s.tournament.clockFile);
    }
    if (const json* d = array(root, "deeds")) {
        s.deeds.clear();
        for (const auto& e : *d) {
            if (!e.is_object()) continue;
            DeedSettings ds;
            read(e, "id", ds.id);
            read(e, "type", ds.type);
            read(e, "goal", ds.goal, 1);
            read(e, "gift", ds.gift);
            s.deeds.push_back(ds);
        }
    }
    // Adds to the list instead of clearing it first. Each element is turned back into text because
    // adminMessageFromJson parses a message from a string; one that it rejects is reported with
    // its reason and the rest are still read.
    if (const json* a = array(root, "adminMessages")) {
        for (const auto& e : *a) {
            std::string error;
            if (auto m = adminMessageFromJson(e.dump(), error)) {
                s.adminMessages.push_back(std::move(*m));
            } else {
                warn("adminMessages", error.c_str());
            }
        }
    }
    read(root, "tickSeconds", s.tickSeconds, 0.01, 5.0);
    read(root, "roomTimeScale", s.roomTimeScale, 0.001, 10.0);
    read(root, "betweenGamesSeconds", s.betweenGamesSeconds, 3.0, 600.0);
    read(root, "delegateBotMoves", s.delegateBotMoves);
    // Read through an int to use the bounded int overload. The upper limit, 64 << 20 or 67108864,
    // fits an int easily.
    int frame = static_cast<int>(s.maxFrameBytes);
    read(root, "maxFrameBytes", frame, 1024, 64 << 20);
    s.maxFrameBytes = static_cast<std::size_t>(frame);
    if (const json* t = object(root, "tunnel")) {
        read(*t, "idleSeconds", s.tunnel.idleSeconds, 1, 3600);
        read(*t, "maxSessions", s.tunnel.maxSessions, 1, 1'000'000);
        read(*t, "maxSessionsPerAddress", s.tunnel.maxSessionsPerAddress, 1, 1'000'000);
        int queued = static_cast<int>(s.tunnel.maxQueuedBytes);
        read(*t, "maxQueuedBytes", queued, 64 << 10, 256 << 20);
        s.tunnel.maxQueuedBytes = static_cast<std::size_t>(queued);
        int answer = static_cast<int>(s.tunnel.maxResponseBytes);
        read(*t, "maxResponseBytes", answer, 1024, 64 << 20);
        s.tunnel.maxResponseBytes = static_cast<std::size_t>(answer);
    }

    read(root, "maxConnections", s.maxConnections, 1, 1'000'000);
    read(root, "maxConnectionsPerAddress", s.maxConnectionsPerAddress, 1, 1'000'000);
    // Must follow the reading of maxFrameBytes, which is the upper bound here.
    readSize(root, "preLoginMaxFrameBytes", s.preLoginMaxFrameBytes, 256, s.maxFrameBytes);
    // Needed although the bound was just applied: a value that was absent or refused has not been
    // checked against a lowered maxFrameBytes. If 4096 were kept while the file sets maxFrameBytes
    // to 1024, this brings it down to 1024.
    s.preLoginMaxFrameBytes = std::min(s.preLoginMaxFrameBytes, s.maxFrameBytes);
    read(root, "frameTimeoutSeconds", s.frameTimeoutSeconds, 0.05, 600.0);
    read(root, "loginTimeoutSeconds", s.loginTimeoutSeconds, 0.05, 3600.0);
    readSize(root, "maxPendingBytes", s.maxPendingBytes, 4096, std::size_t{1} << 32);
    readSize(root, "maxPendingBytesTotal", s.maxPendingBytesTotal, 4096, std::size_t{1} << 40);
    readSize(root, "maxBufferedInputTotal", s.maxBufferedInputTotal, 4096, std::size_t{1} << 40);
    read(root, "chatPerSecond", s.chatPerSecond, 0.01, 1000.0);
    read(root, "chatBurst", s.chatBurst, 1, 100000);
    read(root, "commandsPerSecond", s.commandsPerSecond, 0.1, 100000.0);
    read(root, "commandBurst", s.commandBurst, 1, 1'000'000);
    read(root, "acceptBackoffSeconds", s.acceptBackoffSeconds, 0.01, 60.0);
    read(root, "logIntervalSeconds", s.logIntervalSeconds, 0.1, 3600.0);
    read(root, "roomsPerTickSlice", s.roomsPerTickSlice, 1, 100000);
    read(root, "guestsPerMinute", s.guestsPerMinute, 0.01, 10'000'000.0);
    read(root, "guestBurst", s.guestBurst, 1, 10'000'000);
    read(root, "mailboxMaxMessages", s.mailboxMaxMessages, 10, 100000);
    read(root, "httpMaxConnections", s.httpMaxConnections, 1, 100000);
    read(root, "httpMaxConnectionsPerAddress", s.httpMaxConnectionsPerAddress, 1, 100000);
    read(root, "httpHeaderSeconds", s.httpHeaderSeconds, 0.05, 600.0);
    read(root, "httpBodySeconds", s.httpBodySeconds, 0.05, 600.0);
    read(root, "httpReportsPerMinute", s.httpReportsPerMinute, 1, 1'000'000);
    readSize(root, "errorReportsMaxBytes", s.errorReportsMaxBytes, 64 * 1024, std::size_t{1} << 40);
    read(root, "httpsPort", s.httpsPort, 0, 65535);
    read(root, "httpsEnabled", s.httpsEnabled);
    read(root, "httpsCertFile", s.httpsCertFile);
    read(root, "httpsKeyFile", s.httpsKeyFile);
    read(root, "analyticsAppKey", s.analyticsAppKey);
    read(root, "analyticsMaxEvents", s.analyticsMaxEvents, 100, 100'000'000);
    readSize(root, "analyticsMaxBytes", s.analyticsMaxBytes, 64 * 1024, std::size_t{1} << 40);

    // The reader limits each share to 100 but not their total. With 60, 30 and 20 the sum is 110,
    // so the shares return to the initial ones. At most 100 shares of 100 make 10000, which cannot
    // overflow.
    if (int sum = std::accumulate(s.tournament.payoutPercents.begin(), s.tournament.payoutPercents.end(), 0);
        sum > 100) {
        warn("tournament.payoutPercents", "shares that add up to at most 100");
        s.tournament.payoutPercents = TournamentSettings{}.payoutPercents;
    }
    // The reader accepts any tier number up to a billion, so it is compared here with the table
    // finally in force. With the twelve default tiers, 12 is already too high and becomes 0.
    if (s.tournament.tier < 0 || s.tournament.tier >= s.tierCount()) {
        warn("tournament.tier", "a tier that exists");
        s.tournament.tier = 0;
    }
}

}  // namespace

// Gives a complete configuration that can be used without any file. The tables are kept consistent
// by hand, so the list lengths must still satisfy the limits that applyJson enforces.
Settings Settings::defaults() {
    Settings s;
    const int fees[] = {25, 50, 75, 100, 250, 500, 1000, 2500, 5000, 10000, 25000, 50000};
    const int online[][2] = {{80, 140}, {60, 120}, {50, 100}, {40, 90}, {30, 70}, {25, 60},
                             {20, 45},  {15, 35},  {10, 25},  {6, 18},  {3, 10},  {1, 6}};
    // Makes twelve tiers with ids 0 to 11. The second number is four times the entry fee: 25 gives
    // 100, 50000 gives 200000. The loop bound must match the length of both arrays above.
    for (int i = 0; i < 12; ++i) s.tiers.push_back({fees[i], fees[i] * 4, online[i][0], online[i][1]});
    s.levelThresholds = {100,   250,   450,   700,   1000,  1400,  1900,  2500,  3200,   4000,
                         5000,  6200,  7600,  9200,  11000, 13000, 15500, 18500, 22000,  26000,
                         31000, 37000, 44000, 52000, 61000, 71000, 82000, 94000, 107000, 121000};
    s.deeds = defaultDeedCatalogue();
    s.testIdentities = {{"test-token-ayse", "100001", "Ayse Yilmaz", ""},
                        {"test-token-mehmet", "100002", "Mehmet Kaya", ""},
                        {"test-token-john", "100003", "John Smith", ""},
                        {"test-token-layla", "100004", "Layla Haddad", ""}};
    // Pairs of ids from the identities just above, so changing an id there means changing it here
    // too.
    s.testFriendships = {{"100001", "100002"}, {"100001", "100003"}, {"100003", "100004"}};
    // The gift catalogue's prices, ids 1 to 49 in order; the login reply hands them to the app.
    const int giftPrices[] = {50,    75,    75,    100,   75,     75,     50,     75,     50,    75,
                              75,    100,   75,    75,    50,     25,     250,    250,    250,   250,
                              250,   250,   250,   250,   1500,   2000,   3000,   3000,   3500,  4000,
                              1000,  500,   3000,  5000,  1500,   4000,   5000,   15000,  25000, 10000,
                              35000, 50000, 75000, 75000, 150000, 100000, 100000, 100000, 100000};
    // The id is the array position plus one: entry 0 gives id 1 at 50, entry 24 gives id 25 at
    // 1500.
    for (int i = 0; i < 49; ++i) s.giftPrices.push_back({i + 1, giftPrices[i]});
    s.scratch.prizes = {100, 200, 300, 500, 750, 1000, 2500, 5000};
    // One weight for each prize at the same position. They add up to 100, as do those of the slot
    // and the wheel, so each weight reads as a percentage of its table.
    s.scratch.weights = {30, 25, 18, 12, 7, 5, 2, 1};
    s.slot.prizes = {50, 100, 150, 250, 400, 600, 1000, 2000, 5000, 10000};
    s.slot.weights = {30, 22, 16, 11, 8, 5, 4, 2, 1, 1};
    s.wheel.rewards = {0, 50, 100, 250, 500, 1000, 2500, 10000};
    s.wheel.weights = {20, 30, 24, 14, 7, 3, 1, 1};
    // The 24 sectors name positions in the rewards above, not amounts. The fourth sector holds 3,
    // which stands for 250, and the single 7 stands for 10000.
    s.wheel.sectors = {1, 2, 0, 3, 1, 4, 2, 5, 1, 0, 3, 6, 2, 1, 4, 0, 3, 2, 7, 1, 0, 2, 5, 3};
    return s;
}

// The false argument makes the parser return a discarded value instead of throwing. Empty text
// ends that way as well, so it yields the plain defaults.
Settings Settings::fromJsonText(const std::string& text) {
    Settings s = defaults();
    json root = json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        std::cerr << "king-server: settings: not valid JSON; using the defaults\n";
        return s;
    }
    applyJson(root, s);
    return s;
}

// An unreadable path throws, so that a mistyped file name does not quietly start the server on its
// defaults. A file that opens but is empty or malformed only causes a message.
Settings Settings::fromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the settings file " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return fromJsonText(text.str());
}

// A tier's id is its position in the table. The pointer refers into this object's own vector, so
// it must not be used after the tiers are changed or the Settings is gone.
const TierSettings* Settings::tier(int id) const {
    if (id < 0 || id >= tierCount()) return nullptr;
    return &tiers[static_cast<std::size_t>(id)];
}

}  // namespace server
