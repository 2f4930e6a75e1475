/*
 * Scales one picture to a height of 10 layout units, keeping its proportions, and turns a tap into
 * a request on the dispatcher; whoever handles that event does the rest.
 */
#include "components/DeedNotif.h"

#include "components/BannerSlide.h"
#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "display/Image.h"
#include "events/AppEvent.h"

DeedNotif::DeedNotif() : BaseComponent(std::nullopt) {}

void DeedNotif::create() {
    auto header = assets->getImage("deedsHeader");
    header->setName("deedsHeader");
    layout->propHeightScale(*header, nullptr, HEIGHT);
    addChild(header);
    banner::onTap(header, [this] {
        AppEvent e(AppEvent::LOAD_DEEDS_REQ);
        dispatcher->dispatchEvent(e);
    });
}
