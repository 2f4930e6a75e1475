// The scratch card: nine covered cards in a 3 x 3 grid beside the pay table. The winnings are
// credited once every winning card the server named is open; "Lobby" and "Replay" come once all
// nine are open. A replay draws nine new cards and keeps the first game's pay table.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "views/BaseView.h"

class ScratchCard;

class ScratchGameView : public BaseView {
public:
    static constexpr display::Rectangle BIG_RECT{28, 25, 70, 65};

    explicit ScratchGameView(std::optional<display::Rectangle> layoutRect = std::nullopt);

    void create() override;
    void resetGame() override;

    const std::vector<std::shared_ptr<ScratchCard>>& cards() const { return cards_; }
    const std::shared_ptr<BaseButton>& openAllButton() const { return openAllBut_; }
    int cardsOpened() const { return cardsOpened_; }
    int winningCardsOpened() const { return winningOpened_; }
    void openAll();

private:
    void drawCards();
    void drawTitle();
    void drawPayTable();
    void drawOpenAllButton();
    void onCardOpen(ScratchCard& card);
    void win();

    std::vector<std::shared_ptr<ScratchCard>> cards_;
    std::shared_ptr<BaseButton> openAllBut_;
    int cardsOpened_ = 0, winningOpened_ = 0;
    bool playing_ = false;
    bool built_ = false;
};
