/*
 * Lays out a player's badge inside its rectangle and keeps it in step with one player. create
 * places the bar, picture, star and labels from each other's measurements and puts a touch
 * listener on the stage. setUser then fills them and starts a tween that reaches the bar through
 * tweenSet and setXp; it needs the children that create makes, so create comes first. The stage
 * listener holds a bare this, which is why both destroy and the destructor take it off.
 */
#include "components/Avatar.h"

#include <cmath>

#include "components/ImageLoader.h"
#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/UserInterfaceFactory.h"
#include "display/SliceImage.h"
#include "display/Stage.h"
#include "events/AppEvent.h"
#include "models/ShortPlayer.h"
#include "tween/Manager.h"
#include "ui/Label.h"
#include "ui/ProgressBar.h"
#include "util/StringUtil.h"

namespace {

// The inset counts on both sides of the picture: 6 + 88 + 6 = 100, which centres it in the
// rectangle's height.
constexpr double kPictureSize = 88, kPictureInset = 6;
constexpr double kBarLength = 90, kBarHeight = 50;
constexpr double kStarHeight = 60;
constexpr std::uint32_t kLevelGreen = 0x1A912B;

}  // namespace

Avatar::Avatar(display::Rectangle layoutRect, bool shortenName)
    : BaseComponent(layoutRect), shortenName_(shortenName) {}

Avatar::~Avatar() {
    stopListening();
}

void Avatar::create() {
    const auto* r = layoutRect();
    setName("avatar");

    const auto side = static_cast<float>(layout->relHeight(kPictureSize, r));
    const auto inset = static_cast<float>(layout->snapY(r->height * kPictureInset / 100));
    const float picX = r->x + inset, picY = r->y + inset;

    // The bar lies behind the picture and comes out from under its middle.
    xpBar_ = std::make_shared<ui::ProgressBar>();
    xpBar_->setName("xpBar");
    xpBar_->setBackgroundSkin(uiFactory->getS9Img("xpFillBg"));
    xpBar_->setFillSkin(uiFactory->getS9Img("xpFill"));
    xpBar_->setMinimum(0);
    xpBar_->setMaximum(100);
    xpBar_->setValue(0);
    // The bar starts at the picture's middle, so half a side comes off its length: with a relWidth
    // of 270 and a side of 88 it is 226 long.
    const float barLength = static_cast<float>(layout->relWidth(kBarLength, r)) - side / 2;
    const auto barHeight = static_cast<float>(layout->relHeight(kBarHeight, r));
    xpBar_->setSize(barLength, barHeight);
    xpBar_->setPosition(picX + side / 2,
                        r->y + static_cast<float>(layout->snapY((r->height - barHeight) / 2)));
    xpBar_->setTouchable(false);
    addChild(xpBar_);

    picture_ = std::make_shared<ImageLoader>(side, side);
    picture_->setName("avatarPicture");
    picture_->setPosition(picX, picY);
    addChild(picture_);
    picture_->setDefaultAvatar(assets->getImage("defaultAvatar"));
    picture_->setMask(assets->getImage("avatarCircleMask"));
    picture_->addFrame(assets->getImage("avatarStroke"));

    const float barEnd = xpBar_->x() + barLength;
    auto star = assets->getImage("xpStar");
    layout->propHeightScale(*star, r, kStarHeight);
    star->setPosition(barEnd - star->width() / 2, r->y + (r->height - star->height()) / 2);
    star->setTouchable(false);
    addChild(star);
    const display::Rectangle starRect = star->getBounds(this);
    levelTF_ = uiFactory->getLabel("", 36, 90, 60, &starRect, "MyriadBold", kLevelGreen);
    levelTF_->setName("levelLabel");
    layout->setPosition(*levelTF_, 5, 22, &starRect);
    addChild(levelTF_);

    // The name gets the room above the bar, from the picture's right edge to the star's left edge:
    // a bar of 226, a picture of 88 and a star 40 wide leave 226 - 44 - 20 = 162.
    const display::Rectangle nameRect{xpBar_->x() + side / 2, r->y, barLength - side / 2 - star->width() / 2,
                                      xpBar_->y() - r->y};
    nameTF_ = uiFactory->getLabel("", 90, 100, 100, &nameRect, "MyriadBold");
    nameTF_->setName("nameLabel");
    nameTF_->setPosition(nameRect.x, nameRect.y);
    addChild(nameTF_);

    // Without a stage no listener is set and taps do nothing. The weak reference keeps the badge
    // from holding the stage alive.
    if (display::Stage* s = stage()) {
        auto stagePtr = s->shared_from_this();
        stage_ = stagePtr;
        stageToken_ = stagePtr->on(display::Event::TOUCH, [this](di::Event& e) { onStageTouch(e); });
    }
}

void Avatar::stopListening() {
    // A token of 0 means there is no listener, so a second call does nothing.
    if (auto s = stage_.lock(); s && stageToken_) s->off(display::Event::TOUCH, stageToken_);
    stageToken_ = 0;
    stage_.reset();
}

void Avatar::destroy() {
    stopListening();
    BaseComponent::destroy();
}

void Avatar::onStageTouch(di::Event& e) {
    // The listener is on the stage, so the badge has to check its own visibility and touchability
    // here.
    if (!player_ || !visible() || !touchable()) return;
    auto& te = static_cast<display::TouchEvent&>(e);
    for (const auto& t : te.touches) {
        if (t.phase != display::TouchPhase::ENDED) continue;
        if (!getBounds(nullptr).contains(t.globalX, t.globalY)) continue;
        // Without data: the local player's own profile.
        AppEvent ev(AppEvent::VIEW_PLAYER_PROFILE);
        dispatcher->dispatchEvent(ev);
        return;
    }
}

void Avatar::setUser(const std::shared_ptr<ShortPlayer>& player) {
    // Before create there is no picture, and the call is dropped without storing the player.
    if (!player || !picture_) return;
    if (player->fbAvatar && !player->fbAvatar->empty()) {
        picture_->load(*player->fbAvatar);
    } else {
        picture_->removeImage();
    }
    const std::string name = player->displayName();
    nameTF_->setText(shortenName_ ? StringUtil::shortenFbName(name) : name);
    levelTF_->setText(std::to_string(player->level));
    player_ = player;
    const double progress = player->getLevelProgress();
    // A NaN progress starts no tween and leaves the bar where it was.
    if (!std::isnan(progress)) {
        addTween(tween::to(shared_from_this(), XP_DURATION, {{"xp", progress}}, {.delay = XP_DELAY}));
    }
}

void Avatar::setXp(double value) {
    // The value is kept even before the bar exists; 0.25 puts the bar at 25 of 100.
    xp_ = value;
    if (xpBar_) xpBar_->setValue(xp_ * 100);
}

bool Avatar::tweenGet(std::string_view property, double& out) const {
    if (property == "xp") {
        out = xp_;
        return true;
    }
    return BaseComponent::tweenGet(property, out);
}

bool Avatar::tweenSet(std::string_view property, double value) {
    if (property == "xp") {
        setXp(value);
        return true;
    }
    return BaseComponent::tweenSet(property, value);
}
