/*
 * Runs an editable text field, of which one at a time, held in focused_, receives the keyboard.
 * routeSdlEvent passes SDL's typing events to that field; insert and backspace change the text
 * through setText, which applies the length limit, redraws and announces the change. Unfinished
 * input-method text stays in composition_ and is joined to the text for display only. setFocus
 * starts SDL text input and a stage listener, and clearFocus ends both. layout places the parts
 * and finishes with showText, which sets the scroll and the caret position.
 */
#include "ui/TextInput.h"

#include <cmath>

#include "TextEngine.h"
#include "display/Stage.h"

namespace ui {

// Does not own the field, so the destructor must reset it.
TextInput* TextInput::focused_ = nullptr;

TextInput::TextInput() {
    format_.font = "Helvetica";
    format_.size = 18;
    format_.align = Align::Left;
    clip_ = std::make_shared<display::Sprite>();
    // Keeps the label and caret from taking touches; hitTest then answers with the field itself.
    clip_->setTouchable(false);
    label_ = std::make_shared<Label>("", format_);
    caret_ = std::make_shared<display::Quad>(2, 10, format_.color);
    caret_->setVisible(false);
    clip_->addChild(label_);
    clip_->addChild(caret_);
    addChild(clip_);
    on(display::Event::TOUCH, this, &TextInput::onTouch);
    on(display::Event::ENTER_FRAME, this, &TextInput::onFrame);
    // Focus must not outlast the stage, since the field holds a plain pointer to the stage it
    // watches.
    on(
        display::Event::REMOVED_FROM_STAGE, [this](di::Event&) { clearFocus(); }, this);
    layout();
}

// Releases the focus by hand: clearFocus would dispatch FOCUS_OUT from an object already being
// destroyed.
TextInput::~TextInput() {
    unwatchStage();
    if (focused_ == this) {
        focused_ = nullptr;
        SDL_StopTextInput();
    }
}

void TextInput::setText(std::string text) {
    std::vector<char32_t> cps = decodeUtf8(text);
    // The limit counts code points, not bytes, and 0 means no limit.
    if (maxChars_ > 0 && cps.size() > static_cast<std::size_t>(maxChars_))
        text = encodeUtf8(cps, 0, maxChars_);
    // Compared after the cut: with a limit of 3 and "abc" shown, setting "abcd" sends no CHANGE.
    if (text == text_) return;
    text_ = std::move(text);
    showText();
    dispatchEventWith(Event::CHANGE);
}

void TextInput::setMaxChars(int n) {
    maxChars_ = std::max(0, n);
    // Applies the new limit to the present text, which sends CHANGE if that shortens it.
    setText(text_);
}

void TextInput::setIsEditable(bool e) {
    editable_ = e;
    if (!e) clearFocus();
}

void TextInput::setTextFormat(const TextFormat& f) {
    format_ = f;
    label_->setFormat(f);
    caret_->setColor(f.color);
    layout();
}

void TextInput::setBackgroundSkin(display::DisplayObjectPtr skin) {
    if (background_) removeChild(background_.get());
    background_ = std::move(skin);
    // Index 0 puts the skin beneath the text. A null skin just removes the old one.
    if (background_) addChildAt(background_, 0);
    layout();
}

void TextInput::setPadding(float top, float right, float bottom, float left) {
    auto ok = [](float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; };
    padTop_ = ok(top);
    padRight_ = ok(right);
    padBottom_ = ok(bottom);
    padLeft_ = ok(left);
    layout();
}

void TextInput::setSize(float width, float height) {
    w_ = std::isfinite(width) && width > 0 ? width : 0;
    h_ = std::isfinite(height) && height > 0 ? height : 0;
    layout();
}

void TextInput::setWidth(float w) {
    // The stored size is unscaled: at scale 2, a width of 100 is kept as 50. A zero scale takes
    // the value as given.
    setSize(scaleX() != 0 ? w / std::fabs(scaleX()) : w, h_);
}
void TextInput::setHeight(float h) {
    setSize(w_, scaleY() != 0 ? h / std::fabs(scaleY()) : h);
}

void TextInput::layout() {
    if (background_) {
        background_->setPosition(0, 0);
        background_->setWidth(w_);
        background_->setHeight(h_);
    }
    // Padding may exceed the size, so the inner area stops at 0.
    float iw = std::max(0.0f, w_ - padLeft_ - padRight_), ih = std::max(0.0f, h_ - padTop_ - padBottom_);
    clip_->setPosition(padLeft_, padTop_);
    clip_->setClipRect(display::Rectangle{0, 0, iw, ih});
    label_->setSize(0, ih);
    // At size 18 the caret is 1.5 wide and 21.6 high, or as high as the inner area if that is
    // less.
    caret_->setSize(std::max(1.0f, format_.size / 12), std::min(ih, format_.size * 1.2f));
    showText();
}

void TextInput::showText() {
    label_->setText(text_ + composition_);
    float iw = std::max(0.0f, w_ - padLeft_ - padRight_), ih = std::max(0.0f, h_ - padTop_ - padBottom_);
    float tw = label_->text().empty() ? 0 : label_->textWidth();
    // A text longer than the field scrolls so that its end (where typing goes) stays in view.
    float shift = hasFocus() && tw + caret_->width() > iw ? iw - tw - caret_->width() : 0;
    // With 100 inside, a text of 130 and a caret of 2, the shift is -32 and the caret ends exactly
    // at 100. Without focus the shift is 0 and the start of the text shows.
    label_->setPosition(shift, 0);
    caret_->setPosition(shift + tw, (ih - caret_->height()) / 2);
}

void TextInput::setFocus() {
    if (focused_ == this || !editable_) return;
    // The old field lets go first; its SDL_StopTextInput would otherwise end the input started
    // below.
    if (focused_) focused_->clearFocus();
    focused_ = this;
    blink_ = 0;
    caret_->setVisible(true);
    // Without SDL's video part the field still takes focus, only without SDL text input.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        display::Rectangle r = getBounds(nullptr);
        SDL_Rect rect{static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width),
                      static_cast<int>(r.height)};
        SDL_SetTextInputRect(&rect);
        SDL_StartTextInput();
    }
    if (display::Stage* st = stage()) {
        // A touch that begins anywhere else takes the focus away.
        stageWatched_ = st;
        stageToken_ = st->on(
            display::Event::TOUCH,
            [this](di::Event& e) {
                auto* te = dynamic_cast<display::TouchEvent*>(&e);
                if (!te) return;
                for (const display::Touch& t : te->touches)
                    if (t.phase == display::TouchPhase::BEGAN && !t.isTouching(*this)) {
                        clearFocus();
                        return;
                    }
            },
            this);
    }
    // Focus changes the scroll, so the text is placed again. FOCUS_IN goes last, when a listener
    // finds the state complete.
    showText();
    dispatchEventWith(Event::FOCUS_IN);
}

