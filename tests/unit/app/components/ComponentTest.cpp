/*
 * Checks what BaseComponent does for the classes built on it: injection on reaching the stage, the
 * clean-up in destroy, fades, shaking, shine filters and the fitting of text. A small subclass,
 * Probe, logs its destruction, counts model events and makes the shine methods callable from the
 * tests. The fixture gives each test its own tween clock and empties the shared screen afterwards.
 * Tweens and fades follow that clock, while shaking follows the stage's frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ComponentKit.h"
#include "components/BaseComponent.h"
#include "controllers/LayoutController.h"
#include "controllers/UserInterfaceFactory.h"
#include "display/Filter.h"
#include "display/Quad.h"
#include "tween/Manager.h"
#include "ui/Label.h"

namespace {

using comptest::kit;

// Every Probe writes here, including those of other tests, so a test that reads the log clears it
// first.
std::vector<std::string> destroyLog;

class Probe : public BaseComponent {
public:
    explicit Probe(std::string name) { setName(std::move(name)); }
    // The name is logged before the base class runs, so a parent stands ahead of its children. The
    // check keeps a repeated destroy out of the log.
    void destroy() override {
        if (!destroyed()) destroyLog.push_back(name());
        BaseComponent::destroy();
    }
    // A member function rather than a lambda, since addMap can recognise the same object and
    // method when they are booked again.
    void onModel() { ++modelHeard; }
    int modelHeard = 0;
    using BaseComponent::addShineEffect;
    using BaseComponent::addSimpleShineEffect;
};

class ComponentTest : public ::testing::Test {
protected:
    void TearDown() override { kit().clearScreen(); }
    // Adding the probe to the screen is what injects it, so the component comes back ready for
    // calls that need its services.
    std::shared_ptr<Probe> onScreen(const std::string& name) {
        auto p = std::make_shared<Probe>(name);
        kit().screen->addChild(p);
        return p;
    }
    tween::ScopedManager clock;
};

TEST_F(ComponentTest, IsInjectedWhenAddedUnderTheRoot) {
    auto p = std::make_shared<Probe>("p");
    EXPECT_FALSE(p->layout);
    kit().screen->addChild(p);
    EXPECT_TRUE(p->dispatcher && p->audio && p->locale && p->layout && p->uiFactory && p->tooltipManager &&
                p->assets);
}

TEST_F(ComponentTest, DestroyGoesDepthFirstThroughPlainContainers) {
    destroyLog.clear();
    auto outer = onScreen("outer");
    auto a = outer->addChild(std::make_shared<Probe>("a"));
    a->addChild(std::make_shared<Probe>("a1"));
    // A plain sprite is not a component and logs nothing, but the probe inside it must still be
    // reached.
    auto box = outer->addChild(std::make_shared<display::Sprite>());
    box->addChild(std::make_shared<Probe>("inSprite"));
    outer->addChild(std::make_shared<Probe>("b"));

    outer->destroy();
    // Each parent comes before its children, and siblings keep the order they were added in: "a1"
    // is logged before "b".
    EXPECT_EQ(destroyLog, (std::vector<std::string>{"outer", "a", "a1", "inSprite", "b"}));
    EXPECT_EQ(outer->numChildren(), 0);
    EXPECT_TRUE(a->destroyed());
    EXPECT_TRUE(outer->destroyed());
    // The owner takes it off its parent, not destroy.
    EXPECT_EQ(outer->parent(), kit().screen.get());

    destroyLog.clear();
    outer->destroy();
    EXPECT_TRUE(destroyLog.empty()) << "a second destroy does nothing";
}

TEST_F(ComponentTest, DestroyRunsRegisteredTweensToTheirEndAndStopsThem) {
    auto p = onScreen("p");
    auto q = p->addChild(std::make_shared<display::Quad>(10, 10));
    int completed = 0, called = 0;
    auto tw = tween::to(q, 2.0, {{"x", 100}}, {.onComplete = [&] { ++completed; }});
    p->addTween(tw);
    p->addTween(tween::delayedCall(5.0, [&] { ++called; }, {p.get(), "later"}));
    auto unregistered = tween::to(q, 2.0, {{"y", 50}});
    // After half a second neither the two-second tween nor the five-second call is due, so
    // whatever has finished below was finished by destroy.
    clock.advance(0.5);

    p->destroy();
    EXPECT_FLOAT_EQ(q->x(), 100);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(called, 1) << "a registered delayed call fires now";
    EXPECT_FALSE(tw->active());
    EXPECT_TRUE(unregistered->active()) << "only registered tweens are completed";
    EXPECT_EQ(p->registeredTweenCount(), 0u);

    // A tween handed to a component that is already destroyed is killed at once, not run to its
    // end, as no later destroy would stop it.
    auto late = tween::to(q, 1.0, {{"x", 0}});
    p->addTween(late);
    EXPECT_EQ(late->state(), tween::Animation::State::Killed);
    // This makes 2.5 s in all, past the first tween's own end, so a tween left running would raise
    // the count to 2.
    clock.advance(2);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(called, 1);
}

TEST_F(ComponentTest, TweenLeavesTheRegistryWhenItCompletesOrAnotherOfItsTargetIsRegistered) {
    auto p = onScreen("p");
    auto other = onScreen("other");
    auto q = p->addChild(std::make_shared<display::Quad>(10, 10));
    auto first = tween::to(q, 1.0, {{"x", 10}});
    p->addTween(first);
    EXPECT_TRUE(p->isRegistered(first.get()));

    // The two tweens move different properties and go to different components, but they share the
    // target q. That alone is enough for the first to lose its registration.
    auto second = tween::to(q, 1.0, {{"y", 10}});
    other->addTween(second);
    EXPECT_FALSE(p->isRegistered(first.get())) << "released by the other component";
    EXPECT_TRUE(first->active()) << "but still running";
    EXPECT_TRUE(other->isRegistered(second.get()));

    clock.advance(1.0);
    EXPECT_FALSE(other->isRegistered(second.get()));
    p->destroy();
    other->destroy();
}

TEST_F(ComponentTest, DestroyDropsEveryListenerItsBookAndItselfHold) {
    auto p = onScreen("p");
    auto model = std::make_shared<di::EventDispatcher>();
    int heard = 0;
    // Of three bookings two remain: this lambda and one member handler. Both members after it are
    // the same object and method, so modelHeard rises by 1 per event and not by 2.
    p->addMap(model, "MODEL_UPDATED", [&](di::Event&) { ++heard; });
    p->addMap(model, "MODEL_UPDATED", p.get(), &Probe::onModel);
    p->addMap(model, "MODEL_UPDATED", p.get(), &Probe::onModel);
    EXPECT_EQ(p->listenerMap().size(), 2u) << "the same member handler is booked once";
    // This listener sits on the component itself and not in its book; destroy has to drop it as
    // well.
    p->on("OWN", [&](di::Event&) { ++heard; });
    model->dispatchEventWith("MODEL_UPDATED");
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(p->modelHeard, 1);

    p->destroy();
    model->dispatchEventWith("MODEL_UPDATED");
    p->dispatchEventWith("OWN");
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(p->modelHeard, 1);
    EXPECT_EQ(model->listenerCount("MODEL_UPDATED"), 0u);
}

TEST_F(ComponentTest, SetEnabledFadesAndBlocksTouches) {
    auto p = onScreen("p");
    auto q = p->addChild(std::make_shared<display::Quad>(10, 10));
    // The third argument is the alpha to fade to, and at 0 the object is also hidden at the end.
    // Touches are blocked at once, before the fade has run, so nothing can be tapped while it
    // disappears.
    p->setEnabled(q, false, 0);
    EXPECT_FALSE(q->touchable());
    clock.advance(0.2);
    EXPECT_FLOAT_EQ(q->alpha(), 0);
    EXPECT_FALSE(q->visible());

    p->setEnabled(q, true);
    EXPECT_TRUE(q->touchable());
    clock.advance(0.2);
    EXPECT_FLOAT_EQ(q->alpha(), 1);
    EXPECT_TRUE(q->visible());

    // Without a third argument the object fades to half and stays visible.
    p->setEnabled(q, false);
    clock.advance(0.2);
    EXPECT_FLOAT_EQ(q->alpha(), 0.5f);
    // A null object must be accepted without effect; the test passes if the call returns.
    p->setEnabled(nullptr, true);
}

TEST_F(ComponentTest, ShakeDisplacesRightAndDownThenReturns) {
    // The extremes of the random source bound the displacement.
    for (double r : {0.0, 0.999999}) {
        BaseComponent::setRandomSource([r] { return r; });
        auto p = onScreen("p");
        auto q = p->addChild(std::make_shared<display::Quad>(10, 10));
        q->setPosition(100, 200);
        // Three frames, strength 7, decay 0.7. A displacement lies between half and one and a half
        // times the strength: 3.5 to 10.5 on the first frame. The second frame has strength 7 x
        // 0.7 = 4.9, so 2.45 to 7.35. The third puts the object back where it was.
        p->shake(q, 3, 7, 0.7);
        auto& stage = kit().stage();
        stage.advanceFrame(1.0 / 60);
        EXPECT_NEAR(q->x() - 100, 3.5 + r * 7, 1e-4);
        EXPECT_NEAR(q->y() - 200, 3.5 + r * 7, 1e-4);
        stage.advanceFrame(1.0 / 60);
        EXPECT_NEAR(q->x() - 100, 2.45 + r * 4.9, 1e-4);
        stage.advanceFrame(1.0 / 60);
        EXPECT_FLOAT_EQ(q->x(), 100);
        EXPECT_FLOAT_EQ(q->y(), 200);
        EXPECT_FALSE(p->isShaking());
        // One frame more shows that the finished shake no longer moves the object.
        stage.advanceFrame(1.0 / 60);
        EXPECT_FLOAT_EQ(q->x(), 100);
        p->destroy();
    }
    // The random source is static and outlives the test, so the lambda of the loop is replaced by
    // a fixed middle value.
    BaseComponent::setRandomSource([] { return 0.5; });
}

TEST_F(ComponentTest, SimpleShineGoesWhenDoneOrWhenTheObjectLeavesTheStage) {
    auto p = onScreen("p");
    auto a = p->addChild(std::make_shared<display::Quad>(10, 10));
    p->addSimpleShineEffect(a, 0.6, {{"intensity", 3}});
    auto filter = a->filter();
    ASSERT_TRUE(filter);
    p->addSimpleShineEffect(a, 0.6, {{"intensity", 1}});
    EXPECT_EQ(a->filter(), filter) << "an object with a filter is left alone";
    clock.advance(0.6);
    EXPECT_FALSE(a->filter());
    EXPECT_TRUE(filter->disposed());

    auto b = p->addChild(std::make_shared<display::Quad>(10, 10));
    p->addSimpleShineEffect(b, 0.6, {{"intensity", 3}});
    auto fb = b->filter();
    // The clock is not advanced here: leaving the stage alone has to remove the filter, dispose of
    // it and end its tweens.
    b->removeFromParent();
    EXPECT_FALSE(b->filter());
    EXPECT_TRUE(fb->disposed());
    EXPECT_TRUE(tween::tweensOf(fb).empty());

    auto c = p->addChild(std::make_shared<display::Quad>(10, 10));
    p->addShineEffect(c, 4);
    auto shine = std::dynamic_pointer_cast<display::ShineFilter>(c->filter());
    ASSERT_TRUE(shine);
    EXPECT_FLOAT_EQ(shine->intensity, 1.5f);
    EXPECT_FLOAT_EQ(shine->angleCorrection, 3.5f);
    EXPECT_FLOAT_EQ(shine->blue, 0.7f);
    // Four seconds is the whole sweep, so the position has reached its end value.
    clock.advance(4);
    EXPECT_FLOAT_EQ(shine->position, -4.5f);
    EXPECT_EQ(c->filter(), shine) << "the sweep's filter stays";
}

TEST(FitText, TextsShrinkUntilTheyFitTheirBoxAndOnlyThen) {
    struct Case {
        const char* what;
        std::string text;
        float width, height;
        bool wrap;
    };
    const std::string longText = "Kupa Papazı Almaz, Son İki Almaz, Erkek Almaz";
    for (const Case& c :
         {Case{"fits already", "OK", 200, 40, false}, Case{"one line too wide", longText, 150, 40, false},
          Case{"wrapped lines too tall", longText + " " + longText, 150, 40, true},
          Case{"far too wide", longText + longText + longText, 40, 40, false}}) {
        auto label =
            kit().factory->getLabel(c.text, 4, 10, 10, nullptr, "MyriadBold", 0xFFFFFF, "center", c.wrap);
        // The label is made in layout units and then given the case's size in pixels, so the boxes
        // do not depend on the layout.
        label->setSize(c.width, c.height);
        const float before = label->format().size;
        // Measured before the call, to decide which rule applies: a text that fits must keep its
        // size exactly, others must shrink. Wrapped text is judged by its height and a single line
        // by its width.
        const bool fitted = c.wrap ? label->textHeight() <= c.height : label->textWidth() <= c.width;
        BaseComponent::fitText(*label);
        if (fitted) {
            EXPECT_FLOAT_EQ(label->format().size, before) << c.what;
            continue;
        }
        EXPECT_LT(label->format().size, before) << c.what;
        // Shrinking stops at size 6 even if the text is still too large, so the fit can only be
        // demanded above that size.
        if (label->format().size > 6) {
            if (c.wrap)
                EXPECT_LE(label->textHeight(), c.height) << c.what;
            else
                EXPECT_LE(label->textWidth(), c.width) << c.what;
        }
        EXPECT_GE(label->format().size, 6) << c.what << ": never below a readable size";
    }
}

}  // namespace
