// Schedules the local reminders from the player's countdowns at every login.
#pragma once

#include <memory>

#include "mediators/BaseMediator.h"

class AppModel;
class LocaleController;
class LocalNotificationController;

class LocalNotificationMediator : public BaseMediator {
public:
    void inject(di::Injector& in) override;
    void postConstruct() override;

    std::shared_ptr<LocaleController> locale;
    std::shared_ptr<AppModel> appModel;
    std::shared_ptr<LocalNotificationController> localNotif;

private:
    void onLogIn();
    void schedule(const char* name, double seconds);
};
