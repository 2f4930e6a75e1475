/*
 * The injector reports the window's removal and the dispatcher the request to show it; between the
 * two, window_ is set and listenerMap holds the subscriptions that pass the controller's rows,
 * loading state and player rank to the window. Handlers carry no rows themselves: they read them
 * from rankingController when the event comes.
 */
#include "mediators/RankingWindowMediator.h"

#include "components/DynamicList.h"
#include "components/RankingWindow.h"
#include "controllers/BaseGameController.h"
#include "controllers/RankingController.h"
#include "di/ServiceContainer.h"
#include "display/Events.h"
#include "events/RankEvent.h"

RankingWindowMediator::~RankingWindowMediator() {
    if (dispatcher) dispatcher->offAll(this);
}

void RankingWindowMediator::inject(di::Injector& in) {
    BaseMediator::inject(in);
    in.inject(rankingController);
    in.onViewRemoved<RankingWindow>([this](RankingWindow& win) { onWindowRemoved(win); });
}

void RankingWindowMediator::postConstruct() {
    if (dispatcher) dispatcher->on(RankEvent::SHOW_RANKING_WINDOW, this, &RankingWindowMediator::onShow);
}

void RankingWindowMediator::onShow() {
    if (window_ || !rankingController || !gameController) return;
    auto win = std::make_shared<RankingWindow>(rankingController->rankType);
    // A refused window leaves window_ empty and nothing subscribed, so a later request can try
    // again.
    if (!gameController->displayWindow(win)) return;
    window_ = win;
    // Subscribed before initialLoad below, so that an event raised during that call already finds
    // its handler.
    listenerMap.addMap(dispatcher, RankEvent::INITIAL_RANKINGS_LOADED, this,
                       &RankingWindowMediator::onInitialLoaded);
    listenerMap.addMap(dispatcher, RankEvent::RANKINGS_UPDATED, this, &RankingWindowMediator::onUpdated);
    listenerMap.addMap(dispatcher, RankEvent::RANK_LOADING_STARTED, this,
                       &RankingWindowMediator::onLoadingStarted);
    listenerMap.addMap(dispatcher, RankEvent::RANKING_FILTER_TYPE_CHANGE, this,
                       &RankingWindowMediator::onTypeChange);
    listenerMap.addMap(dispatcher, RankEvent::PLAYER_RANK_LOADED, this, &RankingWindowMediator::onPlayerRank);
    rankingController->setNameFilter("");
    rankingController->initialLoad(rankingController->rankType);
}

// Ends the disabled state set by onLoadingStarted. Just the first load scrolls to the top; an
// update does not ask the list to move.
void RankingWindowMediator::showRows(bool first) {
    if (!window_ || !window_->rankList) return;
    window_->setProviderAndType(rankingController->rankings);
    window_->rankList->onProviderUpdated(rankingController->itemsLoaded);
    if (first) window_->rankList->scrollToIndex(0);
    window_->listEnabled(true);
}

void RankingWindowMediator::onInitialLoaded() {
    showRows(true);
}

void RankingWindowMediator::onUpdated() {
    showRows(false);
}

void RankingWindowMediator::onLoadingStarted() {
    if (window_) window_->listEnabled(false);
}

void RankingWindowMediator::onTypeChange(di::Event& e) {
    // Data that is not a std::string gives a null pointer here and the event is ignored.
    if (const auto* type = std::any_cast<std::string>(&e.data)) rankingController->initialLoad(*type);
}

void RankingWindowMediator::onPlayerRank() {
    if (window_) window_->setPlayerPosition(rankingController->localPlayerRankInfo);
}

void RankingWindowMediator::onWindowRemoved(RankingWindow& removed) {
    if (!window_ || &removed != window_.get()) return;
    listenerMap.removeAllMappedEvents();
    // window_ is emptied before destroy, so a removal reported from inside it stops at the check
    // above, while the local pointer keeps the window alive until the call returns.
    auto win = std::move(window_);
    window_.reset();
    win->destroy();
}
