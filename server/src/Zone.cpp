/*
 * Takes the messages of connected sessions and turns them into logins, account actions, room play
 * and chat. onMessage applies the rate limits and picks a handler; the handler checks login and
 * room, calls accounts, tournament, mail, deeds or storage, and answers through the transport.
 * sessions_ holds connections, accountSessions_ maps an account to its one logged-in session, and
 * rooms_ owns the rooms; a session's roomId ties it to its room. Rooms call back into the zone to
 * send messages, report matches and pay rewards. An entry fee is reserved before a player is
 * seated and released when the player leaves, is dismissed or cannot be seated.
 */
#include "server/Zone.h"

#include <algorithm>
#include <iostream>
#include <limits>

#include "net/Types.h"
#include "server/Friends.h"
#include "server/Rankings.h"
#include "server/Tournament.h"

namespace server {

namespace {

// Counted in bytes of the encoded text, so a message in a script with multi-byte characters may
// hold fewer characters than this.
constexpr std::size_t kMaxChatBytes = 1000;
constexpr int kRankingRows = 50;

void log(const std::string& line) {
    logLine(line);
}

// The sentence sent beside an "ERROR" key, for a client that has no text of its own for the key.
std::string errorText(const std::string& key) {
    static const std::pair<const char*, const char*> texts[] = {
        {errors::kNotLoggedIn, "You are not logged in. Please connect again."},
        {errors::kGiftNotReady, "Your next gift is not ready yet."},
        {errors::kInsufficientFunds, "You do not have enough coins for that."},
        {errors::kInvalidTier, "There is no such table."},
        {errors::kBadRequest, "The server could not read that request. Please update the game."},
        {errors::kAlreadyInGame, "You are already at a table."},
        {errors::kNotInRoom, "You are no longer at that table."},
        {errors::kServerError, "The server could not do that just now. Please try again in a moment."},
        {errors::kUnknownCommand, "The server does not know that request. Please update the game."},
        {kTooManyRequests, "Too many requests at once. Please wait a moment."},
        {errors::kUnknownGift, "There is no such gift."},
        {errors::kFriendNotOnline, "Your friend is not online."},
        {errors::kNoSuchChallenge, "This challenge is no longer open."},
        {errors::kPurchaseValidationUnavailable,
         "Your purchase could not be checked just now. It stays with the store and is checked again at the next start."},
        {"T_TournamentClosed", "The tournament is not taking players now."},
        {"T_AlreadySignedUp", "You have already signed up for this tournament."},
    };
    // Keys are compared by content, not by pointer, because key is a std::string. A key missing
    // from the table gets the general sentence below, so a new error key works without an entry
    // here but tells the player less.
    for (const auto& [k, text] : texts) {
        if (key == k) return text;
    }
    return "The server refused the request.";
}

// The names of our commands: upper case, digits and underscores. Anything else is refused before
// it reaches a room or a log.
bool plausibleCommand(const std::string& c) {
    // Names of 1 to 64 characters pass. The explicit ranges keep the test independent of the
    // locale and of the sign of char, which isupper and its like would bring in.
    if (c.empty() || c.size() > 64) return false;
    return std::all_of(c.begin(), c.end(), [](char ch) {
        return (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
    });
}

std::vector<std::int32_t> ints(const std::vector<int>& v) {
    return {v.begin(), v.end()};
}

const char* replyOf(MiniGame g) {
    switch (g) {
        case MiniGame::Scratch:
            return "SCRATCH_GAME_RESP";
        case MiniGame::Slot:
            return "SLOT_GAME_RESP";
        case MiniGame::Wheel:
            return "WHEEL_GAME_RESP";
    }
    // Reached only by a value outside the enumeration; it keeps the function from running off its
    // end without a result.
    return "SCRATCH_GAME_RESP";
}

// Reads an optional string parameter: absent is fine, present with another type is not.
bool optionalString(const net::ServerObject& params, const char* key, std::string& out) {
    if (!params.contains(key)) return true;
    const std::string* v = params.tryGetUtfString(key);
    if (!v) return false;
    out = *v;
    return true;
}

}  // namespace

Zone::Zone(const Settings& settings, Storage& storage, Clock clock, Random& random, Transport& transport)
    : settings_(settings),
      storage_(storage),
      random_(random),
      accounts_(storage, settings, std::move(clock), random),
      purchases_(settings, storage, [this] { return accounts_.now(); }),
      tournament_(storage, settings.tournament),
      transport_(transport),
      deeds_(storage, settings,
             [this](int a, const std::string& c, net::ServerObject p) { pushToAccount(a, c, std::move(p)); },
             [this](int a, int coins) { return creditCoins(a, coins); }),
      mail_(storage, settings, deeds_,
            [this](int a, const std::string& c, net::ServerObject p) { pushToAccount(a, c, std::move(p)); },
            [this](int a, int coins) { return creditCoins(a, coins); }, [this] { return accounts_.now(); }),
      logs_(settings.logIntervalSeconds) {
    // Connected in the body, when all members exist. The clock was moved into accounts_ above, so
    // purchases_ and mail_ ask accounts_.now() for the time and share the one clock.
    mail_.onFriendship([this](int a, int b) { announceFriendship(a, b); });
    // Stakes belong to matches, and no match outlives the process that ran it.
    try {
        storage_.releaseAllStakes();
    } catch (const StorageError& e) {
        // A storage failure here is logged rather than passed on, so the zone still starts.
        log(std::string("stakes of an earlier run not released: ") + e.what());
    }
}

// A negative count marks a bucket that has not been used and starts it full. At 2 per second with
// burst 5, a bucket holding 0.5 has 2.5 a second later and 1.5 after the take. A refused call also
// stores the refilled count and the time, so the part earned so far is kept and waiting fills the
// rest.
bool TokenBucket::take(double perSecond, int burst, std::chrono::steady_clock::time_point now) {
    if (tokens < 0) {
        tokens = burst;
    } else {
        tokens =
            std::min<double>(burst, tokens + perSecond * std::chrono::duration<double>(now - last).count());
    }
    last = now;
    if (tokens < 1) return false;
    tokens -= 1;
    return true;
}

Zone::~Zone() {
    // Rooms may call back into the zone while they go.
    auto rooms = std::move(rooms_);
    rooms.clear();
}

// The pointer leads into sessions_, so it is good until that session disconnects. Do not keep it
// across a call that may erase the session.
Zone::Session* Zone::find(SessionId id) {
    auto it = sessions_.find(id);
    return it == sessions_.end() ? nullptr : &it->second;
}

const Zone::Session* Zone::find(SessionId id) const {
    auto it = sessions_.find(id);
    return it == sessions_.end() ? nullptr : &it->second;
}

SessionId Zone::sessionOfAccount(int accountId) const {
    auto it = accountSessions_.find(accountId);
    return it == accountSessions_.end() ? kNoSession : it->second;
}

// A connection starts logged out and in no room; until it logs in, the handlers for commands,
// rooms and chat refuse it.
void Zone::onConnect(SessionId session, const std::string& address) {
    Session s;
    s.id = session;
    s.address = address;
    sessions_[session] = s;
}

void Zone::onDisconnect(SessionId session) {
    Session* s = find(session);
    if (!s) return;
    // Has to come before the erase: leaving the room, releasing the stake and telling friends need
    // the session's account and room. The client is not notified, as its connection is gone.
    endLogin(*s, false);
    sessions_.erase(session);
}

void Zone::reply(SessionId session, const std::string& command, net::ServerObject params) {
    net::Message m;
    m.kind = net::MessageKind::Response;
    m.command = command;
    m.params = std::move(params);
    transport_.deliver(session, m);
}

void Zone::pushError(SessionId session, const std::string& text) {
    net::ServerObject o;
    // The key goes out for clients that translate it themselves, the sentence for those that do
    // not. The command is "ERROR" whatever request failed, so the answer does not name that
    // request.
    o.putUtfString("error", text);
    o.putUtfString(net::keys::kMessage, errorText(text));
    reply(session, "ERROR", std::move(o));
}

void Zone::warn(const Session& s, const std::string& what, const std::string& line) {
    // The log key joins session and topic, so repeated warnings about one topic do not hide
    // another topic or another session.
    logs_.log(std::to_string(s.id) + ":" + what, "session " + std::to_string(s.id) + ": " + line);
}

bool Zone::admitNewGuest(Session& s) {
    // Every guest brings free coins: one connection makes one, and an address a few a minute.
    if (s.madeAccount) {
        warn(s, "guests", "asked for a second new account; refused");
        return false;
    }
    // Buckets are kept per address, so reconnecting does not restore the allowance. At 6 guests a
    // minute the rate is 0.1 a second: once the burst is spent, a new guest is possible every 10
    // seconds.
    if (!newGuests_[s.address].take(settings_.guestsPerMinute / 60.0, settings_.guestBurst,
                                    std::chrono::steady_clock::now())) {
        logs_.log("guests " + s.address,
                  "new guests from " + escapeForLog(s.address) + " over their rate; refused");
        return false;
    }
    // Set only after the address bucket agrees, so a refusal for rate does not use up the
    // connection's one account. Logging out does not clear it.
    s.madeAccount = true;
    return true;
}

bool Zone::withinRate(Session& s, const net::Message& m) {
    // A pong is an answer, not a request, so it costs nothing. Pings do count.
    if (m.kind == net::MessageKind::Pong) return true;
    auto now = std::chrono::steady_clock::now();
    if (!s.commands.take(settings_.commandsPerSecond, settings_.commandBurst, now)) {
        warn(s, "rate", "over its request rate; refused");
        pushError(s.id, kTooManyRequests);
        return false;
    }
    // Chat has to pass two buckets. The command token is already spent when the chat bucket
    // refuses, so a flood of chat also eats into the session's allowance for other requests.
    if (m.kind == net::MessageKind::PublicMessage &&
        !s.chat.take(settings_.chatPerSecond, settings_.chatBurst, now)) {
        warn(s, "chat", "over its chat rate; message dropped");
        pushError(s.id, kTooManyRequests);
        return false;
    }
    return true;
}

void Zone::onMessage(SessionId session, const net::Message& m) {
    Session* s = find(session);
    if (!s) return;
    if (!withinRate(*s, m)) return;
    // Login is checked in the handlers, not here, because each refuses in its own way. A logout
    // from a session that is not logged in is still confirmed.
    switch (m.kind) {
        case net::MessageKind::Login:
            handleLogin(*s, m);
            break;
        case net::MessageKind::Logout:
            endLogin(*s, true);
            break;
        case net::MessageKind::ZoneRequest:
            handleZoneRequest(*s, m);
            break;
        case net::MessageKind::RoomRequest:
            handleRoomRequest(*s, m);
            break;
        case net::MessageKind::PublicMessage:
            handlePublicMessage(*s, m);
            break;
        case net::MessageKind::LeaveRoom:
            handleLeaveRoom(*s, m);
            break;
        case net::MessageKind::Ping: {
            net::Message pong;
            pong.kind = net::MessageKind::Pong;
            transport_.deliver(session, pong);
            break;
        }
        case net::MessageKind::Pong:
            break;
        default:
            warn(*s, "kind",
                 std::string("sent a ") + net::kindName(m.kind) +
                     " message, which only a server sends; ignored");
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Login and logout

void Zone::handleLogin(Session& s, const net::Message& m) {
    // A failed login is answered with LoginError, which carries the zone name the client asked
    // for, rather than with the general "ERROR" response.
    auto fail = [&](const std::string& key) {
        net::Message e;
        e.kind = net::MessageKind::LoginError;
        e.command = m.command;
        e.params.putUtfString(net::keys::kMessage, loginErrorText(key));
        transport_.deliver(s.id, e);
    };
    LoginRequest req;
    req.zone = m.command;
    const net::ServerObject* params = m.params.tryGetObject(net::keys::kParams);
    net::ServerObject empty;
    // No parameter object at all is a valid login and is read as an empty one. A value of another
    // type under that key is a bad request.
    if (!params) {
        if (m.params.contains(net::keys::kParams)) {
            fail(errors::kBadRequest);
            return;
        }
        params = &empty;
    }
    if (!optionalString(*params, "fbToken", req.fbToken) ||
        !optionalString(*params, "deviceId", req.deviceId) ||
        !optionalString(*params, "clientVer", req.clientVer)) {
        fail(errors::kBadRequest);
        return;
    }
    // A second login on the same connection first ends the first one. It happens after the
    // parameters are checked, so a malformed request leaves the old login in place, while one
    // refused by accounts_ leaves the session logged out.
    if (s.loggedIn) endLogin(s, false);

    // Passed as a callback so that the guest allowance is spent only if login really asks to
    // create an account, not on each login.
    req.admitNewGuest = [this, &s] { return admitNewGuest(s); };
    LoginOutcome out = accounts_.login(req);
    if (!out.ok) {
        // Never log the token or the device id: they are credentials.
        log("session " + std::to_string(s.id) + ": login refused (" + out.error + ")");
        fail(out.error);
        return;
    }
    const Account& a = out.account;
    if (SessionId other = sessionOfAccount(a.id); other != kNoSession && other != s.id) {
        // One session per account: the older one ends, told by a logout, then closed.
        if (Session* old = find(other)) {
            // The old login ends before the new one is recorded, so the account leaves its old
            // room and its stake is released first. The later disconnect of that session finds it
            // logged out and does not touch the new login.
            endLogin(*old, true);
            transport_.close(other, "logged in elsewhere");
        }
    }
    s.loggedIn = true;
    s.accountId = a.id;
    s.userName = a.userName;
    s.displayName = a.fbName.empty() ? a.userName : a.fbName;
    s.avatar = a.fbAvatar;
    s.guest = a.guest;
    // From here on the account counts as online: pushToAccount and the friends' online checks find
    // this session. That is why it comes before the mail, the login data and the friend notices.
    accountSessions_[a.id] = s.id;

    // Runs before loginData, which reads the unread mail count.
    mail_.deliverAdminMessages(a.id);
    net::Message ok;
    ok.kind = net::MessageKind::LoginOk;
    ok.command = settings_.zone;
    net::ServerUser user;
    user.id = a.id;
    user.name = a.userName;
    ok.params.putObject(net::keys::kUser, net::toObject(user));
    ok.params.putObject(net::keys::kData,
                        loginData(a, out.newDeviceId, out.fbLinkReward, out.clientUpdateNeeded));
    transport_.deliver(s.id, ok);

    net::Message buddies;
    buddies.kind = net::MessageKind::BuddyListInit;
    net::ServerArray list;
    for (const FriendRow& f : storage_.friendsOf(a.id)) {
        net::ServerBuddy b;
        b.name = f.userName;
        // A friend is online exactly when the account has a logged-in session in this zone.
        b.isOnline = sessionOfAccount(f.accountId) != kNoSession;
        list.addObject(net::toObject(b));
    }
    buddies.params.putArray(net::keys::kBuddies, std::move(list));
    transport_.deliver(s.id, buddies);
    if (out.viaFacebook) announceLinkedAccount(s);
    notifyFriends(s, true);

    if (out.viaFacebook) {
        net::ServerObject fb;
        fb.putUtfString("fbName", a.fbName);
        fb.putUtfString("fbAvatar", a.fbAvatar);
        reply(s.id, "FB_LOGIN_RESPONSE", std::move(fb));
    }
    // reach() is given the present total, whereas count() elsewhere reports one more event.
    // Friends may have been added while the player was away, so the total is handed over again at
    // login.
    deeds_.reach(a.id, DeedKind::Friends, static_cast<std::int64_t>(storage_.friendIdsOf(a.id).size()));
    reachStoredCoins(a.id);  // `a` holds the coins from before a tournament reward the login paid
    log("session " + std::to_string(s.id) + ": " + a.userName + (a.guest ? " (guest)" : "") + " logged in");
}

void Zone::endLogin(Session& s, bool notifyClient) {
    if (s.loggedIn) {
        // The order matters: these three calls still need accountId and roomId, which are cleared
        // below. leaveRoom also releases a stake that is still held.
        leaveRoom(s, false);
        notifyFriends(s, false);
        dropChallengesOf(s.accountId);
        // The mapping is removed only if it still points at this session, so ending an old login
        // cannot make a newer login of the same account look offline.
        if (sessionOfAccount(s.accountId) == s.id) accountSessions_.erase(s.accountId);
        s.loggedIn = false;
        s.accountId = 0;
        s.roomId = -1;
    }
    // Outside the block above, so the confirmation goes out even when there was no login to end.
    if (notifyClient) {
        net::Message m;
        m.kind = net::MessageKind::LogoutOk;
        m.command = settings_.zone;
        transport_.deliver(s.id, m);
    }
}

void Zone::notifyFriends(const Session& s, bool online) {
    net::ServerBuddy b;
    b.name = s.userName;
    b.isOnline = online;
    for (int friendId : storage_.friendIdsOf(s.accountId)) {
        SessionId other = sessionOfAccount(friendId);
        // Friends without a session are passed over; they get the current state in the buddy list
        // at their next login.
        if (other == kNoSession || other == s.id) continue;
        net::Message m;
        m.kind = net::MessageKind::BuddyOnlineState;
        m.params.putObject(net::keys::kBuddy, net::toObject(b));
        m.params.putBool(net::keys::kIsItMe, false);
        transport_.deliver(other, m);
    }
}

net::ServerObject Zone::tournamentObject(int accountId, bool reportReward) {
    const auto& t = settings_.tournament;
    const std::int64_t now = tournament_.now(accounts_.now());
    TournamentPhase p = tournamentPhaseAt(t, now);
    // Settling comes before rewards are taken, so the first request after a cycle stops scoring
    // already finds its results decided.
    tournament_.settleDue(now);
    net::ServerObject o;
    o.putInt("tier", t.tier);
    o.putInt("phase", p.phase);
    o.putLong("phaseEnd", p.phaseEnd);
    o.putBool("signedUp", storage_.tournamentEntry(p.cycle, accountId).has_value());
    o.putInt("fee", t.fee);
    net::ServerArray rankings;
    for (const TournamentEntry& e : storage_.tournamentRanking(p.cycle, kRankingRows)) {
        net::ServerObject row;
        row.putUtfString("name", e.name);
        row.putInt("score", e.score);
        rankings.addObject(std::move(row));
    }
    o.putArray("rankings", std::move(rankings));
    // This is more than a read: with reportReward set, the coins are credited and the rewards
    // marked as claimed. A call that only needs to show the tournament must pass false, or it
    // would use up a reward that the client is not told about.
    const int reward = reportReward ? tournament_.takeRewards(accountId) : 0;
    if (reward > 0) reachStoredCoins(accountId);
    o.putInt("reward", reward);
    // The pool is computed in 64 bits but sent as an int, so it is capped at the largest int
    // instead of wrapping around.
    o.putInt("prizePool", static_cast<int>(std::min<std::int64_t>(tournament_.prizePool(p.cycle),
                                                                  std::numeric_limits<int>::max())));
    return o;
}

// Adds up the members of every room of the tier, including rooms that no longer take players.
int Zone::playersWaitingInTier(int tier) const {
    int n = 0;
    for (const auto& [id, room] : rooms_) {
        if (room->tier() == tier) n += room->memberCount();
    }
    return n;
}

net::ServerObject Zone::loginData(const Account& a, const std::string& newDeviceId, int fbLinkReward,
                                  bool clientUpdateNeeded) {
    const std::int64_t now = accounts_.now();
    net::ServerObject d;
    d.putUtfString("deviceId", newDeviceId);
    d.putInt("newMessages", storage_.unreadMailCount(a.id));
    net::ServerArray gifts;
    for (const GiftPrice& g : settings_.giftPrices) {
        net::ServerObject o;
        o.putInt("id", g.id);
        o.putInt("price", g.price);
        gifts.addObject(std::move(o));
    }
    d.putArray("giftModel", std::move(gifts));
    LevelBand band = accounts_.bandOf(a);
    // The level is sent as at least 1, even if the account still stores 0.
    d.putInt("level", std::max(1, a.level));
    d.putInt("experience", a.experience);
    d.putInt("currLvlXp", band.currLvlXp);
    d.putInt("nextLvlXp", band.nextLvlXp);
    d.putBool("levelUp", false);
    d.putInt("levelUpReward", 0);
    d.putInt("money", a.money);
    // Sent as time left, not as a clock time: a gift due at 5000 is reported as 300 when now is
    // 4700, and as 0 once it is due.
    d.putLong("nextMoneyGift", std::max<std::int64_t>(0, a.nextGiftAt - now));
    d.putLong("miniGameCooldown", std::max<std::int64_t>(0, a.nextMiniGameAt - now));
    d.putInt("miniGameType", a.miniGameType);
    d.putBool("isGuest", a.guest);
    d.putInt("fbLinkReward", fbLinkReward);
    // Credited now and reported here alone (the tournament object below carries none); `money`
    // above is from before the credit, as the app adds the reward itself. A login may be the first
    // request of the results, so they are decided before anything is taken.
    tournament_.settleDue(tournament_.now(now));
    d.putInt("tournamentReward", tournament_.takeRewards(a.id));
    d.putInt("userId", a.id);
    if (!a.guest) {
        d.putUtfString("fbName", a.fbName);
        if (!a.fbAvatar.empty()) d.putUtfString("fbAvatar", a.fbAvatar);
    }
    // Two parallel arrays in the order of settings_.tiers: the index is the tier number a client
    // sends back in START_GAME_REQ.
    std::vector<std::int32_t> fees, prizes;
    for (const TierSettings& t : settings_.tiers) {
        fees.push_back(t.entryFee);
        prizes.push_back(t.prize);
    }
    d.putIntArray("tierFees", std::move(fees));
    d.putIntArray("tierRewards", std::move(prizes));
    d.putInt("miniGamePrice", settings_.miniGamePrice);
    d.putBool("clientUpdateNeeded", clientUpdateNeeded);
    d.putObject("tournament", tournamentObject(a.id, false));
    d.putArray("items", net::ServerArray::ofStrings(storage_.itemsOf(a.id)));
    net::ServerArray campaigns;
    for (const CampaignSettings& c : settings_.campaigns) {
        net::ServerObject o;
        o.putInt("bonusCoinsPercent", c.bonusCoinsPercent);
        o.putInt("packId", c.packId);
        campaigns.addObject(std::move(o));
    }
    d.putArray("campaignData", std::move(campaigns));
    d.putArray("fbFriends", friendsArray(a.id));
    net::ServerArray online;
    for (int tier = 0; tier < settings_.tierCount(); ++tier) {
        const TierSettings& t = settings_.tiers[static_cast<std::size_t>(tier)];
        int waiting = playersWaitingInTier(tier);
        net::ServerObject o;
        // Here roomId is a tier number, not the id of a Room. With onlineMin 20, onlineMax 40 and
        // 3 players in rooms of the tier, the client is sent 23 and 43.
        o.putInt("roomId", tier);
        o.putInt("min", t.onlineMin + waiting);
        o.putInt("max", t.onlineMax + waiting);
        online.addObject(std::move(o));
    }
    d.putArray("online", std::move(online));
    return d;
}

// ---------------------------------------------------------------------------------------------
// Zone commands

void Zone::handleZoneRequest(Session& s, const net::Message& m) {
    // One check for all zone commands: the methods called below rely on accountId being set and do
    // not test it again.
    if (!s.loggedIn) {
        pushError(s.id, errors::kNotLoggedIn);
        return;
    }
    // Commands are compared in turn. mail_ and deeds_ are asked in the middle of the chain and
    // return true for a command they have dealt with, so a name they accept never reaches the
    // branches after them.
    const std::string& c = m.command;
    if (c == "GET_GIFT_REQ") {
        giftRequest(s);
    } else if (c == "QUICK_PLAY_REQ") {
        quickPlay(s);
    } else if (c == "START_GAME_REQ") {
        startGame(s, m.params);
    } else if (c == "LOAD_TOURNAMENT_INFO") {
        net::ServerObject o;
        o.putObject("tournament", tournamentObject(s.accountId));
        reply(s.id, c, std::move(o));
    } else if (c == "LOAD_RANKS") {
        loadRanks(s, m);
    } else if (c == "SIGN_UP_TOURNAMENT") {
        signUpTournament(s);
    } else if (c == "CLAIM_TOURNAMENT_REWARD") {
        // The reward was credited when it was reported; the claim is only acknowledged.
        reply(s.id, c, net::ServerObject{});
    } else if (c == "VALIDATE_ANDROID_PURCHASE" || c == "VALIDATE_IOS_PURCHASE") {
        validatePurchase(s, m);
    } else if (c == "SCRATCH_GAME_REQ") {
        miniGame(s, MiniGame::Scratch);
    } else if (c == "SLOT_GAME_REQ") {
        miniGame(s, MiniGame::Slot);
    } else if (c == "WHEEL_GAME_REQ") {
        miniGame(s, MiniGame::Wheel);
    } else if (c == "GET_AD_REWARD") {
        adReward(s);
    } else if (mail_.handle(s.accountId, s.guest, c, m.params) || deeds_.handle(s.accountId, c, m.params)) {
        // mail and deeds
    } else if (c == "FRIEND_INIT") {
        friendInit(s);
    } else if (c == "LOAD_PLAYER_PROFILE") {
        loadProfile(s, m.params);
    } else if (c == "SEND_GIFT") {
        sendGift(s, m.params);
    } else if (c == "START_CHALLENGE_GAME") {
        challenge(s, m.params);
    } else {
        // The command is text chosen by the client, so it is escaped before it goes into the log.
        warn(s, "unknown", "unknown zone command '" + escapeForLog(c) + "'");
        pushError(s.id, errors::kUnknownCommand);
    }
}

void Zone::giftRequest(Session& s) {
    GiftOutcome g = accounts_.collectGift(s.accountId);
    if (!g.ok) {
        pushError(s.id, g.error);
        return;
    }
    net::ServerObject o;
    o.putInt("gift", g.gift);
    o.putLong("nextMoneyGift", g.nextMoneyGift);
    reply(s.id, "GET_GIFT_REQ", std::move(o));
    // The balance after the gift is passed on, so a deed for owning coins can be fulfilled by a
    // gift.
    deeds_.reach(s.accountId, DeedKind::Coins, g.money);
}

void Zone::quickPlay(Session& s) {
    auto acc = storage_.accountById(s.accountId);
    int money = acc ? acc->money : 0;
    // Ends as the highest tier number the player can pay for: fees of 100, 500 and 2000 with 700
    // coins give 1. If no tier is affordable it stays -1, and then the room loop below matches
    // nothing either.
    int maxTier = -1;
    for (int t = 0; t < settings_.tierCount(); ++t) {
        if (settings_.tiers[static_cast<std::size_t>(t)].entryFee <= money) maxTier = t;
    }
    int withPlayers = -1;
    for (const auto& [id, room] : rooms_) {
        // Only rooms with someone in them that still take players count, so the client can prefer
        // a table where a match may start sooner over the dearest one.
        if (room->tier() <= maxTier && room->memberCount() > 0 && room->acceptsPlayers()) {
            withPlayers = std::max(withPlayers, room->tier());
        }
    }
    net::ServerObject o;
    o.putInt("highestTierWithPlayers", withPlayers);
    o.putInt("maxTier", maxTier);
    reply(s.id, "QUICK_PLAY_REQ", std::move(o));
}

void Zone::startGame(Session& s, const net::ServerObject& params) {
    auto tierParam = params.tryGetInt("tier");
    if (!tierParam) {
        pushError(s.id, errors::kBadRequest);
        return;
    }
    const TierSettings* tier = settings_.tier(*tierParam);
    if (!tier) {
        pushError(s.id, errors::kInvalidTier);
        return;
    }
    // Tested before the stake is reserved, so asking again while seated cannot hold a second fee.
    if (s.roomId >= 0) {
        pushError(s.id, errors::kAlreadyInGame);
        return;
    }
    // The fee is held as the player is seated and charged when the match is settled; until then
    // nothing else may spend it.
    if (!accounts_.reserveStake(s.accountId, tier->entryFee)) {
        pushError(s.id, errors::kInsufficientFunds);
        return;
    }
    Room* room = nullptr;
    // Takes the open room with the lowest id, as rooms_ is ordered by id, so older rooms fill up
    // before a new one is made.
    for (auto& [id, r] : rooms_) {
        if (r->tier() == *tierParam && r->acceptsPlayers()) {
            room = r.get();
            break;
        }
    }
    if (!room) room = makeRoom(*tierParam);
    // Seating can fail after the fee was reserved; without this release the coins would stay held
    // although the player sits nowhere.
    if (!seatInRoom(s, *room)) accounts_.releaseStake(s.accountId);
}

Room* Zone::makeRoom(int tier) {
    const TierSettings* t = settings_.tier(tier);
    RoomInfo info;
    // Ids count upwards, which tickRooms relies on to continue from where it stopped.
    info.id = nextRoomId_++;
    info.zone = settings_.zone;
    info.tier = tier;
    info.entryFee = t ? t->entryFee : 0;
    info.prize = t ? t->prize : 0;
    // Zone, tier and id joined by underscores: zone Z, tier 2 and id 17 give Z_2_17. The id makes
    // the name unique within the zone.
    info.name = settings_.zone + "_" + std::to_string(info.tier) + "_" + std::to_string(info.id);
    std::unique_ptr<Room> made;
    if (roomFactory_) made = roomFactory_(*this, info);
    // Covers both a zone without a factory and a factory that returns null, so callers always get
    // a room.
    if (!made) made = std::make_unique<PlaceholderRoom>(*this, info);
    // Taken before the move below empties made. The pointer stays valid because rooms_ then owns
    // the same object, until sweepRooms removes it.
    Room* room = made.get();
    rooms_[info.id] = std::move(made);
    return room;
}

bool Zone::seatInRoom(Session& s, Room& room) {
    int seat = room.join(s.id);
    if (seat < 0) {
        log("room " + std::to_string(room.id()) + " refused session " + std::to_string(s.id));
        pushError(s.id, errors::kServerError);
        // A room that refused may already be finished and is removed here, so the caller must not
        // use its Room pointer after a false result.
        sweepRooms();
        return false;
    }
    // Set only once the room has given a seat, so a refused session stays without a room and can
    // ask again.
    s.roomId = room.id();
    net::GameRoom gr;
    gr.id = room.id();
    gr.name = room.name();
    gr.groupId = settings_.zone;
    gr.maxUsers = Room::kSeats;
    for (int i = 0; i < Room::kSeats; ++i) {
        const Session* member = find(room.sessionAt(i));
        // Empty seats have no session and are skipped. The others keep their seat number as
        // playerId, so the numbers sent may have gaps: seats 0 and 2 taken give players 0 and 2.
        if (!member) continue;
        net::ServerUser u;
        u.id = member->accountId;
        u.name = member->userName;
        u.playerId = i;
        gr.users.push_back(u);
    }
    net::Message joined;
    joined.kind = net::MessageKind::RoomJoined;
    joined.roomId = room.id();
    joined.params.putObject(net::keys::kRoom, net::toObject(gr));
    transport_.deliver(s.id, joined);
    return true;
}

void Zone::miniGame(Session& s, MiniGame game) {
    MiniGamePlay p = accounts_.playMiniGame(s.accountId, game);
    if (!p.ok) {
        pushError(s.id, p.error);
        return;
    }
    // Counted only after the play succeeded; a refused play returns above and fulfils no deed.
    deeds_.count(s.accountId, DeedKind::MiniGame);
    deeds_.reach(s.accountId, DeedKind::Coins, p.money);
    net::ServerObject o;
    o.putInt("price", p.price);
    o.putInt("moneyReward", p.outcome.reward);
    o.putLong("miniGameCooldown", p.cooldown);
    o.putInt("miniGameType", p.miniGameType);
    // The fields above are common to the three games. Each game adds what its own screen shows,
    // already decided by the server; the client has no say in the result.
    switch (game) {
        case MiniGame::Scratch:
            o.putIntArray("scratchPrizes", ints(p.outcome.scratchPrizes));
            o.putIntArray("scratchSymbols", ints(p.outcome.scratchSymbols));
            o.putIntArray("scratchWinSymIndexes", ints(p.outcome.scratchWinSymIndexes));
            break;
        case MiniGame::Slot:
            o.putIntArray("slotSymbols", ints(p.outcome.slotSymbols));
            o.putIntArray("slotPrizes", ints(p.outcome.slotPrizes));
            break;
        case MiniGame::Wheel:
            o.putIntArray("sectorRewards", ints(p.outcome.sectorRewards));
            o.putIntArray("wheelSectors", ints(p.outcome.wheelSectors));
            o.putInt("finalSector", p.outcome.finalSector);
            break;
    }
    reply(s.id, replyOf(game), std::move(o));
}

// ---------------------------------------------------------------------------------------------
// Rooms

Room* Zone::roomOf(const Session& s) {
    // A negative roomId means no room. An id whose room has already been removed also gives null,
    // so callers need to test just the pointer.
    if (s.roomId < 0) return nullptr;
    auto it = rooms_.find(s.roomId);
    return it == rooms_.end() ? nullptr : it->second.get();
}

void Zone::handleRoomRequest(Session& s, const net::Message& m) {
    if (!s.loggedIn) {
        pushError(s.id, errors::kNotLoggedIn);
        return;
    }
    Room* room = roomOf(s);
    // The message must name the room the session sits in now. A late command meant for a table the
    // player has left is refused instead of reaching the next table.
    if (!room || !m.roomId || *m.roomId != room->id()) {
        pushError(s.id, errors::kNotInRoom);
        return;
    }
    if (!plausibleCommand(m.command)) {
        warn(s, "unknown", "room command '" + escapeForLog(m.command) + "' refused");
        pushError(s.id, errors::kUnknownCommand);
        return;
    }
    room->onCommand(s.id, m.command, m.params);
}

void Zone::handlePublicMessage(Session& s, const net::Message& m) {
    // A session that is not logged in is treated as having no room and gets the same error.
    Room* room = s.loggedIn ? roomOf(s) : nullptr;
    if (!room || !m.roomId || *m.roomId != room->id()) {
        pushError(s.id, errors::kNotInRoom);
        return;
    }
    const std::string* text = m.params.tryGetUtfString(net::keys::kMessage);
    if (!text || text->empty() || text->size() > kMaxChatBytes) {
        pushError(s.id, errors::kBadRequest);
        return;
    }
    // The sender is who the session is, whatever the client wrote.
    net::Message out;
    out.kind = net::MessageKind::PublicMessage;
    out.roomId = room->id();
    net::ServerUser sender;
    sender.id = s.accountId;
    sender.name = s.userName;
    // The seat number, matching the playerId that the room list gave for this player.
    sender.playerId = room->seatOf(s.id);
    out.params.putObject(net::keys::kSender, net::toObject(sender));
    out.params.putUtfString(net::keys::kMessage, *text);
    net::ServerObject p;
    p.putUtfString("sender", s.displayName);
    out.params.putObject(net::keys::kParams, std::move(p));
    // The sender is a member too and receives its own message back.
    for (SessionId member : room->members()) transport_.deliver(member, out);
}

void Zone::handleLeaveRoom(Session& s, const net::Message& m) {
    // Unlike a room command, leaving may omit the room id and then means the current room. An id
    // that is given still has to match.
    if (!s.loggedIn || s.roomId < 0 || (m.roomId && *m.roomId != s.roomId)) {
        pushError(s.id, errors::kNotInRoom);
        return;
    }
    leaveRoom(s, true);
}

void Zone::leaveRoom(Session& s, bool notifyClient) {
    if (s.roomId < 0) return;
    int id = s.roomId;
    // Cleared before the room is told, so that if leave() calls back into the zone, dismiss() for
    // this session does nothing and the stake is handled once, below. The id is kept for the
    // RoomLeft message.
    s.roomId = -1;
    if (auto it = rooms_.find(id); it != rooms_.end()) it->second->leave(s.id);
    // A fee still held after the room is done with the player was for a match it did not play.
    accounts_.releaseStake(s.accountId);
    if (notifyClient) {
        net::Message m;
        m.kind = net::MessageKind::RoomLeft;
        m.roomId = id;
        transport_.deliver(s.id, m);
    }
    // The departure may have finished the room, so it is looked for at once instead of at the next
    // tick.
    sweepRooms();
}

void Zone::sweepRooms() {
    for (auto it = rooms_.begin(); it != rooms_.end();) {
        if (it->second->finished()) {
            // The room is taken out of the map before its members are looked up, and erase hands
            // back the next position, so the loop goes on safely. The room itself is destroyed at
            // the end of this block.
            auto room = std::move(it->second);
            it = rooms_.erase(it);
            for (SessionId member : room->members()) {
                // The id is compared because a member may meanwhile sit in another room, which
                // must not be cleared.
                if (Session* s = find(member); s && s->roomId == room->id()) s->roomId = -1;
            }
        } else {
            ++it;
        }
    }
}

void Zone::tick(double seconds) {
    // Runs a full round in one call, slice after slice until -1 comes back. roomsPerTickSlice must
    // be at least 1: a slice of no rooms would return the same room again and again.
    for (int next = 0; (next = tickRooms(seconds, next, settings_.roomsPerTickSlice)) >= 0;) {
    }
}

int Zone::tickRooms(double seconds, int fromRoom, int maxRooms) {
    // The upkeep belongs to the first slice, so it runs once a round however many slices follow.
    if (fromRoom <= 0) {
        logs_.prune();
        // An address whose allowance has filled up again needs no entry of its own.
        const auto now = std::chrono::steady_clock::now();
        std::erase_if(newGuests_, [&](const auto& e) {
            return e.second.tokens + settings_.guestsPerMinute / 60.0 *
                                         std::chrono::duration<double>(now - e.second.last).count() >=
                   settings_.guestBurst;
        });
    }
    // Ids first: a room's tick may make or end rooms.
    std::vector<int> ids;
    auto it = rooms_.lower_bound(fromRoom);
    for (; it != rooms_.end() && static_cast<int>(ids.size()) < maxRooms; ++it) ids.push_back(it->first);
    // The first room not covered by this slice, or -1 when the round is complete. With rooms 3, 7,
    // 9 and 12 and maxRooms 2, the first call ticks 3 and 7 and returns 9; the call from 9 ticks 9
    // and 12 and returns -1. If room 9 ends in between, lower_bound simply goes on with 12.
    int next = it == rooms_.end() ? -1 : it->first;
    for (int id : ids) {
        // Looked up again because an earlier tick in this slice may have removed the room.
        auto r = rooms_.find(id);
        if (r != rooms_.end()) r->second->tick(seconds);
    }
    // Finished rooms are cleared once at the end of a round.
    if (next < 0) sweepRooms();
    return next;
}

// ---------------------------------------------------------------------------------------------
// RoomContext

void Zone::send(SessionId to, const std::string& command, const net::ServerObject& params) {
    const Session* s = find(to);
    if (!s || !s->loggedIn) return;
    net::Message m;
    m.kind = net::MessageKind::Response;
    m.command = command;
    // Marks the message as belonging to the player's table, which reply() does not do. During
    // leaveRoom the id is already cleared, so what a room sends to a departing player carries
    // none.
    if (s->roomId >= 0) m.roomId = s->roomId;
    m.params = params;
    transport_.deliver(to, m);
}

std::optional<MemberInfo> Zone::memberInfo(SessionId session) const {
    const Session* s = find(session);
    if (!s || !s->loggedIn) return std::nullopt;
    MemberInfo info;
    info.accountId = s->accountId;
    info.userName = s->userName;
    info.displayName = s->displayName;
    info.avatar = s->avatar;
    info.guest = s->guest;
    // Money and level change during play and are therefore read from storage; the other fields
    // come from the session as they were at login. If the account cannot be found, both keep their
    // defaults.
    if (auto acc = storage_.accountById(s->accountId)) {
        info.money = acc->money;
        info.level = acc->level;
    }
    return info;
}

void Zone::pushLevelUp(int accountId, const RewardOutcome& r) {
    SessionId session = sessionOfAccount(accountId);
    // A player who is offline is not told; the next login sends the level anyway.
    if (session == kNoSession) return;
    net::ServerObject o;
    o.putInt("level", r.band.level);
    o.putInt("experience", r.experience);
    o.putInt("currLvlXp", r.band.currLvlXp);
    o.putInt("nextLvlXp", r.band.nextLvlXp);
    o.putBool("levelUp", true);
    o.putInt("levelUpReward", r.levelUpReward);
    reply(session, "LEVEL_UP", std::move(o));
}

// Every request is answered, a refused one too, so the client's one validation in flight ends.
// One the server could not check is an "ERROR": the client keeps that purchase for a later try.
void Zone::validatePurchase(Session& s, const net::Message& m) {
    // A parameter that is absent or not a string is passed on as an empty string, so the request
    // still runs through validation and gets an answer.
    auto text = [&](const char* key) {
        const std::string* v = m.params.tryGetUtfString(key);
        return v ? *v : std::string();
    };
    const bool android = m.command == "VALIDATE_ANDROID_PURCHASE";
    PurchaseOutcome o = android
                            ? purchases_.validateAndroid(s.accountId, text("signedData"), text("signature"))
                            : purchases_.validateIos(s.accountId, text("receipt"));
    if (o.unavailable) {
        pushError(s.id, errors::kPurchaseValidationUnavailable);
        return;
    }
    reply(s.id, m.command, android ? Purchases::androidReply(o) : Purchases::iosReply(o));
    // The stored balance is read here rather than taken from the outcome, so the call fits whether
    // or not the purchase added coins.
    reachStoredCoins(s.accountId);
}

void Zone::loadRanks(Session& s, const net::Message& m) {
    // The server:: prefix is needed: inside the class, the plain name finds this member function
    // and hides the free one.
    RanksReply r = server::loadRanks(storage_, s.accountId, m.params);
    if (!r.error.empty()) {
        pushError(s.id, r.error);
        return;
    }
    reply(s.id, m.command, std::move(r.reply));
}

void Zone::signUpTournament(Session& s) {
    if (std::string error = tournament_.signUp(s.accountId, tournament_.now(accounts_.now()));
        !error.empty()) {
        pushError(s.id, error);
        return;
    }
    // Counted after the sign-up has succeeded, so a refusal for funds, phase or a double entry
    // leaves the deed alone.
    deeds_.count(s.accountId, DeedKind::TournamentJoined);
    net::ServerObject o;
    // Built after the sign-up, so it shows the player as signed up and the pool with the new fee
    // in it.
    o.putObject("tournament", tournamentObject(s.accountId));
    reply(s.id, "SIGN_UP_TOURNAMENT", std::move(o));
}

void Zone::matchFinished(int accountId, int tier, bool won) {
    // Storage errors stop here so that they do not reach the room that reports the result. The
    // steps share one try: if addVictory fails, the tournament score for this match is not added
    // either.
    try {
        if (won) storage_.addVictory(accountId);
        tournament_.matchFinished(accountId, tier, won, tournament_.now(accounts_.now()));
    } catch (const StorageError& e) {
        std::cerr << "king-server: match result failed in storage: " << e.what() << "\n";
    }
}

void Zone::dismiss(SessionId session, const std::string& error) {
    Session* s = find(session);
    if (!s || s->roomId < 0) return;
    const int id = s->roomId;
    // Clears the zone's side only. The room's leave() is not called, so the seat is for the room
    // to free, and a finished room waits for the next sweep.
    s->roomId = -1;
    accounts_.releaseStake(s->accountId);
    pushError(session, error);
    net::Message m;
    m.kind = net::MessageKind::RoomLeft;
    m.roomId = id;
    transport_.deliver(session, m);
}

void Zone::warn(SessionId session, const std::string& what, const std::string& line) {
    if (const Session* s = find(session)) warn(*s, what, line);
}

std::optional<AccountTotals> Zone::applyRewards(int accountId, int moneyDelta, int experienceDelta) {
    auto r = accounts_.applyRewards(accountId, moneyDelta, experienceDelta, true);
    // Without a result there is no level-up message and no deed, and the caller learns from
    // nullopt that no totals exist.
    if (!r) return std::nullopt;
    if (r->levelsGained > 0) pushLevelUp(accountId, *r);
    deeds_.reach(accountId, DeedKind::Coins, r->money);
    return AccountTotals{r->money, r->experience, r->band.level};
}

// --- mail and deeds ----------------------------------------------------------------------------

void Zone::matchPlayed(int accountId, bool won) {
    // A won match counts for both deeds.
    deeds_.count(accountId, DeedKind::MatchPlayed);
    if (won) deeds_.count(accountId, DeedKind::MatchWon);
}

void Zone::pushToAccount(int accountId, const std::string& command, net::ServerObject params) {
    const SessionId session = sessionOfAccount(accountId);
    // Dropped without a word when the account is offline, so it suits only news that the player
    // can also learn at the next login or request.
    if (session != kNoSession) reply(session, command, std::move(params));
}

std::optional<int> Zone::creditCoins(int accountId, int coins) {
    auto r = accounts_.applyRewards(accountId, coins, 0);
    if (!r) return std::nullopt;
    // deeds_ uses this method to pay its own rewards, so reach() can be entered while another
    // deeds_ call is still running. No experience is given, hence no level-up message as in
    // applyRewards.
    deeds_.reach(accountId, DeedKind::Coins, r->money);
    return r->money;
}

void Zone::reachStoredCoins(int accountId) {
    // For callers that do not have the new balance at hand, such as a login that has just paid a
    // tournament reward.
    if (auto acc = storage_.accountById(accountId)) deeds_.reach(accountId, DeedKind::Coins, acc->money);
}

}  // namespace server
