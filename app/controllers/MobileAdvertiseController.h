// Rewarded video adverts through the device's advert network: a finished advert asks the game
// server for its reward, which the server alone decides.
#pragma once

#include <memory>

#include "controllers/AdvertiseController.h"
#include "device/VideoAdNetwork.h"

namespace net {
class ExtensionResponseEvent;
}

class MobileAdvertiseController : public AdvertiseController {
public:
    // Without a network nothing is ever ready (as when it has no advert to give).
    explicit MobileAdvertiseController(std::shared_ptr<device::VideoAdNetwork> network = nullptr);
    ~MobileAdvertiseController() override;

    void activateVideoAds() override;
    bool adForCoinsIsAvailable() const override;
    void playVideoAd(di::Event* event = nullptr, bool reward = false) override;

    const std::shared_ptr<device::VideoAdNetwork>& network() const { return network_; }
    void setNetwork(std::shared_ptr<device::VideoAdNetwork> network) { network_ = std::move(network); }

    bool videoAdsActive = false;
    static constexpr const char* LAST_AD_TS = "LAST_AD_TS";

private:
    void onAdFinished(di::Event&);
    void onReply(net::ExtensionResponseEvent& e);

    std::shared_ptr<device::VideoAdNetwork> network_;
    bool subscribed_ = false;
    int waiting_ = 0;  // finished adverts whose reward has not come back yet
};
