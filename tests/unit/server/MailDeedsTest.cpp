/*
 * Plays clients against a Zone held in memory: requests go in through onMessage, and the answers
 * and pushes it sends are collected in an outbox that the tests search. The fixture owns the
 * settings, storage and clock that the zone works with, so a test can change a rule, seed a row or
 * read a balance directly instead of trusting the replies alone. The tests follow mail from
 * delivery to deletion, invitations to friendship, gifts to money, and deeds from progress to a
 * reward collected once. A session has to log in before its requests mean anything, and the outbox
 * is never emptied, so counts cover the whole test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "net/Types.h"
#include "server/Zone.h"

namespace {

using namespace server;

// Stands in for the network and records instead of sending. Closing a session leaves no trace
// here.
struct Outbox : Transport {
    std::vector<std::pair<SessionId, net::Message>> sent;
    void deliver(SessionId s, const net::Message& m) override { sent.emplace_back(s, m); }
    void close(SessionId, const std::string&) override {}

    // Gives the matching responses in the order they were sent, from the start of the test.
    // Callers use back() for the newest one and size() to prove that something happened exactly
    // once.
    std::vector<net::ServerObject> replies(SessionId s, const std::string& command) const {
        std::vector<net::ServerObject> out;
        for (const auto& [id, m] : sent) {
            if (id == s && m.kind == net::MessageKind::Response && m.command == command)
                out.push_back(m.params);
        }
        return out;
    }
};

class MailDeedsTest : public ::testing::Test {
protected:
    MailDeedsTest() : settings(Settings::defaults()), storage(":memory:"), random(5) {
        // Gift 7 is worth 300 coins; the claim test expects exactly this sum.
        settings.giftPrices = {{7, 300}};
        std::string error;
        // The result is dereferenced unchecked, so this text has to satisfy the rules tested
        // further down: a key, a translateId and well-formed parameters.
        settings.adminMessages.push_back(*adminMessageFromJson(
            R"({"key":"newyear","translateId":"T_AdminNewYear",
                "translateParams":[{"type":"string","value":"King"},{"type":"timestamp","value":1767225600}]})",
            error));
        // The clock reads the fixture's own field through this, so the fixture must not move while
        // the zone lives. The zone is created in the constructor body, when all fields it touches
        // have been initialised.
        zone = std::make_unique<Zone>(
            settings, storage, [this] { return now; }, random, out);
    }

    // Logs a session in (again, with the device id of its previous login); the account id.
    int login(SessionId s, bool again = false) {
        zone->onConnect(s);
        net::Message m;
        m.kind = net::MessageKind::Login;
        m.command = "King";
        net::ServerObject p;
        if (again) p.putUtfString("deviceId", devices[s]);
        p.putUtfString("clientVer", "1.0.0");
        m.params.putObject("params", p);
        zone->onMessage(s, m);
        // Searched from the newest message back, because the answer to an earlier login of the
        // same session is still in the outbox and a forward search would return that one.
        for (auto it = out.sent.rbegin(); it != out.sent.rend(); ++it) {
            if (it->first == s && it->second.kind == net::MessageKind::LoginOk) {
                lastLogin = it->second.params.getObject("data");
                // Remembered from the first login, so that login(s, true) comes back to the same
                // account. Without it a login makes a new guest. The whole answer stays in
                // lastLogin for the test to inspect.
                if (!again) devices[s] = lastLogin.getUtfString("deviceId");
                return lastLogin.getInt("userId");
            }
        }
        return 0;
    }
    void request(SessionId s, const std::string& command, net::ServerObject params = {}) {
        net::Message m;
        m.kind = net::MessageKind::ZoneRequest;
        m.command = command;
        m.params = std::move(params);
        zone->onMessage(s, m);
    }
    static net::ServerObject with(const char* key, int v) {
        net::ServerObject o;
        o.putInt(key, v);
        return o;
    }
    // Loads the box afresh on each call and takes the newest reply, as older loads remain in the
    // outbox.
    std::vector<net::ServerObject> mailOf(SessionId s) {
        request(s, "LOAD_MAIL");
        return out.replies(s, "LOAD_MAIL").back().getArray("messages").objects();
    }
    // An account linked to the social network, alone there (so nobody's friend yet).
    int member(SessionId s, const std::string& name, const std::string& fbId) {
        const std::string token = "token-" + fbId;
        // Replaces the list rather than adding to it, so the second member's login finds only its
        // own identity. The first member's token is unknown from then on, which means that a
        // member cannot be logged in again this way.
        settings.testIdentities = {{token, fbId, name, ""}};
        zone->onConnect(s);
        net::Message m;
        m.kind = net::MessageKind::Login;
        m.command = "King";
        net::ServerObject p;
        p.putUtfString("fbToken", token);
        p.putUtfString("clientVer", "1.0.0");
        m.params.putObject("params", p);
        zone->onMessage(s, m);
        return storage.accountByFbId(fbId)->id;
    }
    int money(int accountId) { return storage.accountById(accountId)->money; }
    // Asks for the list again each time, so the progress is current. deedId is the catalogue
    // number; an id missing from the list gives an empty object.
    net::ServerObject deed(SessionId s, int deedId) {
        request(s, "LOAD_DEEDS");
        for (const auto& d : out.replies(s, "LOAD_DEEDS").back().getArray("deeds").objects()) {
            if (d.getInt("deedId") == deedId) return d;
        }
        return {};
    }

    Settings settings;
    Storage storage;
    Random random;
    Outbox out;
    std::int64_t now = 1'700'000'000;
    // Declared after the settings, storage, random source and outbox it was given, so it is
    // destroyed before them.
    std::unique_ptr<Zone> zone;
    net::ServerObject lastLogin;
    std::map<SessionId, std::string> devices;
};

TEST_F(MailDeedsTest, AnAdministratorsMessageReachesEveryBoxOnceWithItsPayload) {
    login(1);
    // The new account's one message is the administrator's, placed in its box by the login itself.
    EXPECT_EQ(lastLogin.getInt("newMessages"), 1);
    auto box = mailOf(1);
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0].getInt("type"), 10);
    EXPECT_EQ(box[0].getInt("timeSent"), now);
    // This message has no sending player, so no name is attached; compare the invitation below,
    // which carries fbName and fbId.
    EXPECT_FALSE(box[0].contains("fbName"));
    const auto data = nlohmann::json::parse(box[0].getUtfString("data"));
    EXPECT_EQ(data["translateId"], "T_AdminNewYear");
    EXPECT_EQ(data["translateParams"][1]["value"], 1767225600);

    // Another account gets its own; deleted, it does not come back with the next login.
    login(2);
    EXPECT_EQ(lastLogin.getInt("newMessages"), 1);
    // The message is still in the settings at this point. A count of zero after the next login
    // therefore shows that delivery is remembered apart from the mail row, which is gone.
    request(1, "DELETE_MESSAGE", with("messageId", box[0].getInt("messageId")));
    login(1, true);
    EXPECT_EQ(lastLogin.getInt("newMessages"), 0);
    EXPECT_TRUE(mailOf(1).empty());
}

TEST_F(MailDeedsTest, AdministratorsMessagesThatCannotBeOneAreRefused) {
    // The rows fail in turn on unreadable text, a non-object, a missing key, an empty key, a
    // missing translateId, a type that is not allowed (130 is what the gift mails below use),
    // parameters that are no list, a timestamp that is no number, and a parameter without a type.
    const char* bad[] = {
        "not json",
        R"([1,2])",
        R"({"translateId":"T_X"})",
        R"({"key":"","translateId":"T_X"})",
        R"({"key":"k"})",
        R"({"key":"k","type":130,"translateId":"T_X"})",
        R"({"key":"k","translateId":"T_X","translateParams":{"type":"string"}})",
        R"({"key":"k","translateId":"T_X","translateParams":[{"type":"timestamp","value":"today"}]})",
        R"({"key":"k","translateId":"T_X","translateParams":[{"value":"x"}]})",
    };
    for (const char* text : bad) {
        std::string error;
        EXPECT_FALSE(adminMessageFromJson(text, error)) << text;
        // A refusal must also say why, so the reason is checked along with the empty result.
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST_F(MailDeedsTest, AnAcceptedInvitationMakesFriendsAndOnlyTheInvitedAnswersIt) {
    settings.testFriendships.clear();  // strangers on the social network: only the invitation befriends them
    const int ayse = member(1, "Ayse Yilmaz", "100001");
    const int mehmet = member(2, "Mehmet Kaya", "100002");
    const int guest = login(3);
    request(3, "SEND_FRIEND_INVITE", with("userId", mehmet));  // a guest invites nobody
    request(1, "SEND_FRIEND_INVITE", with("userId", mehmet));
    request(1, "SEND_FRIEND_INVITE", with("userId", mehmet));  // one open invitation per pair
    request(1, "SEND_FRIEND_INVITE", with("userId", 99999));   // nobody
    // Four requests, one push: the guest's, the repeated one and the one to an unknown account
    // leave no trace with the invited player.
    EXPECT_EQ(out.replies(2, "MAIL_NOTIF").size(), 1u);

    std::vector<net::ServerObject> invites;
    // Filtered by type, because the box also holds the administrator's message from the fixture.
    for (const auto& m : mailOf(2)) {
        if (m.getInt("type") == 120) invites.push_back(m);
    }
    ASSERT_EQ(invites.size(), 1u);
    EXPECT_EQ(invites[0].getInt("senderId"), ayse);
    EXPECT_EQ(invites[0].getUtfString("fbName"), "Ayse Yilmaz");
    EXPECT_EQ(invites[0].getUtfString("fbId"), "100001");

    // The same answer is sent three times below. Only the sender and the moment differ, so the
    // message id by itself must not be enough to accept.
    net::ServerObject answer = with("messageId", invites[0].getInt("messageId"));
    answer.putBool("accepted", true);
    request(3, "FRIEND_INVITE_RESPONSE", answer);  // not the guest's message
    // Has to be checked before the invited player answers; afterwards the guest's attempt could no
    // longer be told apart.
    EXPECT_TRUE(storage.friendIdsOf(mehmet).empty());
    request(2, "FRIEND_INVITE_RESPONSE", answer);
    request(2, "FRIEND_INVITE_RESPONSE", answer);  // gone with the first answer
    EXPECT_EQ(storage.friendIdsOf(mehmet), std::vector<int>{ayse});
    EXPECT_EQ(storage.friendIdsOf(guest), std::vector<int>{});

    // The inviter is told: a push and one notice of acceptance from the invited player.
    EXPECT_EQ(out.replies(1, "MAIL_NOTIF").size(), 1u);
    int accepts = 0;
    // Adds one for each notice that has both the right type and the right sender, since true
    // counts as 1.
    for (const auto& m : mailOf(1)) accepts += m.getInt("type") == 121 && m.getInt("senderId") == mehmet;
    EXPECT_EQ(accepts, 1);
    // The first friend completes the first friends' deed of both.
    EXPECT_TRUE(deed(1, 8).getBool("complete"));
    EXPECT_TRUE(deed(2, 8).getBool("complete"));

    // Both play now, so each gets the other as an online buddy and the friend data at once, once.
    for (const auto& [session, other] : {std::pair{1, mehmet}, std::pair{2, ayse}}) {
        std::vector<net::ServerBuddy> added;
        // Counted over the whole outbox, so a second push caused by the repeated answer would show
        // up here as a size of 2.
        for (const auto& [id, m] : out.sent) {
            if (id == static_cast<SessionId>(session) && m.kind == net::MessageKind::BuddyAdded)
                added.push_back(net::buddyFromObject(m.params.getObject(net::keys::kBuddy)));
        }
        ASSERT_EQ(added.size(), 1u) << session;
        EXPECT_EQ(added[0].name, storage.accountById(other)->userName);
        EXPECT_TRUE(added[0].isOnline);
        const auto inits = out.replies(static_cast<SessionId>(session), "FRIEND_INIT");
        ASSERT_EQ(inits.size(), 1u) << session;
        ASSERT_EQ(inits[0].getArray("fbFriends").size(), 1u);
        EXPECT_EQ(inits[0].getArray("fbFriends").getObject(0).getInt("userId"), other);
    }
    // The guest was online throughout and must hear nothing of a friendship between two others.
    for (const auto& [id, m] : out.sent) EXPECT_FALSE(id == 3 && m.kind == net::MessageKind::BuddyAdded);
}

TEST_F(MailDeedsTest, AGiftIsCreditedOnceAndEveryClaimIsAnswered) {
    const int owner = login(1);
    const int other = login(2);
    // The mails are written straight into storage, which lets the test choose bodies that no
    // SEND_GIFT request produced.
    const int gift = storage.addMail(owner, 130, other, now, R"({"giftId":7})");
    // The amount in this body must be ignored: the claim pays the 300 from giftPrices, not the
    // million written here.
    const int forged = storage.addMail(owner, 130, other, now, R"({"giftId":7,"amount":1000000})");
    const int notice = storage.addMail(owner, 122, other, now, "{}");
    const int before = money(owner);

    // Sent first on purpose. If the stranger's claim used up the gift, the owner's claim after it
    // would pay nothing.
    request(2, "CLAIM_GIFT_ITEM", with("messageId", gift));  // not the claimer's message
    request(1, "CLAIM_GIFT_ITEM", with("messageId", gift));
    request(1, "CLAIM_GIFT_ITEM", with("messageId", gift));
    request(1, "CLAIM_GIFT_ITEM", with("messageId", notice));  // not a gift
    request(1, "CLAIM_GIFT_ITEM", with("messageId", 12345));
    request(1, "CLAIM_GIFT_ITEM");
    request(1, "CLAIM_GIFT_ITEM", with("messageId", forged));

    auto replies = out.replies(1, "CLAIM_GIFT_ITEM");
    // Six requests by the owner, six replies: even an unknown id and a request without an id are
    // answered, with zero.
    ASSERT_EQ(replies.size(), 6u);
    std::vector<int> added;
    for (const auto& r : replies) added.push_back(r.getInt("moneyAdded"));
    EXPECT_EQ(added, (std::vector<int>{300, 0, 0, 0, 0, 300}));
    EXPECT_EQ(out.replies(2, "CLAIM_GIFT_ITEM").back().getInt("moneyAdded"), 0);
    // Two gifts of 300 were paid, the plain one and the one with the extra amount, so 600 in all.
    EXPECT_EQ(money(owner), before + 600);
}

TEST_F(MailDeedsTest, OnlyTheOwnerDeletesAMessage) {
    const int owner = login(1);
    login(2);
    const int id = storage.addMail(owner, 121, 0, now, "{}");
    request(2, "DELETE_MESSAGE", with("messageId", id));
    // The lookup takes the owner as well as the id, and an empty result means that the row is
    // gone.
    EXPECT_TRUE(storage.mailMessage(owner, id));
    request(1, "DELETE_MESSAGE", with("messageId", id));
    EXPECT_FALSE(storage.mailMessage(owner, id));
}

TEST_F(MailDeedsTest, MatchesCompleteADeedWhoseGiftIsCollectedOnce) {
    const int a = login(1);
    const int b = login(2);
    // One match is enough for deed 0, which explains the single notification. Deed 1 counts both
    // calls and ends at 2, while deed 3 ends at 1 because the calls differ in their flag.
    zone->matchPlayed(a, false);
    auto notif = out.replies(1, "DEED_NOTIF");
    ASSERT_EQ(notif.size(), 1u);
    EXPECT_EQ(notif[0].getInt("newDeeds"), 1);
    zone->matchPlayed(a, true);  // the second match completes nothing more
    EXPECT_EQ(out.replies(1, "DEED_NOTIF").size(), 1u);

    const auto first = deed(1, 0);
    EXPECT_TRUE(first.getBool("complete"));
    EXPECT_EQ(deed(1, 1).getInt("progress"), 2);
    EXPECT_EQ(deed(1, 3).getInt("progress"), 1);
    // The reward is asked for by this id, which belongs to one account's deed, and not by the
    // catalogue's deedId.
    const int userDeedId = first.getInt("userDeedId");
    const int gift = first.getInt("gift");
    // With a gift of zero the balance check below would pass without any payment, so the test
    // stops here.
    ASSERT_GT(gift, 0);

    // Balances are taken before all four requests. Just the third may pay; the others name someone
    // else's deed, an incomplete deed and a deed already collected.
    const int before = money(a), otherBefore = money(b);
    request(2, "GET_DEED_REWARD", with("userDeedId", userDeedId));                       // not b's deed
    request(1, "GET_DEED_REWARD", with("userDeedId", deed(1, 1).getInt("userDeedId")));  // not complete
    request(1, "GET_DEED_REWARD", with("userDeedId", userDeedId));
    request(1, "GET_DEED_REWARD", with("userDeedId", userDeedId));
    EXPECT_EQ(money(a), before + gift);
    EXPECT_EQ(money(b), otherBefore);
    EXPECT_TRUE(deed(1, 0).getBool("rewardClaimed"));
}

// The server sees every kind of progress itself; a share counts once the graph has stored it.
TEST_F(MailDeedsTest, NoDeviceReportCountsAndAStoredShareDoes) {
    // A linked account is needed, because shareStored finds the player by the social network id.
    member(1, "Ayse Yilmaz", "100001");
    for (int kind : {static_cast<int>(DeedKind::MatchPlayed), static_cast<int>(DeedKind::Shared), 1000})
        request(1, "DEED_PROGRESS", with("deedType", kind));
    // The same request without a deedType must be ignored as well.
    request(1, "DEED_PROGRESS");
    EXPECT_EQ(deed(1, 0).getInt("progress"), 0);
    EXPECT_FALSE(deed(1, 18).getBool("complete"));
    EXPECT_TRUE(out.replies(1, "DEED_NOTIF").empty());

    // An unknown id has to be passed over without a notification to anyone.
    zone->deeds().shareStored("999999");  // nobody's account
    EXPECT_TRUE(out.replies(1, "DEED_NOTIF").empty());
    zone->deeds().shareStored("100001");
    EXPECT_TRUE(deed(1, 18).getBool("complete"));
    EXPECT_EQ(out.replies(1, "DEED_NOTIF").size(), 1u);
}

// Sign-ups, gifts sent and credits are seen by the server, so it counts them itself; a refused
// action counts nothing.
TEST_F(MailDeedsTest, TheServerCountsTheSignUpsGiftsAndCreditsItHandles) {
    // The zone already exists here, so these values take effect only because it reads the settings
    // when it acts.
    settings.tournament.cycleStart = now;  // the upcoming phase: sign-ups are taken
    settings.tournament.fee = 100;
    settings.giftAmount = 200'000;  // the daily gift alone makes the 125,000 coins deed
    const int a = login(1);
    const int b = login(2);
    storage.addFriendship(a, b);  // a gift goes to a friend or a table mate
    auto gift = with("giftId", 7);
    gift.putInt("recipientDbId", b);
    auto toSelf = with("giftId", 7);
    toSelf.putInt("recipientDbId", a);
    // Sets the next gift time to zero, far before the clock, so the daily gift is due at once. The
    // account is read afresh, because writing back an older copy would undo changes made in
    // between.
    auto readyGift = [&] {
        auto acc = storage.accountById(a);
        acc->nextGiftAt = 0;
        storage.updateAccount(*acc);
    };
    // The rows build on each other and must run in this order. Progress is the running total after
    // the action, so a refused one repeats the number above it: deed 17 goes 1, 1, 2. The daily
    // gift of 200,000 shows as 125,000 because progress stops at the goal.
    const struct {
        const char* what;
        std::function<void()> act;
        int deedId;
        int progress;
    } cases[] = {
        {"a sign-up", [&] { request(1, "SIGN_UP_TOURNAMENT"); }, 6, 1},
        {"a second sign-up, refused", [&] { request(1, "SIGN_UP_TOURNAMENT"); }, 6, 1},
        {"a gift sent", [&] { request(1, "SEND_GIFT", gift); }, 17, 1},
        {"a gift to oneself, refused", [&] { request(1, "SEND_GIFT", toSelf); }, 17, 1},
        {"another gift sent", [&] { request(1, "SEND_GIFT", gift); }, 17, 2},
        {"the daily gift",
         [&] {
             readyGift();
             request(1, "GET_GIFT_REQ");
         },
         13, 125'000},
    };
    for (const auto& c : cases) {
        c.act();
        EXPECT_EQ(deed(1, c.deedId).getInt("progress"), c.progress) << c.what;
    }
    EXPECT_TRUE(deed(1, 13).getBool("complete"));
    // Sending counts for the sender alone, although two gifts went to this account.
    EXPECT_EQ(deed(2, 17).getInt("progress"), 0) << "the recipient sent nothing";
    EXPECT_EQ(out.replies(1, "DEED_NOTIF").size(), 1u) << "only the coins deed completed";
}

TEST_F(MailDeedsTest, TheCatalogueCoversThePackagedDeedsAndTheProfileFormCountsComplete) {
    const auto catalogue = defaultDeedCatalogue();
    ASSERT_EQ(catalogue.size(), 19u);
    for (int i = 0; i < 19; ++i) {
        // Ids equal positions, 0 to 18. The test relies on this below when it picks deeds 13 and
        // 14 by index.
        EXPECT_EQ(catalogue[static_cast<std::size_t>(i)].id, i);
        EXPECT_GE(catalogue[static_cast<std::size_t>(i)].goal, 1);
    }
    const int a = login(1);
    // The coins deed counts what is held; 125,000 reached completes it even when spent again.
    zone->applyRewards(a, 200'000, 0);
    // Takes 150,000 of the 200,000 back, so just 50,000 of the reward is left, yet the completion
    // has to stand.
    zone->applyRewards(a, -150'000, 0);
    const auto profile = zone->deeds().profileDeeds(a);
    ASSERT_EQ(profile.size(), 19u);
    const auto rich = profile.objects()[13];
    EXPECT_EQ(rich.getInt("deedId"), 13);
    // The profile form gives completion as a number, where LOAD_DEEDS gives a boolean. It also
    // leaves out userDeedId, the id a reward request needs.
    EXPECT_EQ(rich.getInt("complete"), 1);
    EXPECT_FALSE(rich.contains("userDeedId"));
    EXPECT_EQ(profile.objects()[14].getInt("complete"), 0);
}

}  // namespace
