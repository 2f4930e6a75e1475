/*
 * Runs king matches in a KingRoom with no network, storage or real clock: time passes only when a
 * test ticks the room. A fake context logs sent messages, rewards and finished matches, and tests
 * mark a place in the message log to look at what came after it. The helper that ticks the room
 * also plays the apps, answering an update that allows a move with the one ServerBot would choose.
 * A session joins and then sends PLAYER_READY_FOR_GAME; INIT_GAME comes after that, and later
 * changes arrive as MODEL_UPDATED.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

#include "server/king/KingRoom.h"
#include "server/king/ServerBot.h"

namespace server::king {
namespace {

struct Sent {
    SessionId to;
    std::string command;
    net::ServerObject params;
};

struct Reward {
    int account, money, xp;
    std::size_t sentBefore;  // messages sent when it was applied
    // sentBefore is left out, so an expected reward can be written with 0 there.
    bool operator==(const Reward& o) const { return account == o.account && money == o.money && xp == o.xp; }
};

class FakeContext : public RoomContext {
public:
    void send(SessionId to, const std::string& command, const net::ServerObject& params) override {
        sent.push_back({to, command, params});
    }
    std::optional<MemberInfo> memberInfo(SessionId session) const override {
        auto it = members.find(session);
        return it == members.end() ? std::nullopt : std::optional<MemberInfo>(it->second);
    }
    std::optional<AccountTotals> applyRewards(int accountId, int money, int xp) override {
        rewards.push_back({accountId, money, xp, sent.size()});
        return AccountTotals{};
    }
    const Settings& settings() const override { return cfg; }
    void matchPlayed(int accountId, bool won) override { played.emplace_back(accountId, won); }
    std::uint64_t random() override {
        ++draws;
        // Without a source every draw is the same number; draws counts the calls either way.
        return source ? source() : 99;
    }

    std::vector<Sent> sent;
    std::vector<Reward> rewards;
    std::vector<std::pair<int, bool>> played;  // the matches reported for the deeds
    std::map<SessionId, MemberInfo> members;
    std::function<std::uint64_t()> source;
    int draws = 0;
    Settings cfg = Settings::defaults();
};

// Session ids differ from the account ids 501 and 502 below, so a check can tell which of the two
// a message or a reward used.
constexpr SessionId kAda = 5, kBob = 6;

class KingRoomTest : public ::testing::Test {
protected:
    KingRoomTest() {
        ctx.members[kAda] = MemberInfo{501, "ada", "Ada L", "", false, 3000, 4};
        ctx.members[kBob] = MemberInfo{502, "bob", "", "", true, 800, 2};
    }
    // The fixed seed makes the deals the same in each run. The last two numbers of the RoomInfo
    // are the fee of 100 and the prize of 400 that the reward checks count with.
    std::unique_ptr<KingRoom> makeRoom(bool delegate = true) {
        KingRoomOptions o;
        o.delegateBots = delegate;
        o.seed = 4242;
        return std::make_unique<KingRoom>(ctx, RoomInfo{1, "King_3_1", "King", 3, 100, 400}, o);
    }
    // Passing an earlier ctx.sent.size() as from limits the search to messages sent since then.
    std::vector<Sent> to(SessionId s, const std::string& command, std::size_t from = 0) const {
        std::vector<Sent> out;
        for (std::size_t i = from; i < ctx.sent.size(); ++i)
            if (ctx.sent[i].to == s && ctx.sent[i].command == command) out.push_back(ctx.sent[i]);
        return out;
    }
    static net::ServerObject seat(const net::ServerObject& game, int s) {
        return game.getArray("players").getObject(static_cast<std::size_t>(s));
    }
    // The move an app would send for the seat it may act for (its own or a delegated bot's).
    static void act(KingRoom& room, SessionId session, int seat) {
        // The choice is made from the match itself, not from a snapshot, so it is the move the
        // server bot would make for the seat. In a phase other than these two nothing is sent.
        const KingMatch& m = room.match();
        if (m.phase() == Phase::SelectContract) {
            const ContractChoice c = ServerBot::chooseContract(m, seat);
            net::ServerObject p;
            p.putInt("contract", static_cast<int>(c.contract));
            if (c.contract == Contract::Trump) p.putUtfString("trump", suitName(c.trump));
            room.onCommand(session, "SELECT_CONTRACT", p);
        } else if (m.phase() == Phase::Playing) {
            net::ServerObject p;
            // Card ids change with every deal, so the id is asked for just before it is sent.
            p.putInt("objId", ids::card(m, ServerBot::chooseCard(m, seat)));
            room.onCommand(session, "PLAY_CARD", p);
        }
    }
    // Runs the room like the zone does, with apps that act on every update that lets them.
    void play(KingRoom& room, const std::vector<SessionId>& apps, double seconds,
              const std::function<bool()>& until = {}) {
        for (double t = 0; t < seconds; t += 0.1) {
            // Messages from here on are new in this tick. The loop below reads the size afresh
            // each time, since an answer can make the room send more, and those updates are
            // answered in the same tick.
            const std::size_t before = ctx.sent.size();
            room.tick(0.1);
            for (std::size_t i = before; i < ctx.sent.size(); ++i) {
                // A copy, because answering can add to ctx.sent, which may move its elements and
                // leave a reference dangling.
                const Sent msg = ctx.sent[i];
                if (msg.command != "MODEL_UPDATED" || !msg.params.getBool("playAllowed")) continue;
                if (std::find(apps.begin(), apps.end(), msg.to) == apps.end()) continue;
                // The seat is taken from the match as it stands now; an earlier answer may have
                // moved the turn on since this update was sent. Below 0 no seat is active.
                const int active = room.match().activeSeat();
                if (active >= 0) act(room, msg.to, active);
            }
            // Looked at once per tick, after the answers, so the state that stops the run is the
            // one the test goes on with.
            if (until && until()) return;
        }
    }
    FakeContext ctx;
};

TEST_F(KingRoomTest, ReadyGetsOneInitGame_BotsFillTheOtherSeats) {
    auto room = makeRoom();
    ASSERT_EQ(room->join(kAda), 0);
    EXPECT_TRUE(ctx.sent.empty());  // nothing before the app's INIT_GAME
    room->onCommand(kAda, "PLAYER_READY_FOR_GAME", {});
    room->onCommand(kAda, "PLAYER_READY_FOR_GAME", {});
    play(*room, {}, 5);
    ASSERT_EQ(to(kAda, "INIT_GAME").size(), 1u);
    EXPECT_EQ(ctx.sent.front().command, "INIT_GAME");
    const auto init = ctx.sent.front().params;
    EXPECT_EQ(init.getUtfString("state"), "WAITING_FOR_PLAYERS");
    EXPECT_EQ(seat(init, 0).getInt("userId"), 501);
    EXPECT_EQ(seat(init, 0).getUtfString("username"), "Ada L");
    EXPECT_FALSE(seat(init, 0).getBool("isBot"));
    // The set drops duplicates, so a size of 3 below means the three bots have different user ids.
    std::set<int> botIds;
    for (int s = 1; s < kSeats; ++s) {
        EXPECT_TRUE(seat(init, s).getBool("isBot"));
        EXPECT_EQ(seat(init, s).getInt("dbId"), 0);
        EXPECT_FALSE(seat(init, s).getUtfString("username").empty());
        botIds.insert(seat(init, s).getInt("userId"));
    }
    EXPECT_EQ(botIds.size(), 3u);
    EXPECT_EQ(botIds.count(501), 0u);
    EXPECT_FALSE(to(kAda, "MODEL_UPDATED").empty());  // the deal followed
}

TEST_F(KingRoomTest, WholeMatch_RewardsGoToStorageWithTheFirstMatchCompleteUpdate) {
    auto room = makeRoom();
    room->join(kAda);
    room->onCommand(kAda, "PLAYER_READY_FOR_GAME", {});
    play(*room, {kAda}, 3 * 3600, [&] { return room->match().phase() == Phase::MatchComplete; });
    ASSERT_EQ(room->match().phase(), Phase::MatchComplete);
    ASSERT_EQ(ctx.rewards.size(), 1u);
    const bool won = room->match().winner() == 0;
    // The fee is taken off the prize here: a win gives 400 - 100 = 300 money and 100 experience, a
    // loss -100 money and 30 experience. The closing 0 is sentBefore, which the comparison
    // ignores.
    EXPECT_EQ(ctx.rewards[0], (Reward{501, won ? 400 - 100 : -100, won ? 100 : 30, 0}));
    // The update that first says MATCH_COMPLETE went out right after the rewards were applied.
    const Sent& result = ctx.sent.at(ctx.rewards[0].sentBefore);
    EXPECT_EQ(result.params.getUtfString("state"), "MATCH_COMPLETE");
    const int w = room->match().winner();
    EXPECT_TRUE(seat(result.params, w).getBool("isWinner"));
    // The table shows the whole prize of 400, while the account's change above is net of the fee.
    EXPECT_EQ(seat(result.params, w).getInt("moneyReward"), 400);
    for (std::size_t i = 0; i < ctx.rewards[0].sentBefore; ++i)
        EXPECT_NE(ctx.sent[i].params.getUtfString("state"), "MATCH_COMPLETE");
    EXPECT_EQ(room->match().rejectedServerMoves(), 0);
    // The human seat's match is reported once, with its outcome; bot seats are not.
    EXPECT_EQ(ctx.played, (std::vector<std::pair<int, bool>>{{501, won}}));
    // Leaving after the result costs nothing more.
    room->leave(kAda);
    EXPECT_EQ(ctx.rewards.size(), 1u);
}

TEST_F(KingRoomTest, OwnTurnCarriesTheTimeout_AnExpiredTurnIsPlayedByTheServer) {
    auto room = makeRoom();
    room->join(kAda);
    room->onCommand(kAda, "PLAYER_READY_FOR_GAME", {});
    play(*room, {}, 600, [&] { return room->match().activeSeat() == 0; });
    ASSERT_EQ(room->match().activeSeat(), 0);
    const auto last = to(kAda, "MODEL_UPDATED").back().params;
    EXPECT_TRUE(last.getBool("playAllowed"));
    EXPECT_GT(last.getInt("timeout"), 0);
    EXPECT_FALSE(seat(last, 0).getBool("calcBotMove"));
    const auto& cfg = room->match().config();
    const double limit =
        room->match().phase() == Phase::SelectContract ? cfg.contractSeconds : cfg.cardSeconds;
    EXPECT_LE(last.getInt("timeout"), static_cast<int>(limit));
    const std::uint64_t turn = room->match().turnId();
    // Up to half a second before limit plus grace the turn stands; 0.8 s more takes it about 0.3 s
    // past the end, where the server has played. A tick is 0.1 s, so both margins are wider than
    // one step.
    play(*room, {}, limit + cfg.grace - 0.5);
    EXPECT_EQ(room->match().turnId(), turn);
    play(*room, {}, 0.8);
    EXPECT_NE(room->match().turnId(), turn);
}

TEST_F(KingRoomTest, RefusedRequestsChangeNothing) {
    auto room = makeRoom(false);
    room->join(kAda);
    room->onCommand(kAda, "PLAYER_READY_FOR_GAME", {});
    // Stops at a moment when another seat is to play a card, so that nothing sent from seat 0 is
    // due.
    play(*room, {}, 600,
         [&] { return room->match().phase() == Phase::Playing && room->match().activeSeat() != 0; });
    ASSERT_EQ(room->match().phase(), Phase::Playing);
    const auto before = room->snapshotFor(kAda);
    const std::size_t sentBefore = ctx.sent.size();

    std::vector<net::ServerObject> plays;
    // In order: a card of the sender's own hand out of turn, a card that would be legal but
    // belongs to the active seat, and three other ids.
    for (int id : {ids::card(room->match(), room->match().hand(0).front()),
                   ids::card(room->match(), room->match().allowedCards(room->match().activeSeat()).front()),
                   9999, -5, 3}) {
        net::ServerObject p;
        p.putInt("objId", id);
        plays.push_back(p);
    }
    // A text where a number belongs, then a request with no objId at all: with the five above,
    // seven refusals.
    net::ServerObject wrongType;
    wrongType.putUtfString("objId", "100");
    plays.push_back(wrongType);
    plays.push_back({});
    for (const auto& p : plays) room->onCommand(kAda, "PLAY_CARD", p);
    EXPECT_EQ(to(kAda, "PLAY_CARD_ERROR", sentBefore).size(), plays.size());

    net::ServerObject contract;
    contract.putInt("contract", 0);  // trump without a suit
    room->onCommand(kAda, "SELECT_CONTRACT", contract);
    contract.putUtfString("trump", "HEART");
    room->onCommand(kAda, "SELECT_CONTRACT", contract);  // not the time to choose
    room->onCommand(kAda, "KING_REMATCH", {});           // no match to repeat
    room->onCommand(kBob, "PLAY_CARD", plays[1]);        // not a member
    // Only the seven card plays are answered. The two contracts, the rematch and the stranger's
    // card are dropped without a message; plays[1] names a card that is legal for the active seat,
    // and that does not help a session outside the room.
    EXPECT_EQ(ctx.sent.size(), sentBefore + plays.size());
    EXPECT_EQ(room->snapshotFor(kAda), before);
}

TEST_F(KingRoomTest, EachBotMoveIsDelegatedByOneUpdateToOneApp) {
    auto room = makeRoom();
    room->join(kAda);
    room->join(kBob);
    room->onCommand(kAda, "PLAYER_READY_FOR_GAME", {});
    room->onCommand(kBob, "PLAYER_READY_FOR_GAME", {});
    std::map<std::uint64_t, int> delegatingUpdates;  // per turn
    int refusedFromOthers = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::size_t before = ctx.sent.size();
        room->tick(0.1);
        for (std::size_t k = before; k < ctx.sent.size(); ++k) {
            const Sent msg = ctx.sent[k];
            if (msg.command != "MODEL_UPDATED") continue;
            // The apps joined in this order, so they hold seats 0 and 1, and the bots 2 and 3.
            const int own = msg.to == kAda ? 0 : 1;
            const bool calc = seat(msg.params, own).getBool("calcBotMove");
            const int active = room->match().activeSeat();
            if (calc) {
                ASSERT_GE(active, 2);  // only bot seats are delegated
                EXPECT_TRUE(msg.params.getBool("playAllowed"));
                EXPECT_EQ(room->delegate(), msg.to);
                ++delegatingUpdates[room->match().turnId()];
                // The other app may not move for the bot.
                const SessionId other = msg.to == kAda ? kBob : kAda;
                // The card is legal for the active seat, so a refusal comes from who sent it. This
                // runs before the delegate acts, while the bot's turn is still open.
                const std::size_t errors = to(other, "PLAY_CARD_ERROR").size();
                if (room->match().phase() == Phase::Playing) {
                    net::ServerObject p;
                    p.putInt("objId", ids::card(room->match(), room->match().allowedCards(active).front()));
                    room->onCommand(other, "PLAY_CARD", p);
                    refusedFromOthers += to(other, "PLAY_CARD_ERROR").size() - errors;
                }
                act(*room, msg.to, active);
            } else if (msg.params.getBool("playAllowed") && active == own) {
                act(*room, msg.to, active);
            }
        }
    }
    EXPECT_GT(delegatingUpdates.size(), 50u);
    for (const auto& [turn, n] : delegatingUpdates) EXPECT_EQ(n, 1) << "turn " << turn;
    EXPECT_GT(refusedFromOthers, 10);
    EXPECT_EQ(room->match().rejectedServerMoves(), 0);
}

// An app may compute a bot seat's move, but the seat only ever makes the server bot's own move:
// that move is taken as sent, any other legal one is replaced by it, an illegal one is refused.
TEST_F(KingRoomTest, ADelegatedMoveIsTheServerBotsOwnOrIsReplacedByIt) {
    auto room = makeRoom();
    room->join(kAda);
    room->onCommand(kAda, "PLAYER_READY_FOR_GAME", {});
    const KingMatch& m = room->match();
    int taken = 0, replaced = 0, refused = 0, contractsReplaced = 0;
    for (int i = 0; i < 4000 && m.gamesPlayed() < 3; ++i) {
        const std::size_t before = ctx.sent.size();
        room->tick(0.1);
        for (std::size_t k = before; k < ctx.sent.size(); ++k) {
            const Sent msg = ctx.sent[k];
            if (msg.command != "MODEL_UPDATED" || !msg.params.getBool("playAllowed")) continue;
            const int active = m.activeSeat();
            // playAllowed without calcBotMove is the app's own turn, played in the usual way.
            if (!seat(msg.params, 0).getBool("calcBotMove")) {
                act(*room, kAda, active);
                continue;
            }
            if (!m.turnDelegated()) continue;
            // The turn number picks the card cases. Turn 4 sends another legal card, 5 the bot's
            // own, 6 an illegal card and then another legal one, 9 an illegal card and then the
            // bot's own. A case is passed over when the hand has no such card.
            const int turn = static_cast<int>(m.turnId());
            if (m.phase() == Phase::SelectContract) {
                // The bot's choice is worked out before sending, since the accepted command
                // changes the match it is worked out from.
                const ContractChoice own = ServerBot::chooseContract(m, active);
                const auto allowed = m.allowedContracts(active);
                // The contract itself must differ; another suit for the same trump contract would
                // not count.
                const auto other = std::find_if(allowed.begin(), allowed.end(), [&](const ContractChoice& c) {
                    return c.contract != own.contract;
                });
                ASSERT_NE(other, allowed.end());
                net::ServerObject p;
                p.putInt("contract", static_cast<int>(other->contract));
                if (other->contract == Contract::Trump) p.putUtfString("trump", suitName(other->trump));
                room->onCommand(kAda, "SELECT_CONTRACT", p);
                ASSERT_EQ(m.phase(), Phase::Playing);
                EXPECT_EQ(m.contract(), own.contract);
                if (own.contract == Contract::Trump) {
                    EXPECT_EQ(m.trump(), own.trump);
                }
                ++contractsReplaced;
                continue;
            }
            ASSERT_EQ(m.phase(), Phase::Playing);
            const Card own = ServerBot::chooseCard(m, active);
            const auto allowed = m.allowedCards(active);
            const Hand& hand = m.hand(active);
            const auto illegal = std::find_if(hand.begin(), hand.end(), [&](const Card& c) {
                return std::find(allowed.begin(), allowed.end(), c) == allowed.end();
            });
            const auto otherLegal =
                std::find_if(allowed.begin(), allowed.end(), [&](const Card& c) { return c != own; });
            net::ServerObject p;
            if (turn % 3 == 0 && illegal != hand.end()) {
                const std::size_t errors = to(kAda, "PLAY_CARD_ERROR").size();
                p.putInt("objId", ids::card(m, *illegal));
                room->onCommand(kAda, "PLAY_CARD", p);
                EXPECT_EQ(to(kAda, "PLAY_CARD_ERROR").size(), errors + 1);
                EXPECT_EQ(m.turnId(), static_cast<std::uint64_t>(turn)) << "an illegal card changes nothing";
                ++refused;
                p = {};
            }
            const bool sendOther = turn % 2 == 0 && otherLegal != allowed.end();
            p.putInt("objId", ids::card(m, sendOther ? *otherLegal : own));
            room->onCommand(kAda, "PLAY_CARD", p);
            EXPECT_TRUE(std::find(m.hand(active).begin(), m.hand(active).end(), own) == m.hand(active).end())
                << "the bot's own card left the hand";
            (sendOther ? replaced : taken) += 1;
        }
    }
    // Cards and contracts count together; refused cards are not replacements.
    EXPECT_EQ(room->replacedDelegatedMoves(), replaced + contractsReplaced);
    // The minimums make sure each case came up in the run.
    EXPECT_GT(taken, 10);
    EXPECT_GT(replaced, 10);
    EXPECT_GT(refused, 3);
    EXPECT_GT(contractsReplaced, 0);
    EXPECT_EQ(m.rejectedServerMoves(), 0);
}

// Without a fixed seed the room draws from the server's source for every deal, so no deal can be
// worked out from an earlier one.
TEST_F(KingRoomTest, WithoutASeedEveryDealDrawsFromTheServersSource) {
    std::mt19937_64 source(7);
    ctx.source = [&] { return source(); };
    KingRoom room(ctx, RoomInfo{1, "King_3_1", "King", 3, 100, 400}, KingRoomOptions{});
    room.join(kAda);
    room.onCommand(kAda, "PLAYER_READY_FOR_GAME", {});
    int deals = 0, drawsAtFirstDeal = 0;
    for (int i = 0; i < 3000 && deals < 2; ++i) {
        // A deal is seen as a step into SelectContract from another phase during this tick.
        const int phaseBefore = static_cast<int>(room.match().phase());
        room.tick(0.1);
        if (room.match().phase() == Phase::SelectContract &&
            phaseBefore != static_cast<int>(Phase::SelectContract)) {
            // Taken after the first deal's tick, so that deal's own draws are not in the
            // difference.
            if (++deals == 1) drawsAtFirstDeal = ctx.draws;
        }
        play(room, {kAda}, 0.1);
    }
    ASSERT_EQ(deals, 2);
    // A shuffle by swaps draws once for each card but the last: 52 - 1 = 51. The check is for at
    // least that many, so other draws between the deals do no harm.
    EXPECT_GE(ctx.draws - drawsAtFirstDeal, 51) << "a shuffle of 52 cards takes 51 draws";
}

TEST_F(KingRoomTest, LeavingMidMatchCostsTheFee_TheSeatGoesToANewBot) {
    auto room = makeRoom();
    room->join(kAda);
    room->join(kBob);
    room->onCommand(kAda, "PLAYER_READY_FOR_GAME", {});
    room->onCommand(kBob, "PLAYER_READY_FOR_GAME", {});
    play(*room, {kAda, kBob}, 30);
    const std::size_t before = ctx.sent.size();
    room->leave(kBob);
    ASSERT_EQ(ctx.rewards.size(), 1u);
    EXPECT_EQ(ctx.rewards[0], (Reward{502, -100, 0, 0}));
    EXPECT_TRUE(ctx.played.empty()) << "a match given up is not one played";
    const auto update = to(kAda, "MODEL_UPDATED", before);
    ASSERT_FALSE(update.empty());
    EXPECT_TRUE(seat(update.back().params, 1).getBool("isBot"));
    EXPECT_LT(seat(update.back().params, 1).getInt("userId"), 0);
    EXPECT_TRUE(to(kBob, "MODEL_UPDATED", before).empty());
    // The bot carries on in the seat.
    play(*room, {kAda}, 3 * 3600, [&] { return room->match().phase() == Phase::MatchComplete; });
    ASSERT_EQ(room->match().phase(), Phase::MatchComplete);
    // One entry for the player who left and one for Ada; the new bot's seat brings none.
    ASSERT_EQ(ctx.rewards.size(), 2u);
    EXPECT_EQ(ctx.rewards[1].account, 501);
}

TEST_F(KingRoomTest, RematchRunsTheNextMatchByUpdatesOnly_WithTheSameObjects) {
    auto room = makeRoom();
    room->join(kAda);
    room->onCommand(kAda, "PLAYER_READY_FOR_GAME", {});
    play(*room, {kAda}, 3 * 3600, [&] { return room->match().phase() == Phase::MatchComplete; });
    ASSERT_EQ(room->match().phase(), Phase::MatchComplete);
    const std::size_t before = ctx.sent.size();
    room->onCommand(kAda, "KING_REMATCH", {});
    play(*room, {kAda}, 60);
    EXPECT_TRUE(to(kAda, "INIT_GAME", before).empty());
    const auto updates = to(kAda, "MODEL_UPDATED", before);
    ASSERT_GE(updates.size(), 2u);
    EXPECT_EQ(updates[0].params.getUtfString("state"), "WAITING_FOR_PLAYERS");
    EXPECT_EQ(updates[1].params.getUtfString("state"), "SELECT_CONTRACT");
    for (int s = 0; s < kSeats; ++s) {
        EXPECT_EQ(seat(updates[0].params, s).getInt("totalScore"), 0);
        EXPECT_EQ(seat(updates[0].params, s).getInt("moneyReward"), 0);
        // ctx.sent.front() is the INIT_GAME of the first match. The app gets no new one, so the
        // seats must keep the object ids it learned there.
        EXPECT_EQ(seat(updates[1].params, s).getInt("objId"),
                  seat(ctx.sent.front().params, s).getInt("objId"));
    }
}

TEST(KingRoomFactoryTest, ThePauseBetweenGamesLeavesTimeToReadTheScoreSheetAndIsASetting) {
    FakeContext ctx;
    const RoomInfo info{1, "King_3_1", "King", 3, 100, 400};
    // Each call makes a new room, so it picks up the settings as they are at that moment. The
    // number is copied out before the room is destroyed on return.
    auto pauseOf = [&] {
        auto room = roomFactory()(ctx, info);
        return static_cast<KingRoom&>(*room).match().config().gameCompletePause;
    };
    // The sheet opens 3 s after a game; the default leaves well over that to read it.
    EXPECT_DOUBLE_EQ(pauseOf(), 15.0);
    ctx.cfg.betweenGamesSeconds = 40;
    EXPECT_DOUBLE_EQ(pauseOf(), 40.0);
    ctx.cfg.roomTimeScale = 0.5;
    // The time scale applies to the pause too: 40 * 0.5 = 20.
    EXPECT_DOUBLE_EQ(pauseOf(), 20.0);
    EXPECT_DOUBLE_EQ(Settings::fromJsonText(R"({"betweenGamesSeconds": 30})").betweenGamesSeconds, 30.0);
    // A pause of 0 is not taken from the text; the default of 15 stands.
    EXPECT_DOUBLE_EQ(Settings::fromJsonText(R"({"betweenGamesSeconds": 0})").betweenGamesSeconds, 15.0);
}

}  // namespace
}  // namespace server::king
