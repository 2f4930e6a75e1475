/*
 * Flies a burst of icons from one stage point to another on the game's particle layer.
 * postConstruct fetches the layer, and animateParticles then creates the icons, scatters them
 * around the source and puts all their tweens on one timeline. The icons stay on the layer until
 * that whole timeline completes, and its completion handler removes and disposes them together.
 */
#include "controllers/ParticlesController.h"

#include <random>
#include <vector>

#include "constants/C_Particle.h"
#include "controllers/AssetsController.h"
#include "controllers/BaseGameController.h"
#include "controllers/LayoutController.h"
#include "controllers/SoundController.h"
#include "di/ServiceContainer.h"
#include "display/Image.h"
#include "tween/Manager.h"

namespace {
// With random() in [0, 1) this gives heights from 5 up to, but not including, 7 percent.
constexpr double kSizeMin = 5, kSizeSpread = 2;  // percent of the viewport height
constexpr double kOffset = 4;                    // percent of the viewport height, either way
constexpr double kRotationMin = 0.2, kRotationSpread = 0.4;
constexpr double kFlightMin = 1, kStagger = 0.05, kFade = 0.2;
constexpr const char* kCoinSound = "moneyGained";
}  // namespace

void ParticlesController::inject(di::Injector& in) {
    BaseController::inject(in);
    in.inject(assets);
}

void ParticlesController::postConstruct() {
    if (gameController) particleLayer_ = gameController->getParticleLayer();
}

double ParticlesController::random() {
    if (!random_) {
        // std::function needs a copyable callable; through the shared pointer, copies of it
        // advance one engine instead of repeating its sequence.
        auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
        random_ = [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
    }
    return random_();
}

tween::TimelinePtr ParticlesController::animateParticles(display::Point globSrcPt, display::Point globDestPt,
                                                         const std::string& particleType, int numParticles) {
    // Callers must expect null: without a layer or with a count of zero or less, there is no
    // timeline and no sound.
    if (!particleLayer_ || numParticles <= 0) return nullptr;
    if (particleType == C_Particle::COIN && audio) audio->playSound(kCoinSound, 1, true);

    // The icons become children of the layer, so start and end must be in its coordinates.
    const display::Point src = particleLayer_->globalToLocal(globSrcPt);
    const display::Point dest = particleLayer_->globalToLocal(globDestPt);
    // The list is shared with the completion handler, which is created before the loop fills it.
    auto icons = std::make_shared<std::vector<std::shared_ptr<display::Image>>>();
    // Held weakly so that a running flight does not keep the layer alive; if it is gone, the icons
    // are still disposed.
    std::weak_ptr<display::Sprite> layer = particleLayer_;
    auto tl = tween::timeline({.onComplete = [icons, layer] {
        auto l = layer.lock();
        for (auto& icon : *icons) {
            if (l) l->removeChild(icon.get());
            icon->dispose();
        }
        icons->clear();
    }});

    for (int i = 0; i < numParticles; ++i) {
        auto icon = assets->getImage(particleType);
        layout->propHeightScale(*icon, nullptr, kSizeMin + random() * kSizeSpread);
        icon->setX(static_cast<float>(src.x + layout->relHeight(-kOffset + random() * 2 * kOffset)));
        icon->setY(static_cast<float>(src.y + layout->relHeight(-kOffset + random() * 2 * kOffset)));
        icon->setRotation(static_cast<float>(kRotationMin + random() * kRotationSpread));
        icon->setAlpha(0);
        // The flight passes over windows: a tap under it goes to the button beneath.
        icon->setTouchable(false);
        particleLayer_->addChild(icon);
        icons->push_back(icon);

        // At least 1, so the fade-in, over at s + 0.2, is finished before the fade-out begins, at
        // s + 0.8 at the earliest.
        const double d = kFlightMin + random();
        // Icons start 0.05 apart: the last of 16 has s = 0.75.
        const double s = i * kStagger;
        tl->to(icon, kFade, {{"alpha", 1}}, {}, s);
        tl->to(icon, kFade, {{"alpha", 0}}, {}, s + d - kFade);
        // x and y run over the same time with different easing, which bends the path. The move
        // starts after the fade-in and ends at s + d + 0.2, so the icon is already invisible for
        // its last stretch.
        tl->to(icon, d, {{"x", dest.x}, {"rotation", kRotationMin + random() * kRotationSpread}},
               {.ease = tween::ease::cubicInOut}, s + kFade);
        tl->to(icon, d, {{"y", dest.y}}, {.ease = tween::ease::quintInOut}, s + kFade);
    }
    return tl;
}
