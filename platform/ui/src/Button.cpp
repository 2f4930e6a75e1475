/*
 * Turns touches into presses and clicks for a skinned button, and builds a toggle and a check box
 * on top of it. Setters change one piece of state and then call updateSkins, which picks the
 * visible skin, or validate, which sizes the skins and hands the resulting box to layoutContent. A
 * touch is followed by its id from BEGAN to ENDED, and one released inside the box ends in
 * trigger. The subclasses hook in by overriding trigger, updateSkins and layoutContent.
 */
#include "ui/Button.h"

#include <cmath>

#include "display/Stage.h"

namespace ui {

namespace {

// Tests in the object's own coordinates, so w and h must be unscaled. The right and bottom edges
// are outside: with w = 100, x = 99.9 hits and x = 100 misses.
bool inside(const display::DisplayObject& obj, const display::Touch& t, float w, float h) {
    display::Point p = t.getLocation(obj);
    return p.x >= 0 && p.y >= 0 && p.x < w && p.y < h;
}

}  // namespace

Button::Button(display::DisplayObjectPtr defaultSkin, std::string labelText) {
    setDefaultSkin(std::move(defaultSkin));
    if (!labelText.empty()) setLabel(labelText);
}

Button::~Button() = default;

void Button::placeChild(const display::DisplayObjectPtr& obj, int index) {
    if (!obj) return;
    // Skins may be set in any order, so the index is capped at the child count: a down skin asked
    // for at 1 on an empty button goes in at 0.
    index = std::min(index, numChildren());
    addChildAt(obj, index);
}

void Button::setDefaultSkin(display::DisplayObjectPtr skin) {
    if (defaultSkin_) removeChild(defaultSkin_.get());
    defaultSkin_ = std::move(skin);
    placeChild(defaultSkin_, 0);
    // The skin can be replaced many times but the listeners must be added once. The constructor
    // passes through here even with a null skin, so a button without one still reacts.
    if (!listening_) {
        listening_ = true;
        on(display::Event::TOUCH, this, &Button::onTouch);
        on(
            display::Event::REMOVED_FROM_STAGE,
            [this](di::Event&) {
                // A button taken off the stage may not see its touch end. Without this reset it
                // would stay drawn as pressed, and the stale id would make it ignore the next
                // BEGAN.
                hand_.hide();
                setDown(false);
                touchId_ = -1;
            },
            this);
    }
    updateSkins();
}

void Button::setDownSkin(display::DisplayObjectPtr skin) {
    if (downSkin_) removeChild(downSkin_.get());
    downSkin_ = std::move(skin);
    placeChild(downSkin_, 1);
    updateSkins();
}

void Button::setDisabledSkin(display::DisplayObjectPtr skin) {
    if (disabledSkin_) removeChild(disabledSkin_.get());
    disabledSkin_ = std::move(skin);
    placeChild(disabledSkin_, 1);
    updateSkins();
}

void Button::setLabel(const std::string& text) {
    if (!label_) {
        label_ = std::make_shared<Label>(text, labelFormat_);
        addChild(label_);
    } else {
        label_->setText(text);
    }
    validate();
}

void Button::setLabelFormat(const TextFormat& f) {
    labelFormat_ = f;
    if (label_) label_->setFormat(f);
}

void Button::setIcon(display::DisplayObjectPtr icon) {
    if (icon_) removeChild(icon_.get());
    icon_ = std::move(icon);
    if (icon_) {
        // The icon goes in just under the label so the text stays readable over it, or on top of
        // everything when there is no label yet.
        int index = label_ ? getChildIndex(label_.get()) : numChildren();
        addChildAt(icon_, index);
    }
    validate();
}

void Button::setSize(float width, float height) {
    // 0 means not set: that axis then follows the default skin. Negative, NaN and infinite sizes
    // end up there too.
    w_ = std::isfinite(width) && width > 0 ? width : 0;
    h_ = std::isfinite(height) && height > 0 ? height : 0;
    validate();
}

float Button::width() const {
    if (w_ > 0) return w_ * std::fabs(scaleX());
    return defaultSkin_ ? defaultSkin_->width() * std::fabs(scaleX()) : Sprite::width();
}

float Button::height() const {
    if (h_ > 0) return h_ * std::fabs(scaleY());
    return defaultSkin_ ? defaultSkin_->height() * std::fabs(scaleY()) : Sprite::height();
}

void Button::setWidth(float w) {
    setSize(scaleX() != 0 ? w / std::fabs(scaleX()) : w, h_ > 0 ? h_ : height());
}
void Button::setHeight(float h) {
    setSize(w_ > 0 ? w_ : width(), scaleY() != 0 ? h / std::fabs(scaleY()) : h);
}

void Button::setEnabled(bool enabled) {
    enabled_ = enabled;
    setTouchable(enabled);
    // Disabling in the middle of a press drops the touch, so its release no longer triggers.
    if (!enabled) {
        setDown(false);
        touchId_ = -1;
    }
    updateSkins();
}

void Button::updateSkins() {
    // A missing down or disabled skin leaves the default one showing in that state.
    bool showDisabled = !enabled_ && disabledSkin_;
    bool showDown = enabled_ && down_ && downSkin_;
    if (defaultSkin_) defaultSkin_->setVisible(!showDisabled && !showDown);
    if (downSkin_) downSkin_->setVisible(showDown);
    if (disabledSkin_) disabledSkin_->setVisible(showDisabled);
}

void Button::validate() {
    float w = w_, h = h_;
    if (defaultSkin_) {
        if (w <= 0) w = defaultSkin_->width();
        if (h <= 0) h = defaultSkin_->height();
    }
    for (auto* skin : {&defaultSkin_, &downSkin_, &disabledSkin_}) {
        if (!*skin) continue;
        (*skin)->setPosition(0, 0);
        // Skins are stretched on an explicitly set axis and otherwise keep their own size. With a
        // 120 x 30 default skin and setSize(0, 40), the skins get height 40 and the content is
        // laid out in 120 x 40.
        if (w_ > 0) (*skin)->setWidth(w_);
        if (h_ > 0) (*skin)->setHeight(h_);
    }
    layoutContent(w, h);
}

void Button::layoutContent(float w, float h) {
    if (icon_) icon_->setPosition((w - icon_->width()) / 2, (h - icon_->height()) / 2);
    if (label_) {
        label_->setPosition(0, 0);
        label_->setSize(w, h);
    }
}

void Button::dispose() {
    hand_.hide();
    Sprite::dispose();
}

void Button::trigger() {
    dispatchEventWith(display::Event::TRIGGERED);
}

void Button::setDown(bool d) {
    if (d == down_) return;
    down_ = d;
    updateSkins();
}

void Button::onTouch(di::Event& e) {
    auto* te = dynamic_cast<display::TouchEvent*>(&e);
    if (!te || !enabled_) return;
    // width() and height() include the scale while inside() works in local units, so the scale is
    // divided out again. The floor avoids dividing by zero.
    const float w = width() / std::max(std::fabs(scaleX()), 1e-6f),
                h = height() / std::max(std::fabs(scaleY()), 1e-6f);
    // While one touch is held, further fingers are ignored, and the hand cursor is handled only
    // when none is held.
    if (touchId_ < 0) {
        if (const display::Touch* t = te->getTouch(*this, display::TouchPhase::BEGAN)) {
            touchId_ = t->id;
            setDown(true);
            return;
        }
        if (handCursor_) hand_.onTouch(*te);
        return;
    }
    for (const display::Touch& t : te->touches) {
        if (t.id != touchId_) continue;
        if (t.phase == display::TouchPhase::MOVED) {
            // Sliding off the button shows it released and sliding back presses it again, since
            // the touch stays tracked outside the box.
            setDown(inside(*this, t, w, h));
        } else if (t.phase == display::TouchPhase::ENDED) {
            bool on = inside(*this, t, w, h);
            // The press is cleared before trigger runs, so a listener that disables or removes the
            // button finds it already released.
            touchId_ = -1;
            setDown(false);
            if (on) trigger();
        }
        return;
    }
}

ToggleButton::ToggleButton(display::DisplayObjectPtr defaultSkin, display::DisplayObjectPtr selectedSkin) {
    setDefaultSkin(std::move(defaultSkin));
    setSelectedSkin(std::move(selectedSkin));
}

void ToggleButton::setSelectedSkin(display::DisplayObjectPtr skin) {
    if (selectedSkin_) removeChild(selectedSkin_.get());
    selectedSkin_ = std::move(skin);
    if (selectedSkin_) {
        // Directly above the default skin, which keeps the mark below an icon or label added
        // earlier.
        int index = defaultSkin_ ? getChildIndex(defaultSkin_.get()) + 1 : 0;
        addChildAt(selectedSkin_, index);
    }
    updateSkins();
}

void ToggleButton::setSelected(bool selected) {
    // Setting the same state again raises no CHANGE, so listeners may set it back without looping.
    if (selected == selected_) return;
    selected_ = selected;
    updateSkins();
    dispatchEventWith(Event::CHANGE);
}

void ToggleButton::trigger() {
    // The state flips first, so CHANGE comes before TRIGGERED and a TRIGGERED listener reads the
    // new selection.
    if (toggle_) setSelected(!selected_);
    Button::trigger();
}

void ToggleButton::updateSkins() {
    Button::updateSkins();
    // The selected skin is an overlay: it shows together with whichever base skin is visible, not
    // in its place.
    if (selectedSkin_) selectedSkin_->setVisible(selected_);
}

CheckBox::CheckBox(display::DisplayObjectPtr boxSkin, display::DisplayObjectPtr tickSkin,
                   std::string labelText)
    : ToggleButton(std::move(boxSkin), std::move(tickSkin)) {
    if (!labelText.empty()) {
        // The format is set before the label exists, so the label is created left aligned.
        TextFormat f = labelFormat();
        f.align = Align::Left;
        setLabelFormat(f);
        setLabel(labelText);
    }
}

void CheckBox::setGap(float g) {
    gap_ = std::isfinite(g) ? g : 0;
    validate();
}

void CheckBox::layoutContent(float w, float h) {
    if (icon()) icon()->setPosition((w - icon()->width()) / 2, (h - icon()->height()) / 2);
    if (!label()) return;
    // Width 0 lets the label take its text's width, while the height keeps it vertically centred
    // on the box. With a box 24 wide and a gap of 8 the text starts at x = 32.
    label()->setSize(0, h);
    label()->setPosition(w + gap_, 0);
}

}  // namespace ui
