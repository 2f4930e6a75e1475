/*
 * Builds a player's seat from a masked picture, labels, a star and a turn arrow, and keeps it in
 * step with the bound seat model. Create builds the parts and subscribes to touches, chat and
 * gifts; binding then subscribes to the seat and raises one update that fills the parts in. Later
 * updates take the same path, and the game model's state decides whether score and arrow show.
 * Chat and gift notices are filtered by the seat's own username and database id.
 */
#include "king/components/KingPlayerAvatar.h"

#include <cmath>

#include "components/ImageLoader.h"
#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/UserInterfaceFactory.h"
#include "di/ServiceContainer.h"
#include "display/Events.h"
#include "display/Image.h"
#include "display/PixelMaskSprite.h"
#include "events/AppEvent.h"
#include "king/constants/C_King.h"
#include "king/events/PlayerEvent.h"
#include "king/models/KingModel.h"
#include "king/models/KingPlayerModel.h"
#include "models/ChatModel.h"
#include "models/ShortPlayer.h"
#include "net/ServerObject.h"
#include "runtime/Log.h"
#include "util/StringUtil.h"

#if __has_include("components/SpeechBubble.h")
#include "components/SpeechBubble.h"
// Without that header bubble_ stays null, while the latest chat text is still recorded.
#define KING_AVATAR_HAS_BUBBLE 1
#endif

namespace {

// Screen seat from the direction towards the table's centre: 0 bottom, 1 right, 2 top, 3 left.
int screenSeatOf(display::Point d) {
    // The y axis points down, so a centre above the seat (y below 0) means the bottom seat. The
    // vertical test comes first and decides for a diagonal direction; (-1, 0) gives 1 and (1, 0)
    // gives 3.
    if (d.y < 0) return 0;
    if (d.x < 0) return 1;
    if (d.y > 0) return 2;
    return 3;
}

template <class T>
std::shared_ptr<T> optionalService(di::Injector& in) {
    // Only a missing service becomes null; other exceptions pass through.
    try {
        return in.get<T>();
    } catch (const di::ServiceNotFound&) {
        return nullptr;
    }
}

void fitHeight(display::Image& img, float height) {
    // An image without a texture becomes a square of the given height.
    const float th = img.texture() ? img.texture()->height() : 0;
    const float tw = img.texture() ? img.texture()->width() : 0;
    img.setSize(th > 0 ? tw * height / th : height, height);
}

}  // namespace

// The rectangle's origin is dropped, so everything inside is placed relative to the seat's own
// corner.
KingPlayerAvatar::KingPlayerAvatar(display::Rectangle layoutRect, display::Point direction,
                                   float arrowRotation)
    : BaseComponent(display::Rectangle{0, 0, layoutRect.width, layoutRect.height}),
      box_{0, 0, layoutRect.width, layoutRect.height},
      dir_(direction),
      arrowRotation_(arrowRotation) {
    setName("seat_" + std::to_string(screenSeatOf(direction)));
}

KingPlayerAvatar::~KingPlayerAvatar() = default;

void KingPlayerAvatar::inject(di::Injector& in) {
    BaseComponent::inject(in);
    // A model assigned before injection is kept when the service is missing.
    if (auto m = optionalService<KingModel>(in)) kingModel = m;
    if (auto c = optionalService<ChatModel>(in)) chatModel = c;
}

// Moves from the middle of the seat by half its size along the direction. A seat of 200 by 100
// with direction (0, -1) gives (100, 0), the middle of the top edge.
display::Point KingPlayerAvatar::arrowHome() const {
    return {box_.width / 2 + dir_.x * box_.width / 2, box_.height / 2 + dir_.y * box_.height / 2};
}

