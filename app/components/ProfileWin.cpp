/*
 * Draws a player's profile as rows from top to bottom: badge and coins, the shop and invite
 * buttons on one's own profile, the strip of deeds, and the actions open towards another player.
 * draw() settles whose profile it is and passes that on; actionsFor() turns the situation into a
 * list of text keys, which addActions() makes into buttons. Buttons that lead elsewhere start
 * closing the window first and then raise an event on the dispatcher, at most once per window. The
 * deeds arrows stay inside the window and go through scrollDeeds().
 */
#include "components/ProfileWin.h"

#include <algorithm>

#include "components/Avatar.h"
#include "components/BaseButton.h"
#include "components/DeedGraphicItemRenderer.h"
#include "constants/C_Color.h"
#include "constants/C_Game.h"
#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/UserInterfaceFactory.h"
#include "di/ServiceContainer.h"
#include "display/Quad.h"
#include "display/Sprite.h"
#include "events/AppEvent.h"
#include "events/PurchaseEvent.h"
#include "models/AppModel.h"
#include "models/GiftModel.h"
#include "models/ShortPlayer.h"
#include "tween/Manager.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/List.h"
#include "util/OptionalService.h"
#include "util/StringUtil.h"

namespace {
constexpr double kBadgeWidth = 30, kBadgeHeight = 12;
constexpr double kPanelWidth = 22, kPanelHeight = 9;
constexpr double kSquare = 13;
constexpr double kArrowHeight = 6;
constexpr double kActionWidth = 19;
}  // namespace

// Returns text keys in the order the buttons appear; addActions() uses the same keys to pick event
// and skin, so a new key needs a branch there as well. For a stranger with the lobby shown and
// gifts not yet priced, the result is T_Challenge and T_SendFriendInvite. One's own profile gets
// none.
std::vector<std::string> ProfileWin::actionsFor(const Case& c) {
    std::vector<std::string> out;
    if (c.own) return out;
    // Without the lobby there is no challenge at all. With it, a buddy who is online can be
    // challenged only in the backgammon zone, anyone else in every zone.
    if (c.lobbyShown && (!c.buddyOnline || c.zoneName == C_Game::BACKGAMMON)) out.push_back("T_Challenge");
    if (c.giftsPriced) out.push_back("T_SendGift");
    if (!c.isFriend) out.push_back("T_SendFriendInvite");
    return out;
}

ProfileWin::ProfileWin(std::shared_ptr<ShortPlayer> player, bool isFriend, bool lobbyShown)
    : BaseWindow(std::nullopt, true),
      player_(std::move(player)),
      isFriend_(isFriend),
      lobbyShown_(lobbyShown) {}

void ProfileWin::inject(di::Injector& in) {
    BaseWindow::inject(in);
    in.inject(appModel);
    // Optional: where no gift model is registered the pointer stays null, and addActions() leaves
    // out the gift button.
    injectOptional(in, giftModel);
}

void ProfileWin::draw() {
    // Without a player or an app model the profile counts as someone else's.
    const bool own = player_ && appModel && appModel->isMe(*player_);
    startRow();
    auto badge = std::make_shared<Avatar>(layout->subRect(0, 0, kBadgeWidth, kBadgeHeight), true);
    badge->setName("badge");
    addElement(badge);
    badge->create();
    badge->setUser(player_);
    badge->setTouchable(false);
    addCoinPanel(own);
    endRow();
    if (own) addOwnButtons();
    addSpacer(1, 2);
    addDeedsStrip();
    addSpacer(1, 2);
    addActions(own);
}

