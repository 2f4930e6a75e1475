// The window for choosing a gift for a player: six kinds as tabs, the gifts of the chosen kind
// as tiles, and Send.
#pragma once

#include <memory>
#include <vector>

#include "components/BaseWindow.h"

class GiftItemRenderer;
class GiftModel;
class ShortPlayer;

class SendGiftWin : public BaseWindow {
public:
    static constexpr double TILE = 17, TILE_GAP = 0.5, TAB_STEP_X = 18, TAB_STEP_Y = 8, TAB_WIDTH = 17;
    static constexpr int COLUMNS = 5, ROWS = 2;

    explicit SendGiftWin(std::shared_ptr<ShortPlayer> player);
    ~SendGiftWin() override;
    void inject(di::Injector& in) override;

    // Shows the gifts of a kind and forgets the choice (Send is disabled until the next one).
    void selectType(std::int32_t type);
    void send();
    const std::shared_ptr<GiftItemRenderer>& chosen() const { return chosen_; }
    const std::vector<std::shared_ptr<GiftItemRenderer>>& tiles() const { return tiles_; }

    std::shared_ptr<GiftModel> giftModel;

protected:
    void draw() override;
    void drawAfterSizing() override;

private:
    void onSelectionChange(di::Event& e);

    std::shared_ptr<ShortPlayer> player_;
    std::vector<std::shared_ptr<BaseButton>> tabs_;
    std::vector<std::shared_ptr<GiftItemRenderer>> tiles_;
    std::shared_ptr<GiftItemRenderer> chosen_;
    std::shared_ptr<BaseButton> sendBut_;
};
