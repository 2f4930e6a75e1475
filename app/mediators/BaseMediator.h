// Base of the mediators, which connect windows and banners with models.
#pragma once

#include <memory>

#include "di/EventBus.h"
#include "di/EventDispatcher.h"
#include "di/Injectable.h"

class BaseGameController;

class BaseMediator : public di::EventDispatcher, public di::Injectable {
  public:
    void inject(di::Injector& in) override;

    std::shared_ptr<di::EventBus> dispatcher;
    std::shared_ptr<BaseGameController> gameController;
};