void KingPlayerAvatar::create() {
    // group_ marks the seat as built, so a second call does nothing, and a call made before the
    // services are there can be repeated.
    if (group_ || !layout || !assets || !uiFactory) return;
    // Seats left and right of the centre carry name and score above and below the picture; the
    // others carry them on either side of it.
    const bool sideSeat = std::abs(dir_.x) > std::abs(dir_.y);

    group_ = std::make_shared<display::Sprite>();
    frame_ = assets->getImage("kingAvatar");
    frame_->setName("avatarFrame");
    fitHeight(*frame_, static_cast<float>(layout->relHeight(FRAME_HEIGHT, &box_)));
    const float fw = frame_->width(), fh = frame_->height();
    const display::Rectangle frameRect{0, 0, fw, fh};

    masked_ = std::make_shared<display::PixelMaskSprite>();
    auto mask = assets->getImage("kingAvatarMask");
    mask->setSize(fw, fh);
    masked_->setMask(mask);
    // An inset of 6 percent and a size of 88 leave 6 percent on the far side too, so the picture
    // is centred in the frame. Change both values together.
    const float ps = static_cast<float>(PICTURE_SIZE / 100);
    picture_ = std::make_shared<ImageLoader>(fw * ps, fh * ps);
    picture_->setPosition(static_cast<float>(layout->relX(PICTURE_INSET, &frameRect)),
                          static_cast<float>(layout->relY(PICTURE_INSET, &frameRect)));
    picture_->setDefaultAvatar(assets->getImage("defaultAvatar"));
    masked_->addChild(picture_);
    group_->addChild(masked_);
    // Added after the masked picture, so the frame is drawn over the picture's edge.
    group_->addChild(frame_);
    group_->setPosition((box_.width - fw) / 2, (box_.height - fh) / 2);
    addChild(group_);

    const float gx = group_->x(), gy = group_->y();
    const double nameH = NAME_TEXT * 1.5, scoreH = SCORE_TEXT * 1.5;
    if (sideSeat) {
        name_ = uiFactory->getLabel("", NAME_TEXT, 100, nameH, &box_);
        name_->setPosition(0, gy - name_->height());
        score_ = uiFactory->getLabel("", SCORE_TEXT, 100, scoreH, &box_, "MyriadBoldCond", 0xFFFFFF);
        score_->setPosition(0, gy + fh);
    } else {
        // The name is right-aligned and the score left-aligned, so both texts keep the same gap to
        // the frame whatever their length.
        const float gap = static_cast<float>(LABEL_GAP / 100) * fw;
        name_ = uiFactory->getLabel("", NAME_TEXT, 100, nameH, &box_, "MyriadBoldCond", 0xFFFFFF, "right");
        name_->setPosition(gx - gap - name_->width(), gy + (fh - name_->height()) / 2);
        score_ = uiFactory->getLabel("", SCORE_TEXT, 100, scoreH, &box_, "MyriadBoldCond", 0xFFFFFF, "left");
        score_->setPosition(gx + fw + gap, gy + (fh - score_->height()) / 2);
    }
    // update shrinks long names, so the full size is kept here to start from again.
    nameSize_ = name_->format().size;
    addChild(name_);
    // Starts hidden, so that the first update of a running game fades it in.
    score_->setAlpha(0);
    score_->setVisible(false);
    addChild(score_);

    star_ = assets->getImage("xpStar");
    layout->putInRect(*star_, display::Rectangle{-15, 54, 45, 45}, &frameRect);
    group_->addChild(star_);
    // Read back after the star has been placed, because the level is positioned from the star's
    // final bounds. Both are children of the group and share its coordinates.
    const display::Rectangle starRect{star_->x(), star_->y(), star_->width(), star_->height()};
    level_ = uiFactory->getLabel("", 36, 58, 40, &starRect, "MyriadBoldCond", LEVEL_COLOUR);
    level_->setPosition(static_cast<float>(layout->relX(21, &starRect)),
                        static_cast<float>(layout->relY(30, &starRect)));
    group_->addChild(level_);

    arrow_ = assets->getImage("activePlayerArrow");
    fitHeight(*arrow_, static_cast<float>(layout->relHeight(ARROW_HEIGHT)));
    // With the pivot in the middle the arrow turns about its centre, and its position means that
    // centre.
    arrow_->setPivot(arrow_->width() / 2, arrow_->height() / 2);
    arrow_->setRotation(arrowRotation_);
    // The bobbing starts here and goes inwards: with direction (0, -1) in a seat 100 high, y moves
    // between 0 and 10.
    const display::Point home = arrowHome();
    arrow_->setPosition(home.x, home.y);
    arrow_->setAlpha(0);
    arrow_->setVisible(false);
    addChild(arrow_);
    // Towards the seat, back and forth for as long as the seat is shown.
    addTween(tween::to(arrow_, BOB_DUR,
                       {{"x", home.x - dir_.x * box_.width * BOB_X / 100},
                        {"y", home.y - dir_.y * box_.height * BOB_Y / 100}},
                       {.ease = tween::ease::quadOut, .repeat = -1, .yoyo = true}));

#ifdef KING_AVATAR_HAS_BUBBLE
    auto bubble = std::make_shared<SpeechBubble>(BUBBLE_HEIGHT, isMirrored());
    addChild(bubble);
    bubble->create();
    bubble->setPosition(box_.width / 2, box_.height / 2);
    bubble_ = bubble;
#endif

    on(
        display::Event::TOUCH,
        [this](di::Event& e) {
            if (auto* te = dynamic_cast<display::TouchEvent*>(&e)) onTouch(*te);
        },
        this);
    // The models are looked at only once here, so chatModel has to be set before create runs.
    if (chatModel) addMap(chatModel, AppEvent::CHAT_MSG_RECEIVED, this, &KingPlayerAvatar::onChat);
    if (dispatcher) addMap(dispatcher, AppEvent::ITEM_GIFT_RECEIVED, this, &KingPlayerAvatar::onGift);
}

