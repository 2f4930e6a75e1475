// The shop's controllers: the King catalogue and its ids, selections per type and per account,
// the campaign's signature and bonus positions, and the store variants' validation flow against
// the simulated stores (the server's side recorded).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>

#include "components/AlertWindow.h"
#include "controllers/AndroidPurchaseController.h"
#include "controllers/IosPurchaseController.h"
#include "controllers/LocalDataController.h"
#include "data/LoginData.h"
#include "di/EventBus.h"
#include "events/AppEvent.h"
#include "events/PurchaseEvent.h"
#include "models/AppModel.h"
#include "models/ShortPlayer.h"
#include "net/ServerObject.h"

namespace {

// A directory that lives as long as the object. The random number in its name keeps test processes
// that run side by side from writing into each other's files.
struct Folder {
    Folder() {
        path =
            std::filesystem::temp_directory_path() / ("shop-test-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(path);
    }
    // Removes the whole tree, so whatever a controller or a store wrote below the path goes too.
    ~Folder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

// The controller with the window stack and the server replaced by records.
template <class Base>
struct Recording : Base {
    using Base::Base;
    using Base::onValidationResponse;
    using Base::showPurchaseFailAlert;
    std::vector<std::string> alerts;
    // Kept in step with `alerts`, index for index, so that a test can raise FADEOUT_COMPLETE on a
    // window as if it had faded.
    std::vector<std::shared_ptr<AlertWindow>> alertWindows;
    // Command and parameters in the order of sending. Nothing answers by itself: a test plays the
    // server by calling onValidationResponse.
    std::vector<std::pair<std::string, net::ServerObject>> sent;
    // Read through loggedIn() at the time of the call, so a test can log the player in halfway
    // through.
    bool isLoggedIn = true;

    // Returns a real AlertWindow, because the controller has to notice its fade-out before it
    // shows the next failure alert.
    std::shared_ptr<BaseWindow> showAlert(const std::string& text) override {
        alerts.push_back(text);
        alertWindows.push_back(std::make_shared<AlertWindow>(text));
        return alertWindows.back();
    }
    void sendToServer(const std::string& command, const net::ServerObject& params) override {
        sent.emplace_back(command, params);
    }
    bool loggedIn() const override { return isLoggedIn; }
};

net::ServerObject reply(bool valid, int moneyAdded, std::vector<std::string> items = {},
                        std::optional<std::vector<std::string>> processed = std::nullopt) {
    // A missing `processed` leaves the key out of the reply, while an empty list writes an empty
    // array; the App Store test relies on that difference. An empty `items` leaves its key out as
    // well.
    net::ServerObject o;
    if (processed) o.putArray("processedTransactions", net::ServerArray::ofStrings(*processed));
    o.putBool("valid", valid);
    o.putInt("moneyAdded", moneyAdded);
    if (!items.empty()) o.putArray("itemsPurchased", net::ServerArray::ofStrings(items));
    return o;
}

class ShopTest : public ::testing::Test {
protected:
    ShopTest() {
        model = std::make_shared<AppModel>("King", "https://apps.example/king/");
        localData = std::make_shared<LocalDataController>(folder.path / "app");
        localData->appModel = model;
        logIn("ayse");
        // What the simulated stores sell: two coin packs and one design, once in Google Play's
        // spelling ("king") and once in the App Store's ("King"). The third pack is absent, so the
        // tests can see a package that no store confirms stay unloaded. The temporary stream
        // closes at the end of the statement, so the file is complete before a store reads it.
        std::ofstream(folder.path / "catalogue.json") << R"({"products": [
            {"productId": "com.corvik.king.coins_1", "price": "₺29,99"},
            {"productId": "com.corvik.king.coins_2", "price": "₺59,99"},
            {"productId": "com.corvik.King.coins_1", "price": "₺29,99"},
            {"productId": "com.corvik.King.coins_2", "price": "$9.99"},
            {"productId": "com.corvik.king.king_table_2", "price": "₺9,99", "consumable": false},
            {"productId": "com.corvik.King.king_table_2", "price": "₺9,99", "consumable": false}]})";
    }

    // Puts a fresh player in place of the old one, so nothing of the previous account's state
    // carries over in the player object. The name is what tells two accounts apart here.
    void logIn(const std::string& name) {
        model->localPlayer = std::make_shared<ShortPlayer>();
        net::ServerUser user;
        user.name = name;
        model->localPlayer->user = user;
    }

