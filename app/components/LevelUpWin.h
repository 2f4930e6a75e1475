// Congratulates the player on a new level, shows the level's coin reward and offers to share the
// news. The coins were added when it opened; closing flies them to the lobby's counter.
#pragma once

#include <memory>

#include "components/BaseWindow.h"

class FBController;
class AppModel;

class LevelUpWin : public BaseWindow {
public:
    static constexpr int PRIORITY = 6;
    static constexpr double SOUND_DELAY = 0.3;
    static constexpr std::uint32_t GOLD = 0xFFD820;

    LevelUpWin();

    void inject(di::Injector& in) override;
    // The coin flight and "USER_UPDATED", then the usual fade-out.
    void close() override;

    std::shared_ptr<FBController> fbController;
    std::shared_ptr<AppModel> appModel;

protected:
    void draw() override;
    void drawAfterSizing() override;

private:
    void share();
};
