#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "di/ServiceContainer.h"

namespace {

// A minimal display tree: "added" is raised on the added object and bubbles; "removed" is raised
// before the object is unlinked.
struct Node : di::EventDispatcher, di::Injectable {
    std::string name;
    Node* parent = nullptr;
    std::vector<std::shared_ptr<Node>> children;
    EventDispatcher* bubbleParent() const override { return parent; }
    // The parent is linked before the event is raised, since bubbling follows that link: "added"
    // reaches the root only if the new parent already hangs under it.
    void addChild(const std::shared_ptr<Node>& c) {
        c->parent = this;
        children.push_back(c);
        c->dispatchEventWith("added", true);
    }
    // "removed" has to be raised while the parent link still stands, otherwise it would never
    // climb to the root.
    void removeChild(const std::shared_ptr<Node>& c) {
        c->dispatchEventWith("removed", true);
        c->parent = nullptr;
        std::erase(children, c);
    }
    // Visits an object before its children, depth first. The cast has no check, so whatever is
    // passed in must really be a Node.
    static void walk(di::Injectable& o, const std::function<void(di::Injectable&)>& fn) {
        fn(o);
        for (auto& c : static_cast<Node&>(o).children) walk(*c, fn);
    }
};

struct Log {
    std::vector<std::string> lines;
};

struct Analytics : di::Injectable {};
struct MobileAnalytics : Analytics {};
struct Clock : di::Injectable {};
struct SubClock : Clock {};

struct GameModel : di::Injectable {};

// A service that needs others and records when its steps run.
struct Controller : di::Injectable {
    std::shared_ptr<Log> log;
    std::shared_ptr<di::EventBus> dispatcher;
    std::shared_ptr<Analytics> analytics;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<GameModel> gameModel;
    bool wantsGameModel = false;
    std::string name;
    explicit Controller(std::shared_ptr<Log> l, std::string n) : log(std::move(l)), name(std::move(n)) {}
    // Slots are passed by reference so that the container can fill them and later null them.
    // Analytics is asked for by id and the clock by class. The log line comes last, so an
    // injection that throws leaves no "inject" entry.
    void inject(di::Injector& in) override {
        in.dispatcher(dispatcher);
        in.inject(analytics, "analytics");
        in.inject(clock);
        // Asked for on demand, because a model that is not registered would make the injection
        // throw.
        if (wantsGameModel) in.inject(gameModel);
        log->lines.push_back("inject " + name);
    }
    void postConstruct() override {
        // Every service is injected before any post-construct runs.
        log->lines.push_back("post " + name + (analytics && clock ? " ready" : " missing"));
    }
};

struct View : Node {
    std::shared_ptr<Clock> clock;
    std::shared_ptr<GameModel> gameModel;
    // Counters rather than flags, so that a second handling of the same view can be told from the
    // first.
    int injected = 0, constructed = 0;
    bool wantsGameModel = false;
    void inject(di::Injector& in) override {
        in.inject(clock);
        if (wantsGameModel) in.inject(gameModel);
        ++injected;
    }
    void postConstruct() override { ++constructed; }
};
// Menu and SpecialMenu add nothing; they exist so that exact-class matching can be told from
// matching subclasses.
struct Menu : View {};
struct SpecialMenu : Menu {};

struct Fixture : ::testing::Test {
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::shared_ptr<di::EventBus> bus = std::make_shared<di::EventBus>();
    std::shared_ptr<Node> root = std::make_shared<Node>();
    di::ServiceContainer container{bus, root.get()};

    // The container knows nothing of children, so it needs this walker to reach the objects inside
    // a removed subtree.
    Fixture() { container.setSubtreeWalker(&Node::walk); }

