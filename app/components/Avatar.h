// A player's badge: round picture, name, level star and experience bar. Touched while it shows a
// player, it opens the local player's own profile.
#pragma once

#include <memory>

#include "components/BaseComponent.h"

class ImageLoader;
class ShortPlayer;
namespace ui {
class Label;
class ProgressBar;
}  // namespace ui

class Avatar : public BaseComponent {
public:
    static constexpr double XP_DELAY = 1.0, XP_DURATION = 1.0;

    Avatar(display::Rectangle layoutRect, bool shortenName);
    ~Avatar() override;

    // The badge must already be on the stage: it listens to the stage's touches.
    void create() override;
    void destroy() override;
    void setUser(const std::shared_ptr<ShortPlayer>& player);

    double xp() const { return xp_; }
    // Moves the bar to xp x 100.
    void setXp(double value);

    const std::shared_ptr<ShortPlayer>& player() const { return player_; }
    const std::shared_ptr<ImageLoader>& picture() const { return picture_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameTF_; }
    const std::shared_ptr<ui::Label>& levelLabel() const { return levelTF_; }
    const std::shared_ptr<ui::ProgressBar>& xpBar() const { return xpBar_; }

    bool tweenGet(std::string_view property, double& out) const override;
    bool tweenSet(std::string_view property, double value) override;

private:
    void onStageTouch(di::Event& e);
    void stopListening();

    bool shortenName_;
    std::shared_ptr<ShortPlayer> player_;
    double xp_ = 0;
    std::shared_ptr<ImageLoader> picture_;
    std::shared_ptr<ui::Label> nameTF_, levelTF_;
    std::shared_ptr<ui::ProgressBar> xpBar_;
    std::weak_ptr<display::DisplayObject> stage_;
    di::ListenerToken stageToken_ = 0;
};
