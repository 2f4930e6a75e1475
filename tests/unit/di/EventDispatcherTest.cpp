/*
 * Pins down how the event dispatcher subscribes, orders, filters, removes and bubbles. Listeners
 * append to a shared log or bump a counter, and the tests compare the exact sequence after each
 * dispatch. Recorder provides member-function handlers bound to an owner, Node supplies the parent
 * link that bubbling follows, and TypedEvent carries a value for handlers that take a narrower
 * event class.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "di/EventDispatcher.h"

namespace {

struct Recorder {
    std::vector<std::string>* log;
    std::string name;
    void onEvent(di::Event& e) { log->push_back(name + ":" + e.type); }
    void onPlain() { log->push_back(name + ":plain"); }
};

struct Node : di::EventDispatcher {
    Node* parent = nullptr;
    // A null parent ends the climb, so a Node without one is the top of its chain.
    EventDispatcher* bubbleParent() const override { return parent; }
};

struct TypedEvent : di::Event {
    explicit TypedEvent(int v) : Event("typed"), value(v) {}
    int value;
};

TEST(EventDispatcher, ListenersRunInSubscriptionOrderAndOnlyForTheirType) {
    std::vector<std::string> log;
    Recorder a{&log, "a"}, b{&log, "b"};
    di::EventDispatcher d;
    d.on("X", &b, &Recorder::onEvent);
    d.on("X", &a, &Recorder::onEvent);
    d.on("Y", &a, &Recorder::onEvent);
    d.dispatchEventWith("X");
    EXPECT_EQ(log, (std::vector<std::string>{"b:X", "a:X"}));
}

TEST(EventDispatcher, SameOwnerAndHandlerSubscribesOnceButLambdasAreDistinct) {
    std::vector<std::string> log;
    Recorder a{&log, "a"};
    di::EventDispatcher d;
    d.on("X", &a, &Recorder::onEvent);
    d.on("X", &a, &Recorder::onEvent);
    // Owner and handler together identify a subscription, so this one is kept while the repeated
    // line above adds nothing.
    d.on("X", &a, &Recorder::onPlain);  // another handler of the same owner
    int lambdaCalls = 0;
    d.on("X", [&](di::Event&) { ++lambdaCalls; });
    d.on("X", [&](di::Event&) { ++lambdaCalls; });
    d.dispatchEventWith("X");
    EXPECT_EQ(log, (std::vector<std::string>{"a:X", "a:plain"}));
    EXPECT_EQ(lambdaCalls, 2);

    d.off("X", &a, &Recorder::onEvent);
    log.clear();
    d.dispatchEventWith("X");
    EXPECT_EQ(log, (std::vector<std::string>{"a:plain"}));
}

TEST(EventDispatcher, DispatchWorksOnASnapshot) {
    di::EventDispatcher d;
    std::vector<std::string> log;
    // Captured by reference because the token exists only after the second on() returns; the first
    // listener reads it during the dispatch. On the next dispatch that listener adds yet another
    // copy, which again has to wait, so "added-during" is logged once.
    di::ListenerToken second = 0;
    d.on("X", [&](di::Event&) {
        log.push_back("first");
        d.on("X", [&](di::Event&) { log.push_back("added-during"); });
        d.off("X", second);
    });
    second = d.on("X", [&](di::Event&) { log.push_back("second"); });
    d.dispatchEventWith("X");
    // The listener added during the dispatch waits for the next one; the removed one is skipped.
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    log.clear();
    d.dispatchEventWith("X");
    EXPECT_EQ(log, (std::vector<std::string>{"first", "added-during"}));
}

TEST(EventDispatcher, ListenerMayRemoveItselfAndOffAllDropsAnOwner) {
    di::EventDispatcher d;
    int calls = 0;
    di::ListenerToken self = 0;
    // The lambda reads self when it runs, by which time the returned token has been stored.
    self = d.on("X", [&](di::Event&) {
        ++calls;
        d.off("X", self);
    });
    std::vector<std::string> log;
    Recorder a{&log, "a"};
    d.on("X", &a, &Recorder::onEvent);
    d.on("Y", &a, &Recorder::onEvent);
    // Passing &a as the last argument ties this lambda to that owner, so offAll(&a) drops it along
    // with the member handlers.
    d.on(
        "Y", [&](di::Event&) { log.push_back("tagged"); }, &a);
    d.dispatchEventWith("X");
    d.dispatchEventWith("X");
    EXPECT_EQ(calls, 1);
    d.offAll(&a);
    EXPECT_FALSE(d.hasEventListener("X"));
    EXPECT_FALSE(d.hasEventListener("Y"));
}

TEST(EventDispatcher, TypedHandlersReceiveOnlyTheirEventClass) {
    di::EventDispatcher d;
    struct Owner {
        int got = -1;
        void onTyped(TypedEvent& e) { got = e.value; }
    } owner;
    d.on("typed", &owner, &Owner::onTyped);
    d.dispatchEventWith("typed");  // a plain Event of the same type is not a TypedEvent
    EXPECT_EQ(owner.got, -1);
    TypedEvent e(7);
    d.dispatchEvent(e);
    EXPECT_EQ(owner.got, 7);
}

TEST(EventDispatcher, BubblingEventsClimbTheChainOthersDoNot) {
    Node root, mid, leaf;
    mid.parent = &root;
    leaf.parent = &mid;
    std::vector<std::string> log;
    auto record = [&](const char* who) {
        return [&log, who](di::Event& e) {
            // target stays the node that dispatched while currentTarget moves up, so the suffix
            // appears at the leaf alone.
            log.push_back(std::string(who) + (e.target == e.currentTarget ? "(target)" : ""));
        };
    };
    root.on("B", record("root"));
    mid.on("B", record("mid"));
    leaf.on("B", record("leaf"));
    leaf.dispatchEventWith("B", true);
    EXPECT_EQ(log, (std::vector<std::string>{"leaf(target)", "mid", "root"}));
    log.clear();
    leaf.dispatchEventWith("B", false);
    EXPECT_EQ(log, (std::vector<std::string>{"leaf(target)"}));
    log.clear();
    // Registered after mid's recording listener, so "mid" is still logged; stopping the event here
    // keeps it from reaching root.
    mid.on("B", [](di::Event& e) { e.stopPropagation(); });
    leaf.dispatchEventWith("B", true);
    EXPECT_EQ(log, (std::vector<std::string>{"leaf(target)", "mid"}));
}

}  // namespace
