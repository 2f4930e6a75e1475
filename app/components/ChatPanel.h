// The table's chat panel over a dimmed screen: a text input with Send, two ready-made lines,
// Close, and the last five lines of the room's chat. Sending hides the panel.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "components/BaseComponent.h"

class AppModel;
class ChatModel;
class BaseButton;
namespace ui {
class Label;
class TextInput;
}  // namespace ui

class ChatPanel : public BaseComponent {
public:
    static constexpr std::array<const char*, 2> PREDEFINED_MESSAGES = {"GOOD_LUCK", "FAST_PLEASE"};
    static constexpr int MAX_ROWS = 5;
    static constexpr double INPUT_X = 3, INPUT_Y = 4, INPUT_WIDTH = 70, INPUT_HEIGHT = 7, INPUT_TEXT = 5;
    static constexpr double BUT_WIDTH = 16, BUT_HEIGHT = 8, BUT_GAP = 1, SEND_GAP = 4.5;
    static constexpr double HISTORY_Y = 13, HISTORY_HEIGHT = 35, HISTORY_TEXT = 3.5;
    static constexpr double HIDE_FADE = 0.2;
    static constexpr double WEB_BOTTOM_GAP = 2;
    static constexpr int ENTER_KEY = 13;

    ChatPanel();

    void inject(di::Injector& in) override;
    void create() override;

    std::shared_ptr<AppModel> appModel;
    std::shared_ptr<ChatModel> chatModel;

    const std::shared_ptr<ui::TextInput>& input() const { return input_; }
    const std::shared_ptr<ui::Label>& history() const { return history_; }

private:
    void send(const std::string& text);
    void hide();
    void onChatMessage();

    std::shared_ptr<ui::TextInput> input_;
    std::shared_ptr<BaseButton> sendBut_, closeBut_;
    std::shared_ptr<ui::Label> history_;
};
