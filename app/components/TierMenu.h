// The stake tiers as a row of cards, a few to a page, paged with two arrows or a horizontal swipe.
// Each card raises the owner's item event with its tier when joined.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "components/BaseComponent.h"

class AppModel;
class BaseButton;
class BaseGameController;
class OnlineModel;
class TierInfo;
class TournamentModel;
namespace display {
class SwipeGesture;
class SwipeEvent;
}  // namespace display
namespace ui {
class Button;
}

class TierMenu : public BaseComponent {
public:
    static constexpr double FLIP_DURATION = 0.5;

    // `layoutRect` (stage units) is the reference of every size; the menu itself stays at the
    // origin of its parent and lays its children out inside the rectangle. `itemEvent` may be empty
    // when items are disabled (no Join buttons, no arrows, no swipe).
    TierMenu(display::Rectangle layoutRect, std::int32_t tiersPerPage, std::string itemEvent,
             bool itemsEnabled);
    ~TierMenu() override;

    void inject(di::Injector& in) override;
    void create() override;
    void destroy() override;

    // Locks the cards the local player cannot pay for, shows the live fees and prizes, and puts the
    // tournament ribbon on the tournament's tier (none while its results are shown).
    void refreshTiers();
    // Shows `page` at once, without the slide; the arrows are left as they are.
    void setPage(std::int32_t page);
    void onOnlinePlayersUpdated();

    void previousPage();
    void nextPage();

    std::int32_t currentPage() const { return page_; }
    std::int32_t totalPages() const { return totalPages_; }
    std::int32_t tiersPerPage() const { return tiersPerPage_; }
    const std::vector<std::shared_ptr<TierInfo>>& cards() const { return cards_; }
    const std::shared_ptr<display::Sprite>& strip() const { return strip_; }
    const std::shared_ptr<ui::Button>& leftArrow() const { return leftArrow_; }
    const std::shared_ptr<ui::Button>& rightArrow() const { return rightArrow_; }
    const std::shared_ptr<display::SwipeGesture>& swipe() const { return swipe_; }

    std::shared_ptr<AppModel> appModel;
    std::shared_ptr<TournamentModel> tournamentModel;
    std::shared_ptr<OnlineModel> onlineModel;
    std::shared_ptr<BaseGameController> gameController;

private:
    void flip(std::int32_t delta);
    void onSwipe(display::SwipeEvent& e);
    void updateArrows();
    void showPageCards(std::int32_t page, double alpha, double duration);
    float pageOffset(std::int32_t page) const;
    std::shared_ptr<ui::Button> makeArrow(bool mirrored);
    std::int32_t tournamentTier() const;
    std::int32_t tournamentPhase() const;

    std::int32_t tiersPerPage_;
    std::string itemEvent_;
    bool itemsEnabled_;
    std::int32_t page_ = 0;
    std::int32_t totalPages_ = 1;

    std::vector<std::shared_ptr<TierInfo>> cards_;
    std::shared_ptr<display::Sprite> strip_;
    std::shared_ptr<ui::Button> leftArrow_, rightArrow_;
    std::shared_ptr<display::SwipeGesture> swipe_;
};