void ProfileWin::addCoinPanel(bool own) {
    auto panel = std::make_shared<display::Sprite>();
    panel->setName("coinPanel");
    auto bg = uiFactory->getS9Img("blackButBg");
    bg->setWidth(static_cast<float>(layout->relWidth(kPanelWidth)));
    bg->setHeight(static_cast<float>(layout->relHeight(kPanelHeight)));
    panel->addChild(bg);
    if (auto coin = assets->getImage("coinLarge")) {
        const float h = bg->height() * 0.8f;
        // Width before height: the factor needs the picture's original height. A coin of 100 by 50
        // drawn 40 high becomes 80 wide; with the height set first the factor would be 1 and the
        // width would stay 100. The lower bound of 1 avoids dividing by zero. The plus sign and
        // the icons below follow the same order.
        coin->setWidth(coin->width() * h / std::max(1.0f, coin->height()));
        coin->setHeight(h);
        coin->setX(bg->height() * 0.1f);
        coin->setY(bg->height() * 0.1f);
        panel->addChild(coin);
    }
    auto amount =
        uiFactory->getLabel(StringUtil::shortenMoney(player_ ? player_->money : 0), 4.5, kPanelWidth * 0.6,
                            kPanelHeight, nullptr, "MyriadBoldCond", C_Color::YELLOW);
    amount->setName("coins");
    amount->setX(static_cast<float>(layout->relWidth(kPanelWidth * 0.25)));
    panel->addChild(amount);
    if (own) {
        if (auto plus = assets->getImage("plusBut")) {
            const float h = bg->height() * 0.7f;
            plus->setWidth(plus->width() * h / std::max(1.0f, plus->height()));
            plus->setHeight(h);
            plus->setX(bg->width() - plus->width() - bg->height() * 0.1f);
            plus->setY(bg->height() * 0.15f);
            plus->setName("plus");
            panel->addChild(plus);
        }
        // The listener holds the window weakly. The window owns the button and the button its
        // listener, so a shared pointer here would close a circle and keep the window alive for
        // good.
        std::weak_ptr<display::DisplayObject> weak = weak_from_this();
        auto button = std::make_shared<BaseButton>(panel);
        button->setName("coinPanelBut");
        button->on(
            display::Event::TRIGGERED,
            [weak](di::Event&) {
                auto self = std::static_pointer_cast<ProfileWin>(weak.lock());
                // Close first, then raise, with later taps ignored, as in closeThenRaise(); it is
                // spelled out here because this event is a PurchaseEvent and not an AppEvent.
                if (!self || self->closeStarted()) return;
                self->close();
                PurchaseEvent e(PurchaseEvent::SHOW_PURCHASE_WINDOW);
                if (self->dispatcher) self->dispatcher->dispatchEvent(e);
            },
            this);
        addElement(button);
    } else {
        // Another player's coins are only for display, so the panel is added bare, without a
        // button around it.
        panel->setTouchable(false);
        addElement(panel);
    }
}

void ProfileWin::addOwnButtons() {
    startRow();
    for (auto [key, icon, event] : {std::tuple{"T_Shop", "shopIcon", AppEvent::OPEN_ITEM_SHOP},
                                    std::tuple{"T_Invite", "inviteIcon", AppEvent::SHOW_INVITE_DIALOG}}) {
        // The label under the icon.
        const display::Rectangle labelRect{8, 60, 84, 32};
        auto but = uiFactory->getButton(kSquare, kSquare, locale->getTranslation(key), "blackButBg", nullptr,
                                        &labelRect, "MyriadBold", 0xFFFFFF, false);
        but->setName(key);
        if (auto pic = assets->getImage(icon)) {
            // The icon takes the button's height from 8% to 58%, which leaves the lower part to
            // the label.
            const float h = but->height() * 0.5f;
            pic->setWidth(pic->width() * h / std::max(1.0f, pic->height()));
            pic->setHeight(h);
            pic->setX((but->width() - pic->width()) / 2);
            pic->setY(but->height() * 0.08f);
            pic->setTouchable(false);
            but->addChild(pic);
        }
        // Each listener gets its own copy of the event name, as it runs long after this loop has
        // ended.
        std::string type = event;
        std::weak_ptr<display::DisplayObject> weak = weak_from_this();
        but->on(
            display::Event::TRIGGERED,
            [weak, type](di::Event&) {
                if (auto self = std::static_pointer_cast<ProfileWin>(weak.lock()))
                    self->closeThenRaise(type, false);
            },
            this);
        addElement(but);
    }
    endRow();
}

void ProfileWin::addDeedsStrip() {
    // One badge per deed, in the order of the reply, scrolled sideways by drag and by the arrows.
    deedsList_ = std::make_shared<ui::List>();
    deedsList_->setName("deedsStrip");
    auto row = std::make_shared<ui::HorizontalLayout>();
    row->verticalAlign = ui::VAlign::Middle;
    deedsList_->setLayout(row);
    deedsList_->setTypicalItemSize(
        static_cast<float>(layout->relWidth(DeedGraphicItemRenderer::CELL_WIDTH)),
        static_cast<float>(layout->relHeight(DeedGraphicItemRenderer::CELL_HEIGHT)));
    deedsList_->setSize(static_cast<float>(layout->relWidth(STRIP_WIDTH)),
                        static_cast<float>(layout->relHeight(STRIP_HEIGHT)));
    deedsList_->setVerticalScrollPolicy(ui::ScrollPolicy::Off);
    deedsList_->setScrollBarDisplayMode(ui::ScrollBarDisplayMode::None);
    deedsList_->setItemRendererFactory([] { return std::make_shared<DeedGraphicItemRenderer>(); });
    // A missing player or a missing deeds list gives an empty strip, not an error; the arrows are
    // still drawn.
    deedsList_->setDataProvider(
        ui::ListCollection::of(player_ && player_->deeds ? *player_->deeds : std::vector<Deed>{}));

    startRow();
    std::weak_ptr<display::DisplayObject> weak = weak_from_this();
    // The order of the passes is the order in the row: the left pass adds its arrow and then the
    // list, the right pass adds the second arrow after it. The list must already have its size,
    // because the arrows are centred on its height.
    for (int direction : {-1, 1}) {
        auto arrow = uiFactory->getButton(kArrowHeight, kArrowHeight, std::nullopt, "arrowSmall");
        arrow->setName(direction < 0 ? "deedsLeft" : "deedsRight");
        arrow->on(
            display::Event::TRIGGERED,
            [weak, direction](di::Event&) {
                if (auto self = std::static_pointer_cast<ProfileWin>(weak.lock()))
                    self->scrollDeeds(direction);
            },
            this);
        // The arrows stand level with the middle of the strip.
        arrow->setY((deedsList_->height() - arrow->height()) / 2);
        if (direction > 0) {
            // Mirrored about its left edge: its origin moves to its right edge.
            arrow->setScaleX(-arrow->scaleX());
            addElement(arrow, true, AUTO_STEP_X);
            arrow->setX(arrow->x() + arrow->width());
        } else {
            addElement(arrow);
            addElement(deedsList_);
        }
    }
    endRow();
}

