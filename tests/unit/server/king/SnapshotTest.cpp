/*
 * Checks the object tree that buildSnapshot makes for one recipient: its keys and types, its
 * object ids, and the card faces it gives away. The match is run without a room; in the longer
 * tests a listener set before start() is told of changes and compares a fresh snapshot with the
 * match or with what earlier snapshots showed. Time is moved by hand to the next due event, and as
 * no moves are sent the match plays itself. Fixed seeds make the runs repeat.
 */
#include <gtest/gtest.h>

#include <algorithm>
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

// Tells of missing keys and wrong types, not of extra keys. A missing key ends this helper, since
// typeOf would have nothing to look at, but not the test that called it.
void expectKeys(const net::ServerObject& o, const std::vector<KeyType>& keys, const std::string& where) {
    for (const KeyType& k : keys) {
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

// Seat 1 is a person with account 77. Seats 0, 2 and 3 are bots with user ids -1, -3 and -4 that
// leave the fields not set here at their defaults.
std::array<SeatView, kSeats> views() {
    std::array<SeatView, kSeats> v;
    for (int s = 0; s < kSeats; ++s) {
        v[s].userId = -(s + 1);
        v[s].username = "bot" + std::to_string(s);
    }
    v[1] = SeatView{77, "Ada", "http://x/a.png", 77, 5, 1200, false, false, 0, 0};
    return v;
}

// Every object id of a snapshot, checking that a card id shown face up keeps its face for the
// rest of its deal (an id names another card after every deal).
class IdLedger {
public:
    // The faces go but ids_ stays: cards take other ids in a new deal, while the set of ids in use
    // must not change.
    void newDeal() { faces_.clear(); }
    void check(const net::ServerObject& game) {
        std::set<int> seen;
        int cardsSeen = 0;
        // Deck, table, hands and tricks share one form, so one check serves them all and adds to
        // the same id set and card count.
        auto zone = [&](const net::ServerObject& z) {
            expectKeys(z, kZoneKeys, "zone");
            note(seen, z.getInt("objId"));
            for (const auto& c : z.getArray("cards").objects()) {
                expectKeys(c, kCardKeys, "card");
                note(seen, c.getInt("objId"));
                ++cardsSeen;
                const auto face = c.getUtfString("suit") + c.getUtfString("value");
                // A face-down card has empty texts and says nothing about its id.
                if (face.empty()) continue;
                // emplace leaves an existing entry alone, so it->second is the face first seen for
                // the id in this deal.
                auto [it, fresh] = faces_.emplace(c.getInt("objId"), face);
                EXPECT_TRUE(fresh || it->second == face)
                    << "card " << c.getInt("objId") << " changed its face within a deal";
            }
        };
        zone(game.getObject("deck"));
        zone(game.getObject("play"));
        const auto players = game.getArray("players").objects();
        ASSERT_EQ(players.size(), 4u);
        for (const auto& p : players) {
            expectKeys(p, kSeatKeys, "seat");
            note(seen, p.getInt("objId"));
            zone(p.getObject("hand"));
            zone(p.getObject("trick"));
        }
        EXPECT_EQ(cardsSeen, kDeckSize);
        // The first snapshot sets the ids that later ones are held to.
        if (ids_.empty()) ids_ = seen;
        EXPECT_EQ(seen, ids_) << "the set of object ids changed";
    }

private:
    static void note(std::set<int>& seen, int id) {
        // insert reports false for an id already seen, so no two objects of a snapshot may share
        // one.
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
    m.setListener([&](const Change& change) {
        // Before the check, because this change's snapshot already uses the new deal's ids.
        if (change.kind == Change::Kind::Dealt) ledger.newDeal();
        const auto game = buildSnapshot(m, views(), RecipientFlags{1, false, false, 0});
        expectKeys(game, kGameKeys, "game");
        ledger.check(game);
        EXPECT_EQ(game.getArray("scores").size(), static_cast<std::size_t>(kContracts));
        for (const auto& p : game.getArray("players").objects())
            for (const auto& c : p.getObject("hand").getArray("cards").objects()) {
                if (!p.getBool("isActive")) {
                    EXPECT_FALSE(c.getBool("canBePlayed"));
                }
                sawPenalty |= c.getInt("penalty") > 0;
            }
        ++snapshots;
    });
    ledger.check(buildSnapshot(m, views(), {}));  // the first snapshot: every card in the deck
    m.start();
    for (int round = 0; round < 2; ++round) {
        // Each step ends a millionth of a second past the next due event, so rounding cannot stop
        // just short of it. The guard ends the loop if the match never completes.
        for (int guard = 0; guard < 20000 && m.phase() != Phase::MatchComplete; ++guard)
            m.advance(*m.nextDue() - m.now() + 1e-6);
        ASSERT_EQ(m.phase(), Phase::MatchComplete);
        // The same ledger goes on through the second match, so the rematch has to keep the ids.
        if (round == 0) m.rematch();
    }
    EXPECT_GT(snapshots, 2 * 20 * 13 * 2);
    EXPECT_TRUE(sawPenalty);
}

TEST(Snapshot, FirstSnapshotShowsTheWholeDeckWaitingFaceDownInIdOrder) {
    KingMatch m(1);
    const auto game = buildSnapshot(m, views(), {});
    EXPECT_EQ(game.getUtfString("state"), "WAITING_FOR_PLAYERS");
    const auto deck = game.getObject("deck").getArray("cards").objects();
    ASSERT_EQ(deck.size(), static_cast<std::size_t>(kDeckSize));
    EXPECT_EQ(game.getArray("negativeContracts").size(), 6u);
    for (std::size_t i = 0; i < deck.size(); ++i) {
        // The ids just count up from kFirstCard and no face goes with them, so the order gives
        // nothing away.
        EXPECT_EQ(deck[i].getInt("objId"), ids::kFirstCard + static_cast<int>(i));
        EXPECT_EQ(deck[i].getUtfString("suit"), "");
        EXPECT_EQ(deck[i].getUtfString("value"), "");
    }
}

// Faces, playability and penalties of every card a recipient is sent, against the match.
struct Sight {
    // The counts show that open faces were really met; without them a run that showed no card at
    // all would pass.
    int ownFaces = 0, openFaces = 0, botFaces = 0;
};

void expectOnlyVisibleFaces(const KingMatch& m, const net::ServerObject& game, const RecipientFlags& flags,
                            Sight& sight) {
    auto check = [&](const net::ServerObject& zone, bool shown, int* count) {
        for (const auto& c : zone.getArray("cards").objects()) {
            // The match knows the card behind the id, so a hidden card can be named in the failure
            // message and a shown one compared with it.
            const auto card = ids::cardFromId(m, c.getInt("objId"));
            ASSERT_TRUE(card);
            if (shown) {
                EXPECT_EQ(c.getUtfString("suit"), suitName(card->suit));
                EXPECT_EQ(c.getUtfString("value"), valueName(card->value));
                EXPECT_EQ(c.getBool("canBePlayed"), m.canBePlayed(*card));
                EXPECT_EQ(c.getInt("penalty"), m.penalty(*card));
                ++*count;
            } else {
                EXPECT_EQ(c.getUtfString("suit"), "") << cardName(*card) << " shown";
                EXPECT_EQ(c.getUtfString("value"), "") << cardName(*card) << " shown";
                // Playability and penalty depend on the card, so a hidden one must not carry them
                // either.
                EXPECT_FALSE(c.getBool("canBePlayed"));
                EXPECT_EQ(c.getInt("penalty"), 0);
            }
        }
    };
    int none = 0;
    check(game.getObject("deck"), false, &none);
    check(game.getObject("play"), true, &sight.openFaces);
    const auto players = game.getArray("players").objects();
    for (int s = 0; s < kSeats; ++s) {
        // A hand is open to its owner, and the active seat's hand also to the app asked to move
        // for it.
        const bool delegated = flags.calcBotMove && s == m.activeSeat();
        check(players[s].getObject("hand"), s == flags.seat || delegated,
              s == flags.seat ? &sight.ownFaces
              : delegated     ? &sight.botFaces
                              : &none);
        check(players[s].getObject("trick"), true, &sight.openFaces);
    }
}

TEST(Snapshot, ARecipientSeesItsOwnHandTheTrickAndTheWonPilesOnly) {
    KingMatch m(23);
    std::array<Sight, kSeats + 1> sight;  // by recipient seat; the last for a member without one
    int delegatedChecks = 0;
    m.setListener([&](const Change&) {
        // -1 is a member without a seat; its counts go to index kSeats, the fifth entry.
        for (int r = -1; r < kSeats; ++r) {
            RecipientFlags flags{r, false, false, 0};
            expectOnlyVisibleFaces(m, buildSnapshot(m, views(), flags), flags, sight[r < 0 ? kSeats : r]);
        }
        // The update that hands the active bot seat's move to an app shows that app the bot's hand.
        if (m.activeSeat() >= 0 && m.phase() == Phase::Playing) {
            // The next seat round the table takes the part of the app that moves: active seat 3
            // gives (3 + 1) % 4 = 0. It is never the active seat itself, so the opened hand is
            // another's.
            RecipientFlags flags{(m.activeSeat() + 1) % kSeats, true, true, 0};
            expectOnlyVisibleFaces(m, buildSnapshot(m, views(), flags), flags, sight[flags.seat]);
            ++delegatedChecks;
        }
    });
    m.start();
    for (int guard = 0; guard < 20000 && m.gamesPlayed() < 3; ++guard)
        m.advance(*m.nextDue() - m.now() + 1e-6);
    ASSERT_EQ(m.gamesPlayed(), 3);
    for (int r = 0; r < kSeats; ++r) {
        EXPECT_GT(sight[r].ownFaces, 0) << r;
        EXPECT_GT(sight[r].openFaces, 0) << r;
    }
    // No hand belongs to the member without a seat, so not one own face may be counted.
    EXPECT_EQ(sight[kSeats].ownFaces, 0);
    EXPECT_GT(delegatedChecks, 0);
}

TEST(Snapshot, EveryDealNamesTheCardsAnew) {
    KingMatch m(5);
    std::vector<std::vector<int>> namings;  // per deal: the id of every card, by card index
    m.setListener([&](const Change& change) {
        if (change.kind != Change::Kind::Dealt) return;
        std::vector<int> naming;
        // Index i stands for the same card in every deal, so two namings can be compared place by
        // place.
        for (int i = 0; i < kDeckSize; ++i) naming.push_back(ids::card(m, Card::fromIndex(i)));
        namings.push_back(naming);
    });
    m.start();
    for (int guard = 0; guard < 20000 && m.gamesPlayed() < 4; ++guard)
        m.advance(*m.nextDue() - m.now() + 1e-6);
    ASSERT_GE(namings.size(), 4u);
    for (std::size_t d = 1; d < namings.size(); ++d) {
        int same = 0;
        // Adds 1 for a card that kept its id. Two random namings of 52 cards agree on one card on
        // average, so the limit of 10 leaves room for chance.
        for (int i = 0; i < kDeckSize; ++i) same += namings[d][i] == namings[d - 1][i];
        EXPECT_LT(same, 10) << "deal " << d << " keeps the names of the one before";
        std::vector<int> sorted = namings[d];
        // Sorted, the ids must be the 52 in a row from kFirstCard: none missing, none twice.
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < kDeckSize; ++i) EXPECT_EQ(sorted[i], ids::kFirstCard + i);
    }
}

TEST(Snapshot, FlagsBelongToTheRecipientOnly) {
    KingMatch m(1);
    const auto game = buildSnapshot(m, views(), RecipientFlags{1, true, true, 0});
    EXPECT_TRUE(game.getBool("playAllowed"));
    const auto players = game.getArray("players").objects();
    for (int s = 0; s < kSeats; ++s) EXPECT_EQ(players[s].getBool("calcBotMove"), s == 1) << s;
    EXPECT_EQ(players[1].getInt("userId"), 77);
    EXPECT_EQ(players[1].getInt("dbId"), 77);
    EXPECT_TRUE(players[0].getBool("isBot"));
    EXPECT_EQ(players[0].getInt("dbId"), 0);

    // The same match seen from seat 2 without flags: nothing of seat 1's flags is left.
    const auto other = buildSnapshot(m, views(), RecipientFlags{2, false, false, 0});
    for (const auto& p : other.getArray("players").objects()) EXPECT_FALSE(p.getBool("calcBotMove"));
    EXPECT_FALSE(other.getBool("playAllowed"));
}

TEST(Snapshot, CardIdsMapBackOnlyInRange) {
    KingMatch m(3);
    // One below the first card id, one above the last, and the id of a hand, which is an object
    // but no card.
    EXPECT_FALSE(ids::cardFromId(m, ids::kFirstCard - 1));
    EXPECT_FALSE(ids::cardFromId(m, ids::kFirstCard + kDeckSize));
    EXPECT_FALSE(ids::cardFromId(m, ids::hand(0)));
    for (int i = 0; i < kDeckSize; ++i)
        EXPECT_EQ(ids::cardFromId(m, ids::card(m, Card::fromIndex(i))), Card::fromIndex(i));
}

}  // namespace
}  // namespace server::king
