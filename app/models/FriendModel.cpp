/*
 * Keeps one shared ShortPlayer record per friend key in table_; friend lists and buddy events both
 * write into these same records, so money, level and online state meet in one place. postConstruct
 * connects the model to the server, the bus and the game controller, so inject has to run before
 * it. Profile and gift requests come in as bus events and go out as server commands; the replies
 * return through callbacks that open a window or raise further events. The invitable friends and
 * their ticks form a separate list that never touches table_.
 */
#include "models/FriendModel.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "components/FbPromptWindow.h"
#include "components/FriendSelectWin.h"
#include "components/ProfileWin.h"
#include "components/SendGiftWin.h"
#include "constants/C_CommType.h"
#include "controllers/BaseGameController.h"
#include "di/ServiceContainer.h"
#include "events/AppEvent.h"
#include "models/AppModel.h"
#include "models/GiftModel.h"
#include "net/ServerClient.h"
#include "net/ServerEvents.h"
#include "runtime/Errors.h"
#include "runtime/Log.h"
#include "util/OptionalService.h"

namespace {

struct SampleFriend {
    const char* name;
    std::int32_t money;
    std::int32_t level;
};
// Coins and level for each sample; postConstruct turns them into records in fakeFriends, outside
// table_, so getFriendById, friends and isFriend do not find them.
constexpr SampleFriend kSamples[] = {
    {"Zeynep", 28000, 41}, {"Emre", 1225, 4}, {"Selin", 2780, 9}, {"Burak", 59860, 61}, {"Elif", 232220, 91}};

// Keeps a missing text (nullopt) apart from an empty one, which setFriends needs to choose between
// "name" and "fbId".
std::optional<std::string> utf(const net::ServerObject& o, const char* key) {
    const std::string* v = o.tryGetUtfString(key);
    return v ? std::optional<std::string>(*v) : std::nullopt;
}

std::string lower(std::string s) {
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// A text member of a social-network answer; any other type counts as absent.
std::string text(const nlohmann::json& o, const char* key) {
    auto it = o.find(key);
    // get<std::string> throws on a value that is not a string, a JSON null included, so the type
    // is tested first.
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

FriendModel::~FriendModel() {
    // The listeners were registered with this object as owner; left in place, a later event would
    // call into a destroyed model.
    if (dispatcher) dispatcher->offAll(this);
    if (server) server->offAll(this);
}

void FriendModel::inject(di::Injector& in) {
    BaseModel::inject(in);
    in.inject(appModel);
    // giftModel may stay null; onGiftReply then sends its event without the "gift" part.
    injectOptional(in, giftModel);
}

void FriendModel::postConstruct() {
    for (const SampleFriend& s : kSamples) {
        auto p = std::make_shared<ShortPlayer>();
        p->fbName = s.name;
        p->money = s.money;
        p->level = s.level;
        fakeFriends.push_back(p);
    }
    if (server) {
        // Online-state updates are left out here on purpose of order: onBuddyList subscribes to
        // them when the first list arrives.
        server->on(net::ServerEvent::BUDDY_LIST_INIT, this, &FriendModel::onBuddyList);
        server->on(net::ServerEvent::BUDDY_ADD, this, &FriendModel::onBuddyAdded);
        server->on(net::ServerEvent::EXTENSION_RESPONSE, this, &FriendModel::onExtension);
    }
    if (dispatcher) {
        dispatcher->on(AppEvent::VIEW_PLAYER_PROFILE, this, &FriendModel::onProfileRequest);
        dispatcher->on(AppEvent::VIEW_INGAME_PLAYER_PROFILE, this, &FriendModel::onIngameProfileRequest);
        dispatcher->on(AppEvent::SHOW_GIFT_WIN, this, &FriendModel::onShowGiftWin);
        dispatcher->on(AppEvent::SEND_GIFT_REQ, this, &FriendModel::onSendGiftReq);
    }
    if (gameController) {
        // This path only merges the friends, while the FRIEND_INIT push handled in onExtension
        // also raises the model's update event.
        gameController->applyFriends = [this](const net::ServerObject& reply) { setFriends(reply); };
        gameController->addServerListener(C_CommType::SEND_GIFT,
                                          [this](const net::ServerObject& reply) { onGiftReply(reply); });
    }
}

// --- friend table -----------------------------------------------------------------------------

std::shared_ptr<ShortPlayer> FriendModel::recordFor(const std::string& key) {
    // Creates the table and the record on first use, and afterwards returns the same object for
    // the same key, so holders of the pointer see later updates.
    if (!table_) table_.emplace();
    auto& slot = (*table_)[key];
    if (!slot) slot = std::make_shared<ShortPlayer>();
    return slot;
}

void FriendModel::setFriends(const net::ServerObject& friendData) {
    const net::ServerArray* list = friendData.tryGetArray("fbFriends");
    // An object without the list changes nothing, not even table_; an empty list does create the
    // table, but removes no friend.
    if (!list) return;
    if (!table_) table_.emplace();
    for (std::size_t i = 0; i < list->size(); ++i) {
        const net::ServerObject* e = list->tryGetObject(i);
        if (!e) {
            runtime::trace("friends: element " + std::to_string(i) + " is not an object");
            continue;
        }
        // "name" comes first because addBuddy files buddies under their name, so both sources
        // reach the same record. "fbId" serves only when there is no "name".
        std::optional<std::string> key = utf(*e, "name");
        if (!key) key = utf(*e, "fbId");
        if (!key) {
            // Nothing to keep it under: a record nobody could find again.
            runtime::trace("friends: element " + std::to_string(i) + " has neither name nor fbId");
            continue;
        }
        auto p = recordFor(*key);
        // Overwrites the profile fields and leaves `buddy` alone, so a merge does not lose the
        // online state. A number that is absent becomes 0 rather than keeping its old value, and
        // if a key occurs twice the later element wins.
        p->fbAvatar = utf(*e, "fbAvatar");
        p->fbName = utf(*e, "fbName");
        p->fbId = utf(*e, "fbId");
        p->money = e->tryGetInt("money").value_or(0);
        p->level = e->tryGetInt("level").value_or(0);
        p->userDbId = e->tryGetInt("userId").value_or(0);
    }
}

std::shared_ptr<ShortPlayer> FriendModel::getFriendById(const std::string& key) const {
    if (!table_) return nullptr;
    auto it = table_->find(key);
    return it == table_->end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<ShortPlayer>> FriendModel::friends() const {
    std::vector<std::shared_ptr<ShortPlayer>> out;
    if (!table_) return out;
    for (const auto& [key, p] : *table_) out.push_back(p);
    // With equal online scores, 59860 coins come before 1225. Records equal in both keep the
    // table's key order, since the sort is stable.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        if (a->onlineScore() != b->onlineScore()) return a->onlineScore() > b->onlineScore();
        return a->money > b->money;
    });
    return out;
}

bool FriendModel::isFriend(const ShortPlayer& player) const {
    if (!table_) return false;
    // Compares database ids, not table keys, so a separate ShortPlayer object for the same person
    // also matches.
    return std::any_of(table_->begin(), table_->end(),
                       [&](const auto& kv) { return kv.second->userDbId == player.userDbId; });
}

// --- buddy list -------------------------------------------------------------------------------

void FriendModel::addBuddy(const net::ServerBuddy& buddy) {
    // Replaces just the online part; a buddy with no friend data yet gets a record that setFriends
    // can fill in later.
    recordFor(buddy.name)->buddy = buddy;
}

void FriendModel::onBuddyList(net::BuddyListEvent& e) {
    // The flag keeps a repeated list from subscribing twice, which would handle each state change
    // more than once.
    if (!onlineStateSubscribed_ && server) {
        onlineStateSubscribed_ = true;
        server->on(net::ServerEvent::BUDDY_ONLINE_STATE_UPDATE, this, &FriendModel::onBuddyOnlineState);
    }
    try {
        if (!table_) table_.emplace();
        for (const net::ServerBuddy& b : e.buddies) addBuddy(b);
        AppEvent ev(AppEvent::BUDDY_UPDATE);
        if (dispatcher) dispatcher->dispatchEvent(ev);
    } catch (const std::exception&) {
        runtime::Errors::global().report(std::current_exception(), "FriendModel buddy list");
    }
}

void FriendModel::onBuddyAdded(net::BuddyEvent& e) {
    addBuddy(e.buddy);
}

void FriendModel::onBuddyOnlineState(net::BuddyEvent& e) {
    if (!e.isItMe) {
        try {
            auto p = getFriendById(e.buddy.name);
            // Unlike onBuddyAdded, an unknown name creates no record here; the exception carries
            // it to the error report below.
            if (!p) throw std::runtime_error("online state of '" + e.buddy.name + "', who is no friend");
            p->buddy = e.buddy;
            AppEvent ev(AppEvent::BUDDY_UPDATE, p);
            if (dispatcher) dispatcher->dispatchEvent(ev);
        } catch (const std::exception&) {
            runtime::Errors::global().report(std::current_exception(), "FriendModel online state");
        }
    }
    // Runs for the player's own state too, and after a reported error.
    modelUpdated();
}

void FriendModel::onExtension(net::ExtensionResponseEvent& e) {
    if (e.cmd != C_CommType::FRIEND_INIT) return;
    setFriends(e.params);
    modelUpdated();
}

// --- profiles and gifts -----------------------------------------------------------------------

void FriendModel::onProfileRequest(di::Event& e) {
    // Guests get the Facebook prompt instead of a profile; the in-game handler below has no such
    // check.
    if (appModel && appModel->localPlayer && appModel->localPlayer->isGuest) {
        openFbPrompt();
        return;
    }
    const auto* p = e.dataAs<std::shared_ptr<ShortPlayer>>();
    // An event without a player, or with a null one, means the local player's own profile.
    requestProfile(p && *p ? *p : (appModel ? appModel->localPlayer : nullptr));
}

void FriendModel::onIngameProfileRequest(di::Event& e) {
    const auto* p = e.dataAs<std::shared_ptr<ShortPlayer>>();
    requestProfile(p && *p ? *p : (appModel ? appModel->localPlayer : nullptr));
}

void FriendModel::requestProfile(std::shared_ptr<ShortPlayer> target) {
    if (!target || !gameController) return;
    profileTarget_ = std::move(target);
    // The one-time listener is in place before the request goes out, so the reply cannot arrive
    // unheard.
    gameController->listenOnceFor(C_CommType::LOAD_PLAYER_PROFILE, [this](const net::ServerObject& reply) {
        // The local copy keeps the record alive even if profileTarget_ is replaced while the
        // window is being opened.
        auto target = profileTarget_;
        if (!target) return;
        target->setDeedData(reply);
        openProfile(target, isFriend(*target), gameController->isInLobby());
    });
    net::ServerObject params;
    params.putInt("userId", profileTarget_->userDbId);
    if (server) server->send(net::ExtensionRequest{C_CommType::LOAD_PLAYER_PROFILE, params, nullptr});
}

void FriendModel::onShowGiftWin(di::Event& e) {
    const auto* p = e.dataAs<std::shared_ptr<ShortPlayer>>();
    if (p && *p) openGiftWindow(*p);
}

void FriendModel::onSendGiftReq(di::Event& e) {
    const auto* r = e.dataAs<GiftRequest>();
    if (!r || !r->player || !r->gift) return;
    net::ServerObject params;
    params.putInt("giftId", r->gift->id);
    params.putInt("recipientDbId", r->player->userDbId);
    if (server) server->send(net::ExtensionRequest{C_CommType::SEND_GIFT, params, nullptr});
}

void FriendModel::onGiftReply(const net::ServerObject& reply) {
    const std::int32_t recipient = reply.tryGetInt("recipientId").value_or(0);
    net::ServerObject received;
    received.putInt("userDbId", recipient);
    // The gift is looked up in the local catalogue, because the seats need its price and type as
    // well as its id; an unknown id leaves "gift" out.
    if (auto g = giftModel ? giftModel->getGiftById(reply.tryGetInt("giftId").value_or(0)) : nullptr) {
        net::ServerObject gift;
        gift.putInt("id", g->id);
        gift.putInt("price", g->price());
        gift.putInt("type", g->type);
        received.putObject("gift", std::move(gift));
    }
    AppEvent giftEvent(AppEvent::ITEM_GIFT_RECEIVED, received);
    if (dispatcher) dispatcher->dispatchEvent(giftEvent);
    auto me = appModel ? appModel->localPlayer : nullptr;
    // The recipient's own coins are not the reply's business; only the sender's change.
    if (!me || me->userDbId == recipient) return;
    auto money = reply.tryGetInt("money");
    if (!money) return;
    // The reply holds the new balance, not the amount spent, so it is assigned. ITEM_GIFT_RECEIVED
    // has already gone out by now, and its listeners still saw the old balance.
    me->money = *money;
    AppEvent updated(AppEvent::USER_UPDATED);
    if (dispatcher) dispatcher->dispatchEvent(updated);
}

// --- invitable friends ------------------------------------------------------------------------

void FriendModel::setInvitableFriends(const nlohmann::json& reply) {
    // The old list and the select-all state go before parsing, so an unusable answer still opens
    // the window, with an empty list.
    allInvitableSelected = false;
    invitableFriends.clear();
    const auto data = reply.is_object() ? reply.find("data") : reply.end();
    if (reply.is_object() && data != reply.end() && data->is_array()) {
        for (const auto& e : *data) {
            if (!e.is_object()) continue;
            auto f = std::make_shared<InvitableFriend>();
            f->fbName = text(e, "name");
            f->inviteToken = text(e, "id");
            if (auto p = e.find("picture"); p != e.end() && p->is_object()) {
                // The picture address is nested as picture.data.url; if a level is missing,
                // fbAvatar is left as constructed and the friend is still listed.
                if (auto d = p->find("data"); d != p->end() && d->is_object()) f->fbAvatar = text(*d, "url");
            }
            invitableFriends.push_back(std::move(f));
        }
    }
    openInviteWindow();
}

void FriendModel::toggleSelectAllInvitable() {
    allInvitableSelected = !allInvitableSelected;
    if (allInvitableSelected) {
        // With 120 invitable friends the first 50 in list order are ticked, with 30 all of them.
        // Switching off clears the whole list, not just those 50.
        const std::size_t n = std::min(MAX_FRIENDS_SELECTED, invitableFriends.size());
        for (std::size_t i = 0; i < n; ++i) invitableFriends[i]->isSelected = true;
    } else {
        for (auto& f : invitableFriends) f->isSelected = false;
    }
}

// Searching also rewrites the ticks: friends that do not match are unticked, so
// getFriendsSelectedForInvite cannot return someone the filter hides. "EM" finds "Emre", and an
// empty text matches everyone.
std::vector<std::shared_ptr<InvitableFriend>> FriendModel::getFriendsFilteredByName(
    const std::string& filterText) {
    const std::string needle = lower(filterText);
    std::vector<std::shared_ptr<InvitableFriend>> out;
    for (auto& f : invitableFriends) {
        if (lower(f->fbName).find(needle) != std::string::npos) {
            f->isSelected = allInvitableSelected;
            out.push_back(f);
        } else {
            f->isSelected = false;
        }
    }
    return out;
}

std::vector<std::string> FriendModel::getFriendsSelectedForInvite() const {
    std::vector<std::string> out;
    for (const auto& f : invitableFriends) {
        if (f->isSelected) out.push_back(f->inviteToken);
    }
    return out;
}

// --- windows ----------------------------------------------------------------------------------

void FriendModel::openInviteWindow() {
    if (gameController) gameController->displayWindow(std::make_shared<FriendSelectWin>());
}

void FriendModel::openFbPrompt() {
    // This prompt answers a request: the stored "don't show again" is not asked.
    if (gameController) gameController->displayWindow(std::make_shared<FbPromptWindow>());
}

void FriendModel::openProfile(const std::shared_ptr<ShortPlayer>& player, bool isFriend, bool lobbyShown) {
    if (gameController)
        gameController->displayWindow(std::make_shared<ProfileWin>(player, isFriend, lobbyShown));
}

// Expects a player that is not null; onShowGiftWin checks this before calling.
void FriendModel::openGiftWindow(const std::shared_ptr<ShortPlayer>& player) {
    if (gameController) gameController->displayWindow(std::make_shared<SendGiftWin>(player));
}
