/*
 * Keeps the shop's catalogue for the current zone and runs the windows around it, while the store
 * purchase itself is left to the subclass. postConstruct builds the packages and subscribes to the
 * shop events; a login then resets ownership and selection, marks the owned items and applies the
 * coin campaign. A buy request goes through onBuyReq to the subclass, server replies come back
 * through onValidationResponse, and showResult and showPurchaseFailAlert tell the player the
 * outcome. The shared package objects are the state that windows, selection and bonuses work on.
 */
#include "controllers/PurchaseController.h"

#include <algorithm>
#include <cctype>

#include "components/AlertWindow.h"
#include "components/ItemWindow.h"
#include "components/MoneyWin.h"
#include "components/PurchaseWin.h"
#include "constants/C_CommType.h"
#include "controllers/AnalyticsController.h"
#include "controllers/BaseGameController.h"
#include "controllers/LocalDataController.h"
#include "controllers/LocaleController.h"
#include "data/LoginData.h"
#include "device/SimulatedStore.h"
#include "di/ServiceContainer.h"
#include "events/AppEvent.h"
#include "events/PurchaseEvent.h"
#include "models/AppModel.h"
#include "net/ServerClient.h"
#include "runtime/Log.h"

namespace {

struct Row {
    std::uint32_t qty;
    bool owned, selected, consumable;
    const char* suffix;
};

struct Table {
    std::int32_t type;
    const char* name;
    std::vector<Row> rows;
};

// Only the first row is owned and selected, as the free default of its type. The suffix goes to
// the last row alone: itemRows(4, "_2") gives it to row 4 and leaves rows 1 to 3 without.
std::vector<Row> itemRows(int count, const char* lastSuffix = "") {
    std::vector<Row> rows;
    for (int i = 1; i <= count; ++i) rows.push_back({1, i == 1, i == 1, false, i == count ? lastSuffix : ""});
    return rows;
}

const Table& coinPacks() {
    // Built at the first call and kept. Coin packs are consumable and are never owned or selected
    // by default.
    static const Table t{
        PurchaseController::COINS, "coins", [] {
            std::vector<Row> rows;
            for (std::uint32_t q : {5000u, 17500u, 30000u, 75000u, 125000u, 400000u, 1250000u})
                rows.push_back({q, false, false, true, ""});
            return rows;
        }()};
    return t;
}

// The tables of each zone, in the order their packages are built.
std::vector<Table> zoneTables(const std::string& zone) {
    const Table backgammonBoards{PurchaseController::BACKGAMMON_BOARD, "backgammon_board", itemRows(5)};
    const Table dice{PurchaseController::BACKGAMMON_DICE, "dice", itemRows(5)};
    const Table batakTables{PurchaseController::BATAK_TABLE, "batak_table", itemRows(4)};
    const Table okeyTables{PurchaseController::OKEY_TABLE, "okey_table", itemRows(2)};
    const Table okeyBoards{PurchaseController::OKEY_BOARD, "okey_board", itemRows(2)};
    const Table kingTables{PurchaseController::KING_TABLE, "king_table", itemRows(4, "_2")};
    if (zone == "Backgammon") return {coinPacks(), backgammonBoards, dice};
    if (zone == "Batak") return {coinPacks(), batakTables};
    if (zone == "Okey") return {coinPacks(), okeyTables, okeyBoards};
    if (zone == "King") return {coinPacks(), kingTables};
    // An unknown or empty zone has no tables, so its catalogue is empty.
    return {};
}

// The cast to unsigned char matters: std::tolower is undefined for negative values other than EOF.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

void PurchaseController::inject(di::Injector& in) {
    BaseController::inject(in);
    in.inject(appModel);
    in.inject(server);
}

void PurchaseController::postConstruct() {
    // Done here and not in a constructor, because it needs the injected appModel for the zone and
    // calls the virtual getPackageId.
    buildCatalogue();
    // A factory set beforehand is kept; the defaults only fill the gaps.
    if (!makeCoinWindow) makeCoinWindow = [] { return std::make_shared<PurchaseWin>(); };
    if (!makeItemWindow) makeItemWindow = [] { return std::make_shared<ItemWindow>(); };
    if (!makeMoneyWindow) {
        std::weak_ptr<LocaleController> weakLocale = locale;
        makeMoneyWindow = [weakLocale](std::int32_t coins) {
            auto l = weakLocale.lock();
            return std::make_shared<MoneyWin>(coins, l ? l->getTranslation("T_PurchaseSuccess") : "", true);
        };
    }
    // Set before the dispatcher check, so logins reach the shop even without an event bus.
    if (gameController) gameController->applyShopLogin = [this](const LoginData& d) { applyLogin(d); };
    if (!dispatcher) return;
    dispatcher->on(PurchaseEvent::SHOW_PURCHASE_WINDOW, this, &PurchaseController::onPurchasesWinReq);
    dispatcher->on(PurchaseEvent::BUY_REQ, this, &PurchaseController::onBuyReq);
    dispatcher->on(AppEvent::INSUFFICIENT_FUNDS, this, &PurchaseController::onInsufficientFunds);
    dispatcher->on(AppEvent::OPEN_ITEM_SHOP, this, &PurchaseController::openItemShop);
    dispatcher->on(AppEvent::ITEM_REQUESTED, this, &PurchaseController::onItemRequested);
}

void PurchaseController::buildCatalogue() {
    // Rebuilding creates new package objects, so pointers taken earlier no longer belong to the
    // catalogue.
    packages_.clear();
    const std::string zone = appModel ? appModel->zoneName : std::string();
    for (const Table& table : zoneTables(zone)) {
        for (std::size_t i = 0; i < table.rows.size(); ++i) {
            const Row& row = table.rows[i];
            auto p = std::make_shared<PurchasePackage>();
            p->type = table.type;
            // In-game ids count from 1 within each table, so the first row carries the default id.
            p->ingameId = static_cast<std::int32_t>(i + 1);
            p->qty = row.qty;
            // Row 2 of "dice" in zone Backgammon becomes dice_2, with the store ids
            // com.corvik.Backgammon.dice_2 and com.corvik.backgammon.dice_2. The last King table
            // becomes king_table_4_2.
            const std::string product = std::string(table.name) + "_" + std::to_string(i + 1) + row.suffix;
            p->iosId = "com.corvik." + zone + "." + product;
            p->androidId = "com.corvik." + lower(zone) + "." + product;
            p->owned = row.owned;
            p->selected = row.selected;
            p->consumable = row.consumable;
            // The key is the id of the platform in use. The pointer is moved only in the
            // assignment itself, after getPackageId has read the package.
            packages_[getPackageId(*p)] = std::move(p);
        }
    }
}

PurchaseController::PackagePtr PurchaseController::package(const std::string& id) const {
    auto it = packages_.find(id);
    return it == packages_.end() ? nullptr : it->second;
}

std::vector<PurchaseController::PackagePtr> PurchaseController::getCoinPackages() const {
    std::vector<PackagePtr> out;
    for (const auto& [id, p] : packages_) {
        // Items have a quantity of 1 and coin packs have thousands, so the quantity alone tells
        // them apart.
        if (p->qty > 1) out.push_back(p);
    }
    // The map is ordered by id text, not by size. setCoinBonus depends on this ascending order,
    // since it uses pack ids as positions.
    std::sort(out.begin(), out.end(),
              [](const PackagePtr& a, const PackagePtr& b) { return a->qty < b->qty; });
    return out;
}

std::map<std::int32_t, std::vector<PurchaseController::PackagePtr>> PurchaseController::getItemsByType()
    const {
    std::map<std::int32_t, std::vector<PackagePtr>> out;
    for (const auto& [id, p] : packages_) out[p->type].push_back(p);
    return out;
}

// Makes one package the only selected one of its type and stores that choice per user. `chosen`
// must be a non-null pointer from this catalogue: packages are compared by identity, so an equal
// copy would leave the type with nothing selected.
void PurchaseController::selectItem(const PackagePtr& chosen) {
    for (const auto& [id, p] : packages_) {
        if (p->type != chosen->type) continue;
        p->selected = p == chosen;
        if (!localData) continue;
        if (p == chosen)
            localData->saveValue(ITEM_SELECTION + p->iosId, "1", true);
        else
            localData->clearValue(ITEM_SELECTION + p->iosId, true);
    }
}

void PurchaseController::updateItems(const std::vector<std::string>* ids, bool setSelection) {
    // Null means no list at all and sends no event; an empty list still announces MODEL_UPDATED.
    if (!ids) return;
    for (const std::string& id : *ids) {
        // The Android id is the lower-case form of the iOS one, so this single comparison accepts
        // both: com.corvik.Backgammon.dice_2 is lowered and matches. Unknown ids are ignored.
        const std::string wanted = lower(id);
        for (const auto& [key, p] : packages_) {
            if (p->androidId != wanted) continue;
            p->owned = true;
            if (setSelection) selectItem(p);
        }
    }
    dispatchEventWith(AppEvent::MODEL_UPDATED);
}

std::int32_t PurchaseController::getSelectedItemOfType(std::int32_t itemType) const {
    for (const auto& [id, p] : packages_) {
        if (p->type == itemType && p->selected) return p->ingameId;
    }
    return DEFAULT_ITEM_ID;
}

void PurchaseController::resetOwnershipAndSelection() {
    for (const auto& [id, p] : packages_) {
        // Consumable packs also have an ingameId equal to the default, so they must be excluded
        // explicitly.
        p->owned = p->ingameId == DEFAULT_ITEM_ID && !p->consumable;
        // Back to the catalogue's default first, so a second account on the device does not
        // keep the design the first one chose.
        p->selected = p->ingameId == DEFAULT_ITEM_ID && !p->consumable;
    }
    if (!localData) return;
    // A second pass, because selectItem clears the other packages of the type and the defaults
    // must already be in place.
    for (const auto& [id, p] : packages_) {
        if (localData->getValue(ITEM_SELECTION + p->iosId, true)) selectItem(p);
    }
}

void PurchaseController::setCoinBonus(const std::vector<std::pair<std::int32_t, std::int32_t>>& campaign) {
    std::vector<PackagePtr> packs = getCoinPackages();
    // Bonuses of an earlier campaign are removed first, so a pack absent from the new one does not
    // keep its percentage.
    for (const PackagePtr& p : packs) p->bonus = 0;
    std::string signature;
    for (const auto& [percent, packId] : campaign) {
        // The campaign {20, 3} and {50, 6} becomes "20_3_50_6_". In the sorted list position 3 is
        // the 75000 pack, which gets 20 percent, and position 6 is the 1250000 pack, which gets
        // 50.
        signature += std::to_string(percent) + "_" + std::to_string(packId) + "_";
        if (packId > 0 && packId < static_cast<std::int32_t>(packs.size())) packs[packId]->bonus = percent;
    }
    if (!localData) return;
    if (signature.empty()) {
        localData->clearValue(CAMPAIGN_SIGNATURE);
        return;
    }
    // The flag is raised only when the campaign differs from the stored one, so logging in again
    // under the same campaign does not announce it anew. The signature is stored for the device,
    // not per user.
    if (localData->getValue(CAMPAIGN_SIGNATURE) != signature) {
        if (appModel) appModel->campaignUpdated = true;
        localData->saveValue(CAMPAIGN_SIGNATURE, signature);
    }
}

void PurchaseController::applyLogin(const LoginData& loginData) {
    // Must come first: it takes away all but the default items, and would undo the ownership that
    // updateItems grants next.
    resetOwnershipAndSelection();
    // The false keeps the selection just restored; otherwise each owned item would be selected in
    // turn.
    updateItems(&loginData.ownedItems, false);
    std::vector<std::pair<std::int32_t, std::int32_t>> campaign;
    for (const auto& c : loginData.campaigns) campaign.emplace_back(c.bonusCoinsPercent, c.packId);
    setCoinBonus(campaign);
}

std::shared_ptr<BaseWindow> PurchaseController::openWindow(
    const std::function<std::shared_ptr<BaseWindow>()>& make) {
    // Callers get null when there is no factory or no game controller, and must check before
    // adding listeners.
    if (!make || !gameController) {
        runtime::trace("shop: no window to open");
        return nullptr;
    }
    return gameController->displayWindow(make());
}

void PurchaseController::onPurchasesWinReq() {
    coinWindow_ = openWindow(makeCoinWindow);
    // Opening the coin shop counts as having seen the campaign.
    if (appModel) appModel->campaignUpdated = false;
}

void PurchaseController::openItemShop() {
    itemWindow_ = openWindow(makeItemWindow);
}

void PurchaseController::closeWindow(std::weak_ptr<BaseWindow>& window) {
    // A window that is gone or already closing is left alone, so its close does not start twice.
    if (auto w = window.lock(); w && !w->closeStarted()) w->close();
}

void PurchaseController::onBuyReq(PurchaseEvent& e) {
    // The pointer form of any_cast gives null for another type instead of throwing. The event must
    // carry exactly a PackagePtr.
    const PackagePtr* pack = std::any_cast<PackagePtr>(&e.data);
    if (pack && *pack) onPurchaseRequest(*pack);
}

std::shared_ptr<BaseWindow> PurchaseController::showAlert(const std::string& text) {
    return openWindow([text] { return std::make_shared<AlertWindow>(text); });
}

void PurchaseController::sendToServer(const std::string& command, const net::ServerObject& params) {
    if (!server) return;
    net::ExtensionRequest request;
    request.command = command;
    request.params = params;
    server->send(request);
}

void PurchaseController::listenForReplies(bool listen) {
    // Repeating the same request does nothing, so the listener is registered at most once and one
    // off is enough to remove it.
    if (!server || listen == listening_) return;
    listening_ = listen;
    if (listen)
        server->on(net::ServerEvent::EXTENSION_RESPONSE, this, &PurchaseController::onExtensionResponse);
    else
        server->off(net::ServerEvent::EXTENSION_RESPONSE, this, &PurchaseController::onExtensionResponse);
}

bool PurchaseController::validationUnavailable(const std::string& command, const net::ServerObject& params) {
    // Only an ERROR reply can carry this verdict; the same text in another command's reply is not
    // looked at.
    const std::string* error = command == C_CommType::ERROR ? params.tryGetUtfString("error") : nullptr;
    return error && *error == VALIDATION_UNAVAILABLE;
}

void PurchaseController::onExtensionResponse(net::ExtensionResponseEvent& e) {
    onValidationResponse(e.cmd, e.params);
}

display::Stage* PurchaseController::dialogStage() const {
    return gameController && gameController->displayRoot ? gameController->displayRoot->stage() : nullptr;
}

void PurchaseController::applyDialogTexts(device::SimulatedStore& store) const {
    if (!locale) return;
    store.setDialogTexts({locale->getTranslation("T_Buy"), locale->getTranslation("T_Cancel")});
}

bool PurchaseController::loggedIn() const {
    return appModel && appModel->localPlayer;
}

void PurchaseController::onInsufficientFunds() {
    auto alert = showAlert("T_InsufficientFunds");
    // The coin shop follows when the alert has faded out, so the two windows do not overlap.
    if (alert) alert->on(BaseWindow::FADEOUT_COMPLETE, [this](di::Event&) { onPurchasesWinReq(); });
}

void PurchaseController::onItemRequested(di::Event& e) {
    const PackagePtr* pack = std::any_cast<PackagePtr>(&e.data);
    if (!pack || !*pack) return;
    selectItem(*pack);
    // selectItem sends no event itself, so the change is announced here.
    dispatchEventWith(AppEvent::MODEL_UPDATED);
}

void PurchaseController::showResult(bool valid) {
    if (!appModel) return;
    // Before the assets are loaded the pending reward is credited without any window, alert or
    // analytics event.
    if (!appModel->assetsLoaded) {
        appModel->addRewards();
        return;
    }
    if (!valid) {
        showAlert("T_PurchaseValidationFail");
        return;
    }
    if (analytics) {
        analytics->logEvent(
            "purchase", {{"action", "purchaseSuccess"}, {"coins", std::to_string(appModel->moneyReward)}});
    }
    // A valid purchase may bring no coins, as with an item; it is logged but opens no coin window.
    if (appModel->moneyReward <= 0) return;
    // The amount is captured before addRewards runs below, so the window shows the reward that is
    // being credited.
    auto win = openWindow(makeMoneyWindow
                              ? std::function<std::shared_ptr<BaseWindow>()>(
                                    [this, coins = appModel->moneyReward] { return makeMoneyWindow(coins); })
                              : nullptr);
    appModel->addRewards();
    if (win) {
        win->on(BaseWindow::FADEOUT_COMPLETE, [this](di::Event&) {
            if (dispatcher) dispatcher->dispatchEventWith(AppEvent::USER_UPDATED);
        });
    }
}

void PurchaseController::showPurchaseFailAlert() {
    // Several failures in a row share one alert; the next can appear once this one has faded out
    // or is gone.
    if (!failAlert_.expired()) return;
    auto alert = showAlert("T_PurchaseFail");
    if (!alert) return;
    failAlert_ = alert;
    alert->on(BaseWindow::FADEOUT_COMPLETE, [this](di::Event&) { failAlert_.reset(); });
}
