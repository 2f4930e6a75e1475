// Everything king-server can be told by its JSON settings file; every field has a default, so a
// missing file, a missing key or a key of the wrong type falls back to it (one log line each).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace server {

struct TierSettings {
    int entryFee = 0;
    int prize = 0;
    // Bounds of the players-online figure the lobby animates; the players really waiting in the
    // tier's rooms are added to both.
    int onlineMin = 0;
    int onlineMax = 0;
};

// A simulated social-network identity: the token the device's test network hands out, and the
// account it stands for.
struct TestIdentity {
    std::string token;
    std::string id;
    std::string name;
    std::string avatar;
};

struct CampaignSettings {
    int packId = 0;
    int bonusCoinsPercent = 0;
};

struct GiftPrice {
    int id = 0;
    int price = 0;
};

struct ScratchSettings {
    std::vector<int> prizes;   // prize of three of a symbol, indexed by symbol id (8 symbols)
    std::vector<int> weights;  // relative chance of each symbol being the winning one
    double winChance = 0.35;
};

struct SlotSettings {
    std::vector<int> prizes;  // prize of three of a symbol on the reels, indexed by symbol id (10)
    std::vector<int> weights;
    double winChance = 0.25;
};

struct WheelSettings {
    std::vector<int> sectors;  // symbol id of each of the 24 sectors
    std::vector<int> rewards;  // coins for each symbol id
    std::vector<int> weights;  // relative chance of the wheel stopping on a sector of each symbol id
};

struct TournamentSettings {
    int tier = 4;
    int fee = 500;
    int prizePool = 50000;
    std::int64_t cycleStart = 0;  // Unix seconds at which the first cycle's upcoming phase began
    std::int64_t upcomingSeconds = 3600;
    std::int64_t runningSeconds = 6 * 3600;
    std::int64_t resultsSeconds = 1800;
};

struct Settings {
    std::string listenAddress = "127.0.0.1";
    int port = 9933;
    int httpPort = 8080;
    bool httpEnabled = true;
    std::string databasePath = "king-server.db";
    std::string zone = "King";
    std::string minClientVersion = "0.0.0";

    std::vector<TierSettings> tiers;
    int startMoney = 5000;
    int miniGamePrice = 250;
    int giftAmount = 500;
    std::int64_t giftIntervalSeconds = 4 * 3600;
    std::int64_t miniGameCooldownSeconds = 8 * 3600;
    // A countdown the client shows as complete may still have this many seconds left here.
    std::int64_t countdownGraceSeconds = 2;
    // Experience at which level n + 1 starts is levelThresholds[n]; level 1 starts at 0.
    std::vector<int> levelThresholds;
    int levelUpRewardPerLevel = 100;  // coins of a level-up: this times the new level
    int matchExperienceWinner = 100;
    int matchExperiencePlayer = 30;
    int fbLinkReward = 1000;
    std::vector<TestIdentity> testIdentities;
    std::vector<CampaignSettings> campaigns;
    // The stores' public keys (base64 of the DER SubjectPublicKeyInfo) that purchases are checked
    // against, and the app ids the signed data must name. Without a key no purchase validates.
    std::string googlePlayPublicKey;
    std::string appStorePublicKey;
    std::string androidPackageName = "com.corvik.king";
    std::string iosBundleId = "com.corvik.King";
    std::vector<GiftPrice> giftPrices;
    ScratchSettings scratch;
    SlotSettings slot;
    WheelSettings wheel;
    TournamentSettings tournament;
    double tickSeconds = 0.1;  // period of the rooms' timer
    // Every waiting time of a game room is multiplied by this (tests play whole matches fast).
    double roomTimeScale = 1.0;
    std::size_t maxFrameBytes = 1 << 20;

    static Settings defaults();
    // Reads a JSON file over the defaults. A missing or unreadable file is an error (thrown as
    // std::runtime_error) because the operator asked for it by name; bad values fall back.
    static Settings fromFile(const std::string& path);
    static Settings fromJsonText(const std::string& text);

    const TierSettings* tier(int id) const;
    int tierCount() const { return static_cast<int>(tiers.size()); }
};

}  // namespace server
