/*
 * Draws one card as two stacked sides of equal size, a back and a face, and shows one of them at a
 * time. The sides are built once, then binding a model fills the face and subscribes to the
 * model's updates, which rebuild the face when its suit or value changed and refresh the
 * background's tint. A flip is a delayed swap of visibility kept in flip_, so that a newer request
 * can cancel an older one.
 */
#include "king/components/CardComp.h"

#include <numbers>

#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "display/Image.h"
#include "king/constants/C_CardSuit.h"
#include "king/constants/C_CardVal.h"
#include "king/events/CardEvent.h"
#include "king/models/CardModel.h"
#include "runtime/Log.h"

namespace {

constexpr float kInnerMargin = 0.05f;    // of the face, on every side
constexpr float kMarkWidth = 0.18f;      // of the inner width
constexpr float kMarkInset = 0.02f;      // of the inner rectangle
constexpr float kCourtHeight = 0.76f;    // of the face
constexpr float kBigSuitHeight = 0.42f;  // of the face
constexpr std::uint32_t kBlackMarks = 0x000000;

// Scales an image to a height keeping its texture's aspect.
void fitHeight(display::Image& img, float height) {
    // Without a texture both sizes count as 0 and the image becomes a square of the given height.
    // A texture 100 wide and 200 high fitted to height 50 becomes 25 wide.
    const float th = img.texture() ? img.texture()->height() : 0;
    const float tw = img.texture() ? img.texture()->width() : 0;
    img.setSize(th > 0 ? tw * height / th : height, height);
}

void fitWidth(display::Image& img, float width) {
    const float th = img.texture() ? img.texture()->height() : 0;
    const float tw = img.texture() ? img.texture()->width() : 0;
    img.setSize(width, tw > 0 ? th * width / tw : width);
}

}  // namespace

CardComp::CardComp() = default;
CardComp::~CardComp() = default;

std::string CardComp::nameFor(std::int32_t objId) {
    return "card_" + std::to_string(objId);
}

void CardComp::create() {
    // back_ doubles as the sign that the card is built. A call without layout or assets leaves it
    // null, so a later call, also the one in bindTo, can still build.
    if (back_ || !layout || !assets) return;
    h_ = static_cast<float>(layout->relHeight(CARD_RECT.height));
    w_ = static_cast<float>(h_ * CARD_ASPECT);
    _layoutRect = display::Rectangle{0, 0, w_, h_};

    back_ = assets->getImage("cardBackBg");
    // An empty image stands in for a missing picture, so the code below needs no null checks.
    if (!back_) back_ = std::make_shared<display::Image>(nullptr);
    back_->setSize(w_, h_);
    // Shifting both sides by half their size puts the component's origin at the card's centre.
    back_->setPosition(-w_ / 2, -h_ / 2);
    addChild(back_);

    face_ = std::make_shared<display::Sprite>();
    face_->setPosition(-w_ / 2, -h_ / 2);
    face_->setVisible(false);
    // Six pictures that turn and move together: drawn as one.
    face_->setFlattened(true);
    frontBg_ = assets->getImage("cardFrontBg");
    if (!frontBg_) frontBg_ = std::make_shared<display::Image>(nullptr);
    frontBg_->setSize(w_, h_);
    // The background must stay the face's first child, because buildFace removes everything above
    // index 0.
    face_->addChild(frontBg_);
    addChild(face_);
}

void CardComp::bindTo(const std::shared_ptr<CardModel>& cardModel) {
    if (!cardModel) return;
    if (!back_) create();
    // Unsubscribing first also keeps a repeated binding of the same model from listening twice.
    if (model_) model_->off(CardEvent::MODEL_UPDATE, this, &CardComp::onModelUpdate);
    model_ = cardModel;
    // shared_from_this needs the card to be owned by a shared_ptr already, so binding cannot
    // happen in a constructor.
    model_->component = std::dynamic_pointer_cast<BaseComponent>(shared_from_this());
    setName(nameFor(model_->objId));
    if (face_) buildFace();
    addMap(model_, CardEvent::MODEL_UPDATE, this, &CardComp::onModelUpdate);
    applyTint();
}

