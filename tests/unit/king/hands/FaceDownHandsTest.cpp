// The app's bot sees only its own hand, the trick and the won piles. Each seat's app plays seeded
// whole matches twice over: one model is sent what the server sends it, the other the same
// snapshots with every face filled in (what every app was sent before the hands were hidden).
// At every turn the two must choose the same contract or card, and their card queries must name
// the same cards, so hiding the other hands costs the bot nothing it used.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "king/ai/KingBot.h"
#include "king/constants/C_CardSuit.h"
#include "king/constants/C_King.h"
#include "king/models/KingModel.h"
#include "models/AppModel.h"
#include "models/ShortPlayer.h"
#include "net/Types.h"
#include "server/king/KingMatch.h"
#include "server/king/Snapshot.h"
#include "tween/Manager.h"

namespace {

using namespace server::king;

// Copies a zone and fills in each card's face from the match itself, looked up by objId, so it
// works whether or not the snapshot already carried that face. Card order and the zone's other
// fields stay as sent.
net::ServerObject revealZone(const net::ServerObject& zone, const KingMatch& m) {
    net::ServerArray cards;
    for (const auto& c : zone.getArray("cards").objects()) {
        const auto card = ids::cardFromId(m, c.getInt("objId"));
        net::ServerObject o = c;
        // A card whose id resolves to nothing is passed on exactly as it came.
        if (card) {
            o.putUtfString("suit", suitName(card->suit));
            o.putUtfString("value", valueName(card->value));
            o.putBool("canBePlayed", m.canBePlayed(*card));
            o.putInt("penalty", m.penalty(*card));
        }
        cards.addObject(std::move(o));
    }
    net::ServerObject out = zone;
    out.putArray("cards", std::move(cards));
    return out;
}

// Reveals the deck, the play zone and every seat's hand and trick pile. Everything else is copied
// unchanged, so the two kinds of snapshot can differ only in card fields.
net::ServerObject revealAll(const net::ServerObject& game, const KingMatch& m) {
    net::ServerObject out = game;
    out.putObject("deck", revealZone(game.getObject("deck"), m));
    out.putObject("play", revealZone(game.getObject("play"), m));
    net::ServerArray players;
    for (const auto& p : game.getArray("players").objects()) {
        net::ServerObject seat = p;
        seat.putObject("hand", revealZone(p.getObject("hand"), m));
        seat.putObject("trick", revealZone(p.getObject("trick"), m));
        players.addObject(std::move(seat));
    }
    out.putArray("players", std::move(players));
    return out;
}

// One app's model, fed one kind of snapshot.
struct Seen {
    // The user id has to match the one playMatch puts in that seat's SeatView, 1000 + seat.
    explicit Seen(int userId) {
        app->localPlayer = std::make_shared<ShortPlayer>();
        app->localPlayer->user = net::ServerUser{userId, "seat" + std::to_string(userId), -1, {}};
        model = std::make_shared<KingModel>();
        model->appModel = app;
        // The callback captures this, so a Seen must stay at one address for as long as its model
        // lives.
        model->setRandom([this] { return std::uniform_real_distribution<double>(0, 1)(rng); });
    }
    void take(const net::ServerObject& snapshot) {
        // The first snapshot builds the model; each later one is applied to it as an update.
        if (!initialised)
            model->fromServerObject(snapshot);
        else
            model->updateFrom(snapshot);
        initialised = true;
    }
    std::shared_ptr<AppModel> app = std::make_shared<AppModel>("King", "");
    std::shared_ptr<KingModel> model;
    // Both models of a seat start from the same seed, so they get the same random numbers as long
    // as their bots draw equally often.
    std::mt19937 rng{7};
    bool initialised = false;
};

using Face = std::tuple<std::string, std::string, int>;  // suit, value, penalty

// Sorted, so two lists are equal when they hold the same cards in whatever order; duplicates still
// count.
std::vector<Face> faces(const CardList& cards) {
    std::vector<Face> out;
    for (const CardModel* c : cards) out.emplace_back(c->suit, c->value, c->penalty);
    std::sort(out.begin(), out.end());
    return out;
}

// A null card becomes "-", so two bots that both find nothing compare as equal here; the caller
// checks for null separately.
std::string nameOf(const CardModel* c) {
    return c ? c->suit + c->value : "-";
}

// hiddenCardsSeen is summed at every card turn, so one face-down card is counted again each turn
// it stays in a hand.
struct Tally {
    int contracts = 0, cards = 0, hiddenCardsSeen = 0;
};

// The ASSERT macros return from this function only; the caller has to look for a fatal failure
// itself.
void playMatch(std::uint64_t seed, Tally& tally) {
    KingMatch match(seed);
    std::array<SeatView, kSeats> views;
    std::vector<std::unique_ptr<Seen>> hidden, shown;  // a model's random source holds its Seen
    for (int s = 0; s < kSeats; ++s) {
        views[s].userId = 1000 + s;
        views[s].username = "seat" + std::to_string(s);
        views[s].isBot = false;
        match.setControl(s, Control::Human);
        hidden.push_back(std::make_unique<Seen>(1000 + s));
        shown.push_back(std::make_unique<Seen>(1000 + s));
    }
    // Each seat's snapshot is built once and given to both of its models, the second time through
    // revealAll.
    auto publish = [&] {
        for (int s = 0; s < kSeats; ++s) {
            RecipientFlags flags;
            flags.seat = s;
            flags.playAllowed = match.activeSeat() == s;
            flags.timeout = match.secondsLeft(s);
            const net::ServerObject snapshot = buildSnapshot(match, views, flags);
            hidden[static_cast<std::size_t>(s)]->take(snapshot);
            shown[static_cast<std::size_t>(s)]->take(revealAll(snapshot, match));
        }
    };
    // Set before start() so that changes made while starting reach the models too; the publish()
    // that follows gives every model its initial state first.
    match.setListener([&](const Change&) { publish(); });
    publish();
    match.start();
    // The guard stops a match that makes no progress; the phase check after the loop then fails.
    for (int guard = 0; guard < 100000 && match.phase() != Phase::MatchComplete; ++guard) {
        const int active = match.activeSeat();
        if (active < 0 || (match.phase() != Phase::SelectContract && match.phase() != Phase::Playing)) {
            ASSERT_TRUE(match.nextDue());
            // Moves the match clock just past the next due moment; the extra 1e-6 keeps rounding
            // from leaving it short.
            match.advance(*match.nextDue() - match.now() + 1e-6);
            continue;
        }
        KingModel& h = *hidden[static_cast<std::size_t>(active)]->model;
        KingModel& f = *shown[static_cast<std::size_t>(active)]->model;
        const std::string where = "seed " + std::to_string(seed) + ", game " +
                                  std::to_string(match.gamesPlayed()) + ", trick " +
                                  std::to_string(match.trickNumber()) + ", seat " + std::to_string(active);
        MoveResult result = MoveResult::Illegal;
        if (match.phase() == Phase::SelectContract) {
            const bool chose = h.kingBot->selectContract();
            // Each bot is asked exactly once per turn, which keeps their random sources in step.
            ASSERT_EQ(chose, f.kingBot->selectContract()) << where;
            ASSERT_TRUE(chose) << where;
            ASSERT_EQ(h.kingBot->contractToSelect, f.kingBot->contractToSelect) << where;
            ASSERT_EQ(h.kingBot->trumpToSelect, f.kingBot->trumpToSelect) << where;
            const auto contract = contractFromId(h.kingBot->contractToSelect);
            // The fallback only lets the parse succeed when the bot named no trump; contracts
            // other than Trump are sent with Club regardless.
            const auto trump = suitFromName(h.kingBot->trumpToSelect.value_or("CLUB"));
            ASSERT_TRUE(contract && trump) << where;
            result =
                match.selectContract(active, *contract, *contract == Contract::Trump ? *trump : Suit::Club);
            ++tally.contracts;
        } else {
            // Each model is queried with its own player object, since the two models share no
            // cards or players.
            const KingPlayerModel* hm = h.me();
            const KingPlayerModel* fm = f.me();
            for (std::string_view suit : C_CardSuit::SUITS) {
                for (const bool mine : {false, true})
                    ASSERT_EQ(faces(h.getUnplayedCards(suit, mine, hm)),
                              faces(f.getUnplayedCards(suit, mine, fm)))
                        << where << ", " << suit;
                const std::array<std::string_view, 1> one{suit};
                for (const auto cmp : {CardModel::highToLowCmpFn, CardModel::lowToHighCmpFn})
                    ASSERT_EQ(nameOf(h.selectCard(one, *hm, cmp)), nameOf(f.selectCard(one, *fm, cmp)))
                        << where << ", " << suit;
            }
            for (const auto& seat : h.players)
                for (const auto& c : seat->hand->cards) tally.hiddenCardsSeen += c->suit.empty() ? 1 : 0;
            // The cards are different objects in the two models, so the choices are compared by
            // name.
            CardModel* hc = h.kingBot->getPlayCard();
            CardModel* fc = f.kingBot->getPlayCard();
            ASSERT_EQ(nameOf(hc), nameOf(fc)) << where;
            ASSERT_NE(hc, nullptr) << where;
            // Only the hidden model's choice is played; the other has just been shown to be the
            // same card.
            const auto card = ids::cardFromId(match, hc->objId);
            ASSERT_TRUE(card) << where;
            result = match.playCard(active, *card);
            ++tally.cards;
        }
        ASSERT_EQ(result, MoveResult::Ok) << where << ": the server refused the bot's move";
    }
    ASSERT_EQ(match.phase(), Phase::MatchComplete);
}

TEST(FaceDownHands, TheBotChoosesAsItDidWithEveryFaceShown) {
    tween::ScopedManager clock;
    Tally tally;
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        playMatch(seed, tally);
        // Stops at the first failing seed, as its tally would be incomplete.
        if (HasFatalFailure()) return;
    }
    // Four whole matches: 80 contract choices and 4 x 20 x 52 cards, each chosen by both models.
    EXPECT_EQ(tally.contracts, 80);
    // The full count is 4160; this bound only makes sure that most of the play was compared.
    EXPECT_GT(tally.cards, 3000);
    // With no hidden card seen, both models would have had the same input and their agreement
    // would prove nothing.
    EXPECT_GT(tally.hiddenCardsSeen, 0) << "the hidden models were sent every face";
}

}  // namespace
