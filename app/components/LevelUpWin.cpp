/*
 * Shows the local player's level and coin reward, plays a delayed sound and passes a share request
 * to the Facebook controller. Level and reward are read once while drawing, whereas share reads
 * the level again when pressed. Closing announces the coins first and then hands over to the base
 * window.
 */
#include "components/LevelUpWin.h"

#include <string>

#include "components/BaseButton.h"
#include "controllers/FBController.h"
#include "controllers/LocaleController.h"
#include "controllers/SoundController.h"
#include "controllers/UserInterfaceFactory.h"
#include "di/ServiceContainer.h"
#include "models/AppModel.h"
#include "ui/Label.h"

namespace {
constexpr double kTextSize = 4, kTextWidth = 50, kTextHeight = 7;
constexpr double kPileHeight = 30;
}  // namespace

LevelUpWin::LevelUpWin() : BaseWindow(std::nullopt, true) {
    priority = PRIORITY;
}

void LevelUpWin::inject(di::Injector& in) {
    BaseWindow::inject(in);
    in.inject(fbController, "fbController");
    in.inject(appModel);
}

void LevelUpWin::draw() {
    // The delayed call may outlive the sound controller, so it holds a weak pointer and stays
    // silent if that has gone.
    std::weak_ptr<SoundController> sound = audio;
    addTween(tween::delayedCall(SOUND_DELAY,
                                [sound] {
                                    if (auto s = sound.lock()) s->playSound("levelUp");
                                },
                                {this, "levelUpSound"}));
    // With no model or no local player the window still draws, showing level 0 and reward 0.
    const auto& player = appModel ? appModel->localPlayer : nullptr;
    const int level = player ? player->level : 0;
    const int reward = player ? player->levelUpReward : 0;
    // The number follows the translation directly, so any space between them has to be part of the
    // translated text; share() adds its own.
    auto label = uiFactory->getLabel(locale->getTranslation("T_LevelUp") + std::to_string(level), kTextSize,
                                     kTextWidth, kTextHeight, nullptr, "MyriadBoldCond", GOLD, "center",
                                     false, "bold");
    label->setName("levelUpText");
    addElement(label);
    addSpacer(1, 2);
    addMoneyRewardRow(reward);
    addSpacer(1, 2);
    auto shareBut = uiFactory->getButton(BUT_WIDTH, BUT_HEIGHT, locale->getTranslation("T_Share"), "blueBut");
    shareBut->setName("shareBut");
    std::weak_ptr<display::DisplayObject> weak = weak_from_this();
    shareBut->on(
        display::Event::TRIGGERED,
        [weak](di::Event&) {
            if (auto self = weak.lock()) static_cast<LevelUpWin&>(*self).share();
        },
        this);
    addElement(shareBut);
    addSpacer(1, 2);
    auto ok = addButton(locale->getTranslation("T_OK"));
    ok->setName("okBut");
}

void LevelUpWin::drawAfterSizing() {
    drawMoneyPile(kPileHeight);
}

void LevelUpWin::share() {
    const int level = appModel && appModel->localPlayer ? appModel->localPlayer->level : 0;
    const std::string name = locale->getTranslation("T_ShareLevelUpTitle") + " " + std::to_string(level);
    const std::string zone = appModel ? appModel->zoneName : "";
    // The description key depends on the zone: "King" gives "T_KingShareLevelUpDesc", and without
    // a model it becomes "T_ShareLevelUpDesc".
    const std::string description = locale->getTranslation("T_" + zone + "ShareLevelUpDesc");
    if (fbController) fbController->shareEvent({{"name", name}, {"desc", description}});
}

void LevelUpWin::close() {
    // A repeated close must stop here, or the coins would be announced a second time.
    if (closeStarted()) return;
    announceCoinsOnClose();
    BaseWindow::close();
}
