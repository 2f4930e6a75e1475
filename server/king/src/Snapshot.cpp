/*
 * Turns a match into the object an app receives, built up from cards to zones to seats to the
 * whole game. Each snapshot is complete, not a difference from the last one. The match and the
 * seat views are the same for all members, and only RecipientFlags makes a snapshot personal, so
 * one is built for each recipient. A card's id depends on the card alone and stays the same as it
 * moves between zones.
 */
#include "server/king/Snapshot.h"

namespace server::king {

// The check for ids that come from an app: anything outside the kDeckSize ids from kFirstCard
// gives nullopt, so fromIndex only sees 0 to kDeckSize - 1.
std::optional<Card> ids::cardFromId(int id) {
    if (id < kFirstCard || id >= kFirstCard + kDeckSize) return std::nullopt;
    return Card::fromIndex(id - kFirstCard);
}

namespace {

// Every card carries its real suit and value: the app reads them once, from the first snapshot,
// and its bot counts the other hands from them.
net::ServerObject cardObject(const KingMatch& m, const Card& c) {
    net::ServerObject o;
    o.putUtfString("suit", suitName(c.suit));
    o.putUtfString("value", valueName(c.value));
    o.putInt("objId", ids::card(c));
    o.putBool("canBePlayed", m.canBePlayed(c));
    o.putInt("penalty", m.penalty(c));
    return o;
}

// get takes the card out of an item, which lets plain cards and the trick's TrickCard entries
// share one builder. An empty zone still has its id and an empty array.
template <class Cards, class Get>
net::ServerObject zoneObject(const KingMatch& m, const Cards& cards, Get get, int id) {
    net::ServerArray arr;
    arr.reserve(cards.size());
    for (const auto& item : cards) arr.addObject(cardObject(m, get(item)));
    net::ServerObject z;
    z.putArray("cards", std::move(arr));
    z.putInt("objId", id);
    return z;
}

net::ServerObject cardZone(const KingMatch& m, const std::vector<Card>& cards, int id) {
    return zoneObject(
        m, cards, [](const Card& c) { return c; }, id);
}

net::ServerObject seatObject(const KingMatch& m, int s, const SeatView& v, const RecipientFlags& flags) {
    net::ServerObject o;
    o.putInt("userId", v.userId);
    o.putUtfString("username", v.username);
    o.putUtfString("avatar", v.avatar);
    o.putObject("hand", cardZone(m, m.hand(s), ids::hand(s)));
    o.putObject("trick", cardZone(m, m.won(s), ids::trick(s)));
    o.putInt("objId", ids::seat(s));
    o.putBool("isActive", m.activeSeat() == s);
    o.putInt("tricksMade", m.tricksMade(s));
    o.putBool("isBot", v.isBot);
    // The request goes on the recipient's own seat, not on the bot's: if the member in seat 1 is
    // to move for the bot in seat 3, player 1 carries the flag.
    o.putBool("calcBotMove", flags.calcBotMove && flags.seat == s);
    o.putBool("isWinner", v.isWinner);
    o.putInt("moneyReward", v.moneyReward);
    o.putInt("experienceReward", v.xpReward);
    o.putInt("trumpGamesRemaining", m.trumpGamesRemaining(s));
    o.putInt("negativeGamesRemaining", m.negativeGamesRemaining(s));
    o.putInt("gameScore", m.gameScore(s));
    o.putInt("totalScore", m.totalScore(s));
    o.putInt("dbId", v.dbId);
    o.putInt("level", v.level);
    o.putInt("money", v.money);
    return o;
}

}  // namespace

net::ServerObject buildSnapshot(const KingMatch& m, const std::array<SeatView, kSeats>& seats,
                                const RecipientFlags& flags) {
    net::ServerObject game;
    game.putObject("deck", cardZone(m, m.deck(), ids::kDeck));
    game.putObject("play", zoneObject(
                               m, m.trick(), [](const TrickCard& t) { return t.card; }, ids::kPlay));
    net::ServerArray players;
    // Players are added in seat order, so a position in the array is the seat number.
    for (int s = 0; s < kSeats; ++s) players.addObject(seatObject(m, s, seats[s], flags));
    game.putArray("players", std::move(players));
    game.putBool("heartLeadAllowed", m.heartLeadAllowedNow());
    game.putUtfString("state", stateName(m.phase()));
    // A suit is named only while the contract gives it a meaning.
    game.putUtfString("trump", m.contract() == Contract::Trump ? suitName(m.trump()) : "");
    game.putInt("contract", static_cast<int>(m.contract()));
    game.putInt("timeout", flags.timeout);
    game.putBool("playAllowed", flags.playAllowed);
    net::ServerArray negatives;
    for (int c : m.openNegativeContracts()) negatives.addInt(c);
    game.putArray("negativeContracts", std::move(negatives));
    net::ServerArray scores;
    for (const auto& rows : m.scores()) {
        // A group without rows still adds an empty array, so the later groups keep their
        // positions.
        net::ServerArray games;
        for (const ScoreRow& r : rows) {
            net::ServerObject row;
            row.putInt("declarerIndex", r.declarer);
            row.putIntArray("playerScores", std::vector<std::int32_t>(r.scores.begin(), r.scores.end()));
            games.addObject(std::move(row));
        }
        scores.addArray(std::move(games));
    }
    game.putArray("scores", std::move(scores));
    return game;
}

}  // namespace server::king