    // postConstruct comes last because it reads the injected model: the zone named there decides
    // which catalogue is built.
    template <class C>
    void wire(C& c) {
        c.dispatcher = bus;
        c.appModel = model;
        c.localData = localData;
        c.postConstruct();
    }

    // Both kinds of store get the same folder and the same catalogue file; the spelling of the ids
    // tells their products apart.
    device::StoreConfig store() const {
        device::StoreConfig s;
        s.offered = true;
        s.dataFolder = folder.path / "store";
        s.catalogueFile = folder.path / "catalogue.json";
        return s;
    }

    // Declared first, so it exists before the constructor body uses its path and is destroyed
    // last, after the fixture has let go of localData.
    Folder folder;
    std::shared_ptr<di::EventBus> bus = std::make_shared<di::EventBus>();
    std::shared_ptr<AppModel> model;
    std::shared_ptr<LocalDataController> localData;
};

TEST_F(ShopTest, TheKingCatalogueHasSevenPacksAndFourDesignsUnderEachStoresIds) {
    PurchaseController plain;
    wire(plain);
    EXPECT_EQ(plain.packages().size(), 11u);
    auto packs = plain.getCoinPackages();
    ASSERT_EQ(packs.size(), 7u);
    std::vector<std::uint32_t> qty;
    for (const auto& p : packs) qty.push_back(p->qty);
    EXPECT_EQ(qty, (std::vector<std::uint32_t>{5000, 17500, 30000, 75000, 125000, 400000, 1250000}));
    EXPECT_EQ(packs[0]->iosId, "com.corvik.King.coins_1");
    EXPECT_EQ(packs[0]->androidId, "com.corvik.king.coins_1");

    auto tables = plain.getItemsByType()[PurchaseController::KING_TABLE];
    ASSERT_EQ(tables.size(), 4u);
    auto fourth = plain.package("com.corvik.King.king_table_4_2");
    ASSERT_TRUE(fourth) << "the plain shop keys by the App Store id";
    EXPECT_EQ(fourth->androidId, "com.corvik.king.king_table_4_2");
    // The id ends in "_4_2", yet the design's number in the game is 4, so the number cannot be
    // taken from the last digits of an id.
    EXPECT_EQ(fourth->ingameId, 4);
    auto first = plain.package("com.corvik.King.king_table_1");
    EXPECT_TRUE(first->owned && first->selected && !first->consumable);
    EXPECT_EQ(plain.getSelectedItemOfType(PurchaseController::KING_TABLE), 1);
    // The eleven packages are seven coin packs and four King designs, so nothing of this type is
    // in the catalogue, and 1 is the answer for a type without a selected item.
    EXPECT_EQ(plain.getSelectedItemOfType(PurchaseController::OKEY_BOARD), 1) << "a type of another zone";

    Recording<AndroidPurchaseController> android(std::make_shared<device::GooglePlayBilling>(store()), "key");
    wire(android);
    EXPECT_TRUE(android.package("com.corvik.king.king_table_4_2")) << "Google Play keys by its own id";

    auto other = std::make_shared<AppModel>("Chess", "");
    // Gets neither a bus nor local data: for a zone without a catalogue, postConstruct has to
    // manage with the model alone.
    PurchaseController none;
    none.appModel = other;
    none.postConstruct();
    EXPECT_TRUE(none.packages().empty());
}

