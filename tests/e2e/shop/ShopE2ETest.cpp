// The app on the "android" profile against a real king-server whose settings carry the simulated
// store's public key: a coin pack bought in the store is validated, paid with its campaign bonus
// and consumed; a design is owned and selected; a purchase made while the server is away is
// validated, once, after the next start of the app.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "../HeadlessApp.h"
#include "../ServerDatabase.h"
#include "KingServer.h"
#include "Orlenta.h"
#include "components/AlertWindow.h"
#include "components/BaseButton.h"
#include "components/IngameItemView.h"
#include "components/ItemWindow.h"
#include "components/PurchaseItem.h"
#include "components/PurchaseWin.h"
#include "controllers/AndroidPurchaseController.h"
#include "controllers/BaseGameController.h"
#include "controllers/IosPurchaseController.h"
#include "controllers/LocaleController.h"
#include "device/StoreKey.h"
#include "di/EventBus.h"
#include "di/ServiceContainer.h"
#include "display/Image.h"
#include "events/ParticleEvent.h"
#include "events/PurchaseEvent.h"
#include "models/AppModel.h"
#include "models/ShortPlayer.h"
#include "runtime/Settings.h"
#include "ui/Button.h"

namespace fs = std::filesystem;

namespace {

// One frame of simulated time. Waits in these tests are budgets of such frames, not of wall-clock
// time: a limit of 5 is about 300 steps of the loop.
constexpr double kFrame = 1.0 / 60;

// The headless app with typed access to its parts. shop() and iosShop() look up the same
// "purchaseController" entry under different types, so the tests use the first with the android
// profile and the second with the ios one.
struct App : e2e::HeadlessApp {
    explicit App(runtime::DeviceProfile p) : e2e::HeadlessApp(std::move(p)) {}
    // Dereferences the container, so it needs one to exist. Conditions handed to runUntil may call
    // it freely, because they are not evaluated before that.
    AppModel& model() { return *container()->get<AppModel>(); }
    AndroidPurchaseController& shop() {
        return *container()->get<AndroidPurchaseController>("purchaseController");
    }
    IosPurchaseController& iosShop() {
        return *container()->get<IosPurchaseController>("purchaseController");
    }
    // Steps the app until `done` holds, or returns false once the budget is used up. A step comes
    // before the check, so at least one frame runs even when the condition already holds.
    template <class F>
    bool runUntil(F done, double seconds) {
        for (double t = 0; t < seconds; t += kFrame) {
            loop.step(kFrame);
            // The container test comes first, so `done` may dereference the container and what it
            // holds.
            if (container() && done()) return true;
            // The server is real and runs on wall-clock time, while the loop would otherwise spin
            // through its frames. The pause gives the server and the network time to answer: a
            // budget of 60 is about 3600 steps, so at least 3.6 real seconds.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Tests wait for this before they read localPlayer->money, which would otherwise go through a
    // null pointer.
    bool loggedIn() { return model().localPlayer != nullptr; }
    // Buys without the app's coin window: the request goes straight onto the event bus, and only
    // the store's dialog is tapped. It returns after that tap, so the caller has to wait for the
    // payment or the selection itself.
    void buy(const std::string& id) {
        // Asked for as the base class, which lets the same helper serve both stores.
        PurchaseController& c = *container()->get<PurchaseController>("purchaseController");
        PurchaseEvent e(PurchaseEvent::BUY_REQ, c.package(id));
        container()->eventBus()->dispatchEvent(e);
        confirmInStore();
    }
    // The player taps Buy on the store's own purchase dialog.
    void confirmInStore() {
        // The fatal assertion leaves this helper when no dialog appears, so the lookup below is
        // not dereferenced as null.
        ASSERT_TRUE(runUntil([&] { return window.stage().findByName("storeDialogBuy") != nullptr; }, 5))
            << "the store shows its purchase dialog";
        tapOn(*window.stage().findByName("storeDialogBuy"));
    }
    template <class W>
    W* open(const char* name) {
        // Null both when nothing has that name and when the object found is not a W, so the result
        // also serves as an "is it open" test.
        return dynamic_cast<W*>(find(name));
    }
    // Taps `obj` once it has faded in and waits for the button's report.
    void tapWhenShown(const display::DisplayObject& obj) {
        // The condition never holds, which makes this a plain wait of one simulated second. Its
        // false result is expected and ignored.
        runUntil([] { return false; }, 1);
        tapOn(obj);
    }
};

// Keeps the app's data, the server's files and the store in three subfolders of one directory.
// Building another App or server on them within a test acts as a restart, since what was saved
// earlier is still there.
class ShopE2E : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("king-e2e-shop-" + std::to_string(::getpid()));
        // The process id keeps parallel runs apart, but tests in one process share the name, so
        // leftovers are cleared before the folders are made.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data");
        fs::create_directories(dir_ / "server");
        // The store's key is made here, as the store would on first use; the server gets its
        // public half through its settings.
        std::string publicKey =
            device::StoreKey::loadOrCreate(dir_ / "store" / "signing-key.pem").publicKeyBase64();
        // Both stores sign with the one key, so the same public half is given twice. The only
        // campaign is for pack 3, which the tests buy as coins_4: 75000 plus 20 % is 90000. The
        // coins_1 pack has no bonus and pays 5000.
        serverSettings_ = R"({"googlePlayPublicKey": ")" + publicKey + R"(", "appStorePublicKey": ")" +
                          publicKey + R"(", "campaigns": [{"packId": 3, "bonusCoinsPercent": 20}]})";
        auto& settings = runtime::Settings::global();
        settings.set(runtime::Settings::DATA_FOLDER, (dir_ / "data").string());
        LocalDataController().saveValue("SHOW_FB_PROMPT", "");  // no Facebook prompt over the lobby
        settings.set("googlePlayKey.King", "zone billing key");
        profile_ = *runtime::DeviceProfile::preset("android");
        // Must be the folder where the key was created above; with another one the store's
        // signatures would not match the public key in the server's settings.
        profile_.options["googlePlay.folder"] = (dir_ / "store").string();
        iosProfile_ = *runtime::DeviceProfile::preset("ios");
        iosProfile_.options["appStore.folder"] = (dir_ / "store").string();
    }
    // The settings are global to the process and outlive the fixture, so the values set by SetUp
    // and startServer are taken out again.
    void TearDown() override {
        auto& settings = runtime::Settings::global();
        for (const char* k : {"gameServerPort", "googlePlayKey.King", runtime::Settings::DATA_FOLDER})
            settings.unset(k);
        // With an error code the removal does not throw, so a file that cannot be deleted does not
        // fail the test.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Starts a server on the fixture's server folder, so accounts from an earlier server in the
    // same test carry on. The port is published in the global settings for the apps to find. The
    // caller owns the server; declaring it before the App in a block makes the app go first.
    std::unique_ptr<apptest::KingServer> startServer() {
        auto s = std::make_unique<apptest::KingServer>(dir_ / "server", serverSettings_);
        runtime::Settings::global().set("gameServerPort", std::to_string(s->port()));
        return s;
    }
    fs::path dir_;
    // Read at the moment startServer runs: changing it affects the next server, not one already
    // running.
    std::string serverSettings_;
    runtime::DeviceProfile profile_;
    runtime::DeviceProfile iosProfile_;
};

