// The friend table, the buddy list, the invite selection, the gift catalogue and the gift and
// profile traffic of the friend model.
#include <gtest/gtest.h>

#include "FriendsKit.h"
#include "data/Gift.h"

namespace apptest {
namespace {

// Lookups before any friend data came have to give null or false instead of failing. The table
// appears with the first FRIEND_INIT, and a later login without one must not empty it.
TEST_F(FriendsApp, TheTableExistsOnlyOnceFriendDataOrABuddyListCame) {
    login(10, false, net::ServerObject{});  // the full reply has no friends
    EXPECT_TRUE(friends->friends().empty());
    EXPECT_FALSE(friends->getFriendById("Player20"));
    ShortPlayer stranger;
    EXPECT_FALSE(friends->isFriend(stranger));  // also with userDbId 0: no table, nobody matches

    // Arrives as a message of its own rather than inside the login reply, and raises one model
    // update.
    reply(*app->server, "FRIEND_INIT", withFriends({friendData("Player20", "100002", 900, 20)}));
    EXPECT_EQ(friendModelUpdates, 1);
    auto f = friends->getFriendById("Player20");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->money, 900);
    EXPECT_EQ(f->userDbId, 20);
    EXPECT_TRUE(friends->isFriend(*f));
    // Another reply's FRIEND_INIT-less login leaves the table as it was.
    login(10, false);
    EXPECT_EQ(friends->friends().size(), 1u);
}

// A record goes under its server name, or under its fbId when it has no name, and is dropped when
// it has neither. Later data fills the existing object, so pointers held by others stay valid and
// show the new values.
TEST_F(FriendsApp, RecordsAreKeyedByServerNameElseByFbIdAndUpdatedInPlace) {
    // The buddy list may come before the friend data. It creates a bare record with no Facebook
    // name and no money.
    buddyList({{"Player20", true, {}}});
    auto early = friends->getFriendById("Player20");
    ASSERT_TRUE(early);
    EXPECT_FALSE(early->fbName);
    EXPECT_EQ(early->money, 0);

    // A field of the wrong type counts as absent: the number given as name sends the record to key
    // "100009", and the text given as money reads as 0.
    net::ServerObject wrongTypes;
    wrongTypes.putInt("name", 5);  // not a name: the record goes under the fbId
    wrongTypes.putUtfString("fbId", "100009");
    wrongTypes.putUtfString("money", "lots");
    net::ServerObject anonymous;
    anonymous.putInt("money", 5);
    friends->setFriends(withFriends({friendData("Player20", "100002", 900, 20),
                                     friendData("", "100003", 300, 30), wrongTypes, anonymous}));
    EXPECT_EQ(friends->getFriendById("Player20"), early);  // the buddy's record, now filled
    EXPECT_EQ(early->fbId, "100002");
    ASSERT_TRUE(early->buddy);
    EXPECT_TRUE(early->buddy->isOnline);
    auto byFbId = friends->getFriendById("100003");
    ASSERT_TRUE(byFbId);
    EXPECT_EQ(byFbId->money, 300);
    ASSERT_TRUE(friends->getFriendById("100009"));
    EXPECT_EQ(friends->getFriendById("100009")->money, 0);
    // Player20, 100003 and 100009.
    EXPECT_EQ(friends->friends().size(), 3u);  // the one without name or id is not kept

    // A shorter list updates what it names and removes nobody, so the count stays at 3.
    friends->setFriends(withFriends({friendData("", "100003", 350, 30)}));
    EXPECT_EQ(friends->getFriendById("100003"), byFbId);
    EXPECT_EQ(byFbId->money, 350);
    EXPECT_EQ(friends->friends().size(), 3u);
}

// Being online outweighs money: C with 700 and A with 500 come before B, who has 900 but is
// offline.
TEST_F(FriendsApp, OnlineFriendsComeFirstThenTheRichest) {
    friends->setFriends(
        withFriends({friendData("A", "", 500, 1), friendData("B", "", 900, 2), friendData("C", "", 700, 3)}));
    buddyList({{"A", true, {}}, {"B", false, {}}, {"C", true, {}}});
    auto order = friends->friends();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0]->userDbId, 3);
    EXPECT_EQ(order[1]->userDbId, 1);
    EXPECT_EQ(order[2]->userDbId, 2);
    // With C offline only A is online and leads, then B with 900 comes before C with 700. The
    // order is worked out at each call, so the list has to be fetched again.
    onlineState("C", false);
    order = friends->friends();
    EXPECT_EQ(order[0]->userDbId, 1);
    EXPECT_EQ(order[1]->userDbId, 2);
}

