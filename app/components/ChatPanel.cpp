/*
 * Builds the whole panel once in create() and from then on only reacts to events. Outgoing text
 * takes one path: a button or Enter calls send(), which raises an event carrying the text, and
 * hide(), which puts the panel away. Incoming text takes another: the chat model's event leads to
 * onChatMessage(), which rewrites the history label. Sending does not touch the history itself.
 * inject() must run before create(), which reads both models.
 */
#include "components/ChatPanel.h"

#include "components/BaseButton.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/UserInterfaceFactory.h"
#include "di/ServiceContainer.h"
#include "display/Quad.h"
#include "events/AppEvent.h"
#include "models/AppModel.h"
#include "models/ChatModel.h"
#include "ui/Events.h"
#include "ui/Label.h"
#include "ui/TextInput.h"

namespace {
constexpr float kShadeAlpha = 0.5f;
}

ChatPanel::ChatPanel() = default;

void ChatPanel::inject(di::Injector& in) {
    BaseComponent::inject(in);
    in.inject(appModel);
    in.inject(chatModel);
}

void ChatPanel::create() {
    auto shade = std::make_shared<display::Quad>(static_cast<float>(layout->relWidth(100)),
                                                 static_cast<float>(layout->relHeight(100)), 0x000000);
    shade->setAlpha(kShadeAlpha);
    shade->setName("chatShade");
    addChild(shade);

    input_ = uiFactory->getTextInput("", INPUT_TEXT, INPUT_WIDTH, INPUT_HEIGHT, nullptr, "textInputBgWhite");
    input_->setName("chatInput");
    ui::TextFormat format = input_->textFormat();
    format.color = 0x333333;
    input_->setTextFormat(format);
    input_->setPosition(static_cast<float>(layout->relX(INPUT_X)), static_cast<float>(layout->relY(INPUT_Y)));
    // The listener is stored on the input itself, so holding a shared pointer to it there would be
    // an ownership cycle that keeps the input alive. Taking focus empties the field, a draft left
    // from before included.
    std::weak_ptr<ui::TextInput> weakInput = input_;
    input_->on(
        ui::Event::FOCUS_IN,
        [weakInput](di::Event&) {
            if (auto i = weakInput.lock()) i->setText("");
        },
        this);
    addChild(input_);

    // Needs the panel to be owned by a shared_ptr already, so this work cannot move into the
    // constructor.
    std::weak_ptr<display::DisplayObject> weak = weak_from_this();
    const double butX = input_->x() + input_->width() + layout->relWidth(SEND_GAP);
    // Centres Send on the input: with an input 7 percent tall and a button of 8, Send starts half
    // a percent above it. The other buttons follow at steps of 9 percent, the ready-made lines in
    // rows 1 and 2 and Close in row 3.
    const double sendY = input_->y() + (input_->height() - layout->relHeight(BUT_HEIGHT)) / 2;
    const double step = layout->relHeight(BUT_HEIGHT + BUT_GAP);
    auto button = [&](const std::string& key, const std::string& name, double y, auto action) {
        auto b = uiFactory->getButton(BUT_WIDTH, BUT_HEIGHT, locale->getTranslation(key));
        b->setName(name);
        b->setPosition(static_cast<float>(butX), static_cast<float>(y));
        std::weak_ptr<BaseButton> weakBut = b;
        // Both pointers are locked for the length of the action, so hiding the panel inside it
        // cannot destroy either object midway.
        b->on(
            display::Event::TRIGGERED,
            [weak, weakBut, action](di::Event&) {
                auto self = weak.lock();
                auto but = weakBut.lock();
                if (self && but) action(static_cast<ChatPanel&>(*self), *but);
            },
            this);
        addChild(b);
        return b;
    };
    sendBut_ = button("T_Send", "chatSend", sendY, [](ChatPanel& p, BaseButton&) {
        p.send(p.input_->text());
        p.hide();
    });
    for (std::size_t i = 0; i < PREDEFINED_MESSAGES.size(); ++i) {
        const std::string id = PREDEFINED_MESSAGES[i];
        // The line goes out in the sender's language, as its button reads.
        button("T_" + id, id, sendY + step * static_cast<double>(i + 1), [](ChatPanel& p, BaseButton& b) {
            p.hide();
            p.send(b.labelTF() ? b.labelTF()->text() : "");
        });
    }
    closeBut_ =
        button("T_Close", "chatClose", sendY + step * static_cast<double>(PREDEFINED_MESSAGES.size() + 1),
               [](ChatPanel& p, BaseButton&) { p.hide(); });

    history_ = uiFactory->getLabel("", HISTORY_TEXT, INPUT_WIDTH, HISTORY_HEIGHT, nullptr, "MyriadBoldCond",
                                   0xFFFFFF, "left", true);
    history_->setName("chatHistory");
    history_->setPosition(static_cast<float>(layout->relX(INPUT_X)),
                          static_cast<float>(layout->relY(HISTORY_Y)));
    addChild(history_);

    // Without a chat model the panel still works for sending; its history just stays blank.
    if (chatModel) addMap(chatModel, AppEvent::CHAT_MSG_RECEIVED, this, &ChatPanel::onChatMessage);

    // Enter sends as Send does wherever keys are typed (a keyboard, a phone's own Done key).
    input_->on(
        ui::Event::ENTER,
        [weak](di::Event&) {
            auto self = weak.lock();
            if (!self) return;
            auto& p = static_cast<ChatPanel&>(*self);
            p.input_->clearFocus();
            p.send(p.input_->text());
            p.hide();
        },
        this);
    if (appModel && appModel->web) {
        // Moves the whole panel so that Close ends 2 percent above the bottom of the screen. If
        // Close ends at 38.5 percent, the panel's y becomes 98 - 38.5 = 59.5 percent.
        const double closeBottom = closeBut_->y() + closeBut_->height();
        setY(static_cast<float>(layout->relHeight(100 - WEB_BOTTOM_GAP) - closeBottom));
    }
}

// Empty text is dropped without an event, yet the callers hide the panel all the same.
void ChatPanel::send(const std::string& text) {
    if (text.empty() || !dispatcher) return;
    AppEvent e(AppEvent::SEND_GAME_CHAT_MSG, text);
    dispatcher->dispatchEvent(e);
}

void ChatPanel::hide() {
    setEnabled(std::static_pointer_cast<display::DisplayObject>(shared_from_this()), false, 0, HIDE_FADE);
}

// Replaces the label's text with the model's last MAX_ROWS lines instead of appending, so the
// label cannot grow with the chat.
void ChatPanel::onChatMessage() {
    if (chatModel && history_) history_->setText(chatModel->getLast(MAX_ROWS));
}