TEST_F(ShopE2E, StorePurchasesArePaidByTheServerOnceAndSurviveTheServerBeingAway) {
    // Lives outside the blocks because the last stage compares with it too: 90000 from the first
    // stage and 5000 from the second make the 95000 expected at the end.
    std::int32_t moneyBefore = 0;
    {
        auto server = startServer();
        ASSERT_GT(server->port(), 0);
        App a(profile_);
        bool ready = a.runUntil(
            [&] { return a.loggedIn() && a.shop().package("com.corvik.king.coins_4")->loaded; }, 60);
        ASSERT_TRUE(ready) << "logged in " << a.loggedIn() << ", billing started "
                           << a.shop().billing()->started();
        EXPECT_EQ(a.shop().package("com.corvik.king.coins_4")->localizedPrice, "₺299,99");
        moneyBefore = a.model().localPlayer->money;

        a.buy("com.corvik.king.coins_4");
        ASSERT_TRUE(a.runUntil([&] { return a.model().localPlayer->money == moneyBefore + 90000; }, 20))
            << "75000 coins with the 20 % bonus of the campaign";
        ASSERT_TRUE(a.runUntil([&] { return a.shop().billing()->inventory().empty(); }, 5)) << "consumed";

        a.buy("com.corvik.king.king_table_2");
        ASSERT_TRUE(a.runUntil(
            [&] { return a.shop().getSelectedItemOfType(PurchaseController::KING_TABLE) == 2; }, 20));
    }
    {
        // The server is away: the purchase stays in the store's inventory.
        App a(profile_);
        // Replaces the port of the server that ended with the previous block, before the app is
        // stepped here, so that no login succeeds.
        runtime::Settings::global().set("gameServerPort", "1");
        ASSERT_TRUE(a.runUntil([&] { return a.shop().package("com.corvik.king.coins_1")->loaded; }, 60));
        a.buy("com.corvik.king.coins_1");
        ASSERT_TRUE(a.runUntil([&] { return a.shop().billing()->inventory().size() == 1; }, 10));
        // Without a login nothing can have been validated, so the purchase in the inventory is
        // still unpaid.
        EXPECT_FALSE(a.loggedIn());
    }
    auto server = startServer();
    App a(profile_);
    ASSERT_TRUE(a.runUntil([&] { return a.loggedIn(); }, 60));
    EXPECT_EQ(a.shop().getSelectedItemOfType(PurchaseController::KING_TABLE), 2) << "kept after a restart";
    ASSERT_TRUE(a.runUntil([&] { return a.model().localPlayer->money == moneyBefore + 95000; }, 20))
        << "the inventory's purchase validated after the start";
    ASSERT_TRUE(a.runUntil([&] { return a.shop().billing()->inventory().empty(); }, 5));
    // About two more simulated seconds, so that a second payment for the same purchase would have
    // time to show in the balance.
    for (int i = 0; i < 120; ++i) a.loop.step(kFrame);
    EXPECT_EQ(a.model().localPlayer->money, moneyBefore + 95000) << "paid once";
}

