// Congratulates the player on linking the account to Facebook and shows the reward, which the
// login reply has already paid.
#pragma once

#include <cstdint>

#include "components/BaseWindow.h"

class AppModel;

class FbLinkRewardWindow : public BaseWindow {
public:
    explicit FbLinkRewardWindow(std::int32_t reward);
    void inject(di::Injector& in) override;
    // Sends the coins flying to the lobby's counter, then fades out.
    void close() override;

    std::shared_ptr<AppModel> appModel;

protected:
    void draw() override;

private:
    std::int32_t reward_;
};
