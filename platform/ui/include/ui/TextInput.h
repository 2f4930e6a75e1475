// A one-line editable text field: a background skin (typically a nine-slice image), padding, a
// settable text with a maximum length, focus events, and text typed through SDL's text input and
// IME. One input has the focus at a time; the frame loop hands SDL events to routeSdlEvent, which
// gives typing and composition to the focused input.
#pragma once

#include <SDL2/SDL.h>

#include <string>

#include "display/Quad.h"
#include "display/Sprite.h"
#include "ui/Events.h"
#include "ui/Label.h"

namespace ui {

class TextInput : public display::Sprite {
public:
    TextInput();
    ~TextInput() override;

    const std::string& text() const { return text_; }
    // Raises CHANGE when the text differs; cut to maxChars code points.
    void setText(std::string text);
    // Code points; 0: no limit.
    int maxChars() const { return maxChars_; }
    void setMaxChars(int n);
    bool isEditable() const { return editable_; }
    void setIsEditable(bool e);

    // The text's format (default: the device font "Helvetica", white, left aligned).
    void setTextFormat(const TextFormat& f);
    const TextFormat& textFormat() const { return format_; }
    void setBackgroundSkin(display::DisplayObjectPtr skin);
    const display::DisplayObjectPtr& backgroundSkin() const { return background_; }
    void setPadding(float top, float right, float bottom, float left);
    void setPadding(float all) { setPadding(all, all, all, all); }
    float paddingTop() const { return padTop_; }
    float paddingLeft() const { return padLeft_; }

    void setSize(float width, float height);
    float width() const override { return w_ * scaleX(); }
    float height() const override { return h_ * scaleY(); }
    void setWidth(float w) override;
    void setHeight(float h) override;

    // Focus: raises FOCUS_IN / FOCUS_OUT and starts or stops SDL text input.
    void setFocus();
    void clearFocus();
    bool hasFocus() const { return focused_ == this; }
    static TextInput* focused() { return focused_; }

    // The text being composed in an IME, shown after the text until it is committed.
    const std::string& composition() const { return composition_; }
    const LabelPtr& textLabel() const { return label_; }

    // Typing goes to the focused input: SDL_TEXTINPUT appends, SDL_TEXTEDITING shows the
    // composition, Backspace deletes the last character, Return raises ENTER. True when used.
    static bool routeSdlEvent(const SDL_Event& e);

    DisplayObject* hitTest(display::Point local) override;
    void dispose() override;

private:
    void layout();
    void showText();
    void onTouch(di::Event& e);
    void onFrame(di::Event& e);
    void insert(const std::string& utf8);
    void backspace();
    void unwatchStage();

    static TextInput* focused_;

    std::string text_, composition_;
    TextFormat format_;
    int maxChars_ = 0;
    bool editable_ = true;
    display::DisplayObjectPtr background_;
    std::shared_ptr<display::Sprite> clip_;
    LabelPtr label_;
    std::shared_ptr<display::Quad> caret_;
    float padTop_ = 0, padRight_ = 0, padBottom_ = 0, padLeft_ = 0;
    float w_ = 160, h_ = 32;
    double blink_ = 0;
    display::DisplayObject* stageWatched_ = nullptr;
    di::ListenerToken stageToken_ = 0;
};

using TextInputPtr = std::shared_ptr<TextInput>;

}  // namespace ui
