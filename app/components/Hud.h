// The lobby's top bar: the player's badge, the coin counter and the icon buttons for deeds,
// rankings, language, sound and mail. Taps become events on the bus.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "components/BaseComponent.h"

class Avatar;
class BaseButton;
class BaseGameController;
class MailModel;
class MoneyPanel;
namespace ui {
class ToggleButton;
}

class Hud : public BaseComponent {
public:
    // Sent as a plain di::Event, unlike the deeds and mail requests, which are AppEvents.
    static constexpr const char* SHOW_RANKING_WINDOW = "SHOW_RANKING_WINDOW";
    static constexpr double SLIDE_DURATION = 0.8;
    static constexpr double LANGUAGE_FADE = 0.4;
    static constexpr std::uint32_t MAIL_FLASH_TINT = 0xFF6666;
    // Has to stay even: odd passes run to the tint and even ones back, so 22 passes end white
    // while 21 would end red.
    static constexpr int MAIL_FLASH_PASSES = 22;

    explicit Hud(display::Rectangle layoutRect);
    ~Hud() override;

    void inject(di::Injector& in) override;
    // The bar must already be on the stage (its badge listens to the stage's touches).
    void create() override;
    void destroy() override;

    const std::shared_ptr<Avatar>& avatar() const { return avatar_; }
    const std::shared_ptr<MoneyPanel>& moneyPanel() const { return moneyPanel_; }
    const std::shared_ptr<ui::ToggleButton>& soundToggle() const { return soundToggle_; }
    const std::shared_ptr<BaseButton>& mailButton() const { return mailButton_; }
    const std::shared_ptr<BaseButton>& deedsButton() const { return deedsButton_; }
    const std::shared_ptr<BaseButton>& rankButton() const { return rankButton_; }
    const std::vector<std::shared_ptr<BaseButton>>& languageButtons() const { return languageButtons_; }
    bool languageListOpen() const { return langListOpen_; }
    // Asks the tween engine instead of keeping a flag, so it turns false by itself when the passes
    // run out.
    bool mailFlashing() const;

    std::shared_ptr<MailModel> mailModel;
    std::shared_ptr<BaseGameController> gameController;

private:
    void applyMailState();
    void onLanguageTap(di::Event& e);
    void setLanguageListOpen(bool open);
    void watchStageForClose();
    void stopWatchingStage();
    bool mailInitialized() const;
    bool hasNewMessages() const;

    std::shared_ptr<Avatar> avatar_;
    std::shared_ptr<MoneyPanel> moneyPanel_;
    std::shared_ptr<ui::ToggleButton> soundToggle_;
    // mailButton_ stays null if the mail state was not known in create(), so users of mailButton()
    // must test it.
    std::shared_ptr<BaseButton> deedsButton_, rankButton_, mailButton_;
    // In column order, with the language current at creation first; each button's data holds its
    // index in LOCALES.
    std::vector<std::shared_ptr<BaseButton>> languageButtons_;
    bool langListOpen_ = false;
    // Weak, so an open language list does not keep the stage alive.
    std::weak_ptr<display::DisplayObject> stage_;
    // 0 means no listener; any other value belongs to the stage in stage_, and both are reset
    // together.
    di::ListenerToken stageToken_ = 0;
};