// A null seat only ends the following; what was last shown stays.
void KingPlayerAvatar::bindTo(const std::shared_ptr<KingPlayerModel>& seat) {
    if (seat_) seat_->off(PlayerEvent::UPDATED, this, &KingPlayerAvatar::onSeatUpdated);
    seat_ = seat;
    if (!seat_) return;
    addMap(seat_, PlayerEvent::UPDATED, this, &KingPlayerAvatar::onSeatUpdated);
    // The seat's zones listen too; they take touches only while the seat is active.
    PlayerEvent e(PlayerEvent::UPDATED, seat_.get());
    // This also reaches the listener attached just above and so fills the avatar. It must come
    // after addMap, and after create, since update does nothing before the parts exist.
    seat_->dispatchEvent(e);
}

void KingPlayerAvatar::onSeatUpdated(PlayerEvent&) {
    if (seat_) update(*seat_);
}

// False without a King model, which keeps score and arrow hidden.
bool KingPlayerAvatar::stateIs(std::string_view s) const {
    return kingModel && kingModel->state == s;
}

void KingPlayerAvatar::update(const KingPlayerModel& seat) {
    if (!group_) return;
    const std::string name = seat.username ? StringUtil::shortenFbName(*seat.username) : std::string();
    // The comparison with the shown text avoids fitting the name again on each update.
    if (name != name_->text()) {
        // A long first name shrinks to the seat's width instead of running off the table's edge.
        name_->setText(name);
        // Without this reset a short name following a long one would keep the shrunken size.
        name_->setFontSize(static_cast<float>(nameSize_));
        fitText(*name_);
    }
    if (level_->text().empty() && seat.level != 0) level_->setText(std::to_string(seat.level));

    // The address is compared because updates also come for scores and turns, which must not
    // reload the picture.
    if (!seat.avatar.empty() && seat.avatar != picture_->url()) {
        masked_->setAnimated(true);
        // The delayed call holds the mask weakly, so it neither keeps it alive nor touches it once
        // it is gone.
        std::weak_ptr<display::PixelMaskSprite> weak = masked_;
        picture_->load(seat.avatar, [this, weak] {
            addTween(tween::delayedCall(MASK_SETTLE,
                                        [weak] {
                                            if (auto m = weak.lock()) m->setAnimated(false);
                                        },
                                        {this, "maskSettle"}));
        });
    }

    // Outside a running game the text is left alone, so the last score stays readable while it
    // fades out.
    if (stateIs(C_King::GAME_RUNNING)) {
        score_->setText(std::to_string(seat.gameScore));
        addTween(tween::to(score_, SCORE_FADE, {{"autoAlpha", 1}}));
    } else {
        addTween(tween::to(score_, SCORE_FADE, {{"autoAlpha", 0}}));
    }

    // An active seat gets the arrow only while a game runs or a contract is being chosen.
    const bool turn = seat.isActive && (stateIs(C_King::GAME_RUNNING) || stateIs(C_King::SELECT_CONTRACT));
    addTween(tween::to(arrow_, ARROW_FADE, {{"autoAlpha", turn ? 1.0 : 0.0}}));
}

