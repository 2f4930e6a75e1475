// Base of the mediators, the services that connect windows, menus and banners with the models.
// Every subscription that must end with a view goes into the listener book, which is emptied in
// one call when the view goes.
#pragma once

#include <memory>

#include "components/ListenerMap.h"
#include "di/EventBus.h"
#include "di/EventDispatcher.h"
#include "di/Injectable.h"

class BaseGameController;

class BaseMediator : public di::EventDispatcher, public di::Injectable {
public:
    void inject(di::Injector& in) override;

    std::shared_ptr<di::EventBus> dispatcher;
    std::shared_ptr<BaseGameController> gameController;

protected:
    ListenerMap listenerMap;
};
