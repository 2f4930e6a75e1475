// The friend, gift and challenge models in the app's wiring, connected to a fake server, with
// the windows they open recorded instead of shown.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "components/BaseWindow.h"
#include "events/AppEvent.h"
#include "king/controllers/KingController.h"
#include "models/AppModel.h"
#include "models/ChallengeModel.h"
#include "models/FriendModel.h"
#include "models/GiftModel.h"
#include "net/ServerEvents.h"
#include "runtime/Errors.h"

namespace apptest {

// Stands in for the four opening hooks of FriendModel: each adds a tag to the end of opened, so a
// test can check which windows were asked for and in what order, while no window is built.
class RecordingFriendModel : public FriendModel {
public:
    std::vector<std::string> opened;
    // Set by openProfile alone and overwritten on each call, so this and the flag below describe
    // the latest profile; null means none was asked for yet.
    std::shared_ptr<ShortPlayer> profile;
    bool profileIsFriend = false;

protected:
    void openInviteWindow() override { opened.push_back("invite"); }
    void openFbPrompt() override { opened.push_back("fbPrompt"); }
    void openProfile(const std::shared_ptr<ShortPlayer>& p, bool isFriend, bool) override {
        opened.push_back("profile");
        profile = p;
        profileIsFriend = isFriend;
    }
    void openGiftWindow(const std::shared_ptr<ShortPlayer>&) override { opened.push_back("gift"); }
};

// Turns the challenge model's outward effects into data: windows become entries in shown, while
// Facebook requests and declined alerts become counts.
class RecordingChallengeModel : public ChallengeModel {
public:
    struct Shown {
        std::shared_ptr<ShortPlayer> friendRecord;
        std::int32_t tier;
        bool incoming;
    };
    std::vector<Shown> shown;
    int declinedAlerts = 0;
    int facebookRequests = 0;
    // What inLobby() answers. A test sets it to false to put the player away from the lobby.
    bool lobby = true;

protected:
    std::shared_ptr<BaseWindow> openChallengeWindow(const std::shared_ptr<ShortPlayer>& f, std::int32_t tier,
                                                    bool incoming) override {
        shown.push_back({f, tier, incoming});
        // No window exists here, so the caller gets null in place of one; the entry in shown is
        // the only trace.
        return nullptr;
    }
    void sendFacebookChallenge(const ShortPlayer&) override { ++facebookRequests; }
    void showDeclined() override { ++declinedAlerts; }
    bool inLobby() const override { return lobby; }
};

class FriendsApp : public ConnectedApp {
protected:
    void SetUp() override {
        ConnectedApp::SetUp();
        // Registered by their exact class, so the challenge model is given a plain friend model.
        std::vector<std::shared_ptr<di::Injectable>> models = {gifts, friends};
        // In this mode the recording friend model is not registered at all, so tests have to look
        // at plainFriends and not at friends.
        if (withChallenges) models = {gifts, plainFriends, challenges};
        for (const auto& m : models) app->container->addService(m);
        app->bus->on(AppEvent::BUDDY_UPDATE, [this](di::Event& e) {
            // A null result is kept as a null entry, so buddyUpdates has exactly one entry per
            // event.
            const auto* p = e.dataAs<std::shared_ptr<ShortPlayer>>();
            buddyUpdates.push_back(p ? *p : nullptr);
        });
        // Counts updates from the friend model that was registered; the other one is not listened
        // to.
        std::shared_ptr<FriendModel> heard =
            withChallenges ? plainFriends : std::shared_ptr<FriendModel>(friends);
        heard->on(AppEvent::MODEL_UPDATED, [this](di::Event&) { ++friendModelUpdates; });
    }
    void TearDown() override {
        // All four models are emptied, registered or not, so this needs no look at withChallenges.
        // The element type is spelled out because the four pointers differ in type and a plain
        // braced list could not be deduced.
        for (BaseModel* m : std::initializer_list<BaseModel*>{gifts.get(), friends.get(), plainFriends.get(),
                                                              challenges.get()}) {
            m->server.reset();
            m->gameController.reset();
            m->localDataController.reset();
        }
        for (FriendModel* f : {static_cast<FriendModel*>(friends.get()), plainFriends.get()}) {
            f->appModel.reset();
            f->giftModel.reset();
        }
        challenges->appModel.reset();
        challenges->friendModel.reset();
        // These callbacks sit on the game controller and the listeners on the server, not on the
        // models, so they are unhooked separately.
        app->game->applyFriends = nullptr;
        app->game->applyGiftPrices = nullptr;
        app->game->removeServerListener("SEND_GIFT");
        app->game->removeServerListener("LOAD_PLAYER_PROFILE");
    }

