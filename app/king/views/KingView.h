// The King card table's screen. It builds what needs no game at once (background, table picture,
// turn timer, menu, tier badge, gift button) and the game's elements (contract selector, card
// zones, seats, chat panel) when the model has read the server's first snapshot; from then on the
// elements follow the model by themselves. A later first snapshot rebuilds the game's elements.
// The turn timer stays over everything else, the chat panel included: the seconds left and the
// notice of a move made for the player are what a player must not miss.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "display/Geom.h"
#include "views/BaseView.h"

class KingModel;
class PurchaseController;
class IngameMenu;
class ChatPanel;
class TimeoutCounter;
class CardZoneComp;
class KingPlayerAvatar;
namespace display {
class Image;
class Sprite;
}  // namespace display

class KingView : public BaseView {
public:
    using Rect = display::Rectangle;

    static constexpr double TABLE_AREA_HEIGHT = 78;  // percent of the table picture
    static constexpr double AV_WID = 10, AV_HEI = 18;
    static constexpr std::array<display::Point, 4> DIR_VECTORS = {
        display::Point{0, -1}, display::Point{-1, 0}, display::Point{0, 1}, display::Point{1, 0}};
    static constexpr std::array<double, 4> ROTATIONS = {0, 1.5 * 3.14159265358979323846,
                                                        3.14159265358979323846, 0.5 * 3.14159265358979323846};
    static constexpr Rect OWN_HAND_RECT{15, 80, 70, 20};
    static constexpr Rect CARD_RECT{0, 0, 22, 32};
    static constexpr double CHAT_FADE = 0.5;
    static constexpr double TIER_RIGHT = 1, TIER_BOTTOM = 1.5;
    // Gaps below the tier badge: to the gift button, and to the top of the own hand's area
    // (over which the middle cards of the fan rise a little).
    static constexpr double TIER_OVER_GIFT = 1, TIER_OVER_HAND = 3;
    static constexpr const char* DEFAULT_TABLE_ITEM = "1";

    // The layout tables, in percent, computed again each time a table is created: the table area
    // in stage units, each screen seat's rectangle in percent of the table area (x, y its centre),
    // and where each screen seat's hand lies.
    static Rect tableRect;
    static std::array<Rect, 4> AV_RECTS;
    static std::array<Rect, 4> HAND_RECTS;

    KingView();

    void inject(di::Injector& in) override;
    void create() override;
    void addEvents() override;
    void destroy() override;

    std::shared_ptr<KingModel> kingModel;
    std::shared_ptr<PurchaseController> purchaseController;

    const std::shared_ptr<display::Image>& tablePicture() const { return table_; }
    const std::shared_ptr<ChatPanel>& chatPanel() const { return chat_; }
    const std::shared_ptr<IngameMenu>& ingameMenu() const { return menu_; }
    const std::shared_ptr<display::Sprite>& gameLayer() const { return game_; }
    // The game's zones and seats as built, by the server's seat order.
    const std::vector<std::shared_ptr<CardZoneComp>>& zones() const { return zones_; }
    const std::vector<std::shared_ptr<KingPlayerAvatar>>& avatars() const { return avatars_; }

    // The seat's centre in stage units (screen seat s).
    display::Point seatCentre(int screenSeat) const;

private:
    void onModelInit();
    void buildGame();
    void clearGame();
    void onChatReq();
    void onPurchasesUpdated();
    std::string tableTexture() const;
    template <class Zone>
    std::shared_ptr<Zone> addZone(display::Sprite& layer, const std::string& name, const Rect& place,
                                  bool isMine);

    std::shared_ptr<display::Image> table_;
    std::shared_ptr<IngameMenu> menu_;
    std::shared_ptr<TimeoutCounter> timer_;
    std::shared_ptr<display::Sprite> game_;
    std::shared_ptr<ChatPanel> chat_;
    std::vector<std::shared_ptr<CardZoneComp>> zones_;
    std::vector<std::shared_ptr<KingPlayerAvatar>> avatars_;
};
