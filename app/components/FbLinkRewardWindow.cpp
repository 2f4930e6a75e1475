/*
 * Builds a congratulation with the player's picture and the reward, and sends coins flying when it
 * closes. draw stacks its rows from top to bottom between startRow, endRow and the separators, and
 * close relies on the money icon that the reward row leaves behind. The amount is only displayed
 * here.
 */
#include "components/FbLinkRewardWindow.h"

#include "components/BaseButton.h"
#include "components/ImageLoader.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/UserInterfaceFactory.h"
#include "di/ServiceContainer.h"
#include "events/ParticleEvent.h"
#include "models/AppModel.h"
#include "ui/Label.h"

namespace {
constexpr std::uint32_t kYellow = 0xFFE400;
constexpr double kPictureHeight = 10;
}  // namespace

FbLinkRewardWindow::FbLinkRewardWindow(std::int32_t reward)
    : BaseWindow(std::nullopt, true), reward_(reward) {}

void FbLinkRewardWindow::inject(di::Injector& in) {
    BaseWindow::inject(in);
    in.inject(appModel);
}

void FbLinkRewardWindow::draw() {
    startRow();
    const auto& me = appModel ? appModel->localPlayer : nullptr;
    const auto side = static_cast<float>(layout->relHeight(kPictureHeight));
    auto picture = std::make_shared<ImageLoader>(side, side);
    picture->setName("fbPicture");
    addElement(picture);
    // The picture keeps its place in the row even when there is no player or no avatar.
    if (me && me->fbAvatar) picture->load(*me->fbAvatar);
    auto congrats = uiFactory->getLabel(locale->getTranslation("T_Congrats"), 5, 35, kPictureHeight, nullptr,
                                        "MyriadBoldCond", kYellow);
    congrats->setName("congratsText");
    addElement(congrats);
    endRow();
    addHorizontalSeparator();
    addElement(uiFactory->getLabel(locale->getTranslation("T_RewardForLinking"), 4, 40, 6));
    addHorizontalSeparator();
    addMoneyRewardRow(reward_);
    addSpacer(1, 3);
    addButton(locale->getTranslation("T_OK"))->setName("okBut");
}

void FbLinkRewardWindow::close() {
    // A second call during closing must not launch the coins again.
    if (closeStarted()) return;
    // Sent before the base class closes the window, while the icon is still there as the starting
    // point.
    if (moneyIcon() && dispatcher) {
        ParticleEvent e(ParticleEvent::ANIMATE, moneyIcon(), "coin");
        dispatcher->dispatchEvent(e);
    }
    BaseWindow::close();
}
