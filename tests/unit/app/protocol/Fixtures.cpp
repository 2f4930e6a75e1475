/*
 * Provides the login reply that most protocol tests begin with, a wait for messages at the peer,
 * and a shop that opens nothing. Tests usually take the full reply, change or remove single keys,
 * and raise it on the client, so the values here are the baseline for their expected numbers.
 */
#include "Fixtures.h"

#include "components/BaseWindow.h"
#include "controllers/PurchaseController.h"

namespace apptest {

net::ServerObject fullLoginReply() {
    net::ServerObject d;
    d.putUtfString("deviceId", "0123456789abcdef0123456789abcdef");
    d.putInt("newMessages", 2);
    net::ServerArray gifts;
    gifts.addObject(net::ServerObject().putInt("id", 1).putInt("price", 50));
    gifts.addObject(net::ServerObject().putInt("id", 2).putInt("price", 75));
    d.putArray("giftModel", gifts);
    d.putInt("level", 3);
    d.putInt("experience", 150);
    d.putInt("currLvlXp", 100);
    d.putInt("nextLvlXp", 200);
    d.putBool("levelUp", false);
    d.putInt("levelUpReward", 40);
    d.putInt("money", 1000);
    // The two times differ on purpose in effect: 0 gives a gift countdown that is already
    // complete, while 3600 below leaves the mini-game one running for an hour.
    d.putLong("nextMoneyGift", 0);
    d.putLong("miniGameCooldown", 3600);
    d.putInt("miniGameType", 2);
    d.putBool("isGuest", true);
    d.putInt("fbLinkReward", 0);
    d.putInt("tournamentReward", 0);
    d.putInt("userId", 42);
    d.putIntArray("tierFees", {10, 20, 30});
    d.putIntArray("tierRewards", {40, 80, 120});
    d.putInt("miniGamePrice", 100);
    d.putBool("clientUpdateNeeded", false);
    d.putObject("tournament",
                net::ServerObject().putInt("tier", 2).putInt("phase", 1).putLong("phaseEnd", 60));
    d.putArray("items", net::ServerArray::ofStrings({"deck_red"}));
    net::ServerArray campaigns;
    campaigns.addObject(net::ServerObject().putInt("bonusCoinsPercent", 20).putInt("packId", 3));
    d.putArray("campaignData", campaigns);
    net::ServerArray friends;
    friends.addObject(net::ServerObject().putUtfString("name", "guest_9").putInt("userId", 9));
    d.putArray("fbFriends", friends);
    net::ServerArray online;
    // Room 1 is sent before room 0, so the entries are not in the order of their ids. The range
    // follows from the id: room 2 gets min 20 and max 25.
    for (int tier : {1, 0, 2}) {
        online.addObject(
            net::ServerObject().putInt("roomId", tier).putInt("min", tier * 10).putInt("max", tier * 10 + 5));
    }
    d.putArray("online", online);
    return d;
}

// Counts over everything received since the peer was made, so n is a total and not a number of new
// messages. An empty command matches any command. Pings can't be waited for, as the peer doesn't
// store them.
bool ConnectedApp::waitFor(net::MessageKind kind, const std::string& command, std::size_t n) {
    return pumpUntil([&] {
        std::size_t seen = 0;
        for (const auto& m : peer.received)
            seen += m.kind == kind && (command.empty() || m.command == command);
        return seen >= n;
    });
}

std::shared_ptr<PurchaseController> shopWithoutWindows() {
    auto shop = std::make_shared<PurchaseController>();
    // The makers return null pointers and not empty functions, so they can still be called.
    shop->makeCoinWindow = [] { return std::shared_ptr<BaseWindow>(); };
    shop->makeItemWindow = [] { return std::shared_ptr<BaseWindow>(); };
    shop->makeMoneyWindow = [](std::int32_t) { return std::shared_ptr<BaseWindow>(); };
    return shop;
}

}  // namespace apptest
