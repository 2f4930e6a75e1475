// Buttons: a skin (any display object), an optional label and icon, and the "triggered" event after a
// touch that began on the button ends on it. The step that raises the event is virtual, so a
// subclass can delay or cancel it. Toggle buttons draw a selected skin over the default skin while
// selected; a check box is a toggle button whose label stands right of its box.
#pragma once

#include <string>

#include "display/Sprite.h"
#include "ui/Events.h"
#include "ui/HandCursor.h"
#include "ui/Label.h"

namespace ui {

class Button : public display::Sprite {
public:
    Button() = default;
    explicit Button(display::DisplayObjectPtr defaultSkin, std::string labelText = {});
    ~Button() override;

    void setDefaultSkin(display::DisplayObjectPtr skin);
    // Shown instead of the default skin while a touch is down on the button (optional).
    void setDownSkin(display::DisplayObjectPtr skin);
    // Shown instead of the default skin while the button is disabled (optional).
    void setDisabledSkin(display::DisplayObjectPtr skin);
    const display::DisplayObjectPtr& defaultSkin() const { return defaultSkin_; }

    // The button's own label, made on first use with labelFormat(), filling the button and centred.
    void setLabel(const std::string& text);
    const LabelPtr& label() const { return label_; }
    void setLabelFormat(const TextFormat& f);
    const TextFormat& labelFormat() const { return labelFormat_; }
    // An icon, centred on the button under the label.
    void setIcon(display::DisplayObjectPtr icon);
    const display::DisplayObjectPtr& icon() const { return icon_; }

    // The button's size: set explicitly, otherwise the default skin's.
    void setSize(float width, float height);
    float width() const override;
    float height() const override;
    void setWidth(float w) override;
    void setHeight(float h) override;

    bool isEnabled() const { return enabled_; }
    // A disabled button takes no touches and shows its disabled skin.
    virtual void setEnabled(bool enabled);
    bool isDown() const { return down_; }

    // A hand cursor while a pointer hovers over the button (desktop).
    bool useHandCursor() const { return handCursor_; }
    void setUseHandCursor(bool v) { handCursor_ = v; }

    // Lays the skins, icon and label out (done on every change that moves them).
    void validate();
    void dispose() override;

protected:
    // Runs when a tap on the button completes; raises "triggered". Override to delay or cancel it.
    virtual void trigger();
    // Which skin shows; toggle buttons add theirs.
    virtual void updateSkins();
    // Places the icon and the label in a button of w x h.
    virtual void layoutContent(float w, float h);

    display::DisplayObjectPtr defaultSkin_, downSkin_, disabledSkin_;

private:
    void onTouch(di::Event& e);
    void setDown(bool d);
    void placeChild(const display::DisplayObjectPtr& obj, int index);

    LabelPtr label_;
    TextFormat labelFormat_;
    display::DisplayObjectPtr icon_;
    float w_ = 0, h_ = 0;
    bool enabled_ = true, down_ = false, handCursor_ = false;
    HandCursor hand_{*this};
    int touchId_ = -1;
    bool listening_ = false;
};

class ToggleButton : public Button {
public:
    ToggleButton() = default;
    ToggleButton(display::DisplayObjectPtr defaultSkin, display::DisplayObjectPtr selectedSkin);

    // Drawn over the default skin while selected.
    void setSelectedSkin(display::DisplayObjectPtr skin);
    const display::DisplayObjectPtr& selectedSkin() const { return selectedSkin_; }
    bool isSelected() const { return selected_; }
    // Raises CHANGE when the state changes.
    void setSelected(bool selected);
    // Whether a tap flips the state (on by default).
    bool isToggle() const { return toggle_; }
    void setIsToggle(bool t) { toggle_ = t; }

protected:
    // Flips the state, then raises "triggered".
    void trigger() override;
    void updateSkins() override;

private:
    display::DisplayObjectPtr selectedSkin_;
    bool selected_ = false;
    bool toggle_ = true;
};

class CheckBox : public ToggleButton {
public:
    CheckBox(display::DisplayObjectPtr boxSkin, display::DisplayObjectPtr tickSkin,
             std::string labelText = {});

    // The gap between the box and the label.
    void setGap(float g);

protected:
    void layoutContent(float w, float h) override;

private:
    float gap_ = 6;
};

using ButtonPtr = std::shared_ptr<Button>;
using ToggleButtonPtr = std::shared_ptr<ToggleButton>;
using CheckBoxPtr = std::shared_ptr<CheckBox>;

}  // namespace ui
