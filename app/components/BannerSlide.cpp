/*
 * Moves a banner in and out with two tweens queued at once, and turns touches that end inside its
 * bounds into a callback.
 */
#include "components/BannerSlide.h"

#include "display/DisplayObject.h"
#include "display/Events.h"
#include "tween/Ease.h"
#include "tween/Manager.h"

namespace banner {

void slide(const std::shared_ptr<display::DisplayObject>& b, float shownY, float restY, double stay) {
    tween::killTweensOf(b);
    tween::to(b, SLIDE, {{"y", shownY}, {"autoAlpha", 1.0}}, {.ease = tween::ease::strongOut});
    // Without overwrite = false this tween could replace the one just started on the same
    // properties. With a stay of 4 the banner slides back from second 4 to second 5.
    tween::to(b, SLIDE, {{"y", restY}, {"autoAlpha", 0.0}}, {.delay = stay, .overwrite = false});
}

void onTap(const std::shared_ptr<display::DisplayObject>& b, std::function<void()> tap) {
    // The banner owns this listener, so a strong pointer in it would keep the banner alive for
    // good.
    std::weak_ptr<display::DisplayObject> weak = b;
    b->on(display::Event::TOUCH, [weak, tap = std::move(tap)](di::Event& e) {
        auto self = weak.lock();
        auto* te = dynamic_cast<display::TouchEvent*>(&e);
        if (!self || !te) return;
        for (const auto& t : te->touches) {
            if (t.phase == display::TouchPhase::ENDED &&
                self->getBounds(nullptr).contains(t.globalX, t.globalY)) {
                tap();
                return;
            }
        }
    });
}

}  // namespace banner