// Two signals are told apart: the buddy update, which carries the record concerned, and the
// model's general update. The counts run on through the whole test.
TEST_F(FriendsApp, OnlineStateChangesRaiseTheirEventsAndUnknownNamesAreReported) {
    friends->setFriends(withFriends({friendData("Player20", "", 1, 20)}));
    onlineState("Player20", true);  // before the first buddy list nothing listens
    EXPECT_TRUE(buddyUpdates.empty());
    EXPECT_EQ(friendModelUpdates, 0);

    // Even an empty first list raises a buddy update, and from here on changes of online state are
    // heard.
    buddyList({});
    ASSERT_EQ(buddyUpdates.size(), 1u);
    EXPECT_FALSE(buddyUpdates[0]);  // the initial list carries no record

    onlineState("Player10", true, true);  // the own user: only the model's update
    EXPECT_EQ(buddyUpdates.size(), 1u);
    EXPECT_EQ(friendModelUpdates, 1);

    // A known friend raises both signals, and the buddy update carries the same object as the
    // table.
    onlineState("Player20", true);
    ASSERT_EQ(buddyUpdates.size(), 2u);
    EXPECT_EQ(buddyUpdates[1], friends->getFriendById("Player20"));
    EXPECT_TRUE(buddyUpdates[1]->buddy->isOnline);
    EXPECT_EQ(friendModelUpdates, 2);

    // The error count is global to the process, so only its difference means anything. An unknown
    // name is reported and creates no record, yet the model update is still raised.
    const auto reports = runtime::Errors::global().reportCount();
    onlineState("Nobody", true);
    EXPECT_EQ(runtime::Errors::global().reportCount(), reports + 1);
    EXPECT_EQ(buddyUpdates.size(), 2u);
    EXPECT_FALSE(friends->getFriendById("Nobody"));
    EXPECT_EQ(friendModelUpdates, 3);

    // Adding a buddy does create a record for a name not seen before, unlike a mere change of
    // state, but raises no buddy update.
    net::BuddyEvent added(net::ServerEvent::BUDDY_ADD, {"Player30", true, {}});
    app->server->dispatchEvent(added);
    ASSERT_TRUE(friends->getFriendById("Player30"));
    EXPECT_EQ(buddyUpdates.size(), 2u);
}

TEST_F(FriendsApp, TheSampleFriendsAreFiveFixedRecordsOutsideTheTable) {
    // The size is asserted first because the loop below indexes five entries.
    ASSERT_EQ(friends->fakeFriends.size(), 5u);
    const std::int32_t money[] = {28000, 1225, 2780, 59860, 232220}, levels[] = {41, 4, 9, 61, 91};
    for (std::size_t i = 0; i < 5; ++i) {
        const auto& p = friends->fakeFriends[i];
        EXPECT_TRUE(p->fbName);
        EXPECT_FALSE(p->fbAvatar);
        EXPECT_FALSE(p->buddy);
        EXPECT_EQ(p->money, money[i]);
        EXPECT_EQ(p->level, levels[i]);
        // Without a database id these records cannot be taken for real players, and none of them
        // turns up in friends().
        EXPECT_EQ(p->userDbId, 0);
    }
    EXPECT_TRUE(friends->friends().empty());
}

