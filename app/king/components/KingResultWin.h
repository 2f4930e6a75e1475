// The match results: one line per seat by place (match total, ties by seat index) with its points,
// coins and experience won, and the way out: a rematch in the same room or the lobby. A player who
// cannot pay the next entry fee gets the shop instead of an active Rematch.
#pragma once

#include <memory>
#include <vector>

#include "components/BaseWindow.h"

class AppModel;
class KingModel;
class KingPlayerModel;

class KingResultWin : public BaseWindow {
public:
    static constexpr int PRIORITY = 0;
    static constexpr double ROW_WIDTH = 60;
    static constexpr double ROW_HEIGHT = 6;
    static constexpr double TEXT_SIZE = 2.75;

    KingResultWin();

    void inject(di::Injector& in) override;

    // The seats by place: match total, highest first; equal totals by seat index.
    static std::vector<KingPlayerModel*> placesOf(const KingModel& model);

    std::shared_ptr<KingModel> kingModel;
    std::shared_ptr<AppModel> appModel;
    // True when closed by Rematch, false by Lobby; read when the fade-out completes.
    bool rematch = false;

    const std::shared_ptr<BaseButton>& rematchButton() const { return rematchBut_; }

protected:
    void draw() override;
    void drawAfterSizing() override;

private:
    void choose(bool again);
    void openShop();
    void onUserUpdated();

    std::shared_ptr<BaseButton> rematchBut_;
    bool shopOpened_ = false;
};
