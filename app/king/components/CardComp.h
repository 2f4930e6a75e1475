// One card on the King table: its back and its face composed at run time from the card parts
// (background, value and small suit marks in two opposite corners, the court picture or the big
// suit in the middle). It follows its model's playability with a tint; the zones move it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "components/BaseComponent.h"
#include "display/Geom.h"

class CardModel;
namespace display {
class Image;
}

class CardComp : public BaseComponent {
public:
    // Percent of the screen; the width is replaced by the height times CARD_ASPECT.
    static constexpr display::Rectangle CARD_RECT{0, 0, 22, 32};
    static constexpr double CARD_ASPECT = 0.69697;
    // The sides swap this long after a flip is asked for; there is no turning animation.
    static constexpr double FLIP_DUR = 0.3;
    static constexpr double TINT_DUR = 0.5;
    static constexpr std::uint32_t PLAYABLE_TINT = 0xFFFFFF;
    static constexpr std::uint32_t UNPLAYABLE_TINT = 0xCCCCCC;

    CardComp();
    ~CardComp() override;

    // Builds both sides (the face hidden); needs the layout and the assets, so it runs once the
    // card is under the root.
    void create() override;
    // Composes the face from the suit and value, names the card after its object id, remembers
    // itself as the model's view and applies the playable tint.
    void bindTo(const std::shared_ptr<CardModel>& cardModel);
    const std::shared_ptr<CardModel>& model() const { return model_; }

    // Show the face or the back FLIP_DUR later; a new request cancels one still pending.
    void flipToFace();
    void flipToBack();
    void flipToFaceInstantly();
    bool faceShown() const;
    bool flipPending() const;

    float cardWidth() const { return w_; }
    float cardHeight() const { return h_; }
    const std::shared_ptr<display::Image>& faceBackground() const { return frontBg_; }

    // The zone that holds the card marks it once it asked for it to be played, so that a third
    // tap does not ask again before the hand is laid out.
    bool playRequested = false;

    void destroy() override;

    static std::string nameFor(std::int32_t objId);

private:
    void buildFace();
    void showSide(bool face);
    void flipLater(bool face);
    void cancelFlip();
    void applyTint();
    void onModelUpdate(di::Event& e);

    std::shared_ptr<CardModel> model_;
    std::shared_ptr<display::Image> back_;
    std::shared_ptr<display::Sprite> face_;
    // The face the marks show; a card's face changes when it comes into view and at a new deal.
    std::string builtSuit_, builtValue_;
    std::shared_ptr<display::Image> frontBg_;
    tween::TweenPtr flip_;
    float w_ = 0, h_ = 0;
};

using CardCompPtr = std::shared_ptr<CardComp>;