    // Logs the local player in with the given reply keys on top of a new guest's reply.
    void login(std::int32_t dbId, bool guest, const net::ServerObject& extra = {}) {
        net::ServerObject data = fullLoginReply();
        // Friends and prices only where a test gives them.
        data.remove("fbFriends");
        data.remove("giftModel");
        data.putInt("userId", dbId);
        data.putBool("isGuest", guest);
        if (!guest) data.putUtfString("fbName", "Ayse Yilmaz");
        // Copied last, so a key in extra wins over the values set above and can bring back
        // fbFriends or giftModel, which were just removed.
        for (const auto& key : extra.keys()) data.put(key, *extra.find(key));
        // The user's name follows from the id: 77 logs in as "Player77".
        loginWith(*app->server, data, testUser(dbId, "Player" + std::to_string(dbId)));
    }
    void buddyList(std::vector<net::ServerBuddy> buddies) {
        net::BuddyListEvent e(std::move(buddies));
        app->server->dispatchEvent(e);
    }
    void onlineState(const std::string& name, bool online, bool isItMe = false) {
        net::BuddyEvent e(net::ServerEvent::BUDDY_ONLINE_STATE_UPDATE, {name, online, {}}, isItMe);
        app->server->dispatchEvent(e);
    }
    // An empty name or fbId leaves its key out instead of sending an empty string, so a friend can
    // be known by one of them only. With name "Player5" and no fbId, fbName becomes "Friend
    // Player5".
    static net::ServerObject friendData(const std::string& name, const std::string& fbId, std::int32_t money,
                                        std::int32_t userId) {
        net::ServerObject o;
        if (!name.empty()) o.putUtfString("name", name);
        if (!fbId.empty()) o.putUtfString("fbId", fbId);
        o.putUtfString("fbName", "Friend " + name + fbId);
        o.putInt("money", money);
        o.putInt("level", 3);
        o.putInt("userId", userId);
        return o;
    }
    // The result has the shape login() takes as extra: one fbFriends array, with the friends in
    // the order given.
    static net::ServerObject withFriends(std::vector<net::ServerObject> list) {
        net::ServerArray a;
        for (auto& o : list) a.addObject(std::move(o));
        net::ServerObject r;
        r.putArray("fbFriends", std::move(a));
        return r;
    }
    void dispatch(const std::string& type, std::any data = {}) {
        AppEvent e(type, std::move(data));
        app->bus->dispatchEvent(e);
    }

    // Read once, in SetUp(), so it has to be set before that.
    bool withChallenges = false;
    // All four models are made afresh with each fixture object, which GoogleTest creates per test;
    // only their registration varies.
    std::shared_ptr<GiftModel> gifts = std::make_shared<GiftModel>();
    std::shared_ptr<RecordingFriendModel> friends = std::make_shared<RecordingFriendModel>();
    std::shared_ptr<FriendModel> plainFriends = std::make_shared<FriendModel>();
    std::shared_ptr<RecordingChallengeModel> challenges = std::make_shared<RecordingChallengeModel>();
    std::vector<std::shared_ptr<ShortPlayer>> buddyUpdates;
    int friendModelUpdates = 0;
};

// The flag is set in the constructor because GoogleTest runs it before SetUp(), where the models
// to register are chosen.
class ChallengeApp : public FriendsApp {
protected:
    ChallengeApp() { withChallenges = true; }
};

}  // namespace apptest
