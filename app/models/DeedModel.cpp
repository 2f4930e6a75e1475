/*
 * Turns requests from the bus and progress from the game into server commands, and server replies
 * into the deed list and events. A load goes out through sendZone and its reply comes back through
 * onServerReply, which builds a new list and swaps it in whole. The flags set by load() decide
 * whether that reply is taken and whether it is announced. Collecting a gift changes the local
 * records at once, without waiting for an answer.
 */
#include "models/DeedModel.h"

#include "constants/C_CommType.h"
#include "controllers/AnalyticsController.h"
#include "di/ServiceContainer.h"
#include "events/AppEvent.h"
#include "models/AppModel.h"
#include "models/ShortPlayer.h"
#include "net/ServerClient.h"
#include "net/ServerEvents.h"
#include "net/ServerObject.h"
#include "util/Money.h"

DeedModel::~DeedModel() {
    if (server) server->off(net::ServerEvent::EXTENSION_RESPONSE, this, &DeedModel::onExtension);
    if (dispatcher) dispatcher->offAll(this);
}

void DeedModel::inject(di::Injector& in) {
    BaseModel::inject(in);
    in.inject(appModel);
    in.inject(analytics, "analytics");
}

void DeedModel::postConstruct() {
    // "DEED_NOTIF" from now on; "LOAD_DEEDS" only once a list was asked for. Both stay for the life
    // of the app, so the one subscription serves both.
    if (server) server->on(net::ServerEvent::EXTENSION_RESPONSE, this, &DeedModel::onExtension);
    if (!dispatcher) return;
    dispatcher->on(
        AppEvent::LOAD_DEEDS_REQ, [this](di::Event&) { load(true); }, this);
    dispatcher->on(
        AppEvent::GET_DEED_REWARD,
        [this](di::Event& e) {
            // The event must carry a shared_ptr<Deed>; with any other payload the pointer form of
            // any_cast gives null instead of throwing, and the request is ignored.
            if (auto* d = std::any_cast<std::shared_ptr<Deed>>(&e.data); d && *d) collectReward(**d);
        },
        this);
}

void DeedModel::onExtension(net::ExtensionResponseEvent& e) {
    onServerReply(e.cmd, e.params);
}

void DeedModel::onServerReply(const std::string& command, const net::ServerObject& params) {
    if (command == C_CommType::DEED_NOTIF) {
        if (analytics) analytics->logEvent("deeds", {{"action", "deedUnlocked"}});
        newDeeds = params.getInt("newDeeds");
        if (dispatcher) {
            AppEvent e(AppEvent::NEW_DEEDS_UNLOCKED);
            dispatcher->dispatchEvent(e);
        }
        return;
    }
    // The first load() sets listening_ and nothing clears it, so each later LOAD_DEEDS reply
    // replaces the list as well.
    if (command != C_CommType::LOAD_DEEDS || !listening_) return;
    auto list = std::make_shared<ui::ListCollection>();
    for (const net::ServerObject& o : params.getArray("deeds").objects()) {
        // Shared: a row of an open window changes the record in place when its gift is collected.
        auto d = std::make_shared<Deed>();
        d->initFrom(o);
        list->addItem(d);
    }
    deeds = list;
    // A list that onDeedEvent fetched for itself is stored without DEEDS_LOADED.
    if (asked_ && dispatcher) {
        AppEvent e(AppEvent::DEEDS_LOADED);
        dispatcher->dispatchEvent(e);
    }
}

void DeedModel::load(bool asked) {
    asked_ = asked;
    listening_ = true;
    sendZone(C_CommType::LOAD_DEEDS, net::ServerObject{});
}

void DeedModel::collectReward(Deed& deed) {
    if (analytics) analytics->logEvent("deeds", {{"action", "getReward"}});
    net::ServerObject p;
    p.putInt("userDeedId", deed.userDeedId);
    sendZone(C_CommType::GET_DEED_REWARD, p);
    // The claim mark and the money change before USER_UPDATED goes out, so its listeners read the
    // new values.
    deed.rewardClaimed = true;
    if (appModel && appModel->localPlayer)
        appModel->localPlayer->money = Money::add(appModel->localPlayer->money, deed.gift);
    if (dispatcher) {
        AppEvent e(AppEvent::USER_UPDATED);
        dispatcher->dispatchEvent(e);
    }
}

void DeedModel::onDeedEvent(std::int32_t type) {
    net::ServerObject p;
    p.putInt("deedType", type);
    // Without a list there is no telling whether a deed of this type is still open, so the
    // progress is reported anyway and the list is fetched for the next time.
    if (!deeds) {
        load(false);
        sendZone(C_CommType::DEED_PROGRESS, p);
        return;
    }
    for (const auto& item : deeds->items()) {
        const auto* d = std::any_cast<std::shared_ptr<Deed>>(&item);
        // One open deed of the type is enough for one report: with one complete and two open, a
        // single DEED_PROGRESS goes out. If none is open, nothing is sent.
        if (d && *d && (*d)->type == type && !(*d)->complete) {
            sendZone(C_CommType::DEED_PROGRESS, p);
            return;
        }
    }
}

void DeedModel::sendZone(const std::string& command, const net::ServerObject& params) {
    if (server) server->send(net::ExtensionRequest{command, params, nullptr});
}
