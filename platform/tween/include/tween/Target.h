// Anything a tween can animate: numeric properties by name, and visibility for automatic alpha.
// Display objects, progress bars and filters implement it; tweens hold their target by shared_ptr,
// so a target never goes away under a running tween.
#pragma once

#include <string_view>

namespace tween {

class Target {
  public:
    virtual ~Target() = default;
    // Reads a numeric property; false when the target has no such property.
    virtual bool tweenGet(std::string_view property, double& out) const = 0;
    // Writes a numeric property; false when the target has no such property.
    virtual bool tweenSet(std::string_view property, double value) = 0;
    // Automatic alpha: a fade that ends at alpha 0 hides the target, a fade from hidden shows it.
    virtual bool tweenVisible() const { return true; }
    virtual void tweenSetVisible(bool) {}
};

}  // namespace tween