    // Registers two controllers: a under its class and b under the id "b". Without the id, b would
    // take over a's class key. The analytics service needs its id too, because Controller asks for
    // it by that id.
    std::vector<di::ServiceEntry> basicServices(std::shared_ptr<Controller> a,
                                                std::shared_ptr<Controller> b) {
        return {di::ServiceEntry(a), di::ServiceEntry(std::make_shared<Clock>()),
                di::ServiceEntry(std::make_shared<MobileAnalytics>(), "analytics"), di::ServiceEntry(b, "b")};
    }
};

TEST_F(Fixture, EveryServiceIsInjectedBeforeAnyPostConstructRuns) {
    auto a = std::make_shared<Controller>(log, "a");
    auto b = std::make_shared<Controller>(log, "b");
    container.build(basicServices(a, b));
    // Two controllers with two steps each give four lines; the clock and the analytics service log
    // nothing. The first two are compared by prefix, so the order of injection between a and b is
    // left open.
    ASSERT_EQ(log->lines.size(), 4u);
    EXPECT_EQ(log->lines[0].substr(0, 6), "inject");
    EXPECT_EQ(log->lines[1].substr(0, 6), "inject");
    EXPECT_EQ(log->lines[2], "post a ready");
    EXPECT_EQ(log->lines[3], "post b ready");
    EXPECT_EQ(a->dispatcher, bus);
    // By id, a subclass of the declared class satisfies the slot.
    EXPECT_TRUE(std::dynamic_pointer_cast<MobileAnalytics>(a->analytics));
    EXPECT_TRUE(container.initialized());
}

TEST_F(Fixture, ByClassLookupNeedsTheExactClassAndMissingServicesThrow) {
    container.build({di::ServiceEntry(std::make_shared<SubClock>()),
                     di::ServiceEntry(std::make_shared<MobileAnalytics>())});
    EXPECT_THROW(container.get<Clock>(), di::ServiceNotFound);      // registered as SubClock
    EXPECT_THROW(container.get<Analytics>(), di::ServiceNotFound);  // registered by class, not by "analytics"
    EXPECT_NO_THROW(container.get<SubClock>());
    EXPECT_THROW(container.get<Analytics>("analytics"), di::ServiceNotFound);

    auto c = std::make_shared<Controller>(log, "c");
    // Controller asks for "analytics" first among its services, and nothing is registered under
    // that id here.
    EXPECT_THROW(container.addService(c), di::ServiceNotFound);  // thrown where the injection asks
}

TEST_F(Fixture, ASecondObjectOfTheSameClassReplacesTheFirst) {
    auto first = std::make_shared<Clock>();
    auto second = std::make_shared<Clock>();
    container.build({di::ServiceEntry(first), di::ServiceEntry(second)});
    EXPECT_EQ(container.get<Clock>(), second);
}

TEST_F(Fixture, AReplacedServiceIsLetGoLikeARemovedOneAndItsSlotsAreNeverTouchedAgain) {
    auto a = std::make_shared<Controller>(log, "a");
    auto b = std::make_shared<Controller>(log, "b");
    container.build(basicServices(a, b));
    auto model = std::make_shared<GameModel>();
    container.addService(model);
    b->wantsGameModel = true;
    // Adding b again under its own id injects it a second time, now with the flag set, so it picks
    // up the model.
    container.addService(b, "b");
    ASSERT_EQ(b->gameModel, model);

    // A second controller takes the first one's class key; the first then goes away.
    std::weak_ptr<Controller> first = a;
    // No id is given, so this controller takes the class key that a held. After the reset below,
    // nothing may keep a alive.
    container.addService(std::make_shared<Controller>(log, "second"));
    a.reset();
    EXPECT_TRUE(first.expired()) << "the replaced service is not kept by its own records";
    // The first one's clock slot was on record: removing the clock must not write into it.
    container.removeService(container.get<Clock>());
    // The class key now leads to the second controller, whose own clock slot was recorded and must
    // have been nulled.
    EXPECT_EQ(container.get<Controller>()->clock, nullptr);

    // A holder of a replaced service lets it go, as it would a removed one.
    std::weak_ptr<GameModel> firstModel = model;
    model.reset();
    auto next = std::make_shared<GameModel>();
    // The test has dropped its own pointer, so the old model lives on in the container and in b's
    // slot. Replacing it must clear both. b is not given the new model; its slot simply becomes
    // null.
    container.addService(next);
    EXPECT_EQ(container.get<GameModel>(), next);
    EXPECT_EQ(b->gameModel, nullptr);
    EXPECT_TRUE(firstModel.expired());
    container.removeService(next);
    EXPECT_TRUE(b->analytics) << "slots of other services stay";
}

TEST_F(Fixture, AServiceReplacedDuringTheBuildIsNeitherInjectedNorPostConstructed) {
    // The first controller loses its class key to the second within the same list; it goes with
    // the list, and a later removal must find no slot of it on record (the sanitizer build reads
    // freed memory otherwise).
    auto first = std::make_shared<Controller>(log, "first");
    std::weak_ptr<Controller> watch = first;
    {
        auto services = basicServices(first, std::make_shared<Controller>(log, "b"));
        services.emplace_back(std::make_shared<Controller>(log, "second"));
        first.reset();
        container.build(std::move(services));
    }
    EXPECT_TRUE(watch.expired());
    for (const auto& line : log->lines) EXPECT_EQ(line.find("first"), std::string::npos) << line;
    EXPECT_EQ(container.get<Controller>()->name, "second");
    container.removeService(container.get<Clock>());
    EXPECT_EQ(container.get<Controller>()->clock, nullptr);
}

TEST_F(Fixture, DisplayObjectsAreInjectedInsideTheAddButNotTheirEarlierChildren) {
    container.build({di::ServiceEntry(std::make_shared<Clock>())});
    auto view = std::make_shared<View>();
    auto child = std::make_shared<View>();
    // The event stops at view, which has no parent yet, so the container does not hear of the
    // child.
    view->addChild(child);  // not under the root yet
    EXPECT_EQ(child->injected, 0);
    // "added" is raised on view alone, not on the children it brings along, which is why child
    // stays without injection.
    root->addChild(view);
    EXPECT_EQ(view->injected, 1);
    EXPECT_EQ(view->constructed, 1);
    EXPECT_TRUE(view->clock);
    EXPECT_EQ(child->injected, 0);  // it was not itself added under the root
    auto late = std::make_shared<View>();
    view->addChild(late);  // added to a parent already under the root
    EXPECT_EQ(late->injected, 1);
    // Added again: handled again.
    root->removeChild(view);
    // The second add raises "added" afresh, so the count goes from 1 to 2 on the same object.
    root->addChild(view);
    EXPECT_EQ(view->injected, 2);
    // Objects outside the root's tree are never handled.
    auto stray = std::make_shared<Node>();
    auto strayChild = std::make_shared<View>();
    stray->addChild(strayChild);
    EXPECT_EQ(strayChild->injected, 0);
}

TEST_F(Fixture, ObjectsAddedDuringTheBuildAreHandledAfterItLastAddedFirst) {
    struct LayerMaker : di::Injectable {
        // A plain pointer that must be set before build(), because postConstruct adds the layers
        // through it.
        Node* root;
        std::vector<std::shared_ptr<View>> layers;
        void postConstruct() override {
            for (int i = 0; i < 3; ++i) {
                auto v = std::make_shared<View>();
                v->name = "layer" + std::to_string(i);
                layers.push_back(v);
                root->addChild(v);
                // Views added while build() is still running are set aside, so the count is still
                // 0 here and becomes 1 once build() returns.
                EXPECT_EQ(v->injected, 0);  // the container is not finished yet
            }
        }
    };
    auto maker = std::make_shared<LayerMaker>();
    maker->root = root.get();
    container.build({di::ServiceEntry(std::make_shared<Clock>()), di::ServiceEntry(maker)});
    for (auto& l : maker->layers) EXPECT_EQ(l->injected, 1);

    // Order: hook records the sequence of handling.
    std::vector<std::string> seen;
    auto bus2 = std::make_shared<di::EventBus>();
    auto root2 = std::make_shared<Node>();
    // Has its own bus and root, so the fixture's container sees none of these views. It is
    // declared after seen, bus2 and root2 and is therefore destroyed before them.
    di::ServiceContainer c2{bus2, root2.get()};
    // Registered before build() so that it is in place when the views set aside are handled.
    c2.onViewAdded<View>(nullptr, [&](View& v) { seen.push_back(v.name); });
    struct Adder : di::Injectable {
        Node* root;
        void postConstruct() override {
            // Added as screens, overlay, windows and handled in reverse, so seen starts with
            // "windows".
            for (const char* n : {"screens", "overlay", "windows"}) {
                auto v = std::make_shared<View>();
                v->name = n;
                root->addChild(v);
            }
        }
    };
    auto adder = std::make_shared<Adder>();
    adder->root = root2.get();
    c2.build({di::ServiceEntry(std::make_shared<Clock>()), di::ServiceEntry(adder)});
    EXPECT_EQ(seen, (std::vector<std::string>{"windows", "overlay", "screens"}));
}

TEST_F(Fixture, ViewHooksMatchTheExactClassAndRemovalCoversSubtrees) {
    container.build({di::ServiceEntry(std::make_shared<Clock>())});
    int added = 0, removed = 0;
    container.onViewAdded<Menu>(nullptr, [&](Menu&) { ++added; });
    // Expected counts: menu and the menu inside holder are announced, special is not. That makes
    // two additions, and removals go from 1 with holder, unchanged with special, to 2 with menu.
    container.onViewRemoved<Menu>(nullptr, [&](Menu&) { ++removed; });
    auto menu = std::make_shared<Menu>();
    auto special = std::make_shared<SpecialMenu>();
    root->addChild(menu);
    root->addChild(special);
    EXPECT_EQ(added, 1);  // the subclass is not announced

    auto holder = std::make_shared<View>();
    root->addChild(holder);
    holder->addChild(std::make_shared<Menu>());
    EXPECT_EQ(added, 2);
    // "removed" is raised on holder only; the menu below it is found through the subtree walker.
    root->removeChild(holder);  // the menu inside the removed subtree is announced
    EXPECT_EQ(removed, 1);
    root->removeChild(special);
    EXPECT_EQ(removed, 1);
    root->removeChild(menu);
    EXPECT_EQ(removed, 2);
    EXPECT_TRUE(menu->clock);  // removal does not clear injected members
}

struct Board : View {
    static constexpr const char* VIEW_PACKAGE = "components";
};
struct Dialog : View {
    static constexpr const char* VIEW_PACKAGE = "king.components";
};

// A mediator that hooks its views while it is injected.
struct Mediator : di::Injectable {
    std::vector<std::string> seen;
    void inject(di::Injector& in) override {
        in.onViewAdded<Board>([this](Board&) { seen.push_back("board added"); });
        in.onViewRemoved<Board>([this](Board&) { seen.push_back("board removed"); });
        in.onViewAdded<Dialog>([this](Dialog&) { seen.push_back("dialog added"); });
    }
};

TEST_F(Fixture, ViewHooksOfAServiceReachOnlyViewsOfTheConfiguredPackagesWhileItIsAService) {
    container.configure({"events"}, {"views", "components"});
    EXPECT_EQ(container.eventPackages(), std::vector<std::string>{"events"});
    auto mediator = std::make_shared<Mediator>();
    container.build({di::ServiceEntry(std::make_shared<Clock>()), di::ServiceEntry(mediator)});
    container.addService(mediator);  // injected again: still one hook per class

    auto board = std::make_shared<Board>();
    auto dialog = std::make_shared<Dialog>();
    root->addChild(board);
    root->addChild(dialog);
    root->removeChild(board);
    EXPECT_EQ(mediator->seen, (std::vector<std::string>{"board added", "board removed"}))
        << "a class outside the view packages is not announced";

    container.configure({"events"}, {"views", "components", "king.components"});
    root->removeChild(dialog);
    root->addChild(dialog);
    EXPECT_EQ(mediator->seen.back(), "dialog added");

    // A removed service hears of no view any more.
    mediator->seen.clear();
    container.removeService(mediator);
    root->addChild(board);
    EXPECT_TRUE(mediator->seen.empty());
}

TEST_F(Fixture, ServicesComeAndGoThroughBusEventsAndRemovalNullsOnlyServiceSlots) {
    auto a = std::make_shared<Controller>(log, "a");
    a->wantsGameModel = false;
    auto b = std::make_shared<Controller>(log, "b");
    container.build(basicServices(a, b));

    auto model = std::make_shared<GameModel>();
    di::ServiceEvent add(di::ServiceEvent::ADD_SERVICE, model);
    // The container listens on the bus it was built with, so the model is registered by the time
    // this call returns.
    bus->dispatchEvent(add);
    ASSERT_EQ(container.get<GameModel>(), model);

    // A service that injects the model later (re-injection), and a component that does too.
    a->wantsGameModel = true;
    // Injection happens when a service is added, so changing the flag alone would do nothing;
    // adding a again fills the slot.
    container.addService(a);
    ASSERT_EQ(a->gameModel, model);
    auto view = std::make_shared<View>();
    view->wantsGameModel = true;
    root->addChild(view);
    ASSERT_EQ(view->gameModel, model);

    di::ServiceEvent remove(di::ServiceEvent::REMOVE_SERVICE, model);
    bus->dispatchEvent(remove);
    EXPECT_EQ(a->gameModel, nullptr);
    EXPECT_EQ(view->gameModel, model);  // components keep their own reference
    EXPECT_THROW(container.get<GameModel>(), di::ServiceNotFound);
    EXPECT_TRUE(a->clock);  // other slots stay
}

TEST_F(Fixture, RemovingAServiceRegisteredUnderAnIdClearsItsIdAndSlots) {
    auto a = std::make_shared<Controller>(log, "a");
    auto b = std::make_shared<Controller>(log, "b");
    container.build(basicServices(a, b));
    auto analytics = container.get<Analytics>("analytics");
    // Only the object is passed, so the container has to find the id it was stored under. Both
    // controllers asked for it, and both slots must be cleared.
    container.removeService(analytics);
    EXPECT_FALSE(container.has("analytics"));
    EXPECT_EQ(a->analytics, nullptr);
    EXPECT_EQ(b->analytics, nullptr);
}

}  // namespace