// A fresh server has no store key: it cannot check a purchase, so the store keeps it, and the
// first start against a server that has the key pays it once.
TEST_F(ShopE2E, APurchaseTheServerCannotCheckStaysWithTheStoreUntilItCan) {
    const std::string withKey = serverSettings_;
    serverSettings_ = "{}";
    std::int32_t moneyBefore = 0;
    // Recognises an alert by its translated text, so it works in whatever language the app runs.
    // Windows of other types and alerts without a label are passed over.
    auto alertShows = [](App& a, const std::string& key) {
        auto* game = a.container()->get<BaseGameController>("gameController").get();
        const std::string text = a.container()->get<LocaleController>()->getTranslation(key);
        for (const auto& w : game->windows()) {
            auto* alert = dynamic_cast<AlertWindow*>(w.get());
            if (alert && alert->textLabel() && alert->textLabel()->text() == text) return true;
        }
        return false;
    };
    // Declared outside the inner block because the database is read after that block's server has
    // gone.
    fs::path db;
    for (bool ios : {false, true}) {
        SCOPED_TRACE(ios ? "App Store" : "Google Play");
        {
            // Set again in each round, since the second half of the previous round put the key
            // back.
            serverSettings_ = "{}";
            auto server = startServer();
            db = server->database();
            App a(ios ? iosProfile_ : profile_);
            ASSERT_TRUE(a.runUntil([&] { return a.loggedIn() && a.model().assetsLoaded; }, 60));
            moneyBefore = a.model().localPlayer->money;
            const std::string pack = ios ? "com.corvik.King.coins_1" : "com.corvik.king.coins_1";
            if (ios) {
                // The App Store details are loaded on request, and this event makes the request.
                // On the android profile they load without it, so the other branch just waits.
                a.container()->eventBus()->dispatchEventWith(PurchaseEvent::SHOW_PURCHASE_WINDOW);
                ASSERT_TRUE(a.runUntil([&] { return a.iosShop().productsLoaded(); }, 5));
            } else {
                ASSERT_TRUE(a.runUntil([&] { return a.shop().package(pack)->loaded; }, 10));
            }
            a.buy(pack);
            ASSERT_TRUE(a.runUntil([&] { return alertShows(a, "T_PurchaseValidationUnavailable"); }, 20))
                << "the player is told the purchase waits";
            // One more simulated second, in which a late payment or a second alert calling the
            // purchase invalid could still appear.
            for (int i = 0; i < 60; ++i) a.loop.step(kFrame);
            EXPECT_EQ(a.model().localPlayer->money, moneyBefore);
            EXPECT_FALSE(alertShows(a, "T_PurchaseValidationFail"));
            if (ios) {
                // The two stores record completion differently: a finished App Store transaction
                // stays in the list with its flag set, while a consumed Google Play purchase
                // leaves the inventory.
                ASSERT_EQ(a.iosShop().store()->transactions().size(), 1u);
                EXPECT_FALSE(a.iosShop().store()->transactions()[0].finished) << "the store keeps it";
            } else {
                EXPECT_EQ(a.shop().billing()->inventory().size(), 1u) << "the store keeps it";
                EXPECT_EQ(a.shop().queue().size(), 1u);
                EXPECT_FALSE(a.shop().validationInFlight()) << "a later purchase is sent again";
            }
        }
        EXPECT_EQ(e2e::sql(db, "SELECT MAX(money) FROM accounts"), moneyBefore) << "nothing stored";
        EXPECT_EQ(e2e::sql(db, "SELECT COUNT(*) FROM purchases"), 0);

        // The same server folder with the key added: the account and the store's pending purchase
        // are both kept, so only the server's ability to check has changed.
        serverSettings_ = withKey;
        auto server = startServer();
        App a(ios ? iosProfile_ : profile_);
        ASSERT_TRUE(a.runUntil([&] { return a.loggedIn(); }, 60));
        ASSERT_TRUE(a.runUntil([&] { return a.model().localPlayer->money == moneyBefore + 5000; }, 20))
            << "validated at the next start";
        if (ios) {
            ASSERT_TRUE(a.runUntil([&] { return a.iosShop().store()->transactions()[0].finished; }, 5));
        } else {
            ASSERT_TRUE(a.runUntil([&] { return a.shop().billing()->inventory().empty(); }, 5)) << "consumed";
        }
        for (int i = 0; i < 120; ++i) a.loop.step(kFrame);
        EXPECT_EQ(a.model().localPlayer->money, moneyBefore + 5000) << "paid once";
        EXPECT_EQ(e2e::sql(db, "SELECT MAX(money) FROM accounts"), moneyBefore + 5000);
        EXPECT_EQ(e2e::sql(db, "SELECT COUNT(*) FROM purchases"), 1);
        // The other store starts with a new server and player (the stores share their key).
        for (const char* d : {"server", "data"}) fs::remove_all(dir_ / d);
        for (const char* d : {"server", "data"}) fs::create_directories(dir_ / d);
        // The saved value went with the data folder, so the prompt has to be switched off again
        // for the second store.
        LocalDataController().saveValue("SHOW_FB_PROMPT", "");
    }
}