TEST_F(ShopTest, SelectionIsPerTypeAndPerAccountAndEveryLoginStartsFromTheDefaults) {
    PurchaseController shop;
    wire(shop);
    int updates = 0;
    shop.on(AppEvent::MODEL_UPDATED, [&](di::Event&) { ++updates; });

    LoginData login;
    // The first id differs from the catalogue's in case, the second is in Google Play's spelling,
    // while this shop keys its packages by the App Store ids. Both still have to find their
    // package.
    login.ownedItems = {"COM.Corvik.King.King_Table_3", "com.corvik.king.king_table_2"};
    shop.applyLogin(login);
    EXPECT_TRUE(shop.package("com.corvik.King.king_table_3")->owned) << "ids are compared in lower case";
    EXPECT_EQ(shop.getSelectedItemOfType(PurchaseController::KING_TABLE), 1)
        << "login items are not selected";
    // Two items came with the login, but listeners are told once for the whole list.
    EXPECT_EQ(updates, 1);

    std::vector<std::string> bought = {"com.corvik.king.king_table_3"};
    shop.updateItems(&bought, true);
    EXPECT_EQ(shop.getSelectedItemOfType(PurchaseController::KING_TABLE), 3);
    // Selecting design 3 has to clear the flag on the default one, so that a single design of the
    // type is selected.
    EXPECT_FALSE(shop.package("com.corvik.King.king_table_1")->selected);
    shop.updateItems(nullptr, true);
    EXPECT_EQ(updates, 2) << "a null list raises nothing";

    // The next login of the same player selects the stored design again.
    PurchaseController again;
    // A second controller with its own packages. The selection can reach it just through what it
    // shares with the first one, the local data and the player's name.
    wire(again);
    again.applyLogin(login);
    EXPECT_EQ(again.getSelectedItemOfType(PurchaseController::KING_TABLE), 3);

    // Another player on the device starts from the default design.
    logIn("mehmet");
    // The controller is reused for the second player, so an empty login has to take back the
    // ownership and the selection left by the first.
    again.applyLogin(LoginData{});
    EXPECT_EQ(again.getSelectedItemOfType(PurchaseController::KING_TABLE), 1);
    EXPECT_FALSE(again.package("com.corvik.King.king_table_3")->owned);
}

TEST_F(ShopTest, TheCampaignSetsBonusesByPositionAndIsNewOnlyWhenItsSignatureChanges) {
    PurchaseController shop;
    wire(shop);
    using Campaign = std::vector<std::pair<std::int32_t, std::int32_t>>;
    // Each pair is a bonus and the zero-based position of a coin pack. {20, 3} gives the fourth
    // pack 20 and {30, 6} the seventh 30. {50, 0} leaves the first pack at 0, and {40, 7} points
    // past the last of the seven packs; neither may disturb the others.
    shop.setCoinBonus(Campaign{{20, 3}, {50, 0}, {30, 6}, {40, 7}});
    std::vector<double> bonus;
    for (const auto& p : shop.getCoinPackages()) bonus.push_back(p->bonus);
    EXPECT_EQ(bonus, (std::vector<double>{0, 0, 0, 20, 0, 0, 30}));
    // The signature is built from the pairs as received, including the two that set no bonus, with
    // an underscore after every number.
    EXPECT_EQ(localData->getValue(PurchaseController::CAMPAIGN_SIGNATURE), "20_3_50_0_30_6_40_7_");
    EXPECT_TRUE(model->campaignUpdated);

    // The steps build on each other, so their order matters. The same campaign again is not new,
    // and an empty one is not announced either, but it does replace the remembered one: the
    // original campaign counts as new when it returns in the third step.
    struct Step {
        Campaign campaign;
        bool updated;
    } steps[] = {{{{20, 3}, {50, 0}, {30, 6}, {40, 7}}, false},
                 {{}, false},
                 {{{20, 3}, {50, 0}, {30, 6}, {40, 7}}, true},
                 {{{20, 3}}, true}};
    for (const Step& s : steps) {
        // Cleared by hand before the call, so a true afterwards can come from this step alone.
        model->campaignUpdated = false;
        shop.setCoinBonus(s.campaign);
        EXPECT_EQ(model->campaignUpdated, s.updated) << s.campaign.size();
    }
    // The last campaign named position 3 only, so the 30 that the seventh pack had before must be
    // gone.
    EXPECT_EQ(shop.getCoinPackages()[6]->bonus, 0) << "each login's campaign replaces the last";
}

