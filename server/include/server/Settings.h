// Everything king-server can be told by its JSON settings file; every field has a default, so a
// missing file, a missing key or a key of the wrong type falls back to it (one log line each).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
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
    int prizePool = 50000;        // the pool every cycle starts with; each entrant's fee adds to it
    std::int64_t cycleStart = 0;  // Unix seconds at which the first cycle's upcoming phase began
    std::int64_t upcomingSeconds = 3600;
    std::int64_t runningSeconds = 6 * 3600;
    std::int64_t resultsSeconds = 1800;
    // Shares of the prize pool by place, best first, in percent.
    std::vector<int> payoutPercents{50, 30, 20};
    int winScore = 3;   // points for a match won at the tournament's tier while it runs
    int playScore = 1;  // points for any other match finished there
    // Tests only: a file holding the Unix seconds the phases are reckoned at, read at every
    // reckoning, so a test steps the phases when it is ready instead of racing the wall clock.
    // Empty: the wall clock.
    std::string clockFile;
};

// One deed of the catalogue: its id (0 to 18: the packaged texts and badges), the kind of
// progress it counts (server::DeedKind), the progress needed and the coins its gift pays.
struct DeedSettings {
    int id = 0;
    int type = 0;
    int goal = 1;
    int gift = 0;
};

// An administrators' message every account gets once: `key` tells one message from another, so
// an account that had it (or deleted it) does not get it again; `data` is the payload's JSON text.
struct AdminMessageSettings {
    std::string key;
    int type = 10;
    std::string data;
};

// The HTTP tunnel for clients whose socket connection fails.
struct TunnelSettings {
    // A session that no request has reached for this long ends like a dropped connection.
    int idleSeconds = 30;
    int maxSessions = 1000;
    int maxSessionsPerAddress = 64;  // so that one peer cannot take every session
    // Output waiting to be polled; a client that lets more pile up is dropped (as on a socket).
    std::size_t maxQueuedBytes = 8u << 20;
    // Most bytes of frames in one answer; at least one frame always goes.
    std::size_t maxResponseBytes = 1u << 20;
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
    // Coins of a rewarded advert watched to the end, and how many of them pay per account and UTC day.
    int adReward = 100;
    int adDailyCap = 5;
    std::vector<TestIdentity> testIdentities;
    // Who is friends with whom on the simulated social network: pairs of identity ids.
    std::vector<std::pair<std::string, std::string>> testFriendships;
    // Invites, game requests and shares the network's dialogs posted: the newest this many are kept.
    int graphPostsKept = 1000;
    // Address of the graph as the apps reach it ("" takes http:// and the request's Host + "/graph").
    std::string graphBaseUrl;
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
    // A King game's end to the collection of its cards for the next deal: the app opens the score
    // sheet 3 s after the end, and the rest is the players' time to read it (scaled as above).
    double betweenGamesSeconds = 15.0;
    // Let an app compute a bot seat's move ("calcBotMove"); the server still takes only the move
    // its own bot makes. Off: the server plays its bots itself.
    bool delegateBotMoves = false;
    std::size_t maxFrameBytes = 1 << 20;
    TunnelSettings tunnel;
    std::vector<DeedSettings> deeds;  // the deed catalogue; the defaults hold ids 0 to 18
    std::vector<AdminMessageSettings> adminMessages;

    // What one peer may cost before it has shown who it is, and what all of them may cost together.
    // The game's clients all come from one address on a local setup, so the per-address cap is
    // generous; load tests raise both.
    int maxConnections = 4096;
    int maxConnectionsPerAddress = 256;
    std::size_t preLoginMaxFrameBytes = 16 * 1024;
    double frameTimeoutSeconds = 10;                 // a frame once started must be complete within this
    double loginTimeoutSeconds = 20;                 // a connection that has not logged in by then is closed
    std::size_t maxPendingBytes = 8u << 20;          // output waiting for one slow reader
    std::size_t maxPendingBytesTotal = 256u << 20;   // output waiting for all of them
    std::size_t maxBufferedInputTotal = 256u << 20;  // unfinished frames of all of them
    // Token buckets per session: a steady rate and the burst allowed above it.
    double chatPerSecond = 1;
    int chatBurst = 5;
    double commandsPerSecond = 30;
    int commandBurst = 100;
    double acceptBackoffSeconds = 1;  // pause of an accept loop that ran out of descriptors
    double logIntervalSeconds = 10;   // repeats of one warning within this are counted, not logged
    int roomsPerTickSlice = 64;       // rooms ticked in one go before other work may run
    // New guest accounts per address: a steady rate and the burst above it. Every guest brings
    // free coins, so an address may not make them without end; tests and load runs raise both.
    double guestsPerMinute = 2;
    int guestBurst = 30;
    // Messages one mailbox keeps; a new one pushes out the oldest (an unclaimed gift is paid first).
    int mailboxMaxMessages = 200;

    // The HTTP listener.
    int httpMaxConnections = 1024;
    int httpMaxConnectionsPerAddress = 64;         // one peer's share of them
    double httpHeaderSeconds = 5;                  // time for the request line and headers
    double httpBodySeconds = 10;                   // time for the body once the headers are in
    int httpReportsPerMinute = 20;                 // error reports and analytics posts per address
    std::size_t errorReportsMaxBytes = 16u << 20;  // stored report texts in all; oldest go first

    // The HTTPS listener beside the plain one (which stays for the tunnel and local tools). Empty
    // file names take the certificate that the build made for localhost; without one it is off.
    int httpsPort = 8443;
    bool httpsEnabled = true;
    std::string httpsCertFile;
    std::string httpsKeyFile;
    // Analytics posts: the app key they must carry (empty: any well-formed key) and how many
    // events are kept (oldest go first).
    std::string analyticsAppKey;
    int analyticsMaxEvents = 100000;
    std::size_t analyticsMaxBytes = 64u << 20;  // stored event texts in all; oldest go first

    static Settings defaults();
    // Reads a JSON file over the defaults. A missing or unreadable file is an error (thrown as
    // std::runtime_error) because the operator asked for it by name; bad values fall back.
    static Settings fromFile(const std::string& path);
    static Settings fromJsonText(const std::string& text);

    const TierSettings* tier(int id) const;
    int tierCount() const { return static_cast<int>(tiers.size()); }
};

}  // namespace server
