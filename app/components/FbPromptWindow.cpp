/*
 * Builds a prompt with a line of text, two buttons and a check box, and adds a money pile and a
 * character around it. Both buttons end in close(); the connect button first sends FB_LOGIN_REQ
 * through the dispatcher, if there is one. The check box acts on nothing here: its state stays in
 * the widget until dontShow() asks for it.
 */
#include "components/FbPromptWindow.h"

#include "components/BaseButton.h"
#include "controllers/LocaleController.h"
#include "controllers/UserInterfaceFactory.h"
#include "di/ServiceContainer.h"
#include "events/AppEvent.h"
#include "ui/Button.h"
#include "ui/Label.h"

namespace {
constexpr double kTextSize = 4, kTextWidth = 50, kTextHeight = 12;
constexpr double kCheckHeight = 6, kCheckLabelWidth = 30;
constexpr double kPileHeight = 22, kCharacterHeight = 40;
}  // namespace

FbPromptWindow::FbPromptWindow(std::optional<display::Rectangle> layoutRect, bool modal)
    : BaseWindow(std::move(layoutRect), modal) {}

// Gives false until draw() has made the check box, so it may be called on a window that was never
// drawn.
bool FbPromptWindow::dontShow() const {
    return dontShow_ && dontShow_->isSelected();
}

void FbPromptWindow::draw() {
    auto text = uiFactory->getLabel(locale->getTranslation("T_FBLoginPrompt"), kTextSize, kTextWidth,
                                    kTextHeight, nullptr, "MyriadBold", 0xFFFFFF, "center", true);
    text->setName("promptText");
    // The box grows to the lines the text takes in the player's language, so the buttons below
    // never stand over its last line.
    if (text->textHeight() > text->boxHeight()) text->setHeight(text->textHeight());
    addElement(text);
    addSpacer(1, 3);

    // The button handlers keep only a weak pointer. A shared one would make the window own its
    // buttons and the buttons own the window, so neither would be freed.
    std::weak_ptr<display::DisplayObject> weak = weak_from_this();
    startRow();
    auto connect =
        uiFactory->getButton(BUT_WIDTH * 1.3, BUT_HEIGHT, locale->getTranslation("T_ConnectFB"), "blueBut");
    connect->setName("connectBut");
    connect->on(
        display::Event::TRIGGERED,
        [weak](di::Event&) {
            auto self = std::static_pointer_cast<FbPromptWindow>(weak.lock());
            // A second tap while the window is already closing must not send a second login
            // request.
            if (!self || self->closeStarted()) return;
            AppEvent e(AppEvent::FB_LOGIN_REQ);
            if (self->dispatcher) self->dispatcher->dispatchEvent(e);
            self->close();
        },
        this);
    addElement(connect);
    auto guest =
        uiFactory->getButton(BUT_WIDTH * 1.3, BUT_HEIGHT, locale->getTranslation("T_PlayAsGuest"), "redBut");
    guest->setName("guestBut");
    guest->on(
        display::Event::TRIGGERED,
        [weak](di::Event&) {
            if (auto self = std::static_pointer_cast<FbPromptWindow>(weak.lock())) self->close();
        },
        this);
    addElement(guest);
    endRow();
    addSpacer(1, 2);

    startRow();
    dontShow_ = uiFactory->getCheckBox(kCheckHeight);
    dontShow_->setName("dontShowCheck");
    addElement(dontShow_);
    auto label = uiFactory->getLabel(locale->getTranslation("T_DontShowAgain"), 3.2, kCheckLabelWidth,
                                     kCheckHeight, nullptr, "MyriadBold", 0xFFFFFF, "left");
    addElement(label);
    endRow();
}

// The character's place comes from backgroundBounds(), so this needs the background at its final
// size.
void FbPromptWindow::drawAfterSizing() {
    drawMoneyPile(kPileHeight);
    // The character stands at the lower left of the window.
    if (auto character = drawHeader("chick", kCharacterHeight, 0, 100)) {
        character->setName("character");
        auto bg = backgroundBounds();
        // About a third of the character hangs out over the left edge: at a width of 100 and bg.x
        // of 300 it starts at 265. Its feet stand on the background's bottom edge.
        character->setX(bg.x - character->width() * 0.35f);
        character->setY(bg.y + bg.height - character->height());
        character->setTouchable(false);
    }
}
