/*
 * Puts up the table screen in two stages. create lays out the fixed parts and fills the static
 * layout tables; each MODEL_INIT event then runs clearGame and buildGame, which put the selector,
 * zones and seats on one layer and bind them to the model's objects. buildGame reads those tables,
 * so create has to come first. Drawing order is the order in which children are added, which is
 * why the timer is added again once other elements have gone on top. The timer and the chat panel
 * sit outside the game layer and so outlive a rebuild.
 */
#include "king/views/KingView.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>

#include "components/ChatPanel.h"
#include "components/IngameMenu.h"
#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/PurchaseController.h"
#include "di/ServiceContainer.h"
#include "display/Image.h"
#include "display/Sprite.h"
#include "events/AppEvent.h"
#include "king/components/ContractSelector.h"
#include "king/components/DeckZoneComp.h"
#include "king/components/HandZoneComp.h"
#include "king/components/KingPlayerAvatar.h"
#include "king/components/PlayZoneComp.h"
#include "king/components/TimeoutCounter.h"
#include "king/components/TrickZoneComp.h"
#include "king/events/KingEvent.h"
#include "king/models/KingModel.h"
#include "runtime/Errors.h"

KingView::Rect KingView::tableRect{};
std::array<KingView::Rect, 4> KingView::AV_RECTS{};
std::array<KingView::Rect, 4> KingView::HAND_RECTS{};

KingView::KingView() = default;

void KingView::inject(di::Injector& in) {
    BaseView::inject(in);
    in.inject(kingModel);
    in.inject(purchaseController, "purchaseController");
}

// Without a purchase controller the name falls back to "table_1", so create can still draw a
// table.
std::string KingView::tableTexture() const {
    // The shop's chosen table design.
    if (!purchaseController) return std::string("table_") + DEFAULT_TABLE_ITEM;
    return "table_" +
           std::to_string(purchaseController->getSelectedItemOfType(PurchaseController::KING_TABLE));
}

void KingView::create() {
    setName("kingView");
    setBackground("inGameBg");

    table_ = assets->getImage(tableTexture());
    table_->setName("tablePicture");
    table_->setTouchable(false);
    // Drawn for 16:9: on other shapes it covers the screen rather than stretch the felt.
    coverScreen(*table_);
    addChild(table_);

    // The table area is laid out on the screen the picture covers, so that nothing of it lies
    // on a part of the picture that overflows the screen.
    tableRect = layout->subRect(0, 0, 100, TABLE_AREA_HEIGHT, &layout->visVP);
    // Seats are set out from the centre against their direction vector, y growing downwards. Seat
    // 0 (0, -1) gets 50, 91 at the bottom; seat 1 gets 95, 46 on the right; seat 2 gets 50, 9 at
    // the top; seat 3 gets 5, 46 on the left.
    for (std::size_t s = 0; s < 4; ++s) {
        const auto& d = DIR_VECTORS[s];
        double y = 50 - d.y * 41;
        // The side seats have d.y 0, so y is exactly 50 and the equality test is reliable; they
        // move up to 46.
        if (y == 50) y = 46;
        AV_RECTS[s] = Rect{static_cast<float>(50 - d.x * 45), static_cast<float>(y), AV_WID, AV_HEI};
        HAND_RECTS[s] = s == 0 ? OWN_HAND_RECT : AV_RECTS[s];
    }

    timer_ = std::make_shared<TimeoutCounter>(tableRect);
    timer_->setName("turnTimer");
    addChild(timer_);
    timer_->create();
    // Bound once, to the model itself and not to its cards or seats, so a new snapshot needs no
    // second binding.
    if (kingModel) timer_->bindTo(kingModel);

    menu_ = std::make_shared<IngameMenu>();
    menu_->setName("ingameMenu");
    addChild(menu_);
    menu_->create();
    addMap(menu_, IngameMenu::CHAT_REQ, this, &KingView::onChatReq);

    auto tier = drawGameTier();
    tier->setName("tierBadge");
    addChild(tier);
    layout->horizontalAlignRight(*tier, nullptr, TIER_RIGHT);
    layout->verticalAlignBottom(*tier, nullptr, TIER_BOTTOM);

    // The gift button shares the bottom-right corner and a full hand reaches into it: the badge
    // stands above both, whether or not the button shows yet, so the prize never hides.
    auto gift = drawGiftButton();
    double badgeBottom = layout->relY(OWN_HAND_RECT.y - TIER_OVER_HAND);
    // The smaller y is the higher place, so min keeps the badge clear of both the hand's top (80 -
    // 3 = 77 percent) and the gift button.
    if (gift) badgeBottom = std::min(badgeBottom, gift->y() - layout->relHeight(TIER_OVER_GIFT));
    // The limit is for the badge's bottom edge while setY places its top, hence the height taken
    // off.
    tier->setY(static_cast<float>(badgeBottom - tier->height()));

    if (purchaseController)
        addMap(purchaseController, AppEvent::MODEL_UPDATED, this, &KingView::onPurchasesUpdated);
    // Added a second time to come after the menu, badge and gift button.
    addChild(timer_);
}