TEST_F(ShopE2E, TheStoresPurchaseDialogSpeaksTheAppsLanguage) {
    auto server = startServer();
    for (bool ios : {false, true}) {
        App a(ios ? iosProfile_ : profile_);
        ASSERT_TRUE(a.runUntil([&] { return a.loggedIn() && a.model().assetsLoaded; }, 60));
        auto& shop = *a.container()->get<PurchaseController>("purchaseController");
        auto& locale = *a.container()->get<LocaleController>();
        const std::string pack = ios ? "com.corvik.King.coins_1" : "com.corvik.king.coins_1";
        for (int language = 0; language < 3; ++language) {
            SCOPED_TRACE(std::string(LocaleController::LOCALES[language]) +
                         (ios ? " App Store" : " Google Play"));
            locale.setLocale(language);
            PurchaseEvent e(PurchaseEvent::BUY_REQ, shop.package(pack));
            a.container()->eventBus()->dispatchEvent(e);
            ASSERT_TRUE(
                a.runUntil([&] { return a.window.stage().findByName("storeDialogBuy") != nullptr; }, 5));
            auto* buy = dynamic_cast<ui::Button*>(a.window.stage().findByName("storeDialogBuy"));
            auto* cancel = dynamic_cast<ui::Button*>(a.window.stage().findByName("storeDialogCancel"));
            ASSERT_TRUE(buy && cancel && buy->label() && cancel->label());
            EXPECT_EQ(buy->label()->text(), locale.getTranslation("T_Buy"));
            EXPECT_EQ(cancel->label()->text(), locale.getTranslation("T_Cancel"));
            // If the translation were missing and the lookup gave back the key, both sides of the
            // comparison above would be equal. This line catches that case.
            EXPECT_NE(cancel->label()->text(), "T_Cancel");
            a.tapOn(*cancel);
            // The old dialog must be gone before the next language, or the search by name could
            // find its buttons again.
            ASSERT_TRUE(a.runUntil([&] { return !a.window.stage().findByName("storeDialog"); }, 5));
        }
    }
}

