// The slide of a notification banner on the particle layer: it fades in while it slides down from
// its resting place above the screen, and after a while slides back up and fades out. A touch that
// ends on it calls `onTap`.
#pragma once

#include <functional>
#include <memory>

namespace display {
class DisplayObject;
}

namespace banner {
// Seconds of each slide.
inline constexpr double SLIDE = 1.0;
// `stay`: seconds from the start of the slide down to the start of the slide back.
void slide(const std::shared_ptr<display::DisplayObject>& banner, float shownY, float restY, double stay);
// Calls `onTap` for a touch that ends on the banner.
void onTap(const std::shared_ptr<display::DisplayObject>& banner, std::function<void()> tap);
}  // namespace banner
