// Friends, player profiles, gifts between players and challenges. Every name and id a client
// sends is checked against who its session is and whom that account is friends with: nobody
// spends another's coins, answers another's challenge or learns the presence of a stranger.
#include "server/Friends.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "net/Types.h"
#include "server/Zone.h"

namespace server {

// The loop goes on past an entry with a negative price, so a later entry with the same id can
// still supply one. A price of 0 is a valid free gift; nullopt means the id cannot be bought.
std::optional<int> giftPrice(const Settings& settings, int giftId) {
    for (const GiftPrice& g : settings.giftPrices) {
        if (g.id == giftId && g.price >= 0) return g.price;
    }
    return std::nullopt;
}

net::ServerArray Zone::friendsArray(int accountId) {
    net::ServerArray friends;
    for (const FriendRow& f : storage_.friendsOf(accountId)) {
        net::ServerObject o;
        o.putUtfString("name", f.userName);
        // The three social fields are left out when empty instead of being sent as empty strings,
        // so a reader has to treat them as optional.
        if (!f.fbAvatar.empty()) o.putUtfString("fbAvatar", f.fbAvatar);
        if (!f.fbName.empty()) o.putUtfString("fbName", f.fbName);
        if (!f.fbId.empty()) o.putUtfString("fbId", f.fbId);
        o.putInt("money", f.money);
        o.putInt("level", f.level);
        o.putInt("userId", f.accountId);
        friends.addObject(std::move(o));
    }
    return friends;
}

// The match is exact, case included, and covers only this account's friends. An unknown name and a
// stranger's name therefore look the same to challenge(), which relies on that.
std::optional<FriendRow> Zone::friendNamed(int accountId, const std::string& userName) {
    for (FriendRow& f : storage_.friendsOf(accountId)) {
        if (f.userName == userName) return std::move(f);
    }
    return std::nullopt;
}

// Serves both as a direct answer and as a push: announceLinkedAccount() calls it for a friend's
// session to send that friend the whole list again.
void Zone::friendInit(Session& s) {
    net::ServerObject o;
    o.putArray("fbFriends", friendsArray(s.accountId));
    reply(s.id, "FRIEND_INIT", std::move(o));
}

void Zone::announceLinkedAccount(const Session& s) {
    // A player who just linked the account may be new to friends who are playing now: they get
    // the buddy before its online state, and their friend data again with its name and picture.
    net::ServerBuddy b;
    b.name = s.userName;
    b.isOnline = true;
    for (int friendId : storage_.friendIdsOf(s.accountId)) {
        SessionId other = sessionOfAccount(friendId);
        Session* o = find(other);
        // Friends without a session are passed over, and so is the announcing session itself.
        if (!o || other == s.id) continue;
        net::Message added;
        added.kind = net::MessageKind::BuddyAdded;
        added.params.putObject(net::keys::kBuddy, net::toObject(b));
        transport_.deliver(other, added);
        friendInit(*o);
    }
}

void Zone::announceFriendship(int accountId, int friendId) {
    // Each of the two who is playing now gets the other as a buddy, with the other's online state,
    // and the friend data again, so the friends bar shows the new friend at once.
    auto tell = [this](int to, int about) {
        Session* s = find(sessionOfAccount(to));
        const auto other = storage_.accountById(about);
        if (!s || !s->loggedIn || !other) return;
        net::ServerBuddy b;
        b.name = other->userName;
        b.isOnline = sessionOfAccount(about) != kNoSession;
        net::Message added;
        added.kind = net::MessageKind::BuddyAdded;
        added.params.putObject(net::keys::kBuddy, net::toObject(b));
        transport_.deliver(s->id, added);
        friendInit(*s);
    };
    tell(accountId, friendId);
    tell(friendId, accountId);
}

void Zone::loadProfile(Session& s, const net::ServerObject& params) {
    // Always answered: an unknown or unreadable id has no deeds.
    net::ServerArray deeds;
    // Zero and negative ids never reach storage; they fall through to the empty array, like a
    // missing id.
    if (auto userId = params.tryGetInt("userId"); userId && *userId > 0) {
        for (const DeedRow& d : storage_.deedsOf(*userId)) {
            net::ServerObject o;
            o.putInt("deedId", d.deedId);
            o.putInt("type", d.type);
            o.putInt("progress", d.progress);
            o.putInt("goal", d.goal);
            o.putInt("complete", d.complete ? 1 : 0);
            deeds.addObject(std::move(o));
        }
    }
    net::ServerObject o;
    o.putArray("deeds", std::move(deeds));
    reply(s.id, "LOAD_PLAYER_PROFILE", std::move(o));
}

bool Zone::giftReaches(const Session& s, int recipientId) {
    if (recipientId <= 0 || recipientId == s.accountId) return false;
    if (const Room* room = roomOf(s)) {
        for (SessionId member : room->members()) {
            if (const Session* m = find(member); m && m->loggedIn && m->accountId == recipientId) return true;
        }
    }
    const std::vector<int> friends = storage_.friendIdsOf(s.accountId);
    return std::find(friends.begin(), friends.end(), recipientId) != friends.end();
}

void Zone::sendGift(Session& s, const net::ServerObject& params) {
    auto giftId = params.tryGetInt("giftId");
    auto recipientId = params.tryGetInt("recipientDbId");
    if (!giftId || !recipientId) {
        pushError(s.id, errors::kBadRequest);
        return;
    }
    std::optional<int> price = giftPrice(settings_, *giftId);
    if (!price) {
        pushError(s.id, errors::kUnknownGift);
        return;
    }
    // A gift goes only where the app offers one: to a friend, or to a player at the sender's
    // table now. Anyone else could be a throwaway account collecting coins.
    if (!giftReaches(s, *recipientId)) {
        pushError(s.id, errors::kBadRequest);
        return;
    }
    std::string error;
    int senderMoney = 0;
    int recipientMoney = 0;
    try {
        // The coins leave the sender and the gift lands in the recipient's mail together, or
        // neither happens.
        storage_.transaction([&] {
            auto sender = storage_.accountById(s.accountId);
            if (!sender) {
                error = errors::kNotLoggedIn;
                return;
            }
            if (sender->spendable() < *price) {
                error = errors::kInsufficientFunds;
                return;
            }
            sender->money -= *price;
            storage_.updateAccount(*sender);
            mail_.store(*recipientId, kGiftMailType, sender->id, nlohmann::json{{"giftId", *giftId}}.dump());
            senderMoney = sender->money;
            // After the message: a full box may have paid its oldest gift to make room.
            if (auto recipient = storage_.accountById(*recipientId)) recipientMoney = recipient->money;
        });
    } catch (const StorageError& e) {
        warn(s, "gift", std::string("gift failed in storage: ") + e.what());
        error = errors::kServerError;
    }
    if (!error.empty()) {
        pushError(s.id, error);
        return;
    }
    // Each side gets its own coins: the reply tells nobody another player's balance.
    auto answer = [&](int money) {
        net::ServerObject o;
        o.putInt("recipientId", *recipientId);
        o.putInt("giftId", *giftId);
        o.putInt("money", money);
        return o;
    };
    deeds_.count(s.accountId, DeedKind::GiftSent);
    reply(s.id, "SEND_GIFT", answer(senderMoney));
    if (SessionId other = sessionOfAccount(*recipientId); other != kNoSession) {
        reply(other, "SEND_GIFT", answer(recipientMoney));
        reply(other, "MAIL_NOTIF", {});
    }
}

void Zone::challenge(Session& s, const net::ServerObject& params) {
    const std::string* action = params.tryGetUtfString("action");
    const std::string* challenger = params.tryGetUtfString("challenger");
    const std::string* challenged = params.tryGetUtfString("challengedFriend");
    auto tierParam = params.tryGetInt("tier");
    if (!action || !challenger || !challenged || !tierParam) {
        pushError(s.id, errors::kBadRequest);
        return;
    }
    const TierSettings* tier = settings_.tier(*tierParam);
    if (!tier) {
        pushError(s.id, errors::kInvalidTier);
        return;
    }
    auto message = [&](const char* act) {
        net::ServerObject o;
        o.putUtfString("action", act);
        o.putInt("tier", *tierParam);
        o.putUtfString("challengedFriend", *challenged);
        o.putUtfString("challenger", *challenger);
        return o;
    };

    if (*action == "send") {
        if (*challenger != s.userName) {
            pushError(s.id, errors::kBadRequest);
            return;
        }
        // A stranger and an absent friend get the same answer, so the refusal tells nothing.
        std::optional<FriendRow> f = friendNamed(s.accountId, *challenged);
        SessionId other = f ? sessionOfAccount(f->accountId) : kNoSession;
        if (other == kNoSession) {
            pushError(s.id, errors::kFriendNotOnline);
            return;
        }
        challenges_[{s.accountId, f->accountId}] = *tierParam;
        reply(other, "START_CHALLENGE_GAME", message("send"));
        return;
    }
    if (*action != "accept" && *action != "decline") {
        pushError(s.id, errors::kBadRequest);
        return;
    }
    // Only the challenged player answers, and only a challenge that was sent at that tier.
    std::optional<FriendRow> from =
        *challenged == s.userName ? friendNamed(s.accountId, *challenger) : std::nullopt;
    auto pending = from ? challenges_.find({from->accountId, s.accountId}) : challenges_.end();
    if (pending == challenges_.end() || pending->second != *tierParam) {
        pushError(s.id, errors::kNoSuchChallenge);
        return;
    }
    challenges_.erase(pending);
    SessionId other = sessionOfAccount(from->accountId);
    Session* o = find(other);
    if (*action == "decline") {
        if (o) reply(other, "START_CHALLENGE_GAME", message("decline"));
        return;
    }
    if (!o) {
        pushError(s.id, errors::kFriendNotOnline);
        return;
    }
    if (s.roomId >= 0 || o->roomId >= 0) {
        pushError(s.id, errors::kAlreadyInGame);
        return;
    }
    // Both fees are held before anyone is seated, as a quick-play seat holds its own.
    if (!accounts_.reserveStake(s.accountId, tier->entryFee)) {
        pushError(s.id, errors::kInsufficientFunds);
        return;
    }
    if (!accounts_.reserveStake(o->accountId, tier->entryFee)) {
        accounts_.releaseStake(s.accountId);
        pushError(s.id, errors::kInsufficientFunds);
        return;
    }
    reply(other, "START_CHALLENGE_GAME", message("accept"));
    Room* room = makeRoom(*tierParam);
    const bool challengerSeated = seatInRoom(*o, *room);
    if (!challengerSeated) accounts_.releaseStake(o->accountId);
    if (!challengerSeated || !seatInRoom(s, *room)) accounts_.releaseStake(s.accountId);
}

// Entries are keyed by account and not by session, so they stay until erased. The account is
// matched on both sides of the key, which takes a scan of the whole map.
void Zone::dropChallengesOf(int accountId) {
    std::erase_if(challenges_,
                  [&](const auto& c) { return c.first.first == accountId || c.first.second == accountId; });
}

}  // namespace server