TEST_F(ShopE2E, ThePlayerBuysAPackAndADesignByTouches) {
    auto server = startServer();
    std::int32_t moneyBefore = 0;
    {
        App a(profile_);
        // A campaign the device has not seen: the lobby opens the coin window by itself.
        ASSERT_TRUE(a.runUntil([&] { return a.loggedIn() && a.open<PurchaseWin>("purchaseWin"); }, 60));
        ASSERT_TRUE(a.runUntil([&] { return a.shop().package("com.corvik.king.coins_4")->loaded; }, 10));
        moneyBefore = a.model().localPlayer->money;
        a.tapWhenShown(*a.find("purchaseWin")->findByName("closeBut"));
        ASSERT_TRUE(a.runUntil([&] { return !a.open<PurchaseWin>("purchaseWin"); }, 5));

        // The money panel opens it again, now with the store's prices.
        a.tapWhenShown(*a.find("moneyPanel"));
        // The lambda runs only when the assertion fails; it lists the names of the windows that
        // are open instead.
        ASSERT_TRUE(a.runUntil([&] { return a.open<PurchaseWin>("purchaseWin") != nullptr; }, 5)) << [&] {
            std::string names;
            for (const auto& w : a.container()->get<BaseGameController>("gameController")->windows())
                names += w->name() + " ";
            return names;
        }();
        PurchaseWin* coins = a.open<PurchaseWin>("purchaseWin");
        // Checked before row 3 is indexed; that row is coins_4, the pack with the campaign.
        ASSERT_EQ(coins->items().size(), 7u);
        const auto& row = coins->items()[3];
        EXPECT_EQ(row->amountLabel()->text(), "90000") << "75000 with the campaign's 20 %";
        EXPECT_EQ(row->priceLabel()->text(), "₺299,99");
        // A weak pointer, so the test does not keep the window alive. The window may be released
        // during the wait below, after which `coins` and `row` must not be used.
        std::weak_ptr<BaseWindow> coinWin = std::static_pointer_cast<BaseWindow>(coins->shared_from_this());
        a.tapWhenShown(*row->buyButton());
        a.confirmInStore();
        ASSERT_TRUE(a.runUntil([&] { return coinWin.expired() || coinWin.lock()->closeStarted(); }, 20))
            << "the coin window closes on the server's reply";
        ASSERT_TRUE(a.runUntil([&] { return a.find("moneyWin") != nullptr; }, 5)) << "the reward window";
        EXPECT_EQ(a.model().localPlayer->money, moneyBefore + 90000);
        int flights = 0;
        // The address of the counter also serves as the listener's owner tag. The listener is
        // added before the tap that sets off the flight, and offAll removes it by that tag before
        // `flights` goes out of scope.
        a.container()->eventBus()->on(
            ParticleEvent::ANIMATE, [&](di::Event&) { ++flights; }, &flights);
        a.tapWhenShown(*a.find("moneyWin")->findByName("okBut"));
        ASSERT_TRUE(a.runUntil([&] { return a.find("moneyWin") == nullptr; }, 5));
        EXPECT_EQ(flights, 1) << "the coins fly to the money counter";
        a.container()->eventBus()->offAll(&flights);

        // The item shop, through the coin window's Shop button.
        a.tapWhenShown(*a.find("moneyPanel"));
        ASSERT_TRUE(a.runUntil([&] { return a.open<PurchaseWin>("purchaseWin") != nullptr; }, 5));
        a.tapWhenShown(*a.open<PurchaseWin>("purchaseWin")->shopButton());
        ASSERT_TRUE(a.runUntil([&] { return a.open<ItemWindow>("itemWindow") != nullptr; }, 5));
        ItemWindow* items = a.open<ItemWindow>("itemWindow");
        ASSERT_EQ(items->views().size(), 4u);
        // Index 1 is table design 2, the number expected from getSelectedItemOfType below.
        // Selecting it must also take the check mark off index 0.
        const auto& design = items->views()[1];
        EXPECT_TRUE(design->priceLabel()->visible()) << "not owned yet";
        a.tapWhenShown(*design->button());
        a.confirmInStore();
        ASSERT_TRUE(a.runUntil([&] { return design->checkMark()->visible(); }, 20)) << "owned and selected";
        EXPECT_FALSE(design->priceLabel()->visible());
        EXPECT_FALSE(items->views()[0]->checkMark()->visible());
        EXPECT_EQ(a.shop().getSelectedItemOfType(PurchaseController::KING_TABLE), 2);
        ASSERT_TRUE(a.runUntil([&] { return a.shop().billing()->inventory().empty(); }, 5)) << "consumed";
    }
    App a(profile_);
    ASSERT_TRUE(a.runUntil([&] { return a.loggedIn(); }, 60));
    EXPECT_EQ(a.model().localPlayer->money, moneyBefore + 90000) << "stored by the server";
    EXPECT_EQ(a.shop().getSelectedItemOfType(PurchaseController::KING_TABLE), 2) << "kept after a restart";
    // The store's inventory was already empty before the restart, so the ownership cannot come
    // from a purchase still held there.
    EXPECT_TRUE(a.shop().package("com.corvik.king.king_table_2")->owned);
}