void CardComp::buildFace() {
    // Marks of an earlier binding go; the background stays.
    while (face_->numChildren() > 1) face_->removeChildAt(face_->numChildren() - 1, true);
    // Recorded before the early return, so a card without suit and value counts as built and is
    // rebuilt once they arrive.
    builtSuit_ = model_->suit;
    builtValue_ = model_->value;
    if (model_->suit.empty() && model_->value.empty()) return;  // face down to this app
    if (C_CardSuit::ordinal(model_->suit) < 0 || C_CardVal::ordinal(model_->value) < 0)
        runtime::trace("CardComp: card " + std::to_string(model_->objId) + " has an unknown suit or value");

    // On a card of 200 by 300 this is a rectangle at 10, 15 of 180 by 270.
    const display::Rectangle inner{w_ * kInnerMargin, h_ * kInnerMargin, w_ * (1 - 2 * kInnerMargin),
                                   h_ * (1 - 2 * kInnerMargin)};
    const bool black = model_->suit == C_CardSuit::CLUB || model_->suit == C_CardSuit::SPADE;
    const float markW = inner.width * kMarkWidth;
    // The second pass mirrors the first through the card's centre: with an inner width of 180 the
    // marks stand at x 13.6 and 186.4, the latter turned by half a circle.
    for (int corner = 0; corner < 2; ++corner) {
        const float px = inner.x + inner.width * (corner == 0 ? kMarkInset : 1 - kMarkInset);
        const float py = inner.y + inner.height * (corner == 0 ? kMarkInset : 1 - kMarkInset);
        const float turn = corner == 0 ? 0.0f : std::numbers::pi_v<float>;
        for (const std::string& id : {"cardText" + model_->value, "suitSmall_" + model_->suit}) {
            auto mark = assets->getImage(id);
            if (!mark) continue;
            fitWidth(*mark, markW);
            mark->setPosition(px, py);
            mark->setRotation(turn);
            // Only the value is coloured here; the suit mark keeps its picture's own colours.
            if (black && id.starts_with("cardText")) mark->setColor(kBlackMarks);
            face_->addChild(mark);
        }
    }
    const bool court =
        model_->value == C_CardVal::_J || model_->value == C_CardVal::_Q || model_->value == C_CardVal::_K;
    // Court pictures are chosen by value alone, other cards by suit. A card 300 high gets a court
    // picture 228 high or a suit 126 high.
    auto middle = assets->getImage(court ? "cardFace" + model_->value : "suitBig_" + model_->suit);
    if (middle) {
        fitHeight(*middle, h_ * (court ? kCourtHeight : kBigSuitHeight));
        middle->setPosition((w_ - middle->width()) / 2, (h_ - middle->height()) / 2);
        face_->addChild(middle);
    }
}

void CardComp::onModelUpdate(di::Event&) {
    // Updates also come for changes of playability, so the marks are rebuilt only when the face
    // differs from the one last built.
    if (face_ && model_ && (model_->suit != builtSuit_ || model_->value != builtValue_)) buildFace();
    applyTint();
}

void CardComp::applyTint() {
    if (!frontBg_ || !model_) return;
    const std::uint32_t colour = model_->canBePlayed ? PLAYABLE_TINT : UNPLAYABLE_TINT;
    addTween(tween::to(frontBg_, TINT_DUR, {tween::Prop::colour("color", colour)}));
}

bool CardComp::faceShown() const {
    return face_ && face_->visible();
}

// True between the request and the swap; faceShown still reports the old side during that time.
bool CardComp::flipPending() const {
    return flip_ && flip_->active();
}

void CardComp::showSide(bool face) {
    if (!face_ || !back_) return;
    face_->setVisible(face);
    back_->setVisible(!face);
}

void CardComp::cancelFlip() {
    if (flip_) flip_->kill();
    flip_.reset();
}

// After flipToFace at 0 and flipToBack at 0.2 seconds, only the back's swap runs, at 0.5.
void CardComp::flipLater(bool face) {
    cancelFlip();
    flip_ = tween::delayedCall(FLIP_DUR, [this, face] { showSide(face); }, {this, "flip"});
    addTween(flip_);
}

void CardComp::flipToFace() {
    flipLater(true);
}

void CardComp::flipToBack() {
    flipLater(false);
}

void CardComp::flipToFaceInstantly() {
    // A flip still pending would otherwise turn the card again after this call.
    cancelFlip();
    showSide(true);
}

void CardComp::destroy() {
    if (destroyed()) return;
    BaseComponent::destroy();
    flip_.reset();
}