TEST_F(ShopTest, GooglePlayValidatesOneQueuedPurchaseAtATimeEarliestFirst) {
    auto billing = std::make_shared<device::GooglePlayBilling>(store());
    Recording<AndroidPurchaseController> shop(billing, "zone key");
    // Set before wire(), so the controller is logged out from its construction on and purchases
    // pile up in the queue.
    shop.isLoggedIn = false;
    wire(shop);
    for (int i = 0; i < 3; ++i) billing->poll();  // ready, details, inventory
    EXPECT_EQ(shop.package("com.corvik.king.coins_1")->localizedPrice, "₺29,99");
    EXPECT_TRUE(shop.package("com.corvik.king.coins_1")->loaded);
    EXPECT_FALSE(shop.package("com.corvik.king.coins_3")->loaded) << "not sold by the store";

    for (const char* id : {"com.corvik.king.coins_1", "com.corvik.king.coins_2"}) {
        // The request travels over the bus to the controller, which starts the purchase in the
        // store; the poll then delivers the outcome.
        PurchaseEvent buy(PurchaseEvent::BUY_REQ, shop.package(id));
        bus->dispatchEvent(buy);
        billing->poll();
    }
    ASSERT_EQ(shop.queue().size(), 2u);
    EXPECT_TRUE(shop.sent.empty()) << "nothing is sent before the login";

    shop.isLoggedIn = true;
    bus->dispatchEventWith(AppEvent::LOG_IN);
    // The login has already sent the first validation. This extra call must send neither that
    // purchase again nor the next one, because the reply is still outstanding.
    shop.verifyNext();
    ASSERT_EQ(shop.sent.size(), 1u) << "one validation in flight";
    EXPECT_NE(shop.sent[0].second.getUtfString("signedData").find("coins_1"), std::string::npos)
        << "the earliest purchase goes first";

    // A store failure reloads the inventory, which repeats the queued purchases.
    billing->setNextOutcome(device::DialogOutcome::Fail);
    // In each round the first poll delivers the failure and the second the reloaded inventory,
    // which lists both unconsumed purchases again. The second failure comes while the first alert
    // is still up, so it adds none.
    for (int i = 0; i < 2; ++i) {
        PurchaseEvent buy(PurchaseEvent::BUY_REQ, shop.package("com.corvik.king.coins_1"));
        bus->dispatchEvent(buy);
        billing->poll();
        billing->poll();
        billing->setNextOutcome(device::DialogOutcome::Fail);
    }
    EXPECT_EQ(shop.queue().size(), 2u) << "a purchase already queued is not queued again";
    EXPECT_EQ(shop.alerts, (std::vector<std::string>{"T_PurchaseFail"})) << "one failure alert at a time";
    // The test stands in for the window's animation. Until this event arrives, the controller
    // holds back further failure alerts.
    shop.alertWindows[0]->dispatchEventWith(BaseWindow::FADEOUT_COMPLETE);
    shop.showPurchaseFailAlert();
    EXPECT_EQ(shop.alerts.size(), 2u) << "a new alert once the first has faded";

    model->assetsLoaded = true;
    model->moneyReward = 200;
    // The reply settles the purchase at the head of the queue: 200 pending and 5000 bought make
    // 5200. It also releases the next validation, so coins_2 goes out without a further call.
    shop.onValidationResponse("VALIDATE_ANDROID_PURCHASE", reply(true, 5000));
    EXPECT_EQ(model->localPlayer->money, 5200) << "added to the coins already pending";
    ASSERT_EQ(shop.sent.size(), 2u);
    EXPECT_NE(shop.sent[1].second.getUtfString("signedData").find("coins_2"), std::string::npos);

    // The refused reply carries an amount on purpose: the 17500 must not reach the player. The
    // purchase still leaves the queue, or it would block those behind it.
    shop.onValidationResponse("VALIDATE_ANDROID_PURCHASE", reply(false, 17500));
    EXPECT_EQ(model->moneyReward, 0) << "a refused validation leaves nothing pending";
    EXPECT_EQ(model->localPlayer->money, 5200);
    EXPECT_EQ(shop.alerts.back(), "T_PurchaseValidationFail");
    EXPECT_TRUE(shop.queue().empty());
    // Lets the store carry out the consumption that the controller asked for, before its inventory
    // is looked at.
    billing->poll();
    EXPECT_TRUE(billing->inventory().empty()) << "both consumed, the refused one too";

    // With the queue empty there is no purchase to settle. Were the reply taken, the player would
    // have 10200.
    shop.onValidationResponse("VALIDATE_ANDROID_PURCHASE", reply(true, 5000));
    EXPECT_EQ(model->localPlayer->money, 5200) << "a reply with nothing in flight is ignored";
}

