// The zone "King": sessions, logins, the zone commands, buddies and rooms. It knows messages, not
// sockets: a Transport delivers what it sends, and the network front feeds it what arrives, all
// on one thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "net/Codec.h"
#include "server/Accounts.h"
#include "server/Deeds.h"
#include "server/LogLimiter.h"
#include "server/Mail.h"
#include "server/Purchases.h"
#include "server/Room.h"
#include "server/Tournament.h"

namespace server {

class Transport {
public:
    virtual ~Transport() = default;
    virtual void deliver(SessionId session, const net::Message& message) = 0;
    // Closes the connection once what was delivered has been written. The transport reports the
    // end through Zone::onDisconnect later, never from inside this call.
    virtual void close(SessionId session, const std::string& reason) = 0;
};

// A steady rate with a burst above it; what a session may ask of the server per second.
struct TokenBucket {
    double tokens = -1;  // negative: full on first use
    std::chrono::steady_clock::time_point last{};
    bool take(double perSecond, int burst, std::chrono::steady_clock::time_point now);
};

// Refusal of a request over the session's rate.
inline constexpr const char* kTooManyRequests = "T_TooManyRequests";

class Zone : public RoomContext {
public:
    Zone(const Settings& settings, Storage& storage, Clock clock, Random& random, Transport& transport);
    ~Zone() override;

    // Rooms of this zone come from the factory; without one they are placeholders.
    void setRoomFactory(RoomFactory factory) { roomFactory_ = std::move(factory); }

    // `address`: the peer's network address; the new guests an address may make are counted by it.
    void onConnect(SessionId session, const std::string& address = "");
    void onMessage(SessionId session, const net::Message& message);
    void onDisconnect(SessionId session);
    void tick(double seconds);
    // Ticks up to maxRooms rooms, from the room with id fromRoom on; returns the id of the next room
    // to tick, or -1 when this pass is through (the finished rooms are then swept).
    int tickRooms(double seconds, int fromRoom, int maxRooms);
    bool loggedIn(SessionId session) const {
        const Session* s = find(session);
        return s && s->loggedIn;
    }

    // RoomContext
    void send(SessionId to, const std::string& command, const net::ServerObject& params) override;
    std::optional<MemberInfo> memberInfo(SessionId session) const override;
    std::optional<AccountTotals> applyRewards(int accountId, int moneyDelta, int experienceDelta) override;
    bool reserveStake(int accountId, int fee) override { return accounts_.reserveStake(accountId, fee); }
    void dismiss(SessionId session, const std::string& error) override;
    void warn(SessionId session, const std::string& what, const std::string& line) override;
    const Settings& settings() const override { return settings_; }
    void matchFinished(int accountId, int tier, bool won) override;
    std::uint64_t random() override { return random_.next(); }
    void matchPlayed(int accountId, bool won) override;

    // Introspection for tests and the load tool.
    std::size_t sessionCount() const { return sessions_.size(); }
    std::size_t roomCount() const { return rooms_.size(); }
    Accounts& accounts() { return accounts_; }
    // The deeds and the mailboxes, for the commands of other features (gifts, profiles, sign-ups).
    Deeds& deeds() { return deeds_; }
    Mail& mail() { return mail_; }

    // The login reply for an account, as its next login would carry it.
    net::ServerObject loginData(const Account& account, const std::string& newDeviceId, int fbLinkReward,
                                bool clientUpdateNeeded);
    // With reportReward, the rewards decided and not yet reported are credited and carried in
    // `reward`; without, `reward` is 0 and they wait.
    net::ServerObject tournamentObject(int accountId, bool reportReward = true);

private:
    struct Session {
        SessionId id = kNoSession;
        bool loggedIn = false;
        int accountId = 0;
        std::string userName;
        std::string displayName;
        std::string avatar;
        bool guest = true;
        int roomId = -1;
        TokenBucket commands;
        TokenBucket chat;
        std::string address;
        bool madeAccount = false;  // one connection makes at most one account
    };

    Session* find(SessionId id);
    const Session* find(SessionId id) const;
    void pushError(SessionId session, const std::string& text);
    void reply(SessionId session, const std::string& command, net::ServerObject params);

    bool withinRate(Session& s, const net::Message& m);
    // Whether the session may make a new guest now; counts it when it may.
    bool admitNewGuest(Session& s);
    void warn(const Session& s, const std::string& what, const std::string& line);
    void handleLogin(Session& s, const net::Message& m);
    void endLogin(Session& s, bool notifyClient);
    void handleZoneRequest(Session& s, const net::Message& m);
    void handleRoomRequest(Session& s, const net::Message& m);
    void handlePublicMessage(Session& s, const net::Message& m);
    void handleLeaveRoom(Session& s, const net::Message& m);

    void giftRequest(Session& s);
    void adReward(Session& s);  // in Adverts.cpp
    void quickPlay(Session& s);
    void startGame(Session& s, const net::ServerObject& params);
    void miniGame(Session& s, MiniGame game);
    void validatePurchase(Session& s, const net::Message& m);
    void loadRanks(Session& s, const net::Message& m);  // in Rankings wiring below
    void signUpTournament(Session& s);

    void leaveRoom(Session& s, bool notifyClient);
    void sweepRooms();
    Room* roomOf(const Session& s);
    void notifyFriends(const Session& s, bool online);
    void pushLevelUp(int accountId, const RewardOutcome& r);
    int playersWaitingInTier(int tier) const;
    SessionId sessionOfAccount(int accountId) const;
    // A fresh room of the tier, and a session seated in a room with the join told to its client.
    Room* makeRoom(int tier);
    bool seatInRoom(Session& s, Room& room);

    // Friends, profiles, gifts and challenges (Friends.cpp).
    net::ServerArray friendsArray(int accountId);
    std::optional<FriendRow> friendNamed(int accountId, const std::string& userName);
    void friendInit(Session& s);
    void announceLinkedAccount(const Session& s);
    void announceFriendship(int accountId, int friendId);
    void loadProfile(Session& s, const net::ServerObject& params);
    void sendGift(Session& s, const net::ServerObject& params);
    // A friend of the sender, or a player seated at the sender's table now.
    bool giftReaches(const Session& s, int recipientId);
    void challenge(Session& s, const net::ServerObject& params);
    void dropChallengesOf(int accountId);

    const Settings& settings_;
    Storage& storage_;
    Random& random_;
    Accounts accounts_;
    Purchases purchases_;
    TournamentBook tournament_;
    Transport& transport_;
    RoomFactory roomFactory_;
    // A push to an account's session, when it has one.
    void pushToAccount(int accountId, const std::string& command, net::ServerObject params);
    std::optional<int> creditCoins(int accountId, int coins);
    // The coins-held deeds follow the stored coins after a credit made outside applyRewards.
    void reachStoredCoins(int accountId);
    Deeds deeds_;
    Mail mail_;
    std::unordered_map<SessionId, Session> sessions_;
    std::unordered_map<int, SessionId> accountSessions_;
    std::unordered_map<std::string, TokenBucket> newGuests_;  // by address
    std::map<int, std::unique_ptr<Room>> rooms_;
    int nextRoomId_ = 1;
    // Challenges sent and not yet answered: (challenger, challenged) account ids -> tier.
    std::map<std::pair<int, int>, int> challenges_;
    LogLimiter logs_;
};

}  // namespace server