TEST_F(ShopE2E, AppStorePurchasesWaitForTheDetailsAndTheirTransactionsAreFinished) {
    auto server = startServer();
    App a(iosProfile_);
    ASSERT_TRUE(a.runUntil([&] { return a.loggedIn(); }, 60));
    const std::int32_t moneyBefore = a.model().localPlayer->money;
    a.container()->eventBus()->dispatchEventWith(PurchaseEvent::SHOW_PURCHASE_WINDOW);
    // Checked right after the event, before another frame runs.
    EXPECT_FALSE(a.iosShop().productsLoaded()) << "the first request waits for the details";
    ASSERT_TRUE(a.runUntil([&] { return a.iosShop().productsLoaded(); }, 5));
    EXPECT_EQ(a.iosShop().package("com.corvik.King.coins_1")->localizedPrice, "TRY 29,99");

    a.buy("com.corvik.King.coins_1");
    ASSERT_TRUE(a.runUntil([&] { return a.model().localPlayer->money == moneyBefore + 5000; }, 20));
    a.buy("com.corvik.King.king_table_3");
    ASSERT_TRUE(a.runUntil(
        [&] { return a.iosShop().getSelectedItemOfType(PurchaseController::KING_TABLE) == 3; }, 20));
    const auto& transactions = a.iosShop().store()->transactions();
    ASSERT_EQ(transactions.size(), 2u);
    EXPECT_TRUE(a.runUntil([&] { return transactions[0].finished && transactions[1].finished; }, 5));
    // The coins and the table together must add 5000; paying the first transaction again with the
    // second would make it 10000.
    EXPECT_EQ(a.model().localPlayer->money, moneyBefore + 5000)
        << "the receipt's earlier coins are not paid again";
}

}  // namespace
