// Opens the one rankings window and connects it with the rankings controller while it is open.
#pragma once

#include <memory>

#include "mediators/BaseMediator.h"

class RankingController;
class RankingWindow;

class RankingWindowMediator : public BaseMediator {
public:
    ~RankingWindowMediator() override;

    void inject(di::Injector& in) override;
    void postConstruct() override;

    std::shared_ptr<RankingController> rankingController;
    const std::shared_ptr<RankingWindow>& window() const { return window_; }

private:
    void onShow();
    void onInitialLoaded();
    void onUpdated();
    void onLoadingStarted();
    void onTypeChange(di::Event& e);
    void onPlayerRank();
    void showRows(bool first);
    void onWindowRemoved(RankingWindow& win);

    std::shared_ptr<RankingWindow> window_;
};
