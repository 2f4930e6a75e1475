// The lobby between games: logo, main menu, mini-game buttons with their countdowns, the stake-tier
// menu that slides in when a room is chosen, the top bar, and a waiting label until the player is
// known. Taps become events for the game controller and the models; coins paid by windows fly to
// the counter.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "views/BaseView.h"

class BaseButton;
class Hud;
class LocalDataController;
class ShortPlayer;
class TierMenu;
namespace display {
class ShineFilter;
}
namespace ui {
class Label;
}

class BaseLobby : public BaseView {
public:
    static constexpr double MENU_SLIDE = 0.8;
    static constexpr double WAIT_PULSE = 0.5;
    static constexpr double LOGO_DROP_DELAY = 0.7, LOGO_DROP = 0.6;
    static constexpr double SHINE_SWEEP = 5, SHINE_PAUSE = 3, SHINE_PAUSE_RANDOM = 5;

    BaseLobby();
    ~BaseLobby() override;

    void inject(di::Injector& in) override;
    void create() override;
    // Shows the current player (or waits for one) and subscribes to the application's news.
    void addEvents() override;
    void destroy() override;

    // No player: the waiting state. With a player: the menu is enabled and, `animDelay` seconds
    // later, the badge and the counter show the player.
    void setUser(const std::shared_ptr<ShortPlayer>& player, double animDelay = 0);
    void backToMainMenu();
    void setCountdowns(const std::shared_ptr<ShortPlayer>& player);
    void showGiftAnim(std::int32_t money);
    // Coins ("coin") fly to the counter, experience ("xpIcon") to the player's picture.
    void showParticlesAnim(const std::shared_ptr<display::DisplayObject>& source,
                           const std::string& particleType);

    bool tierMenuShown() const { return tierMenuShown_; }
    const std::shared_ptr<Hud>& hud() const { return _hud; }
    const std::shared_ptr<TierMenu>& tierMenu() const { return _tierMenu; }
    const std::shared_ptr<display::Sprite>& menuContainer() const { return _menuContainer; }
    const std::shared_ptr<display::Image>& logo() const { return _logo; }
    const std::shared_ptr<display::ShineFilter>& shineEffect() const { return _shineEffect; }
    const std::shared_ptr<BaseButton>& playButton() const { return _playButton; }
    const std::shared_ptr<BaseButton>& quickPlayButton() const { return _quickPlayButton; }
    const std::shared_ptr<BaseButton>& tournamentButton() const { return _tournamentBut; }
    const std::shared_ptr<BaseButton>& collectGiftButton() const { return _giftButton; }
    const std::shared_ptr<BaseButton>& backButton() const { return _backBut; }
    const std::shared_ptr<BaseButton>& logoutButton() const { return _logoutButton; }
    const std::shared_ptr<ui::Label>& waitLabel() const { return _waitTF; }
    // 1 scratch card, 2 slot machine, 3 lucky wheel.
    std::shared_ptr<ui::Label> miniGameLabel(int miniGameType) const;
    const std::shared_ptr<BaseButton>& miniGameButton(int miniGameType) const;

    std::shared_ptr<LocalDataController> localDataController;

    // Random numbers in [0, 1) for the pause between logo shines (tests may fix them).
    void setRandomSource(std::function<double()> source) { random_ = std::move(source); }

private:
    void buildMainMenu();
    void buildMiniGames();
    void chooseRoom();
    void onBack();
    void startShine();
    void startWaitPulse();
    void stopWaitPulse();
    void onUserUpdated();
    void onTick();
    void onGiftReceived();
    void onAnimate(di::Event& e);
    void onTournamentUpdated();
    std::shared_ptr<BaseButton> menuButton(const std::string& labelKey, const std::string& skin,
                                           const std::string& icon, double iconHeight);
    void raise(const std::string& type);
    double random();

    std::shared_ptr<display::Image> _logo;
    std::shared_ptr<display::ShineFilter> _shineEffect;
    // The friends menu is built by its mediator; until it is there the lobby has none to switch.
    std::shared_ptr<display::DisplayObject> _friendsMenu;
    std::shared_ptr<Hud> _hud;
    std::shared_ptr<TierMenu> _tierMenu;
    std::shared_ptr<display::Sprite> _menuContainer;
    std::shared_ptr<BaseButton> _playButton, _quickPlayButton, _tournamentBut, _giftButton;
    std::shared_ptr<BaseButton> _backBut;
    std::array<std::shared_ptr<BaseButton>, 3> _miniGameButtons;
    std::shared_ptr<ui::Label> _scratchGameTF, _slotGameTF, _wheelGameTF;
    std::shared_ptr<BaseButton> _logoutButton;
    std::shared_ptr<ui::Label> _waitTF;
    tween::TweenPtr waitPulse_;
    bool tierMenuShown_ = false;
    std::function<double()> random_;
};
