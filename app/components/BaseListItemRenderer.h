// Base of every list row of the app: it receives the app's services when the list adds it under
// the root; subclasses build the row in initialize and show their item in commitData.
#pragma once

#include <memory>

#include "di/EventBus.h"
#include "ui/List.h"

class AssetsController;
class LayoutController;
class UserInterfaceFactory;
class LocaleController;

class BaseListItemRenderer : public ui::ListItemRenderer {
public:
    void inject(di::Injector& in) override;

    std::shared_ptr<di::EventBus> dispatcher;
    std::shared_ptr<AssetsController> assets;
    // Named so because the row's layout group already has a layout.
    std::shared_ptr<LayoutController> layoutCtrl;
    std::shared_ptr<UserInterfaceFactory> uiFactory;
    std::shared_ptr<LocaleController> locale;
};
