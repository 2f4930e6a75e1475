// The shop: the zone's catalogue of store products, owned and selected items, the coin-bonus
// campaign, and the shop's windows and results. This base has no store behind it: nothing can
// be bought, everything else works. The store variants override the hooks.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controllers/BaseController.h"
#include "data/PurchasePackage.h"
#include "runtime/FrameLoop.h"

class AppModel;
namespace display {
class Stage;
}
namespace device {
class SimulatedStore;
}
class BaseWindow;
class PurchaseEvent;
struct LoginData;
namespace net {
class ExtensionResponseEvent;
class ServerClient;
class ServerObject;
}  // namespace net

class PurchaseController : public BaseController {
public:
    using PackagePtr = std::shared_ptr<PurchasePackage>;

    static constexpr std::int32_t BACKGAMMON_DICE = 1;
    static constexpr std::int32_t BACKGAMMON_BOARD = 2;
    static constexpr std::int32_t BATAK_TABLE = 3;
    static constexpr std::int32_t OKEY_TABLE = 4;
    static constexpr std::int32_t OKEY_BOARD = 5;
    static constexpr std::int32_t KING_TABLE = 6;
    static constexpr std::int32_t COINS = 7;
    static constexpr std::int32_t DEFAULT_ITEM_ID = 1;

    static constexpr const char* ITEM_SELECTION = "ITEM_SELECTION";
    static constexpr const char* CAMPAIGN_SIGNATURE = "CAMPAIGN_SIGNATURE";
    // The server's "ERROR" for a purchase it could not check (no store key, storage failing):
    // the purchase stays with the store, to be validated again later.
    static constexpr const char* VALIDATION_UNAVAILABLE = "T_PurchaseValidationUnavailable";

    void inject(di::Injector& in) override;
    void postConstruct() override;

    virtual void openItemShop();
    std::vector<PackagePtr> getCoinPackages() const;
    std::map<std::int32_t, std::vector<PackagePtr>> getItemsByType() const;
    void updateItems(const std::vector<std::string>* itemsIdList, bool setSelection);
    std::int32_t getSelectedItemOfType(std::int32_t itemType) const;
    void resetOwnershipAndSelection();
    virtual bool restoreAvailable() const { return false; }
    virtual void restorePurchases() {}
    void setCoinBonus(const std::vector<std::pair<std::int32_t, std::int32_t>>& campaign);
    // The login's part: defaults and stored selections, the owned items, the campaign.
    void applyLogin(const LoginData& loginData);

    // Lets the store answer on the frame loop; the plain shop has no store.
    virtual runtime::StepHandle attach(runtime::FrameLoop& /*loop*/) { return {}; }

    virtual std::string getPackageId(const PurchasePackage& pack) const { return pack.iosId; }
    const std::map<std::string, PackagePtr>& packages() const { return packages_; }
    PackagePtr package(const std::string& id) const;

    // The shop's windows; the shop's own unless set before postConstruct.
    std::function<std::shared_ptr<BaseWindow>()> makeCoinWindow;
    std::function<std::shared_ptr<BaseWindow>()> makeItemWindow;
    std::function<std::shared_ptr<BaseWindow>(std::int32_t coins)> makeMoneyWindow;

    std::shared_ptr<AppModel> appModel;
    std::shared_ptr<net::ServerClient> server;

protected:
    virtual void onPurchasesWinReq();
    virtual void onPurchaseRequest(const PackagePtr& /*pack*/) {}
    virtual void onValidationResponse(const std::string& /*command*/, const net::ServerObject& /*params*/) {}

    void showResult(bool valid);
    void showPurchaseFailAlert();
    virtual std::shared_ptr<BaseWindow> showAlert(const std::string& text);
    // The server's side of a validation: the request, and whether the player is logged in.
    virtual void sendToServer(const std::string& command, const net::ServerObject& params);
    virtual bool loggedIn() const;
    // Replies of the client's extension requests reach onValidationResponse while listening.
    void listenForReplies(bool listen);
    // The reply is the server's "ERROR" that it could not check the purchase.
    static bool validationUnavailable(const std::string& command, const net::ServerObject& params);
    void selectItem(const PackagePtr& pack);
    // Where a store draws its purchase dialog: the app's stage; none without a display.
    display::Stage* dialogStage() const;
    // The store's purchase dialog speaks the app's current language.
    void applyDialogTexts(device::SimulatedStore& store) const;
    void closeWindow(std::weak_ptr<BaseWindow>& window);
    std::shared_ptr<BaseWindow> openWindow(const std::function<std::shared_ptr<BaseWindow>()>& make);

    std::weak_ptr<BaseWindow> coinWindow_;
    std::weak_ptr<BaseWindow> itemWindow_;
    std::weak_ptr<BaseWindow> failAlert_;

private:
    void buildCatalogue();
    void onBuyReq(PurchaseEvent& e);
    void onInsufficientFunds();
    void onItemRequested(di::Event& e);
    void onExtensionResponse(net::ExtensionResponseEvent& e);

    std::map<std::string, PackagePtr> packages_;
    bool listening_ = false;
};
