/*
 * Turns the state of a King match into the one object sent to a given recipient, with hidden cards
 * blanked out. buildSnapshot gathers the deck, the trick in play, the seats, the contract and the
 * score rows. Each group of cards passes through zoneObject to cardObject, and the faceUp flag
 * chosen at the top decides there what is revealed. The match is read through a const reference
 * and nothing is kept between calls, so two recipients' snapshots differ just by their
 * RecipientFlags and the seat data passed in.
 */
#include "server/king/Snapshot.h"

#include <algorithm>

namespace server::king {

// Undoes the offset of card ids: the id less kFirstCard is the slot to look up. The id is not
// range-checked here, so the caller has to handle an empty result.
std::optional<Card> ids::cardFromId(const KingMatch& m, int id) {
    return m.cardAtSlot(id - kFirstCard);
}

namespace {

// A card the recipient may not see keeps its id and its place in its zone, nothing else: its
// playability and penalty would tell what it is, or what its holder lacks.
net::ServerObject cardObject(const KingMatch& m, const Card& c, bool faceUp) {
    net::ServerObject o;
    o.putUtfString("suit", faceUp ? suitName(c.suit) : "");
    o.putUtfString("value", faceUp ? valueName(c.value) : "");
    o.putInt("objId", ids::card(m, c));
    o.putBool("canBePlayed", faceUp && m.canBePlayed(c));
    o.putInt("penalty", faceUp ? m.penalty(c) : 0);
    return o;
}

// Get pulls the card out of an item, so plain cards and the trick's TrickCard entries share one
// path. The order of the input becomes the order of the zone.
template <class Cards, class Get>
net::ServerObject zoneObject(const KingMatch& m, const Cards& cards, Get get, int id, bool faceUp) {
    net::ServerArray arr;
    arr.reserve(cards.size());
    for (const auto& item : cards) arr.addObject(cardObject(m, get(item), faceUp));
    net::ServerObject z;
    z.putArray("cards", std::move(arr));
    z.putInt("objId", id);
    return z;
}

net::ServerObject cardZone(const KingMatch& m, const std::vector<Card>& cards, int id, bool faceUp) {
    return zoneObject(
        m, cards, [](const Card& c) { return c; }, id, faceUp);
}

// A recipient sees their own hand, and with calcBotMove also the hand of the seat whose turn it
// is. With seat 0 as recipient and seat 2 active, hands 0 and 2 are open and 1 and 3 stay blank.
bool handShown(const KingMatch& m, int s, const RecipientFlags& flags) {
    return s == flags.seat || (flags.calcBotMove && s == m.activeSeat());
}

net::ServerObject seatObject(const KingMatch& m, int s, const SeatView& v, const RecipientFlags& flags) {
    net::ServerObject o;
    o.putInt("userId", v.userId);
    o.putUtfString("username", v.username);
    o.putUtfString("avatar", v.avatar);
    o.putObject("hand", cardZone(m, m.hand(s), ids::hand(s), handShown(m, s, flags)));
    o.putObject("trick", cardZone(m, m.won(s), ids::trick(s), true));
    o.putInt("objId", ids::seat(s));
    o.putBool("isActive", m.activeSeat() == s);
    o.putInt("tricksMade", m.tricksMade(s));
    o.putBool("isBot", v.isBot);
    // True just in the recipient's own seat entry, so the flag tells a client about itself and not
    // about the other players.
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
    // The deck in id order: in card order its ids would name its cards.
    std::vector<Card> deck = m.deck();
    std::sort(deck.begin(), deck.end(),
              [&m](const Card& a, const Card& b) { return m.cardSlot(a) < m.cardSlot(b); });
    // The deck goes out face down to every recipient, so its cards carry an id and no suit or
    // value.
    game.putObject("deck", cardZone(m, deck, ids::kDeck, false));
    game.putObject("play", zoneObject(
                               m, m.trick(), [](const TrickCard& t) { return t.card; }, ids::kPlay, true));
    net::ServerArray players;
    for (int s = 0; s < kSeats; ++s) players.addObject(seatObject(m, s, seats[s], flags));
    game.putArray("players", std::move(players));
    game.putBool("heartLeadAllowed", m.heartLeadAllowedNow());
    game.putUtfString("state", stateName(m.phase()));
    game.putUtfString("trump", m.contract() == Contract::Trump ? suitName(m.trump()) : "");
    game.putInt("contract", static_cast<int>(m.contract()));
    game.putInt("timeout", flags.timeout);
    game.putBool("playAllowed", flags.playAllowed);
    net::ServerArray negatives;
    for (int c : m.openNegativeContracts()) negatives.addInt(c);
    game.putArray("negativeContracts", std::move(negatives));
    net::ServerArray scores;
    for (const auto& rows : m.scores()) {
        // An inner array is added even when a group has no rows yet, so positions in "scores"
        // match those of m.scores().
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
