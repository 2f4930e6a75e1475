// The deeds: the record's two wire forms, a row's states and progress text, the badges, and the
// deed model's loads, unlock notices, gift collection and progress reports.
#include <gtest/gtest.h>

#include "ComponentKit.h"
#include "components/DeedGraphicItemRenderer.h"
#include "components/DeedItemRenderer.h"
#include "events/AppEvent.h"
#include "models/AppModel.h"
#include "models/Deed.h"
#include "models/KingDeedModel.h"
#include "models/ShortPlayer.h"
#include "net/ServerObject.h"

namespace {

// Progress and the complete flag are set separately, as nothing here derives one from the other: a
// deed at 8 of 8 is complete only if the caller says so.
Deed deed(double progress, double goal, bool complete = false, bool claimed = false) {
    Deed d;
    d.progress = progress;
    d.goal = goal;
    d.complete = complete;
    d.rewardClaimed = claimed;
    return d;
}

TEST(DeedTest, ProgressTextAndStates) {
    struct Case {
        Deed d;
        std::string text;
        DeedItemRenderer::State state;
    };
    using S = DeedItemRenderer::State;
    // 3 / 8 gives 37.50 with two decimals. The state comes from the flags and not from the ratio,
    // which is why a goal of 0 reads 100 % and is still in progress. A claimed reward outranks
    // completion.
    const Case cases[] = {
        {deed(3, 8), "37.50 %", S::InProgress},         {deed(0, 8), "0.00 %", S::InProgress},
        {deed(0, 0), "100.00 %", S::InProgress},  // a goal of 0 counts as reached
        {deed(8, 8, true), "100.00 %", S::Collectable}, {deed(8, 8, true, true), "100.00 %", S::Claimed},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DeedItemRenderer::progressText(c.d), c.text);
        EXPECT_EQ(DeedItemRenderer::stateOf(c.d), c.state);
    }
}

// This form sends "complete" as an integer. A test for non-zero would be wrong, because 2 must
// read as not complete.
TEST(DeedTest, TheProfileFormCountsOnlyOneAsComplete) {
    for (auto [wire, complete] : {std::pair{1, true}, {2, false}, {0, false}}) {
        net::ServerObject o;
        o.putInt("complete", wire);
        o.putInt("type", 4);
        o.putInt("progress", 3);
        o.putInt("goal", 6);
        o.putInt("deedId", 9);
        Deed d;
        d.initForProfile(o);
        EXPECT_EQ(d.complete, complete) << wire;
        EXPECT_EQ(d.deedId, 9);
        // The profile form carries neither an instance id nor a claimed flag, so both keep their
        // empty values.
        EXPECT_EQ(d.userDeedId, 0);
        EXPECT_FALSE(d.rewardClaimed);
    }
}

TEST(DeedTest, BadgesFollowTheTableAndUnknownIdsHaveNone) {
    using B = DeedGraphicItemRenderer;
    struct Case {
        int id, frame, icon, fill;
        const char* number;
    };
    // Ids 0 and 18 are the two ends of the table. Different ids may share a badge, as these two
    // do.
    for (const Case& c : {Case{0, 0, 8, 1, "1"}, Case{5, 2, 4, 2, "1000"}, Case{9, 0, 5, 0, "6"},
                          Case{13, 1, 0, 1, "125k"}, Case{14, 2, 1, 1, "1.5M"}, Case{18, 0, 8, 1, "1"}}) {
        auto b = B::badgeOf(c.id);
        ASSERT_TRUE(b) << c.id;
        EXPECT_EQ(b->frame, c.frame) << c.id;
        EXPECT_EQ(b->icon, c.icon) << c.id;
        EXPECT_EQ(b->fill, c.fill) << c.id;
        EXPECT_STREQ(b->number, c.number) << c.id;
    }
    // One step outside either end gives no badge, so callers must test the result before using it.
    EXPECT_FALSE(B::badgeOf(-1));
    EXPECT_FALSE(B::badgeOf(19));
}

// Keeps each command in a list instead of sending it, and opens onDeedEvent to the tests so they
// can report progress directly.
class ReportingDeedModel : public KingDeedModel {
public:
    std::vector<std::pair<std::string, net::ServerObject>> sent;
    using DeedModel::onDeedEvent;

protected:
    void sendZone(const std::string& c, const net::ServerObject& p) override { sent.emplace_back(c, p); }
};

