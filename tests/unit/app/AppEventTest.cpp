/*
 * Checks the event type strings for uniqueness and spelling, then sends one event through a bus to
 * see what a listener receives.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "di/EventBus.h"
#include "events/AppEvent.h"

TEST(AppEvent, SixtyTwoDistinctTypesAndThreeRenamedOnes) {
    const auto& types = AppEvent::allTypes();
    // The set drops duplicates, so a type string used twice would lower the count below 62.
    std::set<std::string_view> unique(types.begin(), types.end());
    EXPECT_EQ(unique.size(), 62u);
    EXPECT_STREQ(AppEvent::GIVE_UP_REQUESTED, "GIVE_UP_GAME");
    EXPECT_STREQ(AppEvent::FRIEND_CHALLENGE, "FRIEND_CHALLENGE_RECEIVED");
    EXPECT_STREQ(AppEvent::NEW_DEEDS_UNLOCKED, "DEEDS_UPDATED");
    EXPECT_EQ(unique.count("GIVE_UP_REQUESTED"), 0u);
}

TEST(AppEvent, ListenersSubscribeByTypeStringAndTheEventNeverBubbles) {
    di::EventBus bus;
    int heard = 0;
    bus.on("GIVE_UP_GAME", [&](di::Event& e) {
        ++heard;
        EXPECT_FALSE(e.bubbles);
        auto* app = dynamic_cast<AppEvent*>(&e);
        ASSERT_NE(app, nullptr);
        EXPECT_EQ(app->params, nullptr);
        ASSERT_NE(app->dataAs<int>(), nullptr);
        EXPECT_EQ(*app->dataAs<int>(), 3);
    });
    // Subscribing with the constant's name must stay silent, because dispatch matches its value,
    // "GIVE_UP_GAME".
    bus.on("GIVE_UP_REQUESTED", [&](di::Event&) { ADD_FAILURE() << "the constant's name is not its type"; });
    AppEvent e(AppEvent::GIVE_UP_REQUESTED, 3);
    bus.dispatchEvent(e);
    // Without this count, a listener that never ran would leave its checks unnoticed.
    EXPECT_EQ(heard, 1);
}
