/*
 * Builds small display trees in memory and checks them without opening a window or drawing. The
 * first tests attach event listeners, change the tree and compare the names and order of what was
 * heard; the later ones compare bounds, converted points, hit results and property values with
 * numbers worked out by hand. Float results are mostly compared within a tolerance, because they
 * pass through rotation and scale. The last test connects a service container to a tree and counts
 * its injections and removal hooks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "di/ServiceContainer.h"
#include "display/Quad.h"
#include "display/Sprite.h"
#include "display/Sprite3D.h"
#include "display/Stage.h"

using namespace display;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

std::shared_ptr<Sprite> named(const char* n) {
    auto s = std::make_shared<Sprite>();
    s->setName(n);
    return s;
}

std::shared_ptr<Quad> quad(const char* n, float w, float h) {
    auto q = std::make_shared<Quad>(w, h);
    q->setName(n);
    return q;
}

// Records "<type>:<object>" for every tree event any of the given objects hears.
struct Recorder {
    std::vector<std::string> log;
    // The listeners keep the addresses of this recorder and of the object and are not taken off
    // again, so neither may be gone when a watched event is raised.
    void watch(DisplayObject& o) {
        for (const char* type :
             {Event::ADDED, Event::REMOVED, Event::ADDED_TO_STAGE, Event::REMOVED_FROM_STAGE}) {
            o.on(type, [this, type, &o](di::Event& e) {
                // Bubbling events are logged once, where they were raised.
                if (e.target != &o) return;
                auto* obj = static_cast<DisplayObject*>(&o);
                // The suffix appears when the parent link is already cut as the event arrives. The
                // expected logs contain no suffix, so they also prove that removal events are
                // raised before the object is unlinked.
                std::string linked = obj->parent() ? "" : " (unlinked)";
                log.push_back(std::string(type) + ":" + obj->name() + linked);
            });
        }
    }
};

}  // namespace

TEST(DisplayTree, AddAndRemoveRaiseEventsInOrderWhileLinked) {
    auto stage = std::make_shared<Stage>(100, 100);
    auto box = named("box");
    auto inner = named("inner");
    auto leaf = quad("leaf", 5, 5);
    box->addChild(inner);
    inner->addChild(leaf);
    // Watching starts once the subtree is complete, so adding inner and leaf leaves nothing in the
    // log.
    Recorder rec;
    // The casts give the list a single element type; Sprite and Quad pointers side by side would
    // not let it be deduced.
    for (DisplayObject* o : {static_cast<DisplayObject*>(box.get()), static_cast<DisplayObject*>(inner.get()),
                             static_cast<DisplayObject*>(leaf.get())})
        rec.watch(*o);
    std::vector<std::string> bubbled;
    // Only events that bubble reach this listener, since nothing is added to the stage under
    // another name. It hears box alone: inner and leaf got their added events before box was
    // attached.
    stage->on(Event::ADDED,
              [&](di::Event& e) { bubbled.push_back(static_cast<DisplayObject*>(e.target)->name()); });

    stage->addChild(box);
    EXPECT_EQ(rec.log, (std::vector<std::string>{"added:box", "addedToStage:box", "addedToStage:inner",
                                                 "addedToStage:leaf"}));
    EXPECT_EQ(bubbled, std::vector<std::string>{"box"});

    rec.log.clear();
    stage->removeChild(box.get());
    EXPECT_EQ(rec.log, (std::vector<std::string>{"removed:box", "removedFromStage:box",
                                                 "removedFromStage:inner", "removedFromStage:leaf"}));
    EXPECT_EQ(box->parent(), nullptr);
    // leaf still hangs under inner, so a null stage shows that the answer follows the whole chain
    // of parents and not just leaf's own link.
    EXPECT_EQ(leaf->stage(), nullptr);
}

TEST(DisplayTree, OffStageAddsRaiseNoStageEvents) {
    auto holder = named("holder");
    auto child = named("child");
    Recorder rec;
    rec.watch(*child);
    holder->addChild(child);
    EXPECT_EQ(rec.log, std::vector<std::string>{"added:child"});
}

TEST(DisplayTree, MovingAChildBetweenParentsRemovesItFirst) {
    auto stage = std::make_shared<Stage>(100, 100);
    auto a = stage->addChild(named("a"));
    auto b = stage->addChild(named("b"));
    auto c = a->addChild(named("c"));
    Recorder rec;
    rec.watch(*c);
    b->addChild(c);
    // All four entries lack the unlinked suffix, so c had a parent during each event: the old one
    // for the first pair, the new one for the second.
    EXPECT_EQ(rec.log,
              (std::vector<std::string>{"removed:c", "removedFromStage:c", "added:c", "addedToStage:c"}));
    EXPECT_EQ(a->numChildren(), 0);
    EXPECT_EQ(c->parent(), b.get());
    // Re-adding to the same parent only reorders.
    auto d = b->addChild(named("d"));
    rec.log.clear();
    // b holds c and d at 0 and 1, so moving c to 1 puts it last. Index -1 then counts from the end
    // and finds c.
    b->addChildAt(c, 1);
    EXPECT_TRUE(rec.log.empty());
    EXPECT_EQ(b->getChildAt(-1), c);
}

TEST(DisplayTree, RefusesCyclesAndBadIndexes) {
    auto a = named("a");
    auto b = a->addChild(named("b"));
    EXPECT_THROW(b->addChild(a), std::invalid_argument);
    EXPECT_THROW(a->addChild(a), std::invalid_argument);
    // a holds one child, so 5 lies past the end. Inserting there throws, while reading a missing
    // index below only gives null.
    EXPECT_THROW(a->addChildAt(named("x"), 5), std::out_of_range);
    EXPECT_EQ(a->getChildAt(3), nullptr);
}

TEST(DisplayTree, EnterFrameReachesOnlyObjectsOnStage) {
    auto stage = std::make_shared<Stage>(100, 100);
    auto on = stage->addChild(named("on"));
    auto deep = on->addChild(named("deep"));
    auto off = named("off");
    auto victim = stage->addChild(named("victim"));
    std::vector<std::string> heard;
    double passed = 0;
    for (auto& o : {on, deep, off, victim}) {
        DisplayObject* self = o.get();  // a listener must not own the object it listens to
        o->on(Event::ENTER_FRAME, [&heard, &passed, self](di::Event& e) {
            heard.push_back(self->name());
            passed = static_cast<EnterFrameEvent&>(e).passedTime;
        });
    }
    // The first listener takes "victim" off the stage: it misses this frame.
    on->on(Event::ENTER_FRAME, [&](di::Event&) { victim->removeFromParent(); });
    // The object named on comes first and runs both its listeners, the second of which detaches
    // victim before its turn. A list of targets gathered up front must therefore be checked again
    // before each call. The object named off was never attached and stays silent.
    stage->advanceFrame(0.016);
    EXPECT_EQ(heard, (std::vector<std::string>{"on", "deep"}));
    EXPECT_DOUBLE_EQ(passed, 0.016);
}

TEST(DisplayTree, BoundsInSeveralSpaces) {
    auto stage = std::make_shared<Stage>(400, 400);
    auto outer = stage->addChild(named("outer"));
    outer->setPosition(100, 50);
    outer->setScale(2);
    auto q = outer->addChild(quad("q", 20, 10));
    q->setPivot(10, 5);
    q->setPosition(10, 10);
    q->setRotation(kPi / 2);
    auto sibling = stage->addChild(named("sibling"));
    sibling->setPosition(100, 100);

    // Traced for q, 20 by 10 with its pivot at its centre: the quarter turn makes it 10 by 20
    // around (10, 10), so it starts at (5, 0) in outer. On the stage that is 100 + 2 * 5 = 110 and
    // 50 + 2 * 0 = 50, with size 20 by 40. Relative to sibling, subtract (100, 100) to get (10,
    // -50). A null space gives the stage's numbers.
    struct Case {
        const DisplayObject* space;
        Rectangle expected;
    } cases[] = {
        {q.get(), {0, 0, 20, 10}},
        {outer.get(), {5, 0, 10, 20}},     // turned a quarter about its centre (10, 10)
        {stage.get(), {110, 50, 20, 40}},  // then scaled by 2 and moved
        {nullptr, {110, 50, 20, 40}},
        {sibling.get(), {10, -50, 20, 40}},
    };
    for (const auto& c : cases) {
        Rectangle b = q->getBounds(c.space);
        EXPECT_NEAR(b.x, c.expected.x, 1e-3);
        EXPECT_NEAR(b.y, c.expected.y, 1e-3);
        EXPECT_NEAR(b.width, c.expected.width, 1e-3);
        EXPECT_NEAR(b.height, c.expected.height, 1e-3);
    }
    Rectangle all = outer->getBounds(stage.get());
    EXPECT_NEAR(all.width, 20, 1e-3);
    // The width is measured in the parent's space, so outer's own scale counts: q is 10 wide
    // inside it, times 2.
    EXPECT_NEAR(outer->width(), 20, 1e-3);
    // Setting a size scales.
    q->setRotation(0);
    // With the rotation back at 0, q is 20 wide in outer, so a width of 40 means a scaleX of 40 /
    // 20 = 2. The scale of outer plays no part.
    q->setWidth(40);
    EXPECT_NEAR(q->getBounds(outer.get()).width, 40, 1e-3);
    EXPECT_NEAR(q->scaleX(), 2, 1e-4);
}

TEST(DisplayTree, LocalGlobalRoundTripsThroughFlatAndTiltedContainers) {
    auto stage = std::make_shared<Stage>(800, 600);
    auto a = stage->addChild(named("a"));
    a->setPosition(30, -20);
    a->setRotation(0.7f);
    // Scaling one axis only, on top of a rotation, means the inverse can't get by with a plain
    // turn and a single factor.
    a->setScaleX(1.5f);
    auto tilt = std::make_shared<Sprite3D>();
    a->addChild(tilt);
    tilt->setPosition(200, 100);
    tilt->setPivot(50, 40);
    auto b = tilt->addChild(named("b"));
    b->setPosition(5, 7);
    b->setScale(0.5f);
    // The first pass leaves the sprite flat and the second tilts it about both axes, so the same
    // points go through the conversion with and without perspective.
    for (float rx : {0.0f, 0.3f}) {
        tilt->setRotationX(rx);
        tilt->setRotationY(rx / 2);
        for (Point p : {Point{0, 0}, Point{13, -4}, Point{100, 80}}) {
            Point g = b->localToGlobal(p);
            Point back = b->globalToLocal(g);
            EXPECT_NEAR(back.x, p.x, 1e-2) << rx;
            EXPECT_NEAR(back.y, p.y, 1e-2) << rx;
        }
    }
    // Tilted backwards, the top edge (above the pivot) looks narrower than the bottom edge.
    tilt->setRotationX(0.5f);
    a->setRotation(0);
    a->setScaleX(1);
    // The pivot is at y 40, so these edges lie 40 above and 40 below it. The turn about y is still
    // 0.15 from the last pass of the loop; the check compares only how far each edge spreads along
    // x.
    Point tl = tilt->localToParent({0, 0}), tr = tilt->localToParent({100, 0});
    Point bl = tilt->localToParent({0, 80}), br = tilt->localToParent({100, 80});
    EXPECT_LT(tr.x - tl.x, br.x - bl.x);
}

TEST(DisplayTree, HitTestingFindsTheTopmostTouchableVisibleObject) {
    auto stage = std::make_shared<Stage>(200, 200);
    auto bottom = stage->addChild(quad("bottom", 100, 100));
    auto group = stage->addChild(named("group"));
    auto top = group->addChild(quad("top", 50, 50));
    auto turned = stage->addChild(quad("turned", 40, 10));
    turned->setPivot(20, 5);
    turned->setPosition(150, 150);
    turned->setRotation(kPi / 2);  // now 10 wide and 40 high around (150, 150)
    auto scaled = stage->addChild(quad("scaled", 10, 10));
    scaled->setPosition(150, 20);
    scaled->setScale(3);

    auto nameAt = [&](float x, float y) {
        DisplayObject* h = stage->hitTest({x, y});
        return h ? h->name() : std::string("none");
    };
    // (150, 135) is 15 above the centre of turned, inside its half height of 20 but outside the 5
    // it had before turning; (160, 150) is 10 to the right, past the new half width of 5. scaled
    // covers 150 to 180 across, so 175 hits and 181 misses. Empty places inside the stage give the
    // stage itself, and points outside it give null.
    struct Case {
        float x, y;
        std::string hit;
    } cases[] = {
        {10, 10, "top"},     {70, 70, "bottom"}, {150, 135, "turned"}, {160, 150, "stage"},
        {175, 45, "scaled"}, {181, 45, "stage"}, {250, 10, "none"},
    };
    stage->setName("stage");
    for (const auto& c : cases) EXPECT_EQ(nameAt(c.x, c.y), c.hit) << c.x << "," << c.y;

    top->setVisible(false);
    EXPECT_EQ(nameAt(10, 10), "bottom");
    top->setVisible(true);
    group->setTouchable(false);  // blocks the whole subtree
    EXPECT_EQ(nameAt(10, 10), "bottom");
    group->setTouchable(true);
    group->setClipRect(Rectangle{0, 0, 20, 20});
    // (30, 30) lies inside top, which is 50 wide, but outside the 20 by 20 clip, so the hit falls
    // through to bottom.
    EXPECT_EQ(nameAt(30, 30), "bottom");
    EXPECT_EQ(nameAt(10, 10), "top");
}

TEST(DisplayTree, TweenPropertiesGoThroughTheSetters) {
    Quad q(10, 20, 0x112233);
    double v = 0;
    EXPECT_TRUE(q.tweenSet("scale", 2));
    EXPECT_TRUE(q.tweenGet("width", v));
    EXPECT_DOUBLE_EQ(v, 20);
    // Alpha is limited to 1, so an overshooting tween value does no more than make the object
    // opaque.
    EXPECT_TRUE(q.tweenSet("alpha", 3));
    EXPECT_FLOAT_EQ(q.alpha(), 1);
    EXPECT_TRUE(q.tweenSet("color", 0xFF0000));
    EXPECT_EQ(q.color(), 0xFF0000u);
    // An unknown name is reported by the return value and does not throw.
    EXPECT_FALSE(q.tweenSet("nonsense", 1));
    q.tweenSetVisible(false);
    EXPECT_FALSE(q.visible());
}

namespace {

// Counts calls and injects nothing, so the test can tell how often the container reached each
// object.
struct Counted : Sprite {
    int injected = 0;
    void inject(di::Injector&) override { ++injected; }
};

}  // namespace

TEST(DisplayTree, ServiceContainerInjectsAddedObjectsAndWalksRemovedSubtrees) {
    auto stage = std::make_shared<Stage>(100, 100);
    auto root = stage->addChild(named("root"));
    di::ServiceContainer container(std::make_shared<di::EventBus>(), root.get(), Event::ADDED,
                                   Event::REMOVED);
    // Removing a subtree raises one removed event, on its top object. Without a walker the
    // container would hear of outer only and miss inner.
    container.setSubtreeWalker(&DisplayObject::forEachInjectableInSubtree);
    container.build({});
    int removedHooks = 0;
    container.onViewRemoved<Counted>(this, [&](Counted&) { ++removedHooks; });

    auto outer = std::make_shared<Counted>();
    auto inner = std::make_shared<Counted>();
    // Joined before outer is under root, so this added event does not reach the container's
    // listeners.
    outer->addChild(inner);
    root->addChild(outer);
    EXPECT_EQ(outer->injected, 1);
    root->removeChild(outer.get());
    EXPECT_EQ(removedHooks, 2);  // the walker reached the nested one too
}
