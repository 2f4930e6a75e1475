/*
 * Rebuilds the set of reminders at LOG_IN: the old ones are cancelled, then the gift and mini-game
 * countdowns still running each get one, timed by the seconds they have left. The bus must be
 * injected, and locale too once a reminder is due, as they are used unchecked.
 */
#include "mediators/LocalNotificationMediator.h"

#include <string>

#include "constants/C_LocalNotif.h"
#include "controllers/LocalNotificationController.h"
#include "controllers/LocaleController.h"
#include "di/ServiceContainer.h"
#include "events/AppEvent.h"
#include "models/AppModel.h"
#include "models/ShortPlayer.h"

void LocalNotificationMediator::inject(di::Injector& in) {
    BaseMediator::inject(in);
    in.inject(locale);
    in.inject(appModel);
    in.inject(localNotif, "localNotif");
}

void LocalNotificationMediator::postConstruct() {
    dispatcher->on(AppEvent::LOG_IN, this, &LocalNotificationMediator::onLogIn);
}

void LocalNotificationMediator::onLogIn() {
    if (!localNotif) return;
    // Cancelling comes before the other checks, so a login without a player leaves no reminders
    // from an earlier one.
    localNotif->cancelAllNotifications();
    if (!localNotif->isSupported() || !appModel || !appModel->localPlayer) return;
    const auto& player = *appModel->localPlayer;
    if (player.giftCountdown && player.giftCountdown->getSecondsRemaining() > 0)
        schedule(C_LocalNotif::GIFT, player.giftCountdown->getSecondsRemaining());
    if (player.minigameCountdown && player.minigameCountdown->getSecondsRemaining() > 0)
        schedule(C_LocalNotif::FREE_MINI_GAME, player.minigameCountdown->getSecondsRemaining());
}

void LocalNotificationMediator::schedule(const char* name, double seconds) {
    const int id = C_LocalNotif::getId(name);
    // The id also picks the texts: 7 would give T_NotifTitle_7 and T_NotifText_7.
    const std::string n = std::to_string(id);
    localNotif->registerNotification(id, seconds, locale->getTranslation("T_NotifTitle_" + n),
                                     locale->getTranslation("T_NotifText_" + n));
}