// Moves the strip by one visible width per tap and stops at the ends. With a view of 300 and a
// largest offset of 500, taps to the right from 0 lead to 300, then to 500 instead of 600, and a
// third does nothing. A tap during a running scroll counts from deedsOffset_, the target of that
// scroll, so quick taps add up instead of starting from a point half way.
void ProfileWin::scrollDeeds(int direction) {
    if (!deedsList_) return;
    deedsList_->validate();
    const double width = deedsList_->viewSize().width;
    // Never below zero, because std::clamp needs its upper bound to be no smaller than its lower
    // one.
    const double maxOffset = std::max(0.0f, deedsList_->maxHorizontalScrollPosition());
    // From where a drag left the strip, or from the end of the scroll under way.
    const double from = deedsList_->isScrolling() ? deedsOffset_ : deedsList_->horizontalScrollPosition();
    const double target = std::clamp(from + direction * width, 0.0, maxOffset);
    if (target == from) return;
    deedsOffset_ = target;
    deedsList_->scrollToPosition(static_cast<float>(target), 0, SCROLL_TIME);
}

// The situation is read when the window is drawn; a buddy who comes online afterwards does not
// change the buttons already there.
void ProfileWin::addActions(bool own) {
    Case c;
    c.own = own;
    c.isFriend = isFriend_;
    c.lobbyShown = lobbyShown_;
    // A player who is not a buddy counts as not online, which leaves the challenge open in every
    // zone.
    c.buddyOnline = player_ && player_->buddy && player_->buddy->isOnline;
    c.zoneName = appModel ? appModel->zoneName : "";
    c.giftsPriced = giftModel && giftModel->initialized;
    const auto actions = actionsFor(c);
    // Returns before startRow(), so that no empty row is laid out.
    if (actions.empty()) return;
    startRow();
    std::weak_ptr<display::DisplayObject> weak = weak_from_this();
    for (const std::string& key : actions) {
        // Whatever is neither a challenge nor a gift falls through to the friend invitation.
        const std::string type = key == "T_Challenge"  ? AppEvent::FRIEND_CHALLENGE
                                 : key == "T_SendGift" ? AppEvent::SHOW_GIFT_WIN
                                                       : AppEvent::SEND_FRIEND_INVITATION;
        auto but = uiFactory->getButton(kActionWidth, BUT_HEIGHT, locale->getTranslation(key),
                                        key == "T_SendGift" ? "greenBut" : "blueBut");
        but->setName(key);
        but->on(
            display::Event::TRIGGERED,
            [weak, type](di::Event&) {
                if (auto self = std::static_pointer_cast<ProfileWin>(weak.lock()))
                    self->closeThenRaise(type, true);
            },
            this);
        addElement(but);
    }
    endRow();
}

// Shared by one's own buttons and the actions. The check of closeStarted() makes a second tap
// during the fade-out do nothing, so one window cannot raise two events.
void ProfileWin::closeThenRaise(const std::string& type, bool withPlayer) {
    if (closeStarted()) return;
    close();
    // With a player the event carries a std::shared_ptr<ShortPlayer>, and a receiver has to
    // any_cast to exactly that type. Shop and invite send an empty std::any.
    AppEvent e(type, withPlayer ? std::any(player_) : std::any());
    if (dispatcher) dispatcher->dispatchEvent(e);
}

void ProfileWin::drawAfterSizing() {
    drawBannerHeader(locale->getTranslation("T_Profile"));
    drawCloseBut();
}
