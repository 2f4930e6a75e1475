/*
 * Shows a symbol through a mask that finger moves paint with a brush, and measures progress apart
 * from the paint, by striking off probe points the finger comes near. Scratching and open both end
 * in openNow, which drops the mask, stops listening to touches and raises OPEN once. create must
 * run before any scratching: with no probes set up, the first move would open the card.
 */
#include "minigames/ScratchCard.h"

#include <cmath>
#include <string>

#include "controllers/AssetsController.h"
#include "controllers/SoundController.h"
#include "display/Events.h"
#include "display/Image.h"
#include "display/PixelMaskSprite.h"
#include "display/RenderTexture.h"
#include "tween/Manager.h"

namespace {
constexpr double kPulseScale = 1.4, kPulseTime = 0.5;
const std::array<display::Point, 4> kProbes{{{0.3f, 0.3f}, {0.7f, 0.3f}, {0.3f, 0.7f}, {0.7f, 0.7f}}};
}  // namespace

ScratchCard::ScratchCard(int symbolId, int cardId, std::optional<display::Rectangle> layoutRect)
    : BaseComponent(layoutRect), symbolId_(symbolId), cardId_(cardId) {}

void ScratchCard::create() {
    auto cover = assets->getImage("scratchCardBack");
    cover->setName("cover");
    addChild(cover);

    face_ = std::make_shared<display::PixelMaskSprite>();
    face_->setName("face");
    auto front = assets->getImage("scratchCardFront");
    front->setName("front");
    face_->addChild(front);
    symbol_ = assets->getImage("scratch_sym_" + std::to_string(symbolId_));
    symbol_->setName("symbol");
    symbol_->setPivot(symbol_->width() / 2, symbol_->height() / 2);
    symbol_->setPosition(symbol_->width() / 2, symbol_->height() / 2);
    symbol_->setAlpha(static_cast<float>(SYMBOL_ALPHA));
    face_->addChild(symbol_);
    addChild(face_);

    // The probes are fractions of this width on both axes; it is kept above zero because scratch
    // divides by it.
    unit_ = symbol_->texture() ? symbol_->texture()->width() : symbol_->width();
    if (unit_ <= 0) unit_ = 1;
    probes_.assign(kProbes.begin(), kProbes.end());

    // Nothing of the face shows until it is painted into the mask.
    mask_ = display::RenderTexture::create(front->width(), front->height());
    if (mask_) {
        mask_->clear(0, 0);
        maskImage_ = std::make_shared<display::Image>(mask_);
        face_->setMask(maskImage_);
    } else {
        // Without a mask the whole face would show, so it stays hidden until openNow.
        face_->setVisible(false);
    }
    brush_ = assets->getImage("brush");
    const float side = symbol_->height() / 2;
    brush_->setSize(side, side);

    on(display::Event::TOUCH, this, &ScratchCard::onTouch);
}

void ScratchCard::onTouch(display::TouchEvent& e) {
    if (open_) return;
    const display::Touch* touch = e.getTouch(*this);
    if (!touch) return;
    switch (touch->phase) {
        case display::TouchPhase::BEGAN:
            if (face_) face_->setAnimated(true);
            break;
        case display::TouchPhase::MOVED:
            scratch(touch->getLocation(*this));
            break;
        case display::TouchPhase::ENDED:
            if (face_) face_->setAnimated(false);
            break;
        default:
            break;
    }
}

void ScratchCard::scratch(display::Point local) {
    if (open_) return;
    // At most one sound per SOUND_PAUSE, however many moves arrive in it.
    if (soundAllowed_ && audio) {
        audio->playSound("scratch");
        soundAllowed_ = false;
        addTween(tween::delayedCall(SOUND_PAUSE, [this] { soundAllowed_ = true; }, {this, "scratchSound"}));
    }
    // Taken before the erase, so the move that strikes the last probe still paints.
    const bool noneLeft = probes_.empty();
    const double px = local.x / unit_, py = local.y / unit_;
    // With unit_ 100, a finger at (40, 40) is 0.14 from the probe at (0.3, 0.3) and strikes it; at
    // (50, 50) it is 0.28 from all four and strikes none.
    std::erase_if(probes_, [px, py](const display::Point& p) {
        return std::hypot(p.x - px, p.y - py) < COLLISION_LEN;
    });
    if (noneLeft) {
        openNow();
        return;
    }
    if (mask_ && brush_) {
        mask_->draw(*brush_, local.x - brush_->width() / 2, local.y - brush_->height() / 2);
        if (face_) face_->invalidate();
    }
}

void ScratchCard::open() {
    if (open_) return;
    probes_.clear();
    openNow();
}

void ScratchCard::openNow() {
    // Set before OPEN goes out, so a listener that calls open again changes nothing.
    open_ = true;
    off(display::Event::TOUCH, this, &ScratchCard::onTouch);
    if (symbol_) addTween(tween::to(symbol_, OPEN_FADE, {{"alpha", 1}}));
    if (face_) {
        // Touches are no longer heard, so the ENDED case can't do this.
        face_->setAnimated(false);
        face_->setMask(nullptr);
        face_->setVisible(true);
    }
    dispatchEventWith(OPEN);
}

void ScratchCard::pulseSymbol(int repeatCnt) {
    if (!symbol_) return;
    // Also ends the fade openNow has just started; the pulse takes alpha to 1 in its place. The
    // scale restarts from 1 so that a new pulse doesn't build on an enlarged symbol.
    tween::killTweensOf(symbol_.get());
    symbol_->setScale(1);
    tween::Vars v;
    v.ease = tween::ease::cubicOut;
    v.repeat = repeatCnt;
    v.yoyo = true;
    addTween(tween::to(symbol_, kPulseTime, {{"alpha", 1}, {"scale", kPulseScale}}, v));
}

void ScratchCard::destroy() {
    if (destroyed()) return;
    BaseComponent::destroy();
    if (face_) face_->setMask(nullptr);
    maskImage_.reset();
    mask_.reset();
}
