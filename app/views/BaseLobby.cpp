/*
 * Builds the lobby screen and keeps it in step with the local player. create() must come first,
 * since addEvents() and the handlers use the parts it makes without checking them. addEvents()
 * shows the current player and subscribes to updates; from then on setUser() switches between a
 * waiting state without a player and the live state, while the tick refreshes the countdown texts.
 * Most buttons only raise an app event for others to handle; choosing a room is handled here, by
 * sliding the tier menu in and the main menu out. tierMenuShown_ records which of the two is up.
 */
#include "views/BaseLobby.h"

#include <cmath>
#include <random>
#include <utility>

#include "components/Avatar.h"
#include "components/BaseButton.h"
#include "components/FriendsMenu.h"
#include "components/Hud.h"
#include "components/ImageLoader.h"
#include "components/MoneyPanel.h"
#include "components/TierMenu.h"
#include "constants/C_Local.h"
#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocalDataController.h"
#include "controllers/LocaleController.h"
#include "controllers/ParticlesController.h"
#include "controllers/UserInterfaceFactory.h"
#include "di/ServiceContainer.h"
#include "display/Filter.h"
#include "events/AppEvent.h"
#include "events/ParticleEvent.h"
#include "events/PurchaseEvent.h"
#include "events/TimeEvent.h"
#include "models/AppModel.h"
#include "models/ShortPlayer.h"
#include "runtime/Errors.h"
#include "tween/Manager.h"
#include "ui/Events.h"
#include "ui/Label.h"
#include "util/TimeUtil.h"

namespace {

using Rect = display::Rectangle;

constexpr double kLogoHeight = 20.1, kLogoTop = 21.4, kLogoDropFrom = -20;
constexpr double kButtonWidth = 20, kButtonHeight = 10;
// The main menu under the logo: choose-room on top, quick play under it, gift and tournament to
// either side, all in percent of the screen.
constexpr double kMenuTop = 47, kMenuRowGap = 2, kMenuSideGap = 2;
constexpr double kPlayIconHeight = 40, kPlayIconX = 76, kPlayIconY = 33;
constexpr double kMiniSize = 8.5, kMiniLeft = 2, kMiniTop = 20, kMiniGap = 2;
constexpr double kMiniLabelText = 2.2, kMiniLabelWidth = 14, kMiniLabelHeight = 4, kMiniLabelGap = 1;
constexpr Rect kTierMenuRect{10, 19, 80, 57};
constexpr int kTiersPerPage = 3;
// The back button is parked at 185, well past the 100 that marks the bottom of the screen, and
// slides up to 85 when the tier menu opens.
constexpr double kBackWidth = 24, kBackHeight = 12, kBackParked = 185, kBackShown = 85;
constexpr double kLogoutWidth = 14, kLogoutHeight = 8, kLogoutRight = 1.5, kLogoutBottom = 2;
constexpr double kWaitText = 4, kWaitWidth = 40, kWaitHeight = 6, kWaitTop = 4;
constexpr double kDisabledAlpha = 0.5;
// Where an experience flight lands on the player's picture, in shares of the picture.
constexpr float kXpTargetX = 0.85f, kXpTargetY = 0.15f;

// Longer translations shrink to their label's width rather than run under the button's picture.
void fitLabel(const std::shared_ptr<BaseButton>& button) {
    // Buttons without a label are passed over, so callers need not check.
    if (button && button->labelTF()) BaseComponent::fitText(*button->labelTF());
}

}  // namespace

BaseLobby::BaseLobby() = default;
BaseLobby::~BaseLobby() = default;

void BaseLobby::inject(di::Injector& in) {
    BaseView::inject(in);
    // create() reads the shop flag through this controller, so injection has to be done before the
    // lobby is built.
    in.inject(localDataController);
}

