/*
 * Drives the text effects, tooltips and particle flights of the shared kit on a clock that the
 * test moves by hand. Text effects step on the stage's frame event, so their tests run whole
 * frames; tooltips and flights follow the tween clock alone, so those tests just advance it. The
 * kit outlives each test, which is why teardown clears the screen and why a test that installs a
 * random source puts an empty one back at its end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ComponentKit.h"
#include "components/BaseButton.h"
#include "components/Tooltip.h"
#include "constants/C_Particle.h"
#include "controllers/ParticlesController.h"
#include "controllers/TextEffects.h"
#include "controllers/TooltipManager.h"
#include "controllers/UserInterfaceFactory.h"
#include "tween/Manager.h"
#include "ui/Label.h"

namespace {

using comptest::kit;

class EffectsTest : public ::testing::Test {
protected:
    void TearDown() override { kit().clearScreen(); }
    std::shared_ptr<ui::Label> label() {
        auto l = std::make_shared<ui::Label>("old", ui::TextFormat{}, 200, 40);
        kit().screen->addChild(l);
        return l;
    }
    // One frame of the app: the tween clock, then the stage's frame event.
    void frame(double dt = 1.0 / 60) {
        clock.advance(dt);
        kit().stage().advanceFrame(dt);
    }
    // As a fixture member it is still alive in TearDown, after the test body has ended.
    tween::ScopedManager clock;
};

TEST_F(EffectsTest, IncrementalTextAddsOneCodePointPerFrame) {
    auto& fx = *kit().textEffects;
    auto l = label();
    fx.showIncrementally(l, "Şğüİı");  // two bytes each
    EXPECT_EQ(l->text(), "");
    std::vector<std::string> shown;
    for (int i = 0; i < 5; ++i) {
        frame();
        shown.push_back(l->text());
    }
    // The text is cut by code point: five frames show five letters, although the string is ten
    // bytes long. A cut by bytes would show broken letters halfway.
    EXPECT_EQ(shown, (std::vector<std::string>{"Ş", "Şğ", "Şğü", "Şğüİ", "Şğüİı"}));
    // The fifth frame completes the text but the effect still counts as running; the sixth finds
    // nothing left to add and ends it.
    EXPECT_EQ(fx.runningEffects(), 1u);
    frame();
    EXPECT_EQ(fx.runningEffects(), 0u) << "ends on the first frame it is complete";
    EXPECT_FALSE(fx.listening());
}

TEST_F(EffectsTest, CountUpEndsOnItsTargetWithPrefixAndSuffix) {
    auto& fx = *kit().textEffects;
    auto l = label();
    fx.animateNumericValue(l, 1000, 1.0, 0, "", "$");
    std::vector<std::string> seen;
    // One second is 60 frames of 1/60 s; the bound of 70 leaves a margin and stops the loop if the
    // effect never ends.
    for (int i = 0; i < 70 && fx.runningEffects() > 0; ++i) {
        frame();
        if (seen.empty() || seen.back() != l->text()) seen.push_back(l->text());
    }
    EXPECT_EQ(fx.runningEffects(), 0u);
    EXPECT_EQ(l->text(), "1000$");
    EXPECT_GT(seen.size(), 3u) << "shown along the way, every eighth frame";
    EXPECT_FALSE(fx.listening());
}

TEST_F(EffectsTest, ANewEffectReplacesTheLabelsRunningOne) {
    auto& fx = *kit().textEffects;
    auto l = label();
    // Ten seconds is far longer than the frames run here, so this count-up cannot end by itself
    // and a count of 1 proves it was replaced.
    fx.animateNumericValue(l, 500, 10.0);
    fx.showIncrementally(l, "ab");
    EXPECT_EQ(fx.runningEffects(), 1u);
    frame();
    frame();
    frame();
    EXPECT_EQ(l->text(), "ab");
    EXPECT_EQ(fx.runningEffects(), 0u);
    EXPECT_FALSE(fx.listening()) << "no frame listening once the last effect ends";
    frame();
    EXPECT_EQ(l->text(), "ab") << "the replaced count-up shows nothing any more";
}

TEST_F(EffectsTest, ASecondTooltipRetiresTheFirst) {
    auto& tips = *kit().tooltips;
    auto first = std::make_shared<Tooltip>(20, 10, 3);
    tips.showTooltip(first, 2);
    EXPECT_EQ(first->parent(), kit().game->getParticleLayer().get());
    ASSERT_TRUE(first->label());
    EXPECT_EQ(first->label()->text(), "Sohbet Et");
    // 20 % of the 1280 wide stage is 256.
    EXPECT_FLOAT_EQ(first->background()->width(), 256);

    auto second = std::make_shared<Tooltip>(20, 10, 3);
    tips.showTooltip(second, 2);
    EXPECT_EQ(tips.currentTooltip(), second);
    clock.advance(0.5);
    // A retired tooltip is destroyed and hidden but keeps its parent, so the layer can hold dead
    // children.
    EXPECT_TRUE(first->destroyed());
    EXPECT_FALSE(first->visible());
    EXPECT_EQ(first->parent(), kit().game->getParticleLayer().get()) << "it stays on the layer";
    EXPECT_FALSE(second->destroyed());
}

TEST_F(EffectsTest, CoinFlightCleansUpWithin295Seconds) {
    auto& p = *kit().particles;
    p.setRandomSource([] { return 0.999999; });  // the longest flight
    auto layer = kit().game->getParticleLayer();
    // The layer is shared by the whole program, so the icons are counted relative to what it
    // already held.
    const int before = layer->numChildren();
    auto tl = p.animateParticles({100, 600}, {1200, 40}, C_Particle::COIN);
    ASSERT_TRUE(tl);
    EXPECT_EQ(layer->numChildren(), before + 16);
    EXPECT_NEAR(tl->duration(), 2.95, 1e-4);
    // 2.9 s is just short of the 2.95 s timeline and 2.96 s just past it: all 16 icons stay until
    // then, and none is left after.
    clock.advance(2.9);
    EXPECT_EQ(layer->numChildren(), before + 16);
    clock.advance(0.06);
    EXPECT_EQ(layer->numChildren(), before);
    p.setRandomSource({});
}

TEST_F(EffectsTest, EachIconFadesOutBeforeItArrives) {
    auto& p = *kit().particles;
    p.setRandomSource([] { return 0.5; });
    auto layer = kit().game->getParticleLayer();
    auto tl = p.animateParticles({100, 600}, {1200, 40}, C_Particle::XP, 1);
    // One icon was asked for, and index -1 takes the last child, the one just added.
    auto icon = layer->getChildAt(-1);
    ASSERT_TRUE(icon);
    EXPECT_FLOAT_EQ(icon->alpha(), 0);
    // 6 % of 720 is 43.2, which the layout rounds to 43.
    EXPECT_NEAR(icon->scaleY() * 64, 43, 0.01);  // 6 % of 720, before the rotation
    clock.advance(0.2);
    EXPECT_FLOAT_EQ(icon->alpha(), 1);
    clock.advance(1.3);  // d = 1.5: faded out at 1.5 s, arrives at 1.7 s
    EXPECT_FLOAT_EQ(icon->alpha(), 0);
    EXPECT_LT(icon->x(), 1200);
    clock.advance(0.2);
    EXPECT_EQ(icon->parent(), nullptr);
    p.setRandomSource({});
}

// A flight passes over windows: the button under it still takes the player's tap.
TEST_F(EffectsTest, ATapReachesTheButtonUnderACoinFlight) {
    auto& p = *kit().particles;
    p.setRandomSource([] { return 0.5; });
    auto button = kit().factory->getButton(18, 9, std::string("OK"));
    button->setPosition(500, 300);
    kit().screen->addChild(button);
    int triggered = 0;
    button->on(display::Event::TRIGGERED, [&](di::Event&) { ++triggered; });
    // The flight starts at the button's centre, so the icons lie exactly where the tap lands.
    const display::Point centre{button->x() + button->width() / 2, button->y() + button->height() / 2};
    auto tl = p.animateParticles(centre, {0, 0}, C_Particle::COIN);
    ASSERT_TRUE(tl);
    clock.advance(0.2);  // the first icons shown, still over the button
    kit().stage().touchProcessor().tap(centre.x, centre.y);
    clock.advance(0.5);
    EXPECT_EQ(triggered, 1);
    // Outlasts the longest flight of 2.95 s, so no icon stays on the shared layer for the next
    // test.
    clock.advance(3);
    p.setRandomSource({});
}

}  // namespace
