// Slides the mail banner in when mail arrives away from the lobby; a tap on it opens the mail.
#pragma once

#include <memory>

#include "mediators/BaseMediator.h"

class MailModel;
class LayoutController;
class AssetsController;
namespace display {
class Image;
}

class MailMediator : public BaseMediator {
public:
    static constexpr double HEIGHT = 10, RIGHT_MARGIN = 2, REST_ABOVE = 20, SHOWN_Y = 2, STAY = 4.5;

    ~MailMediator() override;
    void inject(di::Injector& in) override;
    void postConstruct() override;

    std::shared_ptr<MailModel> mailModel;
    std::shared_ptr<LayoutController> layout;
    std::shared_ptr<AssetsController> assets;
    const std::shared_ptr<display::Image>& banner() const { return banner_; }

private:
    void onAssetsLoaded();
    void onModelUpdated();
    std::shared_ptr<display::Image> banner_;
};