// Builds an answer in the graph's shape with n entries. Every third name starts with "Ali",
// beginning at index 0, so 120 entries hold 40 of them.
nlohmann::json invitable(int n) {
    nlohmann::json data = nlohmann::json::array();
    for (int i = 0; i < n; ++i) {
        // The id becomes the invite token, and the address nested under picture and data becomes
        // the avatar.
        data.push_back({{"name", (i % 3 == 0 ? "Ali " : "Veli ") + std::to_string(i)},
                        {"id", "tok" + std::to_string(i)},
                        {"picture", {{"data", {{"url", "https://pics.example/" + std::to_string(i)}}}}}});
    }
    return {{"data", data}};
}

TEST_F(FriendsApp, SelectAllTicksTheFirstFiftyAndASearchTicksEveryMatchWhileItIsOn) {
    friends->setInvitableFriends(invitable(120));
    EXPECT_EQ(friends->opened, std::vector<std::string>{"invite"});
    ASSERT_EQ(friends->invitableFriends.size(), 120u);
    EXPECT_EQ(friends->invitableFriends[7]->fbAvatar, "https://pics.example/7");
    EXPECT_EQ(friends->invitableFriends[7]->inviteToken, "tok7");

    friends->invitableFriends[100]->isSelected = true;  // a tick by hand
    friends->toggleSelectAllInvitable();
    auto tokens = friends->getFriendsSelectedForInvite();
    ASSERT_EQ(tokens.size(), 51u);
    EXPECT_EQ(tokens.front(), "tok0");
    EXPECT_EQ(tokens[49], "tok49");
    EXPECT_EQ(tokens.back(), "tok100");

    auto matches = friends->getFriendsFilteredByName("aLi");
    EXPECT_EQ(matches.size(), 40u);  // every third of 120
    EXPECT_EQ(friends->getFriendsSelectedForInvite().size(), 40u);
    matches[0]->isSelected = false;  // shared with the model
    EXPECT_FALSE(friends->invitableFriends[0]->isSelected);

    friends->toggleSelectAllInvitable();
    EXPECT_TRUE(friends->getFriendsSelectedForInvite().empty());
    friends->invitableFriends[1]->isSelected = true;
    // With select-all off, a search drops the ticks by hand; an empty text matches all.
    EXPECT_EQ(friends->getFriendsFilteredByName("").size(), 120u);
    EXPECT_TRUE(friends->getFriendsSelectedForInvite().empty());

    friends->toggleSelectAllInvitable();
    friends->setInvitableFriends(invitable(30));
    EXPECT_FALSE(friends->allInvitableSelected);
    EXPECT_TRUE(friends->getFriendsSelectedForInvite().empty());
    friends->toggleSelectAllInvitable();
    EXPECT_EQ(friends->getFriendsSelectedForInvite().size(), 30u);
}

TEST_F(FriendsApp, AnInvitableReplyOfWrongTypesGivesEntriesWithEmptyFields) {
    const nlohmann::json replies[] = {
        nlohmann::json::array(),
        {{"data", "none"}},
        {{"data",
          {1, "x", {{"name", 5}, {"id", {1, 2}}, {"picture", "flat"}}, {{"picture", {{"data", 3}}}}}}}};
    for (const auto& r : replies) {
        friends->setInvitableFriends(r);
        for (const auto& f : friends->invitableFriends) {
            EXPECT_EQ(f->fbName, "");
            EXPECT_EQ(f->inviteToken, "");
            EXPECT_EQ(f->fbAvatar, "");
        }
    }
    EXPECT_EQ(friends->invitableFriends.size(), 2u);
    EXPECT_EQ(friends->opened.size(), 3u);
}

