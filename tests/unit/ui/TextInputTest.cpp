/*
 * Feeds hand-made SDL events to the text input and follows one field from gaining the focus to
 * losing it. Events go through the static routeSdlEvent(), which hands them to whichever field has
 * the focus. The steps build on each other, so their order matters: each expected text includes
 * what was typed before.
 */
#include <cstring>

#include "UiTestSupport.h"
#include "display/Quad.h"
#include "display/Stage.h"
#include "ui/TextInput.h"

namespace {

SDL_Event typed(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // Copies at most one byte less than the buffer holds; the zeroed event supplies the closing
    // null.
    std::strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
    return e;
}

SDL_Event key(SDL_Keycode k) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    return e;
}

class TextInputTest : public uitest::UiTest {};

TEST_F(TextInputTest, FocusRoutesTypingAndATouchElsewhereTakesItAway) {
    auto stage = std::make_shared<display::Stage>(400, 300);
    auto input = std::make_shared<ui::TextInput>();
    input->setBackgroundSkin(std::make_shared<display::Quad>(10, 10));
    input->setSize(200, 30);
    input->setPadding(4);
    input->setMaxChars(6);
    stage->addChild(input);
    int focusIn = 0, focusOut = 0, changes = 0, enters = 0;
    input->on(ui::Event::FOCUS_IN, [&](di::Event&) {
        ++focusIn;
        // Changes the text from inside the focus event, so the "Ara" set earlier is gone before
        // any typing arrives.
        input->setText("");  // as the chat panel does
    });
    input->on(ui::Event::FOCUS_OUT, [&](di::Event&) { ++focusOut; });
    input->on(ui::Event::CHANGE, [&](di::Event&) { ++changes; });
    input->on(ui::Event::ENTER, [&](di::Event&) { ++enters; });
    input->setText("Ara");

    // The result tells the caller whether a field took the event.
    EXPECT_FALSE(ui::TextInput::routeSdlEvent(typed("x")));  // nobody has the focus
    stage->touchProcessor().tap(50, 15);
    ASSERT_TRUE(input->hasFocus());
    EXPECT_EQ(focusIn, 1);
    EXPECT_EQ(input->text(), "");

    EXPECT_TRUE(ui::TextInput::routeSdlEvent(typed("şı")));
    SDL_Event editing{};
    editing.type = SDL_TEXTEDITING;
    std::strcpy(editing.edit.text, "ğ");
    ui::TextInput::routeSdlEvent(editing);
    // Text still being composed shows in the label after the committed text but is not yet part of
    // text().
    EXPECT_EQ(input->composition(), "ğ");
    EXPECT_EQ(input->textLabel()->text(), "şığ");
    // Two characters are there and five arrive, so the "!" is dropped. The six kept take twelve
    // bytes in UTF-8, so this also shows that the limit counts characters.
    ui::TextInput::routeSdlEvent(typed("ğüöç!"));  // committed; cut at six characters
    EXPECT_EQ(input->text(), "şığüöç");
    EXPECT_TRUE(input->composition().empty());
    ui::TextInput::routeSdlEvent(key(SDLK_BACKSPACE));  // one character, not one byte
    EXPECT_EQ(input->text(), "şığüö");
    ui::TextInput::routeSdlEvent(key(SDLK_RETURN));
    EXPECT_EQ(enters, 1);
    EXPECT_GE(changes, 4);

    // The field covers 200x30 from the origin, so this point lies outside it.
    stage->touchProcessor().tap(300, 200);
    EXPECT_FALSE(input->hasFocus());
    EXPECT_EQ(focusOut, 1);
    EXPECT_EQ(ui::TextInput::focused(), nullptr);
}

}  // namespace
