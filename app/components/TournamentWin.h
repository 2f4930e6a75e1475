// The tournament: its tier and prize pool, the standings, the phase and the time left in it, and
// the Rules, Play and Sign-up buttons. It follows the model while it is open.
#pragma once

#include <memory>

#include "components/BaseWindow.h"

class TournamentModel;
namespace display {
class Image;
class NineSliceImage;
class Sprite;
}  // namespace display
namespace ui {
class Label;
class List;
}  // namespace ui

class TournamentWin : public BaseWindow {
public:
    TournamentWin();

    void inject(di::Injector& in) override;

    std::shared_ptr<TournamentModel> tournamentModel;

    // The window as the model stands now (also on every "TOURNAMENT_UPDATED").
    void applyModel();
    const std::shared_ptr<ui::List>& rankList() const { return list_; }

protected:
    void draw() override;
    void drawAfterSizing() override;

private:
    void onTick();
    void layoutButtons();

    std::shared_ptr<display::Sprite> box_;
    std::shared_ptr<display::Image> tierSymbol_;
    std::shared_ptr<ui::Label> prize_, phaseText_, countdownText_;
    std::shared_ptr<ui::List> list_;
    std::shared_ptr<display::Sprite> buttonRow_;
    std::shared_ptr<BaseButton> rulesBut_, playBut_, signUpBut_;
    std::shared_ptr<ui::Label> signUpLabel_;
};
