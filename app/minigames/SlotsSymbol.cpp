/*
 * Loads every symbol picture once as a hidden child and changes symbols by switching visibility.
 * shown_ is the index of the visible picture, or -1 until create() picks a random one.
 */
#include "minigames/SlotsSymbol.h"

#include <string>

#include "controllers/AssetsController.h"
#include "display/Image.h"
#include "tween/Manager.h"

namespace {
constexpr double kPulseScale = 1.4, kPulseTime = 0.5;
}

void SlotsSymbol::create() {
    for (int i = 0; i < C_Slot::SYMBOL_TYPES; ++i) {
        auto pic = assets->getImage("slot_symbol_" + std::to_string(i));
        pic->setName("symbol" + std::to_string(i));
        // Pivot and position are both the centre, so a pulse grows around the middle while the
        // picture still fills the cell from its corner.
        pic->setPivot(pic->width() / 2, pic->height() / 2);
        pic->setPosition(pic->width() / 2, pic->height() / 2);
        pic->setVisible(false);
        addChild(pic);
        pictures_[static_cast<std::size_t>(i)] = pic;
    }
    setRandom();
}

void SlotsSymbol::setSymbol(int symId) {
    // A bad id, or a call before create(), leaves the shown symbol as it is.
    if (symId < 0 || symId >= C_Slot::SYMBOL_TYPES || !pictures_[0]) return;
    if (shown_ >= 0) pictures_[static_cast<std::size_t>(shown_)]->setVisible(false);
    shown_ = symId;
    pictures_[static_cast<std::size_t>(shown_)]->setVisible(true);
}

void SlotsSymbol::setRandom() {
    int id = static_cast<int>(random() * C_Slot::SYMBOL_TYPES);
    setSymbol(id < C_Slot::SYMBOL_TYPES ? id : C_Slot::SYMBOL_TYPES - 1);
}

const std::shared_ptr<display::Image>& SlotsSymbol::shownPicture() const {
    // The method returns a reference, so the empty pointer must outlive the call.
    static const std::shared_ptr<display::Image> none;
    return shown_ >= 0 ? pictures_[static_cast<std::size_t>(shown_)] : none;
}

void SlotsSymbol::pulseSymbol(int repeatCnt) {
    const auto& pic = shownPicture();
    if (!pic) return;
    pic->setScale(1);
    tween::Vars v;
    v.ease = tween::ease::cubicOut;
    v.repeat = repeatCnt;
    v.yoyo = true;
    addTween(tween::to(pic, kPulseTime, {{"scale", kPulseScale}}, v));
}