void TextInput::unwatchStage() {
    if (stageWatched_) stageWatched_->off(stageToken_);
    stageWatched_ = nullptr;
}

void TextInput::clearFocus() {
    if (focused_ != this) return;
    // Reset before anything else, so a nested clearFocus returns at once and showText places the
    // text as unfocused.
    focused_ = nullptr;
    unwatchStage();
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
    caret_->setVisible(false);
    // An unfinished composition is dropped, not added to the text.
    composition_.clear();
    showText();
    dispatchEventWith(Event::FOCUS_OUT);
}

void TextInput::insert(const std::string& utf8) {
    std::vector<char32_t> add = decodeUtf8(utf8);
    std::size_t have = decodeUtf8(text_).size();
    if (maxChars_ > 0) {
        if (have >= static_cast<std::size_t>(maxChars_)) return;
        // Keeps what there is room for: with a limit of 5 and 3 present, 2 of 4 new code points
        // remain.
        add.resize(std::min(add.size(), static_cast<std::size_t>(maxChars_) - have));
    }
    // Control characters never enter the text.
    std::erase_if(add, [](char32_t c) { return c < 0x20 || c == 0x7F; });
    if (add.empty()) return;
    setText(text_ + encodeUtf8(add));
}

// Removes one code point, so a letter followed by a combining mark loses the mark first.
void TextInput::backspace() {
    std::vector<char32_t> cps = decodeUtf8(text_);
    if (cps.empty()) return;
    cps.pop_back();
    setText(encodeUtf8(cps));
}

// Returns true when the focused field used the event, so the caller can tell whether to handle it
// elsewhere.
bool TextInput::routeSdlEvent(const SDL_Event& e) {
    TextInput* in = focused_;
    if (!in) return false;
    // Keep the input alive through its own listeners (one may remove it from the stage).
    auto keep = in->shared_from_this();
    switch (e.type) {
        case SDL_TEXTINPUT:
            in->composition_.clear();
            // The length is bounded by SDL's fixed array.
            in->insert(std::string(e.text.text, strnlen(e.text.text, sizeof(e.text.text))));
            // Needed even when insert adds nothing, or the cleared composition would stay on view.
            in->showText();
            return true;
        case SDL_TEXTEDITING:
            in->composition_.assign(e.edit.text, strnlen(e.edit.text, sizeof(e.edit.text)));
            in->showText();
            return true;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_BACKSPACE) {
                // During a composition the key is consumed without touching the committed text.
                if (in->composition_.empty()) in->backspace();
                return true;
            }
            if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) {
                in->dispatchEventWith(Event::ENTER);
                return true;
            }
            return false;
        default:
            return false;
    }
}

void TextInput::onTouch(di::Event& e) {
    auto* te = dynamic_cast<display::TouchEvent*>(&e);
    if (!te || !editable_) return;
    if (const display::Touch* t = te->getTouch(*this, display::TouchPhase::ENDED)) {
        display::Point p = t->getLocation(*this);
        // The touch must also end inside the field; one dragged out gives no focus.
        if (p.x >= 0 && p.y >= 0 && p.x < w_ && p.y < h_) setFocus();
    }
}

void TextInput::onFrame(di::Event& e) {
    if (!hasFocus()) return;
    auto* fe = dynamic_cast<display::EnterFrameEvent*>(&e);
    if (!fe) return;
    blink_ += fe->passedTime;
    // Shown for the first half of each second: 1.3 is visible, 2.7 hidden. setFocus restarts at 0,
    // so the caret begins visible.
    caret_->setVisible(std::fmod(blink_, 1.0) < 0.5);
}

display::DisplayObject* TextInput::hitTest(display::Point local) {
    if (!visible() || !touchable()) return nullptr;
    // Checked before the children, so the part of a long label outside the field is not hit.
    if (local.x < 0 || local.y < 0 || local.x >= w_ || local.y >= h_) return nullptr;
    if (DisplayObject* hit = Sprite::hitTest(local)) return hit;
    return this;
}

void TextInput::dispose() {
    // Comes first, so FOCUS_OUT is sent before the base class disposes of the sprite.
    clearFocus();
    Sprite::dispose();
}

}  // namespace ui
