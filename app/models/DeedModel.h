// The player's deeds (achievements): the list the server keeps, the unlock notice it pushes, the
// collection of a gift and the game's progress reports.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "models/BaseModel.h"
#include "models/Deed.h"
#include "ui/List.h"

class AppModel;
class AnalyticsController;
namespace net {
class ServerObject;
class ExtensionResponseEvent;
}  // namespace net
namespace di {
class Event;
}

class DeedModel : public BaseModel {
public:
    ~DeedModel() override;
    void inject(di::Injector& in) override;
    void postConstruct() override;

    std::shared_ptr<AppModel> appModel;
    std::shared_ptr<AnalyticsController> analytics;

    // Of Deed in the list form, in the reply's order; none until the first load.
    std::shared_ptr<ui::ListCollection> deeds;
    std::int32_t newDeeds = 0;

    // The server's replies this model takes ("DEED_NOTIF", "LOAD_DEEDS").
    void onServerReply(const std::string& command, const net::ServerObject& params);
    void collectReward(Deed& deed);

protected:
    // The one way a game reports progress of a kind of deed.
    void onDeedEvent(std::int32_t type);
    virtual void sendZone(const std::string& command, const net::ServerObject& params);

private:
    void onExtension(net::ExtensionResponseEvent& e);
    void load(bool asked);
    bool asked_ = false;
    bool listening_ = false;
};
