// A mini-game's words in the player's language, laid over the plaque of a picture: the titles and
// the spin button's word (the pictures carry no words, so one picture serves every language).
#pragma once

#include <memory>
#include <string>

#include "display/Geom.h"

class BaseComponent;
namespace ui {
class Label;
}

class MiniGameTitle {
public:
    // `picture`: the title picture's bounds in the label's parent; `plaque`: where the words go,
    // in percent of the picture.
    static std::shared_ptr<ui::Label> make(const BaseComponent& owner, const std::string& key,
                                           const display::Rectangle& picture,
                                           const display::Rectangle& plaque);
};