void KingView::addEvents() {
    if (dispatcher) addMap(dispatcher, KingEvent::MODEL_INIT, this, &KingView::onModelInit);
}

// Only the texture is swapped, so the image keeps its place beneath the other children. A purchase
// update before create finds no image and does nothing.
void KingView::onPurchasesUpdated() {
    if (table_) table_->setTexture(assets->getTexture(tableTexture()));
}

void KingView::onChatReq() {
    // Before the first snapshot there is no panel to show.
    if (chat_) setEnabled(chat_, true, 0.5, CHAT_FADE);
}

// Reads the tables that create fills, so it is of use only after that. The mask wraps the seat
// into 0 to 3: 5 is read as seat 1.
display::Point KingView::seatCentre(int screenSeat) const {
    const Rect& r = AV_RECTS[static_cast<std::size_t>(screenSeat & 3)];
    return {static_cast<float>(layout->relX(r.x, &tableRect)),
            static_cast<float>(layout->relY(r.y, &tableRect))};
}

void KingView::onModelInit() {
    if (!kingModel) return;
    clearGame();
    buildGame();
}

// Safe to call with no game built: the layer is both the content to remove and the sign that there
// is some. Zones and seats are destroyed before their lists let go of them.
void KingView::clearGame() {
    // The earlier elements are bound to objects the new snapshot replaced: they go, whole.
    if (!game_) return;
    for (auto& z : zones_) z->destroy();
    for (auto& a : avatars_) a->destroy();
    zones_.clear();
    avatars_.clear();
    // No member holds the selector, so it is found by the name buildGame gave it; the two names
    // must stay equal, and the search must come before the layer is dropped.
    if (auto selector = game_->getChildByName("contractSelector"))
        if (auto c = std::dynamic_pointer_cast<BaseComponent>(selector)) c->destroy();
    game_->removeFromParent(true);
    game_.reset();
}

template <class Zone>
std::shared_ptr<Zone> KingView::addZone(display::Sprite& layer, const std::string& name, const Rect& place,
                                        bool isMine) {
    std::shared_ptr<Zone> zone;
    // Decided at compile time: a zone type that can be built from a rectangle and a flag is told
    // whether it is the player's own; for the others isMine is ignored.
    if constexpr (std::is_constructible_v<Zone, Rect, bool>)
        zone = std::make_shared<Zone>(Rect{0, 0, place.width, place.height}, isMine);
    else
        zone = std::make_shared<Zone>(Rect{0, 0, place.width, place.height});
    zone->setName(name);
    // The zone's own rectangle starts at 0, 0 and the offset is given here alone; putting it in
    // both would shift the zone twice.
    zone->setPosition(place.x, place.y);
    layer.addChild(zone);
    // create runs once the zone is on the layer, and the caller binds the model only after this
    // returns.
    zone->create();
    zones_.push_back(zone);
    return zone;
}

