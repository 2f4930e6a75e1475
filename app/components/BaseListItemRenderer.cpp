/*
 * Fills a list row's services from the injector; until inject has run, this code has set none of
 * them.
 */
#include "components/BaseListItemRenderer.h"

#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/UserInterfaceFactory.h"
#include "di/ServiceContainer.h"

void BaseListItemRenderer::inject(di::Injector& in) {
    in.dispatcher(dispatcher);
    in.inject(assets);
    in.inject(layoutCtrl);
    in.inject(uiFactory);
    in.inject(locale);
}