// Builds a LOAD_DEEDS reply. Each row is either finished at 5 of 5 or stands at 1 of 5, and each
// carries a gift of 500.
net::ServerObject deedList(std::initializer_list<std::tuple<int, int, bool, bool>> rows) {
    net::ServerArray a;
    for (auto [userDeedId, type, complete, claimed] : rows) {
        net::ServerObject o;
        o.putBool("complete", complete);
        o.putBool("rewardClaimed", claimed);
        o.putInt("type", type);
        o.putInt("progress", complete ? 5 : 1);
        o.putInt("goal", 5);
        o.putInt("gift", 500);
        // Keeps the deed id within the 19 known badges. Instance 21 becomes deed 2, so a mix-up of
        // the two ids shows in the tests.
        o.putInt("deedId", userDeedId % 19);
        o.putInt("userDeedId", userDeedId);
        a.addObject(std::move(o));
    }
    net::ServerObject r;
    r.putArray("deeds", std::move(a));
    return r;
}

class DeedModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The model needs its bus and the app model before postConstruct. The recorder joins last
        // and notes the types of three events in the order they arrive.
        model->dispatcher = bus;
        model->appModel = std::make_shared<AppModel>("King", "");
        model->appModel->localPlayer = std::make_shared<ShortPlayer>();
        model->appModel->localPlayer->money = 1000;
        model->postConstruct();
        for (const char* type :
             {AppEvent::DEEDS_LOADED, AppEvent::NEW_DEEDS_UNLOCKED, AppEvent::USER_UPDATED})
            bus->on(type, [this](di::Event& e) { events.push_back(e.type); });
    }
    std::shared_ptr<di::EventBus> bus = std::make_shared<di::EventBus>();
    std::shared_ptr<ReportingDeedModel> model = std::make_shared<ReportingDeedModel>();
    std::vector<std::string> events;
};

TEST_F(DeedModelTest, TheFirstReportLoadsInTheBackgroundAndLaterOnesOnlyForOpenDeeds) {
    // With no list yet, the model cannot tell whether a deed of type 8 is open, so it asks for the
    // list and reports the progress anyway.
    model->onDeedEvent(8);
    ASSERT_EQ(model->sent.size(), 2u);
    EXPECT_EQ(model->sent[0].first, "LOAD_DEEDS");
    EXPECT_EQ(model->sent[1].first, "DEED_PROGRESS");
    EXPECT_EQ(model->sent[1].second.getInt("deedType"), 8);
    model->onServerReply("LOAD_DEEDS", deedList({{1, 8, true, false}, {2, 1, false, false}}));
    EXPECT_EQ(model->deeds->length(), 2);
    EXPECT_TRUE(events.empty());  // no window for a background load

    // With the list loaded, the model filters for itself: type 8 has only a finished deed and type
    // 3 has none, so both stay silent, while type 1 is open and is reported without a new load.
    model->sent.clear();
    model->onDeedEvent(8);  // every deed of the type is complete
    model->onDeedEvent(3);  // no deed of the type
    EXPECT_TRUE(model->sent.empty());
    model->onDeedEvent(1);
    ASSERT_EQ(model->sent.size(), 1u);
    EXPECT_EQ(model->sent[0].first, "DEED_PROGRESS");
}

TEST_F(DeedModelTest, AnAskedForListOpensTheWindowAndAGiftIsCollectedAtOnce) {
    // A list reply before any load was asked for is not this model's.
    model->onServerReply("LOAD_DEEDS", deedList({{1, 1, true, false}}));
    EXPECT_FALSE(model->deeds);
    // The request marks the next list as asked for. That separates this reply, which raises
    // DEEDS_LOADED, from the one ignored above.
    bus->dispatchEventWith(AppEvent::LOAD_DEEDS_REQ);
    model->onServerReply("LOAD_DEEDS", deedList({{21, 1, true, false}}));
    ASSERT_EQ(events, std::vector<std::string>{AppEvent::DEEDS_LOADED});

    // The list holds shared pointers, so this is the model's own record and the claimed flag can
    // be read from it after the event.
    auto d = std::any_cast<std::shared_ptr<Deed>>(model->deeds->getItemAt(0));
    AppEvent collect(AppEvent::GET_DEED_REWARD, d);
    bus->dispatchEvent(collect);
    EXPECT_TRUE(d->rewardClaimed);
    // 1000 + 500, credited when the request goes out and without waiting for a reply.
    EXPECT_EQ(model->appModel->localPlayer->money, 1500);
    ASSERT_EQ(model->sent.back().first, "GET_DEED_REWARD");
    EXPECT_EQ(model->sent.back().second.getInt("userDeedId"), 21);  // the instance, not the deed
    EXPECT_EQ(events.back(), AppEvent::USER_UPDATED);

    net::ServerObject notif;
    notif.putInt("newDeeds", 2);
    model->onServerReply("DEED_NOTIF", notif);
    // The notice brings only a count; the model stores it and raises the event for the views.
    EXPECT_EQ(model->newDeeds, 2);
    EXPECT_EQ(events.back(), AppEvent::NEW_DEEDS_UNLOCKED);
}

}  // namespace
