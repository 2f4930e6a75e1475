// Base of the controller services: the shared collaborators every controller gets by injection.
#pragma once

#include <memory>

#include "di/EventBus.h"
#include "di/EventDispatcher.h"
#include "di/Injectable.h"

// Forward declarations are enough for the shared_ptr fields below; a source file that calls into
// one of these classes includes its header.
class SoundController;
class LayoutController;
class LocaleController;
class LocalDataController;
class BaseGameController;
class AnalyticsController;

class BaseController : public di::EventDispatcher, public di::Injectable {
  public:
    void inject(di::Injector& in) override;

    // The shared bus, distinct from the events a controller can dispatch itself as an
    // EventDispatcher.
    std::shared_ptr<di::EventBus> dispatcher;
    std::shared_ptr<SoundController> audio;
    std::shared_ptr<LayoutController> layout;
    std::shared_ptr<LocaleController> locale;
    std::shared_ptr<LocalDataController> localData;
    std::shared_ptr<BaseGameController> gameController;
    std::shared_ptr<AnalyticsController> analytics;
};
