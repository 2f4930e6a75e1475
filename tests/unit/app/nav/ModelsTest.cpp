// The online counts' walk, the table chat and the mediators' listener book.
#include <deque>
#include <limits>

#include "Fixtures.h"
#include "NavKit.h"
#include "controllers/LocaleController.h"
#include "events/AppEvent.h"
#include "events/TimeEvent.h"
#include "mediators/BaseMediator.h"
#include "models/AppModel.h"
#include "models/ChatModel.h"
#include "models/OnlineModel.h"
#include "net/ServerEvents.h"

namespace navtest {
namespace {

// Builds the login part that carries the online counts. Each triple is roomId, min, max, and the
// model uses the roomId as the index of the tier.
net::ServerObject onlineReply(std::initializer_list<std::array<std::int32_t, 3>> tiers) {
    net::ServerArray online;
    for (const auto& t : tiers)
        online.addObject(net::ServerObject().putInt("roomId", t[0]).putInt("min", t[1]).putInt("max", t[2]));
    return net::ServerObject().putArray("online", online);
}

// Fixture that feeds the online model scripted random numbers and lets one second pass at a time.
class Models : public NavTest {
protected:
    // The draws the model gets, in order; running out is a failure.
    void script(std::initializer_list<double> draws) {
        // Appended behind draws that are left over, so callers check that the queue is empty
        // between steps.
        draws_.insert(draws_.end(), draws);
        app().online->setRandom([this] {
            if (draws_.empty()) {
                ADD_FAILURE() << "the walk drew more numbers than scripted";
                // The failure is already recorded; the number just lets the model finish its step.
                return 0.99;
            }
            double d = draws_.front();
            draws_.pop_front();
            return d;
        });
    }
    // Sends one TICK and returns how many updates the model announced during it. The listener is
    // removed again, so counts from separate ticks don't add up.
    int tick() {
        int updates = 0;
        auto token = app().online->on(AppEvent::MODEL_UPDATED, [&](di::Event&) { ++updates; });
        app().bus->dispatchEventWith(TimeEvent::TICK);
        app().online->off(AppEvent::MODEL_UPDATED, token);
        return updates;
    }
    std::deque<double> draws_;
};

TEST_F(Models, OnlineCountsStartInsideTheirBoundsAndWalkOneStepAtATime) {
    OnlineModel& online = *app().online;
    // Tier 0 has equal bounds; an entry outside the array is dropped and draws nothing.
    script({0.7, 0.5, 0.25});
    // 0.7 between 10 and 10 gives 10, 0.5 between 0 and 4 gives 2, and 0.25 between 5 and 9 gives
    // 6. Tier 7 lies outside the four places and takes no draw; tier 3 has no entry and stays 0.
    online.setData(onlineReply({{0, 10, 10}, {1, 0, 4}, {7, 1, 2}, {2, 5, 9}}));
    EXPECT_EQ(online.onlinePlayers, (std::vector<std::int32_t>{10, 2, 6, 0}));

    // One row of the walk: the numbers drawn, the counts expected afterwards and the updates
    // announced.
    struct Second {
        std::initializer_list<double> draws;
        std::vector<std::int32_t> after;
        int updates;
    };
    // The first draw decides whether the second changes anything: 0.3 does not, 0.7 does. Then
    // each tier draws to be chosen, and a chosen one draws its direction, low for up. In the
    // second row tier 0 takes 0.1 and 0.2, tier 1 is passed over with 0.9, tier 2 takes 0.1 and
    // 0.4 and rises from 6 to 7, and tier 3 is passed over with 0.5.
    const Second seconds[] = {
        {{0.3}, {10, 2, 6, 0}, 0},                                // a quiet second
        {{0.7, 0.1, 0.2, 0.9, 0.1, 0.4, 0.5}, {10, 2, 7, 0}, 1},  // tier 0 chosen, held by its bounds
        {{0.9, 0.5, 0.1, 0.6, 0.1, 0.9, 0.3}, {10, 1, 6, 0}, 1},  // two tiers go down
        {{0.9, 0.9, 0.9, 0.9, 0.1, 0.2},
         {10, 1, 6, 0},
         1},  // only the tier without bounds: no change, still news
    };
    for (const auto& s : seconds) {
        script(s.draws);
        EXPECT_EQ(tick(), s.updates);
        EXPECT_EQ(online.onlinePlayers, s.after);
        // A draw too many fails inside the generator; this catches a draw too few.
        EXPECT_TRUE(draws_.empty());
    }

    // At its upper bound a tier can only go down, whatever the direction draw.
    online.onlinePlayers[2] = 9;
    // Tiers 0 and 1 are passed over with 0.9, tier 2 is chosen with 0.1, and its direction draw of
    // 0.1 would normally mean up.
    script({0.9, 0.9, 0.9, 0.1, 0.1, 0.9});
    EXPECT_EQ(tick(), 1);
    EXPECT_EQ(online.onlinePlayers[2], 8);

    // A later login sets new bounds; the walk stays a single one.
    script({0.0});
    online.setData(onlineReply({{0, 3, 3}}));
    // A quiet second takes one draw. If the second login had started another walk, the same tick
    // would ask for a second number and fail.
    script({0.3});
    tick();
    EXPECT_TRUE(draws_.empty());
}

// Bounds from the server are counts: outside 0 to a million they are held to that range, so the
// first number and the walk stay well inside a 32-bit int whatever the login reply says.
TEST_F(Models, OnlineBoundsOutOfRangeAreHeldToTheRangeOfACount) {
    constexpr std::int32_t kLow = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kHigh = std::numeric_limits<std::int32_t>::max();
    net::ServerObject reply = apptest::fullLoginReply();
    reply.putArray("online",
                   onlineReply({{0, kLow, kHigh}, {1, 2'000'000'000, kHigh}, {2, -7, 4}}).getArray("online"));
    script({0.99, 0.99, 0.5});
    app().login(reply);
    OnlineModel& online = *app().online;
    ASSERT_EQ(online.onlinePlayers.size(), 3u);
    const std::int32_t bounds[][2] = {{0, 1'000'000}, {1'000'000, 1'000'000}, {0, 4}};
    EXPECT_EQ(online.onlinePlayers, (std::vector<std::int32_t>{990'000, 1'000'000, 2}));
    for (std::size_t t = 0; t < 3; ++t) {
        EXPECT_EQ(online.minOf(t), bounds[t][0]) << t;
        EXPECT_EQ(online.maxOf(t), bounds[t][1]) << t;
    }
    // Every tier chosen and pushed up: each stays within its held bounds.
    script({0.9, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1});
    EXPECT_EQ(tick(), 1);
    EXPECT_EQ(online.onlinePlayers, (std::vector<std::int32_t>{990'001, 1'000'000, 3}));
}

TEST_F(Models, ChatKeepsEveryLineTranslatesKeysAndGivesTheLastLinesWithShortNames) {
    ChatModel& chat = *app().chat;
    int received = 0;
    chat.on(AppEvent::CHAT_MSG_RECEIVED, [&](di::Event&) { ++received; });
    // The sender's name travels in the parameters of the message; the user object is left empty.
    auto line = [&](const std::string& sender, const std::string& text) {
        net::PublicMessageEvent e(net::ServerUser{}, text, net::ServerObject().putUtfString("sender", sender),
                                  nullptr);
        app().server->dispatchEvent(e);
    };
    EXPECT_EQ(chat.getLast(5), "");
    line("Ali Veli Can", "hi");
    // The whole text is a key and gets translated, whereas the next line has "T_" in the middle
    // and stays as written.
    line("guest_7", "T_OK");
    line("Bob Ray", "Hello T_ stays");
    EXPECT_EQ(received, 3);
    EXPECT_EQ(chat.latestMessage()->text, "Hello T_ stays");
    const std::string ok = app().container->get<LocaleController>()->getTranslation("T_OK");
    // Without this check, a missing translation that came back as the key itself would let the
    // comparison below pass.
    ASSERT_NE(ok, "T_OK");
    // Asking for 5 of 3 lines gives all of them, oldest first, each ending in a newline. The last
    // of several names is cut to its initial; a single name stays whole.
    EXPECT_EQ(chat.getLast(5), "Ali Veli C.: hi\nguest_7: " + ok + "\nBob R.: Hello T_ stays\n");
    EXPECT_EQ(chat.getLast(1), "Bob R.: Hello T_ stays\n");
    EXPECT_EQ(chat.getLast(0), "");
}

TEST_F(Models, AChatLineGoesToTheRoomWithTheSendersNameAndIsNotKeptUntilItComesBack) {
    ASSERT_TRUE(app().connected());
    // The login supplies the local player, whose display name goes out with the line.
    app().login(apptest::fullLoginReply());
    auto room = std::make_shared<net::GameRoom>();
    room->id = 3;
    net::RoomJoinEvent joined(room);
    app().server->dispatchEvent(joined);

    app().bus->dispatchEventWith(AppEvent::SEND_GAME_CHAT_MSG, false, std::string("Good game"));
    // Sending stores nothing: a line enters the history when it arrives from the server, so the
    // sender does not see it twice.
    EXPECT_TRUE(app().chat->history().empty());
    ASSERT_TRUE(app().pumpUntil([&] { return app().sent(net::MessageKind::PublicMessage) == 1; }));
    const net::Message* m = app().peer.last(net::MessageKind::PublicMessage);
    EXPECT_EQ(m->roomId, 3);
    EXPECT_EQ(m->params.getUtfString("message"), "Good game");
    EXPECT_EQ(m->params.getObject("params").getUtfString("sender"), app().model->localPlayer->displayName());
}

// Opens the mediator's listener book to the test and counts the calls of its handler.
class BookMediator : public BaseMediator {
public:
    void onModel() { ++calls; }
    void book(const std::shared_ptr<di::EventDispatcher>& target) {
        // Target, event type and handler form the triple that identifies a booking.
        listenerMap.addMap(target, AppEvent::MODEL_UPDATED, this, &BookMediator::onModel);
    }
    void clear() { listenerMap.removeAllMappedEvents(); }
    int calls = 0;
};

TEST_F(Models, AMediatorBooksATripleOnceAndDropsEveryBookedListenerInOneCall) {
    BookMediator m;
    auto target = std::make_shared<di::EventDispatcher>();
    m.book(target);
    // The repeated booking must be ignored; otherwise the single dispatch below would count 2.
    m.book(target);
    target->dispatchEventWith(AppEvent::MODEL_UPDATED);
    EXPECT_EQ(m.calls, 1);
    m.clear();
    target->dispatchEventWith(AppEvent::MODEL_UPDATED);
    EXPECT_EQ(m.calls, 1);
}

}  // namespace
}  // namespace navtest