// Gives a number from 0 up to but not including 1. A source set in random_ takes precedence, which
// makes the shine's pauses predictable; otherwise one engine, seeded on first use, serves all
// lobbies.
double BaseLobby::random() {
    if (random_) return random_();
    static std::mt19937 engine{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
}

// Sends an app event that carries only its type. The event lives on the stack, so it is gone once
// the dispatch returns.
void BaseLobby::raise(const std::string& type) {
    AppEvent ev(type);
    dispatcher->dispatchEvent(ev);
}

std::shared_ptr<BaseButton> BaseLobby::menuButton(const std::string& labelKey, const std::string& skin,
                                                  const std::string& icon, double iconHeight) {
    // The label keeps clear of the play picture on the right.
    static constexpr Rect kPlayLabelRect{6, 17, 68, 66};
    // The label's rectangle is static, so its address stays valid after this function returns.
    auto button = uiFactory->getButton(kButtonWidth, kButtonHeight, locale->getTranslation(labelKey), skin,
                                       nullptr, &kPlayLabelRect);
    if (!icon.empty()) {
        const Rect butRect{0, 0, button->width(), button->height()};
        auto image = assets->getImage(icon);
        // The picture is measured against the button, not the screen: 40 means 40 percent of the
        // button's height.
        layout->propHeightScale(*image, &butRect, iconHeight);
        // An untouchable picture lets a tap on it count as a tap on the button.
        image->setTouchable(false);
        // buildMainMenu() finds the picture again by this name to place it; renaming it would make
        // that lookup fail.
        image->setName(icon);
        button->addChild(image);
    }
    return button;
}

void BaseLobby::create() {
    setName("lobby");
    setBackground("lobbyBg");

    _hud = std::make_shared<Hud>(layout->visVP);
    addChild(_hud);
    _hud->create();

    // The logo, the main buttons and the mini games share this container, so one tween can slide
    // and fade them together. Whatever must stay or move separately, such as the back button, is
    // added to the lobby itself.
    _menuContainer = std::make_shared<display::Sprite>();
    _menuContainer->setName("menuContainer");
    addChild(_menuContainer);

    // Each locale has its own logo picture: a locale called "tr" would use "logo_tr".
    _logo = assets->getImage("logo_" + locale->currentLocale());
    _logo->setName("logo");
    layout->propHeightScale(*_logo, nullptr, kLogoHeight);
    layout->horizontalAlignCenter(*_logo);
    layout->verticalAlignTop(*_logo, nullptr, kLogoTop);
    _logo->setTouchable(false);
    _menuContainer->addChild(_logo);
    _shineEffect = std::make_shared<display::ShineFilter>();
    _shineEffect->intensity = 1.5f;
    _shineEffect->angleCorrection = 3.5f;
    _shineEffect->red = 1.0f;
    _shineEffect->green = 1.0f;
    _shineEffect->blue = 0.7f;
    _logo->setFilter(_shineEffect);
    // The logo is aligned before this tween because its present y is where the drop ends; the
    // tween supplies only the start, above the screen. The shine waits for the landing, and the
    // check covers a lobby destroyed meanwhile.
    addTween(tween::from(_logo, LOGO_DROP, {{"y", layout->relY(kLogoDropFrom)}},
                         {.delay = LOGO_DROP_DELAY, .ease = tween::ease::backOut, .onComplete = [this] {
                              if (!destroyed()) startShine();
                          }}));

    buildMainMenu();
    buildMiniGames();

    // The friends bar: the friends mediator builds and fills it once it is on the stage.
    auto friendsMenu = std::make_shared<FriendsMenu>(layout->visVP);
    addChild(friendsMenu);
    // This is the part that gets enabled, disabled and hidden later. The inner container is
    // preferred when there is one; otherwise the whole friends menu is used.
    _friendsMenu = friendsMenu->menuContainer ? friendsMenu->menuContainer : friendsMenu;

    const Rect menuRect = layout->subRectFromRect(kTierMenuRect);
    _tierMenu = std::make_shared<TierMenu>(menuRect, kTiersPerPage, AppEvent::START_GAME_REQ, true);
    addChild(_tierMenu);
    _tierMenu->create();
    // The tier menu starts transparent, invisible and one screen height down, the same state
    // backToMainMenu() returns it to, so the first opening looks like later ones.
    _tierMenu->setAlpha(0);
    _tierMenu->setVisible(false);
    _tierMenu->setY(static_cast<float>(layout->relHeight(100)));

    // The arrow of the back button's picture is on its left; the label stands beside it.
    static constexpr Rect kBackLabelRect{20, 20, 74, 60};
    _backBut = uiFactory->getButton(kBackWidth, kBackHeight, locale->getTranslation("T_BackToMenu"),
                                    "backToMenuButBg", nullptr, &kBackLabelRect);
    _backBut->setName("backButton");
    fitLabel(_backBut);
    layout->horizontalAlignCenter(*_backBut);
    // Only y is parked; the horizontal centring done above holds for both positions, as the slides
    // change y and alpha alone.
    _backBut->setY(static_cast<float>(layout->relY(kBackParked)));
    _backBut->setAlpha(0);
    _backBut->setVisible(false);
    _backBut->on(ui::Event::TRIGGERED, [this](di::Event&) { onBack(); });
    addChild(_backBut);

    _logoutButton =
        uiFactory->getButton(kLogoutWidth, kLogoutHeight, locale->getTranslation("T_LogOut"), "blueBut");
    _logoutButton->setName("logoutButton");
    layout->horizontalAlignRight(*_logoutButton, nullptr, kLogoutRight);
    layout->verticalAlignBottom(*_logoutButton, nullptr, kLogoutBottom);
    _logoutButton->on(ui::Event::TRIGGERED, [this](di::Event&) { raise(AppEvent::FB_LOGOUT_REQ); });
    addChild(_logoutButton);

    _waitTF = uiFactory->getLabel(locale->getTranslation("T_LoginWait"), kWaitText, kWaitWidth, kWaitHeight,
                                  nullptr, "MyriadBold");
    _waitTF->setName("waitLabel");
    layout->horizontalAlignCenter(*_waitTF);
    layout->verticalAlignTop(*_waitTF, nullptr, kWaitTop);
    addChild(_waitTF);

    // The item shop opens by itself once per device.
    if (!localDataController->getValue(C_Local::SHOP_SHOWN)) {
        // The flag is stored before the event goes out, so it is already set whatever opening the
        // shop leads to. Only its presence is tested, not its value.
        localDataController->saveValue(C_Local::SHOP_SHOWN, "1");
        raise(AppEvent::OPEN_ITEM_SHOP);
    }
    // The flag is read and not cleared here, so a lobby created while it is still set shows the
    // window again.
    if (appModel->campaignUpdated) {
        PurchaseEvent ev(PurchaseEvent::SHOW_PURCHASE_WINDOW);
        dispatcher->dispatchEvent(ev);
    }
}

// Places the four main buttons. The order matters: the play button is positioned first, quick play
// is measured from it, and the side buttons are measured from both.
void BaseLobby::buildMainMenu() {
    _playButton = menuButton("T_SelectRoom", "greenBut", "playIcon", kPlayIconHeight);
    _quickPlayButton = menuButton("T_QuickPlay", "greenBut", "playIcon", kPlayIconHeight);
    _playButton->setName("playButton");
    _quickPlayButton->setName("quickPlayBut");
    for (const auto& b : {_playButton, _quickPlayButton}) {
        const Rect butRect{0, 0, b->width(), b->height()};
        // The picture was added by menuButton(); its place is given in percent of the button, to
        // the right of the label.
        auto icon = b->getChildByName("playIcon");
        layout->setPosition(*icon, kPlayIconX, kPlayIconY, &butRect);
        layout->horizontalAlignCenter(*b);
    }
    layout->verticalAlignTop(*_playButton, nullptr, kMenuTop);
    _quickPlayButton->setY(_playButton->y() + _playButton->height() +
                           static_cast<float>(layout->relHeight(kMenuRowGap)));
    // The middle of the two stacked buttons, gap included. On a screen 1000 high, play starts at
    // 470 and is 100 high, quick play starts at 590 and ends at 690, so the middle is 580 and a
    // side button 100 high starts at 530.
    const float pairMiddle = (_playButton->y() + _quickPlayButton->y() + _quickPlayButton->height()) / 2;
    const auto sideGap = static_cast<float>(layout->relWidth(kMenuSideGap));

    // Tournament and gift carry their picture on the left, so their labels keep to the right.
    static constexpr Rect kSideLabelRect{27, 22, 69, 56};
    _tournamentBut = uiFactory->getButton(kButtonWidth, kButtonHeight, locale->getTranslation("T_Tournament"),
                                          "redBut", nullptr, &kSideLabelRect);
    _tournamentBut->setName("tournamentButton");
    {
        const Rect butRect{0, 0, _tournamentBut->width(), _tournamentBut->height()};
        auto icon = assets->getImage("tournamentIcon");
        layout->propHeightScale(*icon, &butRect, 80);
        layout->setPosition(*icon, 6, 10, &butRect);
        icon->setTouchable(false);
        _tournamentBut->addChild(icon);
    }
    _tournamentBut->setPosition(_playButton->x() + _playButton->width() + sideGap,
                                pairMiddle - _tournamentBut->height() / 2);

    // The caption is left empty because setCountdowns() writes it: either the time left or the
    // invitation to collect.
    _giftButton =
        uiFactory->getButton(kButtonWidth, kButtonHeight, std::string(), "redBut", nullptr, &kSideLabelRect);
    _giftButton->setName("lobbyGiftButton");
    {
        const Rect butRect{0, 0, _giftButton->width(), _giftButton->height()};
        auto icon = assets->getImage("giftIcon");
        layout->propHeightScale(*icon, &butRect, 60);
        layout->setPosition(*icon, 8, 20, &butRect);
        icon->setTouchable(false);
        _giftButton->addChild(icon);
    }
    // Mirrors the tournament button on the left side; the button's own width is subtracted as
    // well, because x is its left edge.
    _giftButton->setPosition(_playButton->x() - sideGap - _giftButton->width(),
                             pairMiddle - _giftButton->height() / 2);

    // This is the one main button that acts inside the lobby; the other three ask the rest of the
    // app through events.
    _playButton->on(ui::Event::TRIGGERED, [this](di::Event&) { chooseRoom(); });
    _quickPlayButton->on(ui::Event::TRIGGERED, [this](di::Event&) { raise(AppEvent::QUICK_PLAY_REQ); });
    _tournamentBut->on(ui::Event::TRIGGERED, [this](di::Event&) { raise(AppEvent::LOAD_TOURNAMENT); });
    _giftButton->on(ui::Event::TRIGGERED, [this](di::Event&) { raise(AppEvent::GIFT_REQ); });
    for (const auto& b : {_giftButton, _playButton, _quickPlayButton, _tournamentBut}) {
        fitLabel(b);
        _menuContainer->addChild(b);
    }
}

// Stacks the mini game buttons down the left edge, each with a label beside it. The arrays run in
// parallel, and index i stands for mini game type i + 1, so their order must agree with
// miniGameLabel() and miniGameButton().
void BaseLobby::buildMiniGames() {
    static constexpr std::array<const char*, 3> kSkins = {"scratchGameBut", "slotGameBut", "wheelGameBut"};
    static constexpr std::array<const char*, 3> kEvents = {AppEvent::SCRATCH_GAME_REQ,
                                                           AppEvent::SLOT_GAME_REQ, AppEvent::WHEEL_GAME_REQ};
    // Pointers to the three label fields let the loop fill them by index.
    std::array<std::shared_ptr<ui::Label>*, 3> labels = {&_scratchGameTF, &_slotGameTF, &_wheelGameTF};
    float top = static_cast<float>(layout->relY(kMiniTop));
    for (std::size_t i = 0; i < kSkins.size(); ++i) {
        // The button gets no text of its own; its countdown is shown in the separate label to its
        // right.
        auto button = uiFactory->getButton(kMiniSize, kMiniSize, std::nullopt, kSkins[i]);
        layout->horizontalAlignLeft(*button, nullptr, kMiniLeft);
        button->setY(top);
        const std::string type = kEvents[i];
        // The event type is captured by value, since the loop's variable is gone by the time the
        // button is tapped.
        button->on(ui::Event::TRIGGERED, [this, type](di::Event&) { raise(type); });
        _menuContainer->addChild(button);
        _miniGameButtons[i] = button;

        auto label = uiFactory->getLabel("", kMiniLabelText, kMiniLabelWidth, kMiniLabelHeight, nullptr,
                                         "MyriadBold", 0xFFFFFF, "left");
        label->setName(std::string(kSkins[i]) + "Label");
        label->setX(button->x() + button->width() + static_cast<float>(layout->relWidth(kMiniLabelGap)));
        // Centres the label on the button: a button at y 200 and 85 high with a label 40 high puts
        // the label at 222.5.
        label->setY(button->y() + (button->height() - label->height()) / 2);
        _menuContainer->addChild(label);
        *labels[i] = label;

        // The next button starts below the real height of this one. With a height of 85 and a gap
        // of 20, the tops are 200, 305 and 410.
        top = button->y() + button->height() + static_cast<float>(layout->relHeight(kMiniGap));
    }
}

// Types run from 1 to 3; other numbers give null, so a caller passing an unchecked type has to
// test the result.
std::shared_ptr<ui::Label> BaseLobby::miniGameLabel(int miniGameType) const {
    switch (miniGameType) {
        case 1:
            return _scratchGameTF;
        case 2:
            return _slotGameTF;
        case 3:
            return _wheelGameTF;
        default:
            return nullptr;
    }
}

const std::shared_ptr<BaseButton>& BaseLobby::miniGameButton(int miniGameType) const {
    // The function returns a reference, so the empty answer needs an object that outlives the
    // call.
    static const std::shared_ptr<BaseButton> none;
    // The range is tested before the subtraction is cast to an unsigned index; type 0 would
    // otherwise become a huge one.
    if (miniGameType < 1 || miniGameType > 3) return none;
    return _miniGameButtons[static_cast<std::size_t>(miniGameType - 1)];
}

void BaseLobby::addEvents() {
    // The player may have been known before this lobby started listening, so the present state is
    // shown at once instead of at the next update.
    setUser(appModel->localPlayer);
    addMap(dispatcher, AppEvent::USER_UPDATED, this, &BaseLobby::onUserUpdated);
    addMap(dispatcher, TimeEvent::TICK, this, &BaseLobby::onTick);
    addMap(dispatcher, AppEvent::GIFT_RECEIVED, this, &BaseLobby::onGiftReceived);
    addMap(dispatcher, ParticleEvent::ANIMATE, this, &BaseLobby::onAnimate);
    addMap(dispatcher, AppEvent::TOURNAMENT_UPDATED, this, &BaseLobby::onTournamentUpdated);
}

void BaseLobby::onUserUpdated() {
    setUser(appModel->localPlayer);
}

void BaseLobby::onTick() {
    // A tick rewrites only the texts; going through setUser() would also reset the buttons and the
    // avatar every time.
    setCountdowns(appModel->localPlayer);
}

void BaseLobby::onGiftReceived() {
    if (appModel->localPlayer) showGiftAnim(appModel->localPlayer->money);
}

void BaseLobby::onAnimate(di::Event& e) {
    // An event of another class under the same type gives null here and is ignored.
    auto* pe = dynamic_cast<ParticleEvent*>(&e);
    if (pe) showParticlesAnim(pe->source, pe->particleType);
}

void BaseLobby::onTournamentUpdated() {
    // Tournament data appears among the tiers, so the list is refreshed even while the menu is
    // hidden.
    _tierMenu->refreshTiers();
}

void BaseLobby::startWaitPulse() {
    // Repeated calls without a player leave a running pulse alone; restarting it would make the
    // label jump back to transparent.
    if (waitPulse_ && waitPulse_->active()) return;
    _waitTF->setVisible(true);
    _waitTF->setAlpha(0);
    // The label fades between 0 and 1 without end, so it runs until stopWaitPulse() kills it.
    waitPulse_ = tween::to(_waitTF, WAIT_PULSE, {{"alpha", 1}}, {.repeat = -1, .yoyo = true});
    addTween(waitPulse_);
}

void BaseLobby::stopWaitPulse() {
    // The tween was also handed to addTween(), so dropping this pointer alone would not stop it.
    if (waitPulse_) waitPulse_->kill();
    waitPulse_.reset();
}

// Brings the whole lobby into line with the player. Null means login is still under way: the wait
// label pulses, touch is off, the buttons are dimmed and the friends bar is hidden. With a player,
// all of that is undone. It can be called repeatedly, as each branch sets the full state it needs.
// A positive animDelay holds back only the avatar and money; buttons and countdowns change at
// once.
void BaseLobby::setUser(const std::shared_ptr<ShortPlayer>& player, double animDelay) {
    const auto& avatar = _hud->avatar();
    if (!player) {
        startWaitPulse();
        setTouchable(false);
        avatar->setAutoAlpha(0);
        for (const auto& b : {_playButton, _quickPlayButton, _tournamentBut, _giftButton, _logoutButton})
            setEnabled(b, false, kDisabledAlpha);
        setEnabled(_friendsMenu, false, 0);
        return;
    }

    stopWaitPulse();
    // Killing the pulse can leave the label at any point of its fade, so it is hidden explicitly.
    _waitTF->setAlpha(0);
    _waitTF->setVisible(false);
    setTouchable(true);
    avatar->setAutoAlpha(1);
    for (const auto& b : {_playButton, _quickPlayButton, _tournamentBut, _giftButton}) setEnabled(b, true);
    // Guests and the web build get no logout button; it is hidden by alpha 0 as well as disabled.
    if (player->isGuest || appModel->web) {
        setEnabled(_logoutButton, false, 0);
    } else {
        setEnabled(_logoutButton, true);
    }
    // The player is captured by shared pointer, so the object is still there when a delayed call
    // runs, even if the model has moved on to another.
    auto show = [this, player] {
        _hud->avatar()->setUser(player);
        _hud->moneyPanel()->setMoney(player->money);
    };
    if (animDelay > 0) {
        addTween(tween::delayedCall(animDelay, show, {this, "showUser"}));
    } else {
        show();
    }
    // An update may arrive while the tiers are on show; the friends bar must then stay hidden
    // until the main menu returns.
    if (!tierMenuShown_) setEnabled(_friendsMenu, true);
    setCountdowns(player);
}

void BaseLobby::setCountdowns(const std::shared_ptr<ShortPlayer>& player) {
    if (!player) return;
    if (const auto& label = _giftButton->labelTF()) {
        const auto& gift = player->giftCountdown;
        // A missing countdown counts as finished, so the gift is offered. With 90 seconds left the
        // button reads "00:01:30".
        label->setText(!gift || gift->isComplete() ? locale->getTranslation("T_CollectGiftNow")
                                                   : TimeUtil::secsToHMS(gift->getSecondsRemaining()));
    }
    for (int type = 1; type <= 3; ++type) {
        const auto label = miniGameLabel(type);
        // Only the player's current mini game has a text. The others are blanked each time, so
        // when the type goes from 1 to 2 the old label does not linger.
        if (type != player->miniGameType) {
            label->setText("");
            continue;
        }
        const auto& cd = player->minigameCountdown;
        label->setText(!cd || cd->isComplete() ? locale->getTranslation("T_PlayMiniGameFree")
                                               : TimeUtil::secsToHMS(cd->getSecondsRemaining()));
    }
}

// Opens the tier menu. The tiers are refreshed first so that they slide in with current figures,
// and the flag is set so that player updates leave the friends bar hidden.
void BaseLobby::chooseRoom() {
    _tierMenu->refreshTiers();
    tierMenuShown_ = true;
    const tween::Vars slide{.ease = tween::ease::strongOut};
    addTween(tween::to(_tierMenu, MENU_SLIDE, {{"y", 0}, {"autoAlpha", 1}}, slide));
    addTween(tween::to(_backBut, MENU_SLIDE, {{"y", layout->relY(kBackShown)}, {"autoAlpha", 1}}, slide));
    // The main menu leaves to the left by a full screen width; autoAlpha also makes it invisible
    // at the end, so it takes no touches.
    addTween(tween::to(_menuContainer, MENU_SLIDE, {{"x", -layout->relWidth(100)}, {"autoAlpha", 0}}, slide));
    setEnabled(_friendsMenu, false, 0);
    setEnabled(_logoutButton, false, 0);
}

// Reverses the slides of chooseRoom() and brings back the friends bar. The logout button is left
// to setUser(), which knows whether this player may have one.
void BaseLobby::backToMainMenu() {
    tierMenuShown_ = false;
    const tween::Vars slide{.ease = tween::ease::strongOut};
    addTween(tween::to(_tierMenu, MENU_SLIDE, {{"y", layout->relHeight(100)}, {"autoAlpha", 0}}, slide));
    addTween(tween::to(_backBut, MENU_SLIDE, {{"y", layout->relY(kBackParked)}, {"autoAlpha", 0}}, slide));
    addTween(tween::to(_menuContainer, MENU_SLIDE, {{"x", 0}, {"autoAlpha", 1}}, slide));
    setEnabled(_friendsMenu, true);
}

void BaseLobby::onBack() {
    // This has to precede setUser(), which checks tierMenuShown_ before enabling the friends bar.
    // Without a player, setUser() then disables everything again.
    backToMainMenu();
    setUser(appModel->localPlayer);
}

void BaseLobby::showGiftAnim(std::int32_t money) {
    const auto& panel = _hud->moneyPanel();
    const Rect dest = panel->getBounds(nullptr);
    // Both ends of the flight are in global coordinates, because the button and the panel sit in
    // different parents.
    particleController->animateParticles(_giftButton->localToGlobal({0, 0}), {dest.x, dest.y}, "coin");
    // The new amount is set right after the flight is requested; it is not tied to the coins'
    // landing.
    panel->setMoney(money);
}

void BaseLobby::showParticlesAnim(const std::shared_ptr<display::DisplayObject>& source,
                                  const std::string& particleType) {
    // A source that has left the stage has no meaningful screen position, so no flight starts.
    if (!source || !source->stage()) return;
    // x and y are relative to the parent, so the parent converts them; without a parent they are
    // used as they are.
    const display::Point from = source->parent() ? source->parent()->localToGlobal({source->x(), source->y()})
                                                 : display::Point{source->x(), source->y()};
    display::Point to;
    if (particleType == "coin") {
        const Rect panel = _hud->moneyPanel()->getBounds(nullptr);
        // Aims half the panel's height in from its left edge, at mid-height: a panel at (100, 20)
        // and 40 high gives (120, 40).
        to = {panel.x + panel.height / 2, panel.y + panel.height / 2};
    } else if (particleType == "xpIcon") {
        const auto& picture = _hud->avatar()->picture();
        const Rect pic = picture->getBounds(nullptr);
        // A picture at (10, 10), 100 by 100, gives (95, 25), near its upper right corner.
        to = {pic.x + pic.width * kXpTargetX, pic.y + pic.height * kXpTargetY};
    } else {
        // An unknown type has no target, so it is reported and dropped before a flight is started.
        runtime::Errors::global().report("Unknown particle type", "BaseLobby::showParticlesAnim");
        return;
    }
    particleController->animateParticles(from, to, particleType);
}

// Runs one sweep of light over the logo, waits, then calls itself again, for as long as the lobby
// lives. The position goes back to 0 first, since the previous sweep left it at -4.5.
void BaseLobby::startShine() {
    if (!_shineEffect || destroyed()) return;
    _shineEffect->position = 0;
    addTween(tween::to(_shineEffect, SHINE_SWEEP, {{"position", -4.5}},
                       {.ease = tween::ease::cubicInOut, .onComplete = [this] {
                            if (destroyed()) return;
                            // The pause lasts at least SHINE_PAUSE and less than SHINE_PAUSE plus
                            // SHINE_PAUSE_RANDOM, so the sweeps come at uneven intervals.
                            addTween(tween::delayedCall(SHINE_PAUSE + random() * SHINE_PAUSE_RANDOM,
                                                        [this] { startShine(); }, {this, "startShine"}));
                        }}));
}

void BaseLobby::destroy() {
    // The endless pulse is stopped and the HUD destroyed before the base class tears down the
    // view. Both steps accept a lobby whose create() never ran.
    stopWaitPulse();
    if (_hud) _hud->destroy();
    BaseView::destroy();
}