void KingPlayerAvatar::onTouch(display::TouchEvent& e) {
    if (!e.getTouch(*this, display::TouchPhase::ENDED)) return;
    // A seat whose database id is 0 opens no profile.
    if (!seat_ || seat_->dbId == 0 || !dispatcher) return;
    AppEvent profile(AppEvent::VIEW_INGAME_PLAYER_PROFILE, seat_->toShortPlayer());
    dispatcher->dispatchEvent(profile);
}

void KingPlayerAvatar::onChat(di::Event&) {
    if (!chatModel || !seat_ || !seat_->username) return;
    const auto& msg = chatModel->latestMessage();
    // The sender is compared with the full username, not with the shortened name on the label.
    if (!msg || msg->sender != *seat_->username) return;
    lastBubble_ = msg->text;
#ifdef KING_AVATAR_HAS_BUBBLE
    if (auto b = std::dynamic_pointer_cast<SpeechBubble>(bubble_)) b->showText(msg->text);
#endif
}

void KingPlayerAvatar::onGift(di::Event& e) {
    if (!seat_) return;
    const net::ServerObject* notice = nullptr;
    // The notice may arrive as the object itself or as a shared pointer to it; both are accepted.
    if (const auto* obj = e.dataAs<net::ServerObject>()) notice = obj;
    if (const auto* ptr = e.dataAs<std::shared_ptr<net::ServerObject>>()) notice = ptr->get();
    if (!notice) {
        runtime::trace("KingPlayerAvatar: a gift notice without its receiver and gift; ignored");
        return;
    }
    const auto user = notice->tryGetInt(GIFT_USER_KEY);
    std::optional<std::int32_t> gift = notice->tryGetInt(GIFT_ID_KEY);
    // The gift may be a plain number or an object with an "id": 7 and an object whose id is 7 give
    // the same result.
    if (!gift)
        if (const auto* g = notice->tryGetObject(GIFT_ID_KEY)) gift = g->tryGetInt("id");
    if (!user || !gift) {
        runtime::trace("KingPlayerAvatar: a gift notice without its receiver and gift; ignored");
        return;
    }
    // The notice is not addressed to one seat, so each avatar drops those for other receivers. The
    // test for 0 keeps a seat without an id from matching a receiver of 0.
    if (*user != seat_->dbId || seat_->dbId == 0) return;
    showGift(*gift);
}

void KingPlayerAvatar::showGift(std::int32_t giftId) {
    if (!group_) return;
    // The loader is made for the first gift and reused, so a later gift replaces the earlier one.
    if (!gift_) {
        const float size = static_cast<float>(layout->relHeight(GIFT_SIZE, &box_));
        gift_ = std::make_shared<ImageLoader>(size, size);
        // Over the picture's lower right corner, a quarter of the gift inside it.
        const float cornerX = picture_->x() + picture_->loaderWidth();
        const float cornerY = picture_->y() + picture_->loaderHeight();
        // The picture's coordinates are relative to the group, while the gift is a child of the
        // avatar, hence the group's offset. A gift of size 40 starts 10 before the corner on both
        // axes.
        gift_->setPosition(group_->x() + cornerX - size / 4, group_->y() + cornerY - size / 4);
        gift_->setTouchable(false);
        addChild(gift_);
    }
    gift_->load("Assets/gifts/gift_" + std::to_string(giftId), {}, true);
}

void KingPlayerAvatar::destroy() {
    if (destroyed()) return;
    // Stops the seat from calling this avatar before the base class is torn down.
    if (seat_) seat_->off(PlayerEvent::UPDATED, this, &KingPlayerAvatar::onSeatUpdated);
    BaseComponent::destroy();
}
