// The card table's menu in the top-right corner: the menu icon (opens the options give up and
// shop), the chat icon (asks the table for the chat panel) and the sound switch. A game adds its
// own options in drawSubmenuButtons.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "components/BaseComponent.h"

class AppModel;
class LocalDataController;
class BaseButton;
namespace display {
class NineSliceImage;
}

class IngameMenu : public BaseComponent {
public:
    static constexpr const char* CHAT_REQ = "CHAT_REQ";
    static constexpr const char* GIVE_UP = "GIVE_UP";
    static constexpr const char* ITEM_SHOP = "Shop";
    static constexpr const char* CHAT_TOOLTIP_KEY = "CHAT_TOOLTIP";
    static constexpr double RIGHT = 99, TOP = 1.5;
    static constexpr double TEXT_SIZE = 4;
    static constexpr double OPTION_WIDTH = 22, OPTION_HEIGHT = 6;
    static constexpr double ICON_WIDTH = 9, ICON_HEIGHT = 6;
    static constexpr double MARGIN = 2, GAP = 1;
    static constexpr double OPTIONS_FADE = 0.2, MAIN_ENABLE = 0.1;
    static constexpr double TOOLTIP_HOLD = 4, TOOLTIP_FADE = 0.5;

    explicit IngameMenu(std::optional<display::Rectangle> layoutRect = std::nullopt);

    void inject(di::Injector& in) override;
    void create() override;

    bool optionsOpen() const { return optionsOpen_; }
    const std::shared_ptr<display::Sprite>& mainColumn() const { return main_; }
    const std::shared_ptr<display::Sprite>& optionColumn() const { return options_; }

    std::shared_ptr<AppModel> appModel;
    std::shared_ptr<LocalDataController> localData;

protected:
    // Adds the options: give up, then shop.
    virtual void drawSubmenuButtons();
    // A touchable label named `id` with the translation of "T_" + id, bound to `action`.
    void addOption(const std::string& id, std::function<void()> action);

private:
    std::shared_ptr<display::Sprite> makeColumn(const std::string& name);
    void layoutColumn(display::Sprite& column);
    void openOptions();
    void closeOptions();
    void onStageTouch(di::Event& e);
    void toggleSound();
    void showChatTooltip();
    void giveUp();
    void openShop();

    std::shared_ptr<display::Sprite> main_, options_;
    std::shared_ptr<BaseButton> menuBut_, chatBut_, soundBut_;
    std::map<std::string, std::function<void()>> actions_;
    bool optionsOpen_ = false;
    di::ListenerToken stageToken_ = 0;
    display::DisplayObject* watchedStage_ = nullptr;
};
