// Slides the new-deed banner in with its sound when the server reports completed deeds, and opens
// the deeds window when the list the player asked for arrives.
#pragma once

#include <memory>

#include "mediators/BaseMediator.h"

class DeedModel;
class DeedNotif;
class DeedsWindow;
class LayoutController;
class SoundController;

class DeedMediator : public BaseMediator {
public:
    static constexpr double LEFT = 2, REST_ABOVE = 20, SHOWN_Y = 2, STAY = 3;

    ~DeedMediator() override;
    void inject(di::Injector& in) override;
    void postConstruct() override;

    std::shared_ptr<DeedModel> deedModel;
    std::shared_ptr<LayoutController> layout;
    std::shared_ptr<SoundController> audio;
    const std::shared_ptr<DeedNotif>& banner() const { return banner_; }
    const std::shared_ptr<DeedsWindow>& deedsWindow() const { return window_; }

private:
    void onAssetsLoaded();
    void onDeedsUpdated();
    void onDeedsLoaded();
    std::shared_ptr<DeedNotif> banner_;
    std::shared_ptr<DeedsWindow> window_;
};