// Needs a model, which onModelInit has checked. The order of the blocks is the stacking order:
// selector lowest, then deck, each seat's tricks and hand, the current trick, and the seats on
// top.
void KingView::buildGame() {
    game_ = std::make_shared<display::Sprite>();
    game_->setName("gameLayer");
    // Under the chat panel, which covers the whole game.
    if (chat_)
        addChildAt(game_, getChildIndex(chat_.get()));
    else
        addChild(game_);
    auto& layer = *game_;

    auto selector = std::make_shared<ContractSelector>(layout->visVP);
    selector->setName("contractSelector");
    layer.addChild(selector);
    selector->create();
    selector->bindTo(kingModel);

    auto deck = addZone<DeckZoneComp>(layer, "deckZone", layout->subRect(40, 40, 20, 20, &tableRect), false);
    deck->bindTo(kingModel->deck);

    const auto seatCount = static_cast<std::int32_t>(kingModel->players.size());
    auto seatRect = [&](int s) {
        // A seat-sized box (percent of the screen) with its top-left corner 5 %, 9 % of the table
        // area before the seat's centre.
        const Rect& av = AV_RECTS[static_cast<std::size_t>(s)];
        return Rect{static_cast<float>(layout->relX(av.x - AV_WID / 2, &tableRect)),
                    static_cast<float>(layout->relY(av.y - AV_HEI / 2, &tableRect)),
                    static_cast<float>(layout->relWidth(AV_WID)),
                    static_cast<float>(layout->relHeight(AV_HEI))};
    };
    for (std::int32_t i = 0; i < seatCount; ++i) {
        const auto& seat = kingModel->players[static_cast<std::size_t>(i)];
        if (!seat) continue;
        // From server seat to screen seat. Names and layout tables go by the screen seat, so
        // "handZone_0" is the hand at the local player's place whatever the server's numbering.
        const int s = kingModel->getPlayerModifiedIndex(i) & 3;
        auto tricks = addZone<TrickZoneComp>(layer, "trickZone_" + std::to_string(s), seatRect(s), false);
        tricks->bindTo(seat->trick, seat);
        const bool mine = s == 0;
        // The own hand has a wide strip of the screen; another seat's hand shares the box of its
        // won tricks and, added later, lies over them.
        const Rect handPlace = mine ? layout->subRectFromRect(HAND_RECTS[0]) : seatRect(s);
        auto hand = addZone<HandZoneComp>(layer, "handZone_" + std::to_string(s), handPlace, mine);
        hand->bindTo(seat->hand, seat);
        if (mine) {
            // The selector keeps this callback, and a strong pointer in it would hold the hand
            // alive. Once the hand is gone the answer is false, so nothing waits for it.
            std::weak_ptr<HandZoneComp> weakHand = hand;
            selector->waitForDeal([weakHand] {
                auto h = weakHand.lock();
                return h && h->settling();
            });
        }
    }

    auto play = addZone<PlayZoneComp>(layer, "playZone", layout->subRect(30, 20, 40, 60, &tableRect), false);
    play->bindTo(kingModel->play);

    const Rect avatarRect{0, 0, static_cast<float>(layout->relWidth(AV_WID)),
                          static_cast<float>(layout->relHeight(AV_HEI))};
    // A second loop rather than part of the first, so that every seat is drawn above all the card
    // zones.
    for (std::int32_t i = 0; i < seatCount; ++i) {
        const auto& seat = kingModel->players[static_cast<std::size_t>(i)];
        if (!seat) continue;
        const int s = kingModel->getPlayerModifiedIndex(i) & 3;
        auto avatar =
            std::make_shared<KingPlayerAvatar>(avatarRect, DIR_VECTORS[static_cast<std::size_t>(s)],
                                               static_cast<float>(ROTATIONS[static_cast<std::size_t>(s)]));
        avatar->setName("seat_" + std::to_string(s));
        // Set before bindTo, so the direction is already on the seat when the avatar is given it.
        seat->vector = DIR_VECTORS[static_cast<std::size_t>(s)];
        avatar->setPivot(static_cast<float>(layout->relWidth(AV_WID, &tableRect) / 2),
                         static_cast<float>(layout->relHeight(AV_HEI, &tableRect) / 2));
        const auto centre = seatCentre(s);
        avatar->setPosition(centre.x, centre.y);
        layer.addChild(avatar);
        avatar->create();
        avatar->bindTo(seat);
        avatars_.push_back(avatar);
    }

    // Made with the first game only and kept through rebuilds. It starts switched off, without a
    // fade, until onChatReq turns it on.
    if (!chat_) {
        chat_ = std::make_shared<ChatPanel>();
        chat_->setName("chatPanel");
        addChild(chat_);
        chat_->create();
        setEnabled(chat_, false, 0, 0);
    }
    // A new game layer or chat panel may just have been added above the timer, so it is put last
    // again.
    addChild(timer_);
}

// Lets go of the view's own references only; unlike clearGame, it does not itself call destroy on
// each element.
void KingView::destroy() {
    zones_.clear();
    avatars_.clear();
    BaseView::destroy();
}