TEST_F(FriendsApp, TheCatalogueHas49GiftsAndTakesPricesFromPartialLists) {
    ASSERT_EQ(gifts->catalogue().size(), 49u);
    // 9 special gifts leave 40 of the 49, which makes five groups of 8.
    for (std::int32_t type : Gift::TYPES)
        EXPECT_EQ(gifts->getGiftsFromType(type).size(), type == Gift::SPECIAL ? 9u : 8u) << type;
    EXPECT_EQ(gifts->getGiftById(16)->price(), 25);
    EXPECT_EQ(gifts->getGiftById(45)->price(), 150000);
    EXPECT_EQ(gifts->getGiftById(49)->type, Gift::SPECIAL);
    // Ids run from 1 to 49; one outside that range gives null, so callers have to check.
    EXPECT_FALSE(gifts->getGiftById(0));
    EXPECT_FALSE(gifts->getGiftById(50));

    login(10, false);  // the full reply carries no price list
    EXPECT_FALSE(gifts->initialized);
    // Builds the extra part of a login reply from pairs of id and price.
    auto prices = [](std::vector<std::pair<int, int>> list) {
        net::ServerArray a;
        for (auto [id, price] : list) {
            net::ServerObject o;
            o.putInt("id", id);
            o.putInt("price", price);
            a.addObject(std::move(o));
        }
        net::ServerObject r;
        r.putArray("giftModel", std::move(a));
        return r;
    };
    // Id 77 is not in the catalogue and is passed over without spoiling the rest. Gift 2 is not on
    // this list and keeps its built-in price of 75.
    login(10, false, prices({{4, 120}, {77, 5}, {1, 60}}));
    EXPECT_TRUE(gifts->initialized);
    EXPECT_EQ(gifts->getGiftById(4)->price(), 120);
    EXPECT_EQ(gifts->getGiftById(4)->priceString(), "120");
    EXPECT_EQ(gifts->getGiftById(1)->price(), 60);
    EXPECT_EQ(gifts->getGiftById(2)->price(), 75);
    login(10, false, prices({{2, 80}}));
    EXPECT_EQ(gifts->getGiftById(1)->price(), 60);  // on top of the first list
    EXPECT_EQ(gifts->getGiftById(2)->price(), 80);
    // A login without prices does not take the flag back, as the earlier prices still apply.
    login(10, false);
    EXPECT_TRUE(gifts->initialized);
}

TEST_F(FriendsApp, AGiftReplySetsOnlyTheSendersCoinsAndNamesTheGiftOrNull) {
    login(10, false);
    auto me = app->model->localPlayer;
    ASSERT_TRUE(me);
    me->money = 1000;
    std::vector<net::ServerObject> received;
    app->bus->on(AppEvent::ITEM_GIFT_RECEIVED, [&](di::Event& e) {
        if (const auto* g = e.dataAs<net::ServerObject>()) received.push_back(*g);
    });
    auto recipient = std::make_shared<ShortPlayer>();
    recipient->userDbId = 20;
    dispatch(AppEvent::SEND_GIFT_REQ, GiftRequest{recipient, gifts->getGiftById(4)});
    ASSERT_TRUE(waitFor(net::MessageKind::ZoneRequest, "SEND_GIFT"));
    const auto* sent = peer.last(net::MessageKind::ZoneRequest, "SEND_GIFT");
    EXPECT_EQ(sent->params.getInt("giftId"), 4);
    EXPECT_EQ(sent->params.getInt("recipientDbId"), 20);
    EXPECT_EQ(me->money, 1000);  // nothing changes before the reply

    struct Case {
        std::int32_t recipient, giftId, money;
        std::int32_t coinsAfter;
        bool giftKnown;
    };
    // As the sender, as the recipient, and a gift outside the catalogue.
    for (const Case& c :
         {Case{20, 4, 900, 900, true}, Case{10, 4, 5, 900, true}, Case{20, 99, 800, 800, false}}) {
        net::ServerObject r;
        r.putInt("recipientId", c.recipient);
        r.putInt("giftId", c.giftId);
        r.putInt("money", c.money);
        reply(*app->server, "SEND_GIFT", r);
        EXPECT_EQ(me->money, c.coinsAfter) << c.recipient << "/" << c.giftId;
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(received.back().getInt("userDbId"), c.recipient);
        EXPECT_EQ(received.back().contains("gift"), c.giftKnown);
        if (c.giftKnown) {
            EXPECT_EQ(received.back().getObject("gift").getInt("id"), c.giftId);
        }
    }
    EXPECT_EQ(received.size(), 3u);
}

