// Rewarded video adverts; this base never has one available.
#pragma once

#include <memory>

#include "controllers/BaseController.h"

class AppModel;
namespace di {
class Event;
}
namespace net {
class ServerClient;
}

class AdvertiseController : public BaseController {
public:
    void inject(di::Injector& in) override;

    virtual void activateVideoAds() {}
    virtual bool adForCoinsIsAvailable() const { return false; }
    virtual void playVideoAd(di::Event* event = nullptr, bool reward = false) {
        (void)event;
        (void)reward;
    }
    // Called at match and game ends; neither variant shows an advert there.
    virtual void showEndGameAd(double probability) { (void)probability; }

    std::shared_ptr<AppModel> appModel;
    std::shared_ptr<net::ServerClient> server;
};
