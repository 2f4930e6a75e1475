// The lobby's friends bar: an invite tile and a row of friend tiles that pages and drags
// sideways. The friends mediator builds it and keeps it filled while it is shown.
#pragma once

#include <memory>
#include <vector>

#include "components/BaseComponent.h"

class ShortPlayer;
namespace ui {
class List;
class ListCollection;
}  // namespace ui

class FriendsMenu : public BaseComponent {
public:
    static constexpr int NUM_ITEMS = 6;
    static constexpr double PAD = 0.75;
    static constexpr double SLIDE_IN = 0.8, PAGE_TIME = 0.3, OVERSHOOT = 0.2;
    static constexpr const char* VIEW_PACKAGE = "components";

    explicit FriendsMenu(std::optional<display::Rectangle> layoutRect);
    // Built by the friends mediator when the bar is added under the root (its view-added hook).
    void create() override;

    void setFriends(const std::vector<std::shared_ptr<ShortPlayer>>& list);
    // Every tile of the current list draws its record again.
    void updateFriends();
    void nextPage();
    void previousPage();

    std::shared_ptr<display::Sprite> menuContainer;
    const std::shared_ptr<ui::List>& list() const { return list_; }

    // Percent of the bar picture.
    display::Rectangle BG_RECT{30.5, 79.8, 38.9, 16};
    double ITEM_REL_WIDTH = 0;

private:
    bool built_ = false;
    std::shared_ptr<ui::List> list_;
    std::shared_ptr<ui::ListCollection> data_;
    float step_ = 0;
};