// A guest's request from the lobby ends in the prompt and sends nothing, with or without a player
// given. The in-game event takes another path and loads the profile for guests as well.
TEST_F(FriendsApp, AGuestGetsTheFacebookPromptInTheLobbyAndProfilesAtTheTable) {
    login(10, true);
    auto seat = std::make_shared<ShortPlayer>();
    seat->userDbId = 20;
    dispatch(AppEvent::VIEW_PLAYER_PROFILE, seat);
    EXPECT_EQ(friends->opened, std::vector<std::string>{"fbPrompt"});
    dispatch(AppEvent::VIEW_PLAYER_PROFILE);
    EXPECT_EQ(friends->opened.size(), 2u);
    EXPECT_EQ(peer.count(net::MessageKind::ZoneRequest), 0u);

    dispatch(AppEvent::VIEW_INGAME_PLAYER_PROFILE, seat);
    ASSERT_TRUE(waitFor(net::MessageKind::ZoneRequest, "LOAD_PLAYER_PROFILE"));
    EXPECT_EQ(peer.last(net::MessageKind::ZoneRequest, "LOAD_PLAYER_PROFILE")->params.getInt("userId"), 20);
    reply(*app->server, "LOAD_PLAYER_PROFILE");  // no deeds at all
    ASSERT_EQ(friends->opened.back(), "profile");
    // The profile is the very object passed with the event, so the deeds are written into the
    // seat's own record.
    EXPECT_EQ(friends->profile, seat);
    ASSERT_TRUE(seat->deeds);
    // A reply without deeds sets an empty list, which differs from the unset value before any
    // reply.
    EXPECT_TRUE(seat->deeds->empty());
    EXPECT_FALSE(friends->profileIsFriend);
}

// The reply names no player, so the model has to remember whom it asked about and fills the latest
// target.
TEST_F(FriendsApp, AProfileRequestTargetsTheOwnPlayerWithoutARecordAndTellsFriends) {
    login(10, false);
    friends->setFriends(withFriends({friendData("Player20", "", 1, 20)}));
    dispatch(AppEvent::VIEW_PLAYER_PROFILE);
    ASSERT_TRUE(waitFor(net::MessageKind::ZoneRequest, "LOAD_PLAYER_PROFILE"));
    EXPECT_EQ(peer.last(net::MessageKind::ZoneRequest, "LOAD_PLAYER_PROFILE")->params.getInt("userId"), 10);
    // A second request before the reply replaces the target.
    dispatch(AppEvent::VIEW_PLAYER_PROFILE, friends->getFriendById("Player20"));
    net::ServerObject deeds;
    net::ServerArray list;
    net::ServerObject d;
    d.putInt("deedId", 3);
    // Sent as a number and read as a yes or no: 1 becomes true.
    d.putInt("complete", 1);
    list.addObject(d);
    deeds.putArray("deeds", list);
    reply(*app->server, "LOAD_PLAYER_PROFILE", deeds);
    // Two requests were raised, but the one reply opens a single profile, that of the second
    // target.
    EXPECT_EQ(friends->opened, std::vector<std::string>{"profile"});
    EXPECT_EQ(friends->profile, friends->getFriendById("Player20"));
    EXPECT_TRUE(friends->profileIsFriend);
    ASSERT_EQ(friends->profile->deeds->size(), 1u);
    EXPECT_TRUE(friends->profile->deeds->front().complete);
}

}  // namespace
}  // namespace apptest
