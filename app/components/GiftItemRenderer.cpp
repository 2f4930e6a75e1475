/*
 * Shows one gift as a tile with picture, name and price, either as a choice to tap or as a plain
 * display. Setting a gift leads to draw(), which clears the old selection, fills the parts and
 * works out whether the local player can pay. A tap on an affordable tile runs select(), which
 * announces the tile and starts its pulse and shine. These run on the tween manager, so
 * clearSelection() and the destructor have to stop them.
 */
#include "components/GiftItemRenderer.h"

#include "components/ImageLoader.h"
#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/UserInterfaceFactory.h"
#include "data/Gift.h"
#include "di/ServiceContainer.h"
#include "display/Events.h"
#include "display/SliceImage.h"
#include "display/Sprite.h"
#include "events/AppEvent.h"
#include "models/AppModel.h"
#include "tween/Manager.h"
#include "ui/Label.h"

// Sizes are in pixels. bgVisible does more than show the background: it also decides whether the
// tile can be tapped and whether it dims.
GiftItemRenderer::GiftItemRenderer(float width, float height, bool bgVisible)
    : width_(width), height_(height), bgVisible_(bgVisible) {}

// The pulse repeats without end, so it would go on in the manager after the tile is gone.
GiftItemRenderer::~GiftItemRenderer() {
    if (pictureHolder_) tween::Manager::current().killTweensOf(pictureHolder_);
    if (bg_) tween::Manager::current().killTweensOf(bg_);
}

void GiftItemRenderer::inject(di::Injector& in) {
    BaseListItemRenderer::inject(in);
    in.inject(appModel);
}

void GiftItemRenderer::postConstruct() {
    initialize();
}

void GiftItemRenderer::initialize() {
    if (built_ || !uiFactory) return;
    built_ = true;
    bg_ = uiFactory->getS9Img("blackButBg");
    bg_->setWidth(width_);
    bg_->setHeight(height_);
    bg_->setName("giftBg");
    bg_->setVisible(bgVisible_);
    addChild(bg_);
    // The picture pulses about its centre, so it sits in a holder whose origin is there.
    const float side = height_ * 0.45f;
    pictureHolder_ = std::make_shared<display::Sprite>();
    // The holder's origin is the picture's centre. For a height of 100 the side is 45, so the
    // centre lies at 27.5 + 22.5 = 50 across and 5 + 22.5 = 27.5 down.
    pictureHolder_->setX(height_ * 0.275f + side / 2);
    pictureHolder_->setY(height_ * 0.05f + side / 2);
    pictureHolder_->setTouchable(false);
    addChild(pictureHolder_);
    picture_ = std::make_shared<ImageLoader>(side, side);
    picture_->setX(-side / 2);
    picture_->setY(-side / 2);
    pictureHolder_->addChild(picture_);
    // Labels are sized in percent of the screen, so the pixel sizes are turned back: 90 pixels on
    // a screen 900 high give 10. Without a layout controller 10 is used for both.
    const double h = layoutCtrl ? 100.0 * height_ / std::max(1.0, layoutCtrl->relHeight(100)) : 10;
    const double w = layoutCtrl ? 100.0 * width_ / std::max(1.0, layoutCtrl->relWidth(100)) : 10;
    name_ = uiFactory->getLabel("", h * 0.12, w * 0.95, h * 0.2, nullptr, "MyriadBold");
    name_->setX(width_ * 0.025f);
    name_->setY(height_ * 0.5f);
    addChild(name_);
    coin_ = assets ? assets->getImage("coin") : nullptr;
    if (coin_) {
        const float c = height_ * 0.14f;
        coin_->setWidth(c);
        coin_->setHeight(c);
        coin_->setX(width_ * 0.15f);
        coin_->setY(height_ * 0.74f);
        addChild(coin_);
    }
    price_ =
        uiFactory->getLabel("", h * 0.12, w * 0.6, h * 0.18, nullptr, "MyriadBoldCond", 0xFFE400, "left");
    price_->setX(width_ * 0.15f + height_ * 0.18f);
    price_->setY(height_ * 0.72f);
    addChild(price_);
    // Without a background the tile is display only and lets no touch in.
    if (bgVisible_) {
        bg_->on(
            display::Event::TOUCH,
            [this](di::Event& e) {
                const auto& te = static_cast<const display::TouchEvent&>(e);
                for (const auto& t : te.touches) {
                    // The tap is checked against the last draw(); a change in the player's money
                    // counts only after the next one.
                    if (t.phase == display::TouchPhase::ENDED && affordable_) {
                        select();
                        return;
                    }
                }
            },
            this);
    } else {
        setTouchable(false);
    }
    draw();
}

// If the data holds no gift pointer, the tile keeps the gift it has.
void GiftItemRenderer::commitData() {
    if (const auto* g = dataAs<std::shared_ptr<Gift>>()) setGift(*g);
}

void GiftItemRenderer::setGift(std::shared_ptr<Gift> gift) {
    gift_ = std::move(gift);
    initialize();
    draw();
}

void GiftItemRenderer::draw() {
    if (!built_) return;
    // A list may hand the tile another gift, which must not inherit the pulse and colour of the
    // last one.
    clearSelection();
    // No gift hides the whole tile, and the next real gift shows it again.
    if (!gift_) {
        setVisible(false);
        return;
    }
    setVisible(true);
    picture_->load("Assets/gifts/gift_" + std::to_string(gift_->id), {}, true);
    name_->setText(locale ? locale->getTranslation("T_GiftName_" + std::to_string(gift_->id)) : "");
    price_->setText(gift_->priceString());
    const auto& me = appModel ? appModel->localPlayer : nullptr;
    // Having exactly the price is enough: 50 coins buy a gift of 50. With no local player, nothing
    // is affordable.
    affordable_ = me && me->money >= gift_->price();
    if (bgVisible_) {
        setAlpha(affordable_ ? 1.0f : 0.5f);
        setTouchable(affordable_);
    }
}

// The event goes out before the tile marks itself. A listener can therefore call clearSelection()
// on every tile, this one included, without undoing the new choice.
void GiftItemRenderer::select() {
    AppEvent e(AppEvent::GIFT_SELECTION_CHANGE,
               std::static_pointer_cast<GiftItemRenderer>(shared_from_this()));
    if (dispatcher) dispatcher->dispatchEvent(e);
    selected_ = true;
    pictureHolder_->setScaleX(1);
    pictureHolder_->setScaleY(1);
    // Swings between normal size and SELECT_SCALE until it is killed. The scale is set to 1 first
    // so that the swing starts from there.
    tween::to(pictureHolder_, PULSE_TIME, {{"scaleX", SELECT_SCALE}, {"scaleY", SELECT_SCALE}},
              {.repeat = -1, .yoyo = true});
    tween::to(bg_, SHINE_TIME, {tween::Prop::colour("color", SHINE_COLOR)});
}

// Stopping a tween leaves its target wherever it was at that moment, so colour and scale are put
// back by hand. The null checks let it run on a tile that is not built yet.
void GiftItemRenderer::clearSelection() {
    selected_ = false;
    if (bg_) {
        tween::Manager::current().killTweensOf(bg_);
        bg_->setColor(0xFFFFFF);
    }
    if (pictureHolder_) {
        tween::Manager::current().killTweensOf(pictureHolder_);
        pictureHolder_->setScaleX(1);
        pictureHolder_->setScaleY(1);
    }
}
