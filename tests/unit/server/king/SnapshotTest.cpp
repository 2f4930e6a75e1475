/*
 * Builds snapshots of a KingMatch and checks them as a client would read them: by key, value type
 * and object id. The key tables feed expectKeys, and IdLedger walks one whole snapshot while
 * remembering what earlier ones said. The long test calls the ledger from the match listener, so
 * each reported change is checked through two matches in a row. The shorter tests cover the first
 * snapshot, the flags meant for one recipient and the mapping from ids back to cards.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "server/king/Snapshot.h"

namespace server::king {
namespace {

using net::ValueType;

struct KeyType {
    const char* key;
    ValueType type;
};

// Checks that the listed keys exist with the right type; where names the object in the failure
// text, as in "seat.userId".
void expectKeys(const net::ServerObject& o, const std::vector<KeyType>& keys, const std::string& where) {
    for (const KeyType& k : keys) {
        // A missing key ends this helper only. The caller runs on, with the test already marked as
        // failed.
        ASSERT_TRUE(o.contains(k.key)) << where << " lacks " << k.key;
        EXPECT_EQ(o.typeOf(k.key), k.type) << where << "." << k.key;
    }
}

const std::vector<KeyType> kGameKeys = {
    {"deck", ValueType::Object},      {"play", ValueType::Object},
    {"players", ValueType::Array},    {"heartLeadAllowed", ValueType::Bool},
    {"state", ValueType::Utf},        {"trump", ValueType::Utf},
    {"contract", ValueType::Int},     {"timeout", ValueType::Int},
    {"playAllowed", ValueType::Bool}, {"negativeContracts", ValueType::Array},
    {"scores", ValueType::Array}};
const std::vector<KeyType> kZoneKeys = {{"cards", ValueType::Array}, {"objId", ValueType::Int}};
const std::vector<KeyType> kCardKeys = {{"suit", ValueType::Utf},
                                        {"value", ValueType::Utf},
                                        {"objId", ValueType::Int},
                                        {"canBePlayed", ValueType::Bool},
                                        {"penalty", ValueType::Int}};
const std::vector<KeyType> kSeatKeys = {{"userId", ValueType::Int},
                                        {"username", ValueType::Utf},
                                        {"avatar", ValueType::Utf},
                                        {"hand", ValueType::Object},
                                        {"trick", ValueType::Object},
                                        {"objId", ValueType::Int},
                                        {"isActive", ValueType::Bool},
                                        {"tricksMade", ValueType::Int},
                                        {"isBot", ValueType::Bool},
                                        {"calcBotMove", ValueType::Bool},
                                        {"isWinner", ValueType::Bool},
                                        {"moneyReward", ValueType::Int},
                                        {"experienceReward", ValueType::Int},
                                        {"trumpGamesRemaining", ValueType::Int},
                                        {"negativeGamesRemaining", ValueType::Int},
                                        {"gameScore", ValueType::Int},
                                        {"totalScore", ValueType::Int},
                                        {"dbId", ValueType::Int},
                                        {"level", ValueType::Int},
                                        {"money", ValueType::Int}};

// Seats 0, 2 and 3 keep the negative ids -1, -3 and -4 and count as bots. Seat 1 is overwritten
// with a human player, so the tests have both kinds at one table.
std::array<SeatView, kSeats> views() {
    std::array<SeatView, kSeats> v;
    for (int s = 0; s < kSeats; ++s) {
        v[s].userId = -(s + 1);
        v[s].username = "bot" + std::to_string(s);
    }
    v[1] = SeatView{77, "Ada", "http://x/a.png", 77, 5, 1200, false, false, 0, 0};
    return v;
}

// Every object id of a snapshot, checking each card's suit and value against what the id said before.
class IdLedger {
  public:
    // Walks the deck, the play zone and each seat's hand and trick. One snapshot holds ten zones,
    // four seats and kDeckSize cards, and no two of them may share an id.
    void check(const net::ServerObject& game) {
        std::set<int> seen;
        int cardsSeen = 0;
        // Shared by all ten zones, so the duplicate check and the card count span the whole
        // snapshot and not one zone.
        auto zone = [&](const net::ServerObject& z) {
            expectKeys(z, kZoneKeys, "zone");
            note(seen, z.getInt("objId"));
            for (const auto& c : z.getArray("cards").objects()) {
                expectKeys(c, kCardKeys, "card");
                note(seen, c.getInt("objId"));
                ++cardsSeen;
                const auto face = c.getUtfString("suit") + c.getUtfString("value");
                // emplace keeps the face stored first. An id seen before therefore has to show the
                // same suit and value again, whichever zone the card is in now.
                auto [it, fresh] = faces_.emplace(c.getInt("objId"), face);
                EXPECT_TRUE(fresh || it->second == face)
                    << "card " << c.getInt("objId") << " changed its face";
            }
        };
        zone(game.getObject("deck"));
        zone(game.getObject("play"));
        const auto players = game.getArray("players").objects();
        // Stops the check here if the seat count is wrong, since the totals below assume four
        // hands and four tricks.
        ASSERT_EQ(players.size(), 4u);
        for (const auto& p : players) {
            expectKeys(p, kSeatKeys, "seat");
            note(seen, p.getInt("objId"));
            zone(p.getObject("hand"));
            zone(p.getObject("trick"));
        }
        // Together with the unique ids this shows that no card is lost or doubled while it moves
        // between zones.
        EXPECT_EQ(cardsSeen, kDeckSize);
        // The first snapshot checked sets the reference; each later one must hold exactly the same
        // ids.
        if (ids_.empty()) ids_ = seen;
        EXPECT_EQ(seen, ids_) << "the set of object ids changed";
    }

  private:
    // insert reports false in second when the id is already in the set, which is how a duplicate
    // is found.
    static void note(std::set<int>& seen, int id) {
        EXPECT_TRUE(seen.insert(id).second) << "id " << id << " twice";
    }
    std::set<int> ids_;
    std::map<int, std::string> faces_;
};

TEST(Snapshot, KeysTypesAndIdsHoldThroughAMatchAndARematch) {
    KingMatch m(11);
    IdLedger ledger;
    int snapshots = 0;
    bool sawPenalty = false;
    // Runs on each change the match reports, so states that last only a moment are checked too.
    m.setListener([&](const Change&) {
        const auto game = buildSnapshot(m, views(), RecipientFlags{1, false, false, 0});
        expectKeys(game, kGameKeys, "game");
        ledger.check(game);
        EXPECT_EQ(game.getArray("scores").size(), static_cast<std::size_t>(kContracts));
        for (const auto& p : game.getArray("players").objects())
            for (const auto& c : p.getObject("hand").getArray("cards").objects()) {
                // Only one direction is checked: a seat that is not active may not offer a
                // playable card. An active seat may still hold cards it cannot play.
                if (!p.getBool("isActive")) {
                    EXPECT_FALSE(c.getBool("canBePlayed"));
                }
                // Penalties need not show in each snapshot, so one sighting is remembered and
                // asserted after both rounds.
                sawPenalty |= c.getInt("penalty") > 0;
            }
        ++snapshots;
    });
    ledger.check(buildSnapshot(m, views(), {}));  // the first snapshot: every card in the deck
    m.start();
    for (int round = 0; round < 2; ++round) {
        // Each step goes just past the next due time, so the pending event falls inside it. The
        // guard turns a match that never ends into a failed assertion instead of a hang.
        for (int guard = 0; guard < 20000 && m.phase() != Phase::MatchComplete; ++guard)
            m.advance(*m.nextDue() - m.now() + 1e-6);
        ASSERT_EQ(m.phase(), Phase::MatchComplete);
        // The ledger is kept across the rematch, so the second match must reuse the ids and faces
        // of the first.
        if (round == 0) m.rematch();
    }
    // The bound is 1040 calls over both rounds. Without it the test could pass with a listener
    // that hardly ever ran.
    EXPECT_GT(snapshots, 2 * 20 * 13 * 2);
    EXPECT_TRUE(sawPenalty);
}

TEST(Snapshot, FirstSnapshotShowsTheWholeDeckWaiting) {
    KingMatch m(1);
    const auto game = buildSnapshot(m, views(), {});
    EXPECT_EQ(game.getUtfString("state"), "WAITING_FOR_PLAYERS");
    EXPECT_EQ(game.getObject("deck").getArray("cards").size(), static_cast<std::size_t>(kDeckSize));
    EXPECT_EQ(game.getArray("negativeContracts").size(), 6u);
    const auto first = game.getObject("deck").getArray("cards").getObject(0);
    EXPECT_EQ(first.getUtfString("suit"), "CLUB");
    EXPECT_EQ(first.getUtfString("value"), "_2");
}

TEST(Snapshot, FlagsBelongToTheRecipientOnly) {
    KingMatch m(1);
    const auto game = buildSnapshot(m, views(), RecipientFlags{1, true, true, 0});
    EXPECT_TRUE(game.getBool("playAllowed"));
    const auto players = game.getArray("players").objects();
    // Both flags are set for seat 1, yet calcBotMove may appear on that seat alone.
    for (int s = 0; s < kSeats; ++s) EXPECT_EQ(players[s].getBool("calcBotMove"), s == 1) << s;
    EXPECT_EQ(players[1].getInt("userId"), 77);
    EXPECT_EQ(players[1].getInt("dbId"), 77);
    EXPECT_TRUE(players[0].getBool("isBot"));
    EXPECT_EQ(players[0].getInt("dbId"), 0);

    // The same match and views built for another seat with its flags off: nothing of the first
    // recipient's flags may carry over.
    const auto other = buildSnapshot(m, views(), RecipientFlags{2, false, false, 0});
    for (const auto& p : other.getArray("players").objects()) EXPECT_FALSE(p.getBool("calcBotMove"));
    EXPECT_FALSE(other.getBool("playAllowed"));
}

TEST(Snapshot, CardIdsMapBackOnlyInRange) {
    // Card ids run from kFirstCard to kFirstCard + kDeckSize - 1. The ids on either side of that
    // range and the id of a hand must give no card.
    EXPECT_FALSE(ids::cardFromId(ids::kFirstCard - 1));
    EXPECT_FALSE(ids::cardFromId(ids::kFirstCard + kDeckSize));
    EXPECT_FALSE(ids::cardFromId(ids::hand(0)));
    const Card q{Suit::Heart, VQ};
    EXPECT_EQ(ids::cardFromId(ids::card(q)), q);
}

}  // namespace
}  // namespace server::king
