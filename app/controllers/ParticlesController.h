// Coin and experience particles flying on the particle layer, the top layer above all windows.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "controllers/BaseController.h"
#include "display/Geom.h"
#include "display/Sprite.h"
#include "tween/Timeline.h"

class AssetsController;

class ParticlesController : public BaseController {
public:
    static constexpr int DEFAULT_PARTICLES = 16;

    void inject(di::Injector& in) override;
    // Takes the game controller's particle layer.
    void postConstruct() override;

    // One flight of `numParticles` icons of the texture `particleType` between two points in stage
    // coordinates. The flight removes and disposes its icons when its timeline completes (which is
    // returned). A coin flight plays "moneyGained", once for flights that overlap.
    tween::TimelinePtr animateParticles(display::Point globSrcPt, display::Point globDestPt,
                                        const std::string& particleType,
                                        int numParticles = DEFAULT_PARTICLES);

    const std::shared_ptr<display::Sprite>& particleLayer() const { return particleLayer_; }
    // Random numbers in [0, 1) (tests may fix them).
    void setRandomSource(std::function<double()> source) { random_ = std::move(source); }

    std::shared_ptr<AssetsController> assets;

private:
    double random();

    std::shared_ptr<display::Sprite> particleLayer_;
    std::function<double()> random_;
};