TEST_F(ShopTest, AGooglePlayDesignIsOwnedAndSelectedAndShowsNoWindow) {
    auto billing = std::make_shared<device::GooglePlayBilling>(store());
    Recording<AndroidPurchaseController> shop(billing, "zone key");
    wire(shop);
    for (int i = 0; i < 3; ++i) billing->poll();
    PurchaseEvent buy(PurchaseEvent::BUY_REQ, shop.package("com.corvik.king.king_table_2"));
    bus->dispatchEvent(buy);
    billing->poll();
    ASSERT_EQ(shop.sent.size(), 1u);
    model->assetsLoaded = true;
    // No coins but one item: the item list of the reply alone makes the design owned and selected,
    // with no alert for the player.
    shop.onValidationResponse("VALIDATE_ANDROID_PURCHASE", reply(true, 0, {"com.corvik.king.king_table_2"}));
    EXPECT_EQ(shop.getSelectedItemOfType(PurchaseController::KING_TABLE), 2);
    EXPECT_TRUE(shop.alerts.empty());
}

TEST_F(ShopTest, TheAppStoreOpensTheShopOnceDetailsArriveAndFinishesProcessedTransactions) {
    auto appStore = std::make_shared<device::AppStore>(store());
    Recording<IosPurchaseController> shop(appStore);
    wire(shop);
    // The flag serves as a probe: opening the coin window clears it, so it tells whether the
    // window has opened without looking at any window.
    model->campaignUpdated = true;
    bus->dispatchEventWith(PurchaseEvent::SHOW_PURCHASE_WINDOW);
    EXPECT_TRUE(model->campaignUpdated) << "the coin window waits for the details";
    appStore->poll();
    EXPECT_TRUE(shop.productsLoaded());
    EXPECT_FALSE(model->campaignUpdated) << "the coin window opened";
    // On this store the lira sign is written out as "TRY ", whereas the Google Play controller
    // keeps "₺29,99" as it stands. The dollar price stays unchanged.
    EXPECT_EQ(shop.package("com.corvik.King.coins_1")->localizedPrice, "TRY 29,99");
    EXPECT_EQ(shop.package("com.corvik.King.coins_2")->localizedPrice, "$9.99");
    EXPECT_FALSE(shop.package("com.corvik.King.coins_3")->loaded);

    PurchaseEvent buy(PurchaseEvent::BUY_REQ, shop.package("com.corvik.King.coins_1"));
    bus->dispatchEvent(buy);
    appStore->poll();
    ASSERT_EQ(shop.sent.size(), 1u);
    EXPECT_EQ(shop.sent[0].first, "VALIDATE_IOS_PURCHASE");
    // The server names the transactions it has dealt with by this id, and it is the id in the
    // reply that lets the controller finish one.
    const std::string tx = appStore->transactions().back().transactionId;

    shop.onValidationResponse("VALIDATE_IOS_PURCHASE", reply(true, 5000));
    EXPECT_FALSE(appStore->transactions().back().finished) << "no processedTransactions: nothing done";
    model->assetsLoaded = true;
    model->moneyReward = 200;
    // The item is in Google Play's spelling, though this shop keys by the App Store ids; it must
    // be found and selected all the same. The double braces pass a list holding the one
    // transaction id.
    shop.onValidationResponse("VALIDATE_IOS_PURCHASE",
                              reply(true, 5000, {"com.corvik.king.king_table_2"}, {{tx}}));
    EXPECT_TRUE(appStore->transactions().back().finished);
    EXPECT_EQ(model->localPlayer->money, 5200) << "added to the coins already pending";
    EXPECT_EQ(shop.getSelectedItemOfType(PurchaseController::KING_TABLE), 2) << "items count with coins too";

    // Here the list is present but empty, so the reply counts and its refusal shows an alert,
    // unlike the earlier reply without the key.
    shop.onValidationResponse("VALIDATE_IOS_PURCHASE", reply(false, 0, {}, {{}}));
    EXPECT_EQ(shop.alerts, (std::vector<std::string>{"T_PurchaseValidationFail"}));

    appStore->setNextOutcome(device::DialogOutcome::Fail);
    bus->dispatchEvent(buy);
    appStore->poll();
    // A cancelled dialog is reported like a failure here, which makes two alerts. Neither waits
    // for the other to fade, unlike in the Google Play controller.
    appStore->setNextOutcome(device::DialogOutcome::Cancel);
    bus->dispatchEvent(buy);
    appStore->poll();
    EXPECT_EQ(std::count(shop.alerts.begin(), shop.alerts.end(), "T_PurchaseFail"), 2)
        << "one alert per failure";
}

}  // namespace
